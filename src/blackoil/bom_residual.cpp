// The block residual of the black-oil model: oil, gas and water component
// balances of one block, handed to the Jacobian assembly as face fluxes,
// well source and accumulation. The assembly forms each row as
// sum over faces of flux + source - accumulation.
//
// Units: surface volumes per second. A face flow is the potential difference
// (bar) times mobility (1/(bar*s)), geometric factor (m3) and b factor; it is
// positive into the block. The oil component travels as free oil and as oil
// vaporised in gas (Rv), the gas component as free gas and as gas dissolved
// in oil (Rs).
//
// bom_fcnr runs once per block evaluation of the forward-difference
// assembly: it allocates nothing and passes its values through the working
// scalars and fixed arrays of bom_variables.
#include <array>
#include <cmath>
#include <span>

#include "addons/com_variables.hpp"
#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "linear/fdjr_assembly.hpp"

namespace fimres {

namespace {

using B = bom_variables_t;
using Scalar = double B::*;
using CellArray = Array<double, 1> B::*;

// Named faces east, west, north, south, top, bottom of each family.
constexpr std::array<Scalar, 6> g_f = {&B::g_e, &B::g_w, &B::g_n, &B::g_s, &B::g_t, &B::g_b};
constexpr std::array<Scalar, 6> bo_f = {&B::bo_e, &B::bo_w, &B::bo_n, &B::bo_s, &B::bo_t, &B::bo_b};
constexpr std::array<Scalar, 6> bg_f = {&B::bg_e, &B::bg_w, &B::bg_n, &B::bg_s, &B::bg_t, &B::bg_b};
constexpr std::array<Scalar, 6> bw_f = {&B::bw_e, &B::bw_w, &B::bw_n, &B::bw_s, &B::bw_t, &B::bw_b};
constexpr std::array<Scalar, 6> gmo_f = {&B::gmo_e, &B::gmo_w, &B::gmo_n,
                                         &B::gmo_s, &B::gmo_t, &B::gmo_b};
constexpr std::array<Scalar, 6> gmg_f = {&B::gmg_e, &B::gmg_w, &B::gmg_n,
                                         &B::gmg_s, &B::gmg_t, &B::gmg_b};
constexpr std::array<Scalar, 6> gmw_f = {&B::gmw_e, &B::gmw_w, &B::gmw_n,
                                         &B::gmw_s, &B::gmw_t, &B::gmw_b};
constexpr std::array<Scalar, 6> mo_f = {&B::mo_e, &B::mo_w, &B::mo_n, &B::mo_s, &B::mo_t, &B::mo_b};
constexpr std::array<Scalar, 6> mg_f = {&B::mg_e, &B::mg_w, &B::mg_n, &B::mg_s, &B::mg_t, &B::mg_b};
constexpr std::array<Scalar, 6> mw_f = {&B::mw_e, &B::mw_w, &B::mw_n, &B::mw_s, &B::mw_t, &B::mw_b};
constexpr std::array<CellArray, 6> qo_f = {&B::qo_e, &B::qo_w, &B::qo_n,
                                           &B::qo_s, &B::qo_t, &B::qo_b};
constexpr std::array<CellArray, 6> qg_f = {&B::qg_e, &B::qg_w, &B::qg_n,
                                           &B::qg_s, &B::qg_t, &B::qg_b};
constexpr std::array<CellArray, 6> qw_f = {&B::qw_e, &B::qw_w, &B::qw_n,
                                           &B::qw_s, &B::qw_t, &B::qw_b};
constexpr std::array<CellArray, 6> vo_f = {&B::vo_e, &B::vo_w, &B::vo_n,
                                           &B::vo_s, &B::vo_t, &B::vo_b};
constexpr std::array<CellArray, 6> vg_f = {&B::vg_e, &B::vg_w, &B::vg_n,
                                           &B::vg_s, &B::vg_t, &B::vg_b};
constexpr std::array<CellArray, 6> vw_f = {&B::vw_e, &B::vw_w, &B::vw_n,
                                           &B::vw_s, &B::vw_t, &B::vw_b};

// Global face of mesh cell m that is named face k (0 = east .. 5 = bottom);
// the mesh cell's own faces run top, bottom, north, south, east, west.
constexpr int mesh_face_offset[6] = {1, 0, 3, 2, 5, 4};
int mesh_face(int m, int k) {
  return 6 * m - mesh_face_offset[k];
}

// Potential difference from the block to neighbour n: positive when the
// phase flows into the block. Written so that the neighbour's difference
// towards the block is exactly its negative.
double potential_difference(double p_n, double p, double gm, double z_n, double z) {
  return (p_n - p) - gm * (z_n - z);
}

// Well type of current well iw as the source terms need it.
enum class Source { none, producer, shut, injector };

Source source_kind(int iw) {
  const auto& sha = sha_variables;
  if (iw == 0) return Source::none;
  // Any well in "SHUT" is shut, whatever its type, and so is a rate well
  // with a target of 0.
  if (bom_well_shut(iw)) return Source::shut;
  if (keyword_is(sha.typew(iw), "PRODUCER")) return Source::producer;
  if (keyword_is(sha.typew(iw), "INJECTOR")) return Source::injector;
  return Source::none;
}

// Injected phase of an injector: 1 oil, 2 gas, 3 water, 0 none.
int injected_phase(int iw) {
  const auto& fluid = sha_variables.injf(iw);
  if (keyword_is(fluid, "OIL")) return 1;
  if (keyword_is(fluid, "GAS")) return 2;
  if (keyword_is(fluid, "WAT")) return 3;
  return 0;
}

// The drawdowns of the perforation of well iw in block c at the evaluated
// state (the loaded po, pg, pw and pwf), as the direction rule leaves them.
BomDrawdowns evaluated_drawdowns(int iw, int c) {
  const auto& bom = bom_variables;
  return bom_perforation_drawdowns(iw,
                                   {bom.po - bom.pwf - bom.hwk(c), bom.pg - bom.pwf - bom.hwk(c),
                                    bom.pw - bom.pwf - bom.hwk(c)});
}

// Largest face speed of an axis; a value that is not a number yields to the
// other.
double axis_speed(double a, double b) {
  return std::fmax(std::fabs(a), std::fabs(b));
}

// Speeds of the axes with more than one block, combined.
bool combined_speed(double x, double y, double z, double& speed) {
  const auto& sha = sha_variables;
  switch (sha.dmesh) {
    case 3:
      speed = std::sqrt(x * x + y * y + z * z);
      return true;
    case 2:
      if (sha.nx == 1) {
        speed = std::sqrt(y * y + z * z);
      } else if (sha.ny == 1) {
        speed = std::sqrt(x * x + z * z);
      } else if (sha.nz == 1) {
        speed = std::sqrt(x * x + y * y);
      } else {
        return false;
      }
      return true;
    case 1:
      if (sha.nx > 1) {
        speed = x;
      } else if (sha.ny > 1) {
        speed = y;
      } else if (sha.nz > 1) {
        speed = z;
      } else {
        return false;
      }
      return true;
    default:
      return false;
  }
}

// A perturbed state of an incremental assembly without the add-ons: what
// only the add-ons and the velocities read is left as the block's
// evaluation at the iterate wrote it.
bool perturbed_in_assembly() {
  return bom_variables.evaluation_mode != 'N' && fdjr_type::incremental_assembly() != 0 &&
         com_variables.active_com == 0;
}

}  // namespace

// reads: the face values and factors of the block, sha.id, sha.ide .. sha.idb,
//        sha.idface, sha.z, level k of the neighbours, level n of the block,
//        sha.vb, sha.dt, sha.denm, the well data, bom.gw/hwk, bom.pwf
// writes: bom.qo_e .. bom.qw_b, bom.qo_face/qg_face/qw_face, the accumulation
//         terms, bom.qpo/qpg/qpw of the block
void bom_flow_faces() {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  const int c = sha.id;
  const double z = sha.z(c);

  const int named[6] = {sha.ide, sha.idw, sha.idn, sha.ids, sha.idt, sha.idb};
  // The named faces' flows are read by the velocities and the add-ons only:
  // a perturbation without the add-ons leaves those of the iterate.
  for (int k = 0; k < 6 && !perturbed_in_assembly(); ++k) {
    const int n = named[k];
    const double g = bom.*g_f[k];
    (bom.*qo_f[k])(c) = potential_difference(bom.pok(n), bom.po, bom.*gmo_f[k], sha.z(n), z) *
                        (bom.*mo_f[k] * g * bom.*bo_f[k]);
    (bom.*qg_f[k])(c) = potential_difference(bom.pgk(n), bom.pg, bom.*gmg_f[k], sha.z(n), z) *
                        (bom.*mg_f[k] * g * bom.*bg_f[k]);
    (bom.*qw_f[k])(c) = potential_difference(bom.pwk(n), bom.pw, bom.*gmw_f[k], sha.z(n), z) *
                        (bom.*mw_f[k] * g * bom.*bw_f[k]);
  }
  const int n_faces = cmp_variables.n_faces;
  for (int f = 1; f <= n_faces; ++f) {
    const int n = sha.idface(f);
    const double g = sha.g_face(f);
    bom.qo_face(c, f) = potential_difference(bom.pok(n), bom.po, bom.gmo_face(f), sha.z(n), z) *
                        (bom.mo_face(f) * g * bom.bo_face(f));
    bom.qg_face(c, f) = potential_difference(bom.pgk(n), bom.pg, bom.gmg_face(f), sha.z(n), z) *
                        (bom.mg_face(f) * g * bom.bg_face(f));
    bom.qw_face(c, f) = potential_difference(bom.pwk(n), bom.pw, bom.gmw_face(f), sha.z(n), z) *
                        (bom.mw_face(f) * g * bom.bw_face(f));
  }

  // Accumulation: the evaluated state against the level-n state of the
  // block. Only free gas is gas in place; undersaturated oil (a negative gas
  // saturation) holds its gas dissolved, in rs * aok.
  const double u = sha.vb(c) / sha.dt;  // m3/s
  bom.aok(c) = u * bom.fi * bom.bo * bom.so;
  bom.agk(c) = u * bom.fi * bom.bg * bom_free_gas(bom.sg);
  bom.awk(c) = u * bom.fi * bom.bw * bom.sw;
  bom.amk(c) = (1.0 - bom.fi) * sha.denm * u;
  bom.aon(c) = bom.bon(c) * u * bom.fin(c) * bom.son(c);
  bom.agn(c) = u * bom.fin(c) * bom.bgn(c) * bom_free_gas(bom.sgn(c));
  bom.awn(c) = u * bom.fin(c) * bom.bwn(c) * bom.swn(c);
  bom.amn(c) = sha.denm * u * (1.0 - bom.fin(c));

  // Phase rates of the block's perforation, without the Rs and Rv terms,
  // under the direction rule of the block source.
  const int iw = sha.iw;
  const Source kind = source_kind(iw);
  const BomDrawdowns d = kind == Source::producer || kind == Source::injector
                             ? evaluated_drawdowns(iw, c)
                             : BomDrawdowns{};
  const double d_o = d.o;
  const double d_g = d.g;
  const double d_w = d.w;
  const double gw = bom.gw(c);
  switch (kind) {
    case Source::none:
      if (iw == 0) bom.qpo(c) = bom.qpg(c) = bom.qpw(c) = 0.0;
      break;
    case Source::shut:
      bom.qpo(c) = bom.qpg(c) = bom.qpw(c) = 0.0;
      break;
    case Source::producer:
      bom.qpo(c) = -bom.bo * bom.mo * gw * d_o;
      bom.qpg(c) = -bom.bg * bom.mg * gw * d_g;
      bom.qpw(c) = -bom.bw * bom.mw * gw * d_w;
      break;
    case Source::injector: {
      const int phase = injected_phase(iw);
      if (phase == 0) break;
      const double total = bom.mo * d_o + bom.mg * d_g + bom.mw * d_w;
      const double b = phase == 1 ? bom_stock_tank_oil_b(c) : phase == 2 ? bom.bg : bom.bw;
      const double q = -b * gw * total;
      bom.qpo(c) = phase == 1 ? q : 0.0;
      bom.qpg(c) = phase == 2 ? q : 0.0;
      bom.qpw(c) = phase == 3 ? q : 0.0;
      break;
    }
  }
}

// reads: sha.meshtype, sha.dmesh, sha.nx/ny/nz, the face areas, the named-face
//        flows, bom.bok/bgk/bwk/fik/sok/sgk/swk of the block
// writes: bom.vo_e .. bom.vw_b, bom.velok/velgk/velwk of the block
void bom_velocities() {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  const int c = sha.id;
  const bool structured = keyword_is(sha.meshtype, "CART") || keyword_is(sha.meshtype, "CORE") ||
                          keyword_is(sha.meshtype, "RADIAL");
  const bool cornerpoint = keyword_is(sha.meshtype, "CORNERPOINT");
  if (structured || cornerpoint) {
    // Darcy velocity of the phase: reservoir flow over the face area. A
    // corner-point block takes its mesh's own face areas.
    const int m = cornerpoint ? nomesh::mapping(c) : 0;
    for (int k = 0; k < 6; ++k) {
      const double area = cornerpoint ? nomesh::face_area()(mesh_face(m, k)) : sha.area(k + 1, c);
      auto velocity = [&](double flow, double b) {
        const double divisor = area * b;
        return divisor > 0.0 ? flow / divisor : 0.0;
      };
      (bom.*vo_f[k])(c) = velocity((bom.*qo_f[k])(c), bom.bok(c));
      (bom.*vg_f[k])(c) = velocity((bom.*qg_f[k])(c), bom.bgk(c));
      (bom.*vw_f[k])(c) = velocity((bom.*qw_f[k])(c), bom.bwk(c));
    }
  }

  // Mean interstitial velocity of each phase: the largest face speed per
  // axis, combined over the axes of the grid, over porosity times
  // saturation. A phase that fills no pore space (saturations are not
  // bounded here) has none.
  auto mean = [&](const std::array<CellArray, 6>& v, double saturation, double& out) {
    const double x = axis_speed((bom.*v[0])(c), (bom.*v[1])(c));
    const double y = axis_speed((bom.*v[2])(c), (bom.*v[3])(c));
    const double zs = axis_speed((bom.*v[4])(c), (bom.*v[5])(c));
    double speed = 0.0;
    if (!combined_speed(x, y, zs, speed)) return;
    const double space = bom.fik(c) * saturation;
    out = space > 0.0 ? speed / space : 0.0;
  };
  mean(vo_f, bom.sok(c), bom.velok(c));
  mean(vg_f, bom_free_gas(bom.sgk(c)), bom.velgk(c));
  mean(vw_f, bom.swk(c), bom.velwk(c));
}

// reads: sha.id, sha.iw, sha.ide .. sha.idb, sha.idface, the loaded state
// writes: flux (3, n_faces), src (3), acc (3), and every working value of the block
void bom_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  const int c = sha.id;
  const int iw = sha.iw;

  bom_properties_block();
  bom_geometric_factors();
  bom_properties_faces();
  bom_flow_faces();
  // Add-on volume terms of the water and oil accumulations.
  double vw = 0.0;
  double vo = 0.0;
  if (com_variables.active_com != 0) bom_add_on_steps.volume_to_bom(vw, vo);
  // The velocities describe the block at its iterate; nothing reads those of
  // a perturbed state, so the perturbations of an incremental assembly leave
  // the ones its evaluation at the iterate wrote.
  if (!perturbed_in_assembly()) bom_velocities();

  // Face terms: each component in its own phase and carried in the other.
  const int n_faces = cmp_variables.n_faces;
  for (int f = 1; f <= n_faces; ++f) {
    const double qo = bom.qo_face(c, f);
    const double qg = bom.qg_face(c, f);
    const double qw = bom.qw_face(c, f);
    flux(1, f) = qo + bom.rv_face(f) * qg;
    flux(2, f) = qg + bom.rs_face(f) * qo;
    flux(3, f) = qw;
  }

  // Accumulation over the step: oil in the oil phase and vaporised in the
  // gas, gas free and dissolved in the oil, water.
  acc[0] = (bom.aok(c) - bom.aon(c)) + (bom.rv * bom.agk(c) - bom.rvn(c) * bom.agn(c)) - vo;
  acc[1] = (bom.agk(c) - bom.agn(c)) + (bom.rs * bom.aok(c) - bom.rsn(c) * bom.aon(c));
  acc[2] = (bom.awk(c) - bom.awn(c)) - vw;

  // Well source of the perforation: inflow from the block's phase pressures
  // to the wellbore pressure at the perforation's depth.
  const Source kind = source_kind(iw);
  if (kind == Source::none && iw == 0) {
    src[0] = src[1] = src[2] = 0.0;
    return;
  }
  if (kind == Source::shut) {
    src[0] = src[1] = src[2] = 0.0;
    return;
  }
  if (kind == Source::none) return;  // a well type the model does not know
  bom_well_model(iw, c, bom.kx, bom.ky, bom.gwl);
  // Each phase flows by its drawdown only in the well's direction: a
  // producer takes out the phases whose pressure exceeds the wellbore's, an
  // injector puts its fluid in through the phases whose pressure lies below
  // it, and a block at a higher pressure than an injector's wellbore loses
  // nothing to it.
  const BomDrawdowns d = evaluated_drawdowns(iw, c);
  const double oil = bom.mo * bom.bo * d.o;  // free oil
  const double gas = bom.mg * bom.bg * d.g;  // free gas
  if (kind == Source::producer) {
    src[0] = -(oil + bom.rv * gas) * bom.gwl;
    src[1] = -(gas + bom.rsf * oil) * bom.gwl;
    src[2] = -bom.mw * bom.bw * d.w * bom.gwl;
    return;
  }
  // An injector injects its fluid with the block's total mobility; injected
  // oil is stock-tank oil, without dissolved gas.
  const int phase = injected_phase(iw);
  if (phase == 0) return;
  const double total = bom.mo * d.o + bom.mg * d.g + bom.mw * d.w;
  const double b = phase == 1 ? bom_stock_tank_oil_b(c) : phase == 2 ? bom.bg : bom.bw;
  src[0] = phase == 1 ? -total * bom.gwl * b : 0.0;
  src[1] = phase == 2 ? -total * bom.gwl * b : 0.0;
  src[2] = phase == 3 ? -total * bom.gwl * b : 0.0;
}

// reads: sha.nb, sha.idv, the neighbour lists, sha.lib, bom.pok   writes: bom.gradp
void bom_gradient() {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    // A ghost or inactive neighbour has no pressure of its own: it takes the
    // block's, so a boundary block shows the difference across its interior
    // side only.
    auto pressure = [&](int n) {
      const bool active = n >= 1 && sha.lib(sha.id_i(n), sha.id_j(n), sha.id_k(n)) == 1;
      return active ? bom.pok(n) : bom.pok(c);
    };
    const double dx = pressure(sha.le(c)) - pressure(sha.lw(c));
    const double dy = pressure(sha.ln(c)) - pressure(sha.ls(c));
    const double dz = pressure(sha.lt(c)) - pressure(sha.lb(c));
    bom.gradp(c) = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
}

}  // namespace fimres
