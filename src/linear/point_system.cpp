// The point (AIJ) format of petscsolver: for systems of one unknown per
// block, for systems without a grid, and for the options that keep the point
// matrix (solver_common.hpp, block_format_wanted). Rank 0 holds the entry
// list; the matrix pattern is made from it.
#include <petscksp.h>
#include <petscmat.h>
#include <petscvec.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "linear/comm.hpp"
#include "linear/petsc_check.hpp"
#include "linear/solver_common.hpp"

namespace fimres::solver {

namespace {

// ---- The persistent system --------------------------------------------------
//
// A Newton system keeps its matrix, its vectors, its Krylov solver and its
// preconditioner from one call to the next; they are rebuilt only when the
// order, the number of entries, the entry list (a zero the assembly dropped
// this time) or the options database changes. So the preconditioner's
// symbolic set-up (the ILU pattern) is done once, and each iteration only
// sends new values.
//
// Inside, the system is renumbered and scaled; the caller never sees either:
// - Numbering: each process owns whole vertical columns of blocks (blocks are
//   numbered i fastest, k slowest, so a plain split of the rows gives every
//   process a horizontal slab and cuts the vertical couplings, the strongest
//   in a layered reservoir). Within a process the blocks follow column by
//   column, top to bottom, each block's unknowns together; then the well
//   unknowns whose first perforated block the process owns, so no
//   preconditioner separates a well from its blocks.
// - Scaling: A' = R·A·C, b' = R·b, dk = C·y. C scales every column of one kind
//   (the e-th unknown of every block; each well unknown) by the inverse of the
//   largest entry of that kind: one factor per kind keeps the pressure columns
//   of all blocks alike, which the pressure stage's multigrid needs (a
//   block-by-block column scaling would change the strength of its
//   couplings). R then divides every row by its largest scaled entry. The
//   rows of the flow equations differ in size by many orders of magnitude
//   (mole balances, the volume balance, well rows); after R every row counts
//   alike in the residual norm the Krylov method converges on, so "converged"
//   means that pressure and well rows are solved too. This equilibration is
//   computed from the matrix itself, so it needs no reference values and suits
//   every system (sequential systems included).
// - Pressure stage: for the two-stage preconditioner, every block's rows are
//   combined with the quasi-IMPES weights w_b (D_bᵀ·w_b = e_1, D_b the block's
//   diagonal block): the combined row has no derivative with respect to the
//   block's own non-pressure unknowns, and the pressure columns of all such
//   rows form the pressure system (plus the well rows and well unknowns).
struct System {
  bool built = false;
  int n = 0;
  int nnz = 0;
  int neq = 1;
  std::string options;  // the options database the objects were set up with

  // The pattern, old numbering (0-based), row by row with columns ascending:
  // every coupling of two blocks (or of a block and a well unknown) that the
  // entries name, filled to a whole neq × neq (neq × 1, 1 × neq) block with
  // explicit zeros. So point ILU(0) keeps each block's couplings whole (as a
  // block ILU(0) would), and an entry that is zero in one iteration and not
  // in the next does not change the pattern.
  std::vector<int> pattern_row, pattern_col;
  std::vector<std::size_t> row_start;   // (n + 1) first pattern position of each row
  std::vector<std::size_t> row_cursor;  // (n) work space of place_entries
  std::vector<PetscInt> position;       // old unknown (0-based) -> new number
  std::vector<int> kind;                // old unknown -> column scaling kind
  std::vector<PetscInt> pressure_of;    // old unknown -> pressure-system number, −1 for none
  std::vector<PetscInt> pressure_row;   // old row -> pressure-system row
  std::vector<int> pressure_entries;    // pattern positions in pressure columns
  std::vector<int> diagonal_entries;    // pattern positions in their block's diagonal block
  std::vector<int> diagonal_at;  // (diagonal_entries) place of each in its block's neq × neq array
  // The values of the pattern positions: the entries' sums after
  // place_entries, scaled after scale_system. Between two calls they are all
  // 0 when `values_clear` (scale_system clears them behind itself when
  // nothing reads them later).
  std::vector<PetscScalar> values;
  bool values_clear = false;
  std::vector<PetscScalar> pressure_values, rhs, weights;
  std::vector<double> kind_scale, row_scale;
  std::vector<int> pattern_kind;        // column scaling kind of each pattern position
  std::vector<std::size_t> blocks_end;  // (n) first position of each row in a well column
  std::vector<double> kind_largest;     // work space of scale_system
  // One process: where each pattern position lies in the matrix's own value
  // array (its rows and columns in the new numbering, as PETSc keeps them),
  // so the scaled values are written there directly; empty when the values
  // go through MatSetValuesCOO (several processes, another matrix type, and
  // the first values after the matrix is made).
  std::vector<PetscInt> direct_at;
  bool filled = false;  // the matrices have had their first values

  Mat a = nullptr;
  Vec x = nullptr;
  Vec b = nullptr;
  Vec xs = nullptr;
  VecScatter gather = nullptr;
  KSP ksp = nullptr;
  PressureStage pressure;
};

// One persistent system per system number (the driver alternates between the
// main system and the sequential ones).
std::map<int, System>& systems() {
  static std::map<int, System> table;
  return table;
}

void destroy(System& s) {
  if (!s.built) return;
  petsc_check(KSPDestroy(&s.ksp), "KSPDestroy");
  petsc_check(VecScatterDestroy(&s.gather), "VecScatterDestroy");
  for (Vec* v : {&s.x, &s.b, &s.xs}) petsc_check(VecDestroy(v), "VecDestroy");
  petsc_check(MatDestroy(&s.a), "MatDestroy");
  solver::destroy(s.pressure);
  s = System{};
}

// Rank 0: numbers the unknowns as described above and fills `counts` with
// (blocks, well unknowns) of every process.
void number_unknowns(System& s, const Shape& shape, const Array<int, 1>& rowind,
                     const Array<int, 1>& colind, int processes, std::vector<int>& counts) {
  const int n = s.n;
  const int neq = shape.neq;
  const int nb = shape.nb;
  const long long block_rows = static_cast<long long>(nb) * neq;
  const int nwells = n - static_cast<int>(block_rows);
  const Columns columns = columns_of(shape, processes);

  // A well unknown goes with the first block its row names.
  std::vector<int> well_owner(static_cast<std::size_t>(nwells), -1);
  for (int k = 1; k <= s.nnz; ++k) {
    const long long r = rowind(k) - 1;
    const long long c = colind(k) - 1;
    if (r >= block_rows && c < block_rows && well_owner[r - block_rows] < 0) {
      well_owner[r - block_rows] = columns.owner[c / neq];
    }
  }

  s.position.assign(static_cast<std::size_t>(n), 0);
  s.pressure_of.assign(static_cast<std::size_t>(n), -1);
  s.pressure_row.assign(static_cast<std::size_t>(n), 0);
  s.kind.assign(static_cast<std::size_t>(n), 0);
  s.pattern_kind.clear();
  counts.assign(static_cast<std::size_t>(2 * processes), 0);
  PetscInt next = 0;
  PetscInt next_pressure = 0;
  std::size_t column = 0;
  for (int p = 0; p < processes; ++p) {
    for (; column + 1 < columns.column_start.size() && columns.column_owner[column] == p; ++column) {
      for (int m = columns.column_start[column]; m < columns.column_start[column + 1]; ++m) {
        const int b = columns.order[m];
        for (int e = 0; e < neq; ++e) {
          const std::size_t u = static_cast<std::size_t>(b) * neq + e;
          s.position[u] = next++;
          s.pressure_row[u] = next_pressure;
          s.kind[u] = e;
        }
        s.pressure_of[static_cast<std::size_t>(b) * neq] = next_pressure++;
        ++counts[2 * p];
      }
    }
    for (int j = 0; j < nwells; ++j) {
      if (std::max(well_owner[j], 0) != p) continue;
      const std::size_t u = static_cast<std::size_t>(block_rows + j);
      s.position[u] = next++;
      s.pressure_row[u] = next_pressure;
      s.pressure_of[u] = next_pressure++;
      s.kind[u] = neq + j;
      ++counts[2 * p + 1];
    }
  }
  s.kind_scale.assign(static_cast<std::size_t>(neq + nwells), 1.0);
  s.row_scale.assign(static_cast<std::size_t>(n), 1.0);

  s.pressure_entries.clear();
  s.diagonal_entries.clear();
  s.diagonal_at.clear();
  for (std::size_t m = 0; m < s.pattern_row.size(); ++m) {
    const long long r = s.pattern_row[m];
    const long long c = s.pattern_col[m];
    if (s.pressure_of[c] >= 0) s.pressure_entries.push_back(static_cast<int>(m));
    if (r < block_rows && c < block_rows && r / neq == c / neq) {
      s.diagonal_entries.push_back(static_cast<int>(m));
      s.diagonal_at.push_back(static_cast<int>(r % neq + (c % neq) * neq));
    }
  }
}

// Rank 0: the block-filled pattern of the entries (and of `old`'s pattern
// when the system keeps its order), see System.
void make_pattern(System& s, const Shape& shape, const Array<int, 1>& rowind, const Array<int, 1>& colind,
                  const System* old) {
  const int n = s.n;
  const int neq = shape.neq;
  const long long block_rows = static_cast<long long>(shape.nb) * neq;
  auto unit = [&](long long u) { return u < block_rows ? u / neq : shape.nb + (u - block_rows); };
  auto first = [&](long long v) { return v < shape.nb ? v * neq : block_rows + (v - shape.nb); };
  auto size = [&](long long v) { return v < shape.nb ? neq : 1; };
  std::vector<std::pair<long long, long long>> pairs;
  pairs.reserve(static_cast<std::size_t>(s.nnz) / std::max(1, neq) + 16);
  for (int k = 1; k <= s.nnz; ++k) pairs.emplace_back(unit(rowind(k) - 1), unit(colind(k) - 1));
  if (old != nullptr) {
    for (std::size_t m = 0; m < old->pattern_row.size(); ++m) {
      pairs.emplace_back(unit(old->pattern_row[m]), unit(old->pattern_col[m]));
    }
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  s.pattern_row.clear();
  s.pattern_col.clear();
  for (std::size_t a = 0; a < pairs.size();) {
    std::size_t z = a;
    while (z < pairs.size() && pairs[z].first == pairs[a].first) ++z;
    const long long u = pairs[a].first;
    for (long long r = first(u); r < first(u) + size(u); ++r) {
      for (std::size_t m = a; m < z; ++m) {
        const long long v = pairs[m].second;
        for (long long c = first(v); c < first(v) + size(v); ++c) {
          s.pattern_row.push_back(static_cast<int>(r));
          s.pattern_col.push_back(static_cast<int>(c));
        }
      }
    }
    a = z;
  }
  // Rows come in ascending order (units follow the unknowns' order).
  s.row_start.assign(static_cast<std::size_t>(n) + 1, 0);
  for (const int r : s.pattern_row) ++s.row_start[static_cast<std::size_t>(r) + 1];
  for (int r = 0; r < n; ++r) s.row_start[r + 1] += s.row_start[r];
}

[[noreturn]] void entry_outside(int k, int row, int column, int n) {
  stop_run(exit_run_failed, " petscsolver: entry " + std::to_string(k) + " at (" + std::to_string(row) + ", " +
                                std::to_string(column) + ") lies outside the system of order " +
                                std::to_string(n) + ".");
}

// Rank 0: an entry outside the system stops the run.
inline void check_entry(int k, int row, int column, int n) {
  if (row < 1 || row > n || column < 1 || column > n) entry_outside(k, row, column, n);
}

// Rank 0: pattern position of row r and column c (0-based), −1 for none.
// The search goes on from `at` (a position of row r) when it lies before c.
int find_slot(const System& s, int r, int c, std::size_t at) {
  const int* cols = s.pattern_col.data();
  const std::size_t end = s.row_start[static_cast<std::size_t>(r) + 1];
  while (at < end && cols[at] < c) ++at;
  if (at == end || cols[at] != c) {
    const std::size_t begin = s.row_start[static_cast<std::size_t>(r)];
    at = static_cast<std::size_t>(std::lower_bound(cols + begin, cols + end, c) - cols);
    if (at == end || cols[at] != c) return -1;
  }
  return static_cast<int>(at);
}

// Rank 0: finds each entry's pattern position and adds its value there
// (s.values must be all 0 before); false when an entry lies outside the
// pattern. An entry outside the system stops the run. The assembly gives
// the entries of each row in ascending columns (block by block, then the
// well columns), so the search in a row goes on from where the row's last
// entry was found (the same position again for two terms of one entry); an
// entry out of that order is found by bisection. The entry list changes
// from one Newton iteration to the next (the zeros the assembly drops), so
// it is placed anew every time; placing it is one pass over the entries.
bool place_entries(System& s, const Array<int, 1>& rowind, const Array<int, 1>& colind,
                   const Array<double, 1>& acoo, int nnz) {
  const int* rows = rowind.data();
  const int* cols = colind.data();
  const double* entries = acoo.data();
  double* values = s.values.data();
  s.row_cursor.assign(s.row_start.begin(), s.row_start.end() - 1);
  std::size_t* cursor = s.row_cursor.data();
  for (int k = 0; k < nnz; ++k) {
    check_entry(k + 1, rows[k], cols[k], s.n);
    const int r = rows[k] - 1;
    const int m = find_slot(s, r, cols[k] - 1, cursor[r]);
    if (m < 0) return false;
    cursor[r] = static_cast<std::size_t>(m);
    values[m] += entries[k];
  }
  return true;
}

// Rank 0: where the well columns of each row begin (s.blocks_end). The
// pattern fills every coupling to whole blocks, so a row holds whole blocks
// of neq positions, kinds 0 .. neq−1 in turn, before its well columns.
void find_row_blocks(System& s, long long block_rows) {
  const int n = s.n;
  s.blocks_end.resize(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) {
    const std::size_t begin = s.row_start[static_cast<std::size_t>(r)];
    const std::size_t end = s.row_start[static_cast<std::size_t>(r) + 1];
    std::size_t m = begin;
    for (; m < end && s.pattern_col[m] < block_rows; ++m) {
      if (s.pattern_kind[m] != static_cast<int>((m - begin) % static_cast<std::size_t>(s.neq))) {
        stop_run(exit_run_failed, " petscsolver: row " + std::to_string(r + 1) +
                                      " of the pattern does not hold whole blocks.");
      }
    }
    s.blocks_end[static_cast<std::size_t>(r)] = m;
  }
}

// Rank 0: scaled values, right-hand side, weights and pressure-system values
// from the entries' sums in s.values. One pass over the pattern finds the
// largest value of each column kind; a second goes block by block: it
// scales the block's rows (each row measured and scaled while it is in the
// cache), takes the block's diagonal block, its weights and the pressure
// values of its rows. With `direct` (the matrix's own value array, see
// System::direct_at) the scaled values go there and s.values is cleared
// behind them for the next call. Returns the first row (1-based) with no
// non-zero entry, 0 when there is none.
int scale_system(System& s, const Array<double, 1>& rk, PetscScalar* direct) {
  const int n = s.n;
  const int neq = s.neq;
  const std::size_t size = s.pattern_row.size();
  const long long block_rows = static_cast<long long>(n) - static_cast<long long>(s.kind_scale.size()) + neq;
  if (s.pattern_kind.size() != size || s.blocks_end.size() != static_cast<std::size_t>(n)) {
    s.pattern_kind.resize(size);
    for (std::size_t m = 0; m < size; ++m) s.pattern_kind[m] = s.kind[s.pattern_col[m]];
    find_row_blocks(s, block_rows);
  }
  const int* kind = s.pattern_kind.data();
  const std::size_t* row_start = s.row_start.data();
  const std::size_t* blocks_end = s.blocks_end.data();
  double* values = s.values.data();
  const std::size_t step = static_cast<std::size_t>(neq);

  std::vector<double>& kind_largest = s.kind_largest;
  kind_largest.assign(s.kind_scale.size(), 0.0);
  double* largest_of = kind_largest.data();
  for (int r = 0; r < n; ++r) {
    const std::size_t well_begin = blocks_end[r];
    for (std::size_t m = row_start[r]; m < well_begin; m += step) {
      for (int e = 0; e < neq; ++e) largest_of[e] = std::max(largest_of[e], std::fabs(values[m + e]));
    }
    for (std::size_t m = well_begin; m < row_start[r + 1]; ++m) {
      largest_of[kind[m]] = std::max(largest_of[kind[m]], std::fabs(values[m]));
    }
  }
  for (std::size_t t = 0; t < kind_largest.size(); ++t) {
    const double v = kind_largest[t];
    s.kind_scale[t] = (std::isfinite(v) && v > 0.0) ? 1.0 / v : 1.0;
  }
  const double* kind_scale = s.kind_scale.data();

  s.rhs.resize(static_cast<std::size_t>(n));
  s.weights.resize(static_cast<std::size_t>(n));
  s.pressure_values.resize(s.pressure_entries.size());
  const int* diagonal = s.diagonal_entries.data();
  const std::size_t diagonals = s.diagonal_entries.size();
  const int* pressure = s.pressure_entries.data();
  const std::size_t pressures = s.pressure_entries.size();
  const PetscInt* direct_at = s.direct_at.data();
  std::size_t next_diagonal = 0;
  std::size_t next_pressure = 0;
  const int nb = static_cast<int>(block_rows / neq);
  const std::size_t square = static_cast<std::size_t>(neq) * neq;
  // The block part of a row repeats the kinds 0 .. neq−1: `repeated` holds
  // their scales and `factor` the row's scale times them, as long as the
  // longest row.
  std::size_t longest = 0;
  for (int r = 0; r < n; ++r) longest = std::max(longest, row_start[r + 1] - row_start[r]);
  std::vector<double> work(2 * square + step + 2 * longest);
  double* block = work.data();  // the block's diagonal block, column-major
  double* repeated = block + 2 * square + step;
  double* factor = repeated + longest;
  for (std::size_t i = 0; i < longest; ++i) repeated[i] = kind_scale[i % step];
  int empty_row = 0;
  // Rows first to last; block b's rows are b·neq .. b·neq + neq − 1, the well
  // rows (weight 1) follow the blocks.
  for (int first = 0; first < n;) {
    const int last = first < nb * neq ? first + neq : first + 1;
    for (int r = first; r < last; ++r) {
      const std::size_t begin = row_start[r];
      const std::size_t well_begin = blocks_end[r];
      const std::size_t end = row_start[r + 1];
      // The largest scaled value, in four partial maxima (the values are not
      // negative, and a value that is not a number is passed over by every
      // one of them, so the order does not matter).
      const double* v = values + begin;
      const std::size_t blocks = well_begin - begin;
      double largest[4] = {0.0, 0.0, 0.0, 0.0};
      std::size_t i = 0;
      for (; i + 4 <= blocks; i += 4) {
        for (int lane = 0; lane < 4; ++lane) {
          largest[lane] = std::max(largest[lane], std::fabs(v[i + lane]) * repeated[i + lane]);
        }
      }
      for (; i < blocks; ++i) largest[0] = std::max(largest[0], std::fabs(v[i]) * repeated[i]);
      for (std::size_t m = well_begin; m < end; ++m) {
        largest[0] = std::max(largest[0], std::fabs(values[m]) * kind_scale[kind[m]]);
      }
      const double row_largest = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
      if (row_largest == 0.0 && empty_row == 0) empty_row = r + 1;
      const double row_scale = (std::isfinite(row_largest) && row_largest > 0.0) ? 1.0 / row_largest : 1.0;
      s.row_scale[static_cast<std::size_t>(r)] = row_scale;
      for (std::size_t j = 0; j < blocks; ++j) factor[j] = row_scale * repeated[j];
      double* scaled = values + begin;
      for (std::size_t j = 0; j < blocks; ++j) scaled[j] *= factor[j];
      for (std::size_t m = well_begin; m < end; ++m) values[m] *= row_scale * kind_scale[kind[m]];
      s.rhs[r] = -rk(r + 1) * row_scale;
    }
    const std::size_t end = row_start[last];
    // Weights: quasi-IMPES for the rows of a block, 1 for a well row.
    if (first < nb * neq) {
      std::fill_n(block, square, 0.0);
      for (; next_diagonal < diagonals && static_cast<std::size_t>(diagonal[next_diagonal]) < end;
           ++next_diagonal) {
        block[s.diagonal_at[next_diagonal]] += values[diagonal[next_diagonal]];
      }
      quasi_impes_weights(neq, block, &s.weights[static_cast<std::size_t>(first)], block + square,
                          block + 2 * square);
    } else {
      s.weights[first] = 1.0;
    }
    for (int r = first; r < last; ++r) {
      const double weight = s.weights[r];
      const std::size_t row_end = row_start[r + 1];
      for (; next_pressure < pressures && static_cast<std::size_t>(pressure[next_pressure]) < row_end;
           ++next_pressure) {
        s.pressure_values[next_pressure] = weight * values[pressure[next_pressure]];
      }
    }
    if (direct != nullptr) {
      // As MatSetValuesCOO stores a value (INSERT_VALUES adds it to 0).
      for (std::size_t m = row_start[first]; m < end; ++m) direct[direct_at[m]] = 0.0 + values[m];
      std::fill(values + row_start[first], values + end, 0.0);
    }
    first = last;
  }
  s.values_clear = direct != nullptr;
  return empty_row;
}

// Every process: creates the objects for the numbering rank 0 has made.
// Returns the processor time of the preallocation.
double build(System& s, const std::vector<int>& counts) {
  const int rank = comm::rank();
  PressureStage& stage = s.pressure;
  stage.neq = s.neq;
  stage.stride = 1;
  stage.local_blocks = counts[2 * rank];
  stage.local_wells = counts[2 * rank + 1];
  const PetscInt local_rows = stage.local_blocks * s.neq + stage.local_wells;
  const PetscInt local_pressure = stage.local_blocks + stage.local_wells;
  PetscInt pressure_order = 0;
  for (std::size_t p = 0; p < counts.size(); p += 2) pressure_order += counts[p] + counts[p + 1];

  // The entry lists in the new numbering; all entries come from rank 0 and
  // reach their owners through the matrix's own communication.
  std::vector<PetscInt> ci;
  std::vector<PetscInt> cj;
  std::vector<PetscInt> pi;
  std::vector<PetscInt> pj;
  if (rank == 0) {
    ci.resize(s.pattern_row.size());
    cj.resize(s.pattern_row.size());
    for (std::size_t m = 0; m < s.pattern_row.size(); ++m) {
      ci[m] = s.position[s.pattern_row[m]];
      cj[m] = s.position[s.pattern_col[m]];
    }
    for (const int m : s.pressure_entries) {
      pi.push_back(s.pressure_row[s.pattern_row[m]]);
      pj.push_back(s.pressure_of[s.pattern_col[m]]);
    }
  }
  const double t1 = processor_seconds();
  petsc_check(MatCreate(PETSC_COMM_WORLD, &s.a), "MatCreate");
  petsc_check(MatSetSizes(s.a, local_rows, local_rows, s.n, s.n), "MatSetSizes");
  petsc_check(MatSetType(s.a, MATAIJ), "MatSetType");
  petsc_check(MatSetFromOptions(s.a), "MatSetFromOptions");
  petsc_check(MatSetPreallocationCOO(s.a, static_cast<PetscCount>(ci.size()), ci.data(), cj.data()),
              "MatSetPreallocationCOO");
  petsc_check(MatCreate(PETSC_COMM_WORLD, &stage.ap), "MatCreate");
  petsc_check(MatSetSizes(stage.ap, local_pressure, local_pressure, pressure_order, pressure_order),
              "MatSetSizes");
  petsc_check(MatSetType(stage.ap, MATAIJ), "MatSetType");
  petsc_check(MatSetPreallocationCOO(stage.ap, static_cast<PetscCount>(pi.size()), pi.data(), pj.data()),
              "MatSetPreallocationCOO");
  const double t2 = processor_seconds();

  petsc_check(MatCreateVecs(s.a, &s.x, &s.b), "MatCreateVecs");
  petsc_check(VecDuplicate(s.x, &stage.w), "VecDuplicate");
  petsc_check(MatCreateVecs(stage.ap, &stage.yp, &stage.rp), "MatCreateVecs");
  petsc_check(VecScatterCreateToZero(s.x, &s.gather, &s.xs), "VecScatterCreateToZero");

  petsc_check(KSPCreate(PETSC_COMM_WORLD, &s.ksp), "KSPCreate");
  petsc_check(KSPSetOperators(s.ksp, s.a, s.a), "KSPSetOperators");
  petsc_check(KSPSetFromOptions(s.ksp), "KSPSetFromOptions");
  install_pressure_stage(s.ksp, stage);
  s.built = true;
  return t2 - t1;
}

// Rank 0 of a one-process run: where each pattern position lies in the value
// array of s.a (rows and columns in the new numbering, as the matrix keeps
// them); empty when the matrix is not a sequential AIJ matrix or its rows do
// not hold exactly the pattern's positions.
std::vector<PetscInt> direct_places(const System& s) {
  std::vector<PetscInt> at;
  if (comm::size() != 1) return at;
  PetscBool sequential = PETSC_FALSE;
  petsc_check(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(s.a), MATSEQAIJ, &sequential),
              "PetscObjectTypeCompare");
  if (sequential != PETSC_TRUE) return at;
  PetscInt rows = 0;
  const PetscInt* ia = nullptr;
  const PetscInt* ja = nullptr;
  PetscBool done = PETSC_FALSE;
  petsc_check(MatGetRowIJ(s.a, 0, PETSC_FALSE, PETSC_FALSE, &rows, &ia, &ja, &done), "MatGetRowIJ");
  const std::size_t size = s.pattern_row.size();
  if (done == PETSC_TRUE && rows == s.n && static_cast<std::size_t>(ia[rows]) == size) {
    at.resize(size);
    for (std::size_t m = 0; m < size; ++m) {
      const PetscInt r = s.position[s.pattern_row[m]];
      const PetscInt c = s.position[s.pattern_col[m]];
      const PetscInt* found = std::lower_bound(ja + ia[r], ja + ia[r + 1], c);
      if (found == ja + ia[r + 1] || *found != c) {
        at.clear();
        break;
      }
      at[m] = static_cast<PetscInt>(found - ja);
    }
  }
  if (done == PETSC_TRUE) {
    petsc_check(MatRestoreRowIJ(s.a, 0, PETSC_FALSE, PETSC_FALSE, &rows, &ia, &ja, &done), "MatRestoreRowIJ");
  }
  return at;
}

}  // namespace

void release_point_system(int key) {
  const auto found = systems().find(key);
  if (found == systems().end()) return;
  destroy(found->second);
  systems().erase(found);
}

void release_point_systems() {
  for (auto& [number, system] : systems()) destroy(system);
  systems().clear();
}

LinearSolveOutcome solve_point(int key, const Shape* shape_in, int& n, int& nnz, const Array<int, 1>& rowind,
                               const Array<int, 1>& colind, const Array<double, 1>& acoo,
                               const Array<double, 1>& rk, Array<double, 1>& dk, double& prealloc_seconds) {
  const bool root = comm::rank() == 0;
  LinearSolveOutcome outcome;
  if (root) {
    check_extent("rowind", rowind.size(), nnz);
    check_extent("colind", colind.size(), nnz);
    check_extent("acoo", acoo.size(), nnz);
    check_extent("rk", rk.size(), n);
    check_extent("dk", dk.size(), n);
  }

  System& s = systems()[key];
  const std::string options = options_now();
  // Rank 0 decides: the entries fit the kept pattern (same objects, new
  // values), or a rebuild. Placing the entries adds their values up in
  // s.values; an entry outside the system stops the run.
  bool rebuild = false;
  if (root) {
    const bool kept = s.built && s.n == n && s.options == options;
    if (kept) {
      if (!s.values_clear) std::fill(s.values.begin(), s.values.end(), 0.0);
      s.values_clear = false;
      rebuild = !place_entries(s, rowind, colind, acoo, nnz);
    } else {
      rebuild = true;
    }
    if (rebuild) {
      for (int k = 1; k <= nnz; ++k) check_entry(k, rowind(k), colind(k), n);
    } else {
      s.nnz = nnz;
    }
  }
  comm::broadcast(rebuild);
  if (rebuild) {
    // The pattern grows by the old one while the order stays, so an entry
    // list that changes back and forth does not rebuild again and again.
    System old;
    if (root && s.built && s.n == n) {
      old.pattern_row = std::move(s.pattern_row);
      old.pattern_col = std::move(s.pattern_col);
    }
    destroy(s);
    s.pattern_row.clear();
    s.pattern_col.clear();
    s.n = n;
    s.nnz = nnz;
    s.options = options;
    std::vector<int> counts;
    if (root) {
      const Shape shape = shape_in != nullptr ? *shape_in : plain_shape(n);
      s.neq = shape.neq;
      make_pattern(s, shape, rowind, colind, old.pattern_row.empty() ? nullptr : &old);
      s.values.assign(s.pattern_row.size(), 0.0);
      if (!place_entries(s, rowind, colind, acoo, nnz)) {
        stop_run(exit_run_failed, " petscsolver: an entry lies outside the pattern made from the entries.");
      }
      number_unknowns(s, shape, rowind, colind, comm::size(), counts);
    }
    comm::broadcast(s.neq);
    broadcast_ints(counts);
    prealloc_seconds = build(s, counts);
    if (root) s.direct_at = direct_places(s);
  }
  // One process with the matrix's array at hand: the values go there and
  // the vectors' arrays directly; otherwise through the COO and vector
  // insertion calls, which carry rank 0's values to their owners.
  const bool direct = root && s.filled && !s.direct_at.empty();
  PetscScalar* matrix_values = nullptr;
  if (direct) petsc_check(MatSeqAIJGetArrayWrite(s.a, &matrix_values), "MatSeqAIJGetArrayWrite");
  int empty_row = root ? scale_system(s, rk, matrix_values) : 0;
  comm::broadcast(empty_row);
  PetscScalar none = 0.0;
  if (direct) {
    petsc_check(MatSeqAIJRestoreArrayWrite(s.a, &matrix_values), "MatSeqAIJRestoreArrayWrite");
  } else {
    petsc_check(MatSetValuesCOO(s.a, root ? s.values.data() : &none, INSERT_VALUES), "MatSetValuesCOO");
  }
  petsc_check(MatSetValuesCOO(s.pressure.ap, root && !s.pressure_values.empty() ? s.pressure_values.data() : &none,
                              INSERT_VALUES),
              "MatSetValuesCOO");
  s.filled = true;
  if (direct) {
    for (const auto& [v, source] : {std::pair{s.b, &s.rhs}, std::pair{s.pressure.w, &s.weights}}) {
      PetscScalar* target = nullptr;
      petsc_check(VecGetArrayWrite(v, &target), "VecGetArrayWrite");
      for (int i = 0; i < n; ++i) target[s.position[i]] = (*source)[i];
      petsc_check(VecRestoreArrayWrite(v, &target), "VecRestoreArrayWrite");
    }
  } else {
    petsc_check(VecSet(s.b, 0.0), "VecSet");
    petsc_check(VecSet(s.pressure.w, 0.0), "VecSet");
    if (root) {
      petsc_check(VecSetValues(s.b, n, s.position.data(), s.rhs.data(), INSERT_VALUES), "VecSetValues");
      petsc_check(VecSetValues(s.pressure.w, n, s.position.data(), s.weights.data(), INSERT_VALUES), "VecSetValues");
    }
    for (Vec v : {s.b, s.pressure.w}) {
      petsc_check(VecAssemblyBegin(v), "VecAssemblyBegin");
      petsc_check(VecAssemblyEnd(v), "VecAssemblyEnd");
    }
  }
  petsc_check(VecSet(s.x, 0.0), "VecSet");

  // The solve's outcome goes back to the caller, who must not take a diverged
  // solve's vector as a step.
  if (empty_row == 0 && !krylov_rtol_given()) set_relative_tolerance(s.ksp, fixed_rtol);
  outcome = empty_row == 0 ? solve_checked(s.ksp, s.a, s.b, s.x) : singular(empty_row);

  // Gather the step on rank 0, undo the numbering and the column scaling.
  petsc_check(VecScatterBegin(s.gather, s.x, s.xs, INSERT_VALUES, SCATTER_FORWARD), "VecScatterBegin");
  petsc_check(VecScatterEnd(s.gather, s.x, s.xs, INSERT_VALUES, SCATTER_FORWARD), "VecScatterEnd");
  if (root) {
    const PetscScalar* step = nullptr;
    petsc_check(VecGetArrayRead(s.xs, &step), "VecGetArrayRead");
    dk.fill(0.0);
    for (int i = 0; i < n; ++i) dk(i + 1) = step[s.position[i]] * s.kind_scale[s.kind[i]];
    petsc_check(VecRestoreArrayRead(s.xs, &step), "VecRestoreArrayRead");
  }
  return outcome;
}

}  // namespace fimres::solver
