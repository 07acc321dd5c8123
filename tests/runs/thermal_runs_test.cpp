// Whole runs of the thermal model on water-filled layers (tests/cases/
// thermal-hot-water-flood: SI, one hydrocarbon component that is absent,
// water from its formation-volume-factor table, so pressure and temperature
// do not couple and the cases below carry no flow but what the wells drive).
// Water's heat capacity is the slope of the steam table's saturated-liquid
// enthalpy, its density 1000 kg/m3; the rock's volumetric heat capacity is
// 2.4e6 J/(m3 K) at porosity 0.2.
//
// Closed conduction box: 20 cells of 1 m in a row, no wells, permeability
// 0.001 mD, the left half at 310 K and the right half at 290 K. The energy
// of the box cannot change: the balance error |dE/E0| of every step stays
// below 1e-6 (Solver.log prints it in percent: below 1e-4), about 0.04 % of
// the heat that crosses the middle in 30 days. At 30 days every cell centre
// lies within 2 % of the 20 K step of the exact solution of two half-spaces
// put into contact, T = 290 + 10 erfc(x / (2 sqrt(alpha t))), x the distance
// from the middle, alpha the bulk conductivity over phi rho_w c_w + (1 - phi)
// heat_cap_r. Between 290 and 310 K the steam table is one straight segment
// (280.13 K to 318.98 K), so c_w is that segment's slope. The 1 m cells
// against a diffusion length 2 sqrt(alpha t) of 2.4 m leave about 1.4 % of
// the step at the two middle cells (second-order space error, steps of at
// most a day add little), inside the 2 %; the mean temperature, which only
// a loss or gain of energy could move, stays at 300 K to 1e-6 K.
//
// Heat loss: one layer of three 10 m x 10 m x 2 m cells at 400 K whose rock
// holds so much heat (1e12 J/(m3 K)) that their temperature does not move,
// the overburden and underburden at 300 K with k = 2 W/(m K) and 2.5e6
// J/(m3 K), no wells. A single layer loses through its top and its bottom,
// so the exact loss of a block is twice that of a half-space held 100 K
// above its start, 2 k A dT / sqrt(pi alpha (t - t_s)), t_s = 0 here. The
// profile method (Vinsome and Westerveld, 1980) runs about 3 % low once its
// profile has formed (after its first ten steps): 5 % holds.
//
// Hot-water flood with heat loss: 100 cells of 1 m x 5 m x 5 m, 10 m3/day
// of 400 K water into a layer at 300 K and 100 bar, producer at 100 bar,
// over- and underburden 2 W/(m K), 2.5e6 J/(m3 K), heat loss from the first
// degree of rise. Lauwerier (1955): a layer of thickness h losing heat to
// both sides by conduction, with no conduction along it, has
//   T_D = (T - 300) / 100 = erfc(k_ob x / (rho_w c_w u h sqrt(alpha_ob (t - tau))))
// behind the thermal front tau = M x / (rho_w c_w u) (u the Darcy velocity,
// M = phi rho_w c_w + (1 - phi) heat_cap_r) and 0 ahead of it; c_w is the
// steam table's over 300-400 K (saturated liquid 112.6 and 533.0 kJ/kg,
// IAPWS-IF97: 4204 J/(kg K)). The run differs from it by the heat-loss
// method (a few percent of the loss), conduction along the layer and the
// smearing of implicit upwinding on 1 m cells and steps of up to 5 days,
// which soften the front; 0.1 in T_D at every cell at 100 and 365 days
// holds them all (the largest gap, about 0.09, is a cell just behind the
// day-100 front, where the exact solution is a step). The same case on two
// processes gives the temperatures of one within 1e-7 K (DECISIONS 17: tight
// linear solves, compared to a stated tolerance). Neither run prints an
// energy-balance error block.
//
// Hot-water flood without heat loss: all the injected heat stays in the
// layer, so the heat front moves at v = rho_w c_w u / M and stands at 61 m
// on day 100 (it leaves the 100 m layer before day 365). Implicit upwinding
// smears it with a numerical dispersion D = v dx / 2 + v^2 dt / 2 into a
// profile skewed like a gamma distribution, whose T_D = 0.5 point trails
// the front by about 2 D / (3 v), a fixed distance: 0.8 m (1.4 %) with the
// steps held to 2 days here (1.3 m, 2.3 %, with the case's 5 days), inside
// 3 %. No energy-balance error block.
//
// Steam injection: 30 cells of the flood without heat loss, the injector
// given a steam quality of 0, 0.5 and 1, at 10 m3/day of water and at a
// bottom-hole pressure of 10100 kPa, ten days. The stream is water and steam
// on the saturation line of the bottom-hole pressure: its bottom-hole
// temperature is the saturation temperature there (IAPWS-IF97 through
// python3-iapws; the program's own correlation agrees within a few tenths
// of a kelvin, 1 K holds). No block is heated above the hottest fluid
// entering it, that saturation temperature (the blocks lie below the
// wellbore's pressure, so below its saturation temperature; 0.1 K covers
// the steam table's rounding and interpolation): steam condensing in a block
// gives its latent heat to the block's water, which boils at the block's own
// saturation temperature. The energy balance is computed from the result
// files, apart from the program's own: the internal energy in place,
// sum over blocks of V [phi Sw (rho_w h_w - p) + (1 - phi_0) C_r T] (the
// rock's volumetric heat capacity is per volume of rock), changes by the
// enthalpy injected (the moles of the CUM_Water column times the stream's
// molar enthalpy, IAPWS-IF97 at the bottom-hole pressure: the quality's mix
// of saturated liquid and steam) less the enthalpy produced (the producer's
// moles at the enthalpy of its block, which the heat does not reach in ten
// days). It closes to about 1e-5 of the enthalpy injected, with the steam
// table's rounding; 0.3 % is the bound.
//
// Formulations: 20 cells of the flood with some heavy oil in place and the
// phase enthalpies of the second equation-of-state package ("eosversion"
// "2") run for 10 days once with the temperature ("ISTH") and once with
// the enthalpy per bulk volume ("ISH") as the energy unknown. Both solve
// the same discrete energy balance, with the same enthalpies (the
// isenthalpic flash inverts the enthalpy the isothermal one returns), so
// on the same time steps they reach the same temperatures. The steps are
// fixed at one day, with no cut for the size of an enthalpy change (the
// "maxenth" check measures the change of enthalpy per bulk volume over the
// moles, which the water displacing the oil dominates), and the test
// checks that both runs took the same steps: runs left to choose their
// own steps differ at the front by their time-step error, up to a kelvin
// with steps of up to 5 days. Newton stops at a relative change of the
// energy unknowns of 1e-9 (about 1e-6 K here), pressures within 1e-3 kPa
// and moles within 1e-5 mol/m3, the linear solves at 1e-12; the forms then
// agree to below 1e-6 K, and 1e-4 K leaves room for a different order of
// rounding while staying a hundred times below the 0.01 K a reservoir
// engineer would notice.
//
// Steam into oil on the second equation-of-state package: ten cells of the
// flood with oil in place (So 0.7, n-decane), "ISH", at 10 m3/day of water
// as saturated steam for a day and a half and as steam of quality 0.5 for
// six days, Newton held to the case's own htmtol (0.01, here J/m3 of
// enthalpy per bulk volume, about 1e-10 of a block's). Steam condenses in
// the first blocks and drives the oil on; the injector block loses its last
// oil after a day or two and then holds wet steam whose trace of oil steam
// distils away. The run goes on past that (it used to stop there: the flash
// lost the vanishing oil phase, the temperature searches failed on water
// with traces of oil, whose enthalpy leaps by its latent heat within a
// fraction of a millikelvin, and the flash of the steam carrying the trace
// leapt between two answers as the trace crossed the bounds the flash
// judges phases and pure water by, which Newton cannot converge on). No
// block lies more than 0.5 K above the saturation temperature of its
// pressure (IAPWS-IF97; the equation of state boils water up to a kelvin
// below it). The energy balance is computed from the result files: the
// energy in place, sum over blocks of V [N h - phi p + (1 - phi_0) C_r T]
// (N the moles per bulk volume of the JSON results, h the block fluid's
// molar enthalpy TENTH), changes by the enthalpy of the injected stream
// less that of the produced fluid. The package prices water by
// Peng-Robinson with the case's watprop.CP (zero: only the cubic's
// departure), which IAPWS-IF97 does not reproduce, so the stream's molar
// enthalpy is computed here apart from the program by that equation of
// state: the quality's mix of saturated vapour and liquid of pure water at
// the correlation's Tsat of the bottom-hole pressure (the saturation state
// the injector is documented to use). The produced moles of each component
// leave at its phase's enthalpy in the producer's block at the end of each
// report interval (the heat reaches that block last and slowly). The miss
// is a few 1e-5 of the heat injected (the stream's enthalpy above the
// initial water's); 1e-3 is the bound. Steps of up to a quarter day
// (maxenth 20 kJ/mol) keep the runs short.
//
// Restart: the flood stopped at day 100, the start of a control interval,
// and resumed from its Restart.rst, whose layout tag says heatloss=1 and
// which carries the heat-loss state of every block, ends at day 365 with the
// temperatures of the uninterrupted run within 1e-8 relative. A file whose
// tag says heatloss=0 stops the resumed run with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "../output/output_test_support.hpp"
#include "../test_cases.hpp"
#include "field_documents.hpp"
#include "results_reader.hpp"
#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;

const std::string solver_options =
    "-ksp_type gmres -pc_type bjacobi -sub_pc_type ilu -ksp_rtol 1e-12";

constexpr double day = 86400.0;   // s
constexpr double rho_w = 1000.0;  // kg/m3
constexpr double porosity = 0.2;
constexpr double heat_cap_r = 2.4e6;   // J/(m3 K)
constexpr double k_ob = 2.0;           // W/(m K)
constexpr double heat_cap_ob = 2.5e6;  // J/(m3 K)

nlohmann::ordered_json load_flood() {
  std::ifstream in(test_cases::reference_case("thermal-hot-water-flood"));
  return nlohmann::ordered_json::parse(in);
}

std::string write_case(const nlohmann::ordered_json& doc, const std::string& tag) {
  const std::string work = make_work_folder(tag);
  fs::create_directories(work + "/Data/Input");
  std::ofstream(work + "/Data/Input/Solver.json") << doc.dump(1);
  return work;
}

void run_ok(const std::string& work, int processes = 1, RunResult* kept = nullptr) {
  const RunResult run = run_fimres(work, processes, 300, solver_options);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;
  if (kept != nullptr) *kept = run;
}

// The energy-balance error block of a step (printed only past its 5 % or
// 1 J limit).
bool prints_energy_balance_error(const RunResult& run) {
  return run.output.find("ENERGY BALANCE") != std::string::npos;
}

// Rows of a field table (time first, then one value per block).
std::vector<std::vector<double>> rows(const std::string& file) {
  return read_result_table(file).rows;
}

// The case without wells: one control interval, reports at `days`.
void without_wells(nlohmann::ordered_json& doc, const std::vector<double>& days) {
  auto& wells = doc["wellcons"];
  wells["wellindex"] = nlohmann::ordered_json::array();
  wells["schedule"] = nlohmann::ordered_json::array();
  wells["timeimp"] = days;
}

// Slope of the saturated-liquid enthalpy between the steam table's first two
// rows (280.13 K, 0.29335 and 318.98 K, 1.91832, in 100 kJ/kg), J/(kg K).
constexpr double c_w_cold = (1.91832 - 0.29335) * 1e5 / (318.98 - 280.13);

TEST(ThermalRuns, ClosedConductionBoxConservesEnergyAndDiffuses) {
  nlohmann::ordered_json doc = load_flood();
  auto& mesh = doc["reservoir"]["mesh"];
  mesh["i"] = 20;
  mesh["dj"]["value"] = {1.0};
  mesh["dk"]["value"] = {1.0};
  for (const char* k : {"permi", "permj", "permk"}) mesh[k]["value"] = {0.001};
  std::vector<double> temperature;
  for (int i = 1; i <= 20; ++i) temperature.push_back(i <= 10 ? 310.0 : 290.0);
  doc["initcond"]["temp"] = {{"type", "ALL"}, {"value", temperature}};
  doc["numcont"]["dtmax"] = 1.0;  // days
  doc["thermal"].erase("overburden_heat_loss");
  without_wells(doc, {0.0, 10.0, 30.0});
  const std::string work = write_case(doc, "thermal_box");
  ASSERT_NO_FATAL_FAILURE(run_ok(work));
  const std::string results = work + "/Data/Results/";

  const ResultTable log = read_solver_log(results + "Solver.log");
  const auto ieb = log.column("IEB [%]");
  ASSERT_GE(ieb.size(), 5u);
  for (std::size_t s = 0; s < ieb.size(); ++s) EXPECT_LT(ieb[s], 1e-4) << "step " << s + 1;

  // Bulk conductivity of water-saturated rock (water 0.6, rock 2 W/(m K)).
  const double kw = 0.6, kr = 2.0;
  const double e = 0.28 - 0.757 * std::log10(porosity);
  const double k = kw * std::pow(kr / kw, e - 0.057 * std::log10(kr / kw));
  const double alpha = k / (porosity * rho_w * c_w_cold + (1.0 - porosity) * heat_cap_r);
  const auto temperatures = rows(results + "TEMP.txt");
  ASSERT_EQ(temperatures.size(), 3u);
  const auto& last = temperatures.back();
  ASSERT_EQ(last.size(), 21u);
  EXPECT_DOUBLE_EQ(last[0], 30.0);
  const double spread = 2.0 * std::sqrt(alpha * 30.0 * day);
  double total = 0.0;
  for (int i = 1; i <= 20; ++i) {
    const double x = i - 0.5 - 10.0;  // m from the middle, into the cold half
    const double exact = 290.0 + 10.0 * std::erfc(x / spread);
    EXPECT_NEAR(last[i], exact, 0.02 * 20.0) << "cell " << i;
    total += last[i];
  }
  // The heat moved, none made: the mean temperature stays at 300 K.
  EXPECT_NEAR(total / 20.0, 300.0, 1e-6);
  fs::remove_all(work);
}

TEST(ThermalRuns, HeatLossMatchesTheExactConductionSolution) {
  nlohmann::ordered_json doc = load_flood();
  auto& mesh = doc["reservoir"]["mesh"];
  mesh["i"] = 3;
  mesh["di"]["value"] = {10.0};
  mesh["dj"]["value"] = {10.0};
  mesh["dk"]["value"] = {2.0};
  for (const char* k : {"permi", "permj", "permk"}) mesh[k]["value"] = {0.001};
  doc["initcond"]["temp"]["value"] = {400.0};
  doc["thermal"]["flowunits"]["1"]["thermal_properties"]["heat_cap_r"] = 1e12;
  doc["thermal"]["overburden_heat_loss"]["initial_Tob"] = 300.0;
  const std::vector<double> days = {0.0, 1.0, 5.0, 10.0, 20.0, 50.0, 100.0};
  without_wells(doc, days);
  doc["numcont"]["dtmax"] = 2.0;
  const std::string work = write_case(doc, "thermal_heat_loss");
  ASSERT_NO_FATAL_FAILURE(run_ok(work));
  const std::string results = work + "/Data/Results/";

  const auto loss = rows(results + "HEATLOSS.txt");
  ASSERT_EQ(loss.size(), days.size()) << "the initial state and every report";
  const auto steps = read_solver_log(results + "Solver.log").column("TIME [Days]");
  ASSERT_GT(steps.size(), 10u);
  const double tenth_step = steps[9];
  const double alpha = k_ob / heat_cap_ob;
  const double area = 100.0;  // m2, the top of a block
  int compared = 0;
  for (const auto& row : loss) {
    ASSERT_EQ(row.size(), 4u);
    const double t = row[0] * day;
    if (row[0] <= tenth_step) continue;
    const double exact = 2.0 * k_ob * area * 100.0 / std::sqrt(std::numbers::pi * alpha * t);
    for (int b = 1; b <= 3; ++b) {
      EXPECT_LT(row[b], 0.0) << "heat leaves the block";
      EXPECT_NEAR(-row[b] / day, exact, 0.05 * exact) << "block " << b << ", day " << row[0];
    }
    ++compared;
  }
  EXPECT_GE(compared, 3);
  // The blocks keep their temperature.
  for (const auto& row : rows(results + "TEMP.txt")) {
    for (int b = 1; b <= 3; ++b) EXPECT_NEAR(row[b], 400.0, 1e-3);
  }
  fs::remove_all(work);
}

// Lauwerier's dimensionless temperature at x (m) and t (days) of the flood.
double lauwerier(double x, double t_days) {
  const double c_w = (533.0 - 112.6) * 1e3 / 100.0;  // J/(kg K), 300-400 K
  const double u = 10.0 / 25.0 / day;                // m/s
  const double h = 5.0;                              // m
  const double m = porosity * rho_w * c_w + (1.0 - porosity) * heat_cap_r;
  const double tau = m * x / (rho_w * c_w * u);
  const double t = t_days * day;
  if (t <= tau) return 0.0;
  const double alpha = k_ob / heat_cap_ob;
  return std::erfc(k_ob * x / (rho_w * c_w * u * h * std::sqrt(alpha * (t - tau))));
}

TEST(ThermalRuns, HotWaterFloodWithHeatLossMatchesLauwerierOnOneAndTwoProcesses) {
  const std::string one = write_case(load_flood(), "thermal_flood_1");
  const std::string two = write_case(load_flood(), "thermal_flood_2");
  RunResult run_one, run_two;
  ASSERT_NO_FATAL_FAILURE(run_ok(one, 1, &run_one));
  ASSERT_NO_FATAL_FAILURE(run_ok(two, 2, &run_two));
  EXPECT_FALSE(prints_energy_balance_error(run_one)) << run_one.output;
  EXPECT_FALSE(prints_energy_balance_error(run_two)) << run_two.output;
  const std::string results = one + "/Data/Results/";

  const auto temperatures = rows(results + "TEMP.txt");
  ASSERT_EQ(temperatures.size(), 3u);
  for (const auto& row : temperatures) {
    ASSERT_EQ(row.size(), 101u);
    if (row[0] == 0.0) continue;
    for (int i = 1; i <= 100; ++i) {
      const double x = i - 0.5;  // m from the injector's face
      EXPECT_NEAR((row[i] - 300.0) / 100.0, lauwerier(x, row[0]), 0.1)
          << "cell " << i << ", day " << row[0];
    }
  }
  // Each step's energy balance closes to well within its 5 % report limit.
  for (const double e : read_solver_log(results + "Solver.log").column("IEB [%]")) {
    EXPECT_LT(e, 1.0);
  }
  const auto other = rows(two + "/Data/Results/TEMP.txt");
  ASSERT_EQ(other.size(), temperatures.size());
  for (std::size_t r = 0; r < other.size(); ++r) {
    for (std::size_t i = 1; i < other[r].size(); ++i) {
      EXPECT_NEAR(other[r][i], temperatures[r][i], 1e-7) << "cell " << i << ", row " << r;
    }
  }

  // The thermal result files: a head line, then a line of 100 blocks per
  // report, the initial state included.
  for (const char* name :
       {"TENTH.txt", "PHENTHOIL.txt", "PHENTHGAS.txt", "PHENTHWAT.txt", "HEATLOSS.txt"}) {
    const ResultTable table = read_result_table(results + name);
    EXPECT_FALSE(table.heads.empty()) << name;
    ASSERT_EQ(table.rows.size(), 3u) << name;
    for (const auto& row : table.rows) EXPECT_EQ(row.size(), 101u) << name;
  }
  // Molar enthalpy of the injected water near the injector, above that of the
  // water at 300 K far from it (J/mol); heat leaves the heated blocks.
  const auto enthalpy = rows(results + "TENTH.txt").back();
  EXPECT_GT(enthalpy[1], enthalpy[100] + 0.018015 * 4000.0 * 30.0);
  EXPECT_NEAR(rows(results + "PHENTHWAT.txt").back()[1], enthalpy[1], 1e-9 * enthalpy[1]);
  EXPECT_LT(rows(results + "HEATLOSS.txt").back()[1], 0.0);

  const std::string vtk = last_reservoir_vtk(results);
  ASSERT_FALSE(vtk.empty());
  const nlohmann::json fields = output_test::read_with_vtk(vtk);
  ASSERT_TRUE(fields.is_object()) << "python3-vtk9 could not read " << vtk;
  EXPECT_TRUE(fields["errors"].empty()) << fields["errors"].dump();
  for (const char* name :
       {"Total_Molar_Enthalpy", "OILEnthalpy", "GASEnthalpy", "WATEnthalpy", "Heat_Loss_Rate"}) {
    ASSERT_TRUE(fields["cell_arrays"].contains(name)) << name;
    EXPECT_EQ(fields["cell_arrays"][name].size(), 100u) << name;
  }
  EXPECT_NEAR(fields["cell_arrays"]["Total_Molar_Enthalpy"][0].get<double>(), enthalpy[1],
              1e-6 * enthalpy[1]);
  // Every field table of the run, the thermal ones included, in output.json
  // and the VTK file with its values.
  EXPECT_GE(expect_field_tables_in_json_and_vtk(results), 5);
  for (const std::string& work : {one, two}) fs::remove_all(work);
}

TEST(ThermalRuns, HotWaterFloodWithoutHeatLossMovesItsHeatFrontAtTheBalanceSpeed) {
  nlohmann::ordered_json doc = load_flood();
  doc["thermal"].erase("overburden_heat_loss");
  doc["wellcons"]["timeimp"] = {0.0, 100.0};  // the front is at 61 m on day 100
  doc["numcont"]["dtmax"] = 2.0;               // days
  const std::string work = write_case(doc, "thermal_flood_no_loss");
  RunResult run;
  ASSERT_NO_FATAL_FAILURE(run_ok(work, 1, &run));
  EXPECT_FALSE(prints_energy_balance_error(run)) << run.output;
  const double c_w = (533.0 - 112.6) * 1e3 / 100.0;  // J/(kg K), 300-400 K
  const double u = 10.0 / 25.0 / day;                // m/s
  const double m = porosity * rho_w * c_w + (1.0 - porosity) * heat_cap_r;
  int compared = 0;
  for (const auto& row : rows(work + "/Data/Results/TEMP.txt")) {
    ASSERT_EQ(row.size(), 101u);
    if (row[0] == 0.0) continue;
    // The first cell centre (x = i - 0.5 m) past which T_D falls below 0.5,
    // and the crossing between it and the cell before, linearly.
    double crossing = std::nan("");
    for (int i = 2; i <= 100 && std::isnan(crossing); ++i) {
      const double before = (row[i - 1] - 300.0) / 100.0, here = (row[i] - 300.0) / 100.0;
      if (before >= 0.5 && here < 0.5) crossing = i - 1.5 + (before - 0.5) / (before - here);
    }
    const double front = rho_w * c_w * u * row[0] * day / m;
    EXPECT_NEAR(crossing, front, 0.03 * front) << "day " << row[0];
    ++compared;
  }
  EXPECT_EQ(compared, 1);
  // An SI case logs its largest temperature change of a step in kelvin.
  const ResultTable log = read_solver_log(work + "/Data/Results/Solver.log");
  EXPECT_NO_THROW(log.column("DTEMPMAX [K]"));
  fs::remove_all(work);
}

// Wells far from their blocks' pressure (DECISIONS 67). The flood's water is
// nearly incompressible, so the change a well's pressure asks of the line
// (an injector at 690 bar: some 59,000 kPa over the 10,000 kPa start) does
// not shrink with the step, and updates of at most maxpre (5000 kPa, itmax
// 12) cannot make it however short the step: such runs stopped at t = 0
// after ten cuts. One update may change a block by 0.3 of its pressure as
// well, so the runs go on at the shipped maxpre: an injector at "BHFP" 690
// bar with the producer at "BHFP" 1 atm, and a water injector at 20,000
// m3/d with the same producer (beyond what 690 bar injects once the line has
// pressured up: the injector is held at 690 bar and switches to it). One day
// each, the first step being the one that failed. The same cases at maxpre
// 1e5 kPa, where the limit never bites, give the same rates to 1e-4; once
// the line has pressured up, the water injected and produced agree to 1 %.
//
// The rate injector's switch: its first step converges with the well held
// at 690 bar, switches it to "BHFP" there and takes the step again from
// that converged iterate, which already is the answer under the new
// control. It ends in the state of the injector at "BHFP" 690 bar from the
// start (rates to 1e-6). With the producer at its shipped 10,000 kPa, where
// the rate injector's first step reaches 690 bar along the same updates as
// the injector at "BHFP" 690 bar (the producer at 1 atm makes it flip
// between its rate and the bound, and cut), that step takes at most two
// Newton iterations more than the "BHFP" injector's: a repeat from the
// step's start would take the whole step again (about twice as many). This
// part runs at the program's own solver options, as a user's case does.
TEST(ThermalRuns, WellsFarFromTheirBlocksPressureRunAtTheShippedMaxpre) {
  const struct {
    const char* name;
    const char* mode;
    double target;  // kPa or m3/d
  } injectors[] = {
      {"injector at BHFP 690 bar", "BHFP", 69000.0},
      {"water injector at 20000 m3/d", "QWSC", 20000.0},
  };
  struct Day1 {
    double in, out;    // injected, produced (m3/d) on day 1
    double first_its;  // Newton iterations of the first step
  };
  std::vector<std::vector<Day1>> runs;  // by injector, then by maxpre
  for (const auto& c : injectors) {
    SCOPED_TRACE(c.name);
    runs.emplace_back();
    for (const double maxpre : {5000.0, 1e5}) {  // kPa: the shipped, and one never reached
      SCOPED_TRACE(maxpre);
      nlohmann::ordered_json doc = load_flood();
      doc["wellcons"]["timeimp"] = {0.0, 1.0};
      doc["numcont"]["maxpre"] = maxpre;
      auto& schedule = doc["wellcons"]["schedule"];
      schedule[0]["wsop"] = c.mode;
      schedule[0]["vlsp"] = c.target;
      schedule[1]["vlsp"] = 101.325;  // kPa
      const std::string work = write_case(doc, "thermal_far_wells");
      ASSERT_NO_FATAL_FAILURE(run_ok(work));
      const ResultTable injector = read_result_table(work + "/Data/Results/Well_1.txt");
      const ResultTable producer = read_result_table(work + "/Data/Results/Well_2.txt");
      const ResultTable log = read_solver_log(work + "/Data/Results/Solver.log");
      ASSERT_FALSE(log.rows.empty());
      EXPECT_EQ(injector.column("TIME").back(), 1.0);
      EXPECT_NEAR(injector.column("BHFP").back(), 69000.0, 1e-9);
      EXPECT_NEAR(producer.column("BHFP").back(), 101.325, 1e-9);
      const double in = injector.column("RATE_Sc_WAT").back();
      const double out = producer.column("RATE_Sc_WAT").back();
      EXPECT_GT(in, 1000.0);
      EXPECT_LT(in, 20000.0);
      EXPECT_NEAR(out, in, 0.01 * in);
      runs.back().push_back({in, out, log.column("Newt It").front()});
      fs::remove_all(work);
    }
    ASSERT_EQ(runs.back().size(), 2u);
    EXPECT_NEAR(runs.back()[0].in, runs.back()[1].in, 1e-4 * runs.back()[1].in);
    EXPECT_NEAR(runs.back()[0].out, runs.back()[1].out, 1e-4 * runs.back()[1].out);
  }
  ASSERT_EQ(runs.size(), 2u);
  for (std::size_t m = 0; m < 2; ++m) {
    SCOPED_TRACE(m == 0 ? "shipped maxpre" : "maxpre 1e5 kPa");
    const Day1& held = runs[0][m];
    const Day1& switched = runs[1][m];
    EXPECT_NEAR(switched.in, held.in, 1e-6 * held.in);
    EXPECT_NEAR(switched.out, held.out, 1e-6 * held.out);
  }

  std::vector<Day1> shipped_producer;  // by injector
  for (const auto& c : injectors) {
    SCOPED_TRACE(std::string(c.name) + ", producer at 10000 kPa");
    nlohmann::ordered_json doc = load_flood();
    doc["wellcons"]["timeimp"] = {0.0, 1.0};
    doc["wellcons"]["schedule"][0]["wsop"] = c.mode;
    doc["wellcons"]["schedule"][0]["vlsp"] = c.target;
    const std::string work = write_case(doc, "thermal_far_injector");
    const RunResult run = run_fimres(work, 1, 300);
    ASSERT_FALSE(run.timed_out) << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
    const ResultTable injector = read_result_table(work + "/Data/Results/Well_1.txt");
    const ResultTable log = read_solver_log(work + "/Data/Results/Solver.log");
    ASSERT_FALSE(log.rows.empty());
    EXPECT_NEAR(injector.column("BHFP").back(), 69000.0, 1e-9);
    shipped_producer.push_back(
        {injector.column("RATE_Sc_WAT").back(), 0.0, log.column("Newt It").front()});
    fs::remove_all(work);
  }
  ASSERT_EQ(shipped_producer.size(), 2u);
  const Day1& held = shipped_producer[0];
  const Day1& switched = shipped_producer[1];
  EXPECT_NEAR(switched.in, held.in, 1e-6 * held.in);
  EXPECT_LE(switched.first_its, held.first_its + 2.0);
}

nlohmann::ordered_json flood_with(const std::vector<double>& report_days,
                                  const std::vector<double>& change_days) {
  nlohmann::ordered_json doc = load_flood();
  doc["wellcons"]["timeimp"] = report_days;
  doc["wellcons"]["timechange"] = change_days;
  doc["numcont"]["potol"]["value"] = 1e-4;   // kPa
  doc["numcont"]["htmtol"]["value"] = 1e-6;  // K
  return doc;
}

TEST(ThermalRuns, FloodResumedFromRestartKeepsItsHeatLoss) {
  const std::string whole =
      write_case(flood_with({0.0, 100.0, 365.0}, {0.0, 100.0}), "thermal_uninterrupted");
  const std::string first = write_case(flood_with({0.0, 100.0}, {0.0}), "thermal_first");
  ASSERT_NO_FATAL_FAILURE(run_ok(whole));
  ASSERT_NO_FATAL_FAILURE(run_ok(first));
  const RestartFile record = read_restart(first + "/Data/Results/Restart.rst");
  EXPECT_NE(record.layout.find(" thermal=1 heatloss=1 "), std::string::npos) << record.layout;

  nlohmann::ordered_json resumed_case = flood_with({0.0, 100.0, 365.0}, {0.0, 100.0});
  resumed_case["initialset"]["restart"] = "YES";
  const std::string resumed = write_case(resumed_case, "thermal_resumed");
  fs::copy_file(first + "/Data/Results/Restart.rst", resumed + "/Data/Input/Restart.rst");
  ASSERT_NO_FATAL_FAILURE(run_ok(resumed));
  const auto a = rows(resumed + "/Data/Results/TEMP.txt").back();
  const auto b = rows(whole + "/Data/Results/TEMP.txt").back();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_DOUBLE_EQ(a[0], 365.0);
  EXPECT_DOUBLE_EQ(b[0], 365.0);
  for (std::size_t i = 1; i < a.size(); ++i) {
    EXPECT_NEAR(a[i], b[i], 1e-8 * b[i]) << "cell " << i;
  }

  // A file that says it carries no heat loss does not fit the case.
  std::ifstream in(first + "/Data/Results/Restart.rst");
  std::stringstream text;
  text << in.rdbuf();
  std::string changed = text.str();
  changed.replace(changed.find("heatloss=1"), 10, "heatloss=0");
  std::ofstream(resumed + "/Data/Input/Restart.rst") << changed;
  const RunResult stopped = run_fimres(resumed, 1, 120, solver_options);
  ASSERT_FALSE(stopped.timed_out) << stopped.output;
  EXPECT_NE(stopped.status, 0);
  EXPECT_NE(stopped.output.find("heatloss=0 does not fit the case"), std::string::npos)
      << stopped.output;
  for (const std::string& work : {whole, first, resumed}) fs::remove_all(work);
}

// Saturated water and steam at each of `kpa` (IAPWS-IF97 through
// python3-iapws, one interpreter for the lot); empty when the reference is
// not there.
struct Saturation {
  double t = 0.0;       // K
  double h_l = 0.0;     // J/kg, liquid
  double h_v = 0.0;     // J/kg, steam
};
std::vector<Saturation> saturation_states(const std::vector<double>& kpa) {
  std::string pressures;
  for (const double p : kpa) pressures += std::to_string(p / 1000.0) + ",";  // MPa
  const std::string command =
      "/usr/bin/python3 -c 'from iapws import IAPWS97 as S\nfor p in (" + pressures +
      "):\n l, v = S(P=p, x=0), S(P=p, x=1)\n print(l.T, 1e3 * l.h, 1e3 * v.h)' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::vector<Saturation> states;
  Saturation state;
  while (std::fscanf(pipe, "%lf %lf %lf", &state.t, &state.h_l, &state.h_v) == 3) {
    states.push_back(state);
  }
  if (pclose(pipe) != 0 || states.size() != kpa.size()) return {};
  return states;
}

// Internal energy (J) of the fluid and rock in place at report `r` of a
// water-filled run, from its field tables.
double energy_in_place(const std::string& results, std::size_t r) {
  const auto t = rows(results + "TEMP.txt"), p = rows(results + "PRES.txt");
  const auto sw = rows(results + "SATWAT.txt"), h = rows(results + "PHENTHWAT.txt");
  const auto rho = rows(results + "DENSWAT.txt"), phi = rows(results + "POR.txt");
  constexpr double block_volume = 1.0 * 5.0 * 5.0;  // m3
  constexpr double mw_water = 0.018015;             // kg/mol
  double energy = 0.0;
  for (std::size_t b = 1; b < t[r].size(); ++b) {
    const double fluid = sw[r][b] * (rho[r][b] / mw_water * h[r][b] - 1000.0 * p[r][b]);  // J/m3 of pores
    const double rock = (1.0 - phi[0][b]) * heat_cap_r * t[r][b];                      // J/m3 of bulk
    energy += block_volume * (phi[r][b] * fluid + rock);
  }
  return energy;
}

TEST(ThermalRuns, SteamHeatsNoBlockAboveItsTemperatureAndKeepsItsEnergy) {
  struct Control {
    const char* mode;
    double value;  // m3/day of water, or kPa
  };
  for (const double quality : {0.0, 0.5, 1.0}) {
    for (const Control control : {Control{"QWSC", 10.0}, Control{"BHFP", 10100.0}}) {
      SCOPED_TRACE("quality " + std::to_string(quality) + ", " + control.mode);
      nlohmann::ordered_json doc = load_flood();
      doc["reservoir"]["mesh"]["i"] = 30;
      doc["thermal"].erase("overburden_heat_loss");
      auto& wells = doc["wellcons"];
      wells["timeimp"] = {0.0, 5.0, 10.0};
      wells["schedule"][0]["qlty"] = quality;
      wells["schedule"][0]["wsop"] = control.mode;
      wells["schedule"][0]["vlsp"] = control.value;
      wells["schedule"][1]["perf"][0]["i"] = 30;
      doc["initialset"]["outres"] = {"PRES", "TEMP", "SAT", "PHENTH", "DENS", "POR"};
      doc["initialset"]["outwell"] = {"BHFP", "BHFT", "CMAC"};
      const std::string work = write_case(doc, "thermal_steam");
      ASSERT_NO_FATAL_FAILURE(run_ok(work));
      const std::string results = work + "/Data/Results/";

      const ResultTable injector = read_result_table(results + "Well_1.txt");
      const auto pwf = injector.column("BHFP");  // kPa
      const auto injected = injector.column("CUM_Water");  // mol
      ASSERT_EQ(pwf.size(), 2u);
      const std::vector<Saturation> sat = saturation_states(pwf);
      if (sat.empty()) GTEST_SKIP() << "python3-iapws is not installed";
      const auto bhft = injector.column("BHFT");  // K
      double hottest = 0.0;
      for (std::size_t r = 0; r < pwf.size(); ++r) {
        EXPECT_NEAR(bhft[r], sat[r].t, 1.0) << "at " << pwf[r] << " kPa";
        hottest = std::max(hottest, sat[r].t);
      }
      for (const auto& row : rows(results + "TEMP.txt")) {
        for (std::size_t b = 1; b < row.size(); ++b) {
          EXPECT_LE(row[b], hottest + 0.1) << "block " << b << ", day " << row[0];
        }
      }

      // Enthalpy in: each report interval's moles at the stream's molar
      // enthalpy at the interval's end. Out: the producer's moles at its
      // block's water enthalpy.
      const double mw_water = 0.018015;  // kg/mol
      double enthalpy_in = 0.0, moles_before = 0.0;
      for (std::size_t r = 0; r < pwf.size(); ++r) {
        const double h = ((1.0 - quality) * sat[r].h_l + quality * sat[r].h_v) * mw_water;
        enthalpy_in += (injected[r] - moles_before) * h;
        moles_before = injected[r];
      }
      const double produced = read_result_table(results + "Well_2.txt").column("CUM_Water").back();
      const double enthalpy_out = produced * rows(results + "PHENTHWAT.txt").front().back();
      const double change = energy_in_place(results, 2) - energy_in_place(results, 0);
      EXPECT_NEAR(change, enthalpy_in - enthalpy_out, 3e-3 * enthalpy_in);
      fs::remove_all(work);
    }
  }
}

TEST(ThermalRuns, TemperatureAndEnthalpyFormulationsAgree) {
  std::vector<std::vector<double>> last, steps;
  std::vector<std::string> folders;
  for (const char* form : {"ISTH", "ISH"}) {
    nlohmann::ordered_json doc = load_flood();
    doc["reservoir"]["mesh"]["i"] = 20;
    doc["pvtmodel"]["eosversion"] = "2";
    doc["pvtmodel"]["includewater"] = true;  // the thermal forms flash water with the oil
    doc["initcond"]["sw"]["value"] = {0.9};  // some heavy oil in place
    doc["wellcons"]["timeimp"] = {0.0, 10.0};
    doc["wellcons"]["schedule"][1]["perf"][0]["i"] = 20;
    doc["thermal"]["model_form"] = form;
    // The same steps for both: one day each, no cut for the size of an
    // enthalpy change, and Newton tolerances far below the comparison.
    auto& numcont = doc["numcont"];
    numcont["dtstart"] = 1.0;
    numcont["dtmax"] = 1.0;
    numcont["itmax"] = 30;
    numcont["maxenth"] = 1e6;
    numcont["potol"] = {{"type", "DXTOL"}, {"value", 1e-3}};   // kPa
    numcont["moltol"] = {{"type", "DXTOL"}, {"value", 1e-5}};  // mol/m3
    numcont["htmtol"] = {{"type", "RXTOL"}, {"value", 1e-9}};
    const std::string work = write_case(doc, std::string("thermal_") + form);
    folders.push_back(work);
    ASSERT_NO_FATAL_FAILURE(run_ok(work));
    last.push_back(rows(work + "/Data/Results/TEMP.txt").back());
    steps.push_back(read_solver_log(work + "/Data/Results/Solver.log").column("TIME [Days]"));
  }
  // Equal step sequences, or the comparison would measure time-step error.
  ASSERT_EQ(steps[0], steps[1]);
  ASSERT_EQ(last[0].size(), 21u);
  ASSERT_EQ(last[1].size(), 21u);
  EXPECT_DOUBLE_EQ(last[0][0], 10.0);
  for (std::size_t i = 1; i < last[0].size(); ++i) {
    EXPECT_NEAR(last[1][i], last[0][i], 1e-4) << "cell " << i;
  }
  // The injected heat has reached the first quarter of the row.
  EXPECT_GT(last[0][1], 380.0);
  EXPECT_GT(last[0][5], 320.0);
  for (const std::string& f : folders) fs::remove_all(f);
}

// Saturated liquid or vapour enthalpy (J/mol) of pure water by Peng-Robinson
// as the second package prices it, from the case's water data: Tc 647.1 K,
// Pc 220.64 bar, omega 0.344, ideal-gas heat capacity `cp` (J/(mol K), a
// polynomial in T), at the package's own vapour-pressure correlation
// Tsat(p) (its coefficients below), on the liquid (smallest) or vapour (largest) root.
double peng_robinson_water(double p_bar, bool vapour, const std::vector<double>& cp) {
  constexpr double r = 0.08314334310096;  // bar L/(mol K)
  constexpr double tc = 647.1, pc = 220.64, omega = 0.344;
  // Tsat(p): Newton on ln p = 62.1361 - 7258.2/T - 7.3037 ln T + 4.1653e-6 T^2.
  double t = 460.13;
  for (int k = 0; k < 100; ++k) {
    const double f =
        std::log(p_bar) - (62.1361 - 7258.2 / t - 7.3037 * std::log(t) + 4.1653e-6 * t * t);
    const double d = -(7258.2 / (t * t) - 7.3037 / t + 2.0 * 4.1653e-6 * t);
    t -= f / d;
    if (std::abs(f / d) < 1e-12) break;
  }
  const double m = 0.37464 + 1.54226 * omega - 0.26992 * omega * omega;
  const double ac = 0.457235 * r * r * tc * tc / pc, b = 0.077796 * r * tc / pc;
  const double sq = 1.0 + m * (1.0 - std::sqrt(t / tc));
  const double a = ac * sq * sq, da_dt = -ac * m * sq / std::sqrt(t * tc);
  const double big_a = a * p_bar / (r * r * t * t), big_b = b * p_bar / (r * t);
  // Z^3 - (1 - B) Z^2 + (A - 3B^2 - 2B) Z - (AB - B^2 - B^3) = 0, three real roots.
  const double c2 = -(1.0 - big_b), c1 = big_a - 3.0 * big_b * big_b - 2.0 * big_b;
  const double c0 = -(big_a * big_b - big_b * big_b - big_b * big_b * big_b);
  const double q = (3.0 * c1 - c2 * c2) / 9.0,
               rr = (9.0 * c2 * c1 - 27.0 * c0 - 2.0 * c2 * c2 * c2) / 54.0;
  const double theta = std::acos(rr / std::sqrt(-q * q * q));
  std::vector<double> roots;
  for (int k = 0; k < 3; ++k) {
    roots.push_back(2.0 * std::sqrt(-q) * std::cos((theta + 2.0 * std::numbers::pi * k) / 3.0) -
                    c2 / 3.0);
  }
  std::sort(roots.begin(), roots.end());
  const double z = vapour ? roots.back() : roots.front();
  const double s2 = std::sqrt(2.0);
  const double departure =
      r * t * (z - 1.0) + (t * da_dt - a) / (2.0 * s2 * b) *
                              std::log((z + (1.0 + s2) * big_b) / (z + (1.0 - s2) * big_b));
  double ideal = 0.0;
  for (std::size_t k = 0; k < cp.size(); ++k) ideal += cp[k] * std::pow(t, k + 1.0) / (k + 1.0);
  return ideal + 100.0 * departure;  // 1 bar L = 100 J
}

TEST(ThermalRuns, SteamIntoOilRunsPastTheLastOilOfTheInjectorBlock) {
  struct Flood {
    double quality;
    double days;
  };
  for (const Flood flood : {Flood{1.0, 1.5}, Flood{0.5, 6.0}}) {
    SCOPED_TRACE(::testing::Message() << "quality " << flood.quality);
    nlohmann::ordered_json doc = load_flood();
    doc["reservoir"]["mesh"]["i"] = 10;
    doc["pvtmodel"]["eosversion"] = "2";
    doc["pvtmodel"]["includewater"] = true;
    doc["initcond"]["sw"]["value"] = {0.3};
    doc["thermal"]["model_form"] = "ISH";
    doc["thermal"].erase("overburden_heat_loss");
    doc["numcont"]["maxenth"] = 20000.0;  // J/mol; htmtol as the case ships it
    std::vector<double> days;
    for (int k = 0; 0.25 * k <= flood.days; ++k) days.push_back(0.25 * k);
    auto& wells = doc["wellcons"];
    wells["timeimp"] = days;
    wells["schedule"][0]["qlty"] = flood.quality;
    wells["schedule"][1]["perf"][0]["i"] = 10;
    doc["initialset"]["outres"] = {"PRES", "TEMP", "SAT", "TENTH", "PHENTH", "POR", "MOLES"};
    doc["initialset"]["outwell"] = {"BHFP", "CMAC"};
    const std::string work = write_case(doc, "thermal_steam_oil");
    ASSERT_NO_FATAL_FAILURE(run_ok(work));
    const std::string results = work + "/Data/Results/";

    // The injector block loses its oil and holds wet steam.
    const auto so = rows(results + "SATOIL.txt"), sg = rows(results + "SATGAS.txt");
    ASSERT_EQ(so.size(), days.size());
    EXPECT_NEAR(so.front()[1], 0.7, 1e-3);
    double gone = -1.0;
    for (const auto& row : so) {
      if (gone < 0.0 && row[1] < 1e-6) gone = row[0];
    }
    ASSERT_GT(gone, 0.0) << "the injector block keeps its oil";
    EXPECT_LT(gone, days.back()) << "the run ends when the oil leaves";
    EXPECT_GT(sg.back()[1], 0.05) << "steam in the injector block";

    // No block above the saturation temperature of its pressure.
    const auto t = rows(results + "TEMP.txt"), p = rows(results + "PRES.txt");
    std::vector<double> kpa;
    for (const auto& row : p) kpa.insert(kpa.end(), row.begin() + 1, row.end());
    const std::vector<Saturation> sat = saturation_states(kpa);
    if (sat.empty()) GTEST_SKIP() << "python3-iapws is not installed";
    std::size_t k = 0;
    for (std::size_t r = 0; r < t.size(); ++r) {
      for (std::size_t b = 1; b < t[r].size(); ++b, ++k) {
        EXPECT_LE(t[r][b], sat[k].t + 0.5) << "block " << b << ", day " << t[r][0];
      }
    }

    // Energy in place from the field tables and the JSON results' moles.
    std::ifstream json_in(results + "output.json");
    const nlohmann::json reports = nlohmann::json::parse(json_in);
    ASSERT_EQ(reports.size(), days.size());
    const auto h = rows(results + "TENTH.txt"), phi = rows(results + "POR.txt");
    auto energy = [&](std::size_t r) {
      double e = 0.0;
      for (std::size_t b = 1; b < t[r].size(); ++b) {
        double moles = 0.0;  // per bulk volume
        for (const auto& [name, values] : reports[r]["moles"].items())
          moles += values[b - 1].get<double>();
        e += 25.0 * (moles * h[r][b] - phi[r][b] * 1000.0 * p[r][b] +
                     (1.0 - phi[0][b]) * heat_cap_r * t[r][b]);
      }
      return e;
    };
    const ResultTable injector = read_result_table(results + "Well_1.txt");
    const auto pwf = injector.column("BHFP");                             // kPa
    const auto steam = injector.column("CUM_Water");                      // mol
    const std::vector<double> no_heat_capacity{0.0, 0.0, 0.0, 0.0, 0.0};  // the case's watprop.CP
    // The scale: the heat the steam brought, above the water in place at 300 K.
    const double h_water_initial = rows(results + "PHENTHWAT.txt").front().back();
    double enthalpy_in = 0.0, heat_in = 0.0, before = 0.0;
    for (std::size_t r = 0; r < pwf.size(); ++r) {
      const double h_steam =
          flood.quality * peng_robinson_water(pwf[r] / 100.0, true, no_heat_capacity) +
          (1.0 - flood.quality) * peng_robinson_water(pwf[r] / 100.0, false, no_heat_capacity);
      enthalpy_in += (steam[r] - before) * h_steam;
      heat_in += (steam[r] - before) * (h_steam - h_water_initial);
      before = steam[r];
    }
    // Out: each report interval's moles of the producer, n-decane in the
    // oil and water in the water, at their phases' molar enthalpies in its
    // block at the interval's end (the heat reaches it last and slowly).
    const ResultTable producer = read_result_table(results + "Well_2.txt");
    const auto oil_out = producer.column("CUM_C10"), water_out = producer.column("CUM_Water");
    const auto h_oil = rows(results + "PHENTHOIL.txt"), h_water = rows(results + "PHENTHWAT.txt");
    double enthalpy_out = 0.0, oil_before = 0.0, water_before = 0.0;
    for (std::size_t r = 0; r < oil_out.size(); ++r) {
      enthalpy_out += (oil_out[r] - oil_before) * h_oil[r + 1].back() +
                      (water_out[r] - water_before) * h_water[r + 1].back();
      oil_before = oil_out[r];
      water_before = water_out[r];
    }
    const double change = energy(t.size() - 1) - energy(0);
    EXPECT_GT(heat_in, 0.0);
    EXPECT_NEAR(change, enthalpy_in - enthalpy_out, 1e-3 * heat_in);
    fs::remove_all(work);
  }
}

// Steam front on one and two processes: saturated steam (quality 1) at 10
// m3/day of water into 20 cells of the flood filled with water at 300 K,
// "ISH" on the second package, no heat loss, maxenth 5000 J/mol (the keyword
// route's value), a report every day for ten days. The steam condenses at
// its front, where Newton moves a block's moles by half and more in one
// update. The molar enthalpy the isenthalpic flash is asked for is the
// block's energy over its moles; the update limit scaled the energy step
// alone, which left that ratio free and could only push it further, so
// iterates asked for enthalpies below water's at 100 K or above steam's at
// 1000 K, whose flashes found no temperature, the block's residual was not
// a number and the step was cut (28 cuts and 36 unconverged flashes in
// these ten days), at steps and blocks that the process count decided
// (through the rounding of the Krylov solves, which such a front
// amplifies). Now the limit scales a block's component and energy steps
// together and keeps the molar enthalpy within the flash's range: both runs
// take the same steps (time, length, cuts and Newton iterations of every
// step log row) with no cut, no unconverged flash and no failed solve.
TEST(ThermalRuns, SteamFrontTakesTheSameStepsOnOneAndTwoProcesses) {
  nlohmann::ordered_json doc = load_flood();
  doc["reservoir"]["mesh"]["i"] = 20;
  doc["pvtmodel"]["eosversion"] = "2";
  doc["pvtmodel"]["includewater"] = true;
  doc["thermal"]["model_form"] = "ISH";
  doc["thermal"].erase("overburden_heat_loss");
  doc["numcont"]["maxenth"] = 5000.0;  // J/mol
  auto& wells = doc["wellcons"];
  wells["timeimp"] = nlohmann::ordered_json::array();
  for (int day = 0; day <= 10; ++day) wells["timeimp"].push_back(static_cast<double>(day));
  wells["schedule"][0]["qlty"] = 1.0;
  wells["schedule"][1]["perf"][0]["i"] = 20;
  doc["initialset"]["outres"] = {"TEMP", "SAT"};
  doc["initialset"]["outwell"] = {"BHFP"};
  const std::vector<std::string> columns = {"TIME STEP", "TIME [Days]", "Dt [Days]", "Cut [-]",
                                            "Newt It"};
  std::vector<std::vector<std::vector<double>>> steps;
  for (const int processes : {1, 2}) {
    SCOPED_TRACE(std::to_string(processes) + " process(es)");
    const std::string work = write_case(doc, "thermal_steam_front");
    RunResult run;
    ASSERT_NO_FATAL_FAILURE(run_ok(work, processes, &run));
    EXPECT_EQ(run.output.find("did not converge"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Linear solve failed"), std::string::npos) << run.output;
    const ResultTable log = read_solver_log(work + "/Data/Results/Solver.log");
    steps.emplace_back();
    for (const auto& head : columns) steps.back().push_back(log.column(head));
    const auto cuts = log.column("Cut [-]");
    EXPECT_EQ(std::count(cuts.begin(), cuts.end(), 0.0), static_cast<long>(cuts.size()));
    EXPECT_DOUBLE_EQ(log.column("TIME [Days]").back(), 10.0);
    // The steam has formed and condenses ahead of the injector.
    const auto sg = rows(work + "/Data/Results/SATGAS.txt").back();
    EXPECT_GT(sg[1], 0.1) << "steam in the injector block";
    EXPECT_EQ(sg.back(), 0.0) << "no steam at the producer";
    fs::remove_all(work);
  }
  for (std::size_t c = 0; c < columns.size(); ++c) EXPECT_EQ(steps[1][c], steps[0][c]) << columns[c];
}

// A case the reader refuses: exit 1 on `processes` processes, a line
// holding `message`, no step taken (no Solver.log). Returns the console.
std::string expect_refused_when_read(const nlohmann::ordered_json& doc, const std::string& tag,
                                     int processes, const std::string& message) {
  const std::string work = write_case(doc, tag);
  const RunResult run = run_fimres(work, processes, 120, solver_options);
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(work + "/Data/Results/Solver.log"));
  fs::remove_all(work);
  return run.output;
}

// The enthalpy formulation on the first equation-of-state version: "ISH"
// flashes every block with the phase-equilibrium package's isenthalpic flash,
// which under version "1" has no water (the flood's water-only blocks used to
// stop the run at the first flash with "Invalid Input to flash routine"). The
// case is refused when read: exit 1, the message naming both keys, no step.
TEST(ThermalRuns, EnthalpyFormulationOnVersionOneIsACaseError) {
  nlohmann::ordered_json doc = load_flood();
  doc["reservoir"]["mesh"]["i"] = 20;
  doc["wellcons"]["timeimp"] = {0.0, 10.0};
  doc["wellcons"]["schedule"][1]["perf"][0]["i"] = 20;
  doc["thermal"]["model_form"] = "ISH";
  doc["numcont"]["maxenth"] = 5000.0;
  ASSERT_EQ(doc["pvtmodel"]["eosversion"], "1");
  const std::string output = expect_refused_when_read(
      doc, "thermal_ish_v1", 1, "thermal.model_form \"ISH\" with pvtmodel.eosversion \"1\"");
  EXPECT_EQ(output.find("Invalid Input to flash routine"), std::string::npos) << output;
}

// Steam with the temperature formulation on the second package: a block of
// water is liquid or steam at one temperature under "ISTH", so the steam
// flood that used to cut its steps to nothing within two days (each attempt
// moving the injector block by -50 K) is refused when read, on every
// process, the line naming qlty, model_form and the ways out.
TEST(ThermalRuns, SteamWithTheTemperatureFormulationOnVersionTwoIsACaseError) {
  nlohmann::ordered_json doc = load_flood();
  doc["pvtmodel"]["eosversion"] = "2";
  doc["pvtmodel"]["includewater"] = true;
  doc["wellcons"]["schedule"][0]["qlty"] = 0.5;
  ASSERT_EQ(doc["thermal"]["model_form"], "ISTH");
  expect_refused_when_read(doc, "thermal_isth_steam", 2,
                           "Well 1 at time 0 injects steam of quality 0.5 "
                           "(wellcons.schedule(1).qlty) with thermal.model_form \"ISTH\" and "
                           "pvtmodel.eosversion \"2\"");
}

// A thermal run that stops for cuts names its formulation, and under "ISTH"
// on the second package a block of water at its boiling point as the likely
// cause: hot water just below its boiling point (583 K at 100 bar, ten cells)
// produced at 50 bar boils by the producer, which the temperature unknown
// cannot follow. The same case with "ISH" runs.
TEST(ThermalRuns, ThermalStopForCutsNamesTheFormulationAndTheBoilingBlock) {
  nlohmann::ordered_json doc = load_flood();
  doc["reservoir"]["mesh"]["i"] = 10;
  doc["pvtmodel"]["eosversion"] = "2";
  doc["pvtmodel"]["includewater"] = true;
  doc["initcond"]["temp"]["value"] = {583.0};
  doc["thermal"].erase("overburden_heat_loss");
  doc["numcont"]["maxenth"] = 5000.0;  // J/mol
  auto& wells = doc["wellcons"];
  wells["timeimp"] = {0.0, 5.0};
  wells["schedule"][0]["vlsp"] = 0.0;     // the injector idle
  wells["schedule"][1]["vlsp"] = 5000.0;  // kPa
  wells["schedule"][1]["perf"][0]["i"] = 10;
  const std::string work = write_case(doc, "thermal_boiling_isth");
  const RunResult run = run_fimres(work, 1, 300, solver_options);
  ASSERT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("Thermal formulation \"ISTH\" (model_form) with equation-of-state "
                            "version \"2\" (eosversion). Likely cause: block "),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("holds water at its boiling point"), std::string::npos);
  EXPECT_NE(run.output.find("model_form \"ISH\", or eosversion \"1\", holds it."),
            std::string::npos);
  fs::remove_all(work);

  doc["thermal"]["model_form"] = "ISH";
  doc["numcont"]["htmtol"] = {{"type", "DXTOL"}, {"value", 1.0}};  // J/m3
  const std::string enthalpy = write_case(doc, "thermal_boiling_ish");
  ASSERT_NO_FATAL_FAILURE(run_ok(enthalpy));
  const auto sg = rows(enthalpy + "/Data/Results/SATGAS.txt");
  EXPECT_GT(sg.back().back(), 0.0) << "steam by the producer";
  fs::remove_all(enthalpy);
}

// An injection temperature beyond the steam table, which gives the water
// enthalpies of the first equation-of-state version, would be injected at
// the table's last row (647.29 K) without a word: the case is refused when
// read, on every process, the line naming the key, its value and the range.
TEST(ThermalRuns, InjectionTemperatureBeyondTheSteamTableIsACaseError) {
  nlohmann::ordered_json doc = load_flood();
  doc["wellcons"]["schedule"][0]["injt"] = 1e4;
  expect_refused_when_read(doc, "thermal_injt_beyond", 2,
                           "wellcons.schedule(1).injt is 10000: must lie in [280.13, 647.29] K");
}

}  // namespace
}  // namespace fimres::testing_runs
