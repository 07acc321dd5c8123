// Surfactant residual of one block and its kinetics: upstream face
// concentrations, face fluxes, the well source, the accumulation with the
// exchange between gas, oil, water and rock, the kinetics-table lookups and
// the relative-permeability blending fraction.
//
// Rows of a block: 1 oil phase, 2 gas phase, 3 water phase, 4 adsorbed. The
// exchange terms enter two rows each with opposite signs, so they cancel in
// the sum of the four rows: a block's total surfactant changes only by its
// face fluxes and its well.
#include <span>
#include <string_view>

#include "addons/sur_steps.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

// Surfactant per pore volume at which the second water-oil table set takes
// over entirely.
constexpr double full_blend_content = 0.1;
// The water volume per amount of surfactant leaving the gas for the water.
// The value is the single-precision 0.043 (0.0430000014603138), which the
// water balance has always used.
constexpr double water_per_transfer = static_cast<double>(0.043f);

// The upstream concentration of one face: the neighbour's level-k value
// when the phase flows in through the face, else the block's own working
// value.
double upstream(double flow, const Array<double, 1>& level_k, int neighbour, double own) {
  return flow > 0.0 ? level_k(neighbour) : own;
}

}  // namespace

// reads: the kinetics table   writes: sur.xsme, sur.ks
double sur_adsorption_rate(double x, double m, double rock_mass) {
  auto& sur = sur_variables;
  xsme_int(0, x, sur.xsme, "LINEAR");
  if (m <= sur.xsme) {
    ks_int(0, x, sur.ks, "LINEAR");
    return (sur.xsme - m) * sur.ks * rock_mass;
  }
  xsme_int(0, m, sur.xsme, "LINEAR");
  ks_int(0, m, sur.ks, "LINEAR");
  return (x - sur.xsme) * sur.ks * rock_mass;
}

// reads: sha.id, sha.ide .. sha.idb, bom.qo_e .. bom.qw_b, level k of the
//        neighbours, sur.xso/xsg/xsw
// writes: sur.xso_e .. sur.xsw_b
void sur_properties_faces() {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  auto& sur = sur_variables;
  const int c = sha.id;
  sur.xso_e = upstream(bom.qo_e(c), sur.xsok, sha.ide, sur.xso);
  sur.xso_w = upstream(bom.qo_w(c), sur.xsok, sha.idw, sur.xso);
  sur.xso_n = upstream(bom.qo_n(c), sur.xsok, sha.idn, sur.xso);
  sur.xso_s = upstream(bom.qo_s(c), sur.xsok, sha.ids, sur.xso);
  sur.xso_t = upstream(bom.qo_t(c), sur.xsok, sha.idt, sur.xso);
  sur.xso_b = upstream(bom.qo_b(c), sur.xsok, sha.idb, sur.xso);
  sur.xsg_e = upstream(bom.qg_e(c), sur.xsgk, sha.ide, sur.xsg);
  sur.xsg_w = upstream(bom.qg_w(c), sur.xsgk, sha.idw, sur.xsg);
  sur.xsg_n = upstream(bom.qg_n(c), sur.xsgk, sha.idn, sur.xsg);
  sur.xsg_s = upstream(bom.qg_s(c), sur.xsgk, sha.ids, sur.xsg);
  sur.xsg_t = upstream(bom.qg_t(c), sur.xsgk, sha.idt, sur.xsg);
  sur.xsg_b = upstream(bom.qg_b(c), sur.xsgk, sha.idb, sur.xsg);
  sur.xsw_e = upstream(bom.qw_e(c), sur.xswk, sha.ide, sur.xsw);
  sur.xsw_w = upstream(bom.qw_w(c), sur.xswk, sha.idw, sur.xsw);
  sur.xsw_n = upstream(bom.qw_n(c), sur.xswk, sha.idn, sur.xsw);
  sur.xsw_s = upstream(bom.qw_s(c), sur.xswk, sha.ids, sur.xsw);
  sur.xsw_t = upstream(bom.qw_t(c), sur.xswk, sha.idt, sur.xsw);
  sur.xsw_b = upstream(bom.qw_b(c), sur.xswk, sha.idb, sur.xsw);
}

// reads: sha.id, sha.vb, sha.denm, bom.fi/bg/sg, sur.xso/xsg/xsw/xsm, the
//        kinetics table
// writes: sur.dsg_o/dsg_w/dso_m/dsw_m, sur.xsme/ks
void sur_kinetics() {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  auto& sur = sur_variables;
  const double vb = sha.vb(sha.id);
  const double gas = vb * bom.fi * bom.bg * bom.sg;  // m3 of standard gas in the block
  sur.dsg_o = sur.xsg * sur_gas_to_oil_rate * gas;
  sur.dsg_w = sur.xsg * sur_gas_to_water_rate * gas;
  const double rock_mass = vb * sha.denm * (1.0 - bom.fi);  // kg
  sur.dso_m = sur_adsorption_rate(sur.xso, sur.xsm, rock_mass);
  sur.dsw_m = sur_adsorption_rate(sur.xsw, sur.xsm, rock_mass);
}

// reads: sha.id, sha.iw, the current wells' typew/wsop/injf, sur.vlxs, the
//        black-oil accumulation terms, face flows and perforation rates of
//        the block, level n of the block, sur.xso/xsg/xsw/xsm
// writes: flux(1..4, 1..6), src[0..3], acc[0..3], the face values and
//         exchange rates of the block
void sur_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc) {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  auto& sur = sur_variables;
  const int c = sha.id;
  const int iw = sha.iw;

  sur_properties_faces();
  sur_kinetics();

  // Face terms: each phase's flow times the phase's upstream concentration.
  const double oil[6] = {bom.qo_e(c) * sur.xso_e, bom.qo_w(c) * sur.xso_w, bom.qo_n(c) * sur.xso_n,
                         bom.qo_s(c) * sur.xso_s, bom.qo_t(c) * sur.xso_t, bom.qo_b(c) * sur.xso_b};
  const double gas[6] = {bom.qg_e(c) * sur.xsg_e, bom.qg_w(c) * sur.xsg_w, bom.qg_n(c) * sur.xsg_n,
                         bom.qg_s(c) * sur.xsg_s, bom.qg_t(c) * sur.xsg_t, bom.qg_b(c) * sur.xsg_b};
  const double water[6] = {bom.qw_e(c) * sur.xsw_e, bom.qw_w(c) * sur.xsw_w,
                           bom.qw_n(c) * sur.xsw_n, bom.qw_s(c) * sur.xsw_s,
                           bom.qw_t(c) * sur.xsw_t, bom.qw_b(c) * sur.xsw_b};
  for (int f = 1; f <= 6; ++f) {
    flux(1, f) = oil[f - 1];
    flux(2, f) = gas[f - 1];
    flux(3, f) = water[f - 1];
    flux(4, f) = 0.0;
  }

  // Well source: a producer takes the block's own concentrations with its
  // phase rates; an injector brings the well's injected value in its
  // injected phase; a shut injector, or no well, nothing.
  src[0] = src[1] = src[2] = src[3] = 0.0;
  if (iw != 0) {
    if (keyword_is(sha.typew(iw), "PRODUCER")) {
      src[0] = sur.xso * bom.qpo(c);
      src[1] = sur.xsg * bom.qpg(c);
      src[2] = sur.xsw * bom.qpw(c);
    } else if (keyword_is(sha.typew(iw), "INJECTOR") && !keyword_is(sha.wsop(iw), "SHUT")) {
      const std::string_view fluid = sha.injf(iw);
      if (keyword_is(fluid, "OIL")) src[0] = sur.vlxs(iw) * bom.qpo(c);
      if (keyword_is(fluid, "GAS")) src[1] = sur.vlxs(iw) * bom.qpg(c);
      if (keyword_is(fluid, "WAT")) src[2] = sur.vlxs(iw) * bom.qpw(c);
    }
  }

  // Accumulation over the step, with the exchange between the phases and
  // the rock.
  acc[0] = bom.aok(c) * sur.xso - sur.xson(c) * bom.aon(c) + sur.dso_m - sur.dsg_o;
  acc[1] = bom.agk(c) * sur.xsg - sur.xsgn(c) * bom.agn(c) + sur.dsg_o + sur.dsg_w;
  acc[2] = bom.awk(c) * sur.xsw - sur.xswn(c) * bom.awn(c) + sur.dsw_m - sur.dsg_w;
  acc[3] = bom.amk(c) * sur.xsm - sur.xsmn(c) * bom.amn(c) - sur.dso_m - sur.dsw_m;
}

// reads: the kinetics table   writes: ks
void ks_int(int /*id*/, double x, double& ks, std::string_view method) {
  if (!keyword_is(method, "LINEAR")) return;
  const auto& sur = sur_variables;
  int idx = 0;
  linear_interpolation(x, sur.nxs, sur.vxs, sur.vks, 0, idx, ks);
}

// reads: the kinetics table   writes: xsme
void xsme_int(int /*id*/, double x, double& xsme, std::string_view method) {
  if (!keyword_is(method, "LINEAR")) return;
  const auto& sur = sur_variables;
  int idx = 0;
  linear_interpolation(x, sur.nxs, sur.vxs, sur.vxsme, 0, idx, xsme);
}

// reads: sha.flowmodel, sha.vb, sha.denm, bom.fik, level k of the cell (the
//        black-oil saturations and b factors, or the compositional
//        saturations and molar densities)
// writes: f
void krs_int(int id, double& f) {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  const auto& sur = sur_variables;
  const double vb = sha.vb(id);
  const double phi = bom.fik(id);

  // Surfactant held in the fluids.
  double fluids = 0.0;
  if (keyword_is(sha.flowmodel, "BOM")) {
    fluids = vb * phi *
             (sur.xsok(id) * bom.sok(id) * bom.bok(id) + sur.xsgk(id) * bom.sgk(id) * bom.bgk(id) +
              sur.xswk(id) * bom.swk(id) * bom.bwk(id));
  } else if (keyword_is(sha.flowmodel, "CMP")) {
    const auto& cmp = cmp_variables;
    fluids = vb * phi *
             (sur.xsok(id) * cmp.saturation_k(1, id) * cmp.phase_mol_den_k(1, id) +
              sur.xsgk(id) * cmp.saturation_k(2, id) * cmp.phase_mol_den_k(2, id) +
              sur.xswk(id) * cmp.saturation_k(3, id) * cmp.phase_mol_den_k(3, id));
  } else {
    return;
  }

  // Fluids and rock per pore volume, relative to the content of full effect.
  // A block without pore volume holds no surfactant to act.
  const double pore_volume = vb * phi;
  const double adsorbed = sur.xsmk(id) * vb * (1.0 - phi) * sha.denm;
  f = pore_volume > 0.0 ? (fluids + adsorbed) / pore_volume / full_blend_content : 0.0;
  if (f < 0.0) f = 0.0;
  if (f > 1.0) f = 1.0;
}

// writes: sur.fxn(id)
void sur_properties(int id) {
  krs_int(id, sur_variables.fxn(id));
}

// reads: as sur_kinetics   writes: vw, vo, the block's exchange rates
void sur_volume_to_bom(double& vw, double& vo) {
  sur_kinetics();
  vw = sur_variables.dsg_w / water_per_transfer;
  vo = 0.0;
}

}  // namespace fimres
