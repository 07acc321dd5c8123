// Whole runs of the black-oil waterflood reference case that must agree with
// each other: on 1 and 2 MPI ranks, and in "FIELD" and "SI" work units.
//
// Ranks: the partition changes only the linear solver's preconditioner (block
// Jacobi has one block per rank), so with the linear solver run to 1e-12 and
// Newton updates stopped at 1e-4 psi the two runs solve the same equations on
// the same time steps and may differ by the Newton remainder. The well tables
// and PRES.txt are compared to 1e-6 relative (about 0.005 psi on 5000 psia,
// 0.01 bbl/d on 10000 bbl/d); rates and cumulatives near zero to 1e-6 of the
// column's largest value.
//
// Units: the SI copy of the case is written here from the FIELD one with the
// program's documented unit factors (ft = 0.3048 m, psi = 1/14.503774 bar
// written as kPa, bbl = 0.158987239 m3, lb/ft3 = 16.0184631 kg/m3, Mscf/bbl =
// 178.1076 m3/m3, bbl/Mscf = 0.0056145835 m3/m3, lb/lbmol = 0.001 kg/mol, the
// single-precision literals widened to double). Both runs then hold the same
// internal values up to rounding, and Restart.rst, which is written in
// internal units, must agree to 1e-6 relative record by record; the final
// pressures of PRES.txt, converted to bar, too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

// Expects `a` and `b` equal to `relative` of each value, with values small
// against the largest of `b` compared to `relative` of that largest value.
void expect_close(const std::vector<double>& a, const std::vector<double>& b, double relative,
                  const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  double largest = 0.0;
  for (double v : b) largest = std::max(largest, std::abs(v));
  for (std::size_t n = 0; n < a.size(); ++n) {
    const double scale = std::max({std::abs(a[n]), std::abs(b[n]), largest * 1e-6});
    EXPECT_NEAR(a[n], b[n], relative * scale) << what << " value " << n;
  }
}

void expect_tables_close(const ResultTable& a, const ResultTable& b, double relative,
                         const std::string& what) {
  ASSERT_EQ(a.heads, b.heads) << what;
  ASSERT_EQ(a.rows.size(), b.rows.size()) << what;
  for (std::size_t c = 0; c < a.heads.size(); ++c) {
    std::vector<double> ca;
    std::vector<double> cb;
    for (const auto& row : a.rows) ca.push_back(row.at(c));
    for (const auto& row : b.rows) cb.push_back(row.at(c));
    expect_close(ca, cb, relative, what + " column " + std::to_string(c + 1) + " " + a.heads[c]);
  }
}

TEST(BlackOilConsistency, OneAndTwoRanksGiveTheSameResults) {
  auto doc = blackoil_waterflood();
  tighten_newton(doc);
  const FinishedRun one = run_case(doc, "ranks1", 1);
  const FinishedRun two = run_case(doc, "ranks2", 2);
  for (const std::string file : {"Well_1.txt", "Well_2.txt", "PRES.txt", "SATGAS.txt", "SATWAT.txt"}) {
    expect_tables_close(read_result_table(two.results() + file), read_result_table(one.results() + file),
                        1e-6, file);
  }
  std::filesystem::remove_all(one.folder);
  std::filesystem::remove_all(two.folder);
}

// The default linear solver (two-stage pressure preconditioner, scaled
// system, each process owning whole columns of blocks) on 1, 2 and 4
// processes: every Krylov solve converges, the three runs end in the same
// state (restart records to 1e-6 relative) and the last step's material
// balance closes. Newton runs tight, the linear solver with its defaults.
TEST(BlackOilConsistency, DefaultSolverConvergesAndAgreesOnOneTwoAndFourRanks) {
  auto doc = blackoil_waterflood();
  tighten_newton(doc);
  std::vector<FinishedRun> runs;
  std::vector<RestartFile> restarts;
  for (const int ranks : {1, 2, 4}) {
    std::string output;
    runs.push_back(run_case(doc, "default" + std::to_string(ranks), ranks, "-ksp_converged_reason", &output));
    const std::string tag = std::to_string(ranks) + " ranks";
    EXPECT_NE(output.find("Linear solve converged"), std::string::npos) << tag;
    EXPECT_EQ(output.find("DIVERGED"), std::string::npos) << tag << "\n" << output;
    EXPECT_EQ(output.find("Linear solve failed"), std::string::npos) << tag;
    const ResultTable log = read_solver_log(runs.back().results() + "Solver.log");
    ASSERT_FALSE(log.rows.empty()) << tag;
    EXPECT_LT(std::abs(log.column("IMB [%]").back()), 0.1) << tag;
    restarts.push_back(read_restart(runs.back().results() + "Restart.rst"));
  }
  for (std::size_t m = 1; m < restarts.size(); ++m) {
    const auto& a = restarts[m];
    const auto& b = restarts[0];
    EXPECT_EQ(a.layout_fields(), b.layout_fields());
    EXPECT_NEAR(a.step_days(), b.step_days(), 1e-6 * b.step_days());
    EXPECT_NEAR(a.time, b.time, 1e-9 * b.time);
    ASSERT_EQ(a.records.size(), b.records.size());
    for (std::size_t r = 0; r < a.records.size(); ++r) {
      expect_close(a.records[r], b.records[r], 1e-6,
                   "restart record " + std::to_string(r + 1) + " on run " + std::to_string(m + 1));
    }
  }
  for (const auto& run : runs) std::filesystem::remove_all(run.folder);
}

// Unit factors from FIELD to SI work units.
constexpr double psi_per_bar = 14.50377368927002;
constexpr double kpa_per_psi = 100.0 / psi_per_bar;
constexpr double m_per_ft = 0.30480000376701355;
constexpr double m3_per_bbl = 0.15898723900318146;
constexpr double kgm3_per_lbft3 = 16.018463134765625;
constexpr double m3m3_per_mscf_bbl = 178.1076016369085;
constexpr double m3m3_per_bbl_mscf = 0.005614583492279053;
constexpr double kgmol_per_lbmol = 0.001;

void scale(nlohmann::ordered_json& value, double factor) {
  if (value.is_array()) {
    for (auto& v : value) scale(v, factor);
  } else {
    value = value.get<double>() * factor;
  }
}

// The reference case rewritten in "SI" work units (m, kPa, m3, kg/m3, day).
nlohmann::ordered_json in_si_units(nlohmann::ordered_json doc) {
  doc["initialset"]["workunits"] = "SI";
  auto& reservoir = doc["reservoir"];
  for (const char* key : {"di", "dj", "dk", "dtop"}) scale(reservoir["mesh"][key]["value"], m_per_ft);
  scale(reservoir["cpor"], 1.0 / kpa_per_psi);  // 1/psi to 1/kPa
  scale(reservoir["prpor"], kpa_per_psi);
  scale(reservoir["denmat"], kgm3_per_lbft3);
  scale(reservoir["mwrock"], kgmol_per_lbmol);
  for (auto& [name, unit] : doc["pvtmodel"]["flowunits"].items()) {
    scale(unit["pvttable"]["pr"], kpa_per_psi);
    scale(unit["pvttable"]["rs"], m3m3_per_mscf_bbl);
    scale(unit["pvttable"]["bg"], m3m3_per_bbl_mscf);
    scale(unit["watprop"]["rpw"], kpa_per_psi);
    scale(unit["watprop"]["cbw"], 1.0 / kpa_per_psi);
    scale(unit["watprop"]["cvw"], 1.0 / kpa_per_psi);  // cP/psi to cP/kPa
    for (const char* key : {"dengas", "denoil", "denwat"}) scale(unit[key], kgm3_per_lbft3);
    for (const char* key : {"mwgas", "mwoil", "mwwat"}) scale(unit[key], kgmol_per_lbmol);
  }
  for (auto& [name, unit] : doc["rockfluid"]["flowunits"].items()) {
    scale(unit["ogtable"]["pcgo"], kpa_per_psi);
    scale(unit["owtable"]["pcow"], kpa_per_psi);
  }
  for (auto& [name, unit] : doc["initcond"]["flowunits"].items()) {
    scale(unit["refp"], kpa_per_psi);
    for (const char* key : {"refd", "dgoc", "dwoc"}) scale(unit[key], m_per_ft);
  }
  scale(doc["numcont"]["maxpre"], kpa_per_psi);
  scale(doc["numcont"]["potol"]["value"], kpa_per_psi);  // "DXTOL" on pressures
  scale(doc["numcont"]["pwftol"]["value"], kpa_per_psi);
  for (auto& record : doc["wellcons"]["schedule"]) {
    scale(record["radw"], m_per_ft);
    const std::string mode = record["wsop"];
    if (mode == "BHFP") scale(record["vlsp"], kpa_per_psi);
    if (mode == "QWSC" || mode == "QOSC" || mode == "QLSC") scale(record["vlsp"], m3_per_bbl);
  }
  return doc;
}

TEST(BlackOilConsistency, FieldAndSiUnitsGiveTheSameInternalState) {
  auto field = blackoil_waterflood();
  tighten_newton(field);
  ASSERT_EQ(field["initialset"]["workunits"], "FIELD");
  const FinishedRun in_field = run_case(field, "field", 1);
  const FinishedRun in_si = run_case(in_si_units(field), "si", 1);

  const RestartFile a = read_restart(in_si.results() + "Restart.rst");
  const RestartFile b = read_restart(in_field.results() + "Restart.rst");
  EXPECT_EQ(a.layout_fields(), b.layout_fields());
  EXPECT_NEAR(a.step_days(), b.step_days(), 1e-6 * b.step_days());
  EXPECT_NEAR(a.time, b.time, 1e-6 * b.time);
  ASSERT_EQ(a.records.size(), b.records.size());
  ASSERT_FALSE(b.records.empty());
  for (std::size_t r = 0; r < a.records.size(); ++r) {
    expect_close(a.records[r], b.records[r], 1e-6, "restart record " + std::to_string(r + 1));
  }

  // Final block pressures in bar: kPa / 100 and psi / 14.503774.
  const auto si_final = read_result_table(in_si.results() + "PRES.txt").rows.back();
  const auto field_final = read_result_table(in_field.results() + "PRES.txt").rows.back();
  ASSERT_EQ(si_final.size(), field_final.size());
  std::vector<double> si_bar;
  std::vector<double> field_bar;
  for (std::size_t n = 1; n < si_final.size(); ++n) {
    si_bar.push_back(si_final[n] / 100.0);
    field_bar.push_back(field_final[n] / psi_per_bar);
  }
  expect_close(si_bar, field_bar, 1e-6, "final pressure [bar]");
  std::filesystem::remove_all(in_field.folder);
  std::filesystem::remove_all(in_si.folder);
}

}  // namespace
}  // namespace fimres::testing_runs
