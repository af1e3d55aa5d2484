#!/usr/bin/env python3
"""The tool and its hardware library on a real Linux kernel: Debian's own, booted under emulation
with emulated parallel ports, one boot per case.

Each case boots qemu-system-x86_64 (software emulation, no KVM) with the kernel fetched by
fetch-kernel.sh and an initramfs made here: busybox, the parallel-port modules of the same kernel
package, the project's Debian package (installed by the guest with dpkg, so the package is what
meets the kernel) and the shared libraries ldd names for its binaries, a user inside and one
outside the lp group, and guest-init.sh, which runs the case and powers off. The
guest's files come back over the second serial port; the emulator's trace of the parallel ports'
register writes (-trace parallel_ioport_write) is the record of what reached the port.

The trace names a register by its offset only (addr 0x00 is the data register of either port),
so the guest writes numbered marker bytes to each port's data register through /dev/port, past
every driver: step 1 after the modules are loaded, further steps between a case's runs. The
data writes after step N's markers and before the next step's are step N's own.
"""

import argparse
import base64
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

HERE = Path(__file__).resolve().parent

# Marker bytes per port base, plus the step number (1..15): never a line byte (0..7), never a
# value the kernel's probe writes (0x00, 0x04, 0x0f, 0x51, 0x52, 0x55, 0xaa, 0xad, 0xf0, 0xff).
MARKERS = {0x378: 0xC0, 0x278: 0x30}


def marker_step(value):
    """The step a marker byte names, or 0 for any other value."""
    return value & 0x0F if (value & 0xF0) in MARKERS.values() and value & 0x0F else 0


INPUTS = {
    # Commands 1 to 5, zones 0 and 1, and the end entry after a fixed-port count: 2195 line
    # changes.
    "session.in": b"1\n2\n4\n0\n5\n0\n170\n5\n6\n15\n4\n1\n5\n2\n51\n3\n2\n85\n200\n200\n",
    # Start-up (one configuration transfer, 220 line changes) and the end.
    "start.in": b"200\n",
    # Command 3 with 4000 values, two transfers each: far longer than a case waits.
    "long.in": b"3\n12\n" + b"85\n" * 4000 + b"200\n200\n",
}

OPEN_FAILED = b"Ouverture rat\xe9.\n"
LOAD_MODULES = (
    "load the kernel modules ppdev and parport_pc (sudo modprobe -a parport_pc ppdev)")
JOIN_GROUP = ("join the group that owns the device, usually lp "
              "(sudo usermod -aG lp $USER, then log in again)")

PASSWD = """root:x:0:0:root:/root:/bin/sh
operator:x:1000:1000:in the lp group:/tmp:/bin/sh
visitor:x:1001:1001:outside the lp group:/tmp:/bin/sh
"""
GROUP = """root:x:0:
lp:x:7:operator
operator:x:1000:
visitor:x:1001:
"""

MODULES = ("parport", "parport_pc", "ppdev", "lp")
DECODER = None  # lc75824-decode, from the command line


@dataclass
class Case:
    name: str
    proves: str
    ports: tuple  # the emulated ports' I/O bases
    io: str  # parport_pc's io= parameter; "": its own probing; None: parport_pc is not loaded
    modules: tuple  # loaded besides parport and parport_pc: "name [parameter...]"
    script: str  # the guest's shell, after the modules are loaded and the ports marked
    check: object  # check(result) -> list of faults


class Result:
    """What one boot gave back: the guest's files and the emulator's trace."""

    def __init__(self, files, trace_lines, console, seconds, case_dir):
        self.files = files
        self.trace_lines = trace_lines  # the emulator's trace, one event a line
        self.trace = [event for event in map(parse_event, trace_lines) if event]
        self.console = console
        self.seconds = seconds
        self.case_dir = case_dir

    def text(self, name):
        return self.files.get(name, b"").decode("latin-1")

    def status(self, name):
        text = self.text(name + ".status").strip()
        return int(text) if text else None

    def case_writes(self, step=1):
        """The data-register writes after step's markers and before the next step's."""
        current, writes = 0, []
        for offset, value in self.trace:
            if offset != 0:
                continue
            if marker_step(value):
                current = marker_step(value)
            elif current == step:
                writes.append(value)
        return writes

    def step_trace(self, step=1):
        """The trace's lines of step's own accesses, from its first data write on."""
        current, lines = 0, []
        for line in self.trace_lines:
            event = parse_event(line)
            if event and event[0] == 0 and marker_step(event[1]):
                current = marker_step(event[1])
            elif current == step and (lines or event and event[0] == 0):
                lines.append(line)
        return lines


def line_changes(out):
    """The line bytes the tool echoed: runs of at least 100 "d " with d in 0..7. Every transfer
    is 219 or 220 line changes, and no other text of the tool has such a run."""
    return [m.group(0)[k] - ord("0") for m in re.finditer(rb"(?:[0-7] ){100,}", out)
            for k in range(0, len(m.group(0)), 2)]


def access_log_writes(log, base):
    prefix = "out 0x%04x " % base
    return [int(line.split()[2], 16) for line in log.splitlines() if line.startswith(prefix)]


# Checks: each returns the faults it found, as text.

def expect(faults, condition, text):
    if not condition:
        faults.append(text)
    return condition


def session_ran(r, name, err="", step=1):
    """NAME ran the session to its end: status 0, the expected standard error, and the data
    writes the port saw after the marker are the line changes the tool echoed, in order."""
    faults = []
    out = r.files.get(name + ".out", b"")
    expect(faults, r.status(name) == 0, "%s: status %s, not 0" % (name, r.status(name)))
    expect(faults, r.text(name + ".err") == err,
           "%s: standard error %r, expected %r" % (name, r.text(name + ".err"), err))
    trace = line_changes(out)
    expect(faults, len(trace) >= 220, "%s: only %d line changes echoed" % (name, len(trace)))
    writes = r.case_writes(step)
    expect(faults, writes == trace,
           "%s: the port saw %d data writes, the tool echoed %d line changes%s" %
           (name, len(writes), len(trace), first_difference(writes, trace)))
    return faults


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return " (first difference at %d: %d against %d)" % (i, x, y)
    return ""


def refused(name, message, step=1):
    """The README's refusal: the message and remedy on standard error, "Ouverture raté." and
    status 255, and no data written to any port after the marker."""
    def check(r):
        faults = []
        expect(faults, r.status(name) == 255, "%s: status %s, not 255" % (name, r.status(name)))
        expect(faults, r.files.get(name + ".out") == OPEN_FAILED,
               "%s: standard output %r" % (name, r.files.get(name + ".out")))
        expect(faults, r.text(name + ".err") == message + "\n",
               "%s: standard error %r, expected %r" % (name, r.text(name + ".err"), message))
        writes = r.case_writes(step)
        expect(faults, writes == [], "%s: %d data writes reached the port" % (name, len(writes)))
        return faults
    return check


def check_session(r):
    faults = session_ran(r, "hardware")
    chip = access_log_writes(r.text("vchip.log"), 0x378)
    trace = line_changes(r.files.get("hardware.out", b""))
    expect(faults, chip == trace, "the virtual chip's access log has %d writes at 0x378, the "
           "tool echoed %d%s" % (len(chip), len(trace), first_difference(chip, trace)))
    expect(faults, r.files.get("virtual.out") == r.files.get("hardware.out"),
           "the tool's output on the virtual chip differs from its output on the port")
    expect(faults, len(trace) == 3 * 220 + 3 * 219 + 2 * (220 + 219),
           "the session echoed %d line changes, not 2195" % len(trace))
    # The decoder, fed what reached the port, finds the transfers the virtual chip saw.
    session_trace = r.case_dir / "session.trace"
    session_trace.write_text("".join(line + "\n" for line in r.step_trace()))
    decoded = subprocess.run([str(DECODER), "-I", "qemu-trace", str(session_trace)],
                             capture_output=True)
    expect(faults, decoded.returncode == 0, "lc75824-decode: status %d: %s" %
           (decoded.returncode, decoded.stderr.decode(errors="replace").strip()))
    expect(faults, decoded.stdout == r.files.get("vchip.transfers"),
           "lc75824-decode found in the trace (%s)\n%s\nthe virtual chip saw\n%s" %
           (session_trace, decoded.stdout.decode(errors="replace"), r.text("vchip.transfers")))
    return faults


def check_ran(r):
    return session_ran(r, "hardware")


def check_two_ports(r):
    faults = session_ran(r, "hardware")
    # The port at 0x378 holds the tool's last write; the one at 0x278 still holds its marker.
    last = line_changes(r.files.get("hardware.out", b""))[-1:]
    expect(faults, [r.text("peek.0x378")] == ["%02x" % v for v in last],
           "the port at 0x378 holds %r, not the tool's last write" % r.text("peek.0x378"))
    expect(faults, r.text("peek.0x278") == "%02x" % (MARKERS[0x278] + 1),
           "the port at 0x278 holds %r, not its marker: the tool wrote to it" %
           r.text("peek.0x278"))
    return faults


def check_lp(r):
    faults = session_ran(r, "hardware")
    expect(faults, "lp0: using parport0" in r.text("dmesg"), "lp did not take parport0")
    return faults


def check_group(r):
    faults = refused("visitor", "inpout32: cannot open /dev/parport0: Permission denied; " +
                     JOIN_GROUP)(r)
    faults += session_ran(r, "operator", step=2)
    return faults


def check_waits_for_holder(r):
    faults = session_ran(r, "hardware", WAIT_MESSAGE)
    expect(faults, r.text("holder.out") == "claimed\nreleased\nclosed\n",
           "the holder said %r: its release did not go through" % r.text("holder.out"))
    return faults


def check_wait_interrupted(r):
    faults = []
    expect(faults, r.text("hardware.err") == WAIT_MESSAGE,
           "standard error %r, expected the wait message" % r.text("hardware.err"))
    expect(faults, r.status("hardware") == 130,
           "status %s, not 130 (ended by SIGINT)" % r.status("hardware"))
    expect(faults, r.case_writes() == [], "%d data writes reached the port" %
           len(r.case_writes()))
    expect(faults, r.text("holder.out") == "claimed\nreleased\nclosed\n",
           "the holder said %r: its release did not go through" % r.text("holder.out"))
    return faults


# ppdev, loaded with its debug messages on, notes a port released by closing the device.
FORGOT = "released pardevice because user-space forgot"


def check_signals(r):
    faults = []
    for step, (name, status) in enumerate([("sigint", 130), ("sigterm", 143)], start=1):
        writes = r.case_writes(step)
        trace = line_changes(r.files.get(name + ".out", b""))
        expect(faults, r.status(name) == status,
               "%s: status %s, not %d" % (name, r.status(name), status))
        expect(faults, len(writes) > 220, "%s: only %d data writes before the signal" %
               (name, len(writes)))
        expect(faults, writes[-1:] and writes[-1] & 0x04 == 0,
               "%s: the last data write %s leaves CE high" % (name, writes[-1:]))
        expect(faults, writes == trace, "%s: the port saw %d data writes, the tool echoed %d%s" %
               (name, len(writes), len(trace), first_difference(writes, trace)))
        expect(faults, FORGOT not in r.text("dmesg." + name),
               "%s: the port was released by closing the device, not by PPRELEASE" % name)
    # The control: a tool killed outright releases nothing itself, and ppdev says so.
    expect(faults, FORGOT in r.text("dmesg.sigkill"),
           "ppdev said nothing of a port left claimed by a killed tool: the check above is blind")
    return faults


def signal_run(name, signal, step):
    return ("%sstart_tool %s long.in\nwait_for /r/%s.out choix\nusleep 300000\n"
            "kill -%s $tool\nfinish_tool %s\ndmesg >/r/dmesg.%s\n" %
            ("mark %d\n" % step if step > 1 else "", name, name, signal, name, name))


WAIT_MESSAGE = ("inpout32: /dev/parport0 is held by ppdev0; waiting for it to be released "
                "(Ctrl+C ends the wait)\n")

SESSION = """
run_tool hardware session.in
run_tool virtual session.in LD_LIBRARY_PATH=/usr/lib/lc75824-test/virtual VCHIP_LOG=/r/vchip.log \\
  VCHIP_TRANSFERS=/r/vchip.transfers
"""

HOLD = """
/opt/test/guest_helper hold /dev/parport0 %s %s >/r/holder.out 2>&1 &
holder=$!
wait_for /r/holder.out claimed
"""

CASES = [
    Case("session", "a whole session reaches the port at 0x378 write for write, as the tool "
         "echoes it and as the virtual chip logs it", (0x378,), "0x378", ("ppdev",), SESSION,
         check_session),
    Case("only_0x278", "with the only port at 0x278, the first port's writes go to parport0",
         (0x278,), "0x278", ("ppdev",), "run_tool hardware session.in", check_ran),
    Case("two_ports", "with parport0 at 0x278 and parport1 at 0x378, base 0x378 goes to "
         "parport1 and the port at 0x278 is left alone", (0x378, 0x278), "0x278,0x378",
         ("ppdev",), "run_tool hardware session.in\npeek 0x378\npeek 0x278", check_two_ports),
    Case("lp_beside", "the printer driver lp loaded beside ppdev does not stand in the way",
         (0x378,), "0x378", ("ppdev", "lp"), "run_tool hardware session.in", check_lp),
    Case("no_ppdev", "without ppdev: the message and remedy, nothing written", (0x378,), "0x378",
         (), "run_tool hardware start.in",
         refused("hardware", "inpout32: cannot open /dev/parport0: No such file or directory; " +
                 LOAD_MODULES)),
    Case("no_port", "without any parallel port (parport_pc finds none): the message and remedy",
         (), "", ("ppdev",), "run_tool hardware start.in",
         refused("hardware", "inpout32: cannot open /dev/parport0: No such file or directory; " +
                 LOAD_MODULES)),
    Case("node_removed", "with the device node removed: the message and remedy, nothing "
         "written", (0x378,), "0x378", ("ppdev",), "rm /dev/parport0\nrun_tool hardware start.in",
         refused("hardware", "inpout32: cannot open /dev/parport0: No such file or directory; " +
                 LOAD_MODULES)),
    Case("group", "a user outside the device's group is refused with the remedy, one inside "
         "it runs the session", (0x378,), "0x378", ("ppdev",),
         "lp_group\nas_user visitor visitor start.in\nmark 2\nas_user operator operator session.in",
         check_group),
    Case("held_shared", "a port claimed by another client: the tool says it waits and for "
         "whom, the holder can release it, then the session runs", (0x378,), "0x378",
         ("ppdev",), HOLD % ("shared", "2") + "run_tool hardware session.in\nwait $holder",
         check_waits_for_holder),
    Case("held_under_other_name", "the port named by a device node of another name "
         "(LC75824_PARPORT=/dev/lcport, ppdev's major 99 minor 0) is waited for too",
         (0x378,), "0x378", ("ppdev",), "mknod /dev/lcport c 99 0\n" + HOLD % ("shared", "2") +
         "run_tool hardware session.in LC75824_PARPORT=/dev/lcport\nwait $holder",
         lambda r: session_ran(r, "hardware", WAIT_MESSAGE.replace("/dev/parport0",
                                                                   "/dev/lcport"))),
    Case("held_shared_interrupted", "Ctrl+C during the wait ends the tool with nothing "
         "written, and the holder can still release", (0x378,), "0x378", ("ppdev",),
         HOLD % ("shared", "3") + "start_tool hardware start.in\n"
         "wait_for /r/hardware.err waiting\nkill -INT $tool\nfinish_tool hardware\nwait $holder",
         check_wait_interrupted),
    Case("held_exclusive", "a port held exclusively (PPEXCL): the tool waits while it is "
         "claimed, then tells the kernel's ENXIO as such, nothing written", (0x378,), "0x378",
         ("ppdev",), HOLD % ("exclusive", "2 3") + "run_tool hardware start.in\nwait $holder",
         refused("hardware", WAIT_MESSAGE + "inpout32: cannot claim /dev/parport0: No such device "
                 "or address; another program or driver holds the port exclusively")),
    Case("signals", "SIGINT and SIGTERM mid-transfer: the transfer under way ends with CE low "
         "and the port is released (PPRELEASE) before the tool ends", (0x378,), "0x378",
         ("ppdev dyndbg=+p",), signal_run("sigint", "INT", 1) + signal_run("sigterm", "TERM", 2) +
         signal_run("sigkill", "KILL", 3), check_signals),
    Case("not_a_port", "a device that is not a ppdev port (LC75824_PARPORT=/dev/null) is "
         "told as such", (0x378,), "0x378", ("ppdev",),
         "run_tool hardware start.in LC75824_PARPORT=/dev/null",
         refused("hardware", "inpout32: cannot claim /dev/null: Inappropriate ioctl for device;"
                 " it is not a parallel port the kernel's ppdev driver serves (USB printer "
                 "adapters cannot drive the lines one by one)")),
]


def module_order(module_dir, wanted):
    """The modules in `wanted` with what they depend on, each after its dependencies, as the
    .modinfo section of each file names them."""
    order = []

    def visit(name):
        if name in order:
            return
        data = (module_dir / (name + ".ko")).read_bytes()
        match = re.search(rb"\0depends=([^\0]*)\0", data)
        for dependency in (match.group(1).decode().split(",") if match else []):
            if dependency:
                visit(dependency)
        order.append(name)

    for name in wanted:
        visit(name)
    return order


def case_script(case, module_dir):
    lines = ["# " + case.proves, "set -x"]
    parameters = {m.split()[0]: m.split()[1:] for m in case.modules}
    if case.io:
        parameters["parport_pc"] = ["io=" + case.io, "irq=none"]
    wanted = ["parport"] + (["parport_pc"] if case.io is not None else []) + list(parameters)
    for name in module_order(module_dir, wanted):
        lines.append(" ".join(["load", name] + parameters.get(name, [])))
    lines += ["ports='%s'" % " ".join("0x%x" % base for base in case.ports), "mark 1"]
    lines.append(case.script.strip())
    return "\n".join(lines) + "\n"


def libraries_of(binaries):
    """The shared libraries ldd names for the binaries, the dynamic loader included."""
    found = set()
    for binary in binaries:
        out = subprocess.run(["ldd", str(binary)], capture_output=True, text=True).stdout
        for line in out.splitlines():
            match = re.search(r"(?:=> )?(/\S+) \(0x", line)
            if match:
                found.add(match.group(1))
    return sorted(found)


def dpkg_status(libraries):
    """The guest's dpkg database: the host's packages that own the copied libraries, so that
    dpkg -i checks the package's dependencies against what the guest really has."""
    entries = []
    # dpkg knows a file by the path its package gave, before or after the /usr merge.
    paths = sorted(set(libraries) | {os.path.realpath(p) for p in libraries})
    owners = subprocess.run(["dpkg", "-S"] + paths, capture_output=True, text=True).stdout
    names = sorted({line.split(": /")[0].split(",")[0] for line in owners.splitlines()
                    if ": /" in line})
    for name in names:
        version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}\\n", name],
                                 capture_output=True, text=True).stdout.split("\n")[0]
        name = name.split(":")[0]
        entries.append("Package: %s\nStatus: install ok installed\nVersion: %s\n"
                       "Architecture: amd64\nDescription: copied from the host\n" %
                       (name, version))
    return "\n".join(entries)


def make_initramfs(args, work):
    stage = work / "stage"
    shutil.rmtree(stage, ignore_errors=True)
    for d in ("bin", "dev", "proc", "sys", "tmp", "etc", "lib/modules", "opt/test", "inputs",
              "cases", "var/lib/dpkg/info", "var/lib/dpkg/updates"):
        (stage / d).mkdir(parents=True, exist_ok=True)
    shutil.copy(args.package, stage / "opt/test/lc75824-test.deb")
    unpacked = work / "package"
    shutil.rmtree(unpacked, ignore_errors=True)
    subprocess.run(["dpkg-deb", "-x", str(args.package), str(unpacked)], check=True)
    shutil.copy(shutil.which("busybox"), stage / "bin/busybox")
    shutil.copy(args.helper, stage / "opt/test/guest_helper")
    module_root = next((args.kernel / "root/lib/modules").iterdir()) / "kernel"
    module_dir = stage / "lib/modules"
    for name in MODULES:
        found = list(module_root.rglob(name + ".ko"))
        if len(found) != 1:
            sys.exit("run_cases: %s.ko not found once in %s" % (name, module_root))
        shutil.copy(found[0], module_dir / (name + ".ko"))
    binaries = [p for p in unpacked.rglob("*") if p.is_file() and
                (os.access(p, os.X_OK) or p.suffix == ".so")]
    binaries += [stage / "opt/test/guest_helper", stage / "bin/busybox"]
    libraries = libraries_of(binaries)
    for library in libraries:
        target = stage / library.lstrip("/")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(library, target)
    (stage / "var/lib/dpkg/status").write_text(dpkg_status(libraries))
    (stage / "etc/passwd").write_text(PASSWD)
    (stage / "etc/group").write_text(GROUP)
    for name, data in INPUTS.items():
        (stage / "inputs" / name).write_bytes(data)
    for case in CASES:
        (stage / "cases" / (case.name + ".sh")).write_text(case_script(case, module_dir))
    init = stage / "init"
    shutil.copy(HERE / "guest-init.sh", init)
    init.chmod(0o755)
    image = work / "initramfs.cpio"
    files = subprocess.run(["find", "."], cwd=stage, capture_output=True, check=True).stdout
    with open(image, "wb") as out:
        subprocess.run(["cpio", "--quiet", "-o", "-H", "newc", "-R", "0:0"], cwd=stage,
                       input=files, stdout=out, check=True)
    return image


def parse_results(text):
    files = {}
    name, chunks = None, []
    for line in text.splitlines():
        if line.startswith("@file "):
            name, chunks = line[6:], []
        elif line == "@end" and name is not None:
            files[name] = base64.b64decode("".join(chunks))
            name = None
        elif name is not None:
            chunks.append(line)
    return files


def parse_event(line):
    """(offset, value) of a register write in the trace, or None."""
    m = re.search(r"parallel_ioport_write .*addr 0x([0-9a-f]+) val 0x([0-9a-f]+)", line)
    return (int(m.group(1), 16), int(m.group(2), 16)) if m else None


def boot(args, image, case, work):
    d = work / case.name
    shutil.rmtree(d, ignore_errors=True)
    d.mkdir(parents=True)
    vmlinuz = next((args.kernel / "root/boot").glob("vmlinuz-*"))
    command = [
        "qemu-system-x86_64", "-accel", "tcg", "-nographic", "-nodefaults", "-no-reboot",
        "-monitor", "none", "-m", "256", "-kernel", str(vmlinuz), "-initrd", str(image),
        "-append", "console=ttyS0 quiet panic=-1 lccase=" + case.name,
        "-serial", "file:%s" % (d / "console.log"), "-serial", "file:%s" % (d / "results.txt"),
        "-trace", "parallel_ioport_write,file=%s" % (d / "trace.log"),
    ]
    for i, base in enumerate(case.ports):
        command += ["-chardev", "null,id=parallel%d" % i,
                    "-device", "isa-parallel,chardev=parallel%d,iobase=0x%x" % (i, base)]
    started = time.monotonic()
    try:
        subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=open(d / "qemu.err", "wb"), timeout=args.timeout)
    except subprocess.TimeoutExpired:
        pass
    seconds = time.monotonic() - started
    read = lambda name: (d / name).read_text("latin-1") if (d / name).exists() else ""
    return Result(parse_results(read("results.txt")), read("trace.log").splitlines(),
                  read("console.log"), seconds, d)


def run_case(args, image, case, work):
    r = boot(args, image, case, work)
    if "dmesg" not in r.files:
        return r, ["the guest sent no results (see %s)" % (work / case.name / "console.log")]
    faults = [r.text("setup.err").strip()] if r.text("setup.err") else []
    return r, faults + case.check(r)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--package", type=Path, required=True, help="the Debian package")
    parser.add_argument("--helper", type=Path, required=True, help="guest_helper, built")
    parser.add_argument("--decoder", type=Path, required=True, help="lc75824-decode, built")
    parser.add_argument("--kernel", type=Path, required=True, help="fetch-kernel.sh's folder")
    parser.add_argument("--work", type=Path, required=True, help="scratch folder")
    parser.add_argument("--jobs", type=int, default=2, help="boots at a time")
    parser.add_argument("--timeout", type=int, default=120, help="seconds per boot")
    parser.add_argument("cases", nargs="*", help="only these cases")
    args = parser.parse_args()
    global DECODER
    DECODER = args.decoder.resolve()
    for name in args.cases:
        if name not in [c.name for c in CASES]:
            sys.exit("run_cases: no case %s (cases: %s)" % (name, " ".join(c.name for c in CASES)))
    chosen = [c for c in CASES if not args.cases or c.name in args.cases]

    started = time.monotonic()
    args.work.mkdir(parents=True, exist_ok=True)
    image = make_initramfs(args, args.work)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        runs = list(pool.map(lambda c: run_case(args, image, c, args.work), chosen))
    failed = 0
    for case, (r, faults) in zip(chosen, runs):
        print("%-26s %-4s %5.1f s  %s" % (case.name, "FAIL" if faults else "ok", r.seconds,
                                          case.proves))
        for fault in faults:
            print("    " + fault)
        failed += bool(faults)
    total = time.monotonic() - started
    boots = [r.seconds for r, _ in runs]
    print("%d cases, %d failed; boots %.1f to %.1f s, %.1f s in all (%d at a time)" %
          (len(chosen), failed, min(boots), max(boots), total, args.jobs))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
