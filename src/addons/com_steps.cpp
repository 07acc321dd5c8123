// The add-on switchboard. Every step tests the add-on flags and forwards to
// the surfactant operation of the step, then to the foam operation; nothing
// else happens here apart from placing the add-on unknowns in the Newton
// vectors. The foam system is always sequential (neqfoam is 0), so the
// coupled foam branches below stay idle on every live run.
#include "addons/com_steps.hpp"

#include "addons/com_variables.hpp"
#include "addons/sur_steps.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "output/eclipse/eclipse_export.hpp"

namespace fimres {

namespace {

bool foam_on() { return com_variables.active_foam != 0; }
bool sur_on() { return com_variables.active_sur != 0; }

// The coupled foam unknowns of the black-oil branch: after each block's
// black-oil (and surfactant) unknowns of mymain's Newton vector.
template <typename Move>
void each_coupled_foam_unknown(Move move) {
  const auto& sha = sha_variables;
  const int neqfoam = foam_variables.neqfoam;
  if (!foam_on() || neqfoam <= 0) return;
  auto& y = fdjr_type::state.mymain.yk;
  int pos = 1;
  for (int b = 1; b <= sha.nb; ++b) {
    pos += bom_variables.neqbom;
    if (sur_on()) pos += sur_variables.neqsur;
    move(y, pos, sha.idv(b));
    pos += neqfoam;
  }
}

// The foam system's unknowns: block b at position b.
template <typename Move>
void each_sequential_foam_unknown(Move move) {
  const auto& sha = sha_variables;
  const auto& foam = foam_variables;
  if (!foam_on() || foam.neqfoam_2 <= 0 || foam.foamjacobian == nullptr) return;
  auto& y = foam.foamjacobian->yk;
  int pos = 1;
  for (int b = 1; b <= sha.nb; ++b) {
    move(y, pos, sha.idv(b));
    pos += foam.neqfoam_2;
  }
}

}  // namespace

// writes: com.neqcom, com.neqcom_2, the add-ons' state
void com_dim_variables() {
  auto& com = com_variables;
  // The surfactant is a black-oil add-on: its unknowns, residual and steps
  // exist only in the black-oil equations (sized first, neqbom 3). A case on
  // the compositional route would carry it without ever solving it.
  if (sur_on() && bom_variables.neqbom == 0) {
    stop_run(exit_case_error,
             " The surfactant model runs only in the black-oil "
             "equations, that is in a black-oil case resumed from a restart file written on "
             "the black-oil route; this case runs on the compositional route.");
  }
  if (sur_on()) sur_dim_variables();
  if (foam_on()) foam_dim_variables();
  com.neqcom = (sur_on() ? sur_variables.neqsur : 0) + (foam_on() ? foam_variables.neqfoam : 0);
  com.neqcom_2 = foam_variables.neqfoam_2;
}

void com_time_n() {}

void com_time_k() {
  if (sur_on()) sur_time_k();
  if (foam_on() && foam_variables.neqfoam > 0) foam_time_k();
}

void com_define_variables() {
  if (sur_on()) sur_define_variables();
  each_coupled_foam_unknown(foam_define_variables);
}

void com_define_variables_2() {
  each_sequential_foam_unknown(foam_define_variables);
}

void com_update_variables() {
  if (sur_on()) sur_update_variables();
  each_coupled_foam_unknown(foam_update_variables);
}

void com_update_variables_2() {
  each_sequential_foam_unknown(foam_update_variables);
}

void com_update_solution() {
  if (sur_on()) sur_update_solution();
  if (foam_on()) foam_update_solution();
}

void com_material_balance() {
  if (sur_on()) sur_material_balance();
  if (foam_on()) foam_material_balance();
}

void com_total_well_rate() {
  if (sur_on()) sur_total_well_rate();
  if (foam_on()) foam_total_well_rate();
}

void com_timestep_control() {
  if (sur_on()) sur_timestep_control();
  if (foam_on()) foam_timestep_control();
}

// x holds the block's add-on unknowns: the surfactant's first, then foam's.
void com_variable_selection(std::span<const double> x, int iw, int id, char mode) {
  if (sur_on()) sur_variable_selection(x, iw, id, mode);
  if (foam_on() && foam_variables.neqfoam > 0) {
    foam_variable_selection(x.subspan(sur_on() ? sur_variables.neqsur : 0), id, mode);
  }
}

// The add-on rows of the block: the surfactant's first, then foam's.
void com_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc) {
  if (sur_on()) sur_fcnr(flux, src, acc);
  if (foam_on() && foam_variables.neqfoam > 0) foam_fcnr(flux, src, acc);
}

void com_variable_selection_2(std::span<const double> x, int /*iw*/, int id, char mode) {
  if (foam_on() && foam_variables.neqfoam_2 > 0) foam_variable_selection(x, id, mode);
}

void com_fcnr_2(Array<double, 2>& flux, std::span<double> src, std::span<double> acc) {
  if (foam_variables.neqfoam_2 > 0) foam_fcnr(flux, src, acc);
}

void com_properties(int cell) {
  if (sur_on()) sur_properties(cell);
}

// Only the surfactant changes the black-oil volumes.
void com_volume_to_bom(double& vw, double& vo) {
  vw = 0.0;
  vo = 0.0;
  if (sur_on()) sur_volume_to_bom(vw, vo);
}

void com_restart_data(RestartUnit& unit) {
  if (sur_on()) sur_restart_data(unit);
  if (foam_on()) foam_restart_data(unit);
}

void com_well_record_values(int w, WellRecordValues& values) {
  if (sur_on()) sur_well_record_values(w, values);
  if (foam_on()) foam_well_record_values(w, values);
}

void com_well_data(int first, int last, int nw) {
  if (sur_on()) sur_well_data(first, last, nw);
}

void com_int_well_constrains() {
  if (sur_on()) sur_int_well_constrains();
}

void com_initial_conditions() {
  if (sur_on()) sur_initial_conditions();
  if (foam_on()) foam_initial_conditions();
}

void com_print_reservoir(std::ostream& output, int& unit) {
  if (sur_on()) sur_print_reservoir(output, unit);
  if (foam_on()) foam_print_reservoir(output, unit);
}

void com_print_wells(int well, std::ostream& out, std::string_view advance) {
  if (sur_on()) sur_print_wells(well, out, advance);
  if (foam_on()) foam_print_wells(well, out, advance);
}

void com_print_restart(std::ostream& out) {
  if (sur_on()) sur_print_restart(out);
  if (foam_on()) foam_print_restart(out);
}

void com_vtk(const FoamFieldWriter& write_scalar) {
  if (foam_on()) foam_vtk(write_scalar);
}

void com_output_files(int& unit, std::span<std::ofstream> well_files) {
  if (sur_on()) sur_output_files(unit, well_files);
  if (foam_on()) foam_well_heads(well_files);
}

// The surfactant fills four solution rows per active cell and its summary
// vectors; the foam has no ECLIPSE-format values.
void com_eclipse_print() {
  if (sur_on()) sur_eclipse_print();
}

void com_eclipse_summary_well(int well) {
  if (sur_on()) sur_eclipse_summary_well(well);
}

void com_eclipse_summary_reservoir() {
  if (sur_on()) sur_eclipse_summary_reservoir();
}

std::vector<std::string> com_eclipse_solution_names() {
  if (!sur_on()) return {};
  return {"XSO", "XSG", "XSW", "XSM"};
}

std::vector<std::string> com_eclipse_well_vectors() {
  return sur_on() ? sur_eclipse_well_vectors() : std::vector<std::string>{};
}

std::vector<std::string> com_eclipse_block_vectors() {
  return sur_on() ? sur_eclipse_block_vectors() : std::vector<std::string>{};
}

void json_com_add_wells(int well) {
  if (sur_on()) json_sur_add_wells(well);
}

void json_com_print_wells(int well) {
  if (sur_on()) json_sur_print_wells(well);
}

void json_com_add_reservoir() {
  if (sur_on()) json_sur_add_reservoir();
  if (foam_on()) json_foam_add_reservoir();
}

}  // namespace fimres
