// Where a pseudo-compositional mixture enters its flow unit's black-oil
// table, and the oil and gas viscosities read there. The iterate's cell
// properties and the time-level properties both read the table this way.
#pragma once

#include "common/array.hpp"

namespace fimres {

// Below the saturation pressure (and for a two-phase mixture) the table is
// entered at the oil pressure against the pressure column sha.vpr. An
// undersaturated mixture that the flash left all liquid or all vapour enters
// it at its oil or gas component fraction, against the composition of the
// saturated phase at each table pressure (cmp.vz_oilcomp, cmp.vz_gascomp),
// which reads the table at the mixture's own saturation point. A mixture
// without hydrocarbons has no component fraction to enter by; its oil and
// gas phases are absent, so the pressure column serves.
struct PcmpTableEntry {
  double abscissa = 0.0;                        // bar, or a component fraction
  const Array<double, 2>* abscissae = nullptr;  // (unit, row) column the abscissa is read against
  bool by_pressure = true;                      // abscissae is the pressure column
};

// The entry of the mixture cmp.z_comp of flow unit `unit` at oil pressure
// p_oil (bar), after the flash that set cmp.l_mol.
// reads: cmp.z_comp, cmp.nnoc, cmp.l_mol, sha.vpr, cmp.vz_oilcomp, cmp.vz_gascomp
PcmpTableEntry pcmp_table_entry(int unit, double p_oil);

// Oil and gas viscosities of flow unit `unit` at `entry` (table unit).
// reads: sha.npvt, sha.vuo, sha.vug
void pcmp_hydrocarbon_viscosities(int unit, const PcmpTableEntry& entry, double& visc_oil,
                                  double& visc_gas);

}  // namespace fimres
