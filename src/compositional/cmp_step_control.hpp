// The two checks that frame every Newton iteration of the compositional
// model: whether the Newton step of the main system may be applied, and
// whether the compositional variable groups have converged; and the two
// time-step chores around them: the restore of the iterate when a step is
// cut, and the growth of dt after a converged step.
//
// Both read the vectors of the main Jacobian, laid out as in
// cmp_unknowns.hpp: per active block the oil pressure and the moles of
// components 1..nnoc+1, then one bottom-hole pressure per current well whose
// mode is neither "BHFP" nor "SHUT", in well order. Rank 0.
#pragma once

#include <string>

#include "core/convergence_measures.hpp"
#include "core/update_limits.hpp"

namespace fimres {

// Which check rejected a Newton step, where, and by how much.
enum class CmpStepFault {
  none,
  iteration_limit,    // value: iter; limit: itmax
  negative_pressure,  // value: the updated pressure (bar) at `block`
  not_finite,         // a step or unknown at `block` (or of `well`) that is not finite
};


struct CmpStepCheck {
  CmpStepFault fault = CmpStepFault::none;
  int block = 0;  // active block number, 0 when the check is not about a block
  int well = 0;   // well number in the schedule, 0 when the check is not about a well
  double value = 0.0;
  double limit = 0.0;
  UpdateLimits limited;  // what the limits scaled back (fraction: mole fractions)
  bool rejected() const { return fault != CmpStepFault::none; }
};

// Judges the Newton step dk of mymain before it is added to yk, and keeps
// it within the limits of one update (DECISIONS 67). Sets
// bom_variables.repeat_dt when the time step must be repeated shorter, the
// first failing check deciding:
//   iter > itmax;
//   a block's pressure or amount step that is not finite;
//   a block pressure that the (limited) step drives below zero;
//   a bottom-hole pressure step that is not finite.
// Before the pressure check, each block's update is scaled back where it
// exceeds a limit, and the iteration goes on (core/update_limits.hpp): its
// pressure step to maxpre or 0.3 of the block's pressure, whichever is
// larger; its amount steps together to the share that moves its overall mole
// fractions by maxmol (amounts that the step drives to zero or below count as
// 1e-20). Then a block perforated by a "BHFP" well whose update carries its
// perforation across the point where its flow starts or stops (the well's
// pressure plus the head to the perforation) has its whole update scaled so
// that it lands on that point (core/update_limits.hpp). What was scaled
// back is returned in `limited`.
// When the step passes, a rate well whose bottom-hole pressure the step would
// take to min_pwf or below (an injector's to max_pwf or above) has its step
// cut back to hold it at that limit (core/pwf_limit.hpp); no well changes
// mode here.
// A repeat_dt already set on entry is left as it is, with no check made.
// `report` is not read: the step checks write no failure text. Returns the
// first failing check (fault none when the step is kept or repeat_dt was set
// on entry).
// reads: sha.iter, sha.itmax, sha.maxpre, sha.nb, sha.nw, sha.min_pwf, sha.max_pwf,
//        cmp.maxmol, cmp.nnoc, mymain.yk, mymain.dk
// writes: bom.repeat_dt, sha.pwf_held, mymain.dk (the limited update)
CmpStepCheck cmp_timestep_control(std::string& report);

// Tests the compositional variable groups after the update: the block
// pressures (poerror), the moles of each component whose reservoir-wide mole
// fraction is above errorthreshold (cmerror) and each rate well's bottom-hole
// pressure (pwferror; not for a well held at a limit). A group fails when its
// measure is above the group's tolerance or is not finite; a failing group
// clears `converged`, and from iter = itmax on appends its name and measure
// to `report` (the caller has put the report header there). Before itmin
// iterations `converged` is cleared and nothing is measured. While a flash of the iteration's sweep
// did not converge (cmp_unconverged_flashes_k) or gave a phase fraction
// outside [0, 1] (cmp_out_of_range_fractions_k), `converged` is cleared too.
// Leaves the reservoir-wide composition in cmp_variables.z_comp.
// reads: sha.iter, sha.itmin, sha.itmax, sha.poerror, sha.cmerror, sha.pwferror,
//        cmp.errorthreshold, cmp.cm_name, cmp_unconverged_flashes_k,
//        cmp_out_of_range_fractions_k, mymain's six vectors
//        writes: cmp.z_comp
void cmp_errorbyvariable(bool& converged, std::string& report);

// The saturations of the current iterate (the last sweep of cmp_time_k)
// against their bounds, every fluid phase of every active block; phase 1 is
// oil, 2 gas, 3 water.
// reads: sha.nb, sha.idv, cmp.numfluidphases, cmp.saturation_k
SaturationVerdict cmp_saturation_bounds();

// A cut step starts again from the old time level: level k := level n of
// the block pressures, the component amounts and the temperatures, and of
// the thermal model's enthalpies when it is on.
// reads: cmp.press_phase_n, cmp.mol_i_n, cmp.temperature_n, htm.total_h_n
// writes: cmp.press_phase_k, cmp.mol_i_k, cmp.temperature_k, htm.total_h_k
void cmp_restore_iterate();

// The largest changes of the converged step: of the oil pressure (bom.maxpo,
// bar), of an overall mole fraction in any block (cmp.maxmoles) and, with
// the thermal model, of a temperature (htm.maxtemperature_k, K; 0 without).
// reads: sha.nb, sha.idv, cmp.press_phase_k/_n, cmp.mol_i_k/_n, cmp.temperature_k/_n
// writes: bom.maxpo, cmp.maxmoles, htm.maxtemperature_k
void cmp_step_changes();

// Growth of dt after a converged step from the changes cmp_step_changes left:
// when the pressure change stayed below maxpre and the mole-fraction change
// below maxmol, dt grows by the smallest of fdt, maxpre/maxpo and
// maxmol/maxmoles; in every case dt is then capped by dtmax.
// reads: bom.maxpo, cmp.maxmoles, sha.maxpre, cmp.maxmol, sha.fdt, sha.dtmax   writes: sha.dt
void cmp_step_growth();

}  // namespace fimres
