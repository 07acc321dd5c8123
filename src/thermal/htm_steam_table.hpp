// The saturated water and steam table of the thermal model and its lookup:
// the water enthalpies of the phase enthalpies (htm_enthalpy.hpp).
#pragma once

namespace fimres {

inline constexpr int steam_table_rows = 141;

// Creates and fills press_tab, temp_tab, h_f and h_g of htm_variables: 141
// saturation states from 0.01 bar to the critical point (220.9 bar,
// 647.29 K). The enthalpies are turned into J/mol with the molar mass of
// water of flow unit 1 (cmp_variables.mww(1, nnoc + 1)), whatever the flow
// unit of a block. Run once, before the first flash of a thermal run.
void htm_steam_properties_initialization();

// Saturated liquid (hl) and vapour (hv) enthalpies, J/mol, looked up at the
// temperature t (K) for mode 'T' or at the pressure p (bar) for mode 'P',
// linear between rows and held at the first or last row outside the table;
// hmix = (1 - quality) hl + quality hv. Any other mode writes nothing.
void htm_water_enthalpy(char mode, double t, double p, double quality, double& hl, double& hv,
                        double& hmix);

}  // namespace fimres
