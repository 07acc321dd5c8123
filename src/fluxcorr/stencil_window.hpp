// The 3 x 3 x 3 window of cells over which the flux correction fits the
// phase heads of a cell, and the basis of the fit.
//
// Along each axis a real cell at padded index q, in a direction of n >= 3
// real cells, has its window centred at q, shifted one cell inward on the
// first (q = 2) and last (q = n+1) real layers, so that every window holds
// 27 real cells. Slot s = 1 + 9a + 3b + c (a, b, c in 0..2) is the cell
// (Ci+1-a, Cj+1-b, Ck+1-c): k descends fastest, then j, then i; slot 14 is
// the window centre.
#pragma once

#include <string_view>

#include "common/text.hpp"

namespace fimres::stencil_window {

constexpr int slots = 27;

// Window centre along an axis of n real cells for the cell at padded index q.
constexpr int centre(int q, int n) {
  return q == 2 ? 3 : (q == n + 1 ? n : q);
}

// True on the first or last real layer of the axis.
constexpr bool on_layer(int q, int n) {
  return q == 2 || q == n + 1;
}

// True when the cell lies on a first or last real layer of any axis.
constexpr bool boundary_class(int i, int j, int k, int nx, int ny, int nz) {
  return on_layer(i, nx) || on_layer(j, ny) || on_layer(k, nz);
}

struct Position {
  int i, j, k;
};

// The cell of slot s (1..27) in the window centred at (ci, cj, ck).
constexpr Position slot_cell(int s, int ci, int cj, int ck) {
  const int a = (s - 1) / 9, b = ((s - 1) / 3) % 3, c = (s - 1) % 3;
  return {ci + 1 - a, cj + 1 - b, ck + 1 - c};
}

// Basis terms of the fit: 4 for "FIRST_ORDER", 10 for "SECOND_ORDER"
// (trailing blanks ignored), 0 for every other switch.
inline int basis_size(std::string_view correction_type) {
  if (keyword_is(correction_type, "FIRST_ORDER")) return 4;
  if (keyword_is(correction_type, "SECOND_ORDER")) return 10;
  return 0;
}

// The nb basis terms at offset (dx, dy, dz): 1, dx, dy, dz and then
// dx^2/2, dy^2/2, dz^2/2, dx dy, dx dz, dy dz.
inline void basis_terms(double dx, double dy, double dz, int nb, double* row) {
  row[0] = 1.0;
  row[1] = dx;
  row[2] = dy;
  row[3] = dz;
  if (nb < 10) return;
  row[4] = 0.5 * dx * dx;
  row[5] = 0.5 * dy * dy;
  row[6] = 0.5 * dz * dz;
  row[7] = dx * dy;
  row[8] = dx * dz;
  row[9] = dy * dz;
}

}  // namespace fimres::stencil_window
