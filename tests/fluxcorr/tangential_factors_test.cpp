// Face tangents and tangential shape factors of the flux correction, judged
// by the identity they must satisfy on every corrected face,
// wf = alpha_f d - beta_f t with t a unit vector in the face, on a mesh
// whose pillars lean in x (so the faces between layers and the east-west
// faces are not orthogonal to the line between centroids), and by what an
// orthogonal box and a switched-off run must give.
#include <algorithm>
#include <cmath>

#include "fluxcorr_fixture.hpp"

namespace fimres::fluxcorr_test {
namespace {

using TangentialFactors = CorrectionMesh;

double dot3(const Array<double, 2>& a, const Array<double, 2>& b, int g) {
  return a(1, g) * b(1, g) + a(2, g) * b(2, g) + a(3, g) * b(3, g);
}

double length3(const Array<double, 2>& a, int g) {
  return std::sqrt(dot3(a, a, g));
}

TEST_F(TangentialFactors, ShearedMeshSplitsTheWeightingVector) {
  for (const char* type : {"FIRST_ORDER", "SECOND_ORDER"}) {
    read(sheared_box(), type);
    nomesh::layer().shape_factors();
    const auto& nm = nomesh_variables;
    ASSERT_TRUE(nm.beta_f.allocated());
    ASSERT_TRUE(nm.beta_prime_f.allocated());
    int tangents = 0, skewed = 0;
    for (int g = 1; g <= nm.num_faces; ++g) {
      const auto& t = nm.face_tangential;
      EXPECT_EQ(nm.beta_prime_f(g), 0.0);
      if (nm.is_boundary_f(g) != 0) {
        EXPECT_EQ(length3(t, g), 0.0) << "face " << g;
        EXPECT_EQ(nm.beta_f(g), 0.0) << "face " << g;
        continue;
      }
      if (length3(t, g) == 0.0) continue;
      ++tangents;
      EXPECT_NEAR(length3(t, g), 1.0, 1e-12) << "face " << g;
      EXPECT_NEAR(dot3(t, nm.face_normal, g), 0.0, 1e-12) << "face " << g;
      const double scale =
          std::max(length3(nm.wf, g), nm.alpha_f(g) * length3(nm.centroid_dist, g));
      for (int a = 1; a <= 3; ++a) {
        const double rebuilt = nm.alpha_f(g) * nm.centroid_dist(a, g) - nm.beta_f(g) * t(a, g);
        EXPECT_NEAR(rebuilt, nm.wf(a, g), 1e-12 * scale) << "face " << g << " axis " << a;
      }
      if (std::fabs(nm.beta_f(g)) > 1e-6 * scale) ++skewed;
    }
    EXPECT_GT(tangents, 0);
    EXPECT_GT(skewed, 0) << "the sheared mesh has non-orthogonal faces";

    // The two copies of every interior face: equal beta_f, opposite tangents.
    for (int k = 2; k <= nm.nz + 1; ++k) {
      for (int j = 2; j <= nm.ny + 1; ++j) {
        for (int i = 2; i <= nm.nx + 1; ++i) {
          const struct {
            bool real;
            int own, other;
          } pairs[3] = {
              {k <= nm.nz, global_face(i, j, k, 1), k <= nm.nz ? global_face(i, j, k + 1, 2) : 0},
              {j <= nm.ny, global_face(i, j, k, 3), j <= nm.ny ? global_face(i, j + 1, k, 4) : 0},
              {i <= nm.nx, global_face(i, j, k, 5), i <= nm.nx ? global_face(i + 1, j, k, 6) : 0}};
          for (const auto& p : pairs) {
            if (!p.real) continue;
            EXPECT_EQ(nm.beta_f(p.own), nm.beta_f(p.other));
            for (int a = 1; a <= 3; ++a) {
              EXPECT_EQ(nm.face_tangential(a, p.own), -nm.face_tangential(a, p.other));
            }
          }
        }
      }
    }
  }
}

TEST_F(TangentialFactors, OrthogonalBoxHasNoTangentialFactor) {
  read(uniform_box(4, 3, 3, 25.0), "FIRST_ORDER");
  nomesh::layer().shape_factors();
  const auto& nm = nomesh_variables;
  for (int g = 1; g <= nm.num_faces; ++g) {
    if (nm.is_boundary_f(g) != 0) continue;
    EXPECT_LT(std::fabs(nm.beta_f(g)), 1e-12 * nm.alpha_f(g) * length3(nm.centroid_dist, g))
        << "face " << g;
  }
}

// Without the correction the tangents stay the mesh library's and no
// tangential factor exists.
TEST_F(TangentialFactors, SwitchedOffComputesNothing) {
  read(sheared_box(), "NONE");
  const Array<double, 2> library = nomesh_variables.face_tangential;
  nomesh::layer().shape_factors();
  const auto& nm = nomesh_variables;
  EXPECT_FALSE(nm.beta_f.allocated());
  EXPECT_FALSE(nm.beta_prime_f.allocated());
  EXPECT_EQ(nm.face_tangential.storage(), library.storage());
  EXPECT_TRUE(nm.alpha_f.allocated());
}

}  // namespace
}  // namespace fimres::fluxcorr_test
