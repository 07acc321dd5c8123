/*
 * Gives the black-oil model its storage: it sets the number of unknowns per block and requests the
 * global arrays, sized by cell, by face or by well. The sizes come from sha_variables and
 * cmp_variables, so both must hold their final values before the call. One-dimensional arrays go
 * through a helper that walks lists of name and pointer pairs, while the three cell-by-face arrays
 * are requested directly after a check on their element count. Code such as sur_time_k indexes
 * these arrays by cell number, so it has to run afterwards.
 */
#include "blackoil/bom_dim_variables.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "blackoil/bom_variables.hpp"
#include "common/allocate.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

using Named = std::pair<std::string_view, Array<double, 1>*>;

// Creates each array of a group with `count` zeroed entries, in order.
void allocate_group(std::initializer_list<Named> group, int count) {
  // The pairs in the list are const, but the pointer inside each still gives write access, so the
  // allocation lands in the global array and not in a copy. The compiler does not check that the
  // text and the pointer of a pair belong together.
  for (const auto& [name, array] : group) allocate_new(*array, name, count);
}

}  // namespace

// The sizes are read once at entry; a later change of nf, nwells or n_faces does not resize
// anything created here.
void bom_dim_variables() {
  auto& bom = bom_variables;
  // The surfactant unknowns are placed behind these three in each block's share of the Newton
  // vector. With neq = 7, block 2 has its black-oil unknowns at 8 to 10 and block_slots starts at
  // (2-1)*7 + 3 + 1 = 11.
  bom.neqbom = 3;
  const int nf = sha_variables.nf;
  const int nwells = sha_variables.nwells;
  const int n_faces = cmp_variables.n_faces;

  allocate_group({{"pon", &bom.pon},
                  {"sgn", &bom.sgn},
                  {"swn", &bom.swn},
                  {"pok", &bom.pok},
                  {"sgk", &bom.sgk},
                  {"swk", &bom.swk},
                  {"pgn", &bom.pgn},
                  {"pwn", &bom.pwn},
                  {"son", &bom.son},
                  {"pgk", &bom.pgk},
                  {"pwk", &bom.pwk},
                  {"sok", &bom.sok}},
                 nf);
  allocate_group({{"psatk", &bom.psatk}}, nf);
  allocate_group({{"hon", &bom.hon}, {"hgn", &bom.hgn}, {"hwn", &bom.hwn}}, nf);
  allocate_group({{"qok", &bom.qok}, {"qgk", &bom.qgk}, {"qwk", &bom.qwk}, {"injk", &bom.injk}},
                 nf);
  allocate_group({{"bon", &bom.bon},
                  {"bgn", &bom.bgn},
                  {"bwn", &bom.bwn},
                  {"rsn", &bom.rsn},
                  {"rvn", &bom.rvn},
                  {"fin", &bom.fin}},
                 nf);
  // Sized by nf and not by the active block count, because readers such as sur_time_k first turn a
  // block into its cell number through idv and index bgk and fik with that.
  allocate_group({{"bok", &bom.bok},
                  {"bgk", &bom.bgk},
                  {"bwk", &bom.bwk},
                  {"rsk", &bom.rsk},
                  {"rsfk", &bom.rsfk},
                  {"rvk", &bom.rvk},
                  {"fik", &bom.fik},
                  {"uok", &bom.uok},
                  {"ugk", &bom.ugk},
                  {"uwk", &bom.uwk}},
                 nf);
  allocate_group({{"dnok", &bom.dnok}, {"dngk", &bom.dngk}, {"dnwk", &bom.dnwk}, {"hwk", &bom.hwk}},
                 nf);
  allocate_group({{"kxk", &bom.kxk},
                  {"kyk", &bom.kyk},
                  {"kzk", &bom.kzk},
                  {"krgk", &bom.krgk},
                  {"krogk", &bom.krogk},
                  {"krwk", &bom.krwk},
                  {"krowk", &bom.krowk},
                  {"krok", &bom.krok},
                  {"gw", &bom.gw}},
                 nf);
  allocate_group({{"qo_e", &bom.qo_e},
                  {"qg_e", &bom.qg_e},
                  {"qw_e", &bom.qw_e},
                  {"qo_w", &bom.qo_w},
                  {"qg_w", &bom.qg_w},
                  {"qw_w", &bom.qw_w},
                  {"qo_n", &bom.qo_n},
                  {"qg_n", &bom.qg_n},
                  {"qw_n", &bom.qw_n}},
                 nf);
  allocate_group({{"qo_s", &bom.qo_s},
                  {"qg_s", &bom.qg_s},
                  {"qw_s", &bom.qw_s},
                  {"qo_t", &bom.qo_t},
                  {"qg_t", &bom.qg_t},
                  {"qw_t", &bom.qw_t},
                  {"qo_b", &bom.qo_b},
                  {"qg_b", &bom.qg_b},
                  {"qw_b", &bom.qw_b}},
                 nf);
  allocate_group({{"vg_e", &bom.vg_e},
                  {"vg_w", &bom.vg_w},
                  {"vw_e", &bom.vw_e},
                  {"vw_w", &bom.vw_w},
                  {"vo_e", &bom.vo_e},
                  {"vo_w", &bom.vo_w},
                  {"vg_n", &bom.vg_n},
                  {"vg_s", &bom.vg_s},
                  {"vw_n", &bom.vw_n}},
                 nf);
  allocate_group({{"vw_s", &bom.vw_s},
                  {"vo_n", &bom.vo_n},
                  {"vo_s", &bom.vo_s},
                  {"vg_t", &bom.vg_t},
                  {"vg_b", &bom.vg_b},
                  {"vw_t", &bom.vw_t},
                  {"vw_b", &bom.vw_b},
                  {"vo_t", &bom.vo_t},
                  {"vo_b", &bom.vo_b}},
                 nf);

  // The general face flows are the one (cell, face) shape: its element count
  // must be representable before it is requested.
  constexpr std::int64_t largest_count = (std::int64_t{1} << 61) - 1;
  // Both factors are widened before multiplying, since 100000 cells by 50000 faces gives
  // 5000000000, beyond a 32-bit int. A negative size counts as zero.
  const std::int64_t face_count =
      std::int64_t{std::max(nf, 0)} * std::int64_t{std::max(n_faces, 0)};
  // The limit is the largest count whose size in 8-byte doubles still fits 64 unsigned bits. One
  // test covers all three arrays because they share the same shape.
  if (face_count > largest_count) {
    stop_run(exit_run_failed, "Integer overflow when calculating the amount of memory to allocate");
  }
  // These are two-dimensional, cell first and face second, so they cannot pass through
  // allocate_group, whose pairs point to one-dimensional arrays.
  allocate_new(bom.qo_face, "qo_face", nf, n_faces);
  allocate_new(bom.qg_face, "qg_face", nf, n_faces);
  allocate_new(bom.qw_face, "qw_face", nf, n_faces);

  // From here to mw_face the length is n_faces alone: with no cell index, an entry holds one value
  // per face, not one per cell and face.
  allocate_group({{"bo_face", &bom.bo_face},
                  {"bg_face", &bom.bg_face},
                  {"bw_face", &bom.bw_face},
                  {"rs_face", &bom.rs_face},
                  {"rv_face", &bom.rv_face}},
                 n_faces);
  allocate_group({{"uo_face", &bom.uo_face},
                  {"ug_face", &bom.ug_face},
                  {"uw_face", &bom.uw_face},
                  {"gmo_face", &bom.gmo_face},
                  {"gmg_face", &bom.gmg_face},
                  {"gmw_face", &bom.gmw_face}},
                 n_faces);
  allocate_group({{"kro_face", &bom.kro_face},
                  {"krg_face", &bom.krg_face},
                  {"krw_face", &bom.krw_face},
                  {"mo_face", &bom.mo_face},
                  {"mg_face", &bom.mg_face},
                  {"mw_face", &bom.mw_face}},
                 n_faces);
  allocate_group(
      {{"velgk", &bom.velgk}, {"velwk", &bom.velwk}, {"velok", &bom.velok}, {"gradp", &bom.gradp}},
      nf);
  // The perforation rates qpo, qpg and qpw are held by cell, not by well: sur_time_k reads them at
  // the cell idbp(w, j) and multiplies them by a concentration.
  allocate_group({{"aok", &bom.aok},
                  {"agk", &bom.agk},
                  {"awk", &bom.awk},
                  {"amk", &bom.amk},
                  {"aon", &bom.aon},
                  {"agn", &bom.agn},
                  {"awn", &bom.awn},
                  {"amn", &bom.amn},
                  {"qpo", &bom.qpo},
                  {"qpg", &bom.qpg},
                  {"qpw", &bom.qpw}},
                 nf);
  // One entry per well. The last array, bhfp, belongs to cmp_variables, so this call also changes
  // state outside bom_variables.
  allocate_group({{"qosc", &bom.qosc},
                  {"qgsc", &bom.qgsc},
                  {"qwsc", &bom.qwsc},
                  {"qoac", &bom.qoac},
                  {"qgac", &bom.qgac},
                  {"qwac", &bom.qwac},
                  {"bhfp", &cmp_variables.bhfp}},
                 nwells);
}

}  // namespace fimres
