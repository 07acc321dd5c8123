// Whole runs of the compositional example (cases/compositional-gas-
// injection: 7x7x3, FIELD, C1/C3/C6/C10 and water, Peng-Robinson).
//
// Closed box: the case without wells starts in gravity-capillary
// equilibrium and nothing enters or leaves, so the state must stay where it
// starts: every block pressure within 0.05 psi of its value at time 0 (the
// initial equilibrium is computed to well below that; the run itself moves
// the pressures by about 0.002 psi), every saturation within 1e-6, and the
// material-balance column of Solver.log (component imbalance, percent) near
// 0 at every step: with no flow the only imbalance is the rounding of the
// Newton solve, printed as about 1e-12 %, so 1e-6 % leaves a wide margin
// while a lost or created component would show as a visible percentage.
//
// Gas injection as shipped (its tolerances, report times and the default
// linear solver, as a user runs it, on 1, 2 and 4 processes; 2 once shut the
// injector on an intermediate iterate): the injector is rate-controlled at 5
// MMscf/d, so its cumulative gas must be 5e6 scf/d times the elapsed days at
// every report; 0.1 % is far above the rounding of the reported shares and
// far below a lost step (one 30-day step at zero rate is 8 % of a year). The
// material-balance column is, per component, the mismatch between the change
// in place and the net well inflow of the step, in mol when it is below 0.001
// mol and as a fraction of the net inflow otherwise; a step whose balance was
// taken at another iterate than its state shows percents (30 % was seen).
// A step is accepted only when each component's mismatch is at most 1e-3 of
// its throughput (DECISIONS 31), and at the program's own Krylov tolerance
// (1e-3 of each Newton iteration's residual) steps reach that gate: the
// column stays within the gate's 0.1 % (printed to two digits), and the
// one-process run gives the figures docs/example-figures.md documents for the
// example (steps, cuts, Newton and Krylov iterations, largest IMB). The
// process counts agree within the case's own convergence tolerances
// (process_agreement.hpp, DECISIONS 69).
//
// Producer cumulatives: with a report every 5 days each report interval
// after the first days is one time step, so the cumulative's growth over
// such an interval must be the step's reported rate times its length (the
// rates and cumulatives come from the same state; 1e-9 relative is the
// printed precision).
//
// Two-phase injected stream: an oil injector of half methane, half decane
// (see its test) counts its oil at standard conditions whatever its mode's
// letter, and writes its gas there in RATE_Sc_GAS.
//
// Restart: the gas injection stopped at day 91, the start of a control
// interval, and resumed from its Restart.rst must end at day 182 where the
// uninterrupted run ends (DECISIONS 11). The uninterrupted case has a change
// time at day 91, so both runs start an interval there (the well start-up
// runs in both). The restart record keeps 16 significant digits and the
// Newton and linear solves are tight, so the two runs differ only by
// rounding; 1e-8 relative (block pressures, saturations, well pressures,
// rates and cumulatives) is far above that and far below any physical
// difference.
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

#include "process_agreement.hpp"
#include "results_reader.hpp"
#include "run_helpers.hpp"
#include "../test_cases.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;

const std::string reference_case =
    test_cases::reference_case("compositional-gas-injection").string();

// Tight linear solves (DECISIONS 17): the comparisons below are far above the
// solver's tolerance.
const std::string solver_options =
    "-ksp_type gmres -pc_type bjacobi -sub_pc_type ilu -ksp_rtol 1e-12";

nlohmann::ordered_json load_reference() {
  std::ifstream in(reference_case);
  return nlohmann::ordered_json::parse(in);
}

std::string write_case(const nlohmann::ordered_json& doc, const std::string& tag) {
  const std::string work = make_work_folder(tag);
  fs::create_directories(work + "/Data/Input");
  std::ofstream(work + "/Data/Input/Solver.json") << doc.dump(1);
  return work;
}

// The rows of a result table such as PRES.txt: a header line, then one line
// per report time (time first, then one value per block), blank lines
// between them.
std::vector<std::vector<double>> table_rows(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::vector<double>> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<double> row;
    double v = 0.0;
    while (words >> v) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// The material-balance column (IMB, percent) of every time-step row of
// Solver.log: step, time, dt, cuts, Newton and solver iterations, tolerance,
// IMB, ...
std::vector<double> imbalance_column(const std::string& file) {
  std::ifstream in(file);
  std::vector<double> imb;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int step = 0;
    double time = 0.0, dt = 0.0, tol = 0.0, value = 0.0;
    int cuts = 0, newton = 0, solver = 0;
    if (words >> step >> time >> dt >> cuts >> newton >> solver >> tol >> value) {
      imb.push_back(value);
    }
  }
  return imb;
}

TEST(CompositionalRuns, ClosedBoxWithoutWellsKeepsItsState) {
  nlohmann::ordered_json doc = load_reference();
  auto& wells = doc["wellcons"];
  wells["wellindex"] = nlohmann::ordered_json::array();
  wells["schedule"] = nlohmann::ordered_json::array();
  wells["timeimp"] = {0.0, 30.0, 365.0};  // days
  const std::string work = write_case(doc, "cmp_closed_box");

  const RunResult run = run_fimres(work, 1, 120, solver_options);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;

  const std::string results = work + "/Data/Results/";
  const auto pressures = table_rows(results + "PRES.txt");
  ASSERT_EQ(pressures.size(), 3u) << "one row per report time";
  const std::size_t columns = 1 + 7 * 7 * 3;  // time and one value per block
  ASSERT_EQ(pressures.front().size(), columns);
  EXPECT_DOUBLE_EQ(pressures.back()[0], 365.0);
  for (std::size_t b = 1; b < columns; ++b) {
    EXPECT_GT(pressures.front()[b], 3900.0) << "block " << b << ": near 4000 psia at 8400 ft";
    EXPECT_LT(pressures.front()[b], 4100.0) << "block " << b;
    for (const auto& row : pressures) {
      EXPECT_NEAR(row[b], pressures.front()[b], 0.05) << "block " << b << " at day " << row[0];
    }
  }

  for (const char* name : {"SATOIL.txt", "SATGAS.txt", "SATWAT.txt"}) {
    const auto saturations = table_rows(results + name);
    ASSERT_EQ(saturations.size(), 3u) << name;
    for (std::size_t b = 1; b < saturations.front().size(); ++b) {
      EXPECT_NEAR(saturations.back()[b], saturations.front()[b], 1e-6) << name << ", block " << b;
    }
  }

  const auto imbalance = imbalance_column(results + "Solver.log");
  ASSERT_FALSE(imbalance.empty()) << "no time-step rows in Solver.log";
  for (std::size_t s = 0; s < imbalance.size(); ++s) {
    EXPECT_LT(std::abs(imbalance[s]), 1e-6) << "step " << s + 1 << " (percent)";
  }
  fs::remove_all(work);
}

void expect_target_and_balance(const std::string& work);

void expect_documented_figures(const std::string& work, const std::string& example);

TEST(CompositionalRuns, GasInjectionAsShippedMeetsItsTargetAndBalancesOnOneTwoAndFourProcesses) {
  std::vector<std::string> works;
  std::vector<std::string> outputs;
  for (const int processes : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(processes) + " process(es)");
    const std::string work =
        write_case(load_reference(), "cmp_as_shipped_np" + std::to_string(processes));
    works.push_back(work);
    const RunResult run = run_fimres(work, processes, 240);
    ASSERT_FALSE(run.timed_out) << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
    outputs.push_back(run.output);
    expect_target_and_balance(work);
  }
  expect_documented_figures(works[0], "compositional-gas-injection");
  for (std::size_t k = 1; k < works.size(); ++k) {
    SCOPED_TRACE(k == 1 ? "2 processes" : "4 processes");
    expect_agreement_within_case_tolerances(works[0], outputs[0], works[k], outputs[k]);
  }
  for (const auto& work : works) fs::remove_all(work);
}

// The injector of the shipped case keeps 5 MMscf/d, its cumulative is the
// rate times the elapsed time, and every step's balance column stays within
// the gate's 0.1 %.
void expect_target_and_balance(const std::string& work) {
  const std::string results = work + "/Data/Results/";
  const ResultTable injector = read_result_table(results + "Well_1.txt");
  ASSERT_EQ(injector.rows.size(), 4u) << "reports at days 30, 91, 182 and 365";
  const auto days = injector.column("TIME");
  const auto rates = injector.column("RATE_Sc_GAS");       // scf/d
  const auto cumulatives = injector.column("CUM_Sc_GAS");  // scf
  for (std::size_t r = 0; r < days.size(); ++r) {
    EXPECT_NEAR(rates[r], 5e6, 1e-3 * 5e6) << "day " << days[r];
    EXPECT_NEAR(cumulatives[r], 5e6 * days[r], 1e-3 * 5e6 * days[r]) << "day " << days[r];
  }
  const ResultTable log = read_solver_log(results + "Solver.log");
  const auto imbalance = log.column("IMB [%]");
  ASSERT_FALSE(imbalance.empty());
  for (std::size_t s = 0; s < imbalance.size(); ++s) {
    EXPECT_LE(std::abs(imbalance[s]), 0.1) << "step " << s + 1 << " (percent)";
  }
}

// The figure docs/example-figures.md gives under `key` (its "Every figure"
// table: "| `<key>` | <figure> | ..."), as printed; "" when it gives none.
std::string documented_figure(const std::string& key) {
  std::ifstream in(fs::path(FIMRES_SOURCE_DIR) / "docs/example-figures.md");
  const std::string start = "| `" + key + "` | ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(start, 0) == 0) return line.substr(start.size(), line.find(" |", start.size()) - start.size());
  }
  return "";
}

// The run in `work` gives the steps, cuts, Newton and Krylov iterations and
// largest IMB that docs/example-figures.md documents for `example`: each
// within half a unit of the printed figure's last digit, as
// scripts/example-figures checks its figures.
void expect_documented_figures(const std::string& work, const std::string& example) {
  const ResultTable log = read_solver_log(work + "/Data/Results/Solver.log");
  auto sum = [&](const char* head) {
    double total = 0.0;
    for (const double v : log.column(head)) total += v;
    return total;
  };
  double largest = 0.0;
  for (const double v : log.column("IMB [%]")) largest = std::max(largest, std::abs(v));
  const struct {
    const char* key;
    double seen;
  } figures[] = {{"steps", static_cast<double>(log.rows.size())},
                 {"cuts", sum("Cut [-]")},
                 {"newton", sum("Newt It")},
                 {"krylov", sum("Solv It")},
                 {"largest-imb", largest}};
  for (const auto& f : figures) {
    const std::string printed = documented_figure(example + "/" + f.key);
    ASSERT_FALSE(printed.empty()) << example << "/" << f.key << " is not in docs/example-figures.md";
    const auto point = printed.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(printed.size() - point - 1);
    EXPECT_NEAR(f.seen, std::strtod(printed.c_str(), nullptr), 0.5 * std::pow(10.0, -decimals))
        << example << "/" << f.key << " (run scripts/example-figures after a change that moves it)";
  }
}

TEST(CompositionalRuns, ProducerCumulativesAddUpItsStepRates) {
  nlohmann::ordered_json doc = load_reference();
  std::vector<double> report_days;
  for (int day = 0; day <= 60; day += 5) report_days.push_back(day);
  doc["wellcons"]["timeimp"] = report_days;
  const std::string work = write_case(doc, "cmp_step_rates");
  const RunResult run = run_fimres(work, 1, 120);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;

  const std::string results = work + "/Data/Results/";
  const ResultTable producer = read_result_table(results + "Well_2.txt");
  const ResultTable log = read_solver_log(results + "Solver.log");
  const auto step_end = log.column("TIME [Days]");  // printed to 0.01 day
  const auto step_length = log.column("Dt [Days]");
  const auto days = producer.column("TIME");
  ASSERT_EQ(days.size(), report_days.size() - 1);
  int single_steps = 0;
  for (std::size_t r = 1; r < days.size(); ++r) {
    const double interval = days[r] - days[r - 1];
    bool one_step = false;
    for (std::size_t s = 0; s < step_end.size(); ++s) {
      one_step = one_step || (std::abs(step_end[s] - days[r]) < 0.005 &&
                              std::abs(step_length[s] - interval) < 1e-4);
    }
    if (!one_step) continue;
    ++single_steps;
    for (const char* phase : {"OIL", "GAS", "WAT"}) {
      const double rate = producer.column(std::string("RATE_Sc_") + phase)[r];
      const auto cumulative = producer.column(std::string("CUM_Sc_") + phase);
      const double growth = cumulative[r] - cumulative[r - 1];
      EXPECT_NEAR(growth, rate * interval, 1e-9 * std::abs(rate * interval) + 1e-12)
          << phase << ", day " << days[r];
      EXPECT_GE(rate, 0.0) << "production is reported positive";
    }
  }
  EXPECT_GE(single_steps, 8) << "report intervals that hold a single step";
  fs::remove_all(work);
}

// An oil injector whose stream forms gas too at standard conditions: half
// methane, half n-decane, which at 60 F and one atmosphere splits into
// almost pure decane oil and almost pure methane gas. Its rate counts its
// oil, in "QOSC" and in "QTSC" alike (an injector's rate counts the phase it
// injects): RATE_Sc_OIL is the target in both intervals and CUM_Sc_OIL its
// integral, while RATE_Sc_GAS holds the stream's gas at standard
// conditions, in the same proportion to the oil in both intervals, and close
// to the methane's ideal-gas volume (about 0.5 % of the methane stays in the
// decane and methane's Z there is 0.998: 2 % holds).
TEST(CompositionalRuns, AnOilInjectorsStreamThatAlsoFormsGasCountsItsOil) {
  nlohmann::ordered_json doc = load_reference();
  auto& wells = doc["wellcons"];
  wells["timeimp"] = {0.0, 5.0, 10.0};
  wells["timechange"] = {0.0, 5.0};
  auto& injector = wells["schedule"][0];
  injector["injf"] = "OIL";
  injector["wsop"] = "QOSC";
  injector["vlsp"] = 200.0;  // stb/d
  injector["indexcomp"] = {1, 4};
  injector["vifc"] = {0.5, 0.5};
  wells["schedule"].push_back({{"well", 1}, {"time", 5.0}, {"wsop", "QTSC"}, {"vlsp", 200.0}});
  doc["initialset"]["outwell"] = {"PHSCRATE", "PHSCAC", "CMRATE"};
  const std::string work = write_case(doc, "cmp_two_phase_stream");
  const RunResult run = run_fimres(work, 1, 120);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;

  const ResultTable well = read_result_table(work + "/Data/Results/Well_1.txt");
  const auto oil = well.column("RATE_Sc_OIL");  // stb/d
  const auto gas = well.column("RATE_Sc_GAS");  // scf/d
  const auto methane = well.column("RATE_C1");  // mol/d
  const auto cumulative = well.column("CUM_Sc_OIL");
  ASSERT_EQ(oil.size(), 2u);
  const double ft3_per_mol = 8.314472 * 288.7 / 101325.0 / (0.3048 * 0.3048 * 0.3048);
  for (std::size_t r = 0; r < 2; ++r) {
    SCOPED_TRACE(r == 0 ? "QOSC" : "QTSC");
    EXPECT_NEAR(oil[r], 200.0, 1e-6 * 200.0);
    EXPECT_NEAR(gas[r] / oil[r], gas[0] / oil[0], 1e-9 * gas[0] / oil[0]);
    EXPECT_NEAR(gas[r], methane[r] * ft3_per_mol, 0.02 * gas[r]);
    EXPECT_NEAR(cumulative[r], 200.0 * 5.0 * (r + 1), 1e-6 * 2000.0);
  }
  fs::remove_all(work);
}

// A producer asked for more oil than it can deliver: 50 000 stb/d, met for
// the first 30 days while the reservoir pressure falls, then out of reach.
// The Newton update never takes its bottom-hole pressure below the lowest
// allowed (1 atm) and no iterate switches it; once a converged step holds it
// there, it switches to that pressure for the rest of the interval and
// produces less than its target. The injector keeps its 5 MMscf/d
// throughout, and 1 and 2 processes switch the same well at the same time
// (their results differ only by the linear solver's rounding).
TEST(CompositionalRuns, ProducerOutOfReachHoldsTheLowestPressureAndInjectorItsTargetOnOneAndTwoProcesses) {
  constexpr double target = 50000.0;             // stb/d
  constexpr double min_pwf_psi = 14.695948775;  // 1.0132499933242798 bar
  nlohmann::ordered_json doc = load_reference();
  auto& wells = doc["wellcons"];
  wells["timeimp"] = {0.0, 10.0, 30.0, 60.0};  // days
  wells["schedule"][1]["wsop"] = "QOSC";
  wells["schedule"][1]["vlsp"] = target;
  std::vector<ResultTable> producers;
  for (const int processes : {1, 2}) {
    SCOPED_TRACE(std::to_string(processes) + " process(es)");
    const std::string work = write_case(doc, "cmp_out_of_reach_np" + std::to_string(processes));
    const RunResult run = run_fimres(work, processes, 240);
    ASSERT_FALSE(run.timed_out) << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("is not enough"), std::string::npos) << "no injector was shut";
    EXPECT_NE(run.output.find("The pwf of the well 2 has reached"), std::string::npos)
        << run.output;

    const std::string results = work + "/Data/Results/";
    const ResultTable producer = read_result_table(results + "Well_2.txt");
    const auto days = producer.column("TIME");
    const auto pwf = producer.column("BHFP");
    const auto oil = producer.column("RATE_Sc_OIL");
    ASSERT_EQ(days.size(), 3u);
    EXPECT_NEAR(oil[0], target, 1e-6 * target) << "day 10";
    EXPECT_NEAR(oil[1], target, 1e-6 * target) << "day 30";
    EXPECT_GT(pwf[1], 100.0) << "day 30: the target still within reach";
    EXPECT_NEAR(pwf[2], min_pwf_psi, 1e-6) << "day 60";
    EXPECT_LT(oil[2], 0.95 * target) << "day 60";
    for (const double p : pwf) EXPECT_GE(p, min_pwf_psi - 1e-6);

    const ResultTable injector = read_result_table(results + "Well_1.txt");
    const auto gas = injector.column("RATE_Sc_GAS");              // scf/d
    const auto injected = injector.column("CUM_Sc_GAS");          // scf
    for (std::size_t r = 0; r < days.size(); ++r) {
      EXPECT_NEAR(gas[r], 5e6, 1e-6 * 5e6) << "day " << days[r];
      EXPECT_NEAR(injected[r], 5e6 * days[r], 1e-3 * 5e6 * days[r]) << "day " << days[r];
    }
    producers.push_back(producer);
    fs::remove_all(work);
  }
  ASSERT_EQ(producers.size(), 2u);
  for (const char* column : {"BHFP", "RATE_Sc_OIL", "CUM_Sc_OIL", "CUM_Sc_GAS"}) {
    const auto one = producers[0].column(column);
    const auto two = producers[1].column(column);
    ASSERT_EQ(one.size(), two.size()) << column;
    for (std::size_t r = 0; r < one.size(); ++r) {
      EXPECT_NEAR(two[r], one[r], 1e-6 * std::abs(one[r])) << column << ", report " << r;
    }
  }
}

// The reference case with tight Newton tolerances (pressure changes of
// 1e-4 psi, mole-fraction changes of 1e-6), reports at `report_days` and
// control intervals starting at `change_days`.
nlohmann::ordered_json tight_case(const std::vector<double>& report_days,
                                  const std::vector<double>& change_days) {
  nlohmann::ordered_json doc = load_reference();
  doc["wellcons"]["timeimp"] = report_days;
  doc["wellcons"]["timechange"] = change_days;
  auto& numcont = doc["numcont"];
  numcont["potol"]["value"] = 1e-4;   // psi
  numcont["pwftol"]["value"] = 1e-4;  // psi
  numcont["moltol"]["value"] = 1e-6;
  return doc;
}

void expect_relative(double resumed, double uninterrupted, const std::string& what) {
  const double scale = std::max(std::abs(resumed), std::abs(uninterrupted));
  EXPECT_LE(std::abs(resumed - uninterrupted), 1e-8 * scale)
      << what << ": resumed " << resumed << ", uninterrupted " << uninterrupted;
}

TEST(CompositionalRuns, ResumedFromRestartMatchesTheUninterruptedRun) {
  // Uninterrupted: 0 to 182 days, a control interval starting at day 91.
  const std::string whole =
      write_case(tight_case({0.0, 30.0, 91.0, 182.0}, {0.0, 91.0}), "cmp_uninterrupted");
  // First part: stops at day 91.
  const std::string first = write_case(tight_case({0.0, 30.0, 91.0}, {0.0}), "cmp_first");
  for (const std::string& work : {whole, first}) {
    const RunResult run = run_fimres(work, 1, 120, solver_options);
    ASSERT_FALSE(run.timed_out) << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
  }
  // Second part: the uninterrupted case resumed from the first part's record.
  nlohmann::ordered_json resumed_case = tight_case({0.0, 30.0, 91.0, 182.0}, {0.0, 91.0});
  resumed_case["initialset"]["restart"] = "YES";
  const std::string resumed = write_case(resumed_case, "cmp_resumed");
  fs::copy_file(first + "/Data/Results/Restart.rst", resumed + "/Data/Input/Restart.rst");
  const RunResult run = run_fimres(resumed, 1, 120, solver_options);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;

  for (const char* name : {"PRES.txt", "SATOIL.txt", "SATGAS.txt", "SATWAT.txt"}) {
    const auto a = table_rows(resumed + "/Data/Results/" + name);
    const auto b = table_rows(whole + "/Data/Results/" + name);
    ASSERT_FALSE(a.empty()) << name;
    ASSERT_FALSE(b.empty()) << name;
    ASSERT_EQ(a.back().size(), b.back().size()) << name;
    EXPECT_DOUBLE_EQ(a.back()[0], 182.0) << name;
    EXPECT_DOUBLE_EQ(b.back()[0], 182.0) << name;
    for (std::size_t k = 1; k < a.back().size(); ++k) {
      expect_relative(a.back()[k], b.back()[k], std::string(name) + ", block " + std::to_string(k));
    }
  }
  // Wells: bottom-hole pressure and the oil, gas and water rates at standard
  // conditions (columns 1 to 4 after the time), and the cumulatives (5 to 7),
  // which the restart file's well record carries on; a phase a well hardly
  // moves is compared against a floor of 1e-3 of the well's largest one.
  for (const char* name : {"Well_1.txt", "Well_2.txt"}) {
    const auto a = table_rows(resumed + "/Data/Results/" + name);
    const auto b = table_rows(whole + "/Data/Results/" + name);
    ASSERT_FALSE(a.empty()) << name;
    ASSERT_FALSE(b.empty()) << name;
    ASSERT_GE(a.back().size(), 5u) << name;
    ASSERT_GE(b.back().size(), 5u) << name;
    EXPECT_DOUBLE_EQ(a.back()[0], 182.0) << name;
    for (std::size_t k = 1; k <= 4; ++k) {
      expect_relative(a.back()[k], b.back()[k],
                      std::string(name) + ", column " + std::to_string(k));
    }
    ASSERT_GE(a.back().size(), 8u) << name;
    const double largest = std::max({b.back()[5], b.back()[6], b.back()[7]});
    for (std::size_t k = 5; k <= 7; ++k) {
      const double scale = std::max({std::abs(a.back()[k]), std::abs(b.back()[k]), 1e-3 * largest});
      EXPECT_LE(std::abs(a.back()[k] - b.back()[k]), 1e-8 * scale)
          << name << ", cumulative column " << k << ": " << a.back()[k] << " vs " << b.back()[k];
    }
  }
  // The resumed injector still injects 5 MMscf/d (column 3, scf/d) and the
  // producer holds 3000 psia (column 1).
  EXPECT_NEAR(table_rows(resumed + "/Data/Results/Well_1.txt").back()[3], 5e6, 1e-6 * 5e6);
  EXPECT_NEAR(table_rows(resumed + "/Data/Results/Well_2.txt").back()[1], 3000.0, 1e-9 * 3000.0);
  for (const std::string& work : {whole, first, resumed}) fs::remove_all(work);
}

}  // namespace
}  // namespace fimres::testing_runs
