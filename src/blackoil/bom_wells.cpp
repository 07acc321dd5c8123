// Wells of the black-oil model, apart from their equations: the well index
// of each perforation, the sharing of a rate target among the perforations,
// the heads of the wellbore column, and the well totals of a converged step.
//
// Perforation rates are surface rates (m3/s), negative for production and
// positive for injection; operating targets are positive for both types. A
// well in "SHUT", whatever its type, is shut: its perforations carry no rate.
// Every rate here follows the direction rule of bom_perforation_drawdowns: a
// perforation flows only its well's way.
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/blackoil_tables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/pwf_limit.hpp"
#include "core/sha_variables.hpp"
#include "core/well_direction.hpp"
#include "core/wellbore_column.hpp"

namespace fimres {

namespace {

constexpr std::string_view linear = "LINEAR";

std::string real_text(double v) {
  return ff::scientific(v, 6);
}

std::string well_and_block(int iw, int id) {
  const auto& sha = sha_variables;
  return " Well " + std::to_string(sha.well(iw)) + ", block (" + std::to_string(sha.id_i(id) - 1) +
         ", " + std::to_string(sha.id_j(id) - 1) + ", " + std::to_string(sha.id_k(id) - 1) + ")";
}

// 2 pi sqrt(kx ky) dz / (ln(radius / rw) + skin). The logarithm term must be
// positive: otherwise the index would be infinite or negative, and the well
// would draw fluid against its drawdown.
double radial_inflow(int iw, int id, double kx, double ky, double radius) {
  const auto& sha = sha_variables;
  const double rw = sha.rwell(iw);
  const double skin = sha.skin(iw);
  const double log_term = std::log(radius / rw) + skin;
  if (!(log_term > 0.0)) {
    stop_run(exit_case_error, well_and_block(iw, id) +
                                  ": the well index needs ln(req/rw) + skin > 0, but it is " +
                                  real_text(log_term) + " (req = " + real_text(radius) +
                                  " m, rw = " + real_text(rw) + " m, skin = " + real_text(skin) +
                                  "): the well's radius radw must be below req exp(skin) = " +
                                  real_text(radius * std::exp(skin)) + " m, or its skin higher");
  }
  return 2.0 * sha.pi * std::sqrt(kx * ky) * sha.dz(id) / log_term;
}

// Peaceman's equivalent radius of a block with anisotropic permeability.
double peaceman_radius(double kx, double ky, double dx, double dy) {
  const double ratio = ky / kx;
  const double inverse = kx / ky;
  return 0.28 * std::sqrt(std::sqrt(ratio) * dx * dx + std::sqrt(inverse) * dy * dy) /
         (std::pow(ratio, 0.25) + std::pow(inverse, 0.25));
}

// The state of the perforation of well w in cell c at the current iterate.
struct Perforation {
  double wi;                  // m3, well index gw(c)
  double dpo, dpg, dpw;       // bar, phase pressure - pwfk - hwk
  double lo, lg, lw;          // 1/(bar*s), mobilities
  double bo, bg, bw, rs, rv;  // level-k PVT values of the block
  // Model surface rates, positive out of the block.
  double oil() const { return wi * (lo * bo * dpo + rv * lg * bg * dpg); }
  double gas() const { return wi * (rs * lo * bo * dpo + lg * bg * dpg); }
  double water() const { return wi * lw * bw * dpw; }
};

double mobility(double kr, double viscosity) {
  return viscosity > 0.0 ? kr / viscosity : 0.0;
}

Perforation perforation(int w, int c) {
  const auto& bom = bom_variables;
  const double pwf = cmp_variables.pwfk(w) + bom.hwk(c);
  return Perforation{bom.gw(c),
                     bom.pok(c) - pwf,
                     bom.pgk(c) - pwf,
                     bom.pwk(c) - pwf,
                     mobility(bom.krok(c), bom.uok(c)),
                     mobility(bom.krgk(c), bom.ugk(c)),
                     mobility(bom.krwk(c), bom.uwk(c)),
                     bom.bok(c),
                     bom.bgk(c),
                     bom.bwk(c),
                     bom.rsfk(c),
                     bom.rvk(c)};
}

// The perforation with its drawdowns as the direction rule leaves them.
Perforation directed(int w, Perforation p) {
  const BomDrawdowns d = bom_perforation_drawdowns(w, {p.dpo, p.dpg, p.dpw});
  p.dpo = d.o;
  p.dpg = d.g;
  p.dpw = d.w;
  return p;
}

// The perforation at one bar of drawdown in every phase, in its well's
// direction: what a stalled well's target is shared by.
Perforation at_unit_drawdown(Perforation p, WellDirection direction) {
  const double unit = direction == WellDirection::out_of_block ? 1.0 : -1.0;  // bar
  p.dpo = p.dpg = p.dpw = unit;
  return p;
}

// What the target sharing of rate well w takes from the perforation in cell
// c: its flow under the direction rule, or at one bar of drawdown its way
// when the well is stalled.
Perforation sharing_perforation(int w, int c, bool stalled) {
  const Perforation p = perforation(w, c);
  return stalled ? at_unit_drawdown(p, well_direction(sha_variables.typew(w))) : directed(w, p);
}

constexpr std::string_view rate_modes[10] = {"QOSC", "QORC", "QGSC", "QGRC", "QWSC",
                                             "QWRC", "QLSC", "QLRC", "QTSC", "QTRC"};

bool is_rate_mode(std::string_view mode) {
  for (const auto rate : rate_modes) {
    if (keyword_is(mode, rate)) return true;
  }
  return false;
}

// The quantity a producer's rate mode fixes, times the well index: "SC"
// modes surface rates, "RC" modes reservoir rates. False for a mode that is
// not a rate mode.
bool controlled_quantity(std::string_view mode, const Perforation& p, double& q) {
  const double oil_sc = p.lo * p.bo * p.dpo + p.rv * p.lg * p.bg * p.dpg;
  const double gas_sc = p.rs * p.lo * p.bo * p.dpo + p.lg * p.bg * p.dpg;
  const double wat_sc = p.lw * p.bw * p.dpw;
  double c = 0.0;
  if (keyword_is(mode, "QOSC")) {
    c = oil_sc;
  } else if (keyword_is(mode, "QORC")) {
    c = p.lo * p.dpo;
  } else if (keyword_is(mode, "QGSC")) {
    c = gas_sc;
  } else if (keyword_is(mode, "QGRC")) {
    c = p.lg * p.dpg;
  } else if (keyword_is(mode, "QWSC")) {
    c = wat_sc;
  } else if (keyword_is(mode, "QWRC")) {
    c = p.lw * p.dpw;
  } else if (keyword_is(mode, "QLSC")) {
    c = oil_sc + wat_sc;
  } else if (keyword_is(mode, "QLRC")) {
    c = p.lo * p.dpo + p.lw * p.dpw;
  } else if (keyword_is(mode, "QTSC")) {
    c = (1.0 + p.rs) * p.lo * p.bo * p.dpo + (1.0 + p.rv) * p.lg * p.bg * p.dpg + wat_sc;
  } else if (keyword_is(mode, "QTRC")) {
    c = p.lo * p.dpo + p.lg * p.dpg + p.lw * p.dpw;
  } else {
    return false;
  }
  q = p.wi * c;
  return true;
}

// Phase of an injector's fluid: 1 oil, 2 gas, 3 water, 0 for none.
int injected_phase(std::string_view fluid) {
  if (keyword_is(fluid, "OIL")) return 1;
  if (keyword_is(fluid, "GAS")) return 2;
  if (keyword_is(fluid, "WAT")) return 3;
  return 0;
}

void set_rates(int c, double qo, double qg, double qw) {
  auto& bom = bom_variables;
  bom.qok(c) = qo;
  bom.qgk(c) = qg;
  bom.qwk(c) = qw;
}

// reads: sha.idbp, sha.vsop, level k, cmp.pwfk, bom.gw/hwk
// writes: bom.qok/qgk/qwk, bom.mp1
void share_producer_target(int w) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  const bool stalled = bom_well_stalled(w);
  double total = 0.0;
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    double q = 0.0;
    controlled_quantity(sha.wsop(w), sharing_perforation(w, sha.idbp(w, j), stalled), q);
    total += q;
  }
  bom.mp1 = total;
  // The model's own phase split at the current well pressure, scaled so that
  // the controlled quantity meets the target. Without any mobility to carry
  // the controlled phases there is nothing to scale: every share is 0, no
  // pressure meets the target, and the well is held at its limit.
  if (total == 0.0) hold_well_that_cannot_flow(w);
  // A well held at its limit has no target to share: its perforation rates
  // are what they deliver there, as its blocks receive them.
  const bool held = pwf_is_held(w);
  const double scale = total != 0.0 ? sha.vsop(w) / total : 0.0;
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    if (held) {
      const std::array<double, 3> q = bom_delivered_rates(w, c);
      set_rates(c, q[0], q[1], q[2]);
      continue;
    }
    const Perforation p = sharing_perforation(w, c, stalled);
    set_rates(c, -p.oil() * scale, -p.gas() * scale, -p.water() * scale);
  }
}

// reads: sha.idbp, sha.vsop, level k, cmp.pwfk, bom.gw/hwk
// writes: bom.qok/qgk/qwk, bom.injk, bom.mp1
void share_injector_target(int w, int phase, bool surface) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  // A perforation's weight is the reservoir inflow it takes (negative) in
  // the target's volumes: the block's mobility of every phase whose pressure
  // lies below the wellbore's there. A perforation without such a phase
  // takes nothing.
  const bool stalled = bom_well_stalled(w);
  // The injected fluid's b factor in block c: injected oil is stock-tank oil.
  auto injected_b = [&](int c) {
    return phase == 1 ? bom_stock_tank_oil_b(c) : phase == 2 ? bom.bgk(c) : bom.bwk(c);
  };
  auto weight = [&](int c, bool& takes) {
    const Perforation p = sharing_perforation(w, c, stalled);
    const double b = surface ? injected_b(c) : 1.0;
    const double u = (p.lo * p.dpo + p.lg * p.dpg + p.lw * p.dpw) * p.wi * b;
    takes = u < 0.0;
    return u;
  };
  double total = 0.0;
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    bool takes = false;
    const double u = weight(sha.idbp(w, j), takes);
    if (takes) total += u;
  }
  bom.mp1 = total;
  // No perforation can take the fluid: the well is held at its limit.
  if (total == 0.0) hold_well_that_cannot_flow(w);
  // A well held at its limit has no target to share: its perforation rates
  // are what they deliver there, as its blocks receive them.
  const bool held = pwf_is_held(w);
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    bool takes = false;
    const double u = weight(c, takes);
    const double share = takes && total != 0.0 ? u / total : 0.0;
    bom.injk(c) = share;
    if (held) {
      const std::array<double, 3> q = bom_delivered_rates(w, c);
      set_rates(c, q[0], q[1], q[2]);
      continue;
    }
    // A reservoir-rate target is met at reservoir conditions: the surface
    // rate of the share carries the injected fluid's b factor of the block.
    const double q = share * sha.vsop(w) * (surface ? 1.0 : injected_b(c));
    set_rates(c, phase == 1 ? q : 0.0, phase == 2 ? q : 0.0, phase == 3 ? q : 0.0);
  }
}

}  // namespace

bool bom_well_shut(int w) {
  const auto& sha = sha_variables;
  return well_is_shut(sha.wsop(w), sha.vsop(w));
}

bool bom_well_stalled(int w) {
  const auto& sha = sha_variables;
  const auto& mode = sha.wsop(w);
  if (keyword_is(mode, "BHFP") || bom_well_shut(w)) return false;
  const WellDirection direction = well_direction(sha.typew(w));
  if (direction == WellDirection::none) return false;
  // A producer in a mode that controls nothing has no rate equation to keep.
  if (direction == WellDirection::out_of_block && !is_rate_mode(mode)) return false;
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    Perforation p = perforation(w, sha.idbp(w, j));
    p.dpo = perforation_drawdown(direction, p.dpo, false);
    p.dpg = perforation_drawdown(direction, p.dpg, false);
    p.dpw = perforation_drawdown(direction, p.dpw, false);
    // What the well equation counts of this perforation in the well's
    // direction: out of the block for a producer (> 0), in for an injector.
    double counted = 0.0;
    if (direction == WellDirection::out_of_block) {
      controlled_quantity(mode, p, counted);
      if (counted > 0.0) return false;
    } else {
      counted = (p.lo * p.dpo + p.lg * p.dpg + p.lw * p.dpw) * p.wi;
      if (counted < 0.0) return false;
    }
  }
  return true;
}

BomDrawdowns bom_perforation_drawdowns(int w, const BomDrawdowns& d) {
  const WellDirection direction = well_direction(sha_variables.typew(w));
  if (direction == WellDirection::none) return {};
  // The stalled test looks at every perforation of the well: only a
  // drawdown against the well's direction needs it.
  const bool against = !flows_with_well(direction, d.o) || !flows_with_well(direction, d.g) ||
                       !flows_with_well(direction, d.w);
  const bool stalled = against && bom_well_stalled(w);
  return {perforation_drawdown(direction, d.o, stalled),
          perforation_drawdown(direction, d.g, stalled),
          perforation_drawdown(direction, d.w, stalled)};
}

// reads: sha.meshtype, sha.rwell, sha.skin, sha.dx/dy/dz, sha.r
void bom_well_model(int iw, int id, double kx, double ky, double& index) {
  const auto& sha = sha_variables;
  const bool radial = keyword_is(sha.meshtype, "RADIAL");
  const bool peaceman = keyword_is(sha.meshtype, "CART") || keyword_is(sha.meshtype, "CORNERPOINT");
  if (radial || peaceman) {
    // A block that does not conduct has no inflow (and no equivalent radius).
    if (!(kx > 0.0) || !(ky > 0.0)) {
      index = 0.0;
      return;
    }
    const double radius = radial ? sha.r(id) : peaceman_radius(kx, ky, sha.dx(id), sha.dy(id));
    index = radial_inflow(iw, id, kx, ky, radius);
  } else if (keyword_is(sha.meshtype, "CORE")) {
    // Linear flow over half the block: no wellbore radius, no skin.
    index = 2.0 * kx * sha.dy(id) * sha.dz(id) / sha.dx(id);
  }
}

// reads: the current wells, level k, bom.hwk   writes: bom.gw, cmp.pwfk of "BHFP"
//        wells, bom.qok/qgk/qwk/injk of rate-controlled and shut wells, bom.mp1
void bom_operating_constrains() {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  auto& pwfk = cmp_variables.pwfk;
  for (int w = 1; w <= sha.nw; ++w) {
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      bom_well_model(w, c, bom.kxk(c), bom.kyk(c), bom.gw(c));
    }
  }
  for (int w = 1; w <= sha.nw; ++w) {
    const auto& mode = sha.wsop(w);
    const bool producer = keyword_is(sha.typew(w), "PRODUCER");
    const bool injector = keyword_is(sha.typew(w), "INJECTOR");
    if (bom_well_shut(w)) {
      for (int j = 1; j <= sha.nbpw(w); ++j) {
        const int c = sha.idbp(w, j);
        set_rates(c, 0.0, 0.0, 0.0);
        bom.injk(c) = 0.0;
      }
    } else if (keyword_is(mode, "BHFP")) {
      if (producer || injector) pwfk(w) = sha.vsop(w);
    } else if (producer) {
      if (sha.nbpw(w) > 0 && is_rate_mode(mode)) share_producer_target(w);
    } else if (injector) {
      // Every rate mode of an injector counts its injected phase alone (the
      // readers refuse a mode that does not count it): a liquid or total
      // target is the injected phase's rate.
      const int phase = injected_phase(sha.injf(w));
      if (phase != 0 && is_rate_mode(mode))
        share_injector_target(w, phase, trim(mode).substr(2) == "SC");
    }
  }
}

namespace {

// Density (kg/m3) of the surface volumes O, G, W of oil, gas and water
// (any common unit) standing in the wellbore at pressure p (bar), with the
// tables of cell c: the gas that the oil can hold at p dissolves in it and
// the oil that the gas can hold vaporises, the rest stands free. Oil given
// less gas than it holds at p is undersaturated, with the volume factor of
// its bubble point; gas given less oil than it holds at p is dry.
double wellbore_density(int c, double o, double g, double w, double p) {
  const auto& sha = sha_variables;
  const int u = sha.funit(c);
  double bo = 0.0, rs = 0.0, bg = 0.0, rv = 0.0;
  bo_int(c, p, bo, linear);
  rs_int(c, p, rs, linear);
  bg_int(c, p, bg, linear);
  rv_int(c, p, rv, linear);
  const double bw = bom_water_b(u, p);
  const double d = 1.0 - rs * rv;
  double free_oil = d > 0.0 ? (o - rv * g) / d : o;
  double free_gas = d > 0.0 ? (g - rs * o) / d : g;
  if (free_gas < 0.0) {
    free_gas = 0.0;
    free_oil = o;
    bo = bom_oil_b_of_ratio(c, o > 0.0 ? g / o : 0.0);
  } else if (free_oil < 0.0) {
    free_oil = 0.0;
    free_gas = g;
  }
  auto volume = [](double surface, double b) { return b > 0.0 ? surface / b : 0.0; };
  const double v = volume(free_oil, bo) + volume(free_gas, bg) + volume(w, bw);
  const double mass = o * sha.dosc(u) + g * sha.dgsc(u) + w * sha.dwsc(u);
  return v > 0.0 ? mass / v : 0.0;
}

// The column of well w as the shared rule takes it: each perforation's
// depth, the oil, gas and water it delivers at the evaluated state (surface
// m3/s, under the direction rule) and what it would deliver per bar at the
// onset of flow; an injector's perforations all pass its injected fluid.
std::vector<ColumnPerforation> column_of(int w) {
  const auto& sha = sha_variables;
  std::vector<ColumnPerforation> column(static_cast<std::size_t>(sha.nbpw(w)));
  const bool injector = keyword_is(sha.typew(w), "INJECTOR");
  const int fluid = injected_phase(sha.injf(w));
  const bool shut = bom_well_shut(w);
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    ColumnPerforation& entry = column[static_cast<std::size_t>(j - 1)];
    entry.depth = sha.z(c);
    if (injector) {
      std::vector<double> injected(3, 0.0);
      if (fluid != 0) injected[static_cast<std::size_t>(fluid - 1)] = 1.0;
      entry.flow = injected;
      entry.onset = injected;
      continue;
    }
    const Perforation p = perforation(w, c);
    const Perforation unit = at_unit_drawdown(p, WellDirection::out_of_block);
    entry.onset = {unit.oil(), unit.gas(), unit.water()};
    if (shut) {
      entry.flow = {0.0, 0.0, 0.0};
    } else {
      const Perforation d = directed(w, p);
      entry.flow = {std::fabs(d.oil()), std::fabs(d.gas()), std::fabs(d.water())};
    }
  }
  return column;
}

}  // namespace

// reads: the current wells, cmp.pwfk, level k, bom.gw/hwk, sha.z, the tables
// writes: bom.gw, bom.hwk
void bom_hydrostatic_gradient() {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  for (int w = 1; w <= sha.nw; ++w) {
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      bom_well_model(w, c, bom.kxk(c), bom.kyk(c), bom.gw(c));
    }
  }
  // Every well's column from the flows at the heads it was solved with; the
  // heads change only once all are made.
  std::vector<std::vector<double>> heads(static_cast<std::size_t>(sha.nw));
  for (int w = 1; w <= sha.nw; ++w) {
    const std::vector<ColumnPerforation> column = column_of(w);
    auto density = [&](std::span<const double> amounts, double p, int lower) {
      return wellbore_density(sha.idbp(w, lower + 1), amounts[0], amounts[1], amounts[2], p);
    };
    heads[static_cast<std::size_t>(w - 1)] =
        wellbore_heads(column, cmp_variables.pwfk(w), sha.g, density);
  }
  for (int w = 1; w <= sha.nw; ++w) {
    const auto& h = heads[static_cast<std::size_t>(w - 1)];
    for (int j = 1; j <= sha.nbpw(w); ++j) bom.hwk(sha.idbp(w, j)) = h[static_cast<std::size_t>(j - 1)];
  }
}

// reads: sha.typew, sha.injf, sha.nbpw, sha.idbp, level k, bom.gw, bom.hwk
double bom_controlled_rate(int w, std::string_view mode, double pwf) {
  const auto& sha = sha_variables;
  const WellDirection direction = well_direction(sha.typew(w));
  const bool injector = direction == WellDirection::into_block;
  const int fluid = injected_phase(sha.injf(w));
  if (direction == WellDirection::none || !is_rate_mode(mode) || (injector && fluid == 0)) {
    return 0.0;
  }
  const bool surface = trim(mode).substr(2) == "SC";
  double rate = 0.0;
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    Perforation p = perforation(w, c);
    // The drawdowns at `pwf` in place of pwfk, each phase flowing only its
    // well's way.
    const double shift = cmp_variables.pwfk(w) - pwf;
    p.dpo = perforation_drawdown(direction, p.dpo + shift, false);
    p.dpg = perforation_drawdown(direction, p.dpg + shift, false);
    p.dpw = perforation_drawdown(direction, p.dpw + shift, false);
    if (!injector) {
      double q = 0.0;
      controlled_quantity(mode, p, q);
      rate += q;
      continue;
    }
    // An injector's fluid enters with the block's total mobility; every
    // rate mode counts its injected phase (stock-tank oil for oil).
    const double b = !surface     ? 1.0
                     : fluid == 1 ? bom_stock_tank_oil_b(c)
                     : fluid == 2 ? p.bg
                                  : p.bw;
    rate -= (p.lo * p.dpo + p.lg * p.dpg + p.lw * p.dpw) * p.wi * b;
  }
  return rate;
}

std::array<double, 3> bom_delivered_rates(int w, int c) {
  const auto& sha = sha_variables;
  if (bom_well_shut(w)) return {0.0, 0.0, 0.0};
  const Perforation p = directed(w, perforation(w, c));
  if (keyword_is(sha.typew(w), "PRODUCER")) return {-p.oil(), -p.gas(), -p.water()};
  if (!keyword_is(sha.typew(w), "INJECTOR")) return {0.0, 0.0, 0.0};
  // An injector's fluid enters with the block's total mobility.
  const int fluid = injected_phase(sha.injf(w));
  if (fluid == 0) return {0.0, 0.0, 0.0};
  // Injected oil is stock-tank oil, without dissolved gas.
  const double b = fluid == 1 ? bom_stock_tank_oil_b(c) : fluid == 2 ? p.bg : p.bw;
  const double q = -(p.lo * p.dpo + p.lg * p.dpg + p.lw * p.dpw) * p.wi * b;
  return {fluid == 1 ? q : 0.0, fluid == 2 ? q : 0.0, fluid == 3 ? q : 0.0};
}

// reads: the current wells, bom.qok/qgk/qwk, cmp.pwfk, sha.dt
// writes: bom.qosc/qgsc/qwsc, bom.qoac/qgac/qwac, cmp.bhfp, bom.sqo/sqg/sqw
void bom_total_well_rate() {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  bom.qosc.fill(0.0);
  bom.qgsc.fill(0.0);
  bom.qwsc.fill(0.0);
  for (int w = 1; w <= sha.nw; ++w) {
    const int n = sha.well(w);
    bom.sqo = bom.sqg = bom.sqw = 0.0;
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      bom.sqo += bom.qok(c);
      bom.sqg += bom.qgk(c);
      bom.sqw += bom.qwk(c);
    }
    bom.qosc(n) = std::fabs(bom.sqo);
    bom.qgsc(n) = std::fabs(bom.sqg);
    bom.qwsc(n) = std::fabs(bom.sqw);
    bom.qoac(n) += bom.qosc(n) * sha.dt;
    bom.qgac(n) += bom.qgsc(n) * sha.dt;
    bom.qwac(n) += bom.qwsc(n) * sha.dt;
    cmp_variables.bhfp(n) = cmp_variables.pwfk(w);
  }
}

}  // namespace fimres
