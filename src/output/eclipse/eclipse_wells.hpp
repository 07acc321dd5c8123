// The wells of the ECLIPSE-format export, addressed by well number, and the
// summary vector of one report.
#pragma once

namespace fimres {

// The current control interval at `time_s`: the last one starting at or
// before it (1 before the first start, 0 without a schedule).
int eclipse_interval_at(double time_s);

// The record of well number `well` in control interval `interval`, 0 when
// the well is not in it.
int eclipse_well_record(int well, int interval);

// Fills the well table, the perforation table and wells_string_info for
// wells 1..nwells at `time_s`: the location from the well's first record;
// perforations, type, mode and open flag from its record in the current
// interval (a well absent from it is shown shut, open flag 0, with the
// perforations of its first record).
void fill_well_tables(double time_s);

// Fills params: TIME in days, the well vectors by well number, then the 25
// block vectors of every active block (k-j-i order).
void fill_summary_vector();

}  // namespace fimres
