#include "compositional/cmp_eos.hpp"

#include <cmath>
#include <string_view>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/blackoil_tables.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "compositional/peng_robinson_flash.hpp"
#include "compositional/pseudo_compositional.hpp"
#include "core/sha_variables.hpp"
#include "flash/flash_entry.hpp"
#include "flash/flash_variables.hpp"
#include "flash/isenthalpic_flash.hpp"
#include "flash/system_enthalpy.hpp"
#include "linear/fdjr_assembly.hpp"

namespace fimres {

namespace {

void size_to(Array<double, 1>& a, int n) {
  if (!a.allocated() || a.size(1) != n) a.allocate(n);
}

// The composition table of a flash in its shape, for a flash that writes
// every entry: a new table starts zeroed, one of that shape keeps its
// values. Its storage is kept from one flash to the next.
// Returns whether the table was made anew.
bool size_compositions(Array<double, 2>& mol_frac, int rows, int phases) {
  if (mol_frac.allocated() && mol_frac.size(1) == rows && mol_frac.size(2) == phases) return false;
  mol_frac.allocate(rows, phases);
  return true;
}

// The composition table of a flash, zeroed.
void shape_compositions(Array<double, 2>& mol_frac, int rows, int phases) {
  if (!size_compositions(mol_frac, rows, phases)) mol_frac.fill(0.0);
}

// The water formation volume factor of one flow unit at one pressure, kept
// for the keeping pass in progress (fdjr_type::keeping_pass):
// the perturbations of a block's component amounts flash it again at the
// same pressure. The kept value is the result of the same lookup, so it is
// the same number; none is kept outside a keeping pass or for a
// pressure that is not a number (whose lookup reports it every time).
struct KeptWaterFactor {
  fdjr_type::KeptKey key;
  double bw = 0.0;
};

KeptWaterFactor kept_bw;

// The last place of the water factor's pressure in the table.
fdjr_type::KeptTablePlace water_factor_places;

double water_factor(int unit, double p, std::string_view method) {
  const auto key = keyword_is(method, "LINEAR") ? fdjr_type::kept_key(unit, p) : std::nullopt;
  if (key && kept_bw.key == *key) return kept_bw.bw;
  double bw = 0.0;
  cmp_bw_int(unit, p, bw, method);
  if (key) kept_bw = KeptWaterFactor{*key, bw};
  return bw;
}

}  // namespace

bool cmp_eos(int unit, double p, double& t, double& h, const Array<double, 1>& z,
             Array<double, 2>& mol_frac, Array<double, 1>& phase_frac, Array<double, 1>& phase_z,
             Array<double, 1>& phase_h, std::string_view kind) {
  const auto& cmp = cmp_variables;

  // The form's trailing blanks are cut once for the three keywords. The
  // isothermal flash shapes the composition table itself.
  const std::string_view form = trim_right(kind);
  if (form == "IST") return isothermal_eos(unit, p, t, z, mol_frac, phase_frac, phase_z);
  if (form == "ISTH") {
    const bool converged = isothermal_eos(unit, p, t, z, mol_frac, phase_frac, phase_z);
    if (keyword_is(cmp.eosversion, "1")) {
      enthalpy(unit, p, t, mol_frac, phase_frac, phase_z, phase_h);
      h = 0.0;
      for (int ph = 1; ph <= cmp.numfluidphases; ++ph) h += phase_frac(ph) * phase_h(ph);
    } else if (keyword_is(cmp.eosversion, "2")) {
      // The package fluid is at (t, p) after the isothermal flash above.
      phase_properties::calculatesystementhalpy(flash_variables::state.oilmixture, t, mol_frac,
                                                phase_frac, phase_h, h);
    }
    return converged;
  }
  shape_compositions(mol_frac, cmp.nnoc + 1, cmp.numfluidphases);
  if (form == "ISH") {
    return flash::cmp_isenthalpic(unit, p, t, h, z, mol_frac, phase_frac, phase_z, phase_h);
  }
  return true;
}

bool isothermal_eos(int unit, double p, double t, const Array<double, 1>& z,
                    Array<double, 2>& mol_frac, Array<double, 1>& phase_frac,
                    Array<double, 1>& phase_z) {
  auto& cmp = cmp_variables;
  auto& eos = eos_variables;
  const int nnoc = cmp.nnoc;
  const int water = nnoc + 1;
  const int nfp = cmp.numfluidphases;
  auto& x = eos.x_liq;
  auto& y = eos.y_vap;
  auto& zn = eos.z_hc;
  size_to(x, nnoc);
  size_to(y, nnoc);
  size_to(zn, nnoc);

  double s = 0.0;
  for (int i = 1; i <= nnoc; ++i) s += z(i);

  if (cmp.includewater != 0) {
    // Water takes part in the flash: the package splits the whole feed.
    shape_compositions(mol_frac, water, nfp);
    return flash::cmp_isothermal(unit, p, t, z, mol_frac, phase_frac, phase_z);
  }
  // Every entry of the three phases' compositions is written at the end, so
  // with three phases the table is not zeroed first.
  if (nfp == 3) {
    size_compositions(mol_frac, water, nfp);
  } else {
    shape_compositions(mol_frac, water, nfp);
  }
  // The pseudo fluid's split writes both of its two components' fractions
  // in each phase; the other splits start from zeros.
  const bool pseudo = keyword_is(cmp.eosmodel, "PCMP");
  if (!(pseudo && nnoc == 2 && s > 0.0)) {
    x.fill(0.0);
    y.fill(0.0);
  }

  bool converged = true;
  if (!(s > 0.0)) {
    // No hydrocarbons: the water phase alone, whatever the model.
    for (int i = 1; i <= nnoc; ++i) {
      x(i) = z(i);
      y(i) = z(i);
    }
    cmp.l_mol = 0.0;
    for (int ph = 1; ph <= cmp.numfluidphases; ++ph) phase_z(ph) = 1.0;
  } else {
    for (int i = 1; i <= nnoc; ++i) zn(i) = z(i) / s;
    if (pseudo) {
      pcmp_eos(unit, p, zn, x, y, cmp.l_mol, phase_z);
    } else if (keyword_is(cmp.eosversion, "1") && keyword_is(cmp.eosmodel, "PENGROBINSON")) {
      converged = pengrobinson(unit, p, t, zn, x, y, cmp.l_mol, phase_z);
    } else if (keyword_is(cmp.eosversion, "2")) {
      // Every version-"2" case goes to the package, whatever its model name.
      static Array<double, 2> hc;  // (nnoc, 3) slot compositions of the package
      if (!hc.allocated() || hc.size(1) != nnoc) hc.allocate(nnoc, 3);
      converged = flash::cmp_isothermal(unit, p, t, zn, hc, phase_frac, phase_z);
      for (int i = 1; i <= nnoc; ++i) {
        x(i) = hc(i, 1);
        y(i) = hc(i, 2);
      }
      cmp.l_mol = phase_frac(1);
    }
  }

  // The water phase is pure water and holds all the water; the hydrocarbon
  // phases hold none. The hydrocarbons' share of the feed is at most 1, but
  // the sum of the rounded fractions z_i = N_i / N may come out an ulp above
  // it (a block without water): the phase fractions take the share itself.
  water_eos(unit, p, t, phase_z(3), "LINEAR");
  const double share = s > 1.0 ? 1.0 : s;
  phase_frac(1) = share * cmp.l_mol;
  phase_frac(2) = share * (1.0 - cmp.l_mol);
  phase_frac(3) = z(water);
  for (int i = 1; i <= nnoc; ++i) {
    mol_frac(i, 1) = x(i);
    mol_frac(i, 2) = y(i);
    mol_frac(i, 3) = 0.0;
  }
  mol_frac(water, 1) = 0.0;
  mol_frac(water, 2) = 0.0;
  mol_frac(water, 3) = 1.0;
  return converged;
}

void water_eos(int unit, double p, double t, double& z_water, std::string_view method) {
  const auto& cmp = cmp_variables;
  const double bw = water_factor(unit, p, method);
  const double mw_water = cmp.mww(unit, cmp.nnoc + 1);
  const double rho_sc = sha_variables.dwsc(unit);
  z_water = p * mw_water / ((rho_sc / bw) * cmp.r_un * t);
}

void cmp_bw_int(int unit, double p, double& bw, std::string_view method) {
  if (!keyword_is(method, "LINEAR")) return;
  bw = pvt_lookup(water_factor_places, unit, p, sha_variables.vbw);
}

void mol_weight(int unit, const Array<double, 1>& x, double& mw) {
  const auto& cmp = cmp_variables;
  mw = 0.0;
  for (int i = 1; i <= cmp.nnoc + 1; ++i) mw += x(i) * cmp.mww(unit, i);
}

void isenthalpic(int, double, double&, double, Array<double, 1>&, Array<double, 2>&,
                 Array<double, 1>&, Array<double, 1>&, Array<double, 1>&) {
  not_built(
      "the isenthalpic search over the steam quality (isenthalpic), which needs the "
      "thermal model's steam table and enthalpies");
}

}  // namespace fimres
