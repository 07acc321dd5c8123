// The foam texture's state: sizing, moving it between the state and the
// foam system's Newton vector, its convergence test, time levels, restart
// and the foamer concentration it reads from the species.
#include <cmath>
#include <string>

#include "addons/foam_steps.hpp"
#include "addons/foam_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "species/characterization.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

namespace {

constexpr std::size_t report_width = 2000;  // the driver's convergence report

void zeroed(Array<double, 1>& a, int n) {
  a.allocate(n < 0 ? 0 : n);
  a = 0.0;
}

}  // namespace

// The texture is always solved in its own system after the coupled one,
// whatever method the case named.
// reads: sha.nf, sha.nwells, cmp.n_faces   writes: every foam array, the method and counts
void foam_dim_variables() {
  auto& foam = foam_variables;
  const auto& sha = sha_variables;
  foam.foammethod = fixed_text("EXPLICIT", 10);
  foam.neqfoam = 0;
  foam.neqfoam_2 = 1;
  for (Array<double, 1>* a : {&foam.ftextk, &foam.ftextn, &foam.velfk, &foam.x_trapk,
                              &foam.x_flowk, &foam.xfoamer, &foam.velfn, &foam.df_genk,
                              &foam.df_coak, &foam.qfgk}) {
    zeroed(*a, sha.nf);
  }
  zeroed(foam.qfg, sha.nwells);
  zeroed(foam.qfgac, sha.nwells);
  zeroed(foam.ftext_face, cmp_variables.n_faces);
}

// reads: foam.ftextk
void foam_define_variables(Array<double, 1>& y, int pos, int cell) {
  y(pos) = foam_variables.ftextk(cell);
}

// A texture is never negative: a Newton step below zero stops at zero, in
// the state and in the Newton vector the next step starts from.
// writes: foam.ftextk
void foam_update_variables(Array<double, 1>& y, int pos, int cell) {
  if (y(pos) < 0.0) y(pos) = 0.0;
  foam_variables.ftextk(cell) = y(pos);
}

// reads: foam.ftextk   writes: foam.ftext
void foam_variable_selection(std::span<const double> x, int cell, char mode) {
  auto& foam = foam_variables;
  if (mode == 'R') {
    foam.ftext = x[0];
  } else if (mode == 'N' || mode == 'W') {
    foam.ftext = foam.ftextk(cell);
  }
}

// The foam system's tolerance measure on its own vectors. A measure that is
// not a number fails: it cannot show convergence.
// reads: sha.iter, sha.itmin, sha.itmax, foam.foamtol, foam.foamjacobian
// writes: converged (cleared only), report (at itmax)
void foam_errorbyvariable(bool& converged, std::string& report) {
  const auto& sha = sha_variables;
  const auto& foam = foam_variables;
  if (sha.iter < sha.itmin) return;
  const fdjr_type::Jacobian* jac = foam.foamjacobian.get();
  if (jac == nullptr || foam.foamtol.measure == nullptr) return;
  const int n = jac->n;
  auto view = [n](const Array<double, 1>& v) {
    return StridedView{n > 0 ? &v(1) : nullptr, n, 1};
  };
  const double error = foam.foamtol.measure(view(jac->dk), view(jac->yk), view(jac->rk),
                                            view(jac->rk0), view(jac->rk1), view(jac->rk2), n);
  if (error <= foam.foamtol.value) return;
  converged = false;
  if (sha.iter >= sha.itmax) {
    const std::string field = fixed_text(std::string(trim(ff::edit_f(error, 10, 3))), 20);
    report = fixed_text(std::string(trim_right(report)) + ", Foam Texture with error: " + field,
                        report_width);
  }
}

// The foamer's mass per water volume (ppm) from the amount of the species
// named "FOAMER" (the last one when several are); 0 where the block holds
// no water-filled pore space.
// reads: spc.x_spc_k, spc.x_spc_name, the species' molecular weight, bom.fik, cmp.saturation_k,
//        sha.ppmconv   writes: foam.xfoamer
void foamer_variables() {
  const auto& sha = sha_variables;
  const auto& spc = spc_variables;
  auto& xfoamer = foam_variables.xfoamer;
  const auto& props = characterization::state.spc_props;
  for (int s = 1; s <= numerical_control.n_spc; ++s) {
    if (!keyword_is(spc.x_spc_name(s), "FOAMER")) continue;
    const double mw = props.allocated() ? props(s).p->molecular_weight : 0.0;
    for (int b = 1; b <= sha.nb; ++b) {
      const int id = sha.idv(b);
      const double water = bom_variables.fik(id) * sha.ppmconv * cmp_variables.saturation_k(3, id);
      xfoamer(id) = water != 0.0 ? spc.x_spc_k(s, 3, id, 1) * mw / water : 0.0;
    }
  }
}

// writes: foam.ftextn, foam.velfn
void foam_update_solution() {
  auto& foam = foam_variables;
  foam.ftextn = foam.ftextk;
  foam.velfn = foam.velfk;
}

// reads: bom.repeat_dt   writes: foam.ftextk
void foam_timestep_control() {
  auto& foam = foam_variables;
  if (bom_variables.repeat_dt) foam.ftextk = foam.ftextn;
}

// The foam record of the add-on block: the texture of every block, read
// onto both levels so a resumed run carries its foam on, then (layout 2 and
// later) the foam velocity, which the first property evaluation of the next
// step reads before any foam evaluation sets it again.
// writes: foam.ftextn, foam.ftextk, foam.velfk, foam.velfn
void foam_restart_data(RestartUnit& unit) {
  auto& foam = foam_variables;
  read_restart(unit, foam.ftextn);
  foam.ftextk = foam.ftextn;
  if (unit.layout < 2) return;
  read_restart(unit, foam.velfk);
  foam.velfn = foam.velfk;
}

// writes: foam.ftextn, foam.ftextk
void foam_initial_conditions() {
  auto& foam = foam_variables;
  foam.ftextn = 0.0;
  foam.ftextk = foam.ftextn;
}

void foam_int_well_constrains() {}

void foam_properties() {}

}  // namespace fimres
