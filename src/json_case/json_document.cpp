#include "json_case/json_document.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "common/fortran_format.hpp"
#include "common/text.hpp"

namespace fimres {

namespace {

using Json = nlohmann::ordered_json;

// ---- Loading -----------------------------------------------------------------

// Blanks out every "!" comment (outside strings, to the end of the line). The
// comment's characters become blanks rather than being removed, so the parser's
// line and column of a fault are those of the original file.
std::string strip_comments(std::string_view text) {
  std::string out(text);
  bool in_string = false;
  bool escaped = false;
  bool in_comment = false;
  for (char& c : out) {
    if (c == '\n') {
      // A line break also ends a string that the author forgot to close; the
      // parser reports that string itself.
      in_comment = false;
      in_string = false;
      escaped = false;
      continue;
    }
    if (in_comment) {
      if (c != '\r') c = ' ';
    } else if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '!') {
      in_comment = true;
      c = ' ';
    }
  }
  return out;
}

// The library's exception text without its "[json.exception.<kind>.<id>] " tag.
// The text it quotes from the file ("last read: '...'") is cut to an excerpt,
// and no raw byte of the file is passed on.
std::string untagged(const char* what) {
  std::string_view text(what);
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find("] ");
    if (close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  constexpr std::string_view quoted = "last read: '";
  const auto open = text.find(quoted);
  if (open != std::string_view::npos) {
    const std::size_t from = open + quoted.size();
    // The quote closes before "; expected ..." or at the end of the message.
    auto end = text.find("'; ", from);
    if (end == std::string_view::npos) end = text.rfind('\'');
    if (end == std::string_view::npos || end < from) return printable(text);
    return printable(text.substr(0, from)) + excerpt(text.substr(from, end - from)) +
           printable(text.substr(end));
  }
  return printable(text);
}

// Builds the document tree from the parser's events. Keys lose their trailing
// blanks; a key that repeats one already in its object is parsed but dropped
// with its whole value (the first copy is kept), and recorded as a fault.
class TreeBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  TreeBuilder(Json& root, std::string_view text, std::vector<std::string>& duplicates)
      : root_(root), text_(text), duplicates_(duplicates) {}

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool v) { return add(Json(v)); }
  bool number_integer(number_integer_t v) { return add(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return add(Json(v)); }
  bool number_float(number_float_t v, const string_t& /*text*/) { return add(Json(v)); }
  bool string(string_t& v) { return add(Json(std::move(v))); }
  bool binary(binary_t& /*v*/) { return true; }  // not produced by the text parser

  bool start_object(std::size_t /*elements*/) { return add(Json::object()); }
  bool start_array(std::size_t /*elements*/) { return add(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& k) {
    Json* object = open_.empty() ? nullptr : open_.back().node;
    if (object == nullptr) return true;  // inside a dropped value
    key_ = std::string(trim_right(k));
    drop_next_ = object->contains(key_);
    if (drop_next_) {
      duplicates_.push_back(child_path(open_.back(), key_) +
                            " is given twice in one object: a key may be given once");
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& ex) {
    message_ = untagged(ex.what());
    const std::string place = place_of(position);
    // The parser names the place after the character it has just read, which
    // is on the next line when that character is a line break ending a bad
    // token; name the character itself instead. Faults that carry no place
    // (a number too large for a real) get one.
    const auto at = message_.find("at line ");
    const auto colon = at == std::string::npos ? at : message_.find(':', at);
    if (colon != std::string::npos) {
      message_.replace(at, colon - at, "at " + place);
    } else {
      message_ = "error at " + place + ": " + message_;
    }
    discard_open_section();
    return false;
  }

  const std::string& message() const { return message_; }

 private:
  // An open container: its node (nullptr when it is being dropped), its
  // path and, for an array, the number of elements placed so far.
  struct Open {
    Json* node = nullptr;
    std::string path;
    int elements = 0;
  };

  static std::string child_path(const Open& parent, const std::string& key) {
    return parent.path.empty() ? key : parent.path + "." + key;
  }

  // "line L, column C" (both from 1) of the last character the parser read,
  // `position` being the count of characters read; the end of the text when
  // it ran out.
  std::string place_of(std::size_t position) const {
    const std::size_t last = std::min(position == 0 ? 0 : position - 1, text_.size());
    const auto line =
        std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(last), '\n') + 1;
    const auto line_start = last == 0 ? std::string_view::npos : text_.rfind('\n', last - 1);
    const std::size_t column =
        last - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
  }

  // Places a value: into the open array, under the pending key of the open
  // object, or as the root. A container is then opened (or dropped with it).
  bool add(Json value) {
    const bool container = value.is_structured();
    if (!started_) {
      started_ = true;
      root_ = std::move(value);
      if (container) open_.push_back({&root_, "", 0});
      return true;
    }
    Open* parent = open_.empty() ? nullptr : &open_.back();
    Json* placed = nullptr;
    std::string path;
    if (parent != nullptr && parent->node != nullptr) {
      if (parent->node->is_array()) {
        parent->node->push_back(std::move(value));
        placed = &parent->node->back();
        path = parent->path + "(" + std::to_string(++parent->elements) + ")";
      } else if (!drop_next_) {
        placed = &parent->node->emplace(key_, std::move(value)).first.value();
        path = child_path(*parent, key_);
      }
    }
    drop_next_ = false;
    if (container) open_.push_back({placed, std::move(path), 0});
    return true;
  }

  bool close() {
    if (!open_.empty()) open_.pop_back();
    return true;
  }

  // A parse fault inside a top-level member leaves that member incomplete;
  // it is removed, so the document holds only the members completed before
  // the fault and the incomplete section reads as absent.
  void discard_open_section() {
    if (open_.size() < 2 || open_[1].node == nullptr || !root_.is_object()) return;
    for (auto it = root_.begin(); it != root_.end(); ++it) {
      if (&it.value() == open_[1].node) {
        root_.erase(it);
        break;
      }
    }
    open_.resize(1);
  }

  Json& root_;
  std::string_view text_;  // the text being parsed
  std::vector<std::string>& duplicates_;
  std::vector<Open> open_;  // open containers, innermost last
  std::string key_;         // key of the next value in the open object
  bool drop_next_ = false;  // the next value repeats a key and is dropped
  bool started_ = false;
  std::string message_;
};

// ---- Paths -------------------------------------------------------------------

// One step of a path: a member name, or a 1-based element index.
struct PathStep {
  std::string name;
  int index = 0;  // > 0: element index; 0: member name
};

// Splits "a.b(2).c", "a.b[2]" or "$.a" into steps. Trailing blanks of the
// whole path and of each component are ignored; leading blanks count.
std::optional<std::vector<PathStep>> parse_path(std::string_view path) {
  path = trim_right(path);
  std::vector<PathStep> steps;
  if (!path.empty() && path.front() == '$') {
    path.remove_prefix(1);
    if (path.empty()) return steps;
    if (path.front() == '.') {
      path.remove_prefix(1);
    } else if (path.front() != '(' && path.front() != '[') {
      return std::nullopt;
    }
  }
  if (path.empty()) return std::nullopt;

  std::size_t pos = 0;
  bool first = true;
  while (true) {
    // The component runs to the next "." outside an index.
    std::size_t end = pos;
    int depth = 0;
    while (end < path.size() && (depth > 0 || path[end] != '.')) {
      if (path[end] == '(' || path[end] == '[') ++depth;
      if (path[end] == ')' || path[end] == ']') --depth;
      ++end;
    }
    std::string_view component = trim_right(path.substr(pos, end - pos));

    const std::size_t open = component.find_first_of("([");
    const std::string_view name =
        trim_right(open == std::string_view::npos ? component : component.substr(0, open));
    // A nameless component is allowed only for indices on the root ("$(1)").
    if (name.empty() && !(first && open == 0 && steps.empty())) return std::nullopt;
    if (!name.empty()) steps.push_back(PathStep{std::string(name), 0});

    // Indices: "(n)" or "[n]", possibly several in a row.
    std::size_t i = open == std::string_view::npos ? component.size() : open;
    while (i < component.size()) {
      const char want = component[i] == '(' ? ')' : component[i] == '[' ? ']' : '\0';
      if (want == '\0') return std::nullopt;
      const std::size_t close = component.find(want, i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      const std::string_view digits = trim(component.substr(i + 1, close - i - 1));
      if (digits.empty() || digits.size() > 9) return std::nullopt;
      int index = 0;
      for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        index = index * 10 + (c - '0');
      }
      if (index < 1) return std::nullopt;
      steps.push_back(PathStep{{}, index});
      i = close + 1;
      while (i < component.size() && component[i] == ' ') ++i;
    }

    first = false;
    if (end >= path.size()) break;
    pos = end + 1;
  }
  return steps;
}

// ---- Value kinds -------------------------------------------------------------

// A text that holds a decimal number (blanks around it allowed; "d"/"D" taken
// as an exponent letter, as engineers' input decks often write it).
std::optional<double> number_in_text(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  std::string s(text);
  bool digit = false;
  for (char& c : s) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == 'd' || c == 'D') {
      c = 'e';
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A number, or a string holding one. A logical is not a number.
std::optional<double> as_real(const Json& v) {
  switch (v.type()) {
    case Json::value_t::number_integer:
      return static_cast<double>(v.get<Json::number_integer_t>());
    case Json::value_t::number_unsigned:
      return static_cast<double>(v.get<Json::number_unsigned_t>());
    case Json::value_t::number_float:
      return v.get<double>();
    case Json::value_t::string:
      return number_in_text(v.get_ref<const std::string&>());
    default:
      return std::nullopt;
  }
}

// A whole number within the range of an int, written as an integer, a real
// without a fraction (5.0) or a string holding one.
std::optional<int> as_int(const Json& v) {
  switch (v.type()) {
    case Json::value_t::number_integer: {
      const auto i = v.get<Json::number_integer_t>();
      if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) break;
      return static_cast<int>(i);
    }
    case Json::value_t::number_unsigned: {
      const auto u = v.get<Json::number_unsigned_t>();
      if (u > static_cast<Json::number_unsigned_t>(std::numeric_limits<int>::max())) break;
      return static_cast<int>(u);
    }
    case Json::value_t::number_float:
    case Json::value_t::string: {
      const auto r = as_real(v);
      if (!r || std::trunc(*r) != *r) break;
      if (*r < std::numeric_limits<int>::min() || *r > std::numeric_limits<int>::max()) break;
      return static_cast<int>(*r);
    }
    default:
      break;
  }
  return std::nullopt;
}

std::optional<bool> as_bool(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  return std::nullopt;
}

std::optional<std::string> as_text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

// What a value holds, for a fault line: "the logical true", "the text
// \"ten\"", "the number 2.5", "null", "an object", "a list".
std::string held(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return v.empty() ? "an empty list" : "a list";
    case Json::value_t::string:
      return "the text \"" + excerpt(v.get_ref<const std::string&>()) + "\"";
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("the logical ") + (v.get<bool>() ? "true" : "false");
    default:
      return "the number " + v.dump();
  }
}

constexpr std::string_view a_number = "a number";
constexpr std::string_view an_integer = "an integer";
constexpr std::string_view a_logical = "a logical (true or false)";
constexpr std::string_view a_text = "a text";

template <typename T>
void to_array(const std::vector<T>& list, Array<T, 1>& values) {
  values.allocate(static_cast<int>(list.size()));
  for (std::size_t i = 0; i < list.size(); ++i) values(static_cast<int>(i) + 1) = list[i];
}

}  // namespace

// ---- Loading -----------------------------------------------------------------

void JsonDocument::load_file(const std::string& path) {
  root_ = Json::object();
  error_.clear();
  load_faults_.clear();
  faulty_.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error_ = "could not open file " + path;
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error_ = "could not read file " + path;
    return;
  }
  load_text(text.str());
  if (!error_.empty()) error_ = path + ": " + error_;
}

void JsonDocument::load_text(std::string_view text) {
  root_ = Json::object();
  error_.clear();
  load_faults_.clear();
  faulty_.clear();
  const std::string clean = strip_comments(text);
  TreeBuilder builder(root_, clean, load_faults_);
  const bool ok = Json::sax_parse(clean, &builder, Json::input_format_t::json, /*strict=*/true,
                                  /*ignore_comments=*/false);
  if (!ok)
    error_ = builder.message().empty() ? "the document could not be parsed" : builder.message();
}

void JsonDocument::print_error() {
  if (error_.empty()) return;
  ff::print_list({error_});
  error_.clear();
}

// ---- Key-path recording ---------------------------------------------------------

namespace {
JsonKeyRecorder* recorder = nullptr;
}  // namespace

JsonKeyRecorder::JsonKeyRecorder() {
  if (recorder != nullptr) throw std::logic_error("a JsonKeyRecorder is already active");
  recorder = this;
}

JsonKeyRecorder::~JsonKeyRecorder() {
  recorder = nullptr;
}

std::string JsonKeyRecorder::path_template(std::string_view path) {
  const auto steps = parse_path(path);
  if (!steps) return "";
  std::string out;
  for (const PathStep& step : *steps) {
    if (step.index > 0) {
      out += "(n)";
      continue;
    }
    if (!out.empty()) out += '.';
    const bool numbered = std::all_of(step.name.begin(), step.name.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
    out += numbered ? std::string("<n>") : step.name;
  }
  return out;
}

// ---- Lookups -----------------------------------------------------------------

void JsonDocument::fault(std::string_view path, const nlohmann::ordered_json& value,
                         std::string_view expected) const {
  if (!faulty_.insert(std::string(path)).second) return;  // reported already
  const std::string where = path.empty() ? "The case document" : std::string(path);
  ff::print_list({where + " holds " + held(value) + " where " + std::string(expected) +
                  " is expected"});
}

JsonDocument::Walk JsonDocument::walk(std::string_view path, const Json*& node,
                                      std::string& where) const {
  node = nullptr;
  where.clear();
  if (recorder != nullptr) {
    std::string key = JsonKeyRecorder::path_template(path);
    if (!key.empty()) {
      recorder->first_paths_.emplace(key, std::string(trim_right(path)));
      recorder->paths_.insert(std::move(key));
    }
  }
  // A pending error hides the document until it is reported.
  if (failed()) return Walk::absent;
  const auto steps = parse_path(path);
  if (!steps) return Walk::absent;
  const Json* at = &root_;
  // `where`: the path walked so far, as fault lines name it.
  for (const PathStep& step : *steps) {
    if (step.index > 0) {
      if (!at->is_array()) {
        fault(where, *at, "a list");
        return Walk::faulty;
      }
      if (static_cast<std::size_t>(step.index) > at->size()) return Walk::absent;
      at = &(*at)[static_cast<std::size_t>(step.index) - 1];
      where += joined({"(", std::to_string(step.index), ")"});
    } else {
      if (!at->is_object()) {
        fault(where, *at, "an object");
        return Walk::faulty;
      }
      const auto it = at->find(step.name);
      if (it == at->end()) return Walk::absent;
      at = &it.value();
      where += (where.empty() ? "" : ".") + step.name;
    }
  }
  node = at;
  return Walk::found;
}

const nlohmann::ordered_json* JsonDocument::find(std::string_view path) const {
  const Json* node = nullptr;
  std::string where;
  walk(path, node, where);
  return node;
}

bool JsonDocument::exists(std::string_view path) const {
  return find(path) != nullptr;
}

bool JsonDocument::absent(std::string_view path) const {
  const Json* node = nullptr;
  std::string where;
  return walk(path, node, where) == Walk::absent;
}

bool JsonDocument::has_object(std::string_view path) const {
  const Json* v = nullptr;
  std::string where;
  if (walk(path, v, where) != Walk::found) return false;
  if (v->is_object()) return true;
  fault(where, *v, "an object");
  return false;
}

bool JsonDocument::has_list(std::string_view path) const {
  const Json* v = nullptr;
  std::string where;
  if (walk(path, v, where) != Walk::found) return false;
  if (v->is_array()) return true;
  fault(where, *v, "a list");
  return false;
}

int JsonDocument::count(std::string_view path) const {
  const Json* v = find(path);
  if (v == nullptr || !v->is_structured()) return 0;
  return static_cast<int>(v->size());
}

int JsonDocument::list_count(std::string_view path) const {
  const Json* v = nullptr;
  std::string where;
  if (walk(path, v, where) != Walk::found) return 0;
  if (v->is_array()) return static_cast<int>(v->size());
  fault(where, *v, "a list");
  return 0;
}

std::vector<std::string> JsonDocument::member_names(std::string_view path) const {
  std::vector<std::string> names;
  const Json* v = nullptr;
  std::string where;
  if (walk(path, v, where) != Walk::found) return names;
  if (!v->is_object()) {
    fault(where, *v, "an object");
    return names;
  }
  for (auto it = v->begin(); it != v->end(); ++it) names.push_back(it.key());
  return names;
}

template <typename T, typename Convert>
bool JsonDocument::lookup(std::string_view path, T& value, std::string_view expected,
                          Convert convert) {
  const Json* v = nullptr;
  std::string where;
  if (walk(path, v, where) != Walk::found) return false;
  auto x = convert(*v);
  if (!x) {
    fault(where, *v, expected);
    return false;
  }
  value = std::move(*x);
  return true;
}

template <typename T, typename Convert>
bool JsonDocument::lookup_list(std::string_view path, std::vector<T>& values,
                               std::string_view expected, std::string_view element_expected,
                               Convert convert) {
  const Json* v = nullptr;
  std::string where;
  if (walk(path, v, where) != Walk::found) return false;
  if (!v->is_array()) {
    fault(where, *v, expected);
    return false;
  }
  std::vector<T> out;
  out.reserve(v->size());
  for (std::size_t m = 0; m < v->size(); ++m) {
    auto x = convert((*v)[m]);
    if (!x) {
      // The list is faulty as a whole; its first faulty element is named.
      fault(where + "(" + std::to_string(m + 1) + ")", (*v)[m], element_expected);
      return false;
    }
    out.push_back(std::move(*x));
  }
  values = std::move(out);
  return true;
}

bool JsonDocument::get(std::string_view path, double& value) {
  value = 0.0;
  return lookup(path, value, a_number, as_real);
}

bool JsonDocument::get(std::string_view path, int& value) {
  value = 0;
  return lookup(path, value, an_integer, as_int);
}

bool JsonDocument::get(std::string_view path, bool& value) {
  value = false;
  return lookup(path, value, a_logical, as_bool);
}

bool JsonDocument::get(std::string_view path, std::string& value) {
  value.clear();
  return lookup(path, value, a_text, as_text);
}

bool JsonDocument::get(std::string_view path, Array<double, 1>& values) {
  std::vector<double> list;
  if (!lookup_list(path, list, "a list of numbers", a_number, as_real)) return false;
  to_array(list, values);
  return true;
}

bool JsonDocument::get(std::string_view path, Array<int, 1>& values) {
  std::vector<int> list;
  if (!lookup_list(path, list, "a list of integers", an_integer, as_int)) return false;
  to_array(list, values);
  return true;
}

bool JsonDocument::get(std::string_view path, std::vector<std::string>& values) {
  return lookup_list(path, values, "a list of texts", a_text, as_text);
}

}  // namespace fimres
