#!/usr/bin/env bash
# Draws the pictures of docs/ from their text sources (Graphviz): run it after
# changing a .dot file there and commit both.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v dot >/dev/null || { echo "dot not found: apt-get install graphviz" >&2; exit 1; }
for source in docs/*.dot; do
  dot -Tsvg "$source" -o "${source%.dot}.svg"
  echo "drew ${source%.dot}.svg"
done
