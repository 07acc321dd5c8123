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

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <tuple>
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
#include "json_case/json_generic_error.hpp"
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
// read without a stop. `console` receives what the reading printed.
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
      console = "exit " + std::to_string(stop.code()) + ":\n";
    }
    console += capture.text();
  }
  fs::current_path(old);
  fs::remove_all(work);
  return accepted;
}

// A case the readers read: its input folder and, for a variant, the document
// read in place of its Solver.json.
struct CaseSource {
  std::string name;
  fs::path input;
  std::optional<Json> document;

  Json solver_json() const {
    return document ? *document : parse_case(input / "Solver.json");
  }
};

// Where a key was read: the case, and the path a reader looked it up by.
struct KeyLookup {
  CaseSource source;
  std::string path;
};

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

// Every key path the JSON readers looked up, each with the case that made
// them look it up first, or the first that holds it where an earlier one
// looked it up without holding it (a case without a section still looks up
// the key that would turn its model on; changing that key there turns the
// model on without the rest of its section). Recorded once for the tests
// below.
const std::map<std::string, KeyLookup>& looked_up_keys() {
  static const std::map<std::string, KeyLookup> keys = [] {
    std::map<std::string, KeyLookup> found;
    std::set<std::string> found_held;
    const auto record = [&](const CaseSource& source) {
      JsonKeyRecorder recorder;
      std::string console;
      if (!in_scratch_folder(source.input, source.document, json_read, console)) {
        ADD_FAILURE() << source.name << " was refused (" << console << ")";
      }
      std::set<std::string> held;
      held_keys(source.solver_json(), "", held);
      for (const auto& [key, path] : recorder.first_paths()) {
        const bool holds = held.contains(key);
        const auto [at, added] = found.emplace(key, KeyLookup{source, path});
        if (!added && holds && !found_held.contains(key)) at->second = KeyLookup{source, path};
        if (holds) found_held.insert(key);
      }
    };
    for (const fs::path& file : case_files()) {
      record({file.parent_path().parent_path().parent_path().string(), file.parent_path(),
              std::nullopt});
    }
    record({"the black-oil example in base-case mode",
            source_dir / "cases/blackoil-waterflood/Data/Input", base_case_variant()});
    return found;
  }();
  return keys;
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
  for (const auto& [key, lookup] : keys) {
    EXPECT_TRUE(listed(reference, key))
        << "a reader looks up `" << listed_form(key) << "` (reading " << lookup.source.name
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
    for (const auto& [key, lookup] : keys) {
      const bool under =
          key == subject || key.starts_with(subject + ".") || key.starts_with(subject + "(");
      EXPECT_FALSE(under) << "`" << claim.subject << "` is said to be \"" << claim.words
                          << "\", but a reader looks up `" << key << "` reading "
                          << lookup.source.name;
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

// ---- The key tables against the readers --------------------------------------
//
// Every row of a table headed "| Key | Value | Unit | Required / default |
// Range | Meaning |" says what the readers do with its key. For each row
// whose key some case reads (the case of looked_up_keys), that case is read
// again with the key changed:
// - to a value of another type: refused, with the line "<key> holds ... where
//   <the row's Value> is expected";
// - out of its range on each side, and to 1e30: refused, with a line naming
//   the key and the value;
// - to a word outside its list: refused, with a line quoting the word whole
//   and listing no word the row does not list;
// - away: refused naming the key when the row says "required", read without
//   a stop when it gives a "default".
// Rows whose key no case reads are left out (the test says how many).

struct Row {
  int line = 0;
  std::string key;
  std::string value;
  std::string required;
  std::string range;
};

std::string trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// The cells of a table line ("| a | b |" gives a, b).
std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 1;
  for (std::size_t bar = line.find('|', start); bar != std::string::npos;
       bar = line.find('|', start)) {
    cells.push_back(trimmed(line.substr(start, bar - start)));
    start = bar + 1;
  }
  return cells;
}

const std::string key_table_head = "| Key | Value | Unit | Required / default | Range | Meaning |";

std::vector<Row> key_rows(const std::string& text) {
  std::vector<Row> rows;
  std::istringstream in(text);
  bool in_table = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line == key_table_head) {
      in_table = true;
      continue;
    }
    if (!line.starts_with("|")) {
      in_table = false;
      continue;
    }
    if (!in_table || line.starts_with("|---")) continue;
    const std::vector<std::string> cells = cells_of(line);
    Row row;
    row.line = number;
    if (cells.size() == 6 && cells[0].size() > 2 && cells[0].front() == '`' &&
        cells[0].back() == '`') {
      row.key = cells[0].substr(1, cells[0].size() - 2);
      row.value = cells[1];
      row.required = cells[3];
      row.range = cells[4];
    }
    rows.push_back(row);
  }
  return rows;
}

// The words of a Range cell that lists words ("\"A\", \"B\"" gives A, B);
// empty when the cell is not a list of quoted words.
std::vector<std::string> quoted_words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = text.find('"', at)) != std::string::npos) {
    const std::size_t close = text.find('"', at + 1);
    if (close == std::string::npos) break;
    words.push_back(text.substr(at + 1, close - at - 1));
    at = close + 1;
  }
  return words;
}

// An interval a Range cell states, or nothing.
struct Interval {
  std::optional<double> low, high;
  bool low_open = false, high_open = false;
};

std::optional<double> number_of(const std::string& text) {
  try {
    std::size_t used = 0;
    const double v = std::stod(text, &used);
    if (used != text.size()) return std::nullopt;
    return v;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Interval> interval_of(const std::string& range) {
  Interval interval;
  for (const auto& [sign, open, lower] :
       {std::tuple{std::string("> "), true, true}, std::tuple{std::string("≥ "), false, true},
        std::tuple{std::string("< "), true, false}, std::tuple{std::string("≤ "), false, false}}) {
    if (!range.starts_with(sign)) continue;
    const auto v = number_of(range.substr(sign.size()));
    if (!v) return std::nullopt;
    (lower ? interval.low : interval.high) = *v;
    (lower ? interval.low_open : interval.high_open) = open;
    return interval;
  }
  if (range.size() > 2 && (range.front() == '[' || range.front() == '(') &&
      (range.back() == ']' || range.back() == ')')) {
    const std::size_t comma = range.find(", ");
    if (comma == std::string::npos) return std::nullopt;
    const auto low = number_of(range.substr(1, comma - 1));
    const auto high = number_of(range.substr(comma + 2, range.size() - comma - 3));
    if (!low || !high) return std::nullopt;
    interval.low = *low;
    interval.high = *high;
    interval.low_open = range.front() == '(';
    interval.high_open = range.back() == ')';
    return interval;
  }
  if (range == "finite") return interval;
  return std::nullopt;
}

// One step of a concrete path into a document: a member or a 0-based element.
struct Step {
  std::string member;
  int element = -1;
};

std::string path_text(const std::vector<Step>& steps) {
  std::string out;
  for (const Step& step : steps) {
    if (step.element >= 0) {
      out += "(" + std::to_string(step.element + 1) + ")";
    } else {
      out += (out.empty() ? "" : ".") + step.member;
    }
  }
  return out;
}

// The steps of a path as a reader looked it up ("a.b(2).c").
std::vector<Step> steps_of(const std::string& path) {
  std::vector<Step> steps;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = start;
    while (end < path.size() && path[end] != '.' && path[end] != '(' && path[end] != '[') ++end;
    if (end > start) steps.push_back({trimmed(path.substr(start, end - start)), -1});
    while (end < path.size() && (path[end] == '(' || path[end] == '[')) {
      const std::size_t close = path.find_first_of(")]", end);
      steps.push_back({"", std::stoi(path.substr(end + 1, close - end - 1)) - 1});
      end = close + 1;
    }
    start = end + 1;
  }
  return steps;
}

// The node at `steps`; with `create`, a missing member is created on the way
// (as an empty object or a null member), else it gives nullptr. A missing
// element always gives nullptr.
Json* node_at(Json& doc, const std::vector<Step>& steps, bool create = true) {
  Json* node = &doc;
  for (const Step& step : steps) {
    if (step.element >= 0) {
      if (!node->is_array() || static_cast<std::size_t>(step.element) >= node->size()) {
        return nullptr;
      }
      node = &(*node)[static_cast<std::size_t>(step.element)];
    } else {
      const bool reachable = create ? node->is_object() || node->is_null()
                                    : node->is_object() && node->contains(step.member);
      if (!reachable) return nullptr;
      node = &(*node)[step.member];
    }
  }
  return node;
}

// A change of one key of a case's document, and what its reading must show.
struct KeyChange {
  std::string what;
  std::function<bool(Json&)> apply;  // false when the case cannot take it
};

struct Outcome {
  bool applied = false;
  bool accepted = false;
  std::string console;
};

Outcome read_changed(const CaseSource& source, const KeyChange& change) {
  Outcome outcome;
  Json doc = source.solver_json();
  outcome.applied = change.apply(doc);
  if (!outcome.applied) return outcome;
  outcome.accepted = in_scratch_folder(source.input, doc, json_read, outcome.console);
  return outcome;
}

std::vector<std::string> console_lines(const std::string& console) {
  std::vector<std::string> lines;
  std::istringstream in(console);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The last member name of a key ("itmax" of "numcont.itmax"), compared
// without case: the described fault lines write some in capitals. The
// members of a block-data object are named by the object ("permi" of
// "reservoir.mesh.permi.value"): its values are checked block by block.
std::string last_name(std::string key) {
  while (key.ends_with("(n)")) key.resize(key.size() - 3);
  if (key.ends_with(".value")) key.resize(key.size() - 6);
  return lower(key.substr(key.rfind('.') + 1));
}

bool some_line_has(const std::string& console, const std::vector<std::string>& parts) {
  for (const std::string& line : console_lines(console)) {
    const std::string low = lower(line);
    bool all = true;
    for (const std::string& part : parts) all = all && low.find(lower(part)) != std::string::npos;
    if (all) return true;
  }
  return false;
}

// The row's key where the case read it.
std::vector<Step> steps_in(const KeyLookup& lookup) {
  return steps_of(lookup.path);
}

// Sets the key to `value`; `element` sets the first element of an array of
// scalars instead (an empty array gains one).
KeyChange set_to(const std::vector<Step>& steps, const Json& value, bool element,
                 std::string what) {
  return {std::move(what), [steps, value, element](Json& doc) {
            Json* node = node_at(doc, steps);
            if (node == nullptr) return false;
            if (!element) {
              *node = value;
              return true;
            }
            if (!node->is_array()) return false;
            if (node->empty()) node->push_back(value);
            (*node)[0] = value;
            return true;
          }};
}

// What a value of another type does, by the row's Value: the value set and
// the words of the fault line after the key (and "(1)" for an element).
struct WrongType {
  Json value;
  bool element = false;
  std::string fault;
};

std::optional<WrongType> wrong_type(const std::string& value) {
  if (value == "number") return WrongType{true, false, " holds the logical true where a number is expected"};
  if (value == "integer") return WrongType{true, false, " holds the logical true where an integer is expected"};
  if (value == "name" || value == "text") return WrongType{7, false, " holds the number 7 where a text is expected"};
  if (value == "logical") {
    return WrongType{"yes", false,
                     " holds the text \"yes\" where a logical (true or false) is expected"};
  }
  if (value == "array of numbers") return WrongType{true, true, "(1) holds the logical true where a number is expected"};
  if (value == "array of integers") return WrongType{true, true, "(1) holds the logical true where an integer is expected"};
  if (value == "array of names" || value == "array of texts") {
    return WrongType{7, true, "(1) holds the number 7 where a text is expected"};
  }
  if (value == "array of arrays" || value == "array of objects") {
    return WrongType{5, false, " holds the number 5 where a list is expected"};
  }
  if (value.ends_with("object")) return WrongType{5, false, " holds the number 5 where an object is expected"};
  return std::nullopt;
}

const std::vector<std::string> value_kinds = {
    "number",           "integer",           "name",           "text",
    "logical",          "array of numbers",  "array of integers", "array of names",
    "array of texts",   "array of arrays",   "array of objects", "object",
    "block-data object", "composition object", "tolerance object"};

const std::vector<Row>& documented_rows() {
  static const std::vector<Row> rows = key_rows(reference_text());
  return rows;
}

// The rows whose key a case reads, with where it reads it.
std::vector<std::pair<Row, KeyLookup>> testable_rows() {
  std::vector<std::pair<Row, KeyLookup>> out;
  const auto& keys = looked_up_keys();
  for (const Row& row : documented_rows()) {
    if (row.key.empty()) continue;
    const auto found = keys.find(row.key);
    if (found != keys.end()) out.emplace_back(row, found->second);
  }
  return out;
}

TEST(CaseReference, KeyRowsAreComplete) {
  const std::vector<Row>& rows = documented_rows();
  ASSERT_GT(rows.size(), 200u);
  for (const Row& row : rows) {
    SCOPED_TRACE("docs/case-reference.md line " + std::to_string(row.line));
    ASSERT_FALSE(row.key.empty()) << "a key row needs six cells, the key in backticks";
    EXPECT_NE(std::find(value_kinds.begin(), value_kinds.end(), row.value), value_kinds.end())
        << "`" << row.key << "`: the Value \"" << row.value << "\" is none of the types";
    EXPECT_FALSE(row.required.empty()) << row.key;
    EXPECT_FALSE(row.range.empty()) << row.key;
  }
  std::cout << testable_rows().size() << " of " << rows.size()
            << " key rows name a key that the cases read\n";
}

TEST(CaseReference, ReadersApplyTheDocumentedTypes) {
  for (const auto& [row, lookup] : testable_rows()) {
    const CaseSource& source = lookup.source;
    SCOPED_TRACE("docs/case-reference.md line " + std::to_string(row.line) + ", `" + row.key +
                 "` in " + source.name);
    const auto wrong = wrong_type(row.value);
    ASSERT_TRUE(wrong);
    const std::vector<Step> steps = steps_in(lookup);
    const Outcome read =
        read_changed(source, set_to(steps, wrong->value, wrong->element, "another type"));
    if (!read.applied) continue;
    EXPECT_FALSE(read.accepted) << "a value of another type was read";
    const std::string fault = " " + path_text(steps) + wrong->fault;
    EXPECT_NE(read.console.find(fault + "\n"), std::string::npos)
        << "expected the line \"" << fault << "\"\n"
        << read.console;
    EXPECT_EQ(read.console.find("not found"), std::string::npos)
        << "a value of another type is not missing\n"
        << read.console;
  }
}

TEST(CaseReference, ReadersApplyTheDocumentedRanges) {
  for (const auto& [row, lookup] : testable_rows()) {
    const CaseSource& source = lookup.source;
    const auto interval = interval_of(row.range);
    if (!interval) continue;
    const bool numeric = row.value == "number" || row.value == "integer" ||
                         row.value == "array of numbers" || row.value == "array of integers";
    if (!numeric) continue;
    SCOPED_TRACE("docs/case-reference.md line " + std::to_string(row.line) + ", `" + row.key +
                 "` in " + source.name);
    const bool whole = row.value == "integer" || row.value == "array of integers";
    const bool element = row.value.starts_with("array");
    // Just outside each end, and beyond the bound of every number.
    std::vector<double> outside = {1e30};
    const auto step = [&](double bound) { return whole ? 1.0 : 0.5 * std::max(1.0, std::abs(bound)); };
    if (interval->low) outside.push_back(interval->low_open ? *interval->low : *interval->low - step(*interval->low));
    if (interval->high) outside.push_back(interval->high_open ? *interval->high : *interval->high + step(*interval->high));
    const std::vector<Step> steps = steps_in(lookup);
    for (const double v : outside) {
      const Json value = whole && v != 1e30 ? Json(static_cast<long long>(v)) : Json(v);
      const std::string text = whole && v != 1e30 ? value.dump() : case_number_text(v);
      const Outcome read = read_changed(source, set_to(steps, value, element, text));
      if (!read.applied) continue;
      EXPECT_FALSE(read.accepted) << row.key << " = " << text << " was read";
      EXPECT_TRUE(some_line_has(read.console, {last_name(row.key), text}) ||
                  some_line_has(read.console, {lookup.path, text}))
          << "no line names " << row.key << " and " << text << "\n"
          << read.console;
    }
  }
}

// A list that goes on with "; any other word: <meaning>" gives every other
// word that meaning (DECISIONS 45): the word is taken, and the line that
// quotes it whole is a warning that names the key and lists the row's words.
TEST(CaseReference, ReadersApplyTheDocumentedWords) {
  for (const auto& [row, lookup] : testable_rows()) {
    const CaseSource& source = lookup.source;
    const std::size_t other = row.range.find("; any other word");
    const bool catch_all = other != std::string::npos;
    const std::vector<std::string> words = quoted_words(row.range.substr(0, other));
    if (words.empty() || !(row.value == "name" || row.value == "array of names")) continue;
    if (row.range.front() != '"') continue;  // a rule in words, not a list
    SCOPED_TRACE("docs/case-reference.md line " + std::to_string(row.line) + ", `" + row.key +
                 "` in " + source.name);
    const std::string bogus = "BOGUS WORD";
    const Outcome read = read_changed(
        source, set_to(steps_in(lookup), bogus, row.value == "array of names", bogus));
    if (!read.applied) continue;
    // A word taken with its meaning may still leave the case refused for
    // another value (a list of one number read as one value per block).
    if (!catch_all) {
      EXPECT_FALSE(read.accepted) << "the word \"" << bogus << "\" was read";
    }
    // The line that quotes the word: for a word taken with its meaning, the
    // warning (a later line may name it again as the reason of a count).
    std::string fault;
    for (const std::string& line : console_lines(read.console)) {
      if (line.find(bogus) == std::string::npos) continue;
      if (catch_all && !fault.empty()) break;
      fault = line;
    }
    ASSERT_FALSE(fault.empty()) << "no line quotes \"" << bogus << "\" whole\n" << read.console;
    if (catch_all) {
      EXPECT_TRUE(fault.starts_with(" Warning: " + path_text(steps_in(lookup))))
          << "not a warning naming the key: " << fault;
      EXPECT_NE(fault.find(": taken as "), std::string::npos) << fault;
      fault = fault.substr(0, fault.find(": taken as "));  // the meaning may quote a word
    }
    bool lists_one = false;
    for (const std::string& word : words) lists_one = lists_one || fault.find(word) != std::string::npos;
    EXPECT_TRUE(lists_one) << "the line lists none of the row's words: " << fault;
    for (const std::string& word : quoted_words(fault)) {
      if (word == bogus) continue;
      EXPECT_NE(std::find(words.begin(), words.end(), word), words.end())
          << "the line lists \"" << word << "\", which the row does not: " << fault;
    }
  }
}

TEST(CaseReference, ReadersApplyTheDocumentedRequirements) {
  for (const auto& [row, lookup] : testable_rows()) {
    const CaseSource& source = lookup.source;
    const bool by_default = row.required.starts_with("default");
    const bool required = !by_default && row.required.find("required") != std::string::npos &&
                          row.required.find("optional") == std::string::npos;
    if (!by_default && !required) continue;
    SCOPED_TRACE("docs/case-reference.md line " + std::to_string(row.line) + ", `" + row.key +
                 "` in " + source.name);
    const std::vector<Step> steps = steps_in(lookup);
    if (steps.empty() || steps.back().element >= 0) continue;
    const KeyChange erase{"away", [steps](Json& d) {
                            std::vector<Step> parent(steps.begin(), steps.end() - 1);
                            Json* node = node_at(d, parent, false);
                            return node != nullptr && node->is_object() &&
                                   node->erase(steps.back().member) == 1;
                          }};
    const Outcome read = read_changed(source, erase);
    if (!read.applied) continue;
    if (by_default) {
      EXPECT_TRUE(read.accepted) << "without its key the case was refused\n" << read.console;
    } else {
      EXPECT_FALSE(read.accepted) << "without its key the case was read";
      EXPECT_TRUE(some_line_has(read.console, {last_name(row.key)}) ||
                  some_line_has(read.console, {lookup.path}))
          << "no line names " << row.key << "\n"
          << read.console;
    }
  }
}

}  // namespace
}  // namespace fimres
