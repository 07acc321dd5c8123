/*
 * Checks and converts one tolerance group already read and turns it into a Tolvariable. Both
 * checks report through err and return, so record_of can still be called for a group with an
 * unknown kind, and the measure it stores is then null.
 */
#include "json_case/numcont_shared.hpp"

#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"

namespace fimres {

void check_iterations(const ToleranceInput& group, const IterationMessages& messages, int& err) {
  const int itmin = sha_variables.itmin;
  // With itmin at 2, STOL is a fault while RELTOL and IUTOL pass; at 1 all three fail.
  if (keyword_is(group.kind, "STOL") && itmin <= 2) {
    report_fault(messages.stol, err);
  } else if ((keyword_is(group.kind, "RELTOL") || keyword_is(group.kind, "IUTOL")) && itmin <= 1) {
    report_fault(messages.reltol_iutol, err);
  }
}

void check_kind(const ToleranceInput& group, int& err) {
  if (!group.has_kind || measure_of_kind(group.kind) != nullptr) return;
  report_fault(group.kind_path + " \"" + std::string(trim_right(group.given)) +
                   "\" is not a tolerance kind (ABSTOL, DXTOL, INFTOL, IUTOL, RELTOL, RXTOL, STOL)",
               err);
}

double pressure_tolerance(const ToleranceInput& group) {
  return keyword_is(group.kind, "DXTOL") ? group.value / sha_variables.presconv : group.value;
}

Tolvariable record_of(const ToleranceInput& group, double value) {
  Tolvariable record;
  record.kind = group.kind + std::string(10, ' ');
  record.value = value;
  record.measure = measure_of_kind(group.kind);
  return record;
}

}  // namespace fimres
