// The program on a keyword case file, on 1 and 2 processes: a faulty case
// stops every process with exit status 1 and prints its message once. (The
// keyword twins' whole runs are in tests/runs/keyword_twin_runs_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../runs/blackoil_case.hpp"
#include "../runs/run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

// One faulty case file and the end it must bring; `name` also becomes part of the work folder's
// name, so it should stay usable in a path.
struct KeywordStop {
  std::string name;
  std::string text;
  // Matched as a substring of the output, so it may stop early: the "units" message ends before
  // the list of accepted names.
  std::string message;
  int status;
};

// The parameter is the number of processes handed to `run_fimres`.
class KeywordCaseRun : public ::testing::TestWithParam<int> {};

TEST_P(KeywordCaseRun, StopsEndEveryProcess) {
  const std::string initialset =
      "INITIALSET\nFLOWMODEL BOM\nSIMULATION SINGLE\nWORKUNITS SI\nMATPRINT NOT\n"
      "CONSOLE NOT\nRESTART NOT\nOUTRES    PRES\nOUTWELL   BHFP\n";
  const KeywordStop cases[] = {
      {"noeof", initialset, "Data/Input/Solver.dat ends without the record EOF", 1},
      {"twice", initialset + initialset + "EOF\n",
       "Data/Input/Solver.dat, line 10: the section INITIALSET is given a second time", 1},
      {"units",
       "INITIALSET\nFLOWMODEL BOM\nSIMULATION SINGLE\nWORKUNITS METRIC\nMATPRINT NOT\n"
       "CONSOLE NOT\nRESTART NOT\nOUTRES    PRES\nOUTWELL   BHFP\nEOF\n",
       "Data/Input/Solver.dat, line 4: workunits \"METRIC\" is not one of", 1},
      {"late well block",
       initialset + "RESERVOIR\nGRID CART 1 1 1\nVTKDIR 'Data/Results/'\nVTKNAME Res\n"
                    "DX CONS\n1\nDY CONS\n1\nDZ CONS\n1\nTOPS CONS\n100\n"
                    "PERMI CONS\n1\nPERMJ CONS\n1\nPERMK CONS\n1\nPOR CONS\n0.2\n"
                    "ACTIVE CONS\n1\nUNITS CONS\n1\nCP 0\nPRP 1\nDENM 2000\n"
                    "WELLCONS\nWELL 1\nT PRODUCER\nP OIL\nR 0.1\nS 0\nM BHFP\nK CON\nV 10\n"
                    "N 1\n1 1 1\nTIME 0\nTIME 1\nEND WELLCONS\nEOF\n",
       "Data/Input/Solver.dat, line 38: the block of well 1 comes before the first TIME record", 1},
      {"initial property",
       initialset + "RESERVOIR\nGRID CART 1 1 1\nVTKDIR 'Data/Results/'\nVTKNAME Res\n"
                    "DX CONS\n1\nDY CONS\n1\nDZ CONS\n1\nTOPS CONS\n100\n"
                    "PERMI CONS\n1\nPERMJ CONS\n1\nPERMK CONS\n1\nPOR CONS\n0.2\n"
                    "ACTIVE CONS\n1\nUNITS CONS\n1\nCP 0\nPRP 1\nDENM 2000\n"
                    "INITCOND\nPROPARRAY\nPO CONS\n100\nSO CONS\n0.8\nSW CONS\n0.2\nEOF\n",
       "Data/Input/Solver.dat, line 41: the initial-condition property \"SO\" is not one of PO, "
       "SG, SW",
       1},
  };
  for (const KeywordStop& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string work = make_work_folder("keyword-" + c.name);
    std::filesystem::create_directories(work + "/Data/Input");
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the run starts.
    std::ofstream(work + "/Data/Input/Solver.dat") << c.text;
    const RunResult run = run_fimres(work, GetParam());
    EXPECT_FALSE(run.timed_out) << run.output;
    EXPECT_EQ(run.status, c.status) << run.output;
    const auto first = run.output.find(c.message);
    // Needed beside the next check, which would also hold for an absent message, as both searches
    // then give npos.
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(first, run.output.rfind(c.message)) << run.output;  // printed by rank 0 alone
    // Reached after failed checks too, because the EXPECT macros do not leave the test body.
    std::filesystem::remove_all(work);
  }
}

// Each case list runs once per process count, as two separately reported tests.
INSTANTIATE_TEST_SUITE_P(Processes, KeywordCaseRun, ::testing::Values(1, 2), process_count_name);

}  // namespace
}  // namespace fimres::testing_runs
