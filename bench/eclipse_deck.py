#!/usr/bin/env python3
"""Writes an ECLIPSE-format deck of the black-oil example for the peer simulator.

usage: eclipse_deck.py SOLVER_JSON DECK.DATA [NI NJ NK [LAST_REPORT_DAYS]]

The deck is built from the example's own case file (field units): its grid
(the SPE1 grid: 10 x 10 x 3 blocks of 1000 ft, layers 20/30/50 ft, top 8325 ft,
permeabilities 500/50/200 mD, porosity 0.3), its rock compressibility, its
PVT table (Odeh 1981), its oil-gas and oil-water tables, its initial
equilibrium, its two wells and its report times. With NI NJ NK the grid is
refined exactly as bench/scale_case.py refines the fimres case (same
sublayers, same well columns and perforated sublayers, same report cut), so
both programs run the same grid.

What the two programs treat differently, and how the deck meets fimres:
- fimres's oil is saturated at the initial pressure of each block; the deck
  gives the dissolved gas by depth (RSVD) of oil saturated at the
  equilibrium pressure.
- fimres's undersaturated oil keeps the formation volume factor and the
  viscosity of the saturated oil of the same dissolved gas; the deck's
  undersaturated branches are nearly flat (a compressibility of 1e-6 1/psi,
  so that the peer's table check sees Bo fall with pressure).
- the three-phase oil relative permeability of the peer is its default
  model; fimres combines the two tables its own way. The benchmark compares
  work, not the last digit of the production.
"""
import json
import sys

from scale_case import split_layers


def fmt(values, per_line=8):
    out = []
    for i in range(0, len(values), per_line):
        out.append("  " + " ".join(f"{v:.6g}" for v in values[i:i + per_line]))
    return "\n".join(out)


def interp(x, xs, ys):
    if x <= xs[0]:
        return ys[0]
    for k in range(1, len(xs)):
        if x <= xs[k]:
            t = (x - xs[k - 1]) / (xs[k] - xs[k - 1])
            return ys[k - 1] + t * (ys[k] - ys[k - 1])
    return ys[-1]


def main():
    if len(sys.argv) not in (3, 6, 7):
        raise SystemExit(__doc__)
    with open(sys.argv[1]) as f:
        case = json.load(f)
    mesh = case["reservoir"]["mesh"]
    ni0, nj0, nk0 = mesh["i"], mesh["j"], mesh["k"]
    ni, nj, nk = (int(a) for a in sys.argv[3:6]) if len(sys.argv) >= 6 else (ni0, nj0, nk0)
    last_report = float(sys.argv[6]) if len(sys.argv) == 7 else None

    def layered(key):
        entry = mesh[key]
        if entry["type"] == "CONS":
            return [entry["value"][0]] * nk0
        if entry["type"] == "KVAR":
            return list(entry["value"])
        raise SystemExit(f"eclipse_deck: {key} type {entry['type']} not handled")

    thick0 = layered("dk")
    counts = split_layers(thick0, nk)
    layer_of = [l for l, c in enumerate(counts) for _ in range(c)]
    dx = mesh["di"]["value"][0] * ni0 / ni
    dy = mesh["dj"]["value"][0] * nj0 / nj
    dz = [thick0[layer_of[k]] / counts[layer_of[k]] for k in range(nk)]
    top = mesh["dtop"]["value"][0]
    perm = {key: layered(key) for key in ("permi", "permj", "permk")}
    poro = layered("por")

    rock = case["reservoir"]
    unit = case["pvtmodel"]["flowunits"]["1"]
    pvt = unit["pvttable"]
    wat = unit["watprop"]
    rf = case["rockfluid"]["flowunits"]["1"]
    og, ow = rf["ogtable"], rf["owtable"]
    init = case["initcond"]["flowunits"]["1"]
    numcont = case["numcont"]
    wells = case["wellcons"]["schedule"]
    times = case["wellcons"]["timeimp"]
    if last_report is not None:
        times = [t for t in times if t <= last_report]
        if times[-1] < last_report:
            times.append(last_report)

    nb = ni * nj * nk
    lines = []
    w = lines.append
    w(f"-- Black-oil example of fimres (cases/blackoil-waterflood) on {ni}x{nj}x{nk} blocks,")
    w("-- written by bench/eclipse_deck.py from the case's Solver.json.")
    w("RUNSPEC")
    w(f"TITLE\n  fimres black-oil example {ni}x{nj}x{nk}\n")
    w(f"DIMENS\n  {ni} {nj} {nk} /\n")
    w("OIL\nWATER\nGAS\nDISGAS\n\nFIELD\n")
    w("EQLDIMS\n  1 100 10 /\n")
    w(f"TABDIMS\n  1 1 {max(len(og['sg']), len(ow['sw'])) + 2} {len(pvt['pr']) + 2} /\n")
    w(f"WELLDIMS\n  2 {nk} 2 2 /\n")
    w("START\n  1 'JAN' 2000 /\n")
    w("UNIFOUT\n")
    w("GRID")
    w("INIT\n")
    w(f"DX\n  {nb}*{dx:.8g} /\n")
    w(f"DY\n  {nb}*{dy:.8g} /\n")
    w("DZ\n" + " ".join(f"{ni * nj}*{dz[k]:.8g}" for k in range(nk)) + " /\n")
    w(f"TOPS\n  {ni * nj}*{top:.8g} /\n")
    for key, name in (("permi", "PERMX"), ("permj", "PERMY"), ("permk", "PERMZ")):
        w(name + "\n" + " ".join(f"{ni * nj}*{perm[key][layer_of[k]]:.8g}"
                                  for k in range(nk)) + " /\n")
    w("PORO\n" + " ".join(f"{ni * nj}*{poro[layer_of[k]]:.8g}" for k in range(nk)) + " /\n")

    w("PROPS")
    w("-- sw krw krow pcow")
    w("SWOF")
    for row in zip(ow["sw"], ow["krw"], ow["kro"], ow["pcow"]):
        w("  " + " ".join(f"{v:.6g}" for v in row))
    w("/\n")
    w("-- sg krg krog pcog")
    w("SGOF")
    for row in zip(og["sg"], og["krg"], og["kro"], og["pcgo"]):
        w("  " + " ".join(f"{v:.6g}" for v in row))
    w("/\n")
    # Saturated oil: Rs (Mscf/stb), pressure (psia), Bo (rb/stb), viscosity (cP);
    # every row gets a nearly flat undersaturated branch up to the table's end.
    p_end = pvt["pr"][-1] + 1000.0
    w("PVTO")
    for rs, p, bo, mu in zip(pvt["rs"], pvt["pr"], pvt["bo"], pvt["uo"]):
        bo_end = bo * (1.0 - 1e-6 * (p_end - p))
        w(f"  {rs:.6g} {p:.6g} {bo:.6g} {mu:.6g}")
        w(f"         {p_end:.6g} {bo_end:.8g} {mu:.6g} /")
    w("/\n")
    w("PVDG")
    for p, bg, mu in zip(pvt["pr"], pvt["bg"], pvt["ug"]):
        w(f"  {p:.6g} {bg:.6g} {mu:.6g}")
    w("/\n")
    w(f"PVTW\n  {wat['rpw']:.6g} {wat['bwo']:.6g} {wat['cbw']:.6g} {wat['vwo']:.6g} "
      f"{wat['cvw']:.6g} /\n")
    w(f"ROCK\n  {rock['prpor']:.6g} {rock['cpor']:.6g} /\n")
    w(f"DENSITY\n  {unit['denoil']:.6g} {unit['denwat']:.6g} {unit['dengas']:.6g} /\n")

    w("SOLUTION")
    w(f"EQUIL\n  {init['refd']:.6g} {init['refp']:.6g} {init['dwoc']:.6g} 0 "
      f"{init['dgoc']:.6g} 0 1 /\n")
    # Bubble point = equilibrium pressure at the top and bottom of the
    # reservoir (oil gradient from the table's density at the datum).
    rs_ref = interp(init["refp"], pvt["pr"], pvt["rs"])
    bo_ref = interp(init["refp"], pvt["pr"], pvt["bo"])
    rho_o = (unit["denoil"] + unit["dengas"] * rs_ref * 1000.0 / 5.614583) / bo_ref  # lb/ft3
    bottom = top + sum(dz)
    pb = [init["refp"] + rho_o / 144.0 * (d - init["refd"]) for d in (top, bottom)]
    rs = [interp(v, pvt["pr"], pvt["rs"]) for v in pb]
    w(f"RSVD\n  {top:.6g} {rs[0]:.6g}\n  {bottom:.6g} {rs[1]:.6g} /\n")
    w("RPTRST\n  BASIC=2 /\n")

    w("SUMMARY")
    w("FOPR\nFWPR\nFGPR\nFWIR\nWBHP\n/\n")

    w("SCHEDULE")
    w(f"TUNING\n  {numcont['dtstart']:.6g} {numcont['dtmax']:.6g} /\n  /\n  /\n")
    w("WELSPECS")
    names = {}
    for well in wells:
        name = "INJ" if well["type"] == "INJECTOR" else "PROD"
        names[well["well"]] = name
        perfs = [(p["i"], p["j"], p["k"]) for p in well["perf"]]
        if (ni, nj, nk) != (ni0, nj0, nk0):
            # As scale_case.py: first or last column, every sublayer of the
            # original perforated layers.
            k_old = {p[2] for p in perfs}
            i_new = 1 if perfs[0][0] == 1 else ni
            j_new = 1 if perfs[0][1] == 1 else nj
            perfs = [(i_new, j_new, k) for k in range(1, nk + 1) if layer_of[k - 1] + 1 in k_old]
        well["_perfs"] = perfs
        phase = {"WAT": "WATER", "GAS": "GAS", "OIL": "OIL"}[well["injf"]] \
            if well["type"] == "INJECTOR" else "OIL"
        # The bottom-hole pressure refers to the centre of the first listed
        # perforation's block, as fimres takes it.
        k1 = perfs[0][2]
        datum = top + sum(dz[:k1 - 1]) + dz[k1 - 1] / 2.0
        w(f"  {name} G1 {perfs[0][0]} {perfs[0][1]} {datum:.8g} {phase} /")
    w("/\n")
    w("COMPDAT")
    for well in wells:
        for i, j, k in well["_perfs"]:
            w(f"  {names[well['well']]} {i} {j} {k} {k} OPEN 1* 1* {2.0 * well['radw']:.6g} "
              f"1* {well['skin']:.6g} /")
    w("/\n")
    for well in wells:
        name = names[well["well"]]
        mode = well["wsop"]
        if well["type"] == "INJECTOR":
            if mode != "QWSC":
                raise SystemExit(f"eclipse_deck: injector mode {mode} not handled")
            w(f"WCONINJE\n  {name} WATER OPEN RATE {well['vlsp']:.6g} 1* 100000 /\n/\n")
        else:
            if mode != "BHFP":
                raise SystemExit(f"eclipse_deck: producer mode {mode} not handled")
            w(f"WCONPROD\n  {name} OPEN BHP 5* {well['vlsp']:.6g} /\n/\n")
    steps = [b - a for a, b in zip(times[:-1], times[1:])]
    w("TSTEP\n  " + " ".join(f"{s:.6g}" for s in steps) + " /\n")
    w("END")
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
