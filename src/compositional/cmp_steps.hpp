// The compositional model's steps as the driver calls them (time levels,
// unknowns, convergence tests, step checks, residual terms, wells, restart).
// Each is reached through the dispatchers of src/driver/dispatchers.hpp, never
// directly. Until the model is built they stop the run with "not built yet".
#pragma once

#include <span>
#include <string>

#include "common/array.hpp"
#include "compositional/cmp_dim_variables.hpp"  // cmp_update_solution
#include "compositional/cmp_step_control.hpp"   // step checks, restore and growth of dt
#include "core/restart_record.hpp"

namespace fimres {

void cmp_time_n();                  // properties of every block at level n
void cmp_time_k();                  // properties of every block and well at level k
void cmp_report_flash_problems();   // flashes out of range since the last attempt, one line
void cmp_recalculate_velocities();  // face flows and velocities at the accepted iterate
void cmp_define_variables();        // yk of mymain from level k (blocks, then well pwf)
void cmp_update_variables();        // yk back into level k
void cmp_material_balance();
void cmp_total_well_rate();
// Working values of one evaluation: mode 'R' the block from x, 'W' the well
// from x, 'N' everything from level k.
void cmp_variable_selection(std::span<const double> x, int iw, int id, char mode);
// Terms of the compositional equations of block id: flux (neqcmp, n_faces),
// src and acc (neqcmp).
void cmp_fcnr(char mode, Array<double, 2>& flux, std::span<double> src, std::span<double> acc);
// The two terms of the well equation of well iw at its perforation in block id.
void cmp_fcnw(std::span<double> out1, std::span<double> out2);
void cmp_restart_data(RestartUnit& unit);  // compositional restart record into level n and k
void cmp_print_summary();                  // one line of the step log
void cmp_well_initialization();            // first pwfk of every current well (eosmodel not "PCMP")
void pcmp_well_initialization();           // the same on the pseudo-compositional route
void cmp_int_well_constraints();           // operating values over the step (their means)
void pcmp_pvt();  // pseudo-compositional tables of a black-oil case (pseudo_compositional.cpp)

}  // namespace fimres
