// One weighted least-squares operator S = (M^T W M)^-1 M^T W through the
// dense solver, with the normal matrix equilibrated to a unit diagonal so
// that offsets of hundreds of metres and their squares meet in one matrix
// without losing digits, and tested for a fit the window cannot determine.
#include <cmath>
#include <string>

#include "common/stop.hpp"
#include "fluxcorr/least_squares.hpp"
#include "fluxcorr/stencil_window.hpp"

namespace fimres::least_squares_detail {

namespace {

// Smallest pivot of the equilibrated normal matrix's Cholesky factor that
// still counts as a determined fit: below it the window's centroids are
// coplanar (or, for the second-order terms, on a quadric) to rounding.
constexpr double pivot_floor = 1e-12;

constexpr const char* face_names[6] = {"top", "bottom", "north", "south", "east", "west"};

[[noreturn]] void undetermined_fit(int i, int j, int k, int face) {
  std::string where = "mesh cell (" + std::to_string(i - 1) + ", " + std::to_string(j - 1) + ", " +
                      std::to_string(k - 1) + ")";
  if (face > 0) {
    where = "face " + std::to_string(face) + " (" + face_names[face - 1] + ") of " + where;
  }
  stop_run(exit_run_failed,
           " The flux correction cannot fit the phase heads around " + where +
               ": the centroids of its 27-cell window do not determine the fit (the normal "
               "matrix cannot be factorised or its operator is not finite).");
}

}  // namespace

FitSolve::FitSolve(int nb)
    : nb_(nb), a_(nb, nb), b_(nb, stencil_window::slots), x_(nb, stencil_window::slots) {}

void FitSolve::solve(const FitRows& rows, DenseSolve solver, int i, int j, int k, int face) {
  constexpr int n_slots = stencil_window::slots;
  const int nb = nb_;
  // B = M^T W, A = B M.
  for (int s = 1; s <= n_slots; ++s) {
    for (int t = 1; t <= nb; ++t) b_(t, s) = rows.m[s - 1][t - 1] * rows.w[s - 1];
  }
  for (int u = 1; u <= nb; ++u) {
    for (int t = 1; t <= nb; ++t) {
      double sum = 0.0;
      for (int s = 1; s <= n_slots; ++s) sum += b_(t, s) * rows.m[s - 1][u - 1];
      a_(t, u) = sum;
    }
  }
  // Equilibrate: D A D with D = diag(A)^-1/2, and D B.
  for (int t = 1; t <= nb; ++t) {
    const double diagonal = a_(t, t);
    if (!(diagonal > 0.0) || !std::isfinite(diagonal)) undetermined_fit(i, j, k, face);
    scale_[t - 1] = 1.0 / std::sqrt(diagonal);
  }
  for (int u = 1; u <= nb; ++u) {
    for (int t = 1; t <= nb; ++t) a_(t, u) *= scale_[t - 1] * scale_[u - 1];
  }
  for (int s = 1; s <= n_slots; ++s) {
    for (int t = 1; t <= nb; ++t) b_(t, s) *= scale_[t - 1];
  }
  // A symmetric positive definite normal matrix has a Cholesky factor with
  // pivots clear of zero; a singular one does not.
  double l[10][10]{};
  for (int c = 0; c < nb; ++c) {
    double pivot = a_(c + 1, c + 1);
    for (int p = 0; p < c; ++p) pivot -= l[c][p] * l[c][p];
    if (!(pivot > pivot_floor)) undetermined_fit(i, j, k, face);
    l[c][c] = std::sqrt(pivot);
    for (int r = c + 1; r < nb; ++r) {
      double v = a_(r + 1, c + 1);
      for (int p = 0; p < c; ++p) v -= l[r][p] * l[c][p];
      l[r][c] = v / l[c][c];
    }
  }
  solver(nb, n_slots, a_, b_, x_);
  for (int s = 1; s <= n_slots; ++s) {
    for (int t = 1; t <= nb; ++t) {
      x_(t, s) *= scale_[t - 1];
      if (!std::isfinite(x_(t, s))) undetermined_fit(i, j, k, face);
    }
  }
}

}  // namespace fimres::least_squares_detail
