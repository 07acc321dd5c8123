#include "compositional/pseudo_compositional.hpp"

#include <algorithm>
#include <cmath>

#include "common/allocate.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_assembly.hpp"

namespace fimres {

namespace {

constexpr double pseudo_fluid_temperature = 350.0;  // K

// y at x in the first npvt(unit) rows of the unit's columns (xt, yt); values
// beyond the table are those of its end rows.
double lookup(double x, int unit, const Array<double, 2>& xt, const Array<double, 2>& yt) {
  int idx = 0;
  double y = 0.0;
  linear_interpolation(x, sha_variables.npvt(unit), table_row(xt, unit), table_row(yt, unit), 0,
                       idx, y);
  return y;
}

// Saturated-phase compositions at p: OIL fraction of the oil x1, GAS
// fraction of the gas y2, and the equilibrium ratios of OIL and GAS.
struct Saturated {
  double x1, x2, y1, y2, k1, k2;
};

Saturated saturated_phases(int unit, double p) {
  const auto& cmp = cmp_variables;
  Saturated s{};
  s.x1 = lookup(p, unit, sha_variables.vpr, cmp.v_x_oil);
  s.y2 = lookup(p, unit, sha_variables.vpr, cmp.v_y_gas);
  s.x2 = 1.0 - s.x1;
  s.y1 = 1.0 - s.y2;
  s.k1 = s.y1 / s.x1;
  s.k2 = s.y2 / s.x2;
  return s;
}

// Table values of one flow unit at one pressure that depend on nothing
// else, kept for the incremental assembly in progress
// (fdjr_type::incremental_assembly): the perturbations of a block's
// component amounts evaluate it again at the same pressure, and the flash
// and the saturation pressure read the same saturated split. Each value is
// made by the same calls as without the store, so it is the same number.
struct PressureValues {
  fdjr_type::KeptKey key;
  bool saturated_known = false;
  Saturated saturated{};
  bool factors_known = false;
  double z_oil = 0.0;  // two-phase compressibility factors
  double z_gas = 0.0;
};

PressureValues kept;

// The store for (unit, p), emptied when it holds another unit, pressure or
// assembly; none outside an incremental assembly, and none for a pressure
// that is not a number (whose lookups report it every time).
PressureValues* kept_at(int unit, double p) {
  const auto key = fdjr_type::kept_key(unit, p);
  if (!key) return nullptr;
  if (kept.key != *key) kept = PressureValues{.key = *key};
  return &kept;
}

Saturated saturated_at(int unit, double p) {
  PressureValues* k = kept_at(unit, p);
  if (k == nullptr) return saturated_phases(unit, p);
  if (!k->saturated_known) {
    k->saturated = saturated_phases(unit, p);
    k->saturated_known = true;
  }
  return k->saturated;
}

// Oil and gas compressibility factors of the saturated phases at p. Above
// the table's last row the phases keep that row's densities, as the
// black-oil equations keep its formation volume factors: the factors grow
// in proportion to p. Held factors would make the densities grow with p
// like an ideal gas's, and a block whose oil sits at the saturated
// composition of the last row would switch between that and the liquid's
// density (held at its bubble point) as its composition moves by rounding.
void two_phase_factors(int unit, double p, double& z_oil, double& z_gas) {
  const auto& cmp = cmp_variables;
  PressureValues* k = kept_at(unit, p);
  if (k != nullptr && k->factors_known) {
    z_oil = k->z_oil;
    z_gas = k->z_gas;
    return;
  }
  z_oil = lookup(p, unit, sha_variables.vpr, cmp.vzfactoroil);
  z_gas = lookup(p, unit, sha_variables.vpr, cmp.vzfactorgas);
  const double p_last = sha_variables.vpr(unit, sha_variables.npvt(unit));
  if (p > p_last) {
    z_oil *= p / p_last;
    z_gas *= p / p_last;
  }
  if (k != nullptr) {
    k->z_oil = z_oil;
    k->z_gas = z_gas;
    k->factors_known = true;
  }
}

// The place of the last composition looked up in an incremental assembly.
struct KeptPlace {
  fdjr_type::KeptKey key;
  const Array<double, 2>* column = nullptr;
  TablePlace place{};
};

KeptPlace kept_place;

// y at the hydrocarbon fraction x of the unit's composition column, read
// in the column of ordinates `yt`; a NaN fraction goes to the lookup, which
// reports it.
double composition_lookup(double x, int unit, const Array<double, 2>& column,
                          const Array<double, 2>& yt) {
  if (std::isnan(x)) return lookup(x, unit, column, yt);
  return place_value(pcmp_composition_place(unit, x, column), x, table_row(column, unit),
                     table_row(yt, unit));
}

}  // namespace

TablePlace pcmp_composition_place(int unit, double x, const Array<double, 2>& column) {
  const auto key = fdjr_type::kept_key(unit, x);
  if (key && kept_place.key == *key && kept_place.column == &column) return kept_place.place;
  const TablePlace place = table_place(x, sha_variables.npvt(unit), table_row(column, unit), 0);
  if (key) kept_place = KeptPlace{*key, &column, place};
  return place;
}

void pcmp_pvt() {
  auto& cmp = cmp_variables;
  auto& sha = sha_variables;
  const int nfunit = sha.nfunit;
  const int nfp = cmp.numfluidphases;
  const int nph = cmp.n_phases;
  int rows = 0;
  for (int u = 1; u <= nfunit; ++u) rows = std::max(rows, sha.npvt(u));

  allocate_new(cmp.v_x_oil, "v_x_oil", nfunit, rows);
  allocate_new(cmp.v_y_gas, "v_y_gas", nfunit, rows);
  allocate_new(cmp.vz_oilcomp, "vz_oilcomp", nfunit, rows);
  allocate_new(cmp.vz_gascomp, "vz_gascomp", nfunit, rows);
  allocate_new(cmp.v_oil_mol_den, "v_oil_mol_den", nfunit, rows);
  allocate_new(cmp.v_gas_mol_den, "v_gas_mol_den", nfunit, rows);
  allocate_new(cmp.v_wat_mol_den, "v_wat_mol_den", nfunit, rows);
  allocate_new(cmp.vzfactoroil, "vzfactoroil", nfunit, rows);
  allocate_new(cmp.vzfactorgas, "vzfactorgas", nfunit, rows);

  for (int u = 1; u <= nfunit; ++u) {
    const int n = sha.npvt(u);
    if (n < 1) continue;

    // Standard-condition molar densities of oil, gas and water, and the
    // rock's in the non-fluid phase columns.
    const double rho_o = sha.dosc(u) / cmp.mww(u, 1);
    const double rho_g = sha.dgsc(u) / cmp.mww(u, 2);
    const double rho_w = sha.dwsc(u) / cmp.mww(u, 3);
    const double rho_rock = sha.denm / cmp.mww(u, 4);
    const double sc_density[3] = {rho_o, rho_g, rho_w};
    for (int p = 1; p <= std::min(3, nph); ++p) {
      cmp.phase_mol_den_sc(u, p) = sc_density[p - 1];
      cmp.phase_molden_sc(p) = sc_density[p - 1];
    }
    for (int p = std::max(4, nfp + 1); p <= nph; ++p) cmp.phase_mol_den_sc(u, p) = rho_rock;

    for (int r = 1; r <= n; ++r) {
      const double rs_vol = sha.vrs(u, r);
      const double rv_vol = sha.vrv(u, r);
      // Moles of surface gas dissolved per mole of stock-tank oil, and moles
      // of stock-tank oil vaporised per mole of surface gas.
      const double rs = rs_vol * rho_g / rho_o;
      const double rv = rv_vol * rho_o / rho_g;
      const double x_o = 1.0 / (1.0 + rs);
      const double x_g = rs / (1.0 + rs);
      const double y_g = 1.0 / (1.0 + rv);
      const double y_o = rv / (1.0 + rv);
      cmp.v_x_oil(u, r) = x_o;
      cmp.v_y_gas(u, r) = y_g;
      // With two components the liquid whose bubble point is this pressure
      // is the saturated oil itself, (1 - K_g)/(K_o - K_g) = x_o, and the
      // vapour whose dew point it is the saturated gas, K_g (K_o - 1)/(K_o -
      // K_g) = y_g. Taking them directly also holds where a ratio is 0
      // (Rs = 0 or Rv = 0) and the quotients are not defined.
      cmp.vz_oilcomp(u, r) = x_o;
      cmp.vz_gascomp(u, r) = y_g;

      const double mw_oil = x_o * cmp.mww(u, 1) + x_g * cmp.mww(u, 2);
      const double mw_gas = y_o * cmp.mww(u, 1) + y_g * cmp.mww(u, 2);
      // The formation-volume columns still hold 1/B here.
      cmp.v_oil_mol_den(u, r) = (sha.dosc(u) + rs_vol * sha.dgsc(u)) * sha.vbo(u, r) / mw_oil;
      cmp.v_gas_mol_den(u, r) = (sha.dgsc(u) + rv_vol * sha.dosc(u)) * sha.vbg(u, r) / mw_gas;
      cmp.v_wat_mol_den(u, r) = sha.dwsc(u) * sha.vbw(u, r) / cmp.mww(u, 3);

      const double rt = cmp.r_un * pseudo_fluid_temperature;
      cmp.vzfactoroil(u, r) = sha.vpr(u, r) / (cmp.v_oil_mol_den(u, r) * rt);
      cmp.vzfactorgas(u, r) = sha.vpr(u, r) / (cmp.v_gas_mol_den(u, r) * rt);
    }

    // From here on the columns hold the factors B, which every later reader
    // of the compositional route expects.
    for (int r = 1; r <= n; ++r) {
      sha.vbw(u, r) = 1.0 / sha.vbw(u, r);
      sha.vbo(u, r) = 1.0 / sha.vbo(u, r);
      sha.vbg(u, r) = 1.0 / sha.vbg(u, r);
    }
  }
}

void pcmp_eos(int unit, double p, const Array<double, 1>& z, Array<double, 1>& x,
              Array<double, 1>& y, double& l, Array<double, 1>& z_phase) {
  const auto& cmp = cmp_variables;
  const Saturated s = saturated_at(unit, p);

  if (!(z(1) * s.k1 + z(2) * s.k2 > 1.0)) {
    // Liquid (a sum that is not a number included): the factor grows with p
    // from its bubble-point value.
    l = 1.0;
    x(1) = y(1) = z(1);
    x(2) = y(2) = z(2);
    const double z_bubble = composition_lookup(z(1), unit, cmp.vz_oilcomp, cmp.vzfactoroil);
    const double p_bubble = composition_lookup(z(1), unit, cmp.vz_oilcomp, sha_variables.vpr);
    z_phase(1) = p * z_bubble / p_bubble;
    z_phase(2) = z_phase(1);
  } else if (z(1) / s.k1 + z(2) / s.k2 < 1.0) {
    // Vapour: the dew-point factor, without a pressure correction.
    l = 0.0;
    x(1) = y(1) = z(1);
    x(2) = y(2) = z(2);
    z_phase(2) = composition_lookup(z(2), unit, cmp.vz_gascomp, cmp.vzfactorgas);
    z_phase(1) = z_phase(2);
  } else {
    // Two phases: the two-component Rachford-Rice solution.
    l = 1.0 + z(2) / (s.k1 - 1.0) + z(1) / (s.k2 - 1.0);
    x(1) = s.x1;
    x(2) = s.x2;
    y(1) = s.y1;
    y(2) = s.y2;
    two_phase_factors(unit, p, z_phase(1), z_phase(2));
  }
}

void pcmp_satpressure(int unit, double p, const Array<double, 1>& z, double& psat) {
  const auto& cmp = cmp_variables;
  double sum = 0.0;
  for (int i = 1; i <= cmp.nnoc; ++i) sum += z(i);
  const double zh1 = z(1) / sum;
  const double zh2 = z(2) / sum;
  const Saturated s = saturated_at(unit, p);

  if (!(zh1 * s.k1 + zh2 * s.k2 > 1.0)) {
    psat = composition_lookup(zh1, unit, cmp.vz_oilcomp, sha_variables.vpr);  // bubble point
  } else if (zh1 / s.k1 + zh2 / s.k2 < 1.0) {
    psat = composition_lookup(zh2, unit, cmp.vz_gascomp, sha_variables.vpr);  // dew point
  } else {
    psat = p;
  }
}

}  // namespace fimres
