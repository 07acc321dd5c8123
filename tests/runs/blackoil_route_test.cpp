// Whole runs in the black-oil equations: black-oil cases resumed from a
// restart file written on the black-oil route (by the equilibrium start of
// the test tool fimres_bom_equilibrium, or by the test itself with a blank
// layout line).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../output/output_test_support.hpp"
#include "blackoil_case.hpp"
#include "restart_records.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr double psi_per_bar = 14.50377368927002;  // FIELD presconv

// In a gas cap whose oil is a trace the oil row hardly depends on the oil
// pressure: an incomplete factorisation without pivoting breaks down on it,
// so the column runs with a pivoting direct solve.
const std::string pivoting_direct_solver =
    "-ksp_type gmres -pc_type lu -pc_factor_mat_solver_type superlu -ksp_rtol 1e-12";

// A working folder holding `doc` as its case.
std::string folder_with_case(const Json& doc, const std::string& tag) {
  const std::string folder = make_work_folder(tag);
  fs::create_directories(folder + "/Data/Input");
  std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
  return folder;
}

// The equilibrium start of the folder's case written as its restart file.
void write_equilibrium_restart(const std::string& folder) {
  const std::string command =
      "cd '" + folder + "' && '" FIMRES_BOM_EQUILIBRIUM "' > equilibrium.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(folder + "/equilibrium.log").rdbuf();
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The black-oil keywords of the text, VTK and ECLIPSE results.
void black_oil_outputs(Json& doc) {
  doc["initialset"]["outres"] = {"PRES", "SO", "SG", "SW"};
  doc["initialset"]["outwell"] = {"BHFP", "QOSC", "QGSC", "QWSC", "QOAC", "QGAC", "QWAC"};
}

// ---- 1. A column at rest ----------------------------------------------------
//
// A 1 x 1 x 20 column of 10 ft layers with a gas cap over an oil zone over a
// water zone, sharp contacts at layer boundaries, no capillary pressure and
// no wells, started from the equilibrium start. Each phase is mobile only in
// its own zone and every zone is hydrostatic, so nothing flows: over a year
// every pressure stays within 0.01 psi (the start's constant gradients
// against the pressure-dependent densities of the flow terms differ by about
// 1e-3 psi over the oil zone) and every saturation within 1e-6, each step
// converges in its first Newton iteration, and no material-balance error is
// reported.
Json column_case() {
  Json doc = blackoil_waterflood();
  uniform_box(doc, 1, 1, 20, 10.0, 100.0);
  auto& unit = doc["initcond"]["flowunits"]["1"];
  unit["dgoc"] = 8365.0;  // between layers 4 and 5 (tops from 8325 ft)
  unit["dwoc"] = 8465.0;  // between layers 14 and 15
  unit["refd"] = 8400.0;
  unit["refp"] = 4800.0;
  doc["initialset"]["restart"] = "YES";
  doc["initialset"]["outres"] = {"PRES", "SG", "SW"};
  doc["initialset"]["outwell"] = Json::array();
  doc["wellcons"]["timeimp"] = {0.0, 91.0, 182.0, 365.0};
  doc["wellcons"]["timechange"] = {0.0};
  doc["wellcons"]["wellindex"] = Json::array();
  doc["wellcons"]["schedule"] = Json::array();
  return doc;
}

TEST(BlackOilRoute, ColumnInEquilibriumStaysAtRest) {
  const std::string folder = folder_with_case(column_case(), "bo_column");
  write_equilibrium_restart(folder);
  ASSERT_FALSE(HasFailure());
  const RunResult run = run_fimres(folder, 1, 120, pivoting_direct_solver);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("EBMO"), std::string::npos) << run.output;

  const std::string results = folder + "/Data/Results/";
  const std::vector<std::pair<const char*, double>> fields = {
      {"PRES.txt", 0.01}, {"SG.txt", 1e-6}, {"SW.txt", 1e-6}};
  for (const auto& [name, tolerance] : fields) {
    const auto records = field_records(results + name, 20);
    ASSERT_EQ(records.size(), 4u) << name;
    for (const auto& record : records) {
      for (std::size_t b = 0; b < 20; ++b) {
        EXPECT_NEAR(record[b], records.front()[b], tolerance) << name << " block " << b + 1;
      }
    }
  }
  // The three zones are there: gas over oil over water.
  const auto sg = field_records(results + "SG.txt", 20).front();
  const auto sw = field_records(results + "SW.txt", 20).front();
  EXPECT_GT(sg[0], 0.8);
  EXPECT_EQ(sg[9], 0.0);
  EXPECT_GT(sw[19], 0.99);

  const ResultTable log = read_solver_log(results + "Solver.log");
  ASSERT_FALSE(log.rows.empty());
  // The first step settles the equilibrium file's rounding until the
  // balances close (a few iterations, the oil below the contact crossing
  // between its saturated and undersaturated forms); after it the column is
  // a solution and every step takes one iteration.
  const auto iterations = log.column("Newt It");
  EXPECT_LE(iterations.front(), 3.0);
  for (std::size_t s = 1; s < iterations.size(); ++s) EXPECT_EQ(iterations[s], 1.0) << "step " << s + 1;
  fs::remove_all(folder);
}

// ---- 2. The reference waterflood in the black-oil equations -----------------
//
// The reference waterflood (Odeh 1981 grid; water injected at 10000 bbl/d
// into one corner, oil produced at 4200 psia from the other) started from
// its equilibrium and run on two ranks with Newton tolerances far below the
// case's: the injector holds its rate and the producer its pressure at every
// report, the producer's pressure drawdown frees gas in its block, the
// material balance of every step closes to 1e-4 of the injected rate, and
// every result file is there and readable. On one rank the run ends in the
// same state to 1e-8.
Json waterflood_case() {
  Json doc = blackoil_waterflood();
  tighten_newton(doc);
  doc["numcont"]["sattol"] = {{"type", "DXTOL"}, {"value", 1e-6}};
  doc["initialset"]["restart"] = "YES";
  black_oil_outputs(doc);
  return doc;
}

// Values of the cell field `name` in a legacy VTK file.
std::vector<double> vtk_field(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  std::vector<double> values;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("SCALARS " + name + " ", 0) != 0) continue;
    while (std::getline(in, line) && line.rfind("LOOKUP_TABLE", 0) != 0) {
    }
    for (std::string word; in >> word;) {
      char* end = nullptr;
      const double v = std::strtod(word.c_str(), &end);
      if (end == word.c_str() || *end != '\0') break;
      values.push_back(v);
    }
    break;
  }
  return values;
}


TEST(BlackOilRoute, WaterfloodFromItsEquilibriumOnTwoRanks) {
  const std::string folder = folder_with_case(waterflood_case(), "bo_flood");
  write_equilibrium_restart(folder);
  ASSERT_FALSE(HasFailure());
  const RestartFile start = read_restart(folder + "/Data/Input/Restart.rst");
  const RunResult run = run_fimres(folder, 2, 900, tight_linear_solver);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("EXECUTION COMPLETED SUCCESSFULLY"), std::string::npos);
  const std::string results = folder + "/Data/Results/";

  // Reports end exactly on the report times; the wells hold their targets.
  const ResultTable injector = read_result_table(results + "Well_1.txt");
  const ResultTable producer = read_result_table(results + "Well_2.txt");
  ASSERT_EQ(injector.rows.size(), 4u);
  ASSERT_EQ(producer.rows.size(), 4u);
  const double days[] = {30.0, 91.0, 182.0, 365.0};
  for (std::size_t r = 0; r < 4; ++r) {
    EXPECT_EQ(injector.rows[r][0], days[r]);
    EXPECT_EQ(producer.rows[r][0], days[r]);
    EXPECT_NEAR(injector.rows[r].at(injector.index_of("QWSC")), 10000.0, 1e-6) << days[r];
    EXPECT_NEAR(producer.rows[r].at(producer.index_of("BHFP")), 4200.0, 1e-6) << days[r];
  }
  EXPECT_EQ(field_records(results + "PRES.txt", 300).size(), 5u);
  // Free gas in the producer's block (10, 10, 1) at the end.
  const auto sg = field_records(results + "SG.txt", 300);
  ASSERT_EQ(sg.size(), 5u);
  EXPECT_GT(sg.back().at(block_of(10, 10, 1) - 1), 0.01);

  // One black-oil line per step, each balanced to 1e-4 of the injected
  // surface rate (10000 bbl/d in m3/s).
  const double injected = 10000.0 * 0.158987294928 / 86400.0;
  const ResultTable log = read_solver_log(results + "Solver.log");
  ASSERT_FALSE(log.rows.empty());
  for (const auto& row : log.rows) {
    for (const char* head : {"EBM OIL", "EBM GAS", "EBM WAT"}) {
      const std::size_t c = log.index_of(head);
      EXPECT_LT(row.at(c), 1e-4 * injected) << head << " at step " << row[0];
    }
  }

  // The restart file of the end: time, tag, pressures, saturations,
  // perforation rates and heads, two wells, the step record (the step line
  // and the two current wells), a blank line.
  const std::vector<std::string> restart = lines_of(results + "Restart.rst");
  ASSERT_EQ(restart.size(), 2u + 7u + 2u + 3u + 1u);
  EXPECT_NE(restart[1].find("flowmodel=BOM"), std::string::npos) << restart[1];
  EXPECT_EQ(restart[2].size(), 25u * 300u);

  // Every reservoir VTK file holds the four fields, saturations summing to 1.
  for (int n = 0; n < 5; ++n) {
    const std::string file = results + "Reservoir_" + std::to_string(n) + ".vtk";
    ASSERT_TRUE(fs::exists(file)) << file;
    const auto p = vtk_field(file, "Pressure");
    const auto so = vtk_field(file, "Sat_Oil");
    const auto sgv = vtk_field(file, "Sat_Gas");
    const auto swv = vtk_field(file, "Sat_Wat");
    ASSERT_EQ(p.size(), 300u) << file;
    ASSERT_EQ(so.size(), 300u) << file;
    ASSERT_EQ(sgv.size(), 300u) << file;
    ASSERT_EQ(swv.size(), 300u) << file;
    for (std::size_t b = 0; b < 300; ++b) EXPECT_NEAR(so[b] + sgv[b] + swv[b], 1.0, 1e-6) << file;
  }

  // wells.json: strict JSON with one column per black-oil well keyword.
  std::ifstream wells_json(results + "wells.json");
  ASSERT_TRUE(wells_json.good());
  Json wells;
  ASSERT_NO_THROW(wells = Json::parse(wells_json));
  ASSERT_EQ(wells.size(), 2u);
  for (const auto& well : wells) {
    for (const char* key : {"TIME", "BHFP", "QOSC", "QGSC", "QWSC", "QOAC", "QGAC", "QWAC"}) {
      ASSERT_TRUE(well.contains(key)) << key;
      EXPECT_EQ(well[key].size(), 5u) << key;
    }
  }

  if (std::system("/usr/bin/python3 -c 'import opm.io.ecl' >/dev/null 2>&1") == 0) {
    const Json grid = output_test::read_with_opm<Json>("egrid", results + "OUTPUT.EGRID");
    EXPECT_FALSE(grid.contains("error")) << grid.dump();
    const Json rst = output_test::read_with_opm<Json>("erst", results + "OUTPUT.UNRST");
    ASSERT_FALSE(rst.contains("error")) << rst.dump();
    const auto& pressure = rst["steps"]["1"]["PRESSURE"];
    ASSERT_EQ(pressure.size(), 300u);
    for (std::size_t b = 0; b < 300; ++b) {
      EXPECT_FLOAT_EQ(pressure[b].get<float>(),
                      static_cast<float>(start.records.at(0).at(b) * psi_per_bar));
    }
    const Json smry = output_test::read_with_opm<Json>("esmry", results + "OUTPUT.SMSPEC");
    EXPECT_FALSE(smry.contains("error")) << smry.dump();
  }

  // The same run on one rank ends in the same state: the ranks share only
  // the linear solve, run tight, so the runs differ by rounding.
  const std::string single = folder_with_case(waterflood_case(), "bo_flood_1");
  fs::copy_file(folder + "/Data/Input/Restart.rst", single + "/Data/Input/Restart.rst");
  const RunResult one = run_fimres(single, 1, 900, tight_linear_solver);
  ASSERT_EQ(one.status, 0) << one.output;
  for (const char* name : {"PRES.txt", "SG.txt", "SW.txt"}) {
    const auto a = field_records(results + name, 300);
    const auto b = field_records(single + "/Data/Results/" + name, 300);
    ASSERT_EQ(a.size(), b.size()) << name;
    for (std::size_t i = 0; i < 300; ++i) {
      const double scale = std::max(std::fabs(a.back()[i]), 1e-3);
      EXPECT_NEAR(a.back()[i], b.back()[i], 1e-8 * scale) << name << " block " << i + 1;
    }
  }
  for (const char* name : {"Well_1.txt", "Well_2.txt"}) {
    const ResultTable a = read_result_table(results + name);
    const ResultTable b = read_result_table(single + "/Data/Results/" + name);
    for (const char* head : {"BHFP", "QOSC", "QGSC", "QWSC"}) {
      const double x = a.rows.back().at(a.index_of(head)), y = b.rows.back().at(b.index_of(head));
      EXPECT_NEAR(x, y, 1e-8 * std::max(std::fabs(x), 1e-3)) << name << " " << head;
    }
  }
  fs::remove_all(single);
  fs::remove_all(folder);
}

// ---- 3. Stopped at an interval start and resumed ----------------------------
//
// The waterflood stopped at day 182, a control-interval start of the
// uninterrupted run (its change time), and resumed from its own Restart.rst
// ends at day 365 with the block state and the current well rates of the
// uninterrupted run: both start the interval from the same state with the
// same first step and solve the same equations (tight Newton and linear
// tolerances), so they differ by rounding only. The cumulatives go on from
// the restart file's well record.
TEST(BlackOilRoute, ResumedAtAnIntervalStartMatchesTheUninterruptedRun) {
  Json whole_case = waterflood_case();
  whole_case["wellcons"]["timechange"] = {0.0, 182.0};
  Json first_case = waterflood_case();
  first_case["wellcons"]["timeimp"] = {0.0, 30.0, 91.0, 182.0};

  const std::string whole = folder_with_case(whole_case, "bo_whole");
  write_equilibrium_restart(whole);
  const std::string first = folder_with_case(first_case, "bo_first");
  ASSERT_FALSE(HasFailure());
  fs::copy_file(whole + "/Data/Input/Restart.rst", first + "/Data/Input/Restart.rst");
  for (const std::string& folder : {whole, first}) {
    const RunResult run = run_fimres(folder, 1, 900, tight_linear_solver);
    ASSERT_EQ(run.status, 0) << run.output;
  }
  const std::vector<std::string> stop = lines_of(first + "/Data/Results/Restart.rst");
  // time, tag, pressures, saturations, perforation rates and heads, two
  // wells, the step record, a blank line
  ASSERT_EQ(stop.size(), 2u + 7u + 2u + 3u + 1u);
  EXPECT_EQ(std::stod(stop[0]), 182.0 * 86400.0);

  const std::string resumed = folder_with_case(whole_case, "bo_resumed");
  fs::copy_file(first + "/Data/Results/Restart.rst", resumed + "/Data/Input/Restart.rst");
  const RunResult run = run_fimres(resumed, 1, 900, tight_linear_solver);
  ASSERT_EQ(run.status, 0) << run.output;

  for (const char* name : {"PRES.txt", "SG.txt", "SW.txt"}) {
    const auto a = field_records(resumed + "/Data/Results/" + name, 300);
    const auto b = field_records(whole + "/Data/Results/" + name, 300);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(b.size(), 5u);
    for (std::size_t i = 0; i < 300; ++i) {
      const double scale = std::max(std::fabs(b.back()[i]), 1e-3);
      EXPECT_NEAR(a.back()[i], b.back()[i], 1e-8 * scale) << name << " block " << i + 1;
    }
  }
  for (const char* name : {"Well_1.txt", "Well_2.txt"}) {
    const ResultTable a = read_result_table(resumed + "/Data/Results/" + name);
    const ResultTable b = read_result_table(whole + "/Data/Results/" + name);
    ASSERT_EQ(a.rows.back()[0], 365.0);
    for (const char* head : {"BHFP", "QOSC", "QGSC", "QWSC", "QOAC", "QGAC", "QWAC"}) {
      const double x = a.rows.back().at(a.index_of(head)), y = b.rows.back().at(b.index_of(head));
      EXPECT_NEAR(x, y, 1e-8 * std::max(std::fabs(y), 1e-3)) << name << " " << head;
    }
  }
  for (const std::string& folder : {whole, first, resumed}) fs::remove_all(folder);
}

// ---- 5. A uniform state written by hand, and the refused restarts -----------
//
// A 5 x 1 x 1 slab at one pressure and saturation, written with a blank
// layout line (accepted without a check), runs to its end. Such a file is a
// fixed count of whole lines, so it may end with a line holding one blank or
// right after its last record, with or without a line end; cut inside a
// record, or inside the last value, it is refused naming the line, the
// record and the values found and expected. A case asking for a restart
// without the file, a black-oil-route file for another grid, and a
// black-oil-route file given to a compositional case each stop with a
// message naming the file and a non-zero status.
Json slab_case() {
  Json doc = blackoil_waterflood();
  uniform_box(doc, 5, 1, 1, 20.0, 100.0);
  doc["initialset"]["restart"] = "YES";
  doc["initialset"]["outres"] = {"PRES", "SW"};
  doc["initialset"]["outwell"] = Json::array();
  doc["wellcons"]["timeimp"] = {0.0, 30.0};
  doc["wellcons"]["wellindex"] = Json::array();
  doc["wellcons"]["schedule"] = Json::array();
  return doc;
}

TEST(BlackOilRoute, HandWrittenUniformStateRunsToItsEndAndACutOneIsRefused) {
  const std::string head = "   0.0000000000000000\n \n" + uniform_restart_record(5, 300.0) +
                           uniform_restart_record(5, 0.0);
  const std::string water = uniform_restart_record(5, 0.3);  // line 5, 125 columns and a line end
  struct Form {
    const char* what;
    std::string file;
    std::vector<std::string> refusal;  // parts of the message; none: the file resumes
  };
  const std::vector<Form> forms = {
      {"closing blank line", head + water + " \n", {}},
      {"ending after its last record", head + water, {}},
      {"ending without a line end", head + water.substr(0, 125), {}},
      {"cut inside its last record",
       head + water.substr(0, 75) + "\n",
       {"line 5: the block record of the water saturations ends after 3 values, where 5"}},
      {"cut inside its last value",
       head + water.substr(0, 118),  // what is left of the number reads, as 3.0
       {"line 5: the file ends inside its last value, value 5 (columns 101 to 125), "
        "\"3.000000000000\", which does not fill its 25 columns"}},
      {"without its last record",
       head,
       {"the file ends after line 4, where the block record of the water saturations of 5 "
        "values"}},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.what);
    const std::string folder = folder_with_case(slab_case(), "bo_slab");
    std::ofstream(folder + "/Data/Input/Restart.rst") << form.file;
    const RunResult run = run_fimres(folder, 1, 120, tight_linear_solver);
    ASSERT_FALSE(run.timed_out) << run.output;
    if (!form.refusal.empty()) {
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find("Restart file Data/Input/Restart.rst"), std::string::npos)
          << run.output;
      for (const std::string& part : form.refusal) {
        EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
      }
      EXPECT_FALSE(fs::exists(folder + "/Data/Results/Solver.log")) << "a step was logged";
      fs::remove_all(folder);
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.output;
    // No wells, one level: nothing moves.
    const auto p = field_records(folder + "/Data/Results/PRES.txt", 5);
    ASSERT_EQ(p.size(), 2u);
    for (const double v : p.back()) EXPECT_NEAR(v, 300.0 * psi_per_bar, 1e-6);
    fs::remove_all(folder);
  }
}

// A state outside the saturation bounds is never taken as a starting point:
// the slab resumed from a hand-written state whose third block holds water
// saturation 1.05 (oil -0.05) is refused before the first step on both ranks,
// the refusal naming the block and both saturations. (That such a state is
// never accepted as a converged iterate either is checked with the Newton
// loop's recording models.)
TEST(BlackOilRoute, SaturationOutsideItsBoundsIsNeverAccepted) {
  Json doc = slab_case();
  const std::string folder = folder_with_case(doc, "bo_saturation_bounds");
  std::string water;
  for (int b = 1; b <= 5; ++b) {
    char field[32];
    std::snprintf(field, sizeof field, "  %23.15E", b == 3 ? 1.05 : 0.3);
    water += field;
  }
  std::ofstream(folder + "/Data/Input/Restart.rst")
      << "   0.0000000000000000\n \n"
      << uniform_restart_record(5, 300.0) << uniform_restart_record(5, 0.0) << water << "\n \n";
  const RunResult run = run_fimres(folder, 2, 120, tight_linear_solver);
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(run.output.find("EXECUTION COMPLETED SUCCESSFULLY"), std::string::npos) << run.output;
  for (const char* fault : {"block (3, 1, 1), water saturation 1.05: must lie in [0, 1]",
                            "block (3, 1, 1), oil saturation -0.05: must lie in [0, 1]"})
    EXPECT_NE(run.output.find(fault), std::string::npos) << fault << "\n" << run.output;
  EXPECT_NE(run.output.find("before the first time step"), std::string::npos) << run.output;
  fs::remove_all(folder);
}

TEST(BlackOilRoute, RefusedRestartFilesStopTwoRanks) {
  struct Case {
    const char* what;
    bool compositional;
    std::string file;  // "" for no file
  };
  const std::string tag_bom4 =
      " fimres-restart flowmodel=BOM eosmodel=NONE nb=4 ncomp=3 thermal=0 heatloss=0 addons=0 "
      "species=0 phases=3 dt=0\n";
  std::ifstream in(test_cases::reference_case("compositional-gas-injection"));
  const Json compositional = Json::parse(in);
  const int nb_cmp = compositional["reservoir"]["mesh"]["i"].get<int>() *
                     compositional["reservoir"]["mesh"]["j"].get<int>() *
                     compositional["reservoir"]["mesh"]["k"].get<int>();
  const std::string tag_bom_cmp =
      " fimres-restart flowmodel=BOM eosmodel=NONE nb=" + std::to_string(nb_cmp) +
      " ncomp=3 thermal=0 heatloss=0 addons=0 species=0 phases=3 dt=0\n";
  const std::vector<Case> cases = {
      {"no restart file", false, ""},
      {"another grid", false,
       "   0.0000000000000000\n" + tag_bom4 + uniform_restart_record(4, 300.0) +
           uniform_restart_record(4, 0.0) + uniform_restart_record(4, 0.3) + " \n"},
      {"compositional case", true,
       "   0.0000000000000000\n" + tag_bom_cmp + uniform_restart_record(nb_cmp, 300.0) +
           uniform_restart_record(nb_cmp, 0.0) + uniform_restart_record(nb_cmp, 0.3) + " \n"},
  };
  for (const Case& c : cases) {
    Json doc = c.compositional ? compositional : slab_case();
    doc["initialset"]["restart"] = "YES";
    const std::string folder = folder_with_case(doc, "bo_refused");
    if (!c.file.empty()) std::ofstream(folder + "/Data/Input/Restart.rst") << c.file;
    const RunResult run = run_fimres(folder, 2, 120);
    EXPECT_FALSE(run.timed_out) << c.what << "\n" << run.output;
    EXPECT_NE(run.status, 0) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find("Restart.rst"), std::string::npos) << c.what << "\n" << run.output;
    fs::remove_all(folder);
  }
}

}  // namespace
}  // namespace fimres::testing_runs

namespace fimres::testing_runs {
namespace {

// With one cut allowed, the first step the black-oil step check rejects ends
// the run: the cut's reason (here the Newton limit: one iteration allowed,
// and the first update from the restart is not small) and then the cut
// report are printed, and both ranks stop with status 2.
TEST(BlackOilRoute, CutLimitEndsARunOnTwoRanks) {
  Json doc = waterflood_case();
  doc["numcont"]["ncuts"] = 1;
  doc["numcont"]["itmax"] = 1;
  const std::string folder = folder_with_case(doc, "bo_ncuts");
  write_equilibrium_restart(folder);
  ASSERT_FALSE(HasFailure());
  const RunResult run = run_fimres(folder, 2, 120, tight_linear_solver);
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 2) << run.output;
  const auto report = run.output.find("The allowed number of cut has been exceeded");
  EXPECT_NE(report, std::string::npos) << run.output;
  const std::string named = "   Cut because: Newton iteration limit: iteration 2 is above itmax = 1";
  const auto cut = run.output.find(named);
  ASSERT_NE(cut, std::string::npos) << run.output;
  EXPECT_LT(cut, report) << run.output;
  EXPECT_EQ(run.output.find("Cut because", cut + named.size()), std::string::npos)
      << "one cut, printed once\n" << run.output;
  fs::remove_all(folder);
}

}  // namespace
}  // namespace fimres::testing_runs
