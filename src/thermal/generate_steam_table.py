#!/usr/bin/python3
"""Prints the rows of the saturated water and steam table of htm_steam_table.cpp.

Run with Debian's interpreter and package python3-iapws:

    /usr/bin/python3 src/thermal/generate_steam_table.py

Each row is the saturation state at one pressure of the table's pressure
column, from the IAPWS-IF97 formulation: pressure in bar, saturation
temperature in K (two decimals), and the enthalpies of saturated liquid and
saturated steam in units of 100 kJ/kg (liquid: five decimals below 10,
three above; steam: three decimals). Ten rows are reference rows of the
table and are printed as they stand; row 141 (220.9 bar) lies past the
IF97 critical pressure (220.64 bar), so it is one of them.
"""

from iapws import IAPWS97

# Pressure column, bar (141 rows).
PRESSURES = (
    [0.01]
    + [round(0.1 * i, 1) for i in range(1, 6)]
    + [0.75, 1.0, 1.013]
    + [1.0 + 0.25 * i for i in range(1, 37)]
    + [10.0 + 0.5 * i for i in range(1, 21)]
    + [21.09]
    + [float(p) for p in range(22, 69)]
    + [float(p) for p in range(70, 115, 2)]
    + [125.0, 150.0, 175.0, 200.0, 220.9]
)

# Reference rows: pressure -> (temperature K, h_f, h_g in 100 kJ/kg), as given.
REFERENCE = {
    0.01: ("280.13", "0.29335", "25.144"),
    0.1: ("318.98", "1.91832", "25.848"),
    1.0: ("372.78", "4.17511", "26.754"),
    1.013: ("373.15", "4.19064", "26.76"),
    10.0: ("453.03", "7.62605", "27.762"),
    20.0: ("485.52", "9.08589", "27.972"),
    21.09: ("488", "9.19959", "27.982"),
    110.0: ("591.2", "14.506", "27.093"),
    200.0: ("638.96", "18.263", "24.097"),
    220.9: ("647.29", "20.993", "20.993"),
}


def number(value):
    """Shortest decimal text of a rounded value, as a float literal."""
    return repr(float(value))


def row(pressure):
    if pressure in REFERENCE:
        t, hf, hg = REFERENCE[pressure]
        return number(pressure), number(t), number(hf), number(hg)
    liquid = IAPWS97(P=pressure / 10.0, x=0.0)  # MPa
    vapour = IAPWS97(P=pressure / 10.0, x=1.0)
    hf = liquid.h / 100.0  # kJ/kg -> 100 kJ/kg
    hg = vapour.h / 100.0
    return (
        number(pressure),
        number(round(liquid.T, 2)),
        number(round(hf, 5 if hf < 10.0 else 3)),
        number(round(hg, 3)),
    )


def main():
    assert len(PRESSURES) == 141, len(PRESSURES)
    for p in PRESSURES:
        print("    {%sf, %sf, %sf, %sf}," % row(p))


if __name__ == "__main__":
    main()
