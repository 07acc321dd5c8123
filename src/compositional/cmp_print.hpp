// The compositional model's share of the run's results, converted from
// internal units to the case's working units on the way out:
//   cmp_print_reservoir   requested cell arrays to the Output file and to one
//                         file per array ("PRES", "SAT" + phase, ...)
//   cmp_print_summary     one line per accepted step in the Solver log
//   cmp_print_wells       requested values of one well, as table cells
//   cmp_vtk               requested cell arrays handed to the VTK writer
// Which arrays and well values are written follows the case's OUTRES and
// OUTWELL lists, in list order; a name outside the tables writes nothing.
#pragma once

#include <functional>
#include <ostream>
#include <string_view>

#include "common/array.hpp"
#include "compositional/cmp_steps.hpp"  // cmp_print_summary

namespace fimres {

// Appends the requested block-array records to the Output file `output` and,
// for the arrays with a file of their own, one row to that file (which the
// result-file set-up created): the time and the same values as tab-ended
// cells, as its head has them; `unit` grows by one per such file. numimp is 0
// afterwards.
void cmp_print_reservoir(std::ostream& output, int& unit);

// Appends the cells of well number `well` for every requested well result to
// the open line of `out`, with the record-advance choice `advance`.
void cmp_print_wells(std::ostream& out, int well, std::string_view advance);

// The VTK writer's field writer: appends one cell field named `name`,
// values(c) * factor for every active cell c, to the current VTK file.
// `values` holds one value per cell number 1..nf.
using ScalarFieldWriter =
    std::function<void(std::string_view name, const Array<double, 1>& values, double factor)>;

// Hands every requested compositional cell array to `write_scalar`, once per
// phase or component where the result is per phase or per component.
void cmp_vtk(const ScalarFieldWriter& write_scalar);

}  // namespace fimres
