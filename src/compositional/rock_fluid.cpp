// Rock-fluid properties of the compositional model (Corey and table
// systems, two-system blend, Stone's model, porosity and permeability).
#include "compositional/rock_fluid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/text.hpp"
#include "compositional/blackoil_tables.hpp"  // stone_second_model
#include "compositional/cmp_variables.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_assembly.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// Saturations and results by phase: oil, gas, water.
constexpr int oil = 0;
constexpr int gas = 1;
constexpr int water = 2;

bool is_corey(int system) {
  return keyword_is(cmp_variables.kr_type(system), "COREY");
}
bool is_table(int system) {
  return keyword_is(cmp_variables.kr_type(system), "TAB");
}

// y(x) in rows 1..n of the table (unit, system) of the columns xt -> yt.
double table_lookup(double x, int n, const Array<double, 3>& xt, const Array<double, 3>& yt,
                    int unit, int system, int hint, int& idx) {
  double y = 0.0;
  linear_interpolation(x, n, table_row(xt, unit, system), table_row(yt, unit, system), hint, idx,
                       y);
  return y;
}

// A Corey value capped at its end point and raised to 0 if negative.
double end_point_capped(double kr, double end_point) {
  return std::max(0.0, std::min(kr, end_point));
}

// Blending weight of system 1 of a pair: ((X - p1) / (p2 - p1))^e in [0, 1].
double system1_weight(double x, double p1, double p2, double e) {
  // Equal reference values leave no range to blend over: the whole weight
  // goes to system 2, as for X = p1.
  if (p2 == p1) return 0.0;
  const double ratio = (x - p1) / (p2 - p1);
  double w = std::pow(ratio, e);
  // X beyond p1, away from p2, with a fractional exponent: the power has no
  // real value; the weight is the clip's lower end rather than a NaN.
  if (std::isnan(w) && ratio < 0.0) w = 0.0;
  return std::clamp(w, 0.0, 1.0);
}

// The last places of the water and gas saturations in their tables: the
// evaluations of a block and of its neighbours mostly land where the one
// before did.
fdjr_type::KeptTablePlace water_place;
fdjr_type::KeptTablePlace gas_place;

// The single table system k of unit u at the saturations S, as cmp_kow,
// cmp_kgo, cmp_pcgo and cmp_pcow give it: each saturation is placed in its
// table once and the place read for every column (the hinted second lookup
// of cmp_kow and cmp_kgo lands in the interval of the first, and the
// capillary pressure's own search finds it again). False, with nothing
// written, unless the system is a table and both saturations are numbers
// (a NaN is reported by each lookup, so those take the separate calls).
bool table_system(int u, int k, std::span<const double> S, double& krocw, double& krow, double& krw,
                  double& krog, double& krg, double& pcgo, double& pcow) {
  const auto& c = cmp_variables;
  const double sw = S[water];
  const double sg = S[gas];
  if (std::isnan(sw) || std::isnan(sg)) return false;
  if (!is_table(k)) return false;
  const StridedView satw = table_row(c.rf_satw_ow, u, k);
  const PlacedAbscissa at_sw(water_place.find(sw, c.rf_points_ow(u, k), satw), sw, satw);
  krw = at_sw(table_row(c.rf_krw_ow, u, k));
  krow = at_sw(table_row(c.rf_kro_ow, u, k));
  krocw = c.rf_kro_ow(u, k, 1);
  pcow = at_sw(table_row(c.rf_pc_ow, u, k));
  const StridedView satg = table_row(c.rf_satg_go, u, k);
  const PlacedAbscissa at_sg(gas_place.find(sg, c.rf_points_og(u, k), satg), sg, satg);
  krg = at_sg(table_row(c.rf_krg_og, u, k));
  krog = at_sg(table_row(c.rf_kro_og, u, k));
  pcgo = at_sg(table_row(c.rf_pc_og, u, k));
  return true;
}

CoreyWaterOil water_oil_curves(int u, int k) {
  const auto& c = cmp_variables;
  return {c.corey_swr_wo(u, k),  c.corey_swir_wo(u, k),   c.corey_sor_wo(u, k),
          c.corey_soir_wo(u, k), c.corey_kromax_wo(u, k), c.corey_krwmax_wo(u, k),
          c.corey_expw_wo(u, k), c.corey_expo_wo(u, k),   c.corey_pcowmax_wo(u, k),
          c.corey_exppc_wo(u, k)};
}

CoreyGasOil gas_oil_curves(int u, int k) {
  const auto& c = cmp_variables;
  return {c.corey_sgr_go(u, k),  c.corey_sgir_go(u, k),   c.corey_slr_go(u, k),
          c.corey_slir_go(u, k), c.corey_kromax_go(u, k), c.corey_krgmax_go(u, k),
          c.corey_expg_go(u, k), c.corey_expo_go(u, k),   c.corey_pcgomax_go(u, k),
          c.corey_exppc_go(u, k)};
}

// The gas-oil curve's oil relative permeability at no gas of system k of
// unit u (0 for a system of neither kind).
double krog_at_no_gas_of(int u, int k) {
  const auto& c = cmp_variables;
  if (is_corey(k)) return corey_krog(gas_oil_curves(u, k), 0.0);
  if (!is_table(k)) return 0.0;
  int idx = 0;
  return table_lookup(0.0, c.rf_points_og(u, k), c.rf_satg_go, c.rf_kro_og, u, k, 0, idx);
}

// krog_at_no_gas_of, which reads the tables alone, kept for the keeping pass
// in progress by unit, one value for each system of a pair.
struct KeptKrogAtNoGas {
  std::uint64_t pass = 0;
  int unit = 0;
  double value = 0.0;
};
KeptKrogAtNoGas kept_krog_at_no_gas[2];

double krog_at_no_gas(int u, int k) {
  const std::uint64_t pass = fdjr_type::keeping_pass();
  if (pass == 0 || k < 1 || k > 2) return krog_at_no_gas_of(u, k);
  KeptKrogAtNoGas& kept = kept_krog_at_no_gas[k - 1];
  if (kept.pass != pass || kept.unit != u) kept = {pass, u, krog_at_no_gas_of(u, k)};
  return kept.value;
}

}  // namespace

// ---- Corey curves ---------------------------------------------------------

double corey_krw(const CoreyWaterOil& c, double sw) {
  double krw = 0.0;
  if (sw > c.swr) krw = c.krwmax * std::pow((sw - c.swr) / (1.0 - c.swr - c.soir), c.expw);
  return end_point_capped(krw, c.krwmax);
}

double corey_krow(const CoreyWaterOil& c, double sw) {
  double krow = 0.0;
  if (c.sor < 1.0 - sw) {
    krow = c.kromax * std::pow((1.0 - sw - c.sor) / (1.0 - c.swir - c.sor), c.expo);
  }
  return end_point_capped(krow, c.kromax);
}

double corey_pcow(const CoreyWaterOil& c, double sw) {
  if (c.soir > 1.0 - sw) return 0.0;
  if (sw < c.swir) return c.pcowmax;
  return c.pcowmax * std::pow((1.0 - sw - c.soir) / (1.0 - c.swir - c.soir), c.exppc);
}

double corey_krg(const CoreyGasOil& c, double sg) {
  double krg = 0.0;
  if (sg > c.sgr) krg = c.krgmax * std::pow((sg - c.sgr) / (1.0 - c.sgr - c.slir), c.expg);
  return end_point_capped(krg, c.krgmax);
}

double corey_krog(const CoreyGasOil& c, double sg) {
  double krog = 0.0;
  if (c.slr < 1.0 - sg) {
    krog = c.kromax * std::pow((1.0 - sg - c.slr) / (1.0 - c.sgir - c.slr), c.expo);
  }
  return end_point_capped(krog, c.kromax);
}

double corey_pcgo(const CoreyGasOil& c, double sg) {
  if (c.slir > 1.0 - sg) return c.pcgomax;
  if (sg < c.sgir) return 0.0;
  return c.pcgomax * std::pow((sg - c.sgir) / (1.0 - c.sgir - c.slir), c.exppc);
}

// ---- One system -----------------------------------------------------------

void cmp_kow(int unit, int system, std::span<const double> S, double& krocw, double& krow,
             double& krw) {
  const auto& c = cmp_variables;
  const int u = unit;
  const int k = system;
  const double sw = S[water];
  krw = 0.0;
  krow = 0.0;
  if (is_corey(k)) {
    const CoreyWaterOil curves = water_oil_curves(u, k);
    krw = corey_krw(curves, sw);
    krow = corey_krow(curves, sw);
    krocw = curves.kromax;
  } else if (is_table(k)) {
    const int n = c.rf_points_ow(u, k);
    int idx = 0;
    int unused = 0;
    krw = table_lookup(sw, n, c.rf_satw_ow, c.rf_krw_ow, u, k, 0, idx);
    krow = table_lookup(sw, n, c.rf_satw_ow, c.rf_kro_ow, u, k, idx, unused);
    krocw = c.rf_kro_ow(u, k, 1);
  }
}

void cmp_kgo(int unit, int system, std::span<const double> S, double& krog, double& krg) {
  const auto& c = cmp_variables;
  const int u = unit;
  const int k = system;
  const double sg = S[gas];
  krog = 0.0;
  krg = 0.0;
  if (is_corey(k)) {
    const CoreyGasOil curves = gas_oil_curves(u, k);
    krog = corey_krog(curves, sg);
    krg = corey_krg(curves, sg);
  } else if (is_table(k)) {
    const int n = c.rf_points_og(u, k);
    int idx = 0;
    int unused = 0;
    krg = table_lookup(sg, n, c.rf_satg_go, c.rf_krg_og, u, k, 0, idx);
    krog = table_lookup(sg, n, c.rf_satg_go, c.rf_kro_og, u, k, idx, unused);
  }
}

void cmp_pcow(int unit, int system, double /*P*/, double /*T*/, std::span<const double> S,
              double& pcow) {
  const auto& c = cmp_variables;
  const int u = unit;
  const int k = system;
  const double sw = S[water];
  pcow = 0.0;
  if (is_corey(k)) {
    pcow = corey_pcow(water_oil_curves(u, k), sw);
  } else if (is_table(k)) {
    int idx = 0;
    pcow = table_lookup(sw, c.rf_points_ow(u, k), c.rf_satw_ow, c.rf_pc_ow, u, k, 0, idx);
  }
}

void cmp_pcgo(int unit, int system, double /*P*/, double /*T*/, std::span<const double> S,
              double& pcgo) {
  const auto& c = cmp_variables;
  const int u = unit;
  const int k = system;
  const double sg = S[gas];
  pcgo = 0.0;
  if (is_corey(k)) {
    pcgo = corey_pcgo(gas_oil_curves(u, k), sg);
  } else if (is_table(k)) {
    int idx = 0;
    pcgo = table_lookup(sg, c.rf_points_og(u, k), c.rf_satg_go, c.rf_pc_og, u, k, 0, idx);
  }
}

double krog_on_oil_water_scale(double krog, double krog_no_gas, double krocw) {
  if (!(krog_no_gas > 0.0) || krog_no_gas == krocw) return krog;
  return krog * (krocw / krog_no_gas);
}

void cmp_ko_stone(double krocw, double krg, double krog, double krw, double krow, double& kro) {
  kro = stone_second_model(krocw, krg, krog, krw, krow);
  if (kro < 0.0) kro = 0.0;
}

// ---- Block properties -----------------------------------------------------

void cmp_relative_permeability(int unit, double P, double T, const Array<double, 2>& x,
                               std::span<const double> S, std::span<const double> rho,
                               std::span<double> kr, std::span<double> pc) {
  const auto& c = cmp_variables;
  const int u = unit;

  if (c.numkrsystems < 2) {
    double krocw = 0.0, krow = 0.0, krw = 0.0, krog = 0.0, krg = 0.0;
    if (!table_system(u, 1, S, krocw, krow, krw, krog, krg, pc[0], pc[1])) {
      cmp_kow(u, 1, S, krocw, krow, krw);
      cmp_kgo(u, 1, S, krog, krg);
      cmp_pcgo(u, 1, P, T, S, pc[0]);
      cmp_pcow(u, 1, P, T, S, pc[1]);
    }
    kr[gas] = krg;
    kr[water] = krw;
    const double krog_scaled = krog_on_oil_water_scale(krog, krog_at_no_gas(u, 1), krocw);
    cmp_ko_stone(krocw, krg, krog_scaled, krw, krow, kr[oil]);
    return;
  }

  // Two systems: each one's values, then blended pair by pair.
  double krocw[2] = {}, krow[2] = {}, krw[2] = {}, krog[2] = {}, krg[2] = {};
  double pcgo[2] = {}, pcow[2] = {};
  for (int k = 1; k <= 2; ++k) {
    cmp_kow(u, k, S, krocw[k - 1], krow[k - 1], krw[k - 1]);
    cmp_kgo(u, k, S, krog[k - 1], krg[k - 1]);
    cmp_pcgo(u, k, P, T, S, pcgo[k - 1]);
    cmp_pcow(u, k, P, T, S, pcow[k - 1]);
  }

  // Blending variable of the gas-oil pair; an unknown keyword blends as
  // "NONE" (X = p1, the whole weight on system 2).
  double x_go = c.krog_interpolation_param(1);
  if (keyword_is(c.interpolator_kog, "IFT")) {
    cmp_ift_og(u, x, rho, x_go);
  } else if (keyword_is(c.interpolator_kog, "TEMP")) {
    x_go = T;
  }
  // That of the oil-water pair; "IFT" takes the gas-oil pair's value.
  double x_ow = c.krow_interpolation_param(1);
  if (keyword_is(c.interpolator_kow, "IFT")) {
    x_ow = x_go;
  } else if (keyword_is(c.interpolator_kow, "TEMP")) {
    x_ow = T;
  }

  const double w1_go = system1_weight(x_go, c.krog_interpolation_param(1),
                                      c.krog_interpolation_param(2), c.interp_exponent(1));
  const double w1_ow = system1_weight(x_ow, c.krow_interpolation_param(1),
                                      c.krow_interpolation_param(2), c.interp_exponent(2));
  const double w2_go = 1.0 - w1_go;
  const double w2_ow = 1.0 - w1_ow;

  const double krg_b = w1_go * krg[0] + w2_go * krg[1];
  const double krog_b = w1_go * krog[0] + w2_go * krog[1];
  pc[0] = w1_go * pcgo[0] + w2_go * pcgo[1];
  const double krw_b = w1_ow * krw[0] + w2_ow * krw[1];
  const double krow_b = w1_ow * krow[0] + w2_ow * krow[1];
  const double krocw_b = w1_ow * krocw[0] + w2_ow * krocw[1];
  pc[1] = w1_ow * pcow[0] + w2_ow * pcow[1];
  const double krog_no_gas_b = w1_go * krog_at_no_gas(u, 1) + w2_go * krog_at_no_gas(u, 2);

  kr[gas] = krg_b;
  kr[water] = krw_b;
  cmp_ko_stone(krocw_b, krg_b, krog_on_oil_water_scale(krog_b, krog_no_gas_b, krocw_b), krw_b,
               krow_b, kr[oil]);
}

void cmp_ift_og(int unit, const Array<double, 2>& x, std::span<const double> rho, double& sigma) {
  const auto& c = cmp_variables;
  double s = 0.0;
  // Molar densities in mol/m3; the parachor rule wants mol/cm3.
  for (int i = 1; i <= c.nnoc; ++i) {
    s += c.parachor(unit, i) * (x(i, 1) * rho[oil] - x(i, 2) * rho[gas]) * 1e-6;
  }
  sigma = s > 0.0 ? c.iftconv * ((s * s) * (s * s)) : 0.0;
}

void k_t(int block, double phi, double& kx, double& ky, double& kz) {
  const auto& sha = sha_variables;
  kx = sha.kxb(block);
  ky = sha.kyb(block);
  kz = sha.kzb(block);
  if (htm_variables.active_thermal == 0) return;
  // Kozeny-Carman: permeability follows the porosity change.
  const double phi_b = sha.fib(block);
  const double ratio = phi / phi_b;
  const double solid = (1.0 - phi_b) / (1.0 - phi);
  const double scale = ratio * ratio * ratio * (solid * solid);
  kx *= scale;
  ky *= scale;
  kz *= scale;
}

void phi_int_t(int unit, int block, double P, double T, double& phi) {
  const auto& sha = sha_variables;
  phi = sha.fib(block) * (1.0 + sha.cp * (P - sha.prp));
  if (htm_variables.active_thermal != 0) {
    phi -= (T - htm_variables.trp(unit)) * htm_variables.bpt(unit);
  }
}

}  // namespace fimres
