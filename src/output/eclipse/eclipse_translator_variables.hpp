// State of the ECLIPSE-format export of black-oil runs: the header arrays,
// well tables and output buffers that the export start builds once and every
// restart step and summary report refills.
#pragma once

#include <array>
#include <string>

#include "common/array.hpp"

namespace fimres {

struct eclipse_translator_variables_t {
  std::string units_unrst;  // restart unit label: "FIELD", "SI", "LAB" or "LABUN"
  std::string units_grid;   // GRIDUNIT length label: "FEET", "METERS" or "CM"
  std::string mesh;         // grid kind label: "RADIAL", otherwise "CART"

  Array<int, 1> vact_cells;  // (nx*ny*nz) 1 active, 0 inactive; i fastest, then j, then k

  // (2*nx, 2*ny) top depth of the top layer, four corner entries per column:
  // column (i, j) of the padded grid fills (2i-3, 2j-3), (2i-2, 2j-3),
  // (2i-3, 2j-2) and (2i-2, 2j-2). Work length unit for structured grids
  // (taken before the reader converts), metres for "CORNERPOINT".
  Array<double, 2> depth_first_layer;

  Array<int, 1> intehead;           // (411) INTEHEAD items
  std::array<bool, 15> logihead{};  // LOGIHEAD items
  Array<double, 1> doubhead;        // (162) DOUBHEAD items
  Array<int, 1> iwel;               // (11*nwells) IWEL items, 11 per well number
  Array<std::string, 1> zwel;       // (3*nwells) ZWEL words, 3 per well number
  Array<int, 1> icon;               // (15*maxperf*nwells) ICON items, 15 per perforation slot
  int maxperf = 0;                  // most perforations of any schedule record

  // (7, nwells) per well number: I, J, K of the first perforation of its first
  // record, perforation count, 1, type code, open flag.
  Array<int, 2> wells;
  // (6, maxperf, nwells) per perforation slot: 1, I, J, K, 1, 3; 0 past the count.
  Array<int, 3> perf;
  Array<std::string, 1> wells_string_info;  // (3*nwells) "WELL<n>", blank word, mode

  // (4 + neqcom, nb) solution rows of one restart step, one column per
  // active block in k-j-i order: oil pressure (work unit), So, Sg, Sw, then
  // the add-on rows.
  Array<float, 2> eclipse_outputs;
  int eclipse_outputs_variable = 0;  // next free row of eclipse_outputs

  Array<float, 1> params;            // one summary vector, in OUTPUT.SMSPEC order
  int eclipse_summary_variable = 0;  // next free position of params
  int n_time_eclipse = 0;            // number of the next restart step (1 after the start)
};

extern eclipse_translator_variables_t eclipse_translator_variables;

}  // namespace fimres
