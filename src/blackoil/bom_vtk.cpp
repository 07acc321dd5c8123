// The black-oil block fields and well series of the VTK files.
#include <string_view>

#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

// reads: sha.voutres/noutr, bom.pok/sgk/swk, sha.presconv
// The gas saturation shown is free gas (0 in undersaturated oil).
void bom_vtk(const BomFieldWriter& write_scalar) {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  // Both arrays are local copies sized from sgk, so the solver's own saturations stay as the
  // Newton iterate left them.
  Array<double, 1> oil(bom.sgk.size());
  Array<double, 1> gas(bom.sgk.size());
  for (int c = 1; c <= static_cast<int>(bom.sgk.size()); ++c) {
    gas(c) = bom_free_gas(bom.sgk(c));
    // Oil is the remainder after free gas, not after the raw unknown. With sgk = -0.1 and swk =
    // 0.2, gas is 0 and oil 0.8; the raw value would give 0.9.
    oil(c) = 1.0 - gas(c) - bom.swk(c);
  }
  // Fields go out in the order of the request list; a keyword matching none of the four writes
  // nothing here.
  for (int r = 1; r <= sha.noutr; ++r) {
    const std::string& keyword = sha.voutres(r);
    if (keyword_is(keyword, "PRES")) write_scalar("Pressure", bom.pok, sha.presconv);
    if (keyword_is(keyword, "SO")) write_scalar("Sat_Oil", oil, 1.0);
    if (keyword_is(keyword, "SG")) write_scalar("Sat_Gas", gas, 1.0);
    if (keyword_is(keyword, "SW")) write_scalar("Sat_Wat", bom.swk, 1.0);
  }
}

// reads: sha.voutwell/noutw/nwells, bom.qosc .. qwac, cmp.bhfp, the unit factors
void bom_vtk_wells(BomWellWriter writer) {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  // Rates are held per second, so their factors carry timeconv; the cumulative volumes below use
  // only the volume factor.
  const double liquid_rate = sha.timeconv / sha.qlscconv;
  const double gas_rate = sha.timeconv / sha.qgscconv;
  // Runs over well numbers up to nwells, the index of the (well) arrays, not over the nw current
  // wells.
  for (int i = 1; i <= sha.nwells; ++i) {
    for (int j = 1; j <= sha.noutw; ++j) {
      const std::string& keyword = sha.voutwell(j);
      if (keyword_is(keyword, "BHFP")) {
        // Values are passed unconverted, with the unit factor alongside.
        writer(i, "BHFP", cmp_variables.bhfp(i), sha.presconv);
      } else if (keyword_is(keyword, "QOSC")) {
        writer(i, "SC_Oil_Rate", bom.qosc(i), liquid_rate);
      } else if (keyword_is(keyword, "QGSC")) {
        writer(i, "SC_Gas_Rate", bom.qgsc(i), gas_rate);
      } else if (keyword_is(keyword, "QWSC")) {
        writer(i, "SC_Water_Rate", bom.qwsc(i), liquid_rate);
      } else if (keyword_is(keyword, "QOAC")) {
        writer(i, "Acum_Oil_Flux", bom.qoac(i), 1.0 / sha.qlscconv);
      } else if (keyword_is(keyword, "QGAC")) {
        writer(i, "Acum_Gas_Flux", bom.qgac(i), 1.0 / sha.qgscconv);
      } else if (keyword_is(keyword, "QWAC")) {
        writer(i, "Acum_Water_Flux", bom.qwac(i), 1.0 / sha.qlscconv);
      }
    }
  }
}

}  // namespace fimres
