# The 32-bit Windows build (tools/package-windows.sh): the MinGW-w64 cross compiler with the win32
# thread model (its runtime runs on Windows XP; the posix one does not), its binutils (strip for
# the release ZIP), and make, which the native build has from build-essential.
in_scope windows test || return 0
need_packages g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 make

# Its tests under Wine: Wine with its 32-bit half (wine32 comes from the i386 architecture) and
# its 64-bit one (to run the tool as a 32-bit program on 64-bit Windows), libzip and libxml2
# for the runner of the cases (the release ZIP, the manifest), and the x86-64 cross compiler for
# the 64-bit DLL the 32-bit tool must refuse and say why.
in_scope test || return 0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
  # need_packages refreshes the lists only once per run, maybe before i386 was known.
  as_root apt-get -o DPkg::Lock::Timeout=900 update -qq
  apt_updated=yes
fi
need_packages wine wine32:i386 wine64 libzip-dev libxml2-dev g++-mingw-w64-x86-64-win32
