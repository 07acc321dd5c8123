// Black-oil table lookups (PVT, rock-fluid, Stone's model, porosity).
#include "compositional/blackoil_tables.hpp"

#include <algorithm>
#include <cmath>

#include "addons/com_steps.hpp"  // foam_variables
#include "addons/com_variables.hpp"
#include "addons/sur_variables.hpp"
#include "common/array.hpp"
#include "common/text.hpp"
#include "core/linear_interpolation.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_assembly.hpp"

namespace fimres {

namespace {

// Each lookup that takes a method asks this before it touches its output, so with another keyword
// the caller's variable keeps what it held before the call. A caller that cannot rule that out has
// to preset the variable.
bool linear(std::string_view method) {
  return keyword_is(method, "LINEAR");
}

// y(x) in unit u's rows 1..n of the columns xt -> yt, no hint; `idx` is the
// bracket row of the search (0 at the table ends).
double lookup(double x, int n, const Array<double, 2>& xt, const Array<double, 2>& yt, int u,
              int hint, int& idx) {
  double y = 0.0;
  // The tables are stored as (unit, row), so the rows of one unit are not adjacent in column-major
  // memory; table_row gives a strided view along them.
  linear_interpolation(x, n, table_row(xt, u), table_row(yt, u), hint, idx, y);
  return y;
}

// One column of the PVT table of unit u against pressure.
double pvt_lookup(int u, double p, const Array<double, 2>& column) {
  // The bracket row is dropped here: each call searches the pressures afresh, and hint 0 means
  // there is no earlier bracket to start from.
  int idx = 0;
  return lookup(p, sha_variables.npvt(u), sha_variables.vpr, column, u, 0, idx);
}

// The tables are held per flow unit, so blocks of one unit share their curves. The water PVT
// routines skip this step because they are handed the unit already; a block number passed to them
// would be used as a unit number.
int unit_of(int block) {
  return sha_variables.funit(block);
}

}  // namespace

// ---- PVT ------------------------------------------------------------------

void bo_int(int block, double p, double& bo, std::string_view method) {
  if (!linear(method)) return;
  bo = pvt_lookup(unit_of(block), p, sha_variables.vbo);
}

void bg_int(int block, double p, double& bg, std::string_view method) {
  if (!linear(method)) return;
  bg = pvt_lookup(unit_of(block), p, sha_variables.vbg);
}

void bw_int(int unit, double p, double& bw, std::string_view method) {
  if (!linear(method)) return;
  bw = pvt_lookup(unit, p, sha_variables.vbw);
}

void rs_int(int block, double p, double& rs, std::string_view method) {
  if (!linear(method)) return;
  rs = pvt_lookup(unit_of(block), p, sha_variables.vrs);
}

void rv_int(int block, double p, double& rv, std::string_view method) {
  if (!linear(method)) return;
  rv = pvt_lookup(unit_of(block), p, sha_variables.vrv);
}

void uo_int(int block, double p, double& uo, std::string_view method) {
  if (!linear(method)) return;
  uo = pvt_lookup(unit_of(block), p, sha_variables.vuo);
}

void ug_int(int block, double p, double& ug, std::string_view method) {
  if (!linear(method)) return;
  ug = pvt_lookup(unit_of(block), p, sha_variables.vug);
}

void uw_int(int unit, double p, double& uw, std::string_view method) {
  if (!linear(method)) return;
  uw = pvt_lookup(unit, p, sha_variables.vuw);
}

double pvt_lookup(fdjr_type::KeptTablePlace& places, int unit, double p, const Array<double, 2>& column) {
  const auto& sha = sha_variables;
  const StridedView pressures = table_row(sha.vpr, unit);
  // The place depends only on p and the unit's pressure column, not on the column being read, so
  // one remembered place serves both the water volume factor and the water viscosity.
  const TablePlace place = places.find(p, sha.npvt(unit), pressures);
  if (place.kind != TablePlace::nothing) {
    return PlacedAbscissa(place, p, pressures)(table_row(column, unit));
  }
  // A pressure that is not a number: the lookup reports it.
  return pvt_lookup(unit, p, column);
}

// ---- Rock-fluid tables ----------------------------------------------------

void kgo_int(int block, double sg, double& krg, double& krog, std::string_view method) {
  if (!linear(method)) return;
  const auto& sha = sha_variables;
  const int u = unit_of(block);
  const int n = sha.nkrgo1(u);
  int idx = 0;
  krg = lookup(sg, n, sha.vsg1, sha.vkrg1, u, 0, idx);
  // Same abscissae: the bracket of the first search is the hint of the second.
  int unused = 0;
  krog = lookup(sg, n, sha.vsg1, sha.vkrog1, u, idx, unused);
}

void kow_int(int block, double sw, double& krw, double& krow, double& krocw,
             std::string_view method) {
  if (!linear(method)) return;
  const auto& sha = sha_variables;
  const int u = unit_of(block);
  const int n = sha.nkrwo1(u);
  int idx = 0;
  int unused = 0;
  krw = lookup(sw, n, sha.vsw1, sha.vkrw1, u, 0, idx);
  krow = lookup(sw, n, sha.vsw1, sha.vkrow1, u, idx, unused);
  // Taken straight from row 1 instead of interpolated, so it does not change with sw. It stands
  // for connate water only while the table starts at its lowest water saturation.
  krocw = sha.vkrow1(u, 1);

  if (com_variables.active_sur == 0) return;
  // Surfactant: blend with the second water-oil set by the block's fraction.
  const auto& com = com_variables;
  // The second set has its own row count and saturations, so the bracket found in the first set
  // means nothing here and the search starts again without a hint.
  const int n2 = com.nkrwo2(u);
  const double krw2 = lookup(sw, n2, com.vsw2, com.vkrw2, u, 0, idx);
  const double krow2 = lookup(sw, n2, com.vsw2, com.vkrow2, u, idx, unused);
  const double krocw2 = com.vkrow2(u, 1);
  const double f = sur_variables.fxn(block);
  // The right-hand sides still read the first set's values, which each line then overwrites. With
  // f = 0.25, krw2 = 0.8 and krw = 0.4 the result is 0.2 + 0.3 = 0.5; f = 0 leaves the first set
  // unchanged.
  krw = f * krw2 + (1.0 - f) * krw;
  krow = f * krow2 + (1.0 - f) * krow;
  krocw = f * krocw2 + (1.0 - f) * krocw;
}

void pcgo_int(int block, double sg, double& pcgo, std::string_view method) {
  if (!linear(method)) return;
  const int u = unit_of(block);
  int idx = 0;
  pcgo = lookup(sg, sha_variables.nkrgo1(u), sha_variables.vsg1, sha_variables.vpcgo1, u, 0, idx);
}

void pcow_int(int block, double sw, double& pcow, std::string_view method) {
  if (!linear(method)) return;
  const int u = unit_of(block);
  int idx = 0;
  pcow = lookup(sw, sha_variables.nkrwo1(u), sha_variables.vsw1, sha_variables.vpcow1, u, 0, idx);
}

// The inverse lookups search the capillary-pressure column, which usually
// falls with saturation; linear_interpolation takes falling abscissae.
void sg_int(int block, double pcgo, double& sg, std::string_view method) {
  if (!linear(method)) return;
  const int u = unit_of(block);
  int idx = 0;
  // The columns of pcgo_int with their roles swapped. Between rows (pcgo 0, sg 0) and (0.2, 0.4) a
  // pcgo of 0.05 gives sg = 0.1.
  sg = lookup(pcgo, sha_variables.nkrgo1(u), sha_variables.vpcgo1, sha_variables.vsg1, u, 0, idx);
}

void sw_int(int block, double pcow, double& sw, std::string_view method) {
  if (!linear(method)) return;
  const int u = unit_of(block);
  int idx = 0;
  // With rows falling from pcow 0.3 at sw 0.2 to 0.1 at sw 0.6, a pcow of 0.2 gives sw = 0.4. If
  // these are the only rows, 0.5 lies beyond the end and gives the held value 0.2.
  sw = lookup(pcow, sha_variables.nkrwo1(u), sha_variables.vpcow1, sha_variables.vsw1, u, 0, idx);
}

// ---- Several columns at one abscissa --------------------------------------

namespace {

constexpr std::string_view linear_method = "LINEAR";

// Where x lands in unit u's rows 1..n of the column xt.
struct Place {
  TablePlace at;
  StridedView xt;
  double x;
  // The column read must have the same unit and rows as the one searched, since the stored place
  // is a position in those rows.
  double operator()(const Array<double, 2>& yt, int u) const {
    return place_value(at, x, xt, table_row(yt, u));
  }
};

// Callers divert NaN to the single lookups first, so x is a number here.
Place place_of(double x, int n, const Array<double, 2>& xt, int u) {
  const StridedView column = table_row(xt, u);
  return Place{table_place(x, n, column, 0), column, x};
}

}  // namespace

SaturatedOilAt saturated_oil_at(int block, double p) {
  SaturatedOilAt v;
  // NaN has no bracket to share, so each column goes through its own lookup, which reports it.
  if (std::isnan(p)) {
    bo_int(block, p, v.bo, linear_method);
    uo_int(block, p, v.uo, linear_method);
    rs_int(block, p, v.rs, linear_method);
    return v;
  }
  const auto& sha = sha_variables;
  const int u = unit_of(block);
  const Place at = place_of(p, sha.npvt(u), sha.vpr, u);
  v.bo = at(sha.vbo, u);
  v.uo = at(sha.vuo, u);
  v.rs = at(sha.vrs, u);
  return v;
}

GasAt gas_at(int block, double p) {
  GasAt v;
  if (std::isnan(p)) {
    bg_int(block, p, v.bg, linear_method);
    ug_int(block, p, v.ug, linear_method);
    rv_int(block, p, v.rv, linear_method);
    return v;
  }
  const auto& sha = sha_variables;
  const int u = unit_of(block);
  const Place at = place_of(p, sha.npvt(u), sha.vpr, u);
  v.bg = at(sha.vbg, u);
  v.ug = at(sha.vug, u);
  v.rv = at(sha.vrv, u);
  return v;
}

WaterAt water_at(int unit, double p) {
  WaterAt v;
  if (std::isnan(p)) {
    bw_int(unit, p, v.bw, linear_method);
    uw_int(unit, p, v.uw, linear_method);
    return v;
  }
  const auto& sha = sha_variables;
  const Place at = place_of(p, sha.npvt(unit), sha.vpr, unit);
  v.bw = at(sha.vbw, unit);
  v.uw = at(sha.vuw, unit);
  return v;
}

GasOilAt gas_oil_at(int block, double sg) {
  GasOilAt v;
  if (std::isnan(sg)) {
    pcgo_int(block, sg, v.pcgo, linear_method);
    kgo_int(block, sg, v.krg, v.krog, linear_method);
    return v;
  }
  const auto& sha = sha_variables;
  const int u = unit_of(block);
  const Place at = place_of(sg, sha.nkrgo1(u), sha.vsg1, u);
  v.pcgo = at(sha.vpcgo1, u);
  v.krg = at(sha.vkrg1, u);
  v.krog = at(sha.vkrog1, u);
  return v;
}

WaterOilAt water_oil_at(int block, double sw) {
  WaterOilAt v;
  // The surfactant blend needs a second search in a table with other saturations, which one shared
  // place cannot serve, so kow_int does the whole job.
  if (std::isnan(sw) || com_variables.active_sur != 0) {
    pcow_int(block, sw, v.pcow, linear_method);
    kow_int(block, sw, v.krw, v.krow, v.krocw, linear_method);
    return v;
  }
  const auto& sha = sha_variables;
  const int u = unit_of(block);
  const Place at = place_of(sw, sha.nkrwo1(u), sha.vsw1, u);
  v.pcow = at(sha.vpcow1, u);
  v.krw = at(sha.vkrw1, u);
  v.krow = at(sha.vkrow1, u);
  v.krocw = sha.vkrow1(u, 1);
  return v;
}

// ---- Stone's second model -------------------------------------------------

double stone_second_model(double krocw, double krg, double krog, double krw, double krow) {
  // No oil mobility at connate water: the model has nothing to scale, and
  // the division would give a NaN that slips past every later clip.
  if (krocw == 0.0) return 0.0;
  // With krocw 0.8, krow 0.4, krog 0.6, krw 0.1 and krg 0.05 this is 0.8 * (0.6 * 0.8 - 0.15) =
  // 0.264. Small krow and krog can make it negative: 0.08 each with krw = krg = 0.1 gives -0.128.
  return krocw * ((krow / krocw + krw) * (krog / krocw + krg) - (krw + krg));
}

void kro_int(double krocw, double krg, double krog, double krw, double krow, double& kro) {
  kro = stone_second_model(krocw, krg, krog, krw, krow);
  // This test must come before the clamp, which would turn the negative value into 0 and hide the
  // case. The texture is read for sha_variables.id, not for an argument, so the caller must have
  // set id to the block whose permeabilities it passes.
  if (com_variables.active_foam != 0 && kro < 0.0) {
    // Strong foam: keep the smaller two-phase value instead of no oil flow.
    const bool strong_foam = foam_variables.ftextk(sha_variables.id) > 1e8;
    kro = strong_foam && krow > 0.0 && krog > 0.0 ? std::min(krow, krog) : 0.0;
  }
  kro = std::clamp(kro, 0.0, 1.0);
}

// ---- Rock -----------------------------------------------------------------

void phi_int(int block, double p, double& phi) {
  // Linear in pressure and not clipped: fib = 0.2, cp = 1e-4 and p 100 bar above prp give 0.202,
  // and p = prp gives fib itself. cp and prp are single values shared by all blocks.
  phi = sha_variables.fib(block) * (1.0 + sha_variables.cp * (p - sha_variables.prp));
}

// Stored values are handed over as they are, with no pressure or porosity effect.
void kab_int(int block, double& kx, double& ky, double& kz) {
  kx = sha_variables.kxb(block);
  ky = sha_variables.kyb(block);
  kz = sha_variables.kzb(block);
}

}  // namespace fimres
