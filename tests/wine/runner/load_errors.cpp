// A port library that does not load says why: the file looked for, the folders looked in or the
// one it was found in, the error code and its text, with what to do for a 64-bit DLL. Standard
// output is the refusal alone, so nothing was sent (every write would be echoed there).
#include "load_errors.h"

#include "cases.h"
#include "text.h"

namespace {

const std::string cannot_load = "lc75824-test: cannot load the port library inpout32.dll, ";

std::string found_in(const fs::path& tool) {
    return cannot_load + "found in " + win_name(tool) + ": ";
}

} // namespace

std::string not_found_line(const fs::path& tool) {
    return cannot_load + "looked for in " + win_name(tool) +
           " and C:\\windows\\system32: error 126: Module not found\r\n";
}

std::string refused_line(const fs::path& tool) {
    return found_in(tool) + "error 1114: DLL initialization failed; the DLL refused its load\r\n";
}

void load_errors(wine_suite& suite) {
    const fs::path x86_64_dll = suite.fixtures / "x86-64" / "inpout32.dll";
    const fs::path refusing_dll = suite.fixtures / "refusing" / "inpout32.dll";
    const fs::path needs_helper_dll = suite.fixtures / "needs-helper" / "inpout32.dll";
    struct error_case {
        const char* label;
        const char* folder;
        fs::path dll;                         // beside the tool, if any
        bool dll_in_current_folder;           // there instead, the tool run from it
        std::string (*line)(const fs::path&); // the line, from the tool's folder
    };
    const error_case cases[] = {
        {"no DLL", "load-error-none", {}, false, not_found_line},
        {"no DLL, in a folder named outside the ANSI code page",
         "load-error Banc \u03a9 \u4e2d",
         {},
         false,
         [](const fs::path& tool) { return to_cp1252(not_found_line(tool)); }},
        {"DLL only in the current folder", "load-error-cwd", suite.dll, true, not_found_line},
        {"64-bit DLL", "load-error-x86-64", x86_64_dll, false,
         [](const fs::path& tool) {
             return found_in(tool) + "error 193: Bad EXE format for " +
                    win_name(tool / "inpout32.dll") +
                    "; the usual sign of a 64-bit DLL: this program is 32-bit and needs the "
                    "32-bit inpout32.dll\r\n";
         }},
        {"DLL without Out32", "load-error-no-out32", suite.no_out32, false,
         [](const fs::path& tool) {
             return "lc75824-test: cannot use the port library " + win_name(tool / "inpout32.dll") +
                    ": no export Out32 (error 127: Procedure not found)\r\n";
         }},
        {"DLL refusing its load", "load-error-refusing", refusing_dll, false, refused_line},
        {"DLL whose own import is missing", "load-error-needs-helper", needs_helper_dll, false,
         [](const fs::path& tool) {
             return found_in(tool) + "error 126: Module not found; a DLL it needs is missing\r\n";
         }},
    };
    for (const error_case& c : cases) {
        fs::path tool = folder(suite, c.folder, {suite.exe});
        fs::path cwd;
        if (!c.dll.empty()) {
            cwd = c.dll_in_current_folder ? folder(suite, std::string(c.folder) + "-current") : cwd;
            fs::copy_file(c.dll, (c.dll_in_current_folder ? cwd : tool) / "inpout32.dll");
        }
        run_result o = run({"wine", (tool / "lc75824-test.exe").string()}, "200\n", cwd);
        std::string want = c.line(tool);
        check(std::string("load error said: ") + c.label,
              o.status == 255 && o.out == open_failed && o.err == want,
              "exit status " + std::to_string(o.status) + ", stdout " + shown_head(o.out, 60) +
                  ", stderr " + shown(o.err) + ", wanted " + shown(want));
    }
}
