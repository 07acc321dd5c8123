// A run that stops early keeps its JSON history: the black-oil example with a
// step-cut limit of 0, three Newton iterations allowed and a first step of
// 0.01 day stops at its first cut (a step after the day-91 report that needs
// a fourth iteration) with exit status 2, and leaves output.json and
// wells.json that a strict parser reads, holding the reports reached, the
// same ones the text well tables hold.
//
// On several processes, which all hold the case and run the same steps, a
// stop ends every process together: with the status of the one-process run,
// the message printed once, and no process aborted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

using Json = nlohmann::ordered_json;

Json parse_strictly(const std::string& path) {
  std::ifstream in(path);
  return Json::parse(in);
}

// The example's controls changed so that its first cut comes after some
// reports and ends the run.
void stop_at_the_first_cut(Json& doc) {
  doc["numcont"]["ncuts"] = 0;  // the first cut ends the run
  doc["numcont"]["itmax"] = 3;
  doc["numcont"]["dtstart"] = 0.01;  // days: the first step takes 3 iterations
}

TEST(EarlyStop, JsonDocumentsHoldTheReportsReached) {
  Json doc = blackoil_waterflood();
  stop_at_the_first_cut(doc);
  FinishedRun run{make_work_folder("early_stop")};
  std::filesystem::create_directories(run.folder + "/Data/Input");
  std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
  const RunResult result = run_fimres(run.folder, 1, 120);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.status, 2) << result.output;

  // Report times reached: the start, then each row of the well tables.
  const ResultTable well = read_result_table(run.results() + "Well_1.txt");
  Json reached = Json::array({0.0});
  for (const auto& row : well.rows) reached.push_back(row[0]);
  ASSERT_LT(reached.size(), 5u) << "the run was meant to stop before its last report";

  const Json output = parse_strictly(run.results() + "output.json");
  Json times = Json::array();
  for (const auto& level : output) times.push_back(level["TIME"]);
  EXPECT_EQ(times, reached);
  const Json wells = parse_strictly(run.results() + "wells.json");
  ASSERT_EQ(wells.size(), 2u);
  for (const auto& w : wells) EXPECT_EQ(w["TIME"], reached);
  EXPECT_NEAR(wells[1]["BHFP"].back().get<double>(), 4200.0, 1e-6) << "the producer, at 4200 psia";
  for (const auto& e : std::filesystem::directory_iterator(run.results())) {
    EXPECT_NE(e.path().extension(), ".part") << e.path();
  }
  std::filesystem::remove_all(run.folder);
}

int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(EarlyStop, EveryProcessEndsTogetherWithOneMessage) {
  struct Stop {
    const char* name;
    std::function<void(Json&)> change;
    int status;
    const char* message;
    const char* options = "";  // PETSc options of the run
  };
  const Stop stops[] = {
      {"a negative permeability in the case",
       [](Json& d) { d["reservoir"]["mesh"]["permi"]["value"][1] = -50.0; }, 1,
       "must not be negative"},
      {"the cut limit", stop_at_the_first_cut, 2,
       "The allowed number of cut has been exceeded!"},
      // A Krylov solve that never converges: every step is cut down to
      // dtmin, and the last cut names the solve's reason.
      {"a linear solve that fails", [](Json&) {}, 2,
       "Last cut because: linear solve failed (DIVERGED_ITS, 1 Krylov iterations)",
       "-ksp_max_it 1 -ksp_rtol 1e-14"},
  };
  for (const Stop& stop : stops) {
    for (const int processes : {2, 4}) {
      const std::string what = std::string(stop.name) + ", " + std::to_string(processes) + " processes";
      Json doc = blackoil_waterflood();
      stop.change(doc);
      FinishedRun run{make_work_folder("early_stop_processes")};
      std::filesystem::create_directories(run.folder + "/Data/Input");
      std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
      const RunResult result = run_fimres(run.folder, processes, 180, stop.options);
      ASSERT_FALSE(result.timed_out) << what << "\n" << result.output;
      EXPECT_EQ(result.status, stop.status) << what << "\n" << result.output;
      EXPECT_EQ(occurrences(result.output, stop.message), 1) << what << "\n" << result.output;
      EXPECT_EQ(occurrences(result.output, "MPI_ABORT"), 0) << what << "\n" << result.output;
      EXPECT_EQ(occurrences(result.output, "NANORINF"), 0) << what << "\n" << result.output;
      if (stop.status == 2) {
        EXPECT_NO_THROW(parse_strictly(run.results() + "output.json")) << what;
      }
      std::filesystem::remove_all(run.folder);
    }
  }
}

// A run always advances or ends (DECISIONS 42): the black-oil example with a
// pressure tolerance no update meets has its steps cut at the Newton limit
// down to dtmin and ends with status 2 at the first step that cannot be cut
// any shorter, long before the cut limit; so does the same with one Newton
// iteration allowed and dtmin at dtstart, at its first cut. Each report names the step
// length and dtmin, and the reason of the last cut. (A step control asking
// for a step below dtmin, as fdt below 1 would, is refused when read; the
// time loop's own guard against it is tested with the loop's models.)
TEST(EarlyStop, AStepBelowDtminIsNeverTakenOrRepeated) {
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    const char* problem;
    const char* last_cut;
  };
  const Case cases[] = {
      {"a tolerance no update meets",
       [](Json& d) {
         d["numcont"]["itmax"] = 3;
         d["numcont"]["potol"]["value"] = 1e-300;  // [psi]
       },
       "The time step of 1.000000E-04 days failed and cannot be cut any shorter (dtmin = "
       "1.000000E-04 days).",
       "Last cut because: Newton iteration limit: iteration 4 is above itmax = 3"},
      {"a step that never converges",
       [](Json& d) {
         d["numcont"]["itmax"] = 1;
         d["numcont"]["potol"]["value"] = 1e-300;  // [psi]
         d["numcont"]["dtmin"] = d["numcont"]["dtstart"];
         d["numcont"]["ncuts"] = 50;
       },
       "The time step of 0.100000 days failed and cannot be cut any shorter (dtmin = 0.100000 days).",
       "Last cut because: Newton iteration limit: iteration 2 is above itmax = 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json doc = blackoil_waterflood();
    c.change(doc);
    FinishedRun run{make_work_folder("below_dtmin")};
    std::filesystem::create_directories(run.folder + "/Data/Input");
    std::ofstream(run.folder + "/Data/Input/Solver.json") << doc.dump(1);
    const RunResult result = run_fimres(run.folder, 1, 60);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_EQ(occurrences(result.output, c.problem), 1) << result.output;
    EXPECT_EQ(occurrences(result.output, c.last_cut), 1) << result.output;
    EXPECT_EQ(occurrences(result.output, "The allowed number of cut has been exceeded!"), 0);
    // Every step in the step log is at least dtmin long.
    const ResultTable log = read_solver_log(run.results() + "Solver.log");
    for (const double dt : log.column("Dt [Days]")) {
      EXPECT_GE(dt, doc["numcont"]["dtmin"].get<double>() * (1.0 - 1e-3));
    }
    EXPECT_NO_THROW(parse_strictly(run.results() + "output.json"));
    std::filesystem::remove_all(run.folder);
  }
}

}  // namespace
}  // namespace fimres::testing_runs
