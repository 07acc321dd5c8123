// Text results of the report times: the initial state of a pass
// (print_reservoir) and every later report time (print_results).
//
// A report appends the requested block-array records to the Output file and
// to the per-keyword files, then one line per well number to the Well files
// (and, compositional, to Wells_KVR, ending with the well's type), and
// records the report in the JSON results. Wells are addressed by their
// number, so a well that is not in the current control interval still gets
// its line in its own file, with its last values.
//
// Every ordinary run writes the compositional branch: a black-oil case runs
// the compositional equations. The black-oil branch serves a black-oil run
// resumed in the black-oil equations.
#include <fstream>
#include <sstream>
#include <string>

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_print.hpp"
#include "compositional/cmp_variables.hpp"
#include "driver/model_steps.hpp"
#include "core/sha_variables.hpp"
#include "output/output_files.hpp"
#include "output/output_steps.hpp"
#include "output/print_data.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

std::string output_file_name() {
  return result_file("Output", ".dat");
}
std::string well_file_name(int well) {
  return result_file("Well_" + std::to_string(well), ".txt");
}

// The type ("PRODUCER" or "INJECTOR", 8 characters) of well number `well`:
// from the current control interval when the well is in it, otherwise from
// its latest schedule record up to the current interval.
std::string well_type(int well) {
  const auto& sha = sha_variables;
  for (int p = 1; p <= sha.nw; ++p) {
    if (sha.well(p) == well) return fixed_text(sha.typew(p), 8);
  }
  int last = sha.nwsop;
  if (sha.cd >= 1 && sha.cd <= sha.ntime) last = sha.bndt(sha.cd);
  std::string type;
  for (int r = 1; r <= sha.nwsop; ++r) {
    if (sha.vwell(r) != well) continue;
    if (type.empty() || r <= last) type = sha.vtypew(r);
  }
  return fixed_text(type, 8);
}

// The black-oil reservoir results: each of "PRES", "SO", "SG" and "SW" to
// its own file (unit growing by one per file) and to `output`.
void black_oil_fields(std::ostream& output, int& unit) {
  const auto& sha = sha_variables;
  const auto& bo = bom_variables;
  Array<double, 1> so(static_cast<int>(bo.sgk.size()));
  for (int c = 1; c <= so.size(1); ++c) so(c) = 1.0 - (bo.swk(c) + bo.sgk(c));
  for (int n = 1; n <= sha.noutr; ++n) {
    const std::string_view keyword = sha.voutres(n);
    const Array<double, 1>* values = nullptr;
    double factor = 1.0;
    if (keyword_is(keyword, "PRES")) {
      values = &bo.pok;
      factor = sha.presconv;
    } else if (keyword_is(keyword, "SO")) {
      values = &so;
    } else if (keyword_is(keyword, "SG")) {
      values = &bo.sgk;
    } else if (keyword_is(keyword, "SW")) {
      values = &bo.swk;
    } else {
      continue;
    }
    const std::string name = result_file(trim_right(keyword), ".txt");
    std::ofstream file = append_result(name);
    print_data(file, *values, factor);
    file << blank_record;
    close_result(file, name);
    unit += 1;
    print_data(output, *values, factor);
  }
}

void compositional_wells() {
  const auto& sha = sha_variables;
  const double time_cell = sha.time / sha.timeconv;
  const std::string summary_name = result_file("Wells_KVR", ".txt");
  for (int n = 1; n <= sha.nwells; ++n) {
    std::ofstream summary = append_result(summary_name);
    const std::string name = well_file_name(n);
    std::ofstream well = append_result(name);
    well << table_cell(time_cell);
    summary << table_cell(time_cell);
    cmp_print_wells(well, n, "NO");
    cmp_print_wells(summary, n, "NO");
    if (spc_variables.active_spc != 0) {
      spc_print_wells(well, n, "NO");
      spc_print_wells(summary, n, "NO");
    }
    summary << well_type(n);
    well << '\n';
    summary << '\n';
    close_result(well, name);
    close_result(summary, summary_name);
  }
}

void black_oil_wells() {
  const auto& sha = sha_variables;
  const auto& bo = bom_variables;
  const auto& cmp = cmp_variables;
  for (int n = 1; n <= sha.nwells; ++n) {
    const std::string name = well_file_name(n);
    std::ofstream well = append_result(name);
    well << table_cell(sha.time / sha.timeconv);
    for (int k = 1; k <= sha.noutw; ++k) {
      const std::string_view keyword = sha.voutwell(k);
      if (keyword_is(keyword, "BHFP")) {
        well << table_cell(cmp.bhfp(n) * sha.presconv);
      } else if (keyword_is(keyword, "QOSC")) {
        well << table_cell(bo.qosc(n) * sha.timeconv / sha.qlscconv);
      } else if (keyword_is(keyword, "QGSC")) {
        well << table_cell(bo.qgsc(n) * sha.timeconv / sha.qgscconv);
      } else if (keyword_is(keyword, "QWSC")) {
        well << table_cell(bo.qwsc(n) * sha.timeconv / sha.qlscconv);
      } else if (keyword_is(keyword, "QOAC")) {
        well << table_cell(bo.qoac(n) / sha.qlscconv);
      } else if (keyword_is(keyword, "QGAC")) {
        well << table_cell(bo.qgac(n) / sha.qgscconv);
      } else if (keyword_is(keyword, "QWAC")) {
        well << table_cell(bo.qwac(n) / sha.qlscconv);
      }
    }
    if (com_variables.active_com != 0) com_print_wells(n, well, "NO");
    well << '\n';
    close_result(well, name);
  }
}

}  // namespace

void print_results(int unit) {
  auto& sha = sha_variables;
  // No report time left, or the clock has not reached the next one (a time
  // that is not a number never has).
  if (sha.cimp < 1 || sha.cimp > sha.nimp) return;
  if (!(sha.time >= sha.timp(sha.cimp))) return;

  const std::string output_name = output_file_name();
  std::ofstream output = append_result(output_name);
  if (keyword_is(sha.flowmodel, "CMP")) {
    sha.numimp = 0;
    cmp_print_reservoir(output, unit);
    if (htm_variables.active_thermal != 0) htm_print_reservoir(output, unit);
    if (spc_variables.active_spc != 0) spc_print_reservoir(output, unit);
    output << blank_record;
    close_result(output, output_name);
    compositional_wells();
    json_writers().add_results();
    sha.cimp += 1;
  } else if (keyword_is(sha.flowmodel, "BOM")) {
    sha.numimp = 0;
    black_oil_fields(output, unit);
    if (com_variables.active_com != 0) com_print_reservoir(output, unit);
    output << blank_record;
    close_result(output, output_name);
    black_oil_wells();
    json_writers().add_results();
    print_perforates_flux();
    print_perforates_psat();
    sha.cimp += 1;
  } else {
    close_result(output, output_name);
  }
}

void print_reservoir(int& unit) {
  auto& sha = sha_variables;
  sha.numimp = 0;
  // The Output file is rewritten from its start; when no printer writes, it
  // keeps what the result-file set-up left in it.
  const std::string output_name = output_file_name();
  append_result(output_name).close();
  std::ostringstream output;
  if (keyword_is(sha.flowmodel, "CMP")) {
    cmp_print_reservoir(output, unit);
    if (htm_variables.active_thermal != 0) htm_print_reservoir(output, unit);
    if (spc_variables.active_spc != 0) spc_print_reservoir(output, unit);
  } else if (keyword_is(sha.flowmodel, "BOM")) {
    black_oil_fields(output, unit);
  }
  if (!output.str().empty()) {
    std::ofstream file = create_result(output_name);
    file << output.str();
    close_result(file, output_name);
  }

  models().output.print_vtk(sha.time);
  sha.cimp += 1;
  json_writers().add_results();
  if (keyword_is(sha.flowmodel, "BOM")) eclipse_restart_step();
}

}  // namespace fimres
