#include "driver/well_record.hpp"

#include <string>
#include <vector>

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "blackoil/bom_steps.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_restart.hpp"
#include "core/sha_variables.hpp"
#include "driver/dispatchers.hpp"
#include "output/print_data.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

namespace {

// Well w's values in their order.
WellRecordValues well_values(int w, bool chemicals) {
  WellRecordValues values;
  if (flow_model() == FlowModel::black_oil) {
    bom_well_record_values(w, values);
  } else {
    cmp_well_record_values(w, values);
  }
  if (!chemicals) return values;
  if (flow_model() != FlowModel::black_oil && spc_variables.active_spc != 0) {
    spc_well_record_values(w, values);
  }
  if (com_variables.active_com != 0) com_well_record_values(w, values);
  return values;
}

// A line's first value is the well's last bottom-hole pressure (bar), on
// the compositional route the second its temperature (K): neither is
// negative (a well not yet open has 0).
void check_bottom_hole_values(const RestartUnit& unit, const std::string& what,
                              const std::vector<double>& values) {
  const bool temperature = flow_model() != FlowModel::black_oil;
  const char* names[] = {"the bottom-hole pressure, bar", "the bottom-hole temperature, K"};
  for (std::size_t v = 0; v < (temperature ? 2u : 1u) && v < values.size(); ++v) {
    if (values[v] >= 0.0) continue;
    restart_record::fail_at_line(unit, what + ", value " + std::to_string(v + 1) + " (" +
                                           names[v] + "):" + ff::list_directed({values[v]}) +
                                           " is negative; it must be 0 or more.");
  }
}

}  // namespace

int well_record_size(bool chemicals) {
  // Every well has the same count; well 1 exists whenever a line is written.
  if (sha_variables.nwells < 1) return 0;
  return static_cast<int>(well_values(1, chemicals).size());
}

void print_well_record(std::ostream& out) {
  for (int w = 1; w <= sha_variables.nwells; ++w) {
    std::string line;
    for (const double* v : well_values(w, true)) append_restart_value(line, *v);
    out << line << '\n';
  }
}

void read_well_record(RestartUnit& unit) {
  const int full = well_record_size(true);
  const int compositional = well_record_size(false);
  bool older = false;
  for (int w = 1; w <= sha_variables.nwells; ++w) {
    const std::string what = "the well record of well " + std::to_string(w);
    // The step record where a well's line belongs: the file holds fewer wells.
    if (restart_record::next_record(unit)) {
      if (trim(unit.record).starts_with("step")) {
        restart_record::fail_at_line(
            unit, what +
                      " should stand here, but the step record begins: the file's well "
                      "record ends after " +
                      std::to_string(w - 1) + " line(s), and the case has " +
                      std::to_string(sha_variables.nwells) + " wells.");
      }
      restart_record::put_back(unit);
    }
    // The first well's line says which layout the file has; the other wells'
    // lines must have the same length.
    const std::vector<double> values =
        w == 1 && full != compositional
            ? read_record_values(unit, {full, compositional}, what)
            : read_record_values(unit, older ? compositional : full, what);
    if (w == 1) older = static_cast<int>(values.size()) != full;
    check_bottom_hole_values(unit, what, values);
    const WellRecordValues targets = well_values(w, !older);
    for (std::size_t k = 0; k < targets.size(); ++k) *targets[k] = values[k];
  }
  if (older) {
    ff::print_list(
        {"    The restart file's well record has no species or foam cumulatives: they start at "
         "zero."});
  }
}

}  // namespace fimres
