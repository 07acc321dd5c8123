#include "compositional/pcmp_viscosity.hpp"

#include "compositional/cmp_variables.hpp"
#include "compositional/pseudo_compositional.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_assembly.hpp"

namespace fimres {

namespace {

// The viscosities read at one pressure, kept for the keeping pass in
// progress (fdjr_type::keeping_pass), where the perturbations of a
// block's component amounts read them again at the same pressure. They are
// the numbers the two lookups give.
struct KeptViscosities {
  fdjr_type::KeptKey key;
  double oil = 0.0;
  double gas = 0.0;
};

KeptViscosities kept;

// The last place of the viscosities' pressure in the table.
fdjr_type::KeptTablePlace places;

}  // namespace

PcmpTableEntry pcmp_table_entry(int unit, double p_oil) {
  const auto& cmp = cmp_variables;
  // A two-phase mixture is read at the oil pressure, whatever its
  // saturation pressure: that is not sought.
  if (cmp.l_mol > 0.0 && cmp.l_mol < 1.0) return {p_oil, false};

  double hydrocarbons = 0.0;
  for (int i = 1; i <= cmp.nnoc; ++i) hydrocarbons += cmp.z_comp(i);
  double psat = 0.0;
  pcmp_satpressure(unit, p_oil, cmp.z_comp, psat);

  const bool one_phase = cmp.l_mol == 1.0 || cmp.l_mol == 0.0;
  if (p_oil > psat && hydrocarbons > 0.0 && one_phase) return {psat, true};
  return {p_oil, false};
}

void pcmp_hydrocarbon_viscosities(int unit, const PcmpTableEntry& entry, double& visc_oil,
                                  double& visc_gas) {
  const auto& sha = sha_variables;
  const auto key = fdjr_type::kept_key(unit, entry.pressure);
  if (key && kept.key == *key) {
    visc_oil = kept.oil;
    visc_gas = kept.gas;
    return;
  }
  const int rows = sha.npvt(unit);
  const auto pressures = table_row(sha.vpr, unit);
  const TablePlace place = places.find(entry.pressure, rows, pressures);
  if (place.kind == TablePlace::nothing) {
    // A pressure that is not a number: the lookups report it.
    int idx = 0;
    linear_interpolation(entry.pressure, rows, pressures, table_row(sha.vuo, unit), 0, idx,
                         visc_oil);
    linear_interpolation(entry.pressure, rows, pressures, table_row(sha.vug, unit), 0, idx,
                         visc_gas);
    return;
  }
  const PlacedAbscissa at(place, entry.pressure, pressures);
  visc_oil = at(table_row(sha.vuo, unit));
  visc_gas = at(table_row(sha.vug, unit));
  if (key) kept = {*key, visc_oil, visc_gas};
}

}  // namespace fimres
