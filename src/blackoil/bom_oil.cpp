// The oil of a black-oil block, saturated or undersaturated.
//
// The unknowns of a block are the oil pressure and the gas and water
// saturations; there is no bubble-point unknown. A block with a gas
// saturation of zero or more holds saturated oil: its dissolved gas ratio,
// b factor and viscosity are the table's at the oil pressure, and the gas
// saturation is free gas.
//
// A negative gas saturation is undersaturated oil. The oil fills the pore
// space the water leaves (So = 1 - Sw), there is no free gas, and the
// unknown carries the gas the oil lacks to be saturated at the block's
// pressure: per pore volume, with bg the gas b factor at the gas pressure,
// Rs_sat the table's ratio at the oil pressure and bo the oil's b factor,
//
//   oil in place  = bo * So
//   gas in place  = Rs_sat * bo * So + bg * Sg      (Sg < 0)
//
// so the ratio the two totals imply is Rs = Rs_sat + bg * Sg / (bo * So).
// The oil is that of the same dissolved gas: its b factor and viscosity are
// those of saturated oil whose ratio is Rs, the table's row at the bubble
// point Pb where the table's Rs(Pb) equals Rs. The tables describe saturated
// oil only (one row per pressure), so undersaturated oil keeps the volume
// factor and viscosity of its bubble point, as the pseudo-compositional route
// takes them. Rs and bo depend on each other; between two table rows both
// are linear in pressure, so Pb solves one quadratic in the row interval.
//
// The two branches meet at Sg = 0, where Rs = Rs_sat and Pb is the oil
// pressure. Pb is the block's saturation pressure in the reports: the oil
// pressure of saturated oil, the bubble point of undersaturated oil (the
// table's first pressure for oil with less gas than its first row holds). The conservation
// equations keep their form: the accumulation reads So, bo and Rs from here and the free gas
// (max(Sg, 0)); the face and well terms and the oil's density read the ratio the oil carries where
// it flows (rs_flow), its bo and viscosity. Where a block holds almost no oil (So below so_floor, a
// water zone) its oil takes the properties of the gas it lacks per so_floor of oil, so that they do
// not jump as the tiny saturations of the block change sign between Newton iterates.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "blackoil/bom_model.hpp"
#include "compositional/blackoil_tables.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

constexpr std::string_view linear = "LINEAR";

// Below this oil saturation undersaturated oil takes the properties of the
// gas it lacks per this much oil (bom_oil).
constexpr double so_floor = 1e-3;

// The root in [0, s_up] of a2 s^2 + a1 s + a0, which is >= 0 at 0 and < 0 at
// s_up: one root lies in the interval.
double root_in_interval(double a2, double a1, double a0, double s_up) {
  double s = 0.0;
  const double scale = std::fabs(a1) + std::fabs(a0);
  if (std::fabs(a2) <= 1e-14 * scale) {
    s = a1 != 0.0 ? -a0 / a1 : 0.0;
  } else {
    const double disc = std::fmax(a1 * a1 - 4.0 * a2 * a0, 0.0);
    const double q = -0.5 * (a1 + std::copysign(std::sqrt(disc), a1));
    const double s1 = q / a2;
    const double s2 = q != 0.0 ? a0 / q : s1;
    // The root nearer the middle of the interval is the one inside it.
    const double mid = 0.5 * s_up;
    s = std::fabs(s1 - mid) <= std::fabs(s2 - mid) ? s1 : s2;
  }
  if (!(s >= 0.0)) return 0.0;
  return s > s_up ? s_up : s;
}

// The oil of bom_oil; `at_po` gives the saturated oil's bo, uo and rs at po
// (its members bo(), uo(), rs()), read when first asked for.
template <typename AtPo>
BomOil oil_of(int c, double po, double sg, double sw, double bg, const AtPo& at_po) {
  BomOil oil;
  if (!(sg < 0.0)) {
    oil.so = 1.0 - (sw + sg);
    oil.bo = at_po.bo();
    oil.uo = at_po.uo();
    oil.rs = at_po.rs();
    oil.rs_flow = oil.rs;
    oil.pb = po;
    return oil;
  }

  const auto& sha = sha_variables;
  const int u = sha.funit(c);
  const int n = sha.npvt(u);
  oil.so = 1.0 - sw;
  const double rs_sat = at_po.rs();
  // Surface gas the oil lacks per reservoir volume of oil. A block without
  // room for oil (So = 0) has none to lack.
  const double missing = oil.so != 0.0 ? -bg * sg / oil.so : 0.0;
  // The oil's properties (b factor, viscosity, the ratio it carries where it
  // flows) take the gas lacking per volume of oil with So no less than
  // so_floor: in a block that holds almost no oil the ratio above grows
  // without bound as So goes to 0, and turns from lacking to excess gas
  // where an iterate's So passes below 0, so that the properties of a block
  // in a water zone would jump between those of dead oil and saturated oil
  // with every Newton update of its tiny saturations, and with them the
  // pore-volume weighted face values of its oil-bearing neighbours. Held so,
  // they run continuously to those of saturated oil as Sg goes to 0, on
  // either side of So = 0. The accumulation keeps the gas the unknowns hold.
  const double lacking = -bg * sg / std::max(oil.so, so_floor);
  if (!(lacking > 0.0) || n < 1) {
    // Nothing missing, or no table to search: the oil saturated at po, its
    // ratio following the totals.
    oil.bo = at_po.bo();
    oil.uo = at_po.uo();
    oil.rs = oil.bo != 0.0 ? rs_sat - missing / oil.bo : rs_sat;
    oil.rs_flow = rs_sat;
    oil.pb = po;
    return oil;
  }

  // The bubble point Pb below po where (Rs_sat - Rs(Pb)) * bo(Pb) equals the
  // lacking gas, searched from po downwards over the table's rows.
  const StridedView p = table_row(sha.vpr, u);
  const StridedView rs = table_row(sha.vrs, u);
  const StridedView bo = table_row(sha.vbo, u);
  const StridedView uo = table_row(sha.vuo, u);
  int top = n;  // highest row below po
  while (top >= 1 && !(p(top) < po)) --top;
  double upper = po;  // upper end of the interval searched
  bool found = false;
  for (int r = top; r >= 1 && !found; --r) {
    const double excess = (rs_sat - rs(r)) * bo(r) - lacking;
    if (excess < 0.0) {
      upper = p(r);
      continue;
    }
    found = true;
    if (r == n || p(r + 1) == p(r)) {
      // At a row (or beyond the table's end, where the values are held).
      oil.bo = bo(r);
      oil.uo = uo(r);
      oil.pb = p(r);
      break;
    }
    // Between rows r and r + 1: s = (Pb - p(r)) / (p(r+1) - p(r)).
    const double h = p(r + 1) - p(r);
    const double s_up = (upper - p(r)) / h;
    const double e = rs_sat - rs(r);
    const double d_rs = rs(r + 1) - rs(r);
    const double d_bo = bo(r + 1) - bo(r);
    const double s = root_in_interval(-d_rs * d_bo, e * d_bo - d_rs * bo(r), excess, s_up);
    oil.bo = bo(r) + s * d_bo;
    oil.uo = uo(r) + s * (uo(r + 1) - uo(r));
    oil.pb = p(r) + s * h;
  }
  if (!found) {
    // More gas missing than the table's first row lacks: the oil of the
    // least dissolved gas the table describes.
    oil.bo = bo(1);
    oil.uo = uo(1);
    oil.pb = p(1);
  }
  oil.rs = oil.bo != 0.0 ? rs_sat - missing / oil.bo : rs_sat;
  oil.rs_flow = oil.bo != 0.0 ? rs_sat - lacking / oil.bo : rs_sat;
  oil.rs_flow = std::clamp(oil.rs_flow, std::min(rs(1), rs_sat), rs_sat);
  return oil;
}

// Looks each value up when asked, as the oil was always read.
struct LookedUpAtPo {
  int c;
  double po;
  double bo() const {
    double v = 0.0;
    bo_int(c, po, v, linear);
    return v;
  }
  double uo() const {
    double v = 0.0;
    uo_int(c, po, v, linear);
    return v;
  }
  double rs() const {
    double v = 0.0;
    rs_int(c, po, v, linear);
    return v;
  }
};

// Hands out the values read beforehand.
struct ReadAtPo {
  const SaturatedOilAt& at;
  double bo() const { return at.bo; }
  double uo() const { return at.uo; }
  double rs() const { return at.rs; }
};

}  // namespace

BomOil bom_oil(int c, double po, double sg, double sw, double bg) {
  return oil_of(c, po, sg, sw, bg, LookedUpAtPo{c, po});
}

BomOil bom_oil(int c, double po, double sg, double sw, double bg, const SaturatedOilAt& at_po) {
  return oil_of(c, po, sg, sw, bg, ReadAtPo{at_po});
}

double bom_oil_b_of_ratio(int c, double rs) {
  const auto& sha = sha_variables;
  const int u = sha.funit(c);
  const int n = sha.npvt(u);
  double bo = 0.0;
  if (n < 1) return bo;
  const StridedView p = table_row(sha.vpr, u);
  const StridedView ratio = table_row(sha.vrs, u);
  // The bubble point: the first row interval whose ratios enclose rs,
  // linear between the rows as every lookup of the tables.
  double pb = rs <= ratio(1) ? p(1) : p(n);
  for (int r = 1; r < n; ++r) {
    const double low = ratio(r), high = ratio(r + 1);
    if (rs >= low && rs <= high) {
      pb = high > low ? p(r) + (rs - low) / (high - low) * (p(r + 1) - p(r)) : p(r);
      break;
    }
  }
  bo_int(c, pb, bo, linear);
  return bo;
}

}  // namespace fimres
