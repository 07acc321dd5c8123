#include "fluxcorr/flux_correction.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "common/allocate.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "fluxcorr/cell_diagnostics.hpp"
#include "fluxcorr/correction_stencils.hpp"
#include "fluxcorr/gradients.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"

namespace fimres {

namespace {

constexpr double pi = 3.141592653589793;

bool switch_is_known(std::string_view type) {
  return keyword_is(type, "NONE") || keyword_is(type, "FIRST_ORDER") ||
         keyword_is(type, "SECOND_ORDER");
}

bool second_order() {
  return keyword_is(flux_correction.correction_type, "SECOND_ORDER");
}

// Not on the outer boundary, and a non-orthogonality angle of at least
// tol_angle degrees; an angle that is not a number fails.
bool corrected(int f) {
  const auto& nm = nomesh_variables;
  if (nm.is_boundary_f(f) != 0) return false;
  return std::acos(nm.theta_f(f)) * 180.0 / pi >= nm.tol_angle;
}

// Visits every real cell, k outermost, i innermost, with its cell number.
template <typename Visit>
void for_cells(Visit visit) {
  const auto& nm = nomesh_variables;
  int c = 0;
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) visit(i, j, k, ++c);
    }
  }
}

// Component sums of a per-face phase array over the six faces of cell c:
// oil x_o + rv x_g, gas x_g + rs x_o, water x_w.
void component_sums(const Array<double, 2>& x, int c, double sum[3]) {
  const auto& fc = flux_correction;
  sum[0] = sum[1] = sum[2] = 0.0;
  for (int m = 1; m <= 6; ++m) {
    const int f = 6 * (c - 1) + m;
    const double rv = fc.face_rv(c, m), rs = fc.face_rs(c, m);
    sum[0] += x(f, 1) + rv * x(f, 2);
    sum[1] += x(f, 2) + rs * x(f, 1);
    sum[2] += x(f, 3);
  }
}

}  // namespace

bool correction_on() {
  const auto& type = flux_correction.correction_type;
  return keyword_is(type, "FIRST_ORDER") || keyword_is(type, "SECOND_ORDER");
}

void init_correction_arrays() {
  auto& fc = flux_correction;
  if (!switch_is_known(fc.correction_type)) fc.num_faces = 10;
  if (!fc.tangential_flux.allocated()) {
    allocate_new(fc.tangential_flux, "tangential_flux", fc.num_faces, 3);
    allocate_new(fc.skew_flux, "skew_flux", fc.num_faces, 3);
  }
  // A second pass of the run (base-case mode) keeps the arrays of the first.
  if (!fc.face_mobility.allocated()) {
    allocate_new(fc.face_mobility, "face_mobility", fc.num_cells, 3, 6);
    allocate_new(fc.face_rs, "face_rs", fc.num_cells, 6);
    allocate_new(fc.face_rv, "face_rv", fc.num_cells, 6);
  }
  // The two sides of every face and the drives serve only a correction that
  // is switched on: on a large mesh without it they would be megabytes of
  // zeros that nothing reads (every reader asks correction_on() first).
  if (correction_on() && !fc.face_mobility_own.allocated()) {
    allocate_new(fc.face_mobility_own, "face_mobility_own", fc.num_cells, 3, 6);
    allocate_new(fc.face_mobility_across, "face_mobility_across", fc.num_cells, 3, 6);
    allocate_new(fc.face_two_point, "face_two_point", fc.num_cells, 3, 6);
    allocate_new(fc.face_potential_difference, "face_potential_difference", fc.num_cells, 3, 6);
    allocate_new(fc.tangential_drive, "tangential_drive", fc.num_faces, 3);
    allocate_new(fc.skew_drive, "skew_drive", fc.num_faces, 3);
  }
  fc.tangential_flux = 0.0;
  fc.skew_flux = 0.0;
  fc.face_mobility_own = 0.0;
  fc.face_mobility_across = 0.0;
  fc.face_two_point = 0.0;
  fc.face_potential_difference = 0.0;
  fc.tangential_drive = 0.0;
  fc.skew_drive = 0.0;
}

namespace {

// The mobility of every face and phase, taken upstream of the phase's whole
// flux: the two-point drive the black-oil evaluation found plus the
// correction's drive (DECISIONS 38). Both copies of a face see opposite
// drives, so they take the same side.
// reads: face_two_point, face_mobility_own/across, tangential_drive, skew_drive
// writes: face_mobility
void upstream_face_mobility() {
  auto& fc = flux_correction;
  for (int c = 1; c <= fc.num_cells; ++c) {
    for (int m = 1; m <= 6; ++m) {
      const int f = 6 * (c - 1) + m;
      for (int p = 1; p <= 3; ++p) {
        const double whole = fc.face_two_point(c, p, m) + correction_drive(f, p);
        fc.face_mobility(c, p, m) = neighbour_upstream(whole) ? fc.face_mobility_across(c, p, m)
                                                              : fc.face_mobility_own(c, p, m);
      }
    }
  }
}

// T and S of every face from their drives and the face's upstream mobility.
// reads: tangential_drive, skew_drive, face_mobility   writes: tangential_flux, skew_flux
void face_fluxes(bool skew) {
  auto& fc = flux_correction;
  for (int c = 1; c <= fc.num_cells; ++c) {
    for (int m = 1; m <= 6; ++m) {
      const int f = 6 * (c - 1) + m;
      for (int p = 1; p <= 3; ++p) {
        fc.tangential_flux(f, p) = fc.tangential_drive(f, p) * fc.face_mobility(c, p, m);
        if (skew) fc.skew_flux(f, p) = fc.skew_drive(f, p) * fc.face_mobility(c, p, m);
      }
    }
  }
}

}  // namespace

double correction_drive(int f, int p) {
  const auto& fc = flux_correction;
  if (!correction_on() || !fc.tangential_drive.allocated()) return 0.0;
  return fc.tangential_drive(f, p) + fc.skew_drive(f, p);
}

// reads: the head stencil, the face arrays and the mesh geometry
// writes: tangential_flux, skew_flux, their drives, face_mobility, the cell
//         diagnostics, cell_gradient, face_gradient
void corrected_fluxes() {
  auto& fc = flux_correction;
  if (!correction_on()) {
    // Nothing writes the fluxes without a correction: zeroed once, they stay
    // zero, and the Newton iterations need not clear megabytes of them again.
    if (!fc.fluxes_zero) {
      fc.tangential_flux = 0.0;
      fc.skew_flux = 0.0;
      fc.fluxes_zero = true;
    }
    return;
  }
  fc.tangential_flux = 0.0;
  fc.skew_flux = 0.0;
  fc.fluxes_zero = false;
  cell_theta_calc();
  cell_theta_w_calc();
  cell_alpha_calc();
  cell_beta_calc();
  cell_beta_prime_calc();
  cell_wf_calc();
  cell_gradient_calculation_wls();
  notmachete_gradientaverage_cell_linint();
  non_ortho_flux_correction();
  const bool skew = second_order();
  if (skew) skew_flux_correction();
  upstream_face_mobility();
  face_fluxes(skew);
  cell_tang_flux_calc();
}

// reads: face_gradient, face_tangential, beta_f
// writes: tangential_drive
void non_ortho_flux_correction() {
  auto& fc = flux_correction;
  const auto& nm = nomesh_variables;
  const auto& fg = correction_stencils.face_gradient;
  for_cells([&](int i, int j, int k, int c) {
    for (int m = 1; m <= 6; ++m) {
      const int f = 6 * (c - 1) + m;
      if (!corrected(f)) {
        for (int p = 1; p <= 3; ++p) fc.tangential_drive(f, p) = 0.0;
        continue;
      }
      const double tx = nm.face_tangential(1, f), ty = nm.face_tangential(2, f),
                   tz = nm.face_tangential(3, f);
      for (int p = 1; p <= 3; ++p) {
        double along = 0.0;
        along += fg(i, j, k, m, 2, p) * tx;
        along += fg(i, j, k, m, 3, p) * ty;
        along += fg(i, j, k, m, 4, p) * tz;
        fc.tangential_drive(f, p) = along * nm.beta_f(f);
      }
    }
  });
}

// reads: face_gradient (second derivatives), alpha_f, dist_to_neighbor_j,
//        dist_to_neighbor_l
// writes: skew_drive
void skew_flux_correction() {
  auto& fc = flux_correction;
  const auto& nm = nomesh_variables;
  const auto& st = correction_stencils;
  const auto& fg = st.face_gradient;
  for_cells([&](int i, int j, int k, int c) {
    for (int m = 1; m <= 6; ++m) {
      const int f = 6 * (c - 1) + m;
      if (!corrected(f)) {
        for (int p = 1; p <= 3; ++p) fc.skew_drive(f, p) = 0.0;
        continue;
      }
      for (int p = 1; p <= 3; ++p) {
        // Q(d) = d^T H d with the fitted second derivatives H of the face.
        auto q = [&](const Array<double, 5>& dist) {
          const double dx = dist(i, j, k, m, 1), dy = dist(i, j, k, m, 2), dz = dist(i, j, k, m, 3);
          return fg(i, j, k, m, 5, p) * dx * dx + fg(i, j, k, m, 6, p) * dy * dy +
                 fg(i, j, k, m, 7, p) * dz * dz + fg(i, j, k, m, 8, p) * 2.0 * dx * dy +
                 fg(i, j, k, m, 9, p) * 2.0 * dx * dz + fg(i, j, k, m, 10, p) * 2.0 * dy * dz;
        };
        fc.skew_drive(f, p) =
            (q(st.dist_to_neighbor_j) - q(st.dist_to_neighbor_l)) * 0.5 * nm.alpha_f(f);
      }
    }
  });
}

// reads: tangential_flux, skew_flux, face_rs, face_rv
// writes: rows 1..3 of every mesh cell's block of r
void correct_residual(int n, int neq, Array<double, 1>& r) {
  if (!correction_on()) return;
  const auto& fc = flux_correction;
  if (neq < 3 || n > r.size(1) || n < fc.num_cells * neq) {
    stop_run(exit_run_failed, " The flux correction needs three balance rows for each of the " +
                                  std::to_string(fc.num_cells) +
                                  " cells of the corner-point mesh, in mesh order; "
                                  "the residual holds " +
                                  std::to_string(n) + " rows of " + std::to_string(neq) +
                                  " per block.");
  }
  // The corrections are gathered first and added once, so that each row
  // receives one rounded sum.
  std::vector<double> w(static_cast<std::size_t>(n), 0.0);
  const bool skew = second_order();
  for (int c = 1; c <= fc.num_cells; ++c) {
    const std::size_t b = static_cast<std::size_t>(c - 1) * neq;
    double t[3];
    component_sums(fc.tangential_flux, c, t);
    for (int e = 0; e < 3; ++e) w[b + e] += t[e];
    if (skew) {
      // S cancels the two-point difference's error, so it is added like T.
      double s[3];
      component_sums(fc.skew_flux, c, s);
      for (int e = 0; e < 3; ++e) w[b + e] += s[e];
    }
  }
  for (int x = 1; x <= n; ++x) r(x) += w[static_cast<std::size_t>(x - 1)];
}

// reads: tangential_flux, face_rs, face_rv, idv_map
double block_tangential_flux(int l, int phase) {
  if (!correction_on()) return 0.0;
  const auto& idv_map = nomesh_variables.idv_map;
  const int c = idv_map.allocated() && l >= 1 && l <= idv_map.size(1) ? idv_map(l) : 0;
  if (c <= 0) {
    stop_run(exit_run_failed, " The material balance asks for the tangential flux of position " +
                                  std::to_string(l) +
                                  ", which holds no cell of the corner-point mesh.");
  }
  if (phase < 1 || phase > 3) return 0.0;
  double sum[3];
  component_sums(flux_correction.tangential_flux, c, sum);
  return sum[phase - 1];
}

}  // namespace fimres
