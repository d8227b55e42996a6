#!/usr/bin/env python3
"""Fails when a source file includes a layer above its own or a port backend
from outside the port layer.

The layers are the folders under src/, lowest first, as LAYERS lists them;
folders on one line are peers. A file may include its own layer, its peers
and the layers below. The port backends are the folders under
src/platform/comm/: only files of the port layer include them, and a backend
includes no other backend. Tests and benchmarks are not checked: they pick a
backend on purpose.

Usage: check-includes.py [source root, default: the repository's src/]
"""
import re
import sys
from pathlib import Path

LAYERS = [
    ["platform"],
    ["logformat", "sendtext"],
    ["loglayout", "logsearch", "MonitorThread"],
    ["settings"],
    ["MonitorFrm"],
    ["app", "run"],
]
PORT_LAYER = ("platform", "comm")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".c", ".cc"}


def rank_of(folder):
    for rank, peers in enumerate(LAYERS):
        if folder in peers:
            return rank
    return None


def backend_of(parts):
    """The backend folder a path (as parts under src/) lies in, or None."""
    if tuple(parts[:2]) == PORT_LAYER and len(parts) > 3:
        return parts[2]
    return None


def problems_in(file, parts, backends):
    own_rank = rank_of(parts[0])
    own_backend = backend_of(parts)
    in_port_layer = tuple(parts[:2]) == PORT_LAYER
    for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        included = match.group(1).split("/")
        where = f"{file}:{number}: includes {match.group(1)}"
        target_rank = rank_of(included[0]) if len(included) > 1 else None
        if target_rank is not None and target_rank > own_rank:
            yield f"{where}, a layer above {parts[0]}"
        target_backend = backend_of(included)
        if target_backend in backends and target_backend != own_backend:
            if not in_port_layer:
                yield f"{where}, a port backend, from outside the port layer"
            else:
                yield f"{where}, another port backend"


def main():
    default = Path(__file__).resolve().parent.parent / "src"
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    backends = {p.name for p in (root.joinpath(*PORT_LAYER)).iterdir() if p.is_dir()}
    problems = []
    for file in sorted(root.rglob("*")):
        if not file.is_file() or file.suffix not in SOURCE_SUFFIXES:
            continue
        parts = file.relative_to(root).parts
        if rank_of(parts[0]) is None:
            problems.append(f"{file}: src/{parts[0]} is in no layer; add it to LAYERS in {__file__}")
            continue
        problems.extend(problems_in(file, list(parts), backends))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    print(f"include layers: {root} is clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
