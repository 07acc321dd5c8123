// The block-array record: values of the active blocks in idv order, two
// blanks and "ES23.15E3" each, nb values a line, counted by numimp.
#include "output/print_data.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/sha_variables.hpp"

namespace fimres {
namespace {

// Three active blocks in cells 5, 7 and 9 of 10; values 1.5, -2 and 0 there
// and a marker in every other cell.
Array<double, 1> three_blocks() {
  sha_variables = {};
  auto& sha = sha_variables;
  sha.nb = 3;
  sha.idv.allocate(3);
  sha.idv(1) = 5;
  sha.idv(2) = 7;
  sha.idv(3) = 9;
  Array<double, 1> values(10);
  values = 777.0;
  values(5) = 1.5;
  values(7) = -2.0;
  values(9) = 0.0;
  return values;
}

// Fields of "(2X, ES23.15E3)" as gfortran writes them.
const std::string f_15 = "   1.500000000000000E+000";
const std::string f_m2 = "  -2.000000000000000E+000";
const std::string f_0 = "   0.000000000000000E+000";

TEST(PrintData, OneCallWritesOneLineOfTheActiveBlocks) {
  const auto values = three_blocks();
  std::ostringstream out;
  print_data(out, values, 1.0);
  EXPECT_EQ(out.str(), f_15 + f_m2 + f_0 + "\n");
  EXPECT_EQ(sha_variables.numimp, 0);
}

TEST(PrintData, FactorMultipliesEveryValue) {
  const auto values = three_blocks();
  std::ostringstream out;
  print_data(out, values, 14.5);
  EXPECT_EQ(out.str().substr(0, 25), "   2.175000000000000E+001");
  EXPECT_EQ(out.str().find("7.77"), std::string::npos);  // inactive cells never appear
}

TEST(PrintData, OpenLineIsContinuedAndTheLastValueStartsANewOne) {
  const auto values = three_blocks();
  std::ostringstream out;
  print_data(out, values, 1.0);
  sha_variables.numimp = 1;
  print_data(out, values, 1.0);
  EXPECT_EQ(out.str(), f_15 + f_m2 + f_0 + "\n" + f_15 + f_m2 + "\n" + f_0);
  EXPECT_EQ(sha_variables.numimp, 1);
}

TEST(PrintData, NoActiveBlocksWritesNothing) {
  auto values = three_blocks();
  sha_variables.nb = 0;
  sha_variables.numimp = 2;
  std::ostringstream out;
  print_data(out, values, 1.0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(sha_variables.numimp, 2);
}

TEST(PrintData, RowsOfTwoDimensionalArrays) {
  three_blocks();
  Array<double, 2> table(2, 10);
  for (int c = 1; c <= 10; ++c) table(2, c) = c;
  std::ostringstream out;
  print_cells(
      out, [&](int c) { return table(2, c); }, 1.0);
  EXPECT_EQ(out.str(),
            "   5.000000000000000E+000   7.000000000000000E+000   9.000000000000000E+000\n");
}

TEST(PrintData, NonFiniteValuesAreWrittenAsTheyAre) {
  auto values = three_blocks();
  values(7) = std::numeric_limits<double>::quiet_NaN();
  std::ostringstream out;
  print_data(out, values, 1.0);
  EXPECT_EQ(out.str().substr(25, 25), std::string(22, ' ') + "NaN");
}

TEST(ResultCells, TableCellAndAdvanceChoice) {
  EXPECT_EQ(table_cell(1.5), f_15 + "\t");
  std::ostringstream kept, ended;
  write_cell(kept, -2.0, "No ");
  write_cell(ended, -2.0, "YES");
  EXPECT_EQ(kept.str(), f_m2 + "\t");
  EXPECT_EQ(ended.str(), f_m2 + "\t\n");
}

}  // namespace
}  // namespace fimres
