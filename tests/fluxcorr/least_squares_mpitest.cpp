// The start-up fits through the program's own dense solver (PETSc LU on
// rank 0): on a sheared mesh with "SECOND_ORDER", the cell- and face-centred
// operators reproduce a quadratic head field with its derivatives. The
// set-up runs on rank 0 only, as in a run; the other ranks take no part.
#include <string>

#include "fluxcorr/gradients.hpp"
#include "fluxcorr/least_squares.hpp"
#include "fluxcorr_fixture.hpp"
#include "head_fields.hpp"
#include "linear/comm.hpp"
#include "linear/petsc_solver.hpp"

namespace fimres::fluxcorr_test {
namespace {

using CorrectionSolverFits = CorrectionMesh;

TEST_F(CorrectionSolverFits, QuadraticHeadsOnAShearedMesh) {
  if (comm::rank() != 0) return;
  read(sheared_box(), "SECOND_ORDER");
  fill_mls_matrix_cell(&correctionsolver);
  init_correction_arrays();
  fill_mls_matrix(&correctionsolver);
  const double x0[3] = {centroid(3, 3, 3, 1), centroid(3, 3, 3, 2), centroid(3, 3, 3, 3)};
  const PhaseFields fields = quadratic_fields(x0);
  const Array<double, 1> hon = heads_of(fields.phase[0]), hgn = heads_of(fields.phase[1]),
                         hwn = heads_of(fields.phase[2]);
  set_pressure_stencil(hon, hgn, hwn);
  cell_gradient_calculation_wls();
  face_gradient_calculation();

  const auto& nm = nomesh_variables;
  const auto& st = correction_stencils;
  double got[10], expected[10];
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        const std::string cell =
            std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k);
        const double x[3] = {centroid(i, j, k, 1), centroid(i, j, k, 2), centroid(i, j, k, 3)};
        for (int p = 1; p <= 3; ++p) {
          fields.phase[p - 1].coefficients(x, expected);
          for (int m = 1; m <= 10; ++m) got[m - 1] = st.cell_gradient(i, j, k, m, p);
          expect_coefficients(got, expected, 10, 1e-10, "cell " + cell);
          for (int f = 1; f <= 6; ++f) {
            const int g = global_face(i, j, k, f);
            if (nm.is_boundary_f(g) != 0) continue;
            const double xf[3] = {nm.face_centroid(1, g), nm.face_centroid(2, g),
                                  nm.face_centroid(3, g)};
            fields.phase[p - 1].coefficients(xf, expected);
            for (int m = 1; m <= 10; ++m) got[m - 1] = st.face_gradient(i, j, k, f, m, p);
            expect_coefficients(got, expected, 10, 1e-10, "face " + std::to_string(g));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace fimres::fluxcorr_test
