// The release ZIP: what it holds, what its programs import and ask of Windows, the exe's
// resources and the READMEs as Notepad shows them.
#include "cases.h"
#include "manifest.h"
#include "pe_imports.h"
#include "pe_resources.h"
#include "text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <zip.h>

namespace {

// Called with -p for the imports and headers, and with -h for the list of sections.
const char* const objdump = "i686-w64-mingw32-objdump";

// What the shipped files may import: Windows XP SP3's own exports, each with its reason.
fs::path xp_imports() {
    return source_root() / "tests/wine/xp-sp3-imports.txt";
}

// The name is the full path stored in the ZIP, top folder included, and data the uncompressed
// content.
struct zip_member {
    std::string name;
    std::string data;
};

// Reads the whole archive into memory in its stored order, directory entries included. It throws
// when the archive or a member cannot be read, so callers never see a partial list.
std::vector<zip_member> members_of(const fs::path& zip_file) {
    int error = 0;
    zip_t* z = zip_open(zip_file.c_str(), ZIP_RDONLY, &error);
    if (z == nullptr)
        throw std::runtime_error("cannot open " + zip_file.string() + " as a ZIP (error " +
                                 std::to_string(error) + ")");
    std::vector<zip_member> members;
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        // The size from zip_stat_index is needed for the buffer below, so a member whose stat
        // fails is not opened and takes the same error path as one that cannot be opened.
        zip_file_t* f =
            zip_stat_index(z, index, 0, &st) == 0 ? zip_fopen_index(z, index, 0) : nullptr;
        if (f == nullptr) {
            zip_close(z);
            throw std::runtime_error("cannot read member " + std::to_string(i) + " of " +
                                     zip_file.string());
        }
        std::string data(st.size, '\0');
        zip_int64_t got = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
            zip_close(z);
            throw std::runtime_error(std::string("cannot read ") + st.name);
        }
        members.push_back({st.name, data});
    }
    zip_close(z);
    return members;
}

// Gives "[]" for an empty list and "[a, b]" for two items. The separator test is against 1 because
// the bracket already counts.
std::string joined(const std::vector<std::string>& items) {
    std::string s = "[";
    for (const auto& i : items)
        s += (s.size() > 1 ? ", " : "") + i;
    return s + "]";
}

std::string version_text(const std::array<uint32_t, 4>& v) {
    return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
           ", " + std::to_string(v[3]) + ")";
}

// The package's version from its name, lc75824-test-<version>-win32.zip, as its numbers.
std::optional<std::array<uint32_t, 4>> package_version(const fs::path& package) {
    // The whole file name must match, so lc75824-test-1.2.3-win32.zip gives {1, 2, 3, 0}, while a
    // suffix between the number and -win32, as in 1.2.3-rc1-win32.zip, gives nothing. The fourth
    // number is fixed at 0, because version resources and manifests carry four.
    static const std::regex name(".*-(\\d+)\\.(\\d+)\\.(\\d+)-win32\\.zip");
    std::smatch m;
    std::string file = package.filename().string();
    if (!std::regex_match(file, m, name))
        return std::nullopt;
    return std::array<uint32_t, 4>{static_cast<uint32_t>(std::stoul(m[1].str())),
                                   static_cast<uint32_t>(std::stoul(m[2].str())),
                                   static_cast<uint32_t>(std::stoul(m[3].str())), 0};
}

// Writes the first parts numbers: {1, 2, 3, 0} with 3 gives "1.2.3". parts must not exceed 4, the
// size of the array.
std::string dotted(const std::array<uint32_t, 4>& v, size_t parts) {
    std::string s;
    for (size_t i = 0; i < parts; ++i)
        s += (i ? "." : "") + std::to_string(v[i]);
    return s;
}

// Every .exe and .dll of the package imports only what Windows XP SP3 exports, and its header
// does not ask for a later Windows (XP refuses a subsystem version above 5.1).
void imports_on_xp(wine_suite& suite, const std::vector<zip_member>& members) {
    // allowed is what may be imported, imported gathers what the programs do import. The first is
    // checked against the second at the end, so the list can be neither too short nor too long.
    std::set<dll_import> allowed = allowed_imports(xp_imports());
    std::set<dll_import> imported;
    std::vector<std::string> shipped;
    for (const auto& m : members) {
        std::string lower = ascii_lower(m.name);
        if (lower.ends_with(".exe") || lower.ends_with(".dll"))
            shipped.push_back(m.name);
    }
    // Without this check, a package with no programs would skip the loop below and have nothing to
    // fail on there.
    check("package holds Windows programs to check", shipped.size() >= 2,
          "only " + joined(shipped));
    fs::path unpacked = folder(suite, "package-programs");
    for (const auto& m : members) {
        if (std::find(shipped.begin(), shipped.end(), m.name) == shipped.end())
            continue;
        // Only the last part of the member's path is used, so the ZIP's folders are not recreated.
        // A file is dumped before the next one is written.
        fs::path path = unpacked / fs::path(m.name).filename();
        write_file(path, m.data);
        run_result dumped = run({objdump, "-p", path.string()});
        import_list imports = pe_imports(dumped.out);
        // A failed objdump is recorded as something not understood, so the check below fails even
        // if its partial output looked fine.
        if (dumped.status != 0)
            imports.unread.push_back(std::string(objdump) + " failed: " + dumped.err);
        imported.insert(imports.found.begin(), imports.found.end());
        // Drops the top folder for the message: top/virtual-chip/inpout32.dll becomes
        // virtual-chip/inpout32.dll. A name without a slash stays whole.
        std::string name =
            m.name.substr(m.name.find('/') == std::string::npos ? 0 : m.name.find('/') + 1);
        std::vector<std::string> unknown;
        for (const auto& i : imports.found)
            if (!allowed.contains(i))
                unknown.push_back(i.first + "!" + i.second);
        // An empty import list fails too: otherwise a dump in which no import was recognised would
        // pass as importing nothing forbidden.
        check(name + " imports only what Windows XP SP3 has",
              !imports.found.empty() && unknown.empty() && imports.unread.empty(),
              "not in " + xp_imports().filename().string() + ": " + joined(unknown) +
                  "; not understood: " + joined(imports.unread));
        auto version = subsystem_version(dumped.out);
        std::string shown_version = version ? "(" + std::to_string(version->first) + ", " +
                                                  std::to_string(version->second) + ")"
                                            : "None";
        // Pairs compare by major number first and then by minor: 4.0 and 5.1 pass, 5.2 and 6.0
        // fail. A dump without a version fails as well.
        check(name + " starts on Windows XP (subsystem version " + shown_version + ")",
              version && *version <= std::pair{5, 1}, "XP needs 5.1 or less");
    }
    // An entry nothing imports any more would let that function in unseen.
    std::vector<std::string> stale;
    // Runs after the loop because it needs the imports of all the programs together: an entry used
    // by just one of them is still in use.
    for (const auto& i : allowed)
        if (!imported.contains(i))
            stale.push_back(i.first + "!" + i.second);
    check("every entry of " + xp_imports().filename().string() + " is still imported",
          stale.empty(), "imported by no shipped file: " + joined(stale));
}

// An exe (the tool, the decoder) carries its version for the Properties dialog and the manifest
// Windows reads at start, both matching the package's version.
void exe_resources(wine_suite& suite, const std::string& exe, const std::string& name) {
    auto version = package_version(suite.package);
    // With no version in the package's name the comparison goes on against 0.0.0, and the problem
    // added below makes the check fail in any case.
    std::array<uint32_t, 4> want_version = version.value_or(std::array<uint32_t, 4>{});
    std::string text = dotted(want_version, 3);
    std::vector<resource_entry> found;
    std::string problem;
    try {
        found = resources(exe);
    } catch (const std::exception& e) {
        // The exception is noted rather than passed on. found stays empty, so the steps below
        // report 0 version resources and 0 manifests instead of the case ending here.
        problem = std::string("resources unreadable: ") + e.what() + "; ";
    }
    if (!version)
        problem += "no version in the package's name " + suite.package.filename().string() + "; ";
    std::vector<const resource_entry*> blocks;
    std::vector<const resource_entry*> manifests;
    for (const auto& r : found) {
        // Only resources named 1 are counted: that is the number under which Windows looks for the
        // version information and for an exe's own manifest.
        if (is_number(r.type, rt_version) && is_number(r.name, 1))
            blocks.push_back(&r);
        if (is_number(r.type, rt_manifest) && is_number(r.name, 1))
            manifests.push_back(&r);
    }
    if (blocks.size() != 1) {
        problem += std::to_string(blocks.size()) + " version resources";
    } else {
        try {
            file_version_info info = version_info(blocks[0]->data);
            // These strings must match exactly, with the version in three parts. Other strings in
            // the block are allowed and show up only in the failure message.
            const std::map<std::string, std::string> want = {
                {"ProductName", "lc75824-test"}, {"FileVersion", text},
                {"ProductVersion", text},        {"OriginalFilename", name + ".exe"},
                {"InternalName", name},
            };
            bool wrong = false;
            for (const auto& [key, value] : want) {
                auto got = info.strings.find(key);
                wrong = wrong || got == info.strings.end() || got->second != value;
            }
            auto description = info.strings.find("FileDescription");
            // The block holds the version twice, as numbers and as strings, and both are compared:
            // for 1.2.3 the numbers must be 1, 2, 3, 0 in the file version and in the product
            // version.
            if (info.file_version != want_version || info.product_version != want_version)
                problem += "versions " + version_text(info.file_version) + ", " +
                           version_text(info.product_version) + "; ";
            // FileDescription is free text, so it only has to be there and not be empty.
            if (wrong || description == info.strings.end() || description->second.empty()) {
                problem += "strings {";
                for (const auto& [key, value] : info.strings)
                    problem += key + ": " + value + "; ";
                problem += "}";
            }
        } catch (const std::exception& e) {
            problem += std::string("version resource unreadable: ") + e.what();
        }
    }
    check(name + ".exe has its version resource (" + text + ")", problem.empty(), problem);

    check(name + ".exe has one application manifest", manifests.size() == 1,
          std::to_string(manifests.size()) + " manifests");
    // With none there is nothing to read, and with several it would be unclear which to judge; the
    // check above has already reported either.
    if (manifests.size() != 1)
        return;
    // The assembly identity has a four-part version, so 1.2.3 is looked for as 1.2.3.0. Assigning
    // here also discards the text left from the version resource.
    problem = manifest_problem(manifests[0]->data, text + ".0");
    check(name + ".exe's manifest: asInvoker, x86, supportedOS Vista to 10/11, readable by XP",
          problem.empty(), problem);
}

// The time stamp of a PE image's file header, which strip sets to the time it runs unless
// SOURCE_DATE_EPOCH gives one.
std::optional<uint32_t> pe_time_stamp(const std::string& image) {
    // Reads four bytes, lowest first, as PE files store numbers. The casts to unsigned char keep a
    // byte of 0x80 or more from being sign-extended over the others. It does no bounds check, so
    // the size tests must come before each use.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(image[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(image[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(image[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(image[at + 3])) << 24;
    };
    // The field at 0x3c, which gives the position of the PE header, ends at 0x3f, so 0x40 bytes
    // are the least that can be read.
    if (image.size() < 0x40 || !image.starts_with("MZ"))
        return std::nullopt;
    size_t header = u32(0x3c);
    // The stamp lies 8 bytes into the header, after the 4-byte signature and two 2-byte fields,
    // and ends at 12. With the header at 0x80 it is read from 0x88 to 0x8b. The signature is given
    // a length because it contains zero bytes.
    if (header + 12 > image.size() || image.compare(header, 4, std::string("PE\0\0", 4)) != 0)
        return std::nullopt;
    return u32(header + 8);
}

// The packaged exe and DLL are the built ones without their symbols and debug sections: the
// built file stripped here, with the packaged one's time stamp, is the packaged one byte for
// byte, and no section of it is debug information.
void stripped_programs(wine_suite& suite, const std::map<std::string, std::string>& packed) {
    // The left side is the path inside the package without its top folder, the right side the file
    // the build made.
    const std::vector<std::pair<std::string, fs::path>> programs = {
        {"lc75824-test.exe", suite.exe},
        {"lc75824-decode.exe", suite.decode_exe},
        {"virtual-chip/inpout32.dll", suite.dll}};
    fs::path scratch = folder(suite, "package-stripped");
    for (const auto& [name, built] : programs) {
        auto found = packed.find(name);
        // A member missing from the package becomes empty data, which has no time stamp and so is
        // reported as not being a PE image.
        std::string data = found == packed.end() ? "" : found->second;
        auto stamp = pe_time_stamp(data);
        fs::path stripped = scratch / built.filename();
        std::string problem;
        if (!stamp) {
            problem = "not a PE image";
        } else {
            // strip takes the packaged file's own stamp through SOURCE_DATE_EPOCH; with the
            // present time instead, the two files would differ in the stamp although the code is
            // the same.
            run_result strip =
                run({"i686-w64-mingw32-strip", "-o", stripped.string(), built.string()}, "", {},
                    {{"SOURCE_DATE_EPOCH", std::to_string(*stamp)}});
            if (strip.status != 0)
                problem = "strip failed: " + strip.err;
            else if (read_file(stripped) != data)
                problem = std::to_string(data.size()) + " bytes packaged, the built " +
                          std::to_string(fs::file_size(built)) + " stripped are " +
                          std::to_string(fs::file_size(stripped));
        }
        // The prefix keeps the packaged copy from overwriting the freshly stripped file, which has
        // the same name in the same folder.
        fs::path packaged = scratch / ("packaged-" + built.filename().string());
        write_file(packaged, data);
        run_result sections = run({objdump, "-h", packaged.string()});
        // This looks at the packaged file itself, apart from the comparison above. A failed
        // objdump counts as a problem too, so a file it cannot read does not pass.
        if (sections.status != 0 || sections.out.find(".debug") != std::string::npos)
            problem += (problem.empty() ? "" : "; ") + std::string("debug sections left");
        check(name + " is the built one without symbols and debug sections (" +
                  std::to_string(data.size()) + " of " + std::to_string(fs::file_size(built)) +
                  " bytes)",
              problem.empty(), problem);
    }
}

// The sigrok decoder as it is in the sources, and the licence: LICENSE.txt is the licence's
// text (readmes checks it as Notepad shows it), copyright.txt the machine-readable copyright
// that points to it.
void decoder_and_licence(const std::map<std::string, std::string>& packed) {
    // Both files are compared byte for byte with the source tree, so even a change of line ends
    // makes a file count as different.
    std::vector<std::string> differ;
    for (const char* file : {"__init__.py", "pd.py"}) {
        auto found = packed.find(std::string("sigrok-decoder/lc75824/") + file);
        if (found == packed.end() ||
            found->second != read_file(source_root() / "sigrokdecode/lc75824" / file))
            differ.push_back(file);
    }
    check("package holds the sigrok decoder as in the sources", differ.empty(),
          "missing or different: " + joined(differ));
    // The first three bytes, the place of a UTF-8 byte order mark, are dropped without being
    // looked at. A missing or shorter file becomes empty text, which fails the check below.
    auto found = packed.find("copyright.txt");
    std::string copyright = found == packed.end() || found->second.size() < 3
                                ? ""
                                : crlf_to_lf(found->second.substr(3));
    // The text must begin with the Format line, so nothing may stand above it. The licence line is
    // searched with a line end on both sides, which rules out a longer licence name. An @ anywhere
    // fails, as a placeholder like @PROJECT_VERSION@ left unfilled would.
    check("copyright.txt: machine-readable, GPL-3+, pointing to LICENSE.txt",
          copyright.starts_with(
              "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n") &&
              copyright.find("\nLicense: GPL-3+\n") != std::string::npos &&
              copyright.find("LICENSE.txt") != std::string::npos &&
              copyright.find('@') == std::string::npos,
          copyright);
}

// A text file's text with its line ends made LF, as a text-mode read gives it.
std::string text_of(const fs::path& path) {
    // The order matters: CR LF pairs go first and only then single CRs. The other way round, each
    // CR LF would turn into two line ends.
    return replace_all(crlf_to_lf(read_file(path)), "\r", "\n");
}

// Both READMEs and the licence as Notepad on XP and 7 shows them (CR LF line ends, the UTF-8 byte
// order mark), with the text of their sources; README.txt puts Windows matters first.
void readmes(wine_suite& suite, const std::map<std::string, std::string>& packed) {
    auto version = package_version(suite.package);
    std::string text = version ? dotted(*version, 3) : "(no version in the package's name)";
    // README.txt is made from a template, so the version is filled in here as well before
    // comparing. The other two are compared as they are in the sources.
    const std::map<std::string, std::string> sources = {
        {"README.txt", replace_all(text_of(source_root() / "packaging/README.txt.in"),
                                   "@PROJECT_VERSION@", text)},
        {"README.md", text_of(source_root() / "README.md")},
        {"LICENSE.txt", text_of(source_root() / "LICENSE")},
    };
    for (const auto& [name, source] : sources) {
        auto found = packed.find(name);
        std::string data = found == packed.end() ? "" : found->second;
        // The text after the mark's three bytes. The cut is made whether or not the mark is there,
        // its absence being reported separately.
        std::string body = data.size() > 3 ? data.substr(3) : "";
        std::vector<std::string> problems;
        if (!data.starts_with("\xef\xbb\xbf"))
            problems.push_back("no UTF-8 byte order mark");
        // Counts each LF without a CR before it and each CR without an LF after it. "a\nb\r\n"
        // gives 1, and a reversed "\n\r" gives 2.
        size_t lone = 0;
        for (size_t i = 0; i < body.size(); ++i)
            if ((body[i] == '\n' && (i == 0 || body[i - 1] != '\r')) ||
                (body[i] == '\r' && (i + 1 == body.size() || body[i + 1] != '\n')))
                ++lone;
        // At least one CR LF is also required, since an empty or missing file has no wrong line
        // ends to count.
        if (lone != 0 || body.find("\r\n") == std::string::npos)
            problems.push_back(std::to_string(lone) + " line ends that are not CR LF");
        if (crlf_to_lf(body) != source)
            problems.push_back("text differs from " + name);
        std::string detail;
        for (const auto& p : problems)
            detail += (detail.empty() ? "" : "; ") + p;
        check(name + " for Notepad: CR LF, UTF-8 with its mark, the source's text",
              problems.empty(), detail);
    }
    // The order of topics is checked in the text made from the source; the loop above has already
    // compared the packaged file with that text.
    const std::string& guide = sources.at("README.txt");
    const std::vector<std::string> topics = {"Windows versions",    "Where inpout32.dll goes",
                                             "on the virtual chip", "Running a script",
                                             "exit status",         "The menu",
                                             "in PulseView"};
    // Holds the first place each topic's words occur, so an earlier mention of a phrase, not only
    // its heading, decides its position.
    std::vector<size_t> where;
    std::string positions;
    for (const auto& t : topics) {
        where.push_back(guide.find(t));
        positions += (positions.empty() ? "" : ", ") + t + ": " +
                     (where.back() == std::string::npos ? "-1" : std::to_string(where.back()));
    }
    // A missing topic needs its own test: npos is the largest value, so if only the last topic
    // were absent the positions would still be sorted.
    check("README.txt: Windows versions, the DLL's place, the virtual chip, scripts, statuses, "
          "the menu, the sigrok decoder, in that order",
          std::find(where.begin(), where.end(), std::string::npos) == where.end() &&
              std::is_sorted(where.begin(), where.end()),
          "positions {" + positions + "}");
}

} // namespace

// Reads the ZIP once and hands its contents to the separate checks. Most get packed, keyed by the
// path below the top folder; imports_on_xp gets the full member list instead, so a program that
// should not be in the package is examined as well.
void package(wine_suite& suite) {
    // GTEST_SKIP returns from this function, so nothing below runs with an empty path.
    if (suite.package.empty())
        GTEST_SKIP() << "checked once, in the run given --package";
    std::vector<zip_member> members = members_of(suite.package);
    // The first member decides the top folder: for lc75824-test-1.2.3-win32/README.txt it is
    // "lc75824-test-1.2.3-win32/". An empty archive gives "/", and the comparison of the file list
    // then fails.
    std::string top =
        members.empty() ? "/" : members[0].name.substr(0, members[0].name.find('/')) + "/";
    std::set<std::string> files;
    std::map<std::string, std::string> packed;
    for (const auto& m : members) {
        // Directory entries end in a slash and are left out, so it makes no difference whether the
        // ZIP stores them.
        if (m.name.ends_with("/"))
            continue;
        // The min keeps substr from throwing on a name shorter than the top folder's. Only members
        // really inside that folder go into packed.
        std::string file = m.name.substr(std::min(top.size(), m.name.size()));
        files.insert(file);
        if (m.name.starts_with(top))
            packed[file] = m.data;
    }
    const std::set<std::string> want = {"lc75824-test.exe",
                                        "lc75824-decode.exe",
                                        "README.txt",
                                        "README.md",
                                        "LICENSE.txt",
                                        "copyright.txt",
                                        "virtual-chip/inpout32.dll",
                                        "sigrok-decoder/lc75824/__init__.py",
                                        "sigrok-decoder/lc75824/pd.py"};
    // The sets must be equal, so an additional file fails just as a missing one does.
    check("package holds the exe, the decoder, the READMEs, the licence, and the virtual chip and "
          "the sigrok "
          "decoder in their folders",
          files == want, "files " + joined(std::vector<std::string>(files.begin(), files.end())));
    stripped_programs(suite, packed);
    decoder_and_licence(packed);
    // This looks at the build folder, not the package: Windows searches a program's own folder for
    // its DLLs, so one lying there would be picked up by the built exe.
    check("no DLL next to the built exe", !fs::exists(suite.exe.parent_path() / "inpout32.dll"),
          "the build put an inpout32.dll beside the tool");
    imports_on_xp(suite, members);
    // An exe missing from the package is passed on as empty content, so its checks still run and
    // fail by name instead of being left out.
    for (const std::string name : {"lc75824-test", "lc75824-decode"})
        exe_resources(suite, packed.contains(name + ".exe") ? packed[name + ".exe"] : "", name);
    readmes(suite, packed);
}
