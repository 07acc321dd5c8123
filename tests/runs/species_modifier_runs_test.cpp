// Species flow modifiers in whole runs.
//
// - Polymer flood at steady state: the tracer line of species_tracer_case.hpp
//   (50 water-filled cells of 10 ft, 10 stb/d of water, producer at constant
//   bottom-hole pressure) carries a polymer injected as "CONC" at 500 ppm,
//   with a Carreau viscosity ("VISCOSITY_CARR", table form, flat beyond
//   300 ppm) and a water relative-permeability reduction ("POLYMER_Krw_MOD"),
//   no inaccessible pore volume, no degradation. Physics: at a constant
//   injection rate Darcy's law makes the steady pressure drop between two
//   interior cells proportional to μ_w/k_rw, so once the polymer fills the
//   line (after three pore volumes; every cell's water viscosity is then
//   μ_p) the drop between cells 11 and 41, divided by the same drop in the
//   polymer-free twin, is μ_p·R_k/μ_w. Reference: μ_p the Carreau viscosity
//   μ_w + (μ0 − μ_w)·(1 + (500·λ)^α)^((n − 1)/α) at the injected
//   concentration in the reservoir water (500 ppm / Bw) with the case's μ0,
//   n, λ and α; R_k = 1 + (rrf − 1)·a/a_max, a from the adsorption table at
//   that concentration; μ_w = 0.31 cP, the case's water viscosity. Both runs
//   use -ksp_rtol 1e-12 and the tight Newton tolerances of
//   species_tracer_case.hpp (pressure changes 1e-7 psi, moles 1e-9, the
//   species 1e-12), so the ratio measures the models, not where Newton
//   stopped. Tolerance 5 %: the water is slightly compressible, so the line
//   is close to but not exactly steady and the rates at cells 11 and 41
//   differ a little from the injection rate (the runs give about 0.1 %). The
//   water viscosity field (VISCWAT.txt) shows μ_p at the injector and μ_w
//   ahead of the polymer front, to 1 %.
// - Upgrading: one closed block of oil made of two components A and B (an
//   isomer-like pair, so the pressure stays in the liquid region) with a
//   first-order reaction A → B (1:1, reference phase "OIL"). A + B stays
//   constant to 1e-8 relative; A decays as exp(−k·t): fully implicit steps of
//   0.005/k follow it to 0.5 % at t = 1/k and 2/k (1 % allowed).
// - The same block with the thermal model on ("ISTH") and an exothermic
//   reaction, at the tolerances the case ships with (its DXTOL on pressures
//   and moles, the thermal default RXTOL 1e-6): the energy-balance error of
//   every step (IEB of Solver.log) stays below 1e-4 and no error table is
//   printed. The residual's storage and the balance's change of energy are
//   the same sums, and the balance's source is the residual's reaction heat
//   at the converged state, so the balance closes to the Newton convergence
//   of the step: well under a joule in the 2.4 GJ a step releases, a
//   fraction of about 1e-10; 1e-4 is the limit a user's run is held to. The
//   scale of the heat (per second, per bulk volume, BTU/lbmol converted) is
//   checked apart: the block's rise above its heat-free twin (ΔH = 0) lies
//   between half and all of the heat released (ΔH times the A that reacted)
//   over the rock's heat capacity; the fluids take the rest (about 25 %).
// - A case whose modifiers are faulty stops with exit status 1 after every
//   fault is reported.
#include <gtest/gtest.h>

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
#include "species_tracer_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct CaseRun {
  std::string work;
  RunResult result;
};

CaseRun run_case(const Json& doc, const std::string& tag, const std::string& options = "") {
  CaseRun run;
  run.work = make_work_folder(tag);
  fs::create_directories(run.work + "/Data/Input");
  std::ofstream(run.work + "/Data/Input/Solver.json") << doc.dump(1);
  run.result = run_fimres(run.work, 1, 300, options);
  EXPECT_FALSE(run.result.timed_out) << run.result.output;
  return run;
}

// Rows of a per-keyword field file: the time, then one value per block.
std::vector<std::vector<double>> field_rows(const std::string& path) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<double> row;
    for (std::string w; words >> w;) {
      char* end = nullptr;
      const double v = std::strtod(w.c_str(), &end);
      if (end == w.c_str() || *end != '\0') {
        row.clear();
        break;
      }
      row.push_back(v);
    }
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// ---- Polymer flood ------------------------------------------------------------

constexpr double mu_water = 0.31;  // [cP] the case's water viscosity (no pressure dependence)
constexpr double mu0_polymer = 3.0, n_polymer = 0.7, lambda_polymer = 0.001, alpha = 2.0;
constexpr double rrf = 2.0;

Json polymer_case(bool modifiers) {
  Json doc = tracer_case(/*tight=*/true, {0.0, 100.0, 400.0, 800.0});
  doc["initialset"]["outres"] = Json::array({"PRES", "SAT", "VISC"});
  auto& species = doc["species"];
  species["config"]["names"] = {"POLYMER"};
  species["properties"]["1"] = Json::parse(
      R"({"molecular_weight": 8000.0, "density": 1.1, "inaccessible_porous_volume_ipv": 0.0})");
  if (modifiers) {
    species["modifiers"]["1"] = Json::parse(R"([
      {"property": "POLYMER_Krw_MOD", "residual_resistance_factor_rrf": 2.0,
       "solution_concentration_sol_conc": [0.0, 200.0, 3000.0],
       "adsorbed_concentration_ads_conc": [0.0, 9.9, 10.0]},
      {"property": "VISCOSITY_CARR", "linear_regression": false,
       "reference_concentration_ref_conc": [0.0, 300.0, 3000.0],
       "flow_behavior_index_n_pol": [1.0, 0.7, 0.7],
       "zero_viscosity_u_0": [0.31, 3.0, 3.0],
       "relaxation_time_lambda_pol": [0.001, 0.001, 0.001],
       "infinite_vicosity_u_inf": 0.31, "equivalent_shear_rate_constant_c_pol": 6.0,
       "alpha_constant_alpha_pol": 2.0}])");
  }
  return doc;
}

TEST(SpeciesModifierRuns, PolymerFloodRaisesThePressureDropByViscosityAndResistance) {
  const CaseRun flood = run_case(polymer_case(true), "species-polymer-flood", "-ksp_rtol 1e-12");
  const CaseRun twin = run_case(polymer_case(false), "species-polymer-twin", "-ksp_rtol 1e-12");
  ASSERT_EQ(flood.result.status, 0) << flood.result.output;
  ASSERT_EQ(twin.result.status, 0) << twin.result.output;

  // The Carreau viscosity at the shear rate of 500 1/s, the relaxation time
  // λ = (K/μ0)^(1/(n−1)) being the one the case gives.
  const double mu_p =
      mu_water + (mu0_polymer - mu_water) *
                     std::pow(1.0 + std::pow(500.0 * lambda_polymer, alpha), (n_polymer - 1) / alpha);
  const double c = tracer_ppm / 1.029;  // [ppm] in the reservoir water, Bw 1.029
  const double adsorbed = 9.9 + 0.1 * (c - 200.0) / 2800.0;
  const double r_k = 1.0 + (rrf - 1.0) * adsorbed / 10.0;
  const double expected = mu_p * r_k / mu_water;  // about 18.7

  const auto p_flood = field_rows(flood.work + "/Data/Results/PRES.txt");
  const auto p_twin = field_rows(twin.work + "/Data/Results/PRES.txt");
  ASSERT_EQ(p_flood.size(), 4u);
  ASSERT_EQ(p_twin.size(), 4u);
  const double drop_flood = p_flood.back()[11] - p_flood.back()[41];  // cells 11 and 41
  const double drop_twin = p_twin.back()[11] - p_twin.back()[41];
  ASSERT_GT(drop_twin, 0.0);
  EXPECT_NEAR(drop_flood / drop_twin / expected, 1.0, 0.05)
      << "drops " << drop_flood << " and " << drop_twin << " psi";

  // The water viscosity: the polymer's behind the front, the water's ahead.
  const auto visc = field_rows(flood.work + "/Data/Results/VISCWAT.txt");
  ASSERT_EQ(visc.size(), 4u);
  const std::vector<double>& early = visc[1];  // 100 days: the front in the first half
  EXPECT_NEAR(early[1] / mu_p, 1.0, 0.01);
  EXPECT_NEAR(early[tracer_cells] / mu_water, 1.0, 0.01);
  for (int cell = 1; cell <= tracer_cells; ++cell) {
    EXPECT_NEAR(visc.back()[std::size_t(cell)] / mu_p, 1.0, 0.01) << "cell " << cell;
  }
  const auto v_twin = field_rows(twin.work + "/Data/Results/VISCWAT.txt");
  EXPECT_NEAR(v_twin.back()[1] / mu_water, 1.0, 1e-9);
  fs::remove_all(flood.work);
  fs::remove_all(twin.work);
}

// ---- Upgrading ------------------------------------------------------------------

constexpr double rate_constant = 0.1;  // [1/day]

// The compositional example reduced to one closed block of 100 ft cubed,
// its oil made of A (the example's C6) and B (a slightly heavier copy),
// almost all A, above its bubble point; no wells.
Json upgrading_case(double enthalpy) {
  std::ifstream in(test_cases::reference_case("compositional-gas-injection"));
  Json doc = Json::parse(in, nullptr, true, true);
  auto constant = [](double v) { return Json{{"type", "CONS"}, {"value", {v}}}; };
  auto& mesh = doc["reservoir"]["mesh"];
  mesh["i"] = 1;
  mesh["j"] = 1;
  mesh["k"] = 1;
  for (const char* d : {"di", "dj", "dk"}) mesh[d] = constant(100.0);  // [ft]
  for (const char* k : {"permi", "permj", "permk"}) mesh[k] = constant(100.0);
  auto& unit = doc["pvtmodel"]["flowunits"]["1"];
  auto& comp = unit["gasoilcomp"];
  for (auto it = comp.begin(); it != comp.end(); ++it) {
    if (it.value().is_array()) it.value() = Json::array({it.value()[2], it.value()[2]});
  }
  comp["comp"] = {"A", "B"};
  comp["mw"] = {86.18, 90.0};
  comp["tc_r"] = {913.4, 930.0};
  unit["interaction_coef"] = Json::array({Json::array({0.0, 0.0}), Json::array({0.0, 0.0})});
  unit["watprop"]["BIP"] = {0.5, 0.5};
  auto& init = doc["initcond"]["flowunits"]["1"];
  init["zi"] = Json{{"type", "CONS"}, {"value", {0.999, 0.001}}};
  init["dwoc"] = 9000.0;  // [ft] below the block: oil with connate water
  doc["initialset"]["outres"] = Json::array({"PRES", "SAT", "MOLES", "TEMP"});
  doc["numcont"]["dtstart"] = 0.005 / rate_constant;  // [days]
  doc["numcont"]["dtmax"] = 0.005 / rate_constant;
  auto& wells = doc["wellcons"];
  wells["timeimp"] = {0.0, 1.0 / rate_constant, 2.0 / rate_constant};
  wells["timechange"] = {0.0};
  wells["wellindex"] = Json::array();
  wells["schedule"] = Json::array();

  Json reaction = Json::parse(R"({"name": "ISOMERISE", "ref_phase": "OIL", "reactants": [1],
    "products": [2], "stoich_coef_reac": [1.0], "stoich_coef_prod": [1.0], "reaction_order": 1,
    "activation_e": 0.0,
    "adsorption": {"type": "NONE", "ref_temp": [500.0], "ref_conc": [0.0], "adsorbed": [[0.0]]}})");
  reaction["preexpfactor"] = rate_constant;
  reaction["enthalpy"] = enthalpy;  // [BTU/lbmol]
  Json species = Json::parse(R"({
    "config": {"numspe": 1, "names": ["CATALYST"], "ref_phase": ["OIL"],
               "phases": [["NEQ", "NONE", "NONE", "NONE"]]},
    "properties": {"1": {"molecular_weight": 100.0}},
    "output": {"1": {"reservoir": [], "well": []}},
    "transfer": {"1": []},
    "numcont": {},
    "wellcons": {"schedule": []}})");
  species["modifiers"] = {{"1", {{{"property", "UPGRADING"},
                                  {"reactions_number", 1},
                                  {"reactions", {{"1", reaction}}}}}}};
  doc["species"] = species;
  return doc;
}

struct Moles {
  double time, a, b;
};

std::vector<Moles> moles_of(const std::string& work) {
  std::ifstream in(work + "/Data/Results/output.json");
  const nlohmann::json output = nlohmann::json::parse(in);
  std::vector<Moles> out;
  for (const auto& level : output) {
    out.push_back({level["TIME"].get<double>(), level["moles"]["A"][0].get<double>(),
                   level["moles"]["B"][0].get<double>()});
  }
  return out;
}

TEST(SpeciesModifierRuns, FirstOrderUpgradingDecaysAtItsRate) {
  const CaseRun run = run_case(upgrading_case(0.0), "species-upgrading");
  ASSERT_EQ(run.result.status, 0) << run.result.output;
  const std::vector<Moles> m = moles_of(run.work);
  ASSERT_EQ(m.size(), 3u);
  const double total = m[0].a + m[0].b;
  for (const Moles& r : m) {
    EXPECT_NEAR((r.a + r.b) / total, 1.0, 1e-8) << "t = " << r.time;
    EXPECT_NEAR(r.a / (m[0].a * std::exp(-rate_constant * r.time)), 1.0, 0.01) << "t = " << r.time;
  }
  EXPECT_NEAR(m[2].time, 2.0 / rate_constant, 1e-9);
  // No gas forms.
  const auto gas = field_rows(run.work + "/Data/Results/SATGAS.txt");
  for (const auto& row : gas) EXPECT_EQ(row[1], 0.0);
  fs::remove_all(run.work);
}

Json thermal_upgrading_case(double enthalpy) {
  Json doc = upgrading_case(enthalpy);
  doc["thermal"] = Json::parse(R"({"model_form": "ISTH", "flowunits": {"1": {
    "thermal_properties": {"conduct_o": 2.0, "conduct_g": 0.5, "conduct_w": 8.0,
                           "conduct_r": 30.0, "heat_cap_r": 35.0},
    "thermal_expansion": {"bpor": 0.0, "trpor": 619.67}}}})");
  doc["numcont"]["maxtem"] = 50.0;  // [F]
  doc["numcont"]["htmtol"] = Json{{"type", "RXTOL"}, {"value", 1e-6}};
  return doc;
}

TEST(SpeciesModifierRuns, ExothermicUpgradingHeatsTheBlockAndKeepsTheEnergyBalance) {
  constexpr double enthalpy = -4000.0;  // [BTU/lbmol] of A: exothermic
  const CaseRun run = run_case(thermal_upgrading_case(enthalpy), "species-upgrading-thermal");
  const CaseRun twin = run_case(thermal_upgrading_case(0.0), "species-upgrading-thermal-twin");
  if (run.result.output.find("not built yet") != std::string::npos) {
    fs::remove_all(run.work);
    fs::remove_all(twin.work);
    GTEST_SKIP() << "the energy balance is not part of this build";
  }
  ASSERT_EQ(run.result.status, 0) << run.result.output;
  ASSERT_EQ(twin.result.status, 0) << twin.result.output;
  const ResultTable log = read_solver_log(run.work + "/Data/Results/Solver.log");
  ASSERT_GT(log.rows.size(), 300u);
  for (const double ieb : log.column("IEB [%]")) EXPECT_LT(ieb, 1e-2);  // 1e-4 as a fraction
  EXPECT_EQ(run.result.output.find("ENERGY BALANCE"), std::string::npos) << run.result.output;

  // The heat released by t = 1/k and 2/k over the rock's heat capacity,
  // against the rise above the heat-free twin (whose temperature moves a
  // little with the enthalpy of B against A).
  const auto temperature = field_rows(run.work + "/Data/Results/TEMP.txt");
  const auto temperature_twin = field_rows(twin.work + "/Data/Results/TEMP.txt");
  const std::vector<Moles> m = moles_of(run.work);
  ASSERT_EQ(temperature.size(), 3u);
  ASSERT_EQ(temperature_twin.size(), 3u);
  ASSERT_EQ(m.size(), 3u);
  constexpr double bulk = 1.0e6;  // [ft3]
  constexpr double mol_per_lbmol = 453.59237;
  const double rock_capacity = 35.0 * (1.0 - 0.3) * bulk;  // [BTU/F], porosity 0.3
  for (std::size_t r = 1; r < 3; ++r) {
    // The moles output is mol per ft3 of bulk volume.
    const double reacted = (m[0].a - m[r].a) * bulk / mol_per_lbmol;  // [lbmol]
    const double rock_only = -enthalpy * reacted / rock_capacity;     // [F]
    const double rise =
        (temperature[r][1] - temperature[0][1]) - (temperature_twin[r][1] - temperature_twin[0][1]);
    EXPECT_GT(rise, 0.5 * rock_only) << "t = " << m[r].time;
    EXPECT_LT(rise, rock_only) << "t = " << m[r].time;
  }
  fs::remove_all(run.work);
  fs::remove_all(twin.work);
}

// ---- Faulty input -------------------------------------------------------------

TEST(SpeciesModifierRuns, FaultyModifiersStopTheRunAfterEveryReport) {
  Json doc = polymer_case(true);
  auto& list = doc["species"]["modifiers"]["1"];
  list[0]["adsorbed_concentration_ads_conc"] = {0.0, 0.0, 0.0};
  list[1]["zero_viscosity_u_0"] = {0.31, -3.0, 3.0};
  list.push_back(Json{{"property", "VISCOSITY"}});
  const CaseRun run = run_case(doc, "species-modifiers-faulty");
  EXPECT_EQ(run.result.status, 1) << run.result.output;
  const std::string& out = run.result.output;
  EXPECT_NE(out.find("the largest adsorbed amount must be positive"), std::string::npos) << out;
  EXPECT_NE(out.find("zero_viscosity_u_0(2) is -3: must be positive"), std::string::npos) << out;
  EXPECT_NE(out.find("is not available"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(run.work + "/Data/Results/PRES.txt"));
  fs::remove_all(run.work);
}

}  // namespace
}  // namespace fimres::testing_runs
