#include "addons/foam_results.hpp"

#include <cmath>
#include <string>

#include "addons/foam_steps.hpp"
#include "addons/foam_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output/print_data.hpp"

namespace fimres {

namespace {

// Balance errors above this are reported.
constexpr double balance_limit = 10.0;

bool named(std::string_view name, std::string_view keyword) { return keyword_is(name, keyword); }

// The foam-modified gas viscosity (bar*s) and relative permeability of a
// cell: the compositional arrays, or the black-oil ones where the black-oil
// equations run and the compositional arrays do not exist.
double gas_viscosity(int c) {
  const auto& visc = cmp_variables.phase_visc_k;
  return visc.allocated() ? visc(2, c) : bom_variables.ugk(c);
}
double gas_relative_permeability(int c) {
  const auto& kr = cmp_variables.relative_perm_k;
  return kr.allocated() ? kr(2, c) : bom_variables.krgk(c);
}

}  // namespace

// reads: foam.foamoutres, foam.ftextk, foam.x_flowk, foam.x_trapk
void foam_vtk(const FoamFieldWriter& write_scalar) {
  const auto& foam = foam_variables;
  for (int i = 1; i <= foam.foamnoutr; ++i) {
    const std::string& name = foam.foamoutres(i);
    if (named(name, "FTEXT")) {
      write_scalar("TextFoam", foam.ftextk, 1.0);
    } else if (named(name, "XFLOW")) {
      write_scalar("FlowFoam", foam.x_flowk, 1.0);
    } else if (named(name, "XTRAP")) {
      write_scalar("TrappFoam", foam.x_trapk, 1.0);
    }
  }
}

// reads: sha.nwells, foam.foamoutwell, foam.qfg, foam.qfgac
void foam_vtk_wells(const FoamWellWriter& write_well) {
  const auto& foam = foam_variables;
  for (int w = 1; w <= sha_variables.nwells; ++w) {
    for (int j = 1; j <= foam.foamnoutw; ++j) {
      const std::string& name = foam.foamoutwell(j);
      if (named(name, "QFTEXT")) {
        write_well(w, "QFTEXT", foam.qfg(w), 1.0);
      } else if (named(name, "QFTEXTAC")) {
        write_well(w, "QFTEXTAC", foam.qfgac(w), 1.0);
      }
    }
  }
}

// reads: sha.nw, sha.well, sha.nbpw, sha.idbp, sha.dt, foam.qfgk
// writes: foam.qfg, foam.qfgac, foam.sqfg
void foam_total_well_rate() {
  auto& foam = foam_variables;
  const auto& sha = sha_variables;
  foam.qfg.fill(0.0);
  for (int i = 1; i <= sha.nw; ++i) {
    double s = 0.0;
    for (int j = 1; j <= sha.nbpw(i); ++j) s += foam.qfgk(sha.idbp(i, j));
    const int w = sha.well(i);
    foam.qfg(w) = std::abs(s);
    foam.qfgac(w) += std::abs(s) * sha.dt;
    foam.sqfg = s;
  }
}

// The face flows cancel in the sum over blocks: what is left is the foam
// produced, the change of foam in place and what the kinetics made.
// reads: sha.nb, sha.idv, sha.vb, sha.dt, cmp saturations, bom.fik, bom.fin, foam state
// writes: foam.ebmfoam
void foam_material_balance() {
  auto& foam = foam_variables;
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  double sum = 0.0;
  for (int b = 1; b <= sha.nb; ++b) {
    const int id = sha.idv(b);
    const double sg = cmp.saturation_k(2, id);
    const double v = sha.vb(id);
    sum += foam.qfgk(id) -
           v / sha.dt *
               (foam.ftextk(id) * bom.fik(id) * sg -
                foam.ftextn(id) * bom.fin(id) * cmp.saturation_n(2, id)) +
           sg * bom.fik(id) * v * (foam.df_genk(id) - foam.ftextk(id) * foam.df_coak(id));
  }
  foam.ebmfoam = std::abs(sum);
  // A balance that is not a number is reported too: it hides any error.
  if (foam.ebmfoam > balance_limit || !std::isfinite(foam.ebmfoam)) {
    // A report on a step already accepted: a warning, the run goes on.
    ff::print_list({""});
    ff::print_list({"    =============================== WARNING =============================="});
    ff::print_list({""});
    ff::print_list({"        The accepted step's foam balance misses by more than 10;"});
    ff::print_list({"        the step is kept and the run goes on:"});
    ff::print_list({"        EBMFOAM =", foam.ebmfoam});
    ff::print_list({""});
    ff::print_list({"    ======================================================================"});
  }
}

// reads: foam.foamoutres and the fields, the gas viscosity and relative permeability
void foam_print_reservoir(std::ostream& output, int& /*unit*/) {
  const auto& foam = foam_variables;
  for (int i = 1; i <= foam.foamnoutr; ++i) {
    const std::string& name = foam.foamoutres(i);
    if (named(name, "FTEXT")) {
      print_data(output, foam.ftextk, 1.0);
    } else if (named(name, "XTRAP")) {
      print_data(output, foam.x_trapk, 1.0);
    } else if (named(name, "XFLOW")) {
      print_data(output, foam.x_flowk, 1.0);
    } else if (named(name, "UF")) {
      print_cells(output, gas_viscosity, 1.0 / sha_variables.viscconv);
    } else if (named(name, "KRF")) {
      print_cells(output, gas_relative_permeability, 1.0);
    }
  }
}

// reads: foam.foamoutwell   writes: the heads of foam_print_wells' cells
void foam_well_heads(std::span<std::ofstream> well_files) {
  const auto& foam = foam_variables;
  for (std::ofstream& file : well_files) {
    for (int j = 1; j <= foam.foamnoutw; ++j) {
      const std::string& name = foam.foamoutwell(j);
      if (named(name, "QFTEXT")) {
        file << "QFTEXT\t";
      } else if (named(name, "QFTEXTAC")) {
        file << "QFTEXTAC\t";
      }
    }
  }
}

// reads: foam.foamoutwell, foam.qfg, foam.qfgac
void foam_print_wells(int well, std::ostream& out, std::string_view advance) {
  const auto& foam = foam_variables;
  for (int j = 1; j <= foam.foamnoutw; ++j) {
    const std::string& name = foam.foamoutwell(j);
    if (named(name, "QFTEXT")) {
      write_cell(out, foam.qfg(well), advance);
    } else if (named(name, "QFTEXTAC")) {
      write_cell(out, foam.qfgac(well), advance);
    }
  }
}

// reads: foam.ftextk   writes: one block-array record
// The texture, then the foam velocity the next step's gas mobility starts
// from (the mobility reads the velocity of the last foam evaluation).
void foam_print_restart(std::ostream& out) {
  print_restart_data(out, foam_variables.ftextk);
  print_restart_data(out, foam_variables.velfk);
}

// reads and writes (through the references): foam.qfg, foam.qfgac
void foam_well_record_values(int w, WellRecordValues& values) {
  values.push_back(&foam_variables.qfg(w));
  values.push_back(&foam_variables.qfgac(w));
}

// reads: sha.idm, foam.foamoutres and the fields   writes: json.time_level
void json_foam_add_reservoir() {
  const auto& foam = foam_variables;
  const auto& sha = sha_variables;
  auto& out = json_variables;
  if (out.time_level == nullptr) return;
  auto positions = [&](const Array<double, 1>& field) {
    JsonNode values = JsonNode::array();
    for (int k = 2; k <= sha.nk - 1; ++k) {
      for (int j = 2; j <= sha.nj - 1; ++j) {
        for (int i = 2; i <= sha.ni - 1; ++i) values.push_back(field(sha.idm(i, j, k)));
      }
    }
    return values;
  };
  for (int i = 1; i <= foam.foamnoutr; ++i) {
    const std::string& name = foam.foamoutres(i);
    if (named(name, "FTEXT")) {
      (*out.time_level)["FTEXT"] = positions(foam.ftextk);
    } else if (named(name, "XTRAP")) {
      (*out.time_level)["XTRAP"] = positions(foam.x_trapk);
    } else if (named(name, "XFLOW")) {
      (*out.time_level)["XFLOW"] = positions(foam.x_flowk);
    }
  }
}

}  // namespace fimres
