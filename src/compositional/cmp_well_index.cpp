#include "compositional/cmp_well_index.hpp"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_cell_properties.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/cmp_wellbore.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

// Phases (oil, gas, water) whose rates a producer's target covers.
struct RateTarget {
  std::string_view mode;
  std::array<bool, 3> phases;
};

constexpr std::array<RateTarget, 10> rate_targets = {{
    {"QOSC", {true, false, false}},
    {"QORC", {true, false, false}},
    {"QGSC", {false, true, false}},
    {"QGRC", {false, true, false}},
    {"QWSC", {false, false, true}},
    {"QWRC", {false, false, true}},
    {"QLSC", {true, false, true}},  // liquid: oil and water
    {"QLRC", {true, false, true}},
    {"QTSC", {true, true, true}},  // total: every fluid phase
    {"QTRC", {true, true, true}},
}};

const RateTarget* rate_target(std::string_view mode) {
  for (const auto& target : rate_targets) {
    if (keyword_is(mode, target.mode)) return &target;
  }
  return nullptr;
}

// Phase an injector's target is given for: oil 1, gas 2, water 3; 0 if none.
int injected_phase(std::string_view fluid) {
  if (keyword_is(fluid, "OIL")) return 1;
  if (keyword_is(fluid, "GAS")) return 2;
  if (keyword_is(fluid, "WAT")) return 3;
  return 0;
}

std::string well_and_block(int iw, int id) {
  const auto& sha = sha_variables;
  return " Well " + ff::edit_i(sha.well(iw), 0) + ", block (" + ff::edit_i(sha.id_i(id) - 1, 0) +
         ", " + ff::edit_i(sha.id_j(id) - 1, 0) + ", " + ff::edit_i(sha.id_k(id) - 1, 0) + ")";
}

std::string real_text(double v) {
  return ff::scientific(v, 6);
}

// 2 pi sqrt(kx ky) dz / (ln(radius / rw) + s). The logarithm term must be
// positive: a wellbore as wide as the radius it is measured against has no
// drawdown to speak of, and the formula would give an infinite or negative
// index.
double radial_inflow(int iw, int id, double kx, double ky, double radius) {
  const auto& sha = sha_variables;
  const double rw = sha.rwell(iw);
  const double s = sha.skin(iw);
  const double log_term = std::log(radius / rw) + s;
  if (!(log_term > 0.0)) {
    stop_run(exit_case_error, well_and_block(iw, id) +
                                  ": the well index needs ln(ro/rw) + skin > 0, but it is " +
                                  real_text(log_term) + " (ro = " + real_text(radius) +
                                  " m, rw = " + real_text(rw) + " m, skin = " + real_text(s) +
                                  "): the well's radius radw must be below ro exp(skin) = " +
                                  real_text(radius * std::exp(s)) + " m, or its skin higher");
  }
  return 2.0 * sha.pi * std::pow(kx * ky, 0.5) * sha.dz(id) / log_term;
}

// Peaceman's equivalent radius of a block with anisotropic permeability.
double peaceman_radius(double kx, double ky, double dx, double dy) {
  const double ratio = ky / kx;
  const double inverse = kx / ky;
  return 0.28 * std::pow(std::pow(ratio, 0.5) * dx * dx + std::pow(inverse, 0.5) * dy * dy, 0.5) /
         (std::pow(ratio, 0.25) + std::pow(inverse, 0.25));
}

// Volume of the injected phase (m3 at bottom-hole conditions) that one m3
// of injector iw's stream at the perforation in cell id brings into the
// cell, as the well equation counts it. At the stored iterate's pwf it is
// the stream's volume fraction of that phase. At another pwf (a perturbed
// evaluation) the stream is flashed at that pwf (the cell residual takes the
// same stream). A target at reservoir conditions is a volume there: the
// fraction of the flashed stream. A target at standard conditions is fixed
// in moles, while the share the equation compares against converts it to
// reservoir volume at the iterate: the moles of the flashed stream, each
// converted at the iterate's ratio, so that the equation's slope in pwf is
// that of the moles the cell receives.
double injected_phase_volume(int iw, int id, int phase) {
  const auto& cmp = cmp_variables;
  const double stored = cmp.phase_vol_frac_perf_k(phase, id);
  if (bom_variables.pwf == cmp.pwfk(iw)) return stored;
  const std::string_view mode = trim(sha_variables.wsop(iw));
  if (mode.size() == 4 && mode.substr(2) == "RC") {
    return cmp_perforation_stream(iw, id, bom_variables.pwf)
        .vol_frac[static_cast<std::size_t>(phase - 1)];
  }
  double stored_moles = 0.0;
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    stored_moles += cmp.phase_vol_frac_perf_k(p, id) * cmp.phase_molden_perf_k(p, id);
  }
  const InjectedStream& stream = cmp_perforation_stream(iw, id, bom_variables.pwf);
  if (!(stored_moles > 0.0)) return stream.vol_frac[static_cast<std::size_t>(phase - 1)];
  return stream.moles_per_volume() * stored / stored_moles;
}

}  // namespace

void cmp_well_model(int iw, int id, double kx, double ky, double& index) {
  const auto& sha = sha_variables;
  const auto& meshtype = sha.meshtype;
  const bool radial = keyword_is(meshtype, "RADIAL");
  const bool peaceman = keyword_is(meshtype, "CART") || keyword_is(meshtype, "CORNERPOINT");
  if (radial || peaceman) {
    // A cell that does not conduct has no inflow (and no equivalent radius).
    if (!(kx > 0.0) || !(ky > 0.0)) {
      index = 0.0;
      return;
    }
    const double radius = radial ? sha.r(id) : peaceman_radius(kx, ky, sha.dx(id), sha.dy(id));
    index = radial_inflow(iw, id, kx, ky, radius);
  } else if (keyword_is(meshtype, "CORE")) {
    index = 2.0 * sha.dy(id) * sha.dz(id) * kx / sha.dx(id);
  }
}

void cmp_fcnw(std::span<double> out1, std::span<double> out2) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  const int iw = sha.iw;
  const int id = sha.id;

  if (cmp_well_shut(iw)) {
    // A rate well at a target of 0 moves nothing: its equation fixes its
    // bottom-hole pressure as a shut well's, at the oil pressure of its first
    // perforated cell (pwf - p = 0, in bar, through that perforation's term).
    out1[0] = 0.0;
    out2[0] = id == sha.idbp(iw, 1) ? bom.pwf - cmp.pressure(1) : 0.0;
    return;
  }
  cmp_properties_block();
  cmp_well_model(iw, id, bom.kx, bom.ky, bom.gwl);
  // The oil pressure of the cell drives every phase. The rate counts what the
  // cell receives: it follows the wellbore's direction rule, so a perforation
  // that would flow against its well's direction counts nothing, unless no
  // perforation of the well flows (a stalled well), when every perforation
  // keeps its linear law on both sides of zero and the equation its slope in
  // pwf.
  const double drawdown = cmp_perforation_drawdown(iw, cmp.pressure(1) - bom.pwf - bom.hwk(id));

  if (keyword_is(sha.typew(iw), "PRODUCER")) {
    const RateTarget* target = rate_target(sha.wsop(iw));
    if (target == nullptr) {
      stop_run(exit_case_error, well_and_block(iw, id) + ": operating mode \"" +
                                    std::string(trim(sha.wsop(iw))) + "\" sets no rate target");
    }
    const std::array<bool, 3> counted = cmp_counted_phases(iw);
    double mobility = 0.0;
    double share = 0.0;
    for (int p = 1; p <= cmp.numfluidphases && p <= 3; ++p) {
      if (!counted[static_cast<std::size_t>(p - 1)]) continue;
      mobility += cmp.mobility(p);
      share += cmp.phase_vol_rate_rc_k(p, id);
    }
    out1[0] = share;
    out2[0] = -mobility * bom.gwl * drawdown;
  } else if (keyword_is(sha.typew(iw), "INJECTOR")) {
    const int phase = injected_phase(sha.injf(iw));
    if (phase == 0) {
      stop_run(exit_case_error, well_and_block(iw, id) + ": injected fluid \"" +
                                    std::string(trim(sha.injf(iw))) + "\" is not OIL, GAS or WAT");
    }
    double total_mobility = 0.0;
    for (int p = 1; p <= cmp.numfluidphases; ++p) total_mobility += cmp.mobility(p);
    out1[0] = cmp.phase_vol_rate_rc_k(phase, id);
    out2[0] = -(total_mobility * bom.gwl * drawdown * injected_phase_volume(iw, id, phase));
  }
}

}  // namespace fimres
