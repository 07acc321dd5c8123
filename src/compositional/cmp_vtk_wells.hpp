// The compositional model's series of the VTK well files: for every well of
// the schedule and every requested well result keyword, one value per series
// with the factor that takes it from internal to work units. The writer owns
// the file layout.
#pragma once

#include "output/vtk/vtk_writer.hpp"

namespace fimres {

// Hands `writer` the series of every well w = 1..nwells (current or not), for
// each keyword of voutwell in list order (a keyword requested twice is
// written twice; keywords not listed here produce nothing). Phase series run
// over the fluid phases, the four volume keywords over phases 1..3 only;
// component series over components 1..nnoc+1; the two-name series run phases
// outer, components inner. p = phase name, c = component name, trimmed:
//   "BHFP"      "BHFP"                  bhfp             presconv
//   "BHFT"      "BHFT"                  bhft             1 / temperconv
//   "PHSCRATE"  p_SC                    ph_sc_well_rate  timeconv / qlscconv (gas: / qgscconv *
//   1e6) "PHRCRATE"  p_RC                    ph_rc_well_rate  as "PHSCRATE" "PHSCAC"    p_Acum
//   ph_sc_well_ac    1 / qlscconv (gas: / qgscconv * 1e6) "PHRCAC"    p_AcumRC ph_rc_well_ac    as
//   "PHSCAC" "CMRATE"    c_Rate                  cm_well_rate     timeconv "CMPHRATE"  c_p_Rate
//   cmperph_well_rate timeconv "GLOBALZ"   c_p_GlobalZ_RC          stream_comp      1 "CMAC" c_Acum
//   cm_well_ac       1 "API"       p_API                   api              1 "VISC"      p_VISC
//   ph_visc_sc       1 / viscconv
void cmp_vtk_wells(WellValueWriter writer);

}  // namespace fimres
