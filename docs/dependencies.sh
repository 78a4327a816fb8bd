#!/usr/bin/env bash
# Prints the dependencies between the program's libraries as CMake records them
# (cmake --graphviz), in layers from the top down, and checks them: no cycle, and each library
# depends only on libraries below it. Ends with status 1 when there is a cycle.
#   docs/dependencies.sh [SOURCE_DIR]
set -euo pipefail
source_dir=$(realpath "${1:-$(dirname "$0")/..}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/CMakeGraphVizOptions.cmake" <<'OPTIONS'
set(GRAPHVIZ_EXECUTABLES OFF)
set(GRAPHVIZ_EXTERNAL_LIBS OFF)
set(GRAPHVIZ_GENERATE_PER_TARGET OFF)
set(GRAPHVIZ_GENERATE_DEPENDERS OFF)
set(GRAPHVIZ_IGNORE_TARGETS "bench_.*")
OPTIONS
cmake -S "$source_dir" -B "$work" --graphviz="$work/graph.dot" >/dev/null

python3 - "$work/graph.dot" <<'PYTHON'
import re, sys

text = open(sys.argv[1]).read()
names = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
edges = {name: set() for name in names.values()}
for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
    edges[names[a]].add(names[b])

# Layers from the bottom: a library sits one above the highest library it depends on.
layer, visiting = {}, set()
def place(name, path):
    if name in layer:
        return layer[name]
    if name in visiting:
        cycle = path[path.index(name):] + [name]
        print("cycle: " + " -> ".join(cycle))
        sys.exit(1)
    visiting.add(name)
    layer[name] = 1 + max((place(d, path + [name]) for d in edges[name]), default=-1)
    visiting.discard(name)
    return layer[name]
for name in sorted(edges):
    place(name, [])

order = sorted(edges, key=lambda n: (-layer[n], n))
print("from the top down (each depends only on libraries further right):")
print("  " + " -> ".join(order))
print("layers (a library sits one above the highest it depends on):")
for level in range(max(layer.values()), -1, -1):
    print(f"  {level}: " + "  ".join(n for n in order if layer[n] == level))
print("direct dependencies:")
for name in order:
    print(f"  {name:10} -> {', '.join(sorted(edges[name], key=order.index)) or '(none of ours)'}")
print("no cycle")
PYTHON
