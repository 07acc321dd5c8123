// The incremental assembly in progress, for the models' evaluations.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace fimres::fdjr_type {

// Number of the incremental assembly in progress (fdjr, or fdjbase of any
// system), 0 outside one and throughout a straightforward one
// (state.reference_assembly). Numbers are not reused within a process.
// While one assembly runs nothing changes the models' tables, so a model
// may keep a value that depends only on its tables and its arguments for as
// long as this number stays the same, and hand it out again for the same
// arguments.
std::uint64_t incremental_assembly();

// What a kept value is kept for: the assembly in progress, a flow unit and
// the argument, bit for bit.
struct KeptKey {
  std::uint64_t assembly = 0;
  int unit = 0;
  std::uint64_t x_bits = 0;
  bool operator==(const KeptKey&) const = default;
};

// The key of (unit, x) in the assembly in progress; none outside an
// incremental assembly and none for an x that is not a number (whose
// lookups report it every time), where nothing may be kept.
inline std::optional<KeptKey> kept_key(int unit, double x) {
  const std::uint64_t assembly = incremental_assembly();
  if (assembly == 0 || std::isnan(x)) return std::nullopt;
  return KeptKey{assembly, unit, std::bit_cast<std::uint64_t>(x)};
}

}  // namespace fimres::fdjr_type
