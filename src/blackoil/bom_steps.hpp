// The black-oil model's steps as the driver calls them. They run only where
// flowmodel stays "BOM" after initialization, that is for a black-oil run
// resumed from a restart file written by the black-oil equations. Reached
// through the dispatchers of src/driver/dispatchers.hpp.
#pragma once

#include <functional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "addons/com_steps.hpp"
#include "common/array.hpp"
#include "core/convergence_measures.hpp"
#include "core/restart_record.hpp"
#include "core/update_limits.hpp"
#include "linear/block_partition.hpp"

namespace fimres {

// The add-on steps the black-oil equations call while the add-ons are on:
// their properties of a block, between its PVT values and its relative
// permeabilities, and their volume terms of the block's water (vw) and oil
// (vo) accumulations. They are the add-on switchboard's steps; a test may put
// its own in place and restore them with bom_add_on_steps = BomAddOnSteps{}.
struct BomAddOnSteps {
  std::function<void(int cell)> properties = com_properties;
  std::function<void(double& vw, double& vo)> volume_to_bom = com_volume_to_bom;
};
inline BomAddOnSteps bom_add_on_steps;

void bom_time_n();            // properties of every block at level n
void bom_time_k();            // properties, potentials and well constraints at level k
// The per-cell values of the two sweeps, as the processes exchange them when
// the properties are spread (linear/block_partition.hpp): each process
// evaluates its own blocks and takes the others it holds from their owners.
std::vector<partition::CellField> bom_iterate_fields();
std::vector<partition::CellField> bom_old_level_fields();
void bom_define_variables();  // unknown vector from level k
void bom_update_variables();  // unknowns back into level k
// Pressures, saturations and the wells' bottom-hole pressures against their
// tolerances; may clear `converged`.
void bom_errorbyvariable(bool& converged);

// Which test of the black-oil step control rejected a Newton step, where,
// and by how much.
enum class BomStepFault {
  none,
  iteration_limit,    // value: iter; limit: itmax
  negative_pressure,  // value: the updated oil pressure (bar) of `block`
  not_finite,         // a change of `block`, or an unknown of `well`, that is not a number
};

struct BomStepCheck {
  BomStepFault fault = BomStepFault::none;
  int block = 0;  // active block number, 0 when the test is not about a block
  int well = 0;   // well number in the schedule, 0 when the test is not about a well
  double value = 0.0;
  double limit = 0.0;
  UpdateLimits limited;  // what the limits scaled back (fraction: saturations)
  bool rejected() const { return fault != BomStepFault::none; }
};

// Called with the rejection that reaches the cut limit, before the
// "ERROR_NCUTS" report ends the run (the driver prints why the step was cut).
using BomCutLimitNotice = std::function<void(const BomStepCheck&)>;

// Judges the Newton step and keeps it within the limits of one update
// (DECISIONS 67); on a rejection cuts dt, restores level k, sets repeat_dt,
// counts the cut and raises "ERROR_NCUTS" at the limit (after
// `at_cut_limit`, when given). The step is rejected when iter > itmax
// (recorded at block 1), when a block's change is not a number (the first
// such block), when a well unknown is not a number, or when the limited
// update drives a block's oil pressure below zero (the first such block).
// Otherwise each block's update is scaled back where it exceeds a limit
// (core/update_limits.hpp): its oil-pressure change to maxpre or 0.3 of its
// oil pressure, whichever is larger; its gas- and water-saturation changes
// together so that neither exceeds maxsat; what was scaled back is returned
// in `limited`, and the rate wells' bottom-hole pressures are held within
// their limits. Fault none when the step goes on.
BomStepCheck bom_timestep_control(const BomCutLimitNotice& at_cut_limit = {});
void bom_update_solution();
void bom_material_balance();
// The balance test of a converged iterate: oil, gas and water each close
// (StepBalance::closes, in surface m3); otherwise the phase of largest miss.
BalanceVerdict bom_balance_test();
// The saturations of the current iterate against their bounds: oil (sok),
// free gas (a negative gas unknown is undersaturated oil, so its gas
// saturation is 0) and water of every active block.
// reads: sha.nb, sha.idv, bom.sok, bom.sgk, bom.swk
SaturationVerdict bom_saturation_bounds();
void bom_total_well_rate();
void bom_gradient();  // oil-pressure differences across every active block (gradp)
void bom_variable_selection(std::span<const double> x, int iw, int id, char mode);
// Black-oil terms of block id: flux (neqbom, n_faces), src and acc (neqbom).
void bom_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc);
// Terms of the well equation(s) of the current well; three of each for a
// perforation of a "BHFP" producer, one otherwise.
void bom_fcnw(std::span<double> out1, std::span<double> out2);
void bom_restart_data(RestartUnit& unit);  // black-oil restart record into level n and k
void bom_well_initialization();            // first pwfk of every current well

// Black-oil block of the restart file: oil pressure, gas and water
// saturation of the current iterate, then the oil, gas and water
// perforation rates, one record each.
void bom_print_restart(std::ostream& out);

// The black-oil values of well number w in the restart file's well record:
// bottom-hole pressure, oil, gas and water surface rates, then their
// cumulatives (references, so that one list writes and reads the record).
void bom_well_record_values(int w, WellRecordValues& values);

// The requested block fields ("PRES", "SO", "SG", "SW") and well series
// ("BHFP", "QOSC", "QGSC", "QWSC", "QOAC", "QGAC", "QWAC") of the VTK files,
// in the case's keyword order; other models' keywords write nothing here.
// The writers are the VTK writer's field and well writers (each value is
// multiplied by the factor on the way out).
using BomFieldWriter =
    std::function<void(std::string_view name, const Array<double, 1>& values, double factor)>;
using BomWellWriter = void (*)(int well, std::string_view name, double value, double factor);
void bom_vtk(const BomFieldWriter& write_scalar);
void bom_vtk_wells(BomWellWriter writer);

// Not called by the driver's steps:
// Checks a solved state: a well that cannot operate as scheduled is switched
// (a "BHFP" producer or injector without drawdown to a shut injector, a rate
// producer at the lowest bottom-hole pressure to "BHFP" at it), with one
// message per well and one rebuild of the Jacobian's well set.
void bom_check_results_consistency();
// Gravity-capillary equilibrium start ("GRAVCAPEQU"), flow unit by flow unit,
// into lpo, lsg, lsw; then levels n and k of every cell from those arrays.
void bom_initial_conditions();

}  // namespace fimres
