// The harness of the case-section tests: one reader run on a document, with
// its error flag and the lines it printed; paths into a document under
// construction; and the check of a table of bad values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "../test_support.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_read.hpp"

namespace fimres::section_harness {

using Lines = std::vector<std::string>;
using ordered_json = nlohmann::ordered_json;

// What one reading of a section gave.
struct Outcome {
  int err = 0;
  Lines lines;  // what the reader printed, one entry per line
};

inline Outcome read_section(SectionReader reader, JsonDocument& json) {
  Outcome outcome;
  testing::internal::CaptureStdout();
  const int faults = json.fault_count();
  reader(json, outcome.err);
  // A value of the wrong type is reported by the document's lookup; the case
  // reader folds it into the error flag.
  if (json.fault_count() > faults) outcome.err = 1;
  outcome.lines = test_support::split_lines(testing::internal::GetCapturedStdout());
  return outcome;
}

inline Outcome read_section(SectionReader reader, const ordered_json& document) {
  JsonDocument json;
  json.load_text(document.dump());
  return read_section(reader, json);
}

// The sections `readers` of `document` read in turn into the present state,
// as the case loader reads them: one error flag and the lines of them all.
inline Outcome read_sections(std::initializer_list<SectionReader> readers,
                             const ordered_json& document) {
  JsonDocument json;
  json.load_text(document.dump());
  Outcome outcome;
  for (const SectionReader reader : readers) {
    const Outcome one = read_section(reader, json);
    outcome.err = std::max(outcome.err, one.err);
    outcome.lines.insert(outcome.lines.end(), one.lines.begin(), one.lines.end());
  }
  return outcome;
}

// The member at a dotted path ("a.b.c"), created (null) on the way when
// absent; inside an array a number selects an element, counted from 0.
inline ordered_json& at(ordered_json& doc, std::string_view path) {
  ordered_json* node = &doc;
  std::size_t start = 0;
  while (true) {
    const auto dot = path.find('.', start);
    const std::string key(path.substr(start, dot - start));
    node = node->is_array() ? &(*node)[std::stoul(key)] : &(*node)[key];
    if (dot == std::string_view::npos) return *node;
    start = dot + 1;
  }
}

// Removes the member at a dotted path.
inline void erase(ordered_json& doc, std::string_view path) {
  const auto dot = path.rfind('.');
  at(doc, path.substr(0, dot)).erase(std::string(path.substr(dot + 1)));
}

// A fault line as the readers print it (free format: one leading blank).
inline std::string line(const std::string& text) {
  return " " + text;
}

// The lines with the key path that a fault line names after its described
// message (" (pvtmodel.flowunits.1.pvttable.ug)") taken off: for tests of the
// described texts themselves.
inline Lines without_key_paths(const Lines& lines) {
  static const std::regex key_path(
      " \\((initialset|reservoir|pvtmodel|pvtinjection|rockfluid|initcond|numcont|wellcons)\\.[^ ]*"
      "(, [^ ]*)*\\)$");
  Lines out;
  for (const std::string& l : lines) out.push_back(std::regex_replace(l, key_path, ""));
  return out;
}

// One bad value of a section: the key (dotted path from the root; array
// elements by index after a "#": "a.b#2" is element 2 of a.b, from 1), the
// value put there (null removes the key), and the fault line expected.
struct BadValue {
  std::string key;
  ordered_json value;
  std::string fault;
};

// Puts one bad value into a copy of a good document.
inline ordered_json with_bad_value(ordered_json doc, const BadValue& bad) {
  const auto hash = bad.key.find('#');
  if (hash != std::string::npos) {
    const int element = std::stoi(bad.key.substr(hash + 1));
    at(doc, bad.key.substr(0, hash))[static_cast<std::size_t>(element - 1)] = bad.value;
  } else if (bad.value.is_null()) {
    erase(doc, bad.key);
  } else {
    at(doc, bad.key) = bad.value;
  }
  return doc;
}

// Reads each bad variant of `good` (after `prepare`, which sets up the state
// that earlier sections leave) and expects the error flag and its fault
// line among the printed ones.
inline void expect_faults(SectionReader reader, const ordered_json& good,
                          const std::vector<BadValue>& table,
                          const std::function<void()>& prepare) {
  for (const BadValue& bad : table) {
    SCOPED_TRACE(bad.key + " = " + bad.value.dump());
    prepare();
    const Outcome outcome = read_section(reader, with_bad_value(good, bad));
    EXPECT_EQ(outcome.err, 1);
    std::string printed;
    for (const std::string& l : outcome.lines) printed += l + "\n";
    EXPECT_NE(std::find(outcome.lines.begin(), outcome.lines.end(), line(bad.fault)),
              outcome.lines.end())
        << "expected:" << line(bad.fault) << "\nprinted:\n"
        << printed;
  }
}

}  // namespace fimres::section_harness
