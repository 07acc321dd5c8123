// The INITCOND, WELLCONS and WELLCONSBASE sections of the keyword case file:
// the initial state of both methods and flow models, the report times,
// control intervals and well records with their units and interval values,
// the base-case schedule, and the faults each section refuses with its line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "keyword_case_support.hpp"
#include "output/vtk/vtk_writer.hpp"

namespace fimres::keyword_test {
namespace {

// small_reservoir() (2 x 1 x 3) as a 5 x 5 x 3 grid with `units` flow units.
std::string reservoir(int units = 1) {
  std::string text = small_reservoir();
  // 15 is the length of the text replaced. If small_reservoir() no longer held these exact words,
  // find would give npos and replace would throw, so a change there shows up at once.
  text.replace(text.find("GRID CART 2 1 3"), 15, "GRID CART 5 5 3");
  // The upper two layers form unit 1 and the lowest one unit 2. The line count stays the same, so
  // later sections start on the same line in either form.
  if (units == 2) text.replace(text.find("UNITS CONS\n1"), 12, "UNITS KVAR\n1 1 2");
  return text;
}

// Two hydrocarbon components (nnoc = 2) and water.
const std::string two_component_pvt =
    "PVTMODEL\nPR\nUNIT 1 COMPONENT DATA\nNAME WC PC TC MW VC\n"
    "C1 0.013 667.8 343.0 16.04 1.5985 0.09966 201.0 4.6 0.0069 0 0 0\n"
    "C10 0.4885 304.0 1111.8 142.29 10.0867 0.07089 805.1 -1.9 0.13 0 0 0\n"
    "END ROWS\n0 0.01\n0.01 0\n"
    "WATER DATA\nRPW 4000\nBWO 1.01\nVWO 0.7\nCBW 3.3e-6\nCVW 0\nDWSC 62.4\nWC 0.344\n"
    "PC 3200.1\nTC 1164.8\nMW 18.015\nVC 0.8966\nPOINTS 5\nMAXPRESS 6000\n";

KeywordRun read_case(const std::string& flowmodel, const std::string& units,
                     const std::string& sections, int flow_units = 1) {
  // A compositional case gets 23 more lines before `sections`, which moves the first line of
  // `sections` from 37 to 60. The line numbers in the fault tables depend on this.
  return read_keyword_text(initialset(flowmodel, units) + reservoir(flow_units) +
                           (flowmodel == "CMP" ? two_component_pvt : "") + sections + "EOF\n");
}

// A well block: type, phase, radius, skin, mode, [extra], schedule, value,
// [composition], perforations.
struct Well {
  // The numbers are kept as text, so a test can pass the reader exactly the digits it wants, such
  // as "2.7" or a bound with 17 digits.
  std::string number = "1";
  std::string type = "PRODUCER";
  std::string phase = "OIL";
  std::string radius = "0.1";
  std::string mode = "BHFP";
  std::string schedule = "CON";
  std::string value = "1000";
  // Empty unless a test sets it. The text goes into the block as it stands, so it must end with a
  // line break, as must `composition`.
  std::string thermal;      // quality and temperature records
  std::string composition;  // label record, rows and closing record
  // Each entry is one "i j k" record, counted from 1 without ghost layers.
  std::vector<std::string> perforations = {"1 1 1"};
};

std::string block(const Well& w) {
  std::string text = "WELL " + w.number + "\nTYPE " + w.type + "\nPHASE " + w.phase + "\nRADIUS " +
                     w.radius + "\nSKIN 0\nMODE " + w.mode + "\n" + w.thermal + "SCHED " +
                     w.schedule + "\nVALUE " + w.value + "\n" + w.composition + "NPERF " +
                     std::to_string(w.perforations.size()) + "\n";
  for (const std::string& p : w.perforations) text += p + "\n";
  return text;
}

// Copies an array into a vector, so that one EXPECT_EQ compares length and elements and prints
// both sides when they differ.
template <typename T>
std::vector<T> values(const Array<T, 1>& a) {
  return std::vector<T>(a.begin(), a.end());
}

// A producer held at bottom-hole pressure 1000 with schedule CON; tests change the fields they are
// about.
Well well(const std::string& number, std::vector<std::string> perforations = {"1 1 1"}) {
  Well w;
  w.number = number;
  w.perforations = std::move(perforations);
  return w;
}

// An injector of `phase` in `mode`.
Well injector_well(const std::string& number, const std::string& phase, const std::string& mode,
                   std::vector<std::string> perforations = {"1 1 1"}) {
  // Value, radius and schedule keep their defaults, so `value` is 1000 in whatever unit `mode`
  // takes.
  Well w = well(number, std::move(perforations));
  w.type = "INJECTOR";
  w.phase = phase;
  w.mode = mode;
  return w;
}

// The closing record repeats the keyword, so the same body can serve for WELLCONS and
// WELLCONSBASE.
std::string wellcons(const std::string& body, const std::string& keyword = "WELLCONS") {
  return keyword + "\n" + body + "END " + keyword + "\n";
}

// ---- INITCOND ------------------------------------------------------------------

struct InitcondCase {
  std::string name;
  std::string flowmodel;
  std::string units;
  std::string section;
  // Passed on to reservoir(): 2 splits the layers into two flow units, which the equilibrium case
  // needs for its UNIT2 records.
  int flow_units;
  std::function<void()> check;
};

// Each case reads one INITCOND section and checks the global arrays. Blocks are at their index
// plus one, so the 5 x 5 x 3 grid fills 2 to 6, 2 to 6 and 2 to 4; entries outside that are ghosts
// and stay 0.
TEST(KeywordInitcond, MethodsAndForms) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const std::vector<InitcondCase> cases = {
      {"black-oil CONS", "BOM", "FIELD",
       "INITCOND\nPROPARRAY\nPO CONS\n250\nSG CONS\n0\nSW CONS\n0.2\n", 1,
       [&] {
         // Stored texts of this section are filled up with blanks to 20 characters, so the
         // expected text is padded in the same way.
         EXPECT_EQ(sha.initcond, fixed_text("PROPARRAY", 20));
         EXPECT_DOUBLE_EQ(sha.lpo(2, 2, 2), 250 / sha.presconv);
         // The last block, (5, 5, 3), which shows that CONS reached the far corner of the grid.
         EXPECT_DOUBLE_EQ(sha.lpo(6, 6, 4), 250 / sha.presconv);
         EXPECT_EQ(sha.lpo(1, 2, 2), 0.0);  // ghost
         EXPECT_EQ(sha.lpo(2, 2, 5), 0.0);
         EXPECT_EQ(sha.lsg(3, 3, 3), 0.0);
         EXPECT_EQ(sha.lsw(3, 3, 3), 0.2);
         EXPECT_EQ(sha.lsw(7, 7, 5), 0.0);
       }},
      {"PO KVAR", "BOM", "SI",
       "INITCOND\nPROPARRAY\nPO KVAR\n100 200\n300\nSG ALL\n75*0.1\nSW CONS\n0.3\n", 1,
       [&] {
         // One value for each layer, with the third on a second line: layers at k = 2, 3 and 4
         // hold 100, 200 and 300.
         for (int k = 2; k <= 4; ++k)
           EXPECT_DOUBLE_EQ(sha.lpo(4, 5, k), 100.0 * (k - 1) / sha.presconv);
         // The repeat count gives 5 * 5 * 3 = 75 values, enough for all the blocks; the last block
         // is checked.
         EXPECT_EQ(sha.lsg(6, 6, 4), 0.1);
       }},
      {"Zi KVAR and TEMP", "CMP", "FIELD",
       "INITCOND\nPROPARRAY\nPO CONS\n3000\nSW CONS\n0.2\nZi KVAR\n0.9 0.1\n0.8 0.2\n0.7 0.3\n"
       "TEMP CONS\n600\n",
       1,
       [&] {
         // Asserted because the last index of lzi below runs over these two components; water is
         // not counted among them.
         ASSERT_EQ(cmp.nnoc, 2);
         for (int k = 2; k <= 4; ++k) {
           // Zi KVAR has one row for each layer with a fraction for each component: 0.9 and 0.1 at
           // k = 2, then 0.8 and 0.2, then 0.7 and 0.3.
           EXPECT_DOUBLE_EQ(cmp.lzi(3, 4, k, 1), 1.0 - 0.1 * (k - 1));
           EXPECT_DOUBLE_EQ(cmp.lzi(3, 4, k, 2), 0.1 * (k - 1));
         }
         // The temperature is multiplied by its factor, while the pressure two lines further on is
         // divided by its own.
         EXPECT_DOUBLE_EQ(cmp.ltemperature(2, 2, 2), 600 * cmp.temperconv);
         EXPECT_EQ(cmp.ltemperature(1, 1, 1), 0.0);
         EXPECT_DOUBLE_EQ(sha.lpo(2, 2, 2), 3000 / sha.presconv);
       }},
      {"GRAVCAPEQU of two units", "BOM", "FIELD",
       "INITCOND\nGRAVCAPEQU\nUNIT1\nREFP 4800\nREFD 8400\nDGOC 8000\nDWOC 8600\nGZSO NOT\n"
       "WZSO YES\nUNIT2\nREFP 4000\nREFD 8500\nDGOC 8100\nDWOC 8700\nGZSO YES\nWZSO NOT\n",
       2,
       [&] {
         EXPECT_EQ(sha.initcond, fixed_text("GRAVCAPEQU", 20));
         // The arrays have one entry for each flow unit. Values of both units are checked, so a
         // mix-up of UNIT1 and UNIT2 would show: 4000 belongs to the second and 8400 to the first.
         EXPECT_DOUBLE_EQ(sha.refp(2), 4000 / sha.presconv);
         EXPECT_DOUBLE_EQ(sha.refd(1), 8400 * sha.lengconv);
         EXPECT_DOUBLE_EQ(sha.dgoc(2), 8100 * sha.lengconv);
         EXPECT_DOUBLE_EQ(sha.dwoc(2), 8700 * sha.lengconv);
         EXPECT_EQ(sha.gzso(1), fixed_text("NOT", 20));
         EXPECT_EQ(sha.wzso(1), fixed_text("YES", 20));
         EXPECT_EQ(sha.lpo(3, 3, 3), 0.0);  // derived by the flow model later
       }},
  };
  for (const InitcondCase& c : cases) {
    SCOPED_TRACE(c.name);
    const KeywordRun run = read_case(c.flowmodel, c.units, c.section, c.flow_units);
    // The check would index arrays that a stopped read may not have filled, so the test ends here
    // in that case.
    ASSERT_FALSE(run.stopped) << run.output;
    c.check();
  }
}

struct FaultCase {
  std::string name;
  // Besides the model, this decides where the section starts, and with it the line numbers in
  // `message`.
  std::string flowmodel;
  std::string section;
  std::string message;  // after "Data/Input/Solver.dat, "
};

// Lines: the INITIALSET and RESERVOIR sections take lines 1-36; the
// compositional PVTMODEL section lines 37-59. A section given here starts
// at line 37 (black oil) or 60 (compositional).
TEST(KeywordInitcond, Faults) {
  const std::vector<FaultCase> cases = {
      // The property record SG is no compositional property: its value line
      // would be read as the next property record.
      {"SG in a compositional case", "CMP", "INITCOND\nPROPARRAY\nSG CONS\n0\n",
       "line 62: the initial-condition property \"SG\" is not one of PO, SW, Zi, TEMP "
       "(compositional case)"},
      {"Zi ALL", "CMP", "INITCOND\nPROPARRAY\nZi ALL\n",
       "line 62: the form \"ALL\" of the initial overall composition (Zi) is not one of CONS, "
       "KVAR"},
      {"form", "BOM", "INITCOND\nPROPARRAY\nPO CONST\n250\n",
       "line 39: the form \"CONST\" of the initial oil pressure (PO) is not one of CONS, KVAR, "
       "ALL"},
      {"method", "BOM", "INITCOND\nEQUIL\n",
       "line 38: the initial-condition method \"EQUIL\" is not one of GRAVCAPEQU, PROPARRAY"},
      {"compositional equilibrium", "CMP", "INITCOND\nGRAVCAPEQU\n",
       "line 61: keyword case files give compositional initial conditions as PROPARRAY"},
      {"SW first", "BOM", "INITCOND\nPROPARRAY\nSW CONS\n0.2\n",
       "line 39: SW closes the initial conditions, but PO, SG are not given"},
      {"saturation", "BOM", "INITCOND\nPROPARRAY\nPO CONS\n250\nSG CONS\n0\nSW KVAR\n0.2 1.2 0.2\n",
       "line 44: value 2 of the initial water saturation (SW KVAR) is 1.2: must lie in [0, 1]"},
      {"pressure", "BOM", "INITCOND\nPROPARRAY\nPO CONS\n0\nSG CONS\n0\nSW CONS\n0.2\n",
       "line 40: value 1 of the initial oil pressure (PO CONS) is 0: must be positive"},
      {"temperature", "CMP",
       "INITCOND\nPROPARRAY\nPO CONS\n3000\nSW CONS\n0.2\nZi CONS\n0.5 0.5\nTEMP CONS\n-10\n",
       "line 69: value 1 of the initial temperature (TEMP CONS) is -10: must lie above absolute "
       "zero"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    const KeywordRun run = read_case(c.flowmodel, "FIELD", c.section);
    // Three separate checks: that the read stopped, that it did so with the code for a wrong case,
    // and that the message names the right line. A failure leaves the other cases running.
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.code, exit_case_error);
    EXPECT_TRUE(run.printed("Data/Input/Solver.dat, " + c.message)) << run.output;
  }
}

// ---- WELLCONS --------------------------------------------------------------------

TEST(KeywordWellcons, IntervalsRecordsAndPerforations) {
  // 2.7 is cut to 2, so this block and the next one, numbered "2", belong to the same well. The
  // later block has one perforation more, which makes the two intervals differ in length.
  Well w2 = well("2.7", {"5 5 1", "4 5 1"});
  Well w2b = well("2", {"5 5 1", "4 5 1", "3 3 3"});
  // Well 2 is written before well 1 in the first interval, and a NOTE record stands between the
  // two blocks; the read passes over it.
  const std::string body = "TIME 0\n" + block(w2) + "NOTE 5\n" + block(well("1", {"1 1 1"})) +
                           "TIME 30\n" + block(w2b) + "TIME 60\n";
  // The text after END WELLCONS is no record of any section, and the read still ends without a
  // stop.
  const KeywordRun run =
      read_case("BOM", "FIELD", wellcons(body) + "The driver reads on here: free text\n");
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  // nimp counts the TIME records. ntime counts control intervals, which start at a TIME record
  // followed by well blocks: 0 and 30 do, while 60 just ends the last one.
  EXPECT_EQ(sha.nimp, 3);
  EXPECT_DOUBLE_EQ(sha.timp(3), 60 * sha.timeconv);
  ASSERT_EQ(sha.ntime, 2);
  EXPECT_EQ(sha.vtime(1), 0.0);
  EXPECT_DOUBLE_EQ(sha.vtime(2), 30 * sha.timeconv);
  // andt and bndt are the first and last well record of an interval, counted on through the whole
  // schedule: records 1 to 2 here, 3 to 4 in the next interval.
  EXPECT_EQ(sha.andt(1), 1);
  EXPECT_EQ(sha.bndt(1), 2);
  // Interval 2 lists well 2; well 1, left out, keeps its record and block,
  // placed before the higher well number.
  EXPECT_EQ(sha.andt(2), 3);
  EXPECT_EQ(sha.bndt(2), 4);
  // anpt and bnpt do the same for perforations. The first interval uses 2 + 1 = 3 of them, so the
  // second starts at 4 and holds 1 for well 1 and 3 for well 2, up to 7.
  EXPECT_EQ(sha.anpt(2), 4);
  EXPECT_EQ(sha.bnpt(2), 7);
  // Records against wells: the two wells have a record in each of the two intervals.
  EXPECT_EQ(sha.nwsop, 4);
  EXPECT_EQ(sha.nwells, 2);
  // The first interval keeps the order of the file, 2 then 1.
  EXPECT_EQ(sha.vwell(1), 2);
  EXPECT_EQ(sha.vwell(2), 1);
  EXPECT_EQ(sha.vwell(3), 1);
  EXPECT_EQ(sha.vwell(4), 2);
  EXPECT_EQ(sha.viw(1), 6);  // 5 5 1 in the padded numbering
  EXPECT_EQ(sha.vjw(1), 6);
  EXPECT_EQ(sha.vkw(1), 2);
  // Perforation 4 is the first of interval 2. It belongs to well 1, although the file gives no
  // block for that well there.
  EXPECT_EQ(sha.viw(4), 2);  // well 1's 1 1 1
  EXPECT_EQ(sha.vkw(7), 4);  // well 2's 3 3 3
  EXPECT_DOUBLE_EQ(sha.vvsop(1), 1000 / sha.presconv);
  EXPECT_DOUBLE_EQ(sha.vrwell(1), 0.1 * sha.lengconv);
  // Every well number has its VTK writer.
  EXPECT_EQ(vtk_writer_state.vtkwellsarr.size(), 2);
}

TEST(KeywordWellcons, TheZeroThirtySixtyExample) {
  // The same well with the same controls is given at both times; the second block still opens a
  // control interval of its own.
  const std::string body =
      "TIME 0\n" + block(well("1")) + "TIME 30\n" + block(well("1")) + "TIME 60\n";
  // One perforation each: anpt = bnpt = (1, 2).
  for (const std::string units : {"SI", "FIELD"}) {
    SCOPED_TRACE(units);
    const KeywordRun run = read_case("BOM", units, wellcons(body));
    ASSERT_FALSE(run.stopped) << run.output;
    const auto& sha = sha_variables;
    EXPECT_EQ(sha.nimp, 3);
    EXPECT_EQ(sha.ntime, 2);
    // The factor timeconv comes from the unit system just read, so the same line serves both
    // systems.
    EXPECT_EQ(sha.vtime(2), 30 * sha.timeconv);
    // With one well in each interval, record and interval numbers are the same: interval 1 is
    // record 1 and interval 2 is record 2.
    EXPECT_EQ(sha.andt(2), 2);
    EXPECT_EQ(sha.bndt(1), 1);
    EXPECT_EQ(sha.bnpt(2), 2);
  }
}

TEST(KeywordWellcons, ModesPhasesCompositionsAndInterpolation) {
  // A gas injector at a fixed rate, given in the first interval alone.
  Well injector = well("1", {"1 1 1"});
  injector.type = "INJECTOR";
  injector.phase = "GAS";
  injector.mode = "QGSC";
  injector.value = "1000";
  // A water injector on "INT": its rate goes from 100 here toward the 200 of its record at TIME
  // 10.
  Well water = well("2", {"2 2 2"});
  water.type = "INJECTOR";
  water.phase = "WAT";
  water.mode = "QWSC";
  water.schedule = "INT";
  water.value = "100";
  // A producer at bottom-hole pressure in the first interval; its second record changes the mode
  // to an oil rate. Its first record is CON, so the change of mode is no conflict.
  Well producer = well("3", {"5 5 3"});
  producer.mode = "BHFP";
  producer.value = "2000";
  Well later = water;
  later.value = "200";
  Well oil = producer;
  oil.mode = "QOSC";
  oil.value = "500";
  oil.schedule = "INT";  // no later record of well 3: held constant
  const std::string body = "TIME 0\n" + block(injector) + block(water) + block(producer) +
                           "TIME 10\n" + block(later) + block(oil) + "TIME 20\n";
  const KeywordRun run = read_case("BOM", "FIELD", wellcons(body));
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  // Interval 2 lists wells 2 and 3; the gas injector keeps its record, as
  // record 4, the first of the interval.
  ASSERT_EQ(sha.nwsop, 6);
  // Three entries for each record, the second for gas and the third for water. Records 1 and 4 are
  // the gas injector, 2 and 5 the water injector; the producer's records 3 and 6 are all 0.
  const std::vector<double> indicators = {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (int c = 1; c <= 18; ++c) EXPECT_EQ(sha.vvifc(c), indicators[c - 1]) << c;
  EXPECT_DOUBLE_EQ(sha.vvsop(4), sha.vvsop(1));
  // A rate takes two factors, one for the volume and one for the time, as the case gives it per
  // unit of time. A pressure takes presconv alone.
  EXPECT_DOUBLE_EQ(sha.vvsop(1), 1000 * sha.qgscconv / sha.timeconv);
  EXPECT_DOUBLE_EQ(sha.vvsop(3), 2000 / sha.presconv);
  EXPECT_DOUBLE_EQ(sha.vvsop(6), 500 * sha.qlscconv / sha.timeconv);
  // vvsop1 and vvsop2 are the values at the start and the end of the interval. The end value of
  // record 2 comes from the well's next record, 200.
  EXPECT_DOUBLE_EQ(sha.vvsop1(2), 100 * sha.qlscconv / sha.timeconv);
  EXPECT_DOUBLE_EQ(sha.vvsop2(2), 200 * sha.qlscconv / sha.timeconv);
  // The record was given as "INT", but with no later value to run toward it is stored as "CON",
  // with equal start and end values.
  EXPECT_EQ(sha.vsche(6), "CON");
  EXPECT_EQ(sha.vvsop1(6), sha.vvsop(6));
  EXPECT_EQ(sha.vvsop2(6), sha.vvsop(6));
  EXPECT_EQ(sha.vinjf(1), "GAS ");
}

TEST(KeywordWellcons, CompositionsOfACompositionalCase) {
  Well injector = well("1");
  injector.type = "INJECTOR";
  injector.phase = "GAS";
  injector.mode = "QGSC";
  // The first row has a comma between component and fraction, the second a blank; both are
  // accepted. Component 2 is left out and counts as 0. Component 3 is the water after the two
  // hydrocarbons.
  injector.composition = "COMPOSITION\n1, 0.9\n3 0.1\nEND\n";
  const std::string body = "TIME 0\n" + block(injector) + block(well("2", {"5 5 3"})) + "TIME 5\n";
  const KeywordRun run = read_case("CMP", "FIELD", wellcons(body));
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  // Three fractions for each record: those of the injector, then zeros for the producer.
  const std::vector<double> expected = {0.9, 0, 0.1, 0, 0, 0};
  for (int c = 1; c <= 6; ++c) {
    EXPECT_EQ(sha.vvifc(c), expected[c - 1]) << c;
    // The start-of-interval fractions match as well, as the injector is on CON.
    EXPECT_EQ(sha.vvifc1(c), expected[c - 1]) << c;
  }
}

// A composition that does not sum to one is divided by its sum, with one
// warning naming the file, the line and the sum.
TEST(KeywordWellcons, CompositionIsNormalised) {
  Well injector = injector_well("1", "GAS", "QGSC");
  // 0.5 + 0.2 + 0.03 = 0.73, so the stored fractions are about 0.685, 0.274 and 0.041.
  injector.composition = "COMPOSITION\n1 0.5\n2 0.2\n3 0.03\nEND\n";
  const std::string body = "TIME 0\n" + block(injector) + block(well("2", {"5 5 3"})) + "TIME 5\n";
  const KeywordRun run = read_case("CMP", "FIELD", wellcons(body));
  ASSERT_FALSE(run.stopped) << run.output;
  // The expected text starts at "warning:" and leaves out the file and line before it, since a
  // part of the printed output is enough for a match.
  EXPECT_TRUE(
      run.printed("warning: well 1: the injected composition sums to 0.73, not 1; its "
                  "fractions are divided by that sum (COMPOSITION)"))
      << run.output;
  const auto& sha = sha_variables;
  EXPECT_DOUBLE_EQ(sha.vvifc(1), 0.5 / 0.73);
  EXPECT_DOUBLE_EQ(sha.vvifc(2), 0.2 / 0.73);
  EXPECT_DOUBLE_EQ(sha.vvifc(3), 0.03 / 0.73);
}

// A well that an interval leaves out keeps its controls, as the JSON form's
// change entries keep what they leave out: here the injector, left out from
// day 100, goes on injecting its rate from its block, and the producer's
// "INT" toward the next interval's value runs toward its own mode.
TEST(KeywordWellcons, AWellLeftOutOfAnIntervalKeepsItsControls) {
  // The single perforation is in the lowest layer, so its k can be told apart from the producer's
  // when it is looked up below.
  Well injector = injector_well("1", "WAT", "QWSC", {"1 1 3"});
  injector.value = "8000";
  Well producer = well("2", {"5 5 1"});
  producer.mode = "QOSC";
  producer.schedule = "INT";
  producer.value = "2000";
  // CON with a new value in the same mode: this is what the producer's first record runs toward.
  Well later = producer;
  later.schedule = "CON";
  later.value = "3000";
  const std::string body =
      "TIME 0\n" + block(injector) + block(producer) + "TIME 100\n" + block(later) + "TIME 200\n";
  const KeywordRun run = read_case("BOM", "FIELD", wellcons(body));
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  ASSERT_EQ(sha.ntime, 2);
  ASSERT_EQ(sha.bndt(2), 4);
  // Record 3 is the injector, which the file does not list from day 100, placed before the
  // producer because its well number is lower.
  EXPECT_EQ(sha.vwell(3), 1);
  EXPECT_EQ(sha.vwell(4), 2);
  EXPECT_EQ(sha.vtypew(3), "INJECTOR");
  EXPECT_EQ(sha.vwsop(3), "QWSC");
  EXPECT_DOUBLE_EQ(sha.vvsop1(3), 8000 * sha.qlscconv / sha.timeconv);
  // On CON the start and end values are equal, and that also holds for a record that was carried
  // over.
  EXPECT_EQ(sha.vvsop2(3), sha.vvsop1(3));
  EXPECT_EQ(sha.vnbpw(3), 1);
  // The position is taken from anpt(2), the first perforation of interval 2; it belongs to the
  // injector as the first record there.
  EXPECT_EQ(sha.vkw(sha.anpt(2)), 4);  // (1, 1, 3) with the ghost layer
  // The first record of the producer ends at the 3000 of its second, counted as an oil rate at
  // both ends.
  EXPECT_DOUBLE_EQ(sha.vvsop2(2), 3000 * sha.qlscconv / sha.timeconv);
}

TEST(KeywordWellcons, ASectionWithoutWellsIsACaseWithoutWells) {
  // Two TIME records are the least the section accepts; one alone is refused in the fault cases.
  const KeywordRun run = read_case("BOM", "SI", wellcons("TIME 0\nTIME 10\n"));
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.nwells, 0);
  EXPECT_EQ(sha.nwsop, 0);
  ASSERT_EQ(sha.ntime, 1);
  EXPECT_EQ(sha.vtime(1), 0.0);
  // A last record below the first is an empty range, so a loop from andt to bndt does nothing in
  // this interval.
  EXPECT_EQ(sha.andt(1), 1);
  EXPECT_EQ(sha.bndt(1), 0);
}

// The WELLCONS section starts at line 37.
TEST(KeywordWellcons, Faults) {
  // Each of the wells below differs from an accepted one in the field its case is about. They use
  // well number 1 and a single perforation, so the line offsets of block() hold.
  Well bad_type = well("1");
  bad_type.type = "PRODUCE";
  Well bad_mode = well("1");
  bad_mode.mode = "QXSC";
  Well bad_schedule = well("1");
  bad_schedule.schedule = "LIN";
  Well bad_radius = well("1");
  bad_radius.radius = "0";
  // Valid as a gas injector apart from component 9: a case with two hydrocarbons and water has
  // three. The label record reads "Z" here and COMPOSITION elsewhere. The next wells copy this one
  // and replace its rows.
  Well gas = well("1");
  gas.type = "INJECTOR";
  gas.phase = "GAS";
  gas.mode = "QGSC";
  gas.composition = "Z\n1 0.5\n9 0.5\nEND\n";
  // Phase and mode are both known words, but the rate counts gas while the well injects oil.
  const Well oil_on_gas = injector_well("1", "OIL", "QGSC");
  Well zeros = gas;
  // A sum of 0 cannot be used to normalise the fractions, so this is refused where a sum such as
  // 0.73 gives a warning.
  zeros.composition = "COMPOSITION\n1 0\nEND\n";
  Well twice = gas;
  twice.composition = "COMPOSITION\n1 0.5\n1 0.5\nEND\n";
  Well water_gas = gas;
  // Component 3 is water, so the fractions sum to 1 and still hold no hydrocarbon for a gas
  // injector.
  water_gas.composition = "COMPOSITION\n3 1\nEND\n";
  Well too_high = well("1");
  // Just above the upper bound of 10007.6 psia; the 14.6 of the next well is just below the lower
  // one of 14.696.
  too_high.value = "10008";
  Well too_low = well("1");
  too_low.value = "14.6";
  Well ramp = well("1");
  ramp.schedule = "INT";
  Well rate = well("1");
  rate.mode = "QOSC";
  const std::vector<FaultCase> cases = {
      {"injector mode", "BOM", wellcons("TIME 0\n" + block(oil_on_gas) + "TIME 5\n"),
       "line 44: the operating mode of well 1 \"QGSC\" is a rate of a phase it does not inject "
       "(PHASE OIL): an oil injector's rate mode counts its oil: QOSC, QORC, QLSC, QLRC, QTSC, "
       "QTRC (or \"BHFP\", \"SHUT\")"},
      {"zero composition", "CMP", wellcons("TIME 0\n" + block(zeros) + "TIME 5\n"),
       "line 70: the injected composition of well 1 gives no component a fraction above 0"},
      {"component twice", "CMP", wellcons("TIME 0\n" + block(twice) + "TIME 5\n"),
       "line 72: component 1 of the injected composition of well 1 is given twice (first on "
       "line 71): each component is given once, with its fraction"},
      {"gas of water alone", "CMP", wellcons("TIME 0\n" + block(water_gas) + "TIME 5\n"),
       "line 70: the injected composition of well 1 (PHASE GAS) holds none of its phase: a gas "
       "injector's composition holds a hydrocarbon (components 1 to 2); water alone forms no "
       "gas"},
      {"pressure above 690 bar", "BOM", wellcons("TIME 0\n" + block(too_high) + "TIME 5\n"),
       "line 46: the operating value of well 1 is 10008: a \"BHFP\" bottom-hole pressure must "
       "lie between 1 atm and 690 bar (14.696 and 10007.6 psia), the pressures a well can be "
       "held at"},
      {"pressure below 1 atm", "BOM", wellcons("TIME 0\n" + block(too_low) + "TIME 5\n"),
       "line 46: the operating value of well 1 is 14.6: a \"BHFP\" bottom-hole pressure must "
       "lie between 1 atm"},
      {"ramp toward another mode", "BOM",
       wellcons("TIME 0\n" + block(ramp) + "TIME 5\n" + block(rate) + "TIME 10\n"),
       "line 39: well 1 is \"INT\" in mode \"BHFP\" in the control interval that starts at TIME 0 "
       "(line 38), but its next block, line 50, is in mode \"QOSC\""},
      {"before TIME", "BOM", wellcons(block(well("1")) + "TIME 0\nTIME 5\n"),
       "line 38: the block of well 1 comes before the first TIME record: it belongs to no "
       "control interval"},
      {"first interval at 30", "BOM",
       wellcons("TIME 0\nTIME 30\n" + block(well("1")) + "TIME 60\n" + block(well("1"))),
       "line 39: the start of control interval 1 (the last TIME record before its first well "
       "block) is 30: the first time change must be 0"},
      {"report times", "BOM", wellcons("TIME 0\n" + block(well("1")) + "TIME 10\nTIME 5\n"),
       "line 50: print time 3 is 5: print times must increase (print time 2 is 10)"},
      {"type", "BOM", wellcons("TIME 0\n" + block(bad_type) + "TIME 5\n"),
       "line 40: the type of well 1 \"PRODUCE\" is not one of PRODUCER, INJECTOR"},
      {"mode", "BOM", wellcons("TIME 0\n" + block(bad_mode) + "TIME 5\n"),
       "line 44: the operating mode of well 1 \"QXSC\" is not one of BHFP, SHUT"},
      {"schedule", "BOM", wellcons("TIME 0\n" + block(bad_schedule) + "TIME 5\n"),
       "line 45: the schedule kind of well 1 \"LIN\" is not one of CON, INT"},
      {"radius", "BOM", wellcons("TIME 0\n" + block(bad_radius) + "TIME 5\n"),
       "line 42: the wellbore radius of well 1 is 0: must be positive"},
      {"component", "CMP", wellcons("TIME 0\n" + block(gas) + "TIME 5\n"),
       "line 72: component 9 of the injected composition of well 1: components run from 1 to 3"},
      {"no perforation", "BOM", wellcons("TIME 0\n" + block(well("1", {})) + "TIME 5\n"),
       "line 47: the perforation count of well 1 is 0: a well needs at least one perforation"},
      {"well twice", "BOM",
       wellcons("TIME 0\n" + block(well("1")) + block(well("1", {"2 2 2"})) + "TIME 5\n"),
       "line 49: well 1 is given twice in the control interval that starts at TIME 0 (line 38)"},
      {"outside", "BOM", wellcons("TIME 0\n" + block(well("1", {"6 1 1"})) + "TIME 5\n"),
       "line 48: perforation 1 of well 1 (6, 1, 1) is outside the 5 x 5 x 3 grid"},
      {"block twice", "BOM",
       wellcons("TIME 0\n" + block(well("1", {"1 1 1", "1 1 1"})) + "TIME 5\n"),
       "line 49: perforation 2 of well 1 (1, 1, 1) lists that block a second time"},
      {"shared block", "BOM",
       wellcons("TIME 0\n" + block(well("1")) + block(well("2")) + "TIME 5\n"),
       "line 38: wells 1 and 2 are both perforated in block (1, 1, 1) in the control interval"},
      {"well number", "BOM", wellcons("TIME 0\n" + block(well("0.5")) + "TIME 5\n"),
       "line 39: WELL 0.5: well numbers run from 1 to 99"},
      {"one print time", "BOM", wellcons("TIME 0\n"),
       "line 37: the section WELLCONS needs at least two print times (TIME records), the first 0"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    const KeywordRun run = read_case(c.flowmodel, "FIELD", c.section);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.code, exit_case_error);
    // The message may be just the beginning of what is printed, as in the case below 1 atm, where
    // the rest of the sentence is left out.
    EXPECT_TRUE(run.printed("Data/Input/Solver.dat, " + c.message)) << run.output;
  }
}

// The bounds of a "BHFP" value as the documents give them, in each unit
// system: each bound is accepted, the next number outside it refused with
// the value and the bounds printed so that it reads outside.
TEST(KeywordWellcons, PressureTargetBoundsAreTheDocumentedFigures) {
  const struct {
    const char* units;
    // Text and not a double, so the digits reach the reader unchanged. 14.695999999999998 is a
    // neighbour of 14.696, and formatting it on the way could turn it into the bound.
    const char* value;
    // The shortest form of the number, which may differ from the input: "681.0" is printed as 681.
    const char* refused;  // the value as the refusal prints it; null: accepted
    const char* bounds;
  } cases[] = {
      {"FIELD", "14.696", nullptr, ""},
      {"FIELD", "10007.6", nullptr, ""},
      {"FIELD", "14.695999999999998", "14.695999999999998", "14.696 and 10007.6 psia"},
      {"FIELD", "10007.600000000002", "10007.600000000002", "14.696 and 10007.6 psia"},
      {"SI", "101.325", nullptr, ""},
      {"SI", "69000", nullptr, ""},
      {"SI", "101.32499999999999", "101.32499999999999", "101.325 and 69000 kPa"},
      {"SI", "69000.00000000001", "69000.00000000001", "101.325 and 69000 kPa"},
      {"LAB", "1", nullptr, ""},
      {"LAB", "680.977", nullptr, ""},
      {"LAB", "0.9999999999999999", "0.9999999999999999", "1 and 680.977 atm"},
      {"LAB", "681.0", "681", "1 and 680.977 atm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.units) + " " + c.value);
    Well w = well("1");
    w.value = c.value;
    const KeywordRun run = read_case("BOM", c.units, wellcons("TIME 0\n" + block(w) + "TIME 5\n"));
    // The null pointer marks a value on a bound, which the read must accept; there is no message
    // to look for.
    if (c.refused == nullptr) {
      EXPECT_FALSE(run.stopped) << run.output;
      continue;
    }
    // The value must be printed with all its digits. Rounded to six of them, 14.695999999999998
    // would read 14.696 and seem to be the bound itself.
    EXPECT_TRUE(run.printed(std::string("the operating value of well 1 is ") + c.refused +
                            ": a \"BHFP\" bottom-hole pressure must lie between 1 atm and 690 "
                            "bar (" +
                            c.bounds + "), the pressures a well can be held at"))
        << run.output;
  }
}

// ---- WELLCONSBASE ----------------------------------------------------------------

TEST(KeywordWellconsBase, BaseScheduleMatchesTheMainOne) {
  Well main_injector = well("1");
  main_injector.type = "INJECTOR";
  main_injector.phase = "WAT";
  main_injector.mode = "QWSC";
  Well base_injector = main_injector;
  // The base block has quality and temperature records between MODE and SCHED, which the main
  // block lacks. Otherwise the two injectors are copies.
  base_injector.thermal = "QUALITY 0.5\nTEMP 100\n";
  Well main_producer = well("2", {"5 5 3"});
  Well base_producer = main_producer;
  base_producer.thermal = "QUALITY 0\nTEMP 0\n";
  // Builds the same schedule for both sections: two wells at the start, the second alone from day
  // 30. With equal input the base arrays can be compared with the main ones as a whole.
  const auto body = [](const Well& a, const Well& b) {
    return "TIME 0\n" + block(a) + block(b) + "TIME 30\n" + block(b) + "TIME 60\n";
  };
  const KeywordRun run =
      read_case("BOM", "FIELD",
                wellcons(body(main_injector, main_producer)) +
                    wellcons(body(base_injector, base_producer), "WELLCONSBASE"));
  ASSERT_FALSE(run.stopped) << run.output;
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.nimpbase, sha.nimp);
  EXPECT_EQ(values(sha.timpbase), values(sha.timp));
  EXPECT_EQ(sha.ntimebase, 2);
  EXPECT_EQ(values(sha.vtimebase), values(sha.vtime));
  EXPECT_EQ(values(sha.andtbase), values(sha.andt));
  EXPECT_EQ(values(sha.bndtbase), values(sha.bndt));
  EXPECT_EQ(values(sha.anptbase), values(sha.anpt));
  EXPECT_EQ(values(sha.bnptbase), values(sha.bnpt));
  // The interval from day 30 lists the producer; the injector keeps its
  // record there.
  EXPECT_EQ(sha.nwsopbase, 4);
  EXPECT_EQ(sha.nwellsbase, 2);
  EXPECT_EQ(values(sha.vwellbase), values(sha.vwell));
  EXPECT_EQ(values(sha.vvsopbase), values(sha.vvsop));
  EXPECT_EQ(values(sha.vvsop1base), values(sha.vvsop1));
  EXPECT_EQ(values(sha.vvsop2base), values(sha.vvsop2));
  EXPECT_EQ(values(sha.viwbase), values(sha.viw));
  EXPECT_EQ(values(sha.vrwellbase), values(sha.vrwell));
  EXPECT_EQ(sha.vinjfbase(1), "WAT");
  // The base section stores these extra records by well record: 0.5 is the injector's quality, and
  // the producer's 0 belongs to record 2.
  EXPECT_EQ(sha.vqltybase(1), 0.5);
  // Kelvin, as the injection columns the base-case pass copies it into.
  EXPECT_DOUBLE_EQ(sha.vinjtbase(1), 100 * cmp_variables.temperconv);
}

// A compositional injector's base block has no composition rows: the record
// after the operating value is the perforation count. The block is laid out,
// and then refused, since base-case mode has no composition to inject.
TEST(KeywordWellconsBase, NoCompositionBlock) {
  Well injector = well("1");
  injector.type = "INJECTOR";
  injector.phase = "GAS";
  injector.mode = "QGSC";
  injector.thermal = "QUALITY 1\nTEMP 600\n";
  // The case has a base section and no main one, so anything found in the main schedule would have
  // come from the wrong place.
  const KeywordRun run = read_case(
      "CMP", "FIELD", wellcons("TIME 0\n" + block(injector) + "TIME 9\n", "WELLCONSBASE"));
  ASSERT_TRUE(run.stopped);
  EXPECT_NE(run.code, 0);
  EXPECT_TRUE(run.printed("Base-case well 1 is an injector")) << run.output;
  // The counts are there although the read stopped, so the block was stored before it was refused.
  // One perforation means that the line after VALUE was read as NPERF and not as a composition
  // label.
  EXPECT_EQ(sha_variables.nwsopbase, 1);
  EXPECT_EQ(sha_variables.vnbpwbase(1), 1);
  EXPECT_EQ(sha_variables.nwsop, 0);  // the main schedule is untouched
}

}  // namespace
}  // namespace fimres::keyword_test
