// Undersaturated oil in the black-oil equations, in whole runs.
//
// 1. The black-oil example on its two routes, as a user runs them:
//    cases/blackoil-waterflood (the pseudo-compositional route) and
//    cases/blackoil-route-waterflood (the same case resumed at day 0 in the
//    black-oil equations from its equilibrium start), each as shipped, on
//    one process. Around the injector the pressure rises above the pressure
//    at which the oil was saturated, so the oil there is undersaturated; both
//    routes carry it as oil of its own dissolved gas (the pseudo-compositional
//    route as a one-phase mixture, the black-oil equations through a negative
//    gas-saturation unknown), so they must give the same production: the
//    producer's oil rate within 5 % and the injector's bottom-hole pressure
//    within 100 psi at every report (the peer, OPM Flow, lies within the
//    same bands: bench/peer_compare.sh). The remaining differences are the
//    routes' own (mole against volume balances, the three-phase relative
//    permeability of the pseudo-compositional route). The black-oil run's
//    water and gas balances close to 1e-3 of the wells' flow (its Solver.log
//    columns, the acceptance bound of a step's balance), its reported gas
//    saturations are never negative, and its final restart record does hold
//    undersaturated blocks (negative unknowns), whose oil saturation is
//    reported as 1 - Sw.
// 2. A gas injection of the SPE1 kind on the black-oil route in which every
//    block keeps free gas or is saturated (Sg >= 0 throughout): the
//    undersaturated branch is never taken, so the run gives what the
//    black-oil equations gave before undersaturated oil was carried (the
//    values below, from the program at commit 19bd39c, to 1e-8).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "blackoil_case.hpp"
#include "restart_records.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A fresh working folder holding a copy of the example cases/<name>.
std::string copy_of_example(const std::string& name) {
  const std::string folder = make_work_folder(name);
  fs::copy(fs::path(FIMRES_SOURCE_DIR) / "cases" / name, folder, fs::copy_options::recursive);
  return folder;
}

TEST(BlackOilUndersaturated, TheExampleOnItsTwoRoutesAgrees) {
  const std::string pseudo = copy_of_example("blackoil-waterflood");
  const std::string black_oil = copy_of_example("blackoil-route-waterflood");
  for (const std::string& folder : {pseudo, black_oil}) {
    const RunResult run = run_fimres(folder, 1, 600);
    ASSERT_FALSE(run.timed_out) << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
  }
  const std::string p = pseudo + "/Data/Results/";
  const std::string b = black_oil + "/Data/Results/";

  // Well 1 injects water, well 2 produces; one row per report after day 0.
  const ResultTable p_injector = read_result_table(p + "Well_1.txt");
  const ResultTable p_producer = read_result_table(p + "Well_2.txt");
  const ResultTable b_injector = read_result_table(b + "Well_1.txt");
  const ResultTable b_producer = read_result_table(b + "Well_2.txt");
  ASSERT_EQ(p_producer.rows.size(), 4u);
  ASSERT_EQ(b_producer.rows.size(), 4u);
  for (std::size_t r = 0; r < 4; ++r) {
    const double day = p_producer.rows[r][0];
    ASSERT_EQ(b_producer.rows[r][0], day);
    const double p_oil = p_producer.rows[r].at(p_producer.index_of("RATE_Sc_OIL"));  // stb/d
    const double b_oil = b_producer.rows[r].at(b_producer.index_of("QOSC"));
    EXPECT_NEAR(b_oil / p_oil, 1.0, 0.05) << "producer oil rate at day " << day;
    const double p_bhp = p_injector.rows[r].at(p_injector.index_of("BHFP"));  // psia
    const double b_bhp = b_injector.rows[r].at(b_injector.index_of("BHFP"));
    EXPECT_NEAR(b_bhp, p_bhp, 100.0) << "injector bottom-hole pressure at day " << day;
  }

  // The balance columns of every step (surface m3/s) within 1e-3 of what
  // the wells move: the water injected (10000 bbl/d) and the gas produced
  // (at least the smallest report's rate, in MMscf/d). At the case's own
  // tolerances the miss is what Newton leaves: a few 1e-4 of the gas in the
  // first steps, rounding later.
  const double water = 10000.0 * 0.158987294928 / 86400.0;
  double gas = 1e300;
  for (const auto& row : b_producer.rows) {
    gas = std::min(gas, row.at(b_producer.index_of("QGSC")) * 28316.836804151535 / 86400.0);
  }
  const ResultTable log = read_solver_log(b + "Solver.log");
  ASSERT_FALSE(log.rows.empty());
  for (const auto& row : log.rows) {
    EXPECT_LT(row.at(log.index_of("EBM WAT")), 1e-3 * water) << "step " << row[0];
    EXPECT_LT(row.at(log.index_of("EBM GAS")), 1e-3 * gas) << "step " << row[0];
  }

  // Undersaturated blocks at the end: negative unknowns in the restart
  // record, none in the reported saturations, oil filling 1 - Sw there.
  const RestartFile end = read_restart(b + "Restart.rst");
  ASSERT_GE(end.records.size(), 3u);
  const std::vector<double>& sg_unknown = end.records[1];
  const auto sg = field_records(b + "SG.txt", 300);
  const auto so = field_records(b + "SO.txt", 300);
  const auto sw = field_records(b + "SW.txt", 300);
  ASSERT_EQ(sg.size(), 5u);
  ASSERT_EQ(so.size(), 5u);
  ASSERT_EQ(sw.size(), 5u);
  int undersaturated = 0;
  for (std::size_t i = 0; i < 300; ++i) {
    for (const auto& record : sg) EXPECT_GE(record[i], 0.0) << "block " << i + 1;
    if (sg_unknown[i] < 0.0) {
      ++undersaturated;
      EXPECT_EQ(sg.back()[i], 0.0) << "block " << i + 1;
      EXPECT_NEAR(so.back()[i], 1.0 - sw.back()[i], 1e-14) << "block " << i + 1;
    }
  }
  EXPECT_GT(undersaturated, 10);
  fs::remove_all(pseudo);
  fs::remove_all(black_oil);
}

// ---- 2. A saturated gas injection ---------------------------------------
//
// The SPE1 grid (the example's) with free gas in every block: the example's
// equilibrium start (its oil pressures and water saturations) with a gas
// saturation of 0.04, below the critical 0.05 of the gas-oil table, so the
// gas stays where it is until injection or pressure decline moves it. Gas
// is injected at 2 MMscf/d into block (1, 1, 1) and oil produced at
// 3000 psia from block (10, 10, 3), reports at 10, 30 and 60 days, Newton
// and the linear solver tight. The injector raises its block's pressure by
// about 30 psi, far less than would dissolve the 0.04 of gas (several
// hundred psi), and everywhere else the pressure falls: every block keeps
// free gas, the gas saturation stays above 0.036. The values are those of
// the program before undersaturated oil was carried (commit 19bd39c, which
// this run reproduced bit for bit), taken again when the wells' bottom-hole
// pressures moved to the centres of their blocks (the producer's 3000 psia
// had stood at the top of its block's column, 75 ft higher); the 60-day
// values taken again when a Newton update beyond maxsat was scaled back
// instead of cutting the step (DECISIONS 67), which changed the steps
// between 30 and 60 days (the oil rate by 0.16 %, the rest by less); all
// taken again when oil crossing a face began to carry the dissolved gas of
// its upstream block's oil instead of the pore-volume-weighted ratio (the
// producer's oil by 0.11 %, the injector's pressure by 0.03 psi at most);
// 1e-8 leaves room for rounding only.
TEST(BlackOilUndersaturated, SaturatedGasInjectionIsUnchanged) {
  Json doc = blackoil_waterflood();
  tighten_newton(doc);
  doc["numcont"]["sattol"] = {{"type", "DXTOL"}, {"value", 1e-6}};
  doc["initialset"]["restart"] = "YES";
  doc["initialset"]["outres"] = {"PRES", "SO", "SG", "SW"};
  doc["initialset"]["outwell"] = {"BHFP", "QOSC", "QGSC", "QWSC", "QOAC", "QGAC", "QWAC"};
  doc["wellcons"]["timeimp"] = {0.0, 10.0, 30.0, 60.0};
  auto& injector = doc["wellcons"]["schedule"][0];
  injector["injf"] = "GAS";
  injector["wsop"] = "QGSC";
  injector["vlsp"] = 2.0;  // MMscf/d
  injector["perf"] = {{{"i", 1}, {"j", 1}, {"k", 1}}};
  auto& producer = doc["wellcons"]["schedule"][1];
  producer["vlsp"] = 3000.0;  // psia
  producer["perf"] = {{{"i", 10}, {"j", 10}, {"k", 3}}};

  const std::string folder = make_work_folder("bo_gas_injection");
  fs::create_directories(folder + "/Data/Input");
  std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
  {
    std::ifstream in(fs::path(FIMRES_SOURCE_DIR) /
                     "cases/blackoil-route-waterflood/Data/Input/Restart.rst");
    std::ofstream out(folder + "/Data/Input/Restart.rst");
    int n = 0;
    for (std::string line; std::getline(in, line); ++n) {
      // Lines: time, layout, oil pressures, gas saturations, water saturations.
      if (n == 3) {
        out << uniform_restart_record(300, 0.04);
      } else {
        out << line << "\n";
      }
    }
  }
  const RunResult run = run_fimres(folder, 1, 600, tight_linear_solver);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string results = folder + "/Data/Results/";

  // Free gas everywhere at every report: the undersaturated branch is never
  // reached (the end state's unknowns included).
  for (const auto& record : field_records(results + "SG.txt", 300)) {
    for (std::size_t i = 0; i < 300; ++i) EXPECT_GT(record[i], 0.03) << "block " << i + 1;
  }
  const RestartFile end = read_restart(results + "Restart.rst");
  ASSERT_GE(end.records.size(), 3u);
  for (const double sg : end.records[1]) EXPECT_GT(sg, 0.03);

  const struct {
    const char* file;
    const char* head;
    double at_10, at_30, at_60;  // days
  } wells[] = {
      {"Well_1.txt", "BHFP", 4.868155349756217E+003, 4.876497181124892E+003,
       4.880289320640021E+003},
      {"Well_2.txt", "QOSC", 1.481872401817601E+004, 1.330909698237264E+004,
       1.274911758430459E+004},
      {"Well_2.txt", "QGSC", 2.432061125413798E+001, 2.111643583929611E+001,
       1.896333802026717E+001},
      {"Well_2.txt", "QWSC", 8.667198734280316E-001, 1.118846073040919E+000,
       1.260970425539444E+000},
      {"Well_2.txt", "QOAC", 1.611572274956878E+005, 4.320171172659820E+005,
       8.177359079678296E+005},
      {"Well_2.txt", "QGAC", 2.588531418606181E+002, 6.933011273141442E+002,
       1.276172102542788E+003},
  };
  for (const auto& w : wells) {
    const ResultTable table = read_result_table(results + w.file);
    ASSERT_EQ(table.rows.size(), 3u) << w.file;
    const double expected[] = {w.at_10, w.at_30, w.at_60};
    for (std::size_t r = 0; r < 3; ++r) {
      const double seen = table.rows[r].at(table.index_of(w.head));
      EXPECT_NEAR(seen, expected[r], 1e-8 * std::fabs(expected[r]))
          << w.file << " " << w.head << " row " << r;
    }
  }
  // Blocks 1 (the injector's), 100 and 300 (the producer's) at the reports.
  const struct {
    const char* file;
    double values[3][3];  // report (10, 30, 60 days) by block (1, 100, 300)
  } blocks[] = {
      {"PRES.txt",
       {{4.800754729480259E+003, 4.436716378957276E+003, 4.447541755446904E+003},
        {4.809940012183534E+003, 4.297421801815305E+003, 4.307754602689734E+003},
        {4.814738944935605E+003, 4.220594854569437E+003, 4.230137211853053E+003}}},
      {"SG.txt",
       {{5.046023991533889E-002, 9.469545006405833E-002, 7.635458473500986E-002},
        {7.377628601226024E-002, 1.633947586417442E-001, 7.579460951068982E-002},
        {1.082223242261845E-001, 2.655679643128548E-001, 6.755296384821749E-002}}},
  };
  for (const auto& b : blocks) {
    const auto records = field_records(results + b.file, 300);
    ASSERT_EQ(records.size(), 4u) << b.file;
    const std::size_t index[] = {0, 99, 299};
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t k = 0; k < 3; ++k) {
        const double expected = b.values[r][k];
        EXPECT_NEAR(records[r + 1][index[k]], expected, 1e-8 * expected)
            << b.file << " report " << r + 1 << " block " << index[k] + 1;
      }
    }
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace fimres::testing_runs
