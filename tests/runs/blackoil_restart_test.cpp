// A black-oil waterflood stopped at a control-interval start and resumed from
// its Restart.rst continues on the pseudo-compositional route (the restart
// file of a fresh black-oil run is written by that route and carries
// flowmodel=CMP in its layout line) and ends where the uninterrupted run ends.
//
// The uninterrupted case has a change time at the stop time (day 91), so both
// runs cut their steps at the same times and solve the same equations from
// the same state; with tight Newton and linear tolerances they differ by
// rounding only. 1e-8 relative on block pressures, saturations and well
// pressures, rates and cumulatives is far above that and far below any
// physical change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../restart_edits.hpp"
#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using restart_edits::put_item;
using restart_edits::put_value;

nlohmann::ordered_json waterflood(const std::vector<double>& report_days,
                                  const std::vector<double>& change_days) {
  nlohmann::ordered_json doc = blackoil_waterflood();
  tighten_newton(doc);
  doc["wellcons"]["timeimp"] = report_days;
  doc["wellcons"]["timechange"] = change_days;
  return doc;
}

void expect_close(double resumed, double uninterrupted, const std::string& what) {
  const double scale = std::max(std::abs(resumed), std::abs(uninterrupted));
  EXPECT_LE(std::abs(resumed - uninterrupted), 1e-8 * std::max(scale, 1e-12))
      << what << ": resumed " << resumed << ", uninterrupted " << uninterrupted;
}

TEST(BlackOilRestart, ResumesOnThePseudoCompositionalRouteAndMatches) {
  const FinishedRun whole = run_case(waterflood({0, 30, 91, 182}, {0, 91}), "bo_whole");
  const FinishedRun first = run_case(waterflood({0, 30, 91}, {0}), "bo_first");
  ASSERT_FALSE(HasFailure());

  const RestartFile record = read_restart(first.results() + "Restart.rst");
  EXPECT_NE(record.layout.find("flowmodel=CMP"), std::string::npos) << record.layout;
  EXPECT_NE(record.layout.find("eosmodel=PCMP"), std::string::npos) << record.layout;

  nlohmann::ordered_json resumed_case = waterflood({0, 30, 91, 182}, {0, 91});
  resumed_case["initialset"]["restart"] = "YES";
  FinishedRun resumed{make_work_folder("bo_resumed")};
  fs::create_directories(resumed.folder + "/Data/Input");
  std::ofstream(resumed.folder + "/Data/Input/Solver.json") << resumed_case.dump(1);
  fs::copy_file(first.results() + "Restart.rst", resumed.folder + "/Data/Input/Restart.rst");
  const RunResult run = run_fimres(resumed.folder, 1, 120, tight_linear_solver);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;

  for (const char* name : {"PRES.txt", "SATOIL.txt", "SATGAS.txt", "SATWAT.txt"}) {
    const ResultTable a = read_result_table(resumed.results() + name);
    const ResultTable b = read_result_table(whole.results() + name);
    ASSERT_FALSE(a.rows.empty()) << name;
    ASSERT_FALSE(b.rows.empty()) << name;
    ASSERT_EQ(a.rows.back().size(), b.rows.back().size()) << name;
    EXPECT_DOUBLE_EQ(a.rows.back()[0], 182.0) << name;
    EXPECT_DOUBLE_EQ(b.rows.back()[0], 182.0) << name;
    for (std::size_t c = 1; c < a.rows.back().size(); ++c) {
      expect_close(a.rows.back()[c], b.rows.back()[c], std::string(name) + " value " + std::to_string(c));
    }
  }
  // Bottom-hole pressure, the three standard-condition rates and the
  // cumulatives, which the restart file's well record carries on.
  for (const char* name : {"Well_1.txt", "Well_2.txt"}) {
    const ResultTable a = read_result_table(resumed.results() + name);
    const ResultTable b = read_result_table(whole.results() + name);
    ASSERT_FALSE(a.rows.empty()) << name;
    ASSERT_FALSE(b.rows.empty()) << name;
    EXPECT_DOUBLE_EQ(a.rows.back()[0], 182.0) << name;
    ASSERT_EQ(a.rows.back().size(), 8u) << name;
    for (std::size_t c = 1; c < 8; ++c) {
      expect_close(a.rows.back()[c], b.rows.back()[c], std::string(name) + " column " + std::to_string(c));
    }
  }
  for (const auto& folder : {whole.folder, first.folder, resumed.folder}) fs::remove_all(folder);
}

}  // namespace
}  // namespace fimres::testing_runs

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

Json parse_strictly(const std::string& path) {
  std::ifstream in(path);
  return Json::parse(in);  // nlohmann's parser: no NaN, no trailing commas
}

// The value of the TIME field of a legacy VTK file (the line after the
// "TIME 1 1 double" line).
double vtk_time(const std::string& path) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.find("TIME 1 1 double") != std::string::npos && std::getline(in, line)) {
      return std::stod(line);
    }
  }
  return -1.0;
}

void write_case(const std::string& folder, const Json& doc) {
  std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
}

// Cumulatives of a table row compared to `relative`, with a floor for the
// small cumulatives of a phase a well hardly moves (the producer's water)
// taken from the largest cumulative of that phase in either well.
constexpr const char* cumulative_heads[] = {"CUM_Sc_OIL", "CUM_Sc_GAS", "CUM_Sc_WAT"};

void expect_cumulatives_close(const ResultTable& a, const ResultTable& b,
                              const std::vector<double>& largest, double relative,
                              const std::string& what) {
  for (int p = 0; p < 3; ++p) {
    const char* head = cumulative_heads[p];
    const double x = a.rows.back().at(a.index_of(head));
    const double y = b.rows.back().at(b.index_of(head));
    const double scale = std::max({std::abs(x), std::abs(y), 1e-3 * largest[p]});
    EXPECT_LE(std::abs(x - y), relative * scale) << what << " " << head << ": " << x << " vs " << y;
  }
}

// The black-oil example run to day 182 and resumed to day 365 in the same
// folder, as the user guide's recipe says, continues the uninterrupted run: the
// restart file carries the cumulatives, the last well values and the next
// step length, so the resumed run takes the same steps. Both runs use tight
// Newton and linear tolerances (DECISIONS 17); 1e-6 relative on the
// cumulatives at day 365 is far above the Newton tolerance's trace and far
// below the day-182-to-365 increment, which a restart from zero would lose.
TEST(BlackOilRestart, ExampleResumedInItsFolderContinuesTheStraightRun) {
  Json doc = blackoil_waterflood();
  tighten_newton(doc);
  const FinishedRun straight = run_case(doc, "bo_straight");

  Json first_part = doc;
  first_part["wellcons"]["timeimp"] = {0, 30, 91, 182};
  const FinishedRun folder = run_case(first_part, "bo_resume_in_place");
  ASSERT_FALSE(HasFailure());

  // The user guide's recipe: the restart file to the input folder, restart on,
  // the later report time added; run again in the same folder.
  fs::copy_file(folder.results() + "Restart.rst", folder.folder + "/Data/Input/Restart.rst");
  Json resumed = doc;
  resumed["initialset"]["restart"] = "YES";
  write_case(folder.folder, resumed);
  const RunResult run = run_fimres(folder.folder, 1, 120, tight_linear_solver);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("no well record"), std::string::npos) << run.output;

  std::vector<double> largest(3, 0.0);  // largest cumulative per phase, for the floors
  for (const char* name : {"Well_1.txt", "Well_2.txt"}) {
    const ResultTable b = read_result_table(straight.results() + name);
    for (int p = 0; p < 3; ++p) {
      largest[p] = std::max(largest[p], b.rows.back().at(b.index_of(cumulative_heads[p])));
    }
  }
  for (const char* name : {"Well_1.txt", "Well_2.txt"}) {
    const ResultTable a = read_result_table(folder.results() + name);
    const ResultTable b = read_result_table(straight.results() + name);
    ASSERT_FALSE(a.rows.empty()) << name;
    EXPECT_DOUBLE_EQ(a.rows.back()[0], 365.0) << name;
    EXPECT_DOUBLE_EQ(b.rows.back()[0], 365.0) << name;
    expect_cumulatives_close(a, b, largest, 1e-6, name);
  }

  // The resumed JSON well series start at day 182 with the well values the
  // uninterrupted run has there, not with zeros.
  const Json wells = parse_strictly(folder.results() + "wells.json");
  const Json whole = parse_strictly(straight.results() + "wells.json");
  ASSERT_EQ(wells.size(), 2u);
  for (std::size_t w = 0; w < 2; ++w) {
    EXPECT_EQ(wells[w]["TIME"], Json({182.0, 365.0}));
    ASSERT_EQ(whole[w]["TIME"][3], 182.0);
    const double bhp = wells[w]["BHFP"][0].get<double>();
    EXPECT_NEAR(bhp, whole[w]["BHFP"][3].get<double>(), 1e-6 * bhp) << "well " << w + 1;
    for (const auto& [phase, series] : whole[w]["phscac"].items()) {
      const double at_182 = series[3].get<double>();
      EXPECT_NEAR(wells[w]["phscac"][phase][0].get<double>(), at_182, 1e-6 * std::abs(at_182))
          << "well " << w + 1 << " " << phase;
    }
  }
  EXPECT_GT(wells[0]["phscac"]["WAT"][0].get<double>(), 0.0) << "the injector's water at day 182";

  // The folder's VTK files are the five report times in order, each once.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder.results())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("Reservoir_", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Reservoir_0.vtk", "Reservoir_1.vtk", "Reservoir_2.vtk",
                                             "Reservoir_3.vtk", "Reservoir_4.vtk"}));
  const double days[] = {0, 30, 91, 182, 365};
  for (int k = 0; k < 5; ++k) {
    const std::string suffix = "_" + std::to_string(k) + ".vtk";
    EXPECT_DOUBLE_EQ(vtk_time(folder.results() + "Reservoir" + suffix), days[k]) << k;
    EXPECT_DOUBLE_EQ(vtk_time(folder.results() + "Well1" + suffix), days[k]) << k;
  }

  // A restart file of an older build (a tag line without layout= and dt=,
  // the block records, no well or step record, a closing blank line) still
  // resumes, says so, and counts the cumulatives from zero: day 365's are
  // then the uninterrupted run's increments from day 182.
  const std::string older = make_work_folder("bo_resume_older");
  fs::create_directories(older + "/Data/Input");
  {
    std::ifstream in(folder.folder + "/Data/Input/Restart.rst");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto step = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with(" step ");
    });
    ASSERT_TRUE(step != lines.end());
    // The wellbore heads that end the compositional record from layout 5 on,
    // then the two wells' lines of the well record on.
    lines.erase(step - 3, lines.end());
    lines[1] = lines[1].substr(0, lines[1].find(" layout="));
    lines.push_back(" ");
    std::ofstream out(older + "/Data/Input/Restart.rst");
    for (const auto& line : lines) out << line << '\n';
  }
  write_case(older, resumed);
  const RunResult from_older = run_fimres(older, 1, 120, tight_linear_solver);
  ASSERT_EQ(from_older.status, 0) << from_older.output;
  EXPECT_NE(from_older.output.find("no well record: well cumulatives start at zero"),
            std::string::npos)
      << from_older.output;
  const ResultTable injector = read_result_table(older + "/Data/Results/Well_1.txt");
  const ResultTable straight_injector = read_result_table(straight.results() + "Well_1.txt");
  const std::size_t water = straight_injector.index_of("CUM_Sc_WAT");
  // Rows at days 30, 91, 182 and 365.
  ASSERT_EQ(straight_injector.rows.size(), 4u);
  EXPECT_DOUBLE_EQ(straight_injector.rows[2][0], 182.0);
  const double increment = straight_injector.rows[3][water] - straight_injector.rows[2][water];
  EXPECT_NEAR(injector.rows.back()[water], increment, 1e-4 * increment);

  for (const auto& f : {straight.folder, folder.folder, older}) fs::remove_all(f);
}

// The steps of a Solver.log after day `after`: step, time, length, cuts and
// Newton iterations of each.
std::vector<std::vector<double>> steps_after(const std::string& log, double after) {
  const ResultTable table = read_solver_log(log);
  std::vector<std::vector<double>> steps;
  for (const auto& row : table.rows) {
    if (row.at(table.index_of("TIME [Days]")) <= after) continue;
    steps.emplace_back();
    for (const char* head : {"TIME STEP", "TIME [Days]", "Dt [Days]", "Cut [-]", "Newt It"}) {
      steps.back().push_back(row.at(table.index_of(head)));
    }
  }
  return steps;
}

// The example's 365-day restart file resumed to day 400, as the issue of
// damaged files was found: intact, the resumed run takes the uninterrupted
// run's steps; damaged (a value that is not a finite real in decimal form,
// a whole number past the range of its type, a line missing, the file cut
// inside its last number) or holding a value outside its range (a step
// length outside the case's [dtmin, dtmax], a step counter the run would
// wrap round, a well of another type than the schedule's, a bottom-hole
// pressure or target that no well can have, a value past the 1e30 bound,
// another equation of state), it is refused with exit status 1 naming the
// file and the line, before any step or result file. The example's own
// settings: the refusals do not depend on tolerances.
TEST(BlackOilRestart, ExampleFileResumesStepForStepAndDamagedCopiesAreRefusedAtTheirLine) {
  const Json doc = blackoil_waterflood();
  const FinishedRun first = run_case(doc, "bo_to_365");
  Json to_400 = doc;
  to_400["wellcons"]["timeimp"].push_back(400.0);
  const FinishedRun straight = run_case(to_400, "bo_to_400");
  ASSERT_FALSE(HasFailure());
  to_400["initialset"]["restart"] = "YES";

  std::vector<std::string> lines;
  {
    std::ifstream in(first.results() + "Restart.rst");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  // Line s + 1 (index s) is the step line; the well record's two lines
  // stand before it, the current wells' two lines and the end line after.
  const auto step = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with(" step ");
  });
  ASSERT_TRUE(step != lines.end());
  const int s = static_cast<int>(step - lines.begin());
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(s + 4));
  ASSERT_NE(lines[s + 2].find(" twf="), std::string::npos) << lines[s + 2];

  auto resume = [&](const std::vector<std::string>& file, const std::string& tag) {
    const std::string folder = make_work_folder(tag);
    fs::create_directories(folder + "/Data/Input");
    write_case(folder, to_400);
    std::ofstream out(folder + "/Data/Input/Restart.rst");
    for (const auto& line : file) out << line << '\n';
    out.close();
    return std::make_pair(folder, run_fimres(folder, 1, 120));
  };

  const auto [intact_folder, intact] = resume(lines, "bo_365_to_400");
  ASSERT_EQ(intact.status, 0) << intact.output;
  const auto steps = steps_after(straight.results() + "Solver.log", 365.0);
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps_after(intact_folder + "/Data/Results/Solver.log", 365.0), steps);

  struct Damage {
    const char* name;
    std::function<void(std::vector<std::string>&)> edit;
    int line;           // the line the refusal names
    std::string value;  // as the message quotes it
  };
  const std::string number = "0x1.2p+8";
  const Damage damages[] = {
      // Well 2's surface oil cumulative (value 9: the bottom-hole pressure
      // and temperature, three surface and three reservoir rates before it).
      {"well_value_not_a_number", [&](auto& f) { put_value(f[s - 1], 9, "NaN"); }, s, "\"NaN\""},
      {"block_value_past_a_double", [](auto& f) { put_value(f[2], 1, "1.0000000000000000E+400"); },
       3, "E+400"},
      {"block_value_hexadecimal", [&](auto& f) { put_value(f[4], 7, number); }, 5, number},
      {"layout_count_wrapping", [](auto& f) { put_item(f[1], "nb", "4294967596"); }, 2,
       "nb=4294967596"},
      {"block_value_past_the_bound", [](auto& f) { put_value(f[2], 2, "1.0E+300"); }, 3,
       "1.0E+300"},
      {"well_record_pressure_past_the_bound", [&](auto& f) { put_value(f[s - 1], 1, "1.0E+300"); },
       s, "1.0E+300"},
      {"well_record_pressure_negative", [&](auto& f) { put_value(f[s - 1], 1, "-5.0E+003"); }, s,
       "-5000"},
      {"another_equation_of_state", [](auto& f) { put_item(f[1], "eosmodel", "SRK"); }, 2,
       "eosmodel=SRK"},
      {"step_length_zero", [&](auto& f) { put_item(f[s], "dt", "0"); }, s + 1, "dt=0"},
      // The case's dtmin is 1e-4 days and its dtmax 30 days.
      {"step_length_below_dtmin", [&](auto& f) { put_item(f[s], "dt", "1e-300"); }, s + 1,
       "dt=1e-300"},
      {"step_length_above_dtmax", [&](auto& f) { put_item(f[s], "dt", "1e300"); }, s + 1,
       "dt=1e300"},
      {"step_counter_at_the_int_limit", [&](auto& f) { put_item(f[s], "it", "2147483647"); },
       s + 1, "it=2147483647"},
      // Well 1 is the water injector, well 2 the producer at 4200 psia.
      {"well_type_swapped", [&](auto& f) { put_item(f[s + 1], "type", "PRODUCER"); }, s + 2,
       "type=PRODUCER"},
      {"pwf_zero", [&](auto& f) { put_item(f[s + 2], "pwf", "0"); }, s + 3, "pwf=0"},
      {"pwf_negative", [&](auto& f) { put_item(f[s + 2], "pwf", "-100"); }, s + 3, "pwf=-100"},
      {"pwf_past_the_bound", [&](auto& f) { put_item(f[s + 2], "pwf", "1e300"); }, s + 3,
       "pwf=1e300"},
      {"target_negative", [&](auto& f) { put_item(f[s + 2], "target", "-1"); }, s + 3,
       "target=-1"},
      {"rate_target_negative", [&](auto& f) { put_item(f[s + 1], "end", "-1"); }, s + 2, "end=-1"},
      {"step_length_past_a_double", [&](auto& f) { put_item(f[s], "dt", "1e999"); }, s + 1,
       "dt=1e999"},
      {"step_counter_wrapping", [&](auto& f) { put_item(f[s], "it", "4294967331"); }, s + 1,
       "it=4294967331"},
      {"well_number_wrapping", [&](auto& f) { put_item(f[s + 2], "well", "4294967298"); }, s + 3,
       "well=4294967298"},
      {"current_well_line_missing", [&](auto& f) { f.erase(f.begin() + s + 2); }, s + 3,
       "current well 2 of 2"},
      {"cut_inside_its_last_number",  // twf=350.0... becomes twf=3
       [&](auto& f) {
         f.pop_back();
         f.back().erase(f.back().find(" twf=") + 6);
       },
       s + 3, "cut short"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    std::vector<std::string> file = lines;
    damage.edit(file);
    const auto [folder, run] = resume(file, std::string("bo_damaged_") + damage.name);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Restart file Data/Input/Restart.rst"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("line " + std::to_string(damage.line)), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(damage.value), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(folder + "/Data/Results/Solver.log")) << "a step was logged";
    fs::remove_all(folder);
  }
  for (const auto& f : {first.folder, straight.folder, intact_folder}) fs::remove_all(f);
}

}  // namespace
}  // namespace fimres::testing_runs
