#!/usr/bin/env python3
"""Fails when a source file includes a layer above its own or a port backend
from outside the port layer.

The layers are the folders under src/, lowest first, as the block marked
```layers in docs/architecture.md lists them: that page is their one home.
Folders on one line are peers. A file may include its own layer, its peers
and the layers below. The port backends are the folders under
src/platform/comm/: only files of the port layer include them, and a backend
includes no other backend. Tests and benchmarks are not checked: they pick a
backend on purpose. A folder the page names that the tree does not have
fails too, so the page cannot keep a stale layer.

Usage: check-includes.py [source root [guide]]
       (default: the repository's src/ and docs/architecture.md)
"""
import re
import sys
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent
PORT_LAYER = ("platform", "comm")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".c", ".cc"}


def read_layers(guide):
    """The lines of the guide's ```layers block, each a list of folders."""
    lines = guide.read_text(encoding="utf-8").splitlines()
    try:
        start = lines.index("```layers") + 1
        end = lines.index("```", start)
    except ValueError:
        return None
    return [line.split() for line in lines[start:end] if line.strip()]


def rank_of(layers, folder):
    for rank, peers in enumerate(layers):
        if folder in peers:
            return rank
    return None


def backend_of(parts):
    """The backend folder a path (as parts under src/) lies in, or None."""
    if tuple(parts[:2]) == PORT_LAYER and len(parts) > 3:
        return parts[2]
    return None


def problems_in(file, parts, layers, backends):
    own_rank = rank_of(layers, parts[0])
    own_backend = backend_of(parts)
    in_port_layer = tuple(parts[:2]) == PORT_LAYER
    for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        included = match.group(1).split("/")
        where = f"{file}:{number}: includes {match.group(1)}"
        target_rank = rank_of(layers, included[0]) if len(included) > 1 else None
        if target_rank is not None and target_rank > own_rank:
            yield f"{where}, a layer above {parts[0]}"
        target_backend = backend_of(included)
        if target_backend in backends and target_backend != own_backend:
            if not in_port_layer:
                yield f"{where}, a port backend, from outside the port layer"
            else:
                yield f"{where}, another port backend"


def problems_of_tree(root, guide, layers):
    backends = {p.name for p in (root.joinpath(*PORT_LAYER)).iterdir() if p.is_dir()}
    for file in sorted(root.rglob("*")):
        if not file.is_file() or file.suffix not in SOURCE_SUFFIXES:
            continue
        parts = file.relative_to(root).parts
        if rank_of(layers, parts[0]) is None:
            yield f"{file}: src/{parts[0]} is in no layer; add it to the layers of {guide}"
            continue
        yield from problems_in(file, list(parts), layers, backends)
    for peers in layers:
        for folder in peers:
            if not (root / folder).is_dir():
                yield f"{guide}: names src/{folder}, which {root} does not have"


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else REPOSITORY / "src"
    guide = Path(sys.argv[2]) if len(sys.argv) > 2 else REPOSITORY / "docs" / "architecture.md"
    layers = read_layers(guide)
    if not layers:
        print(f"{guide}: no ```layers block listing the folders of src/", file=sys.stderr)
        return 1
    problems = list(problems_of_tree(root, guide, layers))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    print(f"include layers: {root} is clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
