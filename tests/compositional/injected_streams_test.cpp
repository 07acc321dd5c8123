// An oil or gas injector's stream flashed at standard conditions (1.01325
// bar, 288.7 K) must form the injected phase: a stream that forms none of it
// is refused naming the well, injf and the composition, from a case read by
// either reader; a stream that forms both phases there is taken.
//
// The fluid is that of tests/cases/compositional-proparray (C1, C3, C6, C10
// and water, Peng-Robinson) and of its keyword twin, the injector's stream
// replaced. At 60 F and one atmosphere methane is a gas far above its
// critical temperature and n-decane a liquid of vapour pressure about 0.01
// psia: pure methane forms gas alone, pure decane oil alone, and half of
// each both (a liquid of almost pure decane under a gas of almost pure
// methane). Propane, below its critical temperature there but above its
// vapour pressure (about 107 psia), is a gas, which the flash names a liquid
// (it names a single phase by its pseudo-critical temperature): it is a gas
// injector's stream, not an oil injector's.
#include "compositional/injected_streams.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../json_case/section_harness.hpp"
#include "../keyword_case/keyword_case_support.hpp"
#include "../output/output_test_support.hpp"
#include "../reset_all_state.hpp"
#include "../test_cases.hpp"
#include "../test_support.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/peng_robinson_flash.hpp"
#include "core/sha_variables.hpp"
#include "json_case/sections.hpp"

namespace fimres {
namespace {

using Json = nlohmann::ordered_json;

struct Stream {
  const char* name;
  std::vector<double> fractions;  // C1, C3, C6, C10
};

const Stream light{"methane", {1.0, 0.0, 0.0, 0.0}};
const Stream heavy{"decane", {0.0, 0.0, 0.0, 1.0}};
const Stream both{"half_each", {0.5, 0.0, 0.0, 0.5}};
const Stream propane{"propane", {0.0, 1.0, 0.0, 0.0}};

struct StreamCase {
  Stream stream;
  const char* injf;
  const char* refusal;  // what the fault line says the stream forms; empty: taken
};

void PrintTo(const StreamCase& c, std::ostream* os) {
  *os << c.stream.name << "_" << c.injf;
}

const StreamCase stream_cases[] = {
    {light, "OIL", "forms gas alone, no oil"},   {light, "GAS", ""},   {heavy, "OIL", ""},
    {heavy, "GAS", "forms oil alone, no gas"},   {both, "OIL", ""},    {both, "GAS", ""},
    {propane, "OIL", "forms gas alone, no oil"}, {propane, "GAS", ""},
};

// The rate mode and value of an injector of `injf`: 1000 bbl/d of oil, or
// 5 MMscf/d of gas.
const char* mode_of(const std::string& injf) {
  return injf == "OIL" ? "QOSC" : "QGSC";
}
const char* value_of(const std::string& injf) {
  return injf == "OIL" ? "1000" : "5";
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fault lines of the state the reader left, once the fluid is set up as
// the run sets it up before its first step.
std::vector<std::string> faults_after_set_up() {
  sha_variables.nf = 1;  // no grid arrays are needed
  cmp_dim_variables();
  eos_invariableproperties();
  return injected_stream_faults();
}

std::vector<std::string> json_faults(const StreamCase& c) {
  std::ifstream in(test_cases::reference_case("compositional-proparray"));
  Json doc = Json::parse(in);
  Json& injector = doc["wellcons"]["schedule"][0];
  injector["injf"] = c.injf;
  injector["wsop"] = mode_of(c.injf);
  injector["vlsp"] = std::stod(value_of(c.injf));
  injector["indexcomp"] = {1, 2, 3, 4};
  injector["vifc"] = c.stream.fractions;
  // The fault line names the keys of the case file in the folder.
  std::filesystem::create_directories("Data/Input");
  std::ofstream("Data/Input/Solver.json") << doc.dump(1);

  test_support::reset_all_state();
  const section_harness::Outcome read = section_harness::read_sections(
      {json_initialset, json_reservoir, json_pvtmodel, json_rockfluid_section, json_initcond,
       json_numcont, json_wellcons},
      doc);
  EXPECT_EQ(read.err, 0) << testing::PrintToString(read.lines);
  const std::vector<std::string> faults = faults_after_set_up();
  std::filesystem::remove("Data/Input/Solver.json");
  return faults;
}

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> keyword_faults(const StreamCase& c) {
  std::string text = file_text(std::filesystem::path(FIMRES_SOURCE_DIR) /
                               "tests/cases/compositional-gas-injection-keyword/Data/Input/"
                               "Solver.dat");
  text = replaced(text, "PHASE     GAS", std::string("PHASE     ") + c.injf);
  text = replaced(text, "MODE      QGSC", std::string("MODE      ") + mode_of(c.injf));
  text = replaced(text, "VALUE     5.0", std::string("VALUE     ") + value_of(c.injf));
  std::string rows;
  for (std::size_t m = 0; m < c.stream.fractions.size(); ++m) {
    rows += std::to_string(m + 1) + " " + std::to_string(c.stream.fractions[m]) + "\n";
  }
  text = replaced(text, "1 0.77\n2 0.2\n3 0.03\n", rows);
  const keyword_test::KeywordRun run = keyword_test::read_keyword_text(text);
  EXPECT_FALSE(run.stopped) << run.output;
  return faults_after_set_up();
}

class InjectedStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(InjectedStreams, FormTheirPhaseAtStandardConditionsOrAreRefused) {
  const StreamCase& c = GetParam();
  output_test::TempFolder folder("injected_streams");
  const struct {
    const char* reader;
    std::vector<std::string> faults;
    const char* keys;
  } readers[] = {
      {"JSON", json_faults(c), "(wellcons.schedule: the well's injf, indexcomp and vifc)"},
      {"keyword", keyword_faults(c), "(WELLCONS: the well's PHASE and COMPOSITION)"},
  };
  for (const auto& r : readers) {
    SCOPED_TRACE(r.reader);
    if (std::string(c.refusal).empty()) {
      EXPECT_TRUE(r.faults.empty()) << r.faults.front();
      continue;
    }
    ASSERT_EQ(r.faults.size(), 1u);
    const std::string& line = r.faults.front();
    const char* const names[] = {"C1", "C3", "C6", "C10"};
    std::string composition;
    for (std::size_t m = 0; m < 4; ++m) {
      if (c.stream.fractions[m] > 0.0) composition = std::string(names[m]) + " 1";
    }
    EXPECT_EQ(line.find(std::string(" Well 1 injects ") + c.injf + " from time 0 with the " +
                        "composition " + composition + ": flashed at standard conditions " +
                        "(1.01325 bar, 288.7 K) it " + c.refusal),
              0u)
        << line;
    EXPECT_NE(line.find(r.keys), std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, InjectedStreams, testing::ValuesIn(stream_cases),
                         [](const auto& info) {
                           return std::string(info.param.stream.name) + "_" + info.param.injf;
                         });

}  // namespace
}  // namespace fimres
