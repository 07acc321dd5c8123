// The section readers of the keyword case file and what they share: the
// reading in progress (the open file and the fault flag), fault lines that
// name the file and line, and the record shapes most sections use.
//
// A value that is read but not acceptable (out of range, an unknown keyword
// whose record still reads) is a fault: one line is printed, the flag is set
// and the reading goes on, so that one reading lists every such fault. A
// record that cannot be read, or a fault after which the following records
// would be taken for something else (an unknown form, mesh type or radial
// model), ends the reading at once: the section reader throws ReadError.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/array.hpp"
#include "json_case/case_words.hpp"
#include "json_case/json_generic_error.hpp"
#include "keyword_case/record_reader.hpp"

namespace fimres::keyword {

inline constexpr std::size_t label_width = 10;   // labels and most in-section keywords
inline constexpr std::size_t switch_width = 20;  // section keywords and switches
inline constexpr std::size_t path_width = 2000;  // mesh file, VTK folder and base name

struct Reading {
  explicit Reading(RecordReader& case_file) : file(case_file) {}

  RecordReader& file;
  int err = 0;  // 1 once a fault was reported
};

// "Data/Input/Solver.dat, line 12" (the line number when known).
std::string at_line(const Reading& reading, int line);

// Prints "<file>, line <n>: <text>" and sets the fault flag.
void fault(Reading& reading, int line, std::string_view text);

// Prints "<file>, line <n>: <text>" and ends the reading (throws ReadError).
[[noreturn]] void fatal(const Reading& reading, int line, std::string_view text);

// A label read at `line` against the label the reader expects there
// (`expected`, the one our example files use): compared ignoring case and
// trailing blanks, within the 10 characters a label keeps. Another label is
// one warning line naming the file, the line, both labels and `what` the
// record is read as; the reading goes on, since labels only document their
// records and stored files may rely on loose ones.
void check_label(const Reading& reading, int line, std::string_view found,
                 std::string_view expected, std::string_view what);

// A record of a label (checked against `label`) and one value; returns the
// line of the value.
int read_labelled_text(Reading& reading, std::string& value, std::size_t width,
                       const std::string& what, std::string_view label);
int read_labelled_real(Reading& reading, double& value, const std::string& what,
                       std::string_view label);
int read_labelled_integer(Reading& reading, int& value, const std::string& what,
                          std::string_view label);

// `value` is one of `allowed` (trailing blanks not counting, case
// significant); otherwise a fault "<what> \"<value>\" is not one of ...".
bool check_word(Reading& reading, int line, std::string_view what, std::string_view value,
                std::initializer_list<std::string_view> allowed);
// `value` judged by the table of its key (DECISIONS 45): a listed word
// passes; a word the key gives the meaning of any other word prints one
// warning line naming the file, the line, the word and the meaning taken; any
// other word is a fault listing the words. False only for a refused word.
bool check_word(Reading& reading, int line, std::string_view what, std::string_view value,
                const CaseWords& words);
// The same warning line, for a reader that judged a word itself.
void warn(const Reading& reading, int line, std::string_view text);

// "CONS, IVAR, JVAR"
std::string word_list(std::initializer_list<std::string_view> words);

// The sections read, by keyword, each with the line where it began.
using SectionLines = std::map<std::string, int>;

// Reads the sections of `file` up to its "EOF" record into the shared state
// and returns them. Every fault is printed; then the run stops with exit
// status 1.
SectionLines read_keyword_file(RecordReader& file);

// Stops the run (exit status 1) when a section every case gives is not among
// `seen`, after one line naming each missing section.
void require_case_sections(const SectionLines& seen);

// The rows of a table, one per record, `columns` reals each. The rows end at
// the first record whose first value is not a number, which is consumed. A
// record that begins with a number but holds fewer than `columns` of them,
// and the end of the file inside the rows, end the reading naming the line.
struct TableRows {
  std::vector<std::vector<double>> rows;
  std::vector<int> lines;  // line of each row's last value
};
TableRows read_table_rows(Reading& reading, int columns, const std::string& what);

// A record of `count` text values, read and not looked at (headings).
void skip_words(Reading& reading, int count, const std::string& what);

// ---- Section readers ------------------------------------------------------

void read_initialset(Reading& reading);
void read_numcont(Reading& reading);
void read_reservoir(Reading& reading);
void read_pvtmodel(Reading& reading);
// The compositional route of PVTMODEL.
void read_compositional_pvt(Reading& reading);
void read_pvtinjection(Reading& reading);
void read_rockfluid(Reading& reading);
// The tables one rock-fluid reading fills: the first set of sha_variables
// (ROCKFLUID) or the add-ons' second set (COMROCKFLUID of COMPONENTS).
struct RockFluidTables {
  std::string& model;  // the table model, 5 characters
  Array<int, 1>& nkrgo;     // (unit) rows of the gas-oil table
  Array<double, 2>& vsg;    // (unit, row) gas saturation
  Array<double, 2>& vkrg;   // (unit, row) gas relative permeability
  Array<double, 2>& vkrog;  // (unit, row) oil relative permeability with gas
  Array<double, 2>& vpcgo;  // (unit, row) bar, gas-oil capillary pressure
  Array<int, 1>& nkrwo;     // (unit) rows of the water-oil table
  Array<double, 2>& vsw;    // (unit, row) water saturation
  Array<double, 2>& vkrw;   // (unit, row) water relative permeability
  Array<double, 2>& vkrow;  // (unit, row) oil relative permeability with water
  Array<double, 2>& vpcow;  // (unit, row) bar, oil-water capillary pressure
};
// The ROCKFLUID records into `tables`, without deriving the compositional
// rock-fluid system from them.
void read_rockfluid_tables(Reading& reading, const RockFluidTables& tables);
void read_initcond(Reading& reading);
void read_wellcons(Reading& reading);
void read_wellcons_base(Reading& reading);

// The names of a result list of INITIALSET: the text after column 10 of its
// line split at every comma, each piece read as one text value cut to 10
// characters. A piece without a name gives a blank entry.
std::vector<std::string> split_name_list(std::string_view list);

// ---- Property-array forms of the RESERVOIR section ------------------------

// One array of the section: its name in messages ("lkx, permeability along i")
// and the label of its form record.
struct FormTarget {
  std::string name;
  std::string label;
  int line = 0;  // line of its form record, once read
};

// A one-axis array (ldx, ldy, ldz) of `n` interior entries 2..n+1: "CONS" or
// the axis form `axis_form` ("IVAR", "JVAR", "KVAR"). Sizes must be positive.
void read_axis_sizes(Reading& reading, FormTarget& target, Array<double, 1>& sizes, int n,
                     std::string_view axis_form);
// The tops of the first layer (ltop, layer k = 2): "CONS" or "VAR".
void read_first_layer_tops(Reading& reading, FormTarget& target);
// `n` reals in one list read, with the line of each; entries a "/" or a null
// leaves keep 0.
struct Values {
  std::vector<double> v;
  std::vector<int> lines;
  std::string rest;  // what the last value's line holds after it (skipped)
};
Values read_reals(Reading& reading, const FormTarget& target, int n);
// A form that takes `n` values (`form`, "CONS" one) whose last line goes on
// with another number after them: a fault naming the line, the form and the
// values the line holds (a word after the values is a note and is skipped,
// as "619.67 R" of a temperature).
void check_no_more_values(Reading& reading, const FormTarget& target, const Values& values,
                          std::string_view form);
// The first value outside `range` is a fault naming its position, its line
// and how many more there are; false after such a fault.
bool check_values(Reading& reading, const FormTarget& target, const Values& values,
                  const ValueRange& range);

// A per-block real array: "CONS", "IVAR", "JVAR", "KVAR" or "ALL". False when
// a value given is refused (not finite, or not below 1e30 in magnitude).
bool read_block_reals(Reading& reading, FormTarget& target, Array<double, 3>& values);
// The active flags lib: "CONS", "ALL" or "IJK".
void read_active_flags(Reading& reading, FormTarget& target);
// The flow units lunit: "CONS" or "KVAR".
void read_flow_unit_numbers(Reading& reading, FormTarget& target);

}  // namespace fimres::keyword
