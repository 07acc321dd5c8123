// The run configuration file: members in their fixed order, the
// compositional members only for "CMP", fixed-width name lists, grid arrays
// over the positions in work units.
#include "output/json/json_config.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output_test_support.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

using namespace output_test;
using Json = nlohmann::ordered_json;

// Builds a list the way the module variables hold one: indexed from 1, each name blank-padded to
// the given width, so list[0] lands in a(1).
Array<std::string, 1> names(const std::vector<std::string>& list, std::size_t width) {
  Array<std::string, 1> a(static_cast<int>(list.size()));
  for (std::size_t n = 0; n < list.size(); ++n)
    a(static_cast<int>(n) + 1) = fixed_text(list[n], width);
  return a;
}

// Json is the ordered variant, so items() yields the members as they stand in the file. The plain
// nlohmann::json sorts its keys, and the order checks would then fail.
std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> k;
  for (const auto& [key, value] : object.items()) k.push_back(key);
  return k;
}

// A 3 x 2 x 4 grid with block (3, 2, 1) inactive, lengths in metres, work
// length unit 2 m.
void grid_state(const std::string& flowmodel, const std::string& meshtype) {
  // The state is global and outlives a test, so it is cleared first. The grid comes next because
  // it sets the ni, nj and nk that the allocations below use.
  test_support::reset_all_state();
  // The inactive block is given by its padded indices, each one higher than its position: (3, 2,
  // 1) becomes (4, 3, 2).
  make_padded_grid(3, 2, 4, {{4, 3, 2}});
  auto& sha = sha_variables;
  sha.flowmodel = fixed_text(flowmodel, 20);
  sha.meshtype = fixed_text(meshtype, 20);
  sha.workunits = fixed_text("SI", 20);
  // A blank suffix leaves the file name as plain config.json, which write_and_read expects.
  sha.simulation_output = "    ";
  sha.lengconv = 2.0;
  // On a radial mesh the J sizes are angles in radians, so dividing by pi/180 gives degrees.
  sha.lengconvy = keyword_is(meshtype, "RADIAL") ? std::numbers::pi / 180 : 2.0;
  sha.neq = 4;
  sha.nwells = 2;
  for (auto* a : {&sha.ldx, &sha.lcx}) a->allocate(sha.ni);
  for (auto* a : {&sha.ldy, &sha.lcy}) a->allocate(sha.nj);
  sha.ldz.allocate(sha.nk);
  for (int i = 1; i <= sha.ni; ++i) {
    // The loops fill the padding too, with values of its own, so a shifted index shows. The first
    // position reads ldx(2) = 20 m, written as 10 work units.
    sha.ldx(i) = 10.0 * i;
    sha.lcx(i) = 100.0 * i;
  }
  for (int j = 1; j <= sha.nj; ++j) {
    sha.ldy(j) = 0.5 * j;
    sha.lcy(j) = 200.0 * j;
  }
  for (int k = 1; k <= sha.nk; ++k) sha.ldz(k) = 4.0 * k;
  sha.lcz.allocate(sha.ni, sha.nj, sha.nk);
  sha.ltop.allocate(sha.ni, sha.nj, sha.nk);
  for (int k = 1; k <= sha.nk; ++k) {
    for (int j = 1; j <= sha.nj; ++j) {
      for (int i = 1; i <= sha.ni; ++i) {
        // Thousands carry k, tens j and units i, so a depth names its block: (4, 3, 2) gives 2034,
        // and its top 2033.
        sha.lcz(i, j, k) = 1000.0 * k + 10.0 * j + i;
        sha.ltop(i, j, k) = sha.lcz(i, j, k) - 1.0;
      }
    }
  }
  json_variables.total_out_res = 2;
  json_variables.all_out_res = names({"PRES", "SAT"}, 10);
  json_variables.total_out_well = 1;
  json_variables.all_out_well = names({"BHFP"}, 10);
  auto& cmp = cmp_variables;
  // NCOMPONENTS is expected to be 2, one more than nnoc, with Water as the last name.
  cmp.nnoc = 1;
  cmp.cm_name = names({"C1", "Water"}, 14);
  cmp.n_phases = 3;
  cmp.ph_name = names({"OIL", "GAS", "WATER"}, 14);
}

// Needs Data/Results to exist and the suffix to be blank. Text that is not strict JSON makes the
// parse throw, which fails the test.
Json write_and_read() {
  json_config_file();
  return Json::parse(read_text("Data/Results/config.json"));
}

TEST(JsonConfig, CompositionalMembersInOrder) {
  TempFolder folder("json");
  fs::create_directories("Data/Results");
  grid_state("CMP", "CART");
  // Set after grid_state, since that begins with the reset.
  htm_variables.active_thermal = 1;
  const Json config = write_and_read();
  EXPECT_EQ(keys(config),
            (std::vector<std::string>{
                "FLOWMODEL",  "NCOMPONENTS", "COMP_NAMES", "N_PHASES",  "PH_NAMES", "N_EQUATIONS",
                "THERMAL_ON", "MESHTYPE",    "WORKUNITS",  "OUTRES",    "OUTWELL",  "NI",
                "NJ",         "NK",          "DI",         "DJ",        "DK",       "I",
                "J",          "K",           "DTOP",       "ACTBLOCKS", "NWells",
                "VERSION"}));
  EXPECT_EQ(config["FLOWMODEL"], "CMP");
  EXPECT_EQ(config["NCOMPONENTS"], 2);
  // The name lists keep their padding, here to 14 characters, whereas FLOWMODEL, MESHTYPE and
  // WORKUNITS come out without theirs.
  EXPECT_EQ(config["COMP_NAMES"][0], "C1            ");
  EXPECT_EQ(config["PH_NAMES"].size(), 3u);
  EXPECT_EQ(config["N_PHASES"], 3);
  EXPECT_EQ(config["N_EQUATIONS"], 4);
  EXPECT_EQ(config["THERMAL_ON"], true);
  EXPECT_EQ(config["MESHTYPE"], "CART");
  EXPECT_EQ(config["WORKUNITS"], "SI");
  EXPECT_EQ(config["OUTRES"], Json({"PRES      ", "SAT       "}));
  EXPECT_EQ(config["OUTWELL"], Json({"BHFP      "}));
  EXPECT_EQ(config["NI"], 3);
  EXPECT_EQ(config["NJ"], 2);
  EXPECT_EQ(config["NK"], 4);
  EXPECT_EQ(config["DI"], Json({10.0, 15.0, 20.0}));
  EXPECT_EQ(config["DJ"], Json({0.5, 0.75}));
  EXPECT_EQ(config["DK"], Json({4.0, 6.0, 8.0, 10.0}));
  EXPECT_EQ(config["I"], Json({100.0, 150.0, 200.0}));
  EXPECT_EQ(config["J"], Json({200.0, 300.0}));
  // K and ACTBLOCKS hold 3 * 2 * 4 = 24 values with i running fastest, then j, then k. DTOP covers
  // the top layer only, 3 * 2 = 6.
  ASSERT_EQ(config["K"].size(), 24u);
  ASSERT_EQ(config["ACTBLOCKS"].size(), 24u);
  ASSERT_EQ(config["DTOP"].size(), 6u);
  // Position (i, j, k) = (3, 2, 1), padded (4, 3, 2): index 3-1 + 3*(2-1) = 5.
  EXPECT_EQ(config["K"][5], (2000.0 + 30.0 + 4.0) / 2.0);
  EXPECT_EQ(config["DTOP"][5], (2000.0 + 30.0 + 4.0 - 1.0) / 2.0);
  EXPECT_EQ(config["ACTBLOCKS"][5], 0.0);
  // Index 6 is position (1, 1, 2), the first block of the second layer.
  EXPECT_EQ(config["ACTBLOCKS"][6], 1.0);
  // The last index, 2 + 3 * 1 + 6 * 3 = 23, is position (3, 2, 4), padded (4, 3, 5).
  EXPECT_EQ(config["K"][23], (5000.0 + 30.0 + 4.0) / 2.0);
  EXPECT_EQ(config["NWells"], 2);
}

TEST(JsonConfig, BlackOilLeavesOutTheCompositionalMembers) {
  TempFolder folder("json");
  fs::create_directories("Data/Results");
  grid_state("BOM", "CART");
  const Json config = write_and_read();
  for (const char* member : {"NCOMPONENTS", "COMP_NAMES", "N_PHASES", "PH_NAMES", "N_EQUATIONS"}) {
    EXPECT_FALSE(config.contains(member)) << member;
  }
  // Only FLOWMODEL comes before it, so THERMAL_ON moves up to second place.
  EXPECT_EQ(keys(config)[1], "THERMAL_ON");
  EXPECT_EQ(config["THERMAL_ON"], false);
}

TEST(JsonConfig, RadialSectorsInDegrees) {
  TempFolder folder("json");
  fs::create_directories("Data/Results");
  grid_state("CMP", "RADIAL");
  auto& sha = sha_variables;
  // Padded index 2 is the first sector, written as DJ[0]: (pi / 2) / (pi / 180) = 90 degrees.
  sha.ldy(2) = std::numbers::pi / 2;  // rad
  const Json config = write_and_read();
  EXPECT_NEAR(config["DJ"][0].get<double>(), 90.0, 1e-12);
  // lcy(2) = 400 m is divided by the length unit of 2 m, not by the angle factor.
  EXPECT_EQ(config["J"][0], 200.0) << "centres are lengths";
}

TEST(JsonConfig, SuffixAndUnwritableFile) {
  TempFolder folder("json");
  grid_state("CMP", "CART");
  // Data/Results does not exist yet, so the file cannot be opened and the run stops.
  EXPECT_THROW(json_config_file(), RunStopped);
  fs::create_directories("Data/Results");
  sha_variables.simulation_output = "Base";
  json_config_file();
  EXPECT_TRUE(fs::exists("Data/Results/configBase.json"));
}

}  // namespace
}  // namespace fimres
