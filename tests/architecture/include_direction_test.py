#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer.

The solver's folders are layers, top to bottom:
    run -> plots -> evaluation -> numerics -> problem -> base
and the tools sit above them all. A folder may include its own headers and
those of the layers below; the driver is a program of its own and includes
nothing of the solver, nor the solver anything of the driver. The per-layer
libraries catch an upward call at link time, but not an upward include of
header-only code: this check does.

    include_direction_test.py SOURCE_DIR     check the tree
    include_direction_test.py --self-test    show that a violation is caught
"""
import pathlib
import re
import sys
import tempfile

LAYERS = ["solver/base", "solver/problem", "solver/numerics", "solver/evaluation", "solver/plots", "solver/run"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:solver|driver|tools)/[^"]+)"', re.MULTILINE)


def rank(path):
    """The layer of a file or header path, or None outside the layers."""
    for i, layer in enumerate(LAYERS):
        if path.startswith(layer + "/"):
            return i
    if path.startswith("tools/"):
        return len(LAYERS)
    return None


def violations(root):
    found = []
    for top in ("solver", "tools", "driver"):
        for source in sorted((root / top).rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            name = source.relative_to(root).as_posix()
            text = source.read_text(errors="replace")
            for match in INCLUDE.finditer(text):
                header = match.group(1)
                line = text.count("\n", 0, match.start()) + 1
                if name.startswith("driver/") != header.startswith("driver/"):
                    found.append(f"{name}:{line}: includes {header} across the solver/driver border")
                    continue
                own, other = rank(name), rank(header)
                if own is not None and (other is None or other > own):
                    found.append(f"{name}:{line}: includes {header}, a higher layer")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        cases = {
            "solver/numerics/a.cpp": ('#include "solver/run/run_state.h"\n', 1),
            "solver/numerics/b.cpp": ('#include "solver/problem/problem_model.h"\n', 0),
            "solver/base/c.h": ('#include "solver/base/d.h"\n#include "solver/plots/x.h"\n', 1),
            "tools/t/e.cpp": ('#include "solver/run/run_sequence.h"\n', 0),
            "driver/f.cpp": ('#include "solver/base/text_file.h"\n', 1),
        }
        for name, (text, _) in cases.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        found = violations(root)
        for name, (_, expected) in cases.items():
            got = sum(1 for v in found if v.startswith(name + ":"))
            if got != expected:
                print(f"self-test: {name}: {got} violations, expected {expected}")
                return 1
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    found = violations(pathlib.Path(sys.argv[1]))
    for v in found:
        print(v)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
