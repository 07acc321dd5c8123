// Unknown vector and time levels of the black-oil model.
//
// Layout of the unknown vector yk of the main Jacobian (1-based):
//   (b-1)*neq + 1, 2, 3   oil pressure, gas and water saturation of block b;
//   (b-1)*neq + 4 .. neq  the add-on unknowns of block b (not touched here);
//   nb*neq + 1 ..         the well unknowns, current wells in order, each
//                         well's unknowns contiguous (bom_well_unknowns).
// Loading, write-back, the selection of one evaluation and the well part of
// the Jacobian (linear/fdjr_well.cpp) share this one layout.
#include <span>
#include <string_view>

#include "blackoil/bom_model.hpp"
#include "blackoil/bom_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres {

namespace {

// The level-k perforation rate of the fluid an injector names; nullptr for a
// code that names none (the case readers admit only "OIL", "GAS", "WAT").
Array<double, 1>* injected_rate(std::string_view fluid) {
  auto& bom = bom_variables;
  if (keyword_is(fluid, "OIL")) return &bom.qok;
  if (keyword_is(fluid, "GAS")) return &bom.qgk;
  if (keyword_is(fluid, "WAT")) return &bom.qwk;
  return nullptr;
}

// Calls visit(position, level-k value) for every black-oil unknown, in the
// order of the vector.
template <typename Visit>
void for_each_unknown(Visit&& visit) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  auto& pwfk = cmp_variables.pwfk;
  const int neq = sha.neq;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const int base = (b - 1) * neq;
    visit(base + 1, bom.pok(c));
    visit(base + 2, bom.sgk(c));
    visit(base + 3, bom.swk(c));
  }
  int t = sha.nb * neq;
  for (int w = 1; w <= sha.nw; ++w) {
    switch (bom_well_unknowns(w)) {
      case BomWellUnknowns::three_rates_per_perforation:
        for (int j = 1; j <= sha.nbpw(w); ++j) {
          const int c = sha.idbp(w, j);
          visit(++t, bom.qok(c));
          visit(++t, bom.qgk(c));
          visit(++t, bom.qwk(c));
        }
        break;
      case BomWellUnknowns::injected_rate_per_perforation: {
        Array<double, 1>* rate = injected_rate(sha.injf(w));
        for (int j = 1; j <= sha.nbpw(w); ++j) {
          ++t;
          if (rate != nullptr) visit(t, (*rate)(sha.idbp(w, j)));
        }
        break;
      }
      case BomWellUnknowns::bottom_hole_pressure:
        visit(++t, pwfk(w));
        break;
    }
  }
}

}  // namespace

BomWellUnknowns bom_well_unknowns(int w) {
  const auto& sha = sha_variables;
  if (!keyword_is(sha.wsop(w), "BHFP")) return BomWellUnknowns::bottom_hole_pressure;
  return keyword_is(sha.typew(w), "PRODUCER") ? BomWellUnknowns::three_rates_per_perforation
                                              : BomWellUnknowns::injected_rate_per_perforation;
}

// reads: bom.pok/sgk/swk/qok/qgk/qwk, cmp.pwfk   writes: mymain.yk
void bom_define_variables() {
  auto& yk = fdjr_type::state.mymain.yk;
  for_each_unknown([&](int t, const double& value) { yk(t) = value; });
}

// reads: mymain.yk   writes: bom.pok/sgk/swk/qok/qgk/qwk, cmp.pwfk
void bom_update_variables() {
  const auto& yk = fdjr_type::state.mymain.yk;
  for_each_unknown([&](int t, double& value) { value = yk(t); });
}

// reads: bom level k, cmp.pwfk, sha.wsop
// writes: bom.po/sg/sw, and with a well bom.pwf/qwo/qwg/qww
void bom_variable_selection(std::span<const double> x, int iw, int id, char mode) {
  const auto& sha = sha_variables;
  auto& bom = bom_variables;
  const auto& pwfk = cmp_variables.pwfk;
  bom.evaluation_mode = mode;
  auto perforation_from_level_k = [&] {
    bom.qwo = bom.qok(id);
    bom.qwg = bom.qgk(id);
    bom.qww = bom.qwk(id);
  };
  switch (mode) {
    case 'R':
    case 'N':
      if (mode == 'R') {
        bom.po = x[0];
        bom.sg = x[1];
        bom.sw = x[2];
      } else {
        bom.po = bom.pok(id);
        bom.sg = bom.sgk(id);
        bom.sw = bom.swk(id);
      }
      if (iw != 0) {
        bom.pwf = pwfk(iw);
        perforation_from_level_k();
      }
      break;
    case 'W':
      // The block residual depends on the well through pwf only: a perturbed
      // perforation rate of a "BHFP" well leaves it unchanged.
      bom.po = bom.pok(id);
      bom.sg = bom.sgk(id);
      bom.sw = bom.swk(id);
      perforation_from_level_k();
      bom.pwf = keyword_is(sha.wsop(iw), "BHFP") ? pwfk(iw) : x[0];
      break;
    default:
      break;
  }
}

// reads: bom.pok/sgk/swk   writes: bom.pon/sgn/swn
void bom_update_solution() {
  auto& bom = bom_variables;
  bom.pon = bom.pok;
  bom.sgn = bom.sgk;
  bom.swn = bom.swk;
}

}  // namespace fimres
