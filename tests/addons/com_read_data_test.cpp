// The component section of the keyword case file (COMPONENTS), read through
// the section loop of Data/Input/Solver.dat: the second rock-fluid table set,
// the surfactant and foam subsections and their switches, and the faults
// that name their line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../keyword_case/keyword_case_support.hpp"
#include "addons/com_variables.hpp"
#include "addons/foam_variables.hpp"
#include "addons/sur_variables.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "keyword_case/keyword_reading.hpp"
#include "keyword_case/record_reader.hpp"

namespace fimres {
namespace {

using keyword_test::KeywordRun;
using keyword_test::read_keyword_text;

constexpr double psi_per_bar = 14.50377368927002;

// A FIELD case of one flow unit up to RESERVOIR, then `tail` and EOF.
std::string case_with(const std::string& tail) {
  return keyword_test::initialset("BOM", "FIELD") + keyword_test::small_reservoir() + tail +
         "EOF\n";
}

// Water-oil then gas-oil Corey parameters of one flow unit.
const std::string corey_tables =
    "S1 0.2\nS2 0.2\nKOEND 0.9\nKEND 0.5\nPCEND 14.50377368927002\nNO 2\nNK 2\nNPC 1\n"
    "S1 0.05\nS2 0.3\nKOEND 0.9\nKEND 0.9\nPCEND 0\nNO 2\nNK 2\nNPC 1\n";

const std::string surfactant =
    "SUR\n"
    "KINETICS\n"
    "XS XSME KS\n"
    "0 0 0\n"
    "1000, 2, 50\n"
    "...\n";

TEST(ComponentSection, SecondTablesAndSurfactantWithoutTouchingTheFirstSet) {
  test_support::reset_all_state();
  const KeywordRun run = read_keyword_text(
      case_with("ROCKFLUID\nRPER COREY\n" + corey_tables +
                "COMPONENTS\n"
                "-- notes between the subsections are skipped\n"
                "COMROCKFLUID\nRPER TAB\n"  // replaced by the second COMROCKFLUID below
                "FLOWUNIT1\n"
                "SG KRG KROG PCGO\n0 0 1 0\n0.8 1 0 0\nEND\n"
                "SW KRW KROW PCOW\n0.1 0 1 0\n1 1 0 0\nEND\n"
                "COMROCKFLUID\nRPER COREY\n" +
                corey_tables + "...\n"),
      /*reset=*/false);
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& com = com_variables;
  const auto& sha = sha_variables;
  EXPECT_EQ(com.active_com, 0) << "no add-on was asked for";
  EXPECT_EQ(com.active_sur, 0);
  EXPECT_EQ(com.active_foam, 0);
  EXPECT_EQ(com.commodel, fixed_text("COREY", 10));
  ASSERT_EQ(com.nkrwo2(1), 20);
  ASSERT_EQ(com.nkrgo2(1), 20);
  EXPECT_EQ(com.vsw2(1, 1), 0.2);
  EXPECT_EQ(com.vkrw2(1, 20), 0.5);
  EXPECT_DOUBLE_EQ(com.vpcow2(1, 1), 14.50377368927002 / psi_per_bar) << "psi to bar";
  EXPECT_EQ(com.vsg2(1, 1), 0.05);
  EXPECT_EQ(com.vkrg2(1, 20), 0.9);
  // The first set is the ROCKFLUID section's.
  EXPECT_EQ(sha.model, "COREY");
  EXPECT_EQ(sha.nkrwo1(1), 20);
  EXPECT_EQ(sha.vsw1(1, 1), 0.2);

  // The surfactant subsection switches its model on and fills its table.
  // A well schedule stands in for WELLCONS, after which the surfactant
  // takes one value per schedule record.
  test_support::reset_all_state();
  sha_variables.nwsop = 1;
  const KeywordRun sur =
      read_keyword_text(case_with("COMPONENTS\n" + surfactant + "...\n"), /*reset=*/false);
  ASSERT_FALSE(sur.stopped) << sur.output;
  EXPECT_EQ(com.active_com, 1);
  EXPECT_EQ(com.active_sur, 1);
  EXPECT_EQ(com.active_foam, 0);
  ASSERT_EQ(sur_variables.nxs, 2);
  EXPECT_EQ(sur_variables.vxs(2), 1.0);
  EXPECT_EQ(sur_variables.vks(2), 0.5);
}

struct SectionFault {
  const char* name;
  std::string tail;      // after RESERVOIR, before EOF; COMPONENTS first
  int line;              // line of the fault, counted from COMPONENTS as 0
  const char* expected;  // the message after "<file>, line <n>: "
};

class ComponentSectionFault : public testing::TestWithParam<SectionFault> {};

TEST_P(ComponentSectionFault, StopsTheReadingNamingTheLine) {
  const std::string head =
      keyword_test::initialset("BOM", "FIELD") + keyword_test::small_reservoir();
  const int components = static_cast<int>(std::count(head.begin(), head.end(), '\n')) + 1;
  const KeywordRun run = read_keyword_text(case_with(GetParam().tail));
  EXPECT_TRUE(run.stopped) << run.output;
  EXPECT_EQ(run.code, 1);
  const std::string where =
      "Data/Input/Solver.dat, line " + std::to_string(components + GetParam().line) + ": ";
  EXPECT_TRUE(run.printed(where + GetParam().expected)) << where << "\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentSectionFault,
    testing::Values(
        // Foam runs inside the species model, which a keyword case cannot carry.
        SectionFault{"Foam",
                     "COMPONENTS\nFOAM\nFOAMPARA\nKOV\nKG 1\nKC 1\nALFA 1\nXTMAX 0.5\nBETA 1\n"
                     "PCCR 1\nREFF 1\nCOREY 1\nSURTEN 30\n...\n...\n",
                     1, "FOAM: the foam model runs inside the species model"},
        // The surfactant's well values follow a well schedule read before.
        SectionFault{"SurfactantBeforeTheWells", "COMPONENTS\n" + surfactant + "...\n", 1,
                     "SUR: the surfactant well values follow the well schedule"},
        // The file ends inside the section (its EOF record is read as a word).
        SectionFault{"EndOfFileInside", "COMPONENTS\nNOTES\n", 2,
                     "the file ends inside the COMPONENTS section begun at line "},
        // A second-table fault names its own line.
        SectionFault{"SecondTables", "COMPONENTS\nCOMROCKFLUID\nRPER CURVE\n...\n", 2,
                     "the rock-fluid model \"CURVE\" is not one of TAB, COREY, LET"},
        // A surfactant fault keeps its own message and line.
        SectionFault{"SurfactantKinetics",
                     "COMPONENTS\nSUR\nKINETICS\nXS XSME KS\n0 -1 0\n...\n...\n", 4, ""}),
    [](const testing::TestParamInfo<SectionFault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fimres
