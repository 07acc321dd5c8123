#!/usr/bin/env python3
"""Writes a copy of a Cartesian case with its grid refined to NI x NJ x NK.

usage: scale_case.py SRC_SOLVER_JSON DST_SOLVER_JSON NI NJ NK [LAST_REPORT_DAYS]
                     [--cornerpoint] [--correction NAME]

Written for the black-oil example; the family lines (tracer, thermal) scale
the same way, a line of NI cells keeping its length.

The reservoir keeps its extent: block sizes are divided by the refinement.
Each original layer is split into sublayers (counts proportional to its
thickness), and the per-layer ("KVAR") property lists are repeated for the
sublayers, so a 10- or 20-layer grid has the same layered permeability as the
3-layer original. Per-block ("VAR"-style, one value per block) lists are
rejected rather than guessed. The injector goes to the first column
(1,1) and the producer to the last column (NI,NJ), each perforated over all
sublayers of the original layer it was perforated in, so the wells keep their
thickness-permeability product. An optional last report time drops later
report times (for the largest grids).

--cornerpoint writes the refined box as a GRDECL corner-point mesh
(vertical pillars, flat layers) beside the case file, mesh.grdecl, and gives
the case "CORNERPOINT" with that file. --correction NAME (with
--cornerpoint) sets the flux-correction switch and "restart" "YES": the
correction runs on the black-oil equations, which a run reaches from a
black-oil restart file (bench/run_cases.sh writes the equilibrium start
with the test build's fimres_bom_equilibrium).
"""
import os
import json
import sys


def split_layers(thicknesses, nk):
    """Sublayer counts per original layer, proportional to thickness, each >= 1."""
    total = sum(thicknesses)
    n = len(thicknesses)
    if nk < n:
        raise SystemExit(f"scale_case: NK={nk} is below the original {n} layers")
    raw = [t / total * nk for t in thicknesses]
    counts = [max(1, int(r)) for r in raw]
    # Largest remainders take the blocks still to place.
    order = sorted(range(n), key=lambda i: raw[i] - int(raw[i]), reverse=True)
    i = 0
    while sum(counts) < nk:
        counts[order[i % n]] += 1
        i += 1
    while sum(counts) > nk:
        j = max(range(n), key=lambda m: counts[m])
        counts[j] -= 1
    return counts


def grdecl_box(x_lines, y_lines, tops):
    """GRDECL text of a box on vertical pillars; `tops` are the nk+1 layer surfaces."""
    ni, nj, nk = len(x_lines) - 1, len(y_lines) - 1, len(tops) - 1
    out = ["-- Written by bench/scale_case.py: a Cartesian box on vertical pillars,",
           "-- lengths in the case's work unit, depth downward.",
           "SPECGRID", f"  {ni} {nj} {nk} 1 F /", "", "COORD"]
    for y in y_lines:
        for x in x_lines:
            out.append(f"  {x:.12g} {y:.12g} {tops[0]:.12g}   {x:.12g} {y:.12g} {tops[-1]:.12g}")
    out += ["/", "", "ZCORN"]
    corners = 4 * ni * nj
    for k in range(nk):
        out.append(f"  {corners}*{tops[k]:.12g} {corners}*{tops[k + 1]:.12g}")
    out += ["/", "", "ACTNUM", f"  {ni * nj * nk}*1 /", ""]
    return "\n".join(out)


def main():
    args = sys.argv[1:]
    cornerpoint = "--cornerpoint" in args
    if cornerpoint:
        args.remove("--cornerpoint")
    correction = None
    if "--correction" in args:
        at = args.index("--correction")
        if at + 1 >= len(args) or not cornerpoint:
            raise SystemExit(__doc__)
        correction = args[at + 1]
        del args[at:at + 2]
    if len(args) not in (5, 6):
        raise SystemExit(__doc__)
    src, dst = args[0], args[1]
    ni, nj, nk = (int(a) for a in args[2:5])
    last_report = float(args[5]) if len(args) == 6 else None

    with open(src) as f:
        case = json.load(f)
    mesh = case["reservoir"]["mesh"]
    ni0, nj0, nk0 = mesh["i"], mesh["j"], mesh["k"]
    nb0 = ni0 * nj0 * nk0

    # Original layer thicknesses (dk is "CONS" or "KVAR" in the example).
    dk = mesh["dk"]
    if dk["type"] == "CONS":
        thick0 = [dk["value"][0]] * nk0
    elif dk["type"] == "KVAR":
        thick0 = list(dk["value"])
    else:
        raise SystemExit(f"scale_case: dk type {dk['type']} not handled")
    counts = split_layers(thick0, nk)
    layer_of = [l for l, c in enumerate(counts) for _ in range(c)]  # new k -> old k

    mesh["i"], mesh["j"], mesh["k"] = ni, nj, nk
    for key, n0, n in (("di", ni0, ni), ("dj", nj0, nj)):
        entry = mesh[key]
        if entry["type"] != "CONS":
            raise SystemExit(f"scale_case: {key} type {entry['type']} not handled")
        entry["value"] = [entry["value"][0] * n0 / n]
    dk["type"] = "KVAR"
    dk["value"] = [thick0[layer_of[k]] / counts[layer_of[k]] for k in range(nk)]

    for key, entry in mesh.items():
        if not isinstance(entry, dict) or key in ("di", "dj", "dk"):
            continue
        kind = entry.get("type")
        if kind == "CONS":
            continue
        if kind == "KVAR":
            values = entry["value"]
            entry["value"] = [values[layer_of[k]] for k in range(nk)]
        elif len(entry.get("value", [])) == nb0:
            raise SystemExit(f"scale_case: per-block list {key} not handled")

    for well in case["wellcons"]["schedule"]:
        k_old = {p["k"] for p in well["perf"]}
        i_old = well["perf"][0]["i"]
        j_old = well["perf"][0]["j"]
        i_new = 1 if i_old == 1 else ni
        j_new = 1 if j_old == 1 else nj
        perfs = []
        for k in range(1, nk + 1):
            if layer_of[k - 1] + 1 in k_old:
                perfs.append({"i": i_new, "j": j_new, "k": k})
        well["perf"] = perfs
        well["numperf"] = len(perfs)

    if last_report is not None:
        times = [t for t in case["wellcons"]["timeimp"] if t <= last_report]
        if times[-1] < last_report:
            times.append(last_report)
        case["wellcons"]["timeimp"] = times

    if cornerpoint:
        if mesh["dtop"]["type"] != "CONS":
            raise SystemExit("scale_case: a corner-point box needs one top depth (dtop CONS)")
        di, dj = mesh["di"]["value"][0], mesh["dj"]["value"][0]
        tops = [mesh["dtop"]["value"][0]]
        for thickness in dk["value"]:
            tops.append(tops[-1] + thickness)
        mesh_path = os.path.join(os.path.dirname(os.path.abspath(dst)), "mesh.grdecl")
        with open(mesh_path, "w") as f:
            f.write(grdecl_box([di * n for n in range(ni + 1)], [dj * n for n in range(nj + 1)], tops))
        for key in ("i", "j", "k", "di", "dj", "dk", "dtop", "actblocks"):
            mesh.pop(key, None)
        mesh["type"] = "CORNERPOINT"
        mesh["file"] = "Data/Input/mesh.grdecl"
        if correction is not None:
            mesh["correction"] = correction
            case["initialset"]["restart"] = "YES"

    with open(dst, "w") as f:
        json.dump(case, f, indent=1)


if __name__ == "__main__":
    main()
