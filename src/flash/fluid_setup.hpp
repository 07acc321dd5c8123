// The operations of the phase-equilibrium package's records and the fluid
// set-up: the compositional model's component table becomes the package's
// fluid (parameters fixed for the run), the equation-of-state constants are
// set, the package's counts, selected procedures and work arrays are sized,
// and the composition-independent properties follow every change of the
// fluid's temperature and pressure.
#pragma once

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::flash_variables {

// ---- Record operations ----------------------------------------------------

// Sizes a result record for n components on its first use only (a record
// already sized keeps its size whatever n is), then clears it.
void initializeflashresults(Flashresults& self, int n);
// Clears one phase record; its equation-of-state A, B and ln phi are kept.
void initializephaseresults(Phaseresults& self);

// Records a trivial trial solution in kvalue1 as stable: the sum of
// (ln K)^2 below flash_iteration::same_phase_lnk2 (the two phases are one)
// for kvalue1, kvalue1/k, kvalue1 k or k (k are the
// K-values of the two phases the trial is compared with, as many as
// kvalue1), over the components present in the feed z (above 1e-48; all
// components when z is empty). Empty kvalue1 or k: stable.
void isstabilitytrivial(Stabilityresults& self, const Array<double, 1>& k,
                        const Array<double, 1>& z = Array<double, 1>());
// True when the split is not physical: beta(1) NaN, a negative phase
// fraction, or a negative mole fraction in x, y (or w when present).
bool isphasefractionnegative(const Materialbalance& self);
// Renormalises the phase fractions of a split whose compositions are physical
// and whose first or second fraction is (nearly) zero; sets `corrected`.
void checkifcorrect(Materialbalance& self);

// ---- Fluid set-up ---------------------------------------------------------

// The set-up of the fluid `self` from fluid unit 1 of the compositional model
// (and state.nc, the K-value set count, the maximum number of phases, the
// selected procedures, the work arrays and the index and Tc extremes). Runs
// once per run of a compositional case.
void initializemixture(Fluid& self);
// Fills self.parameters and self.eos from the compositional component data.
void getfluiddata(Fluid& self);
// Sizes every parameter array to n (zero); nc and r are not touched.
void initializeparameters(Fluidparameters& self, int n);
// m(omega) of every component and the constants of the equation of state
// named by self.eosname (compared with case and ignoring trailing blanks).
void calculateeosparameters(Eosparameters& self, const Array<double, 1>& omega);
// m(omega) of the Peng-Robinson and Soave-Redlich-Kwong correlations, into m
// (sized like omega).
void calculatepengrobinsonm(const Array<double, 1>& omega, Array<double, 1>& m);
void calculatesoaveredlichkwongm(const Array<double, 1>& omega, Array<double, 1>& m);
// ac, b, the volume-shift terms, aijc and dalphafactor from the copied data.
void calculatefluidparameters(Fluidparameters& self, const Eosparameters& eos);
// Sizes every property array to n (zero); nc is not touched.
void initializestateparameters(Compositionindependentproperties& self, int n);
// Wilson K-values, alpha, B_i, a_ij and the volume shifts at the state `at`.
void calculatecompositionindependentproperties(Compositionindependentproperties& self,
                                               const Fluidparameters& parameters,
                                               const Eosparameters& eos,
                                               const Thermodynamicstate& at);
// Moves the fluid to `state` and recomputes its composition-independent
// properties there.
void updatefluidstate(Fluid& self, const Thermodynamicstate& new_state);

}  // namespace fimres::flash_variables
