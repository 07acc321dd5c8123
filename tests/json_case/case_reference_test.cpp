// docs/case-reference.md against the readers: every key path that the
// section readers look up while reading the example cases and the reference
// fixtures, and every key those case files hold, must be listed in the
// reference. A key a reader starts to read, or one added to an example,
// fails here until the reference describes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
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

const fs::path source_dir{FIMRES_SOURCE_DIR};

// The case files the reference is held to: both examples and every fixture.
std::vector<fs::path> case_files() {
  std::vector<fs::path> files;
  for (const fs::path& root : {source_dir / "cases", source_dir / "tests/cases"}) {
    for (const auto& entry : fs::directory_iterator(root)) {
      const fs::path file = entry.path() / "Data/Input/Solver.json";
      if (fs::exists(file)) files.push_back(file);
    }
  }
  return files;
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

// Reads one case file with json_read in a scratch working folder; the key
// paths its readers looked up are added to `keys`.
void read_case(const fs::path& file, std::set<std::string>& keys) {
  // Every module: a case with species leaves its type objects behind.
  test_support::reset_all_state();
  const fs::path work = fs::temp_directory_path() / "fimres_case_reference";
  fs::remove_all(work);
  fs::create_directories(work / "Data/Input");
  fs::create_directories(work / "Data/Results");
  // The whole input folder: a case may name other files in it (a mesh file).
  fs::copy(file.parent_path(), work / "Data/Input", fs::copy_options::recursive);
  const fs::path old = fs::current_path();
  fs::current_path(work);
  {
    JsonKeyRecorder recorder;
    test_support::CoutCapture capture;  // the readers' banners
    try {
      json_read();
    } catch (const RunStopped& stop) {
      ADD_FAILURE() << file << " was refused (exit " << stop.code() << "):\n" << capture.text();
    }
    keys.insert(recorder.paths().begin(), recorder.paths().end());
  }
  fs::current_path(old);
  fs::remove_all(work);
}

// The leaf keys a case file holds, as templates.
void held_keys(const nlohmann::ordered_json& value, const std::string& path,
               std::set<std::string>& keys) {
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

TEST(CaseReference, ListsEveryKeyTheReadersLookUp) {
  const std::string reference = reference_text();
  ASSERT_FALSE(reference.empty()) << "docs/case-reference.md not found";
  std::set<std::string> keys;
  for (const fs::path& file : case_files()) read_case(file, keys);
  ASSERT_GT(keys.size(), 100u) << "the readers looked up too few keys to be recorded";
  for (const std::string& key : keys) {
    EXPECT_TRUE(listed(reference, key))
        << "a reader looks up `" << listed_form(key) << "`, which docs/case-reference.md does not list";
  }
}

TEST(CaseReference, ListsEveryKeyOfTheExampleCases) {
  const std::string reference = reference_text();
  for (const fs::path& file : case_files()) {
    std::ifstream in(file);
    const auto doc = nlohmann::ordered_json::parse(in, nullptr, true, true);
    std::set<std::string> keys;
    held_keys(doc, "", keys);
    for (const std::string& key : keys) {
      EXPECT_TRUE(listed(reference, key))
          << file << " holds `" << listed_form(key) << "`, which docs/case-reference.md does not list";
    }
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
