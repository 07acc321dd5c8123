// The step logs of a run pass: "Data/Results/Solver" + run suffix + ".log"
// (step size, iterations, balance errors, largest changes) and
// "Data/Results/Tolerances" + run suffix + ".log" (the convergence measures
// of the step's last Newton iteration).
//
// Both begin with a banner block of 139-character lines and the column heads;
// every accepted step appends one line (print_summary or the compositional
// cmp_print_summary, then print_tolsummary, declared in output_steps.hpp),
// and after every 30th step the column heads are written again. The unit
// labels of the heads ("[Days]", "[psi]") are fixed texts; the values are in
// the case's working units.
#pragma once

#include <ostream>
#include <string>

namespace fimres {

// Names of the two logs of the pass.
std::string solver_log_name();
std::string tolerances_log_name();

// Banner and column heads of a new Tolerances log.
void write_tolerances_opening(std::ostream& out);

// Banner of a new Solver log. The flow model's column heads follow it (the
// driver's dispatch chooses them for output_files): black-oil or
// compositional, none for another flow model.
void write_solver_opening(std::ostream& out);

// The black-oil column heads. They open the black-oil Solver log and follow
// every 30th step.
void write_black_oil_heads(std::ostream& out);

// The compositional column heads: seven lines, each right-aligned in 141
// bytes. They open the compositional Solver log and follow every 30th step.
void write_compositional_heads(std::ostream& out);

}  // namespace fimres
