#!/usr/bin/python3
"""scripts/check-doc-links on a small tree of documents: links whose file, folder and heading
exist pass (headings with code, punctuation, a dash and a repeat, links inside a table, an image,
a bare anchor), and each broken one is named with its document and line: a missing file, a
heading no document holds, a misspelt anchor, an anchor into a file that is not Markdown. Links
inside code are not links.

    doc_links_check.py SCRIPT
"""

import os
import subprocess
import sys
import tempfile

README = """# Tool

See [the guide](docs/guide.md), [its units](docs/guide.md#units-and-files) and
[the second *Notes*](docs/guide.md#notes-1); ![a plot](docs/plot.png), [cases](cases/),
[a line](src/main.cpp#L3-L5) and [up here](#tool).

| what | where |
| --- | --- |
| the reference | [`thermal` — heat](docs/guide.md#thermal--heat) |

In code, `[not a link](nowhere.md)`, and:

```
[nor this](nowhere.md)
```

Broken: [gone](docs/gone.md), [no heading](docs/guide.md#results),
[misspelt](docs/guide.md#units-and-file) and [a line?](src/main.cpp#main).
"""

GUIDE = """# Guide

## Units and files

## `thermal` — heat

## Notes

## Notes

Back to the [README](../README.md#tool).
"""

BENCH = """# Bench

[The guide's notes](../docs/guide.md#notes).
"""

BROKEN = [
    "README.md:17: link docs/gone.md: no file or folder docs/gone.md",
    "README.md:17: link docs/guide.md#results: docs/guide.md has no heading whose anchor is #results",
    "README.md:18: link docs/guide.md#units-and-file: docs/guide.md has no heading whose anchor is "
    "#units-and-file",
    "README.md:18: link src/main.cpp#main: #main in a file that is not Markdown names no line",
]


def write(root, path, text):
    path = os.path.join(root, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    script = sys.argv[1]
    faults = []
    with tempfile.TemporaryDirectory() as root:
        write(root, "README.md", README)
        write(root, "docs/guide.md", GUIDE)
        write(root, "docs/plot.png", "")
        write(root, "bench/README.md", BENCH)
        write(root, "cases/.keep", "")
        write(root, "src/main.cpp", "int main() {}\n")
        run = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
        lines = run.stdout.splitlines()
        named = [line for line in lines if line.startswith("README.md:") or line.startswith("docs/")
                 or line.startswith("bench/")]
        if run.returncode != 1:
            faults.append("exit status %d where the broken links give 1" % run.returncode)
        if named != BROKEN:
            faults.append("named %s, expected %s" % (named, BROKEN))

        # The same tree with the broken line taken out passes and counts every link it checked.
        write(root, "README.md", README.split("Broken:")[0])
        run = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
        if run.returncode != 0 or "10 relative links of 3 documents" not in run.stdout:
            faults.append("the sound tree: exit status %d, %s" % (run.returncode, run.stdout.strip()))
    for fault in faults:
        print("doc_links_check: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
