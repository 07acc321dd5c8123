// The tolerance records of the numerical controls, as both case readers form
// and check them: the kind and value of one variable group as read, the
// check of its kind and of the iterations its measure needs, the conversion
// of a pressure tolerance and the record bound to its measure.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/convergence_measures.hpp"

namespace fimres {

// One tolerance group while it is read: the kind as given (for messages),
// its 10-character buffer and the value in the work units.
struct ToleranceInput {
  explicit ToleranceInput(std::string group_key)
      : key(std::move(group_key)), kind_path("numcont." + key + ".type") {}

  std::string key;        // the group's key in the section ("potol", ...)
  std::string kind_path;  // where the kind is written, for messages
  std::string given;      // the "type" text as found in the case
  std::string kind;       // first 10 characters of the type, blank-padded
  bool has_kind = false;  // the group itself gives a type
  double value = 0.0;
};

// Messages of the iteration check of one group.
struct IterationMessages {
  std::string_view stol;
  std::string_view reltol_iutol;
};

inline constexpr IterationMessages pressure_messages{
    "STOL Minimum Iterations are lesser than 3 for Pressure.",
    "RELTOL or IUTOL Minimum Iterations are lesser than 2 for Pressure."};
inline constexpr IterationMessages pwf_messages{
    "STOL Minimum Iterations are lesser than 3 for bottom hole pressure.",
    "RELTOL or IUTOL Minimum Iterations are lesser than 2 for bottom hole pressure."};
inline constexpr IterationMessages moles_messages{
    "STOL Minimum Iterations are lesser than 3 for Components.",
    "RELTOL or IUTOL Minimum Iterations are lesser than 2 for Components."};

// The measures that compare two or three successive iterations need that many
// iterations (itmin) before they mean anything.
void check_iterations(const ToleranceInput& group, const IterationMessages& messages, int& err);

// A kind outside the seven measures would leave the record without a measure
// for the convergence tests to call: a case error naming `kind_path`.
void check_kind(const ToleranceInput& group, int& err);

// A pressure change measured as the largest Newton update ("DXTOL") is given
// in the work pressure unit and converted like every pressure; the residual
// and relative kinds are not pressures and keep their values.
double pressure_tolerance(const ToleranceInput& group);

// The record of a group: its kind padded to 20, `value`, the bound measure.
Tolvariable record_of(const ToleranceInput& group, double value);

}  // namespace fimres
