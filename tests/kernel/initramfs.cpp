#include "initramfs.h"

#include "tests/common/process.h"
#include "text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The host tools see this program's whole environment.
const run_options host{.dropped = {}};

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "run_cases: %s\n", why.c_str());
    std::exit(1);
}

// The staging steps have no case to fail, only the whole run.
void run_or_exit(const std::vector<std::string>& command, const run_options& options = host) {
    int pid = start_in_background(command, options);
    int status = pid < 0 ? 127 : wait_for_end(pid);
    if (status != 0) {
        std::fprintf(stderr, "run_cases: %s failed (status %d)\n", command[0].c_str(), status);
        std::exit(1);
    }
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        give_up("cannot write " + path.string());
}

// A copy with the original's permissions, as the guest runs some of these files.
void copy_into(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error)
        give_up("cannot copy " + from.string() + ": " + error.message());
    fs::permissions(to, fs::status(from).permissions());
}

// What the module declares it depends on, from its .modinfo "depends=" entry.
std::vector<std::string> module_dependencies(const fs::path& module) {
    std::string data = file_bytes(module);
    const std::string key("\0depends=", 9);
    size_t at = data.find(key);
    if (at == std::string::npos)
        return {};
    size_t start = at + key.size(), end = data.find('\0', start);
    if (end == std::string::npos)
        return {};
    std::vector<std::string> names;
    for (const std::string& name : split(data.substr(start, end - start), ','))
        if (!name.empty())
            names.push_back(name);
    return names;
}

void visit_module(const fs::path& module_dir, const std::string& name,
                  std::vector<std::string>& order) {
    if (std::find(order.begin(), order.end(), name) != order.end())
        return;
    for (const std::string& dependency : module_dependencies(module_dir / (name + ".ko")))
        visit_module(module_dir, dependency, order);
    order.push_back(name);
}

fs::path on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    for (const std::string& dir : split(path ? path : "", ':')) {
        fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
        if (access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate))
            return candidate;
    }
    give_up(program + " not found on PATH");
}

// The shared libraries ldd names for the binaries, the dynamic loader included.
std::vector<std::string> libraries_of(const std::vector<fs::path>& binaries) {
    std::set<std::string> found;
    for (const fs::path& binary : binaries) {
        for (const std::string& line :
             split(run_program({"ldd", binary.string()}, "", host).out, '\n')) {
            std::string library = ldd_library(line);
            if (!library.empty())
                found.insert(library);
        }
    }
    return {found.begin(), found.end()};
}

// The guest's dpkg database: the host's packages that own the copied libraries, so that dpkg -i
// checks the package's dependencies against what the guest really has.
std::string dpkg_status(const std::vector<std::string>& libraries) {
    // dpkg knows a file by the path its package gave, before or after the /usr merge.
    std::set<std::string> paths(libraries.begin(), libraries.end());
    for (const std::string& library : libraries)
        paths.insert(fs::weakly_canonical(library).string());
    std::vector<std::string> command = {"dpkg", "-S"};
    command.insert(command.end(), paths.begin(), paths.end());
    std::set<std::string> owners;
    for (const std::string& line : split(run_program(command, "", host).out, '\n')) {
        size_t at = line.find(": /");
        if (at != std::string::npos)
            owners.insert(line.substr(0, std::min(at, line.find(','))));
    }
    std::vector<std::string> entries;
    for (const std::string& owner : owners) {
        std::string version = split(
            run_program({"dpkg-query", "-W", "-f", "${Version}\\n", owner}, "", host).out + "\n",
            '\n')[0];
        entries.push_back("Package: " + owner.substr(0, owner.find(':')) +
                          "\nStatus: install ok installed\nVersion: " + version +
                          "\nArchitecture: amd64\nDescription: copied from the host\n");
    }
    std::string status;
    for (size_t i = 0; i < entries.size(); ++i)
        status += (i ? "\n" : "") + entries[i];
    return status;
}

bool runnable_or_library(const fs::directory_entry& entry) {
    return entry.is_regular_file() &&
           (access(entry.path().c_str(), X_OK) == 0 || entry.path().extension() == ".so");
}

} // namespace

std::vector<std::string> module_order(const fs::path& module_dir,
                                      const std::vector<std::string>& wanted) {
    std::vector<std::string> order;
    for (const std::string& name : wanted)
        visit_module(module_dir, name, order);
    return order;
}

std::string case_script(const kernel_case& c, const fs::path& module_dir) {
    // The modules' parameters in the order the case names the modules, parport_pc's last.
    std::vector<std::pair<std::string, std::string>> parameters;
    for (const std::string& module : c.modules) {
        size_t space = module.find(' ');
        parameters.emplace_back(module.substr(0, space),
                                space == std::string::npos ? "" : module.substr(space));
    }
    if (c.io && !c.io->empty())
        parameters.emplace_back("parport_pc", " io=" + *c.io + " irq=none");
    std::vector<std::string> wanted = {"parport"};
    if (c.io)
        wanted.push_back("parport_pc");
    for (const auto& [name, _] : parameters)
        wanted.push_back(name);

    std::string script = "# " + c.proves + "\nset -x\n";
    for (const std::string& name : module_order(module_dir, wanted)) {
        std::string line = "load " + name;
        for (const auto& [module, values] : parameters)
            if (module == name)
                line += values;
        script += line + "\n";
    }
    std::string ports;
    for (unsigned base : c.ports)
        ports += (ports.empty() ? "" : " ") + hex(base);
    script += "ports='" + ports + "'\nmark 1\n";
    return script + trimmed(c.script) + "\n";
}

std::string ldd_library(const std::string& line) {
    size_t address = line.find(" (0x");
    if (address == std::string::npos)
        return "";
    size_t start = line.find_last_of(" \t", address == 0 ? 0 : address - 1);
    std::string token = line.substr(start == std::string::npos ? 0 : start + 1,
                                    address - (start == std::string::npos ? 0 : start + 1));
    size_t slash = token.find('/');
    return slash == std::string::npos ? "" : token.substr(slash);
}

fs::path make_initramfs(const initramfs_parts& parts, const fs::path& work) {
    fs::path stage = work / "stage";
    fs::remove_all(stage);
    for (const char* dir : {"bin", "dev", "proc", "sys", "tmp", "etc", "lib/modules", "opt/test",
                            "inputs", "cases", "var/lib/dpkg/info", "var/lib/dpkg/updates"})
        fs::create_directories(stage / dir);
    copy_into(parts.package, stage / "opt/test/lc75824-test.deb");
    fs::path unpacked = work / "package";
    fs::remove_all(unpacked);
    run_or_exit({"dpkg-deb", "-x", parts.package.string(), unpacked.string()});
    copy_into(on_path("busybox"), stage / "bin/busybox");
    copy_into(parts.helper, stage / "opt/test/guest_helper");

    fs::path versions = parts.kernel / "root/lib/modules";
    if (!fs::is_directory(versions) || fs::directory_iterator(versions) == fs::directory_iterator())
        give_up("no kernel modules in " + versions.string());
    fs::path module_root = fs::directory_iterator(versions)->path() / "kernel";
    fs::path module_dir = stage / "lib/modules";
    for (const std::string& name : guest_modules) {
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(module_root))
            if (entry.path().filename() == name + ".ko")
                found.push_back(entry.path());
        if (found.size() != 1)
            give_up(name + ".ko not found once in " + module_root.string());
        copy_into(found[0], module_dir / (name + ".ko"));
    }

    std::vector<fs::path> binaries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(unpacked))
        if (runnable_or_library(entry))
            binaries.push_back(entry.path());
    binaries.push_back(stage / "opt/test/guest_helper");
    binaries.push_back(stage / "bin/busybox");
    std::vector<std::string> libraries = libraries_of(binaries);
    for (const std::string& library : libraries) {
        fs::path target = stage / library.substr(1);
        fs::create_directories(target.parent_path());
        copy_into(library, target);
    }
    write_file(stage / "var/lib/dpkg/status", dpkg_status(libraries));
    write_file(stage / "etc/passwd", guest_passwd);
    write_file(stage / "etc/group", guest_group);
    for (const guest_input& input : guest_inputs)
        write_file(stage / "inputs" / input.name, input.bytes);
    for (const kernel_case& c : kernel_cases)
        write_file(stage / "cases" / (c.name + ".sh"), case_script(c, module_dir));
    fs::path init = stage / "init";
    copy_into(parts.init_script, init);
    fs::permissions(init, fs::perms(0755));

    fs::path list = work / "initramfs.list", image = work / "initramfs.cpio";
    run_or_exit({"find", "."}, {.cwd = stage.string(), .dropped = {}, .out_file = list.string()});
    run_or_exit({"cpio", "--quiet", "-o", "-H", "newc", "-R", "0:0"}, {.cwd = stage.string(),
                                                                       .dropped = {},
                                                                       .in_file = list.string(),
                                                                       .out_file = image.string()});
    return image;
}
