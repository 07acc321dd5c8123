/*
 * Tests the flux correction switch first against the mesh size, then against the flow model. A
 * short axis only turns the switch off with a warning, while a flow model other than "BOM" stops
 * the run. The cell counts and the flow model are read from shared state, so both must be set
 * before the check runs.
 */
#include "fluxcorr/correction_start.hpp"

#include <string>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"

namespace fimres {

namespace {

constexpr std::size_t correction_width = 12;

// "2 along z (nz)", or several joined by "and"; empty when every axis has
// three cells or more.
std::string short_axes() {
  const auto& nm = nomesh_variables;
  const struct {
    int n;
    const char* name;
  } axes[3] = {{nm.nx, "x (nx)"}, {nm.ny, "y (ny)"}, {nm.nz, "z (nz)"}};
  std::string text;
  for (const auto& axis : axes) {
    // A 2 x 5 x 1 mesh skips y and gives "2 along x (nx) and 1 along z (nz)".
    if (axis.n >= 3) continue;
    if (!text.empty()) text += " and ";
    text += std::to_string(axis.n) + " along " + axis.name;
  }
  return text;
}

}  // namespace

// reads: flux_correction.correction_type, nomesh_variables.nx/ny/nz, sha.flowmodel
// writes: both copies of the switch when the mesh is too small
void check_correction_switch() {
  if (!correction_on()) return;
  auto& fc = flux_correction;
  const std::string type(trim_right(fc.correction_type));
  const std::string axes = short_axes();
  // Comes before the flow model test: a mesh this small returns with the switch off, so its flow
  // model no longer matters.
  if (!axes.empty()) {
    ff::print_list({"Warning: the flux correction \"" + type +
                    "\" needs at least three cells along every axis of the corner-point mesh, "
                    "which has " +
                    axes + "; the correction is switched off."});
    // init_correction_arrays knows the word "NONE" and leaves num_faces alone; an unknown word
    // would set it to 10.
    fc.correction_type = fixed_text("NONE", correction_width);
    nomesh_variables.correction_type = fc.correction_type;
    return;
  }
  const std::string& flowmodel = sha_variables.flowmodel;
  if (!keyword_is(flowmodel, "BOM")) {
    stop_run(exit_case_error,
             " The flux correction \"" + type +
                 "\" works on the black-oil equations only, and this run's flow model is \"" +
                 std::string(trim_right(flowmodel)) +
                 "\": a black-oil case started from initial conditions runs on the "
                 "pseudo-compositional route. Set the correction to \"NONE\", or resume the case "
                 "from a restart file written on the black-oil equations.");
  }
}

}  // namespace fimres
