#include "elf_machine.h"

#include <cstdint>
#include <cstdio>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

// The executable's own ELF header, placed there by the linker.
extern "C" const ElfW(Ehdr) __ehdr_start;

namespace {

struct machine_name {
    uint16_t machine;
    const char* name;
};

// The machines a library for a Linux PC is likely to have been built for by mistake.
constexpr machine_name machine_names[] = {
    {EM_386, "x86"},         {EM_X86_64, "x86-64"},       {EM_ARM, "ARM"},
    {EM_AARCH64, "AArch64"}, {EM_RISCV, "RISC-V"},        {EM_PPC, "PowerPC"},
    {EM_PPC64, "PowerPC64"}, {EM_S390, "S/390"},          {EM_MIPS, "MIPS"},
    {EM_SPARCV9, "SPARC64"}, {EM_LOONGARCH, "LoongArch"},
};

// "64-bit x86-64", or "64-bit machine 4660" for one outside the table.
void describe(unsigned char elf_class, uint16_t machine, char* out, size_t size) {
    const char* bits = elf_class == ELFCLASS32 ? "32-bit" : elf_class == ELFCLASS64 ? "64-bit" : "";
    const char* space = *bits != '\0' ? " " : "";
    for (const machine_name& m : machine_names)
        if (m.machine == machine) {
            std::snprintf(out, size, "%s%s%s", bits, space, m.name);
            return;
        }
    std::snprintf(out, size, "%s%smachine %u", bits, space, static_cast<unsigned>(machine));
}

} // namespace

bool elf_machine_differs(const char* path, char* out, size_t size) {
    // e_ident, e_type and e_machine: the first 20 bytes in either word size.
    unsigned char header[EI_NIDENT + 4];
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t got = read(fd, header, sizeof header);
    close(fd);
    if (got != static_cast<ssize_t>(sizeof header) || header[EI_MAG0] != ELFMAG0 ||
        header[EI_MAG1] != ELFMAG1 || header[EI_MAG2] != ELFMAG2 || header[EI_MAG3] != ELFMAG3)
        return false;
    // e_machine in the file's own byte order.
    const unsigned char* field = header + EI_NIDENT + 2;
    auto machine = static_cast<uint16_t>(
        header[EI_DATA] == ELFDATA2MSB ? (field[0] << 8) | field[1] : field[0] | (field[1] << 8));
    unsigned char own_class = __ehdr_start.e_ident[EI_CLASS];
    uint16_t own_machine = __ehdr_start.e_machine;
    if (machine == own_machine && header[EI_CLASS] == own_class)
        return false;
    char file_kind[64];
    char own_kind[64];
    describe(header[EI_CLASS], machine, file_kind, sizeof file_kind);
    describe(own_class, own_machine, own_kind, sizeof own_kind);
    std::snprintf(out, size, " (the file is for %s, this program for %s)", file_kind, own_kind);
    return true;
}
