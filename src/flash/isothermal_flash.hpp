// The isothermal flash driver of the package (module flash): the phase split
// of the package fluid at T (K), P (bar) and a feed, handed to phase
// identification. Two routes:
//   full flash  stability test of the feed; two-phase flash; with water in
//               the flash a stability test of one of the two phases and,
//               when it is unstable, the three-phase flash (three attempts).
//               With free water the free-water flash comes first, with a
//               two-phase flash as its fallback.
//   warm start  from the phase count, K-value sets and fractions stored for
//               the cell (Fluid::options), without a stability test.
// The variants with and without free water are reached through the
// procedure pointers flash_variables::state.solvemultiphaseflash and
// makesimplifiedtp (declared in numerical_functions.hpp).
//
// Before identification the result's columns hold, by route:
//   one phase                  the feed; fractions (1, 0, 0) (warm: 1, -, -)
//   two phases                 y, x; the two-phase fractions
//   three phases (full flash)  y, w, x; the three-phase fractions
//   three phases (free water)  y, x, w; the free-water fractions (V, L, W)
// Flashresults::converged is false when a solve that gave the answer stopped
// on a pass limit. The driver prints nothing and works on package state: one
// flash at a time.
#pragma once

#include <array>

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::flash {

// The flash of `fluid` at (t, p) with feed z (any positive scale); result
// receives the identified phases.
void isothermalflash(double t, double p, const Array<double, 1>& z,
                     flash_variables::Fluid& fluid, flash_variables::Flashresults& result);

// The full route on the fluid as isothermalflash prepared it.
void makefullisothermalflash(flash_variables::Fluid& fluid,
                             flash_variables::Flashresults& result);

// Two-phase stage from K (nc): the split mb2, and, when a third phase is to
// be sought (status 3), the K-values k3 of the kept phase against the tested
// one, the trial K-values ktrial of the unstable test and the start fraction
// beta0[0] of the kept phase. status 1: one phase; 2: two phases final.
void solvemf2(flash_variables::Fluid& fluid, const Array<double, 1>& k,
              flash_variables::Materialbalance& mb2, Array<double, 1>& k3,
              Array<double, 1>& ktrial, std::array<double, 2>& beta0, int& status);

// Three-phase stage: the three-phase flash from [k1, k2] and beta0, again
// with the Wilson K-values and then their reciprocals as second set when it
// fails; ok false when all three fail.
void solvemf3(flash_variables::Fluid& fluid, const Array<double, 1>& k1,
              const Array<double, 1>& k2, const std::array<double, 2>& beta0,
              flash_variables::Materialbalance& mb3, bool& ok);

}  // namespace fimres::flash
