#!/usr/bin/python3
"""Checks the program's saturated water and steam table against IAPWS-IF97.

Usage: /usr/bin/python3 steam_table_check.py TABLE

TABLE holds one row per line: row number, pressure (bar), temperature (K),
liquid and steam enthalpies (100 kJ/kg). Every row not listed in
REFERENCE_ROWS (rows given with the table, not generated) must lie within
0.5 % of the IAPWS-IF97 saturation enthalpies (python3-iapws) and within
0.3 K of its saturation temperature at the row's pressure. Prints each row
that does not and exits 1 then; 0 when all do.
"""

import sys

from iapws import IAPWS97

REFERENCE_ROWS = {1, 2, 8, 9, 45, 65, 66, 134, 140, 141}
ENTHALPY_TOLERANCE = 0.005  # relative
TEMPERATURE_TOLERANCE = 0.3  # K


def main():
    faults = 0
    checked = 0
    with open(sys.argv[1]) as table:
        for line in table:
            row, p, t, hf, hg = line.split()
            row = int(row)
            if row in REFERENCE_ROWS:
                continue
            p, t, hf, hg = float(p), float(t), float(hf), float(hg)
            liquid = IAPWS97(P=p / 10.0, x=0.0)  # MPa
            vapour = IAPWS97(P=p / 10.0, x=1.0)
            checked += 1
            if abs(t - liquid.T) > TEMPERATURE_TOLERANCE:
                print("row %d (%g bar): T %g K, IAPWS %g K" % (row, p, t, liquid.T))
                faults += 1
            for name, mine, ref in (("h_f", hf, liquid.h / 100.0), ("h_g", hg, vapour.h / 100.0)):
                if abs(mine - ref) > ENTHALPY_TOLERANCE * abs(ref):
                    print("row %d (%g bar): %s %g, IAPWS %g" % (row, p, name, mine, ref))
                    faults += 1
    print("checked %d rows" % checked)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
