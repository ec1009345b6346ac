#!/usr/bin/python3
"""Checks the include order of the tree: no folder includes a higher one.

The layers, lowest first (folders on one line are side by side and do not
include each other):

    src/platform
    src/engine, src/params
    src/effect, src/controls
    src/editor
    include/ (the public C header)
    src/host
    apps/

A file may include its own folder and any folder below it. src/engine is
narrower still: of src/platform it may include only the helpers listed in
ENGINE_PLATFORM_HEADERS, so that it builds and is tested on its own.

Every `#include "..."` line of src/, apps/ and include/ is read; the path is
resolved against the including file's folder, then src/, include/ and the
product's folder in apps/. Paths that resolve to no file of the tree
(system headers written with quotes, generated files) are not the tree's
business and are skipped.

Usage: check_layers.py [--root DIR] [--exceptions FILE]

--exceptions FILE replaces the list of known exceptions below with the
lines of FILE, each "file|included path|reason" (blank lines and lines
starting with # are skipped). A known exception that no longer matches an
include line is reported too, so that the list shrinks as the tree is
mended. Exit status 0 when the order holds, 1 when it does not, 2 for a
usage error.
"""

import argparse
import os
import re
import sys

# (folder, rank): a folder may include only folders of a lower rank and its
# own.
LAYERS = {
    "src/platform": 0,
    "src/engine": 1,
    "src/params": 1,
    "src/effect": 2,
    "src/controls": 2,
    "src/editor": 3,
    "include": 4,
    "src/host": 5,
    "apps": 6,
}

# What src/engine may take from src/platform: the floating-point mask,
# Random, the diagnostic counters and the float-to-integer conversions
# (header only, no state).
ENGINE_PLATFORM_HEADERS = {
    "src/platform/fp_mask.h",
    "src/platform/random.h",
    "src/platform/diagnostics.h",
    "src/platform/float_convert.h",
}

# Known exceptions: (including file, included path as written, reason).
KNOWN_EXCEPTIONS = [
    ("src/effect/editor_link.h", "editor/parameter_view.h",
     "the editor's view and sink interfaces still live in src/editor"),
    ("src/effect/corvane.h", "host/plugin_base.h",
     "TCorvane derives from the plug-in base object, which lives in src/host"),
    ("src/effect/corvane.cpp", "host/registration.h",
     "the effect registers itself (RegisterCorvaneEffect) through src/host"),
]

INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")


def layer_of(path):
    """The layer folder of a tree-relative path, or None outside every layer."""
    parts = path.split("/")
    for depth in (2, 1):
        folder = "/".join(parts[:depth])
        if len(parts) > depth and folder in LAYERS:
            return folder
    return None


def resolve(root, including, written):
    """The tree-relative path an include line names, or None."""
    here = os.path.dirname(including)
    candidates = [os.path.join(here, written), os.path.join("src", written), os.path.join("include", written)]
    parts = including.split("/")
    if parts[0] == "apps" and len(parts) > 2:
        candidates.append(os.path.join("apps", parts[1], written))
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def fault(including, included):
    """Why `including` may not include `included`, or None when it may."""
    mine, theirs = layer_of(including), layer_of(included)
    if mine is None or theirs is None or mine == theirs:
        return None
    if mine == "src/engine" and theirs == "src/platform":
        if included in ENGINE_PLATFORM_HEADERS:
            return None
        allowed = ", ".join(sorted(h.rsplit("/", 1)[1] for h in ENGINE_PLATFORM_HEADERS))
        return f"src/engine may take only {allowed} from src/platform"
    if LAYERS[theirs] < LAYERS[mine]:
        return None
    if LAYERS[theirs] == LAYERS[mine]:
        return f"{mine} and {theirs} are side by side and may not include each other"
    return f"{mine} is below {theirs}"


def sources(root):
    for top in ("src", "apps", "include"):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def read_exceptions(path):
    exceptions = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = [field.strip() for field in line.split("|")]
            if len(fields) != 3 or not all(fields):
                raise ValueError(f"{path}:{number}: expected \"file|included path|reason\"")
            exceptions.append(tuple(fields))
    return exceptions


def check(root, exceptions):
    """The messages of every fault; empty when the order holds."""
    known = {(e[0], e[1]) for e in exceptions}
    used = set()
    messages = []
    for including in sources(root):
        with open(os.path.join(root, including), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE_LINE.match(line)
                if not match:
                    continue
                written = match.group(1)
                included = resolve(root, including, written)
                if included is None:
                    continue
                why = fault(including, included)
                if why is None:
                    continue
                if (including, written) in known:
                    used.add((including, written))
                    continue
                messages.append(f"{including}:{number}: includes \"{written}\" ({layer_of(including)} "
                                f"includes {layer_of(included)}): {why}")
    for including, written, reason in exceptions:
        if (including, written) not in used:
            messages.append(f"{including}: the known exception for \"{written}\" ({reason}) is no longer "
                            f"needed: remove it from the list")
    return messages


def main():
    parser = argparse.ArgumentParser(description="Checks that no folder of the tree includes a higher one.")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="the top of the tree (default: the tree this script is in)")
    parser.add_argument("--exceptions", help="a file of known exceptions replacing the built-in list")
    args = parser.parse_args()
    if not os.path.isdir(os.path.join(args.root, "src")):
        print(f"check_layers: {args.root} has no src folder", file=sys.stderr)
        return 2
    try:
        exceptions = read_exceptions(args.exceptions) if args.exceptions else KNOWN_EXCEPTIONS
    except (OSError, ValueError) as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 2
    messages = check(args.root, exceptions)
    for message in messages:
        print(message, file=sys.stderr)
    if messages:
        print(f"check_layers: {len(messages)} include(s) against the layer order "
              "(platform, engine / params, effect / controls, editor, host, apps)", file=sys.stderr)
        return 1
    print(f"check_layers: the include order holds ({len(exceptions)} known exception(s))")
    return 0


if __name__ == "__main__":
    sys.exit(main())
