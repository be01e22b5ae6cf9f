#!/usr/bin/env python3
"""Checks that the C++ of README.md compiles against the build tree.

Each ```cpp block of the README must be, line for line (spacing aside), the text that
an example marks between a line `// [readme]` and a line `// [readme end]`. The block is
put in the example's place and the example compiled with the build tree's own command
(from compile_commands.json), without linking. A block that no example marks, or that
does not compile, fails the check.

Usage: docs/check_readme.py [build directory, default build/release]
"""
import json
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
BEGIN, END = "// [readme]", "// [readme end]"


def readme_blocks(text):
    return [m.group(1) for m in re.finditer(r"^```cpp\n(.*?)^```", text, re.S | re.M)]


def normalised(lines):
    """The lines without blank ones, each with its runs of spaces made one."""
    return [" ".join(line.split()) for line in lines if line.strip()]


def marked_regions(path):
    """(first line, last line, indentation) of each marked region of an example, 0-based,
    the markers excluded."""
    lines = path.read_text().splitlines()
    regions, start = [], None
    for i, line in enumerate(lines):
        if line.strip() == BEGIN:
            start = i + 1
        elif line.strip() == END and start is not None:
            indent = lines[start][: len(lines[start]) - len(lines[start].lstrip())]
            regions.append((start, i, indent))
            start = None
    return lines, regions


def compile_command(build, source):
    commands = json.loads((build / "compile_commands.json").read_text())
    for entry in commands:
        if pathlib.Path(entry["file"]).resolve() == source.resolve():
            return entry
    return None


def check_block(number, block, build):
    wanted = normalised(block.splitlines())
    for example in sorted((ROOT / "examples").glob("*.cpp")):
        lines, regions = marked_regions(example)
        for first, last, indent in regions:
            if normalised(lines[first:last]) != wanted:
                continue
            entry = compile_command(build, example)
            if entry is None:
                print(f"README block {number}: {example.name} is not in {build} (configure it)")
                return False
            # The README's own text in the example's place, then the example's command.
            text = lines[:first] + [indent + l for l in block.splitlines()] + lines[last:]
            with tempfile.NamedTemporaryFile("w", suffix=".cpp") as tmp:
                tmp.write("\n".join(text) + "\n")
                tmp.flush()
                args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
                out = args.index("-o")
                del args[out : out + 2]
                args[args.index("-c") + 1] = tmp.name
                # The example's folder first, for the headers beside it.
                args.insert(1, f"-iquote{example.parent}")
                done = subprocess.run(args + ["-fsyntax-only"], cwd=entry["directory"],
                                      capture_output=True, text=True)
            if done.returncode != 0:
                print(f"README block {number} does not compile in {example.name}:")
                print(done.stderr)
                return False
            print(f"README block {number}: compiles, as in examples/{example.name}")
            return True
    print(f"README block {number} is the marked text of no example; mark it in one with")
    print(f"  {BEGIN} ... {END}")
    return False


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "release")
    if not (build / "compile_commands.json").is_file():
        print(f"no compile_commands.json in {build}: configure the build first")
        return 1
    blocks = readme_blocks((ROOT / "README.md").read_text())
    if not blocks:
        print("README.md has no ```cpp block")
        return 1
    results = [check_block(i + 1, b, build) for i, b in enumerate(blocks)]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
