#include "compositional/pcmp_dim_variables.hpp"

#include "common/allocate.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

// The pseudo-compositional tables describe the fluid at this one temperature.
constexpr double pseudo_fluid_temperature = 350.0;  // K
constexpr std::size_t component_name_width = 14;

}  // namespace

void pcmp_dim_variables() {
  auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  const int nfunit = sha.nfunit;

  cmp.nnoc = 2;
  cmp.neqcmp = 4;

  // Critical data are not used by the pseudo-compositional fluid; the arrays
  // exist so that every compositional array is present.
  constexpr int nc = 3;  // OIL, GAS, WAT
  allocate_new(cmp.wc, "wc", nfunit, nc);
  allocate_new(cmp.pc, "pc", nfunit, nc);
  allocate_new(cmp.tc, "tc", nfunit, nc);
  allocate_new(cmp.mww, "mww", nfunit, nc + 1);
  allocate_new(cmp.vc, "vc", nfunit, nc);
  allocate_new(cmp.vc_visc, "vc_visc", nfunit, nc);

  cmp.n_dom = 1;

  // The case reader creates the initial temperatures of a black-oil case
  // without values; a reader that did not is covered here.
  if (!cmp.ltemperature.allocated()) cmp.ltemperature.allocate(sha.ni, sha.nj, sha.nk);
  cmp.ltemperature.fill(pseudo_fluid_temperature);

  for (int u = 1; u <= nfunit; ++u) {
    cmp.mww(u, 1) = sha.mw_oil;
    cmp.mww(u, 2) = sha.mw_gas;
    cmp.mww(u, 3) = sha.mw_wat;
    cmp.mww(u, 4) = sha.mw_rock;
  }

  allocate_new(cmp.cm_name, "cm_name", nc);
  cmp.cm_name(1) = fixed_text("OIL", component_name_width);
  cmp.cm_name(2) = fixed_text("GAS", component_name_width);
  cmp.cm_name(3) = fixed_text("WAT", component_name_width);

  allocate_new(cmp.phase_mol_den_sc, "phase_mol_den_sc", nfunit, cmp.n_phases);

  cmp_dim_variables();
}

}  // namespace fimres
