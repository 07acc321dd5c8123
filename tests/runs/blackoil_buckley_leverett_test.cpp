// Whole-run check of immiscible displacement in the black-oil equations: a
// one-dimensional waterflood against Buckley-Leverett with Welge's tangent
// (buckley_leverett.hpp gives the theory and the references). It is the
// black-oil-route twin of buckley_leverett_test.cpp, which runs the same
// physics on the pseudo-compositional route.
//
// Set-up (tests/cases/blackoil-buckley-leverett). A horizontal 100x1x1
// column of 10 ft cells (100 ft wide, 10 ft thick, porosity 0.2, 1000 mD) of
// dead oil: Rs = 0, Bo = Bw = 1 at every pressure, rock compressibility
// 1e-7 /psi, no capillary pressure; Corey curves with exponents 2 and end
// points 1, Swc = Sor = 0.2; oil 1 cP, water 0.5 cP. The case resumes
// from a restart file of uniform state (2000 psia, Sg = 0, Sw = 0.2) whose
// second line is blank, so it runs in the black-oil equations. Water is
// injected at 890.538 stb/d ("QWSC") in block 1, one pore volume in 40 days;
// the producer in block 100 holds 2000 psia ("BHFP"). Time steps are at most
// 0.1 day (0.6 cell at the front's speed), reports every 0.8 day
// (0.02 pore volume) to 1.2 pore volumes.
//
// Reference (whole pore space): front saturation 0.5464 with water cut
// 0.7887, breakthrough after 0.4392 pore volumes injected, water cut 0.9132
// after 0.8 and 0.9519 after 1.2, oil recovered 0.502 after 1.0. Pore
// volumes injected are the injector's cumulative water over the pore volume;
// the rock compressibility and the pressure rise of about 900 psi change
// the pore volume by less than 1e-4.
//
// Measures and tolerances. First-order upwinding on 100 cells smears the
// shock over a few cells and the rarefaction slightly; the run gives water
// cuts about 0.003 low, breakthrough about 2 % early and the oil recovered
// about 0.6 % low. Asserted: water cuts within 0.01 at 0.8 and 1.2 pore
// volumes; the oil recovered at 1.0 within 1 %; the time at which the water
// cut passes 0.394 (half the shock's cut; the analytic cut jumps there from
// 0 to 0.7887) within 5 % of breakthrough. These catch a wrong mobility
// ratio: a viscosity ratio of 1 in place of 2 (or the water end point
// halved) moves breakthrough by 13 %, the cuts by 0.015 to 0.02 and the
// recovery by 7 %; a ratio 10 % too high lowers the recovery by 1.1 %. The
// run uses the case's own tolerances and the program's default linear
// solver, as a user runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "buckley_leverett.hpp"
#include "results_reader.hpp"
#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr double cubic_feet_per_barrel = 5.614583;
constexpr double half_shock_cut = 0.394;

const fs::path case_folder =
    fs::path(FIMRES_SOURCE_DIR) / "tests/cases/blackoil-buckley-leverett";

double number(const Json& value) { return value.get<double>(); }

// Water cut, cumulative oil [pore volumes] and injected pore volumes at each
// report time of the run.
struct ProducerHistory {
  std::vector<double> injected, water_cut, oil;
};

// The analytic value at `injected` pore volumes, and the run's at the report
// that lies there.
double at_report(const ProducerHistory& run, const std::vector<double>& values, double injected) {
  for (std::size_t r = 0; r < run.injected.size(); ++r) {
    if (std::abs(run.injected[r] - injected) < 1e-4) return values[r];
  }
  ADD_FAILURE() << "no report at " << injected << " pore volumes";
  return std::nan("");
}

TEST(BlackOilBuckleyLeverett, WaterCutsAndRecoveryMatchWelge) {
  std::ifstream in(case_folder / "Data/Input/Solver.json");
  const Json doc = Json::parse(in);
  // The state the case resumes from: a restart file with a blank layout line.
  {
    std::ifstream restart(case_folder / "Data/Input/Restart.rst");
    std::string time, tag;
    std::getline(restart, time);
    std::getline(restart, tag);
    ASSERT_EQ(tag.find_first_not_of(' '), std::string::npos) << tag;
  }

  // The analytic solution from the case's own data.
  const auto& corey = doc["rockfluid"]["flowunits"]["1"]["owtable"];
  const auto& pvt = doc["pvtmodel"]["flowunits"]["1"];
  const FractionalFlow flow{number(corey["swr"]),    number(corey["soir"]),
                            number(corey["swir"]),   number(corey["sor"]),
                            number(corey["krwmax"]), number(corey["kromax"]),
                            number(corey["expw"]),   number(corey["expo"]),
                            number(pvt["watprop"]["vwo"]), number(pvt["pvttable"]["uo"][0])};
  const double swi = flow.swir;
  const double sf = welge_front(flow, swi);
  const double breakthrough = 1.0 / flow.df(sf);
  // The published figures of this displacement, to the digits given.
  EXPECT_NEAR(sf, 0.5464, 1e-4);
  EXPECT_NEAR(flow.f(sf), 0.7887, 1e-4);
  EXPECT_NEAR(breakthrough, 0.4392, 1e-4);
  EXPECT_NEAR(welge_outflow(flow, swi, 0.8).water_cut, 0.9132, 1e-4);
  EXPECT_NEAR(welge_outflow(flow, swi, 1.2).water_cut, 0.9519, 1e-4);
  EXPECT_NEAR(welge_outflow(flow, swi, 1.0).oil_recovered, 0.502, 1e-3);

  const std::string work = make_work_folder("bo_buckley_leverett");
  fs::copy(case_folder / "Data", fs::path(work) / "Data", fs::copy_options::recursive);
  const RunResult run = run_fimres(work, 1, 300);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("EBMO ="), std::string::npos) << "a material-balance error block";
  const std::string results = work + "/Data/Results/";

  const auto& mesh = doc["reservoir"]["mesh"];
  const double pore_volume =  // [bbl]
      mesh["i"].get<int>() * number(mesh["di"]["value"][0]) * number(mesh["dj"]["value"][0]) *
      number(mesh["dk"]["value"][0]) * number(mesh["por"]["value"][0]) / cubic_feet_per_barrel;
  const ResultTable injector = read_result_table(results + "Well_1.txt");
  const ResultTable producer = read_result_table(results + "Well_2.txt");
  ASSERT_EQ(injector.rows.size(), producer.rows.size());
  ASSERT_EQ(producer.rows.size(), doc["wellcons"]["timeimp"].size() - 1);
  ProducerHistory history;
  const auto water_in = injector.column("QWAC");
  const auto oil_rate = producer.column("QOSC");
  const auto water_rate = producer.column("QWSC");
  const auto gas_rate = producer.column("QGSC");
  const auto oil_out = producer.column("QOAC");
  for (std::size_t r = 0; r < producer.rows.size(); ++r) {
    EXPECT_NEAR(gas_rate[r], 0.0, 1e-9) << "dead oil frees no gas";
    history.injected.push_back(water_in[r] / pore_volume);
    history.water_cut.push_back(water_rate[r] / (oil_rate[r] + water_rate[r]));
    history.oil.push_back(oil_out[r] / pore_volume);
  }

  for (const double q : {0.8, 1.2}) {
    const double cut = at_report(history, history.water_cut, q);
    EXPECT_NEAR(cut, welge_outflow(flow, swi, q).water_cut, 0.01) << q << " pore volumes";
    RecordProperty("water_cut_at_" + std::to_string(q), std::to_string(cut));
  }
  const double recovered = at_report(history, history.oil, 1.0);
  const double expected = welge_outflow(flow, swi, 1.0).oil_recovered;
  EXPECT_NEAR(recovered / expected, 1.0, 0.01) << "simulated " << recovered << ", analytic " << expected;

  // The injected volume at which the cut first passes half the shock's,
  // interpolated between reports.
  double passed = -1.0;
  for (std::size_t r = 1; r < history.injected.size() && passed < 0.0; ++r) {
    const double c0 = history.water_cut[r - 1], c1 = history.water_cut[r];
    if (c0 < half_shock_cut && c1 >= half_shock_cut) {
      passed = history.injected[r - 1] + (half_shock_cut - c0) / (c1 - c0) *
                                             (history.injected[r] - history.injected[r - 1]);
    }
  }
  ASSERT_GT(passed, 0.0) << "the water cut never passes " << half_shock_cut;
  RecordProperty("simulated_breakthrough_pv", std::to_string(passed));
  EXPECT_NEAR(passed / breakthrough, 1.0, 0.05)
      << "simulated " << passed << " pore volumes, analytic " << breakthrough;
  fs::remove_all(work);
}

}  // namespace
}  // namespace fimres::testing_runs
