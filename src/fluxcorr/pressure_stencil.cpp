#include "fluxcorr/pressure_stencil.hpp"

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

// The heads of the window centred at (ci, cj, ck) into the stencil of the
// cell at (i, j, k).
void gather(int i, int j, int k, int ci, int cj, int ck, const Array<double, 1>& hon,
            const Array<double, 1>& hgn, const Array<double, 1>& hwn) {
  const auto& nm = nomesh_variables;
  auto& ps = correction_stencils.pressure_stencil;
  const int ni = nm.nx + 2, nij = (nm.nx + 2) * (nm.ny + 2);
  for (int s = 1; s <= slots; ++s) {
    const Position p = slot_cell(s, ci, cj, ck);
    const int l = p.i + ni * (p.j - 1) + nij * (p.k - 1);
    ps(i, j, k, s, 1) = hon(l);
    ps(i, j, k, s, 2) = hgn(l);
    ps(i, j, k, s, 3) = hwn(l);
  }
}

}  // namespace

// reads: nomesh_variables.correction_type, nx, ny, nz
// writes: correction_stencils.pressure_stencil (real cells)
void set_pressure_stencil(const Array<double, 1>& hon, const Array<double, 1>& hgn,
                          const Array<double, 1>& hwn) {
  // The mesh's switch as the case gave it, so the evaluation at start-up
  // fills the stencil too. A mesh with fewer than three cells along an axis
  // has no 27-cell windows; the start-up turns the correction off for it.
  const auto& nm = nomesh_variables;
  if (stencil_window::basis_size(nm.correction_type) == 0) return;
  if (nm.nx < 3 || nm.ny < 3 || nm.nz < 3) return;
  const int ni = nm.nx + 2, nj = nm.ny + 2, nk = nm.nz + 2;
  const int positions = ni * nj * nk;
  for (const Array<double, 1>* h : {&hon, &hgn, &hwn}) {
    if (!h->allocated() || h->size(1) < positions) {
      stop_run(exit_run_failed, " The flux correction's head stencil needs " +
                                    std::to_string(positions) +
                                    " heads per phase, one per cell "
                                    "of the padded mesh; the black-oil state holds " +
                                    std::to_string(h->allocated() ? h->size(1) : 0) + ".");
    }
  }
  auto& ps = correction_stencils.pressure_stencil;
  if (!ps.allocated()) allocate_new(ps, "pressure_stencil", ni, nj, nk, slots, 3);

  corner_pressure_stencil(hon, hgn, hwn);
  // Interior cells: the window is centred on the cell itself.
  for (int k = 3; k <= nm.nz; ++k) {
    for (int j = 3; j <= nm.ny; ++j) {
      for (int i = 3; i <= nm.nx; ++i) gather(i, j, k, i, j, k, hon, hgn, hwn);
    }
  }
}

void corner_pressure_stencil(const Array<double, 1>& hon, const Array<double, 1>& hgn,
                             const Array<double, 1>& hwn) {
  const auto& nm = nomesh_variables;
  const int nx = nm.nx, ny = nm.ny, nz = nm.nz;
  for (int k = 2; k <= nz + 1; ++k) {
    for (int j = 2; j <= ny + 1; ++j) {
      const bool column_on_layer =
          stencil_window::on_layer(j, ny) || stencil_window::on_layer(k, nz);
      // Inside the i-line only its two end cells lie on a layer, unless the
      // whole line does.
      const int step = column_on_layer ? 1 : nx - 1;
      for (int i = 2; i <= nx + 1; i += step) {
        gather(i, j, k, stencil_window::centre(i, nx), stencil_window::centre(j, ny),
               stencil_window::centre(k, nz), hon, hgn, hwn);
      }
    }
  }
}

}  // namespace fimres
