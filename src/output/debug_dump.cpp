/*
 * Writes a labelled text snapshot of black-oil, foam and surfactant arrays, driven by one table of
 * rows. The table is walked twice: first to check the size of each array, then to format it into a
 * memory buffer. The result file is created only after both passes, so an array that is too short
 * stops the run before the file is touched.
 */
#include "output/debug_dump.hpp"

#include <fstream>
#include <sstream>
#include <string>

#include "addons/com_steps.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "core/sha_variables.hpp"
#include "output/print_data.hpp"

namespace fimres {

void print_time() {
  auto& sha = sha_variables;
  const auto& bo = bom_variables;
  const auto& foam = foam_variables;
  const std::string path = "Data/Results/TimeDebugging.dat";
  // label, array, owning module, blank lines before the label
  const struct {
    // Held by reference: a row shows the live array and copies no block values.
    const char* label;
    const Array<double, 1>& values;
    const char* name;
    int gap;
  } rows[] = {
      {"PoK", bo.pok, "pok (bom_variables)", 0},
      {"SgK", bo.sgk, "sgk (bom_variables)", 1},
      {"SwK", bo.swk, "swk (bom_variables)", 1},
      {"Krok", bo.krok, "krok (bom_variables)", 1},
      {"Krgk", bo.krgk, "krgk (bom_variables)", 1},
      {"Krwk", bo.krwk, "krwk (bom_variables)", 1},
      {"Uok", bo.uok, "uok (bom_variables)", 1},
      {"Ugk", bo.ugk, "ugk (bom_variables)", 1},
      {"Uwk", bo.uwk, "uwk (bom_variables)", 1},
      {"VelOk", bo.velok, "velok (bom_variables)", 1},
      {"VelGk", bo.velgk, "velgk (bom_variables)", 1},
      {"VelWk", bo.velwk, "velwk (bom_variables)", 1},
      {"VelFk", foam.velfk, "velfk (foam_variables)", 1},
      {"FText", foam.ftextk, "ftextk (foam_variables)", 1},
      {"Xsw", sur_variables.xswk, "xswk (sur_variables)", 1},
      {"dF_genk", foam.df_genk, "df_genk (foam_variables)", 2},
      {"dF_coak", foam.df_coak, "df_coak (foam_variables)", 2},
      {"Qgk", bo.qgk, "qgk (bom_variables)", 2},
  };
  // An unallocated array has size 0 and fails for any positive nf; a longer one passes.
  for (const auto& row : rows) {
    if (static_cast<int>(row.values.size()) < sha.nf) {
      stop_run(exit_run_failed, " " + path + ": the array " + row.name +
                                    " is not allocated; the debug dump cannot be written.");
    }
  }

  // This and numimp below change the shared sha state and are not restored on return.
  sha.un = 1005;
  std::ostringstream text;
  // Seconds to hours: 7200 gives 2.
  text << ff::list_directed({sha.time / 60.0 / 60.0}) << '\n';
  text << blank_record << blank_record;
  sha.numimp = 0;
  for (const auto& row : rows) {
    // The first row has gap 0 because two blank records already follow the time.
    for (int g = 0; g < row.gap; ++g) text << blank_record;
    text << ff::list_directed({std::string(row.label)}) << '\n';
    print_data(text, row.values, 1.0);
  }
  text << blank_record;
  std::ofstream file = create_result(path);
  file << text.str();
  close_result(file, path);
}

}  // namespace fimres
