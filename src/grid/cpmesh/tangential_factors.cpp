// Face tangents and tangential shape factors of the non-orthogonal flux
// correction. The two copies of a shared face have opposite normals, d and
// wf, so their tangents come out exactly opposite and their beta_f equal:
// every step below is odd or even in those signs without rounding apart.
#include <cmath>

#include "grid/cpmesh/nomesh_grdecl.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"

namespace fimres {

namespace {

constexpr double pi = 3.141592653589793;

// Not on the outer boundary, and a non-orthogonality angle of at least
// tol_angle degrees; an angle that is not a number (a cosine outside -1..1
// by rounding) fails.
bool corrected(int g) {
  const auto& nm = nomesh_variables;
  if (nm.is_boundary_f(g) != 0) return false;
  return std::acos(nm.theta_f(g)) * 180.0 / pi >= nm.tol_angle;
}

}  // namespace

void GrdeclCornerPointMesh::compute_face_tangential() {
  auto& nm = nomesh_variables;
  if (!nm.face_tangential.allocated()) nm.face_tangential.allocate(3, nm.num_faces);
  nm.face_tangential = 0.0;
  for (int g = 1; g <= nm.num_faces; ++g) {
    if (!corrected(g)) continue;
    const double d1 = nm.centroid_dist(1, g), d2 = nm.centroid_dist(2, g),
                 d3 = nm.centroid_dist(3, g);
    const double w1 = nm.wf(1, g), w2 = nm.wf(2, g), w3 = nm.wf(3, g);
    // u: the normal of the plane of d and wf.
    double u1 = d2 * w3 - d3 * w2, u2 = d3 * w1 - d1 * w3, u3 = d1 * w2 - d2 * w1;
    const double u_length = std::hypot(u1, u2, u3);
    if (u_length != 0.0) {
      u1 /= u_length;
      u2 /= u_length;
      u3 /= u_length;
    }
    // t = n x u lies in the face and in the plane of d and wf.
    const double n1 = nm.face_normal(1, g), n2 = nm.face_normal(2, g), n3 = nm.face_normal(3, g);
    double t[3] = {n2 * u3 - n3 * u2, n3 * u1 - n1 * u3, n1 * u2 - n2 * u1};
    const double t_length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    bool defined = true;
    for (double& v : t) {
      v /= t_length;
      defined = defined && !std::isnan(v);
    }
    // d parallel to wf gives u = 0 and t = 0/0: no tangent.
    for (int a = 1; a <= 3; ++a) nm.face_tangential(a, g) = defined ? t[a - 1] : 0.0;
  }
}

void GrdeclCornerPointMesh::beta_shape_factor() {
  auto& nm = nomesh_variables;
  if (!nm.beta_f.allocated()) nm.beta_f.allocate(nm.num_faces);
  nm.beta_f = 0.0;
  for (int g = 1; g <= nm.num_faces; ++g) {
    if (!corrected(g)) continue;
    double dt = 0.0, wt = 0.0;
    for (int a = 1; a <= 3; ++a) {
      dt += nm.centroid_dist(a, g) * nm.face_tangential(a, g);
      wt += nm.wf(a, g) * nm.face_tangential(a, g);
    }
    nm.beta_f(g) = nm.alpha_f(g) * dt - wt;
  }
}

void GrdeclCornerPointMesh::beta_prime_shape_factor() {
  auto& nm = nomesh_variables;
  if (!nm.beta_prime_f.allocated()) nm.beta_prime_f.allocate(nm.num_faces);
  nm.beta_prime_f = 0.0;
}

}  // namespace fimres
