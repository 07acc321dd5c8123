// The compositional twin: tests/cases/compositional-proparray (the gas
// injection example with its initial state block by block and tabular
// rock-fluid data) written as a keyword file gives the JSON reader's state,
// component arrays and water tables, initial state and schedule included,
// and the fluid read from it has the case's bubble point.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../compositional/pr_fluid.hpp"
#include "../json_case/section_harness.hpp"
#include "../reset_all_state.hpp"
#include "../test_cases.hpp"
#include "../test_support.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/peng_robinson_flash.hpp"
#include "core/sha_variables.hpp"
#include "json_case/sections.hpp"
#include "keyword_case_support.hpp"
#include "state_snapshot.hpp"

namespace fimres::keyword_test {
namespace {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::filesystem::path keyword_case =
    std::filesystem::path(FIMRES_SOURCE_DIR) /
    "tests/cases/compositional-gas-injection-keyword/Data/Input/Solver.dat";

TEST(KeywordCmpTwin, GasInjectionFluidGivesTheJsonState) {
  test_support::reset_all_state();
  {
    const section_harness::Outcome read = section_harness::read_sections(
        {json_initialset, json_reservoir, json_pvtmodel, json_rockfluid_section, json_initcond,
         json_numcont, json_wellcons},
        nlohmann::ordered_json::parse(
            file_text(test_cases::reference_case("compositional-proparray"))));
    ASSERT_EQ(read.err, 0) << testing::PrintToString(read.lines);
  }
  const test_support::Snapshot json = test_support::snapshot_of_case_state();

  const KeywordRun run = read_keyword_text(file_text(keyword_case));
  ASSERT_FALSE(run.stopped) << run.output;
  const test_support::Snapshot keyword = test_support::snapshot_of_case_state();

  const std::vector<std::string> ignored = {};
  for (const auto& [name, value] : json.fields()) {
    if (std::find(ignored.begin(), ignored.end(), name) != ignored.end()) continue;
    EXPECT_EQ(keyword.fields().at(name), value) << name;
  }
  const auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  EXPECT_EQ(cmp.nnoc, 4);
  EXPECT_EQ(cmp.cm_name(1), "C1            ");
  EXPECT_EQ(cmp.cm_name(4), "C10           ");
  EXPECT_EQ(cmp.cm_name(5), "Water         ");
  EXPECT_DOUBLE_EQ(cmp.pc(1, 1), 667.8 / sha.presconv);
  EXPECT_DOUBLE_EQ(cmp.tc(1, 4), 1111.8 * cmp.temperconv);
  EXPECT_EQ(cmp.cp1(1, 5), 0.0);
  EXPECT_NEAR(cmp.visc_lbc_coefficients(1), 0.1023, 1e-8);
  EXPECT_EQ(sha.npvt(1), 10);
  EXPECT_DOUBLE_EQ(sha.vpr(1, 1), 14.699999809265137 / sha.presconv);
  EXPECT_DOUBLE_EQ(sha.vpr(1, 10), 6000 / sha.presconv);

  // The fluid at 160 F has its bubble point near 2190 psia (the case
  // folder's README): bisection on the stability verdict of the flash.
  sha_variables.nf = 1;
  sha_variables.nwells = 0;
  cmp_dim_variables();
  eos_invariableproperties();
  const Array<double, 1> z = pr_fluid::composition({0.5, 0.03, 0.07, 0.4});
  EXPECT_NEAR(pr_fluid::bubble_point_psia_at_160f(z), 2190.0, 0.01 * 2190.0);
}

}  // namespace
}  // namespace fimres::keyword_test
