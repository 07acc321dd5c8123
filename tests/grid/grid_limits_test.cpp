// The largest grid the program numbers, at both of its edges: the block
// count (nine numbers per block in the VTK cell list must stay an int) and
// the padded cell count (one ghost layer on every side). The largest grid
// of each kind passes; one block more is refused, and the refusal says which
// count and its bound.
#include "grid/grid_limits.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace fimres {
namespace {

using grid_limits::size_fault;

TEST(GridLimits, LargestGridsPassAndOneBlockMoreIsRefused) {
  static_assert(grid_limits::largest_blocks * 9 <= INT_MAX);
  static_assert((grid_limits::largest_blocks + 1) * 9 > INT_MAX);
  // 238609294 = 434 x 1661 x 331 blocks exactly, 436 x 1663 x 333 padded cells.
  EXPECT_FALSE(size_fault(434, 1661, 331));
  // 238609295 = 5 x 131 x 364289 blocks, well within the padded count.
  const auto blocks = size_fault(5, 131, 364289);
  ASSERT_TRUE(blocks);
  EXPECT_NE(blocks->find("gives 238609295 blocks"), std::string::npos) << *blocks;
  EXPECT_NE(blocks->find("at most 238609294 blocks"), std::string::npos) << *blocks;

  // A column: 3 x 3 x (238609292 + 2) = 2147483646 padded cells passes,
  // one layer more gives 2147483655.
  EXPECT_FALSE(size_fault(1, 1, 238609292));
  const auto padded = size_fault(1, 1, 238609293);
  ASSERT_TRUE(padded);
  EXPECT_NE(padded->find("gives 2147483655 cells with the ghost layer"), std::string::npos)
      << *padded;
  EXPECT_NE(padded->find("at most 2147483647"), std::string::npos) << *padded;
}

TEST(GridLimits, SizesOfAnyIntGiveTheirTrueProduct) {
  // 2000^3 overflows an int; 2147483647^3 overflows 64 bits.
  const auto cube = size_fault(2000, 2000, 2000);
  ASSERT_TRUE(cube);
  EXPECT_NE(cube->find("gives 8000000000 blocks"), std::string::npos) << *cube;
  const auto largest = size_fault(INT_MAX, INT_MAX, INT_MAX);
  ASSERT_TRUE(largest);
  EXPECT_NE(largest->find("gives more than 9223372036854775807 blocks"), std::string::npos)
      << *largest;
  const auto line = size_fault(INT_MAX, 1, 1);
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("gives 2147483647 blocks"), std::string::npos) << *line;
  EXPECT_FALSE(size_fault(1, 1, 1));
}

}  // namespace
}  // namespace fimres
