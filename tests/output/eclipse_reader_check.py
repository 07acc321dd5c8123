"""Reads the ECLIPSE-format files of a run with opm-common's readers
(opm.io.ecl, Debian's python3-opm-common) and prints what they saw as one
JSON object on standard output.

  eclipse_reader_check.py file  PATH   EclFile: {"arrays": [[name, type, count, values], ...]}
  eclipse_reader_check.py egrid PATH   EGrid: dimension, active cells, cell volumes of the
                                       active cells, corner depths of the last cell, top
                                       depth (shallowest corner) of every active cell
  eclipse_reader_check.py erst  PATH   ERst: report steps and, per step, its arrays
  eclipse_reader_check.py esmry PATH   ESmry (OUTPUT.SMSPEC beside OUTPUT.UNSMRY):
                                       start date and every vector

Run with Debian's interpreter (/usr/bin/python3), which sees the package.
"""
import json
import sys

import numpy
from opm.io.ecl import EclFile, EGrid, ERst, ESmry


def plain(values):
    if isinstance(values, numpy.ndarray):
        return values.tolist()
    return [v.decode() if isinstance(v, bytes) else v for v in list(values)]


def read_file(path):
    f = EclFile(path)
    arrays = []
    for index, (name, kind, count) in enumerate(f.arrays):
        kind = str(kind).split(".")[-1]
        values = [] if kind == "MESS" else plain(f[index])
        arrays.append([name, kind, count, values])
    return {"arrays": arrays}


def read_egrid(path):
    g = EGrid(path)
    nx, ny, nz = g.dimension
    _, _, z = g.xyz_from_ijk(nx - 1, ny - 1, nz - 1)
    tops = [min(g.xyz_from_active_index(a)[2]) for a in range(g.active_cells)]
    return {"dimension": list(g.dimension), "active_cells": g.active_cells,
            "cellvolumes": plain(g.cellvolumes()), "last_cell_depths": sorted(set(z)),
            "cell_tops": [float(t) for t in tops]}


def read_erst(path):
    r = ERst(path)
    steps = {}
    for step in r.report_steps:
        r.load_report_step(step)
        arrays = {}
        for name, kind, count in r.arrays(step):
            kind = str(kind).split(".")[-1]
            arrays[name] = [] if kind == "MESS" else plain(r[name, step])
        steps[str(step)] = arrays
    return {"report_steps": list(r.report_steps), "steps": steps}


def read_esmry(path):
    s = ESmry(path)
    return {"start_date": str(s.start_date),
            "vectors": {key: plain(s[key]) for key in s.keys()}}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    readers = {"file": read_file, "egrid": read_egrid, "erst": read_erst, "esmry": read_esmry}
    print(json.dumps(readers[kind](path)))


if __name__ == "__main__":
    main()
