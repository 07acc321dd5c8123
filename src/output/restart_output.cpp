// The frame of the restart file Data/Results/Restart.rst, rewritten after
// every accepted step and once more at the end of the run:
//
//   line 1   the time in seconds (free format)
//   line 2   the layout tag that the restart reader checks against the case,
//            ending with dt=, the step length (days) the run takes next
//            (made by the driver, restart_layout_tag)
//   then     the model blocks in the order the reader takes them back
//            (written by the models' restart printers, chosen by the output
//            dispatch), then the well record and the step record
//   last     the end line (restart_end_line, core/restart_record.hpp), so
//            a reader knows a file cut short by its missing last line
//
// Values are in internal units (factor 1), every array one block-array
// record. The file is replaced as a whole (temporary file, then rename), so a
// run killed while writing it leaves the previous step's file.
#include <ostream>
#include <string>

#include "common/fortran_format.hpp"
#include "core/restart_record.hpp"
#include "core/sha_variables.hpp"
#include "output/output_files.hpp"
#include "output/print_data.hpp"

namespace fimres {

namespace {

constexpr const char* restart_output_file = "Data/Results/Restart.rst";
constexpr int restart_unit = 1003;

}  // namespace

void write_restart_head(std::ostream& out, const std::string& tag) {
  auto& sha = sha_variables;
  sha.un = restart_unit;
  out << ff::list_directed({sha.time}) << '\n';
  out << tag << '\n';
  sha.numimp = 0;
}

void save_restart_file(std::string text) {
  text += restart_end_line;
  text += '\n';
  replace_result(restart_output_file, text);
}

}  // namespace fimres
