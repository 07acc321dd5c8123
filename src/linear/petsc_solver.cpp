#include "linear/petsc_solver.hpp"

#include <petscksp.h>
#include <petscmat.h>
#include <petscvec.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "linear/comm.hpp"
#include "linear/petsc_check.hpp"

namespace fimres {

namespace {

double processor_seconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Largest value over the processes, known on rank 0.
double max_at_rank0(double value) {
  double largest = value;
  const int status = MPI_Reduce(&value, &largest, 1, MPI_DOUBLE, MPI_MAX, 0, PETSC_COMM_WORLD);
  if (status != MPI_SUCCESS) {
    stop_run(exit_run_failed, " MPI call MPI_Reduce failed with code " + std::to_string(status));
  }
  return largest;
}

bool option_flag(const char* name) {
  PetscBool value = PETSC_FALSE;
  PetscBool set = PETSC_FALSE;
  petsc_check(PetscOptionsGetBool(nullptr, nullptr, name, &value, &set), "PetscOptionsGetBool");
  return set == PETSC_TRUE && value == PETSC_TRUE;
}

void option_real(const char* name, PetscReal& value) {
  petsc_check(PetscOptionsGetReal(nullptr, nullptr, name, &value, nullptr), "PetscOptionsGetReal");
}

void option_int(const char* name, PetscInt& value) {
  petsc_check(PetscOptionsGetInt(nullptr, nullptr, name, &value, nullptr), "PetscOptionsGetInt");
}

// Rank 0's arrays must hold what they are said to hold.
void check_extent(const char* what, std::size_t have, int need) {
  if (static_cast<long long>(have) < need) {
    stop_run(exit_run_failed, " petscsolver: " + std::string(what) + " holds " +
                                  std::to_string(have) + " values, " + std::to_string(need) +
                                  " are needed.");
  }
}

}  // namespace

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
  PetscInt local_blocks = 0;  // this process's blocks and well unknowns
  PetscInt local_wells = 0;
  std::string options;  // the options database the objects were set up with

  // The pattern, old numbering (0-based), row by row with columns ascending:
  // every coupling of two blocks (or of a block and a well unknown) that the
  // entries name, filled to a whole neq × neq (neq × 1, 1 × neq) block with
  // explicit zeros. So point ILU(0) keeps each block's couplings whole (as a
  // block ILU(0) would), and an entry that is zero in one iteration and not
  // in the next does not change the pattern.
  std::vector<int> pattern_row, pattern_col;
  std::vector<std::size_t> row_start;  // (n + 1) first pattern position of each row
  std::vector<std::size_t> row_cursor;  // (n) work space of place_entries
  std::vector<PetscInt> position;      // old unknown (0-based) -> new number
  std::vector<int> kind;               // old unknown -> column scaling kind
  std::vector<PetscInt> pressure_of;   // old unknown -> pressure-system number, −1 for none
  std::vector<PetscInt> pressure_row;  // old row -> pressure-system row
  std::vector<int> pressure_entries;   // pattern positions in pressure columns
  std::vector<int> diagonal_entries;   // pattern positions in their block's diagonal block
  std::vector<int> diagonal_at;  // (diagonal_entries) place of each in its block's neq × neq array
  // The values of the pattern positions: the entries' sums after
  // place_entries, scaled after scale_system. Between two calls they are all
  // 0 when `values_clear` (scale_system clears them behind itself when
  // nothing reads them later).
  std::vector<PetscScalar> values;
  bool values_clear = false;
  std::vector<PetscScalar> pressure_values, rhs, weights;
  std::vector<double> kind_scale, row_scale;
  std::vector<int> pattern_kind;  // column scaling kind of each pattern position
  std::vector<std::size_t> blocks_end;  // (n) first position of each row in a well column
  std::vector<double> kind_largest;  // work space of scale_system
  // One process: where each pattern position lies in the matrix's own value
  // array (its rows and columns in the new numbering, as PETSc keeps them),
  // so the scaled values are written there directly; empty when the values
  // go through MatSetValuesCOO (several processes, another matrix type, and
  // the first values after the matrix is made).
  std::vector<PetscInt> direct_at;
  bool filled = false;  // the matrices have had their first values

  // Block format: with neq > 1 unknowns per block the Krylov solver and the
  // preconditioner work on `ab`, a block matrix (BAIJ, block size neq) whose
  // kernels (ILU factorisation and triangular solves, products) handle a
  // whole neq x neq block at a time. Every well unknown then takes a whole
  // block of the numbering (`stride` places; the places after its first hold
  // an identity row and column, with 0 in every vector), and the values reach
  // `ab` through `a` (the entry list's matrix), copied by `block_place`.
  bool block_format = false;
  PetscInt stride = 1;  // places per well unknown
  std::vector<PetscInt> block_place;  // a's local values (diagonal part, then off-diagonal) -> place in ab's
  std::size_t diagonal_values = 0;    // of them in the diagonal part

  Mat a = nullptr;
  Mat ab = nullptr;
  Mat ap = nullptr;
  Vec x = nullptr;
  Vec b = nullptr;
  Vec w = nullptr;
  Vec xs = nullptr;
  Vec rp = nullptr;
  Vec yp = nullptr;
  VecScatter gather = nullptr;
  KSP ksp = nullptr;
  KSP pressure_ksp = nullptr;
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
  petsc_check(KSPDestroy(&s.pressure_ksp), "KSPDestroy");
  petsc_check(VecScatterDestroy(&s.gather), "VecScatterDestroy");
  for (Vec* v : {&s.x, &s.b, &s.w, &s.xs, &s.rp, &s.yp}) petsc_check(VecDestroy(v), "VecDestroy");
  petsc_check(MatDestroy(&s.a), "MatDestroy");
  petsc_check(MatDestroy(&s.ab), "MatDestroy");
  petsc_check(MatDestroy(&s.ap), "MatDestroy");
  s = System{};
}

// What the numbering needs to know of a system (rank 0): unknowns per block,
// blocks, and the block below each block (−1 for none). Rows past nb·neq are
// well unknowns.
struct Shape {
  int neq = 1;
  int nb = 0;
  std::vector<int> below;
  std::vector<char> has_above;
};

Shape plain_shape(int n) {
  Shape shape;
  shape.nb = n;
  shape.below.assign(static_cast<std::size_t>(n), -1);
  shape.has_above.assign(static_cast<std::size_t>(n), 0);
  return shape;
}

Shape jacobian_shape(const fdjr_type::Jacobian& jac) {
  const auto& st = fdjr_type::state;
  if (jac.neq < 1 || st.nb < 1 || !st.nbface.allocated() ||
      static_cast<long long>(st.nb) * jac.neq > jac.n) {
    return plain_shape(jac.n);
  }
  Shape shape;
  shape.neq = jac.neq;
  shape.nb = st.nb;
  shape.below.assign(static_cast<std::size_t>(st.nb), -1);
  shape.has_above.assign(static_cast<std::size_t>(st.nb), 0);
  for (int b = 1; b <= st.nb; ++b) {
    const int down = st.nbface(6, b);
    if (down >= 1 && down <= st.nb && down != b) {
      shape.below[b - 1] = down - 1;
      shape.has_above[down - 1] = 1;
    }
  }
  return shape;
}

void broadcast_ints(std::vector<int>& values) {
  int count = static_cast<int>(values.size());
  comm::broadcast(count);
  values.resize(static_cast<std::size_t>(count));
  if (count == 0) return;
  const int status = MPI_Bcast(values.data(), count, MPI_INT, 0, PETSC_COMM_WORLD);
  if (status != MPI_SUCCESS) {
    stop_run(exit_run_failed, " MPI call MPI_Bcast failed with code " + std::to_string(status));
  }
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

  // Columns: chains of blocks from a block with none above, downwards.
  std::vector<int> order;  // blocks, column by column, top to bottom
  std::vector<int> column_start;
  order.reserve(static_cast<std::size_t>(nb));
  std::vector<char> placed(static_cast<std::size_t>(nb), 0);
  auto chain = [&](int top) {
    column_start.push_back(static_cast<int>(order.size()));
    for (int b = top; b >= 0 && !placed[b]; b = shape.below[b]) {
      placed[b] = 1;
      order.push_back(b);
    }
  };
  for (int b = 0; b < nb; ++b) {
    if (!shape.has_above[b] && !placed[b]) chain(b);
  }
  for (int b = 0; b < nb; ++b) {
    if (!placed[b]) chain(b);  // a closed loop: no top block
  }
  column_start.push_back(static_cast<int>(order.size()));

  std::vector<int> owner(static_cast<std::size_t>(nb), 0);
  std::vector<int> column_owner(column_start.size() - 1, 0);
  for (std::size_t c = 0; c + 1 < column_start.size(); ++c) {
    const long long middle = (column_start[c] + column_start[c + 1]) / 2;
    column_owner[c] = static_cast<int>(std::min<long long>(processes - 1, middle * processes / std::max(nb, 1)));
    for (int m = column_start[c]; m < column_start[c + 1]; ++m) owner[order[m]] = column_owner[c];
  }
  // A well unknown goes with the first block its row names.
  std::vector<int> well_owner(static_cast<std::size_t>(nwells), -1);
  for (int k = 1; k <= s.nnz; ++k) {
    const long long r = rowind(k) - 1;
    const long long c = colind(k) - 1;
    if (r >= block_rows && c < block_rows && well_owner[r - block_rows] < 0) {
      well_owner[r - block_rows] = owner[c / neq];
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
    for (; column + 1 < column_start.size() && column_owner[column] == p; ++column) {
      for (int m = column_start[column]; m < column_start[column + 1]; ++m) {
        const int b = order[m];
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
      s.position[u] = next;
      next += s.stride;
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

// Quasi-IMPES weights of one block: solves Dᵀ·w = e_1 (D is neq × neq,
// column-major d[i + j·neq] = D(i, j)) by elimination with partial pivoting.
// A singular or non-finite D gives the plain sum of the rows. `m` and `rhs`
// are work space of neq² and neq values.
void quasi_impes_weights(int neq, const double* d, double* w, double* m, double* rhs) {
  // Work on M = Dᵀ: M(i, j) = D(j, i).
  double largest = 0.0;
  for (int i = 0; i < neq; ++i) {
    for (int j = 0; j < neq; ++j) {
      m[i + j * neq] = d[j + i * neq];
      largest = std::max(largest, std::fabs(d[j + i * neq]));
    }
  }
  for (int i = 0; i < neq; ++i) rhs[i] = 0.0;
  rhs[0] = 1.0;
  bool usable = std::isfinite(largest) && largest > 0.0;
  for (int col = 0; usable && col < neq; ++col) {
    int pivot = col;
    for (int i = col + 1; i < neq; ++i) {
      if (std::fabs(m[i + col * neq]) > std::fabs(m[pivot + col * neq])) pivot = i;
    }
    if (!(std::fabs(m[pivot + col * neq]) > 1e-14 * largest)) {
      usable = false;
      break;
    }
    if (pivot != col) {
      for (int j = 0; j < neq; ++j) std::swap(m[col + j * neq], m[pivot + j * neq]);
      std::swap(rhs[col], rhs[pivot]);
    }
    for (int i = col + 1; i < neq; ++i) {
      const double f = m[i + col * neq] / m[col + col * neq];
      if (f == 0.0) continue;
      for (int j = col; j < neq; ++j) m[i + j * neq] -= f * m[col + j * neq];
      rhs[i] -= f * rhs[col];
    }
  }
  if (usable) {
    for (int i = neq - 1; i >= 0; --i) {
      double v = rhs[i];
      for (int j = i + 1; j < neq; ++j) v -= m[i + j * neq] * w[j];
      w[i] = v / m[i + i * neq];
      usable = usable && std::isfinite(w[i]);
    }
  }
  if (!usable) {
    for (int i = 0; i < neq; ++i) w[i] = 1.0;
  }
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
// behind them for the next call.
void scale_system(System& s, const Array<double, 1>& rk, PetscScalar* direct) {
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
}

// The pressure stage of the two-stage preconditioner (a PCSHELL): combine
// every block's residual rows with its weights, solve the pressure system
// (algebraic multigrid by default) and put the result into the pressure
// unknowns; every other unknown gets 0. The second stage (the next
// preconditioner of the composite, ILU(0) by default) then works on the
// residual this leaves.
PetscErrorCode apply_pressure_stage(PC pc, Vec r, Vec y) {
  PetscFunctionBeginUser;
  void* context = nullptr;
  PetscCall(PCShellGetContext(pc, &context));
  const System& s = *static_cast<const System*>(context);
  const PetscInt neq = s.neq;
  const PetscScalar* rr = nullptr;
  const PetscScalar* ww = nullptr;
  PetscScalar* pr = nullptr;
  PetscCall(VecGetArrayRead(r, &rr));
  PetscCall(VecGetArrayRead(s.w, &ww));
  PetscCall(VecGetArray(s.rp, &pr));
  for (PetscInt i = 0; i < s.local_blocks; ++i) {
    PetscScalar sum = 0.0;
    for (PetscInt e = 0; e < neq; ++e) sum += ww[i * neq + e] * rr[i * neq + e];
    pr[i] = sum;
  }
  for (PetscInt j = 0; j < s.local_wells; ++j) {
    const PetscInt at = s.local_blocks * neq + j * s.stride;
    pr[s.local_blocks + j] = ww[at] * rr[at];
  }
  PetscCall(VecRestoreArray(s.rp, &pr));
  PetscCall(VecRestoreArrayRead(s.w, &ww));
  PetscCall(VecRestoreArrayRead(r, &rr));

  PetscCall(KSPSolve(s.pressure_ksp, s.rp, s.yp));

  PetscCall(VecSet(y, 0.0));
  PetscScalar* yy = nullptr;
  const PetscScalar* py = nullptr;
  PetscCall(VecGetArray(y, &yy));
  PetscCall(VecGetArrayRead(s.yp, &py));
  for (PetscInt i = 0; i < s.local_blocks; ++i) yy[i * neq] = py[i];
  for (PetscInt j = 0; j < s.local_wells; ++j) yy[s.local_blocks * neq + j * s.stride] = py[s.local_blocks + j];
  PetscCall(VecRestoreArrayRead(s.yp, &py));
  PetscCall(VecRestoreArray(y, &yy));
  PetscFunctionReturn(0);
}

void make_pressure_stage(PC shell, System& s) {
  if (s.pressure_ksp == nullptr) {
    petsc_check(KSPCreate(PETSC_COMM_WORLD, &s.pressure_ksp), "KSPCreate");
    petsc_check(KSPSetOptionsPrefix(s.pressure_ksp, "cpr_"), "KSPSetOptionsPrefix");
    petsc_check(KSPSetOperators(s.pressure_ksp, s.ap, s.ap), "KSPSetOperators");
    petsc_check(KSPSetType(s.pressure_ksp, KSPPREONLY), "KSPSetType");
    PC amg = nullptr;
    petsc_check(KSPGetPC(s.pressure_ksp, &amg), "KSPGetPC");
#if defined(PETSC_HAVE_HYPRE)
    petsc_check(PCSetType(amg, PCHYPRE), "PCSetType");
    petsc_check(PCHYPRESetType(amg, "boomeramg"), "PCHYPRESetType");
#else
    petsc_check(PCSetType(amg, PCGAMG), "PCSetType");
#endif
    petsc_check(KSPSetFromOptions(s.pressure_ksp), "KSPSetFromOptions");
  }
  petsc_check(PCShellSetContext(shell, &s), "PCShellSetContext");
  petsc_check(PCShellSetApply(shell, apply_pressure_stage), "PCShellSetApply");
  petsc_check(PCShellSetName(shell, "pressure stage (quasi-IMPES, multigrid)"), "PCShellSetName");
}

// A shell preconditioner in the options (alone, or as a member of a
// composite) is the pressure stage.
void install_pressure_stage(KSP ksp, System& s) {
  PC pc = nullptr;
  petsc_check(KSPGetPC(ksp, &pc), "KSPGetPC");
  PetscBool is_shell = PETSC_FALSE;
  PetscBool is_composite = PETSC_FALSE;
  petsc_check(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(pc), PCSHELL, &is_shell),
              "PetscObjectTypeCompare");
  petsc_check(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(pc), PCCOMPOSITE, &is_composite),
              "PetscObjectTypeCompare");
  if (is_shell == PETSC_TRUE) make_pressure_stage(pc, s);
  if (is_composite != PETSC_TRUE) return;
  PetscInt members = 0;
  petsc_check(PCCompositeGetNumberPC(pc, &members), "PCCompositeGetNumberPC");
  for (PetscInt i = 0; i < members; ++i) {
    PC member = nullptr;
    petsc_check(PCCompositeGetPC(pc, i, &member), "PCCompositeGetPC");
    petsc_check(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(member), PCSHELL, &is_shell),
                "PetscObjectTypeCompare");
    if (is_shell == PETSC_TRUE) make_pressure_stage(member, s);
  }
}

std::string options_now() {
  char* text = nullptr;
  petsc_check(PetscOptionsGetAll(nullptr, &text), "PetscOptionsGetAll");
  std::string copy = text != nullptr ? text : "";
  petsc_check(PetscFree(text), "PetscFree");
  return copy;
}

// The block format (see System) for systems of several unknowns per block
// under the two-stage preconditioner or block Jacobi (whose ILU and LU have
// block kernels), unless the options name a matrix type, an outside solver
// package or an incomplete Cholesky factorisation, which take the point
// matrix.
void choose_format(System& s) {
  PetscBool named = PETSC_FALSE;
  petsc_check(PetscOptionsHasName(nullptr, nullptr, "-mat_type", &named), "PetscOptionsHasName");
  char pc_type[64] = "composite";
  petsc_check(PetscOptionsGetString(nullptr, nullptr, "-pc_type", pc_type, sizeof pc_type, nullptr),
              "PetscOptionsGetString");
  const std::string type = pc_type;
  const std::string options = options_now();
  s.block_format = s.neq > 1 && named != PETSC_TRUE && (type == "composite" || type == "bjacobi") &&
                   options.find("mat_solver_type") == std::string::npos &&
                   options.find("icc") == std::string::npos;
  s.stride = s.block_format ? s.neq : 1;
}

// The sequential parts of a (sequential or distributed) AIJ or BAIJ matrix:
// the diagonal part, the off-diagonal part (nullptr on one process) and the
// global (block) column of each of the off-diagonal part's columns.
struct Parts {
  Mat diagonal = nullptr;
  Mat off_diagonal = nullptr;
  const PetscInt* columns = nullptr;
};

Parts parts_of(Mat m, bool block) {
  Parts p;
  PetscBool distributed = PETSC_FALSE;
  petsc_check(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(m), block ? MATMPIBAIJ : MATMPIAIJ,
                                     &distributed),
              "PetscObjectTypeCompare");
  if (distributed != PETSC_TRUE) {
    p.diagonal = m;
  } else if (block) {
    petsc_check(MatMPIBAIJGetSeqBAIJ(m, &p.diagonal, &p.off_diagonal, &p.columns), "MatMPIBAIJGetSeqBAIJ");
  } else {
    petsc_check(MatMPIAIJGetSeqAIJ(m, &p.diagonal, &p.off_diagonal, &p.columns), "MatMPIAIJGetSeqAIJ");
  }
  return p;
}

// Compressed rows of a sequential part (block rows for a BAIJ part).
struct Rows {
  Mat m = nullptr;
  PetscBool block = PETSC_FALSE;
  PetscInt count = 0;
  const PetscInt* start = nullptr;
  const PetscInt* column = nullptr;

  Rows(Mat part, bool blocks) : m(part), block(blocks ? PETSC_TRUE : PETSC_FALSE) {
    PetscBool done = PETSC_FALSE;
    petsc_check(MatGetRowIJ(m, 0, PETSC_FALSE, block, &count, &start, &column, &done), "MatGetRowIJ");
    if (done != PETSC_TRUE) stop_run(exit_run_failed, " petscsolver: the rows of a matrix part are not available.");
  }
  void release() {
    PetscBool done = PETSC_FALSE;
    petsc_check(MatRestoreRowIJ(m, 0, PETSC_FALSE, block, &count, &start, &column, &done), "MatRestoreRowIJ");
  }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
};

// Every process: the block matrix with the pattern of `a` (every neq x neq
// block `a` touches, filled with zeros, and the identity in the places after
// each well unknown's first), and where each of a's local values goes in it.
void make_block_matrix(System& s) {
  const PetscInt bs = s.neq;
  const PetscInt bs2 = bs * bs;
  PetscInt first = 0;
  PetscInt end = 0;
  PetscInt order = 0;
  petsc_check(MatGetOwnershipRange(s.a, &first, &end), "MatGetOwnershipRange");
  petsc_check(MatGetSize(s.a, &order, nullptr), "MatGetSize");
  const PetscInt block_rows = (end - first) / bs;
  const PetscInt first_block = first / bs;
  const PetscInt end_block = end / bs;
  const Parts pa = parts_of(s.a, false);

  // Block columns (global) of every local block row.
  std::vector<std::vector<PetscInt>> blocks(static_cast<std::size_t>(block_rows));
  {
    Rows d(pa.diagonal, false);
    for (PetscInt r = 0; r < d.count; ++r) {
      auto& row = blocks[static_cast<std::size_t>(r / bs)];
      for (PetscInt k = d.start[r]; k < d.start[r + 1]; ++k) row.push_back(first_block + d.column[k] / bs);
    }
    d.release();
  }
  if (pa.off_diagonal != nullptr) {
    Rows o(pa.off_diagonal, false);
    for (PetscInt r = 0; r < o.count; ++r) {
      auto& row = blocks[static_cast<std::size_t>(r / bs)];
      for (PetscInt k = o.start[r]; k < o.start[r + 1]; ++k) row.push_back(pa.columns[o.column[k]] / bs);
    }
    o.release();
  }
  std::vector<PetscInt> inside(static_cast<std::size_t>(block_rows), 0);
  std::vector<PetscInt> outside(static_cast<std::size_t>(block_rows), 0);
  for (PetscInt b = 0; b < block_rows; ++b) {
    auto& row = blocks[static_cast<std::size_t>(b)];
    row.push_back(first_block + b);
    std::sort(row.begin(), row.end());
    row.erase(std::unique(row.begin(), row.end()), row.end());
    for (const PetscInt c : row) ++(c >= first_block && c < end_block ? inside : outside)[static_cast<std::size_t>(b)];
  }

  petsc_check(MatCreate(PETSC_COMM_WORLD, &s.ab), "MatCreate");
  petsc_check(MatSetSizes(s.ab, end - first, end - first, order, order), "MatSetSizes");
  petsc_check(MatSetType(s.ab, MATBAIJ), "MatSetType");
  petsc_check(MatXAIJSetPreallocation(s.ab, bs, inside.data(), outside.data(), nullptr, nullptr),
              "MatXAIJSetPreallocation");
  const std::vector<PetscScalar> zeros(static_cast<std::size_t>(bs2), 0.0);
  for (PetscInt b = 0; b < block_rows; ++b) {
    const PetscInt row = first_block + b;
    for (const PetscInt c : blocks[static_cast<std::size_t>(b)]) {
      petsc_check(MatSetValuesBlocked(s.ab, 1, &row, 1, &c, zeros.data(), INSERT_VALUES), "MatSetValuesBlocked");
    }
  }
  const PetscInt wells_from = first + s.local_blocks * bs;
  for (PetscInt j = 0; j < s.local_wells; ++j) {
    for (PetscInt e = 1; e < bs; ++e) {
      const PetscInt r = wells_from + j * bs + e;
      petsc_check(MatSetValue(s.ab, r, r, 1.0, INSERT_VALUES), "MatSetValue");
    }
  }
  petsc_check(MatAssemblyBegin(s.ab, MAT_FINAL_ASSEMBLY), "MatAssemblyBegin");
  petsc_check(MatAssemblyEnd(s.ab, MAT_FINAL_ASSEMBLY), "MatAssemblyEnd");
  petsc_check(MatSetOption(s.ab, MAT_NEW_NONZERO_LOCATION_ERR, PETSC_TRUE), "MatSetOption");

  // Where a's values go: within a block the values lie column by column.
  const Parts pb = parts_of(s.ab, true);
  s.block_place.clear();
  auto place = [&](const Rows& a_rows, const Rows& b_rows, auto block_column, auto point_column) {
    for (PetscInt r = 0; r < a_rows.count; ++r) {
      const PetscInt br = r / bs;
      const PetscInt* from = b_rows.column + b_rows.start[br];
      const PetscInt* to = b_rows.column + b_rows.start[br + 1];
      for (PetscInt k = a_rows.start[r]; k < a_rows.start[r + 1]; ++k) {
        const PetscInt* at = std::lower_bound(from, to, block_column(a_rows.column[k]));
        if (at == to || *at != block_column(a_rows.column[k])) {
          stop_run(exit_run_failed, " petscsolver: an entry lies outside the block matrix's pattern.");
        }
        const PetscInt slot = static_cast<PetscInt>(at - b_rows.column);
        s.block_place.push_back(slot * bs2 + (point_column(a_rows.column[k]) % bs) * bs + r % bs);
      }
    }
  };
  {
    Rows a_rows(pa.diagonal, false);
    Rows b_rows(pb.diagonal, true);
    place(a_rows, b_rows, [&](PetscInt c) { return c / bs; }, [](PetscInt c) { return c; });
    a_rows.release();
    b_rows.release();
  }
  s.diagonal_values = s.block_place.size();
  if (pa.off_diagonal != nullptr) {
    // The off-diagonal part's local block columns follow its global ones in
    // ascending order.
    Rows a_rows(pa.off_diagonal, false);
    Rows b_rows(pb.off_diagonal, true);
    PetscInt columns = 0;
    petsc_check(MatGetSize(pb.off_diagonal, nullptr, &columns), "MatGetSize");
    const PetscInt* global = pb.columns;
    const PetscInt count = columns / bs;
    place(
        a_rows, b_rows,
        [&](PetscInt c) {
          const PetscInt g = pa.columns[c] / bs;
          return static_cast<PetscInt>(std::lower_bound(global, global + count, g) - global);
        },
        [&](PetscInt c) { return pa.columns[c]; });
    a_rows.release();
    b_rows.release();
  }
}

// Every process: the values `a` has just received, into the block matrix
// (logged as PETSc event "BlockMatCopy").
void copy_to_block_matrix(System& s) {
  if (!s.block_format) return;
  static PetscLogEvent event = [] {
    PetscLogEvent e = 0;
    petsc_check(PetscLogEventRegister("BlockMatCopy", MAT_CLASSID, &e), "PetscLogEventRegister");
    return e;
  }();
  petsc_check(PetscLogEventBegin(event, 0, 0, 0, 0), "PetscLogEventBegin");
  const Parts pa = parts_of(s.a, false);
  const Parts pb = parts_of(s.ab, true);
  std::size_t next = 0;
  auto copy = [&](Mat from, Mat to, std::size_t count) {
    const PetscScalar* values = nullptr;
    PetscScalar* target = nullptr;
    petsc_check(MatSeqAIJGetArrayRead(from, &values), "MatSeqAIJGetArrayRead");
    petsc_check(MatSeqBAIJGetArray(to, &target), "MatSeqBAIJGetArray");
    const PetscInt* place = s.block_place.data() + next;
    for (std::size_t k = 0; k < count; ++k) target[place[k]] = values[k];
    next += count;
    petsc_check(MatSeqBAIJRestoreArray(to, &target), "MatSeqBAIJRestoreArray");
    petsc_check(MatSeqAIJRestoreArrayRead(from, &values), "MatSeqAIJRestoreArrayRead");
  };
  copy(pa.diagonal, pb.diagonal, s.diagonal_values);
  if (pa.off_diagonal != nullptr) copy(pa.off_diagonal, pb.off_diagonal, s.block_place.size() - s.diagonal_values);
  // The assembly marks the matrix (and its parts) as changed, so the
  // preconditioner is set up again for the new values.
  petsc_check(MatAssemblyBegin(s.ab, MAT_FINAL_ASSEMBLY), "MatAssemblyBegin");
  petsc_check(MatAssemblyEnd(s.ab, MAT_FINAL_ASSEMBLY), "MatAssemblyEnd");
  petsc_check(PetscLogEventEnd(event, 0, 0, 0, 0), "PetscLogEventEnd");
}

// Every process: creates the objects for the numbering rank 0 has made.
// Returns the processor time of the preallocation.
double build(System& s, const std::vector<int>& counts) {
  const int rank = comm::rank();
  s.local_blocks = counts[2 * rank];
  s.local_wells = counts[2 * rank + 1];
  const PetscInt local_rows = s.local_blocks * s.neq + s.local_wells * s.stride;
  const PetscInt local_pressure = s.local_blocks + s.local_wells;
  PetscInt pressure_order = 0;
  PetscInt order = 0;  // s.n and the places after each well unknown's first
  for (std::size_t p = 0; p < counts.size(); p += 2) {
    pressure_order += counts[p] + counts[p + 1];
    order += counts[p] * s.neq + counts[p + 1] * s.stride;
  }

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
  petsc_check(MatSetSizes(s.a, local_rows, local_rows, order, order), "MatSetSizes");
  petsc_check(MatSetType(s.a, MATAIJ), "MatSetType");
  petsc_check(MatSetFromOptions(s.a), "MatSetFromOptions");
  petsc_check(MatSetPreallocationCOO(s.a, static_cast<PetscCount>(ci.size()), ci.data(), cj.data()),
              "MatSetPreallocationCOO");
  petsc_check(MatCreate(PETSC_COMM_WORLD, &s.ap), "MatCreate");
  petsc_check(MatSetSizes(s.ap, local_pressure, local_pressure, pressure_order, pressure_order), "MatSetSizes");
  petsc_check(MatSetType(s.ap, MATAIJ), "MatSetType");
  petsc_check(MatSetPreallocationCOO(s.ap, static_cast<PetscCount>(pi.size()), pi.data(), pj.data()),
              "MatSetPreallocationCOO");
  if (s.block_format) make_block_matrix(s);
  const double t2 = processor_seconds();
  Mat op = s.block_format ? s.ab : s.a;

  petsc_check(MatCreateVecs(op, &s.x, &s.b), "MatCreateVecs");
  petsc_check(VecDuplicate(s.x, &s.w), "VecDuplicate");
  petsc_check(MatCreateVecs(s.ap, &s.yp, &s.rp), "MatCreateVecs");
  petsc_check(VecScatterCreateToZero(s.x, &s.gather, &s.xs), "VecScatterCreateToZero");

  petsc_check(KSPCreate(PETSC_COMM_WORLD, &s.ksp), "KSPCreate");
  petsc_check(KSPSetOperators(s.ksp, op, op), "KSPSetOperators");
  petsc_check(KSPSetFromOptions(s.ksp), "KSPSetFromOptions");
  install_pressure_stage(s.ksp, s);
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

void release_linear_solvers() {
  for (auto& [number, system] : systems()) destroy(system);
  systems().clear();
}

namespace {

// Every process: a solve that reports convergence on the unpreconditioned
// residual is held to the true residual b − A·x of the scaled system. GMRES
// judges by the residual its recursion computes, which equals the true one
// only while the preconditioner is applied stably; an unstable one (a pivot
// tiny against its row in the ILU or multigrid stage) lets the two part, and
// GMRES then reports convergence of a step whose residual has not dropped
// at all. PETSc reports a breakdown when GMRES's recursion ends without the
// residual having dropped; the same is reported here when GMRES claims
// convergence and the true residual lies more than 1000 times above the
// tolerance and above its own rounding. The check costs one product with the
// matrix per solve.
void check_true_residual(const System& s, LinearSolveOutcome& outcome) {
  if (outcome.reason != KSP_CONVERGED_RTOL && outcome.reason != KSP_CONVERGED_ATOL) return;
  KSPNormType norm_type = KSP_NORM_DEFAULT;
  petsc_check(KSPGetNormType(s.ksp, &norm_type), "KSPGetNormType");
  if (norm_type != KSP_NORM_UNPRECONDITIONED) return;
  PetscReal rtol = 0.0;
  PetscReal atol = 0.0;
  petsc_check(KSPGetTolerances(s.ksp, &rtol, &atol, nullptr, nullptr), "KSPGetTolerances");
  Mat op = s.block_format ? s.ab : s.a;
  Vec r = nullptr;
  PetscReal b_norm = 0.0;
  PetscReal r_norm = 0.0;
  petsc_check(VecDuplicate(s.b, &r), "VecDuplicate");
  petsc_check(MatMult(op, s.x, r), "MatMult");
  petsc_check(VecAYPX(r, -1.0, s.b), "VecAYPX");
  petsc_check(VecNorm(r, NORM_2, &r_norm), "VecNorm");
  petsc_check(VecNorm(s.b, NORM_2, &b_norm), "VecNorm");
  petsc_check(VecDestroy(&r), "VecDestroy");
  if (r_norm <= 1000.0 * std::max(rtol * b_norm, atol)) return;
  // A tolerance tighter than the rounding of b − A·x (about machine epsilon
  // times ‖A‖·‖x‖) cannot be met by the true residual whatever the solver
  // does; its GMRES residual may still pass it. The norms are the same on
  // every process, so all take this branch together.
  PetscReal a_norm = 0.0;
  PetscReal x_norm = 0.0;
  petsc_check(MatNorm(op, NORM_FROBENIUS, &a_norm), "MatNorm");
  petsc_check(VecNorm(s.x, NORM_2, &x_norm), "VecNorm");
  if (r_norm <= 1000.0 * PETSC_MACHINE_EPSILON * a_norm * x_norm) return;
  outcome.reason = KSP_DIVERGED_BREAKDOWN;
  outcome.reason_name = KSPConvergedReasons[KSP_DIVERGED_BREAKDOWN];
}

LinearSolveOutcome solve(int key, const Shape* shape_in, int& n, int& nnz, const Array<int, 1>& rowind,
                         const Array<int, 1>& colind, const Array<double, 1>& acoo,
                         const Array<double, 1>& rk, Array<double, 1>& dk) {
  const double t0 = processor_seconds();
  const bool root = comm::rank() == 0;
  comm::broadcast(n);
  comm::broadcast(nnz);
  LinearSolveOutcome outcome;
  if (n < 1) {  // every process returns: nothing to solve
    outcome.reason = KSP_CONVERGED_ITS;
    outcome.reason_name = "CONVERGED_ITS";
    return outcome;
  }
  if (root) {
    check_extent("rowind", rowind.size(), nnz);
    check_extent("colind", colind.size(), nnz);
    check_extent("acoo", acoo.size(), nnz);
    check_extent("rk", rk.size(), n);
    check_extent("dk", dk.size(), n);
  }

  // The preallocation options are read as ever; the matrix is preallocated
  // from its real entry list, so they change nothing.
  PetscReal d_nz_factor = 6.0;
  PetscReal o_nz_factor = 1.0;
  option_real("-d_nz_factor", d_nz_factor);
  option_real("-o_nz_factor", o_nz_factor);
  PetscInt d_nz = 0;
  PetscInt o_nz = 0;
  option_int("-d_nz", d_nz);
  option_int("-o_nz", o_nz);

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
  double prealloc_seconds = 0.0;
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
      choose_format(s);
      make_pattern(s, shape, rowind, colind, old.pattern_row.empty() ? nullptr : &old);
      s.values.assign(s.pattern_row.size(), 0.0);
      if (!place_entries(s, rowind, colind, acoo, nnz)) {
        stop_run(exit_run_failed, " petscsolver: an entry lies outside the pattern made from the entries.");
      }
      number_unknowns(s, shape, rowind, colind, comm::size(), counts);
    }
    comm::broadcast(s.neq);
    choose_format(s);
    broadcast_ints(counts);
    prealloc_seconds = build(s, counts);
    if (root) s.direct_at = direct_places(s);
  }
  const double prealloc_time = max_at_rank0(prealloc_seconds);
  if (option_flag("-prealloc_time") && root) {
    ff::print("(A,F10.5)", {"Pre-allocation time: ", prealloc_time});
  }

  // One process with the matrix's array at hand: the values go there and
  // the vectors' arrays directly; otherwise through the COO and vector
  // insertion calls, which carry rank 0's values to their owners.
  const bool direct = root && s.filled && !s.direct_at.empty();
  PetscScalar* matrix_values = nullptr;
  if (direct) petsc_check(MatSeqAIJGetArrayWrite(s.a, &matrix_values), "MatSeqAIJGetArrayWrite");
  if (root) scale_system(s, rk, matrix_values);
  PetscScalar none = 0.0;
  if (direct) {
    petsc_check(MatSeqAIJRestoreArrayWrite(s.a, &matrix_values), "MatSeqAIJRestoreArrayWrite");
  } else {
    petsc_check(MatSetValuesCOO(s.a, root ? s.values.data() : &none, INSERT_VALUES), "MatSetValuesCOO");
  }
  petsc_check(MatSetValuesCOO(s.ap, root && !s.pressure_values.empty() ? s.pressure_values.data() : &none,
                              INSERT_VALUES),
              "MatSetValuesCOO");
  copy_to_block_matrix(s);
  s.filled = true;
  if (direct) {
    for (const auto& [v, source] : {std::pair{s.b, &s.rhs}, std::pair{s.w, &s.weights}}) {
      PetscScalar* target = nullptr;
      petsc_check(VecGetArrayWrite(v, &target), "VecGetArrayWrite");
      for (int i = 0; i < n; ++i) target[s.position[i]] = (*source)[i];
      petsc_check(VecRestoreArrayWrite(v, &target), "VecRestoreArrayWrite");
    }
  } else {
    petsc_check(VecSet(s.b, 0.0), "VecSet");
    petsc_check(VecSet(s.w, 0.0), "VecSet");
    if (root) {
      petsc_check(VecSetValues(s.b, n, s.position.data(), s.rhs.data(), INSERT_VALUES), "VecSetValues");
      petsc_check(VecSetValues(s.w, n, s.position.data(), s.weights.data(), INSERT_VALUES), "VecSetValues");
    }
    for (Vec v : {s.b, s.w}) {
      petsc_check(VecAssemblyBegin(v), "VecAssemblyBegin");
      petsc_check(VecAssemblyEnd(v), "VecAssemblyEnd");
    }
  }
  petsc_check(VecSet(s.x, 0.0), "VecSet");

  // The solve's outcome goes back to the caller, who must not take a diverged
  // solve's vector as a step.
  petsc_check(KSPSolve(s.ksp, s.b, s.x), "KSPSolve");
  KSPConvergedReason reason = KSP_CONVERGED_ITERATING;
  PetscInt iterations = 0;
  petsc_check(KSPGetConvergedReason(s.ksp, &reason), "KSPGetConvergedReason");
  petsc_check(KSPGetIterationNumber(s.ksp, &iterations), "KSPGetIterationNumber");
  outcome.reason = static_cast<int>(reason);
  outcome.iterations = static_cast<int>(iterations);
  outcome.reason_name = KSPConvergedReasons[reason];
  check_true_residual(s, outcome);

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

  const double t3 = processor_seconds();
  const double solver_time = max_at_rank0(t3 - t0);
  if (option_flag("-solver_time") && root) {
    ff::print("(A,F7.3)", {"Linear solver time: ", solver_time});
  }
  return outcome;
}

}  // namespace

LinearSolveOutcome petscsolver(int& n, int& nnz, const Array<int, 1>& rowind, const Array<int, 1>& colind,
                               const Array<double, 1>& acoo, const Array<double, 1>& rk, Array<double, 1>& dk) {
  return solve(0, nullptr, n, nnz, rowind, colind, acoo, rk, dk);
}

LinearSolveOutcome petscsolver(fdjr_type::Jacobian& jac) {
  int number = jac.ijac;
  comm::broadcast(number);
  if (comm::rank() == 0) {
    const Shape shape = jacobian_shape(jac);
    return solve(number, &shape, jac.n, jac.nnz, jac.rowind, jac.colind, jac.acoo, jac.rk, jac.dk);
  }
  return solve(number, nullptr, jac.n, jac.nnz, jac.rowind, jac.colind, jac.acoo, jac.rk, jac.dk);
}

// The pressure stage's BoomerAMG settings (prefix cpr_) suit the pressure
// systems of layered 3-D grids: HMIS coarsening and extended+i interpolation
// (at most 4 weights per row) at a strength threshold of 0.5 keep the
// hierarchy small, and one forward Gauss-Seidel sweep down and one backward
// sweep up (each hybrid with Jacobi across processes) smooth half as much per
// cycle as the symmetric sweeps of PETSc's default. On the 30x30x10 black-oil
// case the cycle costs about half as much and the Krylov iterations do not
// grow (bench/README.md).
const char* linear_solver_defaults() {
  return "-ksp_type gmres -ksp_pc_side right -ksp_norm_type unpreconditioned -ksp_gmres_restart 50 "
         "-ksp_gmres_cgs_refinement_type refine_ifneeded "
         "-ksp_rtol 1e-8 -ksp_max_it 300 "
         "-pc_type composite -pc_composite_type multiplicative -pc_composite_pcs shell,bjacobi "
         "-cpr_pc_hypre_boomeramg_coarsen_type HMIS "
         "-cpr_pc_hypre_boomeramg_interp_type ext+i -cpr_pc_hypre_boomeramg_P_max 4 "
         "-cpr_pc_hypre_boomeramg_strong_threshold 0.5 "
         "-cpr_pc_hypre_boomeramg_relax_type_down SOR/Jacobi "
         "-cpr_pc_hypre_boomeramg_relax_type_up backward-SOR/Jacobi";
}

void correctionsolver(int n, int m, const Array<double, 2>& a, const Array<double, 2>& b,
                      Array<double, 2>& x) {
  if (comm::rank() != 0) return;
  Mat am = nullptr;
  Mat bm = nullptr;
  Mat xm = nullptr;
  petsc_check(MatCreateSeqDense(PETSC_COMM_SELF, n, n, nullptr, &am), "MatCreateSeqDense");
  petsc_check(MatCreateSeqDense(PETSC_COMM_SELF, n, m, nullptr, &bm), "MatCreateSeqDense");

  // Copy a column-major Array into a dense matrix.
  auto fill = [](Mat target, const Array<double, 2>& source, int rows, int cols) {
    PetscScalar* data = nullptr;
    PetscInt lda = 0;
    petsc_check(MatDenseGetLDA(target, &lda), "MatDenseGetLDA");
    petsc_check(MatDenseGetArray(target, &data), "MatDenseGetArray");
    for (int j = 1; j <= cols; ++j) {
      for (int i = 1; i <= rows; ++i) data[(i - 1) + (j - 1) * lda] = source(i, j);
    }
    petsc_check(MatDenseRestoreArray(target, &data), "MatDenseRestoreArray");
    petsc_check(MatAssemblyBegin(target, MAT_FINAL_ASSEMBLY), "MatAssemblyBegin");
    petsc_check(MatAssemblyEnd(target, MAT_FINAL_ASSEMBLY), "MatAssemblyEnd");
  };
  fill(am, a, n, n);
  fill(bm, b, n, m);
  petsc_check(MatDuplicate(bm, MAT_DO_NOT_COPY_VALUES, &xm), "MatDuplicate");

  IS row_order = nullptr;
  IS col_order = nullptr;
  petsc_check(MatGetOrdering(am, MATORDERINGNATURAL, &row_order, &col_order), "MatGetOrdering");
  MatFactorInfo info;
  petsc_check(MatFactorInfoInitialize(&info), "MatFactorInfoInitialize");
  petsc_check(MatLUFactor(am, row_order, col_order, &info), "MatLUFactor");
  petsc_check(MatMatSolve(am, bm, xm), "MatMatSolve");

  const PetscScalar* data = nullptr;
  PetscInt lda = 0;
  petsc_check(MatDenseGetLDA(xm, &lda), "MatDenseGetLDA");
  petsc_check(MatDenseGetArrayRead(xm, &data), "MatDenseGetArrayRead");
  for (int j = 1; j <= m; ++j) {
    for (int i = 1; i <= n; ++i) x(i, j) = data[(i - 1) + (j - 1) * lda];
  }
  petsc_check(MatDenseRestoreArrayRead(xm, &data), "MatDenseRestoreArrayRead");

  petsc_check(ISDestroy(&row_order), "ISDestroy");
  petsc_check(ISDestroy(&col_order), "ISDestroy");
  petsc_check(MatDestroy(&am), "MatDestroy");
  petsc_check(MatDestroy(&bm), "MatDestroy");
  petsc_check(MatDestroy(&xm), "MatDestroy");
}

}  // namespace fimres
