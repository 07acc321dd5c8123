#include "addons/foam_physics.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "addons/foam_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

// Constants of the kinetic laws, in the single precision in which the
// model's constants were fitted.
constexpr double sqrt2 = 1.4142135381698608;                // √2
constexpr double velocity_floor = 9.999999974752427e-07;    // m/s, 1e-6
constexpr double weak_foamer = 4.999999873689376e-05;       // foamer concentration 5e-5
constexpr double no_foamer_coalescence = 1e8;               // factor below weak_foamer

// Leverett's saturation offset: the J-function has no finite value at or
// below it, so Sw - 0.165 is kept at least this far above zero.
constexpr double leverett_swr = 0.16500000655651093;
constexpr double leverett_min_excess = 1e-6;

bool model_is(std::string_view name) {
  return keyword_is(fixed_text(foam_variables.foammodel, 10), fixed_text(name, 10));
}

// "KOV": generation by the water and foam flows, coalescence driven by the
// capillary pressure approaching its limit Pc*, which the foamer raises.
FoamRates kov_rates(double xf, double sw, double uf, double uw, double phi, double k) {
  const auto& foam = foam_variables;
  const double pc_star = foam.pccr_max * std::tanh(xf / foam.ref_foamer);
  const double pc = leverett_funtion(phi, k, sw, foam.surten);
  const double r = std::pow(pc / (pc_star - pc), 2);
  FoamRates rates;
  rates.generation = foam.kg_k * std::pow(uw, foam.b_k) * std::pow(uf, foam.a_k);
  if (xf < weak_foamer) {
    // Without foamer the lamellae break at once.
    rates.coalescence = foam.kc_k * no_foamer_coalescence * uf * r;
  } else {
    rates.coalescence = foam.kc_k * std::max(uf, velocity_floor) * r;
  }
  return rates;
}

// "KAM": generation switched on by the pressure difference across the block
// past gradpo; coalescence as the water saturation nears its limit, which the
// foamer lowers.
FoamRates kam_rates(double xf, double sw, double gradp) {
  const auto& foam = foam_variables;
  FoamRates rates;
  rates.generation =
      0.5 * foam.kg_k * (std::erf(foam.gradpo / sqrt2) + std::erf((gradp - foam.gradpo) / sqrt2));
  const double s = sw / (sw - foam.swc_k * std::tanh(xf / foam.ref_foamer));
  rates.coalescence = foam.kc_k * s * s;
  return rates;
}

}  // namespace

FoamRates foam_rates(double xf, double sw, double uf, double uw, double phi, double k,
                     double gradp) {
  if (model_is("KOV")) return kov_rates(xf, sw, uf, uw, phi, k);
  if (model_is("KAM")) return kam_rates(xf, sw, gradp);
  return {};  // "KAMROSSEN" and any other model: foam is only carried
}

double leverett_funtion(double phi, double k, double sw, double surten) {
  const double excess = std::max(sw - leverett_swr, leverett_min_excess);
  const double j = std::pow(0.02199999988079071 / excess, 0.11999999731779099);
  return surten / 1000.0 * 9.999999747378752e-06 * j / std::sqrt(k / phi);
}

double thomeer_funtion(double x, double& pc) {
  pc = std::pow(10.0, 1.9030900001525879 - 0.25999999046325684 / std::log(1.0 - x)) *
       0.068947598338127136 * 0.11197846382856369 * 1.4209963083267212;
  return pc;
}

// reads: cmp.ph_vflow_face_k, foam.ftextk, foam.ftext, sha.id, sha.idface
// writes: foam.ftext_face
void foam_properties_faces() {
  auto& foam = foam_variables;
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const int id = sha.id;
  if (!foam.ftext_face.allocated() || foam.ftext_face.size(1) != cmp.n_faces) {
    foam.ftext_face.allocate(cmp.n_faces);
  }
  for (int f = 1; f <= cmp.n_faces; ++f) {
    // Gas entering the block brings the neighbour's foam; a face without
    // flow (a boundary) or with gas leaving carries the block's own.
    foam.ftext_face(f) =
        cmp.ph_vflow_face_k(2, f, id) > 0.0 ? foam.ftextk(sha.idface(f)) : foam.ftext;
  }
}

// reads: cmp.mean_velocity, foam.x_flowk   writes: foam.velfk(sha.id)
void foam_velocities() {
  auto& foam = foam_variables;
  const int id = sha_variables.id;
  foam.velfk(id) = cmp_variables.mean_velocity(2, id) / foam.x_flowk(id);
}

// reads: foam.xfoamer, foam.velfk, cmp.saturation_k, cmp.mean_velocity, bom.fik, bom.kxk, bom.gradp
// writes: foam.df_gen, foam.df_coa
void foam_kinetics() {
  auto& foam = foam_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const int id = sha_variables.id;
  if (!model_is("KOV") && !model_is("KAM")) return;
  const double gradp = model_is("KAM") ? bom.gradp(id) : 0.0;
  const FoamRates rates = foam_rates(foam.xfoamer(id), cmp.saturation_k(3, id), foam.velfk(id),
                                     cmp.mean_velocity(3, id), bom.fik(id), bom.kxk(id), gradp);
  foam.df_gen = rates.generation;
  foam.df_coa = rates.coalescence;
}

// reads: sha.id, sha.iw, sha.typew, sha.vb, sha.dt, cmp saturations, face flows and
// perforation rates, bom.fik, bom.fin, foam.ftext, foam.ftextn
// writes: foam.ftext_face, foam.velfk(id), foam.df_gen, foam.df_coa
void foam_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc) {
  const auto& foam = foam_variables;
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const int id = sha.id;
  const double n = foam.ftext;

  foam_properties_faces();
  foam_velocities();
  foam_kinetics();

  // Foam carried by the gas through the faces.
  const double sg = cmp.saturation_k(2, id);
  for (int f = 1; f <= cmp.n_faces; ++f) {
    flux(1, f) = sg == 0.0 ? 0.0 : foam.ftext_face(f) * cmp.ph_vflow_face_k(2, f, id);
  }

  // Foam in place, less what the block generates and coalesces. A block
  // without gas holds no foam: nothing else in its row depends on its
  // texture, so its storage counts the texture as if gas filled the pores,
  // which holds the texture at zero and keeps the system regular; the old
  // foam left with the old gas.
  const double vb = sha.vb(id);
  const double holding = sg == 0.0 ? 1.0 : sg;
  acc[0] = vb / sha.dt *
               (bom.fik(id) * holding * n -
                bom.fin(id) * cmp.saturation_n(2, id) * foam.ftextn(id)) -
           vb * bom.fik(id) * sg * (foam.df_gen - foam.df_coa * n);

  // A producer takes the block's foam with its gas (the rate is negative,
  // out of the block); an injector brings none.
  src[0] = 0.0;
  if (sha.iw != 0 && keyword_is(sha.typew(sha.iw), "PRODUCER")) {
    src[0] = n * cmp.phase_vol_rate_rc_k(2, id);
  }
}

// reads: cmp.press_phase_k, sha.le .. sha.lb, sha.idv   writes: bom.gradp
void foam_pressure_differences() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  auto& gradp = bom_variables.gradp;
  if (!gradp.allocated() || gradp.size(1) != sha.nf) gradp.allocate(sha.nf);
  std::vector<char> active(static_cast<std::size_t>(sha.nf) + 1, 0);
  for (int b = 1; b <= sha.nb; ++b) active[static_cast<std::size_t>(sha.idv(b))] = 1;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    auto po = [&](int neighbour) {
      const bool real = neighbour >= 1 && neighbour <= sha.nf &&
                        active[static_cast<std::size_t>(neighbour)] != 0;
      return cmp.press_phase_k(1, real ? neighbour : c);
    };
    const double dx = po(sha.le(c)) - po(sha.lw(c));
    const double dy = po(sha.ln(c)) - po(sha.ls(c));
    const double dz = po(sha.lt(c)) - po(sha.lb(c));
    gradp(c) = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
}

// reads: sha wells, cmp.phase_vol_rate_rc_k, cmp.saturation_k, cmp.mean_velocity, bom.fik,
// bom.kxk, foam.ftextk, foam.velfk, foam.xfoamer
// writes: bom.gradp ("KAM"), foam.qfgk, foam.df_genk, foam.df_coak
void foam_time_k() {
  auto& foam = foam_variables;
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;

  if (model_is("KAM")) foam_pressure_differences();

  // Foam leaving through the producers. A cell no current well opens
  // produces nothing (it may have belonged to a well of an earlier interval).
  foam.qfgk.fill(0.0);
  for (int i = 1; i <= sha.nw; ++i) {
    if (!keyword_is(sha.typew(i), "PRODUCER")) continue;
    for (int j = 1; j <= sha.nbpw(i); ++j) {
      const int c = sha.idbp(i, j);
      foam.qfgk(c) = cmp.phase_vol_rate_rc_k(2, c) * foam.ftextk(c);
    }
  }

  // Generation and coalescence of every cell by the laws the residual uses.
  const bool kam = model_is("KAM");
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const FoamRates rates =
        foam_rates(foam.xfoamer(c), cmp.saturation_k(3, c), foam.velfk(c),
                   cmp.mean_velocity(3, c), bom.fik(c), bom.kxk(c), kam ? bom.gradp(c) : 0.0);
    foam.df_genk(c) = rates.generation;
    foam.df_coak(c) = rates.coalescence;
  }
}

// Foam lowers the gas mobility: flowing foam adds an apparent viscosity and
// trapped foam blocks part of the pores to the gas.
// reads: foam.ftextk, foam.velfk and the parameters   writes: foam.x_trapk, foam.x_flowk
void foam_modificators(int cell, double& mu_gas, double& kr_gas) {
  auto& foam = foam_variables;
  const double n = foam.ftextk(cell);
  const double uf = foam.velfk(cell);
  // Below this foam velocity (m/s) the apparent viscosity would be unbounded.
  constexpr double still_foam = 5e-8;
  if (uf > still_foam) mu_gas += foam.alfa_k * n / std::pow(uf, foam.c_k);
  const double x_trap = foam.xt_max * foam.beta_k * n / (1.0 + foam.beta_k * n);
  foam.x_trapk(cell) = x_trap;
  foam.x_flowk(cell) = 1.0 - x_trap;
  kr_gas *= std::pow(1.0 - x_trap, foam.foam_corey);
}

}  // namespace fimres
