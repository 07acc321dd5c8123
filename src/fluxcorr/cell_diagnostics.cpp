#include "fluxcorr/cell_diagnostics.hpp"

#include <cmath>
#include <string>

#include "common/allocate.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "fluxcorr/correction_start.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"

namespace fimres {

namespace {

constexpr double degrees_per_radian = 360.0 / 6.283185307179586;

int positions() {
  const auto& nm = nomesh_variables;
  return (nm.nx + 2) * (nm.ny + 2) * (nm.nz + 2);
}

// Creates a per-position array (with `columns` columns when given) the
// first time, then zeroes it.
void fresh(Array<double, 1>& a, const char* name) {
  if (!a.allocated()) allocate_new(a, name, positions());
  a = 0.0;
}
void fresh(Array<double, 2>& a, const char* name, int columns) {
  if (!a.allocated()) allocate_new(a, name, positions(), columns);
  a = 0.0;
}

// value(idv(c)) = mean of x over the six faces of cell c, summed in face order.
void face_mean(Array<double, 1>& value, const Array<double, 1>& x) {
  const auto& fc = flux_correction;
  const auto& idv = nomesh_variables.idv;
  for (int c = 1; c <= fc.num_cells; ++c) {
    double sum = 0.0;
    for (int m = 1; m <= 6; ++m) sum += x(6 * (c - 1) + m);
    value(idv(c)) = (value(idv(c)) + sum) / 6.0;
  }
}

// Angles in degrees of the cosines `cosine` of every face.
Array<double, 1> angles(const Array<double, 1>& cosine) {
  const int n = flux_correction.num_faces;
  Array<double, 1> a(n);
  for (int f = 1; f <= n; ++f) a(f) = std::acos(cosine(f)) * degrees_per_radian;
  return a;
}

// Every diagnostic array, created when missing, filled with 0.
void create_diagnostics() {
  auto& fc = flux_correction;
  const auto& nm = nomesh_variables;
  fresh(fc.av_cell_theta, "av_cell_theta");
  fresh(fc.av_cell_theta_w, "av_cell_theta_w", 6);
  fresh(fc.av_cell_alpha, "av_cell_alpha");
  fresh(fc.av_cell_beta, "av_cell_beta");
  fresh(fc.av_cell_beta_prime, "av_cell_beta_prime");
  fresh(fc.av_cell_tang_flux, "av_cell_tang_flux", 3);
  if (!fc.av_cell_wf.allocated()) {
    allocate_new(fc.av_cell_wf, "av_cell_wf", nm.nx + 2, nm.ny + 2, nm.nz + 2, 3);
  }
  fc.av_cell_wf = 0.0;
}

}  // namespace

// reads: sha.meshtype, nomesh_variables.correction_type and sizes
// writes: flux_correction.correction_type, num_cells, num_faces, the
//         diagnostic arrays (zero)
void init_correction_diagnostics() {
  if (!keyword_is(sha_variables.meshtype, "CORNERPOINT")) return;
  auto& fc = flux_correction;
  CornerPointMesh& mesh = nomesh::layer();
  fc.correction_type = nomesh_variables.correction_type;
  fc.num_cells = mesh.num_cells();
  fc.num_faces = mesh.num_faces();
  check_correction_switch();
  if (correction_on()) create_diagnostics();
}

// reads: nomesh_variables.theta_f, idv   writes: av_cell_theta
void cell_theta_calc() {
  auto& fc = flux_correction;
  fresh(fc.av_cell_theta, "av_cell_theta");
  face_mean(fc.av_cell_theta, angles(nomesh_variables.theta_f));
}

// theta_w = (d . wf)/|d| is a length times |wf|, not a cosine: the angle
// between d and wf is that of theta_w/|wf| (a face without wf shows 0 in the
// files, its angle not being a number).
// reads: nomesh_variables.theta_w, wf, idv   writes: av_cell_theta_w
void cell_theta_w_calc() {
  auto& fc = flux_correction;
  const auto& nm = nomesh_variables;
  fresh(fc.av_cell_theta_w, "av_cell_theta_w", 6);
  Array<double, 1> cosine(fc.num_faces);
  for (int f = 1; f <= fc.num_faces; ++f) {
    cosine(f) = nm.theta_w(f) / std::hypot(nm.wf(1, f), nm.wf(2, f), nm.wf(3, f));
  }
  const Array<double, 1> a = angles(cosine);
  const auto& idv = nomesh_variables.idv;
  for (int c = 1; c <= fc.num_cells; ++c) {
    for (int m = 1; m <= 6; ++m) fc.av_cell_theta_w(idv(c), m) = a(6 * (c - 1) + m);
  }
}

// reads: nomesh_variables.alpha_f, idv   writes: av_cell_alpha
void cell_alpha_calc() {
  auto& fc = flux_correction;
  fresh(fc.av_cell_alpha, "av_cell_alpha");
  face_mean(fc.av_cell_alpha, nomesh_variables.alpha_f);
}

// reads: nomesh_variables.beta_f, idv   writes: av_cell_beta
void cell_beta_calc() {
  auto& fc = flux_correction;
  fresh(fc.av_cell_beta, "av_cell_beta");
  face_mean(fc.av_cell_beta, nomesh_variables.beta_f);
}

// reads: nomesh_variables.beta_prime_f, idv   writes: av_cell_beta_prime
void cell_beta_prime_calc() {
  auto& fc = flux_correction;
  fresh(fc.av_cell_beta_prime, "av_cell_beta_prime");
  face_mean(fc.av_cell_beta_prime, nomesh_variables.beta_prime_f);
}

// reads: nomesh_variables.wf   writes: av_cell_wf
void cell_wf_calc() {
  auto& fc = flux_correction;
  const auto& nm = nomesh_variables;
  if (!fc.av_cell_wf.allocated()) {
    allocate_new(fc.av_cell_wf, "av_cell_wf", nm.nx + 2, nm.ny + 2, nm.nz + 2, 3);
  }
  fc.av_cell_wf = 0.0;
  int c = 0;
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        ++c;
        for (int a = 1; a <= 3; ++a) {
          fc.av_cell_wf(i, j, k, a) =
              (nm.wf(a, 6 * c - 5) + nm.wf(a, 6 * c - 3) + nm.wf(a, 6 * c - 1)) / 3.0;
        }
      }
    }
  }
}

// reads: tangential_flux, face_rs, face_rv, idv   writes: av_cell_tang_flux
void cell_tang_flux_calc() {
  auto& fc = flux_correction;
  fresh(fc.av_cell_tang_flux, "av_cell_tang_flux", 3);
  const auto& idv = nomesh_variables.idv;
  const auto& t = fc.tangential_flux;
  for (int c = 1; c <= fc.num_cells; ++c) {
    const int x = idv(c);
    for (int m = 1; m <= 6; ++m) {
      const int f = 6 * (c - 1) + m;
      const double rs = fc.face_rs(c, m), rv = fc.face_rv(c, m);
      fc.av_cell_tang_flux(x, 1) += t(f, 1) + rv * t(f, 2);
      fc.av_cell_tang_flux(x, 2) += t(f, 2) + rs * t(f, 1);
      fc.av_cell_tang_flux(x, 3) += t(f, 3);
    }
    for (int p = 1; p <= 3; ++p) fc.av_cell_tang_flux(x, p) /= 6.0;
  }
}

void correction_vtk(const CorrectionFieldWriter& write) {
  if (!correction_on()) return;
  // A print before the first Newton iteration shows zeros.
  if (!flux_correction.av_cell_tang_flux.allocated()) create_diagnostics();
  const auto& fc = flux_correction;
  const int n = positions();
  // One column of a per-position table as its own array.
  auto column = [n](const Array<double, 2>& table, int col) {
    Array<double, 1> values(n);
    for (int l = 1; l <= n; ++l) values(l) = table(l, col);
    return values;
  };
  write("NortAngle", fc.av_cell_theta, 1.0);
  write("Alpha", fc.av_cell_alpha, 1.0);
  write("Beta", fc.av_cell_beta, 1.0);
  write("BetaPrime", fc.av_cell_beta_prime, 1.0);
  const char* flux_names[3] = {"FluxOil", "FluxGas", "FluxWat"};
  for (int p = 1; p <= 3; ++p) write(flux_names[p - 1], column(fc.av_cell_tang_flux, p), 1.0);
  const char faces[] = "TBNSEW";
  for (int m = 1; m <= 6; ++m) {
    write(std::string("KOrthAngle_") + faces[m - 1], column(fc.av_cell_theta_w, m), 1.0);
  }
}

}  // namespace fimres
