#include "json_case/json_read.hpp"

#include "addons/com_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/sections.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

constexpr const char* case_file = "Data/Input/Solver.json";

// An optional section: a found one is read (after any pending document error
// is reported); an absent one is left to the caller and prints nothing, and a
// pending error stays for the next check. Returns whether it was found.
bool optional_call(JsonDocument& json, std::string_view key, SectionReader reader, int& err) {
  const bool found = json.exists(key);
  if (!found) return false;
  if (json.failed()) {
    json.print_error();
    err = 1;
  } else {
    reader(json, err);
  }
  return true;
}

// A required section: lookup, then the dispatch rule. Returns whether the
// section was there.
bool required_call(JsonDocument& json, std::string_view key, SectionReader reader, int& err) {
  const bool found = json.exists(key);
  generic_call(json, key, reader, found, err);
  return found;
}

// A required section whose values are sized or placed by the grid: without
// a grid (the reservoir section missing, or its sizes refused; reported
// already) it is not read, since it would be read against a grid of no
// blocks and no flow units and every line it printed would only follow from
// that fault. A missing section is still reported.
void grid_section_call(JsonDocument& json, std::string_view key, SectionReader reader,
                       bool grid_read, int& err) {
  if (grid_read || json.failed() || json.absent(key)) {
    required_call(json, key, reader, err);
    return;
  }
  err = 1;
}

}  // namespace

void generic_call(JsonDocument& json, std::string_view keyword, SectionReader reader, bool found,
                  int& err) {
  if (json.failed()) {
    // Printing the document's error also clears it, so later lookups work.
    json.print_error();
    err = 1;
  } else if (found) {
    reader(json, err);
  } else {
    ff::print_list({std::string(trim_right(keyword)) + " keyword not found"});
    err = 1;
  }
}

void json_read() {
  int err = 0;
  {
    JsonDocument json;
    json.load_file(case_file);
    // A file that cannot be opened or parsed is reported once and read no
    // further: the sections a partial document still holds would be read
    // without those the fault cut off, and every line they added would only
    // follow from the fault.
    if (json.failed()) {
      json.print_error();
      stop_run(exit_case_error, "");
    }
    // Keys given twice are reported and the case read no further: which copy
    // was meant is unknown, and reading either would add lines that only
    // follow from the fault (a key of the other copy reported missing).
    if (!json.load_faults().empty()) {
      for (const std::string& line : json.load_faults()) ff::print_list({line});
      stop_run(exit_case_error, "");
    }

    // "initialset" first: it sets flowmodel, simulation, consoleprint and
    // workunits, which later sections read. "reservoir" next: it sets the
    // unit factors and the number of flow units that later sections use.
    required_call(json, "initialset", json_initialset, err);
    const auto& sha = sha_variables;
    const bool grid_read =
        required_call(json, "reservoir", json_reservoir, err) && sha.nx * sha.ny * sha.nz > 0;
    grid_section_call(json, "pvtmodel", json_pvtmodel, grid_read, err);
    grid_section_call(json, "rockfluid", json_rockfluid_section, grid_read, err);

    htm_variables.active_thermal = 0;
    if (!optional_call(json, "thermal", json_heat_transport, err)) {
      sha_variables.model_form = fixed_text("IST", 20);
    }

    grid_section_call(json, "initcond", json_initcond, grid_read, err);
    required_call(json, "numcont", json_numcont, err);
    grid_section_call(json, "wellcons", json_wellcons, grid_read, err);
    if (keyword_is(sha_variables.simulation, "BASECASE")) {
      required_call(json, "wellconsbase", json_wellcons_base_case, err);
    }

    com_variables.active_com = 0;
    optional_call(json, "com", json_com, err);

    spc_variables.active_spc = 0;
    optional_call(json, "species", spc_json, err);

    // An error still pending after the last section (a value of the wrong
    // kind read by the last reader, or one met at an absent optional section)
    // is a fault of the case like any other: report it instead of losing it.
    if (json.failed()) {
      json.print_error();
      err = 1;
    }
    // Values of the wrong type, reported where the readers met them.
    if (json.fault_count() > 0) err = 1;
  }

  if (err != 0) stop_run(exit_case_error, "");
}

}  // namespace fimres
