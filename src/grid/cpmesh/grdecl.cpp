/*
 * Reads a GRDECL file in two steps: the whole text is split into tokens that remember their line,
 * then a Reader walks them once, keyword by keyword. COORD, ZCORN and ACTNUM stay as (repeat
 * count, value) runs until the walk ends, since SPECGRID, which fixes their lengths, may stand
 * anywhere in the file. Only then are the totals compared with the grid and the lists expanded. A
 * fault found in the file leaves as MeshFileError, so no half-filled result is returned.
 */
#include "grid/cpmesh/grdecl.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>
#include <utility>

#include "common/text.hpp"
#include "grid/grid_limits.hpp"

namespace fimres::grdecl {

namespace {

struct Token {
  std::string text;
  int line = 0;
};

// Splits the file into tokens: "/" is a token of its own wherever it stands,
// quotes are dropped, comments are skipped.
std::vector<Token> tokenize(const std::string& path) {
  std::ifstream in(path);
  if (!in.is_open()) {
    throw MeshFileError("The mesh file " + path + " cannot be opened: " + std::strerror(errno));
  }
  std::vector<Token> tokens;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // The comment is cut before quotes are looked at, so "--" inside a quoted text starts a
    // comment too.
    const std::size_t comment = line.find("--");
    if (comment != std::string::npos) line.erase(comment);
    std::string word;
    // Ends the current word, if there is one; runs of blanks therefore give no empty tokens.
    auto flush = [&] {
      if (!word.empty()) tokens.push_back({word, number});
      word.clear();
    };
    for (const char ch : line) {
      if (std::isspace(static_cast<unsigned char>(ch)) != 0) {
        flush();
      } else if (ch == '/') {
        // The word in progress goes first, so "5/" gives "5" and then "/".
        flush();
        tokens.push_back({"/", number});
      } else if (ch != '\'' && ch != '"') {
        word += ch;
      }
    }
    // A word never continues on the next line.
    flush();
  }
  // getline stops alike at the end of the file and on a read error; without this test a file cut
  // short by an error would be parsed as if complete.
  if (in.bad()) throw MeshFileError("The mesh file " + path + " could not be read");
  return tokens;
}

// Looks at the first character only: a number left over after a closing "/" is not a keyword, and
// read_grdecl reports it.
bool is_keyword(const std::string& text) {
  return !text.empty() && std::isalpha(static_cast<unsigned char>(text[0])) != 0;
}

std::string upper(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

// A text of the file as a message quotes it.
std::string quoted(std::string_view text) {
  return joined({"\"", excerpt(text), "\""});
}

// The data items of one keyword as written: each value with its repeat
// count. They are expanded only once their total is known to match the
// grid, so a repeat count far beyond it ("1000000000*8345") takes no memory.
struct Runs {
  std::vector<std::pair<std::size_t, double>> runs;  // (repeat count, value)
  std::size_t total = 0;                             // the values they stand for

  std::vector<double> expanded() const {
    std::vector<double> values;
    // Takes memory for the full total, so check_count must have accepted it first.
    values.reserve(total);
    for (const auto& [count, v] : runs) values.insert(values.end(), count, v);
    return values;
  }
};

// A cursor over the tokens that only moves forward. next() does not check the range, so at_end()
// has to be asked before it. The token list is not changed after construction, so a reference from
// next() stays valid while later tokens are read.
class Reader {
 public:
  Reader(std::string path, std::vector<Token> tokens)
      : path_(std::move(path)), tokens_(std::move(tokens)) {}

  bool at_end() const { return pos_ >= tokens_.size(); }
  const Token& next() { return tokens_[pos_++]; }

  // The file's own text in `what` is quoted through quoted(); printable()
  // makes sure no raw byte of a damaged file reaches the console.
  [[noreturn]] void fail(int line, const std::string& what) const {
    throw MeshFileError(
        printable("The mesh file " + path_ + ", line " + std::to_string(line) + ": " + what));
  }

  // The data items of `keyword` up to its "/", each with its repeat count.
  Runs numbers(const Token& keyword, int& end_line) {
    // "3*2.5 7 /" gives the runs (3, 2.5) and (1, 7) with total 4.
    Runs values;
    while (true) {
      if (at_end()) fail(keyword.line, keyword.text + " has no closing \"/\"");
      const Token& t = next();
      if (t.text == "/") {
        end_line = t.line;
        return values;
      }
      std::string_view item = t.text;
      long repeat = 1;
      const std::size_t star = item.find('*');
      if (star != std::string_view::npos) {
        const double count = parse(t, item.substr(0, star), "a repeat count");
        // Written as a negated range so that a NaN count fails as well. The upper bound keeps the
        // cast below within a 32-bit long; "2.5*7" passes the range but not the floor test.
        if (!(count >= 1.0 && count <= 1e9) || count != std::floor(count)) {
          fail(t.line, quoted(t.text) + " in " + keyword.text +
                           ": the repeat count must be a positive whole number");
        }
        repeat = static_cast<long>(count);
        item = item.substr(star + 1);
        if (item.empty()) {
          fail(t.line, quoted(t.text) + " in " + keyword.text +
                           ": a repeat count needs a value (defaults are not taken)");
        }
      }
      const double v = parse(t, item, "a number");
      // At most 1e9 per item and one item per token of the file: the total
      // stays far inside 64 bits.
      values.runs.emplace_back(static_cast<std::size_t>(repeat), v);
      values.total += static_cast<std::size_t>(repeat);
    }
  }

  // The items of `keyword` up to its "/" as words.
  std::vector<std::string> words(const Token& keyword) {
    // Repeat counts are left as text here: "1*" stays "1*", which the SPECGRID checks compare
    // against.
    std::vector<std::string> items;
    while (true) {
      if (at_end()) fail(keyword.line, keyword.text + " has no closing \"/\"");
      const Token& t = next();
      if (t.text == "/") return items;
      items.push_back(t.text);
    }
  }

  void skip(const Token& keyword) { words(keyword); }

 private:
  // The text must be a number from end to end: "12abc" fails because the conversion stops at "a".
  // An empty text or a number outside the range of double fails too. The message quotes the whole
  // token as written, not the altered copy.
  double parse(const Token& t, std::string_view text, const char* what) const {
    double v = 0.0;
    // Fortran-style exponents (1.0D3) are numbers too.
    std::string s(text);
    std::replace(s.begin(), s.end(), 'D', 'E');
    std::replace(s.begin(), s.end(), 'd', 'e');
    const char* first = s.data();
    // from_chars does not accept a leading plus sign.
    if (!s.empty() && s[0] == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size() || s.empty()) {
      fail(t.line, quoted(t.text) + " is not " + what);
    }
    return v;
  }

  std::string path_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
};

// `line` is where the list's closing "/" stands, the place where values are lacking or in excess.
void check_count(const Reader& reader, const std::string& keyword, std::size_t given,
                 std::size_t expected, int line, const std::string& rule) {
  if (given != expected) {
    reader.fail(line, keyword + " holds " + std::to_string(given) + " values where " +
                          std::to_string(expected) + " were expected (" + rule + ")");
  }
}

}  // namespace

GrdeclFile read_grdecl(const std::string& path) {
  Reader reader(path, tokenize(path));
  GrdeclFile file;
  bool have_spec = false;
  // Copies of the keyword tokens; an empty text afterwards means that the keyword did not occur.
  // If one occurs twice, the later data replace the earlier.
  Token coord_kw;
  Token zcorn_kw;
  Token actnum_kw;
  Runs coord;
  Runs zcorn;
  Runs actnum;
  int coord_end = 0, zcorn_end = 0, actnum_end = 0;

  while (!reader.at_end()) {
    const Token& kw = reader.next();
    if (!is_keyword(kw.text))
      reader.fail(kw.line, quoted(kw.text) + " where a keyword was expected");
    // Keywords match in any letter case; `skipped` keeps the file's own spelling.
    const std::string name = upper(kw.text);
    if (name == "SPECGRID") {
      const std::vector<std::string> items = reader.words(kw);
      if (items.size() < 3) reader.fail(kw.line, "SPECGRID needs nx, ny and nz");
      int sizes[3] = {0, 0, 0};
      for (int d = 0; d < 3; ++d) {
        const std::string& s = items[static_cast<std::size_t>(d)];
        // The item must be used up entirely, so "10.0" and "3*10" are refused, as is a number too
        // large for int.
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), sizes[d]);
        if (ec != std::errc() || ptr != s.data() + s.size() || sizes[d] < 1) {
          reader.fail(kw.line, "SPECGRID size " + quoted(s) + " is not a positive whole number");
        }
      }
      // The fourth and fifth items may be left out or given as the default "1*".
      if (items.size() > 3 && items[3] != "1" && items[3] != "1*") {
        reader.fail(kw.line, "SPECGRID gives " + quoted(items[3]) +
                                 " reservoirs; the mesh must be one reservoir (1)");
      }
      if (items.size() > 4 && upper(items[4]) != "F" && items[4] != "1*") {
        reader.fail(kw.line, "SPECGRID coordinates " + quoted(items[4]) +
                                 " are not supported; only Cartesian coordinates (F)");
      }
      if (items.size() > 5) reader.fail(kw.line, "SPECGRID holds more than five items");
      // A grid too large to number could not be indexed (grid_limits.hpp).
      if (const auto too_large = grid_limits::size_fault(sizes[0], sizes[1], sizes[2])) {
        reader.fail(kw.line, "SPECGRID " + std::to_string(sizes[0]) + " x " +
                                 std::to_string(sizes[1]) + " x " + std::to_string(sizes[2]) +
                                 ": the grid " + *too_large);
      }
      // Stored only after every check on the sizes has passed.
      file.nx = sizes[0];
      file.ny = sizes[1];
      file.nz = sizes[2];
      have_spec = true;
    } else if (name == "COORD") {
      coord_kw = kw;
      coord = reader.numbers(kw, coord_end);
    } else if (name == "ZCORN") {
      zcorn_kw = kw;
      zcorn = reader.numbers(kw, zcorn_end);
    } else if (name == "ACTNUM") {
      actnum_kw = kw;
      actnum = reader.numbers(kw, actnum_end);
    } else if (name == "GRIDUNIT") {
      const std::vector<std::string> items = reader.words(kw);
      if (items.empty()) reader.fail(kw.line, "GRIDUNIT names no unit");
      file.gridunit = upper(items[0]);
    } else if (name == "INCLUDE") {
      reader.fail(kw.line, "INCLUDE is not supported: the mesh must be in one file");
    } else {
      reader.skip(kw);
      file.skipped.push_back(kw.text);
    }
  }

  if (!have_spec) throw MeshFileError("The mesh file " + path + " has no SPECGRID keyword");
  if (coord_kw.text.empty()) throw MeshFileError("The mesh file " + path + " has no COORD keyword");
  if (zcorn_kw.text.empty()) throw MeshFileError("The mesh file " + path + " has no ZCORN keyword");
  // Widened before multiplying, so that the products below are not formed in int. A 2 x 1 x 1 grid
  // needs 6*3*2 = 36 COORD, 8*2 = 16 ZCORN and 2 ACTNUM values.
  const std::size_t nx = static_cast<std::size_t>(file.nx);
  const std::size_t ny = static_cast<std::size_t>(file.ny);
  const std::size_t nz = static_cast<std::size_t>(file.nz);
  // The counts are compared before any list is expanded.
  check_count(reader, "COORD", coord.total, 6 * (nx + 1) * (ny + 1), coord_end,
              "6(nx+1)(ny+1) from SPECGRID");
  check_count(reader, "ZCORN", zcorn.total, 8 * nx * ny * nz, zcorn_end,
              "8 nx ny nz from SPECGRID");
  // ACTNUM is optional; without it file.actnum stays empty.
  if (!actnum_kw.text.empty()) {
    check_count(reader, "ACTNUM", actnum.total, nx * ny * nz, actnum_end, "nx ny nz from SPECGRID");
  }
  file.coord = coord.expanded();
  file.zcorn = zcorn.expanded();
  if (!actnum_kw.text.empty()) {
    file.actnum.reserve(actnum.total);
    for (const auto& [count, a] : actnum.runs) {
      // Tested once per run and before the cast, which would turn 0.5 into 0. Runs carry no line
      // numbers, so the message gives the keyword's line.
      if (a != 0.0 && a != 1.0) {
        reader.fail(actnum_kw.line,
                    "ACTNUM holds " + std::to_string(a) + "; only 0 and 1 are flags");
      }
      file.actnum.insert(file.actnum.end(), count, static_cast<int>(a));
    }
  }
  return file;
}

}  // namespace fimres::grdecl
