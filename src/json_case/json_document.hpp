// The loaded case document and its lookups.
//
// The case file is JSON with a few conventions of its own on top:
// - "!" outside a string starts a comment running to the end of the line;
// - a key may appear twice in one object, and a lookup finds the first one;
// - trailing blanks of a key do not count ("1 " finds the member "1");
// - values are addressed by a dotted path from the root, array elements by
//   their 1-based index in parentheses or brackets: "reservoir.mesh.di.value(1)",
//   "a.b[2].c"; a leading "$" names the root; trailing blanks of the path are
//   removed before the lookup;
// - where a real is asked for, an integer, a logical (1.0/0.0) or a string
//   holding a number is accepted; where an integer is asked for, a real is cut
//   toward zero, a logical gives 1/0 and a numeric string is converted; where
//   a text is asked for, numbers give their decimal text, logicals "true" or
//   "false", null "null".
//
// A document that fails to parse keeps the top-level members completed before
// the fault (the member in which the fault lies is dropped, so that section
// reads as absent) and holds an error (with the line and column of the fault
// in the original file) until it is printed. While the document holds an
// error, every lookup finds nothing: the error has to be reported (and so
// cleared) by print_error() before the document can be read again.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/array.hpp"

namespace fimres {

class JsonDocument {
 public:
  JsonDocument() = default;

  // Loads a file, replacing what the document held; a file that cannot be
  // opened ("could not open file <path>") or parsed leaves an error.
  void load_file(const std::string& path);
  // Loads a document held in memory (same conventions; used by tests).
  void load_text(std::string_view text);

  // True while the document holds an error (a parse fault, or a lookup
  // without a found flag that met a value of the wrong kind).
  bool failed() const { return !error_.empty(); }
  const std::string& error_message() const { return error_; }
  // Prints the error message on standard output (one line) and clears it.
  void print_error();

  // Lookups with a found flag: the target is set to its empty value (0, 0.0,
  // false, "") first, so an absent value, or one of a kind that cannot be
  // converted, yields it and returns false, leaving no error behind.
  // An array target is left as it was when absent; when present it is
  // replaced by an array of exactly the document's length, indexed from 1.
  bool get(std::string_view path, double& value);
  bool get(std::string_view path, int& value);
  bool get(std::string_view path, bool& value);
  bool get(std::string_view path, std::string& value);
  bool get(std::string_view path, Array<double, 1>& values);
  bool get(std::string_view path, Array<int, 1>& values);
  bool get(std::string_view path, std::vector<std::string>& values);

  // Lookups without a found flag: an absent value yields the empty value;
  // a value of the wrong kind yields it too and leaves an error in the
  // document, which the next check of failed() reports.
  void read(std::string_view path, double& value);
  void read(std::string_view path, int& value);
  void read(std::string_view path, std::string& value);
  void read(std::string_view path, Array<double, 1>& values);

  // True when the path resolves to any value (object and array included).
  bool exists(std::string_view path) const;
  // Number of elements of an array or members of an object at `path`; 0 when absent.
  int count(std::string_view path) const;
  // Member names of the object at `path`, in document order (first
  // occurrences only); empty when absent or not an object.
  std::vector<std::string> member_names(std::string_view path) const;

  // The value at `path`, or nullptr when the path does not resolve.
  const nlohmann::ordered_json* find(std::string_view path) const;

 private:
  // Leaves the error of a read() that met a value it cannot convert.
  void wrong_kind(std::string_view path, const char* wanted);

  nlohmann::ordered_json root_ = nlohmann::ordered_json::object();
  std::string error_;
};

// Records the key paths that lookups ask for while it lives, across every
// document: the list the case-key reference (docs/case-reference.md) is
// checked against. A path is kept as a template: "$" dropped, element
// indices written "(n)" and numbered members (flow units: "1", "2", ...)
// written "<n>", so "pvtmodel.flowunits.1 .watprop.bwo" and
// "wellcons.schedule(2).perf(1).i" become "pvtmodel.flowunits.<n>.watprop.bwo"
// and "wellcons.schedule(n).perf(n).i". Paths that do not parse are not kept.
// One recorder at a time; without one a lookup pays a single pointer test.
class JsonKeyRecorder {
 public:
  JsonKeyRecorder();
  ~JsonKeyRecorder();
  JsonKeyRecorder(const JsonKeyRecorder&) = delete;
  JsonKeyRecorder& operator=(const JsonKeyRecorder&) = delete;

  const std::set<std::string>& paths() const { return paths_; }

  // The template of one path, or "" when it does not parse.
  static std::string path_template(std::string_view path);

 private:
  std::set<std::string> paths_;
};

}  // namespace fimres
