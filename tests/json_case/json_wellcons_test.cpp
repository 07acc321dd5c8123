// Section "wellcons": the reference cases, the record table of a schedule
// with changes (entries at equal times, a change between interval starts, a
// change of perforations), the interval end values, the unit conversions by
// operating mode, the thermal and compositional columns, the VTK well
// geometry, a case without wells, the missing-value lines, and the case
// errors for times, well numbers, names, radii, components and perforations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../test_cases.hpp"
#include "../test_support.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/sections.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "section_harness.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

using section_harness::Outcome;

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Lines = std::vector<std::string>;

// FIELD factors of conversion_factors: m3 per bbl, m3 per unit of gas
// volume, psi per bar, m per ft; the time unit is the day.
constexpr double m3_per_bbl = 0.15898723900318146;
constexpr double m3_per_gas_unit = 28316.836804151535;
constexpr double psi_per_bar = 14.50377368927002;
constexpr double m_per_ft = 0.30480000376701355;
constexpr double s_per_day = 86400.0;

using test_support::split_lines;

Outcome read_section(JsonDocument& json) {
  return section_harness::read_section(json_wellcons, json);
}

Outcome read_section(const Json& document) {
  return section_harness::read_section(json_wellcons, document);
}

// A fault line as the reader prints it (free format: one leading blank).
std::string line(const std::string& text) {
  return " " + text;
}

// The rule of a "BHFP" target in SI units.
const std::string bhfp_rule =
    "a \"BHFP\" bottom-hole pressure must lie between 1 atm and 690 bar (101.325 and 69000 "
    "kPa), the pressures a well can be held at";

struct CaseSetUp {
  std::string flowmodel = "BOM";
  std::string workunits = "SI";
  int nnoc = 2;
  int thermal = 0;
};

// What the earlier sections leave: switches, unit factors, a 3 x 3 x 2
// Cartesian grid of 10 x 20 x 5 m blocks, all active, and the component count.
void set_up_case(const CaseSetUp& c = {}) {
  sha_variables = {};
  cmp_variables = {};
  htm_variables = {};
  vtk_writer_state = {};
  auto& sha = sha_variables;
  sha.flowmodel = fixed_text(c.flowmodel, 20);
  sha.workunits = fixed_text(c.workunits, 20);
  sha.consoleprint = fixed_text("NOT", 20);
  sha.meshtype = fixed_text("CART", 20);
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  cmp_variables.nnoc = c.nnoc;
  htm_variables.active_thermal = c.thermal;

  sha.nx = 3;
  sha.ny = 3;
  sha.nz = 2;
  sha.ni = sha.nx + 2;
  sha.nj = sha.ny + 2;
  sha.nk = sha.nz + 2;
  sha.nf = sha.ni * sha.nj * sha.nk;
  sha.lib.allocate(sha.ni, sha.nj, sha.nk);
  sha.ldx.allocate(sha.ni);
  sha.ldy.allocate(sha.nj);
  sha.ldz.allocate(sha.nk);
  sha.lcx.allocate(sha.ni);
  sha.lcy.allocate(sha.nj);
  sha.lcz.allocate(sha.ni, sha.nj, sha.nk);
  sha.ldx.fill(10.0);
  sha.ldy.fill(20.0);
  sha.ldz.fill(5.0);
  for (int i = 1; i <= sha.ni; ++i) sha.lcx(i) = 10.0 * (i - 2) + 5.0;
  for (int j = 1; j <= sha.nj; ++j) sha.lcy(j) = 20.0 * (j - 2) + 10.0;
  for (int k = 1; k <= sha.nk; ++k) {
    for (int j = 1; j <= sha.nj; ++j) {
      for (int i = 1; i <= sha.ni; ++i) {
        sha.lcz(i, j, k) = 1000.0 + 5.0 * (k - 2) + 2.5;
        if (i >= 2 && i <= sha.ni - 1 && j >= 2 && j <= sha.nj - 1 && k >= 2 && k <= sha.nk - 1) {
          sha.lib(i, j, k) = 1;
        }
      }
    }
  }
}

Json perf(int i, int j, int k) {
  return Json{{"i", i}, {"j", j}, {"k", k}};
}

// A time-0 entry with every key.
Json well_entry(int n, const std::string& type, const std::string& injf, const std::string& wsop,
                double vlsp, Json perfs, const std::string& sche = "CON") {
  const int numperf = static_cast<int>(perfs.size());
  return Json{{"well", n},          {"type", type},
              {"injf", injf},       {"radw", 0.1},
              {"skin", 0.0},        {"wsop", wsop},
              {"sche", sche},       {"vlsp", vlsp},
              {"numperf", numperf}, {"perf", std::move(perfs)}};
}

// Two wells over one interval: an injector at 100 m3/d of water in (1,1,2)
// and a producer at 5000 kPa (psia in "FIELD") in (3,3,1); reports at 0, 10
// and 30 days.
Json two_wells() {
  Json schedule = Json::array();
  schedule.push_back(well_entry(1, "INJECTOR", "WAT", "QWSC", 100.0, {perf(1, 1, 2)}));
  schedule.push_back(well_entry(2, "PRODUCER", "OIL", "BHFP", 5000.0, {perf(3, 3, 1)}));
  return Json{{"wellcons",
               {{"timeimp", {0.0, 10.0, 30.0}},
                {"wellindex", {1, 2}},
                {"timechange", {0.0}},
                {"schedule", std::move(schedule)}}}};
}

Json& schedule_entry(Json& doc, int n) {
  return doc["wellcons"]["schedule"][static_cast<std::size_t>(n - 1)];
}

void add_change(Json& doc, Json entry) {
  doc["wellcons"]["schedule"].push_back(std::move(entry));
}

std::vector<int> int_values(const Array<int, 1>& a) {
  return {a.begin(), a.end()};
}

std::vector<double> real_values(const Array<double, 1>& a) {
  return {a.begin(), a.end()};
}

using fimres::test_cases::reference_case;

// Reads a reference case's reservoir section (grid, activity, unit factors)
// and then its wells section.
Outcome read_reference(const std::string& name, const std::string& flowmodel, int nnoc) {
  const fs::path file = reference_case(name);
  if (!fs::exists(file)) return Outcome{-1, {}};
  JsonDocument json;
  json.load_file(file.string());
  EXPECT_FALSE(json.failed()) << json.error_message();
  sha_variables = {};
  cmp_variables = {};
  htm_variables = {};
  vtk_writer_state = {};
  std::string workunits;
  EXPECT_TRUE(json.get("initialset.workunits", workunits));
  sha_variables.flowmodel = fixed_text(flowmodel, 20);
  sha_variables.workunits = fixed_text(workunits, 20);
  sha_variables.consoleprint = fixed_text("NOT", 20);
  int reservoir_err = 0;
  testing::internal::CaptureStdout();
  json_reservoir(json, reservoir_err);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(reservoir_err, 0);
  cmp_variables.nnoc = nnoc;
  sha_variables.consoleprint = fixed_text("YES", 20);
  return read_section(json);
}

const Lines banner = {"                     - Well Constraints", " "};

TEST(JsonWellcons, BlackOilWaterfloodReference) {
  const Outcome outcome = read_reference("blackoil-waterflood", "BOM", 2);
  if (outcome.err < 0) GTEST_SKIP() << "reference case not found";
  const auto& sha = sha_variables;
  EXPECT_EQ(outcome.err, 0);
  EXPECT_EQ(outcome.lines, banner);

  EXPECT_EQ(sha.nimp, 5);
  EXPECT_EQ(real_values(sha.timp), (std::vector<double>{0.0, 30.0 * s_per_day, 91.0 * s_per_day,
                                                        182.0 * s_per_day, 365.0 * s_per_day}));
  EXPECT_EQ(sha.ntime, 1);
  EXPECT_EQ(real_values(sha.vtime), std::vector<double>{0.0});
  EXPECT_EQ(sha.nwsop, 2);
  EXPECT_EQ(sha.nwells, 2);
  EXPECT_EQ(int_values(sha.andt), std::vector<int>{1});
  EXPECT_EQ(int_values(sha.bndt), std::vector<int>{2});
  EXPECT_EQ(int_values(sha.anpt), std::vector<int>{1});
  EXPECT_EQ(int_values(sha.bnpt), std::vector<int>{2});
  EXPECT_EQ(int_values(sha.vwell), (std::vector<int>{1, 2}));
  EXPECT_EQ(sha.vtypew(1), "INJECTOR");
  EXPECT_EQ(sha.vtypew(2), "PRODUCER");
  EXPECT_EQ(sha.vinjf(1), "WAT ");
  EXPECT_EQ(sha.vwsop(1), "QWSC");
  EXPECT_EQ(sha.vwsop(2), "BHFP");
  EXPECT_EQ(sha.vsche(1), "CON");

  // 10000 bbl/d of water and 4200 psia.
  const double injection = 10000.0 * m3_per_bbl / s_per_day;
  const double producer_pressure = 4200.0 / psi_per_bar;
  EXPECT_DOUBLE_EQ(sha.vvsop(1), injection);
  EXPECT_DOUBLE_EQ(sha.vvsop(2), producer_pressure);
  EXPECT_EQ(real_values(sha.vvsop1), real_values(sha.vvsop));
  EXPECT_EQ(real_values(sha.vvsop2), real_values(sha.vvsop));
  EXPECT_DOUBLE_EQ(sha.vrwell(1), 0.25 * m_per_ft);

  // (1,1,3) and (10,10,1) with the ghost layer.
  EXPECT_EQ(int_values(sha.vnbpw), (std::vector<int>{1, 1}));
  EXPECT_EQ(int_values(sha.viw), (std::vector<int>{2, 11}));
  EXPECT_EQ(int_values(sha.vjw), (std::vector<int>{2, 11}));
  EXPECT_EQ(int_values(sha.vkw), (std::vector<int>{4, 2}));

  // Black-oil phase indicators: the injector injects water.
  EXPECT_EQ(real_values(sha.vvifc), (std::vector<double>{0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(real_values(sha.vvifc1), real_values(sha.vvifc));
  EXPECT_EQ(real_values(sha.vvifc2), real_values(sha.vvifc));

  // One VTK well writer per listed well.
  const auto& vtk = vtk_writer_state;
  EXPECT_TRUE(vtk.wellsset);
  ASSERT_EQ(vtk.sizeindex, 2);
  EXPECT_EQ(vtk.vtkwellsarr(1).name, "Well1  ");
  EXPECT_EQ(vtk.vtkwellsarr(2).unit, 342);
  EXPECT_EQ(int_values(vtk.well_geometry.nperf), (std::vector<int>{1, 1}));
}

TEST(JsonWellcons, CompositionalGasInjectionReference) {
  const Outcome outcome = read_reference("compositional-gas-injection", "CMP", 4);
  if (outcome.err < 0) GTEST_SKIP() << "reference case not found";
  const auto& sha = sha_variables;
  EXPECT_EQ(outcome.err, 0);
  EXPECT_EQ(outcome.lines, banner);

  // C1, C3, C6 injected; C10 and water not.
  const std::vector<double> injected = {0.77, 0.20, 0.03, 0.0, 0.0};
  const std::vector<double> produced(5, 0.0);
  std::vector<double> both = injected;
  both.insert(both.end(), produced.begin(), produced.end());
  EXPECT_EQ(real_values(sha.vvifc), both);
  EXPECT_EQ(real_values(sha.vvifc1), both);
  EXPECT_EQ(real_values(sha.vvifc2), both);

  // 5 MMscf/d of gas, 3000 psia.
  EXPECT_DOUBLE_EQ(sha.vvsop(1), 5.0 * m3_per_gas_unit / s_per_day);
  EXPECT_DOUBLE_EQ(sha.vvsop(2), 3000.0 / psi_per_bar);
  EXPECT_EQ(int_values(sha.viw), (std::vector<int>{2, 8}));
  EXPECT_EQ(int_values(sha.vkw), (std::vector<int>{2, 4}));
}

// Three wells over the time changes 0, 10, 20, 30, 40 (days). Changes: wells
// 2 and 1 at day 10 (equal times, one interval, well order reversed), well 3
// at day 25 (between two starts: applies from day 30, interval 3 repeats
// interval 2) with two perforations and well 1 at day 25 with a new block,
// then well 1 at day 40. Well 2 is interpolated ("INT") throughout.
Json placement_case() {
  Json schedule = Json::array();
  schedule.push_back(well_entry(1, "PRODUCER", "OIL", "BHFP", 1000.0, {perf(1, 1, 1)}));
  schedule.push_back(well_entry(2, "INJECTOR", "WAT", "QWSC", 50.0, {perf(3, 3, 2)}, "INT"));
  schedule.push_back(well_entry(3, "PRODUCER", "OIL", "BHFP", 3000.0, {perf(2, 2, 1)}));
  schedule.push_back({{"well", 2}, {"time", 10.0}, {"vlsp", 60.0}});
  schedule.push_back({{"well", 1}, {"time", 10.0}, {"vlsp", 1100.0}});
  schedule.push_back(
      {{"well", 3}, {"time", 25.0}, {"numperf", 2}, {"perf", {perf(2, 2, 1), perf(2, 3, 1)}}});
  schedule.push_back(
      {{"well", 1}, {"time", 25.0}, {"vlsp", 1200.0}, {"numperf", 1}, {"perf", {perf(1, 2, 1)}}});
  schedule.push_back({{"well", 1}, {"time", 40.0}, {"vlsp", 1300.0}});
  schedule.push_back({{"well", 2}, {"time", 40.0}, {"vlsp", 70.0}});
  return Json{{"wellcons",
               {{"timeimp", {0.0, 50.0}},
                {"wellindex", {1, 2, 3}},
                {"timechange", {0.0, 10.0, 20.0, 30.0, 40.0}},
                {"schedule", std::move(schedule)}}}};
}

TEST(JsonWellcons, PlacementBuildsTheRecordTable) {
  set_up_case();
  const Outcome outcome = read_section(placement_case());
  ASSERT_EQ(outcome.err, 0) << testing::PrintToString(outcome.lines);
  const auto& sha = sha_variables;

  EXPECT_EQ(sha.ntime, 5);
  EXPECT_EQ(sha.nwsop, 15);
  EXPECT_EQ(sha.nwells, 3);
  EXPECT_EQ(int_values(sha.andt), (std::vector<int>{1, 4, 7, 10, 13}));
  EXPECT_EQ(int_values(sha.bndt), (std::vector<int>{3, 6, 9, 12, 15}));
  EXPECT_EQ(int_values(sha.anpt), (std::vector<int>{1, 4, 7, 10, 14}));
  EXPECT_EQ(int_values(sha.bnpt), (std::vector<int>{3, 6, 9, 13, 17}));
  EXPECT_EQ(int_values(sha.vwell), (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(int_values(sha.vnbpw), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 2}));

  // Operating values in the work units, record by record (interval by row).
  const double day = s_per_day;
  const double bar = 100.0;                         // kPa per bar
  const std::vector<double> work = {1000, 50, 3000,   // interval 1, day 0
                                    1100, 60, 3000,   // interval 2, day 10
                                    1100, 60, 3000,   // interval 3, day 20: repeats
                                    1200, 60, 3000,   // interval 4, day 30
                                    1300, 70, 3000};  // interval 5, day 40
  for (int r = 1; r <= 15; ++r) {
    const double expected = sha.vwell(r) == 2 ? work[r - 1] / day : work[r - 1] / bar;
    EXPECT_DOUBLE_EQ(sha.vvsop(r), expected) << "record " << r;
  }

  // Perforation rows in record order, with the ghost layer.
  struct Row {
    int i, j, k;
  };
  const std::vector<Row> rows = {{1, 1, 1}, {3, 3, 2}, {2, 2, 1},              // interval 1
                                 {1, 1, 1}, {3, 3, 2}, {2, 2, 1},              // interval 2
                                 {1, 1, 1}, {3, 3, 2}, {2, 2, 1},              // interval 3
                                 {1, 2, 1}, {3, 3, 2}, {2, 2, 1}, {2, 3, 1},   // interval 4
                                 {1, 2, 1}, {3, 3, 2}, {2, 2, 1}, {2, 3, 1}};  // interval 5
  ASSERT_EQ(sha.viw.size(), rows.size());
  for (int q = 1; q <= static_cast<int>(rows.size()); ++q) {
    EXPECT_EQ(sha.viw(q), rows[q - 1].i + 1) << "row " << q;
    EXPECT_EQ(sha.vjw(q), rows[q - 1].j + 1) << "row " << q;
    EXPECT_EQ(sha.vkw(q), rows[q - 1].k + 1) << "row " << q;
  }

  // Well 2 ("INT") runs to its value of the next interval; "CON" records
  // hold; the last interval has no next record and is held as "CON".
  for (int r = 1; r <= 15; ++r) {
    const bool interpolated = sha.vwell(r) == 2 && r < 14;
    EXPECT_DOUBLE_EQ(sha.vvsop1(r), sha.vvsop(r)) << "record " << r;
    EXPECT_DOUBLE_EQ(sha.vvsop2(r), interpolated ? sha.vvsop(r + 3) : sha.vvsop(r))
        << "record " << r;
  }
  EXPECT_EQ(sha.vsche(11), "INT");
  EXPECT_EQ(sha.vsche(14), "CON");
  EXPECT_EQ(real_values(sha.vtime),
            (std::vector<double>{0, 10 * day, 20 * day, 30 * day, 40 * day}));
}

TEST(JsonWellcons, IntervalsWithoutChangesRepeatTheWells) {
  set_up_case();
  Json doc = two_wells();
  doc["wellcons"]["timechange"] = {0.0, 5.0, 20.0};
  ASSERT_EQ(read_section(doc).err, 0);
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.ntime, 3);
  EXPECT_EQ(int_values(sha.andt), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(int_values(sha.bndt), (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(int_values(sha.anpt), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(int_values(sha.viw), (std::vector<int>{2, 4, 2, 4, 2, 4}));
}

// Where change entries apply: each from the first timechange at or after its
// own time (the two wells' values, interval by interval), or the refusal of
// a well changed twice from one interval start and of an entry after the
// last timechange. The two-well case in SI: injector 1 at 100 m3/d, producer
// 2 at 5000 kPa; reports at 0, 10 and 30 days.
TEST(JsonWellcons, ChangeEntriesApplyFromTheNextTimeChange) {
  struct Change {
    int well;
    double time;  // days
    double vlsp;  // m3/d (well 1), kPa (well 2)
  };
  struct ScheduleCase {
    const char* name;
    std::vector<double> timechange;
    std::vector<Change> changes;
    std::vector<std::array<double, 2>> values;  // per interval: wells 1 and 2
    std::string fault;                          // the refusal, when not empty
  };
  const std::string twice =
      "; a change applies from the first change time at or after its own, so both would apply "
      "at 5: give the well's changes of one interval in one entry";
  const ScheduleCase cases[] = {
      {"BetweenChangeTimes",  // both apply at 5 (the second one did at 8)
       {0, 5, 8},
       {{2, 4, 3000}, {1, 4.5, 200}},
       {{100, 5000}, {200, 3000}, {200, 3000}}},
      {"BetweenTheLastTwo", {0, 5}, {{2, 4, 3000}, {1, 4.5, 200}}, {{100, 5000}, {200, 3000}}},
      {"AtChangeTimes",
       {0, 5, 8},
       {{2, 5, 3000}, {1, 8, 200}},
       {{100, 5000}, {100, 3000}, {200, 3000}}},
      {"JustAfterAChangeTime",
       {0, 5, 8},
       {{1, 5.5, 200}},
       {{100, 5000}, {100, 5000}, {200, 5000}}},
      {"TwiceAtOneTime",
       {0, 5, 8},
       {{2, 5, 3000}, {2, 5, 2000}},
       {},
       "Well 2 is changed twice from time 5 (wellcons.timechange(2)): by wellcons.schedule(3) at "
       "time 5 and by wellcons.schedule(4) at time 5" +
           twice},
      {"TwiceInOneInterval",
       {0, 5, 8},
       {{2, 4, 3000}, {1, 4.5, 200}, {2, 5, 2000}},
       {},
       "Well 2 is changed twice from time 5 (wellcons.timechange(2)): by wellcons.schedule(3) at "
       "time 4 and by wellcons.schedule(5) at time 5" +
           twice},
      {"AfterTheLastChangeTime",
       {0, 5},
       {{2, 4, 3000}, {1, 6, 200}},
       {},
       "Schedule entry 4 of well 1 is at time 6, after the last time 5 of wellcons.timechange "
       "(wellcons.timechange(2)): a change applies from the first change time at or after its "
       "own, and none follows it (wellcons.schedule(4).time)"},
  };
  for (const ScheduleCase& c : cases) {
    SCOPED_TRACE(c.name);
    set_up_case();
    Json doc = two_wells();
    doc["wellcons"]["timechange"] = c.timechange;
    for (const Change& change : c.changes) {
      add_change(doc, {{"well", change.well}, {"time", change.time}, {"vlsp", change.vlsp}});
    }
    const Outcome outcome = read_section(doc);
    const auto& sha = sha_variables;
    if (!c.fault.empty()) {
      EXPECT_EQ(outcome.err, 1);
      EXPECT_EQ(outcome.lines, Lines{line(c.fault)});
      continue;
    }
    ASSERT_EQ(outcome.err, 0) << testing::PrintToString(outcome.lines);
    ASSERT_EQ(sha.ntime, static_cast<int>(c.values.size()));
    for (int k = 1; k <= sha.ntime; ++k) {
      const auto& [injection, pressure] = c.values[static_cast<std::size_t>(k - 1)];
      EXPECT_DOUBLE_EQ(sha.vvsop(2 * k - 1), injection / s_per_day) << "interval " << k;
      EXPECT_DOUBLE_EQ(sha.vvsop(2 * k), pressure / 100.0) << "interval " << k;  // kPa per bar
    }
  }
}

// Operating values by mode in FIELD units (the producer's: every mode fits
// it): gas rates by the gas volume factor, every other rate by the liquid
// one, pressures divided, "SHUT" kept.
TEST(JsonWellcons, OperatingValuesConvertByMode) {
  struct ModeCase {
    const char* wsop;
    double expected;  // internal unit, from 7
  };
  const ModeCase cases[] = {
      {"QGSC", 7 * m3_per_gas_unit / s_per_day},
      {"QGRC", 7 * m3_per_gas_unit / s_per_day},
      {"QOSC", 7 * m3_per_bbl / s_per_day},
      {"QWSC", 7 * m3_per_bbl / s_per_day},
      {"QLSC", 7 * m3_per_bbl / s_per_day},
      {"QTSC", 7 * m3_per_bbl / s_per_day},
      {"QORC", 7 * m3_per_bbl / s_per_day},
      {"QWRC", 7 * m3_per_bbl / s_per_day},
      {"QLRC", 7 * m3_per_bbl / s_per_day},
      {"QTRC", 7 * m3_per_bbl / s_per_day},
      {"BHFP", 700 / psi_per_bar},  // from 700: a pressure lies above 1 atm
      {"SHUT", 7.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wsop);
    set_up_case({.workunits = "FIELD"});
    Json doc = two_wells();
    schedule_entry(doc, 2)["wsop"] = c.wsop;
    schedule_entry(doc, 2)["vlsp"] = std::string(c.wsop) == "BHFP" ? 700.0 : 7.0;
    ASSERT_EQ(read_section(doc).err, 0);
    EXPECT_DOUBLE_EQ(sha_variables.vvsop(2), c.expected);
  }
}

TEST(JsonWellcons, BlackOilPhaseIndicators) {
  struct PhaseCase {
    const char* type;
    const char* injf;
    std::vector<double> indicators;
  };
  const PhaseCase cases[] = {{"INJECTOR", "OIL", {1, 0, 0}},
                             {"INJECTOR", "GAS", {0, 1, 0}},
                             {"INJECTOR", "WAT", {0, 0, 1}},
                             {"PRODUCER", "GAS", {0, 0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.injf);
    set_up_case();
    Json doc = two_wells();
    schedule_entry(doc, 1)["type"] = c.type;
    schedule_entry(doc, 1)["injf"] = c.injf;
    schedule_entry(doc, 1)["wsop"] = "BHFP";
    schedule_entry(doc, 1)["vlsp"] = 30000.0;  // kPa
    ASSERT_EQ(read_section(doc).err, 0);
    const std::vector<double> first(sha_variables.vvifc.begin(), sha_variables.vvifc.begin() + 3);
    EXPECT_EQ(first, c.indicators);
  }
}

TEST(JsonWellcons, ThermalColumnsOfInjectorsOnly) {
  set_up_case({.workunits = "FIELD", .thermal = 1});
  Json doc = two_wells();
  schedule_entry(doc, 1)["qlty"] = 0.7;
  schedule_entry(doc, 1)["injt"] = 900.0;  // °R, 500 K
  schedule_entry(doc, 2)["qlty"] = 0.3;  // a producer's are not read
  schedule_entry(doc, 2)["injt"] = 100.0;
  ASSERT_EQ(read_section(doc).err, 0);
  const auto& sha = sha_variables;
  EXPECT_EQ(real_values(sha.vqlty), (std::vector<double>{0.7, 0.0}));
  EXPECT_DOUBLE_EQ(sha.vinjt(1), 900.0 * cmp_variables.temperconv);
  EXPECT_EQ(sha.vinjt(2), 0.0);
  EXPECT_EQ(real_values(sha.vvqlty1), real_values(sha.vqlty));
  EXPECT_EQ(real_values(sha.vvinjt2), real_values(sha.vinjt));
}

// An injection temperature lies where the fluid description has water
// enthalpies, or the case is refused naming the key and the range: with the
// first equation-of-state package the steam table's 280.13 K to 647.29 K
// (in the work unit, rounded outwards to hundredths), in a time-0 entry as in
// a change entry; with the second package water's triple point (273.16 K,
// where its vapour-pressure correlation starts) to 1000 K (the hottest a
// block's enthalpy is placed at). A 2000 K stream on version "2" used to be
// taken and stop the run days later on a 17,668 kPa pressure change.
TEST(JsonWellcons, InjectionTemperatureWithinTheFluidDescription) {
  const std::string table_k =
      "must lie in [280.13, 647.29] K, the temperatures of the steam table that gives the "
      "water enthalpies with eosversion \"1\"";
  const std::string table_r =
      "must lie in [504.23, 1165.13] \xC2\xB0R (280.13 K to 647.29 K), the temperatures of the "
      "steam table that gives the water enthalpies with eosversion \"1\"";
  struct Case {
    const char* workunits;
    const char* eosversion;
    int entry;    // 1: the time-0 entry, 3: a change entry at day 10
    double injt;  // work unit
    std::string fault;  // "" when read
  };
  const std::string eos_k =
      "must lie in [273.16, 1000] K, the temperatures of the water and the isenthalpic flash "
      "of eosversion \"2\" (water from its triple point, blocks up to 1000 K)";
  const std::string eos_r =
      "must lie in [491.68, 1800] \xC2\xB0R (273.16 K to 1000 K), the temperatures of the "
      "water and the isenthalpic flash of eosversion \"2\" (water from its triple point, "
      "blocks up to 1000 K)";
  const Case cases[] = {
      {"SI", "1", 1, 10000.0, "wellcons.schedule(1).injt is 10000: " + table_k},
      {"SI", "1", 1, 280.0, "wellcons.schedule(1).injt is 280: " + table_k},
      {"SI", "1", 1, 647.29, ""},
      {"SI", "1", 3, 1e6, "wellcons.schedule(3).injt is 1e+06: " + table_k},
      {"SI", "1", 3, 280.13, ""},
      {"FIELD", "1", 1, 1200.0, "wellcons.schedule(1).injt is 1200: " + table_r},
      {"FIELD", "1", 1, 1165.13, ""},
      {"SI", "2", 1, 2000.0, "wellcons.schedule(1).injt is 2000: " + eos_k},
      {"SI", "2", 1, 1000.0, ""},
      {"SI", "2", 1, 273.16, ""},
      {"SI", "2", 3, 273.0, "wellcons.schedule(3).injt is 273: " + eos_k},
      {"SI", "2", 3, 0.0, "wellcons.schedule(3).injt is 0: " + eos_k},
      {"FIELD", "2", 1, 1800.0, ""},
      {"FIELD", "2", 1, 1800.5, "wellcons.schedule(1).injt is 1800.5: " + eos_r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.workunits) + ", eosversion " + c.eosversion + ", entry " +
                 std::to_string(c.entry) + ", injt " + std::to_string(c.injt));
    set_up_case({.workunits = c.workunits, .thermal = 1});
    cmp_variables.eosversion = fixed_text(c.eosversion, 20);
    Json doc = two_wells();
    schedule_entry(doc, 1)["qlty"] = -1.0;
    schedule_entry(doc, 1)["injt"] = c.entry == 1 ? c.injt : 400.0;
    if (c.entry == 3) {
      doc["wellcons"]["timechange"] = {0.0, 10.0};
      doc["wellcons"]["schedule"].push_back(Json{{"well", 1}, {"time", 10.0}, {"injt", c.injt}});
    }
    const Outcome outcome = read_section(doc);
    if (c.fault.empty()) {
      EXPECT_EQ(outcome.err, 0) << testing::PrintToString(outcome.lines);
    } else {
      EXPECT_EQ(outcome.err, 1);
      EXPECT_EQ(outcome.lines, (Lines{line(c.fault)}));
    }
  }
}

// Steam (pure water at a quality above 0) enters a block as wet steam, which
// with the second equation-of-state package only the enthalpy formulation
// holds: with "ISTH" the entry that leaves an injector injecting steam is
// refused, naming qlty, model_form and the ways out. Saturated water
// (quality 0), a stream at injt (quality outside [0, 1]), a stream that is
// not pure water, "ISH" and the first package's steam table are read.
TEST(JsonWellcons, SteamNeedsTheEnthalpyFormulationOnTheSecondPackage) {
  // The fault of the entry `n` at `when` that sets the quality `qlty`.
  auto refused = [](int n, const std::string& when, const std::string& qlty) {
    return "Well 1 at " + when + " injects steam of quality " + qlty + " (wellcons.schedule(" +
           std::to_string(n) +
           ").qlty) with thermal.model_form \"ISTH\" and pvtmodel.eosversion \"2\": with the "
           "temperature as the energy unknown a block of water is liquid or steam at one "
           "temperature, never the wet steam a quality above 0 brings; inject it with "
           "model_form \"ISH\" (the enthalpy as the energy unknown) or with eosversion \"1\" "
           "(water from the steam table)";
  };
  struct Case {
    const char* form;
    const char* eosversion;
    double qlty;
    double water;  // the injected water fraction, the rest the first hydrocarbon
    bool change;   // the quality set by a change entry at day 10 (time 0: -1)
    std::string fault;
  };
  const Case cases[] = {
      {"ISTH", "2", 0.5, 1.0, false, refused(1, "time 0", "0.5")},
      {"ISTH", "2", 1.0, 1.0, false, refused(1, "time 0", "1")},
      {"ISTH", "2", 0.5, 1.0, true, refused(3, "time 10", "0.5")},
      {"ISTH", "2", 0.0, 1.0, false, ""},   // saturated water
      {"ISTH", "2", -1.0, 1.0, false, ""},  // water at injt
      {"ISTH", "2", 0.5, 0.9, false, ""},   // not pure water: flashed at injt
      {"ISH", "2", 0.5, 1.0, false, ""},
      {"ISTH", "1", 0.5, 1.0, false, ""},  // the steam table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + ", eosversion " + c.eosversion + ", qlty " +
                 std::to_string(c.qlty) + ", water " + std::to_string(c.water) +
                 (c.change ? ", change entry" : ""));
    set_up_case({.flowmodel = "CMP", .thermal = 1});
    sha_variables.model_form = fixed_text(c.form, 20);
    cmp_variables.eosversion = fixed_text(c.eosversion, 20);
    Json doc = two_wells();
    Json& injector = schedule_entry(doc, 1);
    injector["qlty"] = c.change ? -1.0 : c.qlty;
    injector["injt"] = 400.0;
    injector["indexcomp"] = c.water < 1.0 ? Json::array({3, 1}) : Json::array({3});
    injector["vifc"] = c.water < 1.0 ? Json::array({c.water, 1.0 - c.water}) : Json::array({1.0});
    if (c.change) {
      doc["wellcons"]["timechange"] = {0.0, 10.0};
      doc["wellcons"]["schedule"].push_back(Json{{"well", 1}, {"time", 10.0}, {"qlty", c.qlty}});
    }
    const Outcome outcome = read_section(doc);
    if (c.fault.empty()) {
      EXPECT_EQ(outcome.err, 0) << testing::PrintToString(outcome.lines);
    } else {
      EXPECT_EQ(outcome.err, 1);
      EXPECT_EQ(outcome.lines, (Lines{line(c.fault)}));
    }
  }
}

TEST(JsonWellcons, ThermalInjectorNeedsQualityAndTemperature) {
  set_up_case({.thermal = 1});
  const Outcome outcome = read_section(two_wells());
  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(section_harness::without_key_paths(outcome.lines),
            (Lines{line("Well 1 qlty at time 0 was not found"),
                   line("Well 1 injt at time 0 was not found")}));
}

TEST(JsonWellcons, CompositionChangesWithItsEntry) {
  set_up_case({.flowmodel = "CMP", .nnoc = 3});
  Json doc = two_wells();
  schedule_entry(doc, 1)["indexcomp"] = {4, 1};
  schedule_entry(doc, 1)["vifc"] = {0.25, 0.75};
  doc["wellcons"]["timechange"] = {0.0, 10.0};
  doc["wellcons"]["schedule"].push_back(
      {{"well", 1}, {"time", 10.0}, {"indexcomp", {2, 4}}, {"vifc", {0.5, 0.5}}});
  ASSERT_EQ(read_section(doc).err, 0);
  EXPECT_EQ(real_values(sha_variables.vvifc),
            (std::vector<double>{0.75, 0, 0, 0.25, 0, 0, 0, 0, 0, 0.5, 0, 0.5, 0, 0, 0, 0}));
}

TEST(JsonWellcons, VtkWellGeometryInWorkUnits) {
  set_up_case({.workunits = "FIELD"});
  Json doc = two_wells();
  schedule_entry(doc, 2)["radw"] = 0.4;  // the widest well
  ASSERT_EQ(read_section(doc).err, 0);
  const WellGeometry& g = vtk_writer_state.well_geometry;
  EXPECT_EQ(int_values(g.iw), (std::vector<int>{2, 4}));
  EXPECT_DOUBLE_EQ(g.xs(2), 5.0 / m_per_ft);
  EXPECT_DOUBLE_EQ(g.ys(3), 30.0 / m_per_ft);
  EXPECT_DOUBLE_EQ(g.zs(2, 2, 3), 1007.5 / m_per_ft);
  EXPECT_DOUBLE_EQ(g.dzs(2), 5.0 / m_per_ft);
  // The widest well spans the smallest block size (10 m); the others in proportion.
  ASSERT_EQ(g.radii.size(), 2u);
  EXPECT_DOUBLE_EQ(g.radii(1), 2.5);
  EXPECT_DOUBLE_EQ(g.radii(2), 10.0);
}

TEST(JsonWellcons, CaseWithoutWells) {
  set_up_case();
  Json doc = two_wells();
  doc["wellcons"]["wellindex"] = Json::array();
  doc["wellcons"]["schedule"] = Json::array();
  doc["wellcons"]["timechange"] = {0.0, 10.0};
  const Outcome outcome = read_section(doc);
  EXPECT_EQ(outcome.err, 0);
  EXPECT_TRUE(outcome.lines.empty()) << testing::PrintToString(outcome.lines);
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.nwells, 0);
  EXPECT_EQ(sha.nwsop, 0);
  EXPECT_EQ(sha.ntime, 2);
  EXPECT_EQ(int_values(sha.andt), (std::vector<int>{1, 1}));
  EXPECT_EQ(int_values(sha.bndt), (std::vector<int>{0, 0}));
  EXPECT_TRUE(vtk_writer_state.wellsset);
  EXPECT_EQ(vtk_writer_state.sizeindex, 0);
}

// ---- Missing values ----------------------------------------------------------

struct Missing {
  const char* key;  // removed from the first time-0 entry, or a top-level key
  bool top_level;
  Lines lines;
};
void PrintTo(const Missing& c, std::ostream* os) {
  *os << c.key;
}

class JsonWellconsMissing : public ::testing::TestWithParam<Missing> {};

TEST_P(JsonWellconsMissing, Reported) {
  set_up_case();
  Json doc = two_wells();
  if (GetParam().top_level) {
    doc["wellcons"].erase(GetParam().key);
  } else {
    schedule_entry(doc, 1).erase(GetParam().key);
  }
  const Outcome outcome = read_section(doc);
  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(section_harness::without_key_paths(outcome.lines), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, JsonWellconsMissing,
    ::testing::Values(
        Missing{"timeimp", true, {line("Print times were not found")}},
        Missing{"wellindex", true, {line("Well index were not found")}},
        Missing{"timechange", true, {line("Time changes were not found")}},
        Missing{"schedule", true, {line("Well schedule at time 0 was not found")}},
        // Without its ".well" the entry and those after it at time 0 are not
        // read, so the other well never gets its perforation either.
        Missing{"well", false, {line("Well index at time 0 was not found")}},
        Missing{"type", false, {line("Well 1 type at time 0 was not found")}},
        Missing{"injf", false, {line("Well 1 INJF at time 0 was not found")}},
        Missing{"radw", false, {line("Well 1 radw at time 0 was not found")}},
        Missing{"skin", false, {line("Well 1 skin at time 0 was not found")}},
        Missing{"wsop", false, {line("Well 1 wsop at time 0 was not found")}},
        Missing{"sche", false, {line("Well 1 sche at time 0 was not found")}},
        Missing{"vlsp", false, {line("Well 1 vlsp at time 0 was not found")}},
        Missing{"numperf", false, {line("Well 1 perforations at time 0 were not found")}}));

TEST(JsonWellcons, MissingScheduleEndsTheSection) {
  set_up_case();
  Json doc = two_wells();
  doc["wellcons"].erase("schedule");
  read_section(doc);
  EXPECT_EQ(sha_variables.ntime, 0);
  EXPECT_FALSE(sha_variables.vwell.allocated());
}

TEST(JsonWellcons, MissingChangeKeysEndTheSchedule) {
  set_up_case();
  Json doc = two_wells();
  doc["wellcons"]["timechange"] = {0.0, 10.0};
  doc["wellcons"]["schedule"].push_back({{"time", 10.0}, {"vlsp", 1.0}});
  doc["wellcons"]["schedule"].push_back({{"well", 1}, {"time", 10.0}, {"vlsp", 2.0}});
  Outcome outcome = read_section(doc);
  EXPECT_EQ(section_harness::without_key_paths(outcome.lines),
            (Lines{line("Well index in next schedule was not found")}));
  // The entry after it is not read.
  EXPECT_DOUBLE_EQ(sha_variables.vvsop(3), sha_variables.vvsop(1));

  set_up_case();
  doc["wellcons"]["schedule"][2] = {{"well", 1}, {"vlsp", 1.0}};
  outcome = read_section(doc);
  EXPECT_EQ(section_harness::without_key_paths(outcome.lines),
            (Lines{line("Time index in next schedule was not found")}));
}

TEST(JsonWellcons, CompositionChangeWithoutValues) {
  set_up_case({.flowmodel = "CMP", .nnoc = 2});
  Json doc = two_wells();
  schedule_entry(doc, 1)["indexcomp"] = {3};
  schedule_entry(doc, 1)["vifc"] = {1.0};
  doc["wellcons"]["timechange"] = {0.0, 12.0};
  doc["wellcons"]["schedule"].push_back({{"well", 1}, {"time", 10.5}, {"indexcomp", {2}}});
  const Outcome outcome = read_section(doc);
  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(
      outcome.lines,
      (Lines{ff::list_directed({"Expecting vifc for well", 1, "at time", 10.5, "was not found"})}));
  // The composition is kept.
  EXPECT_EQ(sha_variables.vvifc(9), 1.0);
}

// "INT" from a rate toward "SHUT": the rate runs to 0 over the interval (a
// rate well at 0 is shut), and an injector's liquid and total modes count
// its water.
TEST(JsonWellcons, RateRunsToZeroTowardShut) {
  for (const char* mode : {"QWSC", "QLRC", "QTSC"}) {
    SCOPED_TRACE(mode);
    set_up_case();
    Json doc = two_wells();
    doc["wellcons"]["timechange"] = {0.0, 10.0};
    schedule_entry(doc, 1)["wsop"] = mode;
    schedule_entry(doc, 1)["sche"] = "INT";
    add_change(doc, {{"well", 1}, {"time", 10.0}, {"wsop", "SHUT"}});
    const Outcome outcome = read_section(doc);
    ASSERT_EQ(outcome.err, 0) << testing::PrintToString(outcome.lines);
    const auto& sha = sha_variables;
    EXPECT_DOUBLE_EQ(sha.vvsop1(1), 100.0 / s_per_day);  // m3/d
    EXPECT_EQ(sha.vvsop2(1), 0.0);
    EXPECT_EQ(sha.vwsop(3), "SHUT");
  }
}

// A composition summing to 0.73 is divided by its sum, with one warning
// naming the well, the sum and the key; later intervals repeat it without
// another word.
TEST(JsonWellcons, CompositionIsNormalisedOnce) {
  set_up_case({.flowmodel = "CMP", .nnoc = 3});
  Json doc = two_wells();
  doc["wellcons"]["timechange"] = {0.0, 10.0};
  schedule_entry(doc, 1)["wsop"] = "QGSC";
  schedule_entry(doc, 1)["injf"] = "GAS";
  schedule_entry(doc, 1)["indexcomp"] = {1, 2, 3};
  schedule_entry(doc, 1)["vifc"] = {0.5, 0.2, 0.03};
  add_change(doc, {{"well", 2}, {"time", 10.0}, {"vlsp", 15000.0}});
  const Outcome outcome = read_section(doc);
  ASSERT_EQ(outcome.err, 0);
  EXPECT_EQ(outcome.lines,
            (Lines{line("Warning: Well 1 at time 0: the injected composition sums to 0.73, not "
                        "1; its fractions are divided by that sum (wellcons.schedule(1).vifc)")}));
  const auto& sha = sha_variables;
  for (const int record : {1, 3}) {
    const int base = (record - 1) * 4;
    EXPECT_DOUBLE_EQ(sha.vvifc(base + 1), 0.5 / 0.73);
    EXPECT_DOUBLE_EQ(sha.vvifc(base + 2), 0.2 / 0.73);
    EXPECT_DOUBLE_EQ(sha.vvifc(base + 3), 0.03 / 0.73);
    EXPECT_EQ(sha.vvifc(base + 4), 0.0);
  }
}

// ---- Report and change times ---------------------------------------------------

struct TimesFault {
  std::vector<double> timeimp;
  std::vector<double> timechange;
  Lines lines;
};
void PrintTo(const TimesFault& c, std::ostream* os) {
  *os << Json(c.timeimp).dump() << " " << Json(c.timechange).dump();
}

class JsonWellconsTimes : public ::testing::TestWithParam<TimesFault> {};

TEST_P(JsonWellconsTimes, Rejected) {
  set_up_case();
  Json doc = two_wells();
  doc["wellcons"]["timeimp"] = GetParam().timeimp;
  doc["wellcons"]["timechange"] = GetParam().timechange;
  const Outcome outcome = read_section(doc);
  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(outcome.lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonWellconsTimes,
    ::testing::Values(
        // A single report time would end the run at its start and divide
        // the progress by zero.
        TimesFault{{0.0},
                   {0.0},
                   {line("wellcons.timeimp needs at least two print times, the first 0"),
                    line("wellcons.timechange(1) is 0: time changes must lie before the last "
                         "print time 0")}},
        TimesFault{
            {5.0, 10.0}, {0.0}, {line("wellcons.timeimp(1) is 5: the first print time must be 0")}},
        TimesFault{{0.0, 10.0, 10.0},
                   {0.0},
                   {line("wellcons.timeimp(3) is 10: print times must increase (timeimp(2) is "
                         "10)")}},
        TimesFault{{0.0, 30.0, 20.0},
                   {0.0},
                   {line("wellcons.timeimp(3) is 20: print times must increase (timeimp(2) is "
                         "30)")}},
        TimesFault{
            {0.0, 30.0}, {}, {line("wellcons.timechange needs at least one time, the first 0")}},
        TimesFault{{0.0, 30.0},
                   {2.5},
                   {line("wellcons.timechange(1) is 2.5: the first time change must be 0")}},
        // A control interval of no length would divide the well ramp by zero.
        TimesFault{{0.0, 30.0},
                   {0.0, 10.0, 10.0},
                   {line("wellcons.timechange(3) is 10: time changes must increase "
                         "(timechange(2) is 10)")}},
        TimesFault{{0.0, 30.0},
                   {0.0, 20.0, 10.0},
                   {line("wellcons.timechange(3) is 10: time changes must increase "
                         "(timechange(2) is 20)")}},
        // An interval starting at or after the end of the run would read the
        // report times past their end.
        TimesFault{{0.0, 30.0},
                   {0.0, 30.0},
                   {line("wellcons.timechange(2) is 30: time changes must lie before the last "
                         "print time 30")}}));

// ---- Wells, names, components and perforations ---------------------------------

struct WellFault {
  const char* name;
  void (*edit)(Json& doc);
  Lines lines;
};
void PrintTo(const WellFault& c, std::ostream* os) {
  *os << c.name;
}

class JsonWellconsFaults : public ::testing::TestWithParam<WellFault> {};

TEST_P(JsonWellconsFaults, Reported) {
  set_up_case({.flowmodel = "CMP", .nnoc = 2});
  Json doc = two_wells();
  doc["wellcons"]["timechange"] = {0.0, 10.0, 20.0};
  schedule_entry(doc, 1)["indexcomp"] = {3};  // water
  schedule_entry(doc, 1)["vifc"] = {1.0};
  GetParam().edit(doc);
  const Outcome outcome = read_section(doc);
  EXPECT_EQ(outcome.err, 1);
  EXPECT_EQ(section_harness::without_key_paths(outcome.lines), GetParam().lines);
  // The reading went on to the end: the schedule arrays exist.
  EXPECT_EQ(sha_variables.ntime, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonWellconsFaults,
    ::testing::Values(
        WellFault{"UnknownType",
                  [](Json& d) { schedule_entry(d, 2)["type"] = "PRODUCR"; },
                  {line("Well 2 type at time 0 is \"PRODUCR\": expected one of PRODUCER, "
                        "INJECTOR")}},
        WellFault{"LowerCaseType",
                  [](Json& d) { schedule_entry(d, 2)["type"] = "producer"; },
                  {line("Well 2 type at time 0 is \"producer\": expected one of PRODUCER, "
                        "INJECTOR")}},
        WellFault{"UnknownInjectedFluid",
                  [](Json& d) { schedule_entry(d, 2)["injf"] = "H2O"; },
                  {line("Well 2 injf at time 0 is \"H2O\": expected one of OIL, GAS, WAT")}},
        WellFault{"UnknownOperatingMode",
                  [](Json& d) { schedule_entry(d, 2)["wsop"] = "QXSC"; },
                  {line("Well 2 wsop at time 0 is \"QXSC\": expected one of BHFP, SHUT, QOSC, "
                        "QGSC, QWSC, QLSC, QTSC, QORC, QGRC, QWRC, QLRC, QTRC")}},
        WellFault{"UnknownScheduleKind",
                  [](Json& d) { schedule_entry(d, 2)["sche"] = "LIN"; },
                  {line("Well 2 sche at time 0 is \"LIN\": expected one of CON, INT")}},
        WellFault{"ZeroRadius",
                  [](Json& d) { schedule_entry(d, 1)["radw"] = 0.0; },
                  {line("Well 1 radw at time 0 is 0: the wellbore radius must be positive")}},
        WellFault{"NegativeRadiusInAChange",
                  [](Json& d) {
                    add_change(d, {{"well", 2}, {"time", 10.0}, {"radw", -0.5}});
                  },
                  {line("Well 2 radw at time 10 is -0.5: the wellbore radius must be "
                        "positive")}},
        WellFault{"UnknownModeInAChange",
                  [](Json& d) {
                    add_change(d, {{"well", 1}, {"time", 15.0}, {"wsop", "OPEN"}});
                  },
                  {line("Well 1 wsop at time 15 is \"OPEN\": expected one of BHFP, SHUT, QOSC, "
                        "QGSC, QWSC, QLSC, QTSC, QORC, QGRC, QWRC, QLRC, QTRC")}},
        WellFault{"NoPerforations",
                  [](Json& d) {
                    schedule_entry(d, 2)["numperf"] = 0;
                    schedule_entry(d, 2)["perf"] = Json::array();
                  },
                  {line("Well 2 numperf at time 0 is 0: a well needs at least one "
                        "perforation")}},
        WellFault{"PerforationsRemovedByAChange",
                  [](Json& d) {
                    add_change(d, {{"well", 1}, {"time", 10.0}, {"numperf", 0}});
                  },
                  {line("Well 1 numperf at time 10 is 0: a well needs at least one "
                        "perforation")}},
        WellFault{"FewerPerforationsThanNumperf",
                  [](Json& d) { schedule_entry(d, 2)["numperf"] = 3; },
                  {line("Well 2 numperf at time 0 is 3, but wellcons.schedule(2).perf lists 1 "
                        "perforations: numperf counts the perforations listed")}},
        WellFault{"PerforationOutsideTheGrid",
                  [](Json& d) { schedule_entry(d, 2)["perf"][0] = perf(4, 1, 1); },
                  {line("Well 2 perforation (4, 1, 1) at time 0 is outside the 3 x 3 x 2 "
                        "grid")}},
        WellFault{"MissingPerforationIndexReadsAsZero",
                  [](Json& d) { schedule_entry(d, 2)["perf"][0].erase("k"); },
                  {line("Well 2 perforation (3, 3, 0) at time 0 is outside the 3 x 3 x 2 "
                        "grid")}},
        WellFault{"PerforationOutsideTheGridInAChange",
                  [](Json& d) {
                    add_change(
                        d,
                        {{"well", 2}, {"time", 10.0}, {"numperf", 1}, {"perf", {perf(1, 1, 3)}}});
                  },
                  {line("Well 2 perforation (1, 1, 3) at time 10 is outside the 3 x 3 x 2 "
                        "grid")}},
        WellFault{"PerforationInAnInactiveBlock",
                  [](Json& d) {
                    sha_variables.lib(3, 3, 2) = 0;
                    schedule_entry(d, 2)["perf"][0] = perf(2, 2, 1);
                  },
                  {line("Well 2 perforation (2, 2, 1) at time 0 is in an inactive block, where "
                        "reservoir.mesh.actblocks or reservoir.mesh.por is 0")}},
        WellFault{"OneWellListsABlockTwice",
                  [](Json& d) {
                    schedule_entry(d, 2)["numperf"] = 2;
                    schedule_entry(d, 2)["perf"] = {perf(3, 3, 1), perf(3, 3, 1)};
                  },
                  {line("Well 2 lists block (3, 3, 1) twice at time 0")}},
        WellFault{"TwoWellsInOneBlock",
                  [](Json& d) { schedule_entry(d, 2)["perf"][0] = perf(1, 1, 2); },
                  {line("Wells 1 and 2 are both perforated in block (1, 1, 2) from time 0")}},
        // Reported once, though the wells share the block in all three intervals.
        WellFault{"TwoWellsInOneBlockAfterAChange",
                  [](Json& d) {
                    add_change(
                        d,
                        {{"well", 1}, {"time", 10.0}, {"numperf", 1}, {"perf", {perf(3, 3, 1)}}});
                  },
                  {line("Wells 1 and 2 are both perforated in block (3, 3, 1) from time 10")}},
        WellFault{"WellListedOutOfOrderAtTimeZero",
                  [](Json& d) { schedule_entry(d, 2)["well"] = 5; },
                  {line("Schedule entry 2 at time 0 gives well index 5: the wells at time 0 "
                        "must be listed as 1 to 2 in order")}},
        WellFault{"WellIndexNotItsPlaceInTheList",
                  [](Json& d) {
                    d["wellcons"]["wellindex"] = {1, 100};
                  },
                  {line("wellcons.wellindex(2) is 100: the wells are numbered 1, 2, ... in the "
                        "order of the list (entry 2 of wellcons.schedule defines well 2)")}},
        WellFault{"ChangeOfAnUnknownWell",
                  [](Json& d) {
                    add_change(d, {{"well", 3}, {"time", 10.0}, {"vlsp", 1.0}});
                  },
                  {line("Schedule entry 3 changes well 3: wells run from 1 to 2")}},
        WellFault{"ChangeAtTimeZero",
                  [](Json& d) {
                    add_change(d, {{"well", 1}, {"time", 0.0}, {"vlsp", 1.0}});
                  },
                  {line("Schedule entry 3 of well 1 is at time 0: changes come after the "
                        "wells at time 0, at a time greater than 0")}},
        WellFault{"ChangesOutOfOrder",
                  [](Json& d) {
                    add_change(d, {{"well", 1}, {"time", 20.0}, {"vlsp", 1.0}});
                    add_change(d, {{"well", 2}, {"time", 10.0}, {"vlsp", 1.0}});
                  },
                  {line("Schedule entry 4 of well 2 is at time 10, before the time 20 of the "
                        "change before it")}},
        WellFault{"ComponentOutsideTheComposition",
                  [](Json& d) {
                    schedule_entry(d, 1)["indexcomp"] = {1, 4};
                    schedule_entry(d, 1)["vifc"] = {0.5, 0.5};
                  },
                  {line("Well 1 indexcomp at time 0 lists component 4: components run from 1 "
                        "to 3")}},
        WellFault{"ComponentZero",
                  [](Json& d) {
                    schedule_entry(d, 1)["indexcomp"] = {0};
                    schedule_entry(d, 1)["vifc"] = {1.0};
                  },
                  {line("Well 1 indexcomp at time 0 lists component 0: components run from 1 "
                        "to 3")}},
        WellFault{"MoreCompositionValuesThanComponents",
                  [](Json& d) {
                    schedule_entry(d, 1)["indexcomp"] = {1, 2};
                    schedule_entry(d, 1)["vifc"] = {0.5, 0.25, 0.25};
                  },
                  {line("Well 1 at time 0 gives 2 indexcomp and 3 vifc values")}},
        // An injector's rate counts the phase it injects.
        WellFault{"InjectedPhaseChangedUnderItsMode",
                  [](Json& d) {
                    add_change(d, {{"well", 1}, {"time", 10.0}, {"injf", "GAS"}});
                  },
                  {line("Well 1 at time 10 injects GAS in mode \"QWSC\", a rate of a phase it "
                        "does not inject: a gas injector's rate mode counts its gas: QGSC, QGRC, "
                        "QTSC, QTRC (or \"BHFP\", \"SHUT\")"),
                   // and its composition, water alone, holds no gas.
                   line("Well 1 at time 10 injects GAS with a composition that holds none of "
                        "it: a gas injector's composition holds a hydrocarbon (components 1 to "
                        "2); water alone forms no gas")}},
        // "INT" runs between two values of one mode: a pressure read as a rate
        // (or the reverse) is no ramp.
        WellFault{"RampTowardAnotherMode",
                  [](Json& d) {
                    schedule_entry(d, 2)["sche"] = "INT";
                    add_change(d, {{"well", 2}, {"time", 10.0}, {"wsop", "QOSC"}, {"vlsp", 50.0}});
                  },
                  {line("Well 2 is \"INT\" in mode \"BHFP\" in the control interval from time 0 "
                        "(wellcons.timechange(1)), but in mode \"QOSC\" in the next, from time "
                        "10 (wellcons.timechange(2)): \"INT\" runs between two values of one "
                        "mode (a rate may run to 0 toward \"SHUT\"); make the interval \"CON\" "
                        "or keep the mode")}},
        // A pressure target at every interval: a change to "BHFP" that keeps
        // the well's rate reads it as a pressure.
        WellFault{"PressureAboveTheBoundInAChange",
                  [](Json& d) {
                    add_change(d, {{"well", 2}, {"time", 10.0}, {"vlsp", 70000.0}});
                  },
                  {line("wellcons.schedule(3).vlsp is 70000: " + bhfp_rule)}},
        WellFault{"ChangeToPressureKeepsARate",
                  [](Json& d) {
                    add_change(d, {{"well", 1}, {"time", 10.0}, {"wsop", "BHFP"}});
                  },
                  {line("wellcons.schedule(3).wsop \"BHFP\" reads the well's kept vlsp 100 in its "
                        "unit: " +
                        bhfp_rule + " (give vlsp with the mode)")}},
        // A component listed twice would replace its first fraction.
        WellFault{"ComponentListedTwice",
                  [](Json& d) {
                    schedule_entry(d, 1)["indexcomp"] = {1, 1, 2};
                    schedule_entry(d, 1)["vifc"] = {0.77, 0.2, 0.03};
                  },
                  {line("Well 1 indexcomp at time 0 lists component 1 twice "
                        "(wellcons.schedule(1).indexcomp(1) and "
                        "wellcons.schedule(1).indexcomp(2)): each component is listed once, with "
                        "its fraction")}},
        // The composition holds the injected phase: water for a water
        // injector, a hydrocarbon for an oil or a gas injector.
        WellFault{"GasInjectorOfWaterAlone",
                  [](Json& d) {
                    schedule_entry(d, 1)["injf"] = "GAS";
                    schedule_entry(d, 1)["wsop"] = "QGSC";
                  },
                  {line("Well 1 at time 0 injects GAS with a composition that holds none of it: a "
                        "gas injector's composition holds a hydrocarbon (components 1 to 2); "
                        "water alone forms no gas")}},
        WellFault{"WaterInjectorOfHydrocarbons",
                  [](Json& d) {
                    schedule_entry(d, 1)["indexcomp"] = {1, 2};
                    schedule_entry(d, 1)["vifc"] = {0.5, 0.5};
                  },
                  {line("Well 1 at time 0 injects WAT with a composition that holds none of it: a "
                        "water injector's composition holds water (component 3), which forms its "
                        "water or steam")}},
        WellFault{"PhaseChangedUnderItsComposition",
                  [](Json& d) {
                    add_change(d,
                               {{"well", 1}, {"time", 10.0}, {"injf", "OIL"}, {"wsop", "QOSC"}});
                  },
                  {line("Well 1 at time 10 injects OIL with a composition that holds none of it: "
                        "an oil injector's composition holds a hydrocarbon (components 1 to 2); "
                        "water alone forms no oil")}},
        WellFault{"ProducerTurnedInjectorWithoutComposition",
                  [](Json& d) {
                    add_change(d, {{"well", 2},
                                   {"time", 10.0},
                                   {"type", "INJECTOR"},
                                   {"injf", "GAS"},
                                   {"wsop", "QGSC"},
                                   {"vlsp", 1.0}});
                  },
                  {line("Well 2 at time 10 injects GAS with a composition that holds none of it: a "
                        "gas injector's composition holds a hydrocarbon (components 1 to 2); "
                        "water alone forms no gas")}},
        WellFault{"CompositionOfZeros",
                  [](Json& d) { schedule_entry(d, 1)["vifc"] = {0.0}; },
                  {line("Well 1 vifc at time 0 gives no component a fraction above 0: an "
                        "injector injects a composition")}},
        WellFault{"TwoFaultsBothReported",
                  [](Json& d) {
                    schedule_entry(d, 1)["radw"] = -1.0;
                    schedule_entry(d, 2)["sche"] = "XYZ";
                  },
                  {line("Well 1 radw at time 0 is -1: the wellbore radius must be positive"),
                   line("Well 2 sche at time 0 is \"XYZ\": expected one of CON, INT")}}),
    [](const ::testing::TestParamInfo<WellFault>& info) { return std::string(info.param.name); });

// One bad value at a time in the two-well case: each is refused naming its
// key (or its well, entry and time) and the value.
TEST(JsonWellcons, OutOfRangeValuesAreRefusedNamingTheKey) {
  using section_harness::BadValue;
  const std::vector<BadValue> table = {
      // A bottom-hole pressure lies between 1 atm and 690 bar (101.325 and
      // 69000 kPa in SI), the pressures a rate well is held at.
      {"wellcons.schedule.1.vlsp", -20000.0,
       "wellcons.schedule(2).vlsp is -20000: " + bhfp_rule},
      {"wellcons.schedule.1.vlsp", 100.0, "wellcons.schedule(2).vlsp is 100: " + bhfp_rule},
      {"wellcons.schedule.1.vlsp", 69001.0, "wellcons.schedule(2).vlsp is 69001: " + bhfp_rule},
      {"wellcons.schedule.0.wsop", "BHFP", "wellcons.schedule(1).vlsp is 100: " + bhfp_rule},
      {"wellcons.schedule.0.vlsp", -100.0,
       "wellcons.schedule(1).vlsp is -100: must not be negative"},
      {"wellcons.schedule.0.perf.0.k", 1000,
       "Well 1 perforation (1, 1, 1000) at time 0 is outside the 3 x 3 x 2 grid "
       "(wellcons.schedule(1).perf(1).k)"},
      {"wellcons.schedule.0.perf.0.k", 0,
       "Well 1 perforation (1, 1, 0) at time 0 is outside the 3 x 3 x 2 grid "
       "(wellcons.schedule(1).perf(1).k)"},
      {"wellcons.schedule.0.perf.0.k", -1,
       "Well 1 perforation (1, 1, -1) at time 0 is outside the 3 x 3 x 2 grid "
       "(wellcons.schedule(1).perf(1).k)"},
      {"wellcons.schedule.0.perf.0.k", 3,
       "Well 1 perforation (1, 1, 3) at time 0 is outside the 3 x 3 x 2 grid "
       "(wellcons.schedule(1).perf(1).k)"},
      {"wellcons.schedule.1.perf.0.i", 4,
       "Well 2 perforation (4, 3, 1) at time 0 is outside the 3 x 3 x 2 grid "
       "(wellcons.schedule(2).perf(1).i)"},
      {"wellcons.schedule.0.skin", "x",
       "wellcons.schedule(1).skin holds the text \"x\" where a number is expected"},
      {"wellcons.timeimp", nullptr, "Print times were not found (wellcons.timeimp)"},
      {"wellcons.schedule.0.wsop", "QOSC",
       "Well 1 at time 0 injects WAT in mode \"QOSC\", a rate of a phase it does not inject: a "
       "water injector's rate mode counts its water: QWSC, QWRC, QLSC, QLRC, QTSC, QTRC (or "
       "\"BHFP\", \"SHUT\") (wellcons.schedule(1).wsop)"},
      {"wellcons.schedule.1.perf.0", perf(1, 1, 2),
       "Wells 1 and 2 are both perforated in block (1, 1, 2) from time 0 "
       "(wellcons.schedule(1).perf, wellcons.schedule(2).perf)"},
      {"wellcons.schedule.1",
       well_entry(2, "PRODUCER", "OIL", "BHFP", 5000.0, {perf(3, 3, 1), perf(3, 3, 1)}),
       "Well 2 lists block (3, 3, 1) twice at time 0 (wellcons.schedule(2).perf(2))"},
  };
  section_harness::expect_faults(json_wellcons, two_wells(), table, [] { set_up_case(); });
}

// The bounds of a "BHFP" target as the documents give them, in each unit
// system: each bound is accepted, the next number outside it is refused,
// and the refusal prints the value and the bounds so that it reads outside.
TEST(JsonWellcons, PressureTargetBoundsAreTheDocumentedFigures) {
  const struct {
    const char* units;
    double value;         // work pressure unit
    const char* refused;  // the value as the refusal prints it; null: accepted
    const char* bounds;
  } cases[] = {
      {"FIELD", 14.696, nullptr, ""},
      {"FIELD", 10007.6, nullptr, ""},
      {"FIELD", std::nextafter(14.696, 0.0), "14.695999999999998", "14.696 and 10007.6 psia"},
      {"FIELD", std::nextafter(10007.6, 1e300), "10007.600000000002", "14.696 and 10007.6 psia"},
      {"SI", 101.325, nullptr, ""},
      {"SI", 69000.0, nullptr, ""},
      {"SI", std::nextafter(101.325, 0.0), "101.32499999999999", "101.325 and 69000 kPa"},
      {"SI", std::nextafter(69000.0, 1e300), "69000.00000000001", "101.325 and 69000 kPa"},
      {"LAB", 1.0, nullptr, ""},
      {"LAB", 680.977, nullptr, ""},
      {"LAB", std::nextafter(1.0, 0.0), "0.9999999999999999", "1 and 680.977 atm"},
      {"LAB", 681.0, "681", "1 and 680.977 atm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.units) + " " + testing::PrintToString(c.value));
    set_up_case({.workunits = c.units});
    Json doc = two_wells();
    schedule_entry(doc, 2)["vlsp"] = c.value;
    const Outcome outcome = read_section(doc);
    if (c.refused == nullptr) {
      EXPECT_EQ(outcome.err, 0) << testing::PrintToString(outcome.lines);
      continue;
    }
    EXPECT_EQ(outcome.lines,
              Lines{line(std::string("wellcons.schedule(2).vlsp is ") + c.refused +
                         ": a \"BHFP\" bottom-hole pressure must lie between 1 atm and 690 bar (" +
                         c.bounds + "), the pressures a well can be held at")});
  }
}

// A refused perforation block is kept nowhere: not in the schedule, not in the
// well geometry of the VTK writer, which a refused case never sets up.
TEST(JsonWellcons, RefusedBlockIsNotLaidOut) {
  set_up_case();
  Json doc = two_wells();
  schedule_entry(doc, 1)["perf"][0]["k"] = 1000;
  const Outcome outcome = read_section(doc);
  EXPECT_EQ(outcome.err, 1);
  ASSERT_EQ(sha_variables.vnbpw.size(), 2);
  EXPECT_EQ(sha_variables.vnbpw(1), 0);
  for (const int k : sha_variables.vkw) EXPECT_LE(k, sha_variables.nz + 1);
  EXPECT_FALSE(vtk_writer_state.well_geometry.wells.allocated());
}

}  // namespace
}  // namespace fimres
