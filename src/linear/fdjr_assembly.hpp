// The incremental assembly in progress, for the models' evaluations.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/linear_interpolation.hpp"

namespace fimres::fdjr_type {

namespace detail {
// The incremental assembly and the keeping sweep in progress, 0 for none;
// set by fdjr_type.cpp. Read here, inline, since every kept value of a block
// evaluation asks for them.
inline std::uint64_t assembly_running = 0;
inline std::uint64_t sweep_running = 0;
}  // namespace detail

// Number of the incremental assembly in progress (fdjr, or fdjbase of any
// system), 0 outside one and throughout a straightforward one
// (state.reference_assembly). Numbers are not reused within a process.
// While one assembly runs nothing changes the models' tables, so a model
// may keep a value that depends only on its tables and its arguments for as
// long as this number stays the same, and hand it out again for the same
// arguments.
inline std::uint64_t incremental_assembly() {
  return detail::assembly_running;
}

// Number of the pass over the blocks in progress in which a model may keep
// values that depend only on its tables and its arguments: the incremental
// assembly in progress, else a sweep over the stored iterate opened by
// KeptValuesSweep, else 0 (nothing kept). Numbered from the same count as the
// assemblies, so no two passes share a number within a process.
inline std::uint64_t keeping_pass() {
  return detail::assembly_running != 0 ? detail::assembly_running : detail::sweep_running;
}

// Opens a keeping pass for its lifetime, unless one is open already or the
// assembly is the straightforward one (state.reference_assembly). For a
// sweep that evaluates every block of the iterate outside an assembly: its
// flash and its table entry read the same saturated split, saturation point
// and table values at a block's pressure, and keep them as the perturbations
// of an assembly do. Nothing changes the models' tables while it is open.
class KeptValuesSweep {
 public:
  KeptValuesSweep();
  ~KeptValuesSweep();
  KeptValuesSweep(const KeptValuesSweep&) = delete;
  KeptValuesSweep& operator=(const KeptValuesSweep&) = delete;

 private:
  bool outer_;
};

// What a kept value is kept for: the keeping pass in progress, a flow unit
// and the argument, bit for bit.
struct KeptKey {
  std::uint64_t assembly = 0;
  int unit = 0;
  std::uint64_t x_bits = 0;
  bool operator==(const KeptKey&) const = default;
};

// The key of (unit, x) in the keeping pass in progress; none outside a
// keeping pass and none for an x that is not a number (whose lookups report
// it every time), where nothing may be kept.
inline std::optional<KeptKey> kept_key(int unit, double x) {
  const std::uint64_t pass = keeping_pass();
  if (pass == 0 || std::isnan(x)) return std::nullopt;
  return KeptKey{pass, unit, std::bit_cast<std::uint64_t>(x)};
}

// table_place(x, n, xt, 0), with the last place in one table remembered for
// the keeping pass in progress (no table changes within one) and forgotten
// when the next pass begins; outside a keeping pass every lookup searches.
class KeptTablePlace {
 public:
  TablePlace find(double x, int n, const StridedView& xt) {
    const std::uint64_t pass = keeping_pass();
    if (pass == 0) return table_place(x, n, xt, 0);
    if (pass != pass_) {
      memo_.forget();
      pass_ = pass;
    }
    return memo_.find(x, n, xt);
  }

 private:
  std::uint64_t pass_ = 0;
  TablePlaceMemo memo_;
};

}  // namespace fimres::fdjr_type
