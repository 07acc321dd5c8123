// Writers of the report-time text results. The output dispatch
// (src/driver/output_dispatch.cpp) decides which model fills which line and
// calls these for the files themselves.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace fimres {

// "Data/Results/Output" + run suffix + ".dat".
std::string report_output_name();

// The black-oil reservoir results: each of "PRES", "SO", "SG" and "SW" that
// the case requests, one record to its own file (appended; `unit` grows by
// one per file) and the same record to `output`.
void black_oil_field_tables(std::ostream& output, int& unit);

// Appends the cells of well number `well` to the open line of `out`.
using WellCells = std::function<void(std::ostream& out, int well)>;

// One line per well number n = 1..nwells to Well_<n>: the time cell, then
// what `cells` writes. With `summary`, the same line to Wells_KVR followed by
// the well's type ("PRODUCER" or "INJECTOR").
void write_well_lines(bool summary, const WellCells& cells);

// The black-oil well cells of well number `well`: "BHFP", "QOSC", "QGSC",
// "QWSC", "QOAC", "QGAC", "QWAC" in the order the case lists them.
void black_oil_well_cells(std::ostream& out, int well);

// Whether the black-oil well rows hold a cell for the well result `keyword`
// (one of the seven names above, trailing blanks not counting).
bool black_oil_well_result(std::string_view keyword);

// Whether the black-oil reservoir results have a file for `keyword`:
// "PRES", "SO", "SG" or "SW", trailing blanks not counting.
bool black_oil_field_result(std::string_view keyword);

}  // namespace fimres
