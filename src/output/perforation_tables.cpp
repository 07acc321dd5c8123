// Per-perforation tables of the current wells at a report time of the
// black-oil branch: "WellPer_" + well number (three lines: oil, gas and water
// surface rates of every perforation) and "WellPSat_" + well number (one
// line: the saturation pressure of every perforated block). A line is the
// time cell and one cell per perforation of the well, then blank cells up
// to the perforation heads that the table has for the schedule's largest
// well.
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/output_steps.hpp"
#include "output/print_data.hpp"

namespace fimres {

namespace {

// A cell that holds no value: as wide as a value cell, blank, and a tab.
const std::string blank_cell = std::string(25, ' ') + '\t';

// One line for current well p: the time cell, then value(cell) of every
// perforation, then blank cells up to the table's perforation columns.
void perforation_line(std::ostream& out, int p, const std::function<double(int cell)>& value) {
  const auto& sha = sha_variables;
  out << table_cell(sha.time / sha.timeconv);
  for (int j = 1; j <= sha.nbpw(p); ++j) out << table_cell(value(sha.idbp(p, j)));
  for (int j = sha.nbpw(p) + 1; j <= perforation_columns(); ++j) out << blank_cell;
  out << '\n';
}

std::string table_name(const char* table, int p) {
  return result_file(table + std::to_string(sha_variables.well(p)), ".txt");
}

}  // namespace

int perforation_columns() {
  int columns = 0;
  for (const int count : sha_variables.vnbpw) columns = std::max(columns, count);
  return columns;
}

void print_perforates_flux() {
  const auto& sha = sha_variables;
  const auto& bo = bom_variables;
  for (int p = 1; p <= sha.nw; ++p) {
    const std::string name = table_name("WellPer_", p);
    std::ofstream file = append_result(name);
    perforation_line(file, p, [&](int c) { return bo.qok(c) * sha.timeconv / sha.qlscconv; });
    perforation_line(file, p, [&](int c) { return bo.qgk(c) * sha.timeconv / sha.qgscconv; });
    perforation_line(file, p, [&](int c) { return bo.qwk(c) * sha.timeconv / sha.qlscconv; });
    close_result(file, name);
  }
}

void print_perforates_psat() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  for (int p = 1; p <= sha.nw; ++p) {
    const std::string name = table_name("WellPSat_", p);
    std::ofstream file = append_result(name);
    // The black-oil equations keep their saturation pressures in psatk.
    const auto& psat = cmp.sat_pressure.allocated() ? cmp.sat_pressure : bom_variables.psatk;
    perforation_line(file, p, [&](int c) { return psat(c) * sha.presconv; });
    close_result(file, name);
  }
}

}  // namespace fimres
