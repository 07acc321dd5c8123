#!/usr/bin/env python3
"""Compares the production and pressures of the black-oil example's runs.

usage: production_compare.py SOLVER_JSON PSEUDO_RESULTS BLACKOIL_RESULTS [FLOW_OUTPUT]

SOLVER_JSON is the example's case file (its wells and report times);
PSEUDO_RESULTS and BLACKOIL_RESULTS are the Data/Results folders of the
example run on the pseudo-compositional route (cases/blackoil-waterflood)
and in the black-oil equations (cases/blackoil-route-waterflood);
FLOW_OUTPUT is the output folder of the peer (OPM Flow) on the deck that
bench/eclipse_deck.py writes, holding one *.SMSPEC and one *.UNRST.

Prints one table row per report time: the producer's oil rate (stb/d), the
pressure of block 1 (i, j, k = 1, 1, 1; psia) and the injector's bottom-hole
pressure (psia) of each run, and then the largest difference of each fimres
run from the peer (oil rate in percent, pressures in psi). The case must be
in FIELD units with one producer and one injector.
"""
import glob
import json
import os
import sys


def table(path):
    """Head and rows of a well result table (tab- or blank-separated)."""
    with open(path) as f:
        lines = [l for l in f.read().splitlines() if l.strip()]
    head = lines[0].split()
    rows = [[float(v) for v in l.split()] for l in lines[1:]]
    return head, rows


def fimres_run(results, producer, injector):
    """Per report time: producer oil rate, block 1 pressure, injector BHP."""
    head, prod = table(os.path.join(results, f"Well_{producer}.txt"))
    oil = head.index("RATE_Sc_OIL") if "RATE_Sc_OIL" in head else head.index("QOSC")
    ihead, inj = table(os.path.join(results, f"Well_{injector}.txt"))
    bhp = ihead.index("BHFP")
    # PRES.txt: one record per recorded time, the start first. The
    # compositional table leads each row with its time, the black-oil one
    # writes the block values alone.
    with open(os.path.join(results, "PRES.txt")) as f:
        records = [l.split() for l in f.read().splitlines() if l.strip()]
    if records and records[0][0] == "TIME":
        block1 = [float(r[1]) for r in records[1:]]
    else:
        block1 = [float(r[0]) for r in records]
    block1 = block1[1:]  # the reports after the start
    return {round(r[0], 6): (r[oil], block1[n], inj[n][bhp]) for n, r in enumerate(prod)}


def main():
    if len(sys.argv) not in (4, 5):
        raise SystemExit(__doc__)
    with open(sys.argv[1]) as f:
        case = json.load(f)
    wells = case["wellcons"]["schedule"]
    producer = next(w["well"] for w in wells if w["type"] == "PRODUCER")
    injector = next(w["well"] for w in wells if w["type"] == "INJECTOR")
    reports = [t for t in case["wellcons"]["timeimp"] if t > 0]
    pseudo = fimres_run(sys.argv[2], producer, injector)
    black_oil = fimres_run(sys.argv[3], producer, injector)

    peer = {}
    if len(sys.argv) == 5:
        from opm.io.ecl import ERst, ESmry

        folder = sys.argv[4]
        summary = ESmry(glob.glob(os.path.join(folder, "*.SMSPEC"))[0])
        restart = ERst(glob.glob(os.path.join(folder, "*.UNRST"))[0])
        times = list(summary["TIME"])
        oil = summary["FOPR"]
        bhp = summary["WBHP:INJ"]
        steps = restart.report_steps[1:]
        for t, step in zip(reports, steps):
            n = min(range(len(times)), key=lambda i: abs(times[i] - t))
            peer[round(t, 6)] = (oil[n], restart["PRESSURE", step][0], bhp[n])

    def cell(run, t, q):
        v = run.get(round(t, 6))
        return "-" if v is None else f"{v[q]:.0f}" if q != 1 else f"{v[q]:.1f}"

    print("\n| report [days] | producer oil rate [stb/d]: flow / pseudo-comp. / black-oil eq. "
          "| block 1 pressure [psia]: flow / pseudo-comp. / black-oil eq. "
          "| injector BHP [psia]: flow / pseudo-comp. / black-oil eq. |")
    print("|---|---|---|---|")
    for t in reports:
        cols = [" / ".join(cell(run, t, q) for run in (peer, pseudo, black_oil)) for q in range(3)]
        print(f"| {t:g} | {cols[0]} | {cols[1]} | {cols[2]} |")
    if peer:
        for name, run in (("pseudo-compositional", pseudo), ("black-oil equations", black_oil)):
            rate = max(abs(run[k][0] / peer[k][0] - 1.0) * 100.0 for k in peer if k in run)
            block = max(abs(run[k][1] - peer[k][1]) for k in peer if k in run)
            inj = max(abs(run[k][2] - peer[k][2]) for k in peer if k in run)
            print(f"\n{name} against flow: oil rate within {rate:.1f} %, block 1 pressure within "
                  f"{block:.0f} psi, injector BHP within {inj:.0f} psi", end="")
        print()


if __name__ == "__main__":
    main()
