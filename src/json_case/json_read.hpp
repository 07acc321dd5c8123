// JSON case-file reader and the input check that follows either case reader.
#pragma once

#include <string_view>

namespace fimres {

class JsonDocument;

// Reads Data/Input/Solver.json into the shared state: the sections in their
// fixed order, every missing section or value reported, then exit status 1
// when any fault was reported.
void json_read();
// Checks the black-oil tables and initial conditions.
void data_validation();

// A reader of one top-level section (see sections.hpp).
using SectionReader = void (*)(JsonDocument& json, int& err);

// Dispatch of a required section whose lookup gave `found`: a pending
// document error is printed and sets `err`; a found section is read; an absent
// one prints "<keyword> keyword not found" and sets `err`.
void generic_call(JsonDocument& json, std::string_view keyword, SectionReader reader, bool found,
                  int& err);

}  // namespace fimres
