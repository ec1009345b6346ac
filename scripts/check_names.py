#!/usr/bin/python3
"""Checks the names of classes and structs against the tree's convention.

Two regions, two rules:

    src/                          the library: every class and struct name
                                  carries the T prefix (TCorvane, TState),
                                  nested and file-local ones too; the
                                  engine's helpers the design names with a
                                  lower-case t (LOWER_T_NAMES) keep it
    apps/ tests/ bench/ fuzz/     everything built on the library: plain
    tools/                        PascalCase (HostWindow, Probe), never T
                                  followed by a capital, so that a T name
                                  there is always the library's

Only definitions count: `class Name {`, `struct Name : Base {`,
`struct Outer::Name {` (the last part is the name). Forward declarations,
elaborated types (`struct stat st;`), template parameters (`class T`),
specialisations (`struct hash<X> {`) and enums (`enum class`) are not
definitions of a class of the tree and are skipped, as are comments and
string literals. The public C header (include/) has its own names and is
not read.

Usage: check_names.py [--root DIR]

Exit status 0 when every name follows its region's rule, 1 when one does
not (each is reported as file:line with the rule), 2 for a usage error.
"""

import argparse
import os
import re
import sys

LIBRARY = ("src",)
OUTSIDE = ("apps", "tests", "bench", "fuzz", "tools")

# The names the design gives the engine's helper classes, lower-case t.
LOWER_T_NAMES = {"tSmartBuffer", "tBufferCalculator"}

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")

# `class` or `struct`, optional attributes, a possibly qualified name, an
# optional `final`, then what makes it a definition: a body or a base list.
DEFINITION = re.compile(
    r"\b(class|struct)\s+"
    r"(?:(?:\[\[[^\]]*\]\]|alignas\s*\([^)]*\))\s*)*"
    r"((?:[A-Za-z_]\w*\s*::\s*)*([A-Za-z_]\w*))\s*"
    r"(?:final\s*)?"
    r"(\{|:(?!:))")
ENUM_BEFORE = re.compile(r"\benum\s*$")

LIBRARY_RULE = ("a class of the library (src/) takes the T prefix; only the names the design "
                "gives (" + ", ".join(sorted(LOWER_T_NAMES)) + ") keep a lower-case t")
OUTSIDE_RULE = ("a class outside the library (apps/, tests/, bench/, fuzz/, tools/) has a plain "
                "name: a T prefix there would pass it off as one of the library's")


def raw_string_prefix(text, i):
    """Whether the R at `i` starts a raw string literal (alone or after u8, u,
    U or L) rather than ending an identifier."""
    start = i
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] == "_"):
        start -= 1
    return text[start:i] in ("", "u8", "u", "U", "L")


def blank_comments_and_strings(text):
    """`text` with comments and the contents of literals turned into spaces
    (newlines kept), so that offsets and line numbers still match."""
    out = []
    i, n = 0, len(text)

    def blank(s):
        return "".join(c if c == "\n" else " " for c in s)

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(blank(text[i:end]))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(blank(text[i:end]))
            i = end
        elif text.startswith('R"', i) and raw_string_prefix(text, i):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren] if open_paren >= 0 else ""
            end = text.find(")" + delimiter + '"', open_paren) if open_paren >= 0 else -1
            end = n if end < 0 else end + len(delimiter) + 2
            out.append(blank(text[i:end]))
            i = end
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            end = min(j + 1, n)
            out.append(blank(text[i:end]))
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def definitions(text):
    """(line, keyword, name) of every class or struct defined in `text`."""
    code = blank_comments_and_strings(text)
    for match in DEFINITION.finditer(code):
        if ENUM_BEFORE.search(code[max(0, match.start() - 16):match.start()]):
            continue
        line = code.count("\n", 0, match.start()) + 1
        yield line, match.group(1), match.group(3)


def fault(region, name):
    """Why `name` breaks its region's rule, or None when it follows it."""
    if region in LIBRARY:
        if re.match(r"T[A-Z0-9]", name) or name in LOWER_T_NAMES:
            return None
        return f"{LIBRARY_RULE}; call it T{name[0].upper()}{name[1:]}"
    if re.match(r"T[A-Z]", name):
        return f"{OUTSIDE_RULE}; call it {name[1:]} or another plain name"
    return None


def sources(root):
    for top in LIBRARY + OUTSIDE:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.relpath(os.path.join(folder, name), root)
                    yield top, path.replace(os.sep, "/")


def check(root):
    """(messages of every fault, number of definitions read)."""
    messages = []
    count = 0
    for region, path in sources(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for line, keyword, name in definitions(text):
            count += 1
            why = fault(region, name)
            if why is not None:
                messages.append(f"{path}:{line}: {keyword} \"{name}\": {why}")
    return messages, count


def main():
    parser = argparse.ArgumentParser(
        description="Checks class and struct names against the tree's convention.")
    parser.add_argument("--root",
                        default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="the top of the tree (default: the tree this script is in)")
    args = parser.parse_args()
    if not os.path.isdir(os.path.join(args.root, "src")):
        print(f"check_names: {args.root} has no src folder", file=sys.stderr)
        return 2
    messages, count = check(args.root)
    for message in messages:
        print(message, file=sys.stderr)
    if messages:
        print(f"check_names: {len(messages)} class name(s) against the convention "
              "(T prefix in src/, plain names in apps/, tests/, bench/, fuzz/, tools/)",
              file=sys.stderr)
        return 1
    print(f"check_names: all {count} class and struct names follow the convention")
    return 0


if __name__ == "__main__":
    sys.exit(main())
