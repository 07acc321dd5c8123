// Whole runs of the black-oil reference case (10x10x3, three layers of 20, 30
// and 50 ft from 8325 ft, oil saturated at its own pressure everywhere).
//
// Shut wells: with both wells "SHUT" the reservoir is closed and starts in
// gravity equilibrium, so nothing may move. The reference pressures are the
// hydrostatic oil column integrated from the case's own tables (4800 psia at
// 8400 ft, oil density (denoil + Rs dengas) / Bo with Rs and Bo interpolated
// linearly in pressure), about 4783.5, 4789.9 and 4800.0 psia at the layer
// centres. The simulator integrates the same column on its own depth steps
// and with its own gravity constant, which differ from this integration by a
// few hundredths of a psi; 0.5 psi bounds that. The flow equations balance
// gravity with face-averaged densities rather than the integrated column, so
// the first steps move the pressures by a few hundredths of a psi (about 0.04
// psi in the bottom layer) before the closed reservoir rests; 0.05 psi over
// 365 days bounds that. A state that already solves its equations needs a
// single Newton iteration per step.
//
// Waterflood: the injector in (1,1,3) injects 10000 bbl/d of water (its
// cumulative 10000 bbl/d times the elapsed days, to 0.1 %), the producer in
// (10,10,1) holds 4200 psia. Report steps must end exactly on the
// report times; a rate or pressure target is met to rounding (1e-9
// relative). Oil starts saturated at every cell's pressure, so gas is freed
// only where the pressure falls: around the producer, never around the
// injector, where it rises. Solver.log's "IMB [%]" column holds, for the
// worst component, the mismatch between the change in place and the net
// inflow of the step: relative to the inflow, or in mol when it is below
// 0.001 mol. Either way a converged step keeps it below 0.001, printed as
// 0.1 %; a step whose accounting lost even 0.1 % of its inflow fails.
//
// Zero-rate injector: the injector perforated over all three layers at a
// water rate of 0. Its wellbore column of water puts its pressure above the
// lower blocks and below the top one, so a well that flowed each
// perforation by its drawdown would drain the top block's connate water (Sw
// 0.12, where water cannot move), and one that took its equation as the
// sum of flows its own way at 0 had no bottom-hole pressure to converge to
// (the run stopped with status 2). A rate well at a target of 0 is shut: the
// run reaches its last report, the injector's rates and cumulatives are 0,
// no block's water falls below connate (to 1e-4: compressed connate water
// shrinks a little), and its bottom-hole pressure is a shut well's, the oil
// pressure of its first perforated block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../output/output_test_support.hpp"
#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

// Linear interpolation in a table column, as the pressure tables are used.
double interpolate(const std::vector<double>& x, const std::vector<double>& y, double at) {
  std::size_t k = 1;
  while (k + 1 < x.size() && x[k] < at) ++k;
  const double w = (at - x[k - 1]) / (x[k] - x[k - 1]);
  return y[k - 1] + w * (y[k] - y[k - 1]);
}

// Pressure [psia] of the oil column at `depth` [ft], integrated from the
// reference point of the case with the case's oil tables.
double hydrostatic_oil_pressure(const nlohmann::ordered_json& doc, double depth) {
  const auto& unit = doc["pvtmodel"]["flowunits"]["1"];
  const auto pr = unit["pvttable"]["pr"].get<std::vector<double>>();  // psia
  const auto rs = unit["pvttable"]["rs"].get<std::vector<double>>();  // Mscf/bbl
  const auto bo = unit["pvttable"]["bo"].get<std::vector<double>>();  // bbl/bbl
  const double denoil = unit["denoil"];                               // lb/ft3
  const double dengas = unit["dengas"];                               // lb/ft3
  const double scf_per_bbl = 5.614583;
  auto gradient = [&](double p) {  // psi/ft
    const double density =
        (denoil + interpolate(pr, rs, p) * 1000.0 * dengas / scf_per_bbl) / interpolate(pr, bo, p);
    return density / 144.0;
  };
  double p = doc["initcond"]["flowunits"]["1"]["refp"];
  const double from = doc["initcond"]["flowunits"]["1"]["refd"];
  const int steps = 1000;
  const double dz = (depth - from) / steps;
  for (int s = 0; s < steps; ++s) {  // midpoint rule
    const double half = p + 0.5 * dz * gradient(p);
    p += dz * gradient(half);
  }
  return p;
}

TEST(BlackOilRuns, ShutWellsKeepTheHydrostaticOilColumn) {
  auto doc = blackoil_waterflood();
  for (auto& record : doc["wellcons"]["schedule"]) record["wsop"] = "SHUT";
  const FinishedRun run = run_case(doc, "shut");

  const ResultTable pres = read_result_table(run.results() + "PRES.txt");
  ASSERT_GE(pres.rows.size(), 2u);
  EXPECT_EQ(pres.rows.back().at(0), 365.0);
  const std::vector<double> centres = {8335.0, 8360.0, 8400.0};  // ft
  for (int k = 1; k <= grid_nk; ++k) {
    const double expected = hydrostatic_oil_pressure(doc, centres[k - 1]);
    for (int j = 1; j <= grid_nj; ++j) {
      for (int i = 1; i <= grid_ni; ++i) {
        const int b = block_of(i, j, k);
        EXPECT_NEAR(pres.rows.front().at(b), expected, 0.5) << "block " << b;
        for (const auto& row : pres.rows) {
          EXPECT_NEAR(row.at(b), pres.rows.front().at(b), 0.05)
              << "block " << b << " day " << row[0];
        }
      }
    }
  }

  const ResultTable log = read_solver_log(run.results() + "Solver.log");
  ASSERT_FALSE(log.rows.empty());
  const auto newton = log.column("Newt It");
  for (std::size_t s = 1; s < newton.size(); ++s) EXPECT_EQ(newton[s], 1.0) << "step " << s + 1;
  std::filesystem::remove_all(run.folder);
}

TEST(BlackOilRuns, WaterfloodMeetsTargetsAndFreesGasOnlyWherePressureFalls) {
  const auto doc = blackoil_waterflood();
  const FinishedRun run = run_case(doc, "waterflood");

  const std::vector<double> report_days = {30.0, 91.0, 182.0, 365.0};
  const ResultTable injector = read_result_table(run.results() + "Well_1.txt");
  const ResultTable producer = read_result_table(run.results() + "Well_2.txt");
  EXPECT_EQ(injector.column("TIME"), report_days);
  EXPECT_EQ(producer.column("TIME"), report_days);
  for (double rate : injector.column("RATE_Sc_WAT")) EXPECT_NEAR(rate, 10000.0, 1e-5);  // bbl/d
  // The injected water adds up: 10000 bbl/d times the elapsed days at every
  // report (a step at zero rate would show as its share of the days).
  const auto injected = injector.column("CUM_Sc_WAT");  // bbl
  for (std::size_t r = 0; r < report_days.size(); ++r) {
    EXPECT_NEAR(injected[r], 1e4 * report_days[r], 1e-3 * 1e4 * report_days[r])
        << "day " << report_days[r];
  }
  for (double pwf : producer.column("BHFP")) EXPECT_NEAR(pwf, 4200.0, 1e-5);  // psia

  const ResultTable log = read_solver_log(run.results() + "Solver.log");
  const auto log_days = log.column("TIME [Days]");  // printed to 0.01 day
  for (double day : report_days) {
    EXPECT_NE(std::find_if(log_days.begin(), log_days.end(),
                           [day](double t) { return std::abs(t - day) < 0.005; }),
              log_days.end())
        << "no step ends at day " << day;
  }
  for (double imbalance : log.column("IMB [%]")) EXPECT_LT(std::abs(imbalance), 0.1);

  const ResultTable pres = read_result_table(run.results() + "PRES.txt");
  const ResultTable sgas = read_result_table(run.results() + "SATGAS.txt");
  ASSERT_EQ(pres.rows.size(), report_days.size() + 1);
  ASSERT_EQ(sgas.rows.size(), report_days.size() + 1);
  const auto& initial = pres.rows.front();
  for (std::size_t r = 1; r < pres.rows.size(); ++r) {
    // The producer's block loses pressure and frees gas.
    const int well_block = block_of(10, 10, 1);
    EXPECT_LT(pres.rows[r].at(well_block), initial.at(well_block)) << "day " << pres.rows[r][0];
    EXPECT_GT(sgas.rows[r].at(well_block), 1e-3) << "day " << sgas.rows[r][0];
    // The blocks around the injector gain pressure and stay gas-free.
    for (int k = 1; k <= grid_nk; ++k) {
      for (int j = 1; j <= 2; ++j) {
        for (int i = 1; i <= 2; ++i) {
          const int b = block_of(i, j, k);
          EXPECT_GT(pres.rows[r].at(b), initial.at(b))
              << "block " << b << " day " << pres.rows[r][0];
          EXPECT_EQ(sgas.rows[r].at(b), 0.0) << "block " << b << " day " << sgas.rows[r][0];
        }
      }
    }
  }
  std::filesystem::remove_all(run.folder);
}

TEST(BlackOilRuns, ZeroRateInjectorOverEveryLayerMovesNothing) {
  auto doc = blackoil_waterflood();
  auto& injector_record = doc["wellcons"]["schedule"][0];
  ASSERT_EQ(injector_record["type"], "INJECTOR");
  injector_record["vlsp"] = 0.0;
  injector_record["numperf"] = grid_nk;
  injector_record["perf"] = nlohmann::ordered_json::array();
  for (int k = 1; k <= grid_nk; ++k) {
    injector_record["perf"].push_back({{"i", 1}, {"j", 1}, {"k", k}});
  }
  const FinishedRun run = run_case(doc, "zero_rate_injector");
  if (HasFailure()) return;

  const ResultTable injector = read_result_table(run.results() + "Well_1.txt");
  const ResultTable pres = read_result_table(run.results() + "PRES.txt");
  const ResultTable swat = read_result_table(run.results() + "SATWAT.txt");
  ASSERT_FALSE(injector.rows.empty());
  EXPECT_EQ(injector.rows.back().at(0), 365.0);
  for (const char* head :
       {"RATE_Sc_OIL", "RATE_Sc_GAS", "RATE_Sc_WAT", "CUM_Sc_OIL", "CUM_Sc_GAS", "CUM_Sc_WAT"}) {
    for (double value : injector.column(head)) EXPECT_EQ(value, 0.0) << head;
  }
  // The reports after the start, one row each in the well's table.
  ASSERT_EQ(pres.rows.size(), injector.rows.size() + 1);
  const auto bhfp = injector.column("BHFP");
  for (std::size_t r = 0; r < bhfp.size(); ++r) {
    EXPECT_NEAR(bhfp[r], pres.rows[r + 1].at(block_of(1, 1, 1)), 1e-3)  // psia
        << "day " << injector.rows[r][0];
  }
  ASSERT_EQ(swat.rows.size(), pres.rows.size());
  const int nb = grid_ni * grid_nj * grid_nk;
  for (const auto& row : swat.rows) {
    for (int b = 1; b <= nb; ++b) {
      EXPECT_GE(row.at(b), 0.12 - 1e-4) << "block " << b << " day " << row[0];
    }
  }
  std::filesystem::remove_all(run.folder);
}

// The files an engineer opens after a run: the last report's reservoir and
// well VTK files through VTK's own reader, and the JSON documents through a
// strict JSON parser.
TEST(BlackOilRuns, ResultFilesOpenInTheirReaders) {
  const FinishedRun run = run_case(blackoil_waterflood(), "waterflood_files");
  for (const char* name : {"output.json", "wells.json", "config.json", "emulsion.json"}) {
    std::ifstream in(run.results() + name);
    EXPECT_NO_THROW({ [[maybe_unused]] const auto document = nlohmann::json::parse(in); })
        << name;
  }
  if (!output_test::vtk_reader_available()) GTEST_SKIP() << "VTK's Python reader is not installed";
  const auto reservoir = output_test::read_with_vtk(run.results() + "Reservoir_4.vtk");
  EXPECT_TRUE(reservoir["errors"].empty()) << reservoir["errors"].dump();
  EXPECT_EQ(reservoir["cells"].size(), 300u);  // the 10x10x3 active blocks
  EXPECT_TRUE(reservoir["cell_arrays"].contains("Pressure")) << reservoir["cell_arrays"].dump();
  for (const char* well : {"Well1_4.vtk", "Well2_4.vtk"}) {
    const auto prism = output_test::read_with_vtk(run.results() + well);
    EXPECT_TRUE(prism["errors"].empty()) << well << ": " << prism["errors"].dump();
    EXPECT_EQ(prism["points"].size(), 20u) << well;
    EXPECT_EQ(prism["cells"].size(), 12u) << well;
  }
}

// The five-spot a user wrote from the docs alone (tests/cases/five-spot-from-
// docs), its first 5 days on the pseudo-compositional route: its oil zone
// holds no water, and the flash of such a block, one liquid phase, took the
// hydrocarbon share of the feed as the sum of its two rounded mole fractions,
// 1 + 2.2e-16, and printed a line of a phase fraction outside [0, 1] 166
// times in its first 15 days,
// most of them in the first 5, naming nothing. The
// share of a feed is at most 1, and a fraction that leaves [0, 1] by rounding
// is the bound: no such line. (A fraction truly outside [0, 1] gives one
// line per sweep naming the count, the first block and its value:
// tests/compositional/cmp_time_levels_test.cpp.)
TEST(BlackOilRuns, FiveSpotFromTheDocsReportsNoRoundingAsAFlashError) {
  std::ifstream in(test_cases::reference_case("five-spot-from-docs"));
  auto doc = nlohmann::ordered_json::parse(in);
  doc["wellcons"]["timeimp"] = {0.0, 5.0};
  std::string output;
  const FinishedRun run = run_case(doc, "five_spot_docs", 1, "", &output);
  ASSERT_FALSE(HasFailure()) << output;
  EXPECT_EQ(output.find("phase fraction outside [0, 1]"), std::string::npos) << output;
  EXPECT_NE(output.find("EXECUTION COMPLETED SUCCESSFULLY"), std::string::npos) << output;
  const ResultTable injector = read_result_table(run.results() + "Well_1.txt");
  ASSERT_FALSE(injector.rows.empty());
  EXPECT_EQ(injector.rows.back().at(0), 5.0);
  EXPECT_NEAR(injector.rows.back().at(injector.index_of("CUM_Sc_WAT")), 2000.0 * 5.0, 1e-6);
  std::filesystem::remove_all(run.folder);
}

}  // namespace
}  // namespace fimres::testing_runs
