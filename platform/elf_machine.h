// What machine an ELF file is built for, to say why the dynamic loader passed over a library:
// for a file of another machine glibc says only "cannot open shared object file: No such file or
// directory", though the file is there.
#pragma once

#include <cstddef>

// When `path` is an ELF file for another machine or word size than this program, writes
// " (the file is for 32-bit x86, this program for 64-bit x86-64)" into `out` and returns true.
// Otherwise (the same kind, not ELF, unreadable) leaves `out` alone and returns false.
bool elf_machine_differs(const char* path, char* out, size_t size);
