// Text results of the report times: the pieces that the output dispatch
// (src/driver/output_dispatch.cpp) puts together for the initial state of a
// pass (print_reservoir) and every later report time (print_results).
//
// A report appends the requested block-array records to the Output file and
// to the per-keyword files, then one line per well number to the Well files
// (and, compositional, to Wells_KVR, ending with the well's type). Wells are
// addressed by their number, so a well that is not in the current control
// interval still gets its line in its own file, with its last values.
//
// The black-oil tables (a black-oil run resumed in the black-oil equations)
// are written here from the black-oil state.
#include "output/report_tables.hpp"

#include <fstream>
#include <string>

#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/print_data.hpp"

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
// its own file (unit growing by one per file) and to `output`. The gas
// saturation reported is free gas: a block whose unknown is negative holds
// undersaturated oil, gas saturation 0 and oil saturation 1 - SW.
void black_oil_fields(std::ostream& output, int& unit) {
  const auto& sha = sha_variables;
  const auto& bo = bom_variables;
  Array<double, 1> so(static_cast<int>(bo.sgk.size()));
  Array<double, 1> sg(static_cast<int>(bo.sgk.size()));
  for (int c = 1; c <= so.size(1); ++c) {
    sg(c) = bom_free_gas(bo.sgk(c));
    so(c) = 1.0 - (bo.swk(c) + sg(c));
  }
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
      values = &sg;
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

}  // namespace

std::string report_output_name() {
  return output_file_name();
}

void black_oil_field_tables(std::ostream& output, int& unit) {
  black_oil_fields(output, unit);
}

void write_well_lines(bool summary, const WellCells& cells) {
  const auto& sha = sha_variables;
  const double time_cell = sha.time / sha.timeconv;
  const std::string summary_name = result_file("Wells_KVR", ".txt");
  for (int n = 1; n <= sha.nwells; ++n) {
    const std::string name = well_file_name(n);
    std::ofstream well = append_result(name);
    well << table_cell(time_cell);
    cells(well, n);
    well << '\n';
    close_result(well, name);
    if (!summary) continue;
    std::ofstream kvr = append_result(summary_name);
    kvr << table_cell(time_cell);
    cells(kvr, n);
    kvr << well_type(n) << '\n';
    close_result(kvr, summary_name);
  }
}

bool black_oil_field_result(std::string_view keyword) {
  for (std::string_view known : {"PRES", "SO", "SG", "SW"}) {
    if (keyword_is(keyword, known)) return true;
  }
  return false;
}

bool black_oil_well_result(std::string_view keyword) {
  for (std::string_view known : {"BHFP", "QOSC", "QGSC", "QWSC", "QOAC", "QGAC", "QWAC"}) {
    if (keyword_is(keyword, known)) return true;
  }
  return false;
}

void black_oil_well_cells(std::ostream& well, int n) {
  const auto& sha = sha_variables;
  const auto& bo = bom_variables;
  const auto& cmp = cmp_variables;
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
}

}  // namespace fimres
