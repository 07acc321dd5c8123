#include "compositional/cmp_wellbore.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/cmp_well_index.hpp"
#include "core/pwf_limit.hpp"
#include "core/sha_variables.hpp"
#include "core/well_direction.hpp"
#include "core/wellbore_column.hpp"
#include "flash/water_saturation.hpp"
#include "thermal/htm_variables.hpp"
#include "thermal/htm_well_terms.hpp"

namespace fimres {

namespace {

// What a rate mode's target sums: the flagged phases (oil, gas, water), at
// standard ("..SC") or reservoir ("..RC") conditions.
struct TargetSum {
  std::array<bool, 3> phases{};
  bool standard = false;
  bool reservoir = false;
};

TargetSum target_sum(std::string_view mode) {
  struct Entry {
    std::string_view mode;
    std::array<bool, 3> phases;
  };
  static constexpr std::array<Entry, 5> entries = {{
      {"QO", {true, false, false}},
      {"QG", {false, true, false}},
      {"QW", {false, false, true}},
      {"QL", {true, false, true}},  // liquid: oil and water
      {"QT", {true, true, true}},   // total: every fluid phase
  }};
  TargetSum sum;
  const std::string_view m = trim(mode);
  if (m.size() != 4) return sum;
  for (const auto& e : entries) {
    if (m.substr(0, 2) != e.mode) continue;
    sum.standard = m.substr(2) == "SC";
    sum.reservoir = m.substr(2) == "RC";
    if (sum.standard || sum.reservoir) sum.phases = e.phases;
  }
  return sum;
}

// The part of the perforation in cell c in the rate a target sums, from
// its stored rates (signed as they are: negative for production).
// reads: cmp.numfluidphases, cmp.phase_vol_rate_sc_k, cmp.phase_vol_rate_rc_k
double target_part(const TargetSum& target, int c) {
  const auto& cmp = cmp_variables;
  double part = 0.0;
  for (int p = 1; p <= cmp.numfluidphases && p <= 3; ++p) {
    if (!target.phases[static_cast<std::size_t>(p - 1)]) continue;
    if (target.standard) part += cmp.phase_vol_rate_sc_k(p, c);
    if (target.reservoir) part += cmp.phase_vol_rate_rc_k(p, c);
  }
  return part;
}

// Phase of an injector's fluid: oil 1, gas 2, water 3; 0 for none.
int injected_phase(std::string_view fluid) {
  if (keyword_is(fluid, "OIL")) return 1;
  if (keyword_is(fluid, "GAS")) return 2;
  if (keyword_is(fluid, "WAT")) return 3;
  return 0;
}

bool is_producer(int w) {
  return keyword_is(sha_variables.typew(w), "PRODUCER");
}
bool is_injector(int w) {
  return keyword_is(sha_variables.typew(w), "INJECTOR");
}

// What current well w's rate target sums in mode `mode`. An injector's
// target at standard conditions counts the phase it injects, whatever the
// mode's letter: its stream flashed there may form another phase as well (an
// oil whose light ends come out as gas), whose volume the well's columns of
// that phase show and its rate does not count.
TargetSum well_target(int w, std::string_view mode) {
  TargetSum target = target_sum(mode);
  const int fluid = injected_phase(sha_variables.injf(w));
  if (target.standard && is_injector(w) && fluid >= 1) {
    target.phases = {};
    target.phases[static_cast<std::size_t>(fluid - 1)] = true;
  }
  return target;
}

// Steam of a thermal injector: pure water at a quality in [0, 1].
bool steam_stream(int w) {
  const auto& cmp = cmp_variables;
  const double quality = sha_variables.qlty(w);
  return quality >= 0.0 && quality <= 1.0 && cmp.z_comp(cmp.nnoc + 1) == 1.0;
}

void clear_rates(int c) {
  auto& cmp = cmp_variables;
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    cmp.phase_vol_rate_rc_k(p, c) = 0.0;
    cmp.phase_vol_rate_sc_k(p, c) = 0.0;
    cmp.phase_mol_rate_k(p, c) = 0.0;
    for (int k = 1; k <= cmp.nnoc + 1; ++k) cmp.mol_perphase_rate_k(k, p, c) = 0.0;
  }
  for (int k = 1; k <= cmp.nnoc + 1; ++k) cmp.mol_comp_rate_k(k, c) = 0.0;
}

// Multiplies the molar rates of the perforation in cell c by `factor`.
void scale_molar_rates(int c, double factor) {
  auto& cmp = cmp_variables;
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    cmp.phase_mol_rate_k(p, c) *= factor;
    for (int k = 1; k <= cmp.nnoc + 1; ++k) cmp.mol_perphase_rate_k(k, p, c) *= factor;
  }
  for (int k = 1; k <= cmp.nnoc + 1; ++k) cmp.mol_comp_rate_k(k, c) *= factor;
}

// A producer's perforation passes the cell's own fluid.
void producer_stream(int c) {
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  const bool thermal = htm.active_thermal != 0;
  const int ncomp = cmp.nnoc + 1;
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    cmp.phase_molden_perf_k(p, c) = cmp.phase_mol_den_k(p, c);
    for (int k = 1; k <= ncomp; ++k) cmp.molar_fractions_perf_k(k, p, c) = cmp.mol_frac_k(k, p, c);
    cmp.phase_vol_frac_perf_k(p, c) = cmp.saturation_k(p, c);
    if (thermal) htm.mol_ph_h_perf_k(p, c) = htm.mol_ph_h_k(p, c);
  }
}

// One fluid phase of the flash scratch (phase_frac, molar_fractions,
// zj_comp, phase_enthalpy) moves into slot `to`, leaving `from` empty.
void move_phase(int from, int to) {
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  std::swap(cmp.phase_frac(from), cmp.phase_frac(to));
  std::swap(cmp.zj_comp(from), cmp.zj_comp(to));
  if (htm.phase_enthalpy.allocated() && htm.phase_enthalpy.size(1) >= std::max(from, to)) {
    std::swap(htm.phase_enthalpy(from), htm.phase_enthalpy(to));
  }
  for (int k = 1; k <= cmp.nnoc + 1; ++k) {
    std::swap(cmp.molar_fractions(k, from), cmp.molar_fractions(k, to));
  }
}

// A single-phase injected stream in the flash scratch goes into the slot of
// injector w's fluid, whatever the flash named it.
void put_single_phase_in_injected_slot(int w) {
  const auto& cmp = cmp_variables;
  const int fluid = injected_phase(sha_variables.injf(w));
  if (fluid < 1 || fluid > cmp.numfluidphases) return;
  int present = 0;
  int phase = 0;
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    if (cmp.phase_frac(p) > 0.0) {
      ++present;
      phase = p;
    }
  }
  if (present == 1 && phase != fluid) move_phase(phase, fluid);
}

// Flashes injector w's fluid at bottom-hole pressure pwf for the perforation
// in cell c into `s`. Leaves the flash scratch with the stream's phases.
void flash_injected_stream(int w, int c, double pwf, InjectedStream& s) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  const bool thermal = htm.active_thermal != 0;
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;
  const int unit = sha.funit(c);

  for (int k = 1; k <= ncomp; ++k) cmp.z_comp(k) = sha.vifc(w, k);
  double temperature = cmp.temperature_k(c);
  if (thermal) {
    temperature = sha.injt(w);
    if (steam_stream(w)) {
      double p = pwf;
      flash::cmp_watereos("P", p, temperature, sha.qlty(w), htm.total_enthalpy, cmp.molar_fractions,
                          cmp.phase_frac, cmp.zj_comp, htm.phase_enthalpy);
      htm_steam_enthalpies(p, sha.qlty(w));
    } else {
      cmp_eos(unit, pwf, temperature, htm.total_enthalpy, cmp.z_comp, cmp.molar_fractions,
              cmp.phase_frac, cmp.zj_comp, htm.phase_enthalpy, "ISTH");
    }
  } else {
    cmp_eos(unit, pwf, temperature, htm.total_enthalpy, cmp.z_comp, cmp.molar_fractions,
            cmp.phase_frac, cmp.zj_comp, htm.phase_enthalpy, "IST");
  }
  put_single_phase_in_injected_slot(w);

  s.temperature = temperature;
  if (!s.x.allocated() || s.x.size(1) != ncomp || s.x.size(2) != nfp) s.x.allocate(ncomp, nfp);
  double volume_sum = 0.0;
  for (int p = 1; p <= nfp; ++p) {
    const auto i = static_cast<std::size_t>(p - 1);
    for (int k = 1; k <= ncomp; ++k) s.x(k, p) = cmp.molar_fractions(k, p);
    s.fraction[i] = cmp.phase_frac(p);
    s.molden[i] = mol_den_mixture(pwf, temperature, cmp.zj_comp(p));
    mol_weight(unit, cmp.molar_fractions, p, s.molw[i]);
    s.enthalpy[i] = thermal ? htm.phase_enthalpy(p) : 0.0;
    // Volume of the phase per mole of stream; a phase without density (no
    // pressure in the wellbore) takes no volume.
    s.vol_frac[i] = s.molden[i] > 0.0 ? s.fraction[i] / s.molden[i] : 0.0;
    volume_sum += s.vol_frac[i];
  }
  if (volume_sum > 0.0) {
    for (int p = 1; p <= nfp; ++p) s.vol_frac[static_cast<std::size_t>(p - 1)] /= volume_sum;
  }
}

// Working stream of the perforation under evaluation, and the stream of
// the sweep's flash.
InjectedStream evaluated_stream;
InjectedStream swept_stream;

// An injector's perforation passes the injected fluid as it is at the
// bottom-hole pressure.
void injector_stream(int w, int c) {
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  const bool thermal = htm.active_thermal != 0;
  const int ncomp = cmp.nnoc + 1;
  InjectedStream& s = swept_stream;
  flash_injected_stream(w, c, cmp.pwfk(w), s);
  if (thermal) cmp.twfk(w) = s.temperature;
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    const auto i = static_cast<std::size_t>(p - 1);
    for (int k = 1; k <= ncomp; ++k) cmp.molar_fractions_perf_k(k, p, c) = s.x(k, p);
    cmp.phase_molden_perf_k(p, c) = s.molden[i];
    cmp.phase_vol_frac_perf_k(p, c) = s.vol_frac[i];
    if (thermal) htm.mol_ph_h_perf_k(p, c) = s.enthalpy[i];
  }
}

// Mass over volume of a stream of phases (kg/m3): mole fraction times
// molecular weight over mole fraction over molar density, summed.
template <typename Phases>
double stream_density(const Phases& phases) {
  double mass = 0.0, volume = 0.0;
  for (const auto& [fraction, molw, molden] : phases) {
    if (!(fraction > 0.0) || !(molden > 0.0)) continue;
    mass += fraction * molw;
    volume += fraction / molden;
  }
  return volume > 0.0 ? mass / volume : 0.0;
}

// Density (kg/m3) of the moles `amounts` of each component at wellbore
// pressure p (bar), flashed with the fluid of cell c at its temperature.
double mixture_density(std::span<const double> amounts, double p, int c) {
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  const int ncomp = cmp.nnoc + 1;
  const int unit = sha_variables.funit(c);
  double sum = 0.0;
  for (int k = 1; k <= ncomp; ++k) sum += amounts[static_cast<std::size_t>(k - 1)];
  if (!(sum > 0.0)) return 0.0;
  for (int k = 1; k <= ncomp; ++k) cmp.z_comp(k) = amounts[static_cast<std::size_t>(k - 1)] / sum;
  double t = cmp.temperature_k(c);
  double h = 0.0;
  cmp_eos(unit, p, t, h, cmp.z_comp, cmp.molar_fractions, cmp.phase_frac, cmp.zj_comp,
          htm.phase_enthalpy, "IST");
  std::vector<std::array<double, 3>> phases;
  for (int ph = 1; ph <= cmp.numfluidphases; ++ph) {
    double mw = 0.0;
    mol_weight(unit, cmp.molar_fractions, ph, mw);
    phases.push_back({cmp.phase_frac(ph), mw, mol_den_mixture(p, t, cmp.zj_comp(ph))});
  }
  return stream_density(phases);
}

// Density (kg/m3) of injector w's fluid at wellbore pressure p (bar), as it
// enters the perforation in cell c.
double injected_density(int w, int c, double p) {
  InjectedStream s;
  flash_injected_stream(w, c, p, s);
  std::vector<std::array<double, 3>> phases;
  for (int ph = 1; ph <= cmp_variables.numfluidphases; ++ph) {
    const auto i = static_cast<std::size_t>(ph - 1);
    phases.push_back({s.fraction[i], s.molw[i], s.molden[i]});
  }
  return stream_density(phases);
}

// The column of well w as the shared rule takes it: each perforation's
// depth, the moles of each component it delivers (mol_comp_rate_k) and would
// deliver per bar at the onset of flow (the cell's phases by their
// mobilities); an injector's perforations all pass its injected fluid.
std::vector<ColumnPerforation> column_of(int w) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const int ncomp = cmp.nnoc + 1;
  std::vector<ColumnPerforation> column(static_cast<std::size_t>(sha.nbpw(w)));
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    ColumnPerforation& entry = column[static_cast<std::size_t>(j - 1)];
    entry.depth = sha.z(c);
    entry.flow.assign(static_cast<std::size_t>(ncomp), 0.0);
    entry.onset.assign(static_cast<std::size_t>(ncomp), 0.0);
    for (int k = 1; k <= ncomp; ++k) {
      const auto i = static_cast<std::size_t>(k - 1);
      if (is_injector(w)) {
        entry.flow[i] = entry.onset[i] = std::max(sha.vifc(w, k), 0.0);
        continue;
      }
      entry.flow[i] = std::abs(cmp.mol_comp_rate_k(k, c));
      for (int p = 1; p <= cmp.numfluidphases; ++p) {
        entry.onset[i] += bom.gw(c) * cmp.phase_mobility_k(p, c) * cmp.phase_mol_den_k(p, c) *
                          cmp.mol_frac_k(k, p, c);
      }
    }
  }
  return column;
}

}  // namespace

double InjectedStream::moles_per_volume() const {
  double moles = 0.0;
  for (std::size_t i = 0; i < vol_frac.size(); ++i) moles += vol_frac[i] * molden[i];
  return moles;
}

const InjectedStream& cmp_perforation_stream(int w, int c, double pwf) {
  const auto& cmp = cmp_variables;
  const auto& htm = htm_variables;
  InjectedStream& s = evaluated_stream;
  if (pwf != cmp.pwfk(w)) {
    flash_injected_stream(w, c, pwf, s);
    return s;
  }
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;
  if (!s.x.allocated() || s.x.size(1) != ncomp || s.x.size(2) != nfp) s.x.allocate(ncomp, nfp);
  s.temperature = htm.active_thermal != 0 ? cmp.twfk(w) : cmp.temperature_k(c);
  for (int p = 1; p <= nfp; ++p) {
    const auto i = static_cast<std::size_t>(p - 1);
    for (int k = 1; k <= ncomp; ++k) s.x(k, p) = cmp.molar_fractions_perf_k(k, p, c);
    s.molden[i] = cmp.phase_molden_perf_k(p, c);
    s.vol_frac[i] = cmp.phase_vol_frac_perf_k(p, c);
    s.enthalpy[i] = htm.active_thermal != 0 ? htm.mol_ph_h_perf_k(p, c) : 0.0;
    mol_weight(sha_variables.funit(c), s.x, p, s.molw[i]);
  }
  const double moles = s.moles_per_volume();
  for (std::size_t i = 0; i < s.fraction.size(); ++i) {
    s.fraction[i] = moles > 0.0 ? s.vol_frac[i] * s.molden[i] / moles : 0.0;
  }
  return s;
}

std::array<bool, 3> cmp_counted_phases(int w) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const std::array<bool, 3> target = target_sum(sha.wsop(w)).phases;
  const int nfp = std::min(cmp.numfluidphases, 3);
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    for (int p = 1; p <= nfp; ++p) {
      const auto i = static_cast<std::size_t>(p - 1);
      if (target[i] && cmp.phase_mobility_k(p, c) * bom.gw(c) > 0.0) return target;
    }
  }
  std::array<bool, 3> every{};
  for (int p = 1; p <= nfp; ++p) every[static_cast<std::size_t>(p - 1)] = true;
  return every;
}

bool cmp_well_shut(int w) {
  const auto& sha = sha_variables;
  return well_is_shut(sha.wsop(w), sha.vsop(w));
}

bool cmp_well_stalled(int w) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const auto& mode = sha.wsop(w);
  if (keyword_is(mode, "BHFP") || cmp_well_shut(w)) return false;
  const WellDirection direction = well_direction(sha.typew(w));
  if (direction == WellDirection::none) return false;
  const bool producer = direction == WellDirection::out_of_block;
  const std::array<bool, 3> counted = producer ? cmp_counted_phases(w) : std::array<bool, 3>{};
  const int fluid = injected_phase(sha.injf(w));
  const int nfp = cmp.numfluidphases;
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    const double d = cmp.press_phase_k(1, c) - cmp.pwfk(w) - bom.hwk(c);
    if (!flows_with_well(direction, d)) continue;
    // What the well equation counts of this perforation per bar of drawdown.
    double conductance = 0.0;
    if (producer) {
      for (int p = 1; p <= nfp && p <= 3; ++p) {
        if (counted[static_cast<std::size_t>(p - 1)]) {
          conductance += cmp.phase_mobility_k(p, c);
        }
      }
    } else if (fluid >= 1 && fluid <= nfp) {
      for (int p = 1; p <= nfp; ++p) conductance += cmp.phase_mobility_k(p, c);
      conductance *= cmp.phase_vol_frac_perf_k(fluid, c);
    }
    if (conductance * bom.gw(c) > 0.0) return false;
  }
  return true;
}

double cmp_perforation_drawdown(int w, double drawdown) {
  if (cmp_well_shut(w)) return 0.0;
  const WellDirection direction = well_direction(sha_variables.typew(w));
  // The stalled test looks at every perforation: only a drawdown against
  // the well's direction needs it.
  const bool stalled = direction != WellDirection::none && !flows_with_well(direction, drawdown) &&
                       cmp_well_stalled(w);
  return perforation_drawdown(direction, drawdown, stalled);
}

void cmp_perforation_streams() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  for (int w = 1; w <= sha.nw; ++w) {
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      if (j == 1 && is_producer(w)) cmp.twfk(w) = cmp.temperature_k(c);
      if (is_producer(w)) {
        producer_stream(c);
      } else if (is_injector(w)) {
        injector_stream(w, c);
      }
    }
  }
}

void cmp_hydrostatic_gradient() {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  // Every well's column from the flows at the heads it was solved with; the
  // heads change only once all are made.
  std::vector<std::vector<double>> heads(static_cast<std::size_t>(sha.nw));
  for (int w = 1; w <= sha.nw; ++w) {
    const std::vector<ColumnPerforation> column = column_of(w);
    auto density = [w](std::span<const double> amounts, double p, int lower) {
      const int c = sha_variables.idbp(w, lower + 1);
      return is_injector(w) ? injected_density(w, c, p) : mixture_density(amounts, p, c);
    };
    heads[static_cast<std::size_t>(w - 1)] =
        wellbore_heads(column, cmp_variables.pwfk(w), sha.g, density);
  }
  for (int w = 1; w <= sha.nw; ++w) {
    const auto& h = heads[static_cast<std::size_t>(w - 1)];
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      bom.hwk(sha.idbp(w, j)) = h[static_cast<std::size_t>(j - 1)];
    }
  }
}

void cmp_operating_constrains() {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;
  const bool pseudo = keyword_is(cmp.eosmodel, "PCMP");

  for (int w = 1; w <= sha.nw; ++w) {
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      cmp_well_model(w, c, bom.kxk(c), bom.kyk(c), bom.gw(c));
    }
  }

  for (int w = 1; w <= sha.nw; ++w) {
    const auto& mode = sha.wsop(w);
    if (keyword_is(mode, "SHUT")) {
      cmp.pwfk(w) = cmp.press_phase_k(1, sha.idbp(w, 1));
      for (int j = 1; j <= sha.nbpw(w); ++j) clear_rates(sha.idbp(w, j));
      continue;
    }
    if (cmp_well_shut(w)) {
      // A rate well at a target of 0 moves nothing; its pwfk is its unknown,
      // which its equation sets as a shut well's.
      for (int j = 1; j <= sha.nbpw(w); ++j) clear_rates(sha.idbp(w, j));
      continue;
    }
    const bool fixed_pressure = keyword_is(mode, "BHFP");
    TargetSum target;
    if (fixed_pressure) {
      cmp.pwfk(w) = sha.vsop(w);
    } else {
      bom.mp1 = 0.0;
      target = well_target(w, mode);
    }
    const bool producer = is_producer(w);
    const bool injector = is_injector(w);
    // A stalled well's shares follow one bar of drawdown in its direction;
    // its molar rates are rescaled to the actual drawdown below.
    const bool stalled = !fixed_pressure && cmp_well_stalled(w);
    const double unit_drawdown = producer ? 1.0 : -1.0;  // bar

    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      const int unit = sha.funit(c);
      clear_rates(c);
      const double actual =
          cmp_perforation_drawdown(w, cmp.press_phase_k(1, c) - cmp.pwfk(w) - bom.hwk(c));
      const double d = stalled ? unit_drawdown : actual;
      double total = 0.0;  // mol/s of the perforation, all components

      if (injector) {
        // The injected stream, carried by the cell's total mobility and
        // split by the volume fractions of its phases.
        double total_mobility = 0.0;
        for (int p = 1; p <= nfp; ++p) total_mobility += cmp.phase_mobility_k(p, c);
        for (int p = 1; p <= nfp; ++p) {
          cmp.phase_vol_rate_rc_k(p, c) =
              -(cmp.phase_vol_frac_perf_k(p, c) * total_mobility * bom.gw(c) * d);
          cmp.phase_mol_rate_k(p, c) =
              cmp.phase_vol_rate_rc_k(p, c) * cmp.phase_molden_perf_k(p, c);
          for (int k = 1; k <= ncomp; ++k) {
            const double rate = cmp.molar_fractions_perf_k(k, p, c) * cmp.phase_mol_rate_k(p, c);
            cmp.mol_perphase_rate_k(k, p, c) = rate;
            cmp.mol_comp_rate_k(k, c) += rate;
            total += rate;
          }
        }
      } else if (producer) {
        // The cell's own phases, each with its own mobility.
        for (int p = 1; p <= nfp; ++p) {
          cmp.phase_vol_rate_rc_k(p, c) = -(cmp.phase_mobility_k(p, c) * bom.gw(c) * d);
          cmp.phase_mol_rate_k(p, c) = cmp.phase_vol_rate_rc_k(p, c) * cmp.phase_mol_den_k(p, c);
          for (int k = 1; k <= ncomp; ++k) {
            const double rate = cmp.molar_fractions_perf_k(k, p, c) * cmp.phase_mol_rate_k(p, c);
            cmp.mol_perphase_rate_k(k, p, c) = rate;
            cmp.mol_comp_rate_k(k, c) += rate;
          }
          total += cmp.phase_mol_rate_k(p, c);
        }
      } else {
        continue;
      }

      // Standard-condition rates.
      if (pseudo) {
        // The pseudo-components are the stock-tank oil, gas and water.
        const int fluid = injected_phase(sha.injf(w));
        for (int p = 1; p <= nfp; ++p) {
          if (injector && p != fluid) continue;
          cmp.phase_vol_rate_sc_k(p, c) = cmp.mol_comp_rate_k(p, c) / cmp.phase_mol_den_sc(unit, p);
        }
        if (total == 0.0) continue;
      } else {
        if (total == 0.0) continue;
        for (int k = 1; k <= ncomp; ++k) {
          cmp.z_comp(k) = producer ? cmp.mol_comp_rate_k(k, c) / total : sha.vifc(w, k);
        }
        double t_sc = cmp.t_sc;
        cmp_eos(unit, cmp.p_sc, t_sc, htm_variables.total_enthalpy, cmp.z_comp, cmp.molar_fractions,
                cmp.phase_frac, cmp.zj_comp, htm_variables.phase_enthalpy, "IST");
        // The flash names a single phase by its pseudo-critical temperature,
        // which at standard conditions calls propane or carbon dioxide a
        // liquid. An injector's stream of one phase there is the phase it
        // injects: it forms that phase there (check_injected_streams refuses
        // a stream that does not).
        if (injector) put_single_phase_in_injected_slot(w);
        for (int p = 1; p <= nfp; ++p) {
          cmp.phase_molden_sc(p) = mol_den_mixture(cmp.p_sc, cmp.t_sc, cmp.zj_comp(p));
          cmp.phase_vol_rate_sc_k(p, c) = total * cmp.phase_frac(p) / cmp.phase_molden_sc(p);
        }
      }

      // The perforation's part of the rate the target is given for.
      bom.mp1 += target_part(target, c);
      // The rates are linear in the drawdown: a stalled well's molar rates
      // (what its cells receive) follow its actual drawdown.
      if (stalled) scale_molar_rates(c, actual / unit_drawdown);
    }

    // A rate whose phases cannot flow (none of the quantity the target
    // counts, at the actual drawdowns or, for a stalled well, at one bar
    // its way in every perforation): no pressure meets it, and the well is
    // held at its limit.
    if (!fixed_pressure && bom.mp1 == 0.0) hold_well_that_cannot_flow(w);
    // Share the target: one factor for every phase of every perforation,
    // so each keeps its proportion of the well's flow.
    if (!fixed_pressure && bom.mp1 != 0.0) {
      const double factor = std::abs(sha.vsop(w) / bom.mp1);
      for (int j = 1; j <= sha.nbpw(w); ++j) {
        const int c = sha.idbp(w, j);
        for (int p = 1; p <= nfp; ++p) {
          cmp.phase_vol_rate_rc_k(p, c) *= factor;
          cmp.phase_vol_rate_sc_k(p, c) *= factor;
        }
      }
    }
  }
}

// reads: sha.nbpw, sha.idbp, the stored perforation rates
double cmp_controlled_rate(int w, std::string_view mode) {
  const auto& sha = sha_variables;
  const TargetSum target = well_target(w, mode);
  double rate = 0.0;
  for (int j = 1; j <= sha.nbpw(w); ++j) rate += target_part(target, sha.idbp(w, j));
  return std::abs(rate);
}

}  // namespace fimres
