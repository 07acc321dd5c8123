// Surfactant state and unknowns: sizing, the four unknowns of a block in the
// main Newton vector, the loading of one evaluation and the initial state.
//
// Layout of the main Newton vector yk (1-based): block b occupies
// (b-1)*neq + 1 .. b*neq, first the neqbom black-oil unknowns, then the four
// surfactant unknowns (oil, gas, water, adsorbed), then any coupled foam
// unknowns.
#include <span>

#include "addons/sur_steps.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/allocate.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres {

namespace {

// The four surfactant slots of active block b in the main Newton vector.
std::span<double> block_slots(int b) {
  auto& yk = fdjr_type::state.mymain.yk;
  const int first = (b - 1) * sha_variables.neq + bom_variables.neqbom + 1;
  return std::span<double>(&yk(first), 4);
}

}  // namespace

// reads: sha.nf, sha.nwells, sha.nj, sha.nk
// writes: sur.neqsur and every cell, well and radius array (zero)
void sur_dim_variables() {
  const auto& sha = sha_variables;
  auto& sur = sur_variables;
  sur.neqsur = 4;
  const int nf = sha.nf;
  allocate_new(sur.xsok, "xsok", nf);
  allocate_new(sur.xsgk, "xsgk", nf);
  allocate_new(sur.xswk, "xswk", nf);
  allocate_new(sur.xsmk, "xsmk", nf);
  allocate_new(sur.xson, "xson", nf);
  allocate_new(sur.xsgn, "xsgn", nf);
  allocate_new(sur.xswn, "xswn", nf);
  allocate_new(sur.xsmn, "xsmn", nf);
  allocate_new(sur.fxn, "fxn", nf);
  allocate_new(sur.dsg_ok, "dsg_ok", nf);
  allocate_new(sur.dsg_wk, "dsg_wk", nf);
  allocate_new(sur.dso_mk, "dso_mk", nf);
  allocate_new(sur.dsw_mk, "dsw_mk", nf);
  allocate_new(sur.qsok, "qsok", nf);
  allocate_new(sur.qsgk, "qsgk", nf);
  allocate_new(sur.qswk, "qswk", nf);
  allocate_new(sur.emulthresxrc, "emulthresxrc", nf);
  allocate_new(sur.ppmgastim, "ppmgastim", nf);

  const int nwells = sha.nwells;
  allocate_new(sur.qso, "qso", nwells);
  allocate_new(sur.qsg, "qsg", nwells);
  allocate_new(sur.qsw, "qsw", nwells);
  allocate_new(sur.qsoac, "qsoac", nwells);
  allocate_new(sur.qsgac, "qsgac", nwells);
  allocate_new(sur.qswac, "qswac", nwells);

  allocate_new(sur.radef, "radef", sha.nj, sha.nk);
  allocate_new(sur.radem, "radem", sha.nj, sha.nk);
}

// reads: sur.xsok/xsgk/xswk/xsmk   writes: y(1..4)
void sur_define_variables(std::span<double> y, int id) {
  const auto& sur = sur_variables;
  y[0] = sur.xsok(id);
  y[1] = sur.xsgk(id);
  y[2] = sur.xswk(id);
  y[3] = sur.xsmk(id);
}

// reads: sha.nb, sha.idv, sha.neq, bom.neqbom, level k   writes: mymain.yk
void sur_define_variables() {
  const auto& sha = sha_variables;
  for (int b = 1; b <= sha.nb; ++b) sur_define_variables(block_slots(b), sha.idv(b));
}

// reads: y or level k of cell id   writes: sur.xso/xsg/xsw/xsm
void sur_variable_selection(std::span<const double> y, int /*iw*/, int id, char mode) {
  auto& sur = sur_variables;
  switch (mode) {
    case 'R':
      sur.xso = y[0];
      sur.xsg = y[1];
      sur.xsw = y[2];
      sur.xsm = y[3];
      break;
    case 'W':
      sur.xso = sur.xsok(id);
      sur.xsg = sur.xsgk(id);
      sur.xsw = sur.xswk(id);
      sur.xsm = sur.xsmk(id);
      break;
    default:
      break;
  }
}

// reads: y(1..4)   writes: y(1..4) (clipped), sur.xsok/xsgk/xswk/xsmk
void sur_update_variables(std::span<double> y, int id) {
  auto& sur = sur_variables;
  // A Newton step may overshoot below zero; a concentration cannot.
  for (double& value : y.first(4)) {
    if (value < 0.0) value = 0.0;
  }
  sur.xsok(id) = y[0];
  sur.xsgk(id) = y[1];
  sur.xswk(id) = y[2];
  sur.xsmk(id) = y[3];
}

// reads: sha.nb, sha.idv, sha.neq, bom.neqbom, mymain.yk
// writes: mymain.yk (clipped), level k
void sur_update_variables() {
  const auto& sha = sha_variables;
  for (int b = 1; b <= sha.nb; ++b) sur_update_variables(block_slots(b), sha.idv(b));
}

// writes: levels n and k of the four concentrations (zero)
void sur_initial_conditions() {
  auto& sur = sur_variables;
  sur.xson.fill(0.0);
  sur.xsgn.fill(0.0);
  sur.xswn.fill(0.0);
  sur.xsmn.fill(0.0);
  sur.xsok = sur.xson;
  sur.xsgk = sur.xsgn;
  sur.xswk = sur.xswn;
  sur.xsmk = sur.xsmn;
}

}  // namespace fimres
