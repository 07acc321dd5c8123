// Where a pseudo-compositional mixture enters its flow unit's black-oil
// table, and the oil and gas viscosities read there. The iterate's cell
// properties and the time-level properties both read the table this way.
#pragma once

namespace fimres {

// Below the saturation pressure (and for a two-phase mixture) the table is
// read at the oil pressure. An undersaturated mixture that the flash left
// all liquid or all vapour is read at its own saturation pressure (the
// bubble point of the liquid, the dew point of the vapour), where the
// table's saturated phase has the mixture's composition: the black-oil
// equations read undersaturated oil's viscosity at its bubble point too. A
// mixture without hydrocarbons has no saturation point; its oil and gas
// phases are absent, and the oil pressure serves.
struct PcmpTableEntry {
  double pressure = 0.0;       // bar, where the oil and gas columns are read
  bool at_saturation = false;  // pressure is the mixture's saturation pressure
};

// The entry of the mixture cmp.z_comp of flow unit `unit` at oil pressure
// p_oil (bar), after the flash that set cmp.l_mol.
// reads: cmp.z_comp, cmp.nnoc, cmp.l_mol, the unit's tables (pcmp_satpressure)
PcmpTableEntry pcmp_table_entry(int unit, double p_oil);

// Oil and gas viscosities of flow unit `unit` at `entry` (table unit), linear
// in pressure between two rows of the table, held beyond its ends.
// reads: sha.npvt, sha.vpr, sha.vuo, sha.vug
void pcmp_hydrocarbon_viscosities(int unit, const PcmpTableEntry& entry, double& visc_oil,
                                  double& visc_gas);

}  // namespace fimres
