// The tracer case (species_tracer_case.hpp) run by the program to its end.
//
// - On 1 and 2 processes both end with status 0, and their producer tables
//   and tracer fields agree to a relative 1e-6 (tight Newton and linear
//   tolerances, DECISIONS 17; the solves on two processes differ by rounding
//   only).
// - Its result files: the tracer field file (a blank line, then per report a
//   line of nb fields of 25 characters and a blank line), the tracer columns
//   of the well files under their heads, the VTK fields and well series as
//   VTK's own reader sees them (python3-vtk9 through /usr/bin/python3,
//   tests/output/vtk_reader_check.py), the JSON members. After three pore
//   volumes the producer's "PPM_TRACER_WAT" is the injected 500 ppm.
// - Stopped at the start of a control interval (day 400) and resumed from
//   its restart file, it ends with the tracer field and the producer's tracer
//   rate of the uninterrupted run to a relative 1e-8: the restart file
//   carries the species amounts. The same file with another species count
//   in its layout tag stops the run; so does a blank tag line, with which
//   this black-oil case would resume in the black-oil equations (no species).
// - A degrading polymer in place of the tracer, at the case's own (shipped)
//   tolerances: the step log's IMB column, the largest species balance
//   error of each step, stays below 0.1 %: the balance counts the
//   degradation the residual applies, and the polymer's inaccessible pore
//   volume as the residual stores it.
// - Solved sequentially, the tracer gives the coupled run's results on 1 and
//   2 processes.
// - A partitioning tracer at residual oil arrives as late as chromatography
//   says (the test's own header gives the theory).
// - The tracer's breakthrough curve at the producer follows the advection-
//   dispersion solution with the numerical dispersion of the scheme, and its
//   mean arrival is the water pore volume over the water rate (the test's
//   own header gives the theory).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "results_reader.hpp"
#include "run_helpers.hpp"
#include "../output/output_test_support.hpp"
#include "species_tracer_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;

const std::string solver_options =
    "-ksp_type gmres -pc_type bjacobi -sub_pc_type ilu -ksp_rtol 1e-12 -ksp_max_it 1000";

std::string run_tracer(const nlohmann::ordered_json& doc, const std::string& tag, int processes,
                       const std::string& restart_from = "") {
  const std::string work = case_folder(tag, doc.dump(1), restart_from);
  const RunResult run = run_fimres(work, processes, 300, solver_options);
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  return work;
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<double> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// The lines of values of a species field file, one per report.
std::vector<std::vector<double>> field_lines(const std::string& path) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : lines_of(path)) {
    if (line.find_first_not_of(' ') != std::string::npos) rows.push_back(numbers_of(line));
  }
  return rows;
}

std::size_t tabs(const std::string& line) {
  return static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t'));
}


void expect_close(const std::vector<double>& a, const std::vector<double>& b, double relative,
                  const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  double largest = 0.0;
  for (double v : b) largest = std::max(largest, std::abs(v));
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_LE(std::abs(a[k] - b[k]), relative * std::max(std::abs(b[k]), 1e-9 * largest))
        << what << " value " << k;
  }
}

TEST(SpeciesTracerRuns, OneAndTwoProcessesAgreeAndWriteTheTracerResults) {
  const std::string one = run_tracer(tracer_case(/*tight=*/true), "species-tracer-np1", 1);
  const std::string two = run_tracer(tracer_case(/*tight=*/true), "species-tracer-np2", 2);
  const std::string results = one + "/Data/Results/";

  // 1 and 2 processes.
  const ResultTable a = read_result_table(results + "Well_2.txt");
  const ResultTable b = read_result_table(two + "/Data/Results/Well_2.txt");
  ASSERT_EQ(a.heads, b.heads);
  ASSERT_EQ(a.rows.size(), b.rows.size());
  for (std::size_t r = 0; r < a.rows.size(); ++r) {
    expect_close(a.rows[r], b.rows[r], 1e-6, "Well_2.txt row " + std::to_string(r));
  }
  const auto field_one = field_lines(results + "XTRACER_WAT.txt");
  const auto field_two = field_lines(two + "/Data/Results/XTRACER_WAT.txt");
  ASSERT_EQ(field_one.size(), field_two.size());
  expect_close(field_one.back(), field_two.back(), 1e-6, "XTRACER_WAT.txt, last report");

  // The field file: a blank line, then a line of nb fields and a blank line per report.
  const std::vector<std::string> field = lines_of(results + "XTRACER_WAT.txt");
  const std::size_t reports = tracer_reports().size();
  ASSERT_EQ(field.size(), 1 + 2 * reports);
  EXPECT_EQ(field[0], " ");
  for (std::size_t r = 0; r < reports; ++r) {
    EXPECT_EQ(field[1 + 2 * r].size(), 25u * tracer_cells) << "report " << r;
    EXPECT_EQ(numbers_of(field[1 + 2 * r]).size(), std::size_t(tracer_cells)) << "report " << r;
    EXPECT_EQ(field[2 + 2 * r], " ") << "report " << r;
  }

  // Well files: the tracer heads after the compositional ones, a cell under every head.
  for (const char* name : {"Well_1.txt", "Well_2.txt"}) {
    const std::vector<std::string> lines = lines_of(results + name);
    ASSERT_GE(lines.size(), 2u) << name;
    const std::string& head = lines[0];
    const std::size_t rate = head.find("QTRACER_WAT\t");
    ASSERT_NE(rate, std::string::npos) << head;
    EXPECT_NE(head.find("QTRACER_WATAC\t"), std::string::npos) << head;
    EXPECT_LT(head.find("CUM_Sc_WAT"), rate) << head;
    for (std::size_t r = 1; r < lines.size(); ++r) {
      if (lines[r].empty()) continue;
      EXPECT_EQ(tabs(lines[r]), tabs(head)) << name << " row " << r;
    }
  }
  // Wells_KVR.txt carries the producer's tracer values of its last row.
  const std::vector<double> producer_last = a.rows.back();
  std::vector<double> kvr_last;
  for (const std::string& line : lines_of(results + "Wells_KVR.txt")) {
    if (line.find("PRODUCER") != std::string::npos) kvr_last = numbers_of(line);
  }
  ASSERT_GE(kvr_last.size(), producer_last.size());
  for (std::size_t c = producer_last.size() - 2; c < producer_last.size(); ++c) {
    EXPECT_DOUBLE_EQ(kvr_last[c], producer_last[c]) << "column " << c;
  }

  // VTK: the fields and well series as VTK's reader sees them.
  const nlohmann::json field_vtk = output_test::read_with_vtk(results + "Reservoir_16.vtk");
  ASSERT_TRUE(field_vtk.is_object()) << "python3-vtk9 could not read the file";
  EXPECT_TRUE(field_vtk["errors"].empty()) << field_vtk["errors"].dump();
  for (const char* name : {"XTRACER_WAT", "MF_TRACER_WAT"}) {
    ASSERT_TRUE(field_vtk["cell_arrays"].contains(name)) << name;
    EXPECT_EQ(field_vtk["cell_arrays"][name].size(), std::size_t(tracer_cells)) << name;
  }
  const double c0 = tracer_ppm;  // the injected concentration, back in ppm
  // Mass per reservoir volume of water: the injected ppm over Bw (1.029 at 4015 psia).
  EXPECT_NEAR(field_vtk["cell_arrays"]["XTRACER_WAT"][0].get<double>() / (c0 / 1.029), 1.0, 0.01);
  const nlohmann::json well_vtk = output_test::read_with_vtk(results + "Well2_16.vtk");
  ASSERT_TRUE(well_vtk.is_object());
  for (const char* name : {"Q_TRACER_WAT", "Q_TRACER_WAT_AC", "PPM_TRACER_WAT"}) {
    EXPECT_TRUE(well_vtk["cell_arrays"].contains(name)) << name;
  }
  EXPECT_NEAR(well_vtk["cell_arrays"]["PPM_TRACER_WAT"][0].get<double>() / c0, 1.0, 0.01);

  // JSON documents.
  std::ifstream output_json(results + "output.json");
  const nlohmann::json output = nlohmann::json::parse(output_json);
  ASSERT_EQ(output.size(), reports);
  for (const auto& level : output) {
    ASSERT_TRUE(level.contains("XTRACERWAT"));
    EXPECT_EQ(level["XTRACERWAT"].size(), std::size_t(tracer_cells));
  }
  std::ifstream wells_json(results + "wells.json");
  const nlohmann::json wells = nlohmann::json::parse(wells_json);
  ASSERT_GE(wells.size(), 2u);
  for (const auto& well : wells) {
    ASSERT_TRUE(well.contains("QTRACER_WAT")) << well.dump();
    EXPECT_TRUE(well.contains("QTRACER_WATAC"));
    EXPECT_EQ(well["QTRACER_WAT"].size(), well["TIME"].size());
  }
  fs::remove_all(one);
  fs::remove_all(two);
}

TEST(SpeciesTracerRuns, ResumedFromRestartMatchesTheUninterruptedRun) {
  const std::vector<double> changes = {0.0, 400.0};
  const std::string whole =
      run_tracer(tracer_case(true, tracer_reports(), changes), "species-tracer-whole", 1);
  const std::string first =
      run_tracer(tracer_case(true, tracer_reports(400.0), {0.0}), "species-tracer-first", 1);
  auto resumed_case = tracer_case(true, tracer_reports(), changes);
  resumed_case["initialset"]["restart"] = "YES";
  const std::string resumed = run_tracer(resumed_case, "species-tracer-resumed", 1, first);

  const auto a = field_lines(resumed + "/Data/Results/XTRACER_WAT.txt");
  const auto b = field_lines(whole + "/Data/Results/XTRACER_WAT.txt");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  // The resumed run's first line is its restart state at day 400, not zero.
  EXPECT_GT(a.front()[0], 0.0);
  expect_close(a.back(), b.back(), 1e-8, "XTRACER_WAT.txt at 800 days");
  const ResultTable wa = read_result_table(resumed + "/Data/Results/Well_2.txt");
  const ResultTable wb = read_result_table(whole + "/Data/Results/Well_2.txt");
  const std::size_t rate = wa.index_of("QTRACER_WAT");
  EXPECT_NEAR(wa.rows.back()[rate] / wb.rows.back()[rate], 1.0, 1e-8);

  // The same restart file with its layout tag edited: another species count
  // stops the run naming it.
  const std::vector<std::string> restart = lines_of(first + "/Data/Results/Restart.rst");
  ASSERT_GE(restart.size(), 2u);
  const std::size_t at = restart[1].find(" species=1 ");
  ASSERT_NE(at, std::string::npos) << restart[1];
  auto resume_from = [&](const std::string& tag_line, const std::string& tag,
                         const std::vector<double>& reports) {
    const std::string work = make_work_folder(tag);
    fs::create_directories(work + "/Data/Input");
    auto doc = tracer_case(true, reports, changes);
    doc["initialset"]["restart"] = "YES";
    std::ofstream(work + "/Data/Input/Solver.json") << doc.dump(1);
    std::ofstream file(work + "/Data/Input/Restart.rst");
    for (std::size_t l = 0; l < restart.size(); ++l) file << (l == 1 ? tag_line : restart[l]) << "\n";
    file.close();
    return std::make_pair(work, run_fimres(work, 1, 300, solver_options));
  };
  std::string other = restart[1];
  other.replace(at, 11, " species=2 ");
  const auto [mismatch, stopped] = resume_from(other, "species-tag-mismatch", tracer_reports());
  EXPECT_EQ(stopped.status, 1) << stopped.output;
  EXPECT_NE(stopped.output.find("species=2 does not fit the case, which has species=1"),
            std::string::npos)
      << stopped.output;
  // Without a tag this black-oil case would resume in the black-oil
  // equations, which carry no species: the run stops and says why.
  const auto [blank, refused] = resume_from("", "species-tag-blank", tracer_reports(450.0));
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("it has no layout tag, so this black-oil case would resume in the "
                                "black-oil equations, which carry no species"),
            std::string::npos)
      << refused.output;
  for (const std::string& work : {whole, first, resumed, mismatch, blank}) fs::remove_all(work);
}

TEST(SpeciesTracerRuns, DegradingPolymerKeepsItsBalance) {
  auto doc = tracer_case(/*tight=*/false);
  auto& species = doc["species"];
  species["config"]["names"] = {"POLYMER"};
  species["properties"]["1"] = nlohmann::ordered_json::parse(R"({
    "molecular_weight": 8000.0, "density": 1.1, "inaccessible_porous_volume_ipv": 0.1,
    "degradation": {"chemical_degradation": {"chemical_degradation_constant_kdq": 1e-7,
      "activation_energy_ea": [0.0], "activation_energy_temperature_t_ea": [300.0]}}})");
  const std::string work = run_tracer(doc, "species-polymer", 1);
  const ResultTable log = read_solver_log(work + "/Data/Results/Solver.log");
  ASSERT_GT(log.rows.size(), 100u);
  for (const double imb : log.column("IMB [%]")) EXPECT_LT(imb, 0.1);
  // The polymer arrives degraded: less leaves than went in, though three
  // pore volumes have passed.
  const ResultTable injector = read_result_table(work + "/Data/Results/Well_1.txt");
  const ResultTable producer = read_result_table(work + "/Data/Results/Well_2.txt");
  const std::size_t rate = producer.index_of("QPOLYMER_WAT");
  EXPECT_LT(producer.rows.back()[rate], 0.99 * injector.rows.back()[rate]);
  EXPECT_GT(producer.rows.back()[rate], 0.0);
  fs::remove_all(work);
}

// The tracer solved in a Newton system of its own (one Newton step per main
// iteration, with the newest flow state) gives the coupled run's results:
// both solve the same discrete equations to tight tolerances. On 2
// processes every process joins each sequential solve, and the run takes
// the steps of the 1-process run. The species tolerance is 1e-10 mol/m3:
// at 1e-12, the round-off floor of concentrations near 1, the sequential
// run's species steps sometimes stay above it until the iteration limit,
// and the cut step it then takes differs from the coupled run's.
TEST(SpeciesTracerRuns, SequentialTracerMatchesTheCoupledRunOnOneAndTwoProcesses) {
  const std::vector<double> reports = tracer_reports(400.0);
  auto coupled_case = tracer_case(true, reports);
  coupled_case["species"]["numcont"]["1"]["value"] = 1e-10;
  const std::string coupled = run_tracer(coupled_case, "species-coupled", 1);
  auto sequential_case = coupled_case;
  sequential_case["species"]["numcont"]["1"]["sequential"] = "YES";
  const std::string one = run_tracer(sequential_case, "species-sequential-np1", 1);
  const std::string two = run_tracer(sequential_case, "species-sequential-np2", 2);

  const auto reference = field_lines(coupled + "/Data/Results/XTRACER_WAT.txt");
  const ResultTable wells = read_result_table(coupled + "/Data/Results/Well_2.txt");
  ASSERT_EQ(reference.size(), reports.size());
  for (const std::string& run : {one, two}) {
    const auto field = field_lines(run + "/Data/Results/XTRACER_WAT.txt");
    ASSERT_EQ(field.size(), reference.size()) << run;
    for (std::size_t r = 1; r < field.size(); ++r) {
      expect_close(field[r], reference[r], 1e-4, run + " XTRACER_WAT.txt report " + std::to_string(r));
    }
    const ResultTable w = read_result_table(run + "/Data/Results/Well_2.txt");
    const std::size_t rate = w.index_of("QTRACER_WAT");
    ASSERT_FALSE(w.rows.empty());
    EXPECT_NEAR(w.rows.back()[rate] / wells.rows.back()[wells.index_of("QTRACER_WAT")], 1.0, 1e-4)
        << run;
  }
  const ResultTable log_one = read_solver_log(one + "/Data/Results/Solver.log");
  const ResultTable log_two = read_solver_log(two + "/Data/Results/Solver.log");
  const ResultTable log_coupled = read_solver_log(coupled + "/Data/Results/Solver.log");
  EXPECT_EQ(log_one.rows.size(), log_coupled.rows.size());
  ASSERT_EQ(log_one.rows.size(), log_two.rows.size());
  for (std::size_t r = 0; r < log_one.rows.size(); ++r) {
    EXPECT_DOUBLE_EQ(log_one.rows[r].at(1), log_two.rows[r].at(1)) << "step " << r;
  }
  for (const std::string& work : {coupled, one, two}) fs::remove_all(work);
}

// The tracer case written in the words of the case-file format (DECISIONS
// 45): "0.0" (and "0", with a warning) for the phases the tracer is absent
// from, the water phase named "WATER" with the tracer's reference phase and
// report keys following it, a run mode and a sequential switch in words the
// format gives a meaning ("NORMAL" a single run, "no" not sequential). It
// runs to the results of the case in the program's own words: the same
// tracer field and producer rate, to rounding.
TEST(SpeciesTracerRuns, CaseInTheFormatsWordsRunsAsInTheProgramsOwn) {
  const std::vector<double> reports = tracer_reports(200.0);
  const auto own_case = tracer_case(false, reports);
  auto format_words = own_case;
  format_words["initialset"]["simulation"] = "NORMAL";
  format_words["initialset"]["fluid_phases"] = {"OIL", "GAS", "WATER"};
  auto& species = format_words["species"];
  species["config"]["ref_phase"] = {"WATER"};
  species["config"]["phases"] = {{"0.0", "0", "NEQ", "0.0"}};
  species["output"]["1"] = {{"reservoir", {"XWATER", "MFWATER"}},
                            {"well", {"QWATER", "QWATERAC", "PPMWATER"}}};
  species["numcont"]["1"]["sequential"] = "no";

  const std::string own = run_tracer(own_case, "species-own-words", 1);
  const std::string work = case_folder("species-format-words", format_words.dump(1));
  const RunResult run = run_fimres(work, 1, 300, solver_options);
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* taken : {"initialset.simulation \"NORMAL\"", "species.config.phases(1)(2) \"0\"",
                            "species.numcont.1.sequential \"no\""}) {
    EXPECT_NE(run.output.find(std::string("Warning: ") + taken), std::string::npos) << taken;
  }

  const auto reference = field_lines(own + "/Data/Results/XTRACER_WAT.txt");
  const auto field = field_lines(work + "/Data/Results/XTRACER_WATER.txt");
  ASSERT_EQ(reference.size(), reports.size());
  ASSERT_EQ(field.size(), reference.size());
  for (std::size_t r = 1; r < field.size(); ++r) {
    expect_close(field[r], reference[r], 1e-12, "XTRACER_WATER.txt report " + std::to_string(r));
  }
  const ResultTable own_well = read_result_table(own + "/Data/Results/Well_2.txt");
  const ResultTable well = read_result_table(work + "/Data/Results/Well_2.txt");
  ASSERT_FALSE(well.rows.empty());
  ASSERT_EQ(well.rows.size(), own_well.rows.size());
  EXPECT_DOUBLE_EQ(well.rows.back()[well.index_of("QTRACER_WATER")],
                   own_well.rows.back()[own_well.index_of("QTRACER_WAT")]);
  EXPECT_GT(well.rows.back()[well.index_of("QTRACER_WATER")], 0.0);
  for (const std::string& folder : {own, work}) fs::remove_all(folder);
}

// The value of a named cell array in a legacy VTK well file the program
// wrote (one cell per file): the first number after the array's
// "SCALARS <name>" and "LOOKUP_TABLE" lines, or NaN.
double vtk_well_value(const std::string& path, const std::string& name) {
  const std::vector<std::string> lines = lines_of(path);
  bool in_array = false, past_table = false;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string word, array;
    in >> word >> array;
    if (word == "SCALARS") {
      in_array = array == name;
      past_table = false;
    } else if (in_array && word == "LOOKUP_TABLE") {
      past_table = true;
    } else if (in_array && past_table && !numbers_of(line).empty()) {
      return numbers_of(line).front();
    }
  }
  return std::nan("");
}

// Partitioning tracer test. A water line at immobile residual oil (Sw 0.8,
// the oil relative permeability is 0 from Sw 0.8 up) carries two species
// injected at the same concentration: a conservative "TRACER" and a plain
// species "PARTTRACER" that partitions into the oil with a constant
// coefficient K (amount per mole of oil = K × amount per mole of water).
// Moving only with the water, the partitioning species travels slower by
//   R = (N_w + K·N_o) / N_w = 1 + K·N_o/N_w,
// N the phase moles per bulk volume (φ·S·ρ/M, from the run's SAT, DENS and
// MOLW fields). For a step injection the mean arrival at the producer is
// the first moment t̄ = ∫(1 − C/C₀) dt of its concentration history: the
// water pore volume over the water rate (both at reservoir conditions) for
// the tracer, R times the tracer's for the partitioning species. Upstream
// weighting spreads the fronts but keeps the first moment. The integral is
// summed over the report intervals with the concentration at each
// interval's end: each report ends a step of the implicit (backward Euler)
// time scheme, whose step response has exactly that sum as its first
// moment (the trapezoidal rule would add half a report interval). So both
// hold far inside the 3 % a user would accept; 1e-3 is asserted.
TEST(SpeciesTracerRuns, PartitioningTracerIsDelayedByItsPartitionIntoResidualOil) {
  using Json = nlohmann::ordered_json;
  constexpr double K = 16.0;
  constexpr double sw = 0.8;
  constexpr double rate = 30.0;        // [stb/d] of water
  constexpr double report_step = 4.0;  // [days]
  constexpr double last_report = 400.0;
  std::vector<double> reports;
  for (double day = 0.0; day <= last_report; day += report_step) reports.push_back(day);
  auto doc = tracer_case(/*tight=*/false, reports);
  doc["initcond"] = Json::parse(R"({"type": "PROPARRAY",
      "po": {"type": "CONS", "value": [4790.0]}, "sg": {"type": "CONS", "value": [0.0]},
      "sw": {"type": "CONS", "value": [0.8]}})");
  doc["initialset"]["outres"] = Json::array({"PRES", "SAT", "DENS", "MOLW"});
  doc["wellcons"]["schedule"][0]["vlsp"] = rate;
  auto& species = doc["species"];
  species["config"] = Json::parse(R"({"numspe": 2, "names": ["TRACER", "PARTTRACER"],
      "ref_phase": ["WAT", "WAT"],
      "phases": [["NONE", "NONE", "NEQ", "NONE"], ["EQ", "NONE", "NEQ", "NONE"]]})");
  species["properties"]["2"] = species["properties"]["1"];
  species["output"]["2"] =
      Json::parse(R"({"reservoir": ["XWAT", "MFWAT", "MFOIL"], "well": ["QWAT", "PPMWAT"]})");
  species["transfer"]["2"] = Json::array({Json{{"model", "EQUILIBRIUM"},
                                               {"phase", 1},
                                               {"ref_pressure", {14.7, 10000.0}},
                                               {"ref_temperature", {100.0, 1000.0}},
                                               {"coefficients", {{K, K}, {K, K}}}}});
  species["numcont"]["2"] = species["numcont"]["1"];
  species["wellcons"]["schedule"][0]["2"] = species["wellcons"]["schedule"][0]["1"];
  const std::string work = run_tracer(doc, "species-partition", 1);
  const std::string results = work + "/Data/Results/";

  const ResultTable log = read_solver_log(results + "Solver.log");
  ASSERT_GT(log.rows.size(), 100u);
  for (const double imb : log.column("IMB [%]")) EXPECT_LT(imb, 0.1);

  // Phase moles per bulk volume and the water pore volume from the fields of
  // a report with the flow established (porosity 0.3 at 14.7 psia, rock
  // compressibility 3e-6 /psi); the water rate at reservoir conditions from
  // the injector's standard rate and the water's volume factor
  // Bw = ρ_w,sc / ρ_w (ρ_w,sc = 64.79 lb/ft³).
  std::ifstream output_json(results + "output.json");
  const nlohmann::json output = nlohmann::json::parse(output_json);
  ASSERT_EQ(output.size(), reports.size());
  const auto& state = output[reports.size() / 4];
  const double cell_volume = 1000.0;  // [ft³]
  double n_oil = 0.0, n_water = 0.0, water_pore_volume = 0.0, bw = 0.0;
  for (int c = 0; c < tracer_cells; ++c) {
    const double so = state["SATOIL"][c].get<double>(), s_w = state["SATWAT"][c].get<double>();
    EXPECT_NEAR(s_w, sw, 1e-3) << "cell " << c;
    n_oil += so * state["DENSOIL"][c].get<double>() / state["MOLWOIL"][c].get<double>();
    n_water += s_w * state["DENSWAT"][c].get<double>() / state["MOLWWAT"][c].get<double>();
    const double phi = 0.3 * (1.0 + 3e-6 * (state["PRES"][c].get<double>() - 14.7));
    water_pore_volume += phi * s_w * cell_volume;
    bw += 64.79 / state["DENSWAT"][c].get<double>() / tracer_cells;
  }
  const double R = 1.0 + K * n_oil / n_water;
  ASSERT_GT(R, 1.5);
  const double water_rate = rate * 5.614583 * bw;                   // [ft³/d] at reservoir conditions
  const double pore_volume_time = water_pore_volume / water_rate;  // [days]
  ASSERT_LT(R * pore_volume_time * 3.0, last_report);

  // The producer's concentration history from its VTK well files.
  double mean_tracer = 0.0, mean_partitioning = 0.0, tracer = 0.0, partitioning = 0.0;
  for (std::size_t r = 1; r < reports.size(); ++r) {
    const std::string file = results + "Well2_" + std::to_string(r) + ".vtk";
    tracer = vtk_well_value(file, "PPM_TRACER_WAT") / tracer_ppm;
    partitioning = vtk_well_value(file, "PPM_PARTTRACER_WAT") / tracer_ppm;
    ASSERT_TRUE(std::isfinite(tracer) && std::isfinite(partitioning)) << file;
    mean_tracer += (1.0 - tracer) * (reports[r] - reports[r - 1]);
    mean_partitioning += (1.0 - partitioning) * (reports[r] - reports[r - 1]);
  }
  EXPECT_NEAR(tracer, 1.0, 1e-3);
  EXPECT_NEAR(partitioning, 1.0, 1e-3);
  EXPECT_NEAR(mean_tracer / pore_volume_time, 1.0, 1e-3);
  EXPECT_NEAR(mean_partitioning / mean_tracer / R, 1.0, 1e-3);

  // The oil holds K times the water's amount per mole wherever water is.
  const nlohmann::json field = output_test::read_with_vtk(results + "Reservoir_" +
                                        std::to_string(reports.size() / 4) + ".vtk");
  ASSERT_TRUE(field.is_object());
  const auto& oil = field["cell_arrays"]["MF_PARTTRACER_OIL"];
  const auto& water = field["cell_arrays"]["MF_PARTTRACER_WAT"];
  ASSERT_EQ(oil.size(), std::size_t(tracer_cells));
  ASSERT_EQ(water.size(), std::size_t(tracer_cells));
  for (int c = 0; c < tracer_cells; ++c) {
    if (water[c].get<double>() <= 0.0) continue;
    EXPECT_NEAR(oil[c].get<double>() / water[c].get<double>(), K, 1e-4 * K) << "cell " << c;
  }
  fs::remove_all(work);
}

// Tracer against advection. A step of tracer injected into a line of N
// water-filled cells of length dx travels at the interstitial velocity
// v = q / (phi A Sw) (q the water rate at reservoir conditions). Upstream
// weighting with implicit (backward Euler) steps of length dt is a chain of
// mixing cells, which to second order is advection with the dispersion
// coefficient D = v dx / 2 + v^2 dt / 2 (the truncation errors of the two
// first-order differences); the producer sees the last cell, the outflow of
// the chain at x = L = N dx. With the tracer injected at C0 from t = 0 the
// concentration there is the Ogata-Banks solution
//   C/C0 = 1/2 [erfc((L - v t) / (2 sqrt(D t)))
//               + exp(v L / D) erfc((L + v t) / (2 sqrt(D t)))],
// whose second term is dropped when v L / D > 50 (it is then below 1e-20
// and its exponential overflows long before that matters). A. Ogata and
// R. B. Banks, "A solution of the differential equation of longitudinal
// dispersion in porous media", USGS Professional Paper 411-A (1961).
// Here v is about 1.9 ft/d and D about 18 ft2/d, so v L / D is about 51;
// the curve rises over about 200 days around the pore-volume time of 264
// days. The producer's C/C0 (its tracer rate per unit of water rate over the
// injector's) is within 0.05 of the solution at every report time, every 5
// days, one step each: the chain and the continuous equation differ by the
// skewness that the second-order match leaves out, 0.016 at most here.
// The check is sharp: a velocity 3 % off, the dispersion doubled, or the
// time-step term left out each move the curve by 0.06 to 0.1.
// The first moment sum_k (1 - C/C0)(t_k - t_{k-1}) of the chain's step
// response is exactly L / v, the water pore volume over the water rate
// (each report ends one step), so the mean arrival is within the 3 % a
// user would accept of it (the run lands within 1e-5). The run uses the
// case's own tolerances.
TEST(SpeciesTracerRuns, BreakthroughCurveFollowsOgataBanksWithTheSchemesDispersion) {
  constexpr double step = 5.0;           // [days], the case's largest step
  constexpr double last_report = 600.0;  // [days], about 2.3 pore volumes
  std::vector<double> reports;
  for (double day = 0.0; day <= last_report; day += step) reports.push_back(day);
  auto doc = tracer_case(/*tight=*/false, reports);
  ASSERT_EQ(doc["numcont"]["dtmax"].get<double>(), step);
  const std::string work = run_tracer(doc, "species-ogata-banks", 1);
  const std::string results = work + "/Data/Results/";

  // Once the first steps have grown to the largest (by day 20, long before
  // any tracer reaches the producer), every step is one report interval.
  const ResultTable log = read_solver_log(results + "Solver.log");
  const auto step_days = log.column("TIME [Days]");
  const auto step_lengths = log.column("Dt [Days]");
  for (std::size_t s = 0; s < step_days.size(); ++s) {
    if (step_days[s] > 20.0) {
      EXPECT_NEAR(step_lengths[s], step, 1e-3) << "day " << step_days[s];
    }
  }

  // Interstitial velocity from the case's rock and water data at the
  // pressures and saturations of a report in mid-run (porosity 0.3 at
  // 14.7 psia, 3e-6 /psi; Bw = 1.029 / (1 + 3.13e-6 (p - 4014.7))).
  const ResultTable pressures = read_result_table(results + "PRES.txt");
  const ResultTable saturations = read_result_table(results + "SATWAT.txt");
  ASSERT_EQ(pressures.rows.size(), reports.size());
  ASSERT_EQ(saturations.rows.size(), reports.size());
  const auto& p_mid = pressures.rows[reports.size() / 2];
  const auto& sw_mid = saturations.rows[reports.size() / 2];
  double water_pore_volume = 0.0, bw = 0.0;  // [ft3], [rb/stb]
  const double cell_length = 10.0, cell_area = 100.0;  // [ft], [ft2]
  for (int c = 1; c <= tracer_cells; ++c) {
    const double phi = 0.3 * (1.0 + 3e-6 * (p_mid.at(c) - 14.7));
    water_pore_volume += phi * sw_mid.at(c) * cell_length * cell_area;
    bw += 1.029 / (1.0 + 3.13e-6 * (p_mid.at(c) - 4014.7)) / tracer_cells;
  }
  const ResultTable injector = read_result_table(results + "Well_1.txt");
  const ResultTable producer = read_result_table(results + "Well_2.txt");
  ASSERT_EQ(producer.rows.size(), reports.size() - 1);
  const double water_rate =  // [ft3/d] at reservoir conditions
      injector.rows.back().at(injector.index_of("RATE_Sc_WAT")) * 5.614583 * bw;
  const double length = tracer_cells * cell_length;          // [ft]
  const double v = water_rate * length / water_pore_volume;  // [ft/d]
  const double D = v * cell_length / 2.0 + v * v * step / 2.0;
  const double peclet = v * length / D;
  RecordProperty("velocity_ft_per_day", std::to_string(v));
  RecordProperty("dispersion_ft2_per_day", std::to_string(D));

  auto ogata_banks = [&](double t) {
    const double spread = 2.0 * std::sqrt(D * t);
    double c = 0.5 * std::erfc((length - v * t) / spread);
    if (peclet <= 50.0) c += 0.5 * std::exp(peclet) * std::erfc((length + v * t) / spread);
    return c;
  };
  const std::size_t tracer = injector.index_of("QTRACER_WAT");
  const std::size_t water = injector.index_of("RATE_Sc_WAT");
  double mean_arrival = 0.0, previous = 0.0, largest_gap = 0.0;
  for (std::size_t r = 0; r < producer.rows.size(); ++r) {
    const double t = producer.rows[r][0];
    ASSERT_DOUBLE_EQ(t, reports[r + 1]);
    const double injected = injector.rows[r][tracer] / injector.rows[r][water];
    const double c = producer.rows[r][tracer] / producer.rows[r][water] / injected;
    EXPECT_NEAR(c, ogata_banks(t), 0.05) << "day " << t;
    largest_gap = std::max(largest_gap, std::abs(c - ogata_banks(t)));
    mean_arrival += (1.0 - c) * (t - previous);
    previous = t;
  }
  RecordProperty("largest_difference", std::to_string(largest_gap));
  const double pore_volume_time = water_pore_volume / water_rate;  // [days]
  RecordProperty("mean_arrival_over_pore_volume_time",
                 std::to_string(mean_arrival / pore_volume_time));
  EXPECT_NEAR(ogata_banks(last_report), 1.0, 1e-3) << "the tracer has not passed";
  EXPECT_NEAR(mean_arrival / pore_volume_time, 1.0, 0.03)
      << "mean arrival " << mean_arrival << " days, pore volume over rate " << pore_volume_time;
  fs::remove_all(work);
}

}  // namespace
}  // namespace fimres::testing_runs
