// The built tool, alone in a folder, with no port library it can use: "Ouverture raté." and
// status 255 as before, and one line on standard error with the file looked for, where, and the
// system's reason. Nothing reaches a port: every write would be echoed on standard output, which
// holds the refusal alone.
#include "expected.h"
#include "tests/common/files.h"
#include "tests/common/process.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <link.h>

namespace fs = std::filesystem;

namespace {

// The dynamic loader's default folders, as it lists them for an object without a RUNPATH of its
// own (the C library here) while LD_LIBRARY_PATH is unset: "/lib/x86_64-linux-gnu, ... and
// /usr/lib" on Debian.
std::string default_folders() {
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    Dl_serinfo size{};
    if (libc == nullptr || dlinfo(libc, RTLD_DI_SERINFOSIZE, &size) != 0)
        return "(unknown)";
    std::vector<unsigned char> room(size.dls_size);
    auto* list = reinterpret_cast<Dl_serinfo*>(room.data());
    list->dls_size = size.dls_size;
    list->dls_cnt = size.dls_cnt;
    dlinfo(libc, RTLD_DI_SERINFO, list);
    dlclose(libc);
    std::vector<std::string> folders;
    for (unsigned i = 0; i < list->dls_cnt; ++i)
        folders.emplace_back(list->dls_serpath[i].dls_name);
    std::string joined;
    for (size_t i = 0; i < folders.size(); ++i)
        joined += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + folders[i];
    return joined;
}

// A copy of `library` made for another machine: its ELF class and e_machine as given.
void write_foreign(const fs::path& library, const fs::path& to, unsigned char elf_class,
                   uint16_t machine) {
    std::string bytes = read_file(library);
    ASSERT_GT(bytes.size(), 20u);
    bytes[EI_CLASS] = static_cast<char>(elf_class);
    bytes[18] = static_cast<char>(machine & 0xFF);
    bytes[19] = static_cast<char>(machine >> 8);
    std::ofstream(to, std::ios::binary) << bytes;
}

enum class library_kind { none, copied, aarch64, x86_32 };

struct failure_case {
    const char* name;
    library_kind kind;
    const char* library; // copied as libinpout32.so beside the tool, as it is or made foreign
    // The line on standard error, "DIR" standing for the tool's folder.
    std::string err;
};

void PrintTo(const failure_case& c, std::ostream* os) {
    *os << c.name;
}

const std::string looked_for = "lc75824-test: cannot load the port library libinpout32.so, ";
const std::string found = looked_for + "found in DIR: DIR/libinpout32.so: ";

const failure_case failure_cases[] = {
    {"no_library", library_kind::none, "",
     looked_for + "looked for in DIR, " + default_folders() + ": No such file or directory\n"},
    {"no_out32", library_kind::copied, FIXTURE_NO_OUT32,
     "lc75824-test: cannot use the port library DIR/libinpout32.so: undefined symbol: Out32\n"},
    // The library says why it refuses (this one says nothing), the tool adds nothing.
    {"refusing", library_kind::copied, FIXTURE_REFUSING, ""},
    // glibc's own text is wrong about a file of another machine; the line says what it is.
    {"aarch64", library_kind::aarch64, VIRTUAL_PORT,
     found + "cannot open shared object file: No such file or directory (the file is for 64-bit "
             "AArch64, this program for 64-bit x86-64)\n"},
    {"x86_32", library_kind::x86_32, VIRTUAL_PORT,
     found + "wrong ELF class: ELFCLASS32 (the file is for 32-bit x86, this program for 64-bit "
             "x86-64)\n"},
};

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class LoadFailure : public testing::TestWithParam<failure_case> {};

TEST_P(LoadFailure, SaysWhyAndSendsNothing) {
    const failure_case& c = GetParam();
    ASSERT_EQ(std::getenv("LD_LIBRARY_PATH"), nullptr) << "run with LD_LIBRARY_PATH unset";
    fs::path dir = scratch(std::string("load-failure-") + c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(TOOL_PATH, dir / "lc75824-test");
    fs::path library = dir / "libinpout32.so";
    switch (c.kind) {
    case library_kind::none: break;
    case library_kind::copied: fs::copy_file(c.library, library); break;
    case library_kind::aarch64: write_foreign(c.library, library, ELFCLASS64, EM_AARCH64); break;
    case library_kind::x86_32: write_foreign(c.library, library, ELFCLASS32, EM_386); break;
    }
    run_result r = run_program({(dir / "lc75824-test").string()}, "200\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, open_failed);
    EXPECT_EQ(r.err, replace_all(c.err, "DIR", dir.string()));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadFailure, testing::ValuesIn(failure_cases),
                         [](const testing::TestParamInfo<failure_case>& param_info) {
                             return std::string(param_info.param.name);
                         });

} // namespace
