// The loaded case document and its lookups.
//
// The case file is JSON with a few conventions of its own on top:
// - "!" outside a string starts a comment running to the end of the line;
// - trailing blanks of a key do not count ("1 " finds the member "1");
// - values are addressed by a dotted path from the root, array elements by
//   their 1-based index in parentheses or brackets: "reservoir.mesh.di.value(1)",
//   "a.b[2].c"; a leading "$" names the root; trailing blanks of the path are
//   removed before the lookup.
//
// Values are read by their types (DECISIONS 40): where a number is asked for,
// a JSON number or a string holding a number is accepted; where an integer is
// asked for, a whole number (5, 5.0 or "5"); where a logical, true or false;
// where a text, a string; where a list, an array of such values. A value of
// another type (a logical or a text where a number belongs, a number where a
// text belongs, an object where a list belongs, null anywhere) is a case
// fault: the lookup prints one line naming the key, what it holds and what is
// expected ("numcont.itmax holds the logical true where an integer is
// expected"), counts it, and finds nothing. A path that passes through a
// value that is not an object (or not an array, for an index) is a fault of
// that value. Each faulty value is reported once, however often it is looked
// up. Such a value is never taken as 0, 1 or absent: absent() tells a missing
// key from a faulty one, so a reader reports a missing key only when it is.
//
// A key given twice in one object is a fault found while loading (the first
// copy is kept): load_faults() lists them, each naming the key.
//
// Objects and lists may nest at most max_nesting levels deep, the document's
// outer braces being level 1: a deeper one stops the parse, and the document
// holds an error naming the path, the level and its line and column. Case
// files nest about six levels; the limit keeps every value built, and every
// walk over it, shallow. The document takes memory in proportion to the text.
//
// A document that fails to parse keeps the top-level members completed before
// the fault (the member in which the fault lies is dropped, so that section
// reads as absent) and holds an error (with the line and column of the fault
// in the original file) until it is printed. While the document holds an
// error, every lookup finds nothing: the error has to be reported (and so
// cleared) by print_error() before the document can be read again.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/array.hpp"

namespace fimres {

class JsonDocument {
 public:
  // Deepest nesting of objects and lists a case document may have.
  static constexpr int max_nesting = 64;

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
  // false, "") first, so an absent value, or a faulty one (reported, see
  // above), yields it and returns false. An array target is left as it was
  // when absent or faulty; when found it is replaced by an array of exactly
  // the document's length, indexed from 1.
  bool get(std::string_view path, double& value);
  bool get(std::string_view path, int& value);
  bool get(std::string_view path, bool& value);
  bool get(std::string_view path, std::string& value);
  bool get(std::string_view path, Array<double, 1>& values);
  bool get(std::string_view path, Array<int, 1>& values);
  bool get(std::string_view path, std::vector<std::string>& values);

  // True when the path resolves to any value (object and array included).
  bool exists(std::string_view path) const;
  // True when the path is missing: a member or element that is not there.
  // A path that meets a faulty value on its way, or whose value is faulty,
  // is not absent (its fault is reported where it was met).
  bool absent(std::string_view path) const;
  // True when `path` holds an object; a value of another type there is a
  // fault (reported), an absent one is not.
  bool has_object(std::string_view path) const;
  // The same for an array (of any elements).
  bool has_list(std::string_view path) const;
  // Number of elements of an array or members of an object at `path`; 0 when absent.
  int count(std::string_view path) const;
  // Number of elements of the array at `path`; 0 when absent, and when the
  // value is not an array (a fault, reported).
  int list_count(std::string_view path) const;
  // Member names of the object at `path`, in document order (first
  // occurrences only); empty when absent or not an object (a fault).
  std::vector<std::string> member_names(std::string_view path) const;

  // The value at `path`, or nullptr when the path does not resolve.
  const nlohmann::ordered_json* find(std::string_view path) const;

  // Values of the wrong type met by the lookups so far (each counted once).
  int fault_count() const { return static_cast<int>(faulty_.size()); }
  // Keys given twice in one object, found while loading: one line each.
  const std::vector<std::string>& load_faults() const { return load_faults_; }

 private:
  // Parses `text` (comments blanked in place) into the document.
  void load(std::string text);
  // How a walk along a path ended.
  enum class Walk { found, absent, faulty };
  // `where` receives the path walked, as fault lines name it
  // ("reservoir.mesh.di.value(1)").
  Walk walk(std::string_view path, const nlohmann::ordered_json*& node, std::string& where) const;
  // Reports (once) the value at `path` as holding the wrong type: "<path>
  // holds <what> where <expected> is expected".
  void fault(std::string_view path, const nlohmann::ordered_json& value,
             std::string_view expected) const;
  // The value at `path` when it converts with `convert`; a present value
  // that does not is reported against `expected`.
  template <typename T, typename Convert>
  bool lookup(std::string_view path, T& value, std::string_view expected, Convert convert);
  template <typename T, typename Convert>
  bool lookup_list(std::string_view path, std::vector<T>& values, std::string_view expected,
                   std::string_view element_expected, Convert convert);

  nlohmann::ordered_json root_ = nlohmann::ordered_json::object();
  std::string error_;
  std::vector<std::string> load_faults_;
  mutable std::set<std::string> faulty_;  // paths of the faulty values reported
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
  // For each template, the first path looked up with it, as given (its
  // trailing blanks removed): where a reader read the key.
  const std::map<std::string, std::string>& first_paths() const { return first_paths_; }

  // The template of one path, or "" when it does not parse.
  static std::string path_template(std::string_view path);

 private:
  std::set<std::string> paths_;
  std::map<std::string, std::string> first_paths_;

  friend class JsonDocument;
};

}  // namespace fimres
