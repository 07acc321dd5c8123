// One reset of every state module (declared in reset_all_state.hpp).
#include "reset_all_state.hpp"

namespace fimres::test_support {

void reset_all_state() {
  sha_variables = {};
  cmp_variables = {};
  cmp_face_base = {};
  eos_variables = {};
  bom_variables = {};
  htm_variables = {};
  spc_variables = {};
  numerical_control = {};
  characterization::state = {};
  kinetics::state = {};
  com_variables = {};
  foam_variables = {};
  sur_variables = {};
  flux_correction = {};
  flash_variables::state = {};
  eos::state = {};
  fdjr_type::state = {};
  json_variables = {};
  eclipse_translator_variables = {};
  vtk_writer_state = {};
  driver_variables = {};
  // What a resumed run carries into its time loop: a test that resumes leaves
  // it set, and the next case in the same process would take its wells.
  restart_continuation = {};
  nomesh::reset();
  correction_stencils = {};
  flow_modificators::state = {};
  partition::reset();
}

}  // namespace fimres::test_support
