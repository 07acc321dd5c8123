#include "driver/model_setup.hpp"

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "blackoil/bom_dim_variables.hpp"
#include "common/allocate.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/pcmp_dim_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "species/spc_setup.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_unknowns.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// The sizing of the species and add-on states, and of the energy balance.
void size_species() { spc_dim_variables(); }
void size_add_ons() { com_dim_variables(); }
void size_thermal() { htm_dim_variables(); }

// The interior part (2..n-1) of a grid line, divided by `factor`. A copy,
// so the readers' arrays keep their values to the last bit.
Array<double, 1> interior(const Array<double, 1>& line, double factor) {
  const int n = line.ubound(1) - 2;
  Array<double, 1> part(n);
  for (int m = 1; m <= n; ++m) part(m) = line(m + 1) / factor;
  return part;
}

}  // namespace

void size_model_state(BlackOilSizing black_oil) {
  const auto& sha = sha_variables;
  cmp_variables.n_faces = 6;

  if (keyword_is(sha.flowmodel, "BOM")) {
    if (black_oil == BlackOilSizing::black_oil_equations) {
      bom_dim_variables();
    } else {
      pcmp_dim_variables();
    }
    if (com_variables.active_com != 0) size_add_ons();
    if (spc_variables.active_spc != 0) size_species();
  } else if (keyword_is(sha.flowmodel, "CMP")) {
    cmp_dim_variables();
    if (com_variables.active_com != 0) size_add_ons();
    if (spc_variables.active_spc != 0) size_species();
  }

  auto& htm = htm_variables;
  if (htm.active_thermal != 0) {
    size_thermal();
    return;
  }
  // Without the energy balance the porosity correlations subtract a zero
  // thermal term.
  htm.neqhtm = 0;
  allocate_new(htm.bpt, "bpt", sha.nfunit);
  allocate_new(htm.trp, "trp", sha.nfunit);
}

void configure_vtk_grid() {
  const auto& sha = sha_variables;
  set_real_index(sha.idm);
  if (keyword_is(sha.meshtype, "CART") || keyword_is(sha.meshtype, "CORE")) {
    set_cart(interior(sha.ldx, sha.lengconv), interior(sha.ldy, sha.lengconv),
             interior(sha.ldz, sha.lengconv));
  } else if (keyword_is(sha.meshtype, "RADIAL")) {
    set_radial(sha.ri / sha.lengconv, interior(sha.ldx, sha.lengconv), interior(sha.ldy, 1.0),
               interior(sha.ldz, sha.lengconv));
  }
}

}  // namespace fimres
