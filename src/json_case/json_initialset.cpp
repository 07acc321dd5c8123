// Section "initialset" of the JSON case file: the run switches, the start of
// the run clock and the start banner, the phase names and the names of the
// reservoir and well results.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/run_clock.hpp"
#include "core/sha_variables.hpp"
#include "core/version.hpp"
#include "json_case/case_words.hpp"
#include "json_case/initialset_shared.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/sections.hpp"
#include "output/json/json_variables.hpp"

namespace fimres {

namespace {

constexpr std::size_t switch_width = 20;       // run switches, and list elements as read
constexpr std::size_t phase_name_width = 14;   // ph_name
constexpr std::size_t result_name_width = 10;  // voutres, voutwell, all_out_res, all_out_well

// Reads one run switch into its 20-character field; a missing one is
// reported and leaves the field blank. A present one is judged by its table
// (DECISIONS 45): a word no branch of the run takes is refused (a restart
// that is neither "YES" nor "NOT" would start from neither the restart file
// nor the initial conditions), and a word the switch gives the meaning of
// any other word ("NO" for the console switch) is taken with a warning.
void read_switch(JsonDocument& json, std::string_view key, std::string_view missing,
                 std::string& field, int& err, const CaseWords& words) {
  std::string value;
  const std::string path = "initialset." + std::string(key);
  const bool found = json.get(path, value);
  if (!found) report_absent(json, path, missing, err);
  field = fixed_text(value, switch_width);
  if (found) check_case_word(words, path, value, err);
}

// Reads a list of texts; a missing list is reported and counts as empty.
std::vector<std::string> read_names(JsonDocument& json, std::string_view key,
                                    std::string_view missing, int& err) {
  std::vector<std::string> names;
  const std::string path = "initialset." + std::string(key);
  if (!json.get(path, names)) {
    report_absent(json, path, missing, err);
    names.clear();
  }
  // Cut by characters: a name is UTF-8 text, and a cut inside a character
  // would leave bytes that are no text (the JSON results could not hold it).
  for (auto& name : names) name = fixed_characters(name, switch_width);
  return names;
}

// The phases are named as the case writes them (DECISIONS 45); every model
// numbers them by their place: the three fluid phases oil, gas and water,
// then the rock, the one phase that does not flow.
void check_phase_counts(const std::vector<std::string>& fluid,
                        const std::vector<std::string>& no_fluid, bool found_fluid, int& err) {
  if (found_fluid && fluid.size() != 3) {
    report_fault("initialset.fluid_phases lists " + std::to_string(fluid.size()) +
                     " phases: the fluid phases are three, oil, gas and water in this order "
                     "(named as the case likes: \"OIL\", \"GAS\", \"WAT\")",
                 err);
  }
  if (no_fluid.size() > 1) {
    report_fault("initialset.no_fluid_phases lists " + std::to_string(no_fluid.size()) +
                     " phases: the rock is the one non-fluid phase",
                 err);
  }
  for (const auto& [key, names] :
       {std::pair{"fluid_phases", &fluid}, {"no_fluid_phases", &no_fluid}}) {
    for (std::size_t p = 0; p < names->size(); ++p) {
      if (!is_blank((*names)[p])) continue;
      report_fault("initialset." + std::string(key) + "(" + std::to_string(p + 1) +
                       ") is blank: a phase needs a name",
                   err);
    }
  }
}

// Every result file and column of a phase carries its name, cut to 14
// characters, and every model takes the fluid phases by position: two
// phases of one name would write into one file, and a fluid phase named with
// another position's word would file its results as that phase. Each fault
// is one line naming the positions.
void check_phase_names(const std::vector<std::string>& fluid,
                       const std::vector<std::string>& no_fluid, int& err) {
  struct Given {
    std::string where;    // initialset.fluid_phases(2)
    std::string written;  // as read (20 characters), trailing blanks dropped
    std::string name;     // as kept: the first 14 characters (not bytes)
  };
  std::vector<Given> phases;
  for (const auto& [key, names] :
       {std::pair{"fluid_phases", &fluid}, {"no_fluid_phases", &no_fluid}}) {
    for (std::size_t p = 0; p < names->size(); ++p) {
      const std::string& text = (*names)[p];
      phases.push_back({"initialset." + std::string(key) + "(" + std::to_string(p + 1) + ")",
                        std::string(trim_right(text)),
                        std::string(trim_right(fixed_characters(text, phase_name_width)))});
    }
  }
  auto shown = [](const Given& phase) {
    return phase.where + " \"" + excerpt(phase.written) + "\"";
  };
  for (std::size_t j = 0; j < phases.size(); ++j) {
    if (phases[j].name.empty()) continue;  // a blank name is reported as such
    for (std::size_t i = 0; i < j; ++i) {
      if (phases[i].name != phases[j].name) continue;
      report_fault(shown(phases[i]) + " and " + shown(phases[j]) +
                       " name two phases alike: phase names must differ in their first " +
                       std::to_string(phase_name_width) +
                       " characters, which name the phases' result files and columns",
                   err);
      break;
    }
  }
  const std::size_t fluid_positions = std::min(fluid.size(), fluid_phase_roles.size());
  for (std::size_t p = 0; p < fluid_positions; ++p) {
    const int word = fluid_phase_word(phases[p].name);
    if (word == 0 || word == static_cast<int>(p) + 1) continue;
    report_fault(shown(phases[p]) + " names the " + std::string(fluid_phase_roles[p]) +
                     " phase with the word of the " + std::string(fluid_phase_roles[word - 1]) +
                     " phase: the fluid phases are oil, gas and water in this order, whatever "
                     "their names",
                 err);
  }
}

void read_phases(JsonDocument& json, int& err) {
  auto& cmp = cmp_variables;
  std::vector<std::string> given;
  const bool found_fluid = json.get("initialset.fluid_phases", given);
  const auto fluid = read_names(json, "fluid_phases",
                                "Phases Names Object not found (initialset.fluid_phases)", err);
  const auto no_fluid = read_names(
      json, "no_fluid_phases", "Phases Names Object not found (initialset.no_fluid_phases)", err);
  check_phase_counts(fluid, no_fluid, found_fluid, err);
  check_phase_names(fluid, no_fluid, err);
  cmp.numfluidphases = static_cast<int>(fluid.size());
  cmp.numnofluidphases = static_cast<int>(no_fluid.size());
  cmp.n_phases = cmp.numfluidphases + cmp.numnofluidphases;
  cmp.ph_name.allocate(cmp.n_phases);
  for (int p = 1; p <= cmp.n_phases; ++p) {
    const bool is_fluid = p <= cmp.numfluidphases;
    const int entry = is_fluid ? p : p - cmp.numfluidphases;
    const std::string& written = is_fluid ? fluid[p - 1] : no_fluid[entry - 1];
    cmp.ph_name(p) = fixed_characters(written, phase_name_width);
    check_file_name_part(
        "Phase name",
        std::string(is_fluid ? "initialset.fluid_phases(" : "initialset.no_fluid_phases(") +
            std::to_string(entry) + ")",
        cmp.ph_name(p), err);
  }
}

// Fills one result-name list of the shared state and its copy in the JSON
// results module, both sized from the case.
void read_result_names(JsonDocument& json, std::string_view key, std::string_view missing,
                       int& count, Array<std::string, 1>& names, int& total,
                       Array<std::string, 1>& all_names, const CaseWords& known, int& err) {
  const auto list = read_names(json, key, missing, err);
  count = static_cast<int>(list.size());
  total = count;
  names.allocate(count);
  all_names.allocate(count);
  for (int i = 1; i <= count; ++i) {
    names(i) = fixed_characters(list[i - 1], result_name_width);
    all_names(i) = names(i);
    const std::string where = "initialset." + std::string(key) + "(" + std::to_string(i) + ")";
    check_file_name_part("Result name", where, names(i), err);
    check_case_word(known, where, list[i - 1], err);
  }
}

}  // namespace

void json_initialset(JsonDocument& json, int& err) {
  auto& sha = sha_variables;
  auto& out = json_variables;

  // "BASECASE" and "HISTORYMATCHING" choose their modes, "SINGLE" (or any
  // other word, with a warning) a single run.
  read_switch(json, "flowmodel", "flowmodel Object not found", sha.flowmodel, err,
              case_words::flowmodel);
  read_switch(json, "simulation", "simulation Object not found", sha.simulation, err,
              case_words::simulation);
  read_switch(json, "consoleprint", "CONSOLEPRINT Object not found", sha.consoleprint, err,
              case_words::consoleprint);

  // The clock starts whatever the console switch says; the banner follows it.
  start_clock();
  if (keyword_is(sha.consoleprint, "YES")) {
    print_start_banner();
    ff::print_list({"        Reading:    - Reservoir Simulator Settings"});
    ff::print_list({""});
  }

  read_switch(json, "workunits", "WORKUNITS Object not found", sha.workunits, err,
              case_words::workunits);
  read_switch(json, "restart", "RESTART Object not found", sha.restart, err, case_words::restart);
  read_switch(json, "matprint", "MATPRINT Object not found", sha.matprint, err,
              case_words::matprint);

  read_phases(json, err);

  read_result_names(json, "outres", "Reservoir Output variables \"OUTRES\" Object not found",
                    sha.noutr, sha.voutres, out.total_out_res, out.all_out_res, reservoir_results(),
                    err);
  read_result_names(json, "outwell", "Well Output Variables \"OUTWELL\" Object not found",
                    sha.noutw, sha.voutwell, out.total_out_well, out.all_out_well, well_results(),
                    err);
}

}  // namespace fimres
