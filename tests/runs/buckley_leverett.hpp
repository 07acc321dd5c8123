// The Buckley-Leverett solution of a one-dimensional waterflood with Welge's
// tangent, shared by the whole runs that check it (the pseudo-compositional
// and the black-oil route).
//
// With no gravity, no capillary pressure and incompressible phases the water
// saturation obeys dS/dt + (q / (phi A)) df(S)/dx = 0, with the fractional
// flow f = (krw / muw) / (krw / muw + kro / muo). From a uniform initial
// saturation Swi the solution is a shock up to the front saturation Sf, the
// point where the tangent from (Swi, 0) touches f (f'(Sf) = f(Sf) / (Sf -
// Swi)), followed by a rarefaction in which the saturation S travels at
// f'(S) pore lengths per pore volume injected. Water therefore reaches the
// outflow end after 1 / f'(Sf) pore volumes; afterwards the outflow
// saturation S2 after Q pore volumes injected is the one with f'(S2) = 1 / Q,
// the water cut there is f(S2), and the mean saturation of the column is
// S2 + (1 - f(S2)) Q (Welge), so the oil recovered is that mean minus Swi.
// Pore volumes here count the whole pore space. References: S. E. Buckley
// and M. C. Leverett, "Mechanism of fluid displacement in sands", Trans.
// AIME 146 (1942) 107-116; H. J. Welge, "A simplified method for computing
// oil recovery by gas or water drive", Trans. AIME 195 (1952) 91-98.
#pragma once

#include <algorithm>
#include <cmath>

namespace fimres::testing_runs {

// Water-oil fractional flow from Corey curves (the end-point names of the
// case files' "owtable").
struct FractionalFlow {
  double swr, soir, swir, sor, krwmax, kromax, expw, expo;  // Corey water-oil parameters
  double water_viscosity, oil_viscosity;                    // [cP]

  double krw(double sw) const {
    if (sw <= swr) return 0.0;
    return std::min(krwmax, krwmax * std::pow((sw - swr) / (1.0 - swr - soir), expw));
  }
  double kro(double sw) const {
    if (1.0 - sw <= sor) return 0.0;
    return std::min(kromax, kromax * std::pow((1.0 - sw - sor) / (1.0 - swir - sor), expo));
  }
  double f(double sw) const {
    const double water = krw(sw) / water_viscosity;
    const double oil = kro(sw) / oil_viscosity;
    return water / (water + oil);
  }
  double df(double sw) const {
    const double h = 1e-7;
    return (f(sw + h) - f(sw - h)) / (2.0 * h);
  }
};

// Welge's tangent point: f'(Sf) (Sf - Swi) = f(Sf), by bisection between the
// water's mobile threshold and the residual oil saturation.
inline double welge_front(const FractionalFlow& flow, double swi) {
  auto g = [&](double s) { return flow.df(s) * (s - swi) - flow.f(s); };
  double low = flow.swr + 1e-3, high = 1.0 - flow.sor - 1e-3;
  for (int i = 0; i < 100; ++i) {
    const double mid = 0.5 * (low + high);
    if (g(low) * g(mid) <= 0.0) {
      high = mid;
    } else {
      low = mid;
    }
  }
  return 0.5 * (low + high);
}

// The outflow end of the column after `injected` pore volumes.
struct OutflowState {
  double saturation;     // water saturation at the outflow face
  double water_cut;      // f there (reservoir volumes)
  double oil_recovered;  // oil produced [pore volumes]
};

inline OutflowState welge_outflow(const FractionalFlow& flow, double swi, double injected) {
  const double sf = welge_front(flow, swi);
  if (injected * flow.df(sf) < 1.0) return {swi, 0.0, injected};  // before breakthrough
  // f' falls from Sf to the residual oil: bisect f'(S2) = 1 / Q.
  double low = sf, high = 1.0 - flow.sor;
  for (int i = 0; i < 100; ++i) {
    const double mid = 0.5 * (low + high);
    if (flow.df(mid) * injected > 1.0) {
      low = mid;
    } else {
      high = mid;
    }
  }
  const double s2 = 0.5 * (low + high);
  const double cut = flow.f(s2);
  return {s2, cut, s2 + (1.0 - cut) * injected - swi};
}

}  // namespace fimres::testing_runs
