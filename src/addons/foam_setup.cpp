#include "addons/foam_setup.hpp"

#include <memory>

#include "addons/foam_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

// The foam system takes the number after the species' sequential systems,
// so it is always the last system; with no sequential species it is 2.
// reads: numerical_control.jac, .n_spc, foam.neqfoam_2
// writes: numerical_control.jacmaptospc, .jac, foam.foamjacobian (registered)
void foam_fdjr_init_seq() {
  auto& nc = numerical_control;
  auto& foam = foam_variables;
  nc.jacmaptospc(nc.jac) = nc.n_spc + 1;
  foam.foamjacobian = std::make_shared<fdjr_type::Jacobian>();
  foam.foamjacobian->fdj_initr(foam.neqfoam_2);
  ++nc.jac;
}

}  // namespace fimres
