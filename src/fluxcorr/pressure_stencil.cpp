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

// The heads of one phase as the window of a cell sees them: the head at
// position q itself, or, with the densities the heads were made with, the
// pressure at q less the gravity term of the density at the cell's own
// position c: h(q) + (rho(q) - rho(c)) gama g z(q) = p(q) - rho(c) gama g z(q).
struct WindowHeads {
  const Array<double, 1>& h;
  const Array<double, 1>* rho = nullptr;
  const Array<double, 1>* z = nullptr;
  double gravity = 0.0;

  double at(int q, int c) const {
    if (rho == nullptr) return h(q);
    return h(q) + ((*rho)(q) - (*rho)(c)) * gravity * (*z)(q);
  }
};

// The window heads of phase p (1 oil, 2 gas, 3 water).
WindowHeads phase_heads(int p, const Array<double, 1>& hon, const Array<double, 1>& hgn,
                        const Array<double, 1>& hwn, const HeadDensities* densities) {
  const Array<double, 1>& h = p == 1 ? hon : (p == 2 ? hgn : hwn);
  if (densities == nullptr) return {h};
  const Array<double, 1>* rho =
      p == 1 ? densities->oil : (p == 2 ? densities->gas : densities->water);
  return {h, rho, densities->depth, densities->gravity};
}

// Stops the run unless `values` holds one value per padded position.
void require_positions(const Array<double, 1>* values, int positions, const std::string& what) {
  if (values != nullptr && values->allocated() && values->size(1) >= positions) return;
  stop_run(exit_run_failed, " The flux correction's head stencil needs " +
                                std::to_string(positions) + " " + what +
                                ", one per cell of the padded mesh; the black-oil state holds " +
                                std::to_string(values != nullptr && values->allocated()
                                                   ? values->size(1)
                                                   : 0) +
                                ".");
}

}  // namespace

// reads: nomesh_variables.correction_type, nx, ny, nz
// writes: correction_stencils.pressure_stencil (real cells)
void set_pressure_stencil(const Array<double, 1>& hon, const Array<double, 1>& hgn,
                          const Array<double, 1>& hwn, const HeadDensities* densities) {
  // The mesh's switch as the case gave it, so the evaluation at start-up
  // fills the stencil too. A mesh with fewer than three cells along an axis
  // has no 27-cell windows; the start-up turns the correction off for it.
  const auto& nm = nomesh_variables;
  if (stencil_window::basis_size(nm.correction_type) == 0) return;
  if (nm.nx < 3 || nm.ny < 3 || nm.nz < 3) return;
  const int ni = nm.nx + 2, nj = nm.ny + 2, nk = nm.nz + 2;
  const int positions = ni * nj * nk;
  for (const Array<double, 1>* h : {&hon, &hgn, &hwn}) {
    require_positions(h, positions, "heads per phase");
  }
  if (densities != nullptr) {
    for (const Array<double, 1>* rho : {densities->oil, densities->gas, densities->water}) {
      require_positions(rho, positions, "densities per phase");
    }
    require_positions(densities->depth, positions, "depths");
  }
  auto& ps = correction_stencils.pressure_stencil;
  if (!ps.allocated()) allocate_new(ps, "pressure_stencil", ni, nj, nk, slots, 3);

  corner_pressure_stencil(hon, hgn, hwn, densities);
  // Interior cells: the window is centred on the cell itself. Phase by phase
  // and slot by slot, so that the stencil (i fastest) is written and the
  // heads are read along i; cell by cell, each of the 81 values of a cell
  // lies a whole padded mesh from the previous one.
  const int nij = ni * nj;
  for (int p = 1; p <= 3; ++p) {
    const WindowHeads h = phase_heads(p, hon, hgn, hwn, densities);
    for (int s = 1; s <= slots; ++s) {
      const Position offset = slot_cell(s, 0, 0, 0);  // of the slot from the window centre
      for (int k = 3; k <= nm.nz; ++k) {
        for (int j = 3; j <= nm.ny; ++j) {
          const int cell_row = ni * (j - 1) + nij * (k - 1);
          const int row = offset.i + ni * (j + offset.j - 1) + nij * (k + offset.k - 1);
          for (int i = 3; i <= nm.nx; ++i) ps(i, j, k, s, p) = h.at(i + row, i + cell_row);
        }
      }
    }
  }
}

void corner_pressure_stencil(const Array<double, 1>& hon, const Array<double, 1>& hgn,
                             const Array<double, 1>& hwn, const HeadDensities* densities) {
  const auto& nm = nomesh_variables;
  auto& ps = correction_stencils.pressure_stencil;
  const int nx = nm.nx, ny = nm.ny, nz = nm.nz;
  const int ni = nx + 2, nij = (nx + 2) * (ny + 2);
  // Phase by phase and slot by slot, as for the interior cells.
  for (int p = 1; p <= 3; ++p) {
    const WindowHeads h = phase_heads(p, hon, hgn, hwn, densities);
    for (int s = 1; s <= slots; ++s) {
      for (int k = 2; k <= nz + 1; ++k) {
        for (int j = 2; j <= ny + 1; ++j) {
          const bool column_on_layer =
              stencil_window::on_layer(j, ny) || stencil_window::on_layer(k, nz);
          // Inside the i-line only its two end cells lie on a layer, unless the
          // whole line does.
          const int step = column_on_layer ? 1 : nx - 1;
          for (int i = 2; i <= nx + 1; i += step) {
            const Position c = slot_cell(s, stencil_window::centre(i, nx),
                                         stencil_window::centre(j, ny),
                                         stencil_window::centre(k, nz));
            ps(i, j, k, s, p) =
                h.at(c.i + ni * (c.j - 1) + nij * (c.k - 1), i + ni * (j - 1) + nij * (k - 1));
          }
        }
      }
    }
  }
}

}  // namespace fimres
