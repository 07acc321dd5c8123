// Where the tests find the reference cases kept in the repository.
#pragma once

#include <filesystem>
#include <string>

namespace fimres::test_cases {

// The case file Data/Input/Solver.json of the reference case `name`
// ("blackoil-waterflood", "blackoil-corey", "compositional-gas-injection").
inline std::filesystem::path reference_case(const std::string& name) {
  return std::filesystem::path(FIMRES_SOURCE_DIR) / "tests/cases" / name / "Data/Input/Solver.json";
}

}  // namespace fimres::test_cases
