/*
 * Sizes the thermal arrays and carries the energy unknown between the per-cell iterate, the Newton
 * vector yk and the scalars of the block under evaluation. The formulation picks the quantity
 * carried, temperature or total enthalpy, and each move returns early when it is none. The arrays
 * must exist before the moves run, since these index them directly.
 */
#include "thermal/htm_unknowns.hpp"

#include "common/allocate.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

enum class Formulation { temperature, enthalpy, none };

Formulation formulation() {
  const std::string& form = sha_variables.model_form;
  if (keyword_is(form, "ISTH")) return Formulation::temperature;
  if (keyword_is(form, "ISH")) return Formulation::enthalpy;
  return Formulation::none;
}

// Position in yk of the energy unknown of active block b.
int energy_position(int b, int neq) {
  // Counted from 1: with neq = 6 and neqcmp = 4, block 1 has its energy unknown at 5 and block 2
  // at 11.
  return (b - 1) * neq + cmp_variables.neqcmp + 1;
}

}  // namespace

void htm_dim_variables() {
  auto& htm = htm_variables;
  const auto& cmp = cmp_variables;
  const int nf = sha_variables.nf;
  const int nfp = cmp.numfluidphases;
  const int nph = cmp.n_phases;
  const int nfaces = cmp.n_faces;
  // The 'R' branch of htm_variable_selection builds its index from this count; at 0 it would pick
  // the last compositional unknown instead.
  htm.neqhtm = 1;

  const auto per_cell = [&](Array<double, 1>& a, const char* name) { allocate_new(a, name, nf); };
  per_cell(htm.total_h_k, "total_h_k");
  per_cell(htm.total_h_n, "total_h_n");
  per_cell(htm.total_molar_enth_k, "total_molar_enth_k");
  per_cell(htm.total_molar_enth_n, "total_molar_enth_n");
  per_cell(htm.conductivity_total_k, "conductivity_total_k");
  per_cell(htm.heat_loss_ob_k, "heat_loss_ob_k");
  per_cell(htm.heat_loss_ob_slope_k, "heat_loss_ob_slope_k");
  per_cell(htm.ob_p_k, "ob_p_k");
  per_cell(htm.ob_p_n, "ob_p_n");
  per_cell(htm.ob_q_k, "ob_q_k");
  per_cell(htm.ob_q_n, "ob_q_n");
  per_cell(htm.ob_starttime, "ob_starttime");
  per_cell(htm.ob_temperature_ini, "ob_temperature_ini");
  per_cell(htm.htm_rxn_heat_k, "htm_rxn_heat_k");
  allocate_new(htm.ob_lossing_k, "ob_lossing_k", nf);
  allocate_new(htm.ob_lossing_n, "ob_lossing_n", nf);
  allocate_new(htm.mol_ph_h_k, "mol_ph_h_k", nfp, nf);
  allocate_new(htm.mol_ph_h_n, "mol_ph_h_n", nfp, nf);
  allocate_new(htm.mol_ph_h_perf_k, "mol_ph_h_perf_k", nfp, nf);
  allocate_new(htm.phase_enthalpy_rate_k, "phase_enthalpy_rate_k", nfp, nf);
  // Internal energies also cover the rock positions, hence nph rows where the enthalpies have nfp.
  allocate_new(htm.mol_ph_u_k, "mol_ph_u_k", nph, nf);
  allocate_new(htm.mol_ph_u_n, "mol_ph_u_n", nph, nf);

  // The block under evaluation. phase_enthalpy belongs to every compositional
  // run and is created by the compositional sizing.
  allocate_new(htm.mol_ph_h, "mol_ph_h", nfp);
  allocate_new(htm.mol_ph_u, "mol_ph_u", nph);
  allocate_new(htm.mol_ph_h_inj, "mol_ph_h_inj", nfp);
  allocate_new(htm.gt_face, "gt_face", nfaces);
  allocate_new(htm.h_ph_face, "h_ph_face", nfp, nfaces);
  allocate_new(htm.h_molflow_face, "h_molflow_face", nfp, nfaces);
  allocate_new(htm.conduct_flow, "conduct_flow", nfaces);
}

void htm_define_variables() {
  const auto& sha = sha_variables;
  const Formulation form = formulation();
  if (form == Formulation::none) return;
  const Array<double, 1>& unknown =
      form == Formulation::temperature ? cmp_variables.temperature_k : htm_variables.total_h_k;
  auto& jac = fdjr_type::state.mymain;
  // yk is ordered by active block and the state by cell number, so idv translates between them.
  for (int b = 1; b <= sha.nb; ++b) jac.yk(energy_position(b, jac.neq)) = unknown(sha.idv(b));
}

void htm_update_variables() {
  const auto& sha = sha_variables;
  const Formulation form = formulation();
  if (form == Formulation::none) return;
  Array<double, 1>& unknown =
      form == Formulation::temperature ? cmp_variables.temperature_k : htm_variables.total_h_k;
  const auto& jac = fdjr_type::state.mymain;
  // Values are copied back as they stand, negative ones included; htm_timestep_control limits the
  // step in dk, not here. Cells outside idv keep their old values.
  for (int b = 1; b <= sha.nb; ++b) unknown(sha.idv(b)) = jac.yk(energy_position(b, jac.neq));
}

// Sets only the current-block scalar, leaving the per-cell arrays alone, so a perturbed x does not
// disturb the iterate. Here id is a cell number, used without idv.
void htm_variable_selection(std::span<const double> x, int /*iw*/, int id, char mode) {
  const Formulation form = formulation();
  if (form == Formulation::none) return;
  auto& htm = htm_variables;
  auto& cmp = cmp_variables;
  double value = 0.0;
  switch (mode) {
    case 'N':
    case 'W':
      value = form == Formulation::temperature ? cmp.temperature_k(id) : htm.total_h_k(id);
      break;
    // With neqcmp = 4 and neqhtm = 1 this reads x[4], the fifth entry, matching the offset in
    // energy_position.
    case 'R':
      // x holds the block's unknowns from 0: the energy unknown follows the
      // neqcmp compositional ones.
      value = x[static_cast<std::size_t>(cmp.neqcmp + htm.neqhtm - 1)];
      break;
    // An unknown mode leaves the scalar at its previous value.
    default:
      return;
  }
  if (form == Formulation::temperature) {
    cmp.temperature = value;
  } else {
    htm.total_h = value;
  }
}

}  // namespace fimres
