// State of history matching: what hm_read takes from Data/Input/HM.dat.
#pragma once

#include <string>

#include "common/array.hpp"

namespace fimres {

struct hm_variables_t {
  int n_variables = 0;           // history-matching variables
  int n_measures = 0;            // measurements
  Array<std::string, 1> vnames;  // (n_variables) names, text of 20
  Array<double, 1> vweight;      // (n_variables) weight of each variable
  Array<double, 2> measures;     // (n_measures, n_variables + 1) one row per measurement
  std::string krmodel;           // text of 20: relative-permeability model of "KrHM"
  double hm_swc = 0.0;           // connate water saturation end point
  double hm_sor = 0.0;           // residual oil saturation end point
  double hm_sgc = 0.0;           // critical gas saturation end point
  double hm_krw = 0.0;           // water relative-permeability end point
  double hm_kro = 0.0;           // oil relative-permeability end point
  double hm_krg = 0.0;           // gas relative-permeability end point
  Array<double, 1> hm_kwr = Array<double, 1>(3);  // "Adsorption", first parameter record
  Array<double, 1> hm_kor = Array<double, 1>(3);  // "Adsorption", second parameter record
  Array<double, 1> hm_kgo = Array<double, 1>(3);  // "Interception", first parameter record
  Array<double, 1> hm_kgw = Array<double, 1>(3);  // "Interception", second parameter record
  Array<double, 1> hm_kwo = Array<double, 1>(3);  // "Dissolution" parameter record
};

extern hm_variables_t hm_variables;

// The history-matching input file.
inline constexpr const char* hm_input_file = "Data/Input/HM.dat";

// Reads Data/Input/HM.dat into hm_variables (rank 0). A missing file prints
// the warning box and ends the run with status 1; a file that ends before
// "EOF" or holds a value of the wrong kind ends the run with status 1 and a
// message naming the file, the line and the value expected.
void hm_read();

}  // namespace fimres
