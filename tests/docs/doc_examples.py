#!/usr/bin/env python3
"""Runs the commands shown in the documentation and compares what they print.

What is run: a shown command is a line starting with "$ " inside a fenced
block (```) of a Markdown file; a line ending in "\\" or "|" continues it.
What follows, up to the next "$ " line or the end of the block, is its
output, as it came. Commands run with bash from the top of the repository,
with the built programs first on PATH and the C locale (a command that
wants another sets its own), so the documentation shows what a user at that
place would see.

What is not run: every other line of a fenced block, and inline code. The
documentation writes without the "$ " prompt the commands a test must not
run: those that take minutes (./scripts/test.sh, the benchmarks, a run
over every operation of the registry), that change the machine (installing
packages, the package itself) or that start the window; and file contents,
synopses and other text that is not a command.

A FILE may be a glob pattern relative to the top of the repository
('docs/*.md'), so that a new page is covered as soon as it is written; a
pattern that matches nothing is an error.

  doc_examples.py BUILD_DIR FILE...           check: print each difference, exit 1
  doc_examples.py --update BUILD_DIR FILE...  write the outputs into the files
"""
import difflib
import glob
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def examples(lines):
    """(first line, end line, command, output lines) of each shown command."""
    found = []
    in_block = False
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            in_block = not in_block
            i += 1
            continue
        if in_block and line.startswith("$ "):
            start = i
            command = line[2:]
            while command.rstrip().endswith(("\\", "|")) and i + 1 < len(lines):
                i += 1
                command += "\n" + lines[i]
            i += 1
            out_start = i
            while i < len(lines) and not lines[i].startswith("$ ") and not lines[i].startswith("```"):
                i += 1
            found.append((start, out_start, i, command, lines[out_start:i]))
            continue
        i += 1
    return found


def run(command, build):
    env = dict(os.environ)
    env["PATH"] = os.path.join(build, "batch") + os.pathsep + env.get("PATH", "")
    env["LC_ALL"] = "C.UTF-8"
    env.pop("LANG", None)
    result = subprocess.run(["bash", "-c", command], cwd=ROOT, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    text = result.stdout.decode("utf-8", "surrogateescape")
    if result.stderr:
        # Nothing a shown command writes may go unseen: its own redirection
        # decides what is shown.
        text += result.stderr.decode("utf-8", "surrogateescape")
    return text.splitlines()


def main(argv):
    update = argv[:1] == ["--update"]
    if update:
        argv = argv[1:]
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(argv[0])
    files = []
    for pattern in argv[1:]:
        matches = sorted(os.path.relpath(m, ROOT) for m in glob.glob(os.path.join(ROOT, pattern)))
        if not matches:
            print(f"{pattern}: no such file", file=sys.stderr)
            return 2
        files += [m for m in matches if m not in files]
    failures = 0
    count = 0
    for name in files:
        path = os.path.join(ROOT, name)
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        changed = False
        for start, out_start, end, command, shown in reversed(examples(lines)):
            count += 1
            got = run(command, build)
            if got == shown:
                continue
            if update:
                lines[out_start:end] = got
                changed = True
                continue
            failures += 1
            print(f"{name}:{start + 1}: $ {command}")
            for d in difflib.unified_diff(shown, got, "shown", "now", lineterm="", n=1):
                print("    " + d)
        if changed:
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
    print(f"{count - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
