#include "grid/grid_limits.hpp"

namespace fimres::grid_limits {

std::optional<std::string> size_fault(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
  // Sizes of an int: nx * ny stays inside 64 bits, and so does the whole
  // product unless it is far beyond every bound.
  const std::int64_t row = nx * ny;
  const bool beyond_64_bits = nz > 0 && row > std::numeric_limits<std::int64_t>::max() / nz;
  if (beyond_64_bits || row * nz > largest_blocks) {
    const std::string blocks =
        beyond_64_bits ? "more than " + std::to_string(std::numeric_limits<std::int64_t>::max())
                       : std::to_string(row * nz);
    return "gives " + blocks + " blocks: a grid holds at most " + std::to_string(largest_blocks) +
           " blocks (its VTK cell list, nine numbers per block, is counted in an int of at "
           "most " +
           std::to_string(largest_count) + ")";
  }
  // Within the bound on blocks, the padded count stays far inside 64 bits.
  const std::int64_t padded = (nx + 2) * (ny + 2) * (nz + 2);
  if (padded > largest_padded_cells) {
    return "gives " + std::to_string(padded) +
           " cells with the ghost layer, (nx + 2)(ny + 2)(nz + 2): a grid holds at most " +
           std::to_string(largest_padded_cells) + " (cells are numbered with an int)";
  }
  return std::nullopt;
}

}  // namespace fimres::grid_limits
