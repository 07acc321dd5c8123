/*
 * Multiplies the equations per block out over blocks, wells and stencils, and compares the totals
 * with the range of int. The per-block count comes from the sizes the model modules hold, normally
 * through unknowns_per_block. The check changes no state: it returns when all totals fit and
 * otherwise stops the run with one message.
 */
#include "driver/system_size.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

int unknowns_per_block() {
  const auto& sha = sha_variables;
  if (keyword_is(sha.flowmodel, "BOM")) return bom_variables.neqbom + com_variables.neqcom;
  if (keyword_is(sha.flowmodel, "CMP")) {
    // Species equations are added without a switch, whereas the thermal ones count only while
    // active_thermal is set.
    int n = cmp_variables.neqcmp + spc_variables.neqspc;
    if (htm_variables.active_thermal != 0) n += htm_variables.neqhtm;
    return n;
  }
  return 0;
}

void check_system_size(BlackOilSizing sizing) {
  const auto& sha = sha_variables;
  constexpr std::int64_t largest = std::numeric_limits<int>::max();
  const bool pseudo_compositional =
      keyword_is(sha.flowmodel, "BOM") && sizing == BlackOilSizing::pseudo_compositional;
  // The flow model still reads "BOM" on this route, so unknowns_per_block would give the black-oil
  // count; the compositional sizes are read directly instead.
  const std::int64_t per_block =
      pseudo_compositional ? cmp_variables.neqcmp + spc_variables.neqspc : unknowns_per_block();
  const std::int64_t wells = std::max(sha.nwells, 0);
  // Rows: every block's unknowns, then one per well at most.
  const std::int64_t unknowns = std::int64_t{std::max(sha.nb, 0)} * per_block + wells;
  // Entries of the block rows: each block couples with the blocks of its stencil.
  std::int64_t entries = 0;
  // Widening the first factor makes the whole product 64-bit, so it cannot wrap in int before the
  // test. With nfaces 7 and 5 unknowns a block adds 7 * 5 * 5 = 175 entries.
  for (int b = 1; b <= sha.nb; ++b) entries += std::int64_t{sha.nfaces(b)} * per_block * per_block;
  // The second pass of a base case solves the black-oil equations (oil, gas,
  // water) with the module Jacobian, whose arrays run over the padded cells.
  constexpr std::int64_t black_oil_unknowns = 3;
  // Up to 715827882 padded cells pass (times 3 gives 2147483646); outside base-case mode the 0
  // always passes.
  const std::int64_t padded =
      keyword_is(sha.simulation, "BASECASE") ? std::int64_t{sha.nf} * black_oil_unknowns : 0;
  // A total equal to the limit is still accepted.
  if (unknowns <= largest && entries <= largest && padded <= largest) return;
  std::string line = " The case is too large to solve: " + std::to_string(sha.nb) +
                     " active blocks with " + std::to_string(per_block) + " unknowns each and " +
                     std::to_string(wells) + " wells give " + std::to_string(unknowns) +
                     " unknowns and " + std::to_string(entries) + " Jacobian entries";
  if (padded > largest) {
    line += ", and the base case's black-oil pass " + std::to_string(padded) + " cell unknowns";
  }
  line += "; the linear systems number at most " + std::to_string(largest) +
          " of each (32-bit indices). The blocks come from the grid (reservoir.mesh.i, "
          "reservoir.mesh.j, reservoir.mesh.k, or the corner-point mesh; GRID in a keyword "
          "file), the unknowns per block from the components (pvtmodel) and the thermal, "
          "species and add-on models";
  stop_run(exit_case_error, line);
}

}  // namespace fimres
