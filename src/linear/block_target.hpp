// Where a direct assembly writes its entries: this process's rows of the
// block matrix the linear solve works on, with no entry list between them.
//
// The matrix is held in neq × neq blocks, one per coupling of two units (a
// unit is a block of the grid, or one well unknown padded to a whole block);
// a block's values lie column by column, the value of its row e and column f
// at e + f·neq. Within a well unknown's block only row 0 (its equation) and
// column 0 (the unknown) carry entries; the other places are padding that
// the assembly never touches.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fimres::fdjr_type {

struct BlockTarget {
  static constexpr std::int64_t none = -1;

  int neq = 0;
  int nb = 0;  // units 0 .. nb−1 are the grid's blocks, the rest well unknowns
  // Value arrays of the matrix's diagonal and off-diagonal parts (this
  // process's columns and the others'). A place p names block p >> 1 of
  // part p & 1.
  double* part[2] = {nullptr, nullptr};
  // stencil[(l − 1) + 7·(b − 1)]: place of the block (ifaces(b, l), b), the
  // rows of the l-th stencil entry of block b by b's columns; none when
  // those rows are not this process's.
  const std::int64_t* stencil = nullptr;
  // This process's rows: the local row of each unit (−1 for another
  // process's), and each local row's structural columns (units, ascending)
  // with their places.
  const int* unit_row = nullptr;
  const std::size_t* row_start = nullptr;
  const int* col_unit = nullptr;
  const std::int64_t* place = nullptr;
  // evaluated[b − 1] = 1 for each block this process evaluates: its own and
  // their neighbours, the columns whose forward differences reach its rows.
  const char* evaluated = nullptr;

  double* block(std::int64_t p) const { return part[p & 1] + (p >> 1) * static_cast<std::int64_t>(neq) * neq; }

  // Unit of unknown r (1-based) and r's place within the unit.
  int unit_of(int r) const { return r <= nb * neq ? (r - 1) / neq : nb + (r - 1 - nb * neq); }
  int offset_of(int r) const { return r <= nb * neq ? (r - 1) % neq : 0; }

  // True when unit u's rows are this process's.
  bool owns(int u) const { return unit_row[u] >= 0; }
  // True when this process evaluates block b (1-based).
  bool evaluates(int b) const { return evaluated[b - 1] != 0; }

  // Address of the value of entry (r, c), 1-based unknowns; nullptr when
  // row r is not this process's or (r, c) lies outside the structure.
  double* entry(int r, int c) const {
    const int u = unit_of(r);
    const int row = unit_row[u];
    if (row < 0) return nullptr;
    const int v = unit_of(c);
    std::size_t lo = row_start[row];
    std::size_t hi = row_start[row + 1];
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (col_unit[mid] < v) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo == row_start[row + 1] || col_unit[lo] != v) return nullptr;
    return block(place[lo]) + offset_of(c) * neq + offset_of(r);
  }
};

}  // namespace fimres::fdjr_type
