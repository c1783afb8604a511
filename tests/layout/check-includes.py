#!/usr/bin/env python3
"""Checks the program's layers from its #include lines.

- app/ may include platform/ and core/, platform/ only core/, core/ neither
  and no Qt header.
- A header of core/ is included with its folder ("deep/DeepView.h"), and a
  room of core/ includes only itself and the rooms before it in ROOMS.
- No two files of the tree include each other, directly or through others.
- Nor do two units of app/ (a header with its source, MainWindow.h with
  MainWindow.cpp): a piece of the window that needs the window's insides
  is to be given what it needs instead. UNIT_CIRCLES_LEFT names the one
  circle still there.

Usage: check-includes.py [SOURCE_ROOT]; exits 1 and lists every breach.
"""
import os
import re
import sys

# core/'s rooms, lowest first: each may use those before it.
ROOMS = ["base", "numeric", "text", "colour", "kernel", "deep", "view", "files", "engine"]
LAYERS = {"core": {"core"}, "platform": {"platform", "core"}, "app": {"app", "platform", "core"}}
# The render pipeline still works on the window it draws for.
UNIT_CIRCLES_LEFT = [{"app/MainWindow", "app/RenderPipeline"}]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def sources(root):
    for layer in LAYERS:
        for folder, _, names in os.walk(os.path.join(root, layer)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(folder, name), root)


def unit_of(f):
    return os.path.splitext(f)[0]


def circles(graph):
    """The circles a depth-first search from every node meets, each as a path
    that ends where it began."""
    found = []
    state = {}
    for start in sorted(graph):
        if state.get(start):
            continue
        stack = [(start, iter(graph[start]))]
        path = [start]
        state[start] = 1
        while stack:
            node, children = stack[-1]
            child = next(children, None)
            if child is None:
                state[node] = 2
                stack.pop()
                path.pop()
            elif state.get(child) == 1:
                found.append(path[path.index(child):] + [child])
            elif not state.get(child):
                state[child] = 1
                stack.append((child, iter(graph[child])))
                path.append(child)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    files = sorted(sources(root))
    # Where each quoted include resolves: core headers by their path below
    # core/, the others by their name within their layer's folder.
    core_headers = {f[len("core/"):]: f for f in files if f.startswith("core/") and f.endswith(".h")}
    by_name = {}
    for f in files:
        if not f.startswith("core/"):
            by_name.setdefault(os.path.basename(f), []).append(f)
    breaches = []
    graph = {}
    for f in files:
        layer = f.split("/")[0]
        text = open(os.path.join(root, f), encoding="utf-8").read()
        graph[f] = []
        for kind, name in INCLUDE.findall(text):
            if kind == "<":
                if layer == "core" and re.match(r"Q[A-Za-z]*$|Qt", name.split("/")[0]):
                    breaches.append(f"{f}: core includes the toolkit's <{name}>")
                continue
            if name in core_headers:
                target = core_headers[name]
            elif name in by_name:
                own = [t for t in by_name[name] if t.split("/")[0] == layer]
                target = own[0] if own else by_name[name][0]
            elif os.path.basename(name) in {os.path.basename(h) for h in core_headers}:
                breaches.append(f'{f}: "{name}" names a header of core/ without its folder')
                continue
            else:
                continue  # generated (ui_*.h, moc) or outside the layers
            graph[f].append(target)
            to_layer = target.split("/")[0]
            if to_layer not in LAYERS[layer]:
                breaches.append(f'{f}: {layer}/ includes {to_layer}/ ("{name}")')
            if layer == "core" and to_layer == "core":
                room, to_room = f.split("/")[1], target.split("/")[1]
                if room in ROOMS and to_room in ROOMS and ROOMS.index(to_room) > ROOMS.index(room):
                    breaches.append(f'{f}: core/{room}/ includes core/{to_room}/, a room above it ("{name}")')
    breaches += ["include circle: " + " -> ".join(c) for c in circles(graph)]
    unit_graph = {}
    for f, targets in graph.items():
        if f.startswith("app/"):
            unit = unit_of(f)
            unit_graph.setdefault(unit, [])
            unit_graph[unit] += [unit_of(t) for t in targets if t.startswith("app/") and unit_of(t) != unit]
    for circle in circles(unit_graph):
        if set(circle) not in UNIT_CIRCLES_LEFT:
            breaches.append("include circle of units: " + " -> ".join(circle))
    for b in breaches:
        print(b)
    print(f"{len(files)} files, {sum(map(len, graph.values()))} includes, {len(breaches)} breaches")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
