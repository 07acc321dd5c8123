// The incremental assembly in progress, for the models' evaluations.
#pragma once

#include <cstdint>

namespace fimres::fdjr_type {

// Number of the incremental assembly in progress (fdjr, or fdjbase of any
// system), 0 outside one and throughout a straightforward one
// (state.reference_assembly). Numbers are not reused within a process.
// While one assembly runs nothing changes the models' tables, so a model
// may keep a value that depends only on its tables and its arguments for as
// long as this number stays the same, and hand it out again for the same
// arguments.
std::uint64_t incremental_assembly();

}  // namespace fimres::fdjr_type
