// The 1-D gas injection of cases/compositional-gas-line (the SPE5 fluid,
// Killough and Kossack 1987; 100 blocks of 20 ft, 500 md; 0.05 MMscf/d of the
// SPE5 injection gas into block 1, a producer at 3000 psia in block 100)
// across the arrival of the injected gas at the producer, at the shipped step
// length (`dtmax` 4 days) and at 1-day steps.
//
// Both legs resume the example from its state at day 98
// (tests/cases/compositional-gas-line-day98, the Restart.rst of the example
// run as shipped to a report at day 98) and run to day 106, with a report at
// day 100: the producer's gas-oil ratio, near the 560 scf/stb of the oil's
// dissolved gas until about day 95 and below 1000 scf/stb at day 100, passes
// 1500 scf/stb by day 106 at either step length (1650 at 4-day steps, 2040
// at 1-day steps). Every leg must end with status 0 and no step cut; the injector
// meets its target (cumulative = 0.05 MMscf/d times the days, to 1e-6); every
// step's component balance (IMB) stays below 0.1 % (the balance gate admits
// 1e-3 of the step's throughput). The blocks the front passes hold oil
// stripped of its light ends near 3000-3050 psia, where a flash that answers
// with a false split (two phases equal to the feed), or alternates between a
// split and an unconverged Newton iterate from one call to the next, makes
// Newton go round until the step cannot be cut any shorter (exit 2).
// The example's first day (on 1, 2 and 4 processes) and a resume of it are
// tests/runs/example_cases_test.cpp's; its whole 400 days (at `dtmax` 4
// days by scripts/example-figures) are too long for a test. Cost: about 6 s
// on one core in the bounds-checked build.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "results_reader.hpp"
#include "run_helpers.hpp"
#include "../restart_edits.hpp"
#include "../test_cases.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using restart_edits::put_item;

constexpr double injected_scf_per_day = 0.05e6;
const std::vector<double> reports = {0.0, 98.0, 100.0, 106.0};

// The example resumed at day 98 with `dtmax` (days), run in a new folder;
// the folder. The stored record's next step length (layout line, days; step
// record, seconds) is set to `dtmax` where that is shorter: the reader takes
// no step length beyond the case's limits.
std::string resume_at_day_98(double dtmax, const std::string& tag) {
  std::ifstream in(test_cases::reference_case("compositional-gas-line"));
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
  doc["wellcons"]["timeimp"] = reports;
  doc["numcont"]["dtmax"] = dtmax;
  doc["initialset"]["restart"] = "YES";

  const std::string work = make_work_folder(tag);
  fs::create_directories(work + "/Data/Input");
  std::ofstream(work + "/Data/Input/Solver.json") << doc.dump(1);
  const fs::path stored = fs::path(FIMRES_SOURCE_DIR) /
                          "tests/cases/compositional-gas-line-day98/Data/Input/Restart.rst";
  const bool shorten = read_restart(stored.string()).step_days() > dtmax;
  std::ifstream record(stored);
  std::ofstream out(work + "/Data/Input/Restart.rst");
  std::size_t n = 0;
  for (std::string line; std::getline(record, line); ++n) {
    if (shorten && n == 1) put_item(line, "dt", std::to_string(dtmax));
    if (shorten && line.find(" step dt=") == 0) put_item(line, "dt", std::to_string(dtmax * 86400.0));
    out << line << "\n";
  }
  out.close();

  const RunResult run = run_fimres(work, 1, 300);
  EXPECT_FALSE(run.timed_out) << tag << ":\n" << run.output;
  EXPECT_EQ(run.status, 0) << tag << ":\n" << run.output;
  return work;
}

TEST(CompositionalGasLine, ShippedAndOneDayStepsRunThroughTheGasArrival) {
  for (const double dtmax : {4.0, 1.0}) {
    const std::string tag = "gas_line_98_to_106_dtmax_" + std::to_string(dtmax);
    SCOPED_TRACE(tag);
    const std::string work = resume_at_day_98(dtmax, tag);
    const std::string results = work + "/Data/Results/";

    const ResultTable log = read_solver_log(results + "Solver.log");
    const auto cuts = log.column("Cut [-]");
    const auto imbalance = log.column("IMB [%]");
    ASSERT_FALSE(cuts.empty()) << "no time-step rows in Solver.log";
    for (std::size_t s = 0; s < cuts.size(); ++s) {
      EXPECT_EQ(cuts[s], 0.0) << "cuts of step " << s + 1;
      EXPECT_LT(std::abs(imbalance[s]), 0.1) << "IMB of step " << s + 1 << " (percent)";
    }

    const ResultTable injector = read_result_table(results + "Well_1.txt");
    const auto days = injector.column("TIME");
    const auto cumulative = injector.column("CUM_Sc_GAS");  // scf
    ASSERT_FALSE(days.empty());
    for (std::size_t r = 0; r < days.size(); ++r) {
      const double target = injected_scf_per_day * days[r];
      EXPECT_NEAR(cumulative[r], target, 1e-6 * target) << "day " << days[r];
    }

    // The producer's gas-oil ratio (scf/stb) at days 100 and 106.
    const ResultTable producer = read_result_table(results + "Well_2.txt");
    const auto gas = producer.column("RATE_Sc_GAS");
    const auto oil = producer.column("RATE_Sc_OIL");
    ASSERT_GE(gas.size(), 2u);
    EXPECT_LT(gas[gas.size() - 2] / oil[oil.size() - 2], 1000.0) << "the gas has arrived by day 100";
    EXPECT_GT(gas.back() / oil.back(), 1500.0) << "the gas has not arrived by day 106";
    fs::remove_all(work);
  }
}

}  // namespace
}  // namespace fimres::testing_runs
