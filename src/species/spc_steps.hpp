// The chemical species model's steps as the driver calls them, reached
// through the dispatchers of src/driver/dispatchers.hpp. Steps not built yet
// stop the run with "not built yet". The unknowns are loaded and stored by
// spc_unknowns.cpp.
#pragma once

#include <fstream>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "common/array.hpp"
#include "core/restart_record.hpp"    // RestartUnit
#include "species/spc_setup.hpp"      // spc_fdjr_init_seq
#include "species/spc_variables.hpp"  // numerical_control

namespace fimres {

void spc_time_n();
void spc_time_k(int k);            // k = 0 coupled species, 1 sequential species
void spc_define_variables(int k);  // species unknowns into yk (k = 0) or the sequential systems
void spc_update_variables(int k);
void spc_errorbyvariable(bool& converged, int k, std::string& report);
void spc_update_solution();
void spc_material_balance();
void spc_total_well_rate();
void spc_timestep_control();  // restores the species' level k when repeat_dt is set
// Species unknowns of one evaluation: species s (flag 1, sequential) or all
// coupled species (s = 0, flag 0); x holds `count` values per block.
void spc_variable_selection(int s, int count, std::span<const double> x, int iw, int id, char mode,
                            int flag);
// Coupled species terms of block id: flux (neqspc, n_faces), src and acc.
void spc_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc);
// Terms of sequential species s: flux (neqperspc(s), n_faces), src and acc.
void spc_fcnr_seq(int s, Array<double, 2>& flux, std::span<double> src, std::span<double> acc);
// Reads the species block of the restart file onto both time levels.
void spc_restart_data(RestartUnit& unit);
// Appends well w's species values of the restart file's well record: per
// species, per fluid phase, the surface rate (m3/s) and the cumulative (m3).
void spc_well_record_values(int w, WellRecordValues& values);
// Species injection values of the current wells, records first..last.
void spc_well_data(int first, int last, int nw);
void spc_int_well_constrains();  // species injection values over the step (their means)
// Species modifiers of one cell: mode 'I' the cell under evaluation, 'K' the
// stored iterate. May change the porosity phi, the permeabilities, the
// relative permeabilities kr (and krog, krow) and the viscosities mu; sets the
// component generation rates gen (mol/(m3 s)) and the reaction heat. S, mu,
// kr run over the phases, x is (component, phase), phase_mol per phase.
void spc_properties(char mode, int unit, int cell, std::span<const double> S, std::span<double> kr,
                    double& krog, double& krow, double& kx, double& ky, double& kz, double& phi,
                    std::span<double> mu, double P, double T, const Array<double, 2>& x,
                    std::span<const double> phase_mol, std::span<double> gen, double& rxn_heat);

// Species results. While the species model is off they write nothing.
// spc_output_files creates the species result files from `unit` on (one
// number per file) and appends the species column heads to the open Well
// files, well_files[n - 1] being the file of well n; spc_print_reservoir
// appends the species records to the Output file `output` and to the species
// files; spc_print_wells appends the cells of well `well` to the open line of
// `out`; spc_print_restart writes the species block of the restart file.
void spc_output_files(int& unit, std::span<std::ofstream> well_files);
void spc_print_reservoir(std::ostream& output, int& unit);
void spc_print_wells(std::ostream& out, int well, std::string_view advance);
void spc_print_restart(std::ostream& out);

// The species fields of a VTK file and the species series of the VTK well
// files, through the writers of the VTK output.
using SpcFieldWriter =
    std::function<void(std::string_view name, const Array<double, 1>& values, double factor)>;
using SpcWellWriter =
    std::function<void(int well, std::string_view name, double value, double factor)>;
void spc_vtk(const SpcFieldWriter& write_scalar);
void spc_vtk_wells(const SpcWellWriter& write_well);
// The species members of the JSON results: the field arrays of the report
// being recorded (and the emulsion front of a radial grid); the well columns
// of well `well` in recording t; the series of the well object being printed.
void spc_json_add_reservoir();
void spc_json_add_wells(int well, int t);
void spc_json_print_wells(int well);

}  // namespace fimres
