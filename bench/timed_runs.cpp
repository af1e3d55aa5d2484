// Wall time, user+system time and peak memory of the tool against the floor, for bench/speed.sh:
// tool and floor run in turn, so that both see the same machine load, and each figure is the
// median of its runs. Prints the rows of speed.sh's table.
//
//   timed_runs TOOL FLOOR WORK RUNS
// WORK holds the tool's sessions, session-N.in for N = 0, 100, 1000, 10000 and 100000 transfers;
// the floor is given N. RUNS runs per figure (at least 21 for the start-up, fewer at 10^5
// transfers, which take seconds).
//
//   timed_runs --file RUNS FILE PROGRAM...
// For bench/decode.sh: each PROGRAM given FILE, in turn, RUNS times; prints a line per PROGRAM,
// its median wall seconds and median peak memory in KiB. Exit status 1 (a decoder's anomalies)
// counts as a run like 0.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct figures {
    double wall_s;
    double cpu_s; // user + system
    double peak_kib;
};

enum class sink { null, pipe };

std::vector<char*> clean_env; // without LD_LIBRARY_PATH and the virtual chip's outputs

void make_clean_env() {
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "LD_LIBRARY_PATH=", 16) == 0 ||
            std::strncmp(*entry, "VCHIP_", 6) == 0)
            continue;
        clean_env.push_back(*entry);
    }
    clean_env.push_back(nullptr);
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

[[noreturn]] void give_up(const std::string& what) {
    std::fprintf(stderr, "timed_runs: %s\n", what.c_str());
    std::exit(1);
}

figures figures_of(double wall, const rusage& usage) {
    auto seconds = [](timeval t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return {wall, seconds(usage.ru_utime) + seconds(usage.ru_stime),
            static_cast<double>(usage.ru_maxrss)};
}

// Starts `argv` with these standard input and output (standard error to /dev/null).
pid_t start(char* const argv[], int in, int out, int also_close) {
    pid_t pid = fork();
    if (pid < 0)
        give_up(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(null, 2);
        for (int fd : {in, out, null, also_close})
            if (fd > 2)
                close(fd);
        execve(argv[0], argv, clean_env.data());
        _exit(127);
    }
    return pid;
}

// Waits for `pid` to end: its status, and the resources it used.
rusage reaped(pid_t pid, int* status) {
    rusage usage{};
    while (wait4(pid, status, 0, &usage) < 0) {
        if (errno != EINTR)
            give_up(std::string("wait4: ") + std::strerror(errno));
    }
    return usage;
}

// One run of the program, the tool reading `session`, the floor given `transfers`.
figures once(const std::string& program, bool is_tool, const std::string& session,
             const std::string& transfers, sink to) {
    std::string arg = transfers;
    std::string path = program;
    char* tool_argv[] = {path.data(), nullptr};
    char* floor_argv[] = {path.data(), arg.data(), nullptr};
    int in = open(is_tool ? session.c_str() : "/dev/null", O_RDONLY);
    int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0)
        give_up("cannot open " + session);
    int pipe_fds[2] = {-1, -1};
    if (to == sink::pipe && pipe(pipe_fds) != 0)
        give_up(std::string("pipe: ") + std::strerror(errno));

    double started = now();
    pid_t pid = start(is_tool ? tool_argv : floor_argv, in, to == sink::pipe ? pipe_fds[1] : null,
                      pipe_fds[0]);
    pid_t reader = -1;
    if (to == sink::pipe) {
        char cat[] = "/bin/cat";
        char* cat_argv[] = {cat, nullptr};
        reader = start(cat_argv, pipe_fds[0], null, pipe_fds[1]);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
    }
    int status = 0;
    rusage usage = reaped(pid, &status);
    double wall = now() - started;
    if (reader > 0)
        waitpid(reader, nullptr, 0);
    close(in);
    close(null);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        give_up(std::string(is_tool ? "tool" : "floor") + " failed at " + transfers + " transfers");
    return figures_of(wall, usage);
}

// One run of `program` given `file`, standard input and output /dev/null.
figures once_on(const std::string& program, const std::string& file) {
    std::string path = program, arg = file;
    char* argv[] = {path.data(), arg.data(), nullptr};
    int in = open("/dev/null", O_RDONLY);
    int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0)
        give_up("cannot open /dev/null");
    double started = now();
    pid_t pid = start(argv, in, null, -1);
    int status = 0;
    rusage usage = reaped(pid, &status);
    double wall = now() - started;
    close(in);
    close(null);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        give_up(program + " failed on " + file);
    return figures_of(wall, usage);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct tool_and_floor {
    figures tool;
    figures floor;
};

std::string tool, floor_program, work;

tool_and_floor measure(int transfers, sink to, int count) {
    std::string n = std::to_string(transfers);
    std::string session = work + "/session-" + n + ".in";
    std::vector<figures> got[2];
    for (int i = 0; i < count; ++i) {
        got[0].push_back(once(tool, true, session, n, to));
        got[1].push_back(once(floor_program, false, session, n, to));
    }
    figures medians[2];
    for (int w = 0; w < 2; ++w) {
        std::vector<double> wall, cpu, peak;
        for (const figures& f : got[w]) {
            wall.push_back(f.wall_s);
            cpu.push_back(f.cpu_s);
            peak.push_back(f.peak_kib);
        }
        medians[w] = {median(wall), median(cpu), median(peak)};
    }
    return {medians[0], medians[1]};
}

void row(const std::string& label, double t, double f, int digits = 1) {
    std::printf("%-58s %12.*f %12.*f %7.2f\n", label.c_str(), digits, t, digits, f,
                f != 0 ? t / f : 0);
}

// The --file form: each program in turn on the file, medians of `runs`.
int time_on_file(int runs, const std::string& file, int programs, char** program) {
    std::vector<std::vector<double>> wall(programs), peak(programs);
    for (int run = 0; run < runs; ++run) {
        for (int p = 0; p < programs; ++p) {
            figures f = once_on(program[p], file);
            wall[p].push_back(f.wall_s);
            peak[p].push_back(f.peak_kib);
        }
    }
    for (int p = 0; p < programs; ++p)
        std::printf("%.4f %.0f\n", median(wall[p]), median(peak[p]));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--file") == 0) {
        int runs = std::atoi(argv[2]);
        if (runs < 1)
            give_up("RUNS must be 1 or more");
        make_clean_env();
        return time_on_file(runs, argv[3], argc - 4, argv + 4);
    }
    if (argc != 5) {
        std::fprintf(stderr, "usage: timed_runs TOOL FLOOR WORK RUNS\n"
                             "       timed_runs --file RUNS FILE PROGRAM...\n");
        return 2;
    }
    tool = argv[1];
    floor_program = argv[2];
    work = argv[3];
    int runs = std::atoi(argv[4]);
    if (runs < 1)
        give_up("RUNS must be 1 or more");
    make_clean_env();

    tool_and_floor start_up = measure(0, sink::null, std::max(runs, 21));
    row("start-up: wall ms, session of 200 alone", start_up.tool.wall_s * 1e3,
        start_up.floor.wall_s * 1e3, 2);
    tool_and_floor memory{};
    for (auto [to, name] : {std::pair{sink::null, "/dev/null"}, std::pair{sink::pipe, "a pipe"}}) {
        for (int n : {100, 1000, 10000, 100000}) {
            tool_and_floor r = measure(n, to, n < 100000 ? runs : std::max(3, runs / 2));
            row("wall ms, " + std::to_string(n) + " transfers, stdout to " + name,
                r.tool.wall_s * 1e3, r.floor.wall_s * 1e3);
            if (n == 10000) {
                row("  user+sys ms, same", r.tool.cpu_s * 1e3, r.floor.cpu_s * 1e3);
                memory = r;
            }
            if (n == 100000 && to == sink::null) {
                double changes = 220 + 219.0 * n;
                row("line changes per second (M), 100000 transfers, /dev/null",
                    changes / r.tool.wall_s / 1e6, changes / r.floor.wall_s / 1e6);
            }
        }
    }
    row("peak memory KiB, 10000 transfers", memory.tool.peak_kib, memory.floor.peak_kib, 0);
    std::fflush(stdout);
    return 0;
}
