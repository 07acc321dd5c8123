#include "core/equilibrium_column.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fimres {

namespace {

// Depth step of the integration, m: fine enough that the lines meet the
// model's own face differences (a pore-volume-weighted mean density times
// the depth between two centres) far below any solver tolerance, and no
// more than a bounded number of steps over a column of any height.
constexpr double finest_step = 0.5;
constexpr double most_steps = 20000.0;

// The boundary of {s : f(s) <= target} for a falling f given f(a) > target
// >= f(b), or of {s : f(s) >= target} for a rising f given f(a) < target <=
// f(b): halved until a and b are neighbours in floating point, then the line
// through the last bracket, which is exact where f is linear there (a
// table's segment).
template <typename Beyond>
double boundary(const std::function<double(double)>& f, double a, double b, double target,
                Beyond reached) {
  for (int n = 0; n < 200; ++n) {
    const double m = 0.5 * (a + b);
    if (!(m > a && m < b)) break;
    if (reached(f(m))) {
      b = m;
    } else {
      a = m;
    }
  }
  const double fa = f(a);
  const double fb = f(b);
  if (fa == fb) return b;
  const double s = a + (target - fa) / (fb - fa) * (b - a);
  return std::clamp(s, a, b);
}

}  // namespace

CurvePoint water_saturation_at(const CapillaryCurve& curve, double pcow) {
  const double lo = curve.s_low;
  const double hi = curve.s_high;
  if (!(curve.pc(lo) > pcow)) return {lo, true, false};
  if (curve.pc(hi) > pcow) return {hi, false, true};
  return {boundary(curve.pc, lo, hi, pcow, [pcow](double pc) { return pc <= pcow; }), false,
          false};
}

CurvePoint gas_saturation_at(const CapillaryCurve& curve, double pcgo) {
  const double lo = curve.s_low;
  const double hi = curve.s_high;
  if (!(pcgo > curve.pc(lo))) return {0.0, true, false};
  if (pcgo > curve.pc(hi)) return {hi, false, true};
  return {boundary(curve.pc, lo, hi, pcgo, [pcgo](double pc) { return pc >= pcgo; }), false,
          false};
}

double EquilibriumColumn::Line::at(double z) const {
  const std::size_t n = depth.size();
  if (n == 1) return p[0] + dpdz[0] * (z - depth[0]);
  if (z <= depth.front()) return p.front() + dpdz.front() * (z - depth.front());
  if (z >= depth.back()) return p.back() + dpdz.back() * (z - depth.back());
  const auto upper = std::upper_bound(depth.begin(), depth.end(), z);
  const std::size_t j = static_cast<std::size_t>(upper - depth.begin());
  const std::size_t i = j - 1;
  const double h = depth[j] - depth[i];
  const double t = (z - depth[i]) / h;
  if (t == 0.0) return p[i];
  // Cubic Hermite: the pressures and slopes of both nodes.
  const double t2 = t * t;
  const double t3 = t2 * t;
  return (2.0 * t3 - 3.0 * t2 + 1.0) * p[i] + (t3 - 2.0 * t2 + t) * h * dpdz[i] +
         (-2.0 * t3 + 3.0 * t2) * p[j] + (t3 - t2) * h * dpdz[j];
}

// The line through (anchor_depth, anchor_p) over the column's depths, by
// fourth-order Runge-Kutta steps away from the anchor in both directions.
// Where the pressure has fallen below 1 atm or risen above the
// description's highest pressure (far above or below a reference, a case
// the block check refuses) the line goes on with the last density it had:
// no density is asked for a pressure no fluid description covers (a flash
// there may be slow or fail), and a gas
// line, whose density would vanish with its pressure, does not creep towards
// zero without reaching it, which would hand the blocks a vacuum the check
// takes for a pressure.
EquilibriumColumn::Line EquilibriumColumn::integrate(const PhaseDensity& rho, double anchor_depth,
                                                     double anchor_p) const {
  constexpr double one_atmosphere = 1.01325;  // bar
  const double g = d_.gravity;
  double last = 0.0;
  bool have_density = false;
  auto slope = [&](double z, double p) {
    const bool covered =
        p >= one_atmosphere && (!(d_.highest_pressure > 0.0) || p <= d_.highest_pressure);
    if (std::isfinite(p) && (covered || (!have_density && p > 0.0))) {
      last = rho(p, z);
      have_density = true;
    }
    return g * last;
  };

  auto walk = [&](double to, std::vector<double>& zs, std::vector<double>& ps,
                  std::vector<double>& ds) {
    const double span = to - anchor_depth;
    const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(span) / step_)));
    const double h = span / steps;
    double z = anchor_depth;
    double p = anchor_p;
    double k1 = slope(z, p);
    for (int n = 1; n <= steps; ++n) {
      const double k2 = slope(z + 0.5 * h, p + 0.5 * h * k1);
      const double k3 = slope(z + 0.5 * h, p + 0.5 * h * k2);
      const double k4 = slope(z + h, p + h * k3);
      p += h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
      z = n == steps ? to : anchor_depth + n * h;
      k1 = slope(z, p);
      zs.push_back(z);
      ps.push_back(p);
      ds.push_back(k1);
    }
  };

  // Each walk starts from the anchor's own density.
  auto from_anchor = [&] {
    last = 0.0;
    have_density = false;
    return slope(anchor_depth, anchor_p);
  };
  Line line;
  const double anchor_slope = from_anchor();
  std::vector<double> up_z, up_p, up_d;
  if (shallowest_ < anchor_depth) walk(shallowest_, up_z, up_p, up_d);
  from_anchor();
  std::vector<double> down_z, down_p, down_d;
  if (deepest_ > anchor_depth) walk(deepest_, down_z, down_p, down_d);

  const std::size_t n = up_z.size() + 1 + down_z.size();
  line.depth.reserve(n);
  line.p.reserve(n);
  line.dpdz.reserve(n);
  for (std::size_t i = up_z.size(); i-- > 0;) {
    line.depth.push_back(up_z[i]);
    line.p.push_back(up_p[i]);
    line.dpdz.push_back(up_d[i]);
  }
  line.depth.push_back(anchor_depth);
  line.p.push_back(anchor_p);
  line.dpdz.push_back(anchor_slope);
  line.depth.insert(line.depth.end(), down_z.begin(), down_z.end());
  line.p.insert(line.p.end(), down_p.begin(), down_p.end());
  line.dpdz.insert(line.dpdz.end(), down_d.begin(), down_d.end());
  return line;
}

EquilibriumColumn::EquilibriumColumn(ColumnDescription description) : d_(std::move(description)) {
  shallowest_ = std::min({d_.top, d_.bottom, d_.refd, d_.dwoc});
  deepest_ = std::max({d_.top, d_.bottom, d_.refd, d_.dwoc});
  if (d_.gas_contact) {
    shallowest_ = std::min(shallowest_, d_.dgoc);
    deepest_ = std::max(deepest_, d_.dgoc);
  }
  step_ = std::max(finest_step, (deepest_ - shallowest_) / most_steps);

  // The phase at the reference depth first, then the others from the
  // contacts where they meet the oil.
  switch (d_.reference_phase) {
    case ColumnPhase::gas:
      gas_ = integrate(d_.gas, d_.refd, d_.refp);
      oil_ = integrate(d_.oil, d_.dgoc, gas_.at(d_.dgoc));
      water_ = integrate(d_.water, d_.dwoc, oil_.at(d_.dwoc));
      break;
    case ColumnPhase::oil:
      oil_ = integrate(d_.oil, d_.refd, d_.refp);
      if (d_.gas_contact) gas_ = integrate(d_.gas, d_.dgoc, oil_.at(d_.dgoc));
      water_ = integrate(d_.water, d_.dwoc, oil_.at(d_.dwoc));
      break;
    case ColumnPhase::water:
      water_ = integrate(d_.water, d_.refd, d_.refp);
      oil_ = integrate(d_.oil, d_.dwoc, water_.at(d_.dwoc));
      if (d_.gas_contact) gas_ = integrate(d_.gas, d_.dgoc, oil_.at(d_.dgoc));
      break;
  }
}

double EquilibriumColumn::pressure(ColumnPhase phase, double depth) const {
  switch (phase) {
    case ColumnPhase::gas:
      return d_.gas_contact ? gas_.at(depth) : oil_.at(depth);
    case ColumnPhase::water:
      return water_.at(depth);
    case ColumnPhase::oil:
      break;
  }
  return oil_.at(depth);
}

ColumnBlock EquilibriumColumn::block(double depth) const {
  ColumnBlock b;
  b.p_oil = oil_.at(depth);
  b.p_water = water_.at(depth);
  b.p_gas = d_.gas_contact ? gas_.at(depth) : b.p_oil;
  const CapillaryCurve& wo = d_.water_oil;
  const CapillaryCurve& go = d_.gas_oil;

  const CurvePoint water = water_saturation_at(wo, b.p_oil - b.p_water);
  const bool water_zone = water.beyond_high;
  b.s_w = water_zone && d_.oil_free_water_zone ? 1.0 : water.s;
  bool gas_cap = false;
  if (d_.gas_contact) {
    const CurvePoint gas = gas_saturation_at(go, b.p_gas - b.p_oil);
    gas_cap = gas.beyond_high;
    b.s_g = gas_cap && d_.oil_free_gas_cap ? 1.0 - b.s_w : gas.s;
  }

  if (b.s_w + b.s_g > 1.0 + 1e-12) {
    // The transitions overlap: no oil, and the gas saturation at which
    // Pcgo(Sg) + Pcow(1 - Sg), rising with Sg, equals p_g - p_w.
    const double sw_max = d_.oil_free_water_zone ? 1.0 : wo.s_high;
    const double sg_max = d_.oil_free_gas_cap ? 1.0 : go.s_high;
    const double lo = std::max(0.0, 1.0 - sw_max);
    const double hi = std::max(lo, std::min(sg_max, 1.0 - wo.s_low));
    const std::function<double(double)> f = [&](double sg) {
      return go.pc(sg) + wo.pc(1.0 - sg);
    };
    const double target = b.p_gas - b.p_water;
    bool water_held = false;
    bool gas_held = false;
    if (!(f(lo) < target)) {
      b.s_g = lo;
      water_held = true;
    } else if (f(hi) < target) {
      b.s_g = hi;
      gas_held = true;
    } else {
      b.s_g = boundary(f, lo, hi, target, [target](double pc) { return pc >= target; });
    }
    b.s_w = 1.0 - b.s_g;
    b.s_o = 0.0;
    b.no_oil = true;
    b.water_zone = water_held;
    b.gas_cap = gas_held;
    // Both phases on their lines where the curves meet p_g - p_w; held at
    // an end, the one that fills the block.
    b.p_o = water_held ? b.p_water + wo.pc(b.s_w) : b.p_gas - go.pc(b.s_g);
    return b;
  }

  b.water_zone = water_zone;
  b.gas_cap = gas_cap;
  const bool oil_free = (water_zone && d_.oil_free_water_zone) || (gas_cap && d_.oil_free_gas_cap);
  b.s_o = oil_free ? 0.0 : std::max(0.0, 1.0 - b.s_g - b.s_w);
  if (water_zone) {
    b.p_o = b.p_water + wo.pc(b.s_w);
  } else if (gas_cap) {
    b.p_o = b.p_gas - go.pc(b.s_g);
  } else {
    b.p_o = b.p_oil;
  }
  return b;
}

}  // namespace fimres
