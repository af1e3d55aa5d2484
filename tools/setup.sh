#!/usr/bin/env bash
# Installs what the project needs on a fresh Debian 12 machine (run as root, or with sudo
# available). Each file in tools/setup.d adds what one part of the project needs; running this
# again installs only what is missing.
#   bash tools/setup.sh [test|run|windows]
# "test" (the default) installs everything the tests need; "run" only what building and running
# the tool needs; "windows" only what tools/package-windows.sh needs (the cross compiler and
# CMake with cpack). Each setup.d file puts its packages after the scopes they belong to:
#   in_scope test || return 0
set -euo pipefail
cd "$(dirname "$0")/.."

setup_scope=${1:-test}
case $setup_scope in
  run | test | windows) ;;
  *)
    echo "usage: bash tools/setup.sh [test|run|windows]" >&2
    exit 2
    ;;
esac

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# in_scope SCOPE...: the scope asked for is one of these.
in_scope() {
  local scope
  for scope in "$@"; do
    [ "$scope" = "$setup_scope" ] && return 0
  done
  return 1
}

# Other installs may hold the package manager's lock for a while: wait for it, up to 15 minutes.
apt_options=(-o DPkg::Lock::Timeout=900)
apt_updated=no
# Installs the named Debian packages that are not installed yet.
need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$apt_updated" = no ]; then
    as_root apt-get "${apt_options[@]}" update -qq
    apt_updated=yes
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" install -y -qq \
    --no-install-recommends "${missing[@]}"
}

for step in tools/setup.d/*.sh; do
  # shellcheck source=/dev/null
  . "$step"
done
