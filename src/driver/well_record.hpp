// The well record that ends the restart file (on the compositional route, and
// in the black-oil equations from layout 2 on): one line per well number
// w = 1..nwells, each value in 25 columns as the block records have it (one
// blank and "ES24.16E3" from layout 3 on; internal units). A line holds, in
// this order,
//   the flow model's values: compositional (cmp_well_record_values: bottom-hole
//     values, phase and component rates and cumulatives, streams, surface
//     properties) or black-oil (bom_well_record_values: bottom-hole pressure,
//     surface rates and cumulatives),
//   with the species model on, per species and fluid phase its surface rate
//     and cumulative (spc_well_record_values),
//   with the add-ons on, the surfactant rates and cumulatives, then the foam
//     rate and cumulative (com_well_record_values),
// so that every cumulative of the well tables, the VTK well files and the
// JSON well series goes on in a resumed run.
//
// A file written before the species and add-on values joined the record
// holds the compositional values alone; a resumed run then starts the
// species and foam cumulatives at zero and says so in one console line.
#pragma once

#include <ostream>

#include "core/restart_record.hpp"

namespace fimres {

// Values of one well's line: with `chemicals` the species and add-on values
// of the active models included, without them the compositional ones alone.
int well_record_size(bool chemicals = true);

// Writes the record, one line per well number.
void print_well_record(std::ostream& out);

// Reads the record back into the per-well values; a line missing, or of
// neither length, or a value that is not a finite real, stops the run
// naming the line.
void read_well_record(RestartUnit& unit);

}  // namespace fimres
