#include "compositional/pcmp_viscosity.hpp"

#include "compositional/cmp_variables.hpp"
#include "compositional/pseudo_compositional.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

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
  const int rows = sha.npvt(unit);
  const auto column = table_row(*entry.abscissae, unit);
  int idx = 0;
  linear_interpolation(entry.abscissa, rows, column, table_row(sha.vuo, unit), 0, idx, visc_oil);
  linear_interpolation(entry.abscissa, rows, column, table_row(sha.vug, unit), 0, idx, visc_gas);
}

}  // namespace fimres
