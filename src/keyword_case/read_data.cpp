#include "keyword_case/read_data.hpp"

#include <filesystem>
#include <system_error>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_read.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

constexpr const char* json_case_file = "Data/Input/Solver.json";
constexpr const char* keyword_case_file = "Data/Input/Solver.dat";

bool file_exists(const char* path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The box printed when the working directory holds no case file; it names
// both files looked for, the JSON file first. The run stops: an error.
void print_missing_case_box() {
  ff::print_list({""});
  ff::print_list({"    ================================ ERROR ==============================="});
  ff::print_list({""});
  ff::print_list({fixed_text("        ERROR reading file: Data/Input/Solver.json", 74)});
  ff::print_list({fixed_text("        ERROR reading file: Data/Input/Solver.dat", 74)});
  ff::print_list({"        File not found"});
  ff::print_list({""});
  ff::print_list({"    ======================================================================"});
  ff::print_list({""});
}

}  // namespace

void read_data() {
  sha_variables.un = 100;

  sha_variables.lstatfile = file_exists(json_case_file);
  if (sha_variables.lstatfile) {
    json_read();
  } else {
    sha_variables.lstatfile = file_exists(keyword_case_file);
    if (!sha_variables.lstatfile) {
      print_missing_case_box();
      // A run without a case has not done its job: it must not end as a success.
      stop_run(exit_case_error, "");
    }
    ff::print_list({""});
    ff::print_list({"    Reading input data file: Data/Input/Solver.dat"});
    ff::print_list({""});
    read_keyword_sections();
  }

  data_validation();

  if (htm_variables.active_thermal == 0) sha_variables.model_form = fixed_text("IST", 20);
}

}  // namespace fimres
