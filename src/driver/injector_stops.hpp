// Injectors at a bottom-hole pressure that no perforated block lies below.
//
// An injector in "BHFP" whose wellbore pressure (its target plus each
// perforation's head) does not exceed the pressure of any block it
// perforates injects nothing: a perforation flows only in its well's
// direction (DECISIONS 48), so none carries anything. The well keeps its
// mode and injects again by itself once a block's pressure falls below its
// wellbore's. The converged step at which it stops injecting says so once,
// with the "INSUFFICIENT_PWF_INJ" box (printed when consoleprint is "YES"),
// on every route; it says so again only after it has injected again.
#pragma once

namespace fimres {

// After a converged step's well totals: every current "BHFP" injector that
// injected nothing over the step and had not been reported since it last
// injected gets the message. Every process (rank 0 prints).
// reads: the current wells (well, typew, wsop), the well totals of the flow
//        model (bom qosc/qgsc/qwsc or cmp cm_well_rate), cmp.pwfk
// writes: driver.stopped_injectors
void report_stopped_injectors();

}  // namespace fimres
