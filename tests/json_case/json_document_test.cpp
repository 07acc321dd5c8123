// The case document's conventions: "!" comments, repeated keys, trailing
// blanks of keys and paths, dotted paths with (n), [n] and "$", value kinds
// and their conversions, array targets, and what a parse fault leaves behind.
#include "json_case/json_document.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../test_support.hpp"

namespace fimres {
namespace {

using Lines = std::vector<std::string>;

using test_support::CoutCapture;

JsonDocument loaded(std::string_view text) {
  JsonDocument doc;
  doc.load_text(text);
  return doc;
}

// ---- Comments ----------------------------------------------------------------

TEST(JsonDocumentComments, BangStartsACommentOutsideStringsOnly) {
  JsonDocument doc = loaded(R"({ ! a comment: {"not": "parsed"
  "a": 1, ! comment after a member, with a quote " and a brace {
  "s": "x!y", ! a "!" inside a string is text
  "e": "q\"!z",
  "u": "http://host/a!b"
  ! a whole-line comment
})");
  ASSERT_FALSE(doc.failed()) << doc.error_message();
  int a = 0;
  std::string s, e, u;
  EXPECT_TRUE(doc.get("a", a));
  EXPECT_EQ(a, 1);
  EXPECT_TRUE(doc.get("s", s));
  EXPECT_EQ(s, "x!y");
  EXPECT_TRUE(doc.get("e", e));
  EXPECT_EQ(e, "q\"!z");
  EXPECT_TRUE(doc.get("u", u));
  EXPECT_EQ(u, "http://host/a!b");
  EXPECT_EQ(doc.member_names("$"), (std::vector<std::string>{"a", "s", "e", "u"}));
}

// ---- Keys ----------------------------------------------------------------------

TEST(JsonDocumentKeys, RepeatedKeysAreFaultsAndTheFirstIsKept) {
  JsonDocument doc = loaded(R"({"a": 1, "a": 2,
    "o": {"x": 1}, "o": {"x": 2, "y": 3},
    "l": [1], "l": {"deep": [1, {"a": 2}]},
    "k ": 4, "k": 5,
    "list": [{"w": 1, "w": 2}]})");
  ASSERT_FALSE(doc.failed()) << doc.error_message();
  int v = 0;
  EXPECT_TRUE(doc.get("a", v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(doc.get("o.x", v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(doc.exists("o.y"));
  EXPECT_EQ(doc.count("o"), 1);
  EXPECT_EQ(doc.count("l"), 1);
  EXPECT_FALSE(doc.exists("l.deep"));
  // "k " and "k" are one key once its trailing blank is dropped.
  EXPECT_TRUE(doc.get("k", v));
  EXPECT_EQ(v, 4);
  EXPECT_EQ(doc.member_names("$"), (std::vector<std::string>{"a", "o", "l", "k", "list"}));
  // Each second copy is a fault naming its key, in the order of the file.
  const std::string once = " is given twice in one object: a key may be given once";
  EXPECT_EQ(doc.load_faults(), (std::vector<std::string>{"a" + once, "o" + once, "l" + once,
                                                         "k" + once, "list(1).w" + once}));
  JsonDocument clean = loaded(R"({"a": {"x": 1}, "b": {"x": 2}, "c": [{"x": 1}, {"x": 2}]})");
  EXPECT_TRUE(clean.load_faults().empty());
}

// ---- Paths ---------------------------------------------------------------------

struct PathCase {
  const char* path;
  std::optional<double> value;  // nullopt: the lookup finds no real
};

class JsonDocumentPaths : public ::testing::TestWithParam<PathCase> {};

constexpr const char* path_document = R"({
  "a": {"b": [10, 20, {"c": 30}], "m": [[1, 2], [3, 4]]},
  "1": 5,
  "k  ": 7,
  " lead": 8,
  "x.y": 9
})";

TEST_P(JsonDocumentPaths, ResolvesOrMisses) {
  JsonDocument doc = loaded(path_document);
  ASSERT_FALSE(doc.failed()) << doc.error_message();
  const PathCase& c = GetParam();
  double v = -1.0;
  EXPECT_EQ(doc.get(c.path, v), c.value.has_value()) << c.path;
  EXPECT_DOUBLE_EQ(v, c.value.value_or(0.0)) << c.path;
  EXPECT_FALSE(doc.failed()) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonDocumentPaths,
    ::testing::Values(PathCase{"a.b(1)", 10.0}, PathCase{"a.b(2)", 20.0}, PathCase{"a.b[2]", 20.0},
                      PathCase{"a.b(3).c", 30.0}, PathCase{"a.b[3].c", 30.0},
                      PathCase{"$.a.b(1)", 10.0},
                      PathCase{"a.b(2)    ", 20.0},  // trailing blanks of the path
                      PathCase{"a   .b(1)", 10.0},   // trailing blanks of a component
                      PathCase{"a.b( 2 )", 20.0}, PathCase{"a.m(2)(1)", 3.0},
                      PathCase{"a.m[2][2]", 4.0}, PathCase{"1", 5.0},
                      PathCase{"1 ", 5.0},     // a numbered member built in a fixed-width field
                      PathCase{"k", 7.0},      // the key's own trailing blanks do not count
                      PathCase{" lead", 8.0},  // leading blanks count
                      PathCase{"lead", std::nullopt}, PathCase{"A.b(1)", std::nullopt},
                      PathCase{"a.b(4)", std::nullopt}, PathCase{"a.b(0)", std::nullopt},
                      PathCase{"a.b(-1)", std::nullopt}, PathCase{"a.b(x)", std::nullopt},
                      PathCase{"a.b(1", std::nullopt}, PathCase{"a.b", std::nullopt},
                      PathCase{"a.c", std::nullopt}, PathCase{"a..b(1)", std::nullopt},
                      PathCase{"a(1)", std::nullopt},  // an index on an object
                      PathCase{"1.z", std::nullopt},   // a member of a number
                      PathCase{"", std::nullopt}, PathCase{"x.y", std::nullopt}));

TEST(JsonDocumentPaths, RootAndCounts) {
  JsonDocument doc = loaded(path_document);
  EXPECT_TRUE(doc.exists("$"));
  EXPECT_EQ(doc.count("$"), 5);
  EXPECT_EQ(doc.count("a.b"), 3);
  EXPECT_EQ(doc.count("a"), 2);
  EXPECT_EQ(doc.count("1"), 0);
  EXPECT_EQ(doc.count("nothing"), 0);
  EXPECT_EQ(doc.member_names("a"), (std::vector<std::string>{"b", "m"}));
  EXPECT_TRUE(doc.member_names("a.b").empty());
  ASSERT_NE(doc.find("a.b(3)"), nullptr);
  EXPECT_TRUE(doc.find("a.b(3)")->is_object());

  JsonDocument list = loaded("[5, [6, 7]]");
  double v = 0.0;
  EXPECT_TRUE(list.get("$(2)(1)", v));
  EXPECT_EQ(v, 6.0);
  EXPECT_TRUE(list.get("$[1]", v));
  EXPECT_EQ(v, 5.0);
}

// ---- Value kinds ---------------------------------------------------------------

constexpr const char* kinds_document = R"({
  "i": 2, "neg": -3, "r": 2.7, "nr": -2.7, "whole": 5.0, "t": true, "f": false,
  "s": "2", "sr": " 2.5 ", "sd": "1.5d2", "word": "abc", "empty": "", "nan": "nan",
  "n": null, "o": {}, "arr": [1, 2], "big": 3e10, "tiny": 1e-5
})";

struct KindCase {
  const char* path;
  std::optional<double> real;
  std::optional<int> integer;
  std::optional<bool> logical;
  std::optional<std::string> text;
};

class JsonDocumentKinds : public ::testing::TestWithParam<KindCase> {};

// A value converts to the type asked for, or is a fault: one line naming it
// and both types, counted, never read as absent.
TEST_P(JsonDocumentKinds, ConvertOrAreFaults) {
  const KindCase& c = GetParam();
  const auto check = [&](auto& target, const auto& expected, const char* type) {
    SCOPED_TRACE(std::string(c.path) + " as " + type);
    JsonDocument doc = loaded(kinds_document);
    CoutCapture capture;
    const bool found = doc.get(c.path, target);
    EXPECT_EQ(found, expected.has_value());
    if (expected) {
      EXPECT_EQ(target, *expected);
    }
    const bool fault = !found && std::string(c.path) != "absent";
    EXPECT_EQ(doc.fault_count(), fault ? 1 : 0);
    EXPECT_EQ(doc.absent(c.path), std::string(c.path) == "absent");
    const Lines lines = capture.lines();
    if (fault) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].rfind(std::string(" ") + c.path + " holds ", 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find(std::string(" where ") + type + " is expected"), std::string::npos)
          << lines[0];
      // Reported once, however often it is looked up.
      doc.get(c.path, target);
      EXPECT_EQ(capture.lines().size(), 1u);
    } else {
      EXPECT_TRUE(lines.empty());
    }
    EXPECT_FALSE(doc.failed());
  };
  double r = 99.0;
  int i = 99;
  bool b = true;
  std::string s = "preset";
  check(r, c.real, "a number");
  check(i, c.integer, "an integer");
  check(b, c.logical, "a logical (true or false)");
  check(s, c.text, "a text");
}

const auto none_d = std::optional<double>{};
const auto none_i = std::optional<int>{};
const auto none_b = std::optional<bool>{};
const auto none_s = std::optional<std::string>{};

INSTANTIATE_TEST_SUITE_P(
    Table, JsonDocumentKinds,
    ::testing::Values(
        //       path      real     integer  logical  text
        KindCase{"i", 2.0, 2, none_b, none_s}, KindCase{"neg", -3.0, -3, none_b, none_s},
        KindCase{"r", 2.7, none_i, none_b, none_s},  // no whole number
        KindCase{"nr", -2.7, none_i, none_b, none_s},
        KindCase{"whole", 5.0, 5, none_b, none_s},  // a real without a fraction
        KindCase{"t", none_d, none_i, true, none_s},  // a logical is no number
        KindCase{"f", none_d, none_i, false, none_s}, KindCase{"s", 2.0, 2, none_b, "2"},
        KindCase{"sr", 2.5, none_i, none_b, " 2.5 "}, KindCase{"sd", 150.0, 150, none_b, "1.5d2"},
        KindCase{"word", none_d, none_i, none_b, "abc"},
        KindCase{"empty", none_d, none_i, none_b, ""},
        KindCase{"nan", none_d, none_i, none_b, "nan"},
        KindCase{"n", none_d, none_i, none_b, none_s}, KindCase{"o", none_d, none_i, none_b, none_s},
        KindCase{"arr", none_d, none_i, none_b, none_s},
        KindCase{"big", 3e10, none_i, none_b, none_s},  // beyond a 32-bit integer
        KindCase{"tiny", 1e-5, none_i, none_b, none_s},
        KindCase{"absent", none_d, none_i, none_b, none_s}));

// The fault lines name the key (the element of a list, the value a path runs
// into), what it holds, quoted whole, and what is expected.
TEST(JsonDocumentKinds, FaultLinesNameKeyValueAndType) {
  JsonDocument doc = loaded(R"({"n": {"itmax": true, "dtmax": "ten", "x": 5,
                                       "list": [1, false, "y"], "grid": {"i": 2.5},
                                       "obj": {"a": 1}, "long": "BOGUSBOGUS"},
                                "pr": [1, 2]})");
  CoutCapture capture;
  int i = 0;
  double r = 0.0;
  std::string t;
  Array<double, 1> reals;
  std::vector<std::string> texts;
  EXPECT_FALSE(doc.get("n.itmax", i));
  EXPECT_FALSE(doc.get("n.dtmax", r));
  EXPECT_FALSE(doc.get("n.x.y", r));  // a member of a number
  EXPECT_FALSE(doc.get("n.list", reals));
  EXPECT_FALSE(doc.get("n.grid.i", i));
  EXPECT_FALSE(doc.get("n.obj", reals));
  EXPECT_FALSE(doc.get("n.obj", t));
  EXPECT_FALSE(doc.get("pr(1).a", r));  // a member of an element
  EXPECT_FALSE(doc.get("n.list", texts));
  EXPECT_FALSE(doc.get("n.long", i));
  EXPECT_FALSE(doc.get("n(1)", r));  // an element of an object
  EXPECT_EQ(capture.lines(),
            (Lines{" n.itmax holds the logical true where an integer is expected",
                   " n.dtmax holds the text \"ten\" where a number is expected",
                   " n.x holds the number 5 where an object is expected",
                   " n.list(2) holds the logical false where a number is expected",
                   " n.grid.i holds the number 2.5 where an integer is expected",
                   " n.obj holds an object where a list of numbers is expected",
                   " pr(1) holds the number 1 where an object is expected",
                   " n.list(1) holds the number 1 where a text is expected",
                   " n.long holds the text \"BOGUSBOGUS\" where an integer is expected",
                   " n holds an object where a list is expected"}));
  // n.obj was reported once, as the first type asked for.
  EXPECT_EQ(doc.fault_count(), 10);
  EXPECT_FALSE(doc.absent("n.x.y"));
  EXPECT_FALSE(doc.absent("n.obj"));
  EXPECT_TRUE(doc.absent("n.none"));
  EXPECT_FALSE(doc.has_object("n.x"));
  EXPECT_FALSE(doc.has_list("n.obj"));
  EXPECT_TRUE(doc.has_object("n.obj"));
  EXPECT_TRUE(doc.has_list("pr"));
  EXPECT_EQ(doc.list_count("pr"), 2);
  EXPECT_EQ(doc.list_count("n.none"), 0);
}

// ---- Array targets --------------------------------------------------------------

TEST(JsonDocumentArrays, ReplacedByTheDocumentsLengthOrLeftWhenAbsent) {
  JsonDocument doc = loaded(R"({"v": [1, "2", 3.5, 4], "e": [], "bad": [1, "x"],
                                "s": 4, "names": ["a", "2"], "obj": [{}], "w": [1, 2.0]})");
  Array<double, 1> values(6);
  values = 9.0;
  CoutCapture capture;  // the faults' lines

  EXPECT_FALSE(doc.get("absent", values));
  ASSERT_EQ(values.size(), 6u);
  EXPECT_EQ(values(6), 9.0);

  EXPECT_FALSE(doc.get("bad", values));  // an element that is no number: a fault
  EXPECT_EQ(values.size(), 6u);
  EXPECT_FALSE(doc.get("s", values));  // a scalar is not an array
  EXPECT_EQ(values.size(), 6u);
  EXPECT_FALSE(doc.failed());
  EXPECT_EQ(doc.fault_count(), 2);

  EXPECT_TRUE(doc.get("v", values));
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values.lbound(1), 1);
  EXPECT_EQ(values(1), 1.0);
  EXPECT_EQ(values(2), 2.0);
  EXPECT_EQ(values(3), 3.5);
  EXPECT_EQ(values(4), 4.0);

  EXPECT_TRUE(doc.get("e", values));
  EXPECT_TRUE(values.allocated());
  EXPECT_EQ(values.size(), 0u);

  Array<int, 1> ints;
  EXPECT_FALSE(doc.get("absent", ints));
  EXPECT_FALSE(ints.allocated());
  EXPECT_FALSE(doc.get("v", ints));  // 3.5 is no whole number
  EXPECT_FALSE(ints.allocated());
  EXPECT_TRUE(doc.get("w", ints));
  ASSERT_EQ(ints.size(), 2u);
  EXPECT_EQ(ints(2), 2);

  std::vector<std::string> names = {"kept"};
  EXPECT_FALSE(doc.get("absent", names));
  EXPECT_EQ(names, (std::vector<std::string>{"kept"}));
  EXPECT_FALSE(doc.get("obj", names));
  EXPECT_EQ(names, (std::vector<std::string>{"kept"}));
  EXPECT_TRUE(doc.get("names", names));
  EXPECT_EQ(names, (std::vector<std::string>{"a", "2"}));
  EXPECT_FALSE(doc.failed());
}

// ---- Faults ----------------------------------------------------------------------

TEST(JsonDocumentFaults, SyntaxErrorNamesTheLineAndKeepsCompletedSections) {
  // The comments on lines 2 and 3 hold quotes and braces; removing them must
  // not move the fault's line.
  JsonDocument doc = loaded(R"({
  "first": {"a": 1}, ! a "quoted" comment {
  ! another one }]
  "second": [1, 2],
  "third": {"b": 2,, "c": 3},
  "fourth": {"d": 4}
})");
  ASSERT_TRUE(doc.failed());
  const std::string message = doc.error_message();
  EXPECT_NE(message.find("line 5"), std::string::npos) << message;
  EXPECT_NE(message.find("column 20"), std::string::npos) << message;
  EXPECT_EQ(message.find("[json.exception"), std::string::npos) << message;

  // While the error is pending nothing is found, not even the complete part.
  EXPECT_FALSE(doc.exists("first"));

  CoutCapture capture;
  doc.print_error();
  EXPECT_EQ(capture.lines(), Lines{" " + message});
  EXPECT_FALSE(doc.failed());
  int a = 0;
  EXPECT_TRUE(doc.get("first.a", a));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(doc.count("second"), 2);
  // The section holding the fault and those after it are absent.
  EXPECT_FALSE(doc.exists("third"));
  EXPECT_FALSE(doc.exists("fourth"));
}

// ---- Nesting ----------------------------------------------------------------------

// Objects and lists nest at most max_nesting levels deep, the outer braces
// being level 1; the first container beyond stops the parse, named by its
// path, its level and its place, and nothing deeper is built.
TEST(JsonDocumentNesting, OneLevelBeyondTheLimitIsRefusedWithItsPathAndPlace) {
  const int limit = JsonDocument::max_nesting;
  // Level 1 the document, 2 the list "l", 3 its second element: `lists`
  // lists, "l" among them, reach level 1 + lists.
  const auto document = [](int lists) {
    return "{\"kept\": {\"a\": 1},\n \"l\": [0, " + std::string(lists - 1, '[') + "7" +
           std::string(lists - 1, ']') + "]}";
  };
  JsonDocument at_limit = loaded(document(limit - 1));
  ASSERT_FALSE(at_limit.failed()) << at_limit.error_message();
  std::string deepest = "l(2)";
  for (int level = 4; level <= limit; ++level) deepest += "(1)";
  int seven = 0;
  EXPECT_TRUE(at_limit.get(deepest + "(1)", seven));
  EXPECT_EQ(seven, 7);

  const std::string beyond = document(limit);
  JsonDocument refused = loaded(beyond);
  ASSERT_TRUE(refused.failed());
  // The refused list: the last "[" of line 2.
  const std::size_t column = beyond.rfind('[') - beyond.find('\n');
  EXPECT_EQ(refused.error_message(), deepest + "(1) lies " + std::to_string(limit + 1) +
                                         " levels deep (line 2, column " + std::to_string(column) +
                                         "): a case file nests objects and lists at most " +
                                         std::to_string(limit) + " levels deep");
  // Sections completed before it stay, once the error is reported.
  CoutCapture capture;
  refused.print_error();
  EXPECT_TRUE(refused.exists("kept.a"));
  EXPECT_FALSE(refused.exists("l"));

  // Far beyond the limit, in objects: refused at the same level.
  std::string objects;
  for (int level = 1; level <= 100000; ++level) objects += "{\"o\": ";
  objects += "0" + std::string(100000, '}');
  JsonDocument deep = loaded(objects);
  ASSERT_TRUE(deep.failed());
  EXPECT_NE(
      deep.error_message().find(" lies " + std::to_string(limit + 1) + " levels deep (line 1"),
      std::string::npos)
      << deep.error_message();
}

struct FaultCase {
  const char* text;
  const char* expected;  // part of the message
};

class JsonDocumentFaultTable : public ::testing::TestWithParam<FaultCase> {};

TEST_P(JsonDocumentFaultTable, IsReportedWithItsPlace) {
  JsonDocument doc = loaded(GetParam().text);
  ASSERT_TRUE(doc.failed());
  EXPECT_NE(doc.error_message().find(GetParam().expected), std::string::npos)
      << doc.error_message();
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonDocumentFaultTable,
    ::testing::Values(FaultCase{"", "line 1"},
                      FaultCase{"{\"a\": 1}\n{\"b\": 2}", "line 2"},          // two documents
                      FaultCase{"{\n\"a\": 1\n", "line 3"},                   // not closed
                      FaultCase{"{\n\"s\": \"open\n}", "line 2, column 11"},  // string not closed
                      FaultCase{"{\n \"x\": // no\n 1}", "line 2"},           // "//" is no comment
                      FaultCase{"{\n\n \"big\": 1e999}", "line 3"}));         // too large a real

TEST(JsonDocumentFaults, FileThatCannotBeOpened) {
  JsonDocument doc;
  doc.load_text(R"({"a": 1})");
  doc.load_file("no/such/dir/Solver.json");
  ASSERT_TRUE(doc.failed());
  EXPECT_EQ(doc.error_message(), "could not open file no/such/dir/Solver.json");
  CoutCapture capture;
  doc.print_error();
  EXPECT_FALSE(doc.exists("a")) << "loading replaces what the document held";
}

TEST(JsonDocumentFaults, FileFaultNamesTheFile) {
  const auto path = std::filesystem::temp_directory_path() / "fimres_json_document_test.json";
  {
    std::ofstream out(path);
    out << "{\n  \"a\": 1,\n  \"b\": tru\n}\n";
  }
  JsonDocument doc;
  doc.load_file(path.string());
  std::filesystem::remove(path);
  ASSERT_TRUE(doc.failed());
  EXPECT_EQ(doc.error_message().rfind(path.string() + ": ", 0), 0u) << doc.error_message();
  // The bad literal ends at the line break of line 3, its 11th character.
  EXPECT_NE(doc.error_message().find("line 3, column 11"), std::string::npos)
      << doc.error_message();
  CoutCapture capture;
  doc.print_error();
  EXPECT_TRUE(doc.exists("a"));
}

TEST(JsonDocumentFaults, PrintErrorWithoutErrorPrintsNothing) {
  JsonDocument doc = loaded("{}");
  CoutCapture capture;
  doc.print_error();
  EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
}  // namespace fimres
