// The thermal model's steps as the driver calls them, reached through the
// dispatchers of src/driver/dispatchers.hpp: the moves of the energy unknown
// (htm_unknowns.cpp), the iterate's thermal quantities and heat loss
// (htm_heat_loss.cpp), the energy residual (htm_residual.cpp), the time
// levels, convergence test and step control (htm_time_levels.cpp), the
// energy balance (htm_energy_balance.cpp) and the results and restart block
// (htm_results.cpp).
#pragma once

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "common/array.hpp"
#include "core/restart_record.hpp"

namespace fimres {

// Old-level internal energies of every active block (step start).
// reads: cmp.press_phase_n, cmp.temperature_n, cmp.phase_mol_den_n, htm.mol_ph_h_n
// writes: htm.mol_ph_u_n
void htm_time_n();
// Iterate-level internal energies and conductivity of every active block,
// the heat loss of the first and last active layers (heat loss on), then
// the perforation enthalpy rates.
// writes: htm.mol_ph_u_k, htm.conductivity_total_k, htm.heat_loss_ob_k,
//         htm.heat_loss_ob_slope_k and the loss state, htm.phase_enthalpy_rate_k
void htm_time_k();
void htm_define_variables();  // the thermal unknown of each block into yk
void htm_update_variables();  // and back
// Convergence of the energy unknowns under htmerror: clears `converged`
// before itmin iterations, when the measure exceeds the tolerance or is not
// a number, and when the update held a temperature step at a boiling band;
// at the iteration limit the failure names the group.
void htm_errorbyvariable(bool& converged, std::string& report);
// "ISTH" with the steam table's water (eosversion "1"): first stops every
// temperature step that crosses an edge of its block's boiling band just
// past that edge (htm_boiling_band at the updated pressure), counting the
// blocks in boiling_steps_held. Then scales back, block by block, an update
// that changes a block's temperature by more than maxtem ("ISTH": its energy
// step), or its molar enthalpy (energy over moles) by more than maxenth or
// beyond the enthalpies the isenthalpic flash can place ("ISH": its amount
// and energy steps together; a block the pressure step carries beyond those
// enthalpies takes the energy step that puts it on their near end), to that
// limit, counting the blocks in htm_limited_updates_k, and the iteration
// goes on (DECISIONS 67). Rejects
// the update (sets repeat_dt) when an updated temperature is negative,
// printing it.
void htm_timestep_control();
// Blocks whose energy update the last htm_timestep_control scaled back.
inline int htm_limited_updates_k = 0;
// The accepted step becomes the old level: temperatures, total enthalpies
// and the heat-loss state.
void htm_update_solution();
// A block of water at its boiling point under "ISTH" with the second
// equation-of-state package: the likely cause of a thermal run that cuts its
// steps down to nothing, since with the temperature as the energy unknown a
// block of water is liquid or steam at one temperature, never wet steam. Of
// the accepted state's blocks holding water, the one whose temperature lies
// highest against the correlation's boiling point of its pressure, when that
// is within 2 K of it or above (the equation of state boils up to a kelvin
// below the correlation); block 0 when there is none or the run is of
// another formulation.
// reads: sha.model_form, cmp.eosversion, cmp level n
struct BoilingBlock {
  int block = 0;             // active block number, 0 for none
  double temperature = 0.0;  // K
  double pressure = 0.0;     // bar, oil pressure
};
BoilingBlock htm_boiling_block();
// Energy balance of the converged step into ieb (htm_energy_balance.hpp).
void htm_energy_balance();
void htm_variable_selection(std::span<const double> x, int iw, int id, char mode);
// Energy-equation terms of block id: flux (neqhtm, n_faces), src and acc (neqhtm).
void htm_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc);

// Thermal results. While the energy balance is off they write nothing.
// htm_print_reservoir appends the "TENTH", "PHENTH" and "HEATLOSS" records
// to the Output file `output` and to their own files, `unit` growing by one
// per file; htm_vtk hands the same fields to the VTK writer.
void htm_print_reservoir(std::ostream& output, int& unit);
// The VTK writer's field writer: one cell field `name` of values(c) * factor,
// values indexed by cell number 1..nf.
using HtmFieldWriter =
    std::function<void(std::string_view name, const Array<double, 1>& values, double factor)>;
void htm_vtk(const HtmFieldWriter& write_scalar);

// Restart block: htm_print_restart writes the energy unknown and, with heat
// loss on, the heat-loss state. htm_restart_data reads the energy unknown
// into level n and k (building the steam table first) and starts the heat
// loss afresh from the restart temperatures; htm_restart_heat_loss then
// reads the heat-loss state of a file that carries it (heat loss on).
void htm_print_restart(std::ostream& out);
void htm_restart_data(RestartUnit& unit);
void htm_restart_heat_loss(RestartUnit& unit);

}  // namespace fimres
