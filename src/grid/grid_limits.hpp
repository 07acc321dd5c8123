// How large a grid the program can number.
//
// Cells, faces, points and unknowns are numbered with int, and PETSc's
// PetscInt is 32 bits wide here: every count derived from the grid must stay
// at or below 2147483647. Two counts of the grid itself come closest:
// - the padded grid, one ghost layer on every side, numbers all of its
//   (nx + 2)(ny + 2)(nz + 2) cells (every per-cell array is indexed by that
//   number; a corner-point mesh's (nx + 1)(ny + 1)(nz + 1) points are fewer);
// - the VTK cell list holds nine numbers per block (a hexahedron's point
//   count and its eight points), more than any other per-block count of the
//   grid (six faces, eight ZCORN depths).
// The unknowns of the linear systems (the blocks' unknowns, one per well,
// and the Jacobian's entries) depend on the models too; the set-up checks
// them once the models are sized.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace fimres::grid_limits {

inline constexpr std::int64_t largest_count = std::numeric_limits<int>::max();
inline constexpr std::int64_t largest_padded_cells = largest_count;
inline constexpr std::int64_t largest_blocks = largest_count / 9;  // 238609294

// Why a grid of nx x ny x nz blocks (each at least 1) cannot be numbered,
// for a fault line that names the sizes first: "gives 8000000000 blocks: a
// grid holds at most 238609294 blocks and 2147483647 cells with its ghost
// layer, (nx + 2)(ny + 2)(nz + 2)"; nothing when it can. Computed in 64 bits,
// so any three sizes of an int give the exact product.
std::optional<std::string> size_fault(std::int64_t nx, std::int64_t ny, std::int64_t nz);

}  // namespace fimres::grid_limits
