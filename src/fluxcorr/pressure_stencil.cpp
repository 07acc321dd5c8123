#include "fluxcorr/pressure_stencil.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/allocate.hpp"
#include "common/stop.hpp"
#include "fluxcorr/correction_stencils.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "fluxcorr/stencil_window.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"

namespace fimres {

namespace {

using stencil_window::Position;
using stencil_window::slot_cell;
using stencil_window::slots;

const Array<double, 1>& phase_heads(int p, const Array<double, 1>& hon, const Array<double, 1>& hgn,
                                    const Array<double, 1>& hwn) {
  return p == 1 ? hon : (p == 2 ? hgn : hwn);
}

// Stops the run unless `values` holds one value per padded position.
void require_positions(const Array<double, 1>& values, int positions, const std::string& what) {
  if (values.allocated() && values.size(1) >= positions) return;
  stop_run(exit_run_failed, " The flux correction's head stencil needs " +
                                std::to_string(positions) + " " + what +
                                ", one per cell of the padded mesh; the black-oil state holds " +
                                std::to_string(values.allocated() ? values.size(1) : 0) + ".");
}

// Stops the run unless the face arrays of the two-point flux cover every
// mesh cell.
void require_face_state() {
  const auto& fc = flux_correction;
  const int cells = nomesh_variables.num_cells;
  bool sized = true;
  for (const Array<double, 3>* a :
       {&fc.face_potential_difference, &fc.face_mobility_own, &fc.face_mobility_across}) {
    sized = sized && a->allocated() && a->size(1) >= cells;
  }
  if (sized) return;
  stop_run(exit_run_failed,
           " The flux correction's head stencil needs the potential differences and mobilities "
           "at the faces of all " +
               std::to_string(cells) + " cells of the corner-point mesh, which are not sized.");
}

// Mesh cell number of the real cell at padded (i, j, k).
int cell_number(int i, int j, int k) {
  const auto& nm = nomesh_variables;
  return (i - 1) + nm.nx * (j - 2) + nm.nx * nm.ny * (k - 2);
}

// The potential difference of phase p that the two-point flux carries
// across own face m of mesh cell r, measured at the larger mobility of the
// face: dPhi lambda_up / max(lambda_own, lambda_across), lambda_up the
// mobility of the side the flux comes from. Where the phase flows alike on
// both sides it is dPhi; where the flux comes from a side where the phase
// cannot flow it is 0 (and about 1e-16 of dPhi where a table's relative
// permeability meets its end point a rounding away from 0). 0 too on a face
// that conducts nothing (alpha_f 0) and where neither side is mobile.
double carried_difference(int r, int p, int m) {
  const auto& fc = flux_correction;
  if (!(nomesh_variables.alpha_f(6 * (r - 1) + m) > 0.0)) return 0.0;
  const double own = fc.face_mobility_own(r, p, m), across = fc.face_mobility_across(r, p, m);
  const double larger = std::max(own, across);
  if (!(larger > 0.0)) return 0.0;
  const double dphi = fc.face_potential_difference(r, p, m);
  const double upstream = neighbour_upstream(dphi) ? across : own;
  return upstream == larger ? dphi : dphi * (upstream / larger);
}

// The 27 heads of phase p that the real cell at padded (i, j, k) fits, made
// along the faces (StencilHeads::along_faces), into the stencil.
//
// Positions of the window are local (u, v, w) in 0..2 along i, j, k from
// the window's low corner. Walking out from the cell in order of distance
// (the number of faces from the cell), each position collects the paths of
// its predecessors, the positions one face nearer the cell along each axis
// on which it differs from the cell: count[] shortest paths reach it, and
// sum[] is the total over them of the differences crossed, so sum / count
// is their mean.
void heads_along_faces(int i, int j, int k, int p, const Array<double, 1>& h) {
  const auto& nm = nomesh_variables;
  auto& ps = correction_stencils.pressure_stencil;
  const int low[3] = {stencil_window::centre(i, nm.nx) - 1, stencil_window::centre(j, nm.ny) - 1,
                      stencil_window::centre(k, nm.nz) - 1};
  const int own[3] = {i - low[0], j - low[1], k - low[2]};
  double count[3][3][3] = {}, sum[3][3][3] = {};
  count[own[0]][own[1]][own[2]] = 1.0;
  // Own face of a cell towards +axis (i: east 5, j: north 3, k: top 1); the
  // face towards -axis is the next one.
  constexpr int face_up[3] = {5, 3, 1};
  for (int distance = 1; distance <= 6; ++distance) {
    for (int u = 0; u < 3; ++u) {
      for (int v = 0; v < 3; ++v) {
        for (int w = 0; w < 3; ++w) {
          const int at[3] = {u, v, w};
          const int off[3] = {u - own[0], v - own[1], w - own[2]};
          if (std::abs(off[0]) + std::abs(off[1]) + std::abs(off[2]) != distance) continue;
          for (int axis = 0; axis < 3; ++axis) {
            if (off[axis] == 0) continue;
            const int step = off[axis] > 0 ? 1 : -1;
            int from[3] = {at[0], at[1], at[2]};
            from[axis] -= step;
            const double paths = count[from[0]][from[1]][from[2]];
            const int r = cell_number(low[0] + from[0], low[1] + from[1], low[2] + from[2]);
            const int face = face_up[axis] + (step > 0 ? 0 : 1);
            count[u][v][w] += paths;
            sum[u][v][w] += sum[from[0]][from[1]][from[2]] + paths * carried_difference(r, p, face);
          }
        }
      }
    }
  }
  const double own_head = h(i + (nm.nx + 2) * (j - 1) + (nm.nx + 2) * (nm.ny + 2) * (k - 1));
  for (int s = 1; s <= slots; ++s) {
    const Position q = slot_cell(s, low[0] + 1, low[1] + 1, low[2] + 1);
    const int u = q.i - low[0], v = q.j - low[1], w = q.k - low[2];
    ps(i, j, k, s, p) = own_head + sum[u][v][w] / count[u][v][w];
  }
}

}  // namespace

// reads: nomesh_variables.correction_type, nx, ny, nz; with along_faces
//        alpha_f and flux_correction.face_potential_difference,
//        face_mobility_own, face_mobility_across
// writes: correction_stencils.pressure_stencil (real cells)
void set_pressure_stencil(const Array<double, 1>& hon, const Array<double, 1>& hgn,
                          const Array<double, 1>& hwn, StencilHeads how) {
  // The mesh's switch as the case gave it, so the evaluation at start-up
  // fills the stencil too. A mesh with fewer than three cells along an axis
  // has no 27-cell windows; the start-up turns the correction off for it.
  const auto& nm = nomesh_variables;
  if (stencil_window::basis_size(nm.correction_type) == 0) return;
  if (nm.nx < 3 || nm.ny < 3 || nm.nz < 3) return;
  const int ni = nm.nx + 2, nj = nm.ny + 2, nk = nm.nz + 2;
  const int positions = ni * nj * nk;
  for (const Array<double, 1>* h : {&hon, &hgn, &hwn}) {
    require_positions(*h, positions, "heads per phase");
  }
  auto& ps = correction_stencils.pressure_stencil;
  if (!ps.allocated()) allocate_new(ps, "pressure_stencil", ni, nj, nk, slots, 3);

  if (how == StencilHeads::along_faces) {
    require_face_state();
    for (int p = 1; p <= 3; ++p) {
      const Array<double, 1>& h = phase_heads(p, hon, hgn, hwn);
      for (int k = 2; k <= nm.nz + 1; ++k) {
        for (int j = 2; j <= nm.ny + 1; ++j) {
          for (int i = 2; i <= nm.nx + 1; ++i) heads_along_faces(i, j, k, p, h);
        }
      }
    }
    return;
  }

  corner_pressure_stencil(hon, hgn, hwn);
  // Interior cells: the window is centred on the cell itself. Phase by phase
  // and slot by slot, so that the stencil (i fastest) is written and the
  // heads are read along i; cell by cell, each of the 81 values of a cell
  // lies a whole padded mesh from the previous one.
  const int nij = ni * nj;
  for (int p = 1; p <= 3; ++p) {
    const Array<double, 1>& h = phase_heads(p, hon, hgn, hwn);
    for (int s = 1; s <= slots; ++s) {
      const Position offset = slot_cell(s, 0, 0, 0);  // of the slot from the window centre
      for (int k = 3; k <= nm.nz; ++k) {
        for (int j = 3; j <= nm.ny; ++j) {
          const int row = offset.i + ni * (j + offset.j - 1) + nij * (k + offset.k - 1);
          for (int i = 3; i <= nm.nx; ++i) ps(i, j, k, s, p) = h(i + row);
        }
      }
    }
  }
}

void corner_pressure_stencil(const Array<double, 1>& hon, const Array<double, 1>& hgn,
                             const Array<double, 1>& hwn) {
  const auto& nm = nomesh_variables;
  auto& ps = correction_stencils.pressure_stencil;
  const int nx = nm.nx, ny = nm.ny, nz = nm.nz;
  const int ni = nx + 2, nij = (nx + 2) * (ny + 2);
  // Phase by phase and slot by slot, as for the interior cells.
  for (int p = 1; p <= 3; ++p) {
    const Array<double, 1>& h = phase_heads(p, hon, hgn, hwn);
    for (int s = 1; s <= slots; ++s) {
      for (int k = 2; k <= nz + 1; ++k) {
        for (int j = 2; j <= ny + 1; ++j) {
          const bool column_on_layer =
              stencil_window::on_layer(j, ny) || stencil_window::on_layer(k, nz);
          // Inside the i-line only its two end cells lie on a layer, unless the
          // whole line does.
          const int step = column_on_layer ? 1 : nx - 1;
          for (int i = 2; i <= nx + 1; i += step) {
            const Position c =
                slot_cell(s, stencil_window::centre(i, nx), stencil_window::centre(j, ny),
                          stencil_window::centre(k, nz));
            ps(i, j, k, s, p) = h(c.i + ni * (c.j - 1) + nij * (c.k - 1));
          }
        }
      }
    }
  }
}

}  // namespace fimres
