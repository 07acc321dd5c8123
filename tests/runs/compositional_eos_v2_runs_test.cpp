// Whole runs of the compositional example (cases/compositional-gas-
// injection, 7x7x3, FIELD, C1/C3/C6/C10, 160 F) with the second
// equation-of-state version (the phase-equilibrium package), against the
// example as shipped (version "1"):
//   (b) "eosversion": "2";
//   (c) (b) with water in the flash ("includewater": true);
//   (d) (c) with free water ("freewater": true).
//
// Where the physics is the same the runs agree. (b) against version "1": the
// same Peng-Robinson fluid (both form A and B with the package's gas
// constant), so the six numbers of "INITIAL VOLUMES IN PLACE" agree within
// 1e-4 and every block pressure after the first step (0.1 day, ending on a
// report) within 0.1 psi, the case's pressure tolerance; the whole-run
// comparison at the end of this file holds them to far less.
//
// (c) against version "1": the equation of state prices the water instead of
// the water table. Expected differences from an independent Peng-Robinson
// calculation: reservoir oil +0.05 %, reservoir water -0.19 %, stock-tank oil
// -0.06 % (within 0.5 %); standard gas +1.5 %, as the gas at 60 F carries
// water vapour (y_w about 0.0145); standard water -5.2 %: Peng-Robinson
// without volume shift gives water 825 kg/m3 at reservoir and 854 kg/m3 at
// standard conditions (IAPWS-95: 988.9 and 999.0), so a reservoir volume of
// its water gives 0.962 volumes at the surface against 1.0133 from the
// table's B_w(p_sc)/B_w(4000 psia). Initial pressures agree within 0.01 psi
// (every block lies above the water-oil contact, so the oil gradient alone
// sets them); the change over the first step within 5 % plus 0.1 psi, the
// equation of state's water being less compressible than the table's (1.2e-6
// against 3.3e-6 1/psi), which lowers the total compressibility by 2.1 %.
//
// (d) against (c): at reservoir conditions the full flash's water holds only
// 6e-6 C1, so free water changes the volumes in place by less than 1e-4.
//
// Each copy then runs as shipped otherwise (wells, tolerances, the default
// linear solver) to 30 days (the whole year of (b), as shipped and with
// tighter Newton tolerances, is a benchmark run: bench/run_cases.sh, figures
// in bench/README.md, "Near-critical splits"), exits 0, injects its 5 MMscf/d
// (the cumulative gas is 5e6 scf/d times the elapsed days at every report,
// within 0.1 %), and keeps the material-balance column of Solver.log below
// 0.1 %, the bound the shipped tolerances allow (see
// compositional_runs_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "results_reader.hpp"
#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;

const std::string reference_case =
    test_cases::reference_case("compositional-gas-injection").string();

// Tight linear solves (DECISIONS 17).
const std::string solver_options =
    "-ksp_type gmres -pc_type bjacobi -sub_pc_type ilu -ksp_rtol 1e-12";

enum class Variant { version_1, version_2, with_water, free_water };

nlohmann::ordered_json reference(Variant v) {
  std::ifstream in(reference_case);
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
  auto& pvt = doc["pvtmodel"];
  if (v != Variant::version_1) pvt["eosversion"] = "2";
  if (v == Variant::with_water || v == Variant::free_water) pvt["includewater"] = true;
  if (v == Variant::free_water) pvt["freewater"] = true;
  return doc;
}

std::string write_case(const nlohmann::ordered_json& doc, const std::string& tag) {
  const std::string work = make_work_folder(tag);
  fs::create_directories(work + "/Data/Input");
  std::ofstream(work + "/Data/Input/Solver.json") << doc.dump(1);
  return work;
}

// The "INITIAL VOLUMES IN PLACE" block of the console: per phase (oil, gas,
// water) the volume at standard and at reservoir conditions, bbl.
struct Volumes {
  std::array<double, 3> sc{}, rc{};
  int found = 0;
};

Volumes initial_volumes(const std::string& output) {
  Volumes v;
  std::istringstream lines(
      output.substr(output.find("INITIAL VOLUMES IN PLACE") == std::string::npos
                        ? output.size()
                        : output.find("INITIAL VOLUMES IN PLACE")));
  std::string line;
  const char* names[] = {"OIL", "GAS", "WAT"};
  while (std::getline(lines, line) && v.found < 3) {
    std::istringstream words(line);
    std::string open, name;
    double sc = 0.0, rc = 0.0;
    if (!(words >> open >> name >> sc >> rc) || open != "==") continue;
    for (int p = 0; p < 3; ++p) {
      if (name != names[p]) continue;
      v.sc[static_cast<std::size_t>(p)] = sc;
      v.rc[static_cast<std::size_t>(p)] = rc;
      ++v.found;
    }
  }
  return v;
}

// Block pressures (psia) of each recorded time level of output.json.
std::vector<std::vector<double>> pressures(const std::string& results) {
  std::ifstream in(results + "output.json");
  const nlohmann::json doc = nlohmann::json::parse(in);  // strict: throws on any fault
  std::vector<std::vector<double>> levels;
  for (const auto& level : doc) {
    levels.push_back(level.at("PRES").get<std::vector<double>>());
  }
  return levels;
}

// One step of 0.1 day (dtstart), ending on the report at 0.1 day.
struct FirstStep {
  Volumes volumes;
  std::vector<std::vector<double>> pressures;  // at 0 and 0.1 day
};

FirstStep first_step(Variant v, const std::string& tag) {
  nlohmann::ordered_json doc = reference(v);
  doc["wellcons"]["timeimp"] = {0.0, 0.1};  // days
  const std::string work = write_case(doc, tag);
  const RunResult run = run_fimres(work, 1, 300, solver_options);
  FirstStep s;
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  if (run.status != 0) return s;
  s.volumes = initial_volumes(run.output);
  EXPECT_EQ(s.volumes.found, 3) << run.output;
  s.pressures = pressures(work + "/Data/Results/");
  EXPECT_EQ(s.pressures.size(), 2u);
  fs::remove_all(work);
  return s;
}

// (a - b)/b; two empty phases (no free gas in place) agree.
double relative(double a, double b) {
  return b != 0.0 ? (a - b) / b : a - b;
}

TEST(CompositionalEosVersionTwoRuns, FirstStepAgreesWithVersionOne) {
  const FirstStep v1 = first_step(Variant::version_1, "eos_v1_first");
  const FirstStep b = first_step(Variant::version_2, "eos_v2_first");
  const FirstStep c = first_step(Variant::with_water, "eos_v2_water_first");
  const FirstStep d = first_step(Variant::free_water, "eos_v2_free_water_first");
  for (const FirstStep* s : {&v1, &b, &c, &d}) {
    ASSERT_EQ(s->volumes.found, 3);
    ASSERT_EQ(s->pressures.size(), 2u);
  }
  const std::size_t blocks = v1.pressures[0].size();
  ASSERT_GT(blocks, 0u);

  // (b): the same fluid.
  for (std::size_t p = 0; p < 3; ++p) {
    EXPECT_NEAR(relative(b.volumes.sc[p], v1.volumes.sc[p]), 0.0, 1e-4) << "sc phase " << p;
    EXPECT_NEAR(relative(b.volumes.rc[p], v1.volumes.rc[p]), 0.0, 1e-4) << "rc phase " << p;
  }
  for (std::size_t k = 0; k < blocks; ++k) {
    EXPECT_NEAR(b.pressures[1][k], v1.pressures[1][k], 0.1) << "block " << k;
  }

  // (c): water priced by the equation of state.
  EXPECT_NEAR(relative(c.volumes.rc[0], v1.volumes.rc[0]), 0.0, 5e-3) << "reservoir oil";
  EXPECT_NEAR(relative(c.volumes.rc[2], v1.volumes.rc[2]), 0.0, 5e-3) << "reservoir water";
  EXPECT_NEAR(relative(c.volumes.sc[0], v1.volumes.sc[0]), 0.0, 5e-3) << "stock-tank oil";
  const double gas = relative(c.volumes.sc[1], v1.volumes.sc[1]);
  EXPECT_GT(gas, 0.010) << "standard gas";
  EXPECT_LT(gas, 0.020) << "standard gas";
  const double water = relative(c.volumes.sc[2], v1.volumes.sc[2]);
  EXPECT_GT(water, -0.065) << "standard water";
  EXPECT_LT(water, -0.040) << "standard water";
  for (std::size_t k = 0; k < blocks; ++k) {
    EXPECT_NEAR(c.pressures[0][k], v1.pressures[0][k], 0.01) << "block " << k;
    const double change_v1 = v1.pressures[1][k] - v1.pressures[0][k];
    const double change_c = c.pressures[1][k] - c.pressures[0][k];
    EXPECT_NEAR(change_c, change_v1, 0.05 * std::abs(change_v1) + 0.1) << "block " << k;
  }

  // (d): free water changes nothing at reservoir conditions.
  for (std::size_t p = 0; p < 3; ++p) {
    EXPECT_NEAR(relative(d.volumes.sc[p], c.volumes.sc[p]), 0.0, 1e-4) << "sc phase " << p;
    EXPECT_NEAR(relative(d.volumes.rc[p], c.volumes.rc[p]), 0.0, 1e-4) << "rc phase " << p;
  }
}

// The copies as shipped otherwise, to 30 days.
TEST(CompositionalEosVersionTwoRuns, RunsWithTheirWellsAndBalance) {
  struct Row {
    const char* tag;
    Variant variant;
  };
  for (const Row r :
       {Row{"eos_v2_run", Variant::version_2}, Row{"eos_v2_water_run", Variant::with_water},
        Row{"eos_v2_free_water_run", Variant::free_water}}) {
    SCOPED_TRACE(r.tag);
    nlohmann::ordered_json doc = reference(r.variant);
    doc["wellcons"]["timeimp"] = {0.0, 30.0};  // days
    const std::string work = write_case(doc, r.tag);
    const RunResult run = run_fimres(work, 1, 600);
    ASSERT_FALSE(run.timed_out) << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string results = work + "/Data/Results/";
    const ResultTable injector = read_result_table(results + "Well_1.txt");
    ASSERT_EQ(injector.rows.size(), 1u) << "the report at day 30";
    const auto days = injector.column("TIME");
    const auto cumulatives = injector.column("CUM_Sc_GAS");  // scf
    for (std::size_t r = 0; r < days.size(); ++r) {
      EXPECT_NEAR(cumulatives[r], 5e6 * days[r], 1e-3 * 5e6 * days[r]) << "day " << days[r];
    }
    EXPECT_DOUBLE_EQ(days.back(), 30.0);
    const ResultTable log = read_solver_log(results + "Solver.log");
    const auto imbalance = log.column("IMB [%]");
    ASSERT_FALSE(imbalance.empty());
    for (std::size_t s = 0; s < imbalance.size(); ++s) {
      EXPECT_LT(std::abs(imbalance[s]), 0.1) << "step " << s + 1 << " (percent)";
    }
    fs::remove_all(work);
  }
}

// ---- Version "1" = version "2" over a run ------------------------------------
//
// The same fluid through the two packages, water outside the flash and no
// option that only one of them has: every report of the run agrees. The
// copies stop at 20 days with reports at 1, 5, 10 and 20 days (the shipped
// case runs a year: the comparison needs the wells and the injection front
// moving, not the whole year, and keeps the pair to well under a minute).
// Tight solves on both sides, so that the comparison measures the packages
// and not where an iteration happened to stop: the linear solves to
// -ksp_rtol 1e-12; Newton until the largest update of a block or
// bottom-hole pressure is 1e-6 psi and of a component amount 1e-6 (DXTOL);
// the version-"2" flash to its default tolerances (1e-5, then 1e-12 on the
// change of ln K), the version-"1" flash to its fixed sum of squared
// log-fugacity ratios of 1e-12. Tolerances: block pressures 1e-6 relative,
// phase saturations 1e-5 absolute, well rates (at standard conditions) and
// bottom-hole pressures 1e-5 relative to the larger of the two values.

struct ReportLevels {
  std::vector<double> days;
  std::vector<std::vector<double>> pressures;
  std::vector<std::array<std::vector<double>, 3>> saturations;  // oil, gas, water
};

ReportLevels report_levels(const std::string& results) {
  std::ifstream in(results + "output.json");
  const nlohmann::json doc = nlohmann::json::parse(in);  // strict: throws on any fault
  ReportLevels r;
  for (const auto& level : doc) {
    r.days.push_back(level.at("TIME").get<double>());
    r.pressures.push_back(level.at("PRES").get<std::vector<double>>());
    r.saturations.push_back({level.at("SATOIL").get<std::vector<double>>(),
                             level.at("SATGAS").get<std::vector<double>>(),
                             level.at("SATWAT").get<std::vector<double>>()});
  }
  return r;
}

struct VersionRun {
  ReportLevels levels;
  std::array<ResultTable, 2> wells;
};

VersionRun tight_run(Variant v, const std::string& tag) {
  nlohmann::ordered_json doc = reference(v);
  doc["wellcons"]["timeimp"] = {0.0, 1.0, 5.0, 10.0, 20.0};  // days
  auto& numcont = doc["numcont"];
  for (const char* key : {"potol", "pwftol", "moltol"}) {
    numcont[key] = {{"type", "DXTOL"}, {"value", 1e-6}};
  }
  const std::string work = write_case(doc, tag);
  const RunResult run = run_fimres(work, 1, 300, solver_options);
  VersionRun r;
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  if (run.status != 0) return r;
  const std::string results = work + "/Data/Results/";
  r.levels = report_levels(results);
  r.wells = {read_result_table(results + "Well_1.txt"), read_result_table(results + "Well_2.txt")};
  fs::remove_all(work);
  return r;
}

// |a - b| relative to the larger magnitude; two zeros agree.
double relative_gap(double a, double b) {
  const double scale = std::max(std::abs(a), std::abs(b));
  return scale > 0.0 ? std::abs(a - b) / scale : 0.0;
}

TEST(CompositionalEosVersionTwoRuns, VersionsOneAndTwoAgreeAtEveryReport) {
  const VersionRun one = tight_run(Variant::version_1, "eos_v1_tight");
  const VersionRun two = tight_run(Variant::version_2, "eos_v2_tight");
  ASSERT_EQ(one.levels.days.size(), 5u) << "the initial level and four reports";
  ASSERT_EQ(two.levels.days, one.levels.days);
  for (std::size_t t = 0; t < one.levels.days.size(); ++t) {
    SCOPED_TRACE("day " + std::to_string(one.levels.days[t]));
    const auto& p1 = one.levels.pressures[t];
    const auto& p2 = two.levels.pressures[t];
    ASSERT_EQ(p1.size(), p2.size());
    for (std::size_t k = 0; k < p1.size(); ++k) {
      EXPECT_LT(std::abs(p2[k] - p1[k]) / p1[k], 1e-6) << "block " << k + 1 << " pressure";
      for (std::size_t ph = 0; ph < 3; ++ph) {
        EXPECT_NEAR(two.levels.saturations[t][ph].at(k), one.levels.saturations[t][ph].at(k), 1e-5)
            << "block " << k + 1 << " saturation of phase " << ph;
      }
    }
  }
  for (std::size_t w = 0; w < 2; ++w) {
    SCOPED_TRACE("well " + std::to_string(w + 1));
    const ResultTable& a = one.wells[w];
    const ResultTable& b = two.wells[w];
    ASSERT_EQ(a.rows.size(), 4u) << "one row per report";
    ASSERT_EQ(b.rows.size(), a.rows.size());
    for (const char* head : {"BHFP", "RATE_Sc_OIL", "RATE_Sc_GAS", "RATE_Sc_WAT"}) {
      const auto x = a.column(head);
      const auto y = b.column(head);
      for (std::size_t r = 0; r < x.size(); ++r) {
        EXPECT_LT(relative_gap(x[r], y[r]), 1e-5) << head << " at report " << r + 1 << ": " << x[r]
                                                  << " against " << y[r];
      }
    }
  }
}

}  // namespace
}  // namespace fimres::testing_runs
