// Per-cell summaries of the flux correction for the VTK files: where the
// mesh is non-orthogonal and how large the tangential fluxes are. Nothing in
// the simulation reads them. The arrays live in flux_correction
// (flux_correction.hpp), by padded linear position, ghost positions 0.
#pragma once

#include <functional>
#include <string_view>

#include "common/array.hpp"

namespace fimres {

// Rank 0, before the result files are set up: takes the corner-point
// mesh's correction switch into the correction state (checked as the
// start-up checks it) and, with the correction on, creates the diagnostic
// arrays filled with 0, so that the VTK file written at start-up holds them.
void init_correction_diagnostics();

// Each creates its array when it does not exist, zeroes it and fills it
// (corrected_fluxes calls them every Newton iteration with the switch on):
void cell_theta_calc();       // mean acos(theta_f) of the six faces, degrees
void cell_theta_w_calc();     // angle between d and wf per own face, degrees
void cell_alpha_calc();       // mean alpha_f
void cell_beta_calc();        // mean beta_f
void cell_beta_prime_calc();  // mean beta_prime_f
void cell_wf_calc();          // mean wf of the faces towards k+1, j+1, i+1
void cell_tang_flux_calc();   // mean of the component sums of T (one sixth of
                              // block_tangential_flux)

// The thirteen cell scalars of a VTK step with the correction on, in this
// order: "NortAngle", "Alpha", "Beta", "BetaPrime", "FluxOil", "FluxGas",
// "FluxWat", "KOrthAngle_T", "KOrthAngle_B", "KOrthAngle_N",
// "KOrthAngle_S", "KOrthAngle_E", "KOrthAngle_W", each handed to `write`
// with factor 1 (one value per padded position). Nothing with the
// correction off.
using CorrectionFieldWriter =
    std::function<void(std::string_view name, const Array<double, 1>& values, double factor)>;
void correction_vtk(const CorrectionFieldWriter& write);

}  // namespace fimres
