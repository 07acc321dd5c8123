// Treatment and emulsion radii of a radial grid, whose i index runs outward
// from the well: per angular sector j and layer k, the radius at which the
// surfactant held in the fluids falls through the optimum concentration
// (treatment) and through the emulsion threshold (emulsion).
#include "addons/sur_steps.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_model.hpp"
#include "blackoil/bom_variables.hpp"
#include "compositional/blackoil_tables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

// The emulsion threshold at reservoir conditions weighs the oil and water b
// factors 0.9 to 0.1; the weights are the single-precision values the
// threshold has always been computed with.
constexpr double oil_weight = static_cast<double>(0.9f);
constexpr double water_weight = static_cast<double>(0.1f);

}  // namespace

// reads: sha.ni/nj/nk, sha.idm, sha.funit, sha.vb, sha.r, bom.pok/pwk/fik/sok/sgk/swk/bgk,
//        level k, sur.soptx, sur.emulthresxsc
// writes: bom.bok/bwk of the interior cells, sur.emulthresxrc, sur.ppmgastim,
//         sur.radef, sur.radem
void sur_treatment_radius() {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  auto& sur = sur_variables;
  // Only the black-oil state carries the b factors and saturations read
  // here; without it the radii keep their values.
  if (!bom.pok.allocated()) return;

  // Per cell: the emulsion threshold at reservoir conditions and the
  // surfactant in the fluids per pore volume (the adsorbed part not counted).
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        const int c = sha.idm(i, j, k);
        bo_int(c, bom.pok(c), bom.bok(c), "LINEAR");
        bom.bwk(c) = bom_water_b(sha.funit(c), bom.pwk(c));
        const double b_mix = oil_weight * bom.bok(c) + water_weight * bom.bwk(c);
        sur.emulthresxrc(c) = b_mix > 0.0 ? sur.emulthresxsc / b_mix : 0.0;
        const double pore_volume = bom.fik(c) * sha.vb(c);
        const double fluids = pore_volume * (bom.bwk(c) * sur.xswk(c) * bom.swk(c) +
                                             bom.bok(c) * sur.xsok(c) * bom.sok(c) +
                                             sur.xsgk(c) * bom.sgk(c) * bom.bgk(c));
        sur.ppmgastim(c) = pore_volume > 0.0 ? fluids / pore_volume : 0.0;
      }
    }
  }

  // Walk each sector and layer outward; each crossing overwrites the last,
  // so the outermost one stays.
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 2; ++i) {
        const int c = sha.idm(i, j, k);
        const int ce = sha.idm(i + 1, j, k);
        const double m = sur.ppmgastim(c);
        const double t = sur.ppmgastim(ce);
        const double r_in = sha.r(c);
        const double r_out = sha.r(ce);
        if (m > sur.soptx && sur.soptx > t) {
          sur.radef(j, k) = r_in + (r_out - r_in) * (sur.soptx - m) / (t - m);
        }
        const double threshold = sur.emulthresxrc(c);
        if (m > threshold && t < sur.emulthresxrc(ce) && t != m) {
          sur.radem(j, k) = r_in + (threshold - m) / (t - m) * (r_out - r_in);
        }
      }
    }
  }
}

}  // namespace fimres
