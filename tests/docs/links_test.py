#!/usr/bin/python3
"""The README and the manual in docs/ hold together: every relative link
names a file that exists and, with a #fragment, a heading of that file,
and every page of the manual can be reached from the README.

    links_test.py SOURCE_DIR
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1]).resolve()
pages = [root / "README.md", root / "tests" / "README.md"] + sorted((root / "docs").glob("*.md"))
link = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)", re.S)


def slug(heading):
    # Headings' anchors as the usual Markdown renderers make them: lower
    # case, punctuation dropped, spaces to hyphens.
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def prose(path):
    # The text outside fenced code blocks, where links and headings live.
    out, fenced = [], False
    for line in path.read_text(encoding="utf-8").split("\n"):
        if line.startswith("```"):
            fenced = not fenced
            continue
        out.append("" if fenced else line)
    return "\n".join(out)


def anchors(path):
    found = set()
    for line in prose(path).split("\n"):
        m = re.match(r"#{1,6} (.*)", line)
        if m:
            found.add(slug(m.group(1)))
    return found


faults = []
reached = {root / "README.md"}
links = {}
for page in pages:
    targets = []
    for m in link.finditer(prose(page)):
        target = m.group(1)
        if re.match(r"[a-z]+:", target):
            continue
        name, _, fragment = target.partition("#")
        dest = (page.parent / name).resolve() if name else page
        if not dest.exists():
            faults.append(f"{page.relative_to(root)}: {target}: no such file")
            continue
        if fragment and dest.suffix == ".md" and fragment not in anchors(dest):
            faults.append(f"{page.relative_to(root)}: {target}: no such heading")
        targets.append(dest)
    links[page] = targets

# Everything the README leads to, page by page.
todo = [root / "README.md"]
while todo:
    for dest in links.get(todo.pop(), []):
        if dest not in reached:
            reached.add(dest)
            todo.append(dest)
for page in pages:
    if page not in reached:
        faults.append(f"{page.relative_to(root)}: not reachable from the README")

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
