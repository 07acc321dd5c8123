// Block and face properties of the black-oil model: the level-n and level-k
// evaluation of every block, the evaluation of the block under study (which
// may hold a perturbed state), its face values and geometric factors.
//
// Every table lookup is linear ("LINEAR"); b factors are reciprocal
// formation-volume factors, the water one read as its column holds it
// (1/Bw, see bom_water_b). Gravity gradients are density * gama * g (bar/m),
// depth growing downwards. A negative gas saturation is undersaturated oil
// without free gas (bom_oil.cpp): the capillary pressure and relative
// permeabilities are those of no free gas, the oil that of its own dissolved
// gas.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "addons/com_variables.hpp"
#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/blackoil_tables.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/rock_fluid.hpp"
#include "core/sha_variables.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "linear/block_partition.hpp"
#include "linear/fdjr_assembly.hpp"

namespace fimres {

namespace {

constexpr std::string_view linear = "LINEAR";


// One side of a face: the values the face terms weight or upwind.
struct Side {
  double pv;  // m3, pore volume vb * porosity
  double bo, bg, bw, uo, ug, uw, rs, rv;
  double dno, dng, dnw;  // kg/m3
  double po, pg, pw;     // bar
  double z;              // m
  double kro, krg, krw;
};

// Cell c at the current iterate (level-k arrays).
Side level_k_side(int c) {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  return Side{sha.vb(c) * bom.fik(c),
              bom.bok(c),
              bom.bgk(c),
              bom.bwk(c),
              bom.uok(c),
              bom.ugk(c),
              bom.uwk(c),
              bom.rsfk(c),
              bom.rvk(c),
              bom.dnok(c),
              bom.dngk(c),
              bom.dnwk(c),
              bom.pok(c),
              bom.pgk(c),
              bom.pwk(c),
              sha.z(c),
              bom.krok(c),
              bom.krgk(c),
              bom.krwk(c)};
}

// The block under evaluation at its loaded state (current-block scalars).
Side evaluated_side(int c) {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  return Side{sha.vb(c) * bom.fi,
              bom.bo,
              bom.bg,
              bom.bw,
              bom.uo,
              bom.ug,
              bom.uw,
              bom.rsf,
              bom.rv,
              bom.dno,
              bom.dng,
              bom.dnw,
              bom.po,
              bom.pg,
              bom.pw,
              sha.z(c),
              bom.kro,
              bom.krg,
              bom.krw};
}

struct FaceValues {
  double bo, bg, bw, uo, ug, uw, rs, rv;
  double gmo, gmg, gmw;  // bar/m
  double kro, krg, krw;
  double mo, mg, mw;  // 1/(bar*s)
  double dphi[3];     // bar, potential difference towards the neighbour, oil, gas, water
};

// What the flux correction adds to the two-point flux of a corrected face,
// per unit mobility (bar m3, into the block), and the face's two-point factor
// (m3): the upstream side of each phase is then that of its whole flux
// (DECISIONS 38). Without a correction (`drive` null) it is that of the
// two-point flux.
struct WholeFlux {
  const double* drive = nullptr;  // oil, gas, water
  double factor = 0.0;
};

// Pore-volume-weighted value of a face. A side without pore volume (a ghost
// or inactive cell) gives no weight, so the other side's value stands; with
// none on either side the block keeps its own.
double weighted(double own, double w, double other, double wn) {
  if (wn == 0.0 || wn + w == 0.0) return own;
  if (w == 0.0) return other;
  return (other * wn + own * w) / (wn + w);
}

double mobility(double kr, double viscosity) {
  return viscosity > 0.0 ? kr / viscosity : 0.0;
}

// Face values between `own` and the neighbour `nb`. The upstream side of a
// phase is the neighbour when the potential rises towards it (a tie stays
// with the block itself), or, on a corrected face, when the whole flux
// enters the block: the relative permeabilities are the upstream side's.
// The dissolved gas ratio is that of the oil's upstream side by its
// potential; the other PVT values are weighted by the two sides' pore
// volumes.
FaceValues face_values(const Side& own, const Side& nb, const WholeFlux& whole = {}) {
  const auto& sha = sha_variables;
  const double gg = sha.gama * sha.g;
  const double w = own.pv;
  const double wn = nb.pv;
  FaceValues f{};
  f.bo = weighted(own.bo, w, nb.bo, wn);
  f.bg = weighted(own.bg, w, nb.bg, wn);
  f.bw = weighted(own.bw, w, nb.bw, wn);
  f.uo = weighted(own.uo, w, nb.uo, wn);
  f.ug = weighted(own.ug, w, nb.ug, wn);
  f.uw = weighted(own.uw, w, nb.uw, wn);
  f.rv = weighted(own.rv, w, nb.rv, wn);
  f.gmo = weighted(own.dno, w, nb.dno, wn) * gg;
  f.gmg = weighted(own.dng, w, nb.dng, wn) * gg;
  f.gmw = weighted(own.dnw, w, nb.dnw, wn) * gg;
  const double dz = nb.z - own.z;
  f.dphi[0] = (nb.po - own.po) - f.gmo * dz;
  f.dphi[1] = (nb.pg - own.pg) - f.gmg * dz;
  f.dphi[2] = (nb.pw - own.pw) - f.gmw * dz;
  bool up[3];
  for (int p = 0; p < 3; ++p) {
    up[p] = whole.drive != nullptr
                ? neighbour_upstream(whole.factor * f.dphi[p] + whole.drive[p])
                : neighbour_upstream(f.dphi[p]);
  }
  f.kro = up[0] ? nb.kro : own.kro;
  f.krg = up[1] ? nb.krg : own.krg;
  f.krw = up[2] ? nb.krw : own.krw;
  // Oil carries the gas its upstream side's oil holds. The ratio is a
  // property of the oil that moves, not of the face: undersaturated oil
  // (DECISIONS 37) holds its own, and a weighted ratio would carry the
  // neighbour's gas with it, draining a block of gas faster (or slower) than
  // its oil leaves it; where dead oil is injected into saturated oil the
  // injector's block then tends to dead oil. The side is that of the oil's
  // potential, so the gas term rs * qo of the two-point flux stays
  // continuous where that potential changes sign, and nothing switches with
  // the sign of the gas unknown. On a corrected face the side of the oil's
  // whole flux would follow the correction's drive, which is lagged by one
  // iteration and not in the Jacobian: taken so, the ratio jumped between
  // Newton iterations wherever the drive nearly balances the two-point
  // flux, and the sheared example took four times its Newton iterations.
  // The correction's own ratio (flux_correction.face_rs) is this one at the
  // iterate.
  f.rs = neighbour_upstream(f.dphi[0]) ? nb.rs : own.rs;
  f.mo = mobility(f.kro, f.uo);
  f.mg = mobility(f.krg, f.ug);
  f.mw = mobility(f.krw, f.uw);
  return f;
}

// The named-face scalars of one family, faces east, west, north, south, top,
// bottom.
using Member = double bom_variables_t::*;
using Family = std::array<Member, 6>;
using B = bom_variables_t;
constexpr Family bo_f = {&B::bo_e, &B::bo_w, &B::bo_n, &B::bo_s, &B::bo_t, &B::bo_b};
constexpr Family bg_f = {&B::bg_e, &B::bg_w, &B::bg_n, &B::bg_s, &B::bg_t, &B::bg_b};
constexpr Family bw_f = {&B::bw_e, &B::bw_w, &B::bw_n, &B::bw_s, &B::bw_t, &B::bw_b};
constexpr Family uo_f = {&B::uo_e, &B::uo_w, &B::uo_n, &B::uo_s, &B::uo_t, &B::uo_b};
constexpr Family ug_f = {&B::ug_e, &B::ug_w, &B::ug_n, &B::ug_s, &B::ug_t, &B::ug_b};
constexpr Family uw_f = {&B::uw_e, &B::uw_w, &B::uw_n, &B::uw_s, &B::uw_t, &B::uw_b};
constexpr Family gmo_f = {&B::gmo_e, &B::gmo_w, &B::gmo_n, &B::gmo_s, &B::gmo_t, &B::gmo_b};
constexpr Family gmg_f = {&B::gmg_e, &B::gmg_w, &B::gmg_n, &B::gmg_s, &B::gmg_t, &B::gmg_b};
constexpr Family gmw_f = {&B::gmw_e, &B::gmw_w, &B::gmw_n, &B::gmw_s, &B::gmw_t, &B::gmw_b};
constexpr Family kro_f = {&B::kro_e, &B::kro_w, &B::kro_n, &B::kro_s, &B::kro_t, &B::kro_b};
constexpr Family krg_f = {&B::krg_e, &B::krg_w, &B::krg_n, &B::krg_s, &B::krg_t, &B::krg_b};
constexpr Family krw_f = {&B::krw_e, &B::krw_w, &B::krw_n, &B::krw_s, &B::krw_t, &B::krw_b};
constexpr Family mo_f = {&B::mo_e, &B::mo_w, &B::mo_n, &B::mo_s, &B::mo_t, &B::mo_b};
constexpr Family mg_f = {&B::mg_e, &B::mg_w, &B::mg_n, &B::mg_s, &B::mg_t, &B::mg_b};
constexpr Family mw_f = {&B::mw_e, &B::mw_w, &B::mw_n, &B::mw_s, &B::mw_t, &B::mw_b};
constexpr Family g_f = {&B::g_e, &B::g_w, &B::g_n, &B::g_s, &B::g_t, &B::g_b};

// Named face k (0 = east .. 5 = bottom) of the block under evaluation.
void store_named(int k, const FaceValues& v) {
  auto& bom = bom_variables;
  bom.*bo_f[k] = v.bo;
  bom.*bg_f[k] = v.bg;
  bom.*bw_f[k] = v.bw;
  bom.*uo_f[k] = v.uo;
  bom.*ug_f[k] = v.ug;
  bom.*uw_f[k] = v.uw;
  bom.*gmo_f[k] = v.gmo;
  bom.*gmg_f[k] = v.gmg;
  bom.*gmw_f[k] = v.gmw;
  bom.*kro_f[k] = v.kro;
  bom.*krg_f[k] = v.krg;
  bom.*krw_f[k] = v.krw;
  bom.*mo_f[k] = v.mo;
  bom.*mg_f[k] = v.mg;
  bom.*mw_f[k] = v.mw;
}

// General face f (1-based) of the block under evaluation.
void store_general(int f, const FaceValues& v) {
  auto& bom = bom_variables;
  bom.bo_face(f) = v.bo;
  bom.bg_face(f) = v.bg;
  bom.bw_face(f) = v.bw;
  bom.uo_face(f) = v.uo;
  bom.ug_face(f) = v.ug;
  bom.uw_face(f) = v.uw;
  bom.rs_face(f) = v.rs;
  bom.rv_face(f) = v.rv;
  bom.gmo_face(f) = v.gmo;
  bom.gmg_face(f) = v.gmg;
  bom.gmw_face(f) = v.gmw;
  bom.kro_face(f) = v.kro;
  bom.krg_face(f) = v.krg;
  bom.krw_face(f) = v.krw;
  bom.mo_face(f) = v.mo;
  bom.mg_face(f) = v.mg;
  bom.mw_face(f) = v.mw;
}

// Two half-blocks in series: numerator / (len1 / cond1 + len2 / cond2). A
// side that conducts nothing (a ghost or inactive cell has no permeability,
// and may have no size) closes the face: the factor is exactly 0.
double in_series(double numerator, double len1, double cond1, double len2, double cond2) {
  if (!(cond1 > 0.0) || !(cond2 > 0.0)) return 0.0;
  return numerator / (len1 / cond1 + len2 / cond2);
}

// Global face of mesh cell m that is named face k (0 = east .. 5 = bottom);
// the mesh cell's own faces run top, bottom, north, south, east, west.
constexpr int mesh_face_offset[6] = {1, 0, 3, 2, 5, 4};
int mesh_face(int m, int k) {
  return 6 * m - mesh_face_offset[k];
}

// The kind of mesh the case names, told apart once per text of
// sha.meshtype instead of by four keyword tests in every evaluation.
enum class MeshKind { structured, radial, cornerpoint, other };

MeshKind mesh_kind() {
  static std::string named;
  static MeshKind kind = MeshKind::other;
  static bool known = false;
  const std::string& meshtype = sha_variables.meshtype;
  if (!known || meshtype != named) {
    named = meshtype;
    known = true;
    if (keyword_is(meshtype, "CART") || keyword_is(meshtype, "CORE")) {
      kind = MeshKind::structured;
    } else if (keyword_is(meshtype, "RADIAL")) {
      kind = MeshKind::radial;
    } else if (keyword_is(meshtype, "CORNERPOINT")) {
      kind = MeshKind::cornerpoint;
    } else {
      kind = MeshKind::other;
    }
  }
  return kind;
}

// What the first evaluation of a block in an incremental assembly read from
// the tables, by the arguments it read them at, bit for bit. The
// assembly evaluates each block at its iterate before it perturbs one
// unknown at a time; a perturbation of the oil pressure leaves the
// saturations, one of a saturation the oil pressure and the other
// saturation, so most of its table values are those of the iterate. The
// values are the results of the same calls with the same arguments, so they
// are the same numbers. Kept only while one assembly runs
// (fdjr_type::incremental_assembly) and only without the add-ons, whose
// hooks change what the relative permeabilities read.
struct KeptTableValues {
  std::uint64_t assembly = 0;
  std::uint64_t sg = 0, sw = 0, po = 0, pg = 0, pw = 0;  // the arguments' bits
  GasOilAt gas_oil;            // at the free gas saturation sg
  WaterOilAt water_oil;        // at sw
  double krog_no_gas = 0.0;    // krog of the gas-oil table at Sg = 0
  double kro = 0.0;            // Stone's kro at (sg, sw)
  SaturatedOilAt oil;          // at po
  GasAt gas;                   // at pg
  WaterAt water;               // at pw
};

std::vector<KeptTableValues> kept_evaluations;  // by cell

std::uint64_t bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

// x is a number and its bits are `key`'s.
bool same(std::uint64_t key, double x) {
  return !std::isnan(x) && key == bits(x);
}

// The record of cell c when this evaluation may keep or take table values,
// else null.
KeptTableValues* kept_evaluation(int c) {
  const std::uint64_t assembly = fdjr_type::incremental_assembly();
  if (assembly == 0 || com_variables.active_com != 0 || c < 0) return nullptr;
  if (static_cast<std::size_t>(c) >= kept_evaluations.size()) {
    kept_evaluations.resize(static_cast<std::size_t>(c) + 1);
  }
  return &kept_evaluations[static_cast<std::size_t>(c)];
}

// Stone's kro of block c (bom_stone_kro) with the gas-oil table's krog at
// Sg = 0 already read.
double stone_kro(double krog_no_gas, double krocw, double krg, double krog, double krw,
                 double krow) {
  double kro = 0.0;
  kro_int(krocw, krg, krog_on_oil_water_scale(krog, krog_no_gas, krocw), krw, krow, kro);
  return kro;
}

double krog_without_gas(int c) {
  double krg_no_gas = 0.0;
  double krog_no_gas = 0.0;
  kgo_int(c, 0.0, krg_no_gas, krog_no_gas, linear);
  return krog_no_gas;
}

// The neighbours' sides of the block evaluated last in the assembly in
// progress: its perturbations read the same level-k values of the same
// neighbours.
struct NeighbourSides {
  std::uint64_t assembly = 0;
  int c = 0;
  std::array<Side, 6> sides{};
};
NeighbourSides last_neighbours;

}  // namespace

// On this route the water column of the PVT tables holds 1/Bw, as the
// black-oil case readers store it (only the pseudo-compositional route turns
// it back into Bw): the lookup is the b factor itself.
double bom_water_b(int u, double pw) {
  double bw = 0.0;
  bw_int(u, pw, bw, linear);
  return bw;
}

double bom_stone_kro(int c, double krocw, double krg, double krog, double krw, double krow) {
  return stone_kro(krog_without_gas(c), krocw, krg, krog, krw, krow);
}

// ---- Level n ---------------------------------------------------------------

// reads: sha.nb, sha.idv, sha.funit, bom.pon/sgn/swn
// writes: bom.son/pgn/pwn/fin/bon/rsn/bgn/rvn/bwn, bom.pcgo/pcow
// The oil (son, bon, rsn) is that of bom_oil: undersaturated where sgn < 0.
void bom_time_n() {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    if (!partition::evaluates(b)) continue;
    const int c = sha.idv(b);
    pcgo_int(c, bom_free_gas(bom.sgn(c)), bom.pcgo, linear);
    pcow_int(c, bom.swn(c), bom.pcow, linear);
    bom.pgn(c) = bom.pon(c) + bom.pcgo;
    bom.pwn(c) = bom.pon(c) - bom.pcow;
    phi_int(c, bom.pon(c), bom.fin(c));
    bg_int(c, bom.pgn(c), bom.bgn(c), linear);
    rv_int(c, bom.pgn(c), bom.rvn(c), linear);
    const BomOil oil = bom_oil(c, bom.pon(c), bom.sgn(c), bom.swn(c), bom.bgn(c));
    bom.son(c) = oil.so;
    bom.bon(c) = oil.bo;
    bom.rsn(c) = oil.rs;
    bom.bwn(c) = bom_water_b(sha.funit(c), bom.pwn(c));
  }
  partition::exchange(bom_old_level_fields());
}

// ---- Level k ---------------------------------------------------------------

// reads: sha.nb, sha.idv, sha.funit, the neighbour lists, sha.vb, sha.z, the
//        standard densities, bom.pok/sgk/swk
// writes: the level-k arrays of bom, the heads hon/hgn/hwn, sha.i, sha.id,
//         on "CORNERPOINT" flux_correction.face_rs/face_rv/face_mobility;
//         then the wells (gw, hwk, the shared targets)
void bom_time_k() {
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  const double gg = sha.gama * sha.g;
  const bool addons = com_variables.active_com != 0;
  for (int b = 1; b <= sha.nb; ++b) {
    if (!partition::evaluates(b)) continue;
    sha.i = b;
    const int c = sha.idv(b);
    sha.id = c;
    const int u = sha.funit(c);
    // Without the add-ons each table is searched once for all the columns
    // read at one abscissa (the same numbers); the add-ons' hook below may
    // change what the relative permeabilities read, so they are read after
    // it as they always were.
    GasOilAt gas_oil;
    WaterOilAt water_oil;
    if (addons) {
      pcgo_int(c, bom_free_gas(bom.sgk(c)), gas_oil.pcgo, linear);
      pcow_int(c, bom.swk(c), water_oil.pcow, linear);
    } else {
      gas_oil = gas_oil_at(c, bom_free_gas(bom.sgk(c)));
      water_oil = water_oil_at(c, bom.swk(c));
    }
    bom.pcgo = gas_oil.pcgo;
    bom.pcow = water_oil.pcow;
    bom.pgk(c) = bom.pok(c) + bom.pcgo;
    bom.pwk(c) = bom.pok(c) - bom.pcow;
    phi_int(c, bom.pok(c), bom.fik(c));
    kab_int(c, bom.kxk(c), bom.kyk(c), bom.kzk(c));
    const GasAt gas = gas_at(c, bom.pgk(c));
    bom.bgk(c) = gas.bg;
    bom.ugk(c) = gas.ug;
    bom.rvk(c) = gas.rv;
    // Saturated oil at pok, or the undersaturated oil a negative sgk holds.
    const BomOil oil =
        std::isnan(bom.pok(c))
            ? bom_oil(c, bom.pok(c), bom.sgk(c), bom.swk(c), bom.bgk(c))
            : bom_oil(c, bom.pok(c), bom.sgk(c), bom.swk(c), bom.bgk(c),
                      saturated_oil_at(c, bom.pok(c)));
    bom.sok(c) = oil.so;
    bom.bok(c) = oil.bo;
    bom.uok(c) = oil.uo;
    bom.rsk(c) = oil.rs;
    bom.rsfk(c) = oil.rs_flow;
    bom.psatk(c) = oil.pb;
    const WaterAt water = water_at(u, bom.pwk(c));
    bom.bwk(c) = water.bw;
    bom.uwk(c) = water.uw;

    // Reservoir densities: the oil carries its dissolved gas, the gas its
    // vaporised oil.
    bom.dnok(c) = (sha.dosc(u) + bom.rsfk(c) * sha.dgsc(u)) * bom.bok(c);
    bom.dngk(c) = (sha.dosc(u) * bom.rvk(c) + sha.dgsc(u)) * bom.bgk(c);
    bom.dnwk(c) = sha.dwsc(u) * bom.bwk(c);
    bom.hon(c) = bom.pok(c) - bom.dnok(c) * gg * sha.z(c);
    bom.hgn(c) = bom.pgk(c) - bom.dngk(c) * gg * sha.z(c);
    bom.hwn(c) = bom.pwk(c) - bom.dnwk(c) * gg * sha.z(c);

    // The add-ons read the saturations, b factors and porosity above, and
    // the water-oil lookup below blends with what they store.
    if (addons) {
      bom_add_on_steps.properties(c);
      kgo_int(c, bom_free_gas(bom.sgk(c)), bom.krgk(c), bom.krogk(c), linear);
      kow_int(c, bom.swk(c), bom.krwk(c), bom.krowk(c), bom.krowc, linear);
    } else {
      bom.krgk(c) = gas_oil.krg;
      bom.krogk(c) = gas_oil.krog;
      bom.krwk(c) = water_oil.krw;
      bom.krowk(c) = water_oil.krow;
      bom.krowc = water_oil.krocw;
    }
    bom.krok(c) =
        bom_stone_kro(c, bom.krowc, bom.krgk(c), bom.krogk(c), bom.krwk(c), bom.krowk(c));
  }
  partition::exchange(bom_iterate_fields());

  if (keyword_is(sha.meshtype, "CORNERPOINT")) {
    // Face values for the flux correction, both sides at level k, stored by
    // active-block position in the mesh's own face order. The correction
    // reads them by mesh cell: every corner-point cell is an active block, in
    // mesh order. Before the correction state is sized (the evaluation at
    // start-up) there is nowhere to put them yet.
    // Only the correction reads them (every reader asks correction_on()
    // first), so a mesh without it skips them.
    auto& fc = flux_correction;
    const bool sized = fc.face_mobility.allocated() && fc.face_mobility.size(1) >= sha.nb;
    for (int b = 1; sized && correction_on() && b <= sha.nb; ++b) {
      const int c = sha.idv(b);
#ifdef FIMRES_CHECK_BOUNDS
      if (nomesh::mapping(c) != b) {
        stop_run(exit_run_failed, "Active block " + std::to_string(b) + " (cell " +
                                      std::to_string(c) + ") is mesh cell " +
                                      std::to_string(nomesh::mapping(c)) +
                                      "; the corner-point blocks must follow the mesh order");
      }
#endif
      sha.id = c;
      sha.idt = sha.lt(c);
      sha.idb = sha.lb(c);
      sha.idn = sha.ln(c);
      sha.ids = sha.ls(c);
      sha.ide = sha.le(c);
      sha.idw = sha.lw(c);
      const int mesh_neighbour[6] = {sha.idt, sha.idb, sha.idn, sha.ids, sha.ide, sha.idw};
      const Side own = level_k_side(c);
      const auto& alpha = nomesh::alpha_f();
      for (int f = 1; f <= 6; ++f) {
        const Side nb = level_k_side(mesh_neighbour[f - 1]);
        const FaceValues v = face_values(own, nb);
        fc.face_rs(b, f) = v.rs;
        fc.face_rv(b, f) = v.rv;
        fc.face_mobility(b, 1, f) = v.bo * v.mo;
        fc.face_mobility(b, 2, f) = v.bg * v.mg;
        fc.face_mobility(b, 3, f) = v.bw * v.mw;
        // Both sides, and the two-point drive, for the correction's choice
        // of the upstream side of the whole flux; the potential difference
        // itself for the heads the correction fits.
        const double b_face[3] = {v.bo, v.bg, v.bw}, u_face[3] = {v.uo, v.ug, v.uw};
        const double kr_own[3] = {own.kro, own.krg, own.krw}, kr_nb[3] = {nb.kro, nb.krg, nb.krw};
        const double factor = alpha(6 * (b - 1) + f);
        for (int p = 1; p <= 3; ++p) {
          fc.face_mobility_own(b, p, f) = b_face[p - 1] * mobility(kr_own[p - 1], u_face[p - 1]);
          fc.face_mobility_across(b, p, f) = b_face[p - 1] * mobility(kr_nb[p - 1], u_face[p - 1]);
          fc.face_two_point(b, p, f) = factor * v.dphi[p - 1];
          fc.face_potential_difference(b, p, f) = v.dphi[p - 1];
        }
      }
    }
    // The heads of the two-point flux, so that a state at rest fits flat
    // heads (DECISIONS 46). Before the correction state is sized (the
    // evaluation at start-up) there are no face values to make them from:
    // the stencil takes the heads as they are, and every Newton iteration's
    // evaluation gathers them along the faces.
    set_pressure_stencil(bom.hon, bom.hgn, bom.hwn,
                         sized ? StencilHeads::along_faces : StencilHeads::as_given);
  }

  // The wellbore columns, once per time step, from the state the step starts
  // at; the target shares of every evaluation then read their heads.
  if (bom.hold_columns) {
    bom_hydrostatic_gradient();
    bom.hold_columns = false;
  }
  bom_operating_constrains();
}

// ---- The block under evaluation --------------------------------------------

void bom_properties_block() {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  const int c = sha.id;
  const int u = sha.funit(c);
  // In an incremental assembly the block's first evaluation (at its iterate)
  // keeps its table values, and each perturbation takes those whose
  // arguments it shares with it.
  KeptTableValues* kept = kept_evaluation(c);
  const bool first = kept != nullptr && kept->assembly != fdjr_type::incremental_assembly();
  const KeptTableValues* take = first ? nullptr : kept;
  const double free_gas = bom_free_gas(bom.sg);
  const bool same_sg = take != nullptr && same(take->sg, free_gas);
  const bool same_sw = take != nullptr && same(take->sw, bom.sw);
  const GasOilAt gas_oil = same_sg ? take->gas_oil : gas_oil_at(c, free_gas);
  const WaterOilAt water_oil = same_sw ? take->water_oil : water_oil_at(c, bom.sw);
  bom.pcgo = gas_oil.pcgo;
  bom.pcow = water_oil.pcow;
  bom.pg = bom.po + bom.pcgo;
  bom.pw = bom.po - bom.pcow;
  phi_int(c, bom.po, bom.fi);
  kab_int(c, bom.kx, bom.ky, bom.kz);
  const GasAt gas = take != nullptr && same(take->pg, bom.pg) ? take->gas : gas_at(c, bom.pg);
  bom.bg = gas.bg;
  bom.ug = gas.ug;
  bom.rv = gas.rv;
  SaturatedOilAt oil_at_po;
  BomOil oil;
  if (std::isnan(bom.po)) {
    oil = bom_oil(c, bom.po, bom.sg, bom.sw, bom.bg);
  } else {
    oil_at_po = take != nullptr && same(take->po, bom.po) ? take->oil : saturated_oil_at(c, bom.po);
    oil = bom_oil(c, bom.po, bom.sg, bom.sw, bom.bg, oil_at_po);
  }
  bom.so = oil.so;
  bom.bo = oil.bo;
  bom.uo = oil.uo;
  bom.rs = oil.rs;
  bom.rsf = oil.rs_flow;
  const WaterAt water = take != nullptr && same(take->pw, bom.pw) ? take->water : water_at(u, bom.pw);
  bom.bw = water.bw;
  bom.uw = water.uw;
  bom.dno = (sha.dosc(u) + bom.rsf * sha.dgsc(u)) * bom.bo;
  bom.dng = (sha.dosc(u) * bom.rv + sha.dgsc(u)) * bom.bg;
  bom.dnw = sha.dwsc(u) * bom.bw;
  bom.krg = gas_oil.krg;
  bom.krog = gas_oil.krog;
  bom.krw = water_oil.krw;
  bom.krow = water_oil.krow;
  bom.krowc = water_oil.krocw;
  double krog_no_gas = 0.0;
  if (same_sg && same_sw) {
    bom.kro = take->kro;
  } else {
    krog_no_gas = take != nullptr ? take->krog_no_gas : krog_without_gas(c);
    bom.kro = stone_kro(krog_no_gas, bom.krowc, bom.krg, bom.krog, bom.krw, bom.krow);
  }
  bom.mo = mobility(bom.kro, bom.uo);
  bom.mg = mobility(bom.krg, bom.ug);
  bom.mw = mobility(bom.krw, bom.uw);

  if (first) {
    // Only arguments that are numbers are ever taken (same()), so a NaN's
    // lookups report it in every evaluation.
    kept->assembly = fdjr_type::incremental_assembly();
    kept->sg = bits(free_gas);
    kept->sw = bits(bom.sw);
    kept->po = bits(bom.po);
    kept->pg = bits(bom.pg);
    kept->pw = bits(bom.pw);
    kept->gas_oil = gas_oil;
    kept->water_oil = water_oil;
    kept->krog_no_gas = krog_no_gas;
    kept->kro = bom.kro;
    kept->oil = oil_at_po;
    kept->gas = gas;
    kept->water = water;
  }
}

void bom_properties_faces() {
  const auto& sha = sha_variables;
  const int c = sha.id;
  const Side own = evaluated_side(c);
  const int named[6] = {sha.ide, sha.idw, sha.idn, sha.ids, sha.idt, sha.idb};
  // On a corner-point mesh with the correction on, the upstream side of a
  // phase is that of its whole flux: the two-point part at the evaluated
  // state plus the correction's drive of the iteration (explicit, as the
  // correction itself).
  const bool corrected = correction_on() && mesh_kind() == MeshKind::cornerpoint;
  // The neighbours' level-k sides do not change while one assembly runs: a
  // block's perturbations take those of its evaluation at the iterate.
  const std::uint64_t assembly = fdjr_type::incremental_assembly();
  NeighbourSides& across = last_neighbours;
  if (assembly == 0 || across.assembly != assembly || across.c != c) {
    for (int k = 0; k < 6; ++k) across.sides[k] = level_k_side(named[k]);
    across.assembly = assembly;
    across.c = c;
  }
  std::array<FaceValues, 6> faces{};
  for (int k = 0; k < 6; ++k) {
    WholeFlux whole;
    double drive[3];
    if (corrected) {
      const int f = mesh_face(nomesh::mapping(c), k);
      for (int p = 1; p <= 3; ++p) drive[p - 1] = correction_drive(f, p);
      whole = WholeFlux{drive, nomesh::alpha_f()(f)};
    }
    faces[k] = face_values(own, across.sides[k], whole);
    store_named(k, faces[k]);
  }
  // The general faces are the named ones whenever idface lists the same
  // neighbours, as the residual callback sets it.
  const int n_faces = cmp_variables.n_faces;
  for (int f = 1; f <= n_faces; ++f) {
    const int n = sha.idface(f);
    if (f <= 6 && n == named[f - 1]) {
      store_general(f, faces[f - 1]);
    } else {
      store_general(f, face_values(own, level_k_side(n)));
    }
  }
}

void bom_geometric_factors() {
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  const int c = sha.id;
  const int named[6] = {sha.ide, sha.idw, sha.idn, sha.ids, sha.idt, sha.idb};
  std::array<double, 6> g{};
  const MeshKind kind = mesh_kind();
  if (kind == MeshKind::structured) {
    const double dx = sha.dx(c), dy = sha.dy(c), dz = sha.dz(c);
    for (int k = 0; k < 6; ++k) {
      const int n = named[k];
      if (k < 2) {
        g[k] = in_series(2.0, sha.dx(n), sha.dy(n) * sha.dz(n) * bom.kxk(n), dx, dy * dz * bom.kx);
      } else if (k < 4) {
        g[k] = in_series(2.0, sha.dy(n), sha.dx(n) * sha.dz(n) * bom.kyk(n), dy, dx * dz * bom.ky);
      } else {
        g[k] = in_series(2.0, sha.dz(n), sha.dx(n) * sha.dy(n) * bom.kzk(n), dz, dx * dy * bom.kz);
      }
    }
  } else if (kind == MeshKind::radial) {
    // dy is the sector angle; r the ring radius, rl the radius of its outer
    // face, rm its squared-radius measure; the west neighbour is the next
    // ring inwards.
    const int e = sha.ide, w = sha.idw;
    const double dy = sha.dy(c), dz = sha.dz(c), r = sha.r(c), rl = sha.rl(c);
    g[0] = in_series(dy, std::log(sha.r(e) / rl), sha.dz(e) * bom.kxk(e), std::log(rl / r),
                     dz * bom.kx);
    g[1] = in_series(dy, std::log(sha.rl(w) / sha.r(w)), sha.dz(w) * bom.kxk(w),
                     std::log(r / sha.rl(w)), dz * bom.kx);
    const double arc = 2.0 * std::log(rl / sha.rl(w));
    for (int k = 2; k < 4; ++k) {
      const int n = named[k];
      g[k] = in_series(arc, sha.dy(n), sha.dz(n) * bom.kyk(n), dy, bom.ky * dz);
    }
    const double top_area = dy * (sha.rm(c) - sha.rm(w));  // twice the ring's top area
    for (int k = 4; k < 6; ++k) {
      const int n = named[k];
      g[k] = in_series(top_area, sha.dz(n), bom.kzk(n), dz, bom.kz);
    }
  } else if (kind == MeshKind::cornerpoint) {
    // The mesh's two-point factors already hold the permeabilities.
    const int m = nomesh::mapping(c);
    const auto& alpha = nomesh::alpha_f();
    for (int k = 0; k < 6; ++k) g[k] = alpha(mesh_face(m, k));
  } else {
    return;
  }
  for (int k = 0; k < 6; ++k) {
    bom.*g_f[k] = g[k];
    sha.g_face(k + 1) = g[k];
  }
}

std::vector<partition::CellField> bom_iterate_fields() {
  using partition::cell_field;
  auto& bom = bom_variables;
  std::vector<partition::CellField> fields;
  for (Array<double, 1>* a :
       {&bom.sok, &bom.pgk,  &bom.pwk,   &bom.fik,  &bom.kxk,   &bom.kyk,  &bom.kzk,
        &bom.bgk, &bom.ugk,  &bom.rvk,   &bom.bok,  &bom.uok,   &bom.rsk,  &bom.rsfk,
        &bom.bwk, &bom.uwk,  &bom.dnok,  &bom.dngk, &bom.dnwk,  &bom.hon,  &bom.hgn,
        &bom.hwn, &bom.krgk, &bom.krogk, &bom.krwk, &bom.krowk, &bom.krok, &bom.psatk}) {
    fields.push_back(cell_field(*a));
  }
  return fields;
}

std::vector<partition::CellField> bom_old_level_fields() {
  using partition::cell_field;
  auto& bom = bom_variables;
  std::vector<partition::CellField> fields;
  for (Array<double, 1>* a : {&bom.son, &bom.pgn, &bom.pwn, &bom.fin, &bom.bgn, &bom.rvn, &bom.bon, &bom.rsn, &bom.bwn}) {
    fields.push_back(cell_field(*a));
  }
  return fields;
}

}  // namespace fimres
