#!/usr/bin/env python3
"""Resume sweep: every JSON example stopped at each report time before its
last and resumed, compared with its uninterrupted run.

For each example of cases/ (JSON cases with one control interval) the
script runs the case as it is (the uninterrupted run), then, for every report
time T strictly between the first and the last, runs a copy whose
wellcons.timeimp ends at T, copies its Data/Results/Restart.rst to
Data/Input/Restart.rst, restores the full timeimp, sets initialset.restart
"YES" and runs it again in the same folder, as the user guide's "Resuming a run"
says. It compares

  - the step rows after T of Solver.log: time, step length, cuts and Newton
    iterations must be the same (the count of rows too);
  - every column of every well table (Well_<n>.txt) at every row after T:
    the largest relative difference max|a - b| / max(|a|, |b|, tiny).

and prints one table row per (example, stop). Default solver options unless
--petsc gives others; --np runs every run under mpirun on that many
processes.

  bench/resume_sweep.py                    # every JSON example, 1 process
  bench/resume_sweep.py --np 2 --only eos  # examples whose name matches
  bench/resume_sweep.py --stops 91         # only the stop at day 91

Runs go to bench/runs/resume/<case>/ (kept for inspection).
"""

import argparse
import json
import math
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
STEP_COLUMNS = ("TIME [Days]", "Dt [Days]", "Cut [-]", "Newt It")


def run(folder, args):
    command = [str(args.binary)] + args.petsc.split()
    if args.np > 1:
        command = ["mpirun", "--allow-run-as-root", "--oversubscribe", "-np", str(args.np)] + command
    env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    with open(folder / "stdout.txt", "w") as out:
        return subprocess.run(command, cwd=folder, stdout=out, stderr=subprocess.STDOUT,
                              env=env, timeout=args.timeout).returncode


def set_keys(doc, settings):
    """--set key.path=value: a JSON value (a number, a word in quotes) at a dotted key
    (a list's element by its 0-based position: wellcons.schedule.1.wsop)."""
    for setting in settings:
        key, value = setting.split("=", 1)
        *parents, last = key.split(".")
        node = doc
        for name in parents:
            node = node[int(name)] if isinstance(node, list) else node.setdefault(name, {})
        node[int(last) if isinstance(node, list) else last] = json.loads(value)


def edit_case(folder, reports, restart, settings=()):
    path = folder / "Data/Input/Solver.json"
    doc = json.loads(path.read_text())
    set_keys(doc, settings)
    doc["wellcons"]["timeimp"] = reports
    doc["initialset"]["restart"] = "YES" if restart else "NOT"
    path.write_text(json.dumps(doc, indent=1))


def fresh_copy(example, folder, settings=()):
    if folder.exists():
        shutil.rmtree(folder)
    shutil.copytree(example, folder)
    (folder / "Data/Results").mkdir(parents=True, exist_ok=True)
    if settings:
        path = folder / "Data/Input/Solver.json"
        doc = json.loads(path.read_text())
        set_keys(doc, settings)
        path.write_text(json.dumps(doc, indent=1))


def numbers(line):
    try:
        return [float(w) for w in line.split()]
    except ValueError:
        return None


def solver_steps(folder):
    """The step rows of Solver.log: (time, length, cuts, Newton iterations)."""
    rows = []
    for line in (folder / "Data/Results/Solver.log").read_text(errors="replace").splitlines():
        values = numbers(line) if "=" not in line else None
        if values and len(values) >= 6:
            rows.append(dict(zip(STEP_COLUMNS, values[1:5])))
    return rows


def well_tables(folder):
    tables = {}
    for path in sorted((folder / "Data/Results").glob("Well_*.txt")):
        rows = []
        for line in path.read_text().splitlines()[1:]:
            values = numbers(line)
            if values:
                rows.append(values)
        tables[path.name] = rows
    return tables


def compare(whole, resumed, stop):
    """(same steps, message, largest relative well-table difference, where)."""
    a = [r for r in solver_steps(whole) if r["TIME [Days]"] > stop * (1 + 1e-12)]
    b = solver_steps(resumed)
    b = [r for r in b if r["TIME [Days]"] > stop * (1 + 1e-12)]
    same = len(a) == len(b) and all(x == y for x, y in zip(a, b))
    note = ""
    if not same:
        for k, (x, y) in enumerate(zip(a, b)):
            if x != y:
                note = f"step {k + 1} after stop: {x} vs {y}"
                break
        else:
            note = f"{len(a)} steps vs {len(b)}"
    worst, where = 0.0, ""
    ta, tb = well_tables(whole), well_tables(resumed)
    for name, rows in ta.items():
        other = {r[0]: r for r in tb.get(name, [])}
        for row in rows:
            if row[0] <= stop * (1 + 1e-12):
                continue
            mine = other.get(row[0])
            if mine is None or len(mine) != len(row):
                return same, note, math.inf, f"{name} row {row[0]} missing"
            for k, (x, y) in enumerate(zip(row, mine)):
                scale = max(abs(x), abs(y))
                d = abs(x - y) / scale if scale > 0 else 0.0
                if d > worst:
                    worst, where = d, f"{name} t={row[0]} col {k + 1}"
    return same, note, worst, where


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--np", type=int, default=1)
    parser.add_argument("--only", default="")
    parser.add_argument("--stops", default="", help="comma-separated report times (days)")
    parser.add_argument("--petsc", default="")
    parser.add_argument("--set", action="append", default=[], metavar="KEY=JSON",
                        help="a case value for every run, e.g. numcont.save_flash=2")
    parser.add_argument("--binary", default=str(ROOT / "build/fimres"))
    parser.add_argument("--timeout", type=int, default=1800)
    parser.add_argument("--out", default=str(ROOT / "bench/runs/resume"))
    args = parser.parse_args()
    stops_only = [float(s) for s in args.stops.split(",") if s]

    print(f"{'example':30s} {'np':>2s} {'stop':>7s} {'steps':>6s} {'well tables':>12s}  note")
    failures = 0
    for example in sorted((ROOT / "cases").iterdir()):
        case = example / "Data/Input/Solver.json"
        if not case.exists() or args.only not in example.name:
            continue
        doc = json.loads(case.read_text())
        set_keys(doc, args.set)
        reports = doc["wellcons"]["timeimp"]
        if len(doc["wellcons"]["timechange"]) != 1:
            print(f"{example.name:30s} more than one control interval: skipped")
            continue
        restarted = doc["initialset"].get("restart", "NOT").strip() == "YES"
        base = Path(args.out) / f"np{args.np}" / example.name
        whole = base / "whole"
        fresh_copy(example, whole, args.set)
        status = run(whole, args)
        if status != 0:
            print(f"{example.name:30s} uninterrupted run failed ({status})")
            failures += 1
            continue
        for k in range(1, len(reports) - 1):
            stop = reports[k]
            if stops_only and stop not in stops_only:
                continue
            work = base / f"stop-{stop:g}"
            fresh_copy(example, work, args.set)
            edit_case(work, reports[: k + 1], restarted)
            status = run(work, args)
            if status == 0:
                shutil.copy(work / "Data/Results/Restart.rst", work / "Data/Input/Restart.rst")
                edit_case(work, reports, True)
                status = run(work, args)
            if status != 0:
                print(f"{example.name:30s} {args.np:2d} {stop:7g} run failed ({status})")
                failures += 1
                continue
            same, note, worst, where = compare(whole, work, stop)
            ok = same and worst <= 1e-9
            failures += 0 if ok else 1
            print(f"{example.name:30s} {args.np:2d} {stop:7g} {'same' if same else 'OTHER':>6s} "
                  f"{worst:12.2e}  {note} {where}", flush=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
