// The tool and its hardware library on a real Linux kernel: Debian's own, booted under
// emulation with emulated parallel ports, one boot per case, several boots at a time.
//
//   run_cases --package DEB --helper GUEST_HELPER --decoder LC75824_DECODE --kernel DIR
//             --work DIR [--jobs N] [--timeout SECONDS] [--init GUEST_INIT] [CASE...]
//
// DIR for --kernel is the folder fetch-kernel.sh prints; --work is a scratch folder, where each
// case's boot leaves its console, results and trace in a folder named after the case. --init
// is tests/kernel/guest-init.sh of the working directory unless told. Prints a line per case
// and its faults, then a summary; exits 1 when a case failed.
#include "boot.h"
#include "cases.h"
#include "initramfs.h"
#include "tests/common/process.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

struct options {
    initramfs_parts parts{{}, {}, {}, "tests/kernel/guest-init.sh"};
    fs::path decoder;
    fs::path work;
    unsigned jobs = 2;
    unsigned timeout = 120; // seconds per boot
    std::vector<std::string> cases;
};

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr,
                 "run_cases: %s\nusage: run_cases --package DEB --helper GUEST_HELPER "
                 "--decoder LC75824_DECODE --kernel DIR --work DIR [--jobs N] "
                 "[--timeout SECONDS] [--init GUEST_INIT] [CASE...]\n",
                 why.c_str());
    std::exit(2);
}

unsigned positive(const std::string& option, const std::string& text) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value == 0 || value > 10000)
        usage(option + " wants a positive number, not '" + text + "'");
    return static_cast<unsigned>(value);
}

options parse_options(int argc, char** argv) {
    options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!arg.starts_with("--")) {
            o.cases.push_back(arg);
            continue;
        }
        std::string name = arg, value;
        if (size_t equals = arg.find('='); equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            usage(arg + " wants a value");
        }
        if (name == "--package")
            o.parts.package = value;
        else if (name == "--helper")
            o.parts.helper = value;
        else if (name == "--decoder")
            o.decoder = value;
        else if (name == "--kernel")
            o.parts.kernel = value;
        else if (name == "--init")
            o.parts.init_script = value;
        else if (name == "--work")
            o.work = value;
        else if (name == "--jobs")
            o.jobs = positive(name, value);
        else if (name == "--timeout")
            o.timeout = positive(name, value);
        else
            usage("no option " + name);
    }
    if (o.parts.package.empty() || o.parts.helper.empty() || o.decoder.empty() ||
        o.parts.kernel.empty() || o.work.empty())
        usage("--package, --helper, --decoder, --kernel and --work are needed");
    return o;
}

std::vector<const kernel_case*> chosen_cases(const std::vector<std::string>& names) {
    std::vector<const kernel_case*> chosen;
    for (const std::string& name : names) {
        bool known = false;
        for (const kernel_case& c : kernel_cases)
            known = known || c.name == name;
        if (!known) {
            std::string all;
            for (const kernel_case& c : kernel_cases)
                all += (all.empty() ? "" : " ") + c.name;
            std::fprintf(stderr, "run_cases: no case %s (cases: %s)\n", name.c_str(), all.c_str());
            std::exit(1);
        }
    }
    for (const kernel_case& c : kernel_cases) {
        bool named = names.empty();
        for (const std::string& name : names)
            named = named || c.name == name;
        if (named)
            chosen.push_back(&c);
    }
    return chosen;
}

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

struct boot_under_way {
    size_t index; // into the chosen cases
    pid_t pid;
    clock_type::time_point started;
    bool killed;
};

// Boots every chosen case, `jobs` at a time; a boot still running after the timeout is
// killed, and its case then finds what the guest had sent so far.
std::vector<boot_result> boot_all(const options& o, const fs::path& image,
                                  const std::vector<const kernel_case*>& chosen) {
    std::vector<boot_result> results(chosen.size());
    std::vector<boot_under_way> running;
    size_t next = 0;
    while (next < chosen.size() || !running.empty()) {
        while (next < chosen.size() && running.size() < o.jobs) {
            const kernel_case& c = *chosen[next];
            fs::path dir = o.work / c.name;
            fs::remove_all(dir);
            fs::create_directories(dir);
            run_options streams{.dropped = {}};
            streams.err_file = (dir / "qemu.err").string();
            int pid = start_in_background(qemu_command(o.parts.kernel, image, dir, c.name, c.ports),
                                          streams);
            if (pid < 0) {
                std::perror("run_cases: fork");
                std::exit(1);
            }
            running.push_back({next++, pid, clock_type::now(), false});
        }
        bool changed = false;
        for (size_t i = 0; i < running.size();) {
            boot_under_way& b = running[i];
            if (ended(b.pid) >= 0) {
                results[b.index] =
                    read_boot(o.work / chosen[b.index]->name, seconds_since(b.started));
                running.erase(running.begin() + static_cast<long>(i));
                changed = true;
                continue;
            }
            if (!b.killed && seconds_since(b.started) > o.timeout) {
                kill(b.pid, SIGKILL);
                b.killed = true;
            }
            ++i;
        }
        if (!changed)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return results;
}

} // namespace

int main(int argc, char** argv) {
    options o = parse_options(argc, argv);
    decoder_program = fs::absolute(o.decoder);
    std::vector<const kernel_case*> chosen = chosen_cases(o.cases);

    clock_type::time_point started = clock_type::now();
    fs::create_directories(o.work);
    fs::path image = make_initramfs(o.parts, o.work);
    std::vector<boot_result> results = boot_all(o, image, chosen);

    unsigned failed = 0;
    double shortest = results[0].seconds, longest = results[0].seconds;
    for (size_t i = 0; i < chosen.size(); ++i) {
        faults found = case_faults(*chosen[i], results[i]);
        std::printf("%-26s %-4s %5.1f s  %s\n", chosen[i]->name.c_str(),
                    found.empty() ? "ok" : "FAIL", results[i].seconds, chosen[i]->proves.c_str());
        for (const std::string& fault : found)
            std::printf("    %s\n", fault.c_str());
        std::fflush(stdout);
        failed += !found.empty();
        shortest = std::min(shortest, results[i].seconds);
        longest = std::max(longest, results[i].seconds);
    }
    std::printf("%zu cases, %u failed; boots %.1f to %.1f s, %.1f s in all (%u at a time)\n",
                chosen.size(), failed, shortest, longest, seconds_since(started), o.jobs);
    return failed ? 1 : 0;
}
