/*
 * Splits a text into lines once, then serves list-directed reads from a single cursor, next_.
 * try_read and try_read_reals wrap their targets in a Sink, and scan does the tokenizing for both;
 * read only turns a failed result into a ReadError. values_ahead runs the same scan with a sink
 * that accepts every value and then puts the cursor back, so it measures by the same rules. Each
 * read starts on a fresh line, so calls must follow the order of the records. Nothing is rolled
 * back on failure: values already stored stay stored.
 */
#include "keyword_case/record_reader.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "common/text.hpp"

namespace fimres::keyword {

namespace {

// A carriage return is no blank: one that ends a line (CR LF) is taken off
// with its line end, and one inside a line is refused (check_line_ends).
bool is_blank_char(char c) {
  return c == ' ' || c == '\t';
}

// The slash counts here too, so an unquoted a/b yields the value a and then ends the read; a text
// holding a slash, such as a path, has to be quoted.
bool ends_bare_value(char c) {
  return is_blank_char(c) || c == ',' || c == '/';
}

// Integers: an optional sign and digits, nothing else.
std::optional<int> parse_integer(std::string_view token) {
  std::string_view digits = token;
  // from_chars accepts a leading minus but not a plus, so the plus is taken off first.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Both tests matter: ec catches a number too large for int, and the end check catches leftovers,
  // as in "2.7", where parsing stops at the point.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Reals: an optional sign, digits with an optional decimal point, and an
// optional exponent written with E, D or Q, or with its sign alone
// ("1.0+5"); "Inf", "Infinity" and "NaN" as well, which the range checks of
// the readers then refuse by name.
std::optional<double> parse_real(std::string_view token) {
  // Collects a spelling that strtod understands while checking the token: "1.5D3" becomes "1.5e3"
  // and "1.0+5" becomes "1.0e+5".
  std::string text;
  std::size_t p = 0;
  if (p < token.size() && (token[p] == '+' || token[p] == '-')) text += token[p++];
  std::string lower;
  for (std::size_t q = p; q < token.size(); ++q) {
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(token[q])));
  }
  if (lower == "inf" || lower == "infinity") {
    // At this point text holds the sign at most, so comparing it with "-" is enough.
    return text == "-" ? -std::numeric_limits<double>::infinity()
                       : std::numeric_limits<double>::infinity();
  }
  if (lower == "nan") return std::numeric_limits<double>::quiet_NaN();

  // One digit on either side of the point is enough: ".5" and "5." pass, "." alone does not.
  bool digits = false;
  while (p < token.size() && std::isdigit(static_cast<unsigned char>(token[p]))) {
    text += token[p++];
    digits = true;
  }
  if (p < token.size() && token[p] == '.') {
    text += token[p++];
    while (p < token.size() && std::isdigit(static_cast<unsigned char>(token[p]))) {
      text += token[p++];
      digits = true;
    }
  }
  if (!digits) return std::nullopt;
  if (p < token.size()) {
    const char c = token[p];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
      // Only a letter is stepped over; a bare sign stays in place to be copied below as the sign
      // of the exponent.
      ++p;
    } else if (c != '+' && c != '-') {
      return std::nullopt;
    }
    text += 'e';
    if (p < token.size() && (token[p] == '+' || token[p] == '-')) text += token[p++];
    bool exponent_digits = false;
    while (p < token.size() && std::isdigit(static_cast<unsigned char>(token[p]))) {
      text += token[p++];
      exponent_digits = true;
    }
    if (!exponent_digits) return std::nullopt;
  }
  if (p != token.size()) return std::nullopt;
  // The syntax is already checked, so no end pointer is needed. A magnitude too large for double
  // comes back as an infinity, not as nullopt.
  return std::strtod(text.c_str(), nullptr);
}

// A text of the file quoted in a message.
std::string in_quotes(std::string_view text) {
  return joined({"\"", excerpt(text), "\""});
}

}  // namespace

// The item keeps a bare pointer to its target, here and in the two factories below, so the target
// must outlive every read that uses the item.
Item Item::text(std::string& target, std::size_t width, std::string what) {
  Item item(Kind::text, std::move(what));
  item.text_ = &target;
  item.width_ = width;
  return item;
}

Item Item::integer(int& target, std::string what) {
  Item item(Kind::integer, std::move(what));
  item.integer_ = &target;
  return item;
}

Item Item::real(double& target, std::string what) {
  Item item(Kind::real, std::move(what));
  item.real_ = &target;
  return item;
}

std::string Item::expected() const {
  switch (kind_) {
    case Kind::text:
      return "a text value for " + what_;
    case Kind::integer:
      return "an integer value for " + what_;
    case Kind::real:
      return "a real value for " + what_;
  }
  return what_;
}

RecordReader::RecordReader(std::string file_name, std::string_view text)
    : file_name_(std::move(file_name)) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string line(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    // Takes off one CR only; a second one stays in the line and is refused when a read reaches it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(std::move(line));
    // A final line without LF still counts, while a closing LF adds no empty line: "a\nb" and
    // "a\nb\n" both give two lines.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

std::optional<RecordReader> RecordReader::open(const std::filesystem::path& path,
                                               std::string file_name) {
  // Binary mode keeps the bytes as they are, so that CR handling is the same on platforms that
  // translate line ends.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // Only a real read error counts as failure; an empty file gives a reader with no lines.
  if (in.bad()) return std::nullopt;
  return RecordReader(std::move(file_name), text.str());
}

std::string RecordReader::line_text(int number) const {
  if (number < 1 || number > line_count()) return {};
  return std::string(trim_right(lines_[static_cast<std::size_t>(number - 1)]));
}

std::string RecordReader::line_excerpt(int number) const {
  return excerpt(line_text(number));
}

std::string RecordReader::where(int number) const {
  return file_name_ + ", line " + std::to_string(number);
}

// Expects a number within 1 to line_count(). Runs as each line is reached, not on loading, so a
// damaged line beyond the last read does no harm.
void RecordReader::check_line_ends(int number) const {
  const std::string& line = lines_[static_cast<std::size_t>(number - 1)];
  const std::size_t cr = line.find('\r');
  if (cr == std::string::npos) return;
  throw ReadError(where(number) + ": " + in_quotes(line_text(number)) +
                  ": a carriage return (CR, \\x0D) in column " + std::to_string(cr + 1) +
                  " that does not end the line; a line ends with LF or CR LF, and values are "
                  "separated by blanks or commas, never by a CR");
}

bool RecordReader::next_line(std::string& line, int& number) {
  if (next_ >= lines_.size()) return false;
  line = lines_[next_];
  // The increment turns the 0-based index into the 1-based line number. It comes before the check,
  // so a line that throws is already consumed.
  number = static_cast<int>(++next_);
  check_line_ends(number);
  return true;
}

ReadResult RecordReader::scan(const Sink& sink, std::size_t& reached) {
  ReadResult result;
  reached = 0;

  // An alias, so that every return, failures included, leaves the count in the caller's variable.
  std::size_t& item = reached;
  std::string_view line;
  std::size_t col = 0;
  int line_number = 0;
  // A comma closes the value (or line end) before it; only a comma after a
  // comma, or at the very start of the read, is a null value.
  bool comma_closes = false;

  const auto fetch = [&]() {
    if (next_ >= lines_.size()) return false;
    line = lines_[next_];
    line_number = static_cast<int>(++next_);
    // This throws through try_read and try_read_reals as well, which otherwise report failures in
    // their result.
    check_line_ends(line_number);
    col = 0;
    if (result.first_line == 0) result.first_line = line_number;
    result.last_line = line_number;
    return true;
  };
  const auto fail_value = [&](std::size_t target, std::string_view token) {
    result.status = ReadStatus::bad_value;
    result.message = where(line_number) + ": " + in_quotes(line_text(line_number)) + ": " +
                     printable(sink.expected(target)) + " expected, " + in_quotes(token) + " found";
    return result;
  };
  const auto fail_end = [&]() {
    result.status = ReadStatus::end_of_file;
    result.message = file_name_ + " ends after line " + std::to_string(line_count()) + " where " +
                     sink.expected(item) + " is expected";
    return result;
  };

  // A read of no items still consumes one line, and reaching the end of the file here is no
  // failure.
  if (sink.count == 0) {
    fetch();
    return result;
  }
  if (!fetch()) return fail_end();

  while (item < sink.count) {
    while (col < line.size() && is_blank_char(line[col])) ++col;
    if (col >= line.size()) {
      // Fetching happens only while an item is still open, so blank lines are passed over but a
      // filled read never touches the next line.
      if (!fetch()) return fail_end();
      comma_closes = true;
      continue;
    }
    const char c = line[col];
    if (c == '/') return result;
    // On "1,,3", storing 1 sets comma_closes, the first comma clears it, and the second moves item
    // from 1 to 2. So 3 goes to item 2 and item 1 keeps its old value.
    if (c == ',') {
      ++col;
      if (!comma_closes) ++item;  // a null value leaves its item as it was
      comma_closes = false;
      continue;
    }

    // A value, with an optional repeat count "r*".
    const std::size_t token_begin = col;
    std::size_t start = col;
    std::size_t repeat = 1;
    {
      std::size_t p = col;
      while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) ++p;
      // Digits are a repeat count only when a star follows directly; otherwise col has not moved
      // and they are read as the value.
      if (p > col && p < line.size() && line[p] == '*') {
        const auto count = parse_integer(line.substr(col, p - col));
        if (!count || *count < 1) return fail_value(item, line.substr(col, p + 1 - col));
        repeat = static_cast<std::size_t>(*count);
        col = p + 1;
        start = col;
      }
    }
    // The skip may carry item past sink.count, which simply ends the loop.
    if (col >= line.size() || ends_bare_value(line[col])) {
      // "r*" alone: r null values.
      item += repeat;
      comma_closes = true;
      continue;
    }

    std::string value;
    bool quoted_value = false;
    if (line[col] == '\'' || line[col] == '"') {
      const char quote = line[col++];
      bool closed = false;
      while (col < line.size()) {
        if (line[col] == quote) {
          // A doubled quote adds one and stays inside the text: 'it''s' gives it's.
          if (col + 1 < line.size() && line[col + 1] == quote) {
            value += quote;
            col += 2;
            continue;
          }
          ++col;
          closed = true;
          break;
        }
        value += line[col++];
      }
      if (!closed) {
        result.status = ReadStatus::bad_value;
        result.message = where(line_number) + ": " + in_quotes(line_text(line_number)) +
                         ": the quoted text that begins in column " + std::to_string(start + 1) +
                         " is not closed on its line";
        return result;
      }
      // Lets the sinks refuse a quoted number: '5' fits a text item but no integer or real.
      quoted_value = true;
      // Anything glued to the closing quote belongs to no value.
      while (col < line.size() && !ends_bare_value(line[col])) ++col;
    } else {
      const std::size_t begin = col;
      while (col < line.size() && !ends_bare_value(line[col])) ++col;
      value = std::string(line.substr(begin, col - begin));
    }
    // Starts at the repeat count, so a message shows "3*abc" as written.
    const std::string_view token = line.substr(token_begin, col - token_begin);

    // Surplus copies are dropped: "5*0" with three items open fills those three.
    for (std::size_t r = 0; r < repeat && item < sink.count; ++r, ++item) {
      if (!sink.store(item, value, quoted_value, line_number)) return fail_value(item, token);
    }
    comma_closes = true;
  }
  // Reached only when every item is done. The rest starts directly behind the last value: two
  // items read from "1 2 note" leave " note".
  if (col < line.size()) result.rest = std::string(line.substr(col));
  return result;
}

ReadResult RecordReader::try_read(const std::vector<Item>& items) {
  std::vector<int> lines(items.size(), 0);
  Sink sink;
  sink.count = items.size();
  sink.expected = [&](std::size_t k) { return items[k].expected(); };
  sink.store = [&](std::size_t k, std::string_view value, bool quoted, int line) {
    const Item& target = items[k];
    switch (target.kind()) {
      case Item::Kind::text:
        *target.text_ = fixed_text(value, target.width_);
        break;
      case Item::Kind::integer: {
        const auto v = quoted ? std::nullopt : parse_integer(value);
        // Returning before the assignment leaves the target with its previous value.
        if (!v) return false;
        *target.integer_ = *v;
        break;
      }
      case Item::Kind::real: {
        const auto v = quoted ? std::nullopt : parse_real(value);
        if (!v) return false;
        *target.real_ = *v;
        break;
      }
    }
    lines[k] = line;
    return true;
  };
  std::size_t reached = 0;
  ReadResult result = scan(sink, reached);
  result.lines = std::move(lines);
  return result;
}

ReadResult RecordReader::try_read_reals(std::size_t count, const ValueName& what,
                                        const StoreValue& store) {
  Sink sink;
  sink.count = count;
  sink.expected = [&](std::size_t k) { return "a real value for " + what(k); };
  sink.store = [&](std::size_t k, std::string_view value, bool quoted, int line) {
    const auto v = quoted ? std::nullopt : parse_real(value);
    if (!v) return false;
    store(k, *v, line);
    return true;
  };
  std::size_t reached = 0;
  return scan(sink, reached);
}

std::size_t RecordReader::values_ahead(std::size_t count) {
  const std::size_t at = next_;
  Sink sink;
  sink.count = count;
  sink.expected = [](std::size_t) { return std::string("a value"); };
  sink.store = [](std::size_t, std::string_view, bool, int) { return true; };
  std::size_t reached = 0;
  const ReadResult result = scan(sink, reached);
  next_ = at;
  if (result.ok()) return count;  // filled, or ended by "/"
  // The scan failed, so the values passed before that point are the answer: with 10 wanted and
  // only "3*1 2" left in the file, it is 4.
  return std::min(reached, count);
}

ReadResult RecordReader::read(const std::vector<Item>& items) {
  ReadResult result = try_read(items);
  if (!result.ok()) throw ReadError(result.message);
  return result;
}

}  // namespace fimres::keyword
