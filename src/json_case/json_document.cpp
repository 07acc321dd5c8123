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
#include <unordered_set>
#include <utility>

#include "common/fortran_format.hpp"
#include "common/text.hpp"

namespace fimres {

namespace {

using Json = nlohmann::ordered_json;

// ---- Loading -----------------------------------------------------------------

// Blanks out every "!" comment (outside strings, to the end of the line) in
// place. The comment's characters become blanks rather than being removed, so
// the parser's line and column of a fault are those of the original file.
// Returns the offset of the first "{" or "[" that opens a level deeper than
// JsonDocument::max_nesting (the parser refuses that level; the offset names
// its place), or npos.
std::size_t strip_comments(std::string& text) {
  bool in_string = false;
  bool escaped = false;
  bool in_comment = false;
  int depth = 0;
  std::size_t too_deep = std::string::npos;
  for (std::size_t at = 0; at < text.size(); ++at) {
    char& c = text[at];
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
    } else if (c == '{' || c == '[') {
      if (++depth > JsonDocument::max_nesting && too_deep == std::string::npos) too_deep = at;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return too_deep;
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
//
// A container is built apart and moved into its parent when it closes, and an
// object's members are gathered in a list and moved into the object at once:
// no value is copied while the tree grows (an ordered object would otherwise
// copy every member, whole, each time its storage grows). The memory taken is
// therefore in proportion to the text. A container opening a level deeper
// than JsonDocument::max_nesting stops the parse: nothing deeper is built.
class TreeBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  TreeBuilder(Json& root, std::string_view text, std::size_t too_deep,
              std::vector<std::string>& duplicates)
      : root_(root), text_(text), too_deep_(too_deep), duplicates_(duplicates) {
    open_.reserve(JsonDocument::max_nesting);
  }

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool v) { return add(Json(v)); }
  bool number_integer(number_integer_t v) { return add(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return add(Json(v)); }
  bool number_float(number_float_t v, const string_t& /*text*/) { return add(Json(v)); }
  bool string(string_t& v) { return add(Json(std::move(v))); }
  bool binary(binary_t& /*v*/) { return true; }  // not produced by the text parser

  bool start_object(std::size_t /*elements*/) { return open(Json::object()); }
  bool start_array(std::size_t /*elements*/) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& k) {
    k.erase(trim_right(k).size());
    key_ = std::move(k);
    drop_next_ = false;
    Open& object = open_.back();
    if (object.dropped) return true;  // inside a dropped value
    if (!object.keys.insert(key_).second) {
      drop_next_ = true;
      duplicates_.push_back(member_path(key_) +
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
    return false;
  }

  // After a fault: the document keeps the top-level members completed before
  // it; the member holding the fault, still open, is left out, so that
  // section reads as absent.
  void keep_completed() {
    if (open_.empty()) return;
    Open& top = open_.front();
    root_ = top.value.is_object() ? completed_object(top) : std::move(top.value);
    open_.clear();
  }

  const std::string& message() const { return message_; }

 private:
  // An open container, built apart from the tree until it closes.
  struct Open {
    Json value;  // an array with the elements so far, or an empty object
    std::vector<std::pair<std::string, Json>> members;  // an object's members so far
    std::unordered_set<std::string> keys;               // their names, to find a repeat
    std::string key;                                    // its name in its parent object
    std::size_t index = 0;                              // its number in its parent array
    std::size_t elements = 0;                           // an array's elements so far
    bool dropped = false;  // it, or a container around it, repeats a key
  };

  // The object of an open entry, its members moved in.
  static Json completed_object(Open& entry) {
    Json object = std::move(entry.value);
    auto& map = object.get_ref<Json::object_t&>();
    map.reserve(entry.members.size());
    for (auto& [name, value] : entry.members) map.emplace_back(std::move(name), std::move(value));
    entry.members.clear();
    return object;
  }

  // The path of the member `key` of the innermost open object, as fault
  // lines name it: "wellcons.schedule(2).perf".
  std::string member_path(std::string_view key) const {
    std::string path;
    for (std::size_t d = 1; d < open_.size(); ++d) {
      if (open_[d - 1].value.is_array()) {
        path += "(" + std::to_string(open_[d].index) + ")";
      } else {
        if (!path.empty()) path += '.';
        path += open_[d].key;
      }
    }
    if (!path.empty()) path += '.';
    path += key;
    return path;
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

  // Places a finished value: into the open array, under the pending key of
  // the open object, or as the root.
  bool add(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Open& parent = open_.back();
    if (parent.value.is_array()) ++parent.elements;
    if (!parent.dropped) {
      if (parent.value.is_array()) {
        parent.value.push_back(std::move(value));
      } else if (!drop_next_) {
        parent.members.emplace_back(std::move(key_), std::move(value));
      }
    }
    drop_next_ = false;
    return true;
  }

  // Opens a container, unless it would lie deeper than a case may nest.
  bool open(Json container) {
    if (open_.size() >= static_cast<std::size_t>(JsonDocument::max_nesting)) {
      refuse_depth();
      return false;
    }
    Open entry;
    entry.value = std::move(container);
    if (!open_.empty()) {
      Open& parent = open_.back();
      if (parent.value.is_array()) {
        entry.index = ++parent.elements;
        entry.dropped = parent.dropped;
      } else {
        entry.key = std::move(key_);
        entry.dropped = parent.dropped || drop_next_;
      }
    }
    drop_next_ = false;
    open_.push_back(std::move(entry));
    return true;
  }

  bool close() {
    Open done = std::move(open_.back());
    open_.pop_back();
    if (done.dropped) return true;
    Json value = done.value.is_object() ? completed_object(done) : std::move(done.value);
    if (open_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Open& parent = open_.back();
    if (parent.value.is_array()) {
      parent.value.push_back(std::move(value));
    } else {
      parent.members.emplace_back(std::move(done.key), std::move(value));
    }
    return true;
  }

  // The fault of a container one level too deep: its path (each member name
  // cut to an excerpt), its level and where it opens.
  void refuse_depth() {
    std::string path;
    for (std::size_t d = 1; d <= open_.size(); ++d) {
      const bool in_array = open_[d - 1].value.is_array();
      if (in_array) {
        const std::size_t index = d < open_.size() ? open_[d].index : open_[d - 1].elements + 1;
        path += "(" + std::to_string(index) + ")";
      } else {
        if (!path.empty()) path += '.';
        path += excerpt(d < open_.size() ? std::string_view(open_[d].key) : key_);
      }
    }
    message_ = path + " lies " + std::to_string(open_.size() + 1) + " levels deep";
    if (too_deep_ != std::string::npos) message_ += " (" + place_of(too_deep_ + 1) + ")";
    message_ += ": a case file nests objects and lists at most " +
                std::to_string(JsonDocument::max_nesting) + " levels deep";
  }

  Json& root_;
  std::string_view text_;  // the text being parsed
  std::size_t too_deep_;   // offset of the first bracket opening a level too deep, or npos
  std::vector<std::string>& duplicates_;
  std::vector<Open> open_;  // open containers, outermost first
  std::string key_;         // key of the next value in the open object
  bool drop_next_ = false;  // the next value repeats a key and is dropped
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
  load(std::move(text).str());
  if (!error_.empty()) error_ = path + ": " + error_;
}

void JsonDocument::load_text(std::string_view text) {
  load(std::string(text));
}

void JsonDocument::load(std::string text) {
  root_ = Json::object();
  error_.clear();
  load_faults_.clear();
  faulty_.clear();
  const std::size_t too_deep = strip_comments(text);
  TreeBuilder builder(root_, text, too_deep, load_faults_);
  const bool ok = Json::sax_parse(text, &builder, Json::input_format_t::json, /*strict=*/true,
                                  /*ignore_comments=*/false);
  if (!ok) {
    builder.keep_completed();
    error_ = builder.message().empty() ? "the document could not be parsed" : builder.message();
  }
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
