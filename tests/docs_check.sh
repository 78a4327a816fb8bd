#!/usr/bin/env bash
# The names the documents give, checked against the tree: in docs/ARCHITECTURE.md, HACKING.md and
# each folder's README.md, every code span (`...`, outside fenced blocks) that
#  - looks like a file or folder path (it holds a slash or ends in a file extension) names a file
#    or folder of the tree: by its path from the project root or from the document's folder, or,
#    for a shortened path (window/window_events.cpp, mesa_gl_frame.cpp), as the end of one;
#  - looks like a name of the code (an identifier, maybe qualified, maybe with its call's
#    parentheses) names a word of the sources; qualified by host::, process:: or pc::, a word of
#    that namespace's folder (host/, process/, pc/); qualified by a class, both words.
# A span ".cpp" after "name.h" is name.cpp. The targets a CMake function makes for each display
# (host_NAME_code, ripplex_NAME_module, ...) count where host/display/NAME/ is a folder. Spans with
# placeholders (NAME, N, NNNN, $var, *, <...>) or blanks, paths outside the tree (/proc/...), the
# build's own outputs (build*/, *.so, ripplex-modules/) and the machine's tools (duplicates) are
# not checked. Prints each name not found
# and ends with status 1 when there is one.
#   tests/docs_check.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

python3 - <<'PYTHON'
import os, re, sys

files, folders = set(), set()
for root, dirs, names in os.walk("."):
    dirs[:] = [d for d in dirs if not d.startswith((".git", "build"))]
    rel = os.path.relpath(root, ".")
    if rel != ".":
        folders.add(rel)
    for name in names:
        files.add(os.path.normpath(os.path.join(rel, name)))

SOURCE = re.compile(r"\.(cpp|h|sh|py|list|txt|in)$|(^|/)CMakeLists\.txt$|(^|/)run$")
words, namespace_words = set(), {"host": set(), "process": set(), "pc": set()}
for path in files:
    if not SOURCE.search(path) or path.startswith("tests/fuzz/corpus"):
        continue
    found = set(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", open(path, errors="replace").read()))
    words |= found
    top = path.split("/")[0]
    if top in namespace_words:
        namespace_words[top] |= found

documents = sorted(p for p in files if p in ("HACKING.md", "docs/ARCHITECTURE.md") or
                   (p.endswith("/README.md")))

EXTENSION = re.compile(r"\.(cpp|h|sh|py|md|txt|in|list|supp|desktop|png|svg|json)$")
PLACEHOLDER = re.compile(r"NAME|NNNN|\$|\*|<|>|\.\.\.|\bN\b|\{|\s")
DISPLAY_TARGET = re.compile(r"^(?:host|ripplex)_([a-z0-9]+)_(?:code|record|module)$")
TOOLS = {"duplicates"}
IDENTIFIER = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*)((?:::~?[A-Za-z_][A-Za-z0-9_]*)*)(\(.*\))?$")


def path_exists(span, folder):
    path = span.rstrip("/")
    wanted = folders if span.endswith("/") else files
    for candidate in (os.path.normpath(path), os.path.normpath(os.path.join(folder, path))):
        if candidate in wanted or candidate in files or candidate in folders:
            return True
    return any(p == path or p.endswith("/" + path) for p in wanted)


def name_exists(span):
    match = IDENTIFIER.match(span)
    parts = [match.group(1)] + [p.lstrip("~") for p in match.group(2).split("::") if p]
    display = DISPLAY_TARGET.match(span)
    if display and ("host/display/" + display.group(1)) in folders:
        return True
    if len(parts) > 1 and parts[0] in namespace_words:
        return all(p in namespace_words[parts[0]] for p in parts[1:])
    return all(p in words for p in parts)


breaches = 0
checked = 0
for document in documents:
    folder = os.path.dirname(document)
    fenced = False
    for number, line in enumerate(open(document), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        last_path = ""
        for span in re.findall(r"`([^`]+)`", line):
            span = span.strip()
            if re.fullmatch(r"\.[a-z]+", span) and last_path:
                span = re.sub(r"\.[a-z]+$", span, last_path)
            if PLACEHOLDER.search(span) or span.startswith(("/", "-", "#", "+", "build")):
                continue
            if span.endswith(".so") or span == "ripplex-modules/" or span in TOOLS:
                continue
            if "/" in span or EXTENSION.search(span):
                if "(" in span or "=" in span:
                    continue  # a call or a setting that holds a path, not a path
                checked += 1
                last_path = span
                if not path_exists(span, folder):
                    print(f"{document}:{number}: no file or folder `{span}` in the tree")
                    breaches += 1
            elif IDENTIFIER.match(span):
                checked += 1
                if not name_exists(span):
                    print(f"{document}:{number}: no name `{span}` in the sources")
                    breaches += 1

if breaches:
    print(f"{breaches} names of the documents not in the tree")
    sys.exit(1)
print(f"{checked} names in {len(documents)} documents found in the tree")
PYTHON
