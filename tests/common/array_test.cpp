// Fortran-style arrays and fixed-width texts: the layout every grid and table
// relies on (column-major, per-dimension lower bounds), and the bounds check of
// the test build that turns an off-by-one into a failing test.
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/array.hpp"
#include "common/text.hpp"

namespace fimres {
namespace {

TEST(Array, ColumnMajorWithFirstIndexFastest) {
  Array<int, 3> a(3, 2, 2);
  int n = 0;
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= 3; ++i) a(i, j, k) = n++;
  // Storage follows the loop above: i varies fastest, then j, then k.
  for (int c = 0; c < 12; ++c) EXPECT_EQ(a.data()[c], c);
  EXPECT_EQ(a.size(), 12u);
  EXPECT_EQ(a.size(1), 3);
  EXPECT_EQ(a.size(3), 2);
}

TEST(Array, ExplicitLowerBounds) {
  Array<double, 2> padded;
  padded.allocate(Bounds{0, 4}, Bounds{1, 2});
  EXPECT_EQ(padded.lbound(1), 0);
  EXPECT_EQ(padded.ubound(1), 4);
  EXPECT_EQ(padded.size(), 10u);
  padded(0, 1) = 1.5;
  padded(4, 2) = 2.5;
  EXPECT_EQ(padded.data()[0], 1.5);
  EXPECT_EQ(padded.data()[9], 2.5);
}

TEST(Array, AllocationZeroesAndDeallocationEmpties) {
  Array<double, 1> a;
  EXPECT_FALSE(a.allocated());
  a.allocate(4);
  EXPECT_TRUE(a.allocated());
  for (double v : a) EXPECT_EQ(v, 0.0);
  a = 7.0;
  EXPECT_EQ(a(4), 7.0);
  a.deallocate();
  EXPECT_FALSE(a.allocated());
  EXPECT_EQ(a.size(), 0u);
}

#ifdef FIMRES_CHECK_BOUNDS
TEST(Array, OutOfBoundsAccessIsCaught) {
  Array<int, 3> a(3, 2, 2);
  EXPECT_THROW(a(0, 1, 1), std::out_of_range);  // below the lower bound
  EXPECT_THROW(a(4, 1, 1), std::out_of_range);  // one past the end of dimension 1
  EXPECT_THROW(a(1, 1, 3), std::out_of_range);  // past the last dimension
  EXPECT_NO_THROW(a(3, 2, 2));
  Array<double, 1> absent;
  EXPECT_THROW(absent(1), std::out_of_range);
}
#endif

TEST(Text, KeywordsIgnoreTrailingBlanksOnly) {
  struct Case {
    const char* value;
    const char* keyword;
    bool equal;
  };
  const Case cases[] = {
      {"YES", "YES", true},   {"YES                 ", "YES", true}, {" YES", "YES", false},
      {"yes", "YES", false},  {"", "", true},                      {"    ", "", true},
      {"YESS", "YES", false}, {"CMP", "CMP   ", true},
      // Blanks are passed over eight at a time: a character in the first,
      // at the edge of, or past the last whole group of eight is seen.
      {"CMP                 ", "CMP", true},  {"CMP    X            ", "CMP", false},
      {"CMP        X        ", "CMP", false}, {"CMP                X", "CMP", false},
      {"CMP             X   ", "CMP", false}, {"                ", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keyword_is(c.value, c.keyword), c.equal) << "'" << c.value << "' vs '" << c.keyword
                                                       << "'";
  }
}

TEST(Text, FixedWidthCutsOrPads) {
  EXPECT_EQ(fixed_text("BOM", 5), "BOM  ");
  EXPECT_EQ(fixed_text("PRODUCERX", 8), "PRODUCER");
  EXPECT_EQ(fixed_text("", 3), "   ");
  EXPECT_EQ(trim("  a b  "), "a b");
  // Trailing blanks in groups of eight and fewer, and a field of blanks only.
  EXPECT_EQ(trim_right("CMP                 "), "CMP");
  EXPECT_EQ(trim_right("PCMP    X       "), "PCMP    X");
  EXPECT_EQ(trim_right("X        "), "X");
  EXPECT_EQ(trim_right("                "), "");
  EXPECT_EQ(trim_right("ABCDEFGH"), "ABCDEFGH");
  EXPECT_TRUE(is_blank("   "));
}

}  // namespace
}  // namespace fimres
