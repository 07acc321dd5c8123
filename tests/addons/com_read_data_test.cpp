// The component section of the keyword case file, read by com_read_data on
// a fixture after a case's INITIALSET and RESERVOIR (no step calls it): the
// second rock-fluid table set, the surfactant and foam subsections and their
// switches, and the faults that name their line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../keyword_case/keyword_case_support.hpp"
#include "addons/com_read_data.hpp"
#include "addons/com_variables.hpp"
#include "addons/foam_variables.hpp"
#include "addons/sur_variables.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "keyword_case/keyword_reading.hpp"
#include "keyword_case/record_reader.hpp"
#include "../test_support.hpp"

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

struct SectionRead {
  bool faulty = false;  // a fault was reported or the reading ended
  std::string output;   // console text and the message that ended the reading
  bool printed(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// `section` (its first record the section keyword, line 1) read by
// com_read_data from the record after the keyword, as a section loop would.
SectionRead read_section(const std::string& section) {
  keyword::RecordReader in("Data/Input/Solver.dat", section);
  keyword::Reading reading(in);
  std::string keyword_record;
  EXPECT_TRUE(in.try_read({keyword::Item::text(keyword_record, 13, "the section keyword")}).ok());
  SectionRead read;
  test_support::CoutCapture capture;
  try {
    com_read_data(reading);
    read.faulty = reading.err != 0;
  } catch (const keyword::ReadError& error) {
    read.faulty = true;
    read.output = error.what();
  }
  read.output = capture.text() + read.output;
  return read;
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
  const KeywordRun run = read_keyword_text(case_with("ROCKFLUID\nRPER COREY\n" + corey_tables));
  ASSERT_FALSE(run.stopped) << run.output;
  const SectionRead section = read_section(
      "COMPONENTS\n"
      "-- notes between the subsections are skipped\n"
      "COMROCKFLUID\nRPER TAB\n"  // replaced by the second COMROCKFLUID below
      "FLOWUNIT1\n"
      "SG KRG KROG PCGO\n0 0 1 0\n0.8 1 0 0\nEND\n"
      "SW KRW KROW PCOW\n0.1 0 1 0\n1 1 0 0\nEND\n"
      "COMROCKFLUID\nRPER COREY\n" +
      corey_tables + "...\n");
  ASSERT_FALSE(section.faulty) << section.output;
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
  ASSERT_FALSE(read_keyword_text(case_with("")).stopped);
  sha_variables.nwsop = 1;
  const SectionRead sur = read_section("COMPONENTS\n" + surfactant + "...\n");
  ASSERT_FALSE(sur.faulty) << sur.output;
  EXPECT_EQ(com.active_com, 1);
  EXPECT_EQ(com.active_sur, 1);
  EXPECT_EQ(com.active_foam, 0);
  ASSERT_EQ(sur_variables.nxs, 2);
  EXPECT_EQ(sur_variables.vxs(2), 1.0);
  EXPECT_EQ(sur_variables.vks(2), 0.5);

  // The foam subsection switches the foam model on.
  ASSERT_FALSE(read_keyword_text(case_with("")).stopped);
  const SectionRead foam = read_section(
      "COMPONENTS\nFOAM\nFOAMPARA\nKOV\nKG 1\nKC 1\nALFA 1\nXTMAX 0.5\nBETA 1\n"
      "PCCR 1\nREFF 1\nCOREY 1\nSURTEN 30\n...\n...\n");
  ASSERT_FALSE(foam.faulty) << foam.output;
  EXPECT_EQ(com.active_com, 1);
  EXPECT_EQ(com.active_foam, 1);
  EXPECT_EQ(com.active_sur, 0);
}

struct SectionFault {
  const char* name;
  std::string tail;      // the section, its keyword COMPONENTS first
  int line;              // line of the fault, counted from COMPONENTS as 0
  const char* expected;  // the message after "<file>, line <n>: "
};

class ComponentSectionFault : public testing::TestWithParam<SectionFault> {};

TEST_P(ComponentSectionFault, StopsTheReadingNamingTheLine) {
  ASSERT_FALSE(read_keyword_text(case_with("")).stopped);
  const SectionRead read = read_section(GetParam().tail);
  EXPECT_TRUE(read.faulty) << read.output;
  const std::string where =
      "Data/Input/Solver.dat, line " + std::to_string(1 + GetParam().line) + ": ";
  EXPECT_TRUE(read.printed(where + GetParam().expected)) << where << "\n" << read.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentSectionFault,
    testing::Values(
        // The surfactant's well values follow a well schedule read before.
        SectionFault{"SurfactantBeforeTheWells", "COMPONENTS\n" + surfactant + "...\n", 1,
                     "SUR: the surfactant well values follow the well schedule"},
        // The file ends inside the section.
        SectionFault{"EndOfFileInside", "COMPONENTS\nNOTES\n", 1,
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
