// The fuzz target: whole console sessions, the input being what the operator types (any
// bytes), run in this process on the virtual chip's core, then held against what the console's
// rules say that input must do (reference.h). Each input is run twice: from a stream in memory
// (fmemopen, read a byte at a time) and from a regular file, as a script redirected into the
// tool is (read through its descriptor in blocks, its start looked at before the port is
// opened). Any difference stops the process with a description of it, so that the fuzzer keeps
// the input.
//
// Checked for every input:
//   - exit status, standard output byte for byte, and nothing on standard error but the
//     virtual chip's notice at load, the refusal of a UTF-16 input, and the chip's anomaly
//     summary for the one anomaly the console can cause (see reference.h);
//   - every port access is a write of a line byte to the first port's data register, and the
//     writes are exactly the expected ones, in order: so a refused or ignored entry sends
//     nothing, and each command makes its number of line changes (220 per configuration,
//     219 per transfer);
//   - from a stream, each write is made with exactly the expected part of the input read: entries
//   are taken
//     one at a time, as "%d" takes them, and nothing is read ahead but the byte that ended a
//     number;
//   - every transfer the chip sees has address 0x41 (8 address bits), 64 bits, is latched and
//     ends with CE low, carries the expected bits, and has no anomaly but the expected one;
//   - the port library is loaded once and released once, with CE and CL low at release.
#include "console/console.h"
#include "reference.h"
#include "virtual_loader.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

// Where the harness says what went wrong: the standard error the process started with.
int report_fd = 2;

// The session's standard output and standard error go into files in memory.
int out_file = -1;
int err_file = -1;
int in_file = -1; // the input, when the console is to read it from a file

const uint8_t* current_input = nullptr;
size_t current_size = 0;
const char* current_kind = "";

[[noreturn]] void fail(const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    dprintf(report_fd, "fuzz check failed: %s\ninput (%zu bytes, read as %s):", message,
            current_size, current_kind);
    for (size_t i = 0; i < current_size && i < 256; ++i)
        dprintf(report_fd, " %02x", current_input[i]);
    dprintf(report_fd, "%s\n", current_size > 256 ? " ..." : "");
    std::abort();
}

int memory_file(const char* name) {
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) {
        dprintf(report_fd, "fuzz harness: memfd_create: %s\n", std::strerror(errno));
        std::abort();
    }
    return fd;
}

bool is_set_up = false;

void set_up() {
    is_set_up = true;
    // The chip's outputs stay off: nothing a session does may depend on files.
    for (const char* name : {"VCHIP_LOG", "VCHIP_VCD", "VCHIP_VCD_STEP", "VCHIP_TRANSFERS",
                             "VCHIP_PANEL", "VCHIP_PANEL_TEXT"})
        unsetenv(name);
    // Taken before the fuzzer puts /dev/null on descriptor 2 (-close_fd_mask=2, which keeps its
    // own reports out of the captured standard error).
    report_fd = dup(STDERR_FILENO);
    if (report_fd < 0)
        report_fd = STDERR_FILENO;
    // Nor may a sanitizer's report vanish into it.
    if (__sanitizer_set_report_fd != nullptr)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(report_fd)));
    out_file = memory_file("session-stdout");
    err_file = memory_file("session-stderr");
    in_file = memory_file("session-stdin");
    // Standard output belongs to the sessions for good; standard error only while one runs, as
    // the fuzzer reports on it.
    std::fflush(stdout);
    dup2(out_file, STDOUT_FILENO);
}

void rewind_file(int fd) {
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
        fail("cannot empty a capture file: %s", std::strerror(errno));
}

void read_back(int fd, std::string* text) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        fail("fstat: %s", std::strerror(errno));
    text->resize(static_cast<size_t>(st.st_size));
    if (st.st_size > 0 && pread(fd, text->data(), text->size(), 0) != st.st_size)
        fail("cannot read a capture file back");
}

struct session_result {
    int status;
    std::string out;
    std::string err;
};

// Opens the input as the console is to get it: a stream over the bytes in memory, or a
// regular file holding them (read by the console through its descriptor, in blocks).
std::FILE* open_input(const uint8_t* data, size_t size, input_kind kind) {
    if (kind == input_kind::stream) {
        // "r" never writes to the buffer; an empty input still needs a buffer to point at.
        static uint8_t nothing[1];
        std::FILE* in = fmemopen(size > 0 ? const_cast<uint8_t*>(data) : nothing, size, "r");
        if (in == nullptr)
            fail("fmemopen: %s", std::strerror(errno));
        return in;
    }
    rewind_file(in_file);
    if (size > 0 && pwrite(in_file, data, size, 0) != static_cast<ssize_t>(size))
        fail("cannot write the input file: %s", std::strerror(errno));
    std::FILE* in = fdopen(dup(in_file), "r"); // the copy shares the offset, at 0
    if (in == nullptr)
        fail("fdopen: %s", std::strerror(errno));
    return in;
}

void run_session(const uint8_t* data, size_t size, input_kind kind, session_result* result) {
    std::FILE* in = open_input(data, size, kind);
    rewind_file(out_file);
    rewind_file(err_file);
    int saved_err = dup(STDERR_FILENO);
    dup2(err_file, STDERR_FILENO);
    // The console catches these for the length of a session. An interrupt meant for the fuzzer
    // (Ctrl+C, the end of a time limit) must not end a session early, which the checks would
    // take for a fault: it is held until the session is over and the fuzzer's handlers are back.
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&held, signal);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &held, &before);

    console_reset();
    // How far a file has been read is the console's own business (it reads in blocks), and
    // asking its offset at every write would cost a system call each.
    loader_begin(kind == input_kind::stream ? in : nullptr);
    result->status = console_run(in);
    std::fflush(stdout);
    std::fflush(stderr);
    // Also between sessions the process is as at start (the signal handlers included).
    console_reset();
    sigprocmask(SIG_SETMASK, &before, nullptr);

    dup2(saved_err, STDERR_FILENO);
    close(saved_err);
    std::fclose(in);
    read_back(out_file, &result->out);
    read_back(err_file, &result->err);
}

// The first byte at which two texts differ.
size_t first_difference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

void check_output(const char* name, const std::string& got, const std::string& want) {
    if (got == want)
        return;
    size_t at = first_difference(got, want);
    size_t from = at > 40 ? at - 40 : 0;
    fail("%s differs at byte %zu of %zu (expected %zu):\n  got  \"%s\"\n  want \"%s\"", name, at,
         got.size(), want.size(), got.substr(from, 80).c_str(), want.substr(from, 80).c_str());
}

void check_writes(const loader_record& r, const reference_session& want, bool positions) {
    if (r.foreign_accesses != 0)
        fail("%d port accesses other than data-register writes of a line byte", r.foreign_accesses);
    if (r.writes != want.writes) {
        size_t n = r.writes.size() < want.writes.size() ? r.writes.size() : want.writes.size();
        for (size_t i = 0; i < n; ++i)
            if (r.writes[i] != want.writes[i])
                fail("write %zu is %u, expected %u", i, r.writes[i], want.writes[i]);
    }
    if (r.writes.size() != want.writes.size())
        fail("%zu data writes, expected %zu", r.writes.size(), want.writes.size());

    if (!positions)
        return;
    // Both lists hold a position from a write on: walk them together, one stretch of writes
    // with the same pair of positions at a time.
    size_t got = 0;
    size_t mark = 0;
    size_t i = 0;
    while (i < r.writes.size()) {
        long read = r.positions[got].consumed;
        const input_mark& m = want.marks[mark];
        if (read != m.consumed && !(m.may_hold && read == m.consumed + 1))
            fail("write %zu was made with %ld input bytes read, expected %ld%s", i, read,
                 m.consumed, m.may_hold ? " (or one more)" : "");
        size_t next_got =
            got + 1 < r.positions.size() ? r.positions[got + 1].first_write : SIZE_MAX;
        size_t next_mark =
            mark + 1 < want.marks.size() ? want.marks[mark + 1].first_write : SIZE_MAX;
        i = next_got < next_mark ? next_got : next_mark;
        if (i == next_got)
            ++got;
        if (i == next_mark)
            ++mark;
    }
}

void check_transfers(const loader_record& r, const reference_session& want) {
    if (r.transfers.size() != want.transfers.size())
        fail("the chip saw %zu transfers end, expected %zu", r.transfers.size(),
             want.transfers.size());
    for (size_t i = 0; i < r.transfers.size(); ++i) {
        const chip_transfer& t = r.transfers[i];
        const reference_transfer& w = want.transfers[i];
        uint16_t anomalies = w.control_bits_wrong ? anomaly_control_bits : 0;
        if (t.address != chip_address || t.address_bits != 8 || t.bits != chip_transfer_bits ||
            !t.latched || t.anomalies != anomalies || t.received != w.received)
            fail("transfer %zu (writes %llu-%llu): address 0x%02x (%u bits), %u bits, latched "
                 "%d, anomalies 0x%x (expected 0x%x), received %016llx (expected %016llx)",
                 i + 1, static_cast<unsigned long long>(t.first_write),
                 static_cast<unsigned long long>(t.last_write), t.address, t.address_bits, t.bits,
                 t.latched, t.anomalies, anomalies, static_cast<unsigned long long>(t.received),
                 static_cast<unsigned long long>(w.received));
    }
    const chip_memory& chip = r.chip;
    if (chip.states != r.writes.size())
        fail("the chip took %llu line states for %zu data writes",
             static_cast<unsigned long long>(chip.states), r.writes.size());
    if (chip.transfers != want.transfers.size() || chip.latches != want.transfers.size())
        fail("the chip counted %u transfers and %u latches, expected %zu", chip.transfers,
             chip.latches, want.transfers.size());
    uint32_t wrong_control = 0;
    for (const reference_transfer& w : want.transfers)
        wrong_control += w.control_bits_wrong ? 1 : 0;
    for (int kind = 0; kind < chip_anomaly_kinds; ++kind) {
        uint32_t expected = (1u << kind) == anomaly_control_bits ? wrong_control : 0;
        if (chip.anomaly_count[kind] != expected)
            fail("the chip counted %u of \"%s\", expected %u", chip.anomaly_count[kind],
                 chip_anomaly_text(kind), expected);
    }
}

void check_release(const loader_record& r, const reference_session& want) {
    if (r.wrong_calls != 0)
        fail("%d loader calls for another library, export or handle", r.wrong_calls);
    int times = want.port_used ? 1 : 0;
    if (r.loads != times || r.releases != times || r.open_handles != 0)
        fail("the port library was loaded %d times and released %d times, expected %d", r.loads,
             r.releases, times);
    if (!r.writes.empty() && (r.writes.back() & (chip_line_ce | chip_line_cl)) != 0)
        fail("the last line change leaves %s high",
             (r.writes.back() & chip_line_ce) != 0 ? "CE" : "CL");
}

void check_stderr(const std::string& all, const reference_session& want) {
    // The virtual chip's notice at load comes first, exactly once, whenever the port was opened.
    const char notice[] =
        "inpout32: virtual chip: a simulated port and LC75824, no hardware is driven\n";
    size_t skip = want.port_used ? sizeof notice - 1 : 0;
    if (want.port_used && all.compare(0, skip, notice) != 0)
        fail("standard error did not start with the virtual chip's notice: \"%s\"",
             all.substr(0, 200).c_str());
    std::string err = all.substr(skip);
    const std::string& start = want.err_start;
    bool as_expected = start.empty() ? err.empty()
                                     : err.compare(0, start.size(), start) == 0 &&
                                           err.find('\n') == err.size() - 1;
    if (!as_expected)
        fail("standard error was \"%s\", expected %s%s%s", err.substr(0, 200).c_str(),
             start.empty() ? "nothing" : "one line starting \"", start.c_str(),
             start.empty() ? "" : "\"");
}

} // namespace

// Runs before the fuzzer reads its flags.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!is_set_up)
        set_up();
    current_input = data;
    current_size = size;

    static session_result got;
    static reference_session want;
    for (input_kind kind : {input_kind::stream, input_kind::file}) {
        current_kind = kind == input_kind::stream ? "a stream in memory" : "a file";
        run_session(data, size, kind, &got);
        if (kind == input_kind::stream || reference_kinds_differ(data, size))
            reference_session_of(data, size, kind, &want);

        const loader_record& r = loader_result();
        if (got.status != want.status)
            fail("exit status %d, expected %d", got.status, want.status);
        check_release(r, want);
        check_writes(r, want, kind == input_kind::stream);
        check_transfers(r, want);
        check_output("standard output", got.out, want.out);
        check_stderr(got.err, want);
    }
    return 0;
}
