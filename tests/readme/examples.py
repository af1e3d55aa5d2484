#!/usr/bin/env python3
"""Runs the README's marked examples and compares their output with the lines shown.

An example is a fenced code block right after a line `<!-- readme-example -->`. In it, a line
starting with `$ ` is a command (a line ending in a backslash goes on on the next line), and the
lines after it, up to the next command, are what it prints (standard output and standard error
together; trailing blanks are not compared, since the README leaves them out). A command with no
lines after it is only checked to succeed. The commands run in the README's order, as a reader
would type them, from the top of one scratch tree whose `build` is the build tree under test.

Usage: examples.py README SOURCE_DIR BUILD_DIR WORK_DIR
"""
import difflib
import os
import shutil
import subprocess
import sys

MARKER = "<!-- readme-example -->"


def examples(lines):
    """Yields (line number, [(command, expected lines)]) for every marked block."""
    i = 0
    while i < len(lines):
        if lines[i].strip() != MARKER:
            i += 1
            continue
        start = i + 1
        i += 1
        while i < len(lines) and not lines[i].strip():
            i += 1
        if i >= len(lines) or not lines[i].startswith("```"):
            raise SystemExit(f"README line {start}: {MARKER} not followed by a code block")
        i += 1
        body = []
        while i < len(lines) and not lines[i].startswith("```"):
            body.append(lines[i])
            i += 1
        steps = []
        j = 0
        while j < len(body):
            if not body[j].startswith("$ "):
                raise SystemExit(f"README line {start}: text before the first command: {body[j]}")
            command = body[j][2:]
            while command.endswith("\\") and j + 1 < len(body):
                j += 1
                command += "\n" + body[j]  # bash itself joins the lines
            j += 1
            expected = []
            while j < len(body) and not body[j].startswith("$ "):
                expected.append(body[j])
                j += 1
            steps.append((command, expected))
        yield start, steps


def normal(lines):
    lines = [line.rstrip() for line in lines]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def text_of(output):
    # The tool's texts are single-byte (é is 0xE9); the README is UTF-8.
    try:
        return output.decode("utf-8")
    except UnicodeDecodeError:
        return output.decode("latin-1")


def scratch_tree(source_dir, build_dir, work):
    shutil.rmtree(work, ignore_errors=True)
    tree = os.path.join(work, "tree")
    os.makedirs(tree)
    for name in os.listdir(source_dir):
        if name.startswith("build") or name in ("out", ".git"):
            continue
        os.symlink(os.path.join(source_dir, name), os.path.join(tree, name))
    os.symlink(build_dir, os.path.join(tree, "build"))
    return tree


def main():
    readme, source_dir, build_dir, work = sys.argv[1:5]
    with open(readme, encoding="utf-8") as f:
        lines = f.read().splitlines()
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("VCHIP_") and k not in ("LD_LIBRARY_PATH", "LC75824_PARPORT")}
    env["LC_ALL"] = "C"
    failures = 0
    count = 0
    tree = scratch_tree(source_dir, build_dir, work)
    for start, steps in examples(lines):
        for command, expected in steps:
            count += 1
            run = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=tree, env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=120)
            got = normal(text_of(run.stdout).splitlines())
            if run.returncode != 0:
                failures += 1
                print(f"FAIL (README line {start}): exit status {run.returncode}: $ {command}")
                print("\n".join(got[:20]))
            elif expected and got != normal(expected):
                failures += 1
                print(f"FAIL (README line {start}): output differs: $ {command}")
                sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(
                    normal(expected), got, "README", "output", lineterm=""))
    if count == 0:
        print(f"FAIL: no {MARKER} blocks in {readme}")
        return 1
    print(f"{count} README commands run, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
