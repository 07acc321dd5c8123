/*
 * Gives the molar enthalpy of water as liquid, boiling mixture or steam from a fixed table of
 * saturation states. The initialisation copies the table into htm_variables and turns its mass
 * enthalpies into molar ones, so it has to run before any lookup, and after the molar weights in
 * cmp_variables are set. The lookups then interpolate linearly in those shared arrays, by
 * temperature or by pressure. The phase enthalpy combines both: the boiling band comes from the
 * pressure, the liquid value from the temperature, and the steam value from the pressure again.
 * Pressures are in bar, temperatures in K, enthalpies in J/mol.
 */
#include "thermal/htm_steam_table.hpp"

#include <array>

#include "common/allocate.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/linear_interpolation.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// One saturation state as stored: pressure (bar), temperature (K), and the
// enthalpies of saturated liquid and saturated steam in 100 kJ/kg, as
// single-precision constants.
struct SteamRow {
  // The rows below fill these members by position, so changing the order here would silently swap
  // columns. Pressure and temperature both rise from row to row, which lets either serve as the
  // abscissa of a lookup. h_g cannot: it peaks near 30 bar and then falls until it meets h_f in
  // the last row.
  float p, t, h_f, h_g;
};

// Saturated water and steam. The rows at 0.01, 0.1, 1, 1.013, 10, 20, 21.09,
// 110, 200 and 220.9 bar are the reference rows of the table, critical point
// (220.9 bar, 647.29 K) last; the others are IAPWS-IF97 saturation states
// (IAPWS 2007, through python3-iapws 1.5) at the same pressures, rounded to
// the stored precision, printed by generate_steam_table.py beside this file.
// clang-format off
constexpr std::array<SteamRow, steam_table_rows> steam_rows = {{
    {0.01f, 280.13f, 0.29335f, 25.144f},
    {0.1f, 318.98f, 1.91832f, 25.848f},
    {0.2f, 333.21f, 2.514f, 26.089f},
    {0.3f, 342.25f, 2.89229f, 26.246f},
    {0.4f, 349.01f, 3.17566f, 26.361f},
    {0.5f, 354.47f, 3.40476f, 26.452f},
    {0.75f, 364.91f, 3.84365f, 26.624f},
    {1.0f, 372.78f, 4.17511f, 26.754f},
    {1.013f, 373.15f, 4.19064f, 26.76f},
    {1.25f, 379.12f, 4.44296f, 26.849f},
    {1.5f, 384.5f, 4.67081f, 26.931f},
    {1.75f, 389.19f, 4.8697f, 27.001f},
    {2.0f, 393.36f, 5.04684f, 27.062f},
    {2.25f, 397.13f, 5.207f, 27.117f},
    {2.5f, 400.56f, 5.3535f, 27.165f},
    {2.75f, 403.73f, 5.48875f, 27.209f},
    {3.0f, 406.68f, 5.61455f, 27.249f},
    {3.25f, 409.43f, 5.73231f, 27.286f},
    {3.5f, 412.01f, 5.84311f, 27.32f},
    {3.75f, 414.45f, 5.94785f, 27.351f},
    {4.0f, 416.76f, 6.04723f, 27.381f},
    {4.25f, 418.96f, 6.14187f, 27.408f},
    {4.5f, 421.06f, 6.23224f, 27.434f},
    {4.75f, 423.06f, 6.31879f, 27.458f},
    {5.0f, 424.99f, 6.40185f, 27.481f},
    {5.25f, 426.83f, 6.48176f, 27.503f},
    {5.5f, 428.61f, 6.55877f, 27.523f},
    {5.75f, 430.33f, 6.63312f, 27.543f},
    {6.0f, 431.98f, 6.70501f, 27.561f},
    {6.25f, 433.58f, 6.77464f, 27.579f},
    {6.5f, 435.14f, 6.84216f, 27.596f},
    {6.75f, 436.64f, 6.90771f, 27.612f},
    {7.0f, 438.1f, 6.97143f, 27.627f},
    {7.25f, 439.52f, 7.03344f, 27.642f},
    {7.5f, 440.91f, 7.09384f, 27.656f},
    {7.75f, 442.25f, 7.15272f, 27.67f},
    {8.0f, 443.56f, 7.21018f, 27.683f},
    {8.25f, 444.84f, 7.26629f, 27.696f},
    {8.5f, 446.09f, 7.32113f, 27.708f},
    {8.75f, 447.31f, 7.37476f, 27.719f},
    {9.0f, 448.51f, 7.42725f, 27.73f},
    {9.25f, 449.68f, 7.47865f, 27.741f},
    {9.5f, 450.82f, 7.52901f, 27.752f},
    {9.75f, 451.94f, 7.57839f, 27.762f},
    {10.0f, 453.03f, 7.62605f, 27.762f},
    {10.5f, 455.17f, 7.72105f, 27.79f},
    {11.0f, 457.22f, 7.81198f, 27.807f},
    {11.5f, 459.2f, 7.89988f, 27.823f},
    {12.0f, 461.11f, 7.98499f, 27.838f},
    {12.5f, 462.97f, 8.06751f, 27.852f},
    {13.0f, 464.76f, 8.14764f, 27.865f},
    {13.5f, 466.5f, 8.22552f, 27.877f},
    {14.0f, 468.2f, 8.30132f, 27.889f},
    {14.5f, 469.84f, 8.37516f, 27.9f},
    {15.0f, 471.45f, 8.44717f, 27.91f},
    {15.5f, 473.01f, 8.51745f, 27.92f},
    {16.0f, 474.53f, 8.5861f, 27.929f},
    {16.5f, 476.01f, 8.65322f, 27.937f},
    {17.0f, 477.46f, 8.71888f, 27.945f},
    {17.5f, 478.88f, 8.78316f, 27.953f},
    {18.0f, 480.27f, 8.84614f, 27.96f},
    {18.5f, 481.63f, 8.90788f, 27.966f},
    {19.0f, 482.96f, 8.96844f, 27.973f},
    {19.5f, 484.26f, 9.02786f, 27.978f},
    {20.0f, 485.52f, 9.08589f, 27.972f},
    {21.09f, 488.0f, 9.19959f, 27.982f},
    {22.0f, 490.41f, 9.30981f, 28.002f},
    {23.0f, 492.71f, 9.41626f, 28.009f},
    {24.0f, 494.95f, 9.51952f, 28.015f},
    {25.0f, 497.11f, 9.61983f, 28.02f},
    {26.0f, 499.2f, 9.7174f, 28.025f},
    {27.0f, 501.24f, 9.81241f, 28.028f},
    {28.0f, 503.21f, 9.90503f, 28.03f},
    {29.0f, 505.14f, 9.99542f, 28.032f},
    {30.0f, 507.01f, 10.084f, 28.033f},
    {31.0f, 508.83f, 10.17f, 28.033f},
    {32.0f, 510.61f, 10.255f, 28.032f},
    {33.0f, 512.35f, 10.337f, 28.031f},
    {34.0f, 514.05f, 10.418f, 28.03f},
    {35.0f, 515.71f, 10.498f, 28.027f},
    {36.0f, 517.34f, 10.576f, 28.025f},
    {37.0f, 518.93f, 10.652f, 28.021f},
    {38.0f, 520.48f, 10.728f, 28.018f},
    {39.0f, 522.01f, 10.802f, 28.014f},
    {40.0f, 523.51f, 10.874f, 28.009f},
    {41.0f, 524.98f, 10.946f, 28.004f},
    {42.0f, 526.42f, 11.016f, 27.999f},
    {43.0f, 527.83f, 11.086f, 27.993f},
    {44.0f, 529.22f, 11.154f, 27.987f},
    {45.0f, 530.59f, 11.221f, 27.98f},
    {46.0f, 531.93f, 11.288f, 27.973f},
    {47.0f, 533.25f, 11.353f, 27.966f},
    {48.0f, 534.55f, 11.418f, 27.958f},
    {49.0f, 535.83f, 11.482f, 27.95f},
    {50.0f, 537.09f, 11.545f, 27.942f},
    {51.0f, 538.33f, 11.607f, 27.934f},
    {52.0f, 539.56f, 11.669f, 27.925f},
    {53.0f, 540.76f, 11.73f, 27.916f},
    {54.0f, 541.95f, 11.79f, 27.907f},
    {55.0f, 543.12f, 11.849f, 27.897f},
    {56.0f, 544.27f, 11.908f, 27.887f},
    {57.0f, 545.41f, 11.966f, 27.877f},
    {58.0f, 546.53f, 12.024f, 27.867f},
    {59.0f, 547.64f, 12.081f, 27.856f},
    {60.0f, 548.74f, 12.137f, 27.846f},
    {61.0f, 549.82f, 12.193f, 27.835f},
    {62.0f, 550.88f, 12.249f, 27.823f},
    {63.0f, 551.94f, 12.303f, 27.812f},
    {64.0f, 552.98f, 12.358f, 27.8f},
    {65.0f, 554.01f, 12.412f, 27.788f},
    {66.0f, 555.03f, 12.465f, 27.776f},
    {67.0f, 556.03f, 12.518f, 27.764f},
    {68.0f, 557.03f, 12.571f, 27.751f},
    {70.0f, 558.98f, 12.674f, 27.726f},
    {72.0f, 560.89f, 12.777f, 27.699f},
    {74.0f, 562.77f, 12.877f, 27.672f},
    {76.0f, 564.6f, 12.976f, 27.644f},
    {78.0f, 566.4f, 13.074f, 27.615f},
    {80.0f, 568.16f, 13.171f, 27.586f},
    {82.0f, 569.89f, 13.266f, 27.556f},
    {84.0f, 571.59f, 13.36f, 27.525f},
    {86.0f, 573.25f, 13.453f, 27.494f},
    {88.0f, 574.89f, 13.545f, 27.462f},
    {90.0f, 576.5f, 13.637f, 27.429f},
    {92.0f, 578.08f, 13.727f, 27.395f},
    {94.0f, 579.63f, 13.816f, 27.361f},
    {96.0f, 581.16f, 13.904f, 27.326f},
    {98.0f, 582.67f, 13.992f, 27.291f},
    {100.0f, 584.15f, 14.079f, 27.255f},
    {102.0f, 585.61f, 14.165f, 27.218f},
    {104.0f, 587.05f, 14.25f, 27.18f},
    {106.0f, 588.46f, 14.335f, 27.142f},
    {108.0f, 589.86f, 14.419f, 27.103f},
    {110.0f, 591.2f, 14.506f, 27.093f},
    {112.0f, 592.59f, 14.586f, 27.024f},
    {114.0f, 593.92f, 14.668f, 26.983f},
    {125.0f, 600.97f, 15.115f, 26.745f},
    {150.0f, 615.31f, 16.102f, 26.109f},
    {175.0f, 627.82f, 17.108f, 25.291f},
    {200.0f, 638.96f, 18.263f, 24.097f},
    {220.9f, 647.29f, 20.993f, 20.993f},
}};
// clang-format on

// 100 kJ/kg in J/kg.
constexpr double stored_enthalpy_unit = 1e5;

}  // namespace

// Fills the four lookup arrays, one entry per table row. The water molar weight is baked into h_f
// and h_g here, so a later change of cmp.mww reaches them only through another call.
void htm_steam_properties_initialization() {
  auto& htm = htm_variables;
  const auto& cmp = cmp_variables;
  // Water's entry follows the nnoc components before it.
  const double mw_water = cmp.mww(1, cmp.nnoc + 1);  // kg/mol
  allocate_new(htm.press_tab, "press_tab", steam_table_rows);
  allocate_new(htm.temp_tab, "temp_tab", steam_table_rows);
  allocate_new(htm.h_f, "h_f", steam_table_rows);
  allocate_new(htm.h_g, "h_g", steam_table_rows);
  for (int i = 1; i <= steam_table_rows; ++i) {
    // The working arrays count from 1, the constant table from 0.
    const SteamRow& row = steam_rows[static_cast<std::size_t>(i - 1)];
    htm.press_tab(i) = row.p;
    htm.temp_tab(i) = row.t;
    // 100 kJ/kg to J/kg, then times kg/mol to J/mol. With a molar weight of 0.018 kg/mol, the 1
    // bar row gives 4.17511 -> 417511 J/kg -> about 7515 J/mol for the liquid.
    htm.h_f(i) = static_cast<double>(row.h_f) * stored_enthalpy_unit * mw_water;
    htm.h_g(i) = static_cast<double>(row.h_g) * stored_enthalpy_unit * mw_water;
  }
}

// Enthalpies on the saturation line. Mode 'T' looks up by t and ignores p, mode 'P' looks up by p
// and ignores t; any other mode returns with the three outputs untouched, so a caller should
// initialise them.
void htm_water_enthalpy(char mode, double t, double p, double quality, double& hl, double& hv,
                        double& hmix) {
  const auto& htm = htm_variables;
  const Array<double, 1>* abscissae = nullptr;
  double x = 0.0;
  if (mode == 'T') {
    abscissae = &htm.temp_tab;
    x = t;
  } else if (mode == 'P') {
    abscissae = &htm.press_tab;
    x = p;
  } else {
    return;
  }
  int idx = 0;
  // Both lookups use the same abscissa and the same x, so hl and hv belong to one saturation
  // state.
  linear_interpolation(x, steam_table_rows, *abscissae, htm.h_f, 0, idx, hl);
  linear_interpolation(x, steam_table_rows, *abscissae, htm.h_g, 0, idx, hv);
  // Quality is the steam fraction and is not clamped: 0 gives hl, 1 gives hv, 0.25 gives 0.75 hl +
  // 0.25 hv.
  hmix = (1.0 - quality) * hl + quality * hv;
}

// The temperature interval over which water boils at pressure p. It ends at the saturation
// temperature and lies wholly below it: at 1 bar the end is 372.78 K and the start is
// vaporisation_band lower.
BoilingBand htm_boiling_band(double p) {
  const auto& htm = htm_variables;
  int idx = 0;
  double t_sat = 0.0;
  linear_interpolation(p, steam_table_rows, htm.press_tab, htm.temp_tab, 0, idx, t_sat);
  return {t_sat - vaporisation_band, t_sat};
}

// Enthalpy in three pieces that join without a jump: saturated liquid at t up to the band's start,
// a straight ramp across the band, superheated steam beyond it. A step at the saturation
// temperature would instead leave the enthalpy with no finite slope in temperature there.
double htm_water_phase_enthalpy(double t, double p) {
  const BoilingBand band = htm_boiling_band(p);
  double hl = 0.0, hv = 0.0, hmix = 0.0;
  // Above the band's start the liquid value is frozen at the start, the fixed foot of the ramp.
  // Looked up at t itself, it would keep rising and bend the ramp.
  htm_water_enthalpy('T', t > band.start ? band.start : t, p, 0.0, hl, hv, hmix);
  // Written as a negation so that a temperature that is not a number also leaves here.
  if (!(t > band.start)) return hl;
  int idx = 0;
  double hv_sat = 0.0;
  // The hv found above belongs to the saturation state at the clamped temperature, not at p, so
  // the top of the ramp is looked up by pressure.
  linear_interpolation(p, steam_table_rows, htm_variables.press_tab, htm_variables.h_g, 0, idx,
                       hv_sat);
  // The fraction runs from 0 at the band's start to 1 at its end; halfway, the result is the mean
  // of hl and hv_sat.
  if (t <= band.end) return hl + (hv_sat - hl) * (t - band.start) / vaporisation_band;
  const double mw_water = cmp_variables.mww(1, cmp_variables.nnoc + 1);  // kg/mol
  // The superheat is counted from the band's end, where this term is 0 and the value equals the
  // top of the ramp. The molar weight turns the heat capacity per kg into one per mol, matching
  // the scaled table.
  return hv_sat + steam_heat_capacity * mw_water * (t - band.end);
}

}  // namespace fimres
