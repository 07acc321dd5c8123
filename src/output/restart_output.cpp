// The frame of the restart file Data/Results/Restart.rst, rewritten after
// every accepted step and once more at the end of the run:
//
//   line 1   the time in seconds (free format)
//   line 2   the layout tag that the restart reader checks against the case,
//            ending with dt=, the step length (days) the run takes next
//   then     the model blocks in the order the reader takes them back
//            (written by the models' restart printers, chosen by the output
//            dispatch); on the compositional route the well record last
//   last     a line holding a single blank
//
// Values are in internal units (factor 1), every array one block-array
// record. The file is replaced as a whole (temporary file, then rename), so a
// run killed while writing it leaves the previous step's file.
#include <array>
#include <charconv>
#include <ostream>
#include <string>

#include "addons/com_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/output_files.hpp"
#include "output/print_data.hpp"
#include "species/spc_steps.hpp"  // numerical_control.n_spc
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

constexpr const char* restart_output_file = "Data/Results/Restart.rst";
constexpr int restart_unit = 1003;

// A step length in days, shortest text that reads back to the same double.
std::string days(double seconds) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), seconds / 86400.0).ptr;
  return std::string(text.data(), end);
}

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
         " heatloss=" + std::to_string(thermal != 0 ? flag(htm_variables.heat_losses) : 0) +
         " addons=" + std::to_string(flag(com_variables.active_com)) +
         " species=" + std::to_string(spc_variables.active_spc != 0 ? numerical_control.n_spc : 0) +
         " phases=" + std::to_string(cmp.n_phases) + " dt=" + days(sha.dt);
}

void write_restart_head(std::ostream& out) {
  auto& sha = sha_variables;
  sha.un = restart_unit;
  out << ff::list_directed({sha.time}) << '\n';
  out << restart_layout_tag() << '\n';
  sha.numimp = 0;
}

void save_restart_file(std::string text) {
  text += blank_record;
  replace_result(restart_output_file, text);
}

}  // namespace fimres
