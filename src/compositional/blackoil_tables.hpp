// Black-oil table lookups: formation volume factors, ratios and viscosities
// against pressure; relative permeabilities and capillary pressures against
// saturation, with the inverse lookups of saturation from capillary
// pressure; Stone's three-phase oil relative permeability; porosity and base
// permeabilities of a block.
//
// Each table routine reads the tables of one flow unit of sha_variables
// ((unit, row) arrays, rows 1..n(u)): its key is a cell number whose unit is
// funit(cell), except for bw_int and uw_int, whose key is the unit itself.
// The lookup is linear_interpolation without a hint: linear between the
// bracketing rows, the first or last row's value held beyond the ends, rising
// or falling abscissae. `method` is "LINEAR"; any other text returns without
// writing the results.
#pragma once

#include <string_view>

#include "common/array.hpp"

namespace fimres {

namespace fdjr_type {
class KeptTablePlace;
}

// PVT columns against pressure (bar): vbo, vbg, vbw (as stored: b = 1/B as
// the black-oil readers store them, for the whole run in the black-oil
// equations; B once the pseudo-compositional route has built its tables,
// and the water column B in a compositional case), vrs, vrv, vuo, vug, vuw
// (viscosities in bar*s).
void bo_int(int block, double p, double& bo, std::string_view method);
void bg_int(int block, double p, double& bg, std::string_view method);
void bw_int(int unit, double p, double& bw, std::string_view method);
void rs_int(int block, double p, double& rs, std::string_view method);
void rv_int(int block, double p, double& rv, std::string_view method);
void uo_int(int block, double p, double& uo, std::string_view method);
void ug_int(int block, double p, double& ug, std::string_view method);
void uw_int(int unit, double p, double& uw, std::string_view method);
// The linear lookup of one of those columns (vbw, vuw, ...) of `unit` at p
// (the number bw_int, uw_int give), from the place of p that `places`
// remembers for the keeping pass in progress.
double pvt_lookup(fdjr_type::KeptTablePlace& places, int unit, double p, const Array<double, 2>& column);

// Gas-oil table against Sg: krg and krog.
void kgo_int(int block, double sg, double& krg, double& krog, std::string_view method);
// Water-oil table against Sw: krw, krow and krocw = krow of the first row.
// With the surfactant model active the second water-oil set of com_variables
// is read too and each result is fxn(block) * set 2 + (1 - fxn) * set 1.
void kow_int(int block, double sw, double& krw, double& krow, double& krocw,
             std::string_view method);
// Capillary pressures (bar) against saturation, and saturation against them.
void pcgo_int(int block, double sg, double& pcgo, std::string_view method);
void pcow_int(int block, double sw, double& pcow, std::string_view method);
void sg_int(int block, double pcgo, double& sg, std::string_view method);
void sw_int(int block, double pcow, double& sw, std::string_view method);

// Stone's second model, unclipped:
// krocw * ((krow / krocw + krw) * (krog / krocw + krg) - (krw + krg)),
// and 0 when krocw = 0 (the formula divides by it). Shared by kro_int and
// cmp_ko_stone.
double stone_second_model(double krocw, double krg, double krog, double krw, double krow);

// Stone's second model for the three-phase oil relative permeability,
// clipped to [0, 1]. With the foam model active a negative value in the block
// under evaluation (sha_variables.id) whose foam texture exceeds 1e8 becomes
// min(krow, krog) when both are positive. krocw = 0 (no oil mobility at
// connate water) gives kro = 0.
void kro_int(double krocw, double krg, double krog, double krw, double krow, double& kro);

// The columns read at one abscissa, found once (table_place) and read for
// each column: the same numbers, and for a NaN abscissa the same messages,
// as the single lookups above, whose results they name.
struct SaturatedOilAt {
  double bo = 0.0, uo = 0.0, rs = 0.0;  // bo_int, uo_int, rs_int
};
struct GasAt {
  double bg = 0.0, ug = 0.0, rv = 0.0;  // bg_int, ug_int, rv_int
};
struct WaterAt {
  double bw = 0.0, uw = 0.0;  // bw_int, uw_int (key: the unit)
};
struct GasOilAt {
  double pcgo = 0.0, krg = 0.0, krog = 0.0;  // pcgo_int, kgo_int
};
struct WaterOilAt {
  double pcow = 0.0, krw = 0.0, krow = 0.0, krocw = 0.0;  // pcow_int, kow_int
};
SaturatedOilAt saturated_oil_at(int block, double p);
GasAt gas_at(int block, double p);
WaterAt water_at(int unit, double p);
GasOilAt gas_oil_at(int block, double sg);
WaterOilAt water_oil_at(int block, double sw);

// Porosity of the block at pressure p (bar): fib * (1 + cp * (p - prp)).
void phi_int(int block, double p, double& phi);
// Base permeabilities (m2) of the block: kxb, kyb, kzb.
void kab_int(int block, double& kx, double& ky, double& kz);

}  // namespace fimres
