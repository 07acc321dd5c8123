// Shared fault reports of the case-file section readers.
#pragma once

#include <string_view>

#include "common/array.hpp"
#include "json_case/json_document.hpp"

namespace fimres {

// One fault line of a case-section reader: printed as a free-format line, and
// the error flag set; the reading goes on.
void report_fault(std::string_view line, int& err);

// The report after a lookup that found nothing: a pending document error is
// printed in place of the value's own line `missing`.
void report_absent(JsonDocument& json, std::string_view missing, int& err);

// The report after one value lookup. `failed` is the document's error state
// taken right after the lookup. A document error is printed (which clears it)
// and sets `err`; otherwise a required value that was not found prints
// "<name> object not Found" (the name's trailing blanks kept) and sets `err`.
void json_reading_error(JsonDocument& json, bool failed, int& err, bool required, bool found,
                        std::string_view name);

// The check of one polymer property array of the species model: its length
// against the reference concentrations, flow behaviour indices below 1, and
// reference concentrations in increasing order. Each fault prints one line and
// sets `err`.
void spc_json_pol_error(const Array<double, 1>& values, int expected, std::string_view name,
                        int& err);

}  // namespace fimres
