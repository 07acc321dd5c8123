// Properties of the cell under evaluation, from its working values.
//
// The residual callbacks load the oil pressure, component amounts and
// temperature of cell sha_variables.id (cmp_unknowns.hpp); everything the
// face, residual and well terms need then follows here: the flash, phase
// amounts, molar and mass densities, gradients, viscosities, saturations,
// porosity and permeabilities, relative permeabilities, capillary and phase
// pressures and mobilities. Every other cell is seen through its stored
// iterate (the _k arrays).
#pragma once

namespace fimres {

// Every property of the cell under evaluation. Writes the working arrays of
// cmp_variables (z_comp, molar_fractions, mol_frac, phase_frac, zj_comp,
// phase_mol, phase_mol_den, phase_mw, phase_gradient, phase_visc,
// saturation, relative_perm, capillarypressures, pressure(2..3), mobility),
// the working rock values fi, kx, ky, kz of bom_variables and, with the
// thermal model, the flash enthalpies. Leaves the package fluid's next flash
// a full one.
void cmp_properties_block();

// The same properties for the cell at its stored iterate (mode 'N' of the
// assembly) on the pseudo-compositional route, taken from the sweep over the
// iterate (cmp_time_k) that precedes every assembly instead of being
// evaluated again: that sweep flashed the same amounts at the same pressure
// and temperature by the same operations, and read the table values at the
// phase pressures it stored, so they are the same numbers.
// Returns false and does nothing on the other routes, with the thermal or
// species model on, and in the straightforward assembly
// (fdjr_type::state.reference_assembly), which evaluates everything.
// reads: the cell's _k properties, cmp.press_phase_k, bom.fik, bom.kxk..kzk
// writes: as cmp_properties_block, except the flash's work arrays
// (molar_fractions, phase_frac, zj_comp, l_mol) and capillarypressures
bool cmp_iterate_properties_block();

// Warm start of the flash of `cell` from its stored flash data, when flash
// data are saved: a cell last found single-phase flashes as one phase at
// once; past countertosaveflashdata iterations a multiphase cell starts from
// its stored K-values and phase fractions; otherwise the options stay.
void cmp_flash_warm_start(int cell);

// While it lives, the package fluid's isenthalpic flashes judge whether the
// feed is pure water by cell's state at the old time level (its own last
// accepted state), not by the iterate's feed, so that the Newton iterates of
// one step flash the cell by one route. Other forms leave it unset.
// reads: cmp.mol_i_n, sha.model_form
// writes: flash_variables::oilmixture.options.water_fraction_n
class FlashWaterOfCell {
 public:
  explicit FlashWaterOfCell(int cell);
  ~FlashWaterOfCell();
  FlashWaterOfCell(const FlashWaterOfCell&) = delete;
  FlashWaterOfCell& operator=(const FlashWaterOfCell&) = delete;
};

}  // namespace fimres
