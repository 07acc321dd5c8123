/*
 * Turns stored compositional well results into named series and hands each one to a writer
 * callback. The entry point loops over the wells and, inside that, over the requested keywords;
 * one branch per keyword then builds the series names, reads the values and picks the conversion
 * factor. Values are passed unscaled next to their factor. Results come from the global variable
 * sets, which must already hold the state to be written.
 */
#include "compositional/cmp_vtk_wells.hpp"

#include <algorithm>
#include <string>

#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

std::string phase(int p) {
  // The explicit std::string lets callers append suffixes with +.
  return std::string(trim_right(cmp_variables.ph_name(p)));
}
std::string component(int k) {
  return std::string(trim_right(cmp_variables.cm_name(k)));
}

// Factors of the phase volume series: the gas phase (2) in the gas volume
// unit (times 1e6), the others in the liquid volume unit; rates per work
// time unit.
double volume_factor(int p) {
  const auto& sha = sha_variables;
  // Evaluated left to right, so 1e6 multiplies the quotient: qgscconv = 2 gives 500000 for gas.
  return p == 2 ? 1.0 / sha.qgscconv * 1e6 : 1.0 / sha.qlscconv;
}
double rate_factor(int p) {
  const auto& sha = sha_variables;
  // Equals volume_factor(p) times timeconv, so a change to one function's gas scaling belongs in
  // the other too.
  return p == 2 ? sha.timeconv / sha.qgscconv * 1e6 : sha.timeconv / sha.qlscconv;
}

// The series of one keyword for well w.
void write_keyword(WellValueWriter writer, int w, std::string_view keyword) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  // Component indices are 1-based and inclusive: nnoc = 5 gives six series.
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;
  // The volume keywords name oil, gas and water only.
  const int volume_phases = std::min(nfp, 3);

  if (keyword_is(keyword, "BHFP")) {
    writer(w, "BHFP", cmp.bhfp(w), sha.presconv);
  } else if (keyword_is(keyword, "BHFT")) {
    writer(w, "BHFT", cmp.bhft(w), 1.0 / cmp.temperconv);
  } else if (keyword_is(keyword, "PHSCRATE")) {
    for (int p = 1; p <= volume_phases; ++p) {
      writer(w, phase(p) + "_SC", cmp.ph_sc_well_rate(w, p), rate_factor(p));
    }
  } else if (keyword_is(keyword, "PHRCRATE")) {
    for (int p = 1; p <= volume_phases; ++p) {
      // Reservoir volumes take the same factors as standard ones, including the 1e6 for gas.
      writer(w, phase(p) + "_RC", cmp.ph_rc_well_rate(w, p), rate_factor(p));
    }
  } else if (keyword_is(keyword, "PHSCAC")) {
    for (int p = 1; p <= volume_phases; ++p) {
      writer(w, phase(p) + "_Acum", cmp.ph_sc_well_ac(w, p), volume_factor(p));
    }
  } else if (keyword_is(keyword, "PHRCAC")) {
    for (int p = 1; p <= volume_phases; ++p) {
      writer(w, phase(p) + "_AcumRC", cmp.ph_rc_well_ac(w, p), volume_factor(p));
    }
  } else if (keyword_is(keyword, "CMRATE")) {
    for (int k = 1; k <= ncomp; ++k) {
      writer(w, component(k) + "_Rate", cmp.cm_well_rate(w, k), sha.timeconv);
    }
  } else if (keyword_is(keyword, "CMPHRATE")) {
    for (int p = 1; p <= nfp; ++p) {
      for (int k = 1; k <= ncomp; ++k) {
        writer(w, component(k) + "_" + phase(p) + "_Rate", cmp.cmperph_well_rate(w, k, p),
               sha.timeconv);
      }
    }
  } else if (keyword_is(keyword, "GLOBALZ")) {
    for (int p = 1; p <= nfp; ++p) {
      for (int k = 1; k <= ncomp; ++k) {
        writer(w, component(k) + "_" + phase(p) + "_GlobalZ_RC", cmp.stream_comp(w, k, p), 1.0);
      }
    }
  } else if (keyword_is(keyword, "CMAC")) {
    // Accumulations go out in stored units, unlike CMRATE, which is scaled by timeconv.
    for (int k = 1; k <= ncomp; ++k) writer(w, component(k) + "_Acum", cmp.cm_well_ac(w, k), 1.0);
  } else if (keyword_is(keyword, "API")) {
    for (int p = 1; p <= nfp; ++p) writer(w, phase(p) + "_API", cmp.api(w, p), 1.0);
  } else if (keyword_is(keyword, "VISC")) {
    // Bounded by nfp, not volume_phases, so a fourth fluid phase gets a series here.
    for (int p = 1; p <= nfp; ++p) {
      writer(w, phase(p) + "_VISC", cmp.ph_visc_sc(w, p), 1.0 / sha.viscconv);
    }
  }
}

}  // namespace

void cmp_vtk_wells(WellValueWriter writer) {
  const auto& sha = sha_variables;
  for (int w = 1; w <= sha.nwells; ++w) {
    for (int n = 1; n <= sha.noutw; ++n) write_keyword(writer, w, sha.voutwell(n));
  }
}

}  // namespace fimres
