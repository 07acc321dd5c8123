// The restart file: its frame (time, layout tag, model blocks, well record,
// step record, end line), read back through the driver's restart reader
// with the tag checked against the case, every value to the same double; a
// file read back and written again is the same file, byte for byte; files
// of older layouts; and damaged files (a value that is not a finite real,
// a whole number past its type, a missing line, a file cut short, a
// restart time outside the schedule, a step record that does not fit the
// case), each refused naming the file and its line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../compositional/pr_fluid.hpp"
#include "../restart_edits.hpp"
#include "addons/foam_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "driver/output_dispatch.hpp"
#include "driver/restart_reading.hpp"
#include "output/output_files.hpp"
#include "output/print_data.hpp"
#include "output_fixture.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;
using namespace output_fixture;
using restart_edits::put_item;
using restart_edits::put_value;
using Spc = spc_variables_t;
using Foam = foam_variables_t;

// A state whose values need all 17 digits of the record.
void awkward_state() {
  auto& cmp = cmp_variables;
  for (int c = 1; c <= sha_variables.nf; ++c) {
    cmp.press_phase_k(1, c) = 200.0 + c / 3.0;
    for (int i = 1; i <= 3; ++i) cmp.mol_i_k(i, c) = 1000.0 * i / 7.0 + c * 1e-9;
    cmp.temperature_k(c) = 300.0 + std::sqrt(static_cast<double>(c));
  }
  sha_variables.time = 86400.0 * 10.0 / 3.0;
}

// Every value reads back to the same double.
void expect_same(double read, double written) {
  EXPECT_EQ(read, written);
}

const std::string fixture_tag =
    " fimres-restart flowmodel=CMP eosmodel=PENGROBINSON nb=5 ncomp=3 thermal=0 heatloss=0 "
    "addons=0 species=0 phases=3 layout=5 wells=2 speciesnames= addonnames= dt=0.5";

TEST(RestartOutput, CompositionalFileFrame) {
  WorkDir dir;
  set_up();
  awkward_state();
  sha_variables.it = 12;
  print_restart();
  const auto lines = read_lines("Data/Results/Restart.rst");
  // time, tag, nnoc + 3 state records and the heads, one well-record line
  // per well, the step line, one line per current well, end line
  ASSERT_EQ(lines.size(), 2u + 6u + 2u + 1u + 2u + 1u);
  EXPECT_EQ(lines[0], "   288000.00000000000     ");
  EXPECT_EQ(lines[1], fixture_tag);
  for (std::size_t n = 2; n < 8; ++n) EXPECT_EQ(lines[n].size(), 5u * 25u);
  // 17 significant digits in the 25 columns of a value (block 2 is cell 28).
  EXPECT_EQ(lines[2].substr(25, 25), "  2.0933333333333334E+002");
  // bhfp, bhft, 4 x 3 phase values, 2 x 3 component values, 2 x 9 per phase
  // and component, 3 x 3 phase properties
  for (std::size_t n = 8; n < 10; ++n) EXPECT_EQ(lines[n].size(), 47u * 25u);
  EXPECT_EQ(lines[10], " step dt=43200 it=12 wells=2");
  EXPECT_EQ(lines[11],
            " well=1 type=PRODUCER mode=BHFP target=1.0132499933242798 end=1.0132499933242798 "
            "pwf=1.0132499933242798 twf=350.14285714285717");
  EXPECT_EQ(lines[12],
            " well=2 type=INJECTOR mode=QGSC target=3.3333333333333335 end=6.666666666666667 "
            "pwf=250.33333333333334 twf=300");
  EXPECT_EQ(lines[13], " fimres-restart end");
  EXPECT_FALSE(fs::exists("Data/Results/Restart.rst.part"));
  EXPECT_EQ(sha_variables.un, 1003);
  EXPECT_EQ(sha_variables.numimp, 0);
}

TEST(RestartOutput, WrittenFileIsReadBackWithItsTagChecked) {
  WorkDir dir;
  set_up();
  awkward_state();
  print_restart();
  const auto written = cmp_variables;
  const double written_time = sha_variables.time;
  // What the resumed run would hold before reading: nothing of the wells.
  for (auto* a : {&cmp_variables.ph_sc_well_ac, &cmp_variables.cm_well_ac, &cmp_variables.api})
    a->fill(0.0);
  cmp_variables.bhfp.fill(0.0);
  cmp_variables.stream_comp.fill(0.0);

  fs::create_directories("Data/Input");
  fs::copy_file("Data/Results/Restart.rst", "Data/Input/Restart.rst");
  sha_variables.restart = "YES";
  sha_variables.time = 0.0;
  // The tag agrees with the case: no stop, the compositional sizing.
  EXPECT_EQ(restart_sizing(), BlackOilSizing::pseudo_compositional);

  // The compositional record read with the driver's reader.
  Array<double, 1> pressure(60), temperature(60), heads(60);
  std::vector<Array<double, 1>> moles(3, Array<double, 1>(60));
  models().cmp.restart_data = [&](RestartUnit& unit) {
    read_restart(unit, pressure);
    for (auto& m : moles) read_restart(unit, m);
    read_restart(unit, temperature);
    read_restart(unit, heads);
  };
  restart_data();
  models() = ModelSteps{};

  expect_same(sha_variables.time, written_time);
  for (int b = 1; b <= sha_variables.nb; ++b) {
    const int c = sha_variables.idv(b);
    expect_same(pressure(c), written.press_phase_k(1, c));
    for (int i = 1; i <= 3; ++i) expect_same(moles[i - 1](c), written.mol_i_k(i, c));
    expect_same(temperature(c), written.temperature_k(c));
  }
  // The well record and the step length come back.
  for (int w = 1; w <= 2; ++w) {
    expect_same(cmp_variables.bhfp(w), written.bhfp(w));
    for (int p = 1; p <= 3; ++p) {
      expect_same(cmp_variables.ph_sc_well_ac(w, p), written.ph_sc_well_ac(w, p));
      expect_same(cmp_variables.cm_well_ac(w, p), written.cm_well_ac(w, p));
      expect_same(cmp_variables.api(w, p), written.api(w, p));
      for (int i = 1; i <= 3; ++i)
        expect_same(cmp_variables.stream_comp(w, i, p), written.stream_comp(w, i, p));
    }
  }
  // So do the step record's step length, step counter and current wells.
  EXPECT_EQ(restart_continuation.dt, 0.5 * timeconv);
  EXPECT_TRUE(restart_continuation.wells);
  ASSERT_EQ(restart_continuation.current_wells.size(), 2u);
  const CarriedWell& producer = restart_continuation.current_wells[0];
  EXPECT_EQ(producer.number, 1);
  EXPECT_EQ(producer.type, "PRODUCER");
  EXPECT_EQ(producer.mode, "BHFP");
  EXPECT_EQ(producer.pwf, written.pwfk(1));
  EXPECT_EQ(producer.twf, written.twfk(1));
  EXPECT_EQ(restart_continuation.current_wells[1].end, sha_variables.vsop2(2));
  restart_continuation = {};
}

// Copies the written file to Data/Input with `edit` applied to its lines and
// reads it as a resumed run would; returns the console output.
std::string resume_from(const std::function<void(std::vector<std::string>&)>& edit) {
  auto lines = read_lines("Data/Results/Restart.rst");
  edit(lines);
  fs::create_directories("Data/Input");
  std::ofstream out("Data/Input/Restart.rst");
  for (const auto& line : lines) out << line << '\n';
  out.close();
  sha_variables.restart = "YES";
  // The model blocks are read past: the compositional one (5 records, and
  // from layout 5 on the heads), and where the chemical models are on, the
  // foam texture and velocity and one record per species and phase.
  auto skip = [](int records) {
    return [records](RestartUnit& unit) {
      Array<double, 1> record(60);
      for (int r = 0; r < records; ++r) read_restart(unit, record);
    };
  };
  models().cmp.restart_data = [skip](RestartUnit& unit) { skip(unit.layout >= 5 ? 6 : 5)(unit); };
  models().com.restart_data = skip(2);
  models().spc.restart_data = skip(numerical_control.n_spc * cmp_variables.n_phases);
  testing::internal::CaptureStdout();
  try {
    restart_sizing();
    restart_data();
    continue_well_modes();  // as the first interval start does
  } catch (...) {
    testing::internal::GetCapturedStdout();
    models() = ModelSteps{};
    throw;
  }
  models() = ModelSteps{};
  return testing::internal::GetCapturedStdout();
}

TEST(RestartOutput, FileWithoutTheWellRecordResumesWithCumulativesFromZero) {
  for (const bool blank_tag : {false, true}) {
    WorkDir dir;
    set_up();
    awkward_state();
    print_restart();
    cmp_variables.cm_well_ac.fill(0.0);
    // An older file: no dt= on the tag line (or a blank one), no well
    // record, a closing blank line.
    const std::string console = resume_from([&](std::vector<std::string>& lines) {
      lines[1] = blank_tag ? " " : lines[1].substr(0, lines[1].find(" layout="));
      lines.erase(lines.begin() + 7, lines.end());
      lines.push_back(" ");
    });
    EXPECT_NE(console.find("no well record: well cumulatives start at zero"), std::string::npos)
        << console;
    EXPECT_EQ(cmp_variables.cm_well_ac(1, 1), 0.0);
    EXPECT_EQ(restart_continuation.dt, 0.0);
    reset_state();
  }
}

// One species and the foam on, each per-well value its own number.
void chemical_state() {
  spc_variables.active_spc = 1;
  numerical_control.n_spc = 1;
  com_variables.active_com = 1;
  com_variables.active_foam = 1;
  auto& spc = spc_variables;
  spc.x_spc_name = texts({"FOAMER"}, 14);
  spc.x_spc_k.allocate(1, 3, 60, 1);
  spc.qsc_spc_well.allocate(1, 3, 2);
  spc.qacu_spc_well.allocate(1, 3, 2);
  auto& foam = foam_variables;
  foam.ftextk.allocate(60);
  foam.velfk.allocate(60);
  foam.qfg.allocate(2);
  foam.qfgac.allocate(2);
  for (int w = 1; w <= 2; ++w) {
    for (int p = 1; p <= 3; ++p) {
      spc.qsc_spc_well(1, p, w) = 1e-7 * w + 1e-8 * p / 3.0;  // m3/s
      spc.qacu_spc_well(1, p, w) = 0.5 * w + p / 7.0;         // m3
    }
    foam.qfg(w) = 1e3 * w / 3.0;
    foam.qfgac(w) = 1e9 * w / 7.0;
  }
}

// The species and foam well values come after the compositional ones on each
// well's line and go on in a resumed run; a file whose well record holds the
// compositional values alone (written before the others joined it) resumes
// with the species and foam cumulatives at zero and says so.
TEST(RestartOutput, SpeciesAndFoamWellValuesGoOnOrStartAtZeroFromAnOlderRecord) {
  for (const bool older : {false, true}) {
    WorkDir dir;
    set_up();
    awkward_state();
    chemical_state();
    print_restart();
    const auto lines = read_lines("Data/Results/Restart.rst");
    // time, tag, 6 compositional (the state and the heads), 2 foam (texture,
    // velocity) and 3 species records, 2 wells, the step record (3 lines),
    // end line
    ASSERT_EQ(lines.size(), 2u + 6u + 2u + 3u + 2u + 3u + 1u) << older;
    // 47 compositional values, 2 x 3 species values, 2 foam values
    for (std::size_t n = 13; n < 15; ++n) EXPECT_EQ(lines[n].size(), 55u * 25u);
    const auto spc_written = spc_variables;
    const auto foam_written = foam_variables;
    for (auto* a : {&spc_variables.qsc_spc_well, &spc_variables.qacu_spc_well}) a->fill(0.0);
    for (auto* a : {&foam_variables.qfg, &foam_variables.qfgac}) a->fill(0.0);
    cmp_variables.cm_well_ac.fill(0.0);

    const std::string console = resume_from([&](std::vector<std::string>& edit) {
      if (older) {
        for (std::size_t n = 13; n < 15; ++n) edit[n].resize(47 * 25);
      }
    });
    const bool said =
        console.find("no species or foam cumulatives: they start at zero") != std::string::npos;
    EXPECT_EQ(said, older) << console;
    for (int w = 1; w <= 2; ++w) {
      expect_same(cmp_variables.cm_well_ac(w, 1), 5e5 * w + 1.0 / 3.0);
      for (int p = 1; p <= 3; ++p) {
        for (auto a : {&Spc::qsc_spc_well, &Spc::qacu_spc_well}) {
          const double read = (spc_variables.*a)(1, p, w);
          if (older) {
            EXPECT_EQ(read, 0.0);
          } else {
            expect_same(read, (spc_written.*a)(1, p, w));
          }
        }
      }
      for (auto a : {&Foam::qfg, &Foam::qfgac}) {
        if (older) {
          EXPECT_EQ((foam_variables.*a)(w), 0.0);
        } else {
          expect_same((foam_variables.*a)(w), (foam_written.*a)(w));
        }
      }
    }
    reset_state();
  }
}

struct RefusedRestart {
  const char* name;
  std::function<void(std::vector<std::string>&)> edit;
  std::vector<std::string> message;  // parts of the stop message
};

class RefusedRestarts : public testing::TestWithParam<RefusedRestart> {};

TEST_P(RefusedRestarts, NameTheFileTheLineAndTheValue) {
  WorkDir dir;
  set_up();
  awkward_state();
  print_restart();
  try {
    resume_from(GetParam().edit);
    FAIL() << "no stop";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.code(), exit_case_error);
    const std::string text = stop.what();
    EXPECT_NE(text.find("Data/Input/Restart.rst"), std::string::npos) << text;
    for (const auto& part : GetParam().message) {
      EXPECT_NE(text.find(part), std::string::npos) << text;
    }
  }
  reset_state();
}

// The fixture's file: line 1 the time, 2 the tag, 3 to 7 the compositional
// block (5 values each), 8 and 9 the well record (47 values each), 10 the
// step line, 11 and 12 the wells' step lines, 13 the end line.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedRestarts,
    testing::Values(
        // The time line.
        RefusedRestart{"negative_time",
                       [](auto& lines) { lines[0] = "  -86400.000000000000     "; },
                       {"line 1", "-86400", "negative"}},
        RefusedRestart{"time_not_a_number",
                       [](auto& lines) { lines[0] = " NaN"; },
                       {"line 1", "\"NaN\"", "finite real in decimal form"}},
        RefusedRestart{"time_past_a_double",
                       [](auto& lines) { lines[0] = " 1.0E+400"; },
                       {"line 1", "\"1.0E+400\"", "finite real"}},
        // The fixture's last report time is day 20.
        RefusedRestart{"time_at_the_last_report",
                       [](auto& lines) { lines[0] = "   1728000.0000000000     "; },
                       {"line 1", "1728000", "at or after the last report time"}},
        RefusedRestart{"time_after_the_last_report",
                       [](auto& lines) { lines[0] = "   1.0E+09 "; },
                       {"line 1", "1000000000", "at or after the last report time"}},
        // The layout line.
        RefusedRestart{"tag_count_past_2_31",
                       [](auto& lines) { put_item(lines[1], "nb", "2147483653"); },
                       {"line 2", "nb=2147483653", "whole number from 0 to 2147483647"}},
        RefusedRestart{"tag_count_past_2_32",  // 2^32 + 5 would wrap to the case's 5
                       [](auto& lines) { put_item(lines[1], "nb", "4294967301"); },
                       {"line 2", "nb=4294967301", "whole number"}},
        RefusedRestart{"tag_layout_past_every_type",
                       [](auto& lines) { put_item(lines[1], "layout", "99999999999999999999"); },
                       {"line 2", "layout=99999999999999999999", "not one this build reads"}},
        RefusedRestart{"tag_step_not_a_number",
                       [](auto& lines) { put_item(lines[1], "dt", "nan"); },
                       {"line 2", "dt=nan", "finite real"}},
        RefusedRestart{"tag_step_hexadecimal",
                       [](auto& lines) { put_item(lines[1], "dt", "0x1p-1"); },
                       {"line 2", "dt=0x1p-1"}},
        RefusedRestart{"tag_step_past_a_double",
                       [](auto& lines) { put_item(lines[1], "dt", "1e999"); },
                       {"line 2", "dt=1e999"}},
        RefusedRestart{"tag_item_missing",
                       [](auto& lines) { lines[1].erase(lines[1].find(" wells=2"), 8); },
                       {"line 2", "\"wells=\" is missing"}},
        RefusedRestart{"tag_other_well_count",
                       [](auto& lines) { put_item(lines[1], "wells", "3"); },
                       {"line 2", "wells=3", "wells=2"}},
        RefusedRestart{"tag_item_twice",
                       [](auto& lines) { lines[1] += " nb=5"; },
                       {"line 2", "\"nb\" is given twice"}},
        // A block record.
        RefusedRestart{"block_value_not_a_number",
                       [](auto& lines) { put_value(lines[2], 2, "NaN"); },
                       {"line 3", "value 2 (columns 26 to 50)", "\"NaN\"", "finite real"}},
        RefusedRestart{"block_value_past_a_double",
                       [](auto& lines) { put_value(lines[2], 2, "1.0000000000000000E+400"); },
                       {"line 3", "value 2", "E+400"}},
        RefusedRestart{"block_value_hexadecimal",
                       [](auto& lines) { put_value(lines[2], 2, "0x1.9p+7"); },
                       {"line 3", "value 2", "0x1.9p+7"}},
        RefusedRestart{"block_values_in_24_columns",
                       [](auto& lines) {
                         lines[2].clear();
                         for (int v = 0; v < 5; ++v) lines[2] += "  3.000000000000000E+002";
                       },
                       {"line 3", "value 3", "does not start with a blank", "25 columns"}},
        RefusedRestart{"block_line_missing",  // the well record's line follows the block
                       [](auto& lines) { lines.erase(lines.begin() + 3); },
                       {"line 8", "more than a block record of 5 values"}},
        RefusedRestart{"block_line_short",
                       [](auto& lines) { lines[4].resize(3 * 25); },
                       {"line 5", "ends after 3 values"}},
        // The well record.
        RefusedRestart{"well_value_not_a_number",
                       [](auto& lines) { put_value(lines[9], 4, "NaN"); },
                       {"line 10", "the well record of well 2", "value 4", "\"NaN\""}},
        RefusedRestart{"well_value_past_a_double",
                       [](auto& lines) { put_value(lines[9], 4, "1E+400"); },
                       {"line 10", "the well record of well 2", "1E+400"}},
        RefusedRestart{"well_value_hexadecimal",
                       [](auto& lines) { put_value(lines[9], 4, "0x1p+3"); },
                       {"line 10", "the well record of well 2", "0x1p+3"}},
        RefusedRestart{
            "well_record_of_one_well",
            [](auto& lines) { lines.erase(lines.begin() + 9); },
            {"line 10", "the well record of well 2", "ends after 1 line(s)", "has 2 wells"}},
        RefusedRestart{"short_well_record",
                       [](auto& lines) { lines[8].resize(40 * 25); },
                       {"line 9", "holds 40 values instead of 47"}},
        // The step record.
        RefusedRestart{"no_step_record",
                       [](auto& lines) { lines.erase(lines.begin() + 10, lines.begin() + 13); },
                       {"the step record", "line 11"}},
        RefusedRestart{"step_record_without_its_step_length",
                       [](auto& lines) { lines[10] = " step it=12 wells=2"; },
                       {"line 11", "dt="}},
        RefusedRestart{"step_length_zero",
                       [](auto& lines) { put_item(lines[10], "dt", "0"); },
                       {"line 11", "dt=0", "within the case's limits, from dtmin = 86.4 s"}},
        RefusedRestart{"step_length_infinite",
                       [](auto& lines) { put_item(lines[10], "dt", "inf"); },
                       {"line 11", "dt=inf", "finite real"}},
        RefusedRestart{"step_length_not_a_number",
                       [](auto& lines) { put_item(lines[10], "dt", "nan"); },
                       {"line 11", "dt=nan", "finite real"}},
        RefusedRestart{"step_length_past_a_double",
                       [](auto& lines) { put_item(lines[10], "dt", "1e999"); },
                       {"line 11", "dt=1e999"}},
        RefusedRestart{"step_length_hexadecimal",
                       [](auto& lines) { put_item(lines[10], "dt", "0x1.5p+15"); },
                       {"line 11", "dt=0x1.5p+15"}},
        RefusedRestart{"step_counter_past_2_31",
                       [](auto& lines) { put_item(lines[10], "it", "2147483648"); },
                       {"line 11", "it=2147483648", "whole number from 0 to 1073741823"}},
        RefusedRestart{"step_counter_past_2_32",  // 2^32 + 12 would wrap to 12
                       [](auto& lines) { put_item(lines[10], "it", "4294967308"); },
                       {"line 11", "it=4294967308"}},
        RefusedRestart{"current_well_the_case_does_not_have",
                       [](auto& lines) { put_item(lines[12], "well", "3"); },
                       {"line 13", "well=3", "from 1 to 2"}},
        RefusedRestart{"current_well_number_past_2_32",  // 2^32 + 2 would wrap to 2
                       [](auto& lines) { put_item(lines[12], "well", "4294967298"); },
                       {"line 13", "well=4294967298"}},
        RefusedRestart{"current_well_twice",
                       [](auto& lines) { put_item(lines[12], "well", "1"); },
                       {"line 13", "well 1", "line 12"}},
        RefusedRestart{"current_well_unknown_not_a_number",
                       [](auto& lines) { put_item(lines[11], "pwf", "NaN"); },
                       {"line 12", "pwf=NaN", "finite real"}},
        RefusedRestart{"current_well_target_hexadecimal",
                       [](auto& lines) { put_item(lines[12], "target", "0x1p+1"); },
                       {"line 13", "target=0x1p+1"}},
        RefusedRestart{
            "current_well_of_another_type",
            [](auto& lines) { lines[12].replace(lines[12].find("INJECTOR"), 8, "OBSERVER"); },
            {"line 13", "OBSERVER"}},
        RefusedRestart{"current_well_in_a_mode_it_cannot_have_switched_to",
                       [](auto& lines) { lines[12].replace(lines[12].find("QGSC"), 4, "QWSC"); },
                       {"line 13", "well 2", "QWSC", "QGSC"}},
        RefusedRestart{"current_well_line_missing",
                       [](auto& lines) { lines.erase(lines.begin() + 12); },
                       {"line 13", "current well 2 of 2"}},
        RefusedRestart{"current_well_line_missing_and_counted_out",
                       [](auto& lines) {
                         lines.erase(lines.begin() + 12);
                         put_item(lines[10], "wells", "1");
                       },
                       {"line 11", "no line for well 2", "wells 1, 2"}},
        RefusedRestart{"item_that_is_not_name_value",
                       [](auto& lines) { lines[11] += " 42"; },
                       {"line 12", "\"42\""}},
        // The file's end.
        RefusedRestart{"cut_inside_its_last_number",  // twf=300 becomes twf=3
                       [](auto& lines) {
                         lines.pop_back();
                         lines.back().resize(lines.back().size() - 2);
                       },
                       {"ends after line 13", "cut short"}},
        RefusedRestart{"cut_at_a_line_end",
                       [](auto& lines) { lines.pop_back(); },
                       {"ends after line 13", "cut short"}},
        RefusedRestart{"cut_within_the_blocks",
                       [](auto& lines) { lines.resize(5); },
                       {"ends after line 5", "cut short"}},
        RefusedRestart{"end_line_damaged",
                       [](auto& lines) { lines.back() = " fimres-restart en"; },
                       {"line 14", "the end line"}},
        RefusedRestart{"text_after_the_end_line",
                       [](auto& lines) { lines.push_back(" 42"); },
                       {"line 15", "follows the end line"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file written before the end line and the tag's names (layout 3: the
// step line without its count of well lines, a closing blank line) reads
// as before; cut short, it lacks the blank line and is refused.
TEST(RestartOutput, LayoutThreeFilesKeepReadingAndAreRefusedCutShort) {
  auto layout_three = [](std::vector<std::string>& lines) {
    auto& tag = lines[1];
    put_item(tag, "layout", "3");
    for (const char* item : {" wells=2", " speciesnames=", " addonnames="}) {
      tag.erase(tag.find(item), std::string(item).size());
    }
    lines[10].erase(lines[10].find(" wells=2"));
    lines.back() = " ";
    lines.erase(lines.begin() + 7);  // the compositional heads came with layout 5
  };
  WorkDir dir;
  set_up();
  awkward_state();
  sha_variables.it = 12;
  print_restart();
  const auto pwf = cmp_variables.pwfk;
  resume_from(layout_three);
  EXPECT_EQ(sha_variables.it, 12);
  EXPECT_EQ(restart_continuation.dt, 0.5 * timeconv);
  ASSERT_EQ(restart_continuation.current_wells.size(), 2u);
  EXPECT_EQ(restart_continuation.current_wells[1].pwf, pwf(2));
  restart_continuation = {};
  try {
    resume_from([&](std::vector<std::string>& lines) {
      layout_three(lines);
      lines.pop_back();
    });
    FAIL() << "no stop";
  } catch (const RunStopped& stop) {
    EXPECT_NE(std::string(stop.what()).find("without the closing blank line"), std::string::npos)
        << stop.what();
  }
  reset_state();
}

TEST(RestartOutput, TagThatDoesNotFitTheCaseStopsTheResumedRun) {
  WorkDir dir;
  set_up();
  print_restart();
  fs::create_directories("Data/Input");
  fs::copy_file("Data/Results/Restart.rst", "Data/Input/Restart.rst");
  sha_variables.restart = "YES";
  cmp_variables.n_phases = 4;
  try {
    restart_sizing();
    FAIL() << "no stop";
  } catch (const RunStopped& stop) {
    EXPECT_NE(std::string(stop.what()).find("phases=3"), std::string::npos) << stop.what();
  }
}

struct TagCase {
  const char* name;
  std::function<void()> change;
  std::string tag;
};

class RestartTags : public testing::TestWithParam<TagCase> {};

TEST_P(RestartTags, DescribeTheWritingRun) {
  set_up();
  GetParam().change();
  EXPECT_EQ(restart_layout_tag(), GetParam().tag);
  const RestartTag parsed = parse_restart_tag(restart_layout_tag());
  EXPECT_TRUE(parsed.tagged);
  EXPECT_EQ(parsed.nb, sha_variables.nb);
  reset_state();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RestartTags,
    testing::Values(
        TagCase{"compositional", [] {}, fixture_tag},
        TagCase{"pseudo_compositional", [] { cmp_variables.eosmodel = fixed_text("PCMP", 20); },
                " fimres-restart flowmodel=CMP eosmodel=PCMP nb=5 ncomp=3 thermal=0 heatloss=0 "
                "addons=0 species=0 phases=3 layout=5 wells=2 speciesnames= addonnames= dt=0.5"},
        TagCase{"black_oil",
                [] {
                  sha_variables.flowmodel = "BOM";
                  cmp_variables.nnoc = 0;
                },
                " fimres-restart flowmodel=BOM eosmodel=NONE nb=5 ncomp=3 thermal=0 heatloss=0 "
                "addons=0 species=0 phases=3 layout=5 wells=2 speciesnames= addonnames= dt=0.5"},
        TagCase{"thermal_heat_loss_addons_species",
                [] {
                  htm_variables.active_thermal = 1;
                  htm_variables.heat_losses = 1;
                  com_variables.active_com = 1;
                  com_variables.active_sur = 1;
                  com_variables.active_foam = 1;
                  spc_variables.active_spc = 1;
                  numerical_control.n_spc = 2;
                  // A name of the case's own, with a blank and a comma.
                  spc_variables.x_spc_name = texts({"POLYMER", "TRACER 2,b"}, 14);
                },
                " fimres-restart flowmodel=CMP eosmodel=PENGROBINSON nb=5 ncomp=3 thermal=1 "
                "heatloss=1 addons=1 species=2 phases=3 layout=5 wells=2 "
                "speciesnames=POLYMER,TRACER%202%2Cb addonnames=SURFACTANT,FOAM dt=0.5"},
        TagCase{"heat_loss_without_thermal", [] { htm_variables.heat_losses = 1; }, fixture_tag}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RestartOutput, OtherFlowModelWritesOnlyTheFrame) {
  WorkDir dir;
  set_up();
  sha_variables.flowmodel = "XYZ";
  print_restart();
  const auto lines = read_lines("Data/Results/Restart.rst");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], " fimres-restart end");
}

// A run killed between writing a replaced file and renaming it leaves
// "<name>.part"; the next run removes those of the names it replaces, and
// nothing else.
TEST(RestartOutput, StalePartFilesOfReplacedNamesAreRemoved) {
  WorkDir dir;
  const std::vector<std::string> stale = {"Restart.rst.part", "wells.json.part",
                                          "outputBase.json.part"};
  const std::vector<std::string> kept = {"Restart.rst", "notes.txt.part", "Well_1.txt"};
  for (const auto& name : stale) std::ofstream("Data/Results/" + name) << "half";
  for (const auto& name : kept) std::ofstream("Data/Results/" + name) << "kept";
  remove_stale_parts();
  for (const auto& name : stale) EXPECT_FALSE(fs::exists("Data/Results/" + name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists("Data/Results/" + name)) << name;
}

// What the compositional reader fills besides level k: level n, and the
// equation-of-state data of the fluid, for which methane and propane stand
// in for the fixture's two hydrocarbons.
void fluid_for_the_reader() {
  auto& cmp = cmp_variables;
  cmp.press_phase_n.allocate(3, 60);
  cmp.mol_i_n.allocate(3, 60);
  cmp.temperature_n.allocate(60);
  pr_fluid::put_fluid({pr_fluid::methane, pr_fluid::propane});
}

// The black-oil equations' state and well values, each its own number.
void black_oil_state() {
  sha_variables.flowmodel = "BOM";
  auto& bom = bom_variables;
  for (auto* a : {&bom.pok, &bom.sgk, &bom.swk, &bom.qok, &bom.qgk, &bom.qwk, &bom.hwk, &bom.pon,
                  &bom.sgn, &bom.swn}) {
    a->allocate(60);
  }
  for (int c = 1; c <= 60; ++c) {
    bom.pok(c) = 200.0 + c / 3.0;
    bom.sgk(c) = -1.0 / (7.0 + c);  // undersaturated oil
    bom.swk(c) = 0.2 + c / 1e3 / 3.0;
  }
  const int perforated = cell(2, 2, 2);
  bom.qok(perforated) = -1.0 / 3.0e3;  // m3/s
  bom.qgk(perforated) = -2.0 / 7.0;
  bom.qwk(perforated) = -1e-9 / 3.0;
  bom.hwk(perforated) = 0.1 / 3.0;  // bar
  for (auto* a : {&bom.qosc, &bom.qgsc, &bom.qwsc, &bom.qoac, &bom.qgac, &bom.qwac}) {
    a->allocate(2);
    for (int w = 1; w <= 2; ++w) (*a)(w) = w / 3.0 + a->size() / 7.0;
  }
}

struct RoundTrip {
  const char* name;
  std::function<void()> configure;
};

class RestartRoundTrips : public testing::TestWithParam<RoundTrip> {};

// What a resumed run reads it writes again unchanged: every value, the step
// record's step length and counter, and the wells of the interval as the
// writer left them, although the interval starts them as scheduled (the
// producer held at its bottom-hole pressure limit, scheduled at a rate).
TEST_P(RestartRoundTrips, FileReadBackAndWrittenAgainIsTheSameByteForByte) {
  WorkDir dir;
  set_up();
  fluid_for_the_reader();
  awkward_state();
  sha_variables.it = 7;
  GetParam().configure();
  print_restart();
  const std::string written = read_file("Data/Results/Restart.rst");

  // The resumed run: a state the readers replace, the interval's wells as
  // the schedule gives them.
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  for (auto* a : {&cmp.press_phase_k, &cmp.mol_i_k, &cmp.ph_sc_well_ac, &cmp.cm_well_ac})
    a->fill(-1.0);
  cmp.temperature_k.fill(-1.0);
  for (auto* a : {&bom_variables.pok, &bom_variables.hwk, &bom_variables.qoac}) {
    if (a->allocated()) a->fill(-1.0);
  }
  if (spc_variables.active_spc != 0) spc_variables.x_spc_k.fill(-1.0);
  if (com_variables.active_foam != 0) foam_variables.velfk.fill(-1.0);
  sha.it = 0;
  sha.dt = 0.0;
  sha.time = 0.0;
  sha.wsop = texts({"QOSC", "QGSC"}, 4);
  sha.vsop1(1) = 0.01;
  sha.vsop2(1) = 0.02;
  cmp.pwfk.fill(0.0);
  cmp.twfk.fill(0.0);
  fs::create_directories("Data/Input");
  fs::copy_file("Data/Results/Restart.rst", "Data/Input/Restart.rst");
  sha.restart = "YES";
  testing::internal::CaptureStdout();
  std::string stopped;
  try {
    restart_sizing();
    restart_data();
    // The first interval start of the resumed run.
    continue_well_modes();
    continue_well_unknowns();
    sha.dt = restart_continuation.dt;
  } catch (const std::exception& stop) {
    stopped = stop.what();
  }
  const std::string console = testing::internal::GetCapturedStdout();
  ASSERT_EQ(stopped, "") << console;
  EXPECT_EQ(console.find("start at zero"), std::string::npos) << console;

  print_restart();
  EXPECT_TRUE(read_file("Data/Results/Restart.rst") == written)
      << read_file("Data/Results/Restart.rst") << "\n-- written first --\n"
      << written;
  restart_continuation = {};
  reset_state();
}

INSTANTIATE_TEST_SUITE_P(Models, RestartRoundTrips,
                         testing::Values(RoundTrip{"compositional", [] {}},
                                         RoundTrip{"compositional_species_foam",
                                                   [] {
                                                     chemical_state();
                                                     auto& spc = spc_variables;
                                                     spc.x_spc_n.allocate(1, 3, 60, 1);
                                                     for (int c = 1; c <= 60; ++c) {
                                                       for (int j = 1; j <= 3; ++j)
                                                         spc.x_spc_k(1, j, c, 1) = j / (3.0 + c);
                                                     }
                                                     auto& foam = foam_variables;
                                                     foam.ftextn.allocate(60);
                                                     foam.velfn.allocate(60);
                                                     for (int c = 1; c <= 60; ++c) {
                                                       foam.ftextk(c) = 1e12 / (7.0 + c);
                                                       foam.velfk(c) = 1e-6 * c / 3.0;
                                                     }
                                                   }},
                                         RoundTrip{"black_oil_equations", black_oil_state}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RestartOutput, TwoCallsWithoutAStepWriteTheSameFile) {
  WorkDir dir;
  set_up();
  awkward_state();
  print_restart();
  const std::string first = read_file("Data/Results/Restart.rst");
  print_restart();
  EXPECT_EQ(read_file("Data/Results/Restart.rst"), first);
}

}  // namespace
}  // namespace fimres
