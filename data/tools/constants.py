"""The duel core's constants, read from its headers so that cards and scripts cannot drift from it.

As a program it writes them as the shared script that every card script sees: constants.py GAME_FOLDER
"""

import re
import sys
from pathlib import Path

HEADERS = Path(__file__).resolve().parents[2] / "core" / "constants"
DEFINITION = re.compile(r"^inline constexpr \w+ ([A-Z][A-Z0-9_]*)\s*=\s*([^;]+);", re.MULTILINE)
INCLUDE = re.compile(r'^#include "core/constants/(\w+\.h)"', re.MULTILINE)
NUMBER_SUFFIX = re.compile(r"\b(0x[0-9a-fA-F]+|\d+)[uUlL]+\b")


def read_constants():
    """Maps each name to its value, in the order of definition."""
    values, seen = {}, set()

    def read(header):
        if header in seen:
            return
        seen.add(header)
        source = re.sub(r"//.*", "", header.read_text())
        for included in INCLUDE.findall(source):
            read(HEADERS / included)
        for name, expression in DEFINITION.findall(source):
            values[name] = eval("(" + NUMBER_SUFFIX.sub(r"\1", expression) + ")", {"__builtins__": {}}, values)

    for header in sorted(HEADERS.glob("*.h")):
        read(header)
    return values


def main(folder):
    lines = ["-- The duel core's constants. The build writes this file from the core's headers."]
    lines += [f"{name} = {value:#x}" for name, value in read_constants().items()]
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "constant.lua").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(Path(sys.argv[1]) / "script")
