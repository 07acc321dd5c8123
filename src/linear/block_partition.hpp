// Which blocks' properties each process evaluates, and the moves of
// per-block values between the processes.
//
// When several processes each assemble their own rows (the direct assembly
// into the block matrix, petsc_solver.hpp), every block belongs to the
// process whose rows hold it: whole vertical columns of blocks, as the linear
// solve numbers them. Each process then evaluates the properties of its own
// blocks only. The other blocks its assembly reads (every block within two
// faces of one of its own: the neighbours it differentiates and theirs) and
// the perforated blocks of the current wells (every process evaluates every
// well's rates) it holds as copies, which exchange() brings from their
// owners: the bits the owner computed, since a block's properties depend on
// the block's own state alone (DECISIONS 43). gather_on_rank0() brings every
// block's values to rank 0 before it writes results. A sum over the blocks is
// made of each process's partial sum over its own blocks, added up in rank
// order (sum_over_processes), the same number on every process; a largest
// value, or the first block that fails a test, is each process's own merged
// with the others' (merge_over_processes), exactly the one-process result.
//
// Without a spread (one process; the point matrix, whose rows every process
// assembles; a model that reads every block's properties) every process
// evaluates and holds every block, the moves do nothing and a sum over the
// processes is the process's own.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "common/array.hpp"
#include "core/convergence_measures.hpp"

namespace fimres::partition {

// A per-cell array as the moves see it: the values of padded cell c lie
// together at base + (c − first_cell)·bytes_per_cell, for `cells` cells.
struct CellField {
  std::byte* base = nullptr;
  std::size_t bytes_per_cell = 0;
  int first_cell = 0;
  int cells = 0;
};

// The cell is the last dimension of a model's per-cell arrays. An array that
// is not allocated moves nothing.
template <typename T, int Rank>
CellField cell_field(Array<T, Rank>& a) {
  if (!a.allocated() || a.size(Rank) == 0) return {};
  return CellField{reinterpret_cast<std::byte*>(a.data()), sizeof(T) * (a.size() / a.size(Rank)),
                   a.lbound(Rank), a.size(Rank)};
}

// Whether the active models let the properties be spread (the driver says
// so once the case is set up; false until then).
void allow_spread(bool allowed);

// Brings the partition up to date with the Jacobian module's grid and well
// set; does nothing when they have not changed. Every process calls it at
// the same points; it needs no communication.
void refresh();

// Back to the state before allow_spread (tests).
void reset();

// True when the properties are spread over the processes.
bool spread();
// True when this process evaluates block b (active-block position 1..nb):
// its own blocks, or every block without a spread.
bool evaluates(int b);
// True when this process holds block b's properties after an exchange.
bool holds(int b);

// Every held block's values of `fields` from the block's owner. Collective.
void exchange(std::span<const CellField> fields);
// Every block's values of `fields` on rank 0, from each block's owner.
// Collective.
void gather_on_rank0(std::span<const CellField> fields);

// The sum of every process's partial sums, entry by entry, added in rank
// order: the same numbers on every process. Collective.
void sum_over_processes(std::span<double> partials);
double sum_over_processes(double partial);
int sum_over_processes(int partial);
// The smallest of every process's values. Collective.
int min_over_processes(int value);

// The processes taking part in a spread (1 without one).
int process_count();

// Every process's `bytes` bytes at `mine`, in rank order, at `all` (room for
// one copy per process; one copy without a spread). Collective.
void gather_from_every_process(const void* mine, std::size_t bytes, void* all);

// Every process's `bytes` bytes at `mine` (any length), joined in rank
// order: the same bytes on every process (`mine` alone without a spread).
// Collective.
std::vector<std::byte> join_over_processes(const void* mine, std::size_t bytes);

// Every process's list joined in rank order, the same on every process.
// Collective.
template <typename T>
std::vector<T> join_over_processes(const std::vector<T>& mine) {
  static_assert(std::is_trivially_copyable_v<T>, "values move between processes as bytes");
  if (!spread()) return mine;
  const std::vector<std::byte> all = join_over_processes(mine.data(), mine.size() * sizeof(T));
  std::vector<T> joined(all.size() / sizeof(T));
  if (!joined.empty()) std::memcpy(joined.data(), all.data(), joined.size() * sizeof(T));
  return joined;
}

// `mine` merged with every other process's value in rank order (T::merge
// takes a later process's value into the merged one): the same on every
// process. A T holds the result of one process's own blocks, and its merge
// keeps what the one-process loop over every block would keep (the largest
// value and the lowest block holding it, say). Collective.
template <typename T>
T merge_over_processes(const T& mine) {
  static_assert(std::is_trivially_copyable_v<T>, "values move between processes as bytes");
  if (!spread()) return mine;
  std::vector<T> all(static_cast<std::size_t>(process_count()));
  gather_from_every_process(&mine, sizeof(T), all.data());
  T merged = all.front();
  for (std::size_t q = 1; q < all.size(); ++q) merged.merge(all[q]);
  return merged;
}

// How a measure's part over this process's entries meets the other
// processes' parts.
inline constexpr ProcessParts parts_over_processes{&merge_over_processes<MaxPart>,
                                                   &merge_over_processes<NormPart>};

// A view of a vector of the main system (a row per entry: block b's rows
// (b − 1)·neq + 1 .. b·neq, then the wells' rows) from row `first`, `size`
// entries `stride` rows apart. With a spread the view says which entries
// this process takes, the rows of its own blocks and, on rank 0, the wells'
// rows, and the measures over it combine every process's part.
StridedView main_rows_view(const Array<double, 1>& v, int first, int size, int stride);

}  // namespace fimres::partition
