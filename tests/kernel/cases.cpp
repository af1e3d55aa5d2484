/*
 * Holds the table of kernel cases, the inputs and accounts for the guest, and the checks that
 * judge a finished boot. A case's script runs the tool in the guest, and the checks look up each
 * run's NAME.out, NAME.err and NAME.status; case_faults hands the boot's result to the case's
 * check, which compares these with the data writes in the emulator's trace. Checks collect faults
 * instead of stopping at the first, so an empty list means success. Script and check belong
 * together: run names, peeked ports and mark steps used in one must match those looked up in the
 * other.
 */
#include "cases.h"

#include "port_trace.h"
#include "tests/common/operator_texts.h"
#include "tests/common/process.h"
#include "tests/ppdev/library_texts.h"
#include "text.h"

#include <cstdio>
#include <fstream>

std::filesystem::path decoder_program = "lc75824-decode";

namespace {

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

} // namespace

const std::vector<guest_input> guest_inputs = {
    // Commands 1 to 5, zones 0 and 1, and the end entry after a fixed-port count: 2195 line
    // changes.
    {"session.in", "1\n2\n4\n0\n5\n0\n170\n5\n6\n15\n4\n1\n5\n2\n51\n3\n2\n85\n200\n200\n"},
    // Start-up (one configuration transfer, 220 line changes) and the end.
    {"start.in", "200\n"},
    // Command 3 with 4000 values, two transfers each: far longer than a case waits.
    {"long.in", "3\n12\n" + repeated("85\n", 4000) + "200\n200\n"},
};

// Both ordinary users have a primary group of their own (1000 and 1001), so what sets them apart
// for the device is the lp line in guest_group, which lists operator alone. The group case rests
// on that line.
const char* const guest_passwd = "root:x:0:0:root:/root:/bin/sh\n"
                                 "operator:x:1000:1000:in the lp group:/tmp:/bin/sh\n"
                                 "visitor:x:1001:1001:outside the lp group:/tmp:/bin/sh\n";
const char* const guest_group = "root:x:0:\n"
                                "lp:x:7:operator\n"
                                "operator:x:1000:\n"
                                "visitor:x:1001:\n";

const std::vector<std::string> guest_modules = {"parport", "parport_pc", "ppdev", "lp"};

namespace {

using library_texts::claimed;
using library_texts::load_modules;

const std::string open_failed = operator_texts::open_failed;
const std::string join_group = "join the group that owns the device, usually lp "
                               "(sudo usermod -aG lp $USER, then log in again)";
// Shared by three cases with different causes, no ppdev, no port and a removed node: in each of
// them /dev/parport0 does not exist, so the open fails with the same error and remedy.
const std::string no_device_node =
    "inpout32: cannot open /dev/parport0: No such file or directory; " + load_modules + "\n";
const std::string wait_message = "inpout32: /dev/parport0 is held by ppdev0; waiting for it to be "
                                 "released (Ctrl+C ends the wait)\n";
// The holder's whole output is compared with this, so a holder stuck in its release, whose output
// lacks the later lines, counts as a fault.
const std::string holder_released = "claimed\nreleased\nclosed\n";
// ppdev, loaded with its debug messages on, notes a port released by closing the device.
const std::string forgot = "released pardevice because user-space forgot";

constexpr unsigned transfer_with_control = 220; // start-up and commands 1 to 3
constexpr unsigned card_base = 0xD010;          // a PCIe card's, as the kernel may place one
constexpr unsigned transfer_of_zone = 219;      // command 5

// Text for a fault message: printable ASCII as it is, the rest escaped, in quotes.
std::string shown_text(const std::optional<std::string>& text) {
    if (!text)
        return "(none)";
    std::string q = "'";
    // Taken as unsigned char so that %02x turns a byte such as 0xe9 into e9; a negative signed
    // char would widen to 0xffffffe9 and no longer fit two digits.
    for (unsigned char c : *text) {
        char escaped[8];
        if (c == '\n')
            q += "\\n";
        else if (c == '\\' || c == '\'')
            q += std::string("\\") + static_cast<char>(c);
        else if (c >= 0x20 && c < 0x7f)
            q += static_cast<char>(c);
        else {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            q += escaped;
        }
    }
    return q + "'";
}

std::string shown(std::optional<int> status) {
    return status ? std::to_string(*status) : "(none)";
}

// Records the text when the condition fails and lets the check go on. Callers build the text
// before the call even when the condition holds, so building it must not touch an element or a
// value that may be missing.
bool expect(faults& f, bool condition, const std::string& text) {
    if (!condition)
        f.push_back(text);
    return condition;
}

// Compares only the common length. For {1, 2, 3} against {1, 5} it names position 1, 2 against 5;
// for {1, 2} against {1, 2, 3} it gives an empty text, and the counts in the caller's message show
// the difference.
std::string first_difference(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i])
            return " (first difference at " + std::to_string(i) + ": " + std::to_string(a[i]) +
                   " against " + std::to_string(b[i]) + ")";
    }
    return "";
}

std::vector<unsigned> echoed(const boot_result& r, const std::string& name) {
    return line_changes(guest_text(r, name + ".out"));
}

// NAME ran the session to its end: status 0, the expected standard error, and the data writes
// the port saw after the marker are the line changes the tool echoed, in order.
faults session_ran(const boot_result& r, const std::string& name, const std::string& err = "",
                   unsigned step = 1) {
    faults f;
    std::optional<int> status = guest_status(r, name);
    // An absent status compares unequal to 0, so a run that left no status is a fault and not a
    // success.
    expect(f, status == 0, name + ": status " + shown(status) + ", not 0");
    std::string got_err = guest_text(r, name + ".err");
    expect(f, got_err == err,
           name + ": standard error " + shown_text(got_err) + ", expected " + shown_text(err));
    std::vector<unsigned> trace = echoed(r, name);
    // Needed beside the comparison below: a tool that echoed nothing and wrote nothing would give
    // two equal, empty lists.
    expect(f, trace.size() >= transfer_with_control,
           name + ": only " + std::to_string(trace.size()) + " line changes echoed");
    // The step picks the part of the trace that belongs to this run. A script whose two runs are
    // judged apart calls mark 2 between them, so the first is checked with step 1 and the second
    // with step 2.
    std::vector<unsigned> writes = step_writes(r.trace_lines, step);
    expect(f, writes == trace,
           name + ": the port saw " + std::to_string(writes.size()) +
               " data writes, the tool echoed " + std::to_string(trace.size()) + " line changes" +
               first_difference(writes, trace));
    return f;
}

// The README's refusal: the message and remedy on standard error, "Ouverture raté." and status
// 255, and no data written to any port after the marker.
faults refused(const boot_result& r, const std::string& name, const std::string& err,
               unsigned step = 1) {
    faults f;
    std::optional<int> status = guest_status(r, name);
    expect(f, status == 255, name + ": status " + shown(status) + ", not 255");
    std::optional<std::string> out = guest_file(r, name + ".out");
    expect(f, out == open_failed, name + ": standard output " + shown_text(out));
    std::string got_err = guest_text(r, name + ".err");
    expect(f, got_err == err,
           name + ": standard error " + shown_text(got_err) + ", expected " + shown_text(err));
    std::vector<unsigned> writes = step_writes(r.trace_lines, step);
    expect(f, writes.empty(),
           name + ": " + std::to_string(writes.size()) + " data writes reached the port");
    return f;
}

void append(faults& f, const faults& more) {
    f.insert(f.end(), more.begin(), more.end());
}

// Like check_ran, this takes the expected standard error from the case. The other checks ignore
// the case and carry their own expected text, so a change to expected_err in their rows has no
// effect.
faults check_refused(const boot_result& r, const kernel_case& c) {
    return refused(r, "hardware", c.expected_err);
}

faults check_ran(const boot_result& r, const kernel_case& c) {
    return session_ran(r, "hardware", c.expected_err);
}

// lc75824-decode with `options` on `capture` prints the virtual chip's transfer log of the
// same session, with status 0.
void decoded_as_chip(faults& f, const boot_result& r, std::vector<std::string> options,
                     const std::filesystem::path& capture) {
    std::vector<std::string> command = {decoder_program.string()};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(capture.string());
    run_result decoded = run_program(command, "", {.dropped = {}});
    expect(f, decoded.status == 0,
           "lc75824-decode: status " + std::to_string(decoded.status) + ": " +
               trimmed(decoded.err));
    // Both sides are optionals, so a decoder that prints nothing does not pass when the chip's
    // transfer log never came back.
    expect(f, std::optional<std::string>(decoded.out) == guest_file(r, "vchip.transfers"),
           "lc75824-decode found in " + capture.string() + "\n" + decoded.out +
               "\nthe virtual chip saw\n" + guest_text(r, "vchip.transfers"));
}

// The tool's session on the port at `base` and on the virtual chip there: the data writes the
// port saw are those the tool echoed and the virtual chip logged, the two outputs the same, and
// the decoder, fed what reached the port (qemu's trace, with `options`), finds the transfers
// the virtual chip saw.
faults session_as_on_chip(const boot_result& r, unsigned base, const std::string& err,
                          const std::vector<std::string>& options) {
    faults f = session_ran(r, "hardware", err);
    std::vector<unsigned> chip = access_log_writes(guest_text(r, "vchip.log"), base);
    std::vector<unsigned> trace = echoed(r, "hardware");
    expect(f, chip == trace,
           "the virtual chip's access log has " + std::to_string(chip.size()) + " writes at " +
               library_texts::hex(base) + ", the tool echoed " + std::to_string(trace.size()) +
               first_difference(chip, trace));
    expect(f, guest_file(r, "virtual.out") == guest_file(r, "hardware.out"),
           "the tool's output on the virtual chip differs from its output on the port");
    // 660 + 657 + 2 * 439 = 2195. The exact count catches a session cut short in the same way on
    // the port and on the chip, which the comparisons above would let through. A change to
    // session.in changes this sum and the number in the message.
    expect(f,
           trace.size() == 3 * transfer_with_control + 3 * transfer_of_zone +
                               2 * (transfer_with_control + transfer_of_zone),
           "the session echoed " + std::to_string(trace.size()) + " line changes, not 2195");
    std::filesystem::path session_trace = r.case_dir / "session.trace";
    {
        // The block closes the stream, and so flushes it, before the decoder opens the file.
        std::ofstream file(session_trace, std::ios::binary);
        for (const std::string& line : step_trace(r.trace_lines, 1))
            file << line << '\n';
    }
    std::vector<std::string> qemu = {"-I", "qemu-trace"};
    qemu.insert(qemu.end(), options.begin(), options.end());
    decoded_as_chip(f, r, qemu, session_trace);
    return f;
}

faults check_session(const boot_result& r, const kernel_case&) {
    return session_as_on_chip(r, 0x378, claimed(), {});
}

// A card at its own base: the session reaches it there, the virtual chip's access log names the
// base, and both the qemu trace (given --port-base) and that log decode to its transfer log.
faults check_card_base(const boot_result& r, const kernel_case&) {
    // The texts are compared letter by letter, and the base appears in two spellings: 0xD010 in
    // the tool's message, 0xd010 in the access log's first line.
    faults f = session_as_on_chip(r, card_base,
                                  claimed("/dev/parport0", card_base) +
                                      "lc75824-test: driving the parallel port at base 0xD010 "
                                      "(LC75824_PORT_BASE)\n",
                                  {"--port-base", "0xd010"});
    std::string log = guest_text(r, "vchip.log");
    // If the log has no line end, find gives npos and npos + 1 wraps to 0, so the message shows an
    // empty text.
    expect(f, log.starts_with("# base 0xd010\n"),
           "the virtual chip's access log starts with " +
               shown_text(log.substr(0, log.find('\n') + 1)) + ", not its base");
    std::filesystem::path saved = r.case_dir / "vchip.log";
    // The temporary stream closes at the end of this statement, so the log is complete on disk
    // before the decoder reads it. No options go with it; the log's first line names its base.
    std::ofstream(saved, std::ios::binary) << log;
    decoded_as_chip(f, r, {}, saved);
    return f;
}

faults check_two_ports(const boot_result& r, const kernel_case&) {
    faults f = session_ran(r, "hardware", claimed("/dev/parport1"));
    // The port at 0x378 holds the tool's last write; the one at 0x278 still holds its marker.
    std::vector<unsigned> trace = echoed(r, "hardware");
    std::string at_0x378 = guest_text(r, "peek.0x378"), at_0x278 = guest_text(r, "peek.0x278");
    expect(f, !trace.empty() && at_0x378 == hex_byte(trace.back()),
           "the port at 0x378 holds " + shown_text(at_0x378) + ", not the tool's last write");
    expect(f, at_0x278 == hex_byte(marker_0x278 + 1),
           "the port at 0x278 holds " + shown_text(at_0x278) +
               ", not its marker: the tool wrote to it");
    return f;
}

faults check_lp(const boot_result& r, const kernel_case&) {
    faults f = session_ran(r, "hardware", claimed());
    // Without this the case would pass even if lp had never attached to the port, and would show
    // nothing about the two drivers side by side.
    expect(f, guest_text(r, "dmesg").find("lp0: using parport0") != std::string::npos,
           "lp did not take parport0");
    return f;
}

faults check_group(const boot_result& r, const kernel_case&) {
    // visitor runs before mark 2 and operator after it, so the session's writes cannot be counted
    // against the refused user.
    faults f =
        refused(r, "visitor",
                "inpout32: cannot open /dev/parport0: Permission denied; " + join_group + "\n");
    append(f, session_ran(r, "operator", claimed(), 2));
    return f;
}

faults check_waits_for_holder(const boot_result& r, const kernel_case&) {
    faults f = session_ran(r, "hardware", wait_message + claimed());
    std::string holder = guest_text(r, "holder.out");
    expect(f, holder == holder_released,
           "the holder said " + shown_text(holder) + ": its release did not go through");
    return f;
}

faults check_wait_interrupted(const boot_result& r, const kernel_case&) {
    faults f;
    std::string err = guest_text(r, "hardware.err");
    expect(f, err == wait_message,
           "standard error " + shown_text(err) + ", expected the wait message");
    std::optional<int> status = guest_status(r, "hardware");
    // A shell reports death by signal n as 128 + n, so SIGINT, number 2, gives 130.
    expect(f, status == 130, "status " + shown(status) + ", not 130 (ended by SIGINT)");
    std::vector<unsigned> writes = step_writes(r.trace_lines, 1);
    expect(f, writes.empty(), std::to_string(writes.size()) + " data writes reached the port");
    std::string holder = guest_text(r, "holder.out");
    expect(f, holder == holder_released,
           "the holder said " + shown_text(holder) + ": its release did not go through");
    return f;
}

faults check_signals(const boot_result& r, const kernel_case&) {
    struct signal_run {
        const char* name;
        int status;
        unsigned step;
    };
    // SIGTERM is number 15, hence 128 + 15 = 143. The script's third run, sigkill, is left out,
    // since a killed tool can neither finish its transfer nor lower CE; it serves only as the
    // control after the loop.
    const signal_run runs[] = {{"sigint", 130, 1}, {"sigterm", 143, 2}};
    faults f;
    for (const signal_run& run : runs) {
        std::string name = run.name;
        std::vector<unsigned> writes = step_writes(r.trace_lines, run.step);
        std::vector<unsigned> trace = echoed(r, name);
        std::optional<int> status = guest_status(r, name);
        expect(f, status == run.status,
               name + ": status " + shown(status) + ", not " + std::to_string(run.status));
        // Start-up alone writes 220 values, so a larger count shows that the signal came after it,
        // while the values of long.in were being sent.
        expect(f, writes.size() > transfer_with_control,
               name + ": only " + std::to_string(writes.size()) + " data writes before the signal");
        std::string last = writes.empty() ? "[]" : "[" + std::to_string(writes.back()) + "]";
        // Bit 2 of the data register drives CE. A last write of 3 (binary 011) passes, one of 5
        // (binary 101) is a fault. The empty test comes first because back() on an empty list is
        // undefined.
        expect(f, !writes.empty() && (writes.back() & 0x04) == 0,
               name + ": the last data write " + last + " leaves CE high");
        expect(f, writes == trace,
               name + ": the port saw " + std::to_string(writes.size()) +
                   " data writes, the tool echoed " + std::to_string(trace.size()) +
                   first_difference(writes, trace));
        expect(f, guest_text(r, "dmesg." + name).find(forgot) == std::string::npos,
               name + ": the port was released by closing the device, not by PPRELEASE");
    }
    // The control: a tool killed outright releases nothing itself, and ppdev says so.
    expect(f, guest_text(r, "dmesg.sigkill").find(forgot) != std::string::npos,
           "ppdev said nothing of a port left claimed by a killed tool: the check above is blind");
    return f;
}

// The data lines left as inputs by another client: its claim turned them around (a control write
// with bit 5 set, else the case proves nothing), the tool's claim turned them forward again
// before its first data write, and at the end the port's data register reads back the tool's last
// write, which it would not with the lines still inputs.
faults check_data_lines_forward(const boot_result& r, const kernel_case&) {
    faults f = session_ran(r, "hardware", claimed());
    std::string reverser = guest_text(r, "reverser.out");
    expect(f, reverser == "claimed\nreversed\nreleased\nclosed\n",
           "the other client said " + shown_text(reverser));
    constexpr unsigned reversed_bit = 0x20;
    bool turned_around = false;
    std::optional<unsigned> control_at_first_write;
    std::optional<unsigned> control;
    // The other client and the tool both run in step 1, so the loop meets the client's control
    // writes first, then the tool's. control holds the latest value, turned_around stays set once
    // bit 5 was seen, and the first data write to follow a control write freezes control. Control
    // writes of 0x2c and 0x0c and then a data write give turned_around true and 0x0c, which
    // passes.
    for (const register_write& w : step_register_writes(r.trace_lines, 1)) {
        if (w.offset == 2) {
            control = w.value;
            turned_around = turned_around || (w.value & reversed_bit) != 0;
        } else if (w.offset == 0 && !control_at_first_write) {
            control_at_first_write = control;
        }
    }
    expect(f, turned_around,
           "no control write with bit 5 set before the tool: the other client did not reverse "
           "the data lines, so the case shows nothing");
    // An empty value is a fault too: with no control write ahead of a data write, nothing shows
    // which way the lines pointed.
    expect(f, control_at_first_write && (*control_at_first_write & reversed_bit) == 0,
           "the control register before the tool's first data write was " +
               (control_at_first_write ? hex_byte(*control_at_first_write) : "never written") +
               ", not with bit 5 clear");
    std::vector<unsigned> trace = echoed(r, "hardware");
    std::string at_0x378 = guest_text(r, "peek.0x378");
    expect(f, !trace.empty() && at_0x378 == hex_byte(trace.back()),
           "the data register reads " + shown_text(at_0x378) + ", not the tool's last write");
    return f;
}

// Standard error ends with `tail`: what the library says last, before a refused start.
void expect_err_ends_with(faults& f, const boot_result& r, const std::string& name,
                          const std::string& tail) {
    std::string err = guest_text(r, name + ".err");
    expect(f, err.size() >= tail.size() && err.ends_with(tail),
           name + ": standard error " + shown_text(err) + ", expected it to end with " +
               shown_text(tail));
}

// LC75824_PORT_BASE=0x378 given explicitly: the session runs on the port the kernel has there.
// A base no port has is refused, naming the kernel's port, with nothing written.
faults check_base_setting(const boot_result& r, const kernel_case&) {
    // Two runs, told apart by mark 2. status and writes are used again for the second, so each
    // must be read anew before its check.
    faults f;
    std::optional<int> status = guest_status(r, "explicit");
    expect(f, status == 0, "explicit: status " + shown(status) + ", not 0");
    std::string explicit_err = guest_text(r, "explicit.err");
    std::string said = claimed() + "lc75824-test: driving the parallel port at base 0x378 "
                                   "(LC75824_PORT_BASE)\n";
    expect(f, explicit_err == said,
           "explicit: standard error " + shown_text(explicit_err) + ", not " + shown_text(said));
    std::vector<unsigned> trace = echoed(r, "explicit");
    std::vector<unsigned> writes = step_writes(r.trace_lines, 1);
    // start.in ends the tool after start-up, so the count is exactly one transfer, 220, where
    // session_ran asks for at least that.
    expect(f, trace.size() == transfer_with_control && writes == trace,
           "explicit: the port saw " + std::to_string(writes.size()) +
               " data writes, the tool echoed " + std::to_string(trace.size()) +
               first_difference(writes, trace));

    status = guest_status(r, "elsewhere");
    expect(f, status == 255, "elsewhere: status " + shown(status) + ", not 255");
    std::optional<std::string> out = guest_file(r, "elsewhere.out");
    expect(f, out == open_failed, "elsewhere: standard output " + shown_text(out));
    expect_err_ends_with(f, r, "elsewhere",
                         library_texts::no_port_at(0xD010, "/dev/parport0 at 0x378"));
    writes = step_writes(r.trace_lines, 2);
    expect(f, writes.empty(),
           "elsewhere: " + std::to_string(writes.size()) + " data writes reached the port");
    return f;
}

// For sigterm and step 2 this gives mark 2, start_tool with long.in, a wait for choix in its
// output, a pause of 300000 microseconds, kill -TERM and a copy of dmesg. The 4000 values of
// long.in need 4000 * 2 * 220 = 1760000 line changes, which keeps the tool busy when the signal
// comes. dmesg prints the kernel log so far, so the sigkill run has to come last, or its line
// about the forgotten release would turn up in the other runs' copies.
std::string signal_run_script(const std::string& name, const std::string& signal, unsigned step) {
    return (step > 1 ? "mark " + std::to_string(step) + "\n" : "") + "start_tool " + name +
           " long.in\nwait_for /r/" + name + ".out choix\nusleep 300000\nkill -" + signal +
           " $tool\nfinish_tool " + name + "\ndmesg >/r/dmesg." + name + "\n";
}

// The same input is run twice, on the port and with LD_LIBRARY_PATH leading to the virtual chip's
// library. In a raw string the backslash and line end stay as they are, so the guest's shell joins
// the lines. The files written under /r are those the checks ask for by name, /r/vchip.log as
// vchip.log.
const std::string session_script = R"(
run_tool hardware session.in
run_tool virtual session.in LD_LIBRARY_PATH=/usr/lib/lc75824-test/virtual VCHIP_LOG=/r/vchip.log \
  VCHIP_TRANSFERS=/r/vchip.transfers
)";

// Both runs need the same LC75824_PORT_BASE: check_card_base compares their outputs and looks for
// the chip's writes at 0xD010.
const std::string card_base_script = R"(
run_tool hardware session.in LC75824_PORT_BASE=0xD010
run_tool virtual session.in LD_LIBRARY_PATH=/usr/lib/lc75824-test/virtual LC75824_PORT_BASE=0xD010 \
  VCHIP_LOG=/r/vchip.log VCHIP_TRANSFERS=/r/vchip.transfers
)";

// Another ppdev client holding the port: shared or exclusive, for the seconds given.
std::string hold_script(const std::string& access, const std::string& seconds) {
    // The holder runs in the background, and the script goes on only once it has said claimed; a
    // tool started sooner could get the port first and never wait. Its process id stays in
    // $holder, so that the case's script can wait for it to end and its output is complete. The
    // seconds are unquoted, so the "2 3" of held_exclusive reaches the helper as two arguments.
    return "\n/opt/test/guest_helper hold /dev/parport0 " + access + " " + seconds +
           " >/r/holder.out 2>&1 &\nholder=$!\nwait_for /r/holder.out claimed\n";
}

// Replaces the first occurrence only, and needs one: without it find gives npos and replace throws
// std::out_of_range, here while kernel_cases is being set up.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

} // namespace

// The rows are positional: name, description, bases for the emulator's ports, bases for
// parport_pc, modules, guest script, check, expected standard error. The order of the parport_pc
// bases numbers the ports: two_ports gives the emulator 0x378 first but parport_pc 0x278,0x378,
// which makes 0x278 parport0. The table must stay below the texts it copies, as objects at this
// level are initialised from top to bottom. A script begins in step 1, so a second run needs mark
// 2 before it when its writes are to be judged apart.
const std::vector<kernel_case> kernel_cases = {
    {"session",
     "a whole session reaches the port at 0x378 write for write, as the tool echoes it and as "
     "the virtual chip logs it",
     {0x378},
     "0x378",
     {"ppdev"},
     session_script,
     check_session,
     ""},
    {"card_base",
     "a card at its own base (0xD010, parport_pc io=0xd010) with LC75824_PORT_BASE: the session "
     "reaches it write for write, and its qemu trace decoded with --port-base, like the virtual "
     "chip's access log, gives the virtual chip's transfer log",
     {card_base},
     "0xd010",
     {"ppdev"},
     card_base_script,
     check_card_base,
     ""},
    {"only_0x278",
     "with the only port at 0x278, the first port's writes go to parport0",
     {0x278},
     "0x278",
     {"ppdev"},
     "run_tool hardware session.in",
     check_ran,
     claimed("/dev/parport0", 0x378, 0x278)},
    {"two_ports",
     "with parport0 at 0x278 and parport1 at 0x378, base 0x378 goes to parport1 and the port "
     "at 0x278 is left alone",
     {0x378, 0x278},
     "0x278,0x378",
     {"ppdev"},
     "run_tool hardware session.in\npeek 0x378\npeek 0x278",
     check_two_ports,
     ""},
    {"lp_beside",
     "the printer driver lp loaded beside ppdev does not stand in the way",
     {0x378},
     "0x378",
     {"ppdev", "lp"},
     "run_tool hardware session.in",
     check_lp,
     ""},
    {"no_ppdev",
     "without ppdev: the message and remedy, nothing written",
     {0x378},
     "0x378",
     {},
     "run_tool hardware start.in",
     check_refused,
     no_device_node},
    {"no_port",
     "without any parallel port (parport_pc finds none): the message and remedy",
     {},
     "",
     {"ppdev"},
     "run_tool hardware start.in",
     check_refused,
     no_device_node},
    {"node_removed",
     "with the device node removed: the message and remedy, nothing written",
     {0x378},
     "0x378",
     {"ppdev"},
     "rm /dev/parport0\nrun_tool hardware start.in",
     check_refused,
     no_device_node},
    {"group",
     "a user outside the device's group is refused with the remedy, one inside it runs the "
     "session",
     {0x378},
     "0x378",
     {"ppdev"},
     "lp_group\nas_user visitor visitor start.in\nmark 2\nas_user operator operator session.in",
     check_group,
     ""},
    {"held_shared",
     "a port claimed by another client: the tool says it waits and for whom, the holder can "
     "release it, then the session runs",
     {0x378},
     "0x378",
     {"ppdev"},
     hold_script("shared", "2") + "run_tool hardware session.in\nwait $holder",
     check_waits_for_holder,
     ""},
    {"held_under_other_name",
     "the port named by a device node of another name (LC75824_PARPORT=/dev/lcport, ppdev's "
     "major 99 minor 0) is waited for too",
     {0x378},
     "0x378",
     {"ppdev"},
     "mknod /dev/lcport c 99 0\n" + hold_script("shared", "2") +
         "run_tool hardware session.in LC75824_PARPORT=/dev/lcport\nwait $holder",
     check_ran,
     replaced(wait_message, "/dev/parport0", "/dev/lcport") + claimed("/dev/lcport")},
    {"held_shared_interrupted",
     "Ctrl+C during the wait ends the tool with nothing written, and the holder can still "
     "release",
     {0x378},
     "0x378",
     {"ppdev"},
     hold_script("shared", "3") +
         "start_tool hardware start.in\nwait_for /r/hardware.err waiting\nkill -INT "
         "$tool\nfinish_tool hardware\nwait $holder",
     check_wait_interrupted,
     ""},
    {"held_exclusive",
     "a port held exclusively (PPEXCL): the tool waits while it is claimed, then tells the "
     "kernel's ENXIO as such, nothing written",
     {0x378},
     "0x378",
     {"ppdev"},
     hold_script("exclusive", "2 3") + "run_tool hardware start.in\nwait $holder",
     check_refused,
     wait_message + "inpout32: cannot claim /dev/parport0: No such device or address; another "
                    "program or driver holds the port exclusively\n"},
    {"signals",
     "SIGINT and SIGTERM mid-transfer: the transfer under way ends with CE low and the port is "
     "released (PPRELEASE) before the tool ends",
     {0x378},
     "0x378",
     {"ppdev dyndbg=+p"},
     signal_run_script("sigint", "INT", 1) + signal_run_script("sigterm", "TERM", 2) +
         signal_run_script("sigkill", "KILL", 3),
     check_signals,
     ""},
    {"not_a_port",
     "a device that is not a ppdev port (LC75824_PARPORT=/dev/null) is told as such",
     {0x378},
     "0x378",
     {"ppdev"},
     "run_tool hardware start.in LC75824_PARPORT=/dev/null",
     check_refused,
     library_texts::named_device_refused(
         "claim", "/dev/null",
         "Inappropriate ioctl for device; it is not a parallel port the kernel's ppdev driver "
         "serves (USB printer adapters cannot drive the lines one by one)",
         "/dev/parport0 at 0x378")},
    {"data_lines_reversed",
     "after another client turned the data lines into inputs (PPDATADIR 1) and released the "
     "port, the tool's claim gives them forward: its writes reach the port",
     {0x378},
     "0x378",
     {"ppdev"},
     "/opt/test/guest_helper reverse /dev/parport0 >/r/reverser.out 2>&1\n"
     "run_tool hardware session.in\npeek 0x378",
     check_data_lines_forward,
     ""},
    {"base_setting",
     "LC75824_PORT_BASE=0x378 runs on the port the kernel has there; a base no port has "
     "(0xD010) is refused with the kernel's ports, nothing written",
     {0x378},
     "0x378",
     {"ppdev"},
     "run_tool explicit start.in LC75824_PORT_BASE=0x378\nmark 2\n"
     "run_tool elsewhere start.in LC75824_PORT_BASE=0xD010",
     check_base_setting,
     ""},
};

faults case_faults(const kernel_case& c, const boot_result& r) {
    // dmesg stands for the whole set of results: without it the checks would only add a string of
    // faults about missing files, so this one fault is returned alone.
    if (!guest_file(r, "dmesg"))
        return {"the guest sent no results (see " + (r.case_dir / "console.log").string() + ")"};
    faults f;
    // Damaged files and set-up errors go ahead of the check's own faults, so a likely cause is
    // read before what follows from it. The check still runs after them.
    for (const std::string& name : r.damaged)
        f.push_back("the guest's file " + name + " came back damaged (see " +
                    (r.case_dir / "results.txt").string() + ")");
    // Whatever a set-up step wrote is a fault, even if it is only blank.
    std::string setup_err = guest_text(r, "setup.err");
    if (!setup_err.empty())
        f.push_back(trimmed(setup_err));
    append(f, c.check(r, c));
    return f;
}
