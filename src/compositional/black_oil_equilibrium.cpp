#include "compositional/black_oil_equilibrium.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/blackoil_tables.hpp"
#include "compositional/initial_conditions.hpp"
#include "compositional/initial_state_check.hpp"
#include "core/equilibrium_column.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

std::string depth_text(double metres) {
  const double factor = sha_variables.lengconv != 0.0 ? sha_variables.lengconv : 1.0;
  return std::string(trim(ff::edit_f(metres / factor, 0, 2)));
}

// The phase whose pressure the reference pressure is: the one that holds
// the reference depth (a depth on a contact belongs to the zone beyond it).
ColumnPhase reference_phase(int u) {
  const auto& sha = sha_variables;
  const double d = sha.refd(u);
  const double dgoc = sha.dgoc(u);
  const double dwoc = sha.dwoc(u);
  if (sha.top(u) <= d && d <= dgoc) return ColumnPhase::gas;
  if (dgoc < d && d < dwoc) return ColumnPhase::oil;
  if (dwoc <= d && d <= sha.bottom(u)) return ColumnPhase::water;
  stop_run(exit_case_error,
           " Initial conditions of flow unit " + std::to_string(u) + ": the reference depth " +
               depth_text(d) + " (" + equilibrium_key(u, "refd") +
               ") lies in none of its zones (gas zone from the unit top " +
               depth_text(sha.top(u)) + " (" + depth_keys() + ") to the gas-oil contact " +
               depth_text(dgoc) + " (" + equilibrium_key(u, "dgoc") +
               "), oil zone between the contacts, water zone from the water-oil contact " +
               depth_text(dwoc) + " (" + equilibrium_key(u, "dwoc") + ") to the unit bottom " +
               depth_text(sha.bottom(u)) + ")");
}

// Unit u's start into lpo, lsg, lsw of its layers.
void unit_equilibrium(int u, const BlackOilRoute& route) {
  auto& sha = sha_variables;
  // The unit's first active block names its tables.
  const int cell = sha.idv(sha.funit_fbi(u));
  ColumnDescription d;
  d.reference_phase = reference_phase(u);
  d.refd = sha.refd(u);
  d.refp = sha.refp(u);
  d.dgoc = sha.dgoc(u);
  d.dwoc = sha.dwoc(u);
  d.oil_free_gas_cap = keyword_is(sha.gzso(u), "NOT");
  d.oil_free_water_zone = keyword_is(sha.wzso(u), "NOT");
  d.gravity = sha.gama * sha.g;
  d.oil = [&route, u](double p, double) { return route.oil(u, p); };
  d.gas = [&route, u](double p, double) { return route.gas(u, p); };
  d.water = [&route, u](double p, double) { return route.water(u, p); };
  // The curves as the model reads them: the tables of the unit, their end
  // values held beyond their ends.
  d.water_oil.pc = [cell](double sw) {
    double pc = 0.0;
    pcow_int(cell, sw, pc, "LINEAR");
    return pc;
  };
  d.water_oil.s_low = sha.vsw1(u, 1);
  d.water_oil.s_high = sha.vsw1(u, sha.nkrwo1(u));
  d.gas_oil.pc = [cell](double sg) {
    double pc = 0.0;
    pcgo_int(cell, sg, pc, "LINEAR");
    return pc;
  };
  d.gas_oil.s_low = sha.vsg1(u, 1);
  d.gas_oil.s_high = sha.vsg1(u, sha.nkrgo1(u));
  unit_depth_range(u, d.top, d.bottom);
  d.highest_pressure = 2.0 * fluid_pressure_limit(u);
  const EquilibriumColumn column(d);

  for (int k = sha.funit_krange(u, 1); k <= sha.funit_krange(u, 2); ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        const double z = sha.lcz(i, j, k);
        if (std::isnan(z)) continue;  // a depth that is not a number matches no zone
        const ColumnBlock b = column.block(z);
        sha.lpo(i, j, k) = b.p_o;
        sha.lsg(i, j, k) = b.s_g;
        sha.lsw(i, j, k) = b.s_w;
        if (sha.lib(i, j, k) != 0) {
          // Any positive temperature lets the check judge the pressure alone.
          const double t = route.temperature ? route.temperature(i, j, k) : 1.0;
          check_equilibrium_block(u, i, j, k, b.p_o, t);
        }
      }
    }
  }
}

}  // namespace

void black_oil_equilibrium(const BlackOilRoute& route) {
  const auto& sha = sha_variables;
  for (int u = 1; u <= sha.nfunit; ++u) {
    // A unit without active blocks has no tables' cell and nothing to start.
    if (sha.funit_fbi(u) == 0) continue;
    unit_equilibrium(u, route);
  }
}

}  // namespace fimres
