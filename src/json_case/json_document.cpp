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
// with its whole value, so lookups find the first occurrence.
class TreeBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  TreeBuilder(Json& root, std::string_view text) : root_(root), text_(text) {}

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
    Json* object = open_.empty() ? nullptr : open_.back();
    if (object == nullptr) return true;  // inside a dropped value
    key_ = std::string(trim_right(k));
    drop_next_ = object->contains(key_);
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
      if (container) open_.push_back(&root_);
      return true;
    }
    Json* parent = open_.empty() ? nullptr : open_.back();
    Json* placed = nullptr;
    if (parent != nullptr) {
      if (parent->is_array()) {
        parent->push_back(std::move(value));
        placed = &parent->back();
      } else if (!drop_next_) {
        placed = &parent->emplace(key_, std::move(value)).first.value();
      }
    }
    drop_next_ = false;
    if (container) open_.push_back(placed);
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
    if (open_.size() < 2 || open_[1] == nullptr || !root_.is_object()) return;
    for (auto it = root_.begin(); it != root_.end(); ++it) {
      if (&it.value() == open_[1]) {
        root_.erase(it);
        break;
      }
    }
    open_.resize(1);
  }

  Json& root_;
  std::string_view text_;    // the text being parsed
  std::vector<Json*> open_;  // open containers, innermost last; nullptr = being dropped
  std::string key_;          // key of the next value in the open object
  bool drop_next_ = false;   // the next value repeats a key and is dropped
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

std::optional<double> as_real(const Json& v) {
  switch (v.type()) {
    case Json::value_t::number_integer:
      return static_cast<double>(v.get<Json::number_integer_t>());
    case Json::value_t::number_unsigned:
      return static_cast<double>(v.get<Json::number_unsigned_t>());
    case Json::value_t::number_float:
      return v.get<double>();
    case Json::value_t::boolean:
      return v.get<bool>() ? 1.0 : 0.0;
    case Json::value_t::string:
      return number_in_text(v.get_ref<const std::string&>());
    default:
      return std::nullopt;
  }
}

std::optional<int> as_int(const Json& v) {
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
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
    case Json::value_t::boolean:
      return v.get<bool>() ? 1 : 0;
    case Json::value_t::number_float:
    case Json::value_t::string: {
      // A real, or a number in a text, is cut toward zero.
      const auto r = as_real(v);
      if (!r) break;
      const double t = std::trunc(*r);
      if (t < lo || t > hi) break;
      return static_cast<int>(t);
    }
    default:
      break;
  }
  return std::nullopt;
}

std::optional<bool> as_bool(const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean:
      return v.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return *as_real(v) != 0.0;
    default:
      return std::nullopt;
  }
}

std::optional<std::string> as_text(const Json& v) {
  switch (v.type()) {
    case Json::value_t::string:
      return v.get<std::string>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
    case Json::value_t::boolean:
    case Json::value_t::null:
      return v.dump();  // the library's text: shortest round-trip real, "true", "null"
    default:
      return std::nullopt;
  }
}

const char* kind_name(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      return "a text";
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a logical";
    default:
      return "a number";
  }
}

// Converts every element of an array with `convert`; nothing when the value
// is not an array or an element does not convert.
template <typename T, typename Convert>
std::optional<std::vector<T>> as_list(const Json& v, Convert convert) {
  if (!v.is_array()) return std::nullopt;
  std::vector<T> out;
  out.reserve(v.size());
  for (const Json& e : v) {
    auto x = convert(e);
    if (!x) return std::nullopt;
    out.push_back(std::move(*x));
  }
  return out;
}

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
  const std::string clean = strip_comments(text);
  TreeBuilder builder(root_, clean);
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
std::set<std::string>* recorded_paths = nullptr;
}  // namespace

JsonKeyRecorder::JsonKeyRecorder() {
  if (recorded_paths != nullptr) throw std::logic_error("a JsonKeyRecorder is already active");
  recorded_paths = &paths_;
}

JsonKeyRecorder::~JsonKeyRecorder() {
  recorded_paths = nullptr;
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

const nlohmann::ordered_json* JsonDocument::find(std::string_view path) const {
  if (recorded_paths != nullptr) {
    std::string key = JsonKeyRecorder::path_template(path);
    if (!key.empty()) recorded_paths->insert(std::move(key));
  }
  // A pending error hides the document until it is reported.
  if (failed()) return nullptr;
  const auto steps = parse_path(path);
  if (!steps) return nullptr;
  const Json* node = &root_;
  for (const PathStep& step : *steps) {
    if (step.index > 0) {
      if (!node->is_array() || static_cast<std::size_t>(step.index) > node->size()) return nullptr;
      node = &(*node)[static_cast<std::size_t>(step.index) - 1];
    } else {
      if (!node->is_object()) return nullptr;
      const auto it = node->find(step.name);
      if (it == node->end()) return nullptr;
      node = &it.value();
    }
  }
  return node;
}

bool JsonDocument::exists(std::string_view path) const {
  return find(path) != nullptr;
}

int JsonDocument::count(std::string_view path) const {
  const Json* v = find(path);
  if (v == nullptr || !v->is_structured()) return 0;
  return static_cast<int>(v->size());
}

std::vector<std::string> JsonDocument::member_names(std::string_view path) const {
  std::vector<std::string> names;
  const Json* v = find(path);
  if (v == nullptr || !v->is_object()) return names;
  for (auto it = v->begin(); it != v->end(); ++it) names.push_back(it.key());
  return names;
}

bool JsonDocument::get(std::string_view path, double& value) {
  value = 0.0;
  const Json* v = find(path);
  if (v == nullptr) return false;
  const auto x = as_real(*v);
  if (!x) return false;
  value = *x;
  return true;
}

bool JsonDocument::get(std::string_view path, int& value) {
  value = 0;
  const Json* v = find(path);
  if (v == nullptr) return false;
  const auto x = as_int(*v);
  if (!x) return false;
  value = *x;
  return true;
}

bool JsonDocument::get(std::string_view path, bool& value) {
  value = false;
  const Json* v = find(path);
  if (v == nullptr) return false;
  const auto x = as_bool(*v);
  if (!x) return false;
  value = *x;
  return true;
}

bool JsonDocument::get(std::string_view path, std::string& value) {
  value.clear();
  const Json* v = find(path);
  if (v == nullptr) return false;
  auto x = as_text(*v);
  if (!x) return false;
  value = std::move(*x);
  return true;
}

bool JsonDocument::get(std::string_view path, Array<double, 1>& values) {
  const Json* v = find(path);
  if (v == nullptr) return false;
  const auto list = as_list<double>(*v, as_real);
  if (!list) return false;
  to_array(*list, values);
  return true;
}

bool JsonDocument::get(std::string_view path, Array<int, 1>& values) {
  const Json* v = find(path);
  if (v == nullptr) return false;
  const auto list = as_list<int>(*v, as_int);
  if (!list) return false;
  to_array(*list, values);
  return true;
}

bool JsonDocument::get(std::string_view path, std::vector<std::string>& values) {
  const Json* v = find(path);
  if (v == nullptr) return false;
  auto list = as_list<std::string>(*v, as_text);
  if (!list) return false;
  values = std::move(*list);
  return true;
}

void JsonDocument::wrong_kind(std::string_view path, const char* wanted) {
  const Json* v = find(path);
  error_ = "the value at \"" + std::string(trim_right(path)) + "\" cannot be read as " + wanted;
  if (v != nullptr && v->is_array()) {
    error_ += " (an element is not a number)";
  } else if (v != nullptr) {
    error_ += std::string(" (it is ") + kind_name(*v) + ")";
  }
}

void JsonDocument::read(std::string_view path, double& value) {
  if (!get(path, value) && exists(path)) wrong_kind(path, "a real");
}

void JsonDocument::read(std::string_view path, int& value) {
  if (!get(path, value) && exists(path)) wrong_kind(path, "an integer");
}

void JsonDocument::read(std::string_view path, std::string& value) {
  if (!get(path, value) && exists(path)) wrong_kind(path, "a text");
}

void JsonDocument::read(std::string_view path, Array<double, 1>& values) {
  if (!get(path, values) && exists(path)) wrong_kind(path, "an array of reals");
}

}  // namespace fimres
