// The restart file Data/Results/Restart.rst, rewritten after every accepted
// step and once more at the end of the run. Its frame:
//
//   line 1   the time in seconds (free format)
//   line 2   the layout tag that the restart reader checks against the case
//   then     the model blocks in the order the reader takes them back:
//            "BOM": black oil, then the add-ons when on;
//            "CMP": compositional, then thermal, add-ons and species when on
//   last     a line holding a single blank
//
// Values are in internal units (factor 1), every array one block-array record.
#include <cmath>
#include <fstream>
#include <string>

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "blackoil/bom_steps.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_restart.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/output_files.hpp"
#include "output/print_data.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

constexpr const char* restart_output_file = "Data/Results/Restart.rst";
constexpr int restart_unit = 1003;

int flag(int value) {
  return value != 0 ? 1 : 0;
}

}  // namespace

std::string restart_layout_tag() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const bool black_oil = keyword_is(sha.flowmodel, "BOM");
  const int thermal = flag(htm_variables.active_thermal);
  std::string eosmodel(trim(cmp.eosmodel));
  if (black_oil || eosmodel.empty()) eosmodel = "NONE";
  const std::string flowmodel = black_oil ? "BOM" : "CMP";
  return " fimres-restart flowmodel=" + flowmodel + " eosmodel=" + eosmodel +
         " nb=" + std::to_string(sha.nb) +
         " ncomp=" + std::to_string(black_oil ? 3 : cmp.nnoc + 1) +
         " thermal=" + std::to_string(thermal) +
         " heatloss=" + std::to_string(thermal != 0 ? flag(htm_step_variables.heat_losses) : 0) +
         " addons=" + std::to_string(flag(com_variables.active_com)) +
         " species=" + std::to_string(spc_variables.active_spc != 0 ? numerical_control.n_spc : 0) +
         " phases=" + std::to_string(cmp.n_phases);
}

void print_restart() {
  auto& sha = sha_variables;
  sha.un = restart_unit;
  const std::string name = restart_output_file;
  std::ofstream file = create_result(name);
  file << ff::list_directed({sha.time}) << '\n';
  file << restart_layout_tag() << '\n';
  sha.numimp = 0;
  if (keyword_is(sha.flowmodel, "BOM")) {
    bom_print_restart(file);
    if (com_variables.active_com != 0) com_print_restart(file);
  } else if (keyword_is(sha.flowmodel, "CMP")) {
    cmp_print_restart(file);
    if (htm_variables.active_thermal != 0) htm_print_restart(file);
    if (com_variables.active_com != 0) com_print_restart(file);
    if (spc_variables.active_spc != 0) spc_print_restart(file);
  }
  file << blank_record;
  close_result(file, name);
}

}  // namespace fimres
