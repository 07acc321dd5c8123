// Restart files written by tests: a block-array record of the form the
// restart writer gives (two blanks and a 23-column real per block).
#pragma once

#include <cstdio>
#include <string>

namespace fimres::testing_runs {

// A record of nb equal values, ended by a newline.
inline std::string uniform_restart_record(int nb, double value) {
  std::string line;
  char field[32];
  for (int b = 0; b < nb; ++b) {
    std::snprintf(field, sizeof field, "  %23.15E", value);
    line += field;
  }
  return line + "\n";
}

}  // namespace fimres::testing_runs
