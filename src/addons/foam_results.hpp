// Foam results: the foam fields and well values of the VTK files, the text
// result and restart records, the JSON fields, the per-well foam totals and
// the foam balance check. Which fields and well values are written follows
// the case's lists foam.foamoutres ("FTEXT", "XFLOW", "XTRAP", and in the
// text results also "UF" and "KRF") and foam.foamoutwell ("QFTEXT",
// "QFTEXTAC"); any other name writes nothing.
#pragma once

#include <fstream>
#include <functional>
#include <ostream>
#include <span>
#include <string_view>

#include "common/array.hpp"

namespace fimres {

using FoamFieldWriter =
    std::function<void(std::string_view name, const Array<double, 1>& values, double factor)>;
using FoamWellWriter =
    std::function<void(int well, std::string_view name, double value, double factor)>;

// VTK cell fields "TextFoam", "FlowFoam", "TrappFoam".
void foam_vtk(const FoamFieldWriter& write_scalar);
// VTK well values "QFTEXT" and "QFTEXTAC" of every well of the schedule.
void foam_vtk_wells(const FoamWellWriter& write_well);

// Foam rate of every current well (the absolute sum of its perforation
// rates) and its cumulative over the step just accepted.
void foam_total_well_rate();
// Foam balance of the step just accepted, over all active blocks; a banner
// on the console when it exceeds 10 or is not a number.
void foam_material_balance();

// Text results: one block-array record per chosen field to the Output file
// (`unit` is the next free result unit, untouched: foam has no files of its
// own); the chosen well values to the open line of `out`; the texture and
// the foam velocity as two records of the restart file's add-on block.
void foam_print_reservoir(std::ostream& output, int& unit);
void foam_print_wells(int well, std::ostream& out, std::string_view advance);
// The heads of those well values ("QFTEXT", "QFTEXTAC"), one cell each, on
// the unfinished head lines of the well files.
void foam_well_heads(std::span<std::ofstream> well_files);
void foam_print_restart(std::ostream& out);

// The chosen foam fields as arrays of the JSON report being recorded, one
// value per grid position.
void json_foam_add_reservoir();

}  // namespace fimres
