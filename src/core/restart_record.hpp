// The record form of a restart file: one open file read one record (line)
// at a time, and the reader of one per-block array. Every model's restart
// reader uses these; the driver's restart reading (driver/restart_reading)
// opens the file, checks its layout tag and calls the models in order.
#pragma once

#include <initializer_list>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/array.hpp"

namespace fimres {

inline constexpr const char* restart_input_file = "Data/Input/Restart.rst";

// The record layout this build writes (the layout tag's "layout="). A file
// without the item has layout 1. Layout 2 adds what a step depends on
// beyond the block state and the cumulatives, so that a resumed run takes
// the steps of the uninterrupted one: the foam velocity record after the
// foam texture; in the black-oil equations the perforation rates of the
// wells (three block records after the saturations) and the well record
// that ends the file. Layout 3 writes every real so that it reads back to
// the same double (17 significant digits, one blank and "ES24.16E3" in each
// 25-column slot of a record) and adds the rest of what the next step reads
// from the last: in the black-oil equations the wellbore heads of the
// perforations (a block record after the rates), and after the well record
// the step record (driver/step_record.hpp). Layout 4 names on the tag line
// the wells, species and add-ons the file holds, counts the step record's
// well lines, and ends the file with restart_end_line in place of the
// closing blank line of the older layouts, so a file cut anywhere lacks it.
// Layout 5 adds on the compositional route the wellbore heads of the
// perforations (a block record after the temperatures), which the next step
// builds its wellbore columns from, as the black-oil equations' heads.
inline constexpr int restart_file_layout = 5;

// The last line of a restart file of layout 4 and later.
inline constexpr std::string_view restart_end_line = " fimres-restart end";

// What a real of a restart file must be, for messages.
inline constexpr const char* restart_real_expected =
    "a finite real in decimal form (such as 3.0000000000000000E+002)";
inline constexpr const char* restart_bound_expected =
    "below 1e30 in magnitude, the bound of every value the program reads";

// An open restart file, read one record (line) at a time. read_restart keeps
// the record it is reading here between calls, so that values continue on the
// same record when a caller enters with numimp not 0.
struct RestartUnit {
  RestartUnit(std::istream& stream, std::string file_name)
      : in(stream), name(std::move(file_name)) {}

  std::istream& in;
  std::string name;       // file name, for messages
  int layout = 1;         // the file's record layout (restart_file_layout)
  // No layout tag (a blank second line): the form users write by hand, which
  // may end right after its last record, without the closing blank line.
  bool hand_written = false;
  int record_number = 0;  // records taken so far (line number of `record`)
  std::string record;     // the record being read
  bool line_ended = true;  // `record` ended with a line end (false: the file ends inside it)
  bool record_open = false;
  std::size_t column = 0;  // first column of the next field in `record`
  bool put_back = false;   // the next next_record gives `record` again
};

// Reads one array in the block-record form into array(idv(i)), i = 1..nb,
// continuing the open record when numimp is not 0 on entry. Every value
// must be a finite real in decimal form below largest_case_value in
// magnitude, in its 25 columns (the first of them blank), and the record
// must end after its nb-th value; a missing or short record, or a value
// that is not such a real, stops the run naming the line, the record
// (`name`, such as "the gas saturations"; "a block record" when empty), the
// value and the count expected (exit status 1).
void read_restart(RestartUnit& unit, Array<double, 1>& array, std::string_view name = {});

// Reads the next record (line) as exactly `count` values in the block-record
// field form (25 columns each); `what` names the record in the message that
// stops the run (exit status 1) when the file ends, a field is not a finite
// real in decimal form below largest_case_value in magnitude, or the line
// holds another number of values.
std::vector<double> read_record_values(RestartUnit& unit, int count, const std::string& what);

// The same for a record that may hold one of several counts of values (the
// layout of this build first, then that of older files); the values are
// returned as many as the line holds.
std::vector<double> read_record_values(RestartUnit& unit, std::initializer_list<int> counts,
                                       const std::string& what);

// Reads the line that ends the file: restart_end_line from layout 4 on, the
// closing blank line before. A file that ends before it (cut short), or
// holds another line there or anything but blank lines after it, stops the
// run naming the line. A hand-written file may end right after its last
// record instead: its count of whole lines is fixed, so a cut shows in the
// records; only a last line without a line end whose last value does not
// fill its 25 columns is taken for a file cut inside that value.
void read_record_end(RestartUnit& unit);

// The values one well contributes to the well record that ends the file:
// each model appends references to its own, in a fixed order, so that one
// list writes the record and the same list reads it back.
using WellRecordValues = std::vector<double*>;

namespace restart_record {

// Stops the run with a message about Data/Input/Restart.rst (exit status 1).
[[noreturn]] void fail(const std::string& what);

// The same about line `line` of the file, or the line the unit took last:
// "line <n>" and `what`.
[[noreturn]] void fail_at_line(int line, const std::string& what);
[[noreturn]] void fail_at_line(const RestartUnit& unit, const std::string& what);

// Takes the next line of the file into unit.record; false at its end.
bool next_record(RestartUnit& unit);

// Hands the line taken last to the next next_record again.
void put_back(RestartUnit& unit);

// A finite real in decimal form, blanks around it ignored: a sign, digits
// with at most one point, and an exponent ("E", or "D" as Fortran writes
// it, a sign and digits). Anything else (text, "NaN", "Infinity", a
// hexadecimal real, a value beyond the range of a double such as 1E+400)
// returns false.
bool parse_real(std::string_view field, double& value);

// A whole number within the range of int: a sign and decimal digits, no
// blank. Anything else, a number past the range included, returns false.
bool parse_int(std::string_view text, int& value);

}  // namespace restart_record

}  // namespace fimres
