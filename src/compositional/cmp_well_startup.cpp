// Schedule ramps and the start-up of the compositional wells.
//
// A rate-controlled well's bottom-hole pressure is a Newton unknown; the
// start-up gives it a value at which the well roughly meets its target:
//   - reservoir-rate targets: the linear inflow relation solved for pwf,
//     q = sum over perforations and counted phases of gw lambda_p (Pc - h - pwf)
//     for a producer (an injector's perforations carry the injected stream by
//     the cell's total mobility);
//   - standard-rate targets with an equation of state: bisection on pwf,
//     each trial flashing the well's stream at standard conditions;
//   - standard-rate targets on the pseudo-compositional route: the inflow
//     relation in surface volumes through the formation volume factors (or
//     the injected phase's density ratio), solved for pwf.
// Every start lies within the limits of a bottom-hole pressure, [min_pwf,
// max_pwf]; where the relation has no pressure to solve for (no counted
// mobile phase, no injecting perforation) the well starts at its first
// perforation's oil pressure, held within them.
#include "compositional/cmp_well_startup.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_steps.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/cmp_well_index.hpp"
#include "compositional/cmp_wellbore.hpp"
#include "core/sha_variables.hpp"
#include "core/step_ramp.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// Bisection limits: at most this many trial pressures, and a trial meets a
// target q when |f / q| is below the relative tolerance. A target of 0 is
// met when |f| is below the absolute tolerance (m3/s at standard
// conditions, about 1e-4 m3 a day).
constexpr int max_evaluations = 1001;
constexpr double relative_tolerance = 0.01;
constexpr double zero_target_tolerance = 1e-9;

// A rate mode: the phases it counts (oil, gas, water) and whether it is
// given at standard conditions.
struct RateMode {
  std::string_view name;
  std::array<int, 3> phases;
  bool standard;
};

constexpr std::array<RateMode, 10> rate_modes = {{
    {"QOSC", {1, 0, 0}, true},
    {"QORC", {1, 0, 0}, false},
    {"QGSC", {0, 1, 0}, true},
    {"QGRC", {0, 1, 0}, false},
    {"QWSC", {0, 0, 1}, true},
    {"QWRC", {0, 0, 1}, false},
    {"QLSC", {1, 0, 1}, true},  // liquid: oil and water
    {"QLRC", {1, 0, 1}, false},
    {"QTSC", {1, 1, 1}, true},  // total: every fluid phase
    {"QTRC", {1, 1, 1}, false},
}};

const RateMode* rate_mode(std::string_view mode) {
  for (const auto& m : rate_modes) {
    if (keyword_is(mode, m.name)) return &m;
  }
  return nullptr;
}

bool is_injector(int w) {
  return keyword_is(sha_variables.typew(w), "INJECTOR");
}

// Oil pressure of the well's first perforated cell.
double first_perforation_pressure(int w) {
  return cmp_variables.press_phase_k(1, sha_variables.idbp(w, 1));
}

// The start value of pwf: `value` when it is a number, else the first
// perforation's pressure, within the bounds of a bottom-hole pressure.
void settle(int w, double value) {
  const auto& sha = sha_variables;
  const double start = std::isfinite(value) ? value : first_perforation_pressure(w);
  cmp_variables.pwfk(w) = std::clamp(start, sha.min_pwf, sha.max_pwf);
}

double total_mobility(int c) {
  const auto& cmp = cmp_variables;
  double lambda = 0.0;
  for (int p = 1; p <= cmp.numfluidphases; ++p) lambda += cmp.phase_mobility_k(p, c);
  return lambda;
}

// pwfk, injected composition and thermal values at the interval's start
// values, for every current well.
void common_start(bool with_temperature) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const bool thermal = htm_variables.active_thermal != 0;
  for (int w = 1; w <= sha.nw; ++w) {
    cmp.pwfk(w) = keyword_is(sha.wsop(w), "BHFP") ? sha.vsop1(w) : first_perforation_pressure(w);
    for (int c = 1; c <= cmp.nnoc + 1; ++c) sha.vifc(w, c) = sha.vifc1(w, c);
    if (thermal) {
      sha.injt(w) = sha.injt1(w);
      sha.qlty(w) = sha.qlty1(w);
    }
    if (with_temperature) cmp.twfk(w) = cmp.temperature_k(sha.idbp(w, 1));
  }
}

// Well index of every perforation of well w.
void well_indices(int w) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    cmp_well_model(w, c, bom.kxk(c), bom.kyk(c), bom.gw(c));
  }
}

// Linear estimate for a reservoir-rate target q of the counted phases.
void reservoir_rate_estimate(int w, const std::array<int, 3>& mask, double q) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  const bool injector = is_injector(w);
  bom.mp1 = 0.0;
  bom.mp2 = 0.0;
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    const double potential = cmp.press_phase_k(1, c) - bom.hwk(c);
    for (int p = 1; p <= 3; ++p) {
      if (mask[p - 1] != 1) continue;
      if (injector) {
        const double s = total_mobility(c) * bom.gw(c) * cmp.phase_vol_frac_perf_k(p, c);
        bom.mp1 -= potential * s;
        bom.mp2 -= s;
      } else {
        const double s = bom.gw(c) * cmp.phase_mobility_k(p, c);
        bom.mp1 -= potential * s;
        bom.mp2 -= s;
      }
    }
  }
  settle(w, injector ? (bom.mp1 - q) / bom.mp2 : (q + bom.mp1) / bom.mp2);
}

// Bisection for a standard-rate target q; false when no trial met it. The
// bracket is [min_pwf, P1] for a producer and [P1, max_pwf] for an injector.
bool standard_rate_bisection(int w, const std::array<int, 3>& mask, double q) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const double p1 = first_perforation_pressure(w);
  const bool injector = is_injector(w);
  double low = injector ? p1 : sha.min_pwf;
  double high = injector ? sha.max_pwf : p1;

  for (int n = 1; n <= max_evaluations; ++n) {
    const double pwf = 0.5 * (low + high);
    cmp.pwfk(w) = pwf;
    cmp_perforation_streams();
    sha.i = w;
    double f = 0.0;
    cmp_well_obj_function(sha.typew(w), sha.wsop(w), mask, q, pwf, f);
    const bool met =
        q != 0.0 ? std::abs(f / q) < relative_tolerance : std::abs(f) < zero_target_tolerance;
    if (met) return true;
    if (f < 0.0) low = pwf;
    if (f > 0.0) high = pwf;
    if (0.5 * (low + high) == pwf) break;  // the bracket cannot narrow any further
  }
  ff::print_list({"Warning: the start-up search of well", sha.well(w),
                  "did not meet its rate target; it starts at the bottom-hole pressure",
                  cmp.pwfk(w) * sha.presconv});
  return false;
}

// Linear estimate for a standard-rate target q on the pseudo-compositional
// route. A producer's surface rates are its reservoir rates over the
// formation volume factors; an injector's surface rate of its injected phase
// is its reservoir rate times that phase's density ratio, cell to surface.
void surface_rate_estimate(int w, const std::array<int, 3>& mask, double q) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;

  if (!is_injector(w)) {
    bom.mp1 = 0.0;
    bom.mp2 = 0.0;
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      for (int p = 1; p <= 3; ++p) {
        if (mask[p - 1] != 1 || !(cmp.fvfinv(p, c) > 0.0)) continue;
        const double s = bom.gw(c) * cmp.phase_mobility_k(p, c) / cmp.fvfinv(p, c);
        bom.mp1 += (cmp.press_phase_k(1, c) - bom.hwk(c)) * s;
        bom.mp2 += s;
      }
    }
    settle(w, (bom.mp1 - q) / bom.mp2);
    return;
  }

  int injected = 0;
  if (keyword_is(sha.injf(w), "OIL")) injected = 1;
  if (keyword_is(sha.injf(w), "GAS")) injected = 2;
  if (keyword_is(sha.injf(w), "WAT")) injected = 3;
  if (injected == 0) {
    settle(w, std::nan(""));
    return;
  }
  // Sums over the perforations (those below `pwf` + head only, when asked)
  // of lambda gw rho*/rho_sc of the interval-start injected fluid.
  auto sums = [&](bool injecting_only, double pwf) {
    bom.mp1 = 0.0;
    bom.mp2 = 0.0;
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      const int u = sha.funit(c);
      const double p_c = cmp.press_phase_k(1, c);
      const double t_c = cmp.temperature_k(c);
      if (injecting_only && !(p_c < pwf + bom.hwk(c))) continue;
      for (int i = 1; i <= cmp.nnoc + 1; ++i) cmp.z_comp(i) = sha.vifc1(w, i);
      isothermal_eos(u, p_c, t_c, cmp.z_comp, cmp.molar_fractions, cmp.phase_frac, cmp.zj_comp);
      const double ratio =
          mol_den_mixture(p_c, t_c, cmp.zj_comp(injected)) / cmp.phase_mol_den_sc(u, injected);
      for (int p = 1; p <= cmp.numfluidphases; ++p) {
        const double s = cmp.phase_mobility_k(p, c) * bom.gw(c) * ratio;
        bom.mp2 += s;
        bom.mp1 += s * (p_c - bom.hwk(c));
      }
    }
  };
  sums(false, 0.0);
  settle(w, (bom.mp1 + q) / bom.mp2);
  // Again with the perforations that inject at that pressure.
  sums(true, cmp.pwfk(w));
  settle(w, (q + bom.mp1) / bom.mp2);
}

// The rule of each well's mode, after the heads of the common start.
void start_wells(bool equation_of_state) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  for (int w = 1; w <= sha.nw; ++w) {
    well_indices(w);
    if (keyword_is(sha.wsop(w), "SHUT")) {
      cmp.pwfk(w) = first_perforation_pressure(w);
      continue;
    }
    if (keyword_is(sha.wsop(w), "BHFP")) {
      cmp.pwfk(w) = sha.vsop1(w);
      continue;
    }
    const RateMode* mode = rate_mode(sha.wsop(w));
    if (mode == nullptr) continue;  // stays at the first perforation's pressure
    const double q = sha.vsop1(w);
    if (!mode->standard) {
      reservoir_rate_estimate(w, mode->phases, q);
    } else if (equation_of_state) {
      standard_rate_bisection(w, mode->phases, q);
    } else {
      surface_rate_estimate(w, mode->phases, q);
    }
  }
}

}  // namespace

void cmp_int_well_constraints() {
  auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const bool thermal = htm_variables.active_thermal != 0;

  for (int w = 1; w <= sha.nw; ++w) {
    sha.vsop(w) = step_ramp_value(sha.vsop1(w), sha.vsop2(w));
    for (int c = 1; c <= cmp.nnoc + 1; ++c)
      sha.vifc(w, c) = step_ramp_value(sha.vifc1(w, c), sha.vifc2(w, c));
    if (!is_injector(w)) continue;
    if (thermal) {
      sha.qlty(w) = step_ramp_value(sha.qlty1(w), sha.qlty2(w));
      sha.injt(w) = step_ramp_value(sha.injt1(w), sha.injt2(w));
    } else {
      sha.injt(w) = cmp.temperature_k(sha.idbp(w, 1));
    }
  }
}

void cmp_well_initialization() {
  auto& cmp = cmp_variables;
  common_start(/*with_temperature=*/true);
  for (auto* rates : {&cmp.mol_comp_rate_k, &cmp.phase_mol_rate_k, &cmp.phase_vol_rate_sc_k,
                      &cmp.phase_vol_rate_rc_k}) {
    rates->fill(0.0);
  }
  cmp.mol_perphase_rate_k.fill(0.0);
  cmp_perforation_streams();
  start_wells(/*equation_of_state=*/true);
}

void pcmp_well_initialization() {
  common_start(/*with_temperature=*/false);
  cmp_perforation_streams();
  start_wells(/*equation_of_state=*/false);
}

void cmp_well_obj_function(std::string_view type, [[maybe_unused]] std::string_view mode,
                           std::span<const int> phase_mask, double q, double pwf, double& f) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const int w = sha.i;
  const int nc = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;
  const bool injector = keyword_is(type, "INJECTOR");

  // Component rates of the well (mol/s, negative for production).
  std::vector<double> totals(static_cast<std::size_t>(nc) + 1, 0.0);
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    for (int p = 1; p <= nfp; ++p) {
      cmp.phase_vol_rate_rc_k(p, c) = 0.0;
      cmp.phase_mol_rate_k(p, c) = 0.0;
      for (int i = 1; i <= nc; ++i) cmp.mol_perphase_rate_k(i, p, c) = 0.0;
    }
    for (int i = 1; i <= nc; ++i) cmp.mol_comp_rate_k(i, c) = 0.0;

    const double drawdown = cmp.press_phase_k(1, c) - pwf - bom.hwk(c);
    const bool flows = injector ? drawdown < 0.0 : drawdown > 0.0;
    if (flows) {
      // A producer takes the cell's phases by their mobilities; an injector
      // puts its stream in by the cell's total mobility.
      const double lambda_t = injector ? total_mobility(c) : 0.0;
      for (int p = 1; p <= nfp; ++p) {
        const double rate = injector
                                ? -lambda_t * bom.gw(c) * drawdown * cmp.phase_vol_frac_perf_k(p, c)
                                : -cmp.phase_mobility_k(p, c) * bom.gw(c) * drawdown;
        const double molar =
            rate * (injector ? cmp.phase_molden_perf_k(p, c) : cmp.phase_mol_den_k(p, c));
        cmp.phase_vol_rate_rc_k(p, c) = rate;
        cmp.phase_mol_rate_k(p, c) = molar;
        for (int i = 1; i <= nc; ++i) {
          const double x = injector ? cmp.molar_fractions_perf_k(i, p, c) : cmp.mol_frac_k(i, p, c);
          cmp.mol_perphase_rate_k(i, p, c) = x * molar;
          cmp.mol_comp_rate_k(i, c) += x * molar;
        }
      }
    }
    for (int i = 1; i <= nc; ++i) totals[static_cast<std::size_t>(i)] += cmp.mol_comp_rate_k(i, c);
  }

  double total = 0.0;
  for (int i = 1; i <= nc; ++i) total += totals[static_cast<std::size_t>(i)];

  // Standard rate of the counted phases. A well that moves nothing at this
  // pressure has no stream to flash and a rate of 0.
  double rate = 0.0;
  if (total != 0.0) {
    for (int i = 1; i <= nc; ++i) {
      cmp.z_comp(i) = injector ? sha.vifc(w, i) : totals[static_cast<std::size_t>(i)] / total;
    }
    double t = cmp.t_sc;
    double h = 0.0;
    const bool converged =
        cmp_eos(1, cmp.p_sc, t, h, cmp.z_comp, cmp.molar_fractions, cmp.phase_frac, cmp.zj_comp,
                htm_variables.phase_enthalpy, "IST");
    if (!converged) {
      ff::print_list({"Warning: the standard-condition flash of the stream of well", sha.well(w),
                      "did not converge in the start-up search"});
    }
    for (int p = 1; p <= nfp; ++p) {
      if (phase_mask[static_cast<std::size_t>(p - 1)] != 1) continue;
      cmp.phase_molden_sc(p) = mol_den_mixture(cmp.p_sc, cmp.t_sc, cmp.zj_comp(p));
      rate += cmp.phase_frac(p) * total / cmp.phase_molden_sc(p);
    }
  }
  f = injector ? rate - q : rate + q;
  if (std::isnan(f)) f = 0.0;
}

}  // namespace fimres
