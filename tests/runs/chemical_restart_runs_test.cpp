// The chemical cumulatives across a restart: the foam and polymer examples
// (cases/foam-coinjection, cases/polymer-flood) cut to CI size (20 and 15
// cells of the line, 100 and 40 days) run through, and run to halfway and
// resumed there from their restart file, must end with the same cumulatives:
// every cumulative column of the well tables (CUM_<phase>, the species'
// Q<species>_<phase>AC) and every cumulative series of the last VTK well
// files (the phases' _Acum, the species' Q_..._AC and PPM_..._AC, the foam's
// QFTEXTAC), for every well.
//
// The species and foam cumulatives reach the resumed run only through the
// restart file's well record; a run that lost them would start them at the
// halfway values' worth too low (the producer's foam cumulative at day 50 is
// about 0.3 % of the day-100 value, the injector's polymer cumulative half of
// it). Both runs take the tight settings of comparisons (DECISIONS 17):
// -ksp_rtol 1e-12, Newton changes of 1e-6 psi or less, species 1e-12, and
// the uninterrupted run starts a control interval at the restart day as the
// resumed run does, so the two differ only by rounding and the Newton
// residual (about 1e-12 relative); 1e-6 relative is far above that and far
// below any lost step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../output/output_test_support.hpp"
#include "../test_cases.hpp"
#include "foam_case.hpp"
#include "results_reader.hpp"
#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const std::string solver_options =
    "-ksp_type gmres -pc_type bjacobi -sub_pc_type ilu -ksp_rtol 1e-12 -ksp_max_it 1000";

constexpr double tolerance = 1e-6;

struct ChemicalCase {
  const char* name;
  int cells;       // cells of the cut line
  double halfway;  // [days] restart time, a report time and an interval start
  double last;     // [days] last report time
  int wells;
  // The example cut to `cells` with the given report times and interval
  // starts, at the tight settings of comparisons.
  std::function<Json(const ChemicalCase&, std::vector<double>, std::vector<double>)> build;
};

// The producer (the last well of the schedule) moves to the last cell.
void cut_line(Json& doc, int cells) {
  doc["reservoir"]["mesh"]["i"] = cells;
  doc["wellcons"]["schedule"].back()["perf"] =
      Json::array({Json{{"i", cells}, {"j", 1}, {"k", 1}}});
}

Json foam(const ChemicalCase& c, std::vector<double> reports, std::vector<double> changes) {
  Json doc = foam_case(/*tight=*/true, /*foamer=*/true, reports, changes);
  cut_line(doc, c.cells);
  return doc;
}

Json polymer(const ChemicalCase& c, std::vector<double> reports, std::vector<double> changes) {
  std::ifstream in(test_cases::reference_case("polymer-flood"));
  Json doc = Json::parse(in);
  doc["wellcons"]["timeimp"] = reports;
  doc["wellcons"]["timechange"] = changes;
  cut_line(doc, c.cells);
  auto& numcont = doc["numcont"];
  numcont["itmin"] = 2;
  numcont["potol"] = Json{{"type", "DXTOL"}, {"value", 1e-7}};   // [psi]
  numcont["pwftol"] = Json{{"type", "DXTOL"}, {"value", 1e-7}};  // [psi]
  numcont["moltol"] = Json{{"type", "DXTOL"}, {"value", 1e-9}};
  doc["species"]["numcont"]["1"]["value"] = 1e-12;
  return doc;
}

std::string run(const Json& doc, const std::string& tag, const std::string& restart_from = "") {
  const std::string work = case_folder(tag, doc.dump(1), restart_from);
  const RunResult result = run_fimres(work, 1, 300, solver_options);
  EXPECT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  // The resumed run found every cumulative in the well record.
  EXPECT_EQ(result.output.find("start at zero"), std::string::npos) << result.output;
  return work;
}

bool cumulative(const std::string& name) {
  auto ends_with = [&](const std::string& end) {
    return name.size() >= end.size() &&
           name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  return name.rfind("CUM_", 0) == 0 || ends_with("AC") || ends_with("Acum") || ends_with("AcumRC");
}

void expect_close(double resumed, double whole, const std::string& what) {
  const double scale = std::max({std::abs(resumed), std::abs(whole), 1e-14});
  EXPECT_NEAR(resumed, whole, tolerance * scale) << what;
}

class ChemicalRestart : public testing::TestWithParam<ChemicalCase> {};

TEST_P(ChemicalRestart, ResumedHalfwayEndsWithTheCumulativesOfTheUninterruptedRun) {
  const ChemicalCase& c = GetParam();
  const std::string tag = std::string("restart-") + c.name;
  const std::vector<double> reports = {0.0, c.halfway, c.last};
  const std::vector<double> changes = {0.0, c.halfway};
  const std::string whole = run(c.build(c, reports, changes), tag + "-whole");
  const std::string first = run(c.build(c, {0.0, c.halfway}, {0.0}), tag + "-first");
  Json resumed_case = c.build(c, reports, changes);
  resumed_case["initialset"]["restart"] = "YES";
  const std::string resumed = run(resumed_case, tag + "-resumed", first);

  int compared = 0;
  for (int w = 1; w <= c.wells; ++w) {
    const std::string table = "/Data/Results/Well_" + std::to_string(w) + ".txt";
    const ResultTable a = read_result_table(resumed + table);
    const ResultTable b = read_result_table(whole + table);
    ASSERT_EQ(a.heads, b.heads) << table;
    ASSERT_FALSE(a.rows.empty()) << table;
    ASSERT_FALSE(b.rows.empty()) << table;
    EXPECT_DOUBLE_EQ(a.rows.back()[0], c.last) << table;
    EXPECT_DOUBLE_EQ(b.rows.back()[0], c.last) << table;
    for (std::size_t k = 0; k < a.heads.size(); ++k) {
      if (!cumulative(a.heads[k])) continue;
      expect_close(a.rows.back().at(k), b.rows.back().at(k), table + " " + a.heads[k]);
      ++compared;
    }

    const std::string vtk = "/Data/Results/Well" + std::to_string(w) + "_2.vtk";
    const nlohmann::json seen_resumed = output_test::read_with_vtk(resumed + vtk);
    const nlohmann::json seen_whole = output_test::read_with_vtk(whole + vtk);
    ASSERT_TRUE(seen_whole.contains("cell_arrays")) << seen_whole.dump();
    ASSERT_TRUE(seen_resumed.contains("cell_arrays")) << seen_resumed.dump();
    for (const auto& [name, values] : seen_whole["cell_arrays"].items()) {
      if (!cumulative(name)) continue;
      ASSERT_TRUE(seen_resumed["cell_arrays"].contains(name)) << vtk << " " << name;
      expect_close(seen_resumed["cell_arrays"][name][0].get<double>(), values[0].get<double>(),
                   vtk + " " + name);
      ++compared;
    }
  }
  // Phases, the species and, in the foam case, the foam texture.
  EXPECT_GE(compared, 4 * c.wells);
  for (const std::string& work : {whole, first, resumed}) fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Examples, ChemicalRestart,
                         testing::Values(
                             // 20 cells of 10 ft: gas and foamer reach the producer before day 50.
                             ChemicalCase{"foam", 20, 50.0, 100.0, 3, foam},
                             // 15 cells: the polymer reaches the producer before day 20.
                             ChemicalCase{"polymer", 15, 20.0, 40.0, 2, polymer}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fimres::testing_runs
