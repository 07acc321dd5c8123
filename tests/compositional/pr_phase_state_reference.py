#!/usr/bin/python3
"""Reference phase states of the example fluid near its saturation pressures.

An independent Peng-Robinson calculation in double precision (numpy), written
from the textbook and sharing nothing with the program: the reference of
peng_robinson_flash_test.cpp's table of pressures across the saturation
pressure (one phase or two, the vapour fraction of a split).

Fluid: C1, C3, C6, C10 of cases/compositional-gas-injection and
cases/compositional-eos-v2 (Tc in R, Pc in psia, acentric factors, no
interaction coefficients) at the cases' 160 F. Omega_a 0.457235, Omega_b
0.077796, m(omega) of Peng and Robinson (1976). A and B are formed from the
reduced temperature and pressure, so no gas constant and no unit factor
enters the phase state. For a phase the cubic root of least Gibbs energy.

Stability (Michelsen 1982): stationary points of the tangent-plane distance
tm(W) = 1 + sum W_i (ln W_i + ln phi_i(w) - d_i - 1), d_i = ln z_i +
ln phi_i(z), from the vapour-like and liquid-like Wilson starts and their
cube roots; successive substitution, then Newton on ln W with a central-
difference Hessian and a backtracking search on tm, to max |grad| < 1e-11.
A feed is split when the least tm of a non-trivial stationary point
(sum ln^2(W/z) > 1e-8) is negative.

Split: the minimum of the Gibbs energy from the K-values of that stationary
point, by Newton on the vapour mole numbers (central-difference Hessian, a
backtracking search on G), to max |ln f_V - ln f_L| < 1e-11. The liquid
is the denser phase (molar mass / Z larger).

Saturation pressures: the pressures where the verdict changes along a scan
from 1000 to 6000 psia in steps of 25 psi, found by bisection to 1e-6 psi.

  /usr/bin/python3 tests/compositional/pr_phase_state_reference.py
prints, per feed, the saturation pressures, a table of pressures across them
(the rows of the C++ test) and, for the injector block on day 115, the
phase densities and tm.
"""
import numpy as np

OMEGA_A, OMEGA_B = 0.457235, 0.077796
D1, D2 = 1.0 + np.sqrt(2.0), 1.0 - np.sqrt(2.0)
TC_R = np.array([343.0, 665.7, 913.4, 1111.8])
PC_PSIA = np.array([667.8, 616.3, 436.9, 304.0])
OMEGA = np.array([0.013, 0.1524, 0.3007, 0.4885])
MW = np.array([16.04, 44.1, 86.18, 142.29])  # lb/lbmol
T_R = 619.67  # 160 F
R_FIELD = 10.731577089016  # psia ft3 / (lbmol R)

M = 0.37464 + 1.54226 * OMEGA - 0.26992 * OMEGA**2
ALPHA = (1.0 + M * (1.0 - np.sqrt(T_R / TC_R)))**2

FEEDS = {
    # Injector block (1,1,1) of cases/compositional-gas-injection on day 115.
    'injector day 115': [0.3188160726, 0.07497932136, 0.01566953922, 0.02729640734],
    # A block of the version-2 example's year (near_critical_reference.py).
    'eos-v2 block': [0.73228957, 0.17133248, 0.03547877, 0.06089918],
    # The examples' initial oil.
    'initial oil': [0.5, 0.03, 0.07, 0.4],
}
OFFSETS = [-200.0, -50.0, -20.0, -10.0, -5.0, -2.0, -1.0, -0.6, 0.6, 1.0, 2.0, 5.0, 20.0, 200.0]


def cubic_roots(c2, c1, c0):
    """Real roots of Z^3 + c2 Z^2 + c1 Z + c0 (Cardano, or the trigonometric
    form for three), each polished by two Newton steps."""
    p = c1 - c2 * c2 / 3.0
    q = 2.0 * c2**3 / 27.0 - c2 * c1 / 3.0 + c0
    disc = q * q / 4.0 + p**3 / 27.0
    if disc > 0.0:
        r = np.sqrt(disc)
        roots = [np.cbrt(-q / 2.0 + r) + np.cbrt(-q / 2.0 - r)]
    else:
        m = 2.0 * np.sqrt(-p / 3.0)
        theta = np.arccos(np.clip(3.0 * q / (p * m), -1.0, 1.0)) / 3.0
        roots = [m * np.cos(theta - 2.0 * np.pi * j / 3.0) for j in range(3)]
    out = []
    for t in roots:
        z = t - c2 / 3.0
        for _ in range(2):
            d = (3.0 * z + 2.0 * c2) * z + c1
            if d != 0.0:
                z -= (((z + c2) * z + c1) * z + c0) / d
        out.append(z)
    return out


class Eos:
    """Peng-Robinson at one pressure (psia), reduced form."""

    def __init__(self, p):
        pr = p / PC_PSIA
        tr = T_R / TC_R
        a = OMEGA_A * ALPHA * pr / tr**2
        self.aij = np.sqrt(np.outer(a, a))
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


def wilson(p):
    return PC_PSIA / p * np.exp(5.373 * (1.0 + OMEGA) * (1.0 - TC_R / T_R))


def descent_step(hess, grad, floor=1e-10):
    """Newton step, with the Hessian's eigenvalues taken by magnitude (and
    kept from `floor` of the largest) where it is not positive definite:
    always downhill."""
    lam, vec = np.linalg.eigh(0.5 * (hess + hess.T))
    lam = np.maximum(np.abs(lam), floor * np.max(np.abs(lam)))
    return -vec @ ((vec.T @ grad) / lam)


def tm_and_gradient(eos, d, lnw):
    w = np.exp(lnw)
    lnphi, _ = eos.phase(w)
    g = lnw + lnphi - d
    return 1.0 + w @ (g - 1.0), g


def stationary_point(eos, d, lnw, substitutions=30, smallest_step=1e-6, floor=1e-10):
    """tm and ln W at the stationary point reached from ln W: `substitutions`
    passes of successive substitution, then Newton with a backtracking line
    search that gives up below `smallest_step` (`floor`: descent_step's)."""
    for _ in range(substitutions):  # successive substitution
        lnphi, _ = eos.phase(np.exp(lnw))
        lnw = d - lnphi
    tm, g = tm_and_gradient(eos, d, lnw)
    for _ in range(200):  # Newton on ln W: the gradient in ln W is W_i g_i
        w = np.exp(lnw)
        if np.max(np.abs(g)) < 1e-11:
            break
        h = 1e-6
        hess = np.empty((len(w), len(w)))
        for k in range(len(w)):
            e = np.zeros(len(w))
            e[k] = h
            gp = tm_and_gradient(eos, d, lnw + e)[1] * np.exp(lnw + e)
            gm = tm_and_gradient(eos, d, lnw - e)[1] * np.exp(lnw - e)
            hess[:, k] = (gp - gm) / (2.0 * h)
        grad = w * g
        step = descent_step(hess, grad, floor)
        t = 1.0
        while True:
            tm_new, g_new = tm_and_gradient(eos, d, lnw + t * step)
            if tm_new <= tm + 1e-4 * t * (grad @ step):
                break
            t *= 0.5
            if t < smallest_step:
                return tm, lnw  # no lower tm along the step: at round-off
        lnw, tm, g = lnw + t * step, tm_new, g_new
    return tm, lnw


def stability(eos, z):
    """Least tm of a non-trivial stationary point and its K-values (y/x)."""
    d = np.log(z) + eos.phase(z)[0]
    k = wilson(eos.p_psia)
    best = (np.inf, None)
    for vapour_like in (True, False):
        for power in (1.0, 1.0 / 3.0):
            kw = k**power
            tm, lnw = stationary_point(eos, d, np.log(z * kw if vapour_like else z / kw))
            lnk = lnw - np.log(z)
            if lnk @ lnk < 1e-8:
                continue  # the trivial solution W = z
            if tm < best[0]:
                best = (tm, np.exp(lnk) if vapour_like else np.exp(-lnk))
    return best


def rachford_rice(z, k):
    """The root of sum z_i (K_i - 1) / (1 + V (K_i - 1)) between its poles."""
    lo, hi = 1.0 / (1.0 - k.max()), 1.0 / (1.0 - k.min())
    for _ in range(200):
        v = 0.5 * (lo + hi)
        if z @ ((k - 1.0) / (1.0 + v * (k - 1.0))) > 0.0:
            lo = v
        else:
            hi = v
    return 0.5 * (lo + hi)


def ln_fugacities(eos, n):
    """ln(x_i phi_i) of a phase of mole numbers n, and its Z."""
    lnphi, z = eos.phase(n)
    return np.log(n / n.sum()) + lnphi, z


def gibbs(eos, z, v):
    """G/RT of the split into vapour mole numbers v and liquid z - v."""
    return v @ ln_fugacities(eos, v)[0] + (z - v) @ ln_fugacities(eos, z - v)[0]


def split(eos, z, k):
    """The split from the Rachford-Rice start, else from vapour fractions
    0.5, 0.1 and 0.9 of the same K-values."""
    for start in (None, 0.5, 0.1, 0.9):
        try:
            return split_from(eos, z, k, start)
        except RuntimeError:
            pass
    raise RuntimeError('split did not converge')


def split_from(eos, z, k, start):
    """Minimum of the Gibbs energy from the stationary point's K-values:
    Newton on the vapour mole numbers (central-difference Hessian of the
    gradient ln f_V - ln f_L), a backtracking search on G, every step kept
    inside 0 < v < z."""
    def gradient(v):
        return ln_fugacities(eos, v)[0] - ln_fugacities(eos, z - v)[0]

    # Start: the Rachford-Rice split of the stationary point's K-values
    # (its vapour fraction held inside [0.01, 0.99]).
    vf = min(max(rachford_rice(z, k), 0.01), 0.99) if start is None else start
    v = vf * k * z / (1.0 + vf * (k - 1.0))
    for _ in range(200):
        g = gradient(v)
        if np.max(np.abs(g)) < 1e-11:
            break
        h = 1e-7 * np.minimum(v, z - v)
        hess = np.empty((len(z), len(z)))
        for j in range(len(z)):
            e = np.zeros(len(z))
            e[j] = h[j]
            hess[:, j] = (gradient(v + e) - gradient(v - e)) / (2.0 * h[j])
        step = descent_step(hess, g)
        t = 1.0
        while np.any(v + t * step <= 0.0) or np.any(v + t * step >= z):
            t *= 0.5
        g0 = gibbs(eos, z, v)
        while gibbs(eos, z, v + t * step) > g0 + 1e-4 * t * (g @ step) and t > 1e-10:
            t *= 0.5
        v = v + t * step
    g = gradient(v)
    if np.max(np.abs(g)) > 1e-11:
        raise RuntimeError('split did not converge')
    vf = v.sum()
    y, x = v / vf, (z - v) / (1.0 - vf)
    zy, zx = eos.phase(y)[1], eos.phase(x)[1]
    if MW @ x / zx < MW @ y / zy:  # the liquid is the denser phase
        vf, x, y, zx, zy = 1.0 - vf, y, x, zy, zx
    return vf, x, y, zx, zy


def phase_state(z, p):
    """(tm, phases, vapour fraction, x, y, Z_L, Z_V) at p psia."""
    eos = Eos(p)
    eos.p_psia = p
    tm, k = stability(eos, z)
    if not tm < 0.0:
        return tm, 1, None, None, None, None, None
    v, x, y, zx, zy = split(eos, z, k)
    return tm, 2, v, x, y, zx, zy


def phase_count(z, p):
    eos = Eos(p)
    eos.p_psia = p
    return 2 if stability(eos, z)[0] < 0.0 else 1


def saturation_pressures(z):
    found = []
    ps = np.arange(1000.0, 6000.0 + 1e-9, 25.0)
    phases = [phase_count(z, p) for p in ps]
    for i in range(len(ps) - 1):
        if phases[i] == phases[i + 1]:
            continue
        lo, hi = ps[i], ps[i + 1]
        while hi - lo > 1e-6:
            mid = 0.5 * (lo + hi)
            if phase_count(z, mid) == phases[i]:
                lo = mid
            else:
                hi = mid
        found.append(0.5 * (lo + hi))
    return found


def main():
    for name, feed in FEEDS.items():
        z = np.array(feed) / np.sum(feed)
        sat = saturation_pressures(z)
        print(f'{name}: saturation pressures {", ".join(f"{p:.4f}" for p in sat)} psia')
        for ps in sat:
            for dp in OFFSETS:
                p = round(ps + dp, 1)
                tm, n, v, *_ = phase_state(z, p)
                print(f'  {{{p:.1f}, {n}, {v if v is not None else -1.0:.9f}}},  // tm {tm:.3e}')
    z = np.array(FEEDS['injector day 115'])
    z /= z.sum()
    p = 3188.5709820582
    tm, n, v, x, y, zx, zy = phase_state(z, p)
    rho = [p * (MW @ c) / (zc * R_FIELD * T_R) for c, zc in ((x, zx), (y, zy))]
    print(f'injector day 115 at {p} psia: tm {tm:.4e}, vapour fraction {v:.9f}, '
          f'densities {rho[0]:.4f} and {rho[1]:.4f} lb/ft3')


if __name__ == '__main__':
    main()
