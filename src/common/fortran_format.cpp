// Fortran edit descriptors and list-directed output, laid out byte for byte
// as gfortran writes them.
//
// Digits always come from correctly rounded conversions (std::to_chars in
// scientific form, the C library's "%#.*f"): they round the exact binary
// value to nearest, ties to even, which is what gfortran's default rounding
// does too (F5.0 of 2.5 is "   2.", F5.1 of 0.15 is "  0.1" because 0.15 is
// stored as 0.1499...).
#include "common/fortran_format.hpp"

#include "common/fortran_fields.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace fimres::ff {

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::invalid_argument("fortran format: " + what);
}

std::string stars(int w) {
  return std::string(static_cast<std::size_t>(w), '*');
}

std::string blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// Right-justifies `s` in `w` columns; a text longer than `w` becomes asterisks.
std::string fit(const std::string& s, int w) {
  if (s.size() > static_cast<std::size_t>(w)) return stars(w);
  return blanks(w - static_cast<int>(s.size())) + s;
}

// snprintf of a finite, non-negative value with the '#' flag, so the result
// always has a radix character; that one is made '.' whatever the locale.
// Not inlined, so that the one diagnostic switched off below stays here.
[[gnu::noinline]] std::string c_format(const char* fmt, int prec, double v) {
  const int n = std::snprintf(nullptr, 0, fmt, prec, v);
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  // The room is the length just measured; GCC 12 (test build) cannot see
  // that and warns of truncation into a region of size 1.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
  std::snprintf(out.data(), out.size(), fmt, prec, v);
#pragma GCC diagnostic pop
  out.resize(static_cast<std::size_t>(n));
  const auto point = out.find_first_not_of("0123456789");
  if (point != std::string::npos) out[point] = '.';
  return out;
}

// |v| rounded to `ndigits` significant digits: the digits and the decimal
// exponent of the first one (|v| ~ d.ddd * 10^exp10). For v == 0 the digits
// are zeros and the exponent is 0.
struct Digits {
  std::string digits;
  int exp10 = 0;
};

// The scientific form of a finite v >= 0 with `decimals` digits after the
// point, "d.ddde+xx" ("de+xx" without decimals), correctly rounded, into
// `text`; returns its length, 0 when it does not fit.
int scientific(double v, int decimals, char* text, std::size_t room) {
  const auto [end, error] = std::to_chars(text, text + room, v, std::chars_format::scientific, decimals);
  return error == std::errc() ? static_cast<int>(end - text) : 0;
}

Digits significant(double v, int ndigits) {
  std::string s(static_cast<std::size_t>(ndigits) + 16, '\0');
  s.resize(static_cast<std::size_t>(scientific(std::fabs(v), ndigits - 1, s.data(), s.size())));
  const auto epos = s.find('e');
  Digits r;
  for (std::size_t i = 0; i < epos; ++i)
    if (s[i] != '.') r.digits += s[i];
  r.exp10 = std::atoi(s.c_str() + epos + 1);
  if (v == 0) r.exp10 = 0;
  return r;
}

// NaN and infinities in a real field of width w (0 = minimal width): "NaN",
// and "Inf" or "Infinity" by the room there is, signed only when negative.
std::string inf_nan(double v, int w) {
  const bool neg = std::signbit(v);
  if (std::isnan(v)) return w == 0 ? "NaN" : (w < 3 ? stars(w) : fit("NaN", w));
  if (w == 0) return neg ? "-Inf" : "Inf";
  if (w < 3 || (neg && w == 3)) return stars(w);
  if (neg) return fit(w >= 9 ? "-Infinity" : "-Inf", w);
  return fit(w >= 8 ? "Infinity" : "Inf", w);
}

// Exponent part of an E/ES field for the decimal exponent x. Without an
// exponent width (e < 0) it is E+dd, or +ddd (no letter) when three digits
// are needed; with one it is always E, a sign and e digits. Returns false when
// the exponent does not fit.
bool exponent_part(int x, int e, std::string& out) {
  const char sign = x < 0 ? '-' : '+';
  const std::string digits = std::to_string(std::abs(x));
  if (e < 0) {
    if (digits.size() <= 2) {
      out = std::string("E") + sign + (digits.size() < 2 ? "0" : "") + digits;
      return true;
    }
    if (digits.size() == 3) {
      out = sign + digits;
      return true;
    }
    return false;
  }
  if (digits.size() > static_cast<std::size_t>(e)) return false;
  out = std::string("E") + sign + std::string(static_cast<std::size_t>(e) - digits.size(), '0') +
        digits;
  return true;
}

// Places a signed numeric field: `body` is the text after the sign; when
// `optional_zero` is set a "0" may go in front of it, and does whenever the
// width leaves room for it. w == 0 asks for the minimal width.
std::string place_number(bool neg, const std::string& body, bool optional_zero, int w) {
  std::string s = neg ? "-" : "";
  if (w == 0) return s + body;
  const std::size_t len = s.size() + body.size();
  if (len > static_cast<std::size_t>(w)) return stars(w);
  if (optional_zero && len < static_cast<std::size_t>(w)) s += '0';
  return fit(s + body, w);
}

void check_real_field(const char* name, int w, int d, int e, int min_d) {
  if (w < 1 || d < min_d || e == 0 || e < -1)
    fail(std::string("bad ") + name + " field w=" + std::to_string(w) + " d=" + std::to_string(d) +
         " e=" + std::to_string(e));
}

// ---------------------------------------------------------------------------
// Values

std::string_view text_of(const Item& item, bool& ok) {
  ok = true;
  if (const auto* s = std::get_if<std::string>(&item)) return *s;
  if (const auto* s = std::get_if<std::string_view>(&item)) return *s;
  if (const auto* s = std::get_if<const char*>(&item)) return *s ? std::string_view(*s) : "";
  ok = false;
  return {};
}

bool is_text(const Item& item) {
  bool ok = false;
  text_of(item, ok);
  return ok;
}

const char* kind_name(const Item& item) {
  if (std::holds_alternative<int>(item)) return "integer";
  if (std::holds_alternative<long long>(item)) return "integer(8)";
  if (std::holds_alternative<float>(item)) return "real";
  if (std::holds_alternative<double>(item)) return "real(8)";
  if (std::holds_alternative<bool>(item)) return "logical";
  return "character";
}

// ---------------------------------------------------------------------------
// Format parsing

enum class Op { I, F, E, ES, A, L, X, Literal, Slash, Colon, Group };

struct Node {
  Op op = Op::Group;
  int repeat = 1;
  int w = -1, d = -1, e = -1, m = -1;  // widths; X keeps its count in w
  std::string text;                    // literal text
  std::vector<Node> children;          // group contents
};

bool is_data(Op op) {
  return op == Op::I || op == Op::F || op == Op::E || op == Op::ES || op == Op::A || op == Op::L;
}

bool has_data(const std::vector<Node>& nodes) {
  for (const auto& n : nodes)
    if (is_data(n.op) || (n.op == Op::Group && has_data(n.children))) return true;
  return false;
}

// Recursive-descent parser. Blanks are insignificant outside quoted literals,
// letters are case-insensitive, and commas may be left out between items
// (gfortran accepts "2XA" and "I3/").
class Parser {
 public:
  explicit Parser(std::string_view fmt) : s_(fmt) {}

  std::vector<Node> parse() {
    if (peek() != '(') error("must start with '('");
    ++pos_;
    auto nodes = list();
    if (peek() != '\0') error("text after the closing ')'");
    return nodes;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;

  [[noreturn]] void error(const std::string& what) const {
    fail(what + " in \"" + std::string(s_) + "\" at column " + std::to_string(pos_ + 1));
  }

  // Next significant character (blanks skipped), '\0' at the end.
  char peek() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    return pos_ < s_.size() ? s_[pos_] : '\0';
  }

  char peek_upper() {
    const char c = peek();
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }

  bool digit_next() {
    const char c = peek();
    return c >= '0' && c <= '9';
  }

  // Unsigned integer with blanks allowed between its digits, or -1 if none.
  int number() {
    if (!digit_next()) return -1;
    long value = 0;
    while (digit_next()) {
      value = value * 10 + (s_[pos_++] - '0');
      if (value > 1000000) error("number too large");
    }
    return static_cast<int>(value);
  }

  int required_number(const char* what) {
    const int v = number();
    if (v < 0) error(std::string("expected ") + what);
    return v;
  }

  // Items up to and including the matching ')'.
  std::vector<Node> list() {
    std::vector<Node> nodes;
    while (true) {
      const char c = peek();
      if (c == ')') {
        ++pos_;
        return nodes;
      }
      if (c == '\0') error("missing ')'");
      nodes.push_back(item());
      if (peek() == ',') {
        ++pos_;
        if (peek() == ')') error("',' before ')'");
      }
    }
  }

  Node item() {
    Node n;
    const int count = number();
    const char c = peek_upper();
    if (count == 0 && c != 'X') error("zero repeat count");
    if (c == '(') {
      ++pos_;
      n.op = Op::Group;
      n.repeat = count < 0 ? 1 : count;
      n.children = list();
      return n;
    }
    if (c == '\'' || c == '"') {
      if (count >= 0) error("repeat count before a literal");
      n.op = Op::Literal;
      n.text = literal(c);
      return n;
    }
    ++pos_;
    switch (c) {
      case '/':
        n.op = Op::Slash;
        n.repeat = count < 0 ? 1 : count;
        return n;
      case ':':
        if (count >= 0) error("repeat count before ':'");
        n.op = Op::Colon;
        return n;
      case 'X':
        n.op = Op::X;
        n.w = count < 0 ? 1 : count;
        return n;
      default:
        break;
    }
    n.repeat = count < 0 ? 1 : count;
    switch (c) {
      case 'I':
        n.op = Op::I;
        n.w = required_number("I width");
        if (peek() == '.') {
          ++pos_;
          n.m = required_number("I minimum digits");
        }
        break;
      case 'F':
        n.op = Op::F;
        n.w = required_number("F width");
        if (peek() != '.') error("F needs .d");
        ++pos_;
        n.d = required_number("F decimals");
        break;
      case 'E':
        n.op = Op::E;
        if (peek_upper() == 'S') {
          ++pos_;
          n.op = Op::ES;
        }
        n.w = required_number("E width");
        if (peek() != '.') error("E/ES needs .d");
        ++pos_;
        n.d = required_number("E decimals");
        if (peek_upper() == 'E') {
          ++pos_;
          n.e = required_number("exponent width");
          if (n.e == 0) error("zero exponent width");
        }
        if (n.w == 0) error("E/ES width 0 is not supported");
        if (n.op == Op::E && n.d == 0) error("E needs at least one digit");
        break;
      case 'A':
        n.op = Op::A;
        n.w = number();
        if (n.w == 0) error("zero A width");
        break;
      case 'L':
        n.op = Op::L;
        n.w = required_number("L width");
        break;
      default:
        --pos_;
        error(std::string("unsupported edit descriptor '") + s_[pos_] + "'");
    }
    return n;
  }

  // Quoted text; a doubled quote stands for one quote character.
  std::string literal(char quote) {
    std::string text;
    ++pos_;
    while (true) {
      if (pos_ >= s_.size()) error("unterminated literal");
      const char c = s_[pos_++];
      if (c == quote) {
        if (pos_ < s_.size() && s_[pos_] == quote) {
          text += quote;
          ++pos_;
          continue;
        }
        return text;
      }
      text += c;
    }
  }
};

// ---------------------------------------------------------------------------
// Format execution

class Writer {
 public:
  Writer(const std::vector<Node>& top, const std::vector<Item>& items) : top_(top), items_(items) {}

  std::string run() {
    if (!items_.empty() && !has_data(top_))
      fail("values given to a format without data descriptors");
    // Reversion restarts at the last top-level group (with its repeat count),
    // or at the start when there is none.
    std::size_t restart = 0;
    for (std::size_t i = 0; i < top_.size(); ++i)
      if (top_[i].op == Op::Group) restart = i;

    bool more = nodes(top_, 0);
    while (more && next_ < items_.size()) {
      const std::size_t before = next_;
      end_record();
      more = nodes(top_, restart);
      if (next_ == before) fail("format reversion consumes no values");
    }
    std::string out;
    for (const auto& r : records_) out += r + '\n';
    return out + cur_;
  }

 private:
  const std::vector<Node>& top_;
  const std::vector<Item>& items_;
  std::size_t next_ = 0;
  std::vector<std::string> records_;
  std::string cur_;
  int pending_blanks_ = 0;  // nX positions, written only if more text follows

  void end_record() {
    records_.push_back(std::move(cur_));
    cur_.clear();
    pending_blanks_ = 0;
  }

  void emit(const std::string& s) {
    cur_ += blanks(pending_blanks_);
    pending_blanks_ = 0;
    cur_ += s;
  }

  // Runs nodes[from..]; returns false once output has stopped because a data
  // descriptor (or ':') found no value left.
  bool nodes(const std::vector<Node>& list, std::size_t from) {
    for (std::size_t i = from; i < list.size(); ++i) {
      const Node& n = list[i];
      for (int r = 0; r < n.repeat; ++r)
        if (!node(n)) return false;
    }
    return true;
  }

  bool node(const Node& n) {
    switch (n.op) {
      case Op::Group:
        return nodes(n.children, 0);
      case Op::Literal:
        emit(n.text);
        return true;
      case Op::X:
        pending_blanks_ += n.w;
        return true;
      case Op::Slash:
        end_record();
        return true;
      case Op::Colon:
        return next_ < items_.size();
      default:
        break;
    }
    if (next_ >= items_.size()) return false;
    emit(edit(n, items_[next_], next_));
    ++next_;
    return true;
  }

  static std::string edit(const Node& n, const Item& item, std::size_t index) {
    auto mismatch = [&](const char* want) -> std::string {
      fail(std::string("value ") + std::to_string(index + 1) + " is " + kind_name(item) + ", " +
           want + " expected");
    };
    switch (n.op) {
      case Op::I:
        if (const auto* v = std::get_if<int>(&item)) return edit_i(*v, n.w, n.m);
        if (const auto* v = std::get_if<long long>(&item)) return edit_i(*v, n.w, n.m);
        return mismatch("integer");
      case Op::F:
      case Op::E:
      case Op::ES: {
        double v = 0;
        if (const auto* f = std::get_if<float>(&item))
          v = *f;
        else if (const auto* g = std::get_if<double>(&item))
          v = *g;
        else
          return mismatch("real");
        if (n.op == Op::F) return edit_f(v, n.w, n.d);
        if (n.op == Op::E) return edit_e(v, n.w, n.d, n.e);
        return edit_es(v, n.w, n.d, n.e);
      }
      case Op::A: {
        bool ok = false;
        const auto text = text_of(item, ok);
        if (!ok) return mismatch("character");
        return edit_a(text, n.w);
      }
      case Op::L:
        if (const auto* v = std::get_if<bool>(&item)) return edit_l(*v, n.w);
        return mismatch("logical");
      default:
        return {};
    }
  }
};

// ---------------------------------------------------------------------------
// List-directed values

// A real in list-directed output: gfortran's 1PG layout with `sig`
// significant digits in `w` columns and `e` exponent digits. Zero and values
// in [0.1, 10^sig) are written in fixed form, right-justified in w - (e+2)
// columns and followed by e+2 blanks (the room of the unused exponent);
// others as d.ddddE+xx right-justified in w columns.
std::string list_real(double v, int w, int sig, int e) {
  if (!std::isfinite(v)) return inf_nan(v, w);
  const std::string sign = std::signbit(v) ? "-" : "";
  const Digits g = significant(v, sig);
  const auto& dg = g.digits;
  if (g.exp10 >= -1 && g.exp10 < sig) {
    std::string body;
    if (g.exp10 == -1) {
      body = "0." + dg;
    } else {
      const auto ints = static_cast<std::size_t>(g.exp10) + 1;
      body = dg.substr(0, ints) + "." + dg.substr(ints);
    }
    return fit(sign + body, w - (e + 2)) + blanks(e + 2);
  }
  std::string ex;
  exponent_part(g.exp10, e, ex);
  return fit(sign + dg.substr(0, 1) + "." + dg.substr(1) + ex, w);
}

std::string list_item(const Item& item) {
  if (const auto* v = std::get_if<int>(&item)) return fit(std::to_string(*v), 11);
  if (const auto* v = std::get_if<long long>(&item)) return fit(std::to_string(*v), 20);
  if (const auto* v = std::get_if<float>(&item)) return list_real(*v, 16, 9, 2);
  if (const auto* v = std::get_if<double>(&item)) return list_real(*v, 25, 17, 3);
  if (const auto* v = std::get_if<bool>(&item)) return *v ? "T" : "F";
  bool ok = false;
  return std::string(text_of(item, ok));
}

}  // namespace

// ---------------------------------------------------------------------------
// Single edit descriptors

std::string edit_i(long long v, int w, int m) {
  if (w < 0) fail("negative I width");
  const bool neg = v < 0;
  const unsigned long long mag =
      neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  // Iw.0 writes no digit at all for zero.
  std::string digits = (m == 0 && v == 0) ? "" : std::to_string(mag);
  if (m > 0 && digits.size() < static_cast<std::size_t>(m))
    digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  const std::string s = (neg ? "-" : "") + digits;
  if (w == 0) return s.empty() ? " " : s;
  return fit(s, w);
}

std::string edit_f(double v, int w, int d) {
  if (w < 0 || d < 0) fail("bad F field");
  if (!std::isfinite(v)) return inf_nan(v, w);
  // The sign follows the sign bit, so -0.0 and -0.01 in F5.1 give " -0.0".
  const std::string s = c_format("%#.*f", d, std::fabs(v));
  // A leading "0" before the point is optional unless it is the only digit.
  if (d > 0 && s[0] == '0') return place_number(std::signbit(v), s.substr(1), true, w);
  return place_number(std::signbit(v), s, false, w);
}

std::string edit_e(double v, int w, int d, int e) {
  check_real_field("E", w, d, e, 1);
  if (!std::isfinite(v)) return inf_nan(v, w);
  // 0.ddddE+xx: d significant digits, exponent one above scientific form.
  const Digits g = significant(v, d);
  std::string ex;
  if (!exponent_part(v == 0 ? 0 : g.exp10 + 1, e, ex)) return stars(w);
  return place_number(std::signbit(v), "." + g.digits + ex, true, w);
}

void append_es(std::string& out, double v, int w, int d, int e) {
  check_real_field("ES", w, d, e, 0);
  if (!std::isfinite(v) || d > 60) {
    out += edit_es(v, w, d, e);
    return;
  }
  // Built in place: sign, the digits with their point, the exponent.
  char text[96];
  std::size_t n = 0;
  if (std::signbit(v)) text[n++] = '-';
  const int length = scientific(std::fabs(v), d, text + n, sizeof text - n - 8);
  const char* mark = std::char_traits<char>::find(text + n, static_cast<std::size_t>(length), 'e');
  int x = 0;
  for (const char* c = mark + 2; c < text + n + length; ++c) x = 10 * x + (*c - '0');
  if (mark[1] == '-') x = -x;
  if (v == 0) x = 0;
  n = static_cast<std::size_t>(mark - text);
  if (d == 0) text[n++] = '.';
  // Exponent: E, sign and e digits; without e, E and two digits or the
  // sign and three digits.
  const unsigned magnitude = static_cast<unsigned>(x < 0 ? -x : x);
  const int digits = magnitude < 10 ? 1 : magnitude < 100 ? 2 : magnitude < 1000 ? 3 : 4;
  const int width = e >= 0 ? e : (digits <= 2 ? 2 : 3);
  if (digits > width || (e < 0 && digits > 3)) {
    out += stars(w);
    return;
  }
  if (e >= 0 || digits <= 2) text[n++] = 'E';
  text[n++] = x < 0 ? '-' : '+';
  unsigned rest = magnitude;
  for (int i = width - 1; i >= 0; --i) {
    text[n + static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  n += static_cast<std::size_t>(width);
  if (w == 0) {
    out.append(text, n);
  } else if (n > static_cast<std::size_t>(w)) {
    out += stars(w);
  } else {
    out.append(static_cast<std::size_t>(w) - n, ' ');
    out.append(text, n);
  }
}

std::string edit_es(double v, int w, int d, int e) {
  check_real_field("ES", w, d, e, 0);
  if (!std::isfinite(v)) return inf_nan(v, w);
  if (d <= 60) {
    std::string out;
    append_es(out, v, w, d, e);
    return out;
  }
  const Digits g = significant(v, d + 1);
  std::string ex;
  if (!exponent_part(g.exp10, e, ex)) return stars(w);
  return place_number(std::signbit(v), g.digits.substr(0, 1) + "." + g.digits.substr(1) + ex, false,
                      w);
}

std::string scientific(double v, int d) {
  const bool wide = std::isfinite(v) && v != 0.0 && std::abs(std::log10(std::abs(v))) >= 99.0;
  // Sign, "1.", d decimals and "E-300": d + 8 characters at most.
  std::string text = edit_es(v, d + 9, d, wide ? 3 : 2);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::string edit_a(std::string_view s, int w) {
  if (w < 0) return std::string(s);
  const auto width = static_cast<std::size_t>(w);
  if (s.size() >= width) return std::string(s.substr(0, width));
  return blanks(w - static_cast<int>(s.size())) + std::string(s);
}

std::string edit_l(bool v, int w) {
  if (w < 0) fail("negative L width");
  return blanks(w > 0 ? w - 1 : 0) + (v ? "T" : "F");
}

// ---------------------------------------------------------------------------
// Whole records

std::string format(std::string_view fmt, const std::vector<Item>& items) {
  const std::vector<Node> top = Parser(fmt).parse();
  return Writer(top, items).run();
}

std::string list_directed(const std::vector<Item>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // One blank opens the record; between values a blank separates them,
    // except between two adjacent character values.
    if (i == 0 || !(is_text(items[i]) && is_text(items[i - 1]))) out += ' ';
    out += list_item(items[i]);
  }
  return out;
}

void print(std::string_view fmt, std::initializer_list<Item> items) {
  std::cout << format(fmt, items) << '\n';
}

void print_list(std::initializer_list<Item> items) {
  std::cout << list_directed(items) << '\n';
}

}  // namespace fimres::ff
