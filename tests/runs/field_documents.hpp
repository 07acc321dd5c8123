// Every reservoir result a compositional run writes as a field table
// (PRES.txt, SAT<phase>.txt, PERMI.txt, POR.txt, TENTH.txt, ...) is in the
// run's other two documents of its fields as well: an array of the same name
// in the last report of output.json and a field of the last Reservoir_<k>.vtk
// as VTK's own reader (python3-vtk9 through /usr/bin/python3) sees it, with
// the table's values. "POR" is the one name whose table holds another
// quantity (the porosity at the reference pressure, where the report's JSON
// array and VTK field hold the porosity at the block's pressure); its JSON
// array and VTK field agree with each other.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "../output/output_test_support.hpp"
#include "results_reader.hpp"

namespace fimres::testing_runs {

// The VTK field of the field table named `base`: the compositional and
// thermal names, per phase where the table is ("SATOIL" is "OILSAT").
inline std::string vtk_field_of(const std::string& base) {
  static const std::pair<const char*, const char*> single[] = {
      {"PRES", "Pressure"}, {"TEMP", "Temperature"},           {"PERMI", "Permeability_I"},
      {"POR", "Porosity"},  {"TENTH", "Total_Molar_Enthalpy"}, {"HEATLOSS", "Heat_Loss_Rate"}};
  for (const auto& [name, field] : single) {
    if (base == name) return field;
  }
  static const std::pair<const char*, const char*> per_phase[] = {
      {"PHENTH", "Enthalpy"}, {"SAT", "SAT"}, {"DENS", "DENS"}, {"MOLW", "MOLW"}, {"VISC", "VISC"}};
  for (const auto& [prefix, suffix] : per_phase) {
    const std::string p = prefix;
    if (base.rfind(p, 0) == 0 && base.size() > p.size()) return base.substr(p.size()) + suffix;
  }
  return "";
}

// The last reservoir VTK file of a run's results folder (the highest k of
// Reservoir_<k>.vtk); empty when there is none.
inline std::string last_reservoir_vtk(const std::string& results) {
  namespace fs = std::filesystem;
  std::string last;
  int highest = -1;
  for (const auto& entry : fs::directory_iterator(results)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Reservoir_", 0) != 0 || entry.path().extension() != ".vtk") continue;
    const int k = std::stoi(name.substr(10));
    if (k > highest) {
      highest = k;
      last = entry.path().string();
    }
  }
  return last;
}

// One field table `base` (its last row `row`: the time, then one value per
// block) against the last report of output.json and, when `vtk`, the cell
// arrays VTK's reader saw in the last reservoir file.
inline void expect_field_table_in_json_and_vtk(const std::string& base,
                                               const std::vector<double>& row,
                                               const nlohmann::json& last, bool vtk,
                                               const nlohmann::json& seen) {
  SCOPED_TRACE(base);
  auto same = [](double a, double b) {
    return std::fabs(a - b) <= 1e-14 * std::max(std::fabs(a), std::fabs(b)) + 1e-300;
  };
  const std::size_t blocks = row.size() - 1;
  ASSERT_TRUE(last.contains(base)) << "output.json holds no array " << base;
  const std::vector<double> json = last[base].get<std::vector<double>>();
  ASSERT_EQ(json.size(), blocks);
  EXPECT_DOUBLE_EQ(last["TIME"].get<double>(), row[0]);
  for (std::size_t b = 0; b < blocks && base != "POR"; ++b) {
    EXPECT_PRED2(same, json[b], row[b + 1]) << "block " << b + 1;
  }
  if (!vtk) return;
  const std::string field = vtk_field_of(base);
  ASSERT_TRUE(seen["cell_arrays"].contains(field)) << "the VTK file holds no field " << field;
  const std::vector<double> values = seen["cell_arrays"][field].get<std::vector<double>>();
  ASSERT_EQ(values.size(), blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    EXPECT_PRED2(same, values[b], json[b]) << "block " << b + 1;
  }
}

// Checks the rule above on the results of a finished run (every block
// active). Returns the number of field tables with rows it found.
inline int expect_field_tables_in_json_and_vtk(const std::string& results) {
  namespace fs = std::filesystem;
  std::ifstream json_in(results + "/output.json");
  const nlohmann::json reports = nlohmann::json::parse(json_in);
  EXPECT_FALSE(reports.empty());
  if (reports.empty()) return 0;

  const std::string last_vtk = last_reservoir_vtk(results);
  EXPECT_FALSE(last_vtk.empty()) << "no Reservoir_<k>.vtk in " << results;
  const bool vtk = output_test::vtk_reader_available() && !last_vtk.empty();
  const nlohmann::json seen = vtk ? output_test::read_with_vtk(last_vtk) : nlohmann::json::object();
  if (vtk) {
    EXPECT_TRUE(seen["errors"].empty()) << seen["errors"].dump();
  }
  int tables = 0;
  for (const auto& entry : fs::directory_iterator(results)) {
    if (entry.path().extension() != ".txt") continue;
    const ResultTable table = read_result_table(entry.path().string());
    if (table.heads.size() < 2 || table.heads[1] != "Block 1") continue;  // not a field table
    // A thermal name in a run without the thermal model gets a table with
    // its head alone, and no array or field.
    if (table.rows.empty()) continue;
    ++tables;
    expect_field_table_in_json_and_vtk(entry.path().stem().string(), table.rows.back(),
                                       reports.back(), vtk, seen);
  }
  return tables;
}

}  // namespace fimres::testing_runs
