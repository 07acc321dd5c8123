#include "driver/output_dispatch.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "addons/foam_results.hpp"
#include "blackoil/bom_steps.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_print.hpp"
#include "compositional/cmp_restart.hpp"
#include "compositional/cmp_time_levels.hpp"
#include "compositional/cmp_vtk_wells.hpp"
#include "core/sha_variables.hpp"
#include "driver/dispatchers.hpp"
#include "driver/driver_variables.hpp"
#include "driver/model_steps.hpp"
#include "driver/restart_reading.hpp"
#include "driver/step_record.hpp"
#include "driver/well_record.hpp"
#include "fluxcorr/cell_diagnostics.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "json_case/initialset_shared.hpp"
#include "linear/block_partition.hpp"
#include "output/eclipse/eclipse_export.hpp"
#include "output/output_files.hpp"
#include "output/output_steps.hpp"
#include "output/print_data.hpp"
#include "output/report_tables.hpp"
#include "output/step_logs.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

bool thermal_on() {
  return htm_variables.active_thermal != 0;
}
bool species_on() {
  return spc_variables.active_spc != 0;
}
bool addons_on() {
  return com_variables.active_com != 0;
}

// No report time left, or the clock has not reached the next one (a time
// that is not a number never has).
bool report_due() {
  const auto& sha = sha_variables;
  if (sha.cimp < 1 || sha.cimp > sha.nimp) return false;
  return sha.time >= sha.timp(sha.cimp);
}

// With the properties spread over the processes, rank 0 takes every block's
// properties at the iterate from its owner before it writes a report. Every
// process calls it at the same points.
void gather_reported_state() {
  if (!partition::spread()) return;
  switch (flow_model()) {
    case FlowModel::compositional:
      partition::gather_on_rank0(cmp_iterate_fields());
      break;
    case FlowModel::black_oil:
      partition::gather_on_rank0(bom_iterate_fields());
      break;
    case FlowModel::none:
      break;
  }
}

// Whether the first state of a pass gets its VTK files. A resumed run
// leaves those of its restart time and earlier as an earlier run wrote them
// (DECISIONS 28): it writes them only when its restart time is a report time
// whose reservoir file is missing (a state between two report times belongs
// to no report's files). The second pass of a base case numbers its files
// after the first pass's and writes its start.
bool first_state_vtk_wanted() {
  const auto& sha = sha_variables;
  if (!keyword_is(sha.restart, "YES") || driver_variables.vtk_report_offset != 0) return true;
  const int report = vtk_report_index(sha.time, sha.cimp);
  return report != 0 && sha.time == sha.timp(report) &&
         !std::filesystem::exists(reservoir_vtk_path(report - 1));
}

// The compositional reservoir records of the active models.
void compositional_reservoir(std::ostream& output, int& unit) {
  cmp_print_reservoir(output, unit);
  if (thermal_on()) htm_print_reservoir(output, unit);
  if (species_on()) spc_print_reservoir(output, unit);
}

// The result names each route writes, in the order its warning lists them.
struct RouteResults {
  std::string_view route;  // as the warning names it
  std::vector<std::string_view> reservoir;
  std::vector<std::string_view> wells;
};

const RouteResults& route_results(FlowModel model) {
  static const RouteResults black_oil{
      "the black-oil equations (a black-oil case resumed from a black-oil restart file)",
      {"PRES", "SO", "SG", "SW"},
      {"BHFP", "QOSC", "QGSC", "QWSC", "QOAC", "QGAC", "QWAC"}};
  static const RouteResults compositional{
      "the compositional equations (every compositional case, and a black-oil case started "
      "from its initial conditions)",
      {"PRES", "SAT", "MOLARFRAC", "MOLES", "TEMP", "DENS", "MOLW", "VISC", "PERMI", "POR", "TENTH",
       "PHENTH", "HEATLOSS"},
      {"BHFP", "BHFT", "API", "VISC", "PHSCRATE", "PHRCRATE", "PHSCAC", "PHRCAC", "CMRATE", "CMAC",
       "CMPHRATE", "GLOBALZ"}};
  return model == FlowModel::black_oil ? black_oil : compositional;
}

std::string listed(const std::vector<std::string_view>& names) {
  std::string text;
  for (const std::string_view name : names) text += (text.empty() ? "" : ", ") + std::string(name);
  return text;
}

bool among(const std::vector<std::string_view>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view n) { return keyword_is(name, n); });
}

}  // namespace

void warn_results_not_written() {
  const auto& sha = sha_variables;
  const FlowModel model = flow_model();
  if (model == FlowModel::none) return;
  const RouteResults& route = route_results(model);
  struct List {
    const char* key;
    int count;
    const Array<std::string, 1>* names;
    const CaseWords* known;
    const std::vector<std::string_view>* written;
  };
  for (const List& list :
       {List{"outres", sha.noutr, &sha.voutres, &reservoir_results(), &route.reservoir},
        List{"outwell", sha.noutw, &sha.voutwell, &well_results(), &route.wells}}) {
    for (int n = 1; n <= list.count; ++n) {
      const std::string_view name = trim_right((*list.names)(n));
      // A name that names no result at all was taken so, with its warning,
      // when the case was read.
      if (listed_word(*list.known, name).empty()) continue;
      const std::string quoted = joined({list.key, " \"", excerpt(name), "\""});
      if (!among(*list.written, name)) {
        ff::print_list({"Warning: " + quoted + " gives no result: " + std::string(route.route) +
                        " write the " + list.key + " names " + listed(*list.written)});
      } else if (list.key == std::string_view("outres") && !thermal_on() &&
                 among({"TENTH", "PHENTH", "HEATLOSS"}, name)) {
        ff::print_list({"Warning: " + quoted +
                        " gives no result: it is a result of the thermal "
                        "model, which this case does not switch on"});
      }
    }
  }
}

ModelResultFiles model_result_files() {
  ModelResultFiles files;
  files.initial_report = print_reservoir;
  const bool compositional = flow_model() == FlowModel::compositional;
  switch (flow_model()) {
    case FlowModel::black_oil:
      files.solver_heads = write_black_oil_heads;
      files.well_heads = black_oil_well_heads;
      files.field_files = black_oil_field_files;
      break;
    case FlowModel::compositional:
      files.solver_heads = write_compositional_heads;
      files.well_heads = compositional_well_heads;
      files.well_summary = true;
      files.field_files = compositional_field_files;
      break;
    case FlowModel::none:
      break;
  }
  files.model_files = [compositional](int& unit, std::span<std::ofstream> well_files) {
    if (compositional && species_on()) spc_output_files(unit, well_files);
    // The add-ons' well columns are written on the black-oil branch only
    // (com_print_wells), so only there do they get heads.
    if (addons_on()) {
      com_output_files(unit, compositional ? std::span<std::ofstream>() : well_files);
    }
  };
  return files;
}

void print_vtk(double time) {
  const auto& sha = sha_variables;
  const int report = vtk_report_index(time, sha.cimp);
  if (report == 0) return;
  // A run resumed between two report times: its first state belongs to none.
  if (report != sha.cimp && time != sha.timp(report)) return;

  gather_reported_state();
  auto& vtk = vtk_writer_state;
  vtk.timestep = report - 1 + driver_variables.vtk_report_offset;
  vtk.current_time = time / sha.timeconv;
  // The file numbers count on every process; the files are formatted on the
  // process that writes them.
  if (!result_files_written()) {
    inc_timestep(time / sha.timeconv);
    return;
  }
  write_base_vtk();

  // Diagnostics of the non-orthogonal flux correction come before any model
  // field.
  correction_vtk(write_scalar);

  switch (flow_model()) {
    case FlowModel::black_oil:
      bom_vtk(write_scalar);
      break;
    case FlowModel::compositional:
    case FlowModel::none:
      // Every flow model other than black oil takes the compositional fields.
      cmp_vtk(write_scalar);
      if (thermal_on()) htm_vtk(write_scalar);
      break;
  }
  if (species_on()) spc_vtk(write_scalar);
  if (addons_on()) com_vtk(write_scalar);

  print_vtk_wells(write_well);
  // The print's files replace those of the same names only now, whole.
  finish_vtk_print();
  inc_timestep(time / sha.timeconv);
}

void print_vtk_wells(WellValueWriter writer) {
  switch (flow_model()) {
    case FlowModel::black_oil:
      bom_vtk_wells(writer);
      break;
    case FlowModel::compositional:
      cmp_vtk_wells(writer);
      break;
    case FlowModel::none:
      break;
  }
  if (species_on()) spc_vtk_wells(writer);
  if (com_variables.active_foam != 0) foam_vtk_wells(writer);
}

void print_results(int unit) {
  auto& sha = sha_variables;
  if (!report_due()) return;
  gather_reported_state();

  const std::string output_name = report_output_name();
  std::ofstream output = append_result(output_name);
  switch (flow_model()) {
    case FlowModel::compositional:
      sha.numimp = 0;
      compositional_reservoir(output, unit);
      output << blank_record;
      close_result(output, output_name);
      write_well_lines(/*summary=*/true, [](std::ostream& out, int well) {
        cmp_print_wells(out, well, "NO");
        if (species_on()) spc_print_wells(out, well, "NO");
      });
      json_writers().add_results();
      sha.cimp += 1;
      break;
    case FlowModel::black_oil:
      sha.numimp = 0;
      black_oil_field_tables(output, unit);
      if (addons_on()) com_print_reservoir(output, unit);
      output << blank_record;
      close_result(output, output_name);
      write_well_lines(/*summary=*/false, [](std::ostream& out, int well) {
        black_oil_well_cells(out, well);
        if (addons_on()) com_print_wells(well, out, "NO");
      });
      json_writers().add_results();
      print_perforates_flux();
      print_perforates_psat();
      eclipse_print_results();
      sha.cimp += 1;
      break;
    case FlowModel::none:
      close_result(output, output_name);
      break;
  }
}

void print_reservoir(int& unit) {
  auto& sha = sha_variables;
  sha.numimp = 0;
  // The Output file is rewritten from its start; when no printer writes, it
  // keeps what the result-file set-up left in it.
  const std::string output_name = report_output_name();
  append_result(output_name).close();
  std::ostringstream output;
  switch (flow_model()) {
    case FlowModel::compositional:
      compositional_reservoir(output, unit);
      break;
    case FlowModel::black_oil:
      black_oil_field_tables(output, unit);
      break;
    case FlowModel::none:
      break;
  }
  if (!output.str().empty()) {
    std::ofstream file = create_result(output_name);
    file << output.str();
    close_result(file, output_name);
  }

  if (first_state_vtk_wanted()) models().output.print_vtk(sha.time);
  sha.cimp += 1;
  json_writers().add_results();
  if (flow_model() == FlowModel::black_oil) eclipse_restart_step();
}

void print_restart() {
  std::ostringstream file;
  write_restart_head(file, restart_layout_tag());
  switch (flow_model()) {
    case FlowModel::black_oil:
      bom_print_restart(file);
      if (addons_on()) com_print_restart(file);
      print_well_record(file);
      print_step_record(file);
      break;
    case FlowModel::compositional:
      cmp_print_restart(file);
      if (thermal_on()) htm_print_restart(file);
      if (addons_on()) com_print_restart(file);
      if (species_on()) spc_print_restart(file);
      print_well_record(file);
      print_step_record(file);
      break;
    case FlowModel::none:
      break;
  }
  save_restart_file(file.str());
}

}  // namespace fimres
