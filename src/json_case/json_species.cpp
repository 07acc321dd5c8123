// Section "species" of the JSON case file: the frame of the species model
// (count, names, reference phases, phase conditions), how each species is
// solved and tested, and its report keys. The properties and the transfer
// models have readers of their own (json_species_properties.cpp,
// json_species_transfer.cpp).
#include "json_case/json_species.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "core/sha_variables.hpp"
#include "json_case/case_words.hpp"
#include "json_case/initialset_shared.hpp"
#include "json_case/json_read.hpp"
#include "json_case/sections.hpp"
#include "json_case/spc_json_modifiers.hpp"
#include "output/json/json_variables.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

namespace species_input {

std::string name_of(int species) {
  const auto& names = spc_variables.x_spc_name;
  if (!names.allocated() || species < 1 || species > names.size(1)) return "";
  return std::string(trim_right(names(species)));
}

void banner(int blanks, std::string_view title) {
  if (!keyword_is(sha_variables.consoleprint, "YES")) return;
  ff::print_list({std::string(static_cast<std::size_t>(blanks), ' ') + "- " + std::string(title)});
  ff::print_list({""});
}

bool read_real(JsonDocument& json, const std::string& path, std::string_view missing, double& value,
               const ValueRange& range, int& err) {
  if (!json.get(path, value)) {
    report_absent(json, path, missing, err);
    return false;
  }
  return check_range(path, value, range, err);
}

bool read_integer(JsonDocument& json, const std::string& path, std::string_view missing, int& value,
                  int& err) {
  if (json.get(path, value)) return true;
  report_absent(json, path, missing, err);
  return false;
}

bool read_list(JsonDocument& json, const std::string& path, std::string_view missing,
               Array<double, 1>& values, const ValueRange& range, int& err) {
  if (!json.get(path, values)) {
    report_absent(json, path, missing, err);
    return false;
  }
  return check_list_range(path, values, range, err);
}

bool check_rising(const std::string& path, const Array<double, 1>& values, int& err) {
  for (int m = 2; m <= length(values); ++m) {
    if (values(m) > values(m - 1)) continue;
    report_fault(path + "(" + std::to_string(m) + ") is " + case_number_text(values(m)) +
                     ": the values must rise strictly",
                 err);
    return false;
  }
  return true;
}

bool check_length(const std::string& path, const Array<double, 1>& values, int expected,
                  const std::string& reference, int& err) {
  if (length(values) == expected) return true;
  report_fault(path + " holds " + std::to_string(length(values)) + " values: it must hold " +
                   std::to_string(expected) + ", as many as " + reference,
               err);
  return false;
}

bool check_phase(const std::string& path, int phase, int& err) {
  if (phase >= 1 && phase <= cmp_variables.n_phases) return true;
  report_fault(path + " is " + std::to_string(phase) + ": it must be a phase number from 1 to " +
                   std::to_string(cmp_variables.n_phases),
               err);
  return false;
}

std::optional<bool> entry_found(JsonDocument& json, const std::string& path, int& err) {
  if (json.failed()) {
    json.print_error();
    err = 1;
    return std::nullopt;
  }
  if (json.exists(path)) return true;
  if (json.absent(path)) return false;
  err = 1;  // the path passes through a value of the wrong type: reported by the lookup
  return std::nullopt;
}

}  // namespace species_input

namespace {

using species_input::banner;

constexpr std::size_t name_width = 14;  // species and phase names, condition words
constexpr std::size_t key_width = 10;   // report keys
constexpr std::size_t kind_width = 20;  // tolerance kinds

std::string number(int i) {
  return std::to_string(i);
}

// The phases of initialset, as the case names them: the words a reference
// phase may take (views of the names in cmp_variables).
CaseWords phase_names() {
  const auto& cmp = cmp_variables;
  CaseWords words{{}, name_width, {}};
  for (int p = 1; cmp.ph_name.allocated() && p <= cmp.n_phases; ++p) {
    words.words.push_back(trim_right(cmp.ph_name(p)));
  }
  return words;
}

// Appends names to a run-wide result-name list, which grows to hold them.
void append_names(Array<std::string, 1>& all, int& total, const std::vector<std::string>& add) {
  if (add.empty()) return;
  Array<std::string, 1> grown(total + static_cast<int>(add.size()));
  for (int m = 1; m <= total; ++m) grown(m) = all(m);
  for (const std::string& name : add) grown(++total) = name;
  all = std::move(grown);
}

// Names that become parts of result file names name one file in the
// results folder (as the phase names do). Returns whether the name passes.
bool name_names_one_file(std::string_view what, const std::string& path, std::string_view name,
                         int& err) {
  const int before = err;
  err = 0;
  check_file_name_part(what, path, name, err);
  const bool passes = err == 0;
  err = std::max(err, before);
  return passes;
}

// The species names: the first n_spc of the list, 14 characters each.
void read_names(JsonDocument& json, int& err) {
  auto& spc = spc_variables;
  const int nsp = numerical_control.n_spc;
  std::vector<std::string> names;
  const bool found = json.get("species.config.names", names);
  spc.x_spc_name.allocate(nsp);
  if (!found) {
    report_absent(json, "species.config.names", "Type of Species not found", err);
    return;
  }
  // A name beyond numspe would be dropped without a word.
  if (names.size() > static_cast<std::size_t>(nsp)) {
    report_fault("species.config.names holds " + std::to_string(names.size()) +
                     " names: species.config.numspe is " + number(nsp),
                 err);
  }
  for (int i = 1; i <= nsp; ++i) {
    if (static_cast<std::size_t>(i) > names.size()) {
      report_fault("Specie " + number(i) + " has no name: species.config.names holds " +
                       std::to_string(names.size()) + " of the " + number(nsp) + " species",
                   err);
      break;
    }
    spc.x_spc_name(i) = fixed_characters(names[std::size_t(i - 1)], name_width);
    name_names_one_file("Species name", "species.config.names(" + number(i) + ")",
                        spc.x_spc_name(i), err);
  }
}

// The reference phase of each species, by phase name; one that names no
// phase would leave the species without a phase to refer to.
void read_reference_phases(JsonDocument& json, int& err) {
  auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  const int nsp = numerical_control.n_spc;
  std::vector<std::string> phases;
  const bool found = json.get("species.config.ref_phase", phases);
  spc.ref_phase.allocate(nsp);
  if (!found) {
    report_absent(json, "species.config.ref_phase", "Species Phase of Reference not found", err);
    return;
  }
  if (phases.size() < static_cast<std::size_t>(nsp)) {
    report_fault("A Phase of reference for one or more species is missing", err);
  } else if (phases.size() > static_cast<std::size_t>(nsp)) {
    report_fault("species.config.ref_phase holds " + std::to_string(phases.size()) +
                     " phases: species.config.numspe is " + number(nsp),
                 err);
  }
  for (int i = 1; i <= nsp && static_cast<std::size_t>(i) <= phases.size(); ++i) {
    const std::string given = fixed_characters(phases[std::size_t(i - 1)], name_width);
    for (int p = 1; p <= cmp.n_phases; ++p) {
      if (cmp.ph_name.allocated() && fixed_characters(cmp.ph_name(p), name_width) == given) {
        spc.ref_phase(i) = p;
      }
    }
    if (spc.ref_phase(i) == 0) {
      report_fault("Specie " + number(i) + ": " +
                       word_refusal(phase_names(), "species.config.ref_phase(" + number(i) + ")",
                                    given, /*quoted=*/true) +
                       " (the phases of initialset.fluid_phases and no_fluid_phases)",
                   err);
    }
  }
}

// One row of words per species, one word per phase: "EQ" 2, "NEQ" 1,
// "NONE" or "0.0" 0 (the species is not in that phase); any other word 0 as
// well, with a warning.
void read_conditions(JsonDocument& json, int& err) {
  auto& spc = spc_variables;
  const int nsp = numerical_control.n_spc;
  const int nph = cmp_variables.n_phases;
  spc.spc_condition.allocate(nsp, nph);
  if (json.absent("species.config.phases")) {
    report_fault("Species-Phases Conditions (Interactions) table not found (species.config.phases)",
                 err);
    return;
  }
  const int rows = json.list_count("species.config.phases");
  if (rows > nsp) {
    report_fault("species.config.phases holds " + std::to_string(rows) +
                     " rows: species.config.numspe is " + number(nsp),
                 err);
  }
  for (int i = 1; i <= nsp; ++i) {
    const std::string path = "species.config.phases(" + number(i) + ")";
    std::vector<std::string> words;
    if (!json.get(path, words)) {
      report_absent(json, path,
                    "There is a Row missing in species-phases Conditions (Interactions)", err);
      continue;
    }
    if (words.size() != static_cast<std::size_t>(nph)) {
      report_fault("Specie " + number(i) + ": " + path + " holds " + std::to_string(words.size()) +
                       " conditions: it must give one per phase (" + std::to_string(nph) +
                       ", initialset.fluid_phases and no_fluid_phases)",
                   err);
    }
    for (int j = 1; j <= nph && static_cast<std::size_t>(j) <= words.size(); ++j) {
      const std::string& given = words[std::size_t(j - 1)];
      const CaseWords& conditions = case_words::species_condition;
      check_case_word(conditions, path + "(" + number(j) + ")", given, err);
      const std::string_view word = listed_word(conditions, given);
      if (word == "EQ") {
        spc.spc_condition(i, j) = 2;
      } else if (word == "NEQ") {
        spc.spc_condition(i, j) = 1;
      }
    }
  }
}

// The report keys a species may list: a prefix and a phase name
// ("XWAT", "QOILAC"); the reservoir keys over every phase, the rock
// included, the well keys over the fluid phases.
std::vector<std::string> allowed_keys(bool well) {
  const auto& cmp = cmp_variables;
  const int phases = well ? cmp.numfluidphases : cmp.n_phases;
  std::vector<std::string> keys;
  for (int p = 1; p <= phases && cmp.ph_name.allocated(); ++p) {
    const std::string ph(trim_right(cmp.ph_name(p)));
    if (well) {
      for (const char* prefix : {"Q", "PPM"}) {
        keys.push_back(prefix + ph);
        keys.push_back(prefix + ph + "AC");
      }
    } else {
      keys.push_back("X" + ph);
      keys.push_back("MF" + ph);
    }
  }
  return keys;
}

// Reads one list of report keys: "species.output.<i>.<member>". A key that
// names no report ("x", "QWAT_AC") gives no result: it is taken so, with a
// warning.
bool read_keys(JsonDocument& json, const std::string& path, const std::string& missing,
               std::vector<std::string>& keys, int& err) {
  if (!json.get(path, keys)) {
    report_absent(json, path, missing, err);
    keys.clear();
    return false;
  }
  const std::vector<std::string> allowed = allowed_keys(path.ends_with(".well"));
  CaseWords known{{}, key_width, case_words::no_result};
  for (const std::string& key : allowed) known.words.push_back(key);
  for (std::size_t m = 0; m < keys.size(); ++m) {
    const std::string written = keys[m];
    keys[m] = fixed_text(fixed_text(keys[m], name_width), key_width);
    const std::string element = path + "(" + std::to_string(m + 1) + ")";
    if (!name_names_one_file("Report key", element, keys[m], err)) continue;
    if (!allowed.empty()) check_case_word(known, element, keys[m], err);
  }
  return true;
}

}  // namespace

void spc_json(JsonDocument& json, int& err) {
  spc_variables.active_spc = 1;
  banner(20, "Species Reading");

  struct SubObject {
    const char* member;
    void (*reader)(JsonDocument&, int&);
    const char* missing;
  };
  const SubObject parts[] = {
      {"config", spc_json_config, "Species Config Object not found"},
      {"properties", spc_json_properties, "Species Properties Object not found"},
      {"output", spc_json_output, "Species output Object not found"},
      {"transfer", spc_json_transfer, "Species Transfer Object not found"},
      {"modifiers", spc_json_modifiers, "Species Modifiers Object not found"},
      {"numcont", spc_json_numcont, "Species Numerical Control Object not found"},
      {"wellcons", spc_json_wellcons, "Species Well Constraints Object not found"},
  };
  for (const SubObject& part : parts) {
    const std::string path = "species." + std::string(part.member);
    if (json.has_object(path)) {
      part.reader(json, err);
    } else {
      report_absent(json, path, part.missing, err);
    }
  }
}

// The later readers size their arrays from n_spc and read only what this
// reader allocated: every array is created with n_spc entries even when its
// list is missing (the fault is reported), so no reader meets an absent one.
void spc_json_config(JsonDocument& json, int& err) {
  banner(20, "Species Config");
  auto& nc = numerical_control;
  int nsp = 0;
  if (!json.get("species.config.numspe", nsp)) {
    report_absent(json, "species.config.numspe", "Number of Species not found", err);
  } else if (nsp < 0) {
    report_fault("species.config.numspe is " + number(nsp) + ": it must not be negative", err);
    nsp = 0;
  }
  // Every species array is sized by the count: a count beyond the species
  // the case lists would size them by a number nothing backs (a thousand
  // million species of one name), so it is compared with the lists first
  // and taken as the longest of them (the names, reference phases and
  // condition rows; a shorter one is reported where it is read).
  // (The lists are only counted here, 0 for none; their faults are reported
  // where they are read.)
  const auto listed = [&json](const std::string& path) {
    const auto* list = json.find(path);
    return list != nullptr && list->is_array() ? static_cast<int>(list->size()) : 0;
  };
  const std::string names = "species.config.names";
  const int longest = std::max(
      {listed(names), listed("species.config.ref_phase"), listed("species.config.phases")});
  if (nsp > longest) {
    const auto* name_list = json.find(names);
    if (name_list != nullptr && name_list->is_array()) {
      report_fault("species.config.numspe is " + number(nsp) + ", but " + names + " lists " +
                       number(listed(names)) + ": numspe counts the species named",
                   err);
    }
    nsp = longest;
  }
  nc.n_spc = nsp;
  read_names(json, err);
  read_reference_phases(json, err);
  read_conditions(json, err);
}

void spc_json_numcont(JsonDocument& json, int& err) {
  banner(20, "Species Numerical Control");
  auto& nc = numerical_control;
  const int nsp = nc.n_spc;
  nc.tolimportance.allocate(nsp);
  nc.tolerancebyspecie.allocate(nsp);
  nc.sequentialspecie.allocate(nsp);
  nc.seqjacobians.allocate(nsp);

  for (int i = 1; i <= nsp; ++i) {
    const std::string path = "species.numcont." + number(i);
    const std::optional<bool> exists = species_input::entry_found(json, path, err);
    if (!exists) continue;
    const bool found = *exists;
    if (!found) continue;  // coupled, without a tolerance of its own

    // "YES" alone makes the species sequential; "NOT", or any other word
    // with a warning ("yes" among them), leaves it with the flow equations.
    std::string sequential;
    if (json.get(path + ".sequential", sequential) &&
        check_case_word(case_words::sequential, path + ".sequential", sequential, err) &&
        listed_word(case_words::sequential, sequential) == "YES") {
      nc.sequentialspecie(i) = 1;
    }

    std::string kind;
    if (!json.get(path + ".type", kind)) {
      if (json.absent(path + ".type")) {
        ff::print_list({"Tolerance Type for specie ", i, " not found (" + path + ".type)"});
      }
      err = 1;
    } else {
      kind = fixed_text(kind, kind_width);
      const int itmin = sha_variables.itmin;
      if (keyword_is(kind, "STOL") && itmin <= 2) {
        report_fault("STOL Minimum Iterations are lesser than 3 for Specie " + number(i) + ".",
                     err);
      } else if ((keyword_is(kind, "RELTOL") || keyword_is(kind, "IUTOL")) && itmin <= 1) {
        report_fault(
            "RELTOL or IUTOL Minimum Iterations are lesser than 2 for Specie " + number(i) + ".",
            err);
      }
      // A kind without a measure would leave the species untestable.
      if (measure_of_kind(kind) == nullptr) {
        report_fault("Specie " + number(i) + ": " + path + ".type \"" +
                         std::string(trim_right(kind)) +
                         "\" is not a tolerance kind (ABSTOL, DXTOL, INFTOL, IUTOL, RELTOL, "
                         "RXTOL, STOL)",
                     err);
      }
    }

    double value = 0.0;
    if (!json.get(path + ".value", value)) {
      if (json.absent(path + ".value")) {
        ff::print_list({"Tolerance value for specie ", i, " not found (" + path + ".value)"});
      }
      err = 1;
    } else {
      check_range(path + ".value", value, value_range::finite, err);
    }

    nc.tolimportance(i) = 1;
    Tolvariable& tol = nc.tolerancebyspecie(i);
    tol.kind = kind;
    tol.value = value;
    tol.measure = measure_of_kind(kind);
  }
}

void spc_json_output(JsonDocument& json, int& err) {
  auto& spc = spc_variables;
  auto& out = json_variables;
  const int nsp = numerical_control.n_spc;
  const int nph = cmp_variables.n_phases;
  const int nfp = cmp_variables.numfluidphases;

  std::vector<std::vector<std::string>> reservoir(static_cast<std::size_t>(nsp));
  std::vector<std::vector<std::string>> well(static_cast<std::size_t>(nsp));
  for (int i = 1; i <= nsp; ++i) {
    const std::string path = "species.output." + number(i);
    const std::optional<bool> exists = species_input::entry_found(json, path, err);
    if (!exists) continue;
    const bool found = *exists;
    if (!found) {
      report_fault("Specie " + number(i) + " Output not found (" + path + ")", err);
      continue;
    }
    read_keys(json, path + ".reservoir", "Specie " + number(i) + " Reservoir Output not found",
              reservoir[std::size_t(i - 1)], err);
    read_keys(json, path + ".well", "Specie " + number(i) + " Well Output not found",
              well[std::size_t(i - 1)], err);
  }

  // The key tables hold every key the case lists.
  std::size_t res_rows = static_cast<std::size_t>(std::max(0, 2 * nph));
  std::size_t well_rows = static_cast<std::size_t>(std::max(0, 4 * nfp));
  for (int i = 0; i < nsp; ++i) {
    res_rows = std::max(res_rows, reservoir[std::size_t(i)].size());
    well_rows = std::max(well_rows, well[std::size_t(i)].size());
  }
  spc.spcnoutr.allocate(nsp);
  spc.spcnoutw.allocate(nsp);
  spc.spcoutres.allocate(static_cast<int>(res_rows), nsp);
  spc.spcoutwell.allocate(static_cast<int>(well_rows), nsp);
  spc.spcoutres.fill(std::string(key_width, ' '));
  spc.spcoutwell.fill(std::string(key_width, ' '));

  for (int i = 1; i <= nsp; ++i) {
    const auto& res = reservoir[std::size_t(i - 1)];
    const auto& wel = well[std::size_t(i - 1)];
    spc.spcnoutr(i) = static_cast<int>(res.size());
    spc.spcnoutw(i) = static_cast<int>(wel.size());
    for (std::size_t m = 0; m < res.size(); ++m) spc.spcoutres(static_cast<int>(m) + 1, i) = res[m];
    for (std::size_t m = 0; m < wel.size(); ++m)
      spc.spcoutwell(static_cast<int>(m) + 1, i) = wel[m];
    append_names(out.all_out_res, out.total_out_res, res);
    append_names(out.all_out_well, out.total_out_well, wel);
  }
}

}  // namespace fimres
