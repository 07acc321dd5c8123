#include "compositional/cmp_unknowns.hpp"

#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_face_flows.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres {

bool cmp_well_has_unknown(int w) {
  const auto& mode = sha_variables.wsop(w);
  return !keyword_is(mode, "BHFP") && !keyword_is(mode, "SHUT");
}

void cmp_define_variables() {
  // A new step attempt: the face data of the last assembly are not its own.
  cmp_forget_face_base();
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  auto& jac = fdjr_type::state.mymain;
  const int neq = jac.neq;
  const int ncomp = cmp.nnoc + 1;

  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const int first = (b - 1) * neq + 1;
    jac.yk(first) = cmp.press_phase_k(1, c);
    for (int i = 1; i <= ncomp; ++i) jac.yk(first + i) = cmp.mol_i_k(i, c);
  }

  int position = sha.nb * neq;
  for (int w = 1; w <= sha.nw; ++w) {
    if (!cmp_well_has_unknown(w)) continue;
    ++position;
    jac.yk(position) = cmp.pwfk(w);
  }
}

void cmp_update_variables() {
  // The stored iterate changes: the assembly's face data of each cell go stale.
  cmp_forget_face_base();
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& jac = fdjr_type::state.mymain;
  const int neq = jac.neq;
  const int ncomp = cmp.nnoc + 1;

  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const int first = (b - 1) * neq + 1;
    // The step control rejects negative pressures; no bound here.
    cmp.press_phase_k(1, c) = jac.yk(first);
    for (int i = 1; i <= ncomp; ++i) {
      double& amount = jac.yk(first + i);
      if (amount < 0.0) amount = cmp_clipped_amount;
      cmp.mol_i_k(i, c) = amount;
    }
  }

  int position = sha.nb * neq;
  for (int w = 1; w <= sha.nw; ++w) {
    if (!cmp_well_has_unknown(w)) continue;
    ++position;
    cmp.pwfk(w) = jac.yk(position);
  }
}

void cmp_variable_selection(std::span<const double> x, int iw, int id, char mode) {
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  const auto& pwfk = cmp.pwfk;
  const int ncomp = cmp.nnoc + 1;

  // The cell's own state: from x in mode 'R', from the stored iterate otherwise.
  const auto load_stored_cell = [&] {
    cmp.pressure(1) = cmp.press_phase_k(1, id);
    for (int i = 1; i <= ncomp; ++i) cmp.mol_i(i) = cmp.mol_i_k(i, id);
  };

  switch (mode) {
    case 'N':
      load_stored_cell();
      cmp.temperature = cmp.temperature_k(id);
      if (iw != 0) bom.pwf = pwfk(iw);
      break;
    case 'R':
      cmp.pressure(1) = x[0];
      for (int i = 1; i <= ncomp; ++i) cmp.mol_i(i) = x[static_cast<std::size_t>(i)];
      cmp.temperature = cmp.temperature_k(id);
      if (iw != 0) bom.pwf = pwfk(iw);
      break;
    case 'W':
      load_stored_cell();
      cmp.temperature = cmp.temperature_k(id);
      // A "BHFP" well's pressure is imposed, not an unknown.
      bom.pwf = keyword_is(sha_variables.wsop(iw), "BHFP") ? pwfk(iw) : x[0];
      break;
    default:
      break;
  }
}

}  // namespace fimres
