#include "compositional/cmp_well_totals.hpp"

#include <cmath>
#include <span>
#include <string>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/viscosity.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

// kg/m3, water at standard conditions: the reference of the API gravity.
constexpr double water_density_sc = 999.016;

// A phase with a smaller mole fraction in the standard-condition flash gets
// no properties.
constexpr double least_phase_fraction = 1e-20;

std::span<const double> column(const Array<double, 2>& a, int col) {
  return {&a(1, col), static_cast<std::size_t>(a.size(1))};
}

// Rates, standard-condition properties and stream compositions start from
// zero at every call; cumulatives, pressures and temperatures are kept.
void clear_step_results() {
  auto& cmp = cmp_variables;
  for (auto* a : {&cmp.ph_sc_well_rate, &cmp.ph_rc_well_rate, &cmp.cm_well_rate, &cmp.api,
                  &cmp.ph_visc_sc, &cmp.ph_massden_sc}) {
    a->fill(0.0);
  }
  cmp.cmperph_well_rate.fill(0.0);
  // A well without a stream (not current, or all rates zero) shows no
  // composition rather than that of an earlier interval.
  cmp.stream_comp.fill(0.0);
  cmp.phase_frac.fill(0.0);
}

// Sums of the perforation rates of current well i into well w, as magnitudes.
void sum_perforations(int i, int w) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;
  for (int j = 1; j <= sha.nbpw(i); ++j) {
    const int c = sha.idbp(i, j);
    for (int k = 1; k <= ncomp; ++k) {
      cmp.cm_well_rate(w, k) += std::abs(cmp.mol_comp_rate_k(k, c));
      for (int p = 1; p <= nfp; ++p) {
        cmp.cmperph_well_rate(w, k, p) += std::abs(cmp.mol_perphase_rate_k(k, p, c));
      }
    }
    for (int p = 1; p <= nfp; ++p) {
      cmp.ph_sc_well_rate(w, p) += std::abs(cmp.phase_vol_rate_sc_k(p, c));
      cmp.ph_rc_well_rate(w, p) += std::abs(cmp.phase_vol_rate_rc_k(p, c));
    }
  }
}

// Stream compositions and cumulatives of well w over the step.
void stream_and_cumulatives(int w) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;
  for (int p = 1; p <= nfp; ++p) {
    double phase_total = 0.0;
    for (int k = 1; k <= ncomp; ++k) phase_total += cmp.cmperph_well_rate(w, k, p);
    for (int k = 1; k <= ncomp; ++k) {
      cmp.stream_comp(w, k, p) =
          phase_total > 0.0 ? cmp.cmperph_well_rate(w, k, p) / phase_total : 0.0;
    }
  }
  for (int k = 1; k <= ncomp; ++k)
    cmp.cm_well_ac(w, k) += std::abs(cmp.cm_well_rate(w, k)) * sha.dt;
  for (int p = 1; p <= nfp; ++p) {
    cmp.ph_sc_well_ac(w, p) += std::abs(cmp.ph_sc_well_rate(w, p)) * sha.dt;
    cmp.ph_rc_well_ac(w, p) += std::abs(cmp.ph_rc_well_rate(w, p)) * sha.dt;
  }
}

// Flashes the stream of well w at standard conditions with the fluid of flow
// unit 1 and stores each present phase's density, API gravity and viscosity.
// A well without a stream is not flashed.
void standard_condition_properties(int w) {
  auto& cmp = cmp_variables;
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;
  double s = 0.0;
  for (int k = 1; k <= ncomp; ++k) s += cmp.cm_well_rate(w, k);
  if (!(s > 0.0)) return;
  for (int k = 1; k <= ncomp; ++k) cmp.z_comp(k) = cmp.cm_well_rate(w, k) / s;

  constexpr int unit = 1;
  double t = cmp.t_sc;
  double h = 0.0;  // not used by the isothermal flash
  Array<double, 1> phase_h(nfp);
  const bool converged = cmp_eos(unit, cmp.p_sc, t, h, cmp.z_comp, cmp.molar_fractions,
                                 cmp.phase_frac, cmp.zj_comp, phase_h, "IST");
  if (!converged && keyword_is(sha_variables.consoleprint, "YES")) {
    ff::print_list({"Warning: the flash of the stream of well", w,
                    "at standard conditions did not converge; its last iterate is reported."});
  }

  for (int p = 1; p <= nfp; ++p) {
    if (!(cmp.phase_frac(p) >= least_phase_fraction)) continue;
    mol_den_mixture(cmp.p_sc, cmp.t_sc, cmp.zj_comp(p), cmp.phase_molden_sc(p));
    double mw = 0.0;
    mol_weight(unit, cmp.molar_fractions, p, mw);
    const double density = cmp.phase_molden_sc(p) * mw;  // kg/m3
    cmp.ph_massden_sc(w, p) = density;
    // A phase without mass has no API gravity.
    cmp.api(w, p) = density > 0.0 ? 141.5 / (density / water_density_sc) - 131.5 : 0.0;
    cmp_viscosity(unit, p, cmp.p_sc, cmp.t_sc, density, column(cmp.molar_fractions, p),
                  cmp.ph_visc_sc(w, p));
  }
}

}  // namespace

void cmp_total_well_rate() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const bool pseudo = keyword_is(cmp.eosmodel, "PCMP");
  clear_step_results();
  for (int i = 1; i <= sha.nw; ++i) {
    const int w = sha.well(i);
    sum_perforations(i, w);
    stream_and_cumulatives(w);
    cmp.bhfp(w) = cmp.pwfk(i);
    cmp.bhft(w) = cmp.twfk(i);
    if (!pseudo) standard_condition_properties(w);
    // The gas phase reports no API gravity, flashed or not.
    if (cmp.numfluidphases >= 2) cmp.api(w, 2) = 0.0;
  }
}

}  // namespace fimres
