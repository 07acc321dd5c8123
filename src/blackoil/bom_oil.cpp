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
// table's first pressure for oil with less gas than its first row holds). The conservation equations keep their form: the accumulation
// reads So, bo and Rs from here and the free gas (max(Sg, 0)); the face and
// well terms read the oil's Rs, bo and viscosity.
#include <cmath>
#include <string_view>

#include "blackoil/bom_model.hpp"
#include "compositional/blackoil_tables.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

constexpr std::string_view linear = "LINEAR";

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

}  // namespace

BomOil bom_oil(int c, double po, double sg, double sw, double bg) {
  BomOil oil;
  if (!(sg < 0.0)) {
    oil.so = 1.0 - (sw + sg);
    bo_int(c, po, oil.bo, linear);
    uo_int(c, po, oil.uo, linear);
    rs_int(c, po, oil.rs, linear);
    oil.pb = po;
    return oil;
  }

  const auto& sha = sha_variables;
  const int u = sha.funit(c);
  const int n = sha.npvt(u);
  oil.so = 1.0 - sw;
  double rs_sat = 0.0;
  rs_int(c, po, rs_sat, linear);
  // Surface gas the oil lacks per reservoir volume of oil. A block without
  // room for oil (So = 0) has none to lack.
  const double missing = oil.so != 0.0 ? -bg * sg / oil.so : 0.0;
  if (!(missing > 0.0) || n < 1) {
    // Nothing missing (with So < 0 the unknowns hold more gas than the
    // saturated oil), or no table to search: the oil saturated at po, its
    // ratio following the totals.
    bo_int(c, po, oil.bo, linear);
    uo_int(c, po, oil.uo, linear);
    oil.rs = oil.bo != 0.0 ? rs_sat - missing / oil.bo : rs_sat;
    oil.pb = po;
    return oil;
  }

  // The bubble point Pb below po where (Rs_sat - Rs(Pb)) * bo(Pb) equals the
  // missing gas, searched from po downwards over the table's rows.
  const StridedView p = table_row(sha.vpr, u);
  const StridedView rs = table_row(sha.vrs, u);
  const StridedView bo = table_row(sha.vbo, u);
  const StridedView uo = table_row(sha.vuo, u);
  int top = n;  // highest row below po
  while (top >= 1 && !(p(top) < po)) --top;
  double upper = po;  // upper end of the interval searched
  bool found = false;
  for (int r = top; r >= 1 && !found; --r) {
    const double excess = (rs_sat - rs(r)) * bo(r) - missing;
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
  return oil;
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
