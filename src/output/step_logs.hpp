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
#include <vector>

#include "common/fortran_format.hpp"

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

// A count column of the step lines as the format's blanks and Iw write it:
// `blanks` blanks, then `count` right-aligned in `width` characters. A count
// too wide for its field takes the blanks in front of it, keeping one, and
// so stays in its column (up to six digits for the three-character counts,
// eleven for the step number); a count too wide for that too is written
// whole after one blank and moves the rest of the line right. A count is
// never replaced by asterisks: every row reads back, blank-separated, to
// the counts written.
std::string count_column(long long count, int blanks, int width);

// The first columns of both logs' step lines, for "A,'    ',A8,'    ',A8":
// the step number with its seven blanks in front (count_column(it, 7, 5)),
// and the time at the end of the step and the step length in the working
// time unit, in the fixed forms F8.2 and F8.4. A time or length too wide for
// its fixed form (more than 99999.99 days, or than 27 hours of a "LAB" case
// in seconds; a step of 1000 days) is written in the same eight characters
// in exponent form, ES8.2E2 ("1.00E+25"): the column shows every time a case
// can reach (below 1e30), where the fixed form would fill it with asterisks.
std::vector<ff::Item> step_columns();

// The Solver log's three count columns after the step length, for "A,A,A":
// `Cut`, `Newt It` and `Solv It`, each count_column(n, 4, 3).
std::vector<ff::Item> count_columns();

}  // namespace fimres
