// The column rule of every gravity-capillary equilibrium start: the black-oil
// "GRAVCAPEQU" on both routes (the pseudo-compositional start and the
// black-oil equilibrium tool) and the compositional "GRAVCAPEQU_WOG" and
// "GRAVCAPEQU_COMPDEPTH". The routes differ only in the densities and the
// capillary curves they hand it, which are their own, so that the start is at
// rest in the model that runs from it.
//
// Each phase's pressure follows its own hydrostatic line dp/dz = rho(p) g,
// integrated in small depth steps from its anchor: the phase that holds the
// reference depth from the reference pressure, the others from the contact
// where they meet it (the oil at the gas-oil and water-oil contacts, gas and
// water from the oil there). The contacts are the free-gas and free-water
// levels, where the capillary pressure between the two phases is 0.
//
// A block's saturations are those at which the capillary curves equal the
// differences of the phase pressures at its centre, p_o - p_w for the
// water-oil curve and p_g - p_o for the gas-oil curve, over each whole curve
// (a water-oil curve that turns negative gives the transition below the
// water-oil contact) and clamped at its ends: the connate water above the
// water-oil transition, the curve's last water saturation below it (the
// water zone), no free gas below the gas's curve, the curve's last gas
// saturation above it (the gas cap). Where the two transitions overlap
// (water and gas saturations summing to more than 1) the block holds no oil
// and its gas saturation is the one at which the gas-oil and water-oil
// curves together equal p_g - p_w (the gas-water capillary pressure), the
// rule of common practice. A zone "without oil" (the contact option "NOT")
// holds water alone below the water-oil transition (Sw = 1) and gas and
// water alone above the gas-oil transition (So = 0).
//
// The block's oil pressure puts every phase that flows there on its line:
// the oil line where the oil is continuous, the water line less the water's
// capillary pressure in the water zone, the gas line less the gas's in the
// gas cap; the model takes the block's water and gas pressures from its oil
// pressure and the curves at the block's saturations.
//
// Units: pressure bar, depth m (positive downwards), density kg/m3.
#pragma once

#include <functional>
#include <vector>

namespace fimres {

enum class ColumnPhase { oil, gas, water };

// Mass density (kg/m3) of a phase at its own pressure p (bar) at depth d (m).
using PhaseDensity = std::function<double(double p, double depth)>;

// A capillary-pressure curve as the model reads it, pc(s) in bar at the
// saturation s of the curve's own phase (water: p_o - p_w, falling with s;
// gas: p_g - p_o, rising with s), over the saturations of its table.
struct CapillaryCurve {
  std::function<double(double)> pc;
  double s_low = 0.0;
  double s_high = 1.0;
};

struct ColumnDescription {
  ColumnPhase reference_phase = ColumnPhase::oil;  // the phase whose pressure refp is
  double refd = 0.0;                               // m
  double refp = 0.0;                               // bar
  double dgoc = 0.0;                               // m, gas-oil contact
  double dwoc = 0.0;                               // m, water-oil contact
  bool gas_contact = true;        // false: no gas line and no free gas ("COMPDEPTH")
  bool oil_free_gas_cap = false;  // "NOT": the gas cap holds no oil
  bool oil_free_water_zone = false;  // "NOT": the water zone holds no oil
  double gravity = 0.0;              // bar per m per kg/m3: g * 1e-5
  PhaseDensity oil, gas, water;
  CapillaryCurve water_oil;  // Pcow(Sw)
  CapillaryCurve gas_oil;    // Pcgo(Sg)
  double top = 0.0;          // m, the shallowest depth asked for
  double bottom = 0.0;       // m, the deepest
  // bar: above it (a start the block check refuses) the lines go on with
  // the last density they had, asking the fluid description nothing beyond
  // what it covers; 0 for no bound.
  double highest_pressure = 0.0;
};

// The start of a block whose centre lies at a given depth.
struct ColumnBlock {
  double p_o = 0.0;  // bar, the block's oil pressure
  double s_o = 0.0;  // 1 - s_g - s_w, exactly 0 where the block holds no oil
  double s_g = 0.0;
  double s_w = 0.0;
  double p_oil = 0.0, p_gas = 0.0, p_water = 0.0;  // bar, the phases' lines there
  bool water_zone = false;  // below the water-oil curve's end: its last saturation (or Sw = 1)
  bool gas_cap = false;     // above the gas-oil curve's end: its last saturation (or So = 0)
  bool no_oil = false;      // where the transitions overlap: gas and water alone
};

class EquilibriumColumn {
 public:
  // Integrates the three lines over the depths of the description (its
  // blocks, its reference depth and its contacts).
  explicit EquilibriumColumn(ColumnDescription description);

  // The hydrostatic pressure of a phase at a depth.
  double pressure(ColumnPhase phase, double depth) const;
  ColumnBlock block(double depth) const;

 private:
  // Pressures and their depth derivatives at nodes of rising depth; between
  // nodes the cubic that matches both at its two ends.
  struct Line {
    std::vector<double> depth, p, dpdz;
    double at(double z) const;
  };
  Line integrate(const PhaseDensity& rho, double anchor_depth, double anchor_p) const;

  ColumnDescription d_;
  double shallowest_ = 0.0, deepest_ = 0.0, step_ = 0.0;
  Line oil_, gas_, water_;
};

// Where a pressure difference lies on a curve: the saturation, and whether
// the curve's end was reached beyond which it has no such value.
struct CurvePoint {
  double s = 0.0;
  bool beyond_low = false;   // water: pc at or above the curve's top; gas: at or below its start
  bool beyond_high = false;  // water: pc below its end (water zone); gas: above it (gas cap)
};
// The water saturation at which Pcow(Sw) = pcow: the smallest such
// saturation where the curve is flat there, the curve's first saturation at
// or above its top, its last below its end.
CurvePoint water_saturation_at(const CapillaryCurve& curve, double pcow);
// The gas saturation at which Pcgo(Sg) = pcgo: the smallest such saturation
// where the curve is flat there, 0 (no free gas) at or below the curve's
// first capillary pressure, the curve's last saturation above its end.
CurvePoint gas_saturation_at(const CapillaryCurve& curve, double pcgo);

}  // namespace fimres
