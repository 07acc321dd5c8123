#include "driver/step_record.hpp"

#include <array>
#include <charconv>
#include <map>
#include <sstream>
#include <string>

#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/dispatchers.hpp"

namespace fimres {

namespace {

using restart_record::fail;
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
      fail("line " + std::to_string(unit.record_number) + " (" + what + "): \"" + excerpt(word) +
           "\" is not a name=value item.");
    }
    found[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return found;
}

// Takes item `name` of a line; a missing item stops the run.
struct LineItems {
  const RestartUnit& unit;
  std::string what;
  std::map<std::string, std::string> values;

  const std::string& text(const char* name) const {
    const auto it = values.find(name);
    if (it == values.end()) {
      fail("line " + std::to_string(unit.record_number) + " (" + what + ") has no \"" + name +
           "=\".");
    }
    return it->second;
  }
  double real(const char* name) const {
    double v = 0.0;
    if (!parse_real(text(name), v)) bad(name);
    return v;
  }
  int whole(const char* name) const {
    int v = 0;
    if (!parse_int(text(name), v)) bad(name);
    return v;
  }
  [[noreturn]] void bad(const char* name) const {
    fail("line " + std::to_string(unit.record_number) + " (" + what + "): " + name + "=\"" +
         excerpt(text(name)) + "\" is not a number.");
  }
};

}  // namespace

// reads: sha.dt, sha.it, the current wells (well, typew, wsop, vsop1, vsop2), cmp.pwfk, cmp.twfk
void print_step_record(std::ostream& out) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  out << " step dt=" << exact(sha.dt) << " it=" << sha.it << '\n';
  const bool compositional = flow_model() == FlowModel::compositional;
  for (int w = 1; w <= sha.nw; ++w) {
    out << " well=" << sha.well(w) << " type=" << trim(sha.typew(w))
        << " mode=" << trim(sha.wsop(w)) << " target=" << exact(sha.vsop1(w))
        << " end=" << exact(sha.vsop2(w)) << " pwf=" << exact(cmp.pwfk(w));
    if (compositional) out << " twf=" << exact(cmp.twfk(w));
    out << '\n';
  }
}

StepRecord read_step_record(RestartUnit& unit) {
  StepRecord record;
  if (!next_record(unit) || !trim(unit.record).starts_with("step ")) {
    fail("the step record (a line \"step dt=... it=...\") should follow the well record at line " +
         std::to_string(unit.record_number) + ".");
  }
  const LineItems step{unit, "the step record", items(unit, "the step record", "step")};
  record.dt = step.real("dt");
  record.it = step.whole("it");
  if (!(record.dt >= 0.0) || record.it < 0) {
    fail("line " + std::to_string(unit.record_number) +
         " (the step record): dt and it must not be negative.");
  }
  const bool compositional = flow_model() == FlowModel::compositional;
  while (next_record(unit) && !is_blank(unit.record)) {
    const std::string what = "a current well of the step record";
    const LineItems line{unit, what, items(unit, what)};
    CarriedWell well;
    well.number = line.whole("well");
    well.type = line.text("type");
    well.mode = line.text("mode");
    well.target = line.real("target");
    well.end = line.real("end");
    well.pwf = line.real("pwf");
    if (compositional) well.twf = line.real("twf");
    if (well.number < 1 || well.number > sha_variables.nwells) {
      fail("line " + std::to_string(unit.record_number) + " names well " +
           std::to_string(well.number) + ", which the case does not have.");
    }
    if (well.type != "PRODUCER" && well.type != "INJECTOR") {
      fail("line " + std::to_string(unit.record_number) + ": type=\"" + excerpt(well.type) +
           "\" is neither PRODUCER nor INJECTOR.");
    }
    record.wells.push_back(well);
  }
  return record;
}

}  // namespace fimres
