// Creating the arrays of a state module.
//
// State arrays are created once, at start-up, and live until the run ends.
// Creating one that already exists means the set-up ran twice or two sizings
// claimed the same array; either way the run stops with the message that
// names the array. A request for more memory than can be had stops the run
// too, rather than leaving a half-sized state behind.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/array.hpp"
#include "common/stop.hpp"

namespace fimres {

// Creates `array` with the given extents (or Bounds), every element T{}. An
// extent below 1 gives an empty array.
template <typename T, int Rank, typename... Ext>
void allocate_new(Array<T, Rank>& array, std::string_view name, Ext... extents) {
  if (array.allocated()) {
    stop_run(exit_run_failed,
             "Attempting to allocate already allocated variable '" + std::string(name) + "'");
  }
  try {
    array.allocate(extents...);
  } catch (const std::bad_alloc&) {
    stop_run(exit_run_failed, "Allocation would exceed memory limit");
  } catch (const std::length_error&) {
    stop_run(exit_run_failed, "Allocation would exceed memory limit");
  }
}

}  // namespace fimres
