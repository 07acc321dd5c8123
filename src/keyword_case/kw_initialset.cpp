// Section INITIALSET of the keyword case file: the run switches, the start of
// the run clock and the start banner, and the lists of reservoir and well
// result names. The phases, which the format does not name, are the three
// fluid phases and the rock.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/initialset_shared.hpp"
#include "keyword_case/keyword_reading.hpp"
#include "output/json/json_variables.hpp"

namespace fimres::keyword {

namespace {

constexpr std::size_t phase_name_width = 14;   // ph_name
constexpr std::size_t result_name_width = 10;  // voutres, voutwell, all_out_res, all_out_well
constexpr std::size_t list_label_width = 10;   // columns 1 to 10 of a list record
constexpr std::size_t list_width = 2000;       // columns 11 to 2010

void print_heading() {
  ff::print_list({"        Reading:    - Reservoir Simulator Settings"});
  ff::print_list({""});
}

// One run switch: a label and a text of 20, judged by its table.
void read_switch(Reading& reading, std::string& field, std::string_view key, std::string_view label,
                 const CaseWords& words) {
  const int line = read_labelled_text(reading, field, switch_width, std::string(key), label);
  check_word(reading, line, key, field, words);
}

// The phases every model numbers: oil, gas, water, and the rock.
void set_phases() {
  auto& cmp = cmp_variables;
  cmp.numfluidphases = static_cast<int>(fluid_phase_names.size());
  cmp.numnofluidphases = 1;
  cmp.n_phases = cmp.numfluidphases + cmp.numnofluidphases;
  cmp.ph_name.allocate(cmp.n_phases);
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    cmp.ph_name(p) = fixed_text(fluid_phase_names[p - 1], phase_name_width);
  }
  cmp.ph_name(cmp.n_phases) = fixed_text(rock_phase_name, phase_name_width);
}

// One result-name list, read by column, into the shared state and its copy in
// the JSON results module, both sized from the list.
void read_result_list(Reading& reading, std::string_view key, int& count,
                      Array<std::string, 1>& names, int& total, Array<std::string, 1>& all_names,
                      const CaseWords& known) {
  std::string line;
  int number = 0;
  if (!reading.file.next_line(line, number)) {
    throw ReadError(reading.file.file_name() + " ends after line " +
                    std::to_string(reading.file.line_count()) + " where the " + std::string(key) +
                    " list is expected");
  }
  check_label(reading, number, line.substr(0, std::min(line.size(), list_label_width)), key,
              "the " + std::string(key) + " list");
  const std::string list =
      line.size() > list_label_width ? line.substr(list_label_width, list_width) : std::string();
  const std::vector<std::string> split = split_name_list(list);

  count = static_cast<int>(split.size());
  total = count;
  names.allocate(count);
  all_names.allocate(count);
  for (int n = 1; n <= count; ++n) {
    names(n) = split[n - 1];
    all_names(n) = names(n);
    const std::string where = std::string(key) + " name " + std::to_string(n);
    if (is_blank(names(n))) {
      fault(reading, number,
            where + " is empty: the " + std::string(key) +
                " list (from column 11) holds names separated by commas");
      continue;
    }
    int err = 0;
    check_file_name_part("Result name", at_line(reading, number) + ", " + where, names(n), err);
    if (err != 0) reading.err = 1;
    check_word(reading, number, where, names(n), known);
  }
}

}  // namespace

std::vector<std::string> split_name_list(std::string_view list) {
  std::vector<std::string> names;
  std::string_view rest = list;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    // Each piece is read as one list value: leading blanks skipped, a bare
    // name ending at a blank or slash, a quoted one holding blanks.
    std::string name;
    RecordReader piece_reader("", piece);
    piece_reader.try_read({Item::text(name, result_name_width, "a result name")});
    names.push_back(fixed_text(name, result_name_width));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return names;
}

void read_initialset(Reading& reading) {
  auto& sha = sha_variables;
  auto& out = json_variables;

  print_heading();

  // "BASECASE" and "HISTORYMATCHING" choose their modes, "SINGLE" (or any
  // other word, with a warning) a single run. Every later section is read by
  // flowmodel and converted by workunits; a value outside them would reach
  // no reader (or leave every unit factor at 0).
  read_switch(reading, sha.flowmodel, "flowmodel", "FLOWMODEL", case_words::flowmodel);
  read_switch(reading, sha.simulation, "simulation", "SIMULATION", case_words::simulation);
  read_switch(reading, sha.workunits, "workunits", "WORKUNITS", case_words::workunits);
  read_switch(reading, sha.matprint, "matprint", "MATPRINT", case_words::matprint);
  read_switch(reading, sha.consoleprint, "consoleprint", "CONSOLE", case_words::consoleprint);
  read_switch(reading, sha.restart, "restart", "RESTART", case_words::restart);

  // The clock starts and the banner is printed whatever the console switch says.
  start_clock();
  print_start_banner();
  print_heading();

  set_phases();

  read_result_list(reading, "OUTRES", sha.noutr, sha.voutres, out.total_out_res, out.all_out_res,
                   reservoir_results());
  read_result_list(reading, "OUTWELL", sha.noutw, sha.voutwell, out.total_out_well,
                   out.all_out_well, well_results());
}

}  // namespace fimres::keyword
