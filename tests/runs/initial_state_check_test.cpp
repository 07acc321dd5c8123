// The initial state is checked before the first step, on every route: an
// example changed so that the state it starts from lies outside what its
// fluid description covers, or evaluates to a property that is not a
// number, is refused at start-up (exit status 1, on every process) with a
// line naming the block, the quantity, its value and the input keys that
// set it. The changes are those a user makes by mistake: a reservoir top a
// million feet down (the equilibrium then gives pressures of some 4e5 psia
// against tables that end near 1e4 psia), a restart record holding a
// pressure of 1.5e5 bar, a reference pressure of 1e29 psia (refused
// before the reference flashes). (A coefficient that would make a property
// overflow, such as a heat-capacity coefficient of -1e308, is refused by the
// reader already, as any number of 1e30 or more in magnitude.) Each run
// stops during start-up, before a time step. A state that leaves the range
// later, during the run, is warned of once (the last test).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A copy of the example folder `name` (its input files: the case, a restart
// file, a mesh file) in a fresh working folder.
std::string copy_of_example(const std::string& name) {
  const std::string work = make_work_folder("initial_state");
  fs::copy(fs::path(FIMRES_SOURCE_DIR) / "cases" / name / "Data", work + "/Data",
           fs::copy_options::recursive);
  fs::create_directories(work + "/Data/Results");
  return work;
}

void change_json(const std::string& work, const std::function<void(Json&)>& change) {
  const std::string file = work + "/Data/Input/Solver.json";
  Json doc;
  {
    std::ifstream in(file);
    doc = Json::parse(in);
  }
  change(doc);
  std::ofstream(file) << doc.dump(1);
}

// Replaces the first occurrence of `from` in the input file `name`.
void change_text(const std::string& work, const std::string& name, const std::string& from,
                 const std::string& to) {
  const std::string file = work + "/Data/Input/" + name;
  std::stringstream text;
  {
    std::ifstream in(file);
    text << in.rdbuf();
  }
  std::string s = text.str();
  const auto at = s.find(from);
  ASSERT_NE(at, std::string::npos) << from << " not in " << file;
  s.replace(at, from.size(), to);
  std::ofstream(file) << s;
}

void deep_top(Json& d) { d["reservoir"]["mesh"]["dtop"]["value"][0] = 1e6; }

struct Route {
  const char* name;
  const char* example;
  std::function<void(const std::string& work)> change;
  std::vector<const char*> fault;  // pieces of the fault line, in order
};

const std::vector<Route>& routes() {
  static const std::vector<Route> all = {
      // A fresh black-oil case, on the pseudo-compositional route.
      {"black oil, pseudo-compositional", "blackoil-waterflood",
       [](const std::string& w) { change_json(w, deep_top); },
       {"Initial state: block (1, 1, 1), oil pressure", "psia",
        "more than twice the highest pressure the fluid description covers (9014.7 psia, the "
        "last row of pvtmodel.flowunits.1.pvttable.pr)",
        "reservoir.mesh.dtop.value", "initcond.flowunits.1.refp"}},
      // The same from its keyword file.
      {"black oil, keyword file", "blackoil-waterflood-keyword",
       [](const std::string& w) {
         change_text(w, "Solver.dat", "TOPS      CONS\n8325.0", "TOPS      CONS\n1e6");
       },
       {"Initial state: block (1, 1, 1), oil pressure", "the last row of the PVT table of UNIT1",
        "TOPS and DZ", "REFP of UNIT1"}},
      // A black-oil case resumed in the black-oil equations: its restart
      // record's first pressure set to 1.5e5 bar.
      {"black oil, black-oil equations on restart", "blackoil-route-waterflood",
       [](const std::string& w) {
         change_text(w, "Restart.rst", "3.298097652197161E+002", "1.500000000000000E+005");
       },
       {"Initial state: block (1, 1, 1), oil pressure 2.17557e+06 psia",
        "more than twice the highest pressure", "the restart file Data/Input/Restart.rst"}},
      // The first Peng-Robinson flash.
      {"compositional, eosversion 1", "compositional-gas-injection",
       [](const std::string& w) { change_json(w, deep_top); },
       {"Initial state: block (1, 1, 1), oil pressure",
        "more than twice the highest pressure the fluid description covers",
        "pvtmodel.flowunits.1.maxpress", "reservoir.mesh.dtop.value"}},
      // A reference pressure far above maxpress, refused before the
      // reference flashes (which would not converge there and warn).
      {"compositional, reference pressure", "compositional-gas-injection",
       [](const std::string& w) {
         change_json(w, [](Json& d) { d["initcond"]["flowunits"]["1"]["refp"] = 1e29; });
       },
       {"Initial state: the reference state of flow unit 1, initcond.flowunits.1.refp = 1e+29 "
        "psia: more than twice the highest pressure the fluid description covers",
        "pvtmodel.flowunits.1.maxpress"}},
      // The phase-equilibrium package.
      {"compositional, eosversion 2", "compositional-eos-v2",
       [](const std::string& w) { change_json(w, deep_top); },
       {"Initial state: block (1, 1, 1), oil pressure", "pvtmodel.flowunits.1.maxpress",
        "reservoir.mesh.dtop.value"}},
      // The thermal model, whose state is set block by block: an oil
      // pressure of 1e29 kPa, refused without a warning from the flash there.
      {"thermal", "thermal-hot-water-flood",
       [](const std::string& w) {
         change_json(w, [](Json& d) { d["initcond"]["po"]["value"][0] = 1e29; });
       },
       {"Initial state: block (1, 1, 1), oil pressure 1e+29 kPa: more than twice the highest "
        "pressure the fluid description covers",
        "pvtmodel.flowunits.1.maxpress", "initcond.po.value"}},
      // A well whose only perforation lies in a layer without permeability
      // along i: its index is 0, so its water-rate target could never be met
      // (the linear solve met a singular matrix and the steps were cut).
      {"a well that cannot flow", "blackoil-waterflood",
       [](const std::string& w) {
         change_json(w, [](Json& d) { d["reservoir"]["mesh"]["permi"]["value"][2] = 0.0; });
       },
       {"Well 1: every perforation lies in a block whose permeability along i or j is 0 "
        "(block (1, 1, 3))",
        "reservoir.mesh.permi and reservoir.mesh.permj"}},
      // The species model, on a black-oil case.
      {"species", "tracer-line", [](const std::string& w) { change_json(w, deep_top); },
       {"Initial state: block (1, 1, 1), oil pressure", "reservoir.mesh.dtop.value"}},
  };
  return all;
}

void expect_refused(const Route& route, int processes) {
  SCOPED_TRACE(route.name);
  const std::string work = copy_of_example(route.example);
  route.change(work);
  if (::testing::Test::HasFatalFailure()) return;
  const RunResult run = run_fimres(work, processes);
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.status, 1) << run.output;
  auto at = run.output.find(route.fault.front());
  ASSERT_NE(at, std::string::npos) << run.output;
  const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
  for (const char* piece : route.fault) {
    EXPECT_NE(line.find(piece), std::string::npos) << "'" << piece << "' missing in: " << line;
  }
  // The refusal comes before the first step and before any flash warns of
  // the state, and is printed once.
  EXPECT_EQ(run.output.find("TIME STEP"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("did not converge"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.rfind(route.fault.front()), at) << run.output;
  fs::remove_all(work);
}

TEST(InitialStateCheck, EveryRouteRefusesAStateOutsideItsFluidDescription) {
  for (const Route& route : routes()) expect_refused(route, 1);
}

// Every process holds the whole initial state and reaches the same verdict:
// two processes end together, the fault printed once, on the pseudo-
// compositional and the thermal routes.
TEST(InitialStateCheck, TwoProcessesRefuseTogether) {
  for (const Route& route : routes()) {
    const std::string name = route.name;
    if (name == "black oil, pseudo-compositional" || name == "thermal") expect_refused(route, 2);
  }
}

// During the run the check goes on after every accepted step, as a warning:
// the black-oil example's injector at 10,000 psia (just below the 690 bar a
// bottom-hole pressure may reach) with its producer shut fills the
// reservoir until the injector block rises above the last row of its PVT
// table (9014.7 psia) after some 300 days, and it stays above it, with more
// blocks, to the end of the year. The run completes; one line names the time, the
// block, its pressure and the range with its key, once for the run. One and
// two processes print it alike (rank 0 prints, from the same pressures).
TEST(InitialStateCheck, PressureAboveTheTablesInTheRunWarnsOnceOnOneAndTwoProcesses) {
  std::vector<std::string> lines;
  for (const int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    const std::string work = copy_of_example("blackoil-waterflood");
    change_json(work, [](Json& d) {
      auto& schedule = d["wellcons"]["schedule"];
      schedule[0]["wsop"] = "BHFP";
      schedule[0]["vlsp"] = 10000.0;  // psia
      schedule[1]["wsop"] = "SHUT";
    });
    const RunResult run = run_fimres(work, processes);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string warning = "Warning: at ";
    const auto at = run.output.find(warning);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.rfind(warning), at) << run.output;
    const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    for (const char* piece :
         {" days the oil pressure of block (1, 1, 3) of flow unit 1, ",
          "psia, lies above the highest pressure the unit's fluid description covers (9014.7 psia, "
          "the last row of pvtmodel.flowunits.1.pvttable.pr)"}) {
      EXPECT_NE(line.find(piece), std::string::npos) << "'" << piece << "' missing in: " << line;
    }
    lines.push_back(line.substr(0, line.find(" psia")));
    fs::remove_all(work);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], lines[1]);
}

}  // namespace
}  // namespace fimres::testing_runs
