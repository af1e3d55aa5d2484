#!/usr/bin/env bash
# Puts Debian 12's current kernel, unpacked, under a cache folder and prints that kernel's
# folder. Usage: fetch-kernel.sh CACHE_DIR
#
# The package is the one the linux-image-amd64 metapackage depends on today, so the tests follow
# Debian's security updates without naming a version. It is fetched with `apt-get download` and
# unpacked with `dpkg-deb -x`: nothing is installed on the host. Only the kernel image and the
# parallel-port modules are kept. A kernel already unpacked under
# the cache is used again; an older one is removed once the newer one is in place.
set -euo pipefail
cache=$1
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

current_package() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -n 1
}

package=$(current_package)
if [ -z "$package" ]; then
  # A machine whose package lists were never fetched knows no kernel package yet.
  as_root apt-get update -qq
  package=$(current_package)
fi
[ -n "$package" ] || { echo "fetch-kernel: linux-image-amd64 names no kernel package" >&2; exit 1; }
version=$(apt-cache policy "$package" | sed -n 's/^ *Candidate: //p')
[ -n "$version" ] && [ "$version" != "(none)" ] ||
  { echo "fetch-kernel: no candidate version of $package" >&2; exit 1; }

dir=$cache/${package}_${version}
if [ ! -e "$dir/complete" ]; then
  echo "fetch-kernel: fetching $package $version into $cache" >&2
  rm -rf "$dir" "$cache/download"
  mkdir -p "$cache/download"
  # apt's download sandbox user may not write into the build folder; that is only a warning.
  (cd "$cache/download" && apt-get download -q "$package=$version" 2>&1 |
    grep -v 'Download is performed unsandboxed' >&2 || true)
  deb=$(ls "$cache"/download/"${package}"_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || { echo "fetch-kernel: apt-get download $package failed" >&2; exit 1; }
  mkdir -p "$dir"
  dpkg-deb -x "$deb" "$dir/root"
  rm -rf "$cache/download"
  # Only the kernel image and the parallel-port modules are used: the rest (some 400 MB) goes.
  find "$dir/root/lib/modules" -name '*.ko*' ! -path '*/drivers/parport/*' \
    ! -name 'ppdev.ko*' ! -name 'lp.ko*' -delete
  touch "$dir/complete"
fi
for old in "$cache"/linux-image-*; do
  [ "$old" = "$dir" ] || rm -rf "$old"
done
echo "$dir"
