// The black-oil steps that close and judge a Newton iteration: the well
// equations, the step control and the convergence tests, the material
// balance of a converged step, and the black-oil record of the restart file.
//
// Vector positions follow the unknown layout of bom_unknowns.cpp: for active
// block b, (b-1)*neq + 1 is the oil pressure (oil row), + 2 the gas
// saturation (gas row), + 3 the water saturation (water row); the well
// unknowns follow all blocks.
#include "blackoil/bom_steps.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>

#include "blackoil/bom_model.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "core/message.hpp"
#include "core/pwf_limit.hpp"
#include "core/sha_variables.hpp"
#include "core/step_changes.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "linear/block_partition.hpp"
#include "linear/fdjr_type.hpp"
#include "output/print_data.hpp"

namespace fimres {

namespace {

// An error at or below its tolerance; an error that is not a number never is.
bool passes(double error, const Tolvariable& tolerance) {
  return error <= tolerance.value;
}

}  // namespace

// ---- Well equations --------------------------------------------------------

// reads: sha.id, sha.iw, the loaded scalars po/sg/sw/pwf/qwo/qwg/qww, bom.hwk,
//        sha.typew/wsop/injf
// writes: q1, q2 (the components of the well's case), the block scalars, bom.gwl
void bom_fcnw(std::span<double> q1, std::span<double> q2) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  const int iw = sha.iw;
  const int id = sha.id;

  bom_properties_block();
  bom_well_model(iw, id, bom.kx, bom.ky, bom.gwl);

  const BomDrawdowns raw{bom.po - bom.pwf - bom.hwk(id), bom.pg - bom.pwf - bom.hwk(id),
                         bom.pw - bom.pwf - bom.hwk(id)};

  const std::string& mode = sha.wsop(iw);
  // Any well in "SHUT" (or at a rate of 0) moves nothing: its blocks take no
  // source from it, and its equation holds its bottom-hole pressure at the
  // oil pressure of its first perforation's block, the pressure at its
  // reference depth (pwf - po = 0, in bar, through that perforation's term),
  // as on the compositional route.
  if (bom_well_shut(iw)) {
    q1[0] = 0.0;
    q2[0] = id == sha.idbp(iw, 1) ? bom.pwf - bom.po : 0.0;
    return;
  }
  // The rates the block source carries: each phase only in the well's
  // direction (or both ways while the well is stalled).
  const BomDrawdowns d = bom_perforation_drawdowns(iw, raw);
  const double d_o = d.o;
  const double d_g = d.g;
  const double d_w = d.w;
  const double oil = bom.mo * bom.bo * d_o;  // free oil
  const double gas = bom.mg * bom.bg * d_g;  // free gas
  const double ro = -(bom.rv * gas + oil) * bom.gwl;
  const double rg = -(bom.rsf * oil + gas) * bom.gwl;
  const double rw = -bom.mw * bom.bw * d_w * bom.gwl;
  auto injected = [&](double b) {
    return -(d_o * bom.mo + d_g * bom.mg + d_w * bom.mw) * bom.gwl * b;
  };

  if (keyword_is(sha.typew(iw), "PRODUCER")) {
    if (keyword_is(mode, "BHFP")) {
      q1[0] = bom.qwo;
      q1[1] = bom.qwg;
      q1[2] = bom.qww;
      q2[0] = ro;
      q2[1] = rg;
      q2[2] = rw;
    } else if (keyword_is(mode, "QOSC") || keyword_is(mode, "QORC")) {
      q1[0] = bom.qwo;
      q2[0] = ro;
    } else if (keyword_is(mode, "QGSC") || keyword_is(mode, "QGRC")) {
      q1[0] = bom.qwg;
      q2[0] = rg;
    } else if (keyword_is(mode, "QWSC") || keyword_is(mode, "QWRC")) {
      q1[0] = bom.qww;
      q2[0] = rw;
    } else if (keyword_is(mode, "QLSC") || keyword_is(mode, "QLRC")) {
      q1[0] = bom.qwo + bom.qww;
      q2[0] = ro + rw;
    } else if (keyword_is(mode, "QTSC") || keyword_is(mode, "QTRC")) {
      q1[0] = bom.qwo + bom.qwg + bom.qww;
      q2[0] = -((1.0 + bom.rsf) * oil + (1.0 + bom.rv) * gas + bom.mw * bom.bw * d_w) * bom.gwl;
    }
    return;
  }
  if (keyword_is(sha.typew(iw), "INJECTOR")) {
    // An injector's row balances the total-mobility inflow of its fluid
    // against the loaded rate, whatever its rate mode.
    const std::string& fluid = sha.injf(iw);
    if (keyword_is(fluid, "OIL")) {
      // Stock-tank oil, without dissolved gas.
      q1[0] = bom.qwo;
      q2[0] = injected(bom_stock_tank_oil_b(id));
    } else if (keyword_is(fluid, "GAS")) {
      q1[0] = bom.qwg;
      q2[0] = injected(bom.bg);
    } else if (keyword_is(fluid, "WAT")) {
      q1[0] = bom.qww;
      q2[0] = injected(bom.bw);
    }
  }
}

// ---- Step control and convergence ------------------------------------------

namespace {

// How many unknowns current well w carries in the main vector
// (bom_well_unknowns): three rates per perforation, one rate per
// perforation, or its bottom-hole pressure.
int well_unknown_count(int w) {
  switch (bom_well_unknowns(w)) {
    case BomWellUnknowns::three_rates_per_perforation:
      return 3 * sha_variables.nbpw(w);
    case BomWellUnknowns::injected_rate_per_perforation:
      return sha_variables.nbpw(w);
    case BomWellUnknowns::bottom_hole_pressure:
      break;
  }
  return 1;
}

// Calls visit(w, t) for every current well w whose unknown is its
// bottom-hole pressure, t its position in the main vector.
template <typename Visit>
void for_each_bottom_hole_pressure(Visit&& visit) {
  const auto& sha = sha_variables;
  int t = sha.nb * sha.neq;
  for (int w = 1; w <= sha.nw; ++w) {
    if (bom_well_unknowns(w) == BomWellUnknowns::bottom_hole_pressure) visit(w, t + 1);
    t += well_unknown_count(w);
  }
}

// The bottom-hole pressure unknown of every rate well (a well in a rate mode
// carries one; "BHFP" wells carry rates, a shut well's pressure is not
// limited) is held at min_pwf where the step would take it to min_pwf or
// below, an injector's at max_pwf where the step would take it to max_pwf or
// above; no well changes mode here.
// reads: sha.nw, sha.wsop, sha.nbpw, mymain.yk   writes: mymain.dk, sha.pwf_held
void limit_bottom_hole_pressures() {
  auto& main = fdjr_type::state.mymain;
  for_each_bottom_hole_pressure([&](int w, int t) {
    if (!keyword_is(sha_variables.wsop(w), "SHUT"))
      main.dk(t) = limited_pwf_step(w, main.yk(t), main.dk(t));
  });
}

// A rejection by `fault` at `block` (or of `well`), with its value and limit.
BomStepCheck rejection(BomStepFault fault, int block, int well, double value,
                       double limit = 0.0) {
  BomStepCheck check;
  check.fault = fault;
  check.block = block;
  check.well = well;
  check.value = value;
  check.limit = limit;
  return check;
}

// The first change of block b that is not a number (oil pressure, gas
// saturation, water saturation), fault none when every one is a number.
// reads: mymain.dk, sha.neq
BomStepCheck block_not_finite(int b) {
  const auto& dk = fdjr_type::state.mymain.dk;
  const int base = (b - 1) * sha_variables.neq;
  for (int n = 1; n <= 3; ++n) {
    const double d = dk(base + n);
    if (!std::isfinite(d)) return rejection(BomStepFault::not_finite, b, 0, d);
  }
  return {};
}

// Each block's update within the limits of one update (DECISIONS 67): its
// oil-pressure change scaled to maxpre or to the share of its pressure that
// is larger, its gas- and water-saturation changes scaled together so that
// neither exceeds maxsat. Every process scales every block alike (the step
// and the unknowns are whole on each).
// reads: mymain.yk, sha.nb, sha.neq, sha.maxpre, sha.maxsat   writes: mymain.dk
UpdateLimits limit_block_updates() {
  const auto& sha = sha_variables;
  auto& main = fdjr_type::state.mymain;
  UpdateLimits limits;
  for (int b = 1; b <= sha.nb; ++b) {
    const int base = (b - 1) * sha.neq;
    const double dp = main.dk(base + 1);
    const double limit = pressure_update_limit(sha.maxpre, main.yk(base + 1));
    const double pressure_factor = update_factor(dp, limit);
    if (pressure_factor < 1.0) {
      limits.add_pressure(b, dp, limit);
      main.dk(base + 1) *= pressure_factor;
    }
    const double dsg = main.dk(base + 2);
    const double dsw = main.dk(base + 3);
    const double saturation_factor =
        std::min(update_factor(dsg, sha.maxsat), update_factor(dsw, sha.maxsat));
    if (saturation_factor < 1.0) {
      limits.add_fraction(b, std::max(std::fabs(dsg), std::fabs(dsw)));
      main.dk(base + 2) *= saturation_factor;
      main.dk(base + 3) *= saturation_factor;
    }
  }
  return limits;
}

// The first block whose limited update drives its oil pressure below zero,
// fault none when there is none.
// reads: mymain.yk, mymain.dk, sha.nb, sha.neq
BomStepCheck first_pressure_below_zero() {
  const auto& sha = sha_variables;
  const auto& main = fdjr_type::state.mymain;
  for (int b = 1; b <= sha.nb; ++b) {
    const int base = (b - 1) * sha.neq;
    const double updated = main.yk(base + 1) + main.dk(base + 1);
    if (updated < 0.0) {
      return rejection(BomStepFault::negative_pressure, b, 0, updated);
    }
  }
  return {};
}

// The first well unknown of the Newton step that is not a number, with its
// well; fault none when every one is a number.
// reads: mymain.dk, sha.nb, sha.neq, sha.nw, sha.nbpw, sha.well, the wells' modes
BomStepCheck well_check() {
  const auto& sha = sha_variables;
  const auto& dk = fdjr_type::state.mymain.dk;
  int t = sha.nb * sha.neq;
  for (int w = 1; w <= sha.nw; ++w) {
    const int count = well_unknown_count(w);
    for (int i = t + 1; i <= t + count; ++i) {
      if (!std::isfinite(dk(i))) {
        return rejection(BomStepFault::not_finite, 0, sha.well(w), dk(i));
      }
    }
    t += count;
  }
  return {};
}

}  // namespace

// An accepted step has its blocks' updates within the limits of one update
// and the bottom-hole pressures of its rate wells held within their limits
// (limit_bottom_hole_pressures).
// reads: mymain.dk, mymain.yk, sha.nb/neq/iter/itmax/maxpre/maxsat/dt/dtmin/cuts/ncuts
// writes: sha.t, and on a rejection sha.dt, sha.cuts, bom.pok/sgk/swk, bom.repeat_dt;
//         otherwise mymain.dk (the limited update), sha.pwf_held
BomStepCheck bom_timestep_control(const BomCutLimitNotice& at_cut_limit) {
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  const int nb = sha.nb;
  if (nb == 0) return {};

  BomStepCheck check;
  if (sha.iter > sha.itmax) {
    check = rejection(BomStepFault::iteration_limit, 0, 0, sha.iter, sha.itmax);
  }
  // The first active block whose change is not a number: each process
  // looks at its own blocks. The Newton step is whole on every process, so
  // every process then finds the same block.
  if (!check.rejected()) {
    FirstAt first_failed;
    for (int b = 1; b <= nb && !first_failed.found(); ++b) {
      if (partition::evaluates(b) && block_not_finite(b).rejected()) first_failed.at = b;
    }
    const int failed = partition::merge_over_processes(first_failed).at;
    // A well unknown that is not a number would be applied untested: it
    // cuts the step too, recorded at block 1.
    check = failed != 0 ? block_not_finite(failed) : well_check();
  }
  UpdateLimits limits;
  if (!check.rejected()) {
    limits = limit_block_updates();
    check = first_pressure_below_zero();
  }
  if (!check.rejected()) {
    limit_bottom_hole_pressures();
    check.limited = limits;
    return check;
  }

  sha.t = check.block != 0 ? (check.block - 1) * sha.neq : 0;
  sha.dt = sha.dt / 3.0;
  if (sha.dt < sha.dtmin) sha.dt = sha.dtmin;
  bom.pok = bom.pon;
  bom.sgk = bom.sgn;
  bom.swk = bom.swn;
  bom.repeat_dt = true;
  sha.cuts += 1;
  if (sha.cuts >= sha.ncuts) {
    if (at_cut_limit) at_cut_limit(check);
    message("ERROR_NCUTS", std::array<double, 4>{}, "");
  }
  return check;
}

// reads: sha.iter/itmin/nb/neq, sha.poerror/saterror/pwferror, the wells' unknowns,
//        sha.pwf_held, mymain dk/yk/rk/rk0/rk1/rk2
// writes: converged
void bom_errorbyvariable(bool& converged) {
  const auto& sha = sha_variables;
  if (sha.iter < sha.itmin) {
    converged = false;
    return;
  }
  const auto& main = fdjr_type::state.mymain;
  const int nb = sha.nb;
  const int neq = sha.neq;
  // The measure of a group of `size` entries, every `stride`-th from
  // position `first`. With the blocks spread each process takes its own
  // entries, and a measure over the group is collective.
  auto error_of = [&](const Tolvariable& tolerance, int first, int size, int stride) {
    if (size == 0) return 0.0;
    auto group = [&](const Array<double, 1>& v) {
      return partition::main_rows_view(v, first, size, stride);
    };
    // A step that is not a number never converges, whatever the measure
    // makes of it.
    const StridedView step = group(main.dk);
    int not_finite = 0;
    step.for_each_taken([&](int i) {
      if (!std::isfinite(step(i))) not_finite = 1;
    });
    if (partition::sum_over_processes(not_finite) > 0)
      return std::numeric_limits<double>::quiet_NaN();
    if (tolerance.measure == nullptr) return 0.0;
    return tolerance.measure(group(main.dk), group(main.yk), group(main.rk), group(main.rk0),
                             group(main.rk1), group(main.rk2), size);
  };
  // Groups 1 oil pressure, 2 gas saturation, 3 water saturation: every
  // neq-th entry from that position.
  if (!passes(error_of(sha.poerror, 1, nb, neq), sha.poerror)) converged = false;
  if (!passes(error_of(sha.saterror, 2, nb, neq), sha.saterror)) converged = false;
  if (!passes(error_of(sha.saterror, 3, nb, neq), sha.saterror)) converged = false;

  // The bottom-hole pressure of every well that carries one (a rate well,
  // a shut well) against pwftol. A well held at min_pwf is not tested: its
  // pressure is set, not solved for, while it is held.
  for_each_bottom_hole_pressure([&](int w, int t) {
    if (!pwf_is_held(w) && !passes(error_of(sha.pwferror, t, 1, 1), sha.pwferror)) {
      converged = false;
    }
  });
}

// ---- Material balance ------------------------------------------------------

namespace {

// Surface volume per bulk volume of oil, gas and water in block c at level
// k (`level_k`) or n: the accumulation of the three conservation equations.
std::array<double, 3> surface_volumes(int c, bool level_k) {
  const auto& bom = bom_variables;
  if (level_k) {
    return {
        (bom.rvk(c) * bom.bgk(c) * bom_free_gas(bom.sgk(c)) + bom.bok(c) * bom.sok(c)) * bom.fik(c),
        (bom.rsk(c) * bom.bok(c) * bom.sok(c) + bom.bgk(c) * bom_free_gas(bom.sgk(c))) * bom.fik(c),
        bom.bwk(c) * bom.swk(c) * bom.fik(c)};
  }
  return {
      (bom.rvn(c) * bom.bgn(c) * bom_free_gas(bom.sgn(c)) + bom.bon(c) * bom.son(c)) * bom.fin(c),
      (bom.rsn(c) * bom.bon(c) * bom.son(c) + bom.bgn(c) * bom_free_gas(bom.sgn(c))) * bom.fin(c),
      bom.bwn(c) * bom.swn(c) * bom.fin(c)};
}

// Below this many surface m3 an amount counts as none.
constexpr double no_volume = 1e-10;

// Calls add(b, q) with the surface rates q (m3/s; oil, gas, water; positive
// into the block) that every perforation of the current wells delivers at
// the evaluated state, b its active block, for the blocks this process
// evaluates.
template <typename Add>
void for_each_delivery(Add&& add) {
  const auto& sha = sha_variables;
  for (int w = 1; w <= sha.nw; ++w) {
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int b = sha.idbw(w, j);
      if (b < 1 || !partition::evaluates(b)) continue;
      add(b, bom_delivered_rates(w, sha.idbp(w, j)));
    }
  }
}

}  // namespace

// The balance errors above which the step's report warns, surface m3/s.
constexpr double balance_warning = 1e-3;

// The perforation rates of the accepted state become what each perforation
// delivered in it, the block sources of the residual: the well totals, the
// perforation tables, the restart file and the next step's start read them.
// Then the balance of each component over the step, those rates against the
// change in place.
// reads: level k and level n of every active block, the current wells, sha.vb, sha.dt
// writes: bom.qok/qgk/qwk of the current wells' perforations, bom.ebmo/ebmg/ebmw
void bom_material_balance() {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  for (int w = 1; w <= sha.nw; ++w) {
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      const std::array<double, 3> q = bom_delivered_rates(w, c);
      bom.qok(c) = q[0];
      bom.qgk(c) = q[1];
      bom.qwk(c) = q[2];
    }
  }
  std::array<double, 3> e{};
  for_each_delivery([&](int, const std::array<double, 3>& q) {
    for (int p = 0; p < 3; ++p) e[p] += q[p];
  });
  for (int b = 1; b <= sha.nb; ++b) {
    if (!partition::evaluates(b)) continue;  // each process sums its own blocks
    const int c = sha.idv(b);
    const double v = sha.vb(c) / sha.dt;
    const auto now = surface_volumes(c, true);
    const auto before = surface_volumes(c, false);
    for (int p = 0; p < 3; ++p) {
      e[p] -= (now[p] - before[p]) * v;
      e[p] += block_tangential_flux(c, p + 1);
    }
  }
  partition::sum_over_processes(e);
  bom.ebmo = std::fabs(e[0]);
  bom.ebmg = std::fabs(e[1]);
  bom.ebmw = std::fabs(e[2]);
  // A report on a step already accepted (its balance test holds the miss
  // within 1e-3 of the step's throughput): a warning with its limit, so that
  // it is not read as a failure of the run.
  if (bom.ebmo > balance_warning || bom.ebmg > balance_warning || bom.ebmw > balance_warning) {
    ff::print_list({""});
    ff::print_list({"    =============================== WARNING =============================="});
    ff::print_list({""});
    ff::print_list({"        The accepted step's balance misses by more than 1e-3 surface m3/s"});
    ff::print_list({"        (its balance test holds the miss within 1e-3 of its throughput):"});
    ff::print_list({"        EBMO =", bom.ebmo});
    ff::print_list({"        EBMG =", bom.ebmg});
    ff::print_list({"        EBMW =", bom.ebmw});
    ff::print_list({""});
    ff::print_list({"    ======================================================================"});
  }
}

// The same accounts over the step in surface m3: what each perforation
// delivers at the evaluated state (the block source the residual used) times
// dt (in > 0, out < 0), the net of the flux correction's tangential fluxes
// (which cancel between the blocks of a face, so they add to the net flow
// but not to the throughput), the change in place summed block by block.
// The reservoir's whole content, the floor of every phase's bound, is the
// mass of the three in place, in each phase's surface m3 at its largest
// surface density over the flow units (the strictest of them).
// reads: as bom_material_balance
BalanceVerdict bom_balance_test() {
  const auto& sha = sha_variables;
  std::array<StepBalance, 3> phase{};
  std::array<double, 3> tangential{};
  double mass = 0.0;  // kg in place
  for_each_delivery([&](int, const std::array<double, 3>& q) {
    for (int p = 0; p < 3; ++p) {
      const double moved = q[p] * sha.dt;
      if (moved > 0.0) {
        phase[p].in += moved;
      } else {
        phase[p].out += moved;
      }
    }
  });
  for (int b = 1; b <= sha.nb; ++b) {
    if (!partition::evaluates(b)) continue;  // each process sums its own blocks
    const int c = sha.idv(b);
    const auto now = surface_volumes(c, true);
    const auto before = surface_volumes(c, false);
    const int u = sha.funit(c);
    const double surface_density[3] = {sha.dosc(u), sha.dgsc(u), sha.dwsc(u)};
    for (int p = 0; p < 3; ++p) {
      phase[p].change += (now[p] - before[p]) * sha.vb(c);
      phase[p].in_place += now[p] * sha.vb(c);
      tangential[p] += block_tangential_flux(c, p + 1) * sha.dt;
      mass += std::fabs(now[p]) * sha.vb(c) * surface_density[p];
    }
  }
  // Every process's sums, added in rank order.
  std::array<double, 16> sums{};
  for (int p = 0; p < 3; ++p) {
    sums[5 * p] = phase[p].in;
    sums[5 * p + 1] = phase[p].out;
    sums[5 * p + 2] = phase[p].change;
    sums[5 * p + 3] = phase[p].in_place;
    sums[5 * p + 4] = tangential[p];
  }
  sums[15] = mass;
  partition::sum_over_processes(sums);
  mass = sums[15];
  std::array<double, 3> densest{};
  for (int u = 1; u <= sha.nfunit; ++u) {
    densest[0] = std::fmax(densest[0], sha.dosc(u));
    densest[1] = std::fmax(densest[1], sha.dgsc(u));
    densest[2] = std::fmax(densest[2], sha.dwsc(u));
  }
  for (int p = 0; p < 3; ++p) {
    phase[p].in = sums[5 * p];
    phase[p].out = sums[5 * p + 1];
    phase[p].change = sums[5 * p + 2];
    phase[p].in_place = sums[5 * p + 3];
    tangential[p] = sums[5 * p + 4];
  }
  BalanceVerdict verdict;
  constexpr std::array<const char*, 3> names{"oil", "gas", "water"};
  for (int p = 0; p < 3; ++p) {
    if (tangential[p] > 0.0) {
      phase[p].in += tangential[p];
    } else {
      phase[p].out += tangential[p];
    }
    phase[p].floor = no_volume;
    if (densest[p] > 0.0) phase[p].content = mass / densest[p];
    judge_balance(verdict, names[p], phase[p]);
  }
  return verdict;
}

// ---- Restart record ----------------------------------------------------------

// The state, then the perforation rates of the wells (oil, gas and water at
// surface conditions, 0 in a block no well opens): the unknowns of
// bottom-hole-pressure wells, where a resumed step starts its Newton
// iteration; then the wellbore heads of the perforated blocks (bar, 0
// elsewhere), which the next evaluation of the heads starts from.
// reads: bom.pok/sgk/swk, bom.qok/qgk/qwk, bom.hwk   writes: seven block-array records
void bom_print_restart(std::ostream& out) {
  auto& sha = sha_variables;
  const auto& bom = bom_variables;
  sha.numimp = 0;
  for (const Array<double, 1>* a :
       {&bom.pok, &bom.sgk, &bom.swk, &bom.qok, &bom.qgk, &bom.qwk, &bom.hwk}) {
    print_restart_data(out, *a);
  }
}

// A file of layout 1 holds the state alone, one of layout 2 the rates too.
// reads: three, six or seven block-array records
// writes: bom.pon/sgn/swn and bom.pok/sgk/swk, bom.qok/qgk/qwk, bom.hwk
void bom_restart_data(RestartUnit& unit) {
  auto& bom = bom_variables;
  read_restart(unit, bom.pon, "the oil pressures");
  read_restart(unit, bom.sgn, "the gas saturations");
  read_restart(unit, bom.swn, "the water saturations");
  bom.pok = bom.pon;
  bom.sgk = bom.sgn;
  bom.swk = bom.swn;
  if (unit.layout < 2) return;
  read_restart(unit, bom.qok, "the perforations' oil rates");
  read_restart(unit, bom.qgk, "the perforations' gas rates");
  read_restart(unit, bom.qwk, "the perforations' water rates");
  if (unit.layout < 3) return;
  read_restart(unit, bom.hwk, "the perforations' wellbore heads");
}

void bom_well_record_values(int w, WellRecordValues& values) {
  auto& bom = bom_variables;
  values.push_back(&cmp_variables.bhfp(w));
  for (Array<double, 1>* a : {&bom.qosc, &bom.qgsc, &bom.qwsc, &bom.qoac, &bom.qgac, &bom.qwac}) {
    values.push_back(&(*a)(w));
  }
}

SaturationVerdict bom_saturation_bounds() {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  SaturationVerdict verdict;
  for (int b = 1; b <= sha.nb; ++b) {
    if (!partition::evaluates(b)) continue;  // each process judges its own blocks
    const int c = sha.idv(b);
    verdict.judge(b, 1, bom.sok(c));
    verdict.judge(b, 2, bom_free_gas(bom.sgk(c)));
    verdict.judge(b, 3, bom.swk(c));
  }
  return partition::merge_over_processes(verdict);
}

}  // namespace fimres
