// Where the tests find the reference cases kept in the repository: the
// examples a user runs (cases/<name>) and the fixtures only the tests use
// (tests/cases/<name>). Each case lives in one place; tests read the examples
// where the user finds them.
#pragma once

#include <filesystem>
#include <string>

namespace fimres::test_cases {

// The case file Data/Input/Solver.json of the reference case `name`: the
// examples "blackoil-waterflood" and "compositional-gas-injection" from
// cases/, the fixture "blackoil-corey" from tests/cases/.
inline std::filesystem::path reference_case(const std::string& name) {
  const std::filesystem::path root(FIMRES_SOURCE_DIR);
  const std::filesystem::path example = root / "cases" / name / "Data/Input/Solver.json";
  if (std::filesystem::exists(example)) return example;
  return root / "tests/cases" / name / "Data/Input/Solver.json";
}

}  // namespace fimres::test_cases
