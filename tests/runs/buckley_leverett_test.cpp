// Whole-run check of immiscible displacement: a one-dimensional waterflood
// against the Buckley-Leverett solution.
//
// Physics. Water injected at a constant rate at one end of a horizontal,
// 100-cell column of oil displaces it towards a producer at the other end.
// With no gravity (all cells at one depth), no capillary pressure and
// incompressible phases, the water saturation obeys the Buckley-Leverett
// equation dS/dt + (q / (phi A)) df(S)/dx = 0 with the fractional flow
// f = (krw / muw) / (krw / muw + kro / muo). Its solution is a shock from
// the initial saturation Swi up to the front saturation Sf, the point where
// the tangent from (Swi, 0) touches f (Welge's construction,
// f'(Sf) = f(Sf) / (Sf - Swi)), followed by a rarefaction; the front moves
// at f'(Sf) pore lengths per pore volume injected, so water reaches the
// producer after 1 / f'(Sf) pore volumes (buckley_leverett.hpp, which gives
// the references). The black-oil route's twin of this run is
// blackoil_buckley_leverett_test.cpp.
//
// Set-up. The blackoil-corey reference case edited into a 100x1x1 column of
// 10 ft cells, 1 ft thick, all at 8400 ft; the initial pressure there is
// 5014.7 psia, a row of the PVT table, and the oil is saturated at it, above
// the water contact, so the water starts at its irreducible 0.12. A water
// injector at 5 stb/d in the first cell, a producer held at 5014.7 psia
// bottom-hole pressure in the last: every pressure stays at or above its
// initial value, the oil becomes undersaturated and no gas is freed (both
// checked). The analytic solution is computed here from the case's own Corey
// water-oil parameters (with Sg = 0 Stone's model gives kro = krow, as the
// gas-oil end points give krog = krocw = 1) and its viscosities at the
// initial pressure: water 0.31 cP (vwo, cvw = 0), oil 0.449 cP (the table's
// row at 5014.7 psia; undersaturated oil keeps the viscosity of its
// saturation point). This gives Sf = 0.661 and breakthrough after 0.603
// pore volumes. Pore volume and the water formation volume factor are taken
// at the initial pressure; the pressure rise of a few hundred psi changes
// them by less than 0.1 %.
//
// Measures and tolerances. Breakthrough is the time at which the producer's
// water cut (surface rates) first exceeds 5 %, interpolated between daily
// report times, converted to pore volumes injected; the analytic water cut
// jumps from 0 to f(Sf) = 0.90 at breakthrough, so any threshold well below
// that marks the same time, and 5 % stays clear of the thin leading edge
// that the smeared front sends ahead. The front saturation is read from the
// water-saturation profile at 50 days (0.47 pore volumes, front at 80 % of
// the length): the intersection of the straight line fitted to the
// rarefaction behind the front with the line through the steepest drop of
// the front. First-order upwind differences on 100 cells smear the
// shock over a few cells and round its top, and the time step (at most
// 0.25 days, a quarter of the report spacing) adds a little more: water
// arrives about 3 % early and the corner reads about 2 % low. Both must lie
// within 5 %. That catches a wrong shape of the fractional flow (taking the
// water end point krwmax as 1 moves Sf by 16 % and breakthrough by 12 %),
// but not a small viscosity error (a 14 % higher oil viscosity moves Sf by
// 2 %), so the viscosities the run used are checked directly against the
// values above.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "../test_cases.hpp"
#include "buckley_leverett.hpp"
#include "results_reader.hpp"
#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

using Json = nlohmann::ordered_json;

constexpr int cells = 100;
constexpr double cell_length = 10.0;         // [ft]
constexpr double cell_width = 10.0;          // [ft]
constexpr double cell_thickness = 1.0;       // [ft]
constexpr double depth = 8400.0;             // cell centres [ft]
constexpr double initial_pressure = 5014.7;  // [psia], a row of the PVT table
constexpr double injection_rate = 5.0;       // [stb/d] of water
constexpr double last_report = 70.0;         // [days]; breakthrough near 62 days
constexpr double profile_time = 50.0;        // [days]
constexpr double cubic_feet_per_barrel = 5.614583;
constexpr double water_cut_threshold = 0.05;

Json blackoil_corey() {
  std::ifstream in(test_cases::reference_case("blackoil-corey"));
  return Json::parse(in);
}

Json constant(double value) {
  return Json{{"type", "CONS"}, {"value", {value}}};
}

// The reference case edited into the one-dimensional waterflood.
Json column_case() {
  Json doc = blackoil_corey();
  auto& mesh = doc["reservoir"]["mesh"];
  mesh["i"] = cells;
  mesh["j"] = 1;
  mesh["k"] = 1;
  mesh["di"] = constant(cell_length);
  mesh["dj"] = constant(cell_width);
  mesh["dk"] = constant(cell_thickness);
  mesh["dtop"] = constant(depth - 0.5 * cell_thickness);
  for (const char* perm : {"permi", "permj", "permk"}) mesh[perm] = constant(1000.0);  // [mD]

  // Equilibrium at the cells' depth: the whole column lies between the gas
  // contact (8000 ft) and the water contact (8600 ft), so it is all oil with
  // irreducible water.
  auto& unit = doc["initcond"]["flowunits"]["1"];
  unit["refp"] = initial_pressure;
  unit["refd"] = depth;

  doc["initialset"]["outres"] = Json::array({"PRES", "SAT", "VISC"});

  auto& numcont = doc["numcont"];
  numcont["dtstart"] = 0.01;  // [days]
  numcont["dtmax"] = 0.25;    // [days], a quarter of the report spacing
  numcont["maxsat"] = 0.25;
  numcont["maxmol"] = 0.25;

  auto& wells = doc["wellcons"];
  Json reports = Json::array();
  for (int day = 0; day <= static_cast<int>(last_report); ++day) {
    reports.push_back(static_cast<double>(day));  // [days]
  }
  wells["timeimp"] = reports;
  auto& injector = wells["schedule"][0];
  injector["vlsp"] = injection_rate;
  injector["perf"] = Json::array({Json{{"i", 1}, {"j", 1}, {"k", 1}}});
  auto& producer = wells["schedule"][1];
  producer["vlsp"] = initial_pressure;  // bottom-hole pressure [psia]
  producer["perf"] = Json::array({Json{{"i", cells}, {"j", 1}, {"k", 1}}});
  return doc;
}

// Value of a PVT table column at pressure p, by linear interpolation.
double table_value(const Json& table, const char* column, double p) {
  const auto& pr = table["pr"];
  const auto& values = table[column];
  for (std::size_t r = 1; r < pr.size(); ++r) {
    const double p0 = pr[r - 1].get<double>(), p1 = pr[r].get<double>();
    if (p <= p1 || r + 1 == pr.size()) {
      const double v0 = values[r - 1].get<double>(), v1 = values[r].get<double>();
      return v0 + (v1 - v0) * (p - p0) / (p1 - p0);
    }
  }
  return values.back().get<double>();
}

// Front saturation of a simulated profile: where the line fitted to the
// rarefaction (cell centres from 50 % to 80 % of the steepest drop's
// position) meets the line through the steepest drop.
double profile_front(const std::vector<double>& s) {
  const int n = static_cast<int>(s.size());
  const double dx = 1.0 / n;
  int steep = 0;
  for (int i = 1; i + 1 < n; ++i) {
    if (s[i] - s[i + 1] > s[steep] - s[steep + 1]) steep = i;
  }
  const double front = (steep + 1) * dx;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int points = 0;
  for (int i = 0; i < n; ++i) {
    const double x = (i + 0.5) * dx;
    if (x < 0.5 * front || x > 0.8 * front) continue;
    sx += x, sy += s[i], sxx += x * x, sxy += x * s[i], ++points;
  }
  const double slope = (points * sxy - sx * sy) / (points * sxx - sx * sx);
  const double intercept = (sy - slope * sx) / points;
  const double steep_slope = (s[steep + 1] - s[steep]) / dx;
  const double steep_x = (steep + 0.5) * dx;
  const double x = (s[steep] - steep_slope * steep_x - intercept) / (slope - steep_slope);
  return intercept + slope * x;
}

TEST(BuckleyLeverett, FrontSaturationAndBreakthroughMatchWelge) {
  const Json doc = column_case();
  const std::string work = make_work_folder("buckley_leverett");
  std::filesystem::create_directories(work + "/Data/Input");
  std::ofstream(work + "/Data/Input/Solver.json") << doc.dump(1);

  const RunResult run = run_fimres(work, 1, 300,
                                   "-ksp_type gmres -pc_type bjacobi -sub_pc_type ilu "
                                   "-ksp_rtol 1e-12");
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string results = work + "/Data/Results/";

  // Analytic solution from the case's own data.
  const auto& corey = doc["rockfluid"]["flowunits"]["1"]["owtable"];
  const auto& pvt = doc["pvtmodel"]["flowunits"]["1"];
  const auto& water = pvt["watprop"];
  auto number = [](const Json& value) { return value.get<double>(); };
  FractionalFlow flow{number(corey["swr"]),
                      number(corey["soir"]),
                      number(corey["swir"]),
                      number(corey["sor"]),
                      number(corey["krwmax"]),
                      number(corey["kromax"]),
                      number(corey["expw"]),
                      number(corey["expo"]),
                      0.0,
                      0.0};
  const double rpw = number(water["rpw"]);
  flow.water_viscosity = number(water["vwo"]) + number(water["cvw"]) * (initial_pressure - rpw);
  flow.oil_viscosity = table_value(pvt["pvttable"], "uo", initial_pressure);
  // Water formation volume factor [rb/stb], as the case reader builds it.
  const double bw = number(water["bwo"]) / (1.0 + number(water["cbw"]) * (initial_pressure - rpw));
  const double swi = flow.swir;
  const double sf = welge_front(flow, swi);
  const double breakthrough_pv = 1.0 / flow.df(sf);

  const auto& reservoir = doc["reservoir"];
  const double porosity =
      number(reservoir["mesh"]["por"]["value"][0]) *
      (1.0 + number(reservoir["cpor"]) * (initial_pressure - number(reservoir["prpor"])));
  const double pore_volume =  // [rb]
      cells * cell_length * cell_width * cell_thickness * porosity / cubic_feet_per_barrel;
  const double pv_per_day = injection_rate * bw / pore_volume;

  // No gas is freed, and no pressure falls below its initial value.
  const ResultTable pressures = read_result_table(results + "PRES.txt");
  ASSERT_EQ(pressures.rows.size(), static_cast<std::size_t>(last_report) + 1);
  for (const auto& row : pressures.rows) {
    ASSERT_EQ(row.size(), static_cast<std::size_t>(cells) + 1);
    for (int c = 1; c <= cells; ++c) EXPECT_GE(row[c], initial_pressure - 1e-6) << "t=" << row[0];
  }
  for (const auto& row : read_result_table(results + "SATGAS.txt").rows) {
    for (int c = 1; c <= cells; ++c) EXPECT_LT(row[c], 1e-9) << "t=" << row[0];
  }

  // Breakthrough from the producer's surface rates.
  const ResultTable producer = read_result_table(results + "Well_2.txt");
  const auto times = producer.column("TIME");
  const auto oil = producer.column("RATE_Sc_OIL");
  const auto wat = producer.column("RATE_Sc_WAT");
  double breakthrough_day = -1.0;
  for (std::size_t r = 1; r < times.size() && breakthrough_day < 0.0; ++r) {
    const double cut0 = wat[r - 1] / std::max(oil[r - 1] + wat[r - 1], 1e-30);
    const double cut1 = wat[r] / std::max(oil[r] + wat[r], 1e-30);
    if (cut1 > water_cut_threshold) {
      breakthrough_day =
          times[r - 1] + (water_cut_threshold - cut0) / (cut1 - cut0) * (times[r] - times[r - 1]);
    }
  }
  ASSERT_GT(breakthrough_day, profile_time) << "no breakthrough after the profile time";
  const double simulated_breakthrough_pv = breakthrough_day * pv_per_day;

  // Front saturation from the profile at the profile time.
  std::vector<double> profile;
  for (const auto& row : read_result_table(results + "SATWAT.txt").rows) {
    if (std::abs(row[0] - profile_time) < 1e-9) profile.assign(row.begin() + 1, row.end());
  }
  ASSERT_EQ(profile.size(), static_cast<std::size_t>(cells));
  const double simulated_sf = profile_front(profile);

  RecordProperty("analytic_front_saturation", std::to_string(sf));
  RecordProperty("simulated_front_saturation", std::to_string(simulated_sf));
  RecordProperty("analytic_breakthrough_pv", std::to_string(breakthrough_pv));
  RecordProperty("simulated_breakthrough_pv", std::to_string(simulated_breakthrough_pv));
  // The fractional flow above assumes the viscosities the run used.
  for (const auto& [file, viscosity] : {std::pair{"VISCOIL.txt", flow.oil_viscosity},
                                        std::pair{"VISCWAT.txt", flow.water_viscosity}}) {
    for (const auto& row : read_result_table(results + file).rows) {
      for (int c = 1; c <= cells; ++c) {
        EXPECT_NEAR(row[c], viscosity, 1e-9) << file << " t=" << row[0] << " cell " << c;
      }
    }
  }
  EXPECT_NEAR(simulated_sf / sf, 1.0, 0.05) << "analytic " << sf << ", simulated " << simulated_sf;
  EXPECT_NEAR(simulated_breakthrough_pv / breakthrough_pv, 1.0, 0.05)
      << "analytic " << breakthrough_pv << " PV, simulated " << simulated_breakthrough_pv
      << " PV (day " << breakthrough_day << ")";
  std::filesystem::remove_all(work);
}

}  // namespace
}  // namespace fimres::testing_runs
