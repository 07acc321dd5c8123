// docs/case-reference.md against the readers.
// - Every key path that the section readers look up while reading the
//   example cases, the reference fixtures and a base-case variant of the
//   black-oil example, and every key those case files hold, must be listed
//   in the reference. A key a reader starts to read, or one added to an
//   example, fails here until the reference describes it.
// - What the reference calls "not read" or "not built" must be so: a key or
//   section it says that of may not be looked up by any reader on those
//   cases, and a case file it says that of may not be read by the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "addons/com_variables.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_read.hpp"
#include "keyword_case/read_data.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

#include "../reset_all_state.hpp"
#include "../test_support.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const fs::path source_dir{FIMRES_SOURCE_DIR};

// The case folders the reference is held to: every example and every fixture.
std::vector<fs::path> case_folders() {
  std::vector<fs::path> folders;
  for (const fs::path& root : {source_dir / "cases", source_dir / "tests/cases"}) {
    for (const auto& entry : fs::directory_iterator(root)) {
      if (fs::is_directory(entry.path() / "Data/Input")) folders.push_back(entry.path());
    }
  }
  return folders;
}

std::vector<fs::path> case_files() {
  std::vector<fs::path> files;
  for (const fs::path& folder : case_folders()) {
    const fs::path file = folder / "Data/Input/Solver.json";
    if (fs::exists(file)) files.push_back(file);
  }
  return files;
}

Json parse_case(const fs::path& file) {
  std::ifstream in(file);
  return Json::parse(in, nullptr, true, true);
}

// The black-oil example in base-case mode, its base schedule a copy of its
// own: it makes the readers look up the section "wellconsbase".
Json base_case_variant() {
  Json doc = parse_case(source_dir / "cases/blackoil-waterflood/Data/Input/Solver.json");
  doc["initialset"]["simulation"] = "BASECASE";
  doc["wellconsbase"] = doc["wellcons"];
  return doc;
}

// The text of the reference; a key is listed when it appears in backticks.
std::string reference_text() {
  std::ifstream in(source_dir / "docs/case-reference.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A lookup of one element ("value(1)") is a lookup of its array: the
// reference lists arrays, not their elements.
std::string listed_form(std::string key) {
  while (key.size() > 3 && key.ends_with("(n)")) key.resize(key.size() - 3);
  return key;
}

bool listed(const std::string& reference, const std::string& key) {
  return reference.find("`" + listed_form(key) + "`") != std::string::npos;
}

// Runs `read` in a scratch working folder whose Data/Input holds `input`'s
// files, `solver_json` (when given) as Solver.json; true when the case was
// read without a stop.
template <typename Read>
bool in_scratch_folder(const fs::path& input, const std::optional<Json>& solver_json, Read read,
                       std::string& console) {
  // Every module: a case with species leaves its type objects behind.
  test_support::reset_all_state();
  // One folder per process: ctest runs the tests of this file side by side.
  const fs::path work =
      fs::temp_directory_path() / ("fimres_case_reference_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "Data/Input");
  fs::create_directories(work / "Data/Results");
  // The whole input folder: a case may name other files in it (a mesh file).
  fs::copy(input, work / "Data/Input", fs::copy_options::recursive);
  if (solver_json) std::ofstream(work / "Data/Input/Solver.json") << solver_json->dump(1);
  const fs::path old = fs::current_path();
  fs::current_path(work);
  bool accepted = true;
  {
    test_support::CoutCapture capture;  // the readers' banners
    try {
      read();
    } catch (const RunStopped& stop) {
      accepted = false;
      console = "exit " + std::to_string(stop.code()) + ":\n" + capture.text();
    }
  }
  fs::current_path(old);
  fs::remove_all(work);
  return accepted;
}

// Every key path the JSON readers looked up, each with the case that made
// them look it up first. Recorded once for the tests below.
const std::map<std::string, std::string>& looked_up_keys() {
  static const std::map<std::string, std::string> keys = [] {
    std::map<std::string, std::string> found;
    const auto record = [&](const fs::path& input, const std::optional<Json>& doc,
                            const std::string& name) {
      JsonKeyRecorder recorder;
      std::string console;
      if (!in_scratch_folder(input, doc, json_read, console)) {
        ADD_FAILURE() << name << " was refused (" << console << ")";
      }
      for (const std::string& key : recorder.paths()) found.emplace(key, name);
    };
    for (const fs::path& file : case_files()) {
      record(file.parent_path(), std::nullopt, file.parent_path().parent_path().parent_path());
    }
    record(source_dir / "cases/blackoil-waterflood/Data/Input", base_case_variant(),
           "the black-oil example in base-case mode");
    return found;
  }();
  return keys;
}

// The leaf keys a case document holds, as templates.
void held_keys(const Json& value, const std::string& path, std::set<std::string>& keys) {
  if (value.is_object() && !value.empty()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      held_keys(it.value(), path.empty() ? it.key() : path + "." + it.key(), keys);
    }
  } else if (value.is_array() && !value.empty() && value.front().is_structured()) {
    for (const auto& element : value) held_keys(element, path + "(1)", keys);
  } else {
    keys.insert(JsonKeyRecorder::path_template(path));
  }
}

// One status the reference gives: the section, key or file (`subject`,
// empty when the sentence names none) it calls "not read" or "not built".
struct StatusClaim {
  int line = 0;
  std::string subject;
  std::string words;  // "not read" or "not built"
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The last `...` span of `text`, or "".
std::string last_backticked(const std::string& text) {
  const std::size_t close = text.rfind('`');
  if (close == std::string::npos || close == 0) return "";
  const std::size_t open = text.rfind('`', close - 1);
  if (open == std::string::npos) return "";
  return text.substr(open + 1, close - open - 1);
}

std::string first_backticked(const std::string& text) {
  const std::size_t open = text.find('`');
  if (open == std::string::npos) return "";
  const std::size_t close = text.find('`', open + 1);
  return close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
}

// The subject of the words at `at` on `line`: the last backticked name
// before them in the same table cell or sentence; in a table row whose cell
// names none, the key of the row's first cell.
std::string subject_of(const std::string& line, std::size_t at) {
  const bool table_row = line.starts_with("|");
  std::size_t start = 0;
  if (table_row) {
    start = line.rfind('|', at);
  } else {
    // A sentence ends at ". " or "; " (a key path holds dots, never ". ").
    for (const std::string end : {". ", "; "}) {
      const std::size_t found = line.rfind(end, at);
      if (found != std::string::npos) start = std::max(start, found + end.size());
    }
  }
  const std::string subject = last_backticked(line.substr(start, at - start));
  if (!subject.empty() || !table_row) return subject;
  const std::size_t first_cell_end = line.find('|', 1);
  return first_backticked(line.substr(0, first_cell_end));
}

// Every "not read" and "not built" of the text outside double quotes (a
// quoted one only names the words).
std::vector<StatusClaim> status_claims(const std::string& text) {
  std::vector<StatusClaim> claims;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::string low = lower(line);
    for (const std::string words : {"not read", "not built"}) {
      for (std::size_t at = low.find(words); at != std::string::npos;
           at = low.find(words, at + 1)) {
        const std::size_t after = at + words.size();
        if (after < low.size() && std::isalpha(static_cast<unsigned char>(low[after]))) continue;
        if (at > 0 && low[at - 1] == '"' && after < low.size() && low[after] == '"') continue;
        claims.push_back({number, subject_of(line, at), words});
      }
    }
  }
  return claims;
}

// Whether the program reads the case file `name` (a path under the working
// folder, Data/Input/...): some case folder holds it as the file the
// program reads its case from, and the program reads that case.
bool program_reads_case_file(const std::string& name, std::string& which) {
  for (const fs::path& folder : case_folders()) {
    if (!fs::exists(folder / name)) continue;
    const bool is_case_file =
        name == "Data/Input/Solver.json" ||
        (name == "Data/Input/Solver.dat" && !fs::exists(folder / "Data/Input/Solver.json"));
    if (!is_case_file) continue;
    std::string console;
    if (in_scratch_folder(folder / "Data/Input", std::nullopt, read_data, console)) {
      which = folder.string();
      return true;
    }
  }
  return false;
}

TEST(CaseReference, ListsEveryKeyTheReadersLookUp) {
  const std::string reference = reference_text();
  ASSERT_FALSE(reference.empty()) << "docs/case-reference.md not found";
  const auto& keys = looked_up_keys();
  ASSERT_GT(keys.size(), 100u) << "the readers looked up too few keys to be recorded";
  for (const auto& [key, case_name] : keys) {
    EXPECT_TRUE(listed(reference, key))
        << "a reader looks up `" << listed_form(key) << "` (reading " << case_name
        << "), which docs/case-reference.md does not list";
  }
}

TEST(CaseReference, ListsEveryKeyOfTheExampleCases) {
  const std::string reference = reference_text();
  std::vector<std::pair<std::string, Json>> docs;
  for (const fs::path& file : case_files()) docs.emplace_back(file.string(), parse_case(file));
  docs.emplace_back("the black-oil example in base-case mode", base_case_variant());
  for (const auto& [name, doc] : docs) {
    std::set<std::string> keys;
    held_keys(doc, "", keys);
    for (const std::string& key : keys) {
      EXPECT_TRUE(listed(reference, key)) << name << " holds `" << listed_form(key)
                                          << "`, which docs/case-reference.md does not list";
    }
  }
}

// Nothing the reference calls "not read" or "not built" is read: no reader
// looks up such a key or anything under such a section, and a case file
// said so is not the one the program reads a case from.
TEST(CaseReference, WhatItCallsUnreadIsNotRead) {
  const std::vector<StatusClaim> claims = status_claims(reference_text());
  const auto& keys = looked_up_keys();
  for (const StatusClaim& claim : claims) {
    SCOPED_TRACE("docs/case-reference.md line " + std::to_string(claim.line));
    ASSERT_FALSE(claim.subject.empty())
        << "\"" << claim.words << "\" without a section, key or file in backticks before it in "
        << "its sentence: name what the words are said of";
    if (claim.subject.find('/') != std::string::npos) {
      ASSERT_TRUE(claim.subject == "Data/Input/Solver.json" ||
                  claim.subject == "Data/Input/Solver.dat")
          << "`" << claim.subject << "` is said to be \"" << claim.words
          << "\", but this test checks only the case files Data/Input/Solver.json and .dat";
      std::string which;
      EXPECT_FALSE(program_reads_case_file(claim.subject, which))
          << "`" << claim.subject << "` is said to be \"" << claim.words
          << "\", but the program reads the case in " << which;
      continue;
    }
    const std::string subject = JsonKeyRecorder::path_template(claim.subject);
    ASSERT_FALSE(subject.empty()) << "`" << claim.subject << "` is not a key path";
    for (const auto& [key, case_name] : keys) {
      const bool under =
          key == subject || key.starts_with(subject + ".") || key.starts_with(subject + "(");
      EXPECT_FALSE(under) << "`" << claim.subject << "` is said to be \"" << claim.words
                          << "\", but a reader looks up `" << key << "` reading " << case_name;
      if (under) break;
    }
  }
}

// The reading of the statuses: what each "not read"/"not built" is said of.
TEST(CaseReference, StatusClaimsNameTheirSubject) {
  struct Case {
    const char* text;
    std::vector<std::string> subjects;  // one per claim, in order
  };
  const std::vector<Case> cases = {
      // the row's own cell names nothing: the key of the first cell
      {"| `com` | no | not built yet | add-ons |", {"com"}},
      // the cell names a key before the words: that key, not the row's
      {"| `com` | no | `json_com` | `com.surfactant` is not read |", {"com.surfactant"}},
      // prose: the last backticked name of the sentence
      {"Radial grids; `reservoir.mesh.di` is not read.", {"reservoir.mesh.di"}},
      {"Keyword case files (`Data/Input/Solver.dat`) are not read yet.", {"Data/Input/Solver.dat"}},
      // a name in an earlier sentence is not the subject
      {"See `wellcons`. The rest is not built.", {""}},
      // the words in quotes, other words that begin alike: no claim
      {"The words \"not read\" and \"not built\" name nothing.", {}},
      {"It is not ready; it was not readable.", {}},
      {"`a.b` is Not Read, `c.d` is not built", {"a.b", "c.d"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> subjects;
    for (const StatusClaim& claim : status_claims(c.text)) subjects.push_back(claim.subject);
    EXPECT_EQ(subjects, c.subjects) << c.text;
  }
}

TEST(CaseReference, PathTemplates) {
  EXPECT_EQ(JsonKeyRecorder::path_template("pvtmodel.flowunits.1 .watprop.bwo"),
            "pvtmodel.flowunits.<n>.watprop.bwo");
  EXPECT_EQ(JsonKeyRecorder::path_template("$.wellcons.schedule[2].perf(1).i"),
            "wellcons.schedule(n).perf(n).i");
  EXPECT_EQ(JsonKeyRecorder::path_template("reservoir.mesh.di.value(1)"),
            "reservoir.mesh.di.value(n)");
  EXPECT_EQ(JsonKeyRecorder::path_template("a..b"), "");
}

}  // namespace
}  // namespace fimres
