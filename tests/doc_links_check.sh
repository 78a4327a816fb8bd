#!/usr/bin/env bash
# The links of the installed documents: in every Markdown file under DIR (the installed
# documents' folder), each link and picture ([text](target), ![text](target), [name]: target,
# src="target", href="target") that is neither a web address nor an anchor of the same page names
# a file under DIR, from the document's own folder. Code spans and fenced blocks hold no links.
# Prints each link that leads nowhere, and ends with status 1 when there is one or when DIR holds
# no document with a link.
#   tests/doc_links_check.sh DIR
set -euo pipefail
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi

python3 - "$1" <<'PYTHON'
import os, re, sys

root = os.path.realpath(sys.argv[1])
LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)"
                  r"|^\s*\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)"
                  r"|\b(?:src|href)=\"([^\"]+)\"")
ADDRESS = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")

broken = checked = 0
for folder, dirs, names in sorted(os.walk(root)):
    for name in sorted(n for n in names if n.endswith(".md")):
        path = os.path.join(folder, name)
        shown = os.path.relpath(path, root)
        fenced = False
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            if line.lstrip().startswith(("```", "~~~")):
                fenced = not fenced
                continue
            if fenced:
                continue
            for match in LINK.finditer(re.sub(r"`[^`]*`", "``", line)):
                target = next(group for group in match.groups() if group is not None)
                if ADDRESS.match(target) or target.startswith("#"):
                    continue
                checked += 1
                file = os.path.realpath(os.path.join(folder, target.split("#")[0]))
                if not (file.startswith(root + os.sep) and os.path.isfile(file)):
                    print(f"{shown}:{number}: {target} is not an installed file")
                    broken += 1

if checked == 0:
    print(f"no document under {root} has a link")
    sys.exit(1)
sys.exit(1 if broken else 0)
PYTHON
