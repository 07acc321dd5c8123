#include "core/restart_record.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

// A value's slot: 25 columns, the value in the last 24. Layout 3 writes one
// blank and "ES24.16E3" there (17 significant digits); older layouts two
// blanks and "ES23.15E3", whose 24 last columns are a blank and the value.
constexpr int field_width = 25;
constexpr int value_width = 24;

}  // namespace

namespace restart_record {

// The values a message quotes come from the file, which may hold any byte.
[[noreturn]] void fail(const std::string& what) {
  stop_run(exit_case_error,
           " Restart file " + std::string(restart_input_file) + ": " + printable(what));
}

bool parse_real(std::string_view field, double& value) {
  std::string text(trim(field));
  if (text.empty()) return false;
  for (char& c : text) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

bool parse_int(std::string_view text, int& value) {
  const std::string s(text);
  if (s.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (end != s.c_str() + s.size()) return false;
  value = static_cast<int>(v);
  return true;
}

bool next_record(RestartUnit& unit) {
  if (!std::getline(unit.in, unit.record)) return false;
  if (!unit.record.empty() && unit.record.back() == '\r') unit.record.pop_back();
  unit.record_number += 1;
  unit.column = 0;
  return true;
}

}  // namespace restart_record

using restart_record::fail;
using restart_record::next_record;
using restart_record::parse_real;

void read_restart(RestartUnit& unit, Array<double, 1>& array) {
  auto& sha = sha_variables;
  for (int i = 1; i <= sha.nb; ++i) {
    const int b = sha.idv(i);
    sha.numimp += 1;
    if (!unit.record_open) {
      if (!next_record(unit)) {
        fail("the file ends before all records were read (after line " +
             std::to_string(unit.record_number) + ").");
      }
      unit.record_open = true;
    }
    const std::size_t start = unit.column + (field_width - value_width);
    if (unit.record.size() <= start) {
      fail("line " + std::to_string(unit.record_number) + " is too short: it ends before value " +
           std::to_string(unit.column / field_width + 1) + ".");
    }
    const std::string_view field = std::string_view(unit.record).substr(start, value_width);
    double value = 0.0;
    if (!parse_real(field, value)) {
      fail("line " + std::to_string(unit.record_number) + ", value " +
           std::to_string(unit.column / field_width + 1) + " is not a number: \"" +
           std::string(trim(field)) + "\".");
    }
    array(b) = value;
    unit.column += field_width;
    if (sha.numimp % sha.nb == 0) {
      sha.numimp = 0;
      unit.record_open = false;
    }
  }
}

std::vector<double> read_record_values(RestartUnit& unit, int count, const std::string& what) {
  return read_record_values(unit, {count}, what);
}

std::vector<double> read_record_values(RestartUnit& unit, std::initializer_list<int> counts,
                                       const std::string& what) {
  if (!next_record(unit)) {
    fail("the file ends before " + what + " (after line " + std::to_string(unit.record_number) +
         ").");
  }
  const std::string_view record = trim_right(unit.record);
  const int held = static_cast<int>((record.size() + field_width - 1) / field_width);
  if (std::find(counts.begin(), counts.end(), held) == counts.end()) {
    std::string expected;
    for (const int count : counts) {
      if (!expected.empty()) expected += " or ";
      expected += std::to_string(count);
    }
    fail("line " + std::to_string(unit.record_number) + ", " + what + ", holds " +
         std::to_string(held) + " values instead of " + expected + ".");
  }
  std::vector<double> values(static_cast<std::size_t>(held));
  for (int v = 0; v < held; ++v) {
    const std::size_t start = static_cast<std::size_t>(v) * field_width + (field_width - value_width);
    const std::string_view field = record.substr(std::min(start, record.size()), value_width);
    if (!parse_real(field, values[static_cast<std::size_t>(v)])) {
      fail("line " + std::to_string(unit.record_number) + " (" + what + "), value " +
           std::to_string(v + 1) + " is not a number: \"" + std::string(trim(field)) + "\".");
    }
  }
  return values;
}

}  // namespace fimres
