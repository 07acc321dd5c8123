#!/usr/bin/env python3
# Reference values of the near-critical flash tests (isothermal_flash_test.cpp):
# an independent Peng-Robinson calculation in 30-digit arithmetic (mpmath).
#
# Fluid: C1, C3, C6, C10 of cases/compositional-eos-v2 (Tc in R, Pc in psia,
# acentric factors; no interaction coefficients), water (interaction 0.5 with
# every hydrocarbon) for the three-phase case; 160 F. Omega_a 0.457235,
# Omega_b 0.077796, m(omega) of Peng and Robinson (1976); psia to bar with
# 14.50377368927002 as the tests do. For each phase the cubic root of least
# Gibbs energy.
#
# Splits: successive substitution from Wilson K-values, then Newton (finite-
# difference Jacobian) on ln K and the phase fractions to 1e-22. Stability:
# stationary points of the tangent-plane distance by substitution from the
# Wilson, reciprocal Wilson and both phase compositions of the last split.
#
#   python3 tests/flash/near_critical_reference.py   (a few minutes)
from mpmath import mp, mpf, sqrt, log, exp, polyroots, re, im

mp.dps = 30
PSI_PER_BAR = mpf('14.50377368927002')
OA, OB = mpf('0.457235'), mpf('0.077796')
D1, D2 = 1 + sqrt(2), 1 - sqrt(2)
T = mpf('619.67') * 5 / 9
HC = (['343.0', '665.7', '913.4', '1111.8'], ['667.8', '616.3', '436.9', '304.0'],
      ['0.013', '0.1524', '0.3007', '0.4885'])
WATER = ('1164.8', '3200.1', '0.344')
FEED = [mpf(s) for s in ['0.73228957', '0.17133248', '0.03547877', '0.06089918']]
FEED = [e / sum(FEED) for e in FEED]


class Fluid:
    def __init__(self, tc_r, pc_psia, omega, kij):
        self.n = len(tc_r)
        self.tc = [mpf(t) * 5 / 9 for t in tc_r]
        self.pc = [mpf(p) / PSI_PER_BAR for p in pc_psia]
        self.w = [mpf(x) for x in omega]
        self.kij = kij

    def at(self, p):
        a, b = [], []
        for i in range(self.n):
            w = self.w[i]
            m = 0.37464 + 1.54226 * w - 0.26992 * w * w
            alpha = (1 + m * (1 - sqrt(T / self.tc[i])))**2
            a.append(OA * alpha * (self.tc[i] / T)**2 * p / self.pc[i])
            b.append(OB * (self.tc[i] / T) * p / self.pc[i])
        self.a = [[sqrt(a[i] * a[j]) * (1 - self.kij[i][j]) for j in range(self.n)]
                  for i in range(self.n)]
        self.b = b
        self.kw = [self.pc[i] / p * exp(mpf('5.37269855031944') * (1 + self.w[i]) *
                                        (1 - self.tc[i] / T)) for i in range(self.n)]

    def lnphi(self, x):
        n = self.n
        am = sum(x[i] * x[j] * self.a[i][j] for i in range(n) for j in range(n))
        bm = sum(x[i] * self.b[i] for i in range(n))
        roots = polyroots([1, bm - 1, am - 3 * bm**2 - 2 * bm, -(am * bm - bm**2 - bm**3)],
                          maxsteps=200, extraprec=200)
        best = None
        for z in [re(r) for r in roots if abs(im(r)) < mpf(10)**-20 and re(r) > bm]:
            lp = [self.b[i] / bm * (z - 1) - log(z - bm) - am / (bm * (D1 - D2)) *
                  (2 * sum(x[j] * self.a[i][j] for j in range(n)) / am - self.b[i] / bm) *
                  log((z + D1 * bm) / (z + D2 * bm)) for i in range(n)]
            g = sum(x[i] * (log(x[i]) + lp[i]) for i in range(n))
            if best is None or g < best[0]:
                best = (g, lp, z)
        return best[1], best[2]


def newton(f, v):
    for _ in range(60):
        r = f(v)
        if max(abs(e) for e in r) < mpf(10)**-22:
            return v
        h = mpf(10)**-12
        cols = [[(a - b) / h for a, b in zip(f(v[:k] + [v[k] + h] + v[k + 1:]), r)]
                for k in range(len(v))]
        d = mp.lu_solve(mp.matrix([[c[i] for c in cols] for i in range(len(v))]), mp.matrix(r))
        v = [v[k] - d[k] for k in range(len(v))]
    raise RuntimeError('Newton did not converge')


def split(fl, z, lnks, betas):
    """Compositions of the reference phase and of one phase per set of ln K."""
    ks = [[exp(e) for e in lnk] for lnk in lnks]
    x = [z[i] / (1 + sum(b * (k[i] - 1) for b, k in zip(betas, ks))) for i in range(fl.n)]
    return x, [[k[i] * x[i] for i in range(fl.n)] for k in ks]


def flash(fl, z, lnks, betas, passes):
    n, m = fl.n, len(lnks)
    for _ in range(passes):  # substitution, fractions by Newton on the balances
        betas = newton(lambda b: [sum(split(fl, z, lnks, b)[1][j]) - sum(split(fl, z, lnks, b)[0])
                                  for j in range(m)], betas)
        x, ys = split(fl, z, lnks, betas)
        px = fl.lnphi(x)[0]
        lnks = [[px[i] - fl.lnphi(y)[0][i] for i in range(n)] for y in ys]

    def residual(v):
        lk = [v[j * n:(j + 1) * n] for j in range(m)]
        x, ys = split(fl, z, lk, v[m * n:])
        px = fl.lnphi(x)[0]
        r = []
        for j, y in enumerate(ys):
            py = fl.lnphi(y)[0]
            r += [lk[j][i] + py[i] - px[i] for i in range(n)]
        return r + [sum(y) - sum(x) for y in ys]

    v = newton(residual, [e for lk in lnks for e in lk] + list(betas))
    lnks = [v[j * n:(j + 1) * n] for j in range(m)]
    return lnks, v[m * n:], split(fl, z, lnks, v[m * n:])


def tpd_stationary(fl, z, k0):
    n = fl.n
    pz = fl.lnphi(z)[0]
    d = [log(z[i]) + pz[i] for i in range(n)]
    y = [z[i] * k0[i] for i in range(n)]
    for _ in range(20000):
        s = sum(y)
        py = fl.lnphi([e / s for e in y])[0]
        new = [exp(d[i] - py[i]) for i in range(n)]
        done = max(abs(a - b) for a, b in zip(new, y)) < mpf(10)**-20
        y = new
        if done:
            break
    py = fl.lnphi([e / sum(y) for e in y])[0]
    return 1 + sum(y[i] * (log(y[i]) + py[i] - d[i] - 1) for i in range(n))


def main():
    zero = [[0] * 5 for _ in range(5)]
    fl = Fluid(*HC, zero)
    lnk, beta = None, [mpf('0.3')]
    for psia in ['3185', '3190', '3192.5', '3195']:
        fl.at(mpf(psia) / PSI_PER_BAR)
        if lnk is None:
            lnk = [[log(k) for k in fl.kw]]
        lnk, beta, (x, (y,)) = flash(fl, FEED, lnk, beta, 300 if psia == '3185' else 0)
        print(f'{psia} psia: vapour fraction {mp.nstr(beta[0], 12)}, '
              f'sum (ln K)^2 {mp.nstr(sum(e * e for e in lnk[0]), 4)}')
    fl.at(mpf('3197.5') / PSI_PER_BAR)
    starts = [fl.kw, [1 / k for k in fl.kw], [x[i] / FEED[i] for i in range(4)],
              [y[i] / FEED[i] for i in range(4)]]
    tpd = [tpd_stationary(fl, FEED, k) for k in starts]
    print('3197.5 psia: stationary tangent-plane distances', [mp.nstr(t, 4) for t in tpd])

    kij = [[mpf('0.5') if (i == 4) != (j == 4) else 0 for j in range(5)] for i in range(5)]
    fl = Fluid(HC[0] + [WATER[0]], HC[1] + [WATER[1]], HC[2] + [WATER[2]], kij)
    z = [0.5 * e for e in FEED] + [mpf('0.5')]
    fl.at(mpf('3190') / PSI_PER_BAR)
    # gas against oil from the last split; water nearly pure
    start = [lnk[0] + [mpf(0)], [mpf(-12), mpf(-15), mpf(-20), mpf(-25), log(400)]]
    lnks, betas, _ = flash(fl, z, start, [mpf('0.1'), mpf('0.5')], 200)
    print(f'3190 psia with water: gas fraction {mp.nstr(betas[0], 12)}, water fraction '
          f'{mp.nstr(betas[1], 12)}, gas-oil sum (ln K)^2 '
          f'{mp.nstr(sum(e * e for e in lnks[0]), 4)}')


if __name__ == '__main__':
    main()
