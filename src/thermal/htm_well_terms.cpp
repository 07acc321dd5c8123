/*
 * Computes both sides of a perforation's rate relation from the shared state modules. A producer
 * sets stored phase rates against the inflow relation, while an injector first evaluates its own
 * stream, whose compressibility factors feed the injected densities. For pure water of valid
 * quality, htm_steam_enthalpies must run after the saturated-steam evaluation, since it overwrites
 * enthalpies left there.
 */
#include "thermal/htm_well_terms.hpp"

#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "flash/water_saturation.hpp"
#include "thermal/htm_steam_table.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

void htm_fcnw(double& q1, double& q2) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  const auto& bom = bom_variables;
  const int iw = sha.iw;
  const int id = sha.id;
  const int nfp = cmp.numfluidphases;
  // Positive when the cell pressure exceeds the well's at this perforation; the subtraction in q2
  // then gives a negative rate, the sign of flow out of the cell.
  const double drawdown = cmp.pressure(1) - bom.pwf - bom.hwk(id);

  if (keyword_is(sha.typew(iw), "PRODUCER")) {
    q1 = 0.0;
    q2 = 0.0;
    for (int p = 1; p <= nfp; ++p) {
      q1 += cmp.phase_mol_rate_k(p, id);
      q2 -= cmp.mobility(p) * bom.gwl * drawdown * cmp.phase_molden_perf_k(p, id);
    }
  } else if (keyword_is(sha.typew(iw), "INJECTOR")) {
    const int water = cmp.nnoc + 1;
    for (int i = 1; i <= water; ++i) cmp.z_comp(i) = sha.vifc(iw, i);
    // Working copies, so bom.pwf and sha.injt keep their values whatever the evaluation does to
    // these.
    double p_well = bom.pwf;
    double t_well = sha.injt(iw);
    const double quality = sha.qlty(iw);
    auto& x = cmp.molar_fractions;
    if (!x.allocated() || x.size(1) != water || x.size(2) != nfp) x.allocate(water, nfp);
    // The water fraction is compared exactly: a stream with 0.999 water takes the flash below even
    // when its quality is 0.5.
    if (quality >= 0.0 && quality <= 1.0 && cmp.z_comp(water) == 1.0) {
      // Saturated water and steam at the bottom-hole pressure, at its
      // saturation temperature.
      flash::cmp_watereos("P", p_well, t_well, quality, htm.total_enthalpy, cmp.molar_fractions,
                          cmp.phase_frac, cmp.zj_comp, htm.phase_enthalpy);
      htm_steam_enthalpies(p_well, quality);
    } else {
      cmp_eos(sha.funit(id), p_well, t_well, htm.total_enthalpy, cmp.z_comp, cmp.molar_fractions,
              cmp.phase_frac, cmp.zj_comp, htm.phase_enthalpy, "ISTH");
    }
    double total_mobility = 0.0;
    for (int p = 1; p <= nfp; ++p) {
      cmp.phase_molden_inj(p) = mol_den_mixture(bom.pwf, t_well, cmp.zj_comp(p));
      total_mobility += cmp.mobility(p);
    }
    q1 = 0.0;
    q2 = 0.0;
    for (int p = 1; p <= nfp; ++p) {
      q1 += cmp.phase_vol_rate_rc_k(p, id);
      q2 -= cmp.phase_vol_frac_perf_k(p, id) * drawdown * total_mobility * bom.gwl;
    }
  }
}

void htm_steam_enthalpies(double p, double quality) {
  auto& htm = htm_variables;
  if (!keyword_is(cmp_variables.eosversion, "1")) return;
  double hl = 0.0, hv = 0.0;
  htm_water_enthalpy('P', 0.0, p, quality, hl, hv, htm.total_enthalpy);
  htm.phase_enthalpy(2) = hv;
  htm.phase_enthalpy(3) = hl;
}

}  // namespace fimres
