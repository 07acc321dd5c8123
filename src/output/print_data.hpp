// Result files under Data/Results/ and the line forms they share.
//
// Every result file is opened by name, written and closed again within one
// call; a writer creates it (replacing an old one) or appends to it, and an
// append requires the file to exist, since the result-file set-up of the pass
// made it with its head. A file that cannot be opened or written stops the
// run naming the file and the system's reason.
//
// Block-array record: one value per active block, in idv order, each as two
// blanks and "ES23.15E3" (25 characters), nb values a line. The running
// count numimp of sha_variables says how many values the open line holds, so
// a record started with numimp = 0 is exactly one line; the restart reader
// (read_restart) reads the same form with the same count.
//
// Restart record (print_restart_data, print_restart_cells): the same lines
// and 25-column slots, each value one blank and "ES24.16E3": 17 significant
// digits, which read back to the same double (DECISIONS 47).
#pragma once

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "common/array.hpp"

namespace fimres {

// The run suffix of result file names: simulation_output without trailing
// blanks ("" for a single run and the first base-case pass, "Base" after).
std::string run_suffix();

// "Data/Results/" + base + run suffix + extension.
std::string result_file(std::string_view base, std::string_view extension);

// Whether this process writes result files. Rank 0 alone does: every other
// process runs the same writers on its own copy of the state, so that what
// they count (report times, record counters, VTK numbers) moves alike, but
// its streams are not opened and its writes go nowhere. True until set.
void set_result_files_written(bool written);
bool result_files_written();

// Opens a result file for writing from its start; an old file is replaced.
std::ofstream create_result(const std::string& path);

// Opens an existing result file for appending; a missing file stops the run.
std::ofstream append_result(const std::string& path);

// Replaces the file at `path` with `text` as one step: the text goes to a
// temporary file in the same folder ("<path>.part"), which is then renamed
// over the old file, so a run killed mid-write leaves the previous complete
// file. A failure removes the temporary file and stops the run naming the
// file; the old file stays as it was.
void replace_result(const std::string& path, std::string_view text);
// The same with the text written to the file by `write`.
void replace_result(const std::string& path, const std::function<void(std::ostream&)>& write);

// The temporary name under which a file that replaces `path` is written
// before it is put in place: "<path>.part", in the same folder.
std::string part_path(const std::string& path);

// Puts the finished temporary file of `path` in place: renames
// part_path(path) over `path` (one step: a reader or a kill sees the old
// file or the new one, never a mix). On failure the temporary file is
// removed, the old file stays, and the reason is returned.
std::error_code put_part_in_place(const std::string& path);

// Removes from Data/Results/ the temporary files that replace_result leaves
// behind when a run is killed between writing and renaming: "<name>.part" of
// the names it writes (the restart file "Restart.rst", the JSON result
// documents "<name>.json" and the progress file "Percentage<suffix>.dat").
// Other files are left alone.
void remove_stale_parts();

// Stops the run when a write to the file at `path` failed; closes it.
void close_result(std::ofstream& file, const std::string& path);

// The free-format record of an empty text: a line holding a single blank.
inline constexpr std::string_view blank_record = " \n";

// One cell of a result table: two blanks, the value as "ES23.15E3", a tab.
std::string table_cell(double value);

// Writes one table cell to the open line of `out`. `advance` is the
// record-advance choice of the write: "NO" keeps the line open (what every
// caller passes); any other text ends the line after the cell.
void write_cell(std::ostream& out, double value, std::string_view advance);

// Block-array record of values(idv(b)) * factor, b = 1..nb (nothing when
// nb < 1).
void print_data(std::ostream& out, const Array<double, 1>& values, double factor);

// A row of a per-keyword field table: the time cell, then one cell per
// active block (idv order) of value_at(c) * factor, each "  ES23.15E3" and a
// tab as the head's cells are, and a closing blank before the line end, as
// the head has. numimp is not touched.
std::string table_row(double time, const std::function<double(int cell)>& value_at,
                      double factor);

// The same record for an array that is not one-dimensional, such as one
// phase's row of a (phase, cell) array: value_at(c) gives the cell's value.
void print_cells(std::ostream& out, const std::function<double(int cell)>& value_at, double factor);

// One value of a restart record, appended to `out`: one blank and
// "ES24.16E3" (25 characters).
void append_restart_value(std::string& out, double value);

// Block-array records of the restart file (values unconverted), in the
// restart form above.
void print_restart_data(std::ostream& out, const Array<double, 1>& values);
void print_restart_cells(std::ostream& out, const std::function<double(int cell)>& value_at);

// While one lives, the restart records are formatted by every process
// together: each formats an even share of the blocks (in idv order) from
// its own copy of the state, which holds every block's restart values, and
// rank 0 joins the shares into its record. Every process must then write
// the same restart records in the same order (the step's restart file,
// which every process writes after an accepted step). Without it rank 0
// formats every block and the other processes none.
class RestartFormattedTogether {
 public:
  RestartFormattedTogether();
  ~RestartFormattedTogether();
  RestartFormattedTogether(const RestartFormattedTogether&) = delete;
  RestartFormattedTogether& operator=(const RestartFormattedTogether&) = delete;

 private:
  bool before_;
};

}  // namespace fimres
