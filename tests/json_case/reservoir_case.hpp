// Shared pieces of the reservoir-section tests: a small case document, a
// reading with fresh state modules and the console lines it printed.
#pragma once

#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../test_support.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/sections.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "section_harness.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres::reservoir_test {

using Json = nlohmann::ordered_json;
using Lines = std::vector<std::string>;

using test_support::CoutCapture;

// A block-data object.
inline Json block(std::string_view type, Json values) {
  return Json{{"type", type}, {"value", std::move(values)}};
}

// A 3 x 2 x 3 Cartesian grid: columns 10, 20, 30 wide, rows 5, layers 10,
// 20, 30 thick under a top at 1000, every block active, one flow unit,
// 100/100/10 mD, porosity 0.2.
inline Json small_case() {
  Json mesh = {
      {"type", "CART"},
      {"i", 3},
      {"j", 2},
      {"k", 3},
      {"print_location", "Data/Results/"},
      {"vtkfile", "Res"},
      {"di", block("IVAR", {10.0, 20.0, 30.0})},
      {"dj", block("CONS", {5.0})},
      {"dk", block("KVAR", {10.0, 20.0, 30.0})},
      {"dtop", block("CONS", {1000.0})},
      {"actblocks", block("CONS", {1})},
      {"flowunits", block("CONS", {1})},
      {"permi", block("CONS", {100.0})},
      {"permj", block("CONS", {100.0})},
      {"permk", block("CONS", {10.0})},
      {"por", block("CONS", {0.2})},
  };
  return Json{
      {"reservoir",
       {{"mesh", mesh}, {"cpor", 3e-06}, {"prpor", 14.7}, {"denmat", 165.4}, {"mwrock", 60.08}}}};
}

using section_harness::at;
using section_harness::erase;

struct Reading {
  int err = 0;
  Lines lines;  // console lines, each with the leading blank of a free-format line
};

// Fresh state modules with the switches that the initialset section would
// have set.
inline void prepare_reservoir(const std::string& workunits = "SI",
                              const std::string& consoleprint = "NOT") {
  sha_variables = {};
  cmp_variables = {};
  htm_variables = {};
  vtk_writer_state = {};
  eclipse_translator_variables = {};
  sha_variables.workunits = workunits;
  sha_variables.consoleprint = consoleprint;
}

// Reads the document's reservoir section into fresh state modules.
inline Reading read_reservoir(const Json& doc, const std::string& workunits = "SI",
                              const std::string& consoleprint = "NOT") {
  prepare_reservoir(workunits, consoleprint);

  JsonDocument json;
  json.load_text(doc.dump());
  Reading reading;
  CoutCapture capture;
  json_reservoir(json, reading.err);
  // Values of another type are reported by the document's lookups.
  if (json.fault_count() > 0) reading.err = 1;
  reading.lines = capture.lines();
  return reading;
}

// A fault line as the reader prints it.
inline std::string line(std::string_view text) {
  return " " + std::string(text);
}

}  // namespace fimres::reservoir_test
