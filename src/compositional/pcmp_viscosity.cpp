#include "compositional/pcmp_viscosity.hpp"

#include <cmath>

#include "compositional/cmp_variables.hpp"
#include "compositional/pseudo_compositional.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_assembly.hpp"

namespace fimres {

namespace {

// The viscosities read by pressure, kept for the incremental assembly in
// progress (fdjr_type::incremental_assembly), where the perturbations of a
// block's component amounts read them again at the same pressure. They are
// the numbers the two lookups give.
struct KeptViscosities {
  fdjr_type::KeptKey key;
  double oil = 0.0;
  double gas = 0.0;
};

KeptViscosities kept;

}  // namespace

PcmpTableEntry pcmp_table_entry(int unit, double p_oil) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;

  double hydrocarbons = 0.0;
  for (int i = 1; i <= cmp.nnoc; ++i) hydrocarbons += cmp.z_comp(i);
  double psat = 0.0;
  pcmp_satpressure(unit, p_oil, cmp.z_comp, psat);

  PcmpTableEntry entry{p_oil, &sha.vpr, true};
  if (p_oil > psat && hydrocarbons > 0.0) {
    if (cmp.l_mol == 1.0) {
      entry = {cmp.z_comp(1) / hydrocarbons, &cmp.vz_oilcomp, false};
    } else if (cmp.l_mol == 0.0) {
      entry = {cmp.z_comp(2) / hydrocarbons, &cmp.vz_gascomp, false};
    }
  }
  return entry;
}

void pcmp_hydrocarbon_viscosities(int unit, const PcmpTableEntry& entry, double& visc_oil,
                                  double& visc_gas) {
  const auto& sha = sha_variables;
  const auto key = entry.by_pressure ? fdjr_type::kept_key(unit, entry.abscissa) : std::nullopt;
  if (key && kept.key == *key) {
    visc_oil = kept.oil;
    visc_gas = kept.gas;
    return;
  }
  const int rows = sha.npvt(unit);
  const auto column = table_row(*entry.abscissae, unit);
  if (!entry.by_pressure && !std::isnan(entry.abscissa)) {
    // A fraction of the composition columns: the place the flash found.
    const TablePlace place = pcmp_composition_place(unit, entry.abscissa, *entry.abscissae);
    visc_oil = place_value(place, entry.abscissa, column, table_row(sha.vuo, unit));
    visc_gas = place_value(place, entry.abscissa, column, table_row(sha.vug, unit));
    return;
  }
  int idx = 0;
  linear_interpolation(entry.abscissa, rows, column, table_row(sha.vuo, unit), 0, idx, visc_oil);
  linear_interpolation(entry.abscissa, rows, column, table_row(sha.vug, unit), 0, idx, visc_gas);
  if (key) kept = {*key, visc_oil, visc_gas};
}

}  // namespace fimres
