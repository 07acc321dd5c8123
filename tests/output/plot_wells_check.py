#!/usr/bin/python3
"""scripts/plot-wells on the results of whole runs: one readable PNG per well and one of the field
totals, for each results folder given (the black-oil example on its two routes, whose well tables
name their columns differently), and a clear refusal of a folder without well tables.

    plot_wells_check.py SCRIPT RESULTS_DIR...

A PNG counts as readable when it starts with the PNG signature and matplotlib reads it back as an
image of some pixels that are not all one colour (an empty figure would be).
"""

import os
import re
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.image  # noqa: E402

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def check_png(path, faults):
    if not os.path.isfile(path):
        faults.append("%s was not written" % path)
        return
    with open(path, "rb") as f:
        head = f.read(8)
    if head != PNG_SIGNATURE:
        faults.append("%s is not a PNG file" % path)
        return
    image = matplotlib.image.imread(path)
    if image.ndim != 3 or image.shape[0] < 100 or image.shape[1] < 100:
        faults.append("%s reads back as an image of shape %s" % (path, image.shape))
    elif image.min() == image.max():
        faults.append("%s holds one colour only" % path)


def main():
    script, folders = sys.argv[1], sys.argv[2:]
    faults = []
    for results in folders:
        wells = sorted(int(m.group(1)) for m in
                       (re.fullmatch(r"Well_(\d+)\.txt", n) for n in os.listdir(results)) if m)
        if not wells:
            faults.append("%s holds no well tables to plot" % results)
            continue
        with tempfile.TemporaryDirectory() as out:
            run = subprocess.run([script, results, "--out", out], capture_output=True, text=True)
            if run.returncode != 0:
                faults.append("plot-wells %s ended with %d:\n%s" % (results, run.returncode,
                                                                    run.stderr))
                continue
            expected = ["Well_%d.png" % n for n in wells] + ["Field.png"]
            if sorted(os.listdir(out)) != sorted(expected):
                faults.append("plot-wells %s wrote %s, expected %s"
                              % (results, sorted(os.listdir(out)), sorted(expected)))
            printed = run.stdout.split()
            if sorted(os.path.basename(p) for p in printed) != sorted(expected):
                faults.append("plot-wells %s printed %s" % (results, printed))
            for name in expected:
                check_png(os.path.join(out, name), faults)

    # A folder without well tables is refused with a message naming it, and nothing is written.
    with tempfile.TemporaryDirectory() as empty:
        run = subprocess.run([script, empty], capture_output=True, text=True)
        if run.returncode == 0 or empty not in run.stderr or os.path.exists(
                os.path.join(empty, "plots")):
            faults.append("plot-wells on a folder without well tables: status %d, %r"
                          % (run.returncode, run.stderr))

    for fault in faults:
        print("plot_wells_check: " + fault)
    if not faults:
        print("plot_wells_check: %d results folders plotted" % len(folders))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
