// What the guest's cases need beyond busybox.
//
//   guest_helper hold DEVICE shared|exclusive SECONDS [OPEN_SECONDS]
//     Another ppdev client, as a second program on the bench would be: opens DEVICE, asks for
//     exclusive access first when told to (PPEXCL), claims the port and prints "claimed"; after
//     SECONDS it releases the port and prints "released", keeps the device open OPEN_SECONDS more
//     (its exclusive registration lasts until then), then closes it and prints "closed". A failure
//     is printed as "<step> failed: <reason>" and ends it with status 1. A release that hangs (the
//     driver's request lock held by a client asleep in its own claim) shows as a missing "released"
//     line.
//
//   guest_helper reverse DEVICE
//     A program that leaves the port's data lines as inputs: opens DEVICE, claims the port, turns
//     the data lines around (PPDATADIR 1), releases the port and closes the device, printing
//     "claimed", "reversed", "released" and "closed"; a failure as for hold.
//
//   guest_helper run PROGRAM [ARGUMENT...]
//     Runs PROGRAM with SIGINT and SIGTERM at their default actions: a shell without job
//     control starts its background commands with SIGINT ignored, and a case that interrupts
//     the tool needs it to see the signal as it would from a terminal. PROGRAM is killed by
//     SIGALRM after 30 seconds, so a hang ends its case rather than the whole boot.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
// After <sys/ioctl.h>: the request numbers are built with its _IO macros.
#include <linux/ppdev.h>

namespace {

int failed(const char* step) {
    std::printf("%s failed: %s\n", step, std::strerror(errno));
    std::fflush(stdout);
    return 1;
}

void say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void pause_for(double seconds) {
    auto whole = static_cast<time_t>(seconds);
    timespec span{whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)};
    nanosleep(&span, nullptr);
}

int hold(const char* device, bool exclusive, double seconds, double open_seconds) {
    int fd = open(device, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return failed("open");
    if (exclusive && ioctl(fd, PPEXCL) != 0)
        return failed("PPEXCL");
    if (ioctl(fd, PPCLAIM) != 0)
        return failed("PPCLAIM");
    say("claimed");
    pause_for(seconds);
    if (ioctl(fd, PPRELEASE) != 0)
        return failed("PPRELEASE");
    say("released");
    pause_for(open_seconds);
    if (close(fd) != 0)
        return failed("close");
    say("closed");
    return 0;
}

int reverse(const char* device) {
    int fd = open(device, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return failed("open");
    if (ioctl(fd, PPCLAIM) != 0)
        return failed("PPCLAIM");
    say("claimed");
    int reversed = 1;
    if (ioctl(fd, PPDATADIR, &reversed) != 0)
        return failed("PPDATADIR");
    say("reversed");
    if (ioctl(fd, PPRELEASE) != 0)
        return failed("PPRELEASE");
    say("released");
    if (close(fd) != 0)
        return failed("close");
    say("closed");
    return 0;
}

int run(char** command) {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    alarm(30);
    execv(command[0], command);
    return failed("exec");
}

int usage() {
    std::fprintf(stderr, "usage: guest_helper hold DEVICE shared|exclusive SECONDS [OPEN_SECONDS]\n"
                         "       guest_helper reverse DEVICE\n"
                         "       guest_helper run PROGRAM [ARGUMENT...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "run") == 0)
        return run(argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "reverse") == 0)
        return reverse(argv[2]);
    if ((argc != 5 && argc != 6) || std::strcmp(argv[1], "hold") != 0)
        return usage();
    bool exclusive = std::strcmp(argv[3], "exclusive") == 0;
    if (!exclusive && std::strcmp(argv[3], "shared") != 0)
        return usage();
    return hold(argv[2], exclusive, std::atof(argv[4]), argc == 6 ? std::atof(argv[5]) : 0);
}
