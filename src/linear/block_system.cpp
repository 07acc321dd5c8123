// The block (BAIJ) format of petscsolver: systems assembled on the grid
// with several unknowns per block, under the options that take the block
// matrix (solver_common.hpp, block_format_wanted).
//
// The matrix is the only copy of the values. Its structure comes from the
// grid and the well set, not from an entry list: one neq × neq block for
// every block of a block's row stencil (the couplings the forward
// differences produce) and for every coupling of a well unknown with its
// perforated blocks and with itself. Each well unknown is padded to a whole
// block of the numbering: the places after its first carry an identity row
// and column and 0 in every vector, and change nothing in the Krylov
// iterates. Point ILU(0) on such a block-filled pattern and block ILU(0) are
// the same factorisation; the block kernels (factorisation, triangular
// solves, products) work on a whole block at a time.
//
// The values reach the matrix in one of two ways: a direct assembly writes
// them into this process's rows itself (block_target.hpp; every process its
// own rows), or rank 0's entry list is added in, entry by entry. Everything
// after that (scaling, weights, the pressure system) works on each process's
// own rows in place; only the largest value of each column kind is reduced
// over the processes. The step reaches every process, and after a direct
// assembly so does the whole residual (each process computed its own rows).
//
// Numbering, scaling and the pressure stage are those of the point format
// (point_system.cpp): each process owns whole vertical columns of blocks,
// then the well unknowns whose first perforated block it owns; every column
// kind and then every row is scaled to entries of order one.
#include <petscksp.h>
#include <petscmat.h>
#include <petscvec.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/stop.hpp"
#include "linear/block_target.hpp"
#include "linear/comm.hpp"
#include "linear/petsc_check.hpp"
#include "linear/solver_common.hpp"
#include "linear/two_stage.hpp"

namespace fimres::solver {

namespace {

using fdjr_type::BlockTarget;

// A place names a block of the diagonal (part 0) or the off-diagonal part
// (part 1): (index << 1) | part. The same encoding names a single value,
// with the value's index in the part's array.
std::int64_t encode(std::int64_t index, int part) {
  return (index << 1) | part;
}

struct BlockSystem {
  bool built = false;
  int n = 0;
  int neq = 1;
  int nb = 0;
  int nwells = 0;
  std::uint64_t layout = 0;  // the Jacobian's layout the structure was made for
  std::string options;       // the options database the objects were set up with

  // Numbering: the global block row of every unit (blocks, then well
  // unknowns, in the caller's order), and this process's rows [first, end).
  std::vector<int> position;
  PetscInt first = 0;
  PetscInt end = 0;
  // This process's rows in the new order: unit of each, its structural
  // columns (units, ascending) and their places; the local row of each unit.
  std::vector<int> row_unit;
  std::vector<std::size_t> row_start;
  std::vector<int> col_unit;
  std::vector<std::int64_t> place;
  std::vector<int> unit_row;
  std::vector<std::int64_t> well_blocks;  // places of the blocks in a well unknown's row or column
  std::vector<std::int64_t> identity;     // values of the padding's identity
  std::vector<std::int64_t> stencil;      // (7·nb) see BlockTarget
  std::vector<char> evaluated;            // (nb) see BlockTarget
  BlockTarget target;                     // lookups over the above; arrays set while held

  std::vector<double> kind_scale;    // (neq + nwells) column scale of each kind
  std::vector<double> kind_largest;  // work space of scale
  // The balance of the solve (see conserve): each local row's weight that
  // turns its scaled residual back into the equation's own units (0 for a
  // well unknown's rows), and the system summed by row and column kind.
  std::vector<double> row_weight;
  std::vector<double> kind_sums;  // (neq · neq) column-major, then (neq) couplings of each equation
  std::vector<char> shifted;      // (nb) 1 for a block the correction moves: one no well opens
  // The pressure system's values, in the order of its entry list (see
  // make_pressure_system): each the weighted value w_e A(u_e, v_0) of the
  // pressure column of v in row e of unit u.
  std::vector<PetscScalar> pressure_values;
  // (local rows) where each local row's values start in that list: row e of
  // local row i holds entries pressure_first[i] + e·(its blocks) onwards.
  std::vector<std::size_t> pressure_first;

  PetscScalar* held[2] = {nullptr, nullptr};  // the parts' arrays while values are written
  std::size_t part_blocks[2] = {0, 0};         // blocks held by each part
  bool direct_values = false;  // the matrix holds a direct assembly's values, not yet scaled

  Mat ab = nullptr;
  Vec x = nullptr;
  Vec b = nullptr;
  Vec r = nullptr;  // the residual of this process's rows
  Vec xs = nullptr;  // the whole of x (or r) on every process
  Vec residual = nullptr;  // b − A·x of the scaled system after a solve
  Vec shift = nullptr;     // the balance's correction of x
  VecScatter gather = nullptr;
  KSP ksp = nullptr;
  PressureStage pressure;
};

std::map<int, BlockSystem>& systems() {
  static std::map<int, BlockSystem> table;
  return table;
}

void destroy(BlockSystem& s) {
  if (!s.built) return;
  petsc_check(KSPDestroy(&s.ksp), "KSPDestroy");
  petsc_check(VecScatterDestroy(&s.gather), "VecScatterDestroy");
  for (Vec* v : {&s.x, &s.b, &s.r, &s.xs, &s.residual, &s.shift}) petsc_check(VecDestroy(v), "VecDestroy");
  petsc_check(MatDestroy(&s.ab), "MatDestroy");
  solver::destroy(s.pressure);
  s = BlockSystem{};
}

[[noreturn]] void internal_stop(const std::string& what) {
  stop_run(exit_run_failed, " petscsolver: " + what);
}

// ---- Structure and numbering (rank 0) -------------------------------------------

// The structural couplings of the units, row by row (CSR, columns
// ascending), and the first perforated block of each well unknown (−1 for
// a well without perforations).
struct UnitPattern {
  std::vector<int> start;
  std::vector<int> column;
  std::vector<int> well_block;
};

UnitPattern unit_pattern(const fdjr_type::Jacobian& jac) {
  const auto& st = fdjr_type::state;
  const int neq = jac.neq;
  const int nb = st.nb;
  const int base = nb * neq;
  const int units = nb + (jac.n - base);
  std::vector<std::pair<int, int>> pairs;
  pairs.reserve(static_cast<std::size_t>(nb) * 7 + static_cast<std::size_t>(units - nb) * 4);
  for (int b = 1; b <= nb; ++b) {
    for (int l = 1; l <= st.nfaces(b); ++l) pairs.emplace_back(st.ifaces(b, l) - 1, b - 1);
  }
  for (int u = 0; u < units; ++u) pairs.emplace_back(u, u);
  UnitPattern p;
  p.well_block.assign(static_cast<std::size_t>(units - nb), -1);
  const auto* main = dynamic_cast<const fdjr_type::Mainjacobian*>(&jac);
  if (main != nullptr && main->wellpart) {
    auto unit = [&](int q) { return q <= base ? (q - 1) / neq : nb + (q - 1 - base); };
    for (int i = 1; i <= st.nw; ++i) {
      if (main->nuw(i) == 0) continue;
      for (int j = 1; j <= st.nbpw(i); ++j) {
        const int a = st.idbp(i, j) - 1;
        for (int q = main->pfirst(i, j); q <= main->plast(i, j); ++q) {
          const int u = unit(q);
          if (u < nb || u >= units) internal_stop("a well unknown lies outside the system.");
          pairs.emplace_back(a, u);  // block rows by the well unknown
          pairs.emplace_back(u, a);  // the well's rows by the block's unknowns
          if (main->perfunknowns(i) != 0) {
            for (int r = main->pfirst(i, j); r <= main->plast(i, j); ++r) pairs.emplace_back(unit(r), u);
          }
          if (p.well_block[u - nb] < 0) p.well_block[u - nb] = a;
        }
      }
    }
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  p.start.assign(static_cast<std::size_t>(units) + 1, 0);
  p.column.reserve(pairs.size());
  for (const auto& [u, v] : pairs) {
    ++p.start[static_cast<std::size_t>(u) + 1];
    p.column.push_back(v);
  }
  for (int u = 0; u < units; ++u) p.start[u + 1] += p.start[u];
  return p;
}

// Global block row of every unit and (blocks, well unknowns) of every
// process: each process's columns of blocks, top to bottom, then the well
// unknowns whose first perforated block it owns.
void number_units(const Shape& shape, const UnitPattern& p, int processes, std::vector<int>& position,
                  std::vector<int>& counts) {
  const int nb = shape.nb;
  const int nwells = static_cast<int>(p.well_block.size());
  const Columns columns = columns_of(shape, processes);
  position.assign(static_cast<std::size_t>(nb + nwells), 0);
  counts.assign(static_cast<std::size_t>(2 * processes), 0);
  int next = 0;
  std::size_t column = 0;
  for (int proc = 0; proc < processes; ++proc) {
    for (; column + 1 < columns.column_start.size() && columns.column_owner[column] == proc; ++column) {
      for (int m = columns.column_start[column]; m < columns.column_start[column + 1]; ++m) {
        position[columns.order[m]] = next++;
        ++counts[2 * proc];
      }
    }
    for (int w = 0; w < nwells; ++w) {
      const int a = p.well_block[w];
      if ((a >= 0 ? columns.owner[a] : 0) != proc) continue;
      position[nb + w] = next++;
      ++counts[2 * proc + 1];
    }
  }
}

// ---- Building the objects (every process) ------------------------------------

// Place of unit v's block in local row i; none when it is not there.
std::int64_t find_place(const BlockSystem& s, int i, int v) {
  const auto from = s.col_unit.begin() + static_cast<std::ptrdiff_t>(s.row_start[i]);
  const auto to = s.col_unit.begin() + static_cast<std::ptrdiff_t>(s.row_start[i + 1]);
  const auto at = std::lower_bound(from, to, v);
  if (at == to || *at != v) return BlockTarget::none;
  return s.place[static_cast<std::size_t>(at - s.col_unit.begin())];
}

// The local rows, the matrix with every structural block (zeros, and the
// padding's identity), and where each block lies in the matrix's parts.
void make_matrix(BlockSystem& s, const UnitPattern& p) {
  const PetscInt bs = s.neq;
  const int units = s.nb + s.nwells;
  const PetscInt local = s.end - s.first;
  s.unit_row.assign(static_cast<std::size_t>(units), -1);
  s.row_unit.assign(static_cast<std::size_t>(local), 0);
  for (int u = 0; u < units; ++u) {
    const PetscInt g = s.position[u];
    if (g >= s.first && g < s.end) {
      s.unit_row[u] = static_cast<int>(g - s.first);
      s.row_unit[static_cast<std::size_t>(g - s.first)] = u;
    }
  }
  s.row_start.assign(static_cast<std::size_t>(local) + 1, 0);
  s.col_unit.clear();
  std::vector<PetscInt> inside(static_cast<std::size_t>(local), 0);
  std::vector<PetscInt> outside(static_cast<std::size_t>(local), 0);
  for (PetscInt i = 0; i < local; ++i) {
    const int u = s.row_unit[i];
    for (int k = p.start[u]; k < p.start[u + 1]; ++k) {
      const int v = p.column[k];
      s.col_unit.push_back(v);
      ++(s.unit_row[v] >= 0 ? inside : outside)[i];
    }
    s.row_start[i + 1] = s.col_unit.size();
  }

  petsc_check(MatCreate(PETSC_COMM_WORLD, &s.ab), "MatCreate");
  petsc_check(MatSetSizes(s.ab, local * bs, local * bs, static_cast<PetscInt>(units) * bs,
                          static_cast<PetscInt>(units) * bs),
              "MatSetSizes");
  petsc_check(MatSetType(s.ab, MATBAIJ), "MatSetType");
  petsc_check(MatXAIJSetPreallocation(s.ab, bs, inside.data(), outside.data(), nullptr, nullptr),
              "MatXAIJSetPreallocation");
  const std::vector<PetscScalar> zeros(static_cast<std::size_t>(bs * bs), 0.0);
  for (PetscInt i = 0; i < local; ++i) {
    const PetscInt row = s.first + i;
    for (std::size_t k = s.row_start[i]; k < s.row_start[i + 1]; ++k) {
      const PetscInt col = s.position[s.col_unit[k]];
      petsc_check(MatSetValuesBlocked(s.ab, 1, &row, 1, &col, zeros.data(), INSERT_VALUES), "MatSetValuesBlocked");
    }
  }
  petsc_check(MatAssemblyBegin(s.ab, MAT_FINAL_ASSEMBLY), "MatAssemblyBegin");
  petsc_check(MatAssemblyEnd(s.ab, MAT_FINAL_ASSEMBLY), "MatAssemblyEnd");
  petsc_check(MatSetOption(s.ab, MAT_NEW_NONZERO_LOCATION_ERR, PETSC_TRUE), "MatSetOption");

  // Places: the diagonal part holds this process's block columns, the
  // off-diagonal part the others', numbered by their ascending global block
  // columns (`columns`).
  const Parts parts = parts_of(s.ab, true);
  s.place.assign(s.col_unit.size(), BlockTarget::none);
  Rows d(parts.diagonal, true);
  s.part_blocks[0] = static_cast<std::size_t>(d.start[d.count]);
  PetscInt off_columns = 0;
  if (parts.off_diagonal != nullptr) petsc_check(MatGetSize(parts.off_diagonal, nullptr, &off_columns), "MatGetSize");
  off_columns /= bs;
  auto search = [](const PetscInt* from, const PetscInt* to, PetscInt c) -> std::int64_t {
    const PetscInt* at = std::lower_bound(from, to, c);
    return at == to || *at != c ? -1 : at - from;
  };
  if (parts.off_diagonal != nullptr) {
    Rows o(parts.off_diagonal, true);
    s.part_blocks[1] = static_cast<std::size_t>(o.start[o.count]);
    for (PetscInt i = 0; i < local; ++i) {
      for (std::size_t k = s.row_start[i]; k < s.row_start[i + 1]; ++k) {
        const PetscInt c = s.position[s.col_unit[k]];
        if (c >= s.first && c < s.end) continue;
        const std::int64_t g = search(parts.columns, parts.columns + off_columns, c);
        const std::int64_t at = g < 0 ? -1 : search(o.column + o.start[i], o.column + o.start[i + 1], g);
        if (at < 0) internal_stop("a block lies outside the block matrix's pattern.");
        s.place[k] = encode(o.start[i] + at, 1);
      }
    }
    o.release();
  }
  for (PetscInt i = 0; i < local; ++i) {
    for (std::size_t k = s.row_start[i]; k < s.row_start[i + 1]; ++k) {
      const PetscInt c = s.position[s.col_unit[k]];
      if (c < s.first || c >= s.end) continue;
      const std::int64_t at = search(d.column + d.start[i], d.column + d.start[i + 1], c - s.first);
      if (at < 0) internal_stop("a block lies outside the block matrix's pattern.");
      s.place[k] = encode(d.start[i] + at, 0);
    }
  }
  d.release();

  const std::int64_t bs2 = static_cast<std::int64_t>(bs) * bs;
  s.well_blocks.clear();
  s.identity.clear();
  for (PetscInt i = 0; i < local; ++i) {
    const int u = s.row_unit[i];
    for (std::size_t k = s.row_start[i]; k < s.row_start[i + 1]; ++k) {
      const int v = s.col_unit[k];
      if (u >= s.nb || v >= s.nb) s.well_blocks.push_back(s.place[k]);
      if (u >= s.nb && v == u) {
        for (PetscInt e = 1; e < bs; ++e) s.identity.push_back(encode((s.place[k] >> 1) * bs2 + e * bs + e, s.place[k] & 1));
      }
    }
  }

  auto& t = s.target;
  t = BlockTarget{};
  t.neq = s.neq;
  t.nb = s.nb;
  t.unit_row = s.unit_row.data();
  t.row_start = s.row_start.data();
  t.col_unit = s.col_unit.data();
  t.place = s.place.data();
}

// The direct assembly's places of the stencil blocks, and the blocks this
// process evaluates: those whose columns reach its rows.
void make_stencil(BlockSystem& s) {
  const auto& st = fdjr_type::state;
  s.stencil.assign(static_cast<std::size_t>(7) * s.nb, BlockTarget::none);
  s.evaluated.assign(static_cast<std::size_t>(s.nb), 0);
  for (int b = 1; b <= s.nb; ++b) {
    for (int l = 1; l <= st.nfaces(b); ++l) {
      const int row = s.unit_row[st.ifaces(b, l) - 1];
      if (row < 0) continue;
      s.evaluated[static_cast<std::size_t>(b - 1)] = 1;
      const std::int64_t at = find_place(s, row, b - 1);
      if (at == BlockTarget::none) internal_stop("a stencil block lies outside the block matrix's pattern.");
      s.stencil[static_cast<std::size_t>(l - 1) + 7 * static_cast<std::size_t>(b - 1)] = at;
    }
  }
  s.target.stencil = s.stencil.data();
  s.target.evaluated = s.evaluated.data();
}

// The pressure system: one row per local unit, its entries in the order of
// the caller's numbering (units ascending, then rows e, then the structural
// columns k of the unit's local row), so that the sums of the entries that
// meet are formed as in the point format. The entries of one local row are
// consecutive in that list, from pressure_first: scale writes a row's
// values as it scales the row.
void make_pressure_system(BlockSystem& s, const std::vector<int>& counts) {
  const int rank = comm::rank();
  PressureStage& stage = s.pressure;
  stage.neq = s.neq;
  stage.stride = s.neq;
  stage.local_blocks = counts[2 * rank];
  stage.local_wells = counts[2 * rank + 1];
  const PetscInt local = s.end - s.first;
  const PetscInt units = s.nb + s.nwells;
  std::vector<PetscInt> pi;
  std::vector<PetscInt> pj;
  s.pressure_first.assign(static_cast<std::size_t>(local), 0);
  for (int u = 0; u < s.nb + s.nwells; ++u) {
    const int i = s.unit_row[u];
    if (i < 0) continue;
    s.pressure_first[static_cast<std::size_t>(i)] = pi.size();
    const int rows = u < s.nb ? s.neq : 1;
    for (int e = 0; e < rows; ++e) {
      for (std::size_t k = s.row_start[i]; k < s.row_start[i + 1]; ++k) {
        pi.push_back(s.position[u]);
        pj.push_back(s.position[s.col_unit[k]]);
      }
    }
  }
  s.pressure_values.assign(pi.size(), 0.0);
  petsc_check(MatCreate(PETSC_COMM_WORLD, &stage.ap), "MatCreate");
  petsc_check(MatSetSizes(stage.ap, local, local, units, units), "MatSetSizes");
  petsc_check(MatSetType(stage.ap, MATAIJ), "MatSetType");
  petsc_check(MatSetPreallocationCOO(stage.ap, static_cast<PetscCount>(pi.size()), pi.data(), pj.data()),
              "MatSetPreallocationCOO");
}

// Every process: rank 0 makes the structure and the numbering for jac, every
// process builds the objects for its rows. Returns the processor time of the
// matrices' set-up.
double build(BlockSystem& s, fdjr_type::Jacobian& jac, const std::string& options) {
  const bool root = comm::rank() == 0;
  destroy(s);
  UnitPattern p;
  std::vector<int> counts;
  std::vector<int> sizes(4, 0);
  if (root) {
    p = unit_pattern(jac);
    const Shape shape = jacobian_shape(jac);
    number_units(shape, p, comm::size(), s.position, counts);
    sizes = {jac.n, jac.neq, fdjr_type::state.nb, static_cast<int>(p.well_block.size())};
  }
  broadcast_ints(sizes);
  broadcast_ints(s.position);
  broadcast_ints(counts);
  broadcast_ints(p.start);
  broadcast_ints(p.column);
  s.n = sizes[0];
  s.neq = sizes[1];
  s.nb = sizes[2];
  s.nwells = sizes[3];
  s.layout = jac.layout;
  s.options = options;
  // The blocks whose structural row holds no well unknown: no well opens
  // them, and no well equation reads them.
  s.shifted.assign(static_cast<std::size_t>(s.nb), 1);
  for (int u = 0; u < s.nb; ++u) {
    for (int k = p.start[u]; k < p.start[u + 1]; ++k) {
      if (p.column[k] >= s.nb) s.shifted[static_cast<std::size_t>(u)] = 0;
    }
  }
  const int rank = comm::rank();
  for (int proc = 0; proc < rank; ++proc) s.first += counts[2 * proc] + counts[2 * proc + 1];
  s.end = s.first + counts[2 * rank] + counts[2 * rank + 1];

  const double t1 = processor_seconds();
  make_matrix(s, p);
  // The direct assembly's stencil places, where this process holds the grid.
  if (fdjr_type::state.nb == s.nb && fdjr_type::state.nfaces.allocated()) make_stencil(s);
  make_pressure_system(s, counts);
  const double t2 = processor_seconds();

  petsc_check(MatCreateVecs(s.ab, &s.x, &s.b), "MatCreateVecs");
  petsc_check(VecDuplicate(s.x, &s.r), "VecDuplicate");
  petsc_check(VecDuplicate(s.x, &s.residual), "VecDuplicate");
  petsc_check(VecDuplicate(s.x, &s.shift), "VecDuplicate");
  petsc_check(VecDuplicate(s.x, &s.pressure.w), "VecDuplicate");
  petsc_check(MatCreateVecs(s.pressure.ap, &s.pressure.yp, &s.pressure.rp), "MatCreateVecs");
  petsc_check(VecScatterCreateToAll(s.x, &s.gather, &s.xs), "VecScatterCreateToAll");
  petsc_check(KSPCreate(PETSC_COMM_WORLD, &s.ksp), "KSPCreate");
  petsc_check(KSPSetOperators(s.ksp, s.ab, s.ab), "KSPSetOperators");
  petsc_check(KSPSetFromOptions(s.ksp), "KSPSetFromOptions");
  install_pressure_stage(s.ksp, s.pressure);
  install_two_stage(s.ksp, s.pressure);
  s.kind_scale.assign(static_cast<std::size_t>(s.neq + s.nwells), 1.0);
  s.row_weight.assign(static_cast<std::size_t>(s.end - s.first) * s.neq, 0.0);
  s.kind_sums.assign(static_cast<std::size_t>(s.neq) * s.neq + s.neq, 0.0);
  s.built = true;
  return t2 - t1;
}

bool needs_build(const BlockSystem& s, const fdjr_type::Jacobian& jac, const std::string& options) {
  return !s.built || s.layout != jac.layout || s.n != jac.n || s.neq != jac.neq || s.options != options;
}

// ---- Values -----------------------------------------------------------------------

// Gets (or gives back) the value arrays of this process's parts.
void hold_arrays(BlockSystem& s) {
  const Parts parts = parts_of(s.ab, true);
  petsc_check(MatSeqBAIJGetArray(parts.diagonal, &s.held[0]), "MatSeqBAIJGetArray");
  if (parts.off_diagonal != nullptr) petsc_check(MatSeqBAIJGetArray(parts.off_diagonal, &s.held[1]), "MatSeqBAIJGetArray");
  s.target.part[0] = s.held[0];
  s.target.part[1] = s.held[1];
}

void release_arrays(BlockSystem& s) {
  const Parts parts = parts_of(s.ab, true);
  petsc_check(MatSeqBAIJRestoreArray(parts.diagonal, &s.held[0]), "MatSeqBAIJRestoreArray");
  if (parts.off_diagonal != nullptr) {
    petsc_check(MatSeqBAIJRestoreArray(parts.off_diagonal, &s.held[1]), "MatSeqBAIJRestoreArray");
  }
  s.held[0] = s.held[1] = nullptr;
  s.target.part[0] = s.target.part[1] = nullptr;
}

double& value(const BlockSystem& s, std::int64_t v) {
  return s.held[v & 1][v >> 1];
}

void set_identity(BlockSystem& s) {
  for (const std::int64_t v : s.identity) value(s, v) = 1.0;
}

// rank 0's entry list into the matrix, added up where entries meet, with
// every other structural value 0.
void add_list(BlockSystem& s, const fdjr_type::Jacobian& jac) {
  const bool root = comm::rank() == 0;
  if (comm::size() == 1) {
    hold_arrays(s);
    std::fill_n(s.held[0], s.part_blocks[0] * s.neq * s.neq, 0.0);
    set_identity(s);
    for (int k = 1; k <= jac.nnz; ++k) {
      double* at = s.target.entry(jac.rowind(k), jac.colind(k));
      if (at == nullptr) {
        internal_stop("entry " + std::to_string(k) + " at (" + std::to_string(jac.rowind(k)) + ", " +
                      std::to_string(jac.colind(k)) + ") lies outside the system's structure.");
      }
      *at += jac.acoo(k);
    }
    release_arrays(s);
    return;
  }
  petsc_check(MatZeroEntries(s.ab), "MatZeroEntries");
  if (root) {
    const int bs = s.neq;
    for (int k = 1; k <= jac.nnz; ++k) {
      const int r = jac.rowind(k);
      const int c = jac.colind(k);
      if (r < 1 || r > s.n || c < 1 || c > s.n) {
        internal_stop("entry " + std::to_string(k) + " lies outside the system of order " + std::to_string(s.n) + ".");
      }
      const PetscInt gr = static_cast<PetscInt>(s.position[s.target.unit_of(r)]) * bs + s.target.offset_of(r);
      const PetscInt gc = static_cast<PetscInt>(s.position[s.target.unit_of(c)]) * bs + s.target.offset_of(c);
      const PetscScalar v = jac.acoo(k);
      petsc_check(MatSetValues(s.ab, 1, &gr, 1, &gc, &v, ADD_VALUES), "MatSetValues");
    }
  }
  petsc_check(MatAssemblyBegin(s.ab, MAT_FINAL_ASSEMBLY), "MatAssemblyBegin");
  petsc_check(MatAssemblyEnd(s.ab, MAT_FINAL_ASSEMBLY), "MatAssemblyEnd");
  hold_arrays(s);
  set_identity(s);
  release_arrays(s);
}

// The residual's value of this process's local row (i, e): from its own
// rk (one process, or a direct assembly, whose rows each process computed),
// else from the vector r that carried rank 0's values to the owners.
struct ResidualSource {
  const double* local = nullptr;     // r's local array
  const double* caller = nullptr;    // rk(1)
};

// The largest magnitude of each column kind over this process's rows:
// largest_of[f] for unknown f of the blocks, largest_of[neq + w] for well
// unknown w. A value that is not a number is passed over, as std::max passes
// it. `Fixed` is neq when known at compile time, else 0. With it, each place
// of a block of a block row keeps its own running maximum over the blocks,
// so that a block is read in one loop over its values, and the places of a
// column are taken together at the end: a maximum does not depend on the
// order its values come in.
template <int Fixed>
void largest_by_kind(const BlockSystem& s, double* largest_of) {
  const int neq = Fixed > 0 ? Fixed : s.neq;
  const std::int64_t bs = neq;
  const PetscInt local = s.end - s.first;
  constexpr int square = Fixed * Fixed;
  double place_largest[Fixed > 0 ? square : 1] = {};
  for (PetscInt i = 0; i < local; ++i) {
    const int rows = s.row_unit[i] < s.nb ? neq : 1;
    for (std::size_t k = s.row_start[i]; k < s.row_start[i + 1]; ++k) {
      const int v = s.col_unit[k];
      const double* p = s.target.block(s.place[k]);
      if (v < s.nb) {
        if (Fixed > 0 && rows == neq) {
          for (int q = 0; q < square; ++q) place_largest[q] = std::max(place_largest[q], std::fabs(p[q]));
          continue;
        }
        for (int f = 0; f < neq; ++f) {
          const double* column = p + f * bs;
          double m = largest_of[f];
          for (int e = 0; e < rows; ++e) m = std::max(m, std::fabs(column[e]));
          largest_of[f] = m;
        }
      } else {
        double m = largest_of[neq + v - s.nb];
        for (int e = 0; e < rows; ++e) m = std::max(m, std::fabs(p[e]));
        largest_of[neq + v - s.nb] = m;
      }
    }
  }
  for (int q = 0; q < square; ++q) largest_of[q / Fixed] = std::max(largest_of[q / Fixed], place_largest[q]);
}

// Scales the rows of local unit row i: each row e by the inverse of its
// largest value after the column scales ks (1 for a row without a finite
// non-zero one), into row_scale[e]. Returns the first of its rows
// (1-based, the caller's numbering) without a non-zero value, 0 when every
// row has one. The products are those of scaling each row on its own.
// `Rows` is the row count when known at compile time (a block's rows with
// `Fixed` unknowns), else 0. With it, the blocks of the unit's block
// columns are read and scaled in one loop over their values: each place
// keeps its own running maximum (taken together by rows at the end, a
// maximum not depending on the order of its values) and its own factor
// row_scale[e]·ks[f], the product each row on its own would use.
template <int Fixed, int Rows>
int scale_unit_rows(BlockSystem& s, PetscInt i, const double* ks, double* row_largest_out, double* row_scale_out) {
  const int neq = Fixed > 0 ? Fixed : s.neq;
  const std::int64_t bs = neq;
  const int u = s.row_unit[i];
  const bool block = u < s.nb;
  const int rows = Rows > 0 ? Rows : (block ? neq : 1);
  constexpr int square = Rows * Rows;
  double largest_here[Rows > 0 ? Rows : 1];
  double scale_here[Rows > 0 ? Rows : 1];
  double place_largest[Rows > 0 ? square : 1];
  double place_factor[Rows > 0 ? square : 1];
  double* row_largest = Rows > 0 ? largest_here : row_largest_out;
  double* row_scale = Rows > 0 ? scale_here : row_scale_out;
  for (int q = 0; q < square; ++q) {
    place_largest[q] = 0.0;
    place_factor[q] = ks[q / Rows];
  }
  const std::size_t from = s.row_start[i];
  const std::size_t to = s.row_start[i + 1];
  for (int e = 0; e < rows; ++e) row_largest[e] = 0.0;
  for (std::size_t k = from; k < to; ++k) {
    const int v = s.col_unit[k];
    const double* p = s.target.block(s.place[k]);
    if (v < s.nb) {
      if constexpr (Rows > 0) {
        for (int q = 0; q < square; ++q) place_largest[q] = std::max(place_largest[q], std::fabs(p[q]) * place_factor[q]);
        continue;
      }
      for (int f = 0; f < neq; ++f) {
        const double kf = ks[f];
        const double* column = p + f * bs;
        for (int e = 0; e < rows; ++e) row_largest[e] = std::max(row_largest[e], std::fabs(column[e]) * kf);
      }
    } else {
      const double kw = ks[neq + v - s.nb];
      for (int e = 0; e < rows; ++e) row_largest[e] = std::max(row_largest[e], std::fabs(p[e]) * kw);
    }
  }
  for (int q = 0; q < square; ++q) row_largest[q % Rows] = std::max(row_largest[q % Rows], place_largest[q]);
  int empty_row = 0;
  for (int e = 0; e < rows; ++e) {
    const double largest = row_largest[e];
    const int old = block ? u * neq + e : s.nb * neq + (u - s.nb);
    if (largest == 0.0 && empty_row == 0) empty_row = old + 1;
    row_scale[e] = (std::isfinite(largest) && largest > 0.0) ? 1.0 / largest : 1.0;
  }
  for (int q = 0; q < square; ++q) place_factor[q] = row_scale[q % Rows] * place_factor[q];
  for (std::size_t k = from; k < to; ++k) {
    const int v = s.col_unit[k];
    double* p = s.target.block(s.place[k]);
    if (v < s.nb) {
      if constexpr (Rows > 0) {
        for (int q = 0; q < square; ++q) p[q] = 0.0 + p[q] * place_factor[q];
        continue;
      }
      for (int f = 0; f < neq; ++f) {
        const double kf = ks[f];
        double* column = p + f * bs;
        for (int e = 0; e < rows; ++e) column[e] = 0.0 + column[e] * (row_scale[e] * kf);
      }
    } else {
      const double kw = ks[neq + v - s.nb];
      for (int e = 0; e < rows; ++e) p[e] = 0.0 + p[e] * (row_scale[e] * kw);
    }
  }
  if constexpr (Rows > 0) {
    std::copy_n(largest_here, Rows, row_largest_out);
    std::copy_n(scale_here, Rows, row_scale_out);
  }
  return empty_row;
}

// This process's part of the scaled system summed by kinds: kind_sums(e, f)
// = the sum, over the rows of equation e of every block and the columns of
// unknown f of every block that no well opens, of each row's weight times
// its scaled value, that is of the unscaled rows by the scaled columns. The
// face terms of two blocks cancel in it; what is left is the storage.
// After the neq · neq sums, the count of this process's rows of each
// equation that reach another block's unknowns: an equation without any
// (the volume balance of the compositional route) is a constraint of each
// block on its own, which no flow between blocks carries.
template <int Fixed>
void sum_by_kind(BlockSystem& s) {
  const int neq = Fixed > 0 ? Fixed : s.neq;
  const std::int64_t bs = neq;
  const PetscInt local = s.end - s.first;
  // With `Fixed` unknowns the sums are held in locals, which the matrix's
  // values cannot alias, and copied out at the end.
  double here[Fixed > 0 ? Fixed * Fixed + Fixed : 1];
  double* m = Fixed > 0 ? here : s.kind_sums.data();
  double* coupled = m + neq * neq;
  std::fill_n(m, neq * neq + neq, 0.0);
  for (PetscInt i = 0; i < local; ++i) {
    const int u = s.row_unit[i];
    if (u >= s.nb) continue;
    const double* w = s.row_weight.data() + i * bs;
    for (std::size_t k = s.row_start[i]; k < s.row_start[i + 1]; ++k) {
      const int v = s.col_unit[k];
      if (v >= s.nb) continue;
      const double* p = s.target.block(s.place[k]);
      if (s.shifted[static_cast<std::size_t>(v)] != 0) {
        for (int f = 0; f < neq; ++f) {
          for (int e = 0; e < neq; ++e) m[e + f * neq] += w[e] * p[e + f * bs];
        }
      }
      if (v == u) continue;
      for (int e = 0; e < neq; ++e) {
        bool reaches = false;
        for (int f = 0; f < neq; ++f) reaches = reaches || p[e + f * bs] != 0.0;
        if (reaches) coupled[e] += 1.0;
      }
    }
  }
  if constexpr (Fixed > 0) std::copy_n(here, Fixed * Fixed + Fixed, s.kind_sums.data());
}

// Every process, its rows: scaled values, right-hand side, weights and
// pressure-system values. The largest value of each column kind (over all
// processes) sets the column scales; every row is then divided by its
// largest scaled value; the weights are the quasi-IMPES weights of each
// block's scaled diagonal block, 1 for a well row. Returns the first row
// (1-based, the caller's numbering) over all processes that holds no
// non-zero entry, 0 when there is none; the same on every process.
int scale(BlockSystem& s, const ResidualSource& rk) {
  const int neq = s.neq;
  const std::int64_t bs = neq;
  const PetscInt local = s.end - s.first;
  hold_arrays(s);
  std::vector<double>& largest_of = s.kind_largest;
  largest_of.assign(s.kind_scale.size(), 0.0);
  if (neq == 4) {
    largest_by_kind<4>(s, largest_of.data());
  } else {
    largest_by_kind<0>(s, largest_of.data());
  }
  if (comm::size() > 1) {
    const int status = MPI_Allreduce(MPI_IN_PLACE, largest_of.data(), static_cast<int>(largest_of.size()),
                                     MPI_DOUBLE, MPI_MAX, PETSC_COMM_WORLD);
    if (status != MPI_SUCCESS) internal_stop("MPI_Allreduce failed with code " + std::to_string(status));
  }
  for (std::size_t t = 0; t < largest_of.size(); ++t) {
    const double v = largest_of[t];
    s.kind_scale[t] = (std::isfinite(v) && v > 0.0) ? 1.0 / v : 1.0;
  }
  const double* ks = s.kind_scale.data();

  PetscScalar* rhs = nullptr;
  PetscScalar* weights = nullptr;
  petsc_check(VecGetArrayWrite(s.b, &rhs), "VecGetArrayWrite");
  petsc_check(VecGetArrayWrite(s.pressure.w, &weights), "VecGetArrayWrite");
  std::vector<double> work(static_cast<std::size_t>(2 * neq * neq + 3 * neq));
  double* row_largest = work.data() + 2 * neq * neq + neq;
  double* row_scale = row_largest + neq;
  int empty_row = 0;
  for (PetscInt i = 0; i < local; ++i) {
    const int u = s.row_unit[i];
    const bool block = u < s.nb;
    const int rows = block ? neq : 1;
    const int empty = neq != 4 ? scale_unit_rows<0, 0>(s, i, ks, row_largest, row_scale)
                      : block  ? scale_unit_rows<4, 4>(s, i, ks, row_largest, row_scale)
                               : scale_unit_rows<4, 0>(s, i, ks, row_largest, row_scale);
    if (empty_row == 0) empty_row = empty;
    for (int e = 0; e < rows; ++e) {
      const int old = block ? u * neq + e : s.nb * neq + (u - s.nb);
      const double residual = rk.caller != nullptr ? rk.caller[old] : rk.local[i * bs + e];
      rhs[i * bs + e] = -residual * row_scale[e];
      s.row_weight[static_cast<std::size_t>(i * bs + e)] = block ? 1.0 / row_scale[e] : 0.0;
    }
    double* w = weights + i * bs;
    if (block) {
      const std::int64_t d = find_place(s, static_cast<int>(i), u);
      quasi_impes_weights(neq, s.target.block(d), w, work.data(), work.data() + neq * neq);
    } else {
      w[0] = 1.0;
      for (int e = 1; e < neq; ++e) {
        w[e] = 0.0;
        rhs[i * bs + e] = 0.0;
      }
    }
    // The row's pressure-system values, while its blocks are in the cache.
    const std::size_t from = s.row_start[i];
    const std::size_t blocks = s.row_start[i + 1] - from;
    PetscScalar* values = s.pressure_values.data() + s.pressure_first[static_cast<std::size_t>(i)];
    for (int e = 0; e < rows; ++e) {
      for (std::size_t k = 0; k < blocks; ++k) values[e * blocks + k] = w[e] * s.target.block(s.place[from + k])[e];
    }
  }
  petsc_check(VecRestoreArrayWrite(s.pressure.w, &weights), "VecRestoreArrayWrite");
  petsc_check(VecRestoreArrayWrite(s.b, &rhs), "VecRestoreArrayWrite");
  release_arrays(s);
  if (comm::size() > 1) {
    int first = empty_row == 0 ? std::numeric_limits<int>::max() : empty_row;
    const int status = MPI_Allreduce(MPI_IN_PLACE, &first, 1, MPI_INT, MPI_MIN, PETSC_COMM_WORLD);
    if (status != MPI_SUCCESS)
      internal_stop("MPI_Allreduce failed with code " + std::to_string(status));
    empty_row = first == std::numeric_limits<int>::max() ? 0 : first;
  }
  return empty_row;
}

// Solves the small system m·c = g (n unknowns, m column-major, both
// overwritten) by elimination with complete pivoting after each row is
// divided by its largest value. Where the pivots left are below 1e-12 of
// the rows' largest (equations that no kind of unknown moves as a whole, or
// that depend on each other), the unknowns left take 0. c is 0 where
// nothing is finite.
void solve_small(int n, double* m, double* g, double* c) {
  std::vector<int> row(static_cast<std::size_t>(n));
  std::vector<int> col(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    row[i] = col[i] = i;
    double largest = 0.0;
    for (int j = 0; j < n; ++j) largest = std::max(largest, std::fabs(m[i + j * n]));
    if (!(std::isfinite(largest) && largest > 0.0)) largest = 0.0;
    const double f = largest > 0.0 ? 1.0 / largest : 0.0;
    for (int j = 0; j < n; ++j) m[i + j * n] *= f;
    g[i] *= f;
    c[i] = 0.0;
  }
  int rank = 0;
  for (; rank < n; ++rank) {
    int pr = rank;
    int pc = rank;
    double best = 0.0;
    for (int i = rank; i < n; ++i) {
      for (int j = rank; j < n; ++j) {
        const double v = std::fabs(m[row[i] + col[j] * n]);
        if (v > best) {
          best = v;
          pr = i;
          pc = j;
        }
      }
    }
    if (!(best > 1e-12)) break;
    std::swap(row[rank], row[pr]);
    std::swap(col[rank], col[pc]);
    const int r0 = row[rank];
    const int c0 = col[rank];
    for (int i = rank + 1; i < n; ++i) {
      const int ri = row[i];
      const double f = m[ri + c0 * n] / m[r0 + c0 * n];
      if (f == 0.0) continue;
      for (int j = rank; j < n; ++j) m[ri + col[j] * n] -= f * m[r0 + col[j] * n];
      g[ri] -= f * g[r0];
    }
  }
  for (int k = rank - 1; k >= 0; --k) {
    const int rk = row[k];
    double v = g[rk];
    for (int j = k + 1; j < rank; ++j) v -= m[rk + col[j] * n] * c[col[j]];
    c[col[k]] = v / m[rk + col[k] * n];
  }
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(c[i])) {
      std::fill_n(c, n, 0.0);
      return;
    }
  }
}

// Every process, after a converged solve, with s.residual = b − A·x: the
// step made to balance. The Krylov method stops at a relative tolerance, and
// what it leaves in the residual would go into the step's balances: summed
// over the blocks, the rows of an equation that flows carry between blocks
// are that quantity's imbalance over the whole reservoir (the face terms of
// two blocks cancel), and the exact Newton step leaves none of it to first
// order. So x is corrected by one value c_f per such equation f, added to
// unknown f of every block that no well opens, such that each of those
// equations' rows, summed over the blocks in the equation's own units, leave
// no residual: kind_sums(K, K)·c = g, K those equations, g_e the sum of the
// residual rows of equation e. Equations that couple no two blocks (a volume
// balance) are left out: their sum is no balance, and fixing it would shift
// every block's pressure. The perforated blocks are left as the solve put
// them, so that no well equation and no perforation's flow moves with the
// correction. The correction is of the size of what the solve left, and
// s.residual is updated with it (one product with the matrix); where it
// would leave a residual more than ten times the larger of the solve's own
// and the tolerance, it is not made and false is returned (the step is the
// Krylov method's; the caller then solves on to a tight tolerance). On
// SPE9 it leaves at most 1.7 times the solve's own (median 1.01); a small
// system of few blocks, whose uniform shift moves a large share of them,
// may take 3 times and is still a step to a loose tolerance.
bool conserve(BlockSystem& s) {
  const int neq = s.neq;
  const std::int64_t bs = neq;
  const PetscInt local = s.end - s.first;
  const std::size_t nm = static_cast<std::size_t>(neq) * neq;
  // The sums are read from the scaled matrix only for a solve that may be
  // corrected (the arrays are only read: the matrix keeps its state, and its
  // preconditioner stays set up for a solve carried on).
  hold_arrays(s);
  if (neq == 4) {
    sum_by_kind<4>(s);
  } else {
    sum_by_kind<0>(s);
  }
  release_arrays(s);
  // kind_sums, the couplings and g, summed over the processes together.
  std::vector<double> sums(nm + 2 * static_cast<std::size_t>(neq), 0.0);
  std::copy(s.kind_sums.begin(), s.kind_sums.end(), sums.begin());
  double* g = sums.data() + nm + neq;
  const PetscScalar* r = nullptr;
  petsc_check(VecGetArrayRead(s.residual, &r), "VecGetArrayRead");
  for (PetscInt i = 0; i < local; ++i) {
    if (s.row_unit[i] >= s.nb) continue;
    for (int e = 0; e < neq; ++e) g[e] += s.row_weight[static_cast<std::size_t>(i * bs + e)] * r[i * bs + e];
  }
  petsc_check(VecRestoreArrayRead(s.residual, &r), "VecRestoreArrayRead");
  if (comm::size() > 1) {
    const int status = MPI_Allreduce(MPI_IN_PLACE, sums.data(), static_cast<int>(sums.size()), MPI_DOUBLE,
                                     MPI_SUM, PETSC_COMM_WORLD);
    if (status != MPI_SUCCESS) internal_stop("MPI_Allreduce failed with code " + std::to_string(status));
  }
  std::vector<int> kinds;
  for (int e = 0; e < neq; ++e) {
    if (sums[nm + static_cast<std::size_t>(e)] > 0.0) kinds.push_back(e);
  }
  const int nk = static_cast<int>(kinds.size());
  if (nk == 0) return true;
  std::vector<double> m(static_cast<std::size_t>(nk) * nk);
  std::vector<double> gk(static_cast<std::size_t>(nk));
  std::vector<double> ck(static_cast<std::size_t>(nk), 0.0);
  for (int a = 0; a < nk; ++a) {
    gk[a] = g[kinds[a]];
    for (int b = 0; b < nk; ++b) m[a + b * nk] = sums[kinds[a] + kinds[b] * neq];
  }
  solve_small(nk, m.data(), gk.data(), ck.data());
  if (std::all_of(ck.begin(), ck.end(), [](double v) { return v == 0.0; })) return true;
  std::vector<double> c(static_cast<std::size_t>(neq), 0.0);
  for (int a = 0; a < nk; ++a) c[kinds[a]] = ck[a];

  PetscScalar* shift = nullptr;
  petsc_check(VecGetArrayWrite(s.shift, &shift), "VecGetArrayWrite");
  for (PetscInt i = 0; i < local; ++i) {
    const int u = s.row_unit[i];
    const bool moved = u < s.nb && s.shifted[static_cast<std::size_t>(u)] != 0;
    for (int f = 0; f < neq; ++f) shift[i * bs + f] = moved ? c[static_cast<std::size_t>(f)] : 0.0;
  }
  petsc_check(VecRestoreArrayWrite(s.shift, &shift), "VecRestoreArrayWrite");
  PetscReal rtol = 0.0;
  PetscReal before = 0.0;
  PetscReal b_norm = 0.0;
  PetscReal after = 0.0;
  petsc_check(KSPGetTolerances(s.ksp, &rtol, nullptr, nullptr, nullptr), "KSPGetTolerances");
  petsc_check(VecNorm(s.residual, NORM_2, &before), "VecNorm");
  petsc_check(VecNorm(s.b, NORM_2, &b_norm), "VecNorm");
  petsc_check(MatMult(s.ab, s.shift, s.r), "MatMult");
  petsc_check(VecAXPY(s.residual, -1.0, s.r), "VecAXPY");
  petsc_check(VecNorm(s.residual, NORM_2, &after), "VecNorm");
  if (after <= 10.0 * std::max(before, rtol * b_norm)) {
    petsc_check(VecAXPY(s.x, 1.0, s.shift), "VecAXPY");
    return true;
  }
  petsc_check(VecAXPY(s.residual, 1.0, s.r), "VecAXPY");
  return false;
}

// Every process: the pressure stage's multigrid is set up at the first
// Newton iteration of a step (and at every solve of any other system) and
// kept for the step's later iterations, whose pressure systems differ
// little from the first: on SPE9 and the 30,250-block case it costs about
// 2 % more Krylov iterations and saves the set-up of every later iteration
// (bench/README.md, tenth round). The matrix and its ILU(0) are those of
// each iteration. "-cpr_ksp_reuse_preconditioner", when given, decides
// instead.
void keep_pressure_stage(BlockSystem& s, int newton_iteration) {
  if (s.pressure.ksp == nullptr) return;
  PetscBool given = PETSC_FALSE;
  petsc_check(PetscOptionsHasName(nullptr, "cpr_", "-ksp_reuse_preconditioner", &given), "PetscOptionsHasName");
  if (given == PETSC_TRUE) return;
  petsc_check(KSPSetReusePreconditioner(s.pressure.ksp, newton_iteration >= 2 ? PETSC_TRUE : PETSC_FALSE),
              "KSPSetReusePreconditioner");
}

// Every process: the whole of v (the layout of x) into `to` (1-based, the
// caller's numbering), unscaled by the column kinds when `step`; nothing
// is written where `to` is nullptr.
void gather_by_unit(BlockSystem& s, Vec v, Array<double, 1>* to, bool step) {
  petsc_check(VecScatterBegin(s.gather, v, s.xs, INSERT_VALUES, SCATTER_FORWARD), "VecScatterBegin");
  petsc_check(VecScatterEnd(s.gather, v, s.xs, INSERT_VALUES, SCATTER_FORWARD), "VecScatterEnd");
  if (to == nullptr) return;
  const PetscScalar* all = nullptr;
  petsc_check(VecGetArrayRead(s.xs, &all), "VecGetArrayRead");
  const int neq = s.neq;
  for (int u = 0; u < s.nb; ++u) {
    const PetscScalar* x = all + static_cast<std::int64_t>(s.position[u]) * neq;
    for (int e = 0; e < neq; ++e) (*to)(u * neq + e + 1) = step ? x[e] * s.kind_scale[e] : x[e];
  }
  for (int w = 0; w < s.nwells; ++w) {
    const PetscScalar x = all[static_cast<std::int64_t>(s.position[s.nb + w]) * neq];
    (*to)(s.nb * neq + w + 1) = step ? x * s.kind_scale[neq + w] : x;
  }
  petsc_check(VecRestoreArrayRead(s.xs, &all), "VecRestoreArrayRead");
}

// The residual of this process's rows into r.
void put_own_residual(BlockSystem& s, const fdjr_type::Jacobian& jac) {
  PetscScalar* r = nullptr;
  petsc_check(VecGetArrayWrite(s.r, &r), "VecGetArrayWrite");
  const int neq = s.neq;
  for (std::size_t i = 0; i < s.row_unit.size(); ++i) {
    const int u = s.row_unit[i];
    PetscScalar* row = r + i * static_cast<std::size_t>(neq);
    for (int e = 0; e < neq; ++e) row[e] = 0.0;
    if (u < s.nb) {
      for (int e = 0; e < neq; ++e) row[e] = jac.rk(u * neq + e + 1);
    } else {
      row[0] = jac.rk(s.nb * neq + (u - s.nb) + 1);
    }
  }
  petsc_check(VecRestoreArrayWrite(s.r, &r), "VecRestoreArrayWrite");
}

}  // namespace

// ---- Direct assembly ------------------------------------------------------------------

}  // namespace fimres::solver

namespace fimres {

const fdjr_type::BlockTarget* begin_direct_assembly(fdjr_type::Jacobian& jac) {
  if (!comm::active()) return nullptr;
  if (!solver::has_block_shape(jac) || !solver::block_format_wanted(jac.neq)) return nullptr;
  solver::BlockSystem& s = solver::systems()[jac.ijac];
  const std::string options = solver::options_now();
  if (solver::needs_build(s, jac, options)) solver::build(s, jac, options);
  solver::hold_arrays(s);
  // Only the blocks of the wells are added to; every stencil block is
  // written whole by the assembly.
  const std::int64_t square = static_cast<std::int64_t>(s.neq) * s.neq;
  for (const std::int64_t p : s.well_blocks) std::fill_n(s.target.block(p), square, 0.0);
  solver::set_identity(s);
  return &s.target;
}

void end_direct_assembly(fdjr_type::Jacobian& jac) {
  solver::BlockSystem& s = solver::systems()[jac.ijac];
  solver::release_arrays(s);
  s.direct_values = true;
}

std::vector<MatrixEntry> assembled_entries(const fdjr_type::Jacobian& jac) {
  std::vector<MatrixEntry> entries;
  const auto found = solver::systems().find(jac.ijac);
  if (!jac.direct_assembled || found == solver::systems().end() || !found->second.direct_values) return entries;
  solver::BlockSystem& s = found->second;
  solver::hold_arrays(s);
  const int neq = s.neq;
  auto unknown = [&](int u, int e) { return u < s.nb ? u * neq + e + 1 : s.nb * neq + (u - s.nb) + 1; };
  for (std::size_t i = 0; i < s.row_unit.size(); ++i) {
    const int u = s.row_unit[i];
    const int rows = u < s.nb ? neq : 1;
    for (int e = 0; e < rows; ++e) {
      for (std::size_t k = s.row_start[i]; k < s.row_start[i + 1]; ++k) {
        const int v = s.col_unit[k];
        const double* p = s.target.block(s.place[k]);
        const int columns = v < s.nb ? neq : 1;
        for (int f = 0; f < columns; ++f) entries.push_back({unknown(u, e), unknown(v, f), p[e + f * neq]});
      }
    }
  }
  solver::release_arrays(s);
  return entries;
}

}  // namespace fimres

namespace fimres::solver {

void release_block_system(int key) {
  const auto found = systems().find(key);
  if (found == systems().end()) return;
  destroy(found->second);
  systems().erase(found);
}

void release_block_systems() {
  for (auto& [number, system] : systems()) destroy(system);
  systems().clear();
}

LinearSolveOutcome solve_block(int key, fdjr_type::Jacobian& jac, int newton_iteration, double& prealloc_seconds) {
  const bool root = comm::rank() == 0;
  BlockSystem& s = systems()[key];
  const std::string options = options_now();
  bool direct = root && jac.direct_assembled;
  bool rebuild = root && needs_build(s, jac, options);
  comm::broadcast(direct);
  comm::broadcast(rebuild);
  if (direct && (rebuild || !s.direct_values)) {
    internal_stop("the matrix of a direct assembly was rebuilt before its solve.");
  }
  if (rebuild) {
    prealloc_seconds = build(s, jac, options);
  }
  if (root) {
    check_extent("rk", jac.rk.size(), jac.n);
    check_extent("dk", jac.dk.size(), jac.n);
    if (!direct) {
      check_extent("rowind", jac.rowind.size(), jac.nnz);
      check_extent("colind", jac.colind.size(), jac.nnz);
      check_extent("acoo", jac.acoo.size(), jac.nnz);
    }
  }
  if (!direct) add_list(s, jac);
  s.direct_values = false;

  ResidualSource source;
  const PetscScalar* local_rk = nullptr;
  if (direct || comm::size() == 1) {
    source.caller = jac.rk.data();
  } else {
    // rank 0's residual to the owners of its rows.
    petsc_check(VecSet(s.r, 0.0), "VecSet");
    if (root) {
      for (int old = 1; old <= s.n; ++old) {
        const PetscInt g = static_cast<PetscInt>(s.position[s.target.unit_of(old)]) * s.neq + s.target.offset_of(old);
        petsc_check(VecSetValue(s.r, g, jac.rk(old), INSERT_VALUES), "VecSetValue");
      }
    }
    petsc_check(VecAssemblyBegin(s.r), "VecAssemblyBegin");
    petsc_check(VecAssemblyEnd(s.r), "VecAssemblyEnd");
    petsc_check(VecGetArrayRead(s.r, &local_rk), "VecGetArrayRead");
    source.local = local_rk;
  }
  const int empty_row = scale(s, source);
  if (local_rk != nullptr) petsc_check(VecRestoreArrayRead(s.r, &local_rk), "VecRestoreArrayRead");
  petsc_check(MatSetValuesCOO(s.pressure.ap, s.pressure_values.data(), INSERT_VALUES), "MatSetValuesCOO");
  // The assembly marks the matrix as changed, so the preconditioner is set up
  // again for the new values.
  petsc_check(MatAssemblyBegin(s.ab, MAT_FINAL_ASSEMBLY), "MatAssemblyBegin");
  petsc_check(MatAssemblyEnd(s.ab, MAT_FINAL_ASSEMBLY), "MatAssemblyEnd");
  petsc_check(VecSet(s.x, 0.0), "VecSet");

  // The solve's outcome goes back to the caller, who must not take a diverged
  // solve's vector as a step.
  LinearSolveOutcome outcome;
  if (empty_row != 0) {
    outcome = singular(empty_row);
  } else {
    const bool own_rtol = !krylov_rtol_given();
    const double rtol = newton_iteration >= 1 ? newton_rtol : fixed_rtol;
    if (own_rtol) set_relative_tolerance(s.ksp, rtol);
    keep_pressure_stage(s, newton_iteration);
    outcome = krylov_solve(s.ksp, s.b, s.x);
    if (outcome.converged()) {
      petsc_check(MatMult(s.ab, s.x, s.residual), "MatMult");
      petsc_check(VecAYPX(s.residual, -1.0, s.b), "VecAYPX");
      // Only a step of the program's own loose tolerance is corrected. A
      // solve to 1e-8 or to the options' "-ksp_rtol" leaves its balances as
      // an exact step would, and a correction of what rounding leaves can
      // shift the blocks along a direction the system barely resists (the
      // two-layer producer of tests/runs/well_limits_runs_test.cpp, solved
      // to 1e-12, cut its fourth step three times on one process and not
      // on two). Where no correction closes the balances (one that would
      // throw the blocks beside the wells), a loose step is solved on from
      // where it stands to the tight tolerance.
      if (own_rtol && rtol > fixed_rtol && !conserve(s)) {
        set_relative_tolerance(s.ksp, fixed_rtol);
        petsc_check(KSPSetInitialGuessNonzero(s.ksp, PETSC_TRUE), "KSPSetInitialGuessNonzero");
        const int loose_iterations = outcome.iterations;
        outcome = krylov_solve(s.ksp, s.b, s.x);
        petsc_check(KSPSetInitialGuessNonzero(s.ksp, PETSC_FALSE), "KSPSetInitialGuessNonzero");
        outcome.iterations += loose_iterations;
        if (outcome.converged()) {
          petsc_check(MatMult(s.ab, s.x, s.residual), "MatMult");
          petsc_check(VecAYPX(s.residual, -1.0, s.b), "VecAYPX");
        }
      }
      if (outcome.converged()) check_true_residual(s.ksp, s.ab, s.b, s.x, s.residual, outcome);
    }
  }

  // The step on every process that holds the system, in its numbering and
  // units; after a direct assembly also the residual rows of the others.
  const bool holds = jac.dk.size() >= static_cast<std::size_t>(s.n) && jac.rk.size() >= static_cast<std::size_t>(s.n);
  gather_by_unit(s, s.x, holds ? &jac.dk : nullptr, true);
  if (direct) {
    put_own_residual(s, jac);
    gather_by_unit(s, s.r, holds ? &jac.rk : nullptr, false);
  }
  return outcome;
}

}  // namespace fimres::solver
