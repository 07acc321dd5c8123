// Reading a keyword case text in a test: fresh state modules, the section
// loop on the text as if it were Data/Input/Solver.dat, and what it printed
// and whether it stopped the run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "../test_support.hpp"
#include "common/stop.hpp"
#include "keyword_case/keyword_reading.hpp"
#include "keyword_case/record_reader.hpp"

namespace fimres::keyword_test {

struct KeywordRun {
  bool stopped = false;
  int code = 0;
  std::string output;  // console text, the stop message included

  bool printed(const std::string& text) const { return output.find(text) != std::string::npos; }
};

inline KeywordRun read_keyword_text(const std::string& text, bool reset = true) {
  if (reset) test_support::reset_all_state();
  keyword::RecordReader file("Data/Input/Solver.dat", text);
  KeywordRun run;
  test_support::CoutCapture capture;
  try {
    keyword::read_keyword_file(file);
  } catch (const RunStopped& stop) {
    run.stopped = true;
    run.code = stop.code();
    run.output += stop.what();
  }
  run.output = capture.text() + run.output;
  return run;
}

// The INITIALSET section of a case in `units` with flow model `flowmodel`.
inline std::string initialset(const std::string& flowmodel = "BOM",
                              const std::string& units = "SI") {
  return "INITIALSET\n"
         "FLOWMODEL " +
         flowmodel +
         "\n"
         "SIMULATION SINGLE\n"
         "WORKUNITS " +
         units +
         "\n"
         "MATPRINT NOT\n"
         "CONSOLE NOT\n"
         "RESTART NOT\n"
         "OUTRES    PRES,SO, SG\n"
         "OUTWELL   BHFP\n";
}

// A RESERVOIR section of a 2 x 1 x 3 Cartesian grid with one flow unit.
inline std::string small_reservoir() {
  return "RESERVOIR\n"
         "GRID CART 2 1 3\n"
         "VTKDIR 'Data/Results/'\n"
         "VTKNAME Res\n"
         "DX CONS\n10\n"
         "DY CONS\n10\n"
         "DZ CONS\n5\n"
         "TOPS CONS\n1000\n"
         "PERMI CONS\n100\n"
         "PERMJ CONS\n100\n"
         "PERMK CONS\n10\n"
         "POR CONS\n0.2\n"
         "ACTIVE CONS\n1\n"
         "UNITS CONS\n1\n"
         "CP 1e-5\n"
         "PRP 100\n"
         "DENM 2650\n";
}

// A NUMCONT section; `maxmol` adds the compositional record.
inline std::string numcont(bool maxmol = false, const std::string& pressure_kind = "DXTOL",
                           const std::string& pressure_value = "0.1") {
  return std::string("NUMCONT\n") + "DTMAX 1\nDTMIN 0.001\nDTSTART 0.01\nMAXPRE 100\n" +
         (maxmol ? "MAXMOL 0.02\n" : "") +
         "MAXSAT 0.05\nFDT 2\nITMAX 10\nITMIN 1\nNCUTS 5\n"
         "PRESSURE\n" +
         pressure_kind + " " + pressure_value +
         "\n"
         "MOLES\nDXTOL 0.5\n";
}

}  // namespace fimres::keyword_test
