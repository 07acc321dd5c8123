#include "driver/step_record.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "core/value_bound.hpp"
#include "driver/dispatchers.hpp"

namespace fimres {

namespace {

using restart_record::fail;
using restart_record::fail_at_line;
using restart_record::next_record;
using restart_record::parse_int;
using restart_record::parse_real;

// The shortest decimal form of v that reads back to the same double.
std::string exact(double v) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), v).ptr;
  return std::string(text.data(), end);
}

// The name=value items of one line, by name, after its first word when that
// is `label`; `what` names the line in a message that stops the run.
std::map<std::string, std::string> items(const RestartUnit& unit, const std::string& what,
                                         const std::string& label = "") {
  std::map<std::string, std::string> found;
  std::istringstream words(unit.record);
  std::string word;
  if (!label.empty()) words >> word;
  while (words >> word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos || eq == 0) {
      fail_at_line(unit, what + ": \"" + excerpt(word) + "\" is not a name=value item.");
    }
    if (!found.emplace(word.substr(0, eq), word.substr(eq + 1)).second) {
      fail_at_line(unit, what + ": \"" + excerpt(word.substr(0, eq)) + "=\" is given twice.");
    }
  }
  return found;
}

// Takes item `name` of a line; a missing item, or one that is not a value
// of its kind, stops the run naming the line, the item and what it must be.
struct LineItems {
  const RestartUnit& unit;
  std::string what;
  std::map<std::string, std::string> values;

  const std::string& text(const char* name) const {
    const auto it = values.find(name);
    if (it == values.end()) fail_at_line(unit, what + " has no \"" + name + "=\".");
    return it->second;
  }
  double real(const char* name) const {
    double v = 0.0;
    if (!parse_real(text(name), v)) bad(name, restart_real_expected);
    return v;
  }
  // A real above `low` (at or above it unless `open`) and below
  // largest_case_value in magnitude; `rule` says so in words.
  double bounded(const char* name, double low, bool open, const std::string& rule) const {
    const double v = real(name);
    if (!(open ? v > low : v >= low) || !(std::abs(v) < largest_case_value)) bad(name, rule);
    return v;
  }
  int whole(const char* name, int low, int high) const {
    int v = 0;
    if (!parse_int(text(name), v) || v < low || v > high) {
      bad(name, "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return v;
  }
  [[noreturn]] void bad(const char* name, const std::string& expected) const {
    fail_at_line(unit,
                 what + ": " + name + "=" + excerpt(text(name), 40) + " is not " + expected + ".");
  }
};

constexpr int largest_int = std::numeric_limits<int>::max();

// A well's operating value (target) in its mode: a bottom-hole pressure is
// positive, a rate 0 or more; a shut well's value is never read.
double operating_value(const LineItems& line, const char* name, std::string_view mode) {
  constexpr double none = -std::numeric_limits<double>::infinity();
  if (mode == "SHUT") return line.bounded(name, none, true, "a real below 1e30 in magnitude");
  if (mode == "BHFP") {
    return line.bounded(name, 0.0, true, "a bottom-hole pressure in bar, positive and below 1e30");
  }
  return line.bounded(name, 0.0, false, "a rate, 0 or more and below 1e30");
}

std::string seconds_text(double seconds) {
  return exact(seconds) + " s (" + exact(seconds / 86400.0) + " days)";
}

}  // namespace

// reads: sha.dt, sha.it, sha.nw, the current wells (well, typew, wsop, vsop1, vsop2), cmp.pwfk,
// cmp.twfk
void print_step_record(std::ostream& out) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  out << " step dt=" << exact(sha.dt) << " it=" << sha.it << " wells=" << sha.nw << '\n';
  const bool compositional = flow_model() == FlowModel::compositional;
  for (int w = 1; w <= sha.nw; ++w) {
    out << " well=" << sha.well(w) << " type=" << trim(sha.typew(w))
        << " mode=" << trim(sha.wsop(w)) << " target=" << exact(sha.vsop1(w))
        << " end=" << exact(sha.vsop2(w)) << " pwf=" << exact(cmp.pwfk(w));
    if (compositional) out << " twf=" << exact(cmp.twfk(w));
    out << '\n';
  }
}

StepRecord read_step_record(RestartUnit& unit, bool zero_step) {
  StepRecord record;
  const std::string step_line = "the step record (a line \"step dt=... it=...\")";
  if (!next_record(unit)) {
    fail("the file ends after line " + std::to_string(unit.record_number) + ", where " + step_line +
         " should follow the well record: it is cut short.");
  }
  const std::string_view first = trim(unit.record);
  if (first.substr(0, first.find(' ')) != "step") {
    // A line of numbers: a well's line of the well record.
    const bool values = !first.empty() && (first[0] == '-' || (first[0] >= '0' && first[0] <= '9'));
    const std::string why =
        values ? ": the file holds the well record of more wells than the case's " +
                     std::to_string(sha_variables.nwells) + "."
               : ".";
    fail_at_line(unit, step_line + " should follow the well record here, not \"" +
                           excerpt(first, 40) + "\"" + why);
  }
  record.line = unit.record_number;
  const LineItems step{unit, "the step record", items(unit, "the step record", "step")};
  record.dt = step.real("dt");
  // A file written at time 0 has taken no step yet: dt=0 there means none.
  // Any other step length the step control asks lies within the case's
  // dtmin and dtmax.
  const auto& sha = sha_variables;
  if (!(zero_step && record.dt == 0.0) && !(record.dt >= sha.dtmin && record.dt <= sha.dtmax)) {
    step.bad("dt", "a step length within the case's limits, from dtmin = " +
                       seconds_text(sha.dtmin) + " to dtmax = " + seconds_text(sha.dtmax));
  }
  record.it = step.whole("it", 0, largest_carried_step);
  // From layout 4 on the step line counts the well lines that follow it;
  // before, they run to the closing blank line.
  const int counted = unit.layout >= 4 ? step.whole("wells", 0, largest_int) : -1;
  const bool compositional = flow_model() == FlowModel::compositional;
  const int nwells = sha_variables.nwells;
  const std::string of = counted >= 0 ? " of " + std::to_string(counted) : "";
  for (int k = 1; counted < 0 || k <= counted; ++k) {
    const std::string what = "the step record's line of its current well " + std::to_string(k);
    if (!next_record(unit)) {
      if (counted < 0) break;
      fail("the file ends after line " + std::to_string(unit.record_number) + ", where " + what +
           of + " should follow: it is cut short.");
    }
    if (counted < 0 && is_blank(unit.record)) {
      restart_record::put_back(unit);
      break;
    }
    if (!trim(unit.record).starts_with("well=")) {
      fail_at_line(unit, what + of + " (\"well=... type=... mode=...\") should stand here, not \"" +
                             excerpt(trim(unit.record), 40) + "\".");
    }
    const LineItems line{unit, what, items(unit, what)};
    CarriedWell well;
    well.line = unit.record_number;
    well.number = line.whole("well", 1, nwells);
    well.type = line.text("type");
    well.mode = line.text("mode");
    well.target = operating_value(line, "target", well.mode);
    well.end = operating_value(line, "end", well.mode);
    well.pwf = line.bounded("pwf", 0.0, true, "a bottom-hole pressure in bar, positive and below 1e30");
    // The pseudo-compositional route carries no well temperature (0).
    if (compositional) {
      well.twf = line.bounded("twf", 0.0, false, "a temperature in K, 0 or more and below 1e30");
    }
    if (well.type != "PRODUCER" && well.type != "INJECTOR") {
      fail_at_line(
          unit, what + ": type=" + excerpt(well.type, 40) + " is neither PRODUCER nor INJECTOR.");
    }
    for (const CarriedWell& earlier : record.wells) {
      if (earlier.number == well.number) {
        fail_at_line(unit, what + " carries well " + std::to_string(well.number) + ", which line " +
                               std::to_string(earlier.line) + " carries already.");
      }
    }
    record.wells.push_back(well);
  }
  return record;
}

}  // namespace fimres
