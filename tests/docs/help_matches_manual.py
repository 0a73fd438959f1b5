#!/usr/bin/env python3
"""Checks that kestrano-batch --help and its manual page name the same options.

--help is made from the program's option table, so it lists what the
program takes; the manual page is written by hand. Checked:

- every option --help lists has an entry under OPTIONS in the manual page,
  and every entry there is an option --help lists;
- each option's value name is the same in both (--area W,S,E,N, a flag
  none), so the two never describe one option with different arguments;
- every option the manual page names anywhere (DESCRIPTION, WARNINGS,
  EXAMPLES, ...) is an option of the program, so a renamed or removed
  option does not live on in the prose.

  help_matches_manual.py KESTRANO_BATCH MANUAL_PAGE.scd
"""
import re
import subprocess
import sys

# Words of the manual page that look like options and are not the program's:
# the form of every option (--name=VALUE) and an option of projsync(1).
NOT_OURS = {"--name", "--file"}


def parse_synopsis(synopsis):
    """{option: value name} of a synopsis such as
    '--dx TEXT, --dy TEXT' or '--from CRS --to CRS'."""
    options = {}
    current = None
    for word in synopsis.replace(", ", " , ").split():
        if word.startswith("--"):
            current = word
            options[current] = []
        elif word == ",":
            current = None
        elif current is not None:
            options[current].append(word)
    return {name: " ".join(value) for name, value in options.items()}


def help_options(program):
    text = subprocess.run([program, "--help"], stdout=subprocess.PIPE, check=True,
                          env={"LC_ALL": "C"}).stdout.decode("utf-8")
    options = {}
    for line in text.split("\n"):
        # An option's line starts in column 3; its synopsis ends at two blanks.
        if re.match(r"^  --", line):
            options.update(parse_synopsis(re.split(r" {2,}", line.strip())[0]))
    return options


def unmark(scd):
    """scdoc text without its bold and underline marks and escapes."""
    text = re.sub(r"(?<!\\)[*_]", "", scd)
    return re.sub(r"\\(.)", r"\1", text)


def manual_options(page):
    """{option: value name} of the entries under OPTIONS, and every option
    named anywhere in the page."""
    with open(page, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = lines.index("# OPTIONS")
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith("# "))
    entries = {}
    for line, after in zip(lines[start + 1:end], lines[start + 2:end + 1]):
        # An entry's term starts in the first column with the option in bold,
        # and its description follows, indented by a tab.
        if line.startswith("*--") and after.startswith("\t"):
            entries.update(parse_synopsis(unmark(line)))
    named = set()
    for line in lines:
        named.update(re.findall(r"(?<![\w-])--[a-z0-9][a-z0-9-]*", unmark(line)))
    return entries, named


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    helped = help_options(argv[0])
    entries, named = manual_options(argv[1])
    faults = []
    if not helped:
        faults.append("--help lists no options")
    for option in sorted(helped.keys() - entries.keys()):
        faults.append(f"{option}: in --help, without an entry under OPTIONS in the manual page")
    for option in sorted(entries.keys() - helped.keys()):
        faults.append(f"{option}: an entry under OPTIONS in the manual page, not in --help")
    for option in sorted(helped.keys() & entries.keys()):
        if helped[option] != entries[option]:
            faults.append(f"{option}: its value is '{helped[option]}' in --help, "
                          f"'{entries[option]}' in the manual page")
    for option in sorted(named - helped.keys() - NOT_OURS):
        faults.append(f"{option}: named in the manual page, not an option of the program")
    for fault in faults:
        print(fault)
    print(f"{len(helped)} options in --help, {len(entries)} entries in the manual page, "
          f"{len(faults)} disagreements")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
