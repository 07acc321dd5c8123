// The JSON result documents of a pass: the output document gets one time
// level per recording, the well value store one slot per recording (the
// initial state in slot 1), and the output, emulsion and wells files are
// written at the end of the pass and parse as strict JSON.
#include "output/json/json_results.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output_test_support.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

using namespace output_test;
using Json = nlohmann::ordered_json;

// FIELD factors as the unit set-up gives them.
constexpr double day = 86400.0;  // s per day
constexpr double psi_per_bar = 14.50377368927002;
constexpr double m_per_ft = 0.30480000376701355;
constexpr double m3_per_bbl = 0.158987;
constexpr double m3_per_mmscf = 28316.85;
constexpr double bar_s_per_cp = 1e-8;

Array<std::string, 1> names(const std::vector<std::string>& list, std::size_t width) {
  Array<std::string, 1> a(static_cast<int>(list.size()));
  for (std::size_t n = 0; n < list.size(); ++n)
    a(static_cast<int>(n) + 1) = fixed_text(list[n], width);
  return a;
}

Json parse_file(const std::string& path) {
  // nlohmann's parser is strict: no NaN, no trailing commas, no comments.
  return Json::parse(read_text(path));
}

std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> k;
  for (const auto& [key, value] : object.items()) k.push_back(key);
  return k;
}

void reset_modules() {
  test_support::reset_all_state();
}

// Report times 0, 1 and 2 days; the case's output lists.
void common_state(const std::string& flowmodel, const std::vector<std::string>& outres,
                  const std::vector<std::string>& outwell, int nwells) {
  reset_modules();
  make_padded_grid(2, 1, 1);
  auto& sha = sha_variables;
  sha.flowmodel = fixed_text(flowmodel, 20);
  sha.simulation_output = "    ";
  sha.timeconv = day;
  sha.presconv = psi_per_bar;
  sha.lengconv = m_per_ft;
  sha.qlscconv = m3_per_bbl;
  sha.qgscconv = m3_per_mmscf;
  sha.viscconv = bar_s_per_cp;
  sha.nimp = 3;
  sha.timp = Array<double, 1>(3);
  sha.timp(2) = day;
  sha.timp(3) = 2 * day;
  sha.noutr = static_cast<int>(outres.size());
  sha.voutres = names(outres, 10);
  sha.noutw = static_cast<int>(outwell.size());
  sha.voutwell = names(outwell, 10);
  sha.nwells = nwells;
  json_variables.total_out_res = sha.noutr;
  json_variables.all_out_res = sha.voutres;
  json_variables.total_out_well = sha.noutw;
  json_variables.all_out_well = sha.voutwell;
}

// Two fluid phases (OIL, GAS) and two components (C1, Water).
void compositional_state(const std::vector<std::string>& outres,
                         const std::vector<std::string>& outwell, int nwells = 2) {
  common_state("CMP", outres, outwell, nwells);
  auto& cmp = cmp_variables;
  const int nf = sha_variables.nf;
  cmp.numfluidphases = 2;
  cmp.n_phases = 2;
  cmp.nnoc = 1;
  cmp.ph_name = names({"OIL", "GAS"}, 14);
  cmp.cm_name = names({"C1", "Water"}, 14);
  cmp.press_phase_k.allocate(2, nf);
  cmp.saturation_k.allocate(2, nf);
  cmp.mol_i_k.allocate(2, nf);
  cmp.mol_frac_k.allocate(2, 2, nf);
  cmp.bhfp.allocate(nwells);
  cmp.ph_sc_well_rate.allocate(nwells, 2);
  cmp.cm_well_rate.allocate(nwells, 2);
}

// State of recording r (1, 2, 3): values that tell the recordings apart.
void compositional_values(int r) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  sha.time = (r - 1) * day;
  for (int i = 2; i <= 3; ++i) {
    const int c = sha.idm(i, 2, 2);
    cmp.press_phase_k(1, c) = 100.0 * r + i;  // bar
    cmp.saturation_k(1, c) = 0.25 * i;
    cmp.saturation_k(2, c) = 1 - 0.25 * i;
    cmp.mol_i_k(1, c) = 1000.0 * i;  // mol/m3
    cmp.mol_i_k(2, c) = 2000.0 * i;
    cmp.mol_frac_k(2, 1, c) = 0.1 * i;  // water in oil
  }
  for (int w = 1; w <= sha.nwells; ++w) {
    cmp.bhfp(w) = 200.0 + 10.0 * r + w;    // bar
    cmp.ph_sc_well_rate(w, 1) = 1e-3 * r;  // m3/s
    cmp.ph_sc_well_rate(w, 2) = 2e-3 * r;
    cmp.cm_well_rate(w, 1) = 0.5 * r;  // mol/s
    cmp.cm_well_rate(w, 2) = 0.25 * r;
  }
}

void run_compositional_pass() {
  json_output_file();
  for (int r = 1; r <= 3; ++r) {
    compositional_values(r);
    json_add_results();
  }
  json_print();
}

TEST(JsonResults, CompositionalPassWritesThreeDocuments) {
  TempFolder folder("json");
  fs::create_directories("Data/Results");
  compositional_state({"PRES", "SAT", "XYZ", "MOLES", "TENTH", "MOLARFRAC"},
                      {"BHFP", "PHSCRATE", "XYZ", "CMRATE"});
  run_compositional_pass();
  EXPECT_EQ(json_variables.well_columns, 1 + 2 + 2);

  const Json output = parse_file("Data/Results/output.json");
  ASSERT_TRUE(output.is_array());
  ASSERT_EQ(output.size(), 3u);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(output[r]["TIME"], r) << "time level " << r;
  // Members in the order of the OUTRES list; names that are unknown, or
  // thermal without the thermal model, add nothing.
  EXPECT_EQ(keys(output[0]),
            (std::vector<std::string>{"TIME", "PRES", "SATOIL", "SATGAS", "moles", "molarfrac"}));
  const Json& level = output[1];
  EXPECT_EQ(level["PRES"], Json({202 * psi_per_bar, 203 * psi_per_bar}));
  EXPECT_EQ(level["SATGAS"], Json({0.5, 0.25}));
  const double per_ft3 = m_per_ft * m_per_ft * m_per_ft;
  EXPECT_DOUBLE_EQ(level["moles"]["C1"][0].get<double>(), 2000.0 * per_ft3);
  EXPECT_DOUBLE_EQ(level["moles"]["Water"][1].get<double>(), 6000.0 * per_ft3);
  EXPECT_EQ(keys(level["molarfrac"]), (std::vector<std::string>{"OIL", "GAS"}));
  EXPECT_EQ(keys(level["molarfrac"]["OIL"]), (std::vector<std::string>{"C1", "Water"}));
  EXPECT_EQ(level["molarfrac"]["OIL"]["Water"], Json({0.2, 0.30000000000000004}));

  EXPECT_EQ(parse_file("Data/Results/emulsion.json"), Json::array());

  const Json wells = parse_file("Data/Results/wells.json");
  ASSERT_EQ(wells.size(), 2u);
  const Json& well2 = wells[1];
  EXPECT_EQ(keys(well2), (std::vector<std::string>{"TIME", "BHFP", "phscrate", "cmrate"}));
  // Slot 1 holds the initial state, slot t the t-th recording.
  EXPECT_EQ(well2["TIME"], Json({0.0, 1.0, 2.0}));
  EXPECT_EQ(well2["BHFP"], Json({212 * psi_per_bar, 222 * psi_per_bar, 232 * psi_per_bar}));
  EXPECT_DOUBLE_EQ(well2["phscrate"]["OIL"][2].get<double>(), 3e-3 * day / m3_per_bbl);
  EXPECT_DOUBLE_EQ(well2["phscrate"]["GAS"][0].get<double>(), 2e-3 * day / m3_per_mmscf * 1e6);
  EXPECT_EQ(well2["cmrate"]["Water"], Json({0.25 * day, 0.5 * day, 0.75 * day}));
}

// The levels recorded before the last are put aside as text while the pass
// runs; the file must still be the text of one array written whole, to the
// byte (the writer's indentation, separators and numbers). A stop after the
// start writes the same way.
TEST(JsonResults, OutputDocumentIsTheTextOfOneArrayWrittenWhole) {
  TempFolder folder("json");
  fs::create_directories("Data/Results");
  compositional_state({"PRES", "SAT", "MOLES", "MOLARFRAC"}, {"BHFP"});
  run_compositional_pass();
  EXPECT_EQ(json_variables.held_count, 0) << "the pass's written levels are let go";

  const std::string text = read_text("Data/Results/output.json");
  const Json output = Json::parse(text);
  ASSERT_EQ(output.size(), 3u);
  std::ostringstream whole;
  write_json_text(whole, output);
  EXPECT_EQ(text, whole.str());

  // Two levels recorded, the first of them put aside, then a stop.
  json_output_file();
  for (int r = 1; r <= 2; ++r) {
    compositional_values(r);
    json_add_results();
  }
  EXPECT_EQ(json_variables.held_count, 1);
  json_print_on_stop();
  const std::string stopped = read_text("Data/Results/output.json");
  std::ostringstream two;
  write_json_text(two, Json::parse(stopped));
  EXPECT_EQ(stopped, two.str());
  EXPECT_EQ(Json::parse(stopped).size(), 2u);
}

TEST(JsonResults, PerPhaseComponentGroupsInWells) {
  TempFolder folder("json");
  fs::create_directories("Data/Results");
  compositional_state({}, {"CMPHRATE", "GLOBALZ", "BHFP"}, 1);
  auto& cmp = cmp_variables;
  cmp.cmperph_well_rate.allocate(1, 2, 2);
  cmp.stream_comp.allocate(1, 2, 2);
  cmp.cmperph_well_rate(1, 2, 1) = 4.0;  // water in the oil phase, mol/s
  cmp.stream_comp(1, 1, 2) = 0.9;        // C1 in the gas stream
  run_compositional_pass();
  EXPECT_EQ(json_variables.well_columns, 4 + 4 + 1);

  const Json output = parse_file("Data/Results/output.json");
  EXPECT_EQ(keys(output[0]), (std::vector<std::string>{"TIME"}));
  const Json well = parse_file("Data/Results/wells.json")[0];
  EXPECT_EQ(keys(well), (std::vector<std::string>{"TIME", "cmphrate", "GLOBALZ", "BHFP"}));
  EXPECT_EQ(keys(well["cmphrate"]["GAS"]), (std::vector<std::string>{"C1", "Water"}));
  EXPECT_EQ(well["cmphrate"]["OIL"]["Water"], Json({4 * day, 4 * day, 4 * day}));
  EXPECT_EQ(well["GLOBALZ"]["GAS"]["C1"], Json({0.9, 0.9, 0.9}));
  EXPECT_EQ(well["BHFP"][0], 211 * psi_per_bar) << "the columns behind the groups line up";
}

// Each name keeps its column; a name the black-oil rows do not hold (a
// compositional name, which used to print a series of zeros beside a
// producing well) has no series, and the names behind it keep theirs.
TEST(JsonResults, BlackOilLayoutHasASeriesForEachNameItWrites) {
  TempFolder folder("json");
  fs::create_directories("Data/Results");
  common_state("BOM", {"PRES", "SAT", "SW"}, {"QOSC", "PHSCRATE", "BHFP"}, 1);
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  for (auto* a : {&bom.pok, &bom.sok, &bom.sgk, &bom.swk}) a->allocate(sha.nf);
  for (auto* a : {&bom.qosc, &bom.qgsc, &bom.qwsc, &bom.qoac, &bom.qgac, &bom.qwac}) a->allocate(1);
  cmp_variables.bhfp.allocate(1);
  json_output_file();
  EXPECT_EQ(json_variables.well_columns, 3);
  for (int r = 1; r <= 3; ++r) {
    sha.time = (r - 1) * day;
    bom.pok(sha.idm(2, 2, 2)) = 150.0 * r;
    bom.swk(sha.idm(3, 2, 2)) = 0.1 * r;
    bom.qosc(1) = 1e-3 * r;
    cmp_variables.bhfp(1) = 100.0 * r;
    json_add_results();
  }
  json_print();

  const Json output = parse_file("Data/Results/output.json");
  ASSERT_EQ(output.size(), 3u);
  EXPECT_EQ(keys(output[2]), (std::vector<std::string>{"TIME", "PRES", "SW"})) << "no SAT";
  EXPECT_EQ(output[2]["TIME"], 2.0);
  EXPECT_EQ(output[2]["PRES"][0], 450 * psi_per_bar);
  EXPECT_EQ(output[0]["SW"], Json({0.0, 0.1}));

  const Json well = parse_file("Data/Results/wells.json")[0];
  EXPECT_EQ(keys(well), (std::vector<std::string>{"TIME", "QOSC", "BHFP"}));
  EXPECT_EQ(well["TIME"], Json({0.0, 1.0, 2.0}));
  EXPECT_DOUBLE_EQ(well["QOSC"][1].get<double>(), 2e-3 * day / m3_per_bbl);
  EXPECT_EQ(well["BHFP"], Json({100 * psi_per_bar, 200 * psi_per_bar, 300 * psi_per_bar}));
}

TEST(JsonResults, RunWithoutWellsWritesAnEmptyWellsDocument) {
  TempFolder folder("json");
  fs::create_directories("Data/Results");
  compositional_state({"PRES"}, {"BHFP"}, 0);
  run_compositional_pass();
  EXPECT_EQ(parse_file("Data/Results/wells.json"), Json::array());
  EXPECT_EQ(parse_file("Data/Results/output.json").size(), 3u);
}

TEST(JsonResults, SecondPassCarriesTheRunSuffix) {
  TempFolder folder("json");
  fs::create_directories("Data/Results");
  compositional_state({"PRES"}, {"BHFP"}, 1);
  run_compositional_pass();
  // The second pass of a base-case run starts afresh under its own names.
  sha_variables.simulation_output = "Base";
  run_compositional_pass();
  for (const char* base : {"output", "emulsion", "wells"}) {
    EXPECT_TRUE(fs::exists(std::string("Data/Results/") + base + ".json")) << base;
    EXPECT_TRUE(fs::exists(std::string("Data/Results/") + base + "Base.json")) << base;
  }
  EXPECT_EQ(parse_file("Data/Results/outputBase.json").size(), 3u);
  EXPECT_EQ(parse_file("Data/Results/wellsBase.json")[0]["TIME"].size(), 3u);
}

// A stop after the pass has started writes the documents with the reports
// recorded so far, once: a later stop, or a stop raised while they are
// written, does not write them again.
TEST(JsonResults, StopAfterTheStartWritesTheReportsReachedOnce) {
  TempFolder folder("json");
  fs::create_directories("Data/Results");
  compositional_state({"PRES"}, {"BHFP"}, 1);
  json_output_file();
  for (int r = 1; r <= 2; ++r) {
    compositional_values(r);
    json_add_results();
  }
  EXPECT_THROW(stop_run(exit_run_failed, " The allowed number of cut has been exceeded!"),
               RunStopped);
  EXPECT_EQ(parse_file("Data/Results/output.json").size(), 2u);
  const Json wells = parse_file("Data/Results/wells.json");
  EXPECT_EQ(wells[0]["TIME"].size(), 2u);
  EXPECT_EQ(wells[0]["BHFP"][1], (200.0 + 20.0 + 1) * psi_per_bar);
  EXPECT_FALSE(fs::exists("Data/Results/wells.json.part"));

  fs::remove("Data/Results/output.json");
  EXPECT_THROW(stop_run(exit_run_failed, "again"), RunStopped);
  EXPECT_FALSE(fs::exists("Data/Results/output.json"));
}

TEST(JsonResults, StopWhileWritingEndsWithoutWritingAgain) {
  TempFolder folder("json");  // no Data/Results: the first document cannot be written
  compositional_state({"PRES"}, {"BHFP"}, 1);
  json_output_file();
  compositional_values(1);
  json_add_results();
  testing::internal::CaptureStdout();
  EXPECT_THROW(stop_run(exit_run_failed, "first stop"), RunStopped);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("first stop"), std::string::npos);
  // The writer's own stop is reported once, and nothing recurses.
  const auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (auto at = console.find(text); at != std::string::npos; at = console.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("output.json"), 1u) << console;
}

TEST(JsonResults, UnwritableResultFileStopsTheRun) {
  TempFolder folder("json");
  compositional_state({"PRES"}, {"BHFP"}, 1);
  json_output_file();
  compositional_values(1);
  json_add_results();
  try {
    json_print();
    FAIL() << "a lost result file was not reported";
  } catch (const RunStopped& stop) {
    EXPECT_NE(stop.code(), 0);
    EXPECT_NE(std::string(stop.what()).find("Data/Results/output.json"), std::string::npos);
  }
}

}  // namespace
}  // namespace fimres
