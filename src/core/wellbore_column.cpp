/*
 * Turns the perforations of one well into a pressure offset for each. They are sorted by depth and
 * their streams summed from the deepest up; two walks then leave the first listed perforation, one
 * down and one up, adding the weight of one segment at a time. Each segment's density needs the
 * pressure already reached at its nearer end, so the walks must run outward from the reference.
 */
#include "core/wellbore_column.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace fimres {

namespace {

constexpr double pa_to_bar = 1e-5;

double total(const std::vector<double>& amounts) {
  return std::accumulate(amounts.begin(), amounts.end(), 0.0);
}

// The sum grows to the longer length, so an empty stream counts as zeros.
void add(std::vector<double>& sum, const std::vector<double>& amounts) {
  if (sum.size() < amounts.size()) sum.resize(amounts.size(), 0.0);
  for (std::size_t k = 0; k < amounts.size(); ++k) sum[k] += amounts[k];
}

}  // namespace

std::vector<double> wellbore_heads(std::span<const ColumnPerforation> perforations, double pwf,
                                   double gravity, const ColumnDensity& density) {
  const std::size_t n = perforations.size();
  std::vector<double> heads(n, 0.0);
  // A lone perforation is its own reference; an empty list must not reach onset_below[0].
  if (n < 2) return heads;

  // The perforations by depth, shallowest first (list order among equals).
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return perforations[a].depth < perforations[b].depth;
  });

  // What passes through the segment between depth positions s and s + 1:
  // the sums of the streams at positions s + 1 and deeper.
  std::vector<std::vector<double>> flow_below(n), onset_below(n);
  // Entry s includes position s itself, so the segment below s reads entry s + 1.
  for (std::size_t s = n; s-- > 0;) {
    if (s + 1 < n) {
      flow_below[s] = flow_below[s + 1];
      onset_below[s] = onset_below[s + 1];
    }
    add(flow_below[s], perforations[order[s]].flow);
    add(onset_below[s], perforations[order[s]].onset);
  }
  const std::vector<double>& well_onset = onset_below[0];
  auto held = [&](std::size_t s) -> const std::vector<double>& {
    if (total(flow_below[s + 1]) > 0.0) return flow_below[s + 1];
    if (total(onset_below[s + 1]) > 0.0) return onset_below[s + 1];
    return well_onset;
  };
  // An empty mixture weighs nothing and never reaches the density function.
  auto rho = [&](const std::vector<double>& mixture, double pressure, std::size_t lower) {
    if (!(total(mixture) > 0.0)) return 0.0;
    const double d = density(mixture, pressure, static_cast<int>(lower));
    return std::isfinite(d) && d > 0.0 ? d : 0.0;
  };
  // Head over a segment of length dz (m) from the end at wellbore pressure
  // `p_end`, walking away from the reference (`down` towards larger depth).
  auto segment_head = [&](std::size_t s, double dz, double p_end, bool down) {
    const std::vector<double>& mixture = held(s);
    const std::size_t lower = order[s + 1];
    const double sign = down ? 1.0 : -1.0;
    const double first = rho(mixture, p_end, lower);
    // Going down 10 m from 200 bar at 1000 kg/m3 and gravity 9.81, the midpoint is 200.4905 bar;
    // an unchanged density there gives a head of 0.981 bar.
    const double p_mid = p_end + sign * first * gravity * dz * pa_to_bar / 2.0;
    return sign * rho(mixture, p_mid, lower) * gravity * dz * pa_to_bar;
  };

  std::vector<double> by_depth(n, 0.0);
  const std::size_t ref =
      static_cast<std::size_t>(std::find(order.begin(), order.end(), 0) - order.begin());
  for (std::size_t s = ref; s + 1 < n; ++s) {
    const double dz = perforations[order[s + 1]].depth - perforations[order[s]].depth;
    // Perforations at equal depth share one head.
    by_depth[s + 1] = by_depth[s] + (dz > 0.0 ? segment_head(s, dz, pwf + by_depth[s], true) : 0.0);
  }
  for (std::size_t s = ref; s-- > 0;) {
    const double dz = perforations[order[s + 1]].depth - perforations[order[s]].depth;
    by_depth[s] =
        by_depth[s + 1] + (dz > 0.0 ? segment_head(s, dz, pwf + by_depth[s + 1], false) : 0.0);
  }
  // Back from depth order to the caller's list order.
  for (std::size_t s = 0; s < n; ++s) heads[order[s]] = by_depth[s];
  return heads;
}

}  // namespace fimres
