#!/usr/bin/env bash
# Every link between the documents leads somewhere: a relative link names a file of the
# source tree, and a link to a heading (#name) names a heading of that page, with the names
# GitHub gives headings (lower case, blanks as '-', signs dropped).
#   tests/scripts/document_links.sh VELK SOURCE_DIR
set -euo pipefail
source_dir=$2
if ! command -v python3 >/dev/null; then
  echo "skipped: python3 is needed to read the documents' links"
  exit 77
fi
cd "$source_dir"
python3 - README.md README.ja.md docs/*.md <<'PY'
import os, re, sys

def anchors(path):
    names = set()
    in_code = False
    for line in open(path, encoding='utf-8'):
        if line.startswith('```'):
            in_code = not in_code
        if in_code or not line.startswith('#'):
            continue
        text = line.lstrip('#').strip().lower()
        text = re.sub(r'[^\w\- ]', '', text)
        names.add(text.replace(' ', '-'))
    return names

broken = []
for page in sys.argv[1:]:
    text = open(page, encoding='utf-8').read()
    text = re.sub(r'```.*?```', '', text, flags=re.S)
    for target in re.findall(r'\]\(([^)\s]+)\)', text):
        if re.match(r'[a-z]+:', target):
            continue
        path, _, anchor = target.partition('#')
        file = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
        if not os.path.exists(file):
            broken.append(f'{page}: {target}: no such file')
        elif anchor and file.endswith('.md') and anchor not in anchors(file):
            broken.append(f'{page}: {target}: no such heading')
for line in broken:
    print(line)
sys.exit(1 if broken else 0)
PY
