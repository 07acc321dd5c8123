// Generic steps that reach every active model in a fixed order.
//
// The driver never calls a physical model directly: each step of the time
// loop has one dispatcher here that calls the active models' procedures
// (through the registry of model_steps.hpp), chosen by the flow model
// flowmodel ("BOM" black oil, "CMP" compositional) and the switches of the
// thermal, species, add-on and foam models. With any other flowmodel (the
// processes other than 0, which hold no case) a dispatcher does nothing,
// except that time_n still runs the species step when species are on.
//
// `k` is 0 for the main system and 1 for the sequentially solved systems;
// the dispatchers only test whether it is 0. Rank 0 only.
#pragma once

#include <string>

#include "core/convergence_measures.hpp"

namespace fimres {

enum class FlowModel { black_oil, compositional, none };

// The flow model named by sha_variables.flowmodel.
FlowModel flow_model();

// Whether the active models let each process evaluate the properties of
// its own blocks only (linear/block_partition.hpp).
bool properties_can_spread();

void time_n();                 // properties of the old time level
void time_k(int k);            // properties of the current Newton iterate
// After every attempt of a time step: one line for the flashes whose
// results failed their range check during the attempt (collective).
void report_flash_problems();
void define_variables(int k);  // unknowns of the systems from the current level
void update_variables(int k);  // solved unknowns back into the models' state
// The models' convergence tests; each may clear `converged` and append the
// failing variable groups to `report`.
void errorbyvariable(bool& converged, int k, std::string& report);
void update_solution();   // the accepted level k becomes level n
// Properties of the accepted state, before the balances; false when a flash
// of that state did not converge.
bool refresh_converged_state();
// The balance test of a converged iterate, after refresh_converged_state:
// every quantity the active flow model conserves (the components, or oil,
// gas and water), and energy with the thermal model, closes over the step;
// otherwise the quantity of the largest miss.
BalanceVerdict balance_test();
// The saturations of a converged iterate against their bounds, after
// refresh_converged_state (DECISIONS 38): the flow model's every block and
// phase.
SaturationVerdict saturation_bounds();
void material_balance();  // balance errors of the converged step
void total_well_rate();   // well rates and cumulatives of the converged step
void fdjr_init_seq();     // Jacobians of the sequentially solved systems

}  // namespace fimres
