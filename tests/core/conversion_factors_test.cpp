// Unit factors of the four work unit systems: every factor of
// every system against the exact double of the Part's table, the radial
// angular factor, an unknown system, and a second call.
#include "core/conversion_factors.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres {
namespace {

// The table's single-precision literals, widened, are exactly the doubles it
// lists (where the Part says "s.p." and the literal).
static_assert(static_cast<double>(0.3048f) == 0.30480000376701355);
// Single precision cannot hold 0.01 exactly, so the widened value differs from the double 0.01.
// The expected tables below list the widened digits, and a factor computed from the double literal
// would fail the exact comparisons.
static_assert(static_cast<double>(0.01f) == 0.009999999776482582);
static_assert(static_cast<double>(14.503774f) == 14.50377368927002);
static_assert(static_cast<double>(0.98692327f) == 0.9869232773780823);
static_assert(static_cast<double>(0.158987239f) == 0.15898723900318146);
static_assert(static_cast<double>(16.0184631f) == 16.018463134765625);
static_assert(static_cast<double>(0.0624f) == 0.06239999830722809);
static_assert(static_cast<double>(1055.06f) == 1055.06005859375);
static_assert(static_cast<double>(1.01325f) == 1.0132499933242798);

void reset_state() {
  test_support::reset_all_state();
}

// The conversion functions take no arguments: the system and mesh type reach them through
// sha_variables, so both names must be assigned before the calls. Nothing is reset here, which
// lets a test call this twice and see what survives the first run.
void run(const std::string& workunits, const std::string& meshtype) {
  sha_variables.workunits = workunits;
  sha_variables.meshtype = meshtype;
  conversion_factors();
  cmp_conversion_factors();
  htm_conversion_factors();
}

struct Factor {
  const char* name;
  // Points at the live global, not a copy, so the value read is the one current when the pointer
  // is dereferenced.
  double* value;
  double field, si, lab, labun;  // expected
};

// Builds the list afresh on each call, but its pointers lead to the same globals. lengconv must
// stay first, because the radial test reads its expected value as element 0.
std::vector<Factor> factors() {
  auto& s = sha_variables;
  auto& c = cmp_variables;
  auto& h = htm_variables;
  const double field_len = 0.30480000376701355, lab_len = 0.009999999776482582;
  // The last two are reciprocals: 178.1076 times 0.00561458 is 1 to rounding. The gas-oil ratio
  // factor is also the FIELD gas rate factor over the liquid one, divided by 1000: 28316.84 /
  // 0.158987 / 1000 = 178.1076.
  const double psi = 14.50377368927002, fvfg = 0.005614583492279053, gor = 178.1076016369085;
  return {
      {"lengconv", &s.lengconv, field_len, 1.0, lab_len, lab_len},
      {"lengconvy", &s.lengconvy, field_len, 1.0, lab_len, lab_len},
      {"kabsconv", &s.kabsconv, 9.869233e-16, 9.869233e-16, 9.869233e-16, 9.869233e-16},
      {"viscconv", &s.viscconv, 1e-08, 1e-08, 1e-08, 1e-08},
      {"presconv", &s.presconv, psi, 100.0, 0.9869232773780823, psi},
      {"qlscconv", &s.qlscconv, 0.15898723900318146, 1.0, 1e-06, 1e-06},
      {"qgscconv", &s.qgscconv, 28316.836804151535, 1.0, 1e-06, 1e-06},
      {"densconv", &s.densconv, 16.018463134765625, 1.0, 1000.0, 1000.0},
      {"timeconv", &s.timeconv, 86400.0, 86400.0, 1.0, 60.0},
      {"ppmconv", &s.ppmconv, 0.001, 0.001, 0.001, 0.001},
      {"fvfgconv", &s.fvfgconv, fvfg, 1.0, 1.0, fvfg},
      {"ogrconv", &s.ogrconv, fvfg, 1.0, 1.0, fvfg},
      {"gorconv", &s.gorconv, gor, 1.0, 1.0, gor},
      {"temperconv", &c.temperconv, 0.5555555702727522, 1.0, 1.0, 1.0},
      {"mwconv", &c.mwconv, 0.001, 1.0, 0.001, 0.001},
      {"crivolconv", &c.crivolconv, 0.06239999830722809, 0.06239999830722809, 0.001, 0.001},
      {"iftconv", &c.iftconv, 0.001, 1.0, 0.001, 0.001},
      {"energyconv", &h.energyconv, 1055.06005859375, 1.0, 1.0, 1.0},
      {"enthconv", &h.enthconv, 2.326000213623047, 1.0, 1.0, 1.0},
      // Constants, the same in every system.
      {"pi", &s.pi, 3.141592653589793, 3.141592653589793, 3.141592653589793, 3.141592653589793},
      {"gama", &s.gama, 1e-05, 1e-05, 1e-05, 1e-05},
      {"g", &s.g, 9.806634902954102, 9.806634902954102, 9.806634902954102, 9.806634902954102},
      {"min_pwf", &s.min_pwf, 1.0132499933242798, 1.0132499933242798, 1.0132499933242798,
       1.0132499933242798},
      {"max_pwf", &s.max_pwf, 690.0, 690.0, 690.0, 690.0},
  };
}

struct System {
  const char* workunits;
  // A pointer to member picks the expected column, so one loop serves all four systems through
  // f.*sys.expected.
  double Factor::*expected;
};

const System systems[] = {
    {"FIELD", &Factor::field},
    {"SI", &Factor::si},
    {"LAB", &Factor::lab},
    {"LABUN", &Factor::labun},
};

TEST(ConversionFactors, EveryFactorOfEverySystem) {
  for (const System& sys : systems) {
    reset_state();
    run(sys.workunits, "CART");
    for (const Factor& f : factors()) {
      // Exact equality is intended: a tolerance would hide a factor computed in the wrong
      // precision.
      EXPECT_EQ(*f.value, f.*sys.expected) << sys.workunits << " " << f.name;
    }
  }
}

TEST(ConversionFactors, TrailingBlanksIgnored) {
  reset_state();
  // Both names are padded to 20 characters; without trimming, neither would match and the factors
  // would stay at their reset values.
  run("LABUN               ", "CART                ");
  EXPECT_EQ(sha_variables.timeconv, 60.0);
  EXPECT_EQ(sha_variables.lengconvy, 0.009999999776482582);
}

TEST(ConversionFactors, RadialAngularDirectionInRadians) {
  for (const System& sys : systems) {
    reset_state();
    run(sys.workunits, "RADIAL              ");
    // This is pi / 180, degrees to radians, and it does not depend on the unit system; only
    // lengconv still follows the system.
    EXPECT_EQ(sha_variables.lengconvy, 0.017453292519943295) << sys.workunits;
    EXPECT_EQ(sha_variables.lengconv, factors()[0].*sys.expected) << sys.workunits;
  }
  reset_state();
  run("FIELD", "RADIAL");
  EXPECT_EQ(sha_variables.lengconv, 0.30480000376701355);
  EXPECT_EQ(sha_variables.lengconvy, 0.017453292519943295);
}

TEST(ConversionFactors, SiPressureInKilopascal) {
  reset_state();
  run("SI", "CART");
  // The pressure factor is a divisor, units per bar: 250 / 100 = 2.5. Length factors work the
  // other way and multiply, as 0.3048 m per ft does.
  EXPECT_EQ(250.0 / sha_variables.presconv, 2.5);  // 250 kPa [bar]
}

// LABUN mixes its sources: the gas-oil ratio matches FIELD, the liquid rate matches LAB, and the
// time factor of 60 is its own.
TEST(ConversionFactors, LabunKeepsFieldGasRatios) {
  reset_state();
  run("LABUN", "CART");
  EXPECT_EQ(sha_variables.gorconv, 178.1076016369085);
  EXPECT_EQ(sha_variables.qlscconv, 1e-06);
  EXPECT_EQ(sha_variables.timeconv, 60.0);
}

// The zeros come from the reset, so this holds only when no known system ran since.
TEST(ConversionFactors, UnknownSystemInFreshRunLeavesFactorsZero) {
  reset_state();
  run("IMPERIAL", "CART");
  for (const Factor& f : factors()) {
    const std::string name = f.name;
    if (name == "pi" || name == "gama" || name == "g" || name == "min_pwf" || name == "max_pwf") {
      // Any column would do here, as the constants have the same value in all four.
      EXPECT_EQ(*f.value, f.field) << name;  // constants are set for every system
    } else {
      EXPECT_EQ(*f.value, 0.0) << name;
    }
  }
}

TEST(ConversionFactors, UnknownSystemKeepsPreviousValues) {
  for (const System& sys : systems) {
    reset_state();
    run(sys.workunits, "RADIAL");
    // There is no reset before this second run, and the mesh changes from RADIAL to CART to show
    // that an unknown system leaves even the angular factor at pi / 180.
    run("", "CART");  // unknown: nothing but the constants changes, lengconvy included
    for (const Factor& f : factors()) {
      const double expected =
          std::string(f.name) == "lengconvy" ? 0.017453292519943295 : f.*sys.expected;
      EXPECT_EQ(*f.value, expected) << sys.workunits << " " << f.name;
    }
  }
}

TEST(ConversionFactors, SecondCallGivesSameFactors) {
  for (const System& sys : systems) {
    reset_state();
    run(sys.workunits, "CART");
    std::vector<double> first;
    for (const Factor& f : factors()) first.push_back(*f.value);
    // Called directly with the inputs unchanged; a factor scaled in place instead of assigned
    // would differ on this pass.
    conversion_factors();
    cmp_conversion_factors();
    htm_conversion_factors();
    std::vector<double> second;
    for (const Factor& f : factors()) second.push_back(*f.value);
    EXPECT_EQ(first, second) << sys.workunits;
  }
}

TEST(ConversionFactors, SwitchingSystemReplacesEveryFactor) {
  reset_state();
  run("FIELD", "CART");
  // Running over FIELD values exposes a factor that SI fails to assign: gorconv must drop from
  // 178.1 to 1. Factors equal in both systems, such as timeconv at 86400, cannot show this.
  run("SI", "CART");
  for (const Factor& f : factors()) EXPECT_EQ(*f.value, f.si) << f.name;
}

}  // namespace
}  // namespace fimres
