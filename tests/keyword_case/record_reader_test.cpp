// The record reader against gfortran's list-directed reads. The reads below
// are those of list_golden/records.f90, made on the same records.txt in the
// same order, and written in the same layout; list_golden/records_golden.txt
// is that program's output (gfortran 12).
#include "keyword_case/record_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"

namespace fimres::keyword {
namespace {

namespace fs = std::filesystem;

const fs::path golden_dir = fs::path(FIMRES_SOURCE_DIR) / "tests/keyword_case/list_golden";

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Transcript {
 public:
  void status(const std::string& id, const ReadResult& r) {
    const char* word = r.status == ReadStatus::ok          ? "ok"
                       : r.status == ReadStatus::bad_value ? "error"
                                                           : "end_of_file";
    out_ << "case " << id << ' ' << word << '\n';
  }
  void reals(const std::string& id, const ReadResult& r, const std::vector<double>& v, int m) {
    status(id, r);
    for (int i = 0; i < m; ++i) out_ << "real " << ff::edit_es(v[i], 24, 16, 3) << '\n';
  }
  void ints(const std::string& id, const ReadResult& r, const std::vector<int>& v, int m) {
    status(id, r);
    for (int i = 0; i < m; ++i) out_ << "integer " << v[i] << '\n';
  }
  void texts(const std::string& id, const ReadResult& r, const std::vector<std::string>& v, int m) {
    status(id, r);
    for (int i = 0; i < m; ++i) out_ << "text [" << v[i] << "]\n";
  }
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

std::vector<Item> real_items(std::vector<double>& r, int m) {
  std::vector<Item> items;
  for (int i = 0; i < m; ++i) items.push_back(Item::real(r[i], "r(" + std::to_string(i + 1) + ")"));
  return items;
}

TEST(RecordReader, ListDirectedReadsMatchGfortran) {
  RecordReader file("records.txt", file_text(golden_dir / "records.txt"));
  Transcript t;
  std::vector<double> r(6);
  std::vector<int> n(3);
  std::vector<std::string> s(3);
  const auto reset_r = [&] { r.assign(6, -1.0); };
  const auto reset_s = [&] { s.assign(3, "?         "); };

  reset_r();
  t.reals("repeat_counts", file.try_read(real_items(r, 6)), r, 6);
  reset_r();
  t.reals("slash_keeps_rest", file.try_read(real_items(r, 3)), r, 3);
  reset_s();
  t.texts("quoted_text",
          file.try_read({Item::text(s[0], 10, "s(1)"), Item::text(s[1], 10, "s(2)")}), s, 2);
  reset_r();
  t.reals("row_over_two_lines", file.try_read(real_items(r, 3)), r, 3);
  reset_r();
  t.reals("after_continued_row", file.try_read(real_items(r, 1)), r, 1);

  for (const char* id : {"text_after_values", "keyword_then_number_line"}) {
    reset_s();
    n.assign(3, -1);
    const ReadResult res =
        file.try_read({Item::text(s[0], 10, "s(1)"), Item::integer(n[0], "n(1)")});
    t.texts(id, res, s, 1);
    t.ints(id, res, n, 1);
  }

  reset_s();
  n.assign(3, -1);
  t.status("real_in_integer_field",
           file.try_read({Item::text(s[0], 10, "s(1)"), Item::integer(n[0], "n(1)")}));

  std::string w = std::string("?") + std::string(19, ' ');
  const ReadResult path = file.try_read({Item::text(w, 20, "w")});
  t.texts("bare_path", path, {w.substr(0, 10), w.substr(10)}, 2);
  reset_r();
  t.reals("null_value", file.try_read(real_items(r, 3)), r, 3);
  reset_s();
  t.texts("doubled_apostrophe", file.try_read({Item::text(s[0], 10, "s(1)")}), s, 1);
  n.assign(3, -1);
  t.ints("integer_repeat",
         file.try_read({Item::integer(n[0], "n(1)"), Item::integer(n[1], "n(2)"),
                        Item::integer(n[2], "n(3)")}),
         n, 3);
  reset_s();
  t.texts("long_name_cut", file.try_read({Item::text(s[0], 10, "s(1)")}), s, 1);
  reset_r();
  t.reals("number_forms", file.try_read(real_items(r, 5)), r, 5);
  reset_r();
  t.reals("blank_line_skipped", file.try_read(real_items(r, 3)), r, 3);
  reset_r();
  t.reals("leading_comma", file.try_read(real_items(r, 3)), r, 3);
  reset_r();
  t.status("word_in_real_field", file.try_read(real_items(r, 1)));
  {
    reset_s();
    reset_r();
    const ReadResult res = file.try_read(
        {Item::text(s[0], 10, "s(1)"), Item::text(s[1], 10, "s(2)"), Item::real(r[0], "r(1)")});
    t.texts("quotes_of_both_kinds", res, s, 2);
    t.reals("quotes_of_both_kinds", res, r, 1);
  }
  reset_r();
  t.reals("repeated_null", file.try_read(real_items(r, 3)), r, 3);
  {
    n.assign(3, -1);
    reset_r();
    const ReadResult res = file.try_read(
        {Item::integer(n[0], "n(1)"), Item::integer(n[1], "n(2)"), Item::real(r[0], "r(1)")});
    t.ints("signs", res, n, 2);
    t.reals("signs", res, r, 1);
  }
  reset_r();
  t.status("end_of_file", file.try_read(real_items(r, 1)));

  EXPECT_EQ(t.text(), file_text(golden_dir / "records_golden.txt"));
}

// Failures say where and what: the file and line, the record, the item
// expected and the value found. A failed read has consumed its lines.
TEST(RecordReader, FailuresNameTheLineAndWhatWasExpected) {
  RecordReader file("Solver.dat", "INITIALSET\nITMAX 2.7\nDTMAX 30\n");
  std::string word;
  ASSERT_TRUE(file.try_read({Item::text(word, 20, "a section keyword")}).ok());
  std::string label;
  int itmax = 0;
  const ReadResult bad =
      file.try_read({Item::text(label, 10, "a label"), Item::integer(itmax, "itmax")});
  EXPECT_EQ(bad.status, ReadStatus::bad_value);
  EXPECT_EQ(
      bad.message,
      "Solver.dat, line 2: \"ITMAX 2.7\": an integer value for itmax expected, \"2.7\" found");
  double dtmax = 0.0;
  const ReadResult next =
      file.try_read({Item::text(label, 10, "a label"), Item::real(dtmax, "dtmax")});
  EXPECT_TRUE(next.ok());
  EXPECT_EQ(dtmax, 30.0);
  EXPECT_EQ(next.lines, (std::vector<int>{3, 3}));

  const ReadResult end = file.try_read({Item::real(dtmax, "dtmin")});
  EXPECT_EQ(end.status, ReadStatus::end_of_file);
  EXPECT_EQ(end.message, "Solver.dat ends after line 3 where a real value for dtmin is expected");
  EXPECT_THROW(file.read({Item::real(dtmax, "dtmin")}), ReadError);

  RecordReader unclosed("Solver.dat", "NAME 'open text\n");
  const ReadResult open =
      unclosed.try_read({Item::text(label, 10, "a"), Item::text(word, 10, "b")});
  EXPECT_EQ(open.status, ReadStatus::bad_value);
  EXPECT_NE(open.message.find("line 1"), std::string::npos) << open.message;
}

// A line ends with LF or CR LF; a carriage return inside a line separates
// nothing: a component row whose name holds one ("C<CR>1", which read as two
// values shifted the row by one) is refused naming the file, the line and
// the column, by list reads and column reads alike, and by a count ahead.
TEST(RecordReader, CarriageReturnEndsALineOnlyBeforeItsLineFeed) {
  std::string name;
  std::vector<double> r(3);
  std::vector<Item> row{Item::text(name, 10, "the name")};
  for (Item& value : real_items(r, 3)) row.push_back(value);

  RecordReader windows("Solver.dat", "C1  0.013 667.8\r\n  343.0\r\nEOF\r\n");
  const ReadResult read = windows.try_read(row);
  ASSERT_TRUE(read.ok()) << read.message;
  EXPECT_EQ(name, fixed_text("C1", 10));
  EXPECT_EQ(r, (std::vector<double>{0.013, 667.8, 343.0}));
  EXPECT_EQ(read.lines, (std::vector<int>{1, 1, 1, 2}));
  std::string line;
  int number = 0;
  ASSERT_TRUE(windows.next_line(line, number));
  EXPECT_EQ(line, "EOF");

  const std::string refused =
      "Solver.dat, line 2: \"C\\x0D1  0.013 667.8 343.0\": a carriage return (CR, \\x0D) in "
      "column 2 that does not end the line; a line ends with LF or CR LF, and values are "
      "separated by blanks or commas, never by a CR";
  const std::string text = "PVTMODEL\nC\r1  0.013 667.8 343.0\r\n";
  const struct {
    const char* name;
    void (*read)(RecordReader&, const std::vector<Item>&);
  } reads[] = {
      {"list read", [](RecordReader& f, const std::vector<Item>& items) { f.try_read(items); }},
      {"column read",
       [](RecordReader& f, const std::vector<Item>&) {
         std::string l;
         int n = 0;
         f.next_line(l, n);
       }},
      {"count ahead", [](RecordReader& f, const std::vector<Item>&) { f.values_ahead(4); }},
  };
  for (const auto& how : reads) {
    SCOPED_TRACE(how.name);
    RecordReader file("Solver.dat", text);
    std::string section;
    ASSERT_TRUE(file.try_read({Item::text(section, 20, "a section keyword")}).ok());
    try {
      how.read(file, row);
      ADD_FAILURE() << "read without a fault";
    } catch (const ReadError& fault) {
      EXPECT_EQ(std::string(fault.what()), refused);
    }
  }
}

// A list over several lines reports the line of every value.
TEST(RecordReader, ValuesCarryTheirLines) {
  RecordReader file("f", "1.0\n\n2.0, 3.0 comment\n");
  std::vector<double> r(3);
  const ReadResult res = file.try_read(real_items(r, 3));
  ASSERT_TRUE(res.ok());
  EXPECT_EQ(res.lines, (std::vector<int>{1, 3, 3}));
  EXPECT_EQ(res.first_line, 1);
  EXPECT_EQ(res.last_line, 3);
  EXPECT_EQ(file.lines_read(), 3);
}

// A long list is counted before it is read: what a read from here would
// find before the file ends (repeat counts as their values, "/" as the end
// of a filled read), with nothing consumed. The read of reals that follows
// hands each value out with its line, as the item reads do.
TEST(RecordReader, LongListsAreCountedBeforeTheyAreRead) {
  RecordReader file("f", "3*0.5, 2*\n1.0 2.0\n/\n4.0\n");
  EXPECT_EQ(file.values_ahead(4), 4u);
  EXPECT_EQ(file.values_ahead(7), 7u);
  EXPECT_EQ(file.values_ahead(100), 100u) << "the read ends at the slash";
  EXPECT_EQ(file.lines_read(), 0) << "counting reads nothing";

  std::vector<double> values(9, -1.0);
  std::vector<int> lines(9, 0);
  const ReadResult read = file.try_read_reals(
      9, [](std::size_t k) { return "k(" + std::to_string(k + 1) + ")"; },
      [&](std::size_t k, double v, int line) {
        values[k] = v;
        lines[k] = line;
      });
  ASSERT_TRUE(read.ok()) << read.message;
  // Nulls and the values after the slash stay as they were.
  EXPECT_EQ(values, (std::vector<double>{0.5, 0.5, 0.5, -1, -1, 1.0, 2.0, -1, -1}));
  EXPECT_EQ(lines, (std::vector<int>{1, 1, 1, 0, 0, 2, 2, 0, 0}));
  EXPECT_EQ(file.lines_read(), 3);

  // Past the slash one value is left: a read of three ends the file.
  EXPECT_EQ(file.values_ahead(3), 1u);
  double last = 0.0;
  const ReadResult end = file.try_read_reals(
      3, [](std::size_t k) { return "k(" + std::to_string(k + 1) + ")"; },
      [&](std::size_t, double v, int) { last = v; });
  EXPECT_EQ(end.status, ReadStatus::end_of_file);
  EXPECT_EQ(end.message, "f ends after line 4 where a real value for k(2) is expected");
  EXPECT_EQ(last, 4.0);

  RecordReader word("f", "1.0 one\n");
  const ReadResult bad = word.try_read_reals(
      2, [](std::size_t k) { return "k(" + std::to_string(k + 1) + ")"; },
      [](std::size_t, double, int) {});
  EXPECT_EQ(bad.status, ReadStatus::bad_value);
  EXPECT_EQ(bad.message, "f, line 1: \"1.0 one\": a real value for k(2) expected, \"one\" found");
}

}  // namespace
}  // namespace fimres::keyword
