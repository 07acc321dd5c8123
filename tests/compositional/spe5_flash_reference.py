#!/usr/bin/python3
"""Reference splits of the SPE5 fluid for spe5_flash_table_test.cpp.

An independent Peng-Robinson flash in double precision (numpy), written from
the textbook and sharing nothing with the program.

Fluid: the six components of the fifth SPE comparative solution project
(Killough and Kossack 1987): C1, C3, C6, C10, C15, C20 with their published
critical temperatures (R), critical pressures (psia), acentric factors and
binary interaction coefficients (C1-C15 and C1-C20 0.05, C3-C15 and C3-C20
0.005, all others 0), at 160 F. Peng-Robinson with Omega_a 0.457235,
Omega_b 0.077796 and m(omega) of Robinson and Peng (1978): the quadratic of
1976 up to omega 0.49, the cubic above. A and B are formed from the reduced
temperature and pressure, so no gas constant and no unit factor enters the
phase state. For a phase the cubic root of least Gibbs energy.

Stability (Michelsen 1982): stationary points of the tangent-plane distance
tm(W) = 1 + sum W_i (ln W_i + ln phi_i(w) - d_i - 1), d_i = ln z_i +
ln phi_i(z), from the vapour-like and liquid-like Wilson starts, their cube
roots and a nearly pure start of every component; successive substitution,
then Newton on ln W (central-difference Hessian made positive definite, a
backtracking search on tm) to max |grad| < 1e-11. The feed is split when
the least tm of a non-trivial stationary point (sum ln^2(W/z) > 1e-8) lies
below -1e-9.

Split: the minimum of the Gibbs energy, by Newton on the vapour mole
numbers (central-difference Hessian made positive definite, a backtracking
search on G, every step inside 0 < v < z) to max |ln f_V - ln f_L| < 1e-11,
from every negative stationary point's K-values and from the Wilson
K-values; the split of least G is kept, and a stability test of its liquid
(no stationary point below -1e-9) shows it to be the global minimum. The
liquid is the denser phase (molar mass / Z larger).

G/RT = sum over the phases of n_p sum_i x_pi ln(x_pi phi_pi), per mole of
feed (the feed as one phase: sum z_i ln(z_i phi_i)).

  /usr/bin/python3 tests/compositional/spe5_flash_reference.py
prints one row of the C++ table per feed.
"""
import numpy as np

# The steps that do not depend on the fluid are those of the four-component
# reference beside this script.
from pr_phase_state_reference import gibbs, ln_fugacities, rachford_rice
from pr_phase_state_reference import descent_step, stationary_point as shared_stationary_point

TC_R = np.array([343.0, 665.7, 913.4, 1111.8, 1270.0, 1380.0])
PC_PSIA = np.array([667.8, 616.3, 436.9, 304.0, 200.0, 162.0])
OMEGA = np.array([0.013, 0.1524, 0.3007, 0.4885, 0.65, 0.85])
MW = np.array([16.04, 44.10, 86.18, 142.29, 206.0, 282.0])
KIJ = np.zeros((6, 6))
for heavy in (4, 5):
    KIJ[0, heavy] = KIJ[heavy, 0] = 0.05
    KIJ[1, heavy] = KIJ[heavy, 1] = 0.005
T_R = 619.67  # 160 F
OMEGA_A, OMEGA_B = 0.457235, 0.077796
D1, D2 = 1.0 + np.sqrt(2.0), 1.0 - np.sqrt(2.0)

M = np.where(OMEGA <= 0.49, 0.37464 + 1.54226 * OMEGA - 0.26992 * OMEGA**2,
             0.379642 + 1.48503 * OMEGA - 0.164423 * OMEGA**2 + 0.016666 * OMEGA**3)
ALPHA = (1.0 + M * (1.0 - np.sqrt(T_R / TC_R)))**2

OIL = [0.50, 0.03, 0.07, 0.20, 0.15, 0.05]  # SPE5 initial oil
GAS = [0.77, 0.20, 0.01, 0.01, 0.005, 0.005]  # SPE5 injection gas


# (name, pressure psia, feed). A block near the injector of a 1-D gas
# injection with this fluid, also 5 psi inside its dew point (3451.2 psia);
# three feeds on the line between the phases of its split, near that line's
# critical point (about 3762 psia at 0.67 of the vapour), each a little below
# its saturation pressure (3757.2, 3761.8 and 3764.6 psia); the initial oil 2.9
# psi below and 2.1 psi above its bubble point (2302.9 psia), and the
# injection gas 6.1 psi below and 3.9 psi above its dew point (3676.1 psia).
FEEDS = [
    ('gas-line block', 3046.535753559705,
     [0.741465173841961, 0.20978169679653447, 0.03707867714848204, 0.000689269479142291,
      0.004353183861272888, 0.006631998872607371]),
    ('gas-line block near its dew point', 3446.0,
     [0.741465173841961, 0.20978169679653447, 0.03707867714848204, 0.000689269479142291,
      0.004353183861272888, 0.006631998872607371]),
    ('near critical, bubble side', 3755.2,
     [0.68972304, 0.22733978, 0.049894335, 0.0012359548, 0.010657178, 0.021149717]),
    ('near critical', 3751.8,
     [0.6934482, 0.22607569, 0.048971675, 0.0011965963, 0.010203324, 0.020104518]),
    ('near critical, dew side', 3734.6,
     [0.69903594, 0.22417956, 0.047587686, 0.0011375586, 0.0095225426, 0.01853672]),
    ('oil below its bubble point', 2300.0, OIL),
    ('oil above its bubble point', 2305.0, OIL),
    ('gas below its dew point', 3670.0, GAS),
    ('gas above its dew point', 3680.0, GAS),
]


def cubic_roots(c2, c1, c0):
    """Real roots of Z^3 + c2 Z^2 + c1 Z + c0, each polished by Newton."""
    roots = np.roots([1.0, c2, c1, c0])
    out = []
    for r in roots:
        if abs(r.imag) > 1e-8 * max(1.0, abs(r.real)):
            continue
        z = r.real
        for _ in range(3):
            d = (3.0 * z + 2.0 * c2) * z + c1
            if d != 0.0:
                z -= (((z + c2) * z + c1) * z + c0) / d
        out.append(z)
    return out


class Eos:
    """Peng-Robinson at one pressure (psia), reduced form."""

    def __init__(self, p):
        self.p = p
        pr = p / PC_PSIA
        tr = T_R / TC_R
        a = OMEGA_A * ALPHA * pr / tr**2
        self.aij = np.sqrt(np.outer(a, a)) * (1.0 - KIJ)
        self.bi = OMEGA_B * pr / tr

    def phase(self, x):
        """(ln phi, Z) of composition x, the root of least Gibbs energy."""
        x = x / x.sum()
        psi = self.aij @ x
        am, bm = x @ psi, x @ self.bi
        best = None
        for z in cubic_roots(bm - 1.0, am - 2.0 * bm - 3.0 * bm**2, -(am * bm - bm**2 - bm**3)):
            if z <= bm:
                continue
            lnphi = (self.bi / bm * (z - 1.0) - np.log(z - bm) - am / (bm * (D1 - D2)) *
                     (2.0 * psi / am - self.bi / bm) * np.log((z + D1 * bm) / (z + D2 * bm)))
            g = x @ (np.log(x) + lnphi)
            if best is None or g < best[0]:
                best = (g, lnphi, z)
        return best[1], best[2]

    def wilson(self):
        return PC_PSIA / self.p * np.exp(5.373 * (1.0 + OMEGA) * (1.0 - TC_R / T_R))


def stationary_point(eos, d, lnw):
    """tm and ln W at the stationary point reached from ln W, with the
    substitution passes and the line search's smallest step this table's
    near-critical feeds need."""
    return shared_stationary_point(eos, d, lnw, substitutions=40, smallest_step=1e-8, floor=1e-12)


def stationary_points(eos, z):
    """Every non-trivial stationary point of tm found: (tm, K = W / z)."""
    d = np.log(z) + eos.phase(z)[0]
    kw = eos.wilson()
    starts = [z * kw, z / kw, z * np.cbrt(kw), z / np.cbrt(kw)]
    for j in range(len(z)):
        w = np.full(len(z), 0.1 / (len(z) - 1))
        w[j] = 0.9
        starts.append(w)
    found = []
    for w0 in starts:
        tm, lnw = stationary_point(eos, d, np.log(w0))
        lnk = lnw - np.log(z)
        if lnk @ lnk < 1e-8:
            continue  # the trivial solution W = z
        found.append((tm, np.exp(lnk)))
    return found


def split_from(eos, z, k):
    """Minimum of the Gibbs energy from K-values k (vapour mole numbers from
    their Rachford-Rice split, its vapour fraction held in [0.01, 0.99]);
    None when Newton does not converge or ends at the feed."""
    def gradient(v):
        return ln_fugacities(eos, v)[0] - ln_fugacities(eos, z - v)[0]

    vf = min(max(rachford_rice(z, k), 0.01), 0.99)
    v = vf * k * z / (1.0 + vf * (k - 1.0))
    for _ in range(300):
        g = gradient(v)
        if np.max(np.abs(g)) < 1e-11:
            break
        h = 1e-7 * np.minimum(v, z - v)
        hess = np.empty((len(z), len(z)))
        for j in range(len(z)):
            e = np.zeros(len(z))
            e[j] = h[j]
            hess[:, j] = (gradient(v + e) - gradient(v - e)) / (2.0 * h[j])
        step = descent_step(hess, g, 1e-12)
        t = 1.0
        while np.any(v + t * step <= 0.0) or np.any(v + t * step >= z):
            t *= 0.5
        g0 = gibbs(eos, z, v)
        while gibbs(eos, z, v + t * step) > g0 + 1e-4 * t * (g @ step) and t > 1e-12:
            t *= 0.5
        v = v + t * step
    if np.max(np.abs(gradient(v))) > 1e-11:
        return None
    vf = v.sum()
    y, x = v / vf, (z - v) / (1.0 - vf)
    lnk = np.log(y / x)
    if lnk @ lnk < 1e-8:
        return None
    return gibbs(eos, z, v), vf, x, y


def flash(z, p):
    """(tm, G/RT of the feed, G/RT of the answer, liquid fraction, x, y, Z_L,
    Z_V, least tm of the liquid) at p psia; one phase: x = y = z."""
    eos = Eos(p)
    z = np.asarray(z, dtype=float)
    z = z / z.sum()
    g_feed = z @ ln_fugacities(eos, z)[0]
    points = stationary_points(eos, z)
    tm = min([t for t, _ in points], default=0.0)
    if not tm < -1e-9:
        zf = eos.phase(z)[1]
        return tm, g_feed, g_feed, None, z, z, zf, zf, None
    best = None
    for _, k in points + [(0.0, eos.wilson())]:
        s = split_from(eos, z, k)
        if s is not None and (best is None or s[0] < best[0]):
            best = s
    g, vf, x, y = best
    zx, zy = eos.phase(x)[1], eos.phase(y)[1]
    if MW @ x / zx < MW @ y / zy:  # the liquid is the denser phase
        vf, x, y, zx, zy = 1.0 - vf, y, x, zy, zx
    tm_liquid = min([t for t, _ in stationary_points(eos, x)], default=0.0)
    return tm, g_feed, g, 1.0 - vf, x, y, zx, zy, tm_liquid


def row(name, p, z):
    """One row of the C++ table: name, psia, feed, G/RT of the answer and of
    the feed, liquid fraction (-1 for one phase), x, y, near-critical flag."""
    tm, g_feed, g, l, x, y, zx, zy, tm_liquid = flash(z, p)
    fmt = lambda v: '{' + ', '.join('%.10g' % e for e in v) + '}'
    print('      // tm %.4g%s' % (tm, '' if tm_liquid is None else
                                 '; least tm of the liquid %.1e' % tm_liquid))
    print('      {"%s", %.16g, %s,' % (name, p, fmt(z)))
    if l is None:
        print('       %.9f, %.9f, -1.0, {}, {}},' % (g, g_feed))
    else:
        print('       %.9f, %.9f, %.9f, %s, %s%s},' % (g, g_feed, l, fmt(x), fmt(y),
                                                     ', true' if 'critical' in name else ''))


def main():
    for name, p, z in FEEDS:
        row(name, p, z)


if __name__ == '__main__':
    main()
