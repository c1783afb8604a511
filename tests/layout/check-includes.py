#!/usr/bin/env python3
"""Checks the program's layers from its #include lines.

- app/ may include platform/ and core/, platform/ only core/, core/ neither
  and no Qt header.
- A header of core/ is included with its folder ("deep/DeepView.h"), and a
  room of core/ includes only itself and the rooms before it in ROOMS.
- No two files of the tree include each other, directly or through others,
  and no two units (a header with its source) need each other.

Usage: check-includes.py [SOURCE_ROOT]; exits 1 and lists every breach.
"""
import os
import re
import sys

# core/'s rooms, lowest first: each may use those before it.
ROOMS = ["base", "numeric", "text", "colour", "kernel", "deep", "view", "files", "engine"]
LAYERS = {"core": {"core"}, "platform": {"platform", "core"}, "app": {"app", "platform", "core"}}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def sources(root):
    for layer in LAYERS:
        for folder, _, names in os.walk(os.path.join(root, layer)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(folder, name), root)


def circles(nodes, graph, what):
    """One breach for each back edge a depth-first search from every node finds."""
    found, state = [], {}
    for start in nodes:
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
                found.append(f"{what}: " + " -> ".join(path[path.index(child):] + [child]))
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
    # Include circles, first between files, then between units: a unit is
    # a header and its source (deep/DeepView.h and .cpp), so that a source
    # that includes a header which needs the source's own header back is a
    # circle too, though no file includes itself.
    breaches += circles(files, graph, "include circle")
    unit = lambda f: os.path.splitext(f)[0]
    unit_graph = {}
    for f in files:
        unit_graph.setdefault(unit(f), set()).update(unit(t) for t in graph[f] if unit(t) != unit(f))
    breaches += circles(sorted(unit_graph), {u: sorted(ts) for u, ts in unit_graph.items()}, "unit circle")
    for b in breaches:
        print(b)
    print(f"{len(files)} files, {sum(map(len, graph.values()))} includes, {len(breaches)} breaches")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
