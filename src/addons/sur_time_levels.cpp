// Surfactant time levels and wells: the perforation rates and exchange rates
// of an iterate, the restore of a repeated step, the roll-over of an accepted
// one, the restart records, the injected value of each well in time and the
// well rates and cumulatives.
#include <cmath>

#include "addons/sur_steps.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "core/restart_record.hpp"
#include "core/sha_variables.hpp"
#include "core/step_ramp.hpp"

namespace fimres {

// reads: the current wells (nw, nbpw, idbp, typew, wsop, injf), bom.qpo/qpg/qpw,
//        sur.vlxs, level k, sha.nb, sha.idv, sha.vb, sha.denm, bom.fik/bgk/sgk
// writes: sur.qsok/qsgk/qswk (every cell), sur.dsg_ok/dsg_wk/dso_mk/dsw_mk
void sur_time_k() {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  auto& sur = sur_variables;

  // Perforation rates: a producer at the cell's concentrations, an open
  // injector at its injected value in its injected phase. A cell without a
  // perforation of a current well has none (as its black-oil well source),
  // so a well that left the schedule leaves no rate behind for the balance.
  sur.qsok.fill(0.0);
  sur.qsgk.fill(0.0);
  sur.qswk.fill(0.0);
  for (int w = 1; w <= sha.nw; ++w) {
    const bool producer = keyword_is(sha.typew(w), "PRODUCER");
    const bool injector = keyword_is(sha.typew(w), "INJECTOR");
    const bool shut = keyword_is(sha.wsop(w), "SHUT");
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      if (producer) {
        sur.qsok(c) = bom.qpo(c) * sur.xsok(c);
        sur.qsgk(c) = bom.qpg(c) * sur.xsgk(c);
        sur.qswk(c) = bom.qpw(c) * sur.xswk(c);
      } else if (injector && !shut) {
        if (keyword_is(sha.injf(w), "OIL")) sur.qsok(c) = bom.qpo(c) * sur.vlxs(w);
        if (keyword_is(sha.injf(w), "GAS")) sur.qsgk(c) = bom.qpg(c) * sur.vlxs(w);
        if (keyword_is(sha.injf(w), "WAT")) sur.qswk(c) = bom.qpw(c) * sur.vlxs(w);
      }
    }
  }

  // Exchange rates of every block at level k.
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const double vb = sha.vb(c);
    const double phi = bom.fik(c);
    const double gas = vb * phi * bom.bgk(c) * bom.sgk(c);
    sur.dsg_ok(c) = sur_gas_to_oil_rate * sur.xsgk(c) * gas;
    sur.dsg_wk(c) = sur_gas_to_water_rate * sur.xsgk(c) * gas;
    const double rock_mass = vb * sha.denm * (1.0 - phi);
    sur.dso_mk(c) = sur_adsorption_rate(sur.xsok(c), sur.xsmk(c), rock_mass);
    sur.dsw_mk(c) = sur_adsorption_rate(sur.xswk(c), sur.xsmk(c), rock_mass);
  }
}

// reads: bom.repeat_dt, level n   writes: level k
void sur_timestep_control() {
  if (!bom_variables.repeat_dt) return;
  auto& sur = sur_variables;
  sur.xsok = sur.xson;
  sur.xsgk = sur.xsgn;
  sur.xswk = sur.xswn;
  sur.xsmk = sur.xsmn;
}

// reads: level k   writes: level n
void sur_update_solution() {
  auto& sur = sur_variables;
  sur.xson = sur.xsok;
  sur.xsgn = sur.xsgk;
  sur.xswn = sur.xswk;
  sur.xsmn = sur.xsmk;
}

// reads: sur.vvlxs1/vvlxs2   writes: sur.vlxs1/vlxs2, sur.vlxs (made anew, zero)
void sur_well_data(int first, int /*last*/, int n) {
  auto& sur = sur_variables;
  sur.vlxs = Array<double, 1>(n);
  sur.vlxs1 = Array<double, 1>(n);
  sur.vlxs2 = Array<double, 1>(n);
  // A case that gives no surfactant values for the records injects none.
  const int records = static_cast<int>(sur.vvlxs1.size());
  for (int w = 1; w <= n; ++w) {
    const int r = first + w - 1;
    if (r < 1 || r > records) continue;
    sur.vlxs1(w) = sur.vvlxs1(r);
    sur.vlxs2(w) = sur.vvlxs2(r);
  }
}

// Each concentration is its ramp's mean over the step (core/step_ramp.hpp);
// an interval of no length holds its start values.
// reads: sha.nw, sha.time, sha.dt, sha.tend, sha.vtime, sha.cd, sur.vlxs1/vlxs2
// writes: sur.vlxs
void sur_int_well_constrains() {
  const auto& sha = sha_variables;
  auto& sur = sur_variables;
  for (int w = 1; w <= sha.nw; ++w) sur.vlxs(w) = step_ramp_value(sur.vlxs1(w), sur.vlxs2(w));
}

// reads: the current wells, sur.qsok/qsgk/qswk, sha.dt
// writes: sur.qso/qsg/qsw, sur.qsoac/qsgac/qswac, sur.sqso/sqsg/sqsw
void sur_total_well_rate() {
  const auto& sha = sha_variables;
  auto& sur = sur_variables;
  sur.qso.fill(0.0);
  sur.qsg.fill(0.0);
  sur.qsw.fill(0.0);
  for (int w = 1; w <= sha.nw; ++w) {
    sur.sqso = sur.sqsg = sur.sqsw = 0.0;
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      sur.sqso += sur.qsok(c);
      sur.sqsg += sur.qsgk(c);
      sur.sqsw += sur.qswk(c);
    }
    const int i = sha.well(w);
    sur.qso(i) = std::abs(sur.sqso);
    sur.qsg(i) = std::abs(sur.sqsg);
    sur.qsw(i) = std::abs(sur.sqsw);
    sur.qsoac(i) += sur.qso(i) * sha.dt;
    sur.qsgac(i) += sur.qsg(i) * sha.dt;
    sur.qswac(i) += sur.qsw(i) * sha.dt;
  }
}

// reads: four block records of the restart file   writes: levels n and k
void sur_restart_data(RestartUnit& unit) {
  auto& sur = sur_variables;
  read_restart(unit, sur.xson);
  read_restart(unit, sur.xsgn);
  read_restart(unit, sur.xswn);
  read_restart(unit, sur.xsmn);
  sur.xsok = sur.xson;
  sur.xsgk = sur.xsgn;
  sur.xswk = sur.xswn;
  sur.xsmk = sur.xsmn;
}

}  // namespace fimres
