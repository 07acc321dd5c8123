/*
 * Turns the schedule records of the running control interval into the current-well arrays that the
 * flow models solve with, and changes well modes after converged steps. At an interval start,
 * well_constrains copies the records, builds the perforation tables, gives the well set to the
 * Jacobian and then asks the flow model for first pressures. Before a step, int_well_constrains
 * evaluates the ramps between the start and end values copied earlier. The two switching functions
 * overwrite the current mode and targets but leave the schedule records alone, which is how a
 * well's original rate can be found again.
 */
#include "driver/well_schedule.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "addons/com_variables.hpp"
#include "blackoil/bom_model.hpp"
#include "common/text.hpp"
#include "compositional/cmp_steps.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/cmp_wellbore.hpp"
#include "compositional/initial_state_check.hpp"
#include "core/message.hpp"
#include "core/pwf_limit.hpp"
#include "core/sha_variables.hpp"
#include "core/step_ramp.hpp"
#include "driver/dispatchers.hpp"
#include "driver/driver_variables.hpp"
#include "driver/model_steps.hpp"
#include "driver/restart_reading.hpp"
#include "linear/fdjr_type.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// Per-well items of both flow models, from records a..a+nw-1.
void copy_records(int a, int nw) {
  auto& sha = sha_variables;
  sha.well.allocate(nw);
  sha.typew.allocate(nw);
  sha.rwell.allocate(nw);
  sha.skin.allocate(nw);
  sha.injf.allocate(nw);
  sha.wsop.allocate(nw);
  sha.nbpw.allocate(nw);
  // Only sized here: the black-oil branch of int_well_constrains computes the values from vsop1
  // and vsop2.
  sha.vsop.allocate(nw);
  sha.vsop1.allocate(nw);
  sha.vsop2.allocate(nw);
  sha.pwf_held.allocate(nw);
  sha.pwf_held.fill(0);
  driver_variables.rate_return_step.assign(static_cast<std::size_t>(nw), 0);
  cmp_variables.pwfk.allocate(nw);
  for (int w = 1; w <= nw; ++w) {
    // Records are consecutive: with a = 7 and nw = 3, wells 1, 2 and 3 take records 7, 8 and 9.
    const int r = a + w - 1;
    sha.well(w) = sha.vwell(r);
    sha.typew(w) = sha.vtypew(r);
    sha.rwell(w) = sha.vrwell(r);
    sha.skin(w) = sha.vskin(r);
    sha.injf(w) = fixed_text(sha.vinjf(r), 3);
    sha.wsop(w) = sha.vwsop(r);
    sha.nbpw(w) = sha.vnbpw(r);
    sha.vsop1(w) = sha.vvsop1(r);
    sha.vsop2(w) = sha.vvsop2(r);
  }
}

// Black-oil quality and injection temperature: the record values themselves
// (the black-oil equations carry no energy balance and no ramp of them).
void black_oil_thermal_records(int a, int nw) {
  auto& sha = sha_variables;
  sha.qlty.allocate(nw);
  sha.injt.allocate(nw);
  // Without the thermal model both arrays exist at the right size but take nothing from the
  // records.
  if (htm_variables.active_thermal == 0) return;
  for (int w = 1; w <= nw; ++w) {
    sha.qlty(w) = sha.vqlty(a + w - 1);
    sha.injt(w) = sha.vinjt(a + w - 1);
  }
}

// Compositional interval values: bottom-hole temperature, thermal start and
// end values, injected compositions.
void compositional_records(int a, int nw) {
  auto& sha = sha_variables;
  const int nc = cmp_variables.nnoc + 1;
  cmp_variables.twfk.allocate(nw);
  if (htm_variables.active_thermal != 0) {
    sha.qlty.allocate(nw);
    sha.qlty1.allocate(nw);
    sha.qlty2.allocate(nw);
    sha.injt1.allocate(nw);
    sha.injt2.allocate(nw);
    for (int w = 1; w <= nw; ++w) {
      const int r = a + w - 1;
      sha.qlty1(w) = sha.vvqlty1(r);
      sha.qlty2(w) = sha.vvqlty2(r);
      sha.injt1(w) = sha.vvinjt1(r);
      sha.injt2(w) = sha.vvinjt2(r);
    }
  }
  sha.vifc1.allocate(nw, nc);
  sha.vifc2.allocate(nw, nc);
  sha.vifc.allocate(nw, nc);
  // Sized with or without the thermal model, unlike qlty; int_well_constrains fills it when that
  // model is active.
  sha.injt.allocate(nw);
  for (int w = 1; w <= nw; ++w) {
    const int r = a + w - 1;
    for (int c = 1; c <= nc; ++c) {
      // The schedule stores compositions flat, nc values per record: with nc = 4, component 2 of
      // record 3 is entry (3 - 1)·4 + 2 = 10.
      sha.vifc1(w, c) = sha.vvifc1((r - 1) * nc + c);
      sha.vifc2(w, c) = sha.vvifc2((r - 1) * nc + c);
    }
  }
}

// Perforation rows of the interval and the (well, perforation) tables.
void perforations(int nw) {
  auto& sha = sha_variables;
  const int first = sha.anpt(sha.cd);
  // Both ends are inclusive, so rows 5..8 count as 4. An end below the start gives 0 rather than a
  // negative size.
  const int rows = std::max(0, sha.bnpt(sha.cd) - first + 1);
  sha.wi.allocate(rows);
  sha.wj.allocate(rows);
  sha.wk.allocate(rows);
  for (int q = 1; q <= rows; ++q) {
    sha.wi(q) = sha.viw(first + q - 1);
    sha.wj(q) = sha.vjw(first + q - 1);
    sha.wk(q) = sha.vkw(first + q - 1);
  }
  // The tables are as wide as the well with the most perforations: counts 2, 5, 3 give width 5.
  // Entries beyond nbpw(w) are not written below, so a reader must stop at nbpw(w).
  int m = 0;
  for (int w = 1; w <= nw; ++w) m = std::max(m, sha.nbpw(w));
  sha.idbw.allocate(nw, m);
  sha.idbp.allocate(nw, m);
  // q runs on across the wells, so the rows must lie in well order and number at least the sum of
  // nbpw. With counts 2 and 3, well 2 takes rows 3..5.
  int q = 0;
  for (int w = 1; w <= nw; ++w) {
    for (int p = 1; p <= sha.nbpw(w); ++p) {
      ++q;
      sha.idbw(w, p) = sha.idr(sha.wi(q), sha.wj(q), sha.wk(q));
      sha.idbp(w, p) = sha.idm(sha.wi(q), sha.wj(q), sha.wk(q));
    }
  }
  if (!sha.idwb.allocated() || sha.idwb.size(1) != sha.nb) sha.idwb.allocate(sha.nb);
  // Cleared at each rebuild, because a block perforated in the previous interval would otherwise
  // still point to a well.
  sha.idwb = 0;
  for (int w = 1; w <= nw; ++w) {
    for (int p = 1; p <= sha.nbpw(w); ++p) {
      // Block number 0 has no entry in this 1-based map and is skipped. When two wells perforate
      // the same block, the higher well number stays.
      if (sha.idbw(w, p) != 0) sha.idwb(sha.idbw(w, p)) = w;
    }
  }
}

}  // namespace

// The order matters: well_data builds the arrays that the later calls read, and the Jacobian must
// receive the modes as continue_well_modes leaves them.
void well_constrains() {
  auto& sha = sha_variables;
  well_data();
  // A run resumed within the interval: its wells as the interval left them.
  continue_well_modes();
  check_well_inflow();
  fdjr_type::fdjr_well(sha.nw, sha.typew, sha.wsop, sha.nbpw, sha.idbw);
  well_initialization();
}

void well_data() {
  auto& sha = sha_variables;
  auto& m = models();
  const FlowModel flow = flow_model();
  if (flow == FlowModel::none) return;

  const int a = sha.andt(sha.cd);
  const int b = sha.bndt(sha.cd);
  sha.nw = b - a + 1;
  copy_records(a, sha.nw);
  if (flow == FlowModel::black_oil) {
    black_oil_thermal_records(a, sha.nw);
    if (com_variables.active_com != 0) m.com.well_data(a, b, sha.nw);
  } else {
    compositional_records(a, sha.nw);
    cmp_variables.pwfk = 0.0;
    cmp_variables.twfk = 0.0;
    if (spc_variables.active_spc != 0) m.spc.well_data(a, b, sha.nw);
  }
  // Needs nbpw, so it must follow copy_records.
  perforations(sha.nw);
  sha.id_allocated = 1;
}

void well_initialization() {
  auto& m = models();
  switch (flow_model()) {
    case FlowModel::black_oil:
      m.bom.well_initialization();
      break;
    case FlowModel::compositional: {
      const bool pseudo = keyword_is(cmp_variables.eosmodel, "PCMP");
      if (!pseudo) m.cmp.well_initialization();
      if (pseudo) m.cmp.pcmp_well_initialization();
      break;
    }
    case FlowModel::none:
      break;
  }
}

// For the compositional model, rate targets and compositions are left to its own routine, and only
// quality and injection temperature are ramped here.
void int_well_constrains() {
  auto& sha = sha_variables;
  auto& m = models();
  switch (flow_model()) {
    case FlowModel::black_oil:
      for (int w = 1; w <= sha.nw; ++w) sha.vsop(w) = step_ramp_value(sha.vsop1(w), sha.vsop2(w));
      if (com_variables.active_com != 0) m.com.int_well_constrains();
      break;
    case FlowModel::compositional:
      m.cmp.int_well_constraints();
      if (htm_variables.active_thermal != 0) {
        for (int w = 1; w <= sha.nw; ++w) {
          sha.qlty(w) = step_ramp_value(sha.qlty1(w), sha.qlty2(w));
          sha.injt(w) = step_ramp_value(sha.injt1(w), sha.injt2(w));
        }
      }
      if (spc_variables.active_spc != 0) m.spc.int_well_constrains();
      break;
    case FlowModel::none:
      break;
  }
}

int switch_wells_held_at_pwf_limits() {
  auto& sha = sha_variables;
  int switched = 0;
  for (int w = 1; w <= sha.nw; ++w) {
    if (!pwf_is_held(w)) continue;
    // The message names the well by its number in the schedule.
    const double limit = pwf_held_value(w);
    const std::array<double, 4> record{static_cast<double>(sha.well(w)), limit, 0.0, 0.0};
    const bool producer = keyword_is(sha.typew(w), "PRODUCER");
    // A producer goes to its limit whichever one holds it, an injector only at the upper one. What
    // remains for the else branch is an injector held at the lower limit.
    if (producer || pwf_is_held_at_upper_limit(w)) {
      message(producer ? "NEGATIVE_PWF_PROD" : "MAXIMUM_PWF_INJ", record, "");
      sha.wsop(w) = fixed_text("BHFP", 4);
      // Equal ends make the ramp flat, so later calls of int_well_constrains return the limit
      // again for the rest of the interval.
      sha.vsop1(w) = limit;
      sha.vsop2(w) = limit;
      sha.vsop(w) = limit;
    } else {
      message("INSUFFICIENT_PWF_INJ", record, "");
      // The targets stay as they are. return_wells_to_their_rates considers only "BHFP" wells, so
      // it does not bring a well shut here back.
      sha.wsop(w) = fixed_text("SHUT", 4);
    }
    ++switched;
  }
  // Must come after the loop, which still asks for the held state and value of each well.
  release_held_pwfs();
  // One rebuild of the Jacobian's well set for all the switches.
  if (switched > 0) fdjr_type::fdjr_well(sha.nw, sha.typew, sha.wsop, sha.nbpw, sha.idbw);
  return switched;
}

int return_wells_to_their_rates() {
  auto& sha = sha_variables;
  auto& returned = driver_variables.rate_return_step;
  // Entries already present keep their step numbers and added ones start at 0, so index w - 1
  // below is valid for every current well.
  returned.resize(static_cast<std::size_t>(std::max(sha.nw, 0)), 0);
  int switched = 0;
  for (int w = 1; w <= sha.nw; ++w) {
    const int r = sha.andt(sha.cd) + w - 1;
    const std::string& mode = sha.vwsop(r);
    const bool producer = keyword_is(sha.typew(w), "PRODUCER");
    // The test below compares for exact equality, which works because the switch stores the limit
    // unchanged in both ramp ends.
    const double bound = producer ? sha.min_pwf : sha.max_pwf;
    // Only a rate well of the schedule that the switch left at its bound.
    if (!keyword_is(sha.wsop(w), "BHFP") || keyword_is(mode, "BHFP") || keyword_is(mode, "SHUT") ||
        !keyword_is(sha.typew(w), sha.vtypew(r)) || sha.vsop1(w) != bound ||
        sha.vsop2(w) != bound) {
      continue;
    }
    auto& step = returned[static_cast<std::size_t>(w - 1)];
    // If the repeated step drives the well to its bound again, it stays there; otherwise the two
    // switches could alternate without end within one step.
    if (step == sha.it) continue;
    // Taken from the schedule record, since vsop1 and vsop2 of this well now hold the pressure
    // bound.
    const double target = step_ramp_value(sha.vvsop1(r), sha.vvsop2(r));
    const double delivered = flow_model() == FlowModel::black_oil
                                 ? bom_controlled_rate(w, mode, cmp_variables.pwfk(w))
                                 : cmp_controlled_rate(w, mode);
    // A target of 1000 needs a delivery above 1000.001. The negated form also skips the well when
    // the delivered rate is NaN.
    if (!(delivered > target * (1.0 + rate_return_margin))) continue;
    // The message names the well by its number in the schedule; a gas rate
    // is shown in the gas unit.
    const double gas = trim(mode).substr(0, 2) == "QG" ? 0.0 : 1.0;
    message("RATE_RESTORED", {static_cast<double>(sha.well(w)), bound, target, gas}, "");
    sha.wsop(w) = fixed_text(mode, 4);
    // Both ramp ends come back, so later steps follow the schedule again, while vsop takes the
    // mean for the step being repeated.
    sha.vsop1(w) = sha.vvsop1(r);
    sha.vsop2(w) = sha.vvsop2(r);
    sha.vsop(w) = target;
    step = sha.it;
    ++switched;
  }
  if (switched > 0) fdjr_type::fdjr_well(sha.nw, sha.typew, sha.wsop, sha.nbpw, sha.idbw);
  return switched;
}

}  // namespace fimres
