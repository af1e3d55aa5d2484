#!/usr/bin/env python3
"""The Windows build under Wine, checked against the native build.

Run by tools/test.d/30-windows.sh, which builds everything and sets up Wine (WINEPREFIX,
WINEDEBUG, a persistent wineserver); see there. Every case runs the exe in a fresh folder of its
own, with only the files the case needs beside it. The script runs once per Windows version the
prefix is set to (--windows-version); the checks of the release ZIP's files (--package) need no
Wine and run once.

A new case is a method of Suite (or a function taking the suite) called at the end of main.
"""

import argparse
import concurrent.futures
import os
import select
import shutil
import subprocess
import sys
import time
import re
import tempfile
import zipfile
from pathlib import Path
from xml.etree import ElementTree

import pe_resources

OPEN_FAILED = b"Ouverture rat\xe9.\r\n"
MENU_END = b" choix (tout en decimal) "
# The DLL in the system folder, by the name the tool gives it (WOW64 redirects it unseen).
SYSTEM_DLL = r"C:\windows\system32\inpout32.dll"
TIMEOUT = 30  # seconds for one Wine run; a normal one takes well under one
OBJDUMP = "i686-w64-mingw32-objdump"
SOURCE_ROOT = Path(__file__).resolve().parents[2]
# What the shipped files may import: Windows XP SP3's own exports, each with its reason.
XP_IMPORTS = Path(__file__).with_name("xp-sp3-imports.txt")
# The supportedOS entries of the manifest: every Windows since the manifest could say so.
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "10 and 11",
}
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
# The Windows versions a prefix can be set to, and how `ver` shows each.
WINDOWS_VERSIONS = {"winxp": "5.1.", "vista": "6.0.", "win7": "6.1.", "win10": "10.0."}

# Every output of the virtual chip, by its setting, and the file a session writes it to.
CHIP_OUTPUTS = {
    "VCHIP_LOG": "access.log",
    "VCHIP_VCD": "lines.vcd",
    "VCHIP_TRANSFERS": "transfers.txt",
    "VCHIP_PANEL": "panel.svg",
    "VCHIP_PANEL_TEXT": "panel.txt",
}


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--native", type=Path, required=True, help="native build directory")
    p.add_argument("--windows", type=Path, required=True, help="Windows build directory")
    p.add_argument("--fixtures", type=Path, required=True, help="Windows fixtures build directory")
    p.add_argument("--sessions", type=Path, required=True, help="folder of *.in session inputs")
    p.add_argument("--work", type=Path, required=True, help="scratch folder (emptied first)")
    p.add_argument("--package", type=Path, help="release ZIP to check")
    p.add_argument("--windows-version", choices=sorted(WINDOWS_VERSIONS),
                   help="set the Wine prefix to this Windows version first")
    return p.parse_args()


def win_path(path):
    """The Windows name of a Unix path: Wine maps the root to drive Z:."""
    return "Z:" + str(Path(path).resolve())


def win_name(path):
    """The name a Windows program is given for a Unix path (with backslashes)."""
    return win_path(path).replace("/", "\\")


def calls_match(got, want):
    """Load calls compared with the file names as Windows compares them, case-insensitively."""
    return [(k, f, n.lower(), o) for k, f, n, o in got] == [(k, f, n.lower(), o)
                                                          for k, f, n, o in want]


def crlf_to_lf(data):
    return data.replace(b"\r\n", b"\n")


def run(cmd, stdin=b"", cwd=None, env=None):
    # Nothing of the caller's own chip settings or search paths leaks into a case.
    full_env = {k: v for k, v in os.environ.items()
                if not k.startswith("VCHIP_") and k not in ("LD_LIBRARY_PATH", "WINEPATH",
                                                             "LC_FIXTURE_MARKER")}
    full_env.update(env or {})
    r = subprocess.run(cmd, input=stdin, capture_output=True, cwd=cwd, env=full_env,
                       timeout=TIMEOUT)
    return r.returncode, r.stdout, r.stderr


class Suite:
    def __init__(self, args):
        self.args = args
        self.exe = args.windows / "bin" / "lc75824-test.exe"
        self.dll = args.windows / "bin" / "virtual-chip" / "inpout32.dll"
        self.native_exe = args.native / "bin" / "lc75824-test"
        self.no_out32 = args.fixtures / "no-out32" / "inpout32.dll"
        self.load_and_exit = args.fixtures / "bin" / "load_and_exit.exe"
        self.old_kernel_exe = args.fixtures / "old-kernel" / "lc75824-test.exe"
        self.passed = 0
        self.failures = []

    def folder(self, name, *files):
        d = self.args.work / name
        d.mkdir(parents=True)
        for f in files:
            shutil.copy(f, d)
        return d

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failures.append(name)
            print(f"FAIL {name}: {detail}", flush=True)

    # -- the end-to-end sessions, Windows against native ----------------------------------

    def session(self, case):
        name = case.stem
        data = case.read_bytes()
        nat = self.folder(f"native-{name}")
        win = self.folder(f"windows-{name}", self.exe, self.dll)
        nat_status, nat_out, nat_err = run([str(self.native_exe)], data,
                                           env=chip_outputs(nat, str))
        win_status, win_out, win_err = run(["wine", str(win / "lc75824-test.exe")], data,
                                           env=chip_outputs(win, win_path))
        problems = []
        if win_status != nat_status:
            problems.append(f"exit status {win_status}, native {nat_status}")
        # Text mode: every line feed goes out as CR LF, and nothing else differs.
        if win_out.count(b"\n") != win_out.count(b"\r\n"):
            problems.append("a line feed without CR")
        if crlf_to_lf(win_out) != nat_out:
            problems.append("stdout: " + first_difference(crlf_to_lf(win_out), nat_out))
        if crlf_to_lf(win_err) != nat_err:
            problems.append("stderr: " + first_difference(crlf_to_lf(win_err), nat_err))
        nat_writes = data_writes(nat / CHIP_OUTPUTS["VCHIP_LOG"])
        win_writes = data_writes(win / CHIP_OUTPUTS["VCHIP_LOG"])
        if not nat_writes:
            problems.append("native run logged no writes at 0x378")
        if win_writes != nat_writes:
            problems.append(f"{len(win_writes)} writes at 0x378 logged, native {len(nat_writes)}")
        # The chip's other outputs: the same content, whatever line ends Windows gave them.
        for setting, file in CHIP_OUTPUTS.items():
            got, want = read_or_none(win / file), read_or_none(nat / file)
            if want is None or got is None or crlf_to_lf(got) != crlf_to_lf(want):
                problems.append(f"{setting} output differs ({file})")
        return name, problems

    def sessions(self):
        cases = sorted(self.args.sessions.glob("*.in"))
        self.check("sessions found", len(cases) > 0, f"no *.in in {self.args.sessions}")
        with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
            for name, problems in pool.map(self.session, cases):
                self.check(f"session {name}", not problems, "; ".join(problems))

    # -- loading ---------------------------------------------------------------------------

    def refused(self, name, folder, cwd=None, env=None):
        """The tool in `folder` must fail to open the port: 255 and the message alone."""
        status, out, _ = run(["wine", str(folder / "lc75824-test.exe")], b"200\n", cwd=cwd,
                             env=env)
        self.check(name, status == 255 and out == OPEN_FAILED,
                   f"exit status {status}, output {out[:80]!r}")

    def no_dll(self):
        self.refused("no DLL", self.folder("no-dll", self.exe))

    def chip_refuses(self):
        """DllMain refuses the load when a setting is wrong, as the POSIX library does."""
        cases = [
            ("log in a missing folder", "VCHIP_LOG", lambda d, name_of: name_of(d / "no" / "log")),
            ("waveform step not a number", "VCHIP_VCD_STEP", lambda d, name_of: "fast"),
        ]
        for label, setting, value in cases:
            nat = self.folder(f"refuse-native-{setting}")
            win = self.folder(f"refuse-windows-{setting}", self.exe, self.dll)
            nat_status, nat_out, nat_err = run([str(self.native_exe)], b"200\n",
                                               env={setting: value(nat, str)})
            win_status, win_out, win_err = run(["wine", str(win / "lc75824-test.exe")],
                                               b"200\n", env={setting: value(win, win_path)})
            self.check(f"virtual chip refuses: {label}",
                       nat_status == 255 and win_status == 255 and win_out == OPEN_FAILED
                       and nat_err != b"" and crlf_to_lf(win_err) == nat_err.replace(
                           str(nat).encode(), win_path(win).encode()),
                       f"exit status {win_status}, native {nat_status}; stderr {win_err!r}, "
                       f"native {nat_err!r}")

    def no_out32_released(self):
        d = self.folder("no-out32", self.exe, self.no_out32)
        marker = d / "marker"
        self.refused("DLL without Out32", d, env={"LC_FIXTURE_MARKER": win_path(marker)})
        got = marker.read_bytes() if marker.exists() else b"(no marker)"
        self.check("DLL without Out32 released by FreeLibrary",
                   got == b"attach\ndetach by FreeLibrary\n", repr(got))
        # The fixture does tell the two apart: one left loaded sees the process end.
        exit_marker = d / "marker-exit"
        status, _, _ = run(["wine", str(self.load_and_exit), win_path(d / "inpout32.dll")],
                        env={"LC_FIXTURE_MARKER": win_path(exit_marker)})
        got = exit_marker.read_bytes() if exit_marker.exists() else b"(no marker)"
        self.check("fixture left loaded sees the process end",
                   status == 0 and got == b"attach\ndetach at process exit\n",
                   f"exit status {status}, marker {got!r}")

    def current_directory(self):
        tool = self.folder("cwd-tool", self.exe)
        planted = self.folder("cwd-planted", self.dll)
        log = planted / "access.log"
        env = {"VCHIP_LOG": win_path(log)}
        # The plain search would take the DLL from the current directory or PATH...
        status, _, _ = run(["wine", str(self.load_and_exit), "inpout32.dll"], cwd=planted, env=env)
        self.check("plain LoadLibraryA takes a DLL from the current directory", status == 0,
                   f"exit status {status}")
        status, _, _ = run(["wine", str(self.load_and_exit), "inpout32.dll"], cwd=self.args.work,
                        env={**env, "WINEPATH": win_path(planted)})
        self.check("plain LoadLibraryA takes a DLL from PATH", status == 0, f"exit status {status}")
        log.unlink(missing_ok=True)
        # ...the tool does not, nor from a folder on PATH.
        self.refused("DLL only in the current directory", tool, cwd=planted, env=env)
        self.refused("DLL only on PATH", tool, cwd=self.args.work,
                     env={**env, "WINEPATH": win_path(planted)})
        self.check("planted DLL never loaded", not log.exists(), "its access log was opened")

    # -- loading on a kernel without the search flags ---------------------------------------

    def old_kernel_run(self, folder, cwd=None, env=None):
        """Runs the tool built on a kernel that refuses the search flags (XP, Vista, 7 without
        the update) from `folder`, for the session "200". Returns the exit status, the output and
        the kernel's LoadLibraryEx calls as (kind, flags, file, outcome)."""
        calls = folder / "loads.txt"
        status, out, _ = run(["wine", str(folder / "lc75824-test.exe")], b"200\n", cwd=cwd,
                             env={**(env or {}), "LC_FIXTURE_CALLS": win_path(calls)})
        made = []
        if calls.exists():
            for line in calls.read_text(encoding="utf-8").splitlines():
                kind, flags, rest = line.split(" ", 2)
                file, outcome = rest.rsplit(" ", 1)
                made.append((kind, flags, file, outcome))
        return status, out, made

    def old_kernel(self):
        """Where the search flags are refused, the tool loads <its folder>\\inpout32.dll, else
        <system folder>\\inpout32.dll, each by its full path, and nothing from the current folder
        or PATH: the kernel's own search, which would look there, is never asked."""
        _, opened, _ = run([str(self.native_exe)], b"200\n")
        flags_refused = ("W", "a00", "inpout32.dll", "refused")
        # A DLL that must never be taken: found, it would open and log to its own folder.
        planted = self.folder("old-kernel-planted", self.dll)
        planted_env = {"VCHIP_LOG": win_path(planted / "access.log")}

        for label, name in (("beside the exe", "old-kernel-beside"),
                            ("beside the exe, in a folder named outside the ANSI code page",
                             "old-kernel Banc \u03a9 \u4e2d")):
            tool = self.folder(name, self.old_kernel_exe, self.dll)
            # The DLL without Out32 in the current folder and on PATH: taken, it is refused.
            decoy = self.folder(name + " decoy", self.no_out32)
            status, out, calls = self.old_kernel_run(tool, cwd=decoy,
                                                     env={"WINEPATH": win_path(decoy)})
            want = [flags_refused, ("W", "8", win_name(tool / "inpout32.dll"), "loaded")]
            self.check(f"old kernel: DLL {label}",
                       status == 0 and crlf_to_lf(out) == opened and calls_match(calls, want),
                       f"exit status {status}, output {out[:60]!r}, loads {calls}")

        for label, cwd, env in (
                ("only in the current folder, refused", planted, planted_env),
                ("only on PATH, refused", self.args.work,
                 {**planted_env, "WINEPATH": win_path(planted)})):
            tool = self.folder("old-kernel-" + label.split(",")[0].replace(" ", "-"),
                               self.old_kernel_exe)
            status, out, calls = self.old_kernel_run(tool, cwd=cwd, env=env)
            want = [flags_refused, ("W", "8", SYSTEM_DLL, "failed")]
            self.check(f"old kernel: DLL {label}",
                       status == 255 and out == OPEN_FAILED and calls_match(calls, want),
                       f"exit status {status}, output {out[:60]!r}, loads {calls}")
        self.check("old kernel: planted DLL never loaded", not (planted / "access.log").exists(),
                   "its access log was opened")

    def system_folder(self):
        """A DLL only in the system folder is found, with the search flags and without. The
        prefix is shared by the cases, so the DLL is there only for this one. On 64-bit
        Windows the tool's system32 is SysWOW64; the 64-bit system32 then holds a DLL that
        would be refused, to show it is not the one looked in."""
        windows = Path(os.environ["WINEPREFIX"]) / "drive_c/windows"
        placed = {windows / "system32/inpout32.dll": self.dll}
        if is_wow64():
            placed = {windows / "syswow64/inpout32.dll": self.dll,
                      windows / "system32/inpout32.dll": self.no_out32}
        decoy = self.folder("system-folder-decoy", self.no_out32)
        _, opened, _ = run([str(self.native_exe)], b"200\n")
        for place, dll in placed.items():
            shutil.copy(dll, place)
        try:
            tool = self.folder("system-folder", self.exe)
            status, out, _ = run(["wine", str(tool / "lc75824-test.exe")], b"200\n", cwd=decoy)
            self.check("DLL only in the system folder",
                       status == 0 and crlf_to_lf(out) == opened,
                       f"exit status {status}, output {out[:60]!r}")
            tool = self.folder("old-kernel-system-folder", self.old_kernel_exe)
            status, out, calls = self.old_kernel_run(tool, cwd=decoy)
            want = [("W", "a00", "inpout32.dll", "refused"),
                    ("W", "8", SYSTEM_DLL, "loaded")]
            self.check("old kernel: DLL only in the system folder",
                       status == 0 and crlf_to_lf(out) == opened and calls_match(calls, want),
                       f"exit status {status}, output {out[:60]!r}, loads {calls}")
        finally:
            for place in placed:
                place.unlink()

    def non_ascii_folder(self):
        """The tool in a folder whose name the ANSI code page cannot hold finds its DLL."""
        tool = self.folder("loading Banc \u03a9 \u4e2d", self.exe, self.dll)
        _, opened, _ = run([str(self.native_exe)], b"200\n")
        status, out, _ = run(["wine", str(tool / "lc75824-test.exe")], b"200\n")
        self.check("DLL beside the exe in a folder named outside the ANSI code page",
                   status == 0 and crlf_to_lf(out) == opened,
                   f"exit status {status}, output {out[:60]!r}")

    def manifest_read(self):
        """Wine's reader of activation contexts, which parses a manifest as Windows does, takes
        the exe's own without a complaint (a malformed one is reported there, and refused by
        Windows with "the application configuration is incorrect")."""
        tool = self.folder("manifest", self.exe)
        _, _, err = run(["wine", str(tool / "lc75824-test.exe")], b"200\n",
                        env={"WINEDEBUG": "-all,+actctx"})
        lines = err.decode(errors="replace").splitlines()
        # The lines of the tool's own thread, found by the one that looks up its manifest.
        threads = {line.split(":", 1)[0] for line in lines
                   if "get_manifest_in_module" in line and "lc75824-test.exe" in line}
        ours = [line for line in lines if line.split(":", 1)[0] in threads]
        complaints = [line for line in ours if re.match(r"[0-9a-f]+:(err|warn|fixme):", line)]
        parsed = any('parse_assembly_identity_elem name=L"lc75824-test"' in line for line in ours)
        self.check("manifest read by Wine's activation context parser without a complaint",
                   bool(threads) and parsed and not complaints,
                   f"manifest looked up: {bool(threads)}, parsed: {parsed}, {complaints[:3]}")

    # -- the dialogue over pipes -----------------------------------------------------------

    def prompts(self):
        """Each entry is written only once its prompt has arrived, so a prompt held back in a
        buffer until after the read would stall the dialogue."""
        dialogue = [
            (MENU_END, b"4\n"),
            (b" Led Zone? (0..3)\r\n ", b"3\n"),
            (MENU_END, b"5\n"),
            (b" Led52 octets (0..7)\r\n ", b"1\n"),
            (b" Led52 valeur (0..255) \r\n ", b"255\n"),
            (MENU_END, b"3\n"),
            (b" Nombre de ports? (0..12)\r\n ", b"12\n"),
            (b"Valeur", b"5\n"),
            (b"Valeur", b"200\n"),
            (MENU_END, b"200\n"),
        ]
        d = self.folder("prompts", self.exe, self.dll)
        proc = subprocess.Popen(["wine", str(d / "lc75824-test.exe")], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE)
        seen = b""
        problem = ""
        try:
            for prompt, entry in dialogue:
                seen, arrived = read_until(proc.stdout, seen, prompt, TIMEOUT)
                if not arrived:
                    problem = f"no {prompt!r} before the entry {entry!r}; last {seen[-60:]!r}"
                    break
                proc.stdin.write(entry)
                proc.stdin.flush()
            proc.stdin.close()
            seen += read_rest(proc.stdout, TIMEOUT)
            status = proc.wait(TIMEOUT)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        if not problem and status != 0:
            problem = f"exit status {status}"
        if not problem:
            _, nat_out, _ = run([str(self.native_exe)], b"".join(e for _, e in dialogue))
            if crlf_to_lf(seen) != nat_out:
                problem = first_difference(crlf_to_lf(seen), nat_out)
        self.check("every prompt arrives before its entry is awaited", not problem, problem)

    # -- the release package ---------------------------------------------------------------

    def package(self):
        with zipfile.ZipFile(self.args.package) as z:
            names = z.namelist()
            top = names[0].split("/")[0] + "/"
            files = {n[len(top):] for n in names if not n.endswith("/")}
            packed = {f: z.read(top + f) for f in files}
        want = {"lc75824-test.exe", "README.txt", "README.md", "virtual-chip/inpout32.dll"}
        self.check("package holds the exe, the READMEs and the virtual chip in its folder",
                   files == want, f"files {sorted(files)}")
        self.check("packaged exe and virtual chip are the built ones",
                   packed.get("lc75824-test.exe") == self.exe.read_bytes()
                   and packed.get("virtual-chip/inpout32.dll") == self.dll.read_bytes())
        self.check("no DLL next to the built exe", not (self.exe.parent / "inpout32.dll").exists(),
                   "the build put an inpout32.dll beside the tool")
        self.imports_on_xp()
        self.exe_resources(packed.get("lc75824-test.exe", b""))
        self.readmes(packed)

    def readmes(self, packed):
        """Both READMEs as Notepad on XP and 7 shows them (CR LF line ends, the UTF-8 byte
        order mark), with the text of their sources; README.txt puts Windows matters first."""
        version = re.search(r"-(\d+\.\d+\.\d+)-win32\.zip$", self.args.package.name).group(1)
        sources = {
            "README.txt": (SOURCE_ROOT / "packaging/README.txt.in").read_text(encoding="utf-8")
                          .replace("@PROJECT_VERSION@", version),
            "README.md": (SOURCE_ROOT / "README.md").read_text(encoding="utf-8"),
        }
        for name, source in sources.items():
            data = packed.get(name, b"")
            body = data[3:]
            problems = []
            if not data.startswith(b"\xef\xbb\xbf"):
                problems.append("no UTF-8 byte order mark")
            lone = len(re.findall(rb"(?<!\r)\n|\r(?!\n)", body))
            if lone or b"\r\n" not in body:
                problems.append(f"{lone} line ends that are not CR LF")
            if body.replace(b"\r\n", b"\n") != source.encode("utf-8"):
                problems.append("text differs from " + name)
            self.check(f"{name} for Notepad: CR LF, UTF-8 with its mark, the source's text",
                       not problems, "; ".join(problems))
        text = sources["README.txt"]
        topics = ["Windows versions", "Where inpout32.dll goes", "on the virtual chip",
                  "Running a script", "exit status", "The menu"]
        where = [text.find(t) for t in topics]
        self.check("README.txt: Windows versions, the DLL's place, the virtual chip, scripts, "
                   "statuses, in that order", -1 not in where and where == sorted(where),
                   f"positions {dict(zip(topics, where))}")

    def exe_resources(self, exe):
        """The exe carries its version for the Properties dialog and the manifest Windows reads
        at start, both matching the package's version."""
        numbers = re.search(r"-(\d+)\.(\d+)\.(\d+)-win32\.zip$", self.args.package.name)
        version = tuple(int(n) for n in numbers.groups()) + (0,)
        text = ".".join(map(str, version[:3]))
        found = pe_resources.resources(exe)
        blocks = [data for (kind, name, _), data in found.items()
                  if kind == pe_resources.RT_VERSION and name == 1]
        problem = f"{len(blocks)} version resources"
        if len(blocks) == 1:
            file_version, product_version, strings = pe_resources.version_info(blocks[0])
            want = {"ProductName": "lc75824-test", "FileVersion": text, "ProductVersion": text,
                    "OriginalFilename": "lc75824-test.exe"}
            wrong = {k: strings.get(k) for k, v in want.items() if strings.get(k) != v}
            problem = ""
            if file_version != version or product_version != version:
                problem += f"versions {file_version}, {product_version}; "
            if wrong or not strings.get("FileDescription"):
                problem += f"strings {strings}"
        self.check(f"exe has its version resource ({text})", not problem, problem)

        manifests = [data for (kind, name, _), data in found.items()
                     if kind == pe_resources.RT_MANIFEST and name == 1]
        self.check("exe has one application manifest", len(manifests) == 1,
                   f"{len(manifests)} manifests")
        if len(manifests) != 1:
            return
        problem = manifest_problem(manifests[0], text + ".0")
        self.check("manifest: asInvoker, x86, supportedOS Vista to 10/11, readable by XP",
                   not problem, problem)

    def imports_on_xp(self):
        """Every .exe and .dll of the package imports only what Windows XP SP3 exports, and its
        header does not ask for a later Windows (XP refuses a subsystem version above 5.1)."""
        allowed = allowed_imports()
        imported = set()
        with zipfile.ZipFile(self.args.package) as z, tempfile.TemporaryDirectory() as tmp:
            shipped = [n for n in z.namelist() if n.lower().endswith((".exe", ".dll"))]
            self.check("package holds Windows programs to check", len(shipped) >= 2,
                       f"only {shipped}")
            for member in shipped:
                path = Path(tmp) / Path(member).name
                path.write_bytes(z.read(member))
                dump = subprocess.run([OBJDUMP, "-p", str(path)], capture_output=True,
                                      text=True, check=True).stdout
                imports, unread = pe_imports(dump)
                imported |= imports
                name = member.split("/", 1)[-1]
                unknown = sorted(f"{dll}!{fn}" for dll, fn in imports - allowed)
                self.check(f"{name} imports only what Windows XP SP3 has",
                           imports and not unknown and not unread,
                           f"not in {XP_IMPORTS.name}: {unknown}; not understood: {unread}")
                version = subsystem_version(dump)
                self.check(f"{name} starts on Windows XP (subsystem version {version})",
                           version is not None and version <= (5, 1), "XP needs 5.1 or less")
        # An entry nothing imports any more would let that function in unseen.
        stale = sorted(f"{dll}!{fn}" for dll, fn in allowed - imported)
        self.check(f"every entry of {XP_IMPORTS.name} is still imported", not stale,
                   f"imported by no shipped file: {stale}")


def manifest_problem(manifest, version):
    """What is wrong with the application manifest, or "" if nothing."""
    try:
        root = ElementTree.fromstring(manifest)
    except ElementTree.ParseError as e:
        return f"not well-formed XML: {e}"
    problems = []
    identity = root.find(ASM_V1 + "assemblyIdentity")
    if root.tag != ASM_V1 + "assembly" or root.get("manifestVersion") != "1.0":
        problems.append(f"root {root.tag} {root.attrib}")
    if identity is None or (identity.get("type"), identity.get("version"),
                            identity.get("processorArchitecture")) != ("win32", version, "x86"):
        problems.append(f"assemblyIdentity {None if identity is None else identity.attrib}")
    levels = root.findall(f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/"
                          f"{ASM_V3}requestedExecutionLevel")
    if [(e.get("level"), e.get("uiAccess")) for e in levels] != [("asInvoker", "false")]:
        problems.append(f"requestedExecutionLevel {[e.attrib for e in levels]}")
    # XP SP2's parser crashes on an element declaring its namespace twice; SP3's refuses a
    # trustInfo without one.
    opening = re.findall(rb"<trustInfo[^>]*>", manifest)
    if len(opening) != 1 or opening[0].count(b"xmlns") != 1:
        problems.append(f"trustInfo opened as {opening}")
    ids = [e.get("Id") for e in root.iter(COMPATIBILITY + "supportedOS")]
    if sorted(ids) != sorted(SUPPORTED_OS):
        problems.append(f"supportedOS {ids}")
    return "; ".join(problems)


def allowed_imports():
    allowed = set()
    for line in XP_IMPORTS.read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            dll, function, _reason = line.split(None, 2)
            allowed.add((dll.lower(), function))
    return allowed


def pe_imports(dump):
    """The (dll, function) pairs of `objdump -p` output, and the import lines it could not read
    (an import by ordinal, a delay-load table), which the check counts as failures."""
    imports, unread = set(), []
    delay = re.search(r"^Entry d ([0-9a-f]+) ([0-9a-f]+) Delay Import Directory", dump, re.M)
    if delay is None or int(delay.group(1), 16) != 0:
        unread.append("a delay-load import table")
    table = dump.split("The Import Tables", 1)[-1] if "The Import Tables" in dump else ""
    table = re.split(r"\n(?=\S)", table, maxsplit=1)[0]  # up to the next section of the dump
    dll = None
    for line in table.splitlines():
        if line.startswith("\tDLL Name: "):
            dll = line.split(": ", 1)[1].strip().lower()
        elif dll is not None and line.startswith("\t") and "Hint/Ord" not in line:
            m = re.fullmatch(r"\t[0-9a-f]+\t\s*\d+\s+(\S+)", line)
            if m:
                imports.add((dll, m.group(1)))
            else:
                unread.append(line.strip())
    return imports, unread


def subsystem_version(dump):
    major = re.search(r"^MajorSubsystemVersion\s+(\d+)$", dump, re.M)
    minor = re.search(r"^MinorSubsystemVersion\s+(\d+)$", dump, re.M)
    return (int(major.group(1)), int(minor.group(1))) if major and minor else None


def is_wow64():
    """Whether the prefix is 64-bit Windows, where the tool runs under WOW64."""
    return (Path(os.environ["WINEPREFIX"]) / "drive_c/windows/syswow64").is_dir()


def set_windows_version(version):
    """Sets the version Wine reports to every program started afterwards, and checks it."""
    subprocess.run(["wine", "reg", "add", r"HKEY_CURRENT_USER\Software\Wine", "/v", "Version",
                    "/t", "REG_SZ", "/d", version, "/f"], capture_output=True, check=True)
    shown = subprocess.run(["wine", "cmd", "/c", "ver"], capture_output=True,
                           timeout=TIMEOUT).stdout.decode(errors="replace").strip()
    return f"Microsoft Windows {WINDOWS_VERSIONS[version]}" in shown, shown


def chip_outputs(folder, name_of):
    """The settings that turn on every output of the chip, into files in `folder`."""
    env = {setting: name_of(folder / file) for setting, file in CHIP_OUTPUTS.items()}
    env["VCHIP_VCD_STEP"] = "1000"  # waveform times from the write count, not the clock
    return env


def read_or_none(path):
    return path.read_bytes() if path.exists() else None


def data_writes(log):
    if not log.exists():
        return []
    return [line for line in crlf_to_lf(log.read_bytes()).split(b"\n")
            if line.startswith(b"out 0x0378 ")]


def first_difference(got, want):
    i = next((k for k in range(min(len(got), len(want))) if got[k] != want[k]),
             min(len(got), len(want)))
    return (f"output differs at byte {i} (lengths {len(got)} and {len(want)}): "
            f"{got[max(0, i - 30):i + 30]!r} instead of {want[max(0, i - 30):i + 30]!r}")


def read_until(pipe, seen, suffix, timeout):
    """Reads until the output so far ends with `suffix`. Returns (output, arrived)."""
    deadline = time.monotonic() + timeout
    fd = pipe.fileno()
    while not seen.endswith(suffix):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return seen, False
        chunk = os.read(fd, 65536)
        if not chunk:
            return seen, False
        seen += chunk
    return seen, True


def read_rest(pipe, timeout):
    rest = b""
    deadline = time.monotonic() + timeout
    fd = pipe.fileno()
    while time.monotonic() < deadline and select.select([fd], [], [], deadline - time.monotonic())[0]:
        chunk = os.read(fd, 65536)
        if not chunk:
            break
        rest += chunk
    return rest


# -- scripts saved by Windows editors: the byte order marks ------------------------------

def run_from_file(cmd, script, cwd=None, env=None):
    """Like run, with standard input the file `script` (as `tool < script` gives it)."""
    full_env = {k: v for k, v in os.environ.items() if not k.startswith("VCHIP_")}
    full_env.update(env or {})
    with open(script, "rb") as stdin:
        r = subprocess.run(cmd, stdin=stdin, capture_output=True, cwd=cwd, env=full_env,
                           timeout=TIMEOUT)
    return r.returncode, r.stdout, r.stderr


def encodings(suite):
    # A session saved as UTF-8 with a byte order mark runs as the plain one does.
    session = suite.args.sessions / "zone3_segment.in"
    data = session.read_bytes()
    nat_status, nat_out, _ = run([str(suite.native_exe)], data)
    win = suite.folder("encoding-bom", suite.exe, suite.dll)
    script = win / "s.txt"
    script.write_bytes(b"\xef\xbb\xbf" + data.replace(b"\n", b"\r\n"))
    for how in ("file", "pipe"):
        env = {"VCHIP_LOG": win_path(win / f"{how}.log")}
        cmd = ["wine", str(win / "lc75824-test.exe")]
        status, out, err = (run_from_file(cmd, script, env=env) if how == "file"
                            else run(cmd, script.read_bytes(), env=env))
        suite.check(f"a UTF-8 script with a byte order mark runs as without it ({how})",
                    status == nat_status == 0 and crlf_to_lf(out) == nat_out
                    and err == VIRTUAL_CHIP_NOTICE + b"\r\n",
                    f"status {status}, stderr {err!r}, " + first_difference(crlf_to_lf(out), nat_out))
    # PowerShell 5's ">" writes UTF-16 LE: refused before the port is touched.
    script = win / "u.txt"
    script.write_bytes("5\r\n1\r\n255\r\n200\r\n".encode("utf-16"))
    log = win / "utf16.log"
    status, out, err = run_from_file(["wine", str(win / "lc75824-test.exe")], script,
                                     env={"VCHIP_LOG": win_path(log)})
    suite.check("a UTF-16 script is refused with a message, nothing sent",
                status == 1 and out == b"" and b"UTF-16 (little-endian" in err
                and b"save the script as ANSI or UTF-8" in err
                and not data_writes(log),
                f"status {status}, stdout {out[:60]!r}, stderr {err!r}")


# -- Ctrl+C at the console ----------------------------------------------------------------

# How the tool's output may end after Ctrl+C: with a transfer's last line change (CE low), or
# with a prompt that was already on its way out when the event came.
ENDS_AFTER_CTRL_C = (b"0 ", b"1 ", MENU_END, b"(0..7)\r\n ", b"(0..255) \r\n ")


def console_ctrl_c(suite):
    """Ctrl+C in the middle of a long script: the transfer under way is finished, the port
    library released (its files complete), then STATUS_CONTROL_C_EXIT. The event is generated
    for real at a console of the fixture's own. Wine 8 refuses to generate CTRL_BREAK_EVENT
    (error 6) and has no window to close, so Ctrl+Break and closing the window, which take the
    same way through the tool's handler, are not run here."""
    win = suite.folder("ctrl-c", suite.exe, suite.dll)
    commands = 5000
    (win / "in.txt").write_bytes(b"5\r\n1\r\n255\r\n" * commands)
    transfers = win / "transfers.txt"
    code, out, err = run(["wine", str(suite.args.fixtures / "bin" / "console_event.exe"), "c",
                          win_path(win / "lc75824-test.exe"), win_path(win / "in.txt"),
                          win_path(win / "out.txt"), "100000"],
                         env={"VCHIP_TRANSFERS": win_path(transfers)})
    log = crlf_to_lf(read_or_none(transfers) or b"").decode(errors="replace").splitlines()
    summary = log[-1] if log else ""
    seen = sum(1 for line in log if line.startswith("transfer "))
    latched = sum(1 for line in log if line.startswith("transfer ") and line.endswith(": latched"))
    text = read_or_none(win / "out.txt") or b""
    suite.check("Ctrl+C ends with STATUS_CONTROL_C_EXIT", out.strip() == b"exit 0xc000013a",
                f"fixture said {out!r} {err!r}")
    suite.check("Ctrl+C stops the script early, after whole transfers, library released",
                summary.startswith("end after ") and "CE still high" not in summary
                and 1 < seen < commands + 1 and latched == seen
                and text.endswith(ENDS_AFTER_CTRL_C),
                f"{seen} transfers, {latched} latched, summary {summary!r}, "
                f"output ends {text[-20:]!r}")


# -- the virtual chip's settings and files with names outside the ANSI code page -------------

VIRTUAL_CHIP_NOTICE = b"inpout32: virtual chip: a simulated port and LC75824, no hardware is driven"
# A folder name with a character of the ANSI code page (1252 here) and two it lacks.
WIDE_FOLDER = "Banc \u00e9 \u03a9 \u4e2d"


def chip_outputs_in_wide_folder(suite):
    """Settings naming files in a folder outside the ANSI code page reach the files whole, and
    the outputs are byte for byte the native build's (binary files, LF line ends)."""
    session = (suite.args.sessions / "zone3_segment.in").read_bytes()
    nat = suite.args.work / "wide-native" / WIDE_FOLDER
    win = suite.args.work / "wide-windows" / WIDE_FOLDER
    nat.mkdir(parents=True)
    win.mkdir(parents=True)
    shutil.copy(suite.exe, win)
    shutil.copy(suite.dll, win)
    nat_status, _, nat_err = run([str(suite.native_exe)], session, env=chip_outputs(nat, str))
    win_status, _, win_err = run(["wine", str(win / "lc75824-test.exe")], session,
                                 env=chip_outputs(win, win_path))
    problems = []
    if (nat_status, win_status) != (0, 0):
        problems.append(f"exit status {win_status}, native {nat_status}")
    if nat_err != VIRTUAL_CHIP_NOTICE + b"\n" or win_err != VIRTUAL_CHIP_NOTICE + b"\r\n":
        problems.append(f"stderr {win_err!r}, native {nat_err!r}")
    for setting, file in CHIP_OUTPUTS.items():
        got, want = read_or_none(win / file), read_or_none(nat / file)
        if want is None or got != want:
            problems.append(f"{setting} ({file}) " +
                            ("missing" if got is None or want is None
                             else first_difference(got, want)))
    suite.check("chip outputs in a folder named outside the ANSI code page equal the native ones",
                not problems, "; ".join(problems))


def chip_message_in_code_page(suite):
    """A message naming such a file is in the code page (no console here: the ANSI one), each
    missing character as '?', nothing cut; the load is refused as on Linux."""
    tool = suite.args.work / "wide-message"
    tool.mkdir(parents=True)
    shutil.copy(suite.exe, tool)
    shutil.copy(suite.dll, tool)
    target = win_path(suite.args.work / WIDE_FOLDER / "missing" / "w.vcd")
    status, out, err = run(["wine", str(tool / "lc75824-test.exe")], b"200\n",
                           env={"VCHIP_VCD": target})
    want = (VIRTUAL_CHIP_NOTICE.decode() + "\r\n" +
            f"inpout32: cannot open {target} (VCHIP_VCD): No such file or directory\r\n"
            ).encode("cp1252", errors="replace")
    suite.check("a message naming a file outside the ANSI code page is shown in it, not cut",
                status == 255 and out == OPEN_FAILED and err == want,
                f"exit status {status}, stderr {err!r}, wanted {want!r}")


def chip_outputs_on_nul(suite):
    """NUL, the Windows null device, is written in place: never renamed over (which failed and
    refused the load), nothing made beside it in the current folder."""
    tool = suite.args.work / "chip-nul"
    tool.mkdir(parents=True)
    shutil.copy(suite.exe, tool)
    shutil.copy(suite.dll, tool)
    before = sorted(p.name for p in tool.iterdir())
    env = {setting: "NUL" for setting in CHIP_OUTPUTS}
    status, out, err = run(["wine", str(tool / "lc75824-test.exe")], b"5\n1\n255\n200\n",
                           cwd=tool, env=env)
    after = sorted(p.name for p in tool.iterdir())
    suite.check("every chip output on NUL: the session runs, nothing else is made",
                status == 0 and err == VIRTUAL_CHIP_NOTICE + b"\r\n" and after == before,
                f"exit status {status}, stderr {err!r}, folder {after}")


# -- one console write per entry ---------------------------------------------------------------

def writes_per_entry(suite):
    """Each entry read costs the tool one write of its standard output, as on Linux: the text
    since the last entry goes out in one piece. Counted with strace around Wine: the writes of
    the tool's standard output are those of the process and descriptor that wrote its first
    bytes (the start-up transfer's echo)."""
    if shutil.which("strace") is None:
        suite.check("one write per entry (strace missing: bash tools/setup.sh)", False)
        return
    win = suite.folder("writes", suite.exe, suite.dll)
    for session in ("fixed_ports", "zone3_segment"):
        script = (suite.args.sessions / f"{session}.in").read_bytes()
        entries = len(script.split())
        trace = win / f"{session}.strace"
        code, out, _ = run(["strace", "-f", "-qq", "-s", "16", "-e", "trace=write",
                            "-e", "signal=none", "-o", str(trace),
                            "wine", win_path(win / "lc75824-test.exe")], stdin=script)
        calls = re.findall(r'^(\d+) +write\((\d+), "(.*?)"', trace.read_text(errors="replace"),
                           re.M)
        first = next(((pid, fd) for pid, fd, text in calls if text.startswith("0 0 ")), None)
        writes = sum(1 for pid, fd, _ in calls if (pid, fd) == first)
        suite.check(f"{session}: one console write per entry", code == 0 and writes == entries,
                    f"status {code}, {writes} writes for {entries} entries")


def main():
    args = parse_args()
    # Some cases run in another current directory.
    for name in ("native", "windows", "fixtures", "sessions", "work"):
        setattr(args, name, getattr(args, name).resolve())
    shutil.rmtree(args.work, ignore_errors=True)
    args.work.mkdir(parents=True)
    suite = Suite(args)
    if args.windows_version is not None:
        ok, shown = set_windows_version(args.windows_version)
        suite.check(f"prefix set to {args.windows_version}", ok, f"ver says {shown!r}")
        print(f"-- {shown}{', 64-bit' if is_wow64() else ''}", flush=True)
    suite.sessions()
    suite.no_dll()
    suite.chip_refuses()
    suite.no_out32_released()
    suite.current_directory()
    suite.old_kernel()
    suite.system_folder()
    suite.non_ascii_folder()
    suite.manifest_read()
    suite.prompts()
    encodings(suite)
    console_ctrl_c(suite)
    chip_outputs_in_wide_folder(suite)
    chip_message_in_code_page(suite)
    chip_outputs_on_nul(suite)
    writes_per_entry(suite)
    if args.package is not None:
        suite.package()
    print(f"windows{' ' + args.windows_version if args.windows_version else ''}"
          f"{' (64-bit)' if is_wow64() else ''}: "
          f"{suite.passed} passed, {len(suite.failures)} failed", flush=True)
    return 1 if suite.failures else 0


if __name__ == "__main__":
    sys.exit(main())
