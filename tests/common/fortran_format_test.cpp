// Fortran-format rendering checked against records written by gfortran.
//
// tests/common/fortran_golden/golden.f90 writes every case below with
// gfortran; its output is kept as golden.txt beside it. Each case here names
// the same id and format and passes the same values with the same Fortran
// kinds (int = integer, long long = integer(8), float = real, double =
// real(8), bool = logical, text = character).
#include "common/fortran_format.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fimres::ff {
namespace {

namespace fs = std::filesystem;

// FIMRES_SOURCE_DIR comes from the build, so the golden files are found whatever directory the
// test binary runs in. It has to be an absolute path, because the regeneration test changes
// directory before it compiles golden.f90.
const fs::path kGoldenDir = fs::path(FIMRES_SOURCE_DIR) / "tests/common/fortran_golden";

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The four-byte constants are not interchangeable with kNaN and kInf: the C++ type of a value
// picks its Fortran kind, and real and real(8) have separate list-directed cases.
constexpr float kNaN4 = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf4 = std::numeric_limits<float>::infinity();
// These limits reach exponents of three digits, where a plain E or ES field drops the letter E.
// Under (E12.4), which keeps the mantissa below one, kHuge reads 0.1798+309. Note that min() is
// the smallest positive normal number, not the most negative one.
constexpr double kHuge = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::min();
constexpr double kDenorm = std::numeric_limits<double>::denorm_min();

// The id is both the key into golden.txt and the suffix of the GoogleTest name, so it must be
// unique and hold just letters, digits and underscores. A blank inside it would also be taken by
// parse_golden as the start of the format.
struct Case {
  const char* id;
  const char* fmt;  // "*" = list-directed
  std::vector<Item> items;
};

// Gives the integers 1 to n, so that the output shows which value landed in which record. With
// (3I4), seven values fill records of 3, 3 and 1; n below 1 gives an empty list.
std::vector<Item> int_range(int n) {
  std::vector<Item> v;
  for (int i = 1; i <= n; ++i) v.emplace_back(i);
  return v;
}

// The table is built on the first call and lives until the program ends, so the references handed
// out stay valid and no other static object has to be initialised before it.
const std::vector<Case>& cases() {
  // Many rows sit on either side of a rule. In F5.1, 999.94 rounds to 999.9 and fits, while 999.96
  // rounds to 1000.0, one character too wide, and becomes asterisks. In reversion_nested the first
  // pass takes 6 of the 12 values; control then goes back to the group 2(I3,(I4)) with its repeat
  // count, so later passes take 5 and the records hold 6, 5 and 1.
  static const std::vector<Case> all = {
      // I
      {"i4_typical", "(I4)", {42}},
      {"i4_lower_case", "(i4)", {-42}},
      {"i4_zero", "(I4)", {0}},
      {"i4_overflow", "(I4)", {12345}},
      {"i4_negative_overflow", "(I4)", {-1234}},
      {"i22_date_field", "(I2.2)", {7}},
      {"i22_zero", "(I2.2)", {0}},
      {"i22_overflow", "(I2.2)", {100}},
      {"i22_negative", "(I2.2)", {-1}},
      {"i42_negative", "(I4.2)", {-5}},
      {"i40_zero", "(I4.0)", {0}},
      {"i0_negative", "(I0)", {-12}},
      {"i00_zero", "(I0.0)", {0}},
      {"i20_int8_max", "(I20)", {LLONG_MAX}},
      {"i20_int8_min", "(I20)", {LLONG_MIN}},
      {"i_repeat", "(3I4)", {1, -22, 333}},
      // F
      {"f51_0p05", "(F5.1)", {0.05}},
      {"f51_0p15", "(F5.1)", {0.15}},
      {"f51_0p25", "(F5.1)", {0.25}},
      {"f50_ties_to_even", "(4F5.0)", {0.5, 2.5, 3.5, -2.5}},
      {"f51_negative_zero", "(F5.1)", {-0.0}},
      {"f51_negative_small", "(F5.1)", {-0.01}},
      {"f51_zero", "(F5.1)", {0.0}},
      {"f51_overflow", "(2F5.1)", {999.94, 999.96}},
      {"f51_negative_overflow", "(F5.1)", {-99.96}},
      {"f_leading_zero", "(F3.1,1X,F2.1,1X,F3.1,1X,F4.1)", {0.1, 0.1, -0.1, -0.1}},
      {"f_zero_narrow", "(F2.1,1X,F1.1,1X,F3.0,1X,F2.0,1X,F1.0)", {0.0, 0.0, 0.0, 0.0, 0.0}},
      {"f_no_decimals_below_one", "(F2.0,1X,F3.0,1X,F2.0)", {0.4, -0.4, -0.4}},
      {"f0_minimal_width", "(F0.3,1X,F0.3,1X,F0.0)", {1.5, -0.5, 0.5}},
      {"f103_typical", "(F10.3)", {3.14159265}},
      {"f102_negative", "(F10.2)", {-1234.5678}},
      {"f_exact_decimal", "(F25.20)", {0.1}},
      {"f_exact_decimal_real4", "(F25.20)", {0.1f}},
      {"f126_real4", "(F12.6)", {1.1f}},
      {"f_huge_value", "(F40.1)", {1e30}},
      {"f_nan", R"((F2.1,"|",F3.1,"|",F10.3))", {kNaN, kNaN, kNaN}},
      {"f_inf", R"((F2.1,"|",F3.1,"|",F7.1,"|",F8.1,"|",F10.1))", {kInf, kInf, kInf, kInf, kInf}},
      {"f_negative_inf",
       R"((F3.1,"|",F4.1,"|",F8.1,"|",F9.1,"|",F10.1))",
       {-kInf, -kInf, -kInf, -kInf, -kInf}},
      {"f0_nan_inf", R"((F0.1,"|",F0.1,"|",F0.1))", {kNaN, kInf, -kInf}},
      // E
      {"e124_values",
       "(E12.4)",
       {0.0, -0.0, 1.0, -1.0, 14.695949, 9.9996, 1e99, 1e100, 1e-99, 1e-100}},
      {"e124e3_values",
       "(E12.4E3)",
       {0.0, 1.0, 14.695949, 1e99, 1e100, 1e-100, kHuge, kTiny, kDenorm}},
      {"e124_extremes", "(E12.4)", {kHuge, kTiny, kDenorm}},
      {"e92e2", "(E9.2E2)", {14.695949, 1e100, -1e-100}},
      {"e_narrow",
       R"((E8.1,"|",E7.1,"|",E6.1,"|",E7.1,"|",E6.1,"|",E5.1))",
       {-1.0, -1.0, -1.0, 1.0, 1.0, 1.0}},
      {"e_exponent_width", R"((E7.1E1,"|",E9.1E1,"|",E10.1E4))", {1e-10, -1e10, -1e5}},
      {"e_ties_to_even", "(2E10.2)", {0.125, 0.375}},
      {"e153_real4", "(E15.3)", {1e30f}},
      {"e_nan_inf", R"((E9.2,"|",E4.1,"|",E10.3))", {kNaN, -kInf, kInf}},
      // ES
      {"es124_values", "(ES12.4)", {0.0, -0.0, 1.0, 0.5, 1e99, 1e100, 1e-100, -1.2345e-300}},
      {"es156e3_pressure", "(ES15.6E3)", {14.695949}},
      {"es2315e3_values", "(ES23.15E3)", {14.695949, -1e-5, kHuge, kDenorm}},
      {"es100_values", "(ES10.0)", {2.5, 95.0, 0.0}},
      {"es_narrow", R"((ES8.1,"|",ES7.1))", {-1.0, -1.0}},
      {"es92_carry", "(ES9.2)", {9.9996}},
      {"es_lower_case", "(es12.3e3)", {1234.5678}},
      {"es_real4", "(ES15.7)", {0.1f}},
      {"es_nan_inf", R"((ES9.1,"|",ES8.1,"|",ES3.1))", {-kInf, kInf, kNaN}},
      // A, L
      {"a_plain", "(A)", {"hello"}},
      {"a_widths", R"(("[",A3,"][",A8,"][",A5,"][",A,"]"))", {"hello", "hello", "", ""}},
      {"a74_short", "( A74 )", {"FIMRES  fully implicit reservoir simulator"}},
      {"a74_long",
       "( A74 )",
       {"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234"}},
      {"a_text_kinds", "(3A)", {std::string("ab"), std::string_view("cd"), "ef"}},
      {"l_values", "(L1,L3,1X,L2)", {true, false, true}},
      // X, literals, '/', ':'
      {"x_trailing_dropped", "(A,5X)", {"x"}},
      {"x_before_stop_dropped", "(A,5X,A)", {"x"}},
      {"x_before_empty_text", R"((A,5X,A,"|"))", {"x", ""}},
      {"x_without_comma", "(A,2XA)", {"a", "b"}},
      {"x_without_count", "(A,X,A)", {"a", "b"}},
      {"literal_quotes", R"(('it''s',"a""b",'c""d'))", {}},
      {"slash_records", "(A,/,A,//,A)", {"x", "y", "z"}},
      {"slash_last", "(A,/)", {"x"}},
      {"slash_reversion", "(A,/)", {"x", "y"}},
      {"slash_only", "(/)", {}},
      {"slash_no_comma", "(I3/)", {1, 2}},
      {"slash_repeated", "(A,2/A)", {"a", "b"}},
      {"slash_group", "(I3,2(/))", {1}},
      {"colon_stops", R"((3(I2,:,",")))", {1, 2}},
      {"colon_full", R"((3(I2,:,",")))", {1, 2, 3}},
      {"colon_no_values", R"(("a",:,"b",I2))", {}},
      {"blanks_inside", "( 1 0 X , A 3 , e s 1 0 . 2 e 3 )", {"abcd", 1.5}},
      // formats the simulator writes
      {"step_line_full", "(10X,A,F5.1,A,I2)", {"Time =", 1.5, " days, step", 3}},
      {"step_line_two", "(10X,A,F5.1,A,I2)", {"Time =", 12.25}},
      {"step_line_one", "(10X,A,F5.1,A,I2)", {"Time ="}},
      {"step_line_none", "(10X,A,F5.1,A,I2)", {}},
      {"value_line_full", "(10X,A,ES15.6E3,2XA)", {"Pressure", 14.695949, "psia"}},
      {"value_line_two", "(10X,A,ES15.6E3,2XA)", {"Pressure", 14.695949}},
      {"date_line",
       "( A33,'   ',i4,'-',i2.2,'-',i2.2,'     ',i2.2,':',i2.2,':',i2.2 )",
       {"Simulation started", 2024, 3, 7, 9, 5, 0}},
      // reversion and termination
      {"reversion_3i4", "(3I4)", int_range(7)},
      {"reversion_pairs", "(2(A,I2))", {"a", 1, "b", 2, "c", 3}},
      {"reversion_f62", "(A,2(1X,F6.2))", {"x", 1.0, 2.0, 3.0, 4.0}},
      {"reversion_nested", "(I2,2(I3,(I4)),I5)", int_range(12)},
      {"reversion_nested_short", "(I2,2(I3,(I4)),I5)", int_range(7)},
      {"reversion_tail", R"(("a",3(1x,i3),"b"))", int_range(7)},
      {"reversion_deep", R"((i2,3(i3,2(i4)),"b"))", int_range(22)},
      {"literals_before_stop", R"((2(1x,"lit"),i3))", {}},
      {"literals_in_group_stop", R"((2(1x,"lit",i3)))", {1}},
      // list-directed (PRINT *)
      {"ld_real8", "*", {1.0}},
      {"ld_real4", "*", {1.0f}},
      {"ld_text_real8", "*", {"abc", 1.0}},
      {"ld_text_real4", "*", {"abc", 1.0f}},
      {"ld_text_integer", "*", {"abc", 1}},
      {"ld_text_text", "*", {"abc", "def"}},
      {"ld_text_text_blanks", "*", {"abc ", "def "}},
      {"ld_text", "*", {"abc"}},
      {"ld_empty_text", "*", {""}},
      {"ld_nothing", "*", {}},
      {"ld_integers", "*", {1, 2, INT_MAX, INT_MIN}},
      {"ld_integer8", "*", {123LL, LLONG_MIN}},
      {"ld_logicals", "*", {true, false, "x", true, 1, "y"}},
      {"ld_mix", "*", {1, "x", 2.5, "y", 2.5f, "z"}},
      {"ld_zeros", "*", {0.0, -0.0, 0.0f, -0.0f}},
      {"ld_tenths", "*", {0.1, 0.1f, -0.1, -0.1f}},
      {"ld_real8_range", "*", {1e15, 1e16, 1e17, 99999999999999984.0, 123456789.0}},
      {"ld_real8_small", "*", {0.1, 9.99999e-2, 1e-2, 1e-100}},
      {"ld_real4_range", "*", {0.1f, 9.99999e-2f, 1e-2f, 1e-30f, 1e30f, 1e8f, 1e9f, 123456789.0f}},
      {"ld_real8_extremes", "*", {1e100, 1e300, -1e-300, kHuge, kTiny, kDenorm}},
      {"ld_real4_extremes",
       "*",
       {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min()}},
      {"ld_nan_inf8", "*", {kNaN, kInf, -kInf}},
      {"ld_nan_inf4", "*", {kNaN4, kInf4, -kInf4}},
      {"ld_text_real_text", "*", {"T=", 3.5, " days"}},
      {"ld_label_values", "*", {"Pressure (psia):", 14.695949, 1.0 / 3.0, 2.0f / 3.0f}},
  };
  return all;
}

// golden.txt: "case <id> <format>" then one "[record]" line per record.
struct Golden {
  // Kept so that a row whose format was changed on one side alone is reported as such, not as a
  // rendering error.
  std::string fmt;
  std::string text;  // records joined by '\n'
};

// Reads line by line, with current naming the case that the following records belong to. The lines
// "case i4_zero (I4)" and "[   0]" give key i4_zero, format (I4) and a text of three blanks and a
// 0. The brackets make leading and trailing blanks and empty records visible in the file.
std::map<std::string, Golden> parse_golden(std::istream& in) {
  std::map<std::string, Golden> out;
  // Points into the map. Adding later cases does not move existing std::map elements, so the
  // pointer stays valid while the file is read; a vector would not give that.
  Golden* current = nullptr;
  bool first_record = true;
  std::string line;
  while (std::getline(in, line)) {
    // With start position 0, rfind matches at the front of the line or not at all. Record text
    // cannot be mistaken for a header, since a record line begins with a bracket.
    if (line.rfind("case ", 0) == 0) {
      // Position 5 is just past "case ". The format is the whole rest of the line, since formats
      // such as ( A74 ) contain blanks themselves. Without a second blank, the id runs to the end
      // of the line and the format is empty.
      const auto sp = line.find(' ', 5);
      current = &out[line.substr(5, sp - 5)];
      current->fmt = sp == std::string::npos ? "" : line.substr(sp + 1);
      first_record = true;
    } else if (current != nullptr && line.size() >= 2 && line.front() == '[' &&
               line.back() == ']') {
      // The separator depends on the flag and not on text being empty, because a first record may
      // itself be empty: "[]" followed by "[x]" must give a newline and then x.
      if (!first_record) current->text += '\n';
      // Takes off one bracket at each end, so brackets that a case writes itself, as a_widths
      // does, survive.
      current->text += line.substr(1, line.size() - 2);
      first_record = false;
    } else {
      // Also reached by blank lines, by a record before the first case and by record lines ending
      // in a carriage return. The failure is not fatal, so the remaining lines are still read.
      ADD_FAILURE() << "unexpected golden line: " << line;
    }
  }
  return out;
}

// The file is read once, on the first call, and the tests share the result.
const std::map<std::string, Golden>& golden() {
  static const std::map<std::string, Golden> g = [] {
    std::ifstream in(kGoldenDir / "golden.txt");
    // An ASSERT cannot be used in a lambda that returns a value. If the file is unreadable the map
    // stays empty, and each parameterised case then fails as missing.
    EXPECT_TRUE(in.good()) << "cannot read " << (kGoldenDir / "golden.txt");
    return parse_golden(in);
  }();
  return g;
}

class FortranGolden : public ::testing::TestWithParam<Case> {};

TEST_P(FortranGolden, MatchesGfortran) {
  const Case& c = GetParam();
  const auto it = golden().find(c.id);
  // Must stop the test here, since the next check dereferences the iterator.
  ASSERT_NE(it, golden().end()) << c.id << " missing from golden.txt";
  ASSERT_EQ(it->second.fmt, c.fmt) << "golden.f90 and this table disagree on the format";
  // The conversion to std::string makes this a comparison of characters; two char pointers would
  // be compared by address.
  const std::string got =
      std::string(c.fmt) == "*" ? list_directed(c.items) : format(c.fmt, c.items);
  EXPECT_EQ(got, it->second.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FortranGolden, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.id; });

// The parameterised test catches a table row without golden output; this one catches the reverse,
// so the two sets of ids must match exactly.
TEST(FortranGoldenFile, EveryGoldenCaseIsInTheTable) {
  std::set<std::string> ids;
  for (const auto& c : cases()) EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id " << c.id;
  for (const auto& [id, g] : golden())
    EXPECT_TRUE(ids.count(id)) << id << " has no case in the table";
}

// Rebuilds golden.f90 with the installed gfortran and checks that it still
// writes the committed golden.txt.
TEST(FortranGoldenFile, GfortranRegeneratesGoldenFile) {
  // A nonzero status means the shell could not run gfortran. The test is then skipped, and the
  // other tests still check against the committed file.
  if (std::system("gfortran --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "gfortran not on PATH";
  // The process id keeps test processes running at the same time out of each other's directory.
  // Clearing it first prevents a leftover golden.txt from being compared when an id is reused.
  const fs::path dir = fs::temp_directory_path() / ("fimres_ff_golden_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Compiling after the cd keeps the binary, log and output out of the source tree. The && chain
  // means that a failed build writes no golden.txt.
  const std::string cmd = "cd '" + dir.string() + "' && gfortran -o golden '" +
                          (kGoldenDir / "golden.f90").string() +
                          "' > build.log 2>&1 && ./golden > golden.txt";
  const int rc = std::system(cmd.c_str());
  // A file that cannot be opened gives an empty string and no exception.
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // Not fatal, so that the directory is still removed below; the build log has to be read before
  // that happens.
  EXPECT_EQ(rc, 0) << slurp(dir / "build.log");
  const std::string fresh = slurp(dir / "golden.txt");
  const std::string committed = slurp(kGoldenDir / "golden.txt");
  fs::remove_all(dir);
  // Two unreadable files would both be empty and compare equal, so an empty committed file has to
  // fail first.
  ASSERT_FALSE(committed.empty());
  // Compares whole files, case lines included. EXPECT_TRUE keeps both texts out of the failure
  // message.
  EXPECT_TRUE(fresh == committed) << "golden.f90 output differs from golden.txt; regenerate it";
}

TEST(FortranFormat, RejectsMalformedFormatsAndMismatchedValues) {
  // Values are picked so that each row breaks one rule: (F5) gets a real, leaving the absent
  // decimals as its error. In the last row I3 takes 1 and reversion returns to 2('a'), which never
  // consumes the 2; without an exception, records would be written forever.
  const struct {
    const char* fmt;
    std::vector<Item> items;
  } bad[] = {
      {"I4", {1}},              // no parentheses
      {"(I4", {1}},             // unclosed
      {"(I4) x", {1}},          // text after the format
      {"(I4,)", {1}},           // dangling comma
      {"(Q4)", {1}},            // unknown descriptor
      {"(F5)", {1.0}},          // F without decimals
      {"(E10.0)", {1.0}},       // E needs a digit
      {"(E0.3)", {1.0}},        // zero-width E
      {"(ES10.2E0)", {1.0}},    // zero exponent width
      {"(A0)", {"x"}},          // zero-width A
      {"(0I3)", {1}},           // zero repeat
      {"(2'ab')", {}},          // repeated literal
      {"('abc)", {}},           // unterminated literal
      {"(I4)", {1.5}},          // real for I
      {"(F5.1)", {1}},          // integer for F
      {"(A)", {1}},             // integer for A
      {"(L1)", {1}},            // integer for L
      {"(I4)", {true}},         // logical for I
      {"('x')", {1}},           // values but no data descriptor
      {"(I3,2('a'))", {1, 2}},  // reversion that never takes a value
  };
  for (const auto& b : bad) EXPECT_THROW(format(b.fmt, b.items), std::invalid_argument) << b.fmt;
}

TEST(FortranFormat, PrintWritesRecordsAndNewline) {
  ::testing::internal::CaptureStdout();
  // The slash ends the first record and print ends the last, giving two lines. In the
  // list-directed line, a blank opens the record and the integer is right-aligned in 12 columns,
  // hence 11 blanks before the 1.
  print("(I3/A)", {5, "x"});
  print_list({"a", 1});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  5\nx\n a           1\n");
}

// Console numbers keep their letter E whatever the exponent: two digits as
// ES16.6 writes them, three where ES16.6 would drop the E ("1.000000-300").
TEST(FortranFormat, ScientificAlwaysWritesItsExponentLetter) {
  // The third digit comes in at exponent 99 already: 2.5e99 is expected as E+099. That leaves room
  // for a carry, as 9.99999999e99 rounds up to 1.000000E+100 at six decimals.
  const struct {
    double v;
    const char* text;
  } cases[] = {{1e-300, "1.000000E-300"},  {-1.222191e-3, "-1.222191E-03"},
               {9.99999999e99, "1.000000E+100"}, {2.5e99, "2.500000E+099"},
               {0.0, "0.000000E+00"},        {123456.0, "1.234560E+05"}};
  for (const auto& c : cases) EXPECT_EQ(scientific(c.v, 6), c.text) << c.v;
}

}  // namespace
}  // namespace fimres::ff
