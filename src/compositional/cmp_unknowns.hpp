// The compositional unknowns in the Newton vector, and the working values of
// the cell or well under evaluation.
//
// Layout of yk of the main Jacobian (positions from 1, neq unknowns per
// block as mymain counts them):
//   (b-1)*neq + 1              oil pressure of active block b (bar), c = idv(b)
//   (b-1)*neq + 1 + i          moles of component i per m3 of bulk volume,
//                              i = 1..nnoc+1, water last
//   (b-1)*neq + nnoc+3 .. b*neq unknowns of the thermal, species and add-on
//                              models, never touched here
//   nb*neq + k                 bottom-hole pressure (bar) of the k-th current
//                              well that has a rate target, in well order
// A well in "BHFP" or "SHUT" owns no unknown.
#pragma once

#include <span>
#include <string_view>

namespace fimres {

// True when current well w carries a bottom-hole pressure unknown: its mode
// is neither "BHFP" nor "SHUT".
bool cmp_well_has_unknown(int w);

// Packs press_phase_k, mol_i_k and the rate wells' pwfk into yk; run at the
// start of every time-step attempt.
void cmp_define_variables();

// Unpacks yk after an accepted Newton update. A negative component amount
// becomes cmp_clipped_amount, in yk as well; pressures and bottom-hole
// pressures are taken as they are.
void cmp_update_variables();

// Loads pressure(1), mol_i, temperature and pwf for one residual evaluation
// of cell id (well iw, 0 for none): mode 'N' everything from the stored
// iterate; 'R' the block's oil pressure and amounts from x; 'W' the well's
// bottom-hole pressure from x(1) unless the well is in "BHFP". Another mode
// loads nothing. An unperforated cell keeps the last pwf.
void cmp_variable_selection(std::span<const double> x, int iw, int id, char mode);

}  // namespace fimres
