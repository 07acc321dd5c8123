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

// Temperature band below the saturation temperature over which the water
// phase takes up its latent heat (K).
inline constexpr double vaporisation_band = 1.0;

// Heat capacity of steam above its saturation temperature: the ideal-gas
// heat capacity of water vapour, J/(kg K) (IAPWS-IF97 at low pressure,
// 450-650 K: 1.93 to 2.05 kJ/(kg K)).
inline constexpr double steam_heat_capacity = 2000.0;

// Temperatures the table covers (K), its first and last rows: the water
// enthalpies are held at those rows outside them.
inline constexpr double steam_table_lowest_temperature = 280.13;
inline constexpr double steam_table_highest_temperature = 647.29;

// The boiling band of water at pressure p (bar), K: from `start` =
// t_sat - vaporisation_band to `end` = t_sat, the table's saturation
// temperature at p.
struct BoilingBand {
  double start = 0.0;
  double end = 0.0;
};
BoilingBand htm_boiling_band(double p);

// Molar enthalpy (J/mol) of a block's water phase at temperature t (K) and
// pressure p (bar), with t_sat, hv_sat the table's saturation temperature
// and saturated-steam enthalpy at p. Liquid water, the saturated liquid
// enthalpy at t, up to the start of the boiling band; across the band the
// water takes up its latent heat, rising linearly to hv_sat at t_sat (wet
// steam, its quality growing across the band); above t_sat steam, hv_sat
// plus the steam heat capacity times (t - t_sat). Liquid water held above
// its boiling point would store no latent heat: steam condensing in a block
// could then only heat it, far above the steam's own temperature.
double htm_water_phase_enthalpy(double t, double p);

}  // namespace fimres
