#include "json_case/json_generic_error.hpp"

#include <string>

#include "common/fortran_format.hpp"
#include "common/text.hpp"

namespace fimres {

void report_fault(std::string_view line, int& err) {
  ff::print_list({line});
  err = 1;
}

void report_absent(JsonDocument& json, std::string_view missing, int& err) {
  if (json.failed()) {
    json.print_error();
    err = 1;
  } else {
    report_fault(missing, err);
  }
}

void json_reading_error(JsonDocument& json, bool failed, int& err, bool required, bool found,
                        std::string_view name) {
  if (failed) {
    json.print_error();
    err = 1;
  } else if (required && !found) {
    ff::print_list({std::string(name) + " object not Found"});
    err = 1;
  }
}

void spc_json_pol_error(const Array<double, 1>& values, int expected, std::string_view name,
                        int& err) {
  // An array that was never read counts as empty.
  const int n = values.allocated() ? values.size(1) : 0;
  const int first = values.allocated() ? values.lbound(1) : 1;

  if (n != expected) {
    ff::print_list(
        {"Polymer " + std::string(name) +
         " object size not consistent with reference_concentration_Ref_Conc object size"});
    err = 1;
  }

  if (keyword_is(name, "flow behavior index")) {
    for (int i = first; i < first + n; ++i) {
      if (values(i) >= 1.0) {
        ff::print_list(
            {"Error: The polymer flow behavior index values cannot be greater than or "
             "equal to 1"});
        err = 1;
        break;
      }
    }
  } else if (keyword_is(name, "reference concentration") && n >= 2) {
    for (int i = first + 1; i < first + n; ++i) {
      if (!(values(i) > values(i - 1))) {
        ff::print_list(
            {"Error: The polymer concentration values must be ordered in an increasing order"});
        err = 1;
        break;
      }
    }
  }
}

}  // namespace fimres
