#!/usr/bin/env python3
"""Fails when the headers of src/ include each other in a cycle between folders.

Reads the #include "folder/file.h" lines of every src/*/*.h, builds the graph of which folder's
headers include which other folder's, and prints each strongly connected group of more than one
folder, with one include line that closes it. The allowed order of folders is written in
docs/ARCHITECTURE.md; an include from a folder to one listed after it is reported too.
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
src = root / "src"
doc = root / "docs" / "ARCHITECTURE.md"
# The order is the one line of the document that starts "Header order, lowest first:", its
# folders in backquotes; a folder's headers may include those of the folders before it.
order = []
for line in doc.read_text().splitlines():
    if line.startswith("Header order, lowest first:"):
        order = re.findall(r"`([^`]+)`", line)
if not order:
    sys.exit(f"no header order in {doc.relative_to(root)}")
rank = {f: i for i, f in enumerate(order)}
inc = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"')

edges = {}  # (from folder, to folder) -> first "file:line" seen
for h in sorted(src.glob("*/*.h")):
    folder = h.parent.name
    for n, line in enumerate(h.read_text(errors="replace").splitlines(), 1):
        m = inc.match(line)
        if m and m.group(1) != folder and (src / m.group(1)).is_dir():
            edges.setdefault((folder, m.group(1)), f"{h.relative_to(root)}:{n}")

folders = sorted({f for e in edges for f in e})
graph = {f: sorted({b for (a, b) in edges if a == f}) for f in folders}

# Tarjan's strongly connected components.
index, low, stack, on, groups = {}, {}, [], set(), []
def visit(v):
    index[v] = low[v] = len(index)
    stack.append(v); on.add(v)
    for w in graph[v]:
        if w not in index:
            visit(w); low[v] = min(low[v], low[w])
        elif w in on:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        g = []
        while True:
            w = stack.pop(); on.discard(w); g.append(w)
            if w == v: break
        if len(g) > 1: groups.append(sorted(g))
sys.setrecursionlimit(10000)
for f in folders:
    if f not in index: visit(f)

for g in groups:
    print("header cycle between folders: " + ", ".join(g))
    for (a, b), where in sorted(edges.items()):
        if a in g and b in g:
            print(f"  {a} -> {b}  ({where})")
bad = False
for f in sorted(p.name for p in src.iterdir() if p.is_dir()):
    if f not in rank:
        print(f"src/{f}/ is missing from the header order in {doc.relative_to(root)}")
        bad = True
for (a, b), where in sorted(edges.items()):
    if a in rank and b in rank and rank[b] > rank[a]:
        print(f"include against the header order: {a} -> {b}  ({where})")
        bad = True
sys.exit(1 if groups or bad else 0)
