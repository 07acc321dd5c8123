// Pieces shared by the two halves of the "wellcons" reader: the record table
// that json_wellcons.cpp builds from the schedule and that
// json_wellcons_schedule.cpp lays into the schedule arrays of sha_variables.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "json_case/json_generic_error.hpp"

namespace fimres::wellcons {

// A perforated block, numbered as in the case file (no ghost layer).
struct Block {
  int i = 0;
  int j = 0;
  int k = 0;
  auto operator<=>(const Block&) const = default;
};

// One well in one control interval: the well's state when the interval was
// closed, without its perforation list.
struct WellRecord {
  int well = 0;
  std::string type;   // text of 8
  std::string injf;   // text of 3
  double radw = 0.0;  // work length unit
  double skin = 0.0;
  std::string wsop;   // text of 4
  std::string sche;   // text of 3
  double vlsp = 0.0;  // work unit of its operating mode
  double qlty = 0.0;
  double injt = 0.0;                // work temperature unit
  std::vector<double> composition;  // nnoc + 1 values in compositional cases
  int nperf = 0;                    // perforation rows of the record
};

// Interval k owns records last_record[k-2]+1 .. last_record[k-1] (one per
// well, in well order) and rows last_row[k-2]+1 .. last_row[k-1] (the
// records' perforation lists in record order).
struct RecordTable {
  std::vector<WellRecord> records;
  std::vector<Block> rows;
  std::vector<int> last_record;  // per interval, its last record
  std::vector<int> last_row;     // per interval, its last perforation row
};

// Shortest text that reads back as the same number ("30", "0.25").
std::string number_text(double value);

// Fills the schedule arrays of sha_variables from the table of nw wells:
// records, perforation rows (with the ghost-layer offset), interval bounds
// and nwells; hands the well geometry to the VTK well writers; converts to
// internal units; sets the operating value, composition, steam quality and
// injection temperature at the start and end of every record's interval.
// A faulty case (a fault reported anywhere in the reading so far) hands
// nothing to the VTK well writers.
void lay_out_schedule(const RecordTable& table, int nw, bool case_faulty);

}  // namespace fimres::wellcons
