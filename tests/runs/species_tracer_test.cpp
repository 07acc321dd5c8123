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
//   carries the species amounts.
// - A degrading polymer in place of the tracer, at the case's own (shipped)
//   tolerances: the step log's IMB column, the largest species balance
//   error of each step, stays below 0.1 %: the balance counts the
//   degradation the residual applies, and the polymer's inaccessible pore
//   volume as the residual stores it.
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
#include "species_tracer_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;

const std::string solver_options =
    "-ksp_type gmres -pc_type bjacobi -sub_pc_type ilu -ksp_rtol 1e-12 -ksp_max_it 1000";

std::string run_tracer(const nlohmann::ordered_json& doc, const std::string& tag, int processes,
                       const std::string& restart_from = "") {
  const std::string work = make_work_folder(tag);
  fs::create_directories(work + "/Data/Input");
  std::ofstream(work + "/Data/Input/Solver.json") << doc.dump(1);
  if (!restart_from.empty()) {
    fs::copy_file(restart_from + "/Data/Results/Restart.rst", work + "/Data/Input/Restart.rst");
  }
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

nlohmann::json read_vtk(const std::string& path) {
  const std::string command = "/usr/bin/python3 '" + std::string(FIMRES_SOURCE_DIR) +
                              "/tests/output/vtk_reader_check.py' '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (pclose(pipe) != 0) return {};
  return nlohmann::json::parse(output);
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
  const nlohmann::json field_vtk = read_vtk(results + "Reservoir_16.vtk");
  ASSERT_TRUE(field_vtk.is_object()) << "python3-vtk9 could not read the file";
  EXPECT_TRUE(field_vtk["errors"].empty()) << field_vtk["errors"].dump();
  for (const char* name : {"XTRACER_WAT", "MF_TRACER_WAT"}) {
    ASSERT_TRUE(field_vtk["cell_arrays"].contains(name)) << name;
    EXPECT_EQ(field_vtk["cell_arrays"][name].size(), std::size_t(tracer_cells)) << name;
  }
  const double c0 = tracer_ppm;  // the injected concentration, back in ppm
  // Mass per reservoir volume of water: the injected ppm over Bw (1.029 at 4015 psia).
  EXPECT_NEAR(field_vtk["cell_arrays"]["XTRACER_WAT"][0].get<double>() / (c0 / 1.029), 1.0, 0.01);
  const nlohmann::json well_vtk = read_vtk(results + "Well2_16.vtk");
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
  for (const std::string& work : {whole, first, resumed}) fs::remove_all(work);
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

}  // namespace
}  // namespace fimres::testing_runs
