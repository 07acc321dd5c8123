#include "fluxcorr/flux_correction.hpp"

#include "common/allocate.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"

namespace fimres {

namespace {

bool switch_is_known(std::string_view type) {
  return keyword_is(type, "NONE") || keyword_is(type, "FIRST_ORDER") ||
         keyword_is(type, "SECOND_ORDER");
}

[[noreturn]] void correction_not_built(std::string_view step) {
  not_built("the non-orthogonal flux correction (" + std::string(step) + ")");
}

}  // namespace

bool correction_on() {
  const auto& type = flux_correction.correction_type;
  return keyword_is(type, "FIRST_ORDER") || keyword_is(type, "SECOND_ORDER");
}

void init_correction_arrays() {
  auto& fc = flux_correction;
  if (!switch_is_known(fc.correction_type)) fc.num_faces = 10;
  if (!fc.tangential_flux.allocated()) {
    allocate_new(fc.tangential_flux, "tangential_flux", fc.num_faces, 3);
    allocate_new(fc.skew_flux, "skew_flux", fc.num_faces, 3);
  }
  // A second pass of the run (base-case mode) keeps the arrays of the first.
  if (!fc.face_mobility.allocated()) {
    allocate_new(fc.face_mobility, "face_mobility", fc.num_cells, 3, 6);
    allocate_new(fc.face_rs, "face_rs", fc.num_cells, 6);
    allocate_new(fc.face_rv, "face_rv", fc.num_cells, 6);
  }
  fc.tangential_flux = 0.0;
  fc.skew_flux = 0.0;
}

void corrected_fluxes() {
  auto& fc = flux_correction;
  fc.tangential_flux = 0.0;
  fc.skew_flux = 0.0;
  if (correction_on()) correction_not_built("corrected_fluxes");
}

void correct_residual(int /*n*/, int /*neq*/, Array<double, 1>& /*r*/) {
  if (correction_on()) correction_not_built("correct_residual");
}

}  // namespace fimres

namespace fimres {

double block_tangential_flux(int /*l*/, int /*phase*/) {
  if (correction_on()) correction_not_built("block_tangential_flux");
  return 0.0;
}

}  // namespace fimres
