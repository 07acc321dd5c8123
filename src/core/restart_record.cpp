/*
 * Reads fixed-column text records from a restart stream and stops the run at the first malformed
 * one, quoting its line and the columns of the value at fault. Lines enter through next_record,
 * which keeps the current line, its number and the next column in the shared RestartUnit;
 * take_value then cuts one slot out of that line and passes it to parse_real. read_restart spreads
 * a record over calls by means of numimp and record_open, whereas read_record_values takes one
 * whole line per call. read_record_end comes last, since it accepts nothing but blank lines after
 * the closing one.
 */
#include "core/restart_record.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "core/value_bound.hpp"

namespace fimres {

namespace {

// A value's slot: 25 columns, the value in the last 24. Layout 3 and later
// write one blank and "ES24.16E3" there (17 significant digits); older
// layouts two blanks and "ES23.15E3", whose 24 last columns are a blank and
// the value. The first column is blank in either.
constexpr int field_width = 25;
constexpr int value_width = 24;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// "value <v> (columns <a> to <b>)" of a record.
std::string value_at(int v) {
  // Columns are 1-based and inclusive: value 3 gives (3 - 1) * 25 + 1 = 51 to 75.
  return "value " + std::to_string(v) + " (columns " + std::to_string((v - 1) * field_width + 1) +
         " to " + std::to_string(v * field_width) + ")";
}

// Value v of `record` (1-based) into `value`; `what` names the record in the
// message that stops the run when the slot is not one blank and a real.
void take_value(const RestartUnit& unit, std::string_view record, int v, const std::string& what,
                double& value) {
  // Value 3 starts at offset 50. The record must be longer than that offset, because record[start]
  // is read unchecked; both callers make sure of it first.
  const std::size_t start = static_cast<std::size_t>(v - 1) * field_width;
  if (record[start] != ' ') {
    restart_record::fail_at_line(
        unit, what + ", " + value_at(v) + ", does not start with a blank: every value takes " +
                  std::to_string(field_width) + " columns, a blank and the number in the last " +
                  std::to_string(value_width) + ".");
  }
  // The caller passes the record with its trailing blanks removed, so the last slot may be short;
  // substr then returns just the characters that are there.
  const std::string_view field = record.substr(start + 1, value_width);
  if (!restart_record::parse_real(field, value)) {
    restart_record::fail_at_line(unit, what + ", " + value_at(v) + ": \"" + excerpt(trim(field)) +
                                           "\" is not " + restart_real_expected + ".");
  }
  if (!(std::abs(value) < largest_case_value)) {
    restart_record::fail_at_line(unit, what + ", " + value_at(v) + ": \"" + excerpt(trim(field)) +
                                           "\" is not " + restart_bound_expected + ".");
  }
}

}  // namespace

namespace restart_record {

// The values a message quotes come from the file, which may hold any byte.
[[noreturn]] void fail(const std::string& what) {
  stop_run(exit_case_error,
           " Restart file " + std::string(restart_input_file) + ": " + printable(what));
}

[[noreturn]] void fail_at_line(int line, const std::string& what) {
  stop_run(exit_case_error, " Restart file " + std::string(restart_input_file) + ", line " +
                                std::to_string(line) + ": " + printable(what));
}

[[noreturn]] void fail_at_line(const RestartUnit& unit, const std::string& what) {
  fail_at_line(unit.record_number, what);
}

// The form is checked by hand before strtod runs, because strtod alone would also accept
// hexadecimal, "inf" and "nan". `value` is assigned only on success.
bool parse_real(std::string_view field, double& value) {
  std::string text(trim(field));
  // Sign, digits with at most one point (one digit at least), exponent.
  std::size_t k = 0;
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
  int digits = 0;
  bool point = false;
  for (; k < text.size(); ++k) {
    if (is_digit(text[k])) {
      ++digits;
    } else if (text[k] == '.' && !point) {
      // A second point leaves the loop and then fails as an exponent letter, so "1.2.3" is
      // refused.
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (k < text.size()) {
    char& letter = text[k];
    if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return false;
    // strtod does not know the Fortran "D" exponent, so the letter is replaced in the local copy:
    // "1.5D+02" becomes "1.5E+02" and gives 150. The record itself stays as read, for messages.
    letter = 'E';
    ++k;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    int exponent_digits = 0;
    for (; k < text.size() && is_digit(text[k]); ++k) ++exponent_digits;
    if (exponent_digits == 0 || k != text.size()) return false;
  }
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // An overflow such as 1E+400 comes back from strtod as infinity and is caught here.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// from_chars takes a minus sign but no plus, so a leading plus is removed first. The digit check
// after it keeps "+-5" from passing as -5.
bool parse_int(std::string_view text, int& value) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && !is_digit(text.front()))) return false;
  int v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc{} || end != text.data() + text.size()) return false;
  value = v;
  return true;
}

// A record handed back is delivered again without touching the stream or record_number, so
// messages still name the right line. Either way the column returns to 0.
bool next_record(RestartUnit& unit) {
  if (unit.put_back) {
    unit.put_back = false;
    unit.column = 0;
    return true;
  }
  if (!std::getline(unit.in, unit.record)) return false;
  // A line that the file's end, not a line end, ended.
  unit.line_ended = !unit.in.eof();
  // Files with CR LF line ends keep the CR after getline; left in place, it would count as a
  // character of the last slot.
  if (!unit.record.empty() && unit.record.back() == '\r') unit.record.pop_back();
  unit.record_number += 1;
  unit.column = 0;
  return true;
}

// One record at most can be held back: this sets a flag and relies on unit.record still holding
// the line.
void put_back(RestartUnit& unit) {
  unit.put_back = true;
}

}  // namespace restart_record

using restart_record::fail;
using restart_record::fail_at_line;
using restart_record::next_record;

// numimp counts the values taken from the open record and survives between calls. With nb = 4 and
// numimp = 1 on entry, the first three values finish the open record and the fourth starts the
// next line.
void read_restart(RestartUnit& unit, Array<double, 1>& array, std::string_view name) {
  auto& sha = sha_variables;
  const std::string record_name =
      name.empty() ? std::string("a block record") : "the block record of " + std::string(name);
  const std::string what = record_name + " of " + std::to_string(sha.nb) + " values";
  for (int i = 1; i <= sha.nb; ++i) {
    const int b = sha.idv(i);
    sha.numimp += 1;
    if (!unit.record_open) {
      if (!next_record(unit)) {
        fail("the file ends after line " + std::to_string(unit.record_number) + ", where " + what +
             " (one per active block) should follow: it is cut short.");
      }
      unit.record_open = true;
    }
    const int v = static_cast<int>(unit.column / field_width) + 1;
    const std::string_view record = trim_right(unit.record);
    // This must come before take_value, which indexes the record at this column.
    if (record.size() <= unit.column) {
      fail_at_line(unit, record_name + " ends after " + std::to_string(v - 1) + " value" +
                             (v == 2 ? "" : "s") + ", where " + std::to_string(sha.nb) +
                             " (one per active block, " + std::to_string(field_width) +
                             " columns each) should be: it is cut short.");
    }
    take_value(unit, record, v, what, array(b));
    unit.column += field_width;
    // The nb-th value closes the record, so the next value read, in this call or a later one,
    // takes a new line.
    if (sha.numimp % sha.nb == 0) {
      sha.numimp = 0;
      unit.record_open = false;
      if (record.size() > unit.column) {
        fail_at_line(unit, "it holds more than " + what + " (one per active block): \"" +
                               excerpt(trim(record.substr(unit.column)), 40) +
                               "\" follows in column " + std::to_string(unit.column + 1) + ".");
      }
    }
  }
}

std::vector<double> read_record_values(RestartUnit& unit, int count, const std::string& what) {
  return read_record_values(unit, {count}, what);
}

std::vector<double> read_record_values(RestartUnit& unit, std::initializer_list<int> counts,
                                       const std::string& what) {
  if (!next_record(unit)) {
    fail("the file ends after line " + std::to_string(unit.record_number) + ", before " + what +
         ": it is cut short.");
  }
  const std::string_view record = trim_right(unit.record);
  // Rounds up so that a short last slot still counts: 60 characters give (60 + 24) / 25 = 3
  // values. A blank line gives 0.
  const int held = static_cast<int>((record.size() + field_width - 1) / field_width);
  std::vector<double> values(static_cast<std::size_t>(held));
  for (int v = 1; v <= held; ++v) {
    take_value(unit, record, v, what, values[static_cast<std::size_t>(v - 1)]);
  }
  // The count is compared after the values are parsed, so a malformed value is reported ahead of a
  // wrong count.
  if (std::find(counts.begin(), counts.end(), held) == counts.end()) {
    std::string expected;
    for (const int count : counts) {
      if (!expected.empty()) expected += " or ";
      expected += std::to_string(count);
    }
    fail_at_line(unit,
                 what + " holds " + std::to_string(held) + " values instead of " + expected + ".");
  }
  return values;
}

void read_record_end(RestartUnit& unit) {
  const bool end_line = unit.layout >= 4;
  const std::string expected = end_line
                                   ? "the end line \"" + std::string(trim(restart_end_line)) + "\""
                                   : std::string("the closing blank line");
  // Copied before next_record, whose getline can clear unit.record even when it finds no further
  // line.
  const std::string last_record = unit.record;
  const bool last_ended = unit.line_ended;
  if (!next_record(unit)) {
    if (!unit.hand_written) {
      fail("the file ends after line " + std::to_string(unit.record_number) + " without " +
           expected + ": it is cut short.");
    }
    // Every record of a hand-written file was read whole; only its last value
    // can be cut, when the file ends inside it rather than at a line end.
    const std::string_view record = trim_right(last_record);
    // A right-aligned last value ends on a multiple of 25. With 60 characters the remainder is 10,
    // so value 3, from offset 50, is the one reported.
    if (!last_ended && !record.empty() && record.size() % field_width != 0) {
      const int v = static_cast<int>(record.size() / field_width) + 1;
      fail_at_line(unit, "the file ends inside its last value, " + value_at(v) + ", \"" +
                             excerpt(trim(record.substr((v - 1) * field_width)), 40) +
                             "\", which does not fill its " + std::to_string(field_width) +
                             " columns: it is cut short (end the line, or write the value "
                             "right-aligned in its columns).");
    }
    return;
  }
  const bool ends = end_line ? trim(unit.record) == trim(restart_end_line) : is_blank(unit.record);
  if (!ends) {
    fail_at_line(unit, "\"" + excerpt(trim(unit.record), 40) + "\" stands where " + expected +
                           " should be: the file holds more than the case reads, or less.");
  }
  // Reads on to the end of the stream, so that text after any number of blank lines is still
  // found.
  while (next_record(unit)) {
    if (!is_blank(unit.record)) {
      fail_at_line(unit, "\"" + excerpt(trim(unit.record), 40) + "\" follows " + expected +
                             ", which ends the file.");
    }
  }
}

}  // namespace fimres
