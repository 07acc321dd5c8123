// Creation of the result files of a run pass with their heads.
//
// Head lines are cells, each a text followed by a tab. The Well files
// (well number n) start with "  TIME" and one cell per value that a report
// writes for the requested well results (the flow model's, then the
// species' or add-ons'); the compositional model's summary of all wells,
// Wells_KVR, takes the cells of well 1, species included, and a last
// "  TYPE". Every head thus names every column of its rows.
// The perforation tables start with "  TIME" and one "PER_<j>" cell per
// perforation of the largest perforation count of the schedule. The
// compositional per-keyword files start with "TIME" and one "Block <b>" cell
// per active block (b in full, active blocks in numbering order), and their
// rows hold the time and one value per block in tab-ended cells of the same
// count.
#include "output/output_files.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/output_steps.hpp"
#include "output/print_data.hpp"
#include "output/report_tables.hpp"
#include "output/step_logs.hpp"
#include "output/vtk/vtk_writer.hpp"

namespace fimres {

namespace {

std::string phase(int j) {
  return std::string(trim_right(cmp_variables.ph_name(j)));
}
std::string component(int i) {
  return std::string(trim_right(cmp_variables.cm_name(i)));
}

void cell(std::ostream& out, std::string_view text) {
  out << text << '\t';
}

// A text file of the set, created with what `write` puts in it.
template <typename Write>
void create_with(const std::string& name, Write write) {
  std::ofstream file = create_result(name);
  write(file);
  close_result(file, name);
}

// Base names of the compositional per-keyword files of one reservoir result
// keyword ("MOLARFRAC" and "MOLES" go to the Output file only).
std::vector<std::string> compositional_field_bases(std::string_view keyword) {
  const int nfp = cmp_variables.numfluidphases;
  for (std::string_view single : {"PRES", "TEMP", "TENTH", "SATPRES", "HEATLOSS", "PERMI", "POR"}) {
    if (keyword_is(keyword, single)) return {std::string(single)};
  }
  for (std::string_view per_phase : {"SAT", "DENS", "MOLW", "VISC", "PHENTH"}) {
    if (keyword_is(keyword, per_phase)) {
      std::vector<std::string> files;
      for (int j = 1; j <= nfp; ++j) files.push_back(std::string(per_phase) + phase(j));
      return files;
    }
  }
  return {};
}

// The Well files of every well number, left open with their head line
// unfinished (none without the flow model's heads). Where the flow model has
// the summary Wells_KVR and there are wells, it comes last, also open: its
// rows hold well 1's cells, so it takes the same heads, the models' included,
// and is finished with "  TYPE" (summary_open is then true). Without wells
// it holds the "  TIME" head alone and is finished here.
std::vector<std::ofstream> start_well_files(const ModelResultFiles& model,
                                            std::vector<std::string>& names, bool& summary_open) {
  const auto& sha = sha_variables;
  std::vector<std::ofstream> files;
  summary_open = false;
  if (!model.well_heads) return files;

  std::vector<std::string> heads;
  for (int n = 1; n <= sha.noutw; ++n) {
    for (std::string& h : model.well_heads(sha.voutwell(n))) heads.push_back(h);
  }
  for (int n = 1; n <= sha.nwells; ++n) {
    names.push_back(result_file("Well_" + std::to_string(n), ".txt"));
    files.push_back(create_result(names.back()));
    cell(files.back(), "  TIME");
    for (const std::string& h : heads) cell(files.back(), h);
  }
  if (model.well_summary) {
    names.push_back(result_file("Wells_KVR", ".txt"));
    files.push_back(create_result(names.back()));
    cell(files.back(), "  TIME");
    if (sha.nwells >= 1) {
      for (const std::string& h : heads) cell(files.back(), h);
      summary_open = true;
    } else {
      files.back() << '\n';
      close_result(files.back(), names.back());
      files.pop_back();
      names.pop_back();
    }
  }
  return files;
}

// The perforation tables of every well number.
void create_perforation_tables() {
  const auto& sha = sha_variables;
  // Perforation numbers are left-aligned in four characters.
  std::string head = "  TIME\t";
  for (int j = 1; j <= perforation_columns(); ++j) {
    std::string number = std::to_string(j);
    number.resize(std::max<std::size_t>(number.size(), 4), ' ');
    head += "PER_" + number + "\t";
  }
  head += '\n';
  for (std::string_view table : {"WellPer_", "WellPSat_"}) {
    for (int n = 1; n <= sha.nwells; ++n) {
      create_with(result_file(std::string(table) + std::to_string(n), ".txt"),
                  [&](std::ofstream& f) { f << head; });
    }
  }
}

}  // namespace

std::vector<std::string> black_oil_well_heads(std::string_view name) {
  // A name the black-oil rows have no value of has no column, so no head.
  if (!black_oil_well_result(name)) return {};
  return {fixed_text(name, 10)};
}

std::vector<std::string> compositional_well_heads(std::string_view keyword) {
  const auto& cmp = cmp_variables;
  const int nfp = cmp.numfluidphases;
  const int nc = cmp.nnoc + 1;
  std::vector<std::string> heads;
  auto per_phase = [&](const std::string& prefix) {
    for (int j = 1; j <= nfp; ++j) heads.push_back(prefix + phase(j));
  };
  auto per_component = [&](const std::string& prefix) {
    for (int i = 1; i <= nc; ++i) heads.push_back(prefix + component(i));
  };
  auto per_phase_component = [&](const std::string& prefix) {
    for (int j = 1; j <= nfp; ++j) {
      for (int i = 1; i <= nc; ++i) heads.push_back(prefix + component(i) + "_" + phase(j));
    }
  };
  if (keyword_is(keyword, "BHFP") || keyword_is(keyword, "BHFT")) {
    heads.push_back(fixed_text(keyword, 10));
  } else if (keyword_is(keyword, "PHSCRATE")) {
    per_phase("RATE_Sc_");
  } else if (keyword_is(keyword, "PHRCRATE")) {
    per_phase("RATE_Rc_");
  } else if (keyword_is(keyword, "PHSCAC")) {
    per_phase("CUM_Sc_");
  } else if (keyword_is(keyword, "PHRCAC")) {
    per_phase("CUM_Rc_");
  } else if (keyword_is(keyword, "CMRATE")) {
    per_component("RATE_");
  } else if (keyword_is(keyword, "CMPHRATE")) {
    per_phase_component("RATE_");
  } else if (keyword_is(keyword, "GLOBALZ")) {
    per_phase_component("Z_");
  } else if (keyword_is(keyword, "CMAC")) {
    per_component("CUM_");
  } else if (keyword_is(keyword, "API")) {
    per_phase("API_");
  } else if (keyword_is(keyword, "VISC")) {
    per_phase("VISC_SC_");
  }
  return heads;
}

int black_oil_field_files(int unit) {
  auto& sha = sha_variables;
  for (int n = 1; n <= sha.noutr; ++n) {
    // A file of another name would stay empty, and could take the name of
    // another result file.
    if (!black_oil_field_result(sha.voutres(n))) continue;
    sha.un = unit;
    create_with(result_file(trim_right(sha.voutres(n)), ".txt"),
                [](std::ofstream& f) { f << blank_record; });
    unit += 1;
  }
  return unit;
}

int compositional_field_files(int unit) {
  auto& sha = sha_variables;
  // Every block number in full; the line ends with a blank, as each row
  // does, so head and rows split into the same fields at the tabs.
  std::string head = "TIME\t";
  for (int b = 1; b <= sha.nb; ++b) head += "Block " + std::to_string(b) + "\t";
  head += blank_record;
  for (int n = 1; n <= sha.noutr; ++n) {
    for (const std::string& base : compositional_field_bases(sha.voutres(n))) {
      sha.un = unit;
      create_with(result_file(base, ".txt"), [&](std::ofstream& f) { f << head; });
      unit += 1;
    }
  }
  return unit;
}

void output_files(const ModelResultFiles& model) {
  auto& sha = sha_variables;
  std::error_code ignored;
  if (result_files_written()) {
    std::filesystem::create_directories("Data/Results", ignored);
    remove_stale_parts();
    remove_stale_vtk_parts();
  }

  sha.unlog = 1001;
  sha.uncon = 1002;
  sha.untol = 1004;

  sha.un = sha.untol;
  create_with(tolerances_log_name(), write_tolerances_opening);
  sha.un = sha.unlog;
  create_with(solver_log_name(), [&](std::ofstream& f) {
    write_solver_opening(f);
    if (model.solver_heads) model.solver_heads(f);
  });
  sha.un = sha.uncon;
  create_with(result_file("Config", ".dat"), write_run_configuration);
  json_writers().config_file();

  std::vector<std::string> well_names;
  bool summary_open = false;
  std::vector<std::ofstream> well_files = start_well_files(model, well_names, summary_open);
  create_perforation_tables();
  create_with(result_file("Output", ".dat"), [](std::ofstream& f) { f << blank_record; });

  int unit = model.field_files ? model.field_files(3001) : 3001;
  if (model.model_files) model.model_files(unit, std::span<std::ofstream>(well_files));
  for (std::size_t w = 0; w < well_files.size(); ++w) {
    // The summary's rows end with the well's type.
    if (summary_open && w + 1 == well_files.size()) cell(well_files[w], "  TYPE");
    well_files[w] << '\n';
    close_result(well_files[w], well_names[w]);
  }

  sha.cimp = 1;
  json_writers().output_file();
  int first_field_unit = 3001;
  model.initial_report(first_field_unit);

  replace_result(progress_file_name(), " 0\n");
}

std::string progress_file_name() {
  return "Data/Results/Percentage" + std::string(trim(sha_variables.simulation_output)) + ".dat";
}

}  // namespace fimres
