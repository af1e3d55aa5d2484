in_scope test || return 0
# The real-kernel suite (tools/test.d/40-kernel.sh): qemu boots Debian's own kernel, fetched by
# the suite itself, with an initramfs of busybox made with cpio; the suite's own C++ runner
# drives the cases. dpkg-dev and lintian build and check the Debian packages (the guest installs
# one; tools/test.d/35-packages.sh checks both), groff their man pages.
need_packages qemu-system-x86 busybox-static cpio dpkg-dev lintian groff-base
