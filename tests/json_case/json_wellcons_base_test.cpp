// Section "wellconsbase": the base-case twins of the schedule arrays, the
// main schedule left as it was, the missing schedule, and the case errors of
// a base schedule (the checks of "wellcons" under the section's own key
// paths, plus the injectors a base schedule cannot carry).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "json_case/sections.hpp"
#include "json_case/wellcons_base.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "section_harness.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using Json = nlohmann::ordered_json;
using section_harness::Outcome;

constexpr double s_per_day = 86400.0;

// What the earlier sections leave: SI units, a 3 x 3 x 2 Cartesian grid of
// 10 x 20 x 5 m blocks with block (2,2,2) inactive, and a main schedule.
void set_up_case(const std::string& flowmodel = "BOM", int thermal = 0) {
  sha_variables = {};
  cmp_variables = {};
  htm_variables = {};
  vtk_writer_state = {};
  auto& sha = sha_variables;
  sha.flowmodel = fixed_text(flowmodel, 20);
  sha.workunits = fixed_text("SI", 20);
  sha.consoleprint = fixed_text("NOT", 20);
  sha.meshtype = fixed_text("CART", 20);
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  cmp_variables.nnoc = 2;
  htm_variables.active_thermal = thermal;
  sha.nx = 3;
  sha.ny = 3;
  sha.nz = 2;
  sha.lib.allocate(sha.nx + 2, sha.ny + 2, sha.nz + 2);
  for (int k = 2; k <= sha.nz + 1; ++k) {
    for (int j = 2; j <= sha.ny + 1; ++j) {
      for (int i = 2; i <= sha.nx + 1; ++i) sha.lib(i, j, k) = 1;
    }
  }
  sha.lib(3, 3, 3) = 0;  // block (2,2,2)
  // A main schedule that the base section must leave alone.
  sha.nimp = 2;
  sha.timp = Array<double, 1>(2);
  sha.timp(2) = 7.0;
  sha.nwsop = 1;
  sha.vinjf = Array<std::string, 1>(1);
  sha.vinjf(1) = "WAT ";
}

Json perf(int i, int j, int k) {
  return Json{{"i", i}, {"j", j}, {"k", k}};
}

Json entry(int n, const std::string& type, const std::string& injf, const std::string& wsop,
           double vlsp, Json perfs) {
  const int numperf = static_cast<int>(perfs.size());
  return Json{{"well", n},          {"type", type},
              {"injf", injf},       {"radw", 0.1},
              {"skin", 0.0},        {"wsop", wsop},
              {"sche", "CON"},      {"vlsp", vlsp},
              {"numperf", numperf}, {"perf", std::move(perfs)}};
}

// Two wells, three intervals (changes at 10 and 20 days), reports at 0, 10,
// 20 and 30 days: a water injector in (1,1,1) and a producer in (3,3,2)
// whose pressure drops at 10 days.
Json base_section() {
  Json schedule = Json::array();
  schedule.push_back(entry(1, "INJECTOR", "WAT", "QWSC", 100.0, {perf(1, 1, 1)}));
  schedule.push_back(entry(2, "PRODUCER", "OIL", "BHFP", 20000.0, {perf(3, 3, 2)}));
  schedule.push_back(Json{{"well", 2}, {"time", 10.0}, {"vlsp", 15000.0}});
  return Json{{"wellconsbase",
               {{"timeimp", {0.0, 10.0, 20.0, 30.0}},
                {"wellindex", {1, 2}},
                {"timechange", {0.0, 10.0, 20.0}},
                {"schedule", std::move(schedule)}}}};
}

Outcome read(const Json& doc) {
  return section_harness::read_section(json_wellcons_base_case, doc);
}

bool mentions(const Outcome& outcome, const std::string& text) {
  for (const std::string& l : outcome.lines) {
    if (l.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(JsonWellconsBase, FillsTheBaseTwinsAndLeavesTheMainSchedule) {
  set_up_case();
  const Outcome outcome = read(base_section());
  ASSERT_EQ(outcome.err, 0) << ::testing::PrintToString(outcome.lines);
  const auto& sha = sha_variables;
  const int nw = 2;
  EXPECT_EQ(sha.nimpbase, 4);
  EXPECT_EQ(sha.timpbase(4), 30.0 * s_per_day);
  EXPECT_EQ(sha.ntimebase, 3);
  EXPECT_EQ(sha.vtimebase(3), 20.0 * s_per_day);
  EXPECT_EQ(sha.nwsopbase, 3 * nw);
  EXPECT_EQ(sha.nwellsbase, nw);
  EXPECT_EQ(std::vector<int>(sha.andtbase.begin(), sha.andtbase.end()),
            (std::vector<int>{1, nw + 1, 2 * nw + 1}));
  EXPECT_EQ(std::vector<int>(sha.bndtbase.begin(), sha.bndtbase.end()),
            (std::vector<int>{nw, 2 * nw, 3 * nw}));
  EXPECT_EQ(std::vector<int>(sha.anptbase.begin(), sha.anptbase.end()),
            (std::vector<int>{1, 3, 5}));
  // injf keeps its 3 characters in the twin.
  EXPECT_EQ(sha.vinjfbase(1), "WAT");
  EXPECT_EQ(sha.vinjfbase(2), "OIL");
  EXPECT_EQ(sha.vwsopbase(4), "BHFP");
  // kPa to bar; the change holds from the second interval on.
  EXPECT_DOUBLE_EQ(sha.vvsopbase(2), 200.0);
  EXPECT_DOUBLE_EQ(sha.vvsopbase(4), 150.0);
  EXPECT_DOUBLE_EQ(sha.vvsop1base(6), 150.0);
  EXPECT_DOUBLE_EQ(sha.vvsop2base(6), 150.0);
  EXPECT_DOUBLE_EQ(sha.vrwellbase(1), 0.1);
  // Perforations in the padded numbering.
  EXPECT_EQ(sha.viwbase(2), 4);
  EXPECT_EQ(sha.vkwbase(2), 3);
  // The main schedule is the one read before, and no VTK writer was made.
  EXPECT_EQ(sha.nimp, 2);
  EXPECT_EQ(sha.timp(2), 7.0);
  EXPECT_EQ(sha.nwsop, 1);
  EXPECT_EQ(sha.vinjf(1), "WAT ");
  EXPECT_FALSE(sha.vwell.allocated());
  EXPECT_EQ(vtk_writer_state.sizeindex, 0);
}

TEST(JsonWellconsBase, MissingScheduleIsReportedAndStopsTheReading) {
  set_up_case();
  Json doc = base_section();
  doc["wellconsbase"].erase("schedule");
  const Outcome outcome = read(doc);
  EXPECT_EQ(outcome.err, 1);
  EXPECT_TRUE(mentions(outcome, "Well schedule at time 0 was not found (wellconsbase.schedule)"))
      << ::testing::PrintToString(outcome.lines);
}

// Each fault of a base schedule is a case error whose line names what is
// wrong and where.
TEST(JsonWellconsBase, FaultsOfTheBaseScheduleAreCaseErrors) {
  struct Fault {
    const char* what;
    std::string flowmodel;
    int thermal;
    void (*edit)(Json& section);
    const char* expected;
  };
  const std::vector<Fault> faults = {
      {"report times out of order", "BOM", 0,
       [](Json& s) {
         s["timeimp"] = {0.0, 20.0, 10.0, 30.0};
       },
       "wellconsbase.timeimp(3) is 10"},
      {"a change after the last report", "BOM", 0,
       [](Json& s) {
         s["timechange"] = {0.0, 10.0, 40.0};
       },
       "wellconsbase.timechange(3) is 40"},
      {"an unknown mode", "BOM", 0, [](Json& s) { s["schedule"][1]["wsop"] = "BHP"; },
       "Well 2 wsop at time 0 is \"BHP\""},
      {"an unknown fluid", "BOM", 0, [](Json& s) { s["schedule"][0]["injf"] = "H2O"; },
       "Well 1 injf at time 0 is \"H2O\""},
      {"a radius of 0", "BOM", 0, [](Json& s) { s["schedule"][0]["radw"] = 0.0; },
       "Well 1 radw at time 0 is 0"},
      {"a perforation in an inactive block", "BOM", 0,
       [](Json& s) { s["schedule"][1]["perf"][0] = perf(2, 2, 2); },
       "Well 2 perforation (2, 2, 2) at time 0 is in an inactive block"},
      {"a block listed twice", "BOM", 0,
       [](Json& s) {
         s["schedule"][1]["perf"] = {perf(3, 3, 2), perf(3, 3, 2)};
         s["schedule"][1]["numperf"] = 2;
       },
       "Well 2 lists block (3, 3, 2) twice at time 0"},
      {"two wells in one block", "BOM", 0,
       [](Json& s) { s["schedule"][1]["perf"][0] = perf(1, 1, 1); },
       "Wells 1 and 2 are both perforated in block (1, 1, 1)"},
      {"a compositional injector", "CMP", 0, [](Json&) {},
       "Base-case well 1 is an injector: the base-case schedule gives no injected composition"},
      {"a thermal injector", "BOM", 1, [](Json&) {},
       "Base-case well 1 is an injector: the base-case wells section gives no steam quality"},
  };
  for (const Fault& fault : faults) {
    set_up_case(fault.flowmodel, fault.thermal);
    Json doc = base_section();
    fault.edit(doc["wellconsbase"]);
    const Outcome outcome = read(doc);
    EXPECT_EQ(outcome.err, 1) << fault.what;
    EXPECT_TRUE(mentions(outcome, fault.expected))
        << fault.what << ": " << ::testing::PrintToString(outcome.lines);
  }
}

// A compositional base schedule without injectors is accepted.
TEST(JsonWellconsBase, CompositionalBaseScheduleOfProducersIsAccepted) {
  set_up_case("CMP");
  Json doc = base_section();
  doc["wellconsbase"]["schedule"][0] =
      entry(1, "PRODUCER", "OIL", "BHFP", 18000.0, Json::array({perf(1, 1, 1)}));
  const Outcome outcome = read(doc);
  EXPECT_EQ(outcome.err, 0) << ::testing::PrintToString(outcome.lines);
}

// The swap of base-case mode: the twins become the main schedule, injf is
// padded to 4 characters and a black-oil injector gets its phase indicator.
TEST(JsonWellconsBase, InstallingTheBaseScheduleDerivesThePhaseIndicators) {
  set_up_case();
  ASSERT_EQ(read(base_section()).err, 0);
  wellcons::install_base_schedule();
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.nimp, 4);
  EXPECT_EQ(sha.ntime, 3);
  EXPECT_EQ(sha.nwells, 2);
  EXPECT_EQ(sha.vinjf(1), "WAT ");
  ASSERT_EQ(sha.vvifc.size(), 18u);
  EXPECT_EQ(std::vector<double>(sha.vvifc.begin(), sha.vvifc.begin() + 6),
            (std::vector<double>{0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(sha.vvifc1(3), 1.0);
  EXPECT_EQ(sha.vvifc2(3), 1.0);
  EXPECT_DOUBLE_EQ(sha.vvsop1(4), 150.0);
}

}  // namespace
}  // namespace fimres
