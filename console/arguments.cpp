/*
 * Decides from the command line whether the tool runs a session, runs the line walk or ends at
 * once. arguments_ask picks the case; help and version text goes to standard output and is then
 * confirmed by answered(), while refuse() reports bad arguments on standard error. Both helpers
 * return the exit status, which is stored in *status for the caller to end with.
 */
#include "arguments.h"

#include "portmap/port_map.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Shared by the help page and every refusal, so the two show the same synopsis.
const char usage_line[] = "usage: lc75824-test [--help | --version]\n";

// Shown by --help. Settings are the environment's, as the port libraries read them.
void print_usage() {
    // Results of the individual writes are not looked at in this function; answered() tests the
    // stream once after all of them.
    std::fputs(usage_line, stdout);
    std::fputs("\n"
               "Drives an LC75824 LCD driver wired to the first parallel port: a numbered menu\n"
               "read from standard input (a console, a pipe or a script), every entry a decimal\n"
               "number, 200 to end. The port is reached through the port library inpout32\n"
               "(inpout32.dll beside the tool on Windows, libinpout32.so on Linux).\n"
               "\n"
               "  --walk  checks the wiring: CE (D2, pin 4), CL (D1, pin 3) and DI (D0, pin 2)\n"
               "          each held high alone, then each toggled at 1 Hz, Enter for the next;\n"
               "          every line low at the end (ground: pins 18 to 25)\n"
               "\n"
               "Settings (environment variables):\n",
               stdout);
    // The accepted form is the refusal's own text, on a line of its own.
    std::printf("  %s  the first port's base, for a port card (unset: 0x%X), written as\n"
                "    %s\n",
                port_base_setting, first_port_base, port_base_form);
    std::fputs("  LC75824_PARPORT    Linux hardware library: the port's device (/dev/parportN)\n"
               "Outputs of the virtual chip, each naming a file (unset or empty: off):\n"
               "  VCHIP_LOG          access log, one line per port access\n"
               "  VCHIP_VCD          waveform of CE, CL and DI (VCD)\n"
               "  VCHIP_VCD_STEP     nanoseconds per data write in the waveform (not a file)\n"
               "  VCHIP_CONTROL      the port's control register at load (not a file)\n"
               "  VCHIP_TRANSFERS    one line per transfer the chip received, then a summary\n"
               "  VCHIP_PANEL        the display memory as SVG\n"
               "  VCHIP_PANEL_TEXT   the display memory as text\n"
               "\n"
               "Port library: installed on Linux, the tool loads the hardware library, which\n"
               "drives the real port through ppdev. The virtual chip, which needs no hardware,\n"
               "is loaded instead with LD_LIBRARY_PATH=PREFIX/lib/lc75824-test/virtual (an\n"
               "absolute folder; PREFIX is /usr for the Debian package, /usr/local for cmake\n"
               "--install). In a build folder the virtual chip beside the tool is the default\n"
               "and bin/hardware holds the hardware library. On Windows, copy the ZIP's\n"
               "virtual-chip\\inpout32.dll next to the tool. Each says on standard error what\n"
               "it is when it is loaded.\n"
               "\n"
               "Documentation: the manual page (man lc75824-test) and the README: on Linux\n"
               "PREFIX/share/doc/lc75824-test/README.md.gz (zless reads it); in the Windows\n"
               "ZIP, README.md beside the tool, with README.txt.\n",
               stdout);
}

// An answer that did not reach standard output is no answer: the status says so.
int answered() {
    // Cleared so that a value left by some earlier call is not reported as the cause.
    errno = 0;
    // Both tests are needed. The flush finds a failure in text still buffered, while the stream's
    // error flag remembers one from an earlier write, even if the flush then succeeds. In that
    // second case errno can still be 0, and the message falls back to EIO.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return 0;
    std::fprintf(stderr, "lc75824-test: standard output: %s\n",
                 std::strerror(errno != 0 ? errno : EIO));
    return 1;
}

// Quotes the offending argument so that an empty or oddly spaced one can be seen in the message.
int refuse(const char* what, const char* argument) {
    std::fprintf(stderr, "lc75824-test: %s '%s'\n%s", what, argument, usage_line);
    return 2;
}

} // namespace

// *status is written only when the result is run_nothing; for a session or a walk it keeps
// whatever the caller put there.
run_asked arguments_ask(int argc, char** argv, int* status) {
    // Must come before argv[1] is read, as there may be no argument to look at.
    if (argc < 2)
        return run_session;
    const char* asked = argv[1];
    // Tested before any name is compared, so a known option with something after it is refused as
    // well: "--walk now" complains about "now" and ends with 2, starting no walk.
    if (argc > 2) {
        *status = refuse("unexpected argument", argv[2]);
    } else if (std::strcmp(asked, "--walk") == 0) {
        return run_walk;
    } else if (std::strcmp(asked, "--help") == 0 || std::strcmp(asked, "-h") == 0) {
        print_usage();
        *status = answered();
    } else if (std::strcmp(asked, "--version") == 0) {
        std::printf("lc75824-test %s\n", LC_VERSION);
        *status = answered();
    } else {
        *status = refuse("unknown argument", asked);
    }
    // Every path to this point has set *status, either from an answer or from a refusal.
    return run_nothing;
}
