#include "core/conversion_factors.hpp"

#include "common/text.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

// ft, psi, bbl, million ft3, lb/ft3, day.
constexpr UnitFactors field_factors{
    .lengconv = 0.30480000376701355,  // 0.3048f
    .presconv = 14.50377368927002,    // 14.503774f
    .qlscconv = 0.15898723900318146,  // 0.158987239f
    .qgscconv = 28316.836804151535,
    .densconv = 16.018463134765625,  // 16.0184631f
    .timeconv = 86400.0,
    .fvfgconv = 0.005614583492279053,
    .ogrconv = 0.005614583492279053,
    .gorconv = 178.1076016369085,
    .temperconv = 0.5555555702727522,  // the Part's value (not 5/9 widened)
    .mwconv = 0.001,
    .crivolconv = 0.06239999830722809,  // 0.0624f
    .iftconv = 0.001,
    .energyconv = 1055.06005859375,  // 1055.06f
    .enthconv = 2.326000213623047,   // the Part's value (a float, next above 2.326f)
};

// m, kPa, m3, m3, kg/m3, day.
constexpr UnitFactors si_factors{
    .lengconv = 1.0,
    .presconv = 100.0,
    .qlscconv = 1.0,
    .qgscconv = 1.0,
    .densconv = 1.0,
    .timeconv = 86400.0,
    .fvfgconv = 1.0,
    .ogrconv = 1.0,
    .gorconv = 1.0,
    .temperconv = 1.0,
    .mwconv = 1.0,
    .crivolconv = 0.06239999830722809,  // 0.0624f
    .iftconv = 1.0,
    .energyconv = 1.0,
    .enthconv = 1.0,
};

// cm, atm, cm3, cm3, g/cm3, s.
constexpr UnitFactors lab_factors{
    .lengconv = 0.009999999776482582,  // 0.01f
    .presconv = 0.9869232773780823,    // 0.98692327f
    .qlscconv = 1e-06,
    .qgscconv = 1e-06,
    .densconv = 1000.0,
    .timeconv = 1.0,
    .fvfgconv = 1.0,
    .ogrconv = 1.0,
    .gorconv = 1.0,
    .temperconv = 1.0,
    .mwconv = 0.001,
    .crivolconv = 0.001,
    .iftconv = 0.001,
    .energyconv = 1.0,
    .enthconv = 1.0,
};

// cm, psi, cm3, cm3, g/cm3, min; keeps the field gas-oil ratios.
constexpr UnitFactors labun_factors{
    .lengconv = 0.009999999776482582,  // 0.01f
    .presconv = 14.50377368927002,     // 14.503774f
    .qlscconv = 1e-06,
    .qgscconv = 1e-06,
    .densconv = 1000.0,
    .timeconv = 60.0,
    .fvfgconv = 0.005614583492279053,
    .ogrconv = 0.005614583492279053,
    .gorconv = 178.1076016369085,
    .temperconv = 1.0,
    .mwconv = 0.001,
    .crivolconv = 0.001,
    .iftconv = 0.001,
    .energyconv = 1.0,
    .enthconv = 1.0,
};

}  // namespace

const UnitFactors* unit_factors(std::string_view workunits) {
  if (keyword_is(workunits, "FIELD")) return &field_factors;
  if (keyword_is(workunits, "SI")) return &si_factors;
  if (keyword_is(workunits, "LAB")) return &lab_factors;
  if (keyword_is(workunits, "LABUN")) return &labun_factors;
  return nullptr;
}

void conversion_factors() {
  auto& sha = sha_variables;

  // Constants, for every unit system.
  sha.pi = 3.141592653589793;
  sha.gama = 1e-05;                  // bar per Pa
  sha.g = 9.806634902954102;         // m/s2; the Part's value, which is 9.806635f widened
  sha.min_pwf = 1.0132499933242798;  // bar, 1.01325f
  sha.max_pwf = 690.0;               // bar

  const UnitFactors* f = unit_factors(sha.workunits);
  if (f == nullptr) return;  // unknown system: every factor keeps its value

  sha.lengconv = f->lengconv;
  // The angular direction of a radial grid is given in degrees, stored in radians.
  sha.lengconvy = keyword_is(sha.meshtype, "RADIAL") ? 0.017453292519943295 : f->lengconv;
  sha.kabsconv = 9.869233e-16;  // m2 per mD
  sha.viscconv = 1e-08;         // bar*s per cP
  sha.presconv = f->presconv;
  sha.qlscconv = f->qlscconv;
  sha.qgscconv = f->qgscconv;
  sha.densconv = f->densconv;
  sha.timeconv = f->timeconv;
  sha.ppmconv = 0.001;
  sha.fvfgconv = f->fvfgconv;
  sha.ogrconv = f->ogrconv;
  sha.gorconv = f->gorconv;
}

}  // namespace fimres
