// JSON result documents of a run: the output name lists, the documents being
// built during a pass and the well value store (see json_results.hpp).
#pragma once

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "common/array.hpp"

namespace fimres {

// JSON node with ordered members: a document keeps the members of every
// object in the order they were added.
using JsonNode = nlohmann::ordered_json;

// The text of a result document as it is written, put on `out` as it is
// made so that a large document is never held a second time as text:
// indented by 2, ending with a line end. A text that is not UTF-8 (a name a
// keyword file wrote in another encoding) is written with U+FFFD in place of
// its bad bytes, never left to stop the run at its end.
inline void write_json_text(std::ostream& out, const JsonNode& document) {
  nlohmann::detail::serializer<JsonNode> text(nlohmann::detail::output_adapter<char>(out), ' ',
                                              JsonNode::error_handler_t::replace);
  text.dump(document, true, false, 2);
  out << '\n';
}

// The text of `element` as write_json_text writes it as an element of a
// document's top array: after its indent of 2, at depth 1.
inline void write_json_element(std::ostream& out, const JsonNode& element) {
  nlohmann::detail::serializer<JsonNode> text(nlohmann::detail::output_adapter<char>(out), ' ',
                                              JsonNode::error_handler_t::replace);
  out << "  ";
  text.dump(element, true, false, 2, 2);
}

struct json_variables_t {
  nlohmann::json json_output;  // the result document, started empty at program start

  // Result names chosen by the case (initialset section), sized from it, and
  // extended by the add-on readers.
  int total_out_res = 0;               // number of reservoir result names
  Array<std::string, 1> all_out_res;   // (total_out_res) texts of 10: reservoir result names
  int total_out_well = 0;              // number of well result names
  Array<std::string, 1> all_out_well;  // (total_out_well) texts of 10: well result names

  // Documents of the pass. The node pointers point into them and stay valid
  // until their document is changed elsewhere: time_level is the newest
  // element of root; molarfrac, current_mol and current_ph are members of it
  // while a report is recorded; well_block and current_ph point into the
  // wells document while it is printed.
  JsonNode root;                    // output document (an array); the wells document while printing
  // Report levels of the output document already recorded and put aside as
  // their text (the elements before root's, in order, separated by ",\n"),
  // in an anonymous temporary file: a long run's reports are not all held
  // as values until the document is written. No file (nullptr) while
  // nothing is held.
  std::shared_ptr<std::FILE> held_levels;
  long held_bytes = 0;        // length of the text held
  int held_count = 0;         // levels held there
  bool hold_failed = false;   // a write to it failed: later levels stay in root
  JsonNode emulsion_json;           // emulsion document (an array), filled by the species model
  JsonNode* time_level = nullptr;   // object of the report being recorded
  JsonNode* molarfrac = nullptr;    // its "molarfrac" object
  JsonNode* current_ph = nullptr;   // phase object being filled
  JsonNode* current_mol = nullptr;  // its "moles" object
  JsonNode* well_block = nullptr;   // object of the well being printed

  // Well value store (well number, column, slot): column 1 the time of the
  // slot in work time units, then the requested well values, then the add-on
  // columns; slot t holds the t-th recording of the pass.
  Array<double, 3> wells_data;
  int well_columns = 0;      // value columns per well behind the time column
  int counter_out_well = 0;  // next column for the well being recorded or printed
  int recorded = 0;          // recordings made in the pass (the last slot written)
  bool pass_open = false;    // documents set up and not yet written (json_print_on_stop's test)
};

extern json_variables_t json_variables;

}  // namespace fimres
