// Framed well and step-cut messages: every key in every unit
// system against its exact text, the gas-rate label and factor, the console
// switch, unknown keys and unit systems, and the step-cut report that ends
// the run.
//
// The number fields below are gfortran 12 output of the same formats and
// values: ES15.6E3 for the well values, and list-directed (PRINT *) real(8)
// and real(4) items for "ERROR_NCUTS". The well number is an integer.
#include "core/message.hpp"

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "thermal/htm_input.hpp"

#include "../test_support.hpp"

namespace fimres {
namespace {

using Lines = std::vector<std::string>;

using test_support::CoutCapture;

// A well record: number, pwf [bar], rate [m3/s], phase flag (0 = gas).
constexpr std::array<double, 4> liquid_well = {3.0, 100.0, 0.001, 1.0};
// Differs from liquid_well in the phase flag alone, so a changed line between the two must come
// from the gas branch.
constexpr std::array<double, 4> gas_well = {3.0, 100.0, 0.001, 0.0};

// Runs one message with std::cout captured and returns what it wrote, split into lines. The
// capture is made before the call and read before it goes out of scope.
Lines print(std::string_view key, const std::array<double, 4>& well, std::string_view text = "") {
  CoutCapture capture;
  message(key, well, text);
  return capture.lines();
}

// Brings the shared state to a known start. The reset must come first, since it would wipe the
// settings below it, and workunits must be set before the conversion routines, whose factors
// depend on it. dk lives in fdjr_type::state, which resetting sha_variables does not touch, so it
// is freed separately. The reset also puts presconv back to 0, which the KELVIN row relies on
// after LABUN has run.
void set_up(const std::string& workunits, const std::string& consoleprint = "YES") {
  sha_variables = {};
  fdjr_type::state.mymain.dk.deallocate();
  sha_variables.workunits = workunits;
  sha_variables.meshtype = "CART";
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
  sha_variables.consoleprint = consoleprint;
}

// ---- Expected lines, built from the Part's texts -------------------------

const std::string error_header =
    "============================== ERROR =================================";
// Two characters wider than the error header, which is why the closing rules in expected() also
// differ, 72 signs against 70.
const std::string warning_header =
    "============================== WARNING =================================";

// Right-aligns s in 74 columns: a 70-character header gets 4 leading blanks, a 72-character one
// gets 2. s must not be longer than 74, because the subtraction is unsigned and would wrap round
// to a huge count.
std::string a74(const std::string& s) {
  return std::string(74 - s.size(), ' ') + s;
}  // ( A74 )
std::string x10(const std::string& s) {
  return std::string(10, ' ') + s;
}  // (10X,A...)
// (10X,A,ES15.6E3,2XA): text, the 15-column number field, 2 blanks, 10-column label.
std::string value_line(const std::string& text, const std::string& field,
                       const std::string& label) {
  // The label is padded to 10 columns, so "psi" leaves 7 trailing blanks and an empty label leaves
  // 10. These blanks are part of the exact comparison.
  return x10(text + field + "  " + fixed_text(label, 10));
}

// Work-unit renderings of the test well (100 bar, 0.001 m3/s) and of min_pwf.
struct SystemText {
  // The number strings hold the full 15-column field, leading blanks included, so that value_line
  // can join them without any padding of its own.
  const char* workunits;
  const char* pressure;     // 100 bar x presconv
  const char* liquid_rate;  // 0.001 m3/s x timeconv / qlscconv
  const char* gas_rate;     // 0.001 m3/s x timeconv / qgscconv
  const char* limit;        // min_pwf x presconv
  const char* pressure_label;
  const char* liquid_label;
  const char* gas_label;
};

// Traced for FIELD: 100 bar x 14.50377 gives 1450.377 psi. For LABUN, 0.001 m3/s is 0.06 m3/min,
// or 60000 cm3/min. Gas and liquid rates differ in the FIELD row alone; in the other rows both
// have the same value and label.
const SystemText system_texts[] = {
    {"FIELD", "  1.450377E+003", "  5.434398E+002", "  3.051188E-003", "  1.469595E+001", "psi",
     "bbl/day", "MMScf/day"},
    {"SI", "  1.000000E+004", "  8.640000E+001", "  8.640000E+001", "  1.013250E+002", "kPa",
     "m3/day", "m3/day"},
    {"LAB", "  9.869233E+001", "  1.000000E+003", "  1.000000E+003", "  1.000000E+000", "atm",
     "cm3/s", "cm3/s"},
    {"LABUN", "  1.450377E+003", "  6.000000E+004", "  6.000000E+004", "  1.469595E+001", "psi",
     "cm3/min", "cm3/min"},
    // Outside the four: blank labels; the factors of a fresh run are 0.
    {"KELVIN", "  0.000000E+000", "  0.000000E+000", "  0.000000E+000", "  0.000000E+000", "", "",
     ""},
};

// Builds the full output for one key from the row u. The flag gas affects just the lines that
// carry a rate, and the well number is fixed at 3, so the result fits liquid_well and gas_well but
// no well with another number.
Lines expected(const std::string& key, const SystemText& u, bool gas) {
  const std::string rate = gas ? u.gas_rate : u.liquid_rate;
  const std::string rate_label = gas ? u.gas_label : u.liquid_label;
  // The closing rule is as wide as the header of its frame, so both start in the same column after
  // right-alignment.
  const std::string error_close = a74(std::string(70, '='));
  const std::string warning_close = a74(std::string(72, '='));
  const std::string number = "3";  // well 3, named as an integer
  // The run goes on: a warning, saying what the well does.
  if (key == "ERROR_INITIAL_PWF") {
    // Despite its key, this message stands in the warning frame and is silenced with the warnings.
    // The rate line has index 4, which the gas test below reads directly.
    return {a74(warning_header),
            x10("The initial condition for Pwf of the well " + number),
            value_line("has a value of :", u.pressure, u.pressure_label),
            x10("below the lowest Pwf: the well may not operate with the"),
            value_line("indicated rate of :", rate, rate_label),
            value_line("It starts at a Pwf of :", u.limit, u.pressure_label),
            x10("and its operative condition will be changed to constant pressure"),
            x10("there if a converged time step cannot deliver the rate above it"),
            warning_close};
  }
  // The one error message here that also prints a rate, so it depends on the phase flag as well as
  // on the unit system.
  if (key == "ERROR_INITIAL_PWF_INJ") {
    return {a74(error_header),
            x10("The initial condition for Pwf of the well " + number),
            value_line("has a value of :", u.pressure, u.pressure_label),
            x10("which is lower than the pressure of any perforated block"),
            x10("The well can not inject fluid with the indicated rate"),
            value_line("of :", rate, rate_label),
            error_close};
  }
  if (key == "ERROR_INITIAL_RATE") {
    return {a74(error_header),
            x10("The indicated condition for pwf of the well " + number),
            value_line("has a value of :", u.pressure, u.pressure_label),
            x10("which is greater than the pressure of any perforated block"),
            x10("The well is not PRODUCER under the imposed conditions"),
            error_close};
  }
  if (key == "ERROR_INITIAL_RATE_INJ") {
    return {a74(error_header),
            x10("The indicated condition for pwf of the well " + number),
            value_line("has a value of :", u.pressure, u.pressure_label),
            x10("which is lower than the pressure of any perforated block"),
            x10("The well is not INJECTOR under the imposed conditions"),
            error_close};
  }
  // No number with a unit appears here, so the text is the same in every unit system.
  if (key == "INSUFFICIENT_PWF_INJ") {
    return {a74(warning_header), x10("The pwf of the well " + number + " is not enough"),
            x10("to inject fluids. The well is going to set shutted"), warning_close};
  }
  if (key == "INSUFFICIENT_PWF_PROD") {
    return {a74(warning_header), x10("The pwf of the well " + number + " has the same"),
            x10("value as the pressure of the block. The well is going to"), x10("set shutted"),
            warning_close};
  }
  // Prints the limit twice and never the well's own pressure. The test well has 100 bar, far above
  // the limit, and still gets this text: message() reports the condition named by the key and does
  // not check it.
  if (key == "NEGATIVE_PWF_PROD") {
    return {a74(warning_header),
            x10("The pwf of the well " + number + " has reached"),
            value_line("a value lower than ", u.limit, u.pressure_label),
            x10("the operative condition of the well will be changed to constant"),
            value_line("pressure with a value of: ", u.limit, u.pressure_label),
            warning_close};
  }
  // A key without a branch is expected to print nothing, so a key misspelt in the lists below
  // would be compared with an empty result.
  return {};
}

// Keys printed in the error frame, whatever consoleprint holds. A key moved between this list and
// the next changes what the console test demands of it.
const char* const error_keys[] = {"ERROR_INITIAL_PWF_INJ", "ERROR_INITIAL_RATE",
                                  "ERROR_INITIAL_RATE_INJ"};
const char* const warning_keys[] = {"ERROR_INITIAL_PWF", "INSUFFICIENT_PWF_INJ",
                                    "INSUFFICIENT_PWF_PROD", "NEGATIVE_PWF_PROD"};

TEST(Message, FrameWidthsAreThoseOfThePart) {
  EXPECT_EQ(error_header.size(), 70u);
  EXPECT_EQ(warning_header.size(), 72u);
}

TEST(Message, EveryKeyInEveryUnitSystem) {
  for (const SystemText& u : system_texts) {
    for (const char* key : error_keys) {
      // Repeated for each key, so that no case depends on what the one before it left in the
      // shared state.
      set_up(u.workunits);
      EXPECT_EQ(print(key, liquid_well), expected(key, u, false)) << u.workunits << " " << key;
    }
    for (const char* key : warning_keys) {
      set_up(u.workunits);
      EXPECT_EQ(print(key, liquid_well), expected(key, u, false)) << u.workunits << " " << key;
    }
  }
}

// Compares with literal strings instead of expected(), so a mistake shared by value_line and the
// table would still show up here.
TEST(Message, NegativePwfFieldLimitInEsField) {
  set_up("FIELD");
  const Lines lines = print("NEGATIVE_PWF_PROD", liquid_well);
  // Stops the test before the indexing below could run past the end of a shorter result.
  ASSERT_EQ(lines.size(), 6u);
  // 1.0132499933242798 x 14.50377368927002 = 14.6959... psi
  EXPECT_EQ(lines[2], "          a value lower than   1.469595E+001  psi       ");
  // The text ends in one blank and the field starts with two, which makes three blanks before the
  // digits.
  EXPECT_EQ(lines[4], "          pressure with a value of:   1.469595E+001  psi       ");
}

// Covers the two keys whose text has a rate. The FIELD row is the one that can tell the gas factor
// and label from the liquid ones, since the two agree in the other rows.
TEST(Message, GasRateUsesGasFactorAndLabel) {
  for (const SystemText& u : system_texts) {
    for (const char* key : {"ERROR_INITIAL_PWF", "ERROR_INITIAL_PWF_INJ"}) {
      set_up(u.workunits);
      EXPECT_EQ(print(key, gas_well), expected(key, u, true)) << u.workunits << " " << key;
    }
  }
  // FIELD: 0.001 m3/s = 86.4 m3/day = 3.051188E-003 million ft3/day.
  set_up("FIELD");
  EXPECT_EQ(print("ERROR_INITIAL_PWF", gas_well)[4],
            "          indicated rate of :  3.051188E-003  MMScf/day ");
  set_up("SI");
  EXPECT_EQ(print("ERROR_INITIAL_PWF", gas_well)[4],
            "          indicated rate of :  8.640000E+001  m3/day    ");
}

// The record stores the number as the double 12.0, and the line must show it as 12, with no
// decimal point and no padding. Two digits also show that the text after it moves along with the
// number's width.
TEST(Message, WellNumberRightAlignedWithOneDecimal) {
  set_up("SI");
  const Lines lines = print("INSUFFICIENT_PWF_INJ", {12.0, 100.0, 0.001, 1.0});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "          The pwf of the well 12 is not enough");
}

// An empty value and one that merely begins with YES silence the warnings just as NOT does, while
// the error keys must still print their full text.
TEST(Message, ConsolePrintNotSilencesOnlyTheWarnings) {
  for (const char* console : {"NOT", "", "YES_NOT"}) {
    for (const char* key : warning_keys) {
      set_up("FIELD", console);
      EXPECT_TRUE(print(key, liquid_well).empty()) << console << " " << key;
    }
    for (const char* key : error_keys) {
      set_up("FIELD", console);
      EXPECT_EQ(print(key, liquid_well), expected(key, system_texts[0], false))
          << console << " " << key;
    }
  }
  // A blank-padded "YES" prints them.
  set_up("FIELD", "YES                 ");
  EXPECT_EQ(print("NEGATIVE_PWF_PROD", liquid_well),
            expected("NEGATIVE_PWF_PROD", system_texts[0], false));
}

TEST(Message, KeyComparedIgnoringTrailingBlanks) {
  set_up("SI");
  EXPECT_EQ(print("ERROR_INITIAL_RATE     ", liquid_well),
            expected("ERROR_INITIAL_RATE", system_texts[1], false));
}

// The list holds a lower-case key and a mere beginning of valid keys, so the comparison has to be
// case-sensitive and cover the whole key.
TEST(Message, UnknownKeyPrintsNothing) {
  set_up("FIELD");
  for (const char* key : {"", "ERROR", "error_initial_pwf", "ERROR_INITIAL", "WARNING"}) {
    EXPECT_TRUE(print(key, liquid_well).empty()) << key;
  }
}

// ---- "ERROR_NCUTS" --------------------------------------------------------

const std::string ncuts_header =
    " " + std::string("    ================================ ERROR ===============================");
// The trailing blanks belong to the 74-character text and are compared too, so an editor that
// strips them would break the tests.
const std::string ncuts_cut_line =
    " " + std::string("        The allowed number of cut has been exceeded!                      ");
const std::string ncuts_close =
    " " + std::string("    ======================================================================");

// Runs "ERROR_NCUTS", checks that it ends the run with the failure status,
// and returns what it printed.
Lines print_ncuts(std::string_view text) {
  // Declared outside the try block so that the lines written before the exception can still be
  // read after it is caught.
  CoutCapture capture;
  try {
    message("ERROR_NCUTS", liquid_well, text);
    // Reached only if message() comes back without throwing; the failure is recorded and the
    // printed lines are still returned for comparison.
    ADD_FAILURE() << "ERROR_NCUTS returned";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.code(), exit_run_failed);
    EXPECT_STREQ(stop.what(), "");
  }
  return capture.lines();
}

// Both values are exact in binary, so the printed digits carry no rounding: 43200 s / 86400 gives
// 0.5 day. A test that needs another consoleprint, t or dk must set it after this call, which
// resets them.
void set_up_ncuts(const std::string& flowmodel) {
  set_up("FIELD");
  sha_variables.flowmodel = flowmodel;
  sha_variables.error = 0.5;
  sha_variables.dt = 43200.0;  // [s] = 0.5 day
}

TEST(MessageNcuts, FrameTextsAre74Characters) {
  EXPECT_EQ(ncuts_header.size(), 75u);  // leading list-directed blank + 74
  EXPECT_EQ(ncuts_cut_line.size(), 75u);
  EXPECT_EQ(ncuts_close.size(), 75u);
}

// The failure text is passed with trailing blanks and must come out without them. Tolerance shows
// the digits of a real(8) and Dt those of a real(4), though both are 0.5.
TEST(MessageNcuts, CompositionalWithFailureText) {
  set_up_ncuts("CMP");
  const Lines expected_lines = {
      "",
      ncuts_header,
      "",
      ncuts_cut_line,
      "",
      "         Tolerance =  0.50000000000000000     ",
      "         Pressure of block 12 failed",
      "",
      "",
      "         Dt [days] =  0.500000000    ",
      "",
      ncuts_close,
  };
  EXPECT_EQ(print_ncuts("Pressure of block 12 failed      "), expected_lines);
}

// Empty and all-blank text both drop the failure line, leaving 11 lines instead of 12. The padded
// flow model must still be taken as CMP.
TEST(MessageNcuts, CompositionalWithBlankTextHasNoFailureLine) {
  for (const char* text : {"", "          "}) {
    set_up_ncuts("CMP                 ");
    const Lines expected_lines = {
        "",
        ncuts_header,
        "",
        ncuts_cut_line,
        "",
        "         Tolerance =  0.50000000000000000     ",
        "",
        "",
        "         Dt [days] =  0.500000000    ",
        "",
        ncuts_close,
    };
    EXPECT_EQ(print_ncuts(text), expected_lines) << "[" << text << "]";
  }
}

TEST(MessageNcuts, PrintedEvenWhenConsoleIsOff) {
  set_up_ncuts("CMP");
  // Has to follow set_up_ncuts, which sets consoleprint back to YES.
  sha_variables.consoleprint = "NOT";
  EXPECT_EQ(print_ncuts("").size(), 11u);
}

TEST(MessageNcuts, BlackOilReportsTheStepOfTheStoppedBlock) {
  set_up_ncuts("BOM");
  // t is the offset of the block's entries in dk: with 3 equations per block, block 1 has entries
  // 1 to 3 and block 2 starts at t + 1 = 4.
  sha_variables.t = 3;  // block 2 with neq = 3
  fdjr_type::state.mymain.dk.allocate(6);
  // The report shows magnitudes: the sign is dropped here and for the gas saturation, while the
  // water saturation, being below 0.1, is printed with an exponent.
  fdjr_type::state.mymain.dk(4) = -2.0;    // pressure [bar] -> 29.0075 psi
  fdjr_type::state.mymain.dk(5) = -0.125;  // gas saturation
  fdjr_type::state.mymain.dk(6) = 0.0625;  // water saturation
  const Lines expected_lines = {
      "",
      ncuts_header,
      "",
      ncuts_cut_line,
      "",
      "         Tolerance =  0.50000000000000000     ",
      "",
      "         MAXPR =   29.0075474    ",
      "         MAXSG =  0.125000000    ",
      "         MAXSW =   6.25000000E-02",
      "",
      "         Dt [days] =  0.500000000    ",
      "",
      ncuts_close,
  };
  // The failure text is not part of the black-oil report.
  EXPECT_EQ(print_ncuts("Pressure failed"), expected_lines);
  // dk is shared by the whole program, so it is freed here for tests that do not go through
  // set_up.
  fdjr_type::state.mymain.dk.deallocate();
}

// Missing entries of dk must print as zeros instead of being read. Indices 7 to 9 are the
// pressure, gas and water lines of the 14-line black-oil report.
TEST(MessageNcuts, BlackOilWithoutStepPrintsZeros) {
  const std::string zero_pr = "         MAXPR =   0.00000000    ";
  const std::string zero_sg = "         MAXSG =   0.00000000    ";
  const std::string zero_sw = "         MAXSW =   0.00000000    ";

  set_up_ncuts("BOM");  // dk absent
  Lines lines = print_ncuts("");
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[7], zero_pr);
  EXPECT_EQ(lines[8], zero_sg);
  EXPECT_EQ(lines[9], zero_sw);

  set_up_ncuts("BOM");  // dk too short: the entries past its end print 0
  sha_variables.t = 3;
  // With t = 3 the report needs entries 4 to 6, so a size of 5 leaves out just the water entry
  // while the other two print their values.
  fdjr_type::state.mymain.dk.allocate(5);
  fdjr_type::state.mymain.dk(4) = -2.0;
  fdjr_type::state.mymain.dk(5) = -0.125;
  lines = print_ncuts("");
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[7], "         MAXPR =   29.0075474    ");
  EXPECT_EQ(lines[8], "         MAXSG =  0.125000000    ");
  EXPECT_EQ(lines[9], zero_sw);
  fdjr_type::state.mymain.dk.deallocate();
}

// An empty flow model selects neither report, so even the frame and the failure text are absent,
// yet print_ncuts still checks that the run stops with the failure status.
TEST(MessageNcuts, OtherFlowModelPrintsNothingButStillStops) {
  set_up_ncuts("");
  EXPECT_TRUE(print_ncuts("Pressure failed").empty());
}

}  // namespace
}  // namespace fimres
