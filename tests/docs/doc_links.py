#!/usr/bin/env python3
"""Checks the relative links of the documentation.

Every inline link or image, [text](target) or ![alt](target), and every
reference definition, [name]: target, outside fenced blocks and inline code
of the given Markdown files must point at a file or folder that exists,
relative to the file that holds the link. A link with "#anchor", into a
Markdown file or into the same file, must name one of that file's headings
as GitHub makes its anchors: lower case, punctuation but "-" and "_"
dropped, each blank a "-", a repeated heading "-1", "-2", ... Links with a
scheme (https:, mailto:) are not followed.

  doc_links.py FILE...     FILE may be a glob pattern relative to the top
                           of the repository ('docs/*.md'); exit 1 when a
                           link is broken
"""
import glob
import os
import re
import sys
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

INLINE = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^[ ]{0,3}\[[^\]\n]+\]:[ \t]*<?([^\s>]+)>?", re.M)
FENCE = re.compile(r"^\s{0,3}(```|~~~)")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")


def prose(text):
    """The text with fenced blocks blanked and inline code removed; the line
    numbers stay (a link's text may run over several lines)."""
    fence = None
    lines = []
    for line in text.split("\n"):
        m = FENCE.match(line)
        if m:
            if fence is None:
                fence = m.group(1)
            elif m.group(1) == fence:
                fence = None
            lines.append("")
        elif fence is None:
            lines.append(re.sub(r"`+[^`]*`+", "", line))
        else:
            lines.append("")
    return "\n".join(lines)


def slug(heading):
    """GitHub's anchor for a heading's text."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link keeps its text
    text = text.lower()
    kept = []
    for ch in text:
        if ch in " -_" or unicodedata.category(ch)[0] in "LNM":
            kept.append("-" if ch == " " else ch)
    return "".join(kept)


def anchors(path, cache={}):
    if path not in cache:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        seen, found = {}, set()
        fence = None
        for line in text.split("\n"):
            m = FENCE.match(line)
            if m:
                fence = m.group(1) if fence is None else (None if m.group(1) == fence else fence)
                continue
            h = HEADING.match(line) if fence is None else None
            if not h:
                continue
            base = slug(h.group(2))
            n = seen.get(base, 0)
            seen[base] = n + 1
            found.add(base if n == 0 else f"{base}-{n}")
        cache[path] = found
    return cache[path]


def check(name):
    """The broken links of one file, as messages."""
    path = os.path.join(ROOT, name)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    broken = []
    body = prose(text)
    targets = [(m.start(), m.group(1)) for m in INLINE.finditer(body)]
    targets += [(m.start(), m.group(1)) for m in REFERENCE.finditer(body)]
    for start, target in sorted(targets):
        if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target):
            continue
        number = body.count("\n", 0, start) + 1
        file_part, _, anchor = target.partition("#")
        linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
        where = f"{name}:{number}: {target}"
        if not os.path.exists(linked):
            broken.append(f"{where}: no such file")
        elif anchor and linked.endswith(".md") and anchor not in anchors(linked):
            broken.append(f"{where}: no heading with this anchor in {os.path.relpath(linked, ROOT)}")
    return broken


def main(argv):
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    files = []
    for pattern in argv:
        matches = sorted(os.path.relpath(m, ROOT) for m in glob.glob(os.path.join(ROOT, pattern)))
        if not matches:
            print(f"{pattern}: no such file", file=sys.stderr)
            return 2
        files += [m for m in matches if m not in files]
    broken = [message for name in files for message in check(name)]
    for message in broken:
        print(message)
    print(f"{len(files)} files, {len(broken)} broken links")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
