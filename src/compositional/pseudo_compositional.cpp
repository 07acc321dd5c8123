#include "compositional/pseudo_compositional.hpp"

#include <algorithm>

#include "common/allocate.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_assembly.hpp"

namespace fimres {

namespace {

constexpr double pseudo_fluid_temperature = 350.0;  // K

// y at x in the first npvt(unit) rows of the unit's columns (xt, yt); values
// beyond the table are those of its end rows. A NaN x is reported here.
double lookup(double x, int unit, const Array<double, 2>& xt, const Array<double, 2>& yt) {
  int idx = 0;
  double y = 0.0;
  linear_interpolation(x, sha_variables.npvt(unit), table_row(xt, unit), table_row(yt, unit), 0,
                       idx, y);
  return y;
}

// The columns yt of the unit's table at the abscissa x of the column xt,
// found once (or at a place found before): each linear between the two rows
// whose abscissae enclose x, held beyond the table's ends, as
// linear_interpolation reads them.
class TableReading {
 public:
  // The place found by `places`, which remembers its last one.
  TableReading(int unit, double x, const Array<double, 2>& xt, fdjr_type::KeptTablePlace& places)
      : TableReading(unit, x, xt, places.find(x, sha_variables.npvt(unit), table_row(xt, unit))) {}
  TableReading(int unit, double x, const Array<double, 2>& xt, const TablePlace& place)
      : unit_(unit), x_(x), xt_(&xt), place_(place), at_(place, x, table_row(xt, unit)) {}

  double operator()(const Array<double, 2>& yt) const {
    // A NaN abscissa (or a unit without rows) finds no place: the lookup
    // reports it and gives NaN.
    if (place_.kind == TablePlace::nothing) return lookup(x_, unit_, *xt_, yt);
    return at_(table_row(yt, unit_));
  }
  const TablePlace& place() const { return place_; }

 private:
  int unit_;
  double x_;
  const Array<double, 2>* xt_;
  TablePlace place_;
  PlacedAbscissa at_;  // the place with its fraction, read for each column
};

// The moles of surface gas per mole of stock-tank oil that one unit of Rs
// (surface volume per surface volume) is, from the standard-condition molar
// densities of the unit; its reciprocal turns Rv into moles of stock-tank
// oil per mole of surface gas.
double gas_moles_per_rs(int unit) {
  const auto& cmp = cmp_variables;
  return cmp.phase_mol_den_sc(unit, 2) / cmp.phase_mol_den_sc(unit, 1);
}

// The saturated oil and gas: compositions (OIL fraction x1 of the oil, GAS
// fraction y2 of the gas) and equilibrium ratios of OIL and GAS, from the
// molar ratios rs (GAS per OIL in the oil) and rv (OIL per GAS in the gas).
struct Saturated {
  double x1, x2, y1, y2, k1, k2;
  double rs, rv;
  TablePlace place;  // of the pressure in the table, for the densities
};

Saturated saturated_of(int unit, double rs_vol, double rv_vol) {
  const double gas_per_oil = gas_moles_per_rs(unit);
  Saturated s{};
  s.rs = rs_vol * gas_per_oil;
  s.rv = rv_vol / gas_per_oil;
  s.x1 = 1.0 / (1.0 + s.rs);
  s.y2 = 1.0 / (1.0 + s.rv);
  s.x2 = 1.0 - s.x1;
  s.y1 = 1.0 - s.y2;
  s.k1 = s.y1 / s.x1;
  s.k2 = s.y2 / s.x2;
  return s;
}

// Molar densities (mol/m3) of the saturated phases of b factors b_oil and
// b_gas (1/B). A volume of oil holds b_oil surface volumes of stock-tank oil
// and Rs b_oil of gas, a volume of gas b_gas of gas and Rv b_gas of oil; in
// moles by the standard-condition molar densities. The phases' mass
// densities are those of the black-oil equations, whatever the molecular
// weights.
struct Densities {
  double oil, gas;
};

Densities densities_of(int unit, const Saturated& s, double b_oil, double b_gas) {
  const auto& cmp = cmp_variables;
  return {b_oil * cmp.phase_mol_den_sc(unit, 1) * (1.0 + s.rs),
          b_gas * cmp.phase_mol_den_sc(unit, 2) * (1.0 + s.rv)};
}

// The saturated phases at p, from the table's Rs, Rv, 1/Bo and 1/Bg at p,
// each linear in pressure between two rows and held beyond the table's
// ends, as the black-oil equations read them: neither the molecular weights
// nor the rows' spacing move the answer beyond what they move the black-oil
// equations' own. The densities are read only for a two-phase mixture.
fdjr_type::KeptTablePlace pressure_places;  // of the saturated split's pressures
fdjr_type::KeptTablePlace rs_places;        // of the bubble points' ratios
fdjr_type::KeptTablePlace rv_places;        // of the dew points' ratios

Saturated saturated_phases(int unit, double p) {
  const auto& sha = sha_variables;
  const TableReading at(unit, p, sha.vpr, pressure_places);
  Saturated s = saturated_of(unit, at(sha.vrs), at(sha.vrv));
  s.place = at.place();
  return s;
}

Densities saturated_densities(int unit, double p, const Saturated& s) {
  const auto& cmp = cmp_variables;
  const TableReading at(unit, p, sha_variables.vpr, s.place);
  return densities_of(unit, s, at(cmp.v_oil_b), at(cmp.v_gas_b));
}

// The one-phase mixture at its saturation point: the pressure at which the
// table's saturated oil (bubble point) or gas (dew point) has the mixture's
// composition, and the mixture's molar density there.
struct SaturationPoint {
  double p = 0.0;        // bar
  double mol_den = 0.0;  // mol/m3
};

// The liquid whose OIL fraction is x_oil holds (1 - x_oil)/x_oil moles of
// gas per mole of oil: the ratio Rs of the oil whose bubble point it is,
// where the table's Rs (linear in pressure) takes that value. Its density
// is that oil's, of its b factor there (held at the table's first or last
// row beyond the ratios the table holds); the black-oil equations take the
// same b factor for undersaturated oil of that dissolved gas.
SaturationPoint bubble_point(int unit, double x_oil) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const double rs = (1.0 - x_oil) / x_oil / gas_moles_per_rs(unit);
  const TableReading at(unit, rs, sha.vrs, rs_places);
  return {at(sha.vpr), at(cmp.v_oil_b) * cmp.phase_mol_den_sc(unit, 1) / x_oil};
}

// The vapour whose GAS fraction is y_gas: the dew point where the table's
// Rv takes its ratio, and the density of gas of that b factor.
SaturationPoint dew_point(int unit, double y_gas) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const double rv = (1.0 - y_gas) / y_gas * gas_moles_per_rs(unit);
  const TableReading at(unit, rv, sha.vrv, rv_places);
  return {at(sha.vpr), at(cmp.v_gas_b) * cmp.phase_mol_den_sc(unit, 2) / y_gas};
}

// Values of one flow unit kept for the keeping pass in progress
// (fdjr_type::keeping_pass): the perturbations of a block's
// component amounts evaluate it again at the same pressure, and the flash,
// the saturation pressure and the viscosities read the same saturated split
// and the same saturation point. Each kept value is made by the same calls
// as without the store, so it is the same number. None is kept outside a
// keeping pass, or for a value that is not a number (whose lookups
// report it every time).
struct KeptSaturated {
  fdjr_type::KeptKey key;
  Saturated saturated{};
  bool densities_known = false;
  Densities densities{};
};

struct KeptPoint {
  fdjr_type::KeptKey key;
  bool bubble = false;
  SaturationPoint point{};
};

KeptSaturated kept_saturated;
KeptPoint kept_point;

// The kept values at (unit, p), emptied when they hold another unit,
// pressure or assembly; none outside an incremental assembly.
KeptSaturated* kept_at(int unit, double p) {
  const auto key = fdjr_type::kept_key(unit, p);
  if (!key) return nullptr;
  if (kept_saturated.key != *key) {
    kept_saturated = {*key, saturated_phases(unit, p), false, {}};
  }
  return &kept_saturated;
}

// The saturated phases at (unit, p), and their densities on demand: kept
// for the keeping pass in progress, else computed.
class SaturatedAt {
 public:
  SaturatedAt(int unit, double p)
      : unit_(unit), p_(p), kept_(kept_at(unit, p)),
        saturated_(kept_ != nullptr ? kept_->saturated : saturated_phases(unit, p)) {}

  const Saturated& saturated() const { return saturated_; }

  Densities densities() const {
    if (kept_ == nullptr) return saturated_densities(unit_, p_, saturated_);
    if (!kept_->densities_known) {
      kept_->densities = saturated_densities(unit_, p_, saturated_);
      kept_->densities_known = true;
    }
    return kept_->densities;
  }

 private:
  int unit_;
  double p_;
  KeptSaturated* kept_;
  Saturated saturated_;
};

Saturated saturated_at(int unit, double p) {
  return SaturatedAt(unit, p).saturated();
}

// The bubble point of the liquid of OIL fraction `fraction`, or the dew
// point of the vapour of GAS fraction `fraction`.
SaturationPoint saturation_point_at(int unit, double fraction, bool bubble) {
  const auto key = fdjr_type::kept_key(unit, fraction);
  if (key && kept_point.key == *key && kept_point.bubble == bubble) return kept_point.point;
  const SaturationPoint point = bubble ? bubble_point(unit, fraction) : dew_point(unit, fraction);
  if (key) kept_point = {*key, bubble, point};
  return point;
}

double compressibility_factor(double p, double mol_den) {
  return p / (mol_den * cmp_variables.r_un * pseudo_fluid_temperature);
}

}  // namespace

PcmpSaturatedPhases pcmp_saturated_phases(int unit, double p) {
  const SaturatedAt at(unit, p);
  const Saturated& s = at.saturated();
  const Densities d = at.densities();
  return {s.x1, s.y2, d.oil, d.gas};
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
  allocate_new(cmp.v_oil_b, "v_oil_b", nfunit, rows);
  allocate_new(cmp.v_gas_b, "v_gas_b", nfunit, rows);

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
      // The formation-volume columns still hold 1/B here.
      cmp.v_oil_b(u, r) = sha.vbo(u, r);
      cmp.v_gas_b(u, r) = sha.vbg(u, r);
      // The saturated phases of the row, as the flash takes them at the
      // row's pressure.
      const Saturated s = saturated_of(u, sha.vrs(u, r), sha.vrv(u, r));
      const Densities d = densities_of(u, s, sha.vbo(u, r), sha.vbg(u, r));
      cmp.v_x_oil(u, r) = s.x1;
      cmp.v_y_gas(u, r) = s.y2;
      // With two components the liquid whose bubble point is this pressure
      // is the saturated oil itself, (1 - K_g)/(K_o - K_g) = x_o, and the
      // vapour whose dew point it is the saturated gas, K_g (K_o - 1)/(K_o -
      // K_g) = y_g. Taking them directly also holds where a ratio is 0
      // (Rs = 0 or Rv = 0) and the quotients are not defined.
      cmp.vz_oilcomp(u, r) = s.x1;
      cmp.vz_gascomp(u, r) = s.y2;
      // The phases' molar densities: their surface volumes per reservoir
      // volume in moles, which equals the mass density (dosc + Rs dgsc)/Bo
      // over the phase's molecular weight.
      cmp.v_oil_mol_den(u, r) = d.oil;
      cmp.v_gas_mol_den(u, r) = d.gas;
      cmp.v_wat_mol_den(u, r) = sha.dwsc(u) * sha.vbw(u, r) / cmp.mww(u, 3);
      cmp.vzfactoroil(u, r) = compressibility_factor(sha.vpr(u, r), d.oil);
      cmp.vzfactorgas(u, r) = compressibility_factor(sha.vpr(u, r), d.gas);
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
  const SaturatedAt at(unit, p);
  const Saturated& s = at.saturated();

  if (!(z(1) * s.k1 + z(2) * s.k2 > 1.0)) {
    // Liquid (a sum that is not a number included): the density of its
    // bubble point, so the factor grows with p from its bubble-point value.
    l = 1.0;
    x(1) = y(1) = z(1);
    x(2) = y(2) = z(2);
    const SaturationPoint bubble = saturation_point_at(unit, z(1), true);
    z_phase(1) = compressibility_factor(p, bubble.mol_den);
    z_phase(2) = z_phase(1);
  } else if (z(1) / s.k1 + z(2) / s.k2 < 1.0) {
    // Vapour: the dew-point factor, without a pressure correction.
    l = 0.0;
    x(1) = y(1) = z(1);
    x(2) = y(2) = z(2);
    const SaturationPoint dew = saturation_point_at(unit, z(2), false);
    z_phase(2) = compressibility_factor(dew.p, dew.mol_den);
    z_phase(1) = z_phase(2);
  } else {
    // Two phases: the two-component Rachford-Rice solution, the saturated
    // phases' densities. Beyond the table's last row the phases keep that
    // row's densities, as the black-oil equations keep its formation volume
    // factors: the factors grow in proportion to p.
    l = 1.0 + z(2) / (s.k1 - 1.0) + z(1) / (s.k2 - 1.0);
    x(1) = s.x1;
    x(2) = s.x2;
    y(1) = s.y1;
    y(2) = s.y2;
    const Densities d = at.densities();
    z_phase(1) = compressibility_factor(p, d.oil);
    z_phase(2) = compressibility_factor(p, d.gas);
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
    psat = saturation_point_at(unit, zh1, true).p;  // bubble point
  } else if (zh1 / s.k1 + zh2 / s.k2 < 1.0) {
    psat = saturation_point_at(unit, zh2, false).p;  // dew point
  } else {
    psat = p;
  }
}

}  // namespace fimres
