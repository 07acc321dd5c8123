// The starting point of the black-oil wells at each control interval, and
// the optional check of a solved state that switches a well which cannot
// operate as scheduled.
//
// The start evaluates every perforated block at its current state and
// gives each well what its unknowns need: the perforation rates of a "BHFP"
// well (each flowing only its well's way, as the well equations have it),
// the bottom-hole pressure of a rate-controlled or shut well. The start
// uses no wellbore heads: every pressure difference is a block pressure
// minus the well pressure. A shut well starts where its equation holds it.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "addons/com_variables.hpp"
#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/blackoil_tables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/message.hpp"
#include "core/sha_variables.hpp"
#include "core/well_direction.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres {

namespace {

constexpr std::string_view linear = "LINEAR";

double mobility(double kr, double viscosity) {
  return viscosity > 0.0 ? kr / viscosity : 0.0;
}

// Level-k properties of perforated block c and the well index of well w in it.
// writes: bom level-k arrays of c, bom.gw(c), bom.pcgo/pcow/krowc
void evaluate_perforated_block(int w, int c) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  const int u = sha.funit(c);
  pcgo_int(c, bom_free_gas(bom.sgk(c)), bom.pcgo, linear);
  pcow_int(c, bom.swk(c), bom.pcow, linear);
  bom.pgk(c) = bom.pok(c) + bom.pcgo;
  bom.pwk(c) = bom.pok(c) - bom.pcow;
  phi_int(c, bom.pok(c), bom.fik(c));
  kab_int(c, bom.kxk(c), bom.kyk(c), bom.kzk(c));
  if (com_variables.active_com != 0) bom_add_on_steps.properties(c);
  kgo_int(c, bom_free_gas(bom.sgk(c)), bom.krgk(c), bom.krogk(c), linear);
  kow_int(c, bom.swk(c), bom.krwk(c), bom.krowk(c), bom.krowc, linear);
  bom.krok(c) = bom_stone_kro(c, bom.krowc, bom.krgk(c), bom.krogk(c), bom.krwk(c), bom.krowk(c));
  bg_int(c, bom.pgk(c), bom.bgk(c), linear);
  ug_int(c, bom.pgk(c), bom.ugk(c), linear);
  rv_int(c, bom.pgk(c), bom.rvk(c), linear);
  // Saturated oil, or the undersaturated oil of a negative sgk.
  const BomOil oil = bom_oil(c, bom.pok(c), bom.sgk(c), bom.swk(c), bom.bgk(c));
  bom.sok(c) = oil.so;
  bom.bok(c) = oil.bo;
  bom.uok(c) = oil.uo;
  bom.rsk(c) = oil.rs;
  bom.rsfk(c) = oil.rs_flow;
  bom.bwk(c) = bom_water_b(u, bom.pwk(c));
  uw_int(u, bom.pwk(c), bom.uwk(c), linear);
  bom_well_model(w, c, bom.kxk(c), bom.kyk(c), bom.gw(c));
}

// The block of a perforation as the start sees it.
struct Block {
  double wi, lo, lg, lw, bo, bg, bw, rs, rv, po, pg, pw;
};

Block block(int c) {
  const auto& bom = bom_variables;
  return Block{bom.gw(c),
               mobility(bom.krok(c), bom.uok(c)),
               mobility(bom.krgk(c), bom.ugk(c)),
               mobility(bom.krwk(c), bom.uwk(c)),
               bom.bok(c),
               bom.bgk(c),
               bom.bwk(c),
               bom.rsfk(c),
               bom.rvk(c),
               bom.pok(c),
               bom.pgk(c),
               bom.pwk(c)};
}

// Coefficients (ao, ag, aw) of a producer's rate mode; false for a mode that
// is not a rate mode.
bool producer_coefficients(std::string_view mode, const Block& k, std::array<double, 3>& a) {
  a = {0.0, 0.0, 0.0};
  if (keyword_is(mode, "QOSC")) {
    a = {k.lo * k.bo, k.rv * k.lg * k.bg, 0.0};
  } else if (keyword_is(mode, "QORC")) {
    a = {k.lo, 0.0, 0.0};
  } else if (keyword_is(mode, "QGSC")) {
    a = {k.rs * k.lo * k.bo, k.lg * k.bg, 0.0};
  } else if (keyword_is(mode, "QGRC")) {
    a = {0.0, k.lg, 0.0};
  } else if (keyword_is(mode, "QWSC")) {
    a = {0.0, 0.0, k.lw * k.bw};
  } else if (keyword_is(mode, "QWRC")) {
    a = {0.0, 0.0, k.lw};
  } else if (keyword_is(mode, "QLSC")) {
    a = {k.lo * k.bo, k.rv * k.lg * k.bg, k.lw * k.bw};
  } else if (keyword_is(mode, "QLRC")) {
    a = {k.lo, 0.0, k.lw};
  } else if (keyword_is(mode, "QTSC")) {
    a = {(1.0 + k.rs) * k.lo * k.bo, (1.0 + k.rv) * k.lg * k.bg, k.lw * k.bw};
  } else if (keyword_is(mode, "QTRC")) {
    a = {k.lo, k.lg, k.lw};
  } else {
    return false;
  }
  return true;
}

// Weight B of a rate injector's mode in its pressure start: the injected
// fluid's b factor in block c for a surface rate (stock-tank oil for an oil
// injector), 1 for a reservoir rate. Every rate mode of an injector counts
// its injected phase alone. False for a fluid or mode without a rate.
bool injector_weight(int w, int c, const Block& k, double& weight) {
  const auto& sha = sha_variables;
  const std::string_view mode = trim(sha.wsop(w));
  const std::string& fluid = sha.injf(w);
  if (mode.size() != 4 || mode[0] != 'Q') return false;
  const bool surface = mode.substr(2) == "SC";
  if (keyword_is(fluid, "OIL")) {
    weight = surface ? bom_stock_tank_oil_b(c) : 1.0;
  } else if (keyword_is(fluid, "GAS")) {
    weight = surface ? k.bg : 1.0;
  } else if (keyword_is(fluid, "WAT")) {
    weight = surface ? k.bw : 1.0;
  } else {
    return false;
  }
  return true;
}

// The pressure start (M1 + sign V) / M2 of a well, within the limits of a
// bottom-hole pressure [min_pwf, max_pwf]. Without any mobility in its
// blocks M2 is 0 and the quotient means nothing: the well then starts at its
// first perforation's oil pressure.
double pressure_start(int w, double m1, double m2, double target) {
  const auto& sha = sha_variables;
  const double first = sha.nbpw(w) > 0 ? bom_variables.pok(sha.idbp(w, 1)) : sha.min_pwf;
  const double start = m2 != 0.0 ? (m1 + target) / m2 : first;
  return std::clamp(std::isfinite(start) ? start : first, sha.min_pwf, sha.max_pwf);
}

// A shut well's bottom-hole pressure is the oil pressure of its first
// perforation's block, at the well's reference depth: what its equation
// holds it at.
// reads: bom.pok of the first perforated block   writes: cmp.pwfk(w)
void shut_start(int w) {
  const auto& sha = sha_variables;
  if (sha.nbpw(w) > 0) cmp_variables.pwfk(w) = bom_variables.pok(sha.idbp(w, 1));
}

// The drawdowns of block k at well pressure v (no heads) that the
// direction rule lets flow: a perforation flows only its well's way.
BomDrawdowns drawdowns(int w, const Block& k, double v) {
  return bom_perforation_drawdowns(w, {k.po - v, k.pg - v, k.pw - v});
}

void producer_rates(int w, double v) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    const Block k = block(c);
    const BomDrawdowns d = drawdowns(w, k, v);
    const double oil = k.lo * k.bo * d.o;
    const double gas = k.lg * k.bg * d.g;
    bom.qok(c) = -k.wi * (oil + k.rv * gas);
    bom.qgk(c) = -k.wi * (k.rs * oil + gas);
    bom.qwk(c) = -k.wi * k.lw * k.bw * d.w;
  }
}

void injector_rates(int w, double v) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  const std::string& fluid = sha.injf(w);
  const bool oil = keyword_is(fluid, "OIL");
  const bool gas = keyword_is(fluid, "GAS");
  const bool water = keyword_is(fluid, "WAT");
  if (!oil && !gas && !water) return;
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    const Block k = block(c);
    const BomDrawdowns d = drawdowns(w, k, v);
    const double t = k.lo * d.o + k.lg * d.g + k.lw * d.w;
    bom.qok(c) = oil ? -k.wi * bom_stock_tank_oil_b(c) * t : 0.0;
    bom.qgk(c) = gas ? -k.wi * k.bg * t : 0.0;
    bom.qwk(c) = water ? -k.wi * k.bw * t : 0.0;
  }
}

void producer_rate_start(int w, double v) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  auto& pwfk = cmp_variables.pwfk;
  const std::string& mode = sha.wsop(w);
  double m1 = 0.0;
  double m2 = 0.0;
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const Block k = block(sha.idbp(w, j));
    std::array<double, 3> a{};
    if (!producer_coefficients(mode, k, a)) return;
    m1 += k.wi * (a[0] * k.po + a[1] * k.pg + a[2] * k.pw);
    m2 += k.wi * (a[0] + a[1] + a[2]);
  }
  bom.mp1 = m1;
  bom.mp2 = m2;
  pwfk(w) = pressure_start(w, m1, m2, -v);
  // The linear estimate of a target beyond reach lies at or below the lowest
  // bottom-hole pressure: reported, the well starting at that limit.
  const double estimate = m2 != 0.0 ? (m1 - v) / m2 : pwfk(w);
  if (estimate <= sha.min_pwf) {
    const bool gas = keyword_is(mode, "QGSC") || keyword_is(mode, "QGRC");
    message("ERROR_INITIAL_PWF", {static_cast<double>(sha.well(w)), estimate, v, gas ? 0.0 : 1.0},
            "");
  }
}

void injector_rate_start(int w, double v) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  double m1 = 0.0;
  double m2 = 0.0;
  for (int j = 1; j <= sha.nbpw(w); ++j) {
    const int c = sha.idbp(w, j);
    const Block k = block(c);
    double weight = 0.0;
    if (!injector_weight(w, c, k, weight)) return;
    m1 += k.wi * weight * (k.lo * k.po + k.lg * k.pg + k.lw * k.pw);
    m2 += k.wi * weight * (k.lo + k.lg + k.lw);
  }
  bom.mp1 = m1;
  bom.mp2 = m2;
  cmp_variables.pwfk(w) = pressure_start(w, m1, m2, v);
}

}  // namespace

// reads: the current wells (typew, wsop, injf, nbpw, idbp, vsop1), level k
// writes: the level-k arrays of every perforated block, bom.gw, the rates of
//         "BHFP" wells, cmp.pwfk of rate-controlled and shut wells, bom.mp1/mp2
void bom_well_initialization() {
  const auto& sha = sha_variables;
  for (int w = 1; w <= sha.nw; ++w) {
    for (int j = 1; j <= sha.nbpw(w); ++j) evaluate_perforated_block(w, sha.idbp(w, j));
  }
  for (int w = 1; w <= sha.nw; ++w) {
    const double v = sha.vsop1(w);
    const std::string& mode = sha.wsop(w);
    const bool producer = keyword_is(sha.typew(w), "PRODUCER");
    const bool injector = keyword_is(sha.typew(w), "INJECTOR");
    if (well_is_shut(mode, v)) {
      // Any well in "SHUT", and a rate well at a target of 0.
      shut_start(w);
    } else if (keyword_is(mode, "BHFP")) {
      if (producer) producer_rates(w, v);
      if (injector) injector_rates(w, v);
    } else if (producer) {
      producer_rate_start(w, v);
    } else if (injector) {
      injector_rate_start(w, v);
    }
  }
}

// reads: cmp.pwfk, bom.pok/pgk/pwk, the current wells
// writes: sha.typew/wsop/vsop1/vsop2 of switched wells, the Jacobian's well set
void bom_check_results_consistency() {
  auto& sha = sha_variables;
  const auto& bom = bom_variables;
  const auto& pwfk = cmp_variables.pwfk;
  bool switched = false;
  for (int w = 1; w <= sha.nw; ++w) {
    const std::string& mode = sha.wsop(w);
    const double number = static_cast<double>(sha.well(w));
    if (keyword_is(sha.typew(w), "PRODUCER")) {
      if (keyword_is(mode, "BHFP")) {
        bool fails = false;
        for (int j = 1; j <= sha.nbpw(w) && !fails; ++j) {
          const int c = sha.idbp(w, j);
          fails = pwfk(w) >= bom.pok(c) || pwfk(w) >= bom.pgk(c) || pwfk(w) >= bom.pwk(c);
        }
        if (fails) {
          message("INSUFFICIENT_PWF_PROD", {number, 0.0, 0.0, 0.0}, "");
          sha.typew(w) = fixed_text("INJECTOR", 8);
          sha.wsop(w) = fixed_text("SHUT", 4);
          switched = true;
        }
      } else if (pwfk(w) <= sha.min_pwf) {
        message("NEGATIVE_PWF_PROD", {number, 0.0, 0.0, 0.0}, "");
        sha.wsop(w) = fixed_text("BHFP", 4);
        sha.vsop1(w) = sha.min_pwf;
        sha.vsop2(w) = sha.min_pwf;
        switched = true;
      }
    } else if (keyword_is(mode, "BHFP")) {
      bool fails = false;
      for (int j = 1; j <= sha.nbpw(w) && !fails; ++j) {
        const int c = sha.idbp(w, j);
        fails = sha.vsop1(w) <= bom.pok(c) || sha.vsop1(w) <= bom.pwk(c) ||
                sha.vsop1(w) <= bom.pgk(c);
      }
      if (fails) {
        message("INSUFFICIENT_PWF_INJ", {number, 0.0, 0.0, 0.0}, "");
        sha.typew(w) = fixed_text("INJECTOR", 8);
        sha.wsop(w) = fixed_text("SHUT", 4);
        switched = true;
      }
    }
  }
  // One rebuild of the well set for every switch of this check.
  if (switched) fdjr_type::fdjr_well(sha.nw, sha.typew, sha.wsop, sha.nbpw, sha.idbw);
}

}  // namespace fimres
