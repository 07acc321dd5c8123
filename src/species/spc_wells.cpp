// The species side of the wells: the injection values of the current wells,
// interpolated in time, and the per-well species rates and cumulatives.
#include <cmath>

#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "core/step_ramp.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

// The current wells are the schedule records first .. first + nw − 1.
// reads: spc.vvspc1, spc.vvspc2   writes: spc.vspc1, spc.vspc2, spc.spc_wellcons (sized)
void spc_well_data(int first, int /*last*/, int nw) {
  auto& spc = spc_variables;
  const int nsp = numerical_control.n_spc;
  spc.spc_wellcons.allocate(nsp, nw);
  spc.vspc1.allocate(nsp, nw);
  spc.vspc2.allocate(nsp, nw);
  spc.spc_wellcons = 0.0;
  spc.vspc1 = 0.0;
  spc.vspc2 = 0.0;
  if (!spc.vvspc1.allocated()) return;
  for (int w = 1; w <= nw; ++w) {
    const int r = first + w - 1;
    if (r < 1 || r > spc.vvspc1.size(2)) continue;
    for (int i = 1; i <= nsp; ++i) {
      spc.vspc1(i, w) = spc.vvspc1(i, r);
      spc.vspc2(i, w) = spc.vvspc2(i, r);
    }
  }
}

// Linear in time over the control interval, each concentration its mean
// over the step (core/step_ramp.hpp); an interval of no length holds its
// start value.
// reads: sha.time, sha.dt, sha.vtime, sha.cd, sha.tend, spc.vspc1, spc.vspc2
// writes: spc.spc_wellcons
void spc_int_well_constrains() {
  auto& spc = spc_variables;
  const auto& sha = sha_variables;
  for (int w = 1; w <= sha.nw; ++w) {
    for (int i = 1; i <= numerical_control.n_spc; ++i) {
      spc.spc_wellcons(i, w) = step_ramp_value(spc.vspc1(i, w), spc.vspc2(i, w));
    }
  }
}

// Surface rates are magnitudes of the per-phase sums over the perforations;
// the cumulatives add rate × step length.
// reads: spc.q_spc_well_k, the current wells, sha.dt   writes: spc.qsc_spc_well, spc.qacu_spc_well
void spc_total_well_rate() {
  auto& spc = spc_variables;
  const auto& sha = sha_variables;
  const int nsp = numerical_control.n_spc;
  const int nfp = cmp_variables.numfluidphases;
  spc.qsc_spc_well = 0.0;
  for (int w = 1; w <= sha.nw; ++w) {
    const int n = sha.well(w);
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      for (int i = 1; i <= nsp; ++i) {
        for (int p = 1; p <= nfp; ++p) spc.qsc_spc_well(i, p, n) += spc.q_spc_well_k(i, p, c, 1);
      }
    }
    for (int i = 1; i <= nsp; ++i) {
      for (int p = 1; p <= nfp; ++p) {
        spc.qsc_spc_well(i, p, n) = std::abs(spc.qsc_spc_well(i, p, n));
        spc.qacu_spc_well(i, p, n) += spc.qsc_spc_well(i, p, n) * sha.dt;
      }
    }
  }
}

}  // namespace fimres
