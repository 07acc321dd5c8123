// The tangential and skew fluxes of the flux correction and what they add to
// the residual, judged by the physics they must restore:
// - consistency: with a head linear in depth, or in x, y and depth
//   together, uniform isotropic permeability k and uniform face mobility on
//   a mesh whose pillars lean in x over level layers, the two-point flux
//   plus the tangential flux is the exact flux -lambda k grad(h) . n |A| on
//   every face whose coefficients the face step writes, where the two-point
//   flux alone misses it (the east-west faces lean, the faces between
//   layers are offset along x);
// - balance at rest: a fluid whose density grows with depth, at rest in
//   hydrostatic equilibrium on the same mesh, has heads p - rho gama g z
//   that vary with depth; gathered with the densities, every tangential flux
//   is 0 to rounding, where heads taken as given drive one across every
//   leaning face;
// - the skew flux's sign: with a quadratic head on an orthogonal mesh of
//   uneven spacing (no tangential part), the two-point flux plus the skew
//   flux is the exact flux at the face centroid, where the two-point flux
//   alone misses the curvature;
// - conservation: the two copies of a face carry opposite fluxes, so with
//   uniform mobility the rows the residual receives sum to zero over the
//   mesh;
// - the bookkeeping of the component sums (Rs, Rv, rows 4 and above, the
//   material balance's block sums and the cell means), the switch-off path
//   and the stop on a position that holds no cell.
#include "fluxcorr/flux_correction.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "fluxcorr/cell_diagnostics.hpp"
#include "fluxcorr/least_squares.hpp"
#include "head_fields.hpp"

namespace fimres::fluxcorr_test {
namespace {

// n x n x n cells of spacing h (m), pillars leaning `shear` m in x per m of depth.
PillarMesh sheared_cube(int n, double h, double shear) {
  PillarMesh mesh = uniform_box(n, n, n, h);
  mesh.shear = shear;
  return mesh;
}

// Orthogonal, uneven spacing along every axis (6 x 5 x 5 cells).
PillarMesh uneven_orthogonal() {
  PillarMesh mesh;
  mesh.x_lines = {0.0, 10.0, 25.0, 31.0, 50.0, 72.0, 80.0};
  mesh.y_lines = {0.0, 7.0, 20.0, 26.0, 40.0, 45.0};
  mesh.nz = 5;
  mesh.depth = grid_test::flat_layers(2000.0, {3.0, 5.0, 2.0, 6.0, 4.0});
  return mesh;
}

// Padded offsets of the neighbour across own faces 1..6.
constexpr int across[6][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};

// The isotropic permeability of every cell of the tests, m2.
constexpr double k_iso = 1e-13;

class FluxCorrection : public CorrectionMesh {
 protected:
  // The mesh with the switch and isotropic permeability k_iso, its start-up
  // as a run builds it, the blocks in mesh order, and `lambda` (per phase)
  // as the mobility of every face.
  void start(const PillarMesh& mesh, const std::string& type, const double lambda[3]) {
    read(mesh, type, k_iso, k_iso, k_iso);
    CornerPointMesh& layer = nomesh::layer();
    layer.shape_factors();
    fill_mls_matrix_cell(&test_solver);
    init_correction_arrays();
    if (type == "SECOND_ORDER") fill_mls_matrix(&test_solver);
    const auto& nm = nomesh_variables;
    Array<int, 1> idv(nm.num_cells);
    int c = 0;
    for (int k = 2; k <= nm.nz + 1; ++k) {
      for (int j = 2; j <= nm.ny + 1; ++j) {
        for (int i = 2; i <= nm.nx + 1; ++i) idv(++c) = linear_position(i, j, k);
      }
    }
    layer.init_mapping(idv);
    // The two sides of the faces exist only with the correction on.
    for (int p = 1; correction_on() && p <= 3; ++p) {
      for (int m = 1; m <= 6; ++m) {
        for (int cell = 1; cell <= flux_correction.num_cells; ++cell)
          mobility(cell, p, m, lambda[p - 1]);
      }
    }
    auto& fc = flux_correction;
    fc.face_rs = 0.0;
    fc.face_rv = 0.0;
  }

  // The mobility `value` on both sides of a face, so that the face has it
  // whichever way its flux goes.
  static void mobility(int cell, int p, int m, double value) {
    auto& fc = flux_correction;
    fc.face_mobility_own(cell, p, m) = value;
    fc.face_mobility_across(cell, p, m) = value;
  }

  // Gathers the heads of the three fields and runs the Newton iteration's step.
  void fluxes(const PhaseFields& fields) {
    set_pressure_stencil(heads_of(fields.phase[0]), heads_of(fields.phase[1]),
                         heads_of(fields.phase[2]));
    corrected_fluxes();
  }

  // True for the face copies the face step writes: both copies of the faces
  // between two inner cells (padded 3..n along every axis).
  static bool written(int i, int j, int k, int m) {
    const auto& nm = nomesh_variables;
    auto inner = [&](int a, int b, int c) {
      return a >= 3 && a <= nm.nx && b >= 3 && b <= nm.ny && c >= 3 && c <= nm.nz;
    };
    return inner(i, j, k) &&
           inner(i + across[m - 1][0], j + across[m - 1][1], k + across[m - 1][2]);
  }
};

double dot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The two-point flux into the cell at padded (i, j, k) across its own face
// m, the exact flux -lambda k_iso grad(h)(face centroid) . n |A| (Darcy's
// law through the face, from the geometry alone) and its scale
// lambda k_iso |grad h| |A|, for the head field.
struct FaceFlux {
  double two_point, exact, scale;
};

FaceFlux face_flux(const HeadField& field, double lambda, int i, int j, int k, int m) {
  const auto& nm = nomesh_variables;
  const int f = global_face(i, j, k, m);
  const int in = i + across[m - 1][0], jn = j + across[m - 1][1], kn = k + across[m - 1][2];
  const double xc[3] = {centroid(i, j, k, 1), centroid(i, j, k, 2), centroid(i, j, k, 3)};
  const double xn[3] = {centroid(in, jn, kn, 1), centroid(in, jn, kn, 2), centroid(in, jn, kn, 3)};
  const double xf[3] = {nm.face_centroid(1, f), nm.face_centroid(2, f), nm.face_centroid(3, f)};
  const double n[3] = {nm.face_normal(1, f), nm.face_normal(2, f), nm.face_normal(3, f)};
  const double area = nm.face_area(f);
  double g[10];
  field.coefficients(xf, g);
  const double grad[3] = {g[1], g[2], g[3]};
  return {lambda * nm.alpha_f(f) * (field.at(xn) - field.at(xc)),
          -lambda * k_iso * dot(grad, n) * area,
          lambda * k_iso * std::sqrt(dot(grad, grad)) * area};
}

TEST_F(FluxCorrection, SwitchedOffLeavesEverythingAsItIs) {
  const double lambda[3] = {1.0, 1.0, 1.0};
  for (const char* type : {"NONE", "", "first_order"}) {
    start(sheared_cube(4, 10.0, 0.5), type, lambda);
    auto& fc = flux_correction;
    fc.tangential_flux = 7.0;
    fc.skew_flux = 7.0;
    corrected_fluxes();
    for (double v : fc.tangential_flux) EXPECT_EQ(v, 0.0) << type;
    for (double v : fc.skew_flux) EXPECT_EQ(v, 0.0) << type;
    fc.tangential_flux = 7.0;
    Array<double, 1> r(3 * fc.num_cells);
    r = 1.5;
    correct_residual(3 * fc.num_cells, 3, r);
    for (double v : r) EXPECT_EQ(v, 1.5) << type;
    // No test of the position either.
    EXPECT_EQ(block_tangential_flux(1, 1), 0.0) << type;
    EXPECT_FALSE(fc.av_cell_theta.allocated()) << type;
    // Nor the two sides of every face and the drives, which only it reads.
    EXPECT_FALSE(fc.face_mobility_own.allocated()) << type;
    EXPECT_FALSE(fc.tangential_drive.allocated()) << type;
  }
}

TEST_F(FluxCorrection, TangentialFluxCompletesTheTwoPointFluxOfALinearHead) {
  const double lambda[3] = {2e-3, 5e-2, 7e-4};  // surface m3/(bar s)
  for (const char* type : {"FIRST_ORDER", "SECOND_ORDER"}) {
    start(sheared_cube(8, 10.0, 0.6), type, lambda);
    const double x0[3] = {40.0, 40.0, 1040.0};
    PhaseFields fields = linear_fields(x0);
    // bar/m: oil linear in depth only; gas and water in x, y and depth.
    const double grads[3][3] = {{0.0, 0.0, 0.098}, {-0.005, 0.003, 0.018}, {0.03, 0.04, 0.1}};
    for (int p = 0; p < 3; ++p) {
      for (int a = 0; a < 3; ++a) fields.phase[p].grad[a] = grads[p][a];
    }
    fluxes(fields);
    const auto& nm = nomesh_variables;
    const auto& fc = flux_correction;
    int faces = 0, missed = 0, missed_east_west = 0;
    for (int k = 2; k <= nm.nz + 1; ++k) {
      for (int j = 2; j <= nm.ny + 1; ++j) {
        for (int i = 2; i <= nm.nx + 1; ++i) {
          for (int m = 1; m <= 6; ++m) {
            const int f = global_face(i, j, k, m);
            for (int p = 1; p <= 3; ++p) {
              const double t = fc.tangential_flux(f, p);
              if (nm.is_boundary_f(f) != 0) {
                EXPECT_EQ(t, 0.0) << "boundary face " << f;
              }
              if (!written(i, j, k, m)) continue;
              const FaceFlux flux = face_flux(fields.phase[p - 1], lambda[p - 1], i, j, k, m);
              EXPECT_NEAR(flux.two_point + t, flux.exact, 1e-10 * flux.scale)
                  << type << " cell " << i << "," << j << "," << k << " face " << m << " phase "
                  << p;
              ++faces;
              if (std::fabs(flux.two_point - flux.exact) > 1e-3 * flux.scale) {
                ++missed;
                if (m >= 5) ++missed_east_west;
              }
            }
          }
        }
      }
    }
    // 3 x (6 x 6 x 5) faces between the 6 x 6 x 6 inner cells x 2 copies x
    // 3 phases.
    EXPECT_EQ(faces, 3 * 180 * 2 * 3);
    // The two-point flux misses every phase on the leaning east-west faces
    // (their normals have a vertical part), the heads that change along x on
    // the faces between layers (the centroids are offset along x), and
    // nothing on the north-south faces, which are orthogonal.
    EXPECT_EQ(missed_east_west, faces / 3);
    EXPECT_EQ(missed, faces / 3 + 2 * faces / 9);
    // A linear head has no curvature for the skew flux to correct.
    double largest = 0.0;
    for (double v : fc.tangential_flux) largest = std::max(largest, std::fabs(v));
    for (double v : fc.skew_flux) EXPECT_NEAR(v, 0.0, 1e-9 * largest) << type;
    if (std::string(type) == "FIRST_ORDER") {
      for (double v : fc.skew_flux) EXPECT_EQ(v, 0.0);
    }
  }
}

// A state at rest for the two-point flux: per phase, a potential that is
// uniform over the cells where the phase is mobile and higher by some 0.5
// bar (different from cell to cell) where it is not, so that across a
// contact the two-point flux would come from the side where the phase
// cannot flow; pressures p = potential + the gravity term integrated layer
// by layer with the face density (rho_c + rho_n)/2, the face density the
// black-oil face terms use for cells of equal pore volume. Heads
// p - rho_c gama g z and, per face, the potential difference and the two
// sides' mobilities, as the black-oil evaluation hands them over.
struct RestingState {
  double rho0[3];      // kg/m3 at depth z0
  double compression;  // 1/m: rho = rho0 (1 + compression (z - z0))
  // Whether phase p (0 oil, 1 gas, 2 water) can flow in a cell at depth z
  // of layer k (1 = top).
  bool (*mobile)(int p, int k, double z);
};

constexpr double gg = 1e-5 * 9.80665;  // gama g, bar m2/kg
constexpr double z0 = 1000.0;          // m

class RestingFields {
 public:
  Array<double, 1> heads[3];

  RestingFields(const RestingState& state, const double lambda[3]) {
    const auto& nm = nomesh_variables;
    const int positions = (nm.nx + 2) * (nm.ny + 2) * (nm.nz + 2);
    Array<double, 1> pressure[3], rho[3];
    for (int p = 0; p < 3; ++p) {
      heads[p].allocate(positions);
      pressure[p].allocate(positions);
      rho[p].allocate(positions);
    }
    // The gravity term: rho gama g z with one density per phase, on any mesh;
    // with densities that vary, integrated down the layers, which must then
    // be level (every cell of a layer at one depth, so the term of the layer
    // above is one number).
    double above[3] = {};
    for (int k = 2; k <= nm.nz + 1; ++k) {
      double layer[3] = {};
      for (int j = 2; j <= nm.ny + 1; ++j) {
        for (int i = 2; i <= nm.nx + 1; ++i) {
          const int l = linear_position(i, j, k);
          const double z = centroid(i, j, k, 3);
          for (int p = 0; p < 3; ++p) {
            rho[p](l) = state.rho0[p] * (1.0 + state.compression * (z - z0));
            double gravity = rho[p](l) * gg * z;
            if (state.compression != 0.0 && k > 2) {
              const int up = linear_position(i, j, k - 1);
              gravity =
                  above[p] + 0.5 * (rho[p](up) + rho[p](l)) * gg * (z - centroid(i, j, k - 1, 3));
            }
            layer[p] = gravity;
            const double excess =
                state.mobile(p, k - 1, z) ? 0.0 : 0.5 + 0.01 * (cell(i, j, k) % 7);
            pressure[p](l) = 250.0 + 10.0 * p + excess + gravity;
            heads[p](l) = pressure[p](l) - rho[p](l) * gg * z;
          }
        }
      }
      for (int p = 0; p < 3; ++p) above[p] = layer[p];
    }
    auto& fc = flux_correction;
    for (int k = 2; k <= nm.nz + 1; ++k) {
      for (int j = 2; j <= nm.ny + 1; ++j) {
        for (int i = 2; i <= nm.nx + 1; ++i) {
          const int c = cell(i, j, k), l = linear_position(i, j, k);
          const double z = centroid(i, j, k, 3);
          for (int m = 1; m <= 6; ++m) {
            const int in = i + across[m - 1][0], jn = j + across[m - 1][1],
                      kn = k + across[m - 1][2];
            const bool real = nm.is_ghost(in, jn, kn) == 0;
            const int ln = linear_position(in, jn, kn);
            for (int p = 0; p < 3; ++p) {
              const double own = state.mobile(p, k - 1, z) ? lambda[p] : 0.0;
              double next = 0.0, dphi = 0.0;
              if (real) {
                const double zn = centroid(in, jn, kn, 3);
                next = state.mobile(p, kn - 1, zn) ? lambda[p] : 0.0;
                dphi = (pressure[p](ln) - pressure[p](l)) -
                       0.5 * (rho[p](l) + rho[p](ln)) * gg * (zn - z);
              }
              fc.face_mobility_own(c, p + 1, m) = own;
              fc.face_mobility_across(c, p + 1, m) = next;
              fc.face_potential_difference(c, p + 1, m) = dphi;
              fc.face_two_point(c, p + 1, m) = nm.alpha_f(6 * (c - 1) + m) * dphi;
            }
          }
        }
      }
    }
  }

  // The largest tangential and skew flux of every face and phase after the
  // Newton iteration's step on the heads gathered `how`.
  double largest_flux(StencilHeads how) const {
    set_pressure_stencil(heads[0], heads[1], heads[2], how);
    corrected_fluxes();
    double largest = 0.0;
    for (double v : flux_correction.tangential_flux) largest = std::max(largest, std::fabs(v));
    for (double v : flux_correction.skew_flux) largest = std::max(largest, std::fabs(v));
    return largest;
  }

 private:
  static int cell(int i, int j, int k) {
    const auto& nm = nomesh_variables;
    return (i - 1) + nm.nx * (j - 2) + nm.nx * nm.ny * (k - 2);
  }
};

// DECISIONS 39 and 46: no state at rest, whatever its densities, contacts
// and capillary pressures (the phase pressures of a cell differ by any
// amount), gives a corrected flux of any phase through any face, with
// either order, where the heads taken as given drive one:
// - every phase mobile everywhere, densities growing with depth as those of
//   fluids of compressibility 1e-5/psi do (the heads p - rho gama g z vary
//   with depth);
// - a gas cap: gas mobile in the top three layers only, oil immobile in the
//   top two (a settled cap, where the oil's pressure is the gas's);
// - a water zone under a transition zone: water mobile in the bottom four
//   layers, oil immobile in the bottom two, gas nowhere;
// - on a mesh of uneven cells whose pillars lean and whose layers dip 5
//   degrees, one density per phase, gas and water mobile above and below
//   contacts that cut across the layers.
TEST_F(FluxCorrection, StatesAtRestHaveNoCorrectedFlux) {
  PillarMesh dipping;
  dipping.x_lines = {0.0, 8.0, 20.0, 26.0, 41.0, 50.0, 66.0, 72.0};
  dipping.y_lines = {0.0, 7.0, 20.0, 26.0, 40.0, 45.0, 57.0};
  dipping.nz = 6;
  const auto layers = grid_test::flat_layers(995.0, {3.0, 5.0, 2.0, 6.0, 4.0, 3.5});
  const std::vector<double> x_lines = dipping.x_lines;
  dipping.depth = [layers, x_lines](int I, int J, int K) {
    return layers(I, J, K) + std::tan(5.0 * 3.141592653589793 / 180.0) * x_lines[I - 1];
  };
  dipping.shear = 0.6;
  const struct {
    const char* name;
    PillarMesh mesh;
    RestingState state;
  } cases[] = {
      {"varying density",
       sheared_cube(8, 10.0, 0.6),
       {{700.0, 150.0, 1000.0}, 1e-5, [](int, int, double) { return true; }}},
      {"gas cap",
       sheared_cube(8, 10.0, 0.6),
       {{700.0, 150.0, 1000.0},
        1e-5,
        [](int p, int k, double) { return p == 1 ? k <= 3 : (p == 0 ? k >= 3 : false); }}},
      {"water zone",
       sheared_cube(8, 10.0, 0.6),
       {{700.0, 150.0, 1000.0},
        1e-5,
        [](int p, int k, double) { return p == 2 ? k >= 5 : (p == 0 ? k <= 6 : false); }}},
      {"dipping contacts",
       dipping,
       {{700.0, 150.0, 1000.0},
        0.0,
        [](int p, int, double z) {
          return p == 1 ? z < 1000.0 : (p == 2 ? z > 1012.0 : z < 1016.0);
        }}},
  };
  const double lambda[3] = {2e-3, 5e-2, 7e-4};  // surface m3/(bar s)
  for (const auto& c : cases) {
    for (const char* type : {"FIRST_ORDER", "SECOND_ORDER"}) {
      start(c.mesh, type, lambda);
      const RestingFields fields(c.state, lambda);
      const double as_given = fields.largest_flux(StencilHeads::as_given);
      const double along_faces = fields.largest_flux(StencilHeads::along_faces);
      EXPECT_GT(as_given, 0.0) << c.name << " " << type;
      EXPECT_LT(along_faces, 1e-9 * as_given) << c.name << " " << type;
    }
  }
}

TEST_F(FluxCorrection, SkewFluxCancelsTheCurvatureErrorOfTheTwoPointFlux) {
  const double lambda[3] = {2e-3, 5e-2, 7e-4};
  start(uneven_orthogonal(), "SECOND_ORDER", lambda);
  const double x0[3] = {40.0, 20.0, 2010.0};
  const PhaseFields fields = quadratic_fields(x0);
  fluxes(fields);
  const auto& nm = nomesh_variables;
  const auto& fc = flux_correction;
  int faces = 0, missed = 0;
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        for (int m = 1; m <= 6; ++m) {
          const int f = global_face(i, j, k, m);
          for (int p = 1; p <= 3; ++p) {
            // Rounding of a tangent that should not exist (fluxes of 1e-13).
            EXPECT_NEAR(fc.tangential_flux(f, p), 0.0, 1e-24) << "an orthogonal face, face " << f;
            if (!written(i, j, k, m)) continue;
            const FaceFlux flux = face_flux(fields.phase[p - 1], lambda[p - 1], i, j, k, m);
            EXPECT_NEAR(flux.two_point + fc.skew_flux(f, p), flux.exact, 1e-9 * flux.scale)
                << "cell " << i << "," << j << "," << k << " face " << m << " phase " << p;
            ++faces;
            if (std::fabs(flux.two_point - flux.exact) > 1e-4 * flux.scale) ++missed;
          }
        }
      }
    }
  }
  EXPECT_GT(faces, 0);
  EXPECT_GT(missed, faces / 2) << "the uneven spacing puts most face centroids off the midpoint";

  // The residual receives S with the sign that cancels the error.
  Array<double, 1> r(3 * fc.num_cells);
  r = 0.0;
  correct_residual(3 * fc.num_cells, 3, r);
  const int c = 1 + (3 - 2) + nm.nx * (3 - 2) + nm.nx * nm.ny * (3 - 2);  // padded (3, 3, 3)
  double sum[3] = {};
  for (int m = 1; m <= 6; ++m) {
    for (int p = 1; p <= 3; ++p) sum[p - 1] += fc.skew_flux(6 * (c - 1) + m, p);
  }
  for (int e = 1; e <= 3; ++e) EXPECT_EQ(r(3 * (c - 1) + e), sum[e - 1]);
}

// The mobility of a corrected face is that of the upstream side of the
// phase's whole flux, the two-point part plus the correction. Every cell has
// its own mobility per phase (zero oil mobility in some: no mobile oil), a
// linear head drives a tangential flux D through the leaning faces, and the
// two-point drive of each face is set to a multiple a of D, so that the
// whole flux (1 + a) D goes with D (a = 1, -0.5), against it (a = -2: the
// two-point flux and the correction push opposite ways and the correction
// loses), or ties (a = -1: the cell itself). Where the two-point flux and the
// whole flux disagree (a = -0.5: the two-point flux enters, the whole flux
// leaves, or the reverse), the face takes the whole flux's side; the two
// copies of every face then take the same side, so their fluxes cancel, and
// a cell without mobile oil sends no oil through any face.
TEST_F(FluxCorrection, MobilityIsTakenUpstreamOfTheWholeFlux) {
  const double lambda[3] = {1.0, 1.0, 1.0};
  start(sheared_cube(6, 10.0, 0.6), "FIRST_ORDER", lambda);
  auto& fc = flux_correction;
  const auto& nm = nomesh_variables;
  const double x0[3] = {30.0, 30.0, 1030.0};
  const PhaseFields fields = linear_fields(x0);
  auto cell_number = [&](int i, int j, int k) {
    return (i - 1) + nm.nx * (j - 2) + nm.nx * nm.ny * (k - 2);
  };
  // Surface m3/(bar s): distinct per cell and phase, no mobile oil in every
  // third cell.
  auto cell_mobility = [](int c, int p) {
    if (p == 1 && c % 3 == 0) return 0.0;
    return 1e-3 * p * (1.0 + 0.1 * c);
  };
  auto neighbour = [&](int i, int j, int k, int m) {
    const int in = i + across[m - 1][0], jn = j + across[m - 1][1], kn = k + across[m - 1][2];
    const bool real =
        in >= 2 && in <= nm.nx + 1 && jn >= 2 && jn <= nm.ny + 1 && kn >= 2 && kn <= nm.nz + 1;
    return real ? cell_number(in, jn, kn) : 0;
  };
  for (int k = 2; k <= nm.nz + 1; ++k) {
    for (int j = 2; j <= nm.ny + 1; ++j) {
      for (int i = 2; i <= nm.nx + 1; ++i) {
        const int c = cell_number(i, j, k);
        for (int m = 1; m <= 6; ++m) {
          const int n = neighbour(i, j, k, m);
          for (int p = 1; p <= 3; ++p) {
            fc.face_mobility_own(c, p, m) = cell_mobility(c, p);
            fc.face_mobility_across(c, p, m) = n > 0 ? cell_mobility(n, p) : 0.0;
          }
        }
      }
    }
  }
  // The tangential drives of the heads (no two-point drive yet).
  fc.face_two_point = 0.0;
  fluxes(fields);
  const Array<double, 2> drive = fc.tangential_drive;

  for (const double a : {1.0, -0.5, -1.0, -2.0}) {
    for (int c = 1; c <= fc.num_cells; ++c) {
      for (int m = 1; m <= 6; ++m) {
        for (int p = 1; p <= 3; ++p) fc.face_two_point(c, p, m) = a * drive(6 * (c - 1) + m, p);
      }
    }
    fluxes(fields);
    int faces = 0, flipped = 0;
    for (int k = 2; k <= nm.nz + 1; ++k) {
      for (int j = 2; j <= nm.ny + 1; ++j) {
        for (int i = 2; i <= nm.nx + 1; ++i) {
          const int c = cell_number(i, j, k);
          for (int m = 1; m <= 6; ++m) {
            const int f = 6 * (c - 1) + m;
            const int n = neighbour(i, j, k, m);
            for (int p = 1; p <= 3; ++p) {
              const double d = drive(f, p);
              ASSERT_EQ(fc.tangential_drive(f, p), d);
              if (d == 0.0) continue;
              ASSERT_GT(n, 0) << "no drive on the outer boundary";
              const double whole = (1.0 + a) * d;
              const int upstream = whole > 0.0 ? n : c;
              const double expected = cell_mobility(upstream, p);
              EXPECT_EQ(fc.face_mobility(c, p, m), expected)
                  << "a " << a << " cell " << c << " face " << m << " phase " << p;
              EXPECT_EQ(fc.tangential_flux(f, p), d * expected);
              if (whole != 0.0) {
                // The neighbour's copy of the face: the same side, the
                // opposite flux.
                const int fn = 6 * (n - 1) + (m % 2 == 1 ? m + 1 : m - 1);
                EXPECT_NEAR(fc.tangential_flux(fn, p), -fc.tangential_flux(f, p),
                            1e-12 * std::fabs(fc.tangential_flux(f, p)));
              }
              if (p == 1 && cell_mobility(c, 1) == 0.0 && whole <= 0.0) {
                EXPECT_EQ(fc.tangential_flux(f, 1), 0.0) << "oil leaves a cell without oil";
              }
              ++faces;
              const bool two_point_from_neighbour = a * d > 0.0;
              if (two_point_from_neighbour != (upstream == n)) ++flipped;
            }
          }
        }
      }
    }
    EXPECT_GT(faces, 0) << a;
    if (a == -0.5) {
      EXPECT_EQ(flipped, faces) << "the two-point flux goes the other way on every face";
    } else if (a != -1.0) {
      // (A tie takes the cell itself, whichever way the two-point part goes;
      // each copy's whole flux is then 0.)
      EXPECT_EQ(flipped, 0) << a;
    }
  }
}

// What "SECOND_ORDER" adds, against the exact flux of a quadratic head
// (Darcy's law at the face centroid, -lambda k grad(h) . n |A|, exact for a
// planar face where grad(h) is linear), on two meshes whose pillars lean in
// x over level layers:
// - cells of uneven size (uneven_sheared): a face centroid lies off the
//   midpoint of the two cell centroids, so the two-point difference of a
//   curved head misses 1/2 alpha (Q(dj) - Q(dl)), and the linear fit of a
//   cell whose window is uneven gives its gradient with an error of the
//   order of the curvature times the spacing. "SECOND_ORDER" fits the
//   curvature and adds the skew flux: the flux is exact to rounding, where
//   "FIRST_ORDER" misses by up to 3e-3 of the flux's scale;
// - equal cells (sheared_cube): every face centroid is the midpoint, so the
//   skew flux is 0 and the two-point difference is exact, and every window
//   whose gradient reaches a face is point-symmetric, where the linear fit
//   of a quadratic already gives the exact gradient: the two orders give the
//   same flux, both exact.
TEST_F(FluxCorrection, SecondOrderCarriesACurvedHeadWhereFirstOrderMisses) {
  PillarMesh uneven_sheared;
  uneven_sheared.x_lines = {0.0, 8.0, 20.0, 26.0, 41.0, 50.0, 66.0, 72.0};
  uneven_sheared.y_lines = {0.0, 7.0, 20.0, 26.0, 40.0, 45.0, 57.0};
  uneven_sheared.nz = 6;
  uneven_sheared.depth = grid_test::flat_layers(2000.0, {3.0, 5.0, 2.0, 6.0, 4.0, 3.5});
  uneven_sheared.shear = 0.6;
  const struct {
    const char* name;
    PillarMesh mesh;
    double x0[3];
    bool orders_agree;
  } meshes[] = {{"uneven_sheared", uneven_sheared, {36.0, 28.0, 2012.0}, false},
                {"equal_sheared", sheared_cube(7, 10.0, 0.6), {35.0, 35.0, 1035.0}, true}};
  const double lambda[3] = {2e-3, 5e-2, 7e-4};
  for (const auto& m : meshes) {
    // Largest miss of the corrected flux against the exact one, as a share
    // of the flux's scale, over the faces the face step reaches; and the
    // fluxes themselves, to set the orders side by side.
    double largest_miss[2] = {0.0, 0.0};
    std::vector<double> corrected[2];
    const char* types[2] = {"FIRST_ORDER", "SECOND_ORDER"};
    for (int o = 0; o < 2; ++o) {
      start(m.mesh, types[o], lambda);
      const PhaseFields fields = quadratic_fields(m.x0);
      fluxes(fields);
      const auto& nm = nomesh_variables;
      const auto& fc = flux_correction;
      for (int k = 2; k <= nm.nz + 1; ++k) {
        for (int j = 2; j <= nm.ny + 1; ++j) {
          for (int i = 2; i <= nm.nx + 1; ++i) {
            for (int face = 1; face <= 6; ++face) {
              if (!written(i, j, k, face)) continue;
              const int f = global_face(i, j, k, face);
              for (int p = 1; p <= 3; ++p) {
                const FaceFlux flux = face_flux(fields.phase[p - 1], lambda[p - 1], i, j, k, face);
                const double total = flux.two_point + fc.tangential_flux(f, p) + fc.skew_flux(f, p);
                largest_miss[o] =
                    std::max(largest_miss[o], std::fabs(total - flux.exact) / flux.scale);
                corrected[o].push_back(total);
              }
            }
          }
        }
      }
    }
    ASSERT_EQ(corrected[0].size(), corrected[1].size()) << m.name;
    ASSERT_FALSE(corrected[0].empty()) << m.name;
    EXPECT_LT(largest_miss[1], 1e-9) << m.name << ": the second order carries a quadratic head";
    if (m.orders_agree) {
      EXPECT_LT(largest_miss[0], 1e-9) << m.name;
      for (std::size_t n = 0; n < corrected[0].size(); ++n) {
        EXPECT_NEAR(corrected[0][n], corrected[1][n], 1e-9 * std::fabs(corrected[1][n])) << m.name;
      }
    } else {
      EXPECT_GT(largest_miss[0], 1e-3) << m.name << ": the first order misses the curvature";
    }
  }
}

TEST_F(FluxCorrection, RowsAddedToTheResidualSumToZeroOverTheMesh) {
  const double lambda[3] = {2e-3, 5e-2, 7e-4};
  for (const char* type : {"FIRST_ORDER", "SECOND_ORDER"}) {
    start(sheared_cube(6, 10.0, 0.6), type, lambda);
    const double x0[3] = {30.0, 30.0, 1030.0};
    fluxes(quadratic_fields(x0));
    auto& fc = flux_correction;
    // Uniform ratios: the gas and oil rows carry the other phase too.
    fc.face_rs = 0.3;
    fc.face_rv = 0.01;
    const int n = 3 * fc.num_cells;
    Array<double, 1> r(n);
    r = 0.0;
    correct_residual(n, 3, r);
    double largest = 0.0;
    for (double v : fc.tangential_flux) largest = std::max(largest, std::fabs(v));
    ASSERT_GT(largest, 0.0);
    for (int e = 1; e <= 3; ++e) {
      double sum = 0.0, row_largest = 0.0;
      for (int c = 1; c <= fc.num_cells; ++c) {
        sum += r(3 * (c - 1) + e);
        row_largest = std::max(row_largest, std::fabs(r(3 * (c - 1) + e)));
      }
      EXPECT_GT(row_largest, 0.0) << type << " row " << e;
      EXPECT_NEAR(sum, 0.0, 1e-12 * largest) << type << " row " << e;
    }
  }
}

TEST_F(FluxCorrection, ComponentSumsInTheRowsTheBalanceAndTheCellMeans) {
  const double lambda[3] = {2e-3, 5e-2, 7e-4};
  start(sheared_cube(6, 10.0, 0.6), "FIRST_ORDER", lambda);
  auto& fc = flux_correction;
  const auto& nm = nomesh_variables;
  // Face values that differ from face to face.
  for (int c = 1; c <= fc.num_cells; ++c) {
    for (int m = 1; m <= 6; ++m) {
      fc.face_rs(c, m) = 0.1 + 0.01 * m + 0.001 * c;
      fc.face_rv(c, m) = 1e-3 * m;
      for (int p = 1; p <= 3; ++p) mobility(c, p, m, lambda[p - 1] * (1.0 + 0.1 * m));
    }
  }
  const double x0[3] = {30.0, 30.0, 1030.0};
  fluxes(quadratic_fields(x0));

  for (const int neq : {3, 5}) {
    const int n = neq * fc.num_cells;
    Array<double, 1> r(n);
    for (int x = 1; x <= n; ++x) r(x) = 0.25 * x;
    correct_residual(n, neq, r);
    for (int c = 1; c <= fc.num_cells; ++c) {
      double t[3] = {};
      for (int m = 1; m <= 6; ++m) {
        const int f = 6 * (c - 1) + m;
        const auto& T = fc.tangential_flux;
        t[0] += T(f, 1) + fc.face_rv(c, m) * T(f, 2);
        t[1] += T(f, 2) + fc.face_rs(c, m) * T(f, 1);
        t[2] += T(f, 3);
      }
      const int b = neq * (c - 1);
      const int l = nm.idv(c);
      for (int e = 1; e <= 3; ++e) {
        const double added = r(b + e) - 0.25 * (b + e);
        EXPECT_NEAR(added, t[e - 1], 1e-15 * (std::fabs(t[e - 1]) + 0.25 * (b + e)));
        EXPECT_NEAR(block_tangential_flux(l, e), t[e - 1], 1e-15 * std::fabs(t[e - 1]));
        EXPECT_NEAR(6.0 * fc.av_cell_tang_flux(l, e), block_tangential_flux(l, e),
                    1e-14 * std::fabs(t[e - 1]));
      }
      for (int e = 4; e <= neq; ++e) EXPECT_EQ(r(b + e), 0.25 * (b + e)) << "row " << e;
      EXPECT_EQ(block_tangential_flux(l, 4), 0.0);
    }
  }

  // With Rs = Rv = 0 the rows are the plain phase sums.
  fc.face_rs = 0.0;
  fc.face_rv = 0.0;
  const int c = 20;
  for (int p = 1; p <= 3; ++p) {
    double plain = 0.0;
    for (int m = 1; m <= 6; ++m) plain += fc.tangential_flux(6 * (c - 1) + m, p);
    EXPECT_EQ(block_tangential_flux(nm.idv(c), p), plain);
  }

  // Positions that hold no cell stop the run, naming the position: ghosts at
  // the bottom, on the sides and at the top of the padded box, and the
  // position the old guard stopped at.
  const int ni = nm.nx + 2, nij = ni * (nm.ny + 2);
  for (const int l : {1, ni * (nm.ny + 3), linear_position(1, 4, 4), linear_position(8, 4, 4),
                      linear_position(4, 8, 4), linear_position(4, 4, 8), nij * (nm.nz + 2),
                      nij * (nm.nz + 2) + 1}) {
    try {
      block_tangential_flux(l, 1);
      ADD_FAILURE() << "no stop at position " << l;
    } catch (const RunStopped& stop) {
      EXPECT_NE(stop.code(), 0);
      EXPECT_NE(std::string(stop.what()).find("position " + std::to_string(l) + ","),
                std::string::npos)
          << stop.what();
    }
  }

  // A residual without room for every cell's three rows stops the run.
  Array<double, 1> short_r(3 * fc.num_cells - 3);
  EXPECT_THROW(correct_residual(3 * fc.num_cells - 3, 3, short_r), RunStopped);
  Array<double, 1> r2(2 * fc.num_cells);
  EXPECT_THROW(correct_residual(2 * fc.num_cells, 2, r2), RunStopped);
}

TEST_F(FluxCorrection, CellDiagnostics) {
  const double lambda[3] = {1e-3, 1e-3, 1e-3};
  // Orthogonal: every face at 0 degrees, tangential fluxes 0.
  start(uniform_box(4, 4, 4, 10.0), "SECOND_ORDER", lambda);
  const double x0[3] = {20.0, 20.0, 1020.0};
  fluxes(quadratic_fields(x0));
  auto& fc = flux_correction;
  const auto& nm = nomesh_variables;
  const int positions = (nm.nx + 2) * (nm.ny + 2) * (nm.nz + 2);
  auto ghost = [&](int l) { return nm.idv_map(l) == 0; };
  for (int l = 1; l <= positions; ++l) {
    EXPECT_NEAR(fc.av_cell_theta(l), 0.0, 1e-5) << l;
    EXPECT_EQ(fc.av_cell_beta_prime(l), 0.0);
    for (int p = 1; p <= 3; ++p) EXPECT_NEAR(fc.av_cell_tang_flux(l, p), 0.0, 1e-20);
    if (ghost(l)) {
      EXPECT_EQ(fc.av_cell_theta(l), 0.0);
      EXPECT_EQ(fc.av_cell_alpha(l), 0.0);
      EXPECT_EQ(fc.av_cell_beta(l), 0.0);
      for (int m = 1; m <= 6; ++m) EXPECT_EQ(fc.av_cell_theta_w(l, m), 0.0);
    } else {
      EXPECT_GT(fc.av_cell_alpha(l), 0.0);
      // Isotropic permeability: wf along the normal, along d.
      const int c = nm.idv_map(l);
      for (int m = 1; m <= 6; ++m) {
        if (nm.is_boundary_f(6 * (c - 1) + m) == 0) {
          EXPECT_NEAR(fc.av_cell_theta_w(l, m), 0.0, 1e-5);
        }
      }
    }
  }
  // A cell whose faces all have theta_f = 1 shows 0; theta_f = 0 on every
  // face, 90; likewise wf at right angles to d. (Boundary faces have no
  // wf, hence no angle: the files show 0 there.)
  nomesh_variables.theta_f = 1.0;
  nomesh_variables.theta_w = 0.0;
  cell_theta_calc();
  cell_theta_w_calc();
  for (int c = 1; c <= fc.num_cells; ++c) {
    EXPECT_EQ(fc.av_cell_theta(nm.idv(c)), 0.0);
    for (int m = 1; m <= 6; ++m) {
      if (nm.is_boundary_f(6 * (c - 1) + m) != 0) continue;
      EXPECT_DOUBLE_EQ(fc.av_cell_theta_w(nm.idv(c), m), 90.0);
    }
  }
  nomesh_variables.theta_f = 0.0;
  cell_theta_calc();
  for (int c = 1; c <= fc.num_cells; ++c) EXPECT_DOUBLE_EQ(fc.av_cell_theta(nm.idv(c)), 90.0);

  // The mean weighting vector of the faces towards k+1, j+1, i+1.
  cell_wf_calc();
  const int c = 1 + 1 + nm.nx * 2 + nm.nx * nm.ny * 1;  // padded (3, 4, 3)
  for (int a = 1; a <= 3; ++a) {
    EXPECT_DOUBLE_EQ(fc.av_cell_wf(3, 4, 3, a),
                     (nm.wf(a, 6 * c - 5) + nm.wf(a, 6 * c - 3) + nm.wf(a, 6 * c - 1)) / 3.0);
  }

  // The thirteen VTK scalars, in order, one value per padded position.
  std::vector<std::string> names;
  correction_vtk([&](std::string_view name, const Array<double, 1>& values, double factor) {
    names.emplace_back(name);
    EXPECT_EQ(values.size(1), positions) << name;
    EXPECT_EQ(factor, 1.0);
  });
  const std::vector<std::string> expected = {
      "NortAngle",    "Alpha",        "Beta",         "BetaPrime",    "FluxOil",
      "FluxGas",      "FluxWat",      "KOrthAngle_T", "KOrthAngle_B", "KOrthAngle_N",
      "KOrthAngle_S", "KOrthAngle_E", "KOrthAngle_W"};
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace fimres::fluxcorr_test
