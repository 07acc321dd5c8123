#!/usr/bin/python3
"""scripts/example-figures reads every step row of a Solver.log: rows whose counts outgrew their
three-character columns (the program writes them wider, never as asterisks) add up whole, and a
row it cannot read stops the script with a message naming the file, the line and the row, instead
of being left out of the sums.

    example_figures_log_check.py SCRIPT
"""

import importlib.machinery
import importlib.util
import os
import sys
import tempfile

HEADS = [
    "  ==     TIME      TIME         Dt       Cut   Newt   Solv      TOL          EBM          EBM"
    "          EBM         DPMAX     DSMAX       ==",
    "  ==     STEP     [Days]      [Days]     [-]    It     It       [-]          OIL          GAS"
    "          WAT         [psi]      [-]        ==",
]
# Rows as the program writes them: Solv It 999, 1000 (in the column's own width) and 12345678
# (written whole, moving the rest of the line right).
ROWS = [
    "          1        1.00      1.0000      0      4    999     0.15E-03     0.10E-05"
    "     0.20E-05     0.30E-05      10.00     0.0125",
    "          2        2.00      1.0000      1      5   1000     0.15E-03     0.10E-05"
    "     0.20E-05     0.30E-05      10.00     0.0125",
    "          3        3.00      1.0000      0     12 12345678     0.15E-03     0.10E-05"
    "     0.20E-05     0.30E-05      10.00     0.0125",
]
# A row of a log written before counts kept their value.
UNREADABLE = ("          4        4.00      1.0000      0      6    ***     0.15E-03     0.10E-05"
              "     0.20E-05     0.30E-05      10.00     0.0125")


def load(script):
    loader = importlib.machinery.SourceFileLoader("example_figures", script)
    spec = importlib.util.spec_from_loader("example_figures", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def write_log(folder, rows):
    path = os.path.join(folder, "Solver.log")
    with open(path, "w") as f:
        f.write("\n".join(["", "  " + "=" * 137] + HEADS + ["  " + "=" * 137, ""] + rows) + "\n")
    return path


def main():
    figures = load(sys.argv[1])
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        rows = figures.read_solver_log(write_log(folder, ROWS))
        if [r["krylov"] for r in rows] != [999, 1000, 12345678]:
            faults.append("Solv It read as %s" % [r["krylov"] for r in rows])
        if [r["newton"] for r in rows] != [4, 5, 12] or [r["cuts"] for r in rows] != [0, 1, 0]:
            faults.append("Newt It and Cut read as %s" % rows)

        path = write_log(folder, ROWS + [UNREADABLE])
        line = len(open(path).read().splitlines())
        try:
            figures.read_solver_log(path)
            faults.append("a row with *** in Solv It was passed over without a word")
        except SystemExit as stop:
            message = str(stop.code)
            for part in ("%s:%d" % (path, line), UNREADABLE):
                if part not in message:
                    faults.append("the stop does not name %r: %s" % (part, message))
    for fault in faults:
        print("example_figures_log_check: " + fault)
    print("example_figures_log_check: %s" % ("failed" if faults else "passed"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
