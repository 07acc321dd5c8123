// Gravity-capillary equilibrium start of the black-oil model: per flow unit,
// the contact pressures from the reference pressure through the phase that
// holds the reference depth, then the oil pressure and the gas and water
// saturations of every cell by its zone (gas cap, gas-oil transition, oil
// zone, water-oil transition, water zone). The driver does not call it: a
// black-oil run takes its state from a restart file, and the tests' restart
// files are written from this start.
//
// Pressures in bar, depths in m (downwards), densities in kg/m3; the gradient
// of a phase of density rho is rho * gama * g bar/m.
#include <string>
#include <string_view>

#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/blackoil_tables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

constexpr std::string_view linear = "LINEAR";

// Oil left in a zone whose contact is sharp ("NOT").
constexpr double sharp_contact_oil = 1e-10;

std::string unit_text(int u) {
  return "Initial conditions of flow unit " + std::to_string(u);
}

std::string depth_text(double metres) {
  const double factor = sha_variables.lengconv != 0.0 ? sha_variables.lengconv : 1.0;
  return std::string(trim(ff::edit_f(metres / factor, 0, 2)));
}

// Residual oil of the zones and the end values of the tables of unit u. A
// zone with a transition needs the row at which the oil stops flowing; a
// table without one cannot give it.
struct EndValues {
  double swc;       // connate water, first water-oil row
  double pcow_max;  // bar, capillary pressure of that row
  double ro;        // oil left in the water zone
  double pcgo_max;  // bar, capillary pressure of the last gas-oil row
  double rg;        // oil left in the gas cap
};

EndValues end_values(int u) {
  const auto& sha = sha_variables;
  EndValues e{};
  e.swc = sha.vsw1(u, 1);
  e.pcow_max = sha.vpcow1(u, 1);
  e.pcgo_max = sha.vpcgo1(u, sha.nkrgo1(u));

  if (keyword_is(sha.wzso(u), "NOT")) {
    e.ro = sharp_contact_oil;
  } else {
    int zero = 0;
    for (int r = 1; r <= sha.nkrwo1(u) && zero == 0; ++r) {
      if (sha.vkrow1(u, r) == 0.0) zero = r;
    }
    if (zero == 0) {
      stop_run(exit_case_error, " " + unit_text(u) +
                                    ": its water-oil table has no row where the oil relative "
                                    "permeability is 0, so the water zone has no residual oil");
    }
    e.ro = 1.0 - sha.vsw1(u, zero);
  }

  if (keyword_is(sha.gzso(u), "NOT")) {
    e.rg = sharp_contact_oil;
  } else {
    int zero = 0;
    for (int r = 1; r <= sha.nkrgo1(u) && zero == 0; ++r) {
      if (sha.vkrog1(u, r) == 0.0) zero = r;
    }
    if (zero == 0) {
      stop_run(exit_case_error, " " + unit_text(u) +
                                    ": its gas-oil table has no row where the oil relative "
                                    "permeability is 0, so the gas cap has no residual oil");
    }
    e.rg = 1.0 - sha.vsg1(u, zero) - e.swc;
  }
  return e;
}

// Properties of a phase at pressure p into the working scalars of
// bom_variables; `cell` names the unit's PVT table.
void oil_at(int cell, int u, double p) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  bo_int(cell, p, bom.bo, linear);
  rs_int(cell, p, bom.rs, linear);
  bom.dno = (sha.dgsc(u) * bom.rs + sha.dosc(u)) * bom.bo;
  bom.gmo = bom.dno * sha.gama * sha.g;
}

void gas_at(int cell, int u, double p) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  bg_int(cell, p, bom.bg, linear);
  rv_int(cell, p, bom.rv, linear);
  bom.dng = (sha.dosc(u) * bom.rv + sha.dgsc(u)) * bom.bg;
  bom.gmg = bom.dng * sha.gama * sha.g;
}

void water_at(int u, double p) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  bom.bw = bom_water_b(u, p);
  bom.dnw = sha.dwsc(u) * bom.bw;
  bom.gmw = bom.dnw * sha.gama * sha.g;
}

// Top of a transition zone below which the capillary pressure falls from
// pc_max to 0. Without capillary pressure the zone has no height; equal
// gradients with a capillary pressure would put its top at infinity.
double transition_top(int u, const char* zone, double contact, double pc_max, double difference) {
  if (pc_max == 0.0) return contact;
  if (difference == 0.0) {
    stop_run(exit_case_error, " " + unit_text(u) + ": the " + zone +
                                  " transition zone has a capillary pressure but the two "
                                  "phases have the same pressure gradient at the contact, so "
                                  "the zone has no top");
  }
  return contact + pc_max / difference;
}

// One flow unit into lpo, lsg, lsw of its layers.
void unit_equilibrium(int u) {
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  const EndValues e = end_values(u);
  const int cell = sha.idv(sha.funit_fbi(u));
  const double d = sha.refd(u);
  const double p_ref = sha.refp(u);
  const double dgoc = sha.dgoc(u);
  const double dwoc = sha.dwoc(u);

  double p_goc = 0.0;
  double p_woc = 0.0;
  if (sha.top(u) <= d && d <= dgoc) {  // reference in the gas zone
    gas_at(cell, u, p_ref);
    p_goc = bom.gmg * (dgoc - d) + p_ref;
    oil_at(cell, u, p_goc);
    p_woc = bom.gmo * (dwoc - dgoc) + p_goc;
    water_at(u, p_woc);
  } else if (dgoc < d && d < dwoc) {  // reference in the oil zone
    oil_at(cell, u, p_ref);
    p_goc = bom.gmo * (dgoc - d) + p_ref;
    p_woc = bom.gmo * (dwoc - d) + p_ref;
    gas_at(cell, u, p_goc);
    water_at(u, p_woc);
  } else if (dwoc <= d && d <= sha.bottom(u)) {  // reference in the water zone
    water_at(u, p_ref);
    p_woc = bom.gmw * (dwoc - d) + p_ref;
    oil_at(cell, u, p_woc);
    p_goc = bom.gmo * (dgoc - dwoc) + p_woc;
    gas_at(cell, u, p_goc);
  } else {
    stop_run(exit_case_error,
             " " + unit_text(u) + ": the reference depth " + depth_text(d) +
                 " lies in none of its zones (gas zone from the unit top " + depth_text(sha.top(u)) +
                 " to the gas-oil contact " + depth_text(dgoc) +
                 ", oil zone between the contacts, water zone from the water-oil contact " +
                 depth_text(dwoc) + " to the unit bottom " + depth_text(sha.bottom(u)) + ")");
  }

  const double top_go = transition_top(u, "gas-oil", dgoc, e.pcgo_max, bom.gmg - bom.gmo);
  const double top_wo = transition_top(u, "water-oil", dwoc, e.pcow_max, bom.gmo - bom.gmw);
  // The gas cap and the water zone start at rest: the oil pressure differs
  // from the continuous phase's by the capillary pressure at the zone's own
  // saturation, which is what the block's phase pressures are taken from.
  const double s_g_cap = 1.0 - e.rg - e.swc;
  const double s_w_zone = 1.0 - e.ro;
  double pc_gas_cap = 0.0;
  double pc_water_zone = 0.0;
  pcgo_int(cell, s_g_cap, pc_gas_cap, linear);
  pcow_int(cell, s_w_zone, pc_water_zone, linear);

  for (int k = sha.funit_krange(u, 1); k <= sha.funit_krange(u, 2); ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        const double z = sha.lcz(i, j, k);
        if (z <= top_go) {  // gas cap
          bom.pg = bom.gmg * (z - dgoc) + p_goc;
          sha.lpo(i, j, k) = bom.pg - pc_gas_cap;
          sha.lsg(i, j, k) = s_g_cap;
          sha.lsw(i, j, k) = e.swc;
        } else if (z < dgoc) {  // gas-oil transition
          const double po = bom.gmo * (z - dgoc) + p_goc;
          bom.pg = bom.gmg * (z - dgoc) + p_goc;
          bom.pcgo = bom.pg - po;
          sha.lpo(i, j, k) = po;
          sg_int(cell, bom.pcgo, sha.lsg(i, j, k), linear);
          sha.lsw(i, j, k) = e.swc;
        } else if (z <= top_wo) {  // oil zone
          sha.lpo(i, j, k) = bom.gmo * (z - dgoc) + p_goc;
          sha.lsg(i, j, k) = 0.0;
          sha.lsw(i, j, k) = e.swc;
        } else if (z < dwoc) {  // water-oil transition
          const double po = bom.gmo * (z - dwoc) + p_woc;
          bom.pw = bom.gmw * (z - dwoc) + p_woc;
          bom.pcow = po - bom.pw;
          sha.lpo(i, j, k) = po;
          sha.lsg(i, j, k) = 0.0;
          sw_int(cell, bom.pcow, sha.lsw(i, j, k), linear);
        } else {  // water zone
          bom.pw = bom.gmw * (z - dwoc) + p_woc;
          sha.lpo(i, j, k) = bom.pw + pc_water_zone;
          sha.lsg(i, j, k) = 0.0;
          sha.lsw(i, j, k) = s_w_zone;
        }
      }
    }
  }
}

}  // namespace

// reads: sha.initcond, the units' equilibrium data and tables, sha.lcz, sha.idm
// writes: sha.lpo/lsg/lsw, bom.pon/sgn/swn, bom.pok/sgk/swk, working scalars of bom
void bom_initial_conditions() {
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  if (trim_right(std::string_view(sha.initcond).substr(0, 10)) == "GRAVCAPEQU") {
    for (int u = 1; u <= sha.nfunit; ++u) {
      // A unit without active blocks has no table cell and nothing to start.
      if (sha.funit_fbi(u) == 0) continue;
      unit_equilibrium(u);
    }
  }
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        const int c = sha.idm(i, j, k);
        bom.pon(c) = sha.lpo(i, j, k);
        bom.sgn(c) = sha.lsg(i, j, k);
        bom.swn(c) = sha.lsw(i, j, k);
      }
    }
  }
  bom.pok = bom.pon;
  bom.sgk = bom.sgn;
  bom.swk = bom.swn;
}

}  // namespace fimres
