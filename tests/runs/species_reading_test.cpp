// Whole-program reading of a case with an empty "species" section on 1 and 2
// processes: every missing species sub-object is reported once, in reading
// order, after the rest of the case is read, and every process ends with
// status 1. No process may hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

class SpeciesReading : public ::testing::TestWithParam<int> {};

TEST_P(SpeciesReading, EmptySectionListsEverySubObjectAndStopsWithStatusOne) {
  std::ifstream in(test_cases::reference_case("compositional-gas-injection"));
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
  doc["species"] = nlohmann::ordered_json::object();
  const std::string work = make_work_folder("species-reading");
  std::filesystem::create_directories(work + "/Data/Input");
  std::ofstream(work + "/Data/Input/Solver.json") << doc.dump(1);

  const RunResult run = run_fimres(work, GetParam());
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 1) << run.output;
  const std::vector<std::string> lines = {
      " Species Config Object not found",          " Species Properties Object not found",
      " Species output Object not found",          " Species Transfer Object not found",
      " Species Modifiers Object not found",       " Species Numerical Control Object not found",
      " Species Well Constraints Object not found"};
  std::size_t previous = 0;
  for (const std::string& line : lines) {
    const std::size_t at = run.output.find(line);
    ASSERT_NE(at, std::string::npos) << line << "\n" << run.output;
    EXPECT_GE(at, previous) << line;
    EXPECT_EQ(run.output.rfind(line), at) << "reported once: " << line;
    previous = at;
  }
  std::filesystem::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Processes, SpeciesReading, ::testing::Values(1, 2), process_count_name);

}  // namespace
}  // namespace fimres::testing_runs
