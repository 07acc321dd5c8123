// Foam results: the VTK fields and well values as VTK's own reader sees them
// (python3-vtk9; those checks are skipped where it is not installed), the
// well totals (absolute rates and their cumulatives), the balance banner,
// the text and restart records and the JSON fields.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "../output/output_test_support.hpp"
#include "../reset_all_state.hpp"
#include "addons/foam_results.hpp"
#include "addons/foam_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/restart_record.hpp"
#include "core/sha_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output/vtk/vtk_writer.hpp"

namespace fimres {
namespace {

using namespace output_test;

// Shifts from the zero-based vector to the one-based Array: element n lands at n + 1. An empty
// vector gives an Array of size 0, which is how the empty result lists of set_up({}, {}) arise.
template <typename T>
Array<T, 1> array_of(const std::vector<T>& v) {
  Array<T, 1> a(static_cast<int>(v.size()));
  for (std::size_t n = 0; n < v.size(); ++n) a(static_cast<int>(n) + 1) = v[n];
  return a;
}

// A padded grid of two blocks in i (cells 6 and 7 of 4 x 3 x 3 numbers), the
// foam state sized for it and two wells; the result lists as given.
void set_up(const std::vector<std::string>& outres, const std::vector<std::string>& outwell) {
  // Resets everything first, so a test can call this once per case in a loop and each case starts
  // from the same numbers.
  test_support::reset_all_state();
  make_padded_grid(2, 1, 1);
  auto& sha = sha_variables;
  auto& foam = foam_variables;
  sha.idv.allocate(2);
  // Indices count the padding layer, so the first real block is (2, 2, 2) and its neighbour in i
  // is (3, 2, 2).
  sha.idv(1) = sha.idm(2, 2, 2);
  sha.idv(2) = sha.idm(3, 2, 2);
  sha.nwells = 2;
  // These arrays are indexed by cell number, padding included, hence nf entries. The two below are
  // indexed by well number, hence one entry for each of the two wells.
  for (Array<double, 1>* a :
       {&foam.ftextk, &foam.ftextn, &foam.velfk, &foam.velfn, &foam.x_trapk, &foam.x_flowk,
        &foam.qfgk, &foam.df_genk, &foam.df_coak}) {
    a->allocate(sha.nf);
  }
  foam.qfg.allocate(2);
  foam.qfgac.allocate(2);
  // Count and list are set from the same vector and must stay in step.
  foam.foamnoutr = static_cast<int>(outres.size());
  foam.foamoutres = array_of(outres);
  foam.foamnoutw = static_cast<int>(outwell.size());
  foam.foamoutwell = array_of(outwell);
  const int a = sha.idv(1), b = sha.idv(2);
  foam.ftextk(a) = 1.5e6;
  foam.ftextk(b) = 2.5e6;
  // Trapped and flowing fractions add up to 1 in each block: 0.25 + 0.75 and 0.5 + 0.5.
  foam.x_trapk(a) = 0.25;
  foam.x_trapk(b) = 0.5;
  foam.x_flowk(a) = 0.75;
  foam.x_flowk(b) = 0.5;
  // The wells get different values, so a result taken from the wrong well shows: 3 and 30 for well
  // 1, 4 and 40 for well 2.
  foam.qfg(1) = 3.0;
  foam.qfg(2) = 4.0;
  foam.qfgac(1) = 30.0;
  foam.qfgac(2) = 40.0;
}

TEST(FoamVtk, FieldsAndWellValuesReadByVtk) {
  TempFolder folder("foam_vtk");
  fs::create_directory("vtk");
  set_up({"FTEXT", "XFLOW", "XTRAP", "PRES"}, {"QFTEXT", "QFTEXTAC"});
  auto& sha = sha_variables;
  sha.meshtype = "CART";
  set_mesh_conf("CART", 2, 1, 1);
  set_file_loc_name("vtk/", "case");
  Array<double, 2> tops(2, 1);
  tops = 100.0;
  set_tops(tops);
  set_inactive(sha.lib);
  set_real_index(sha.idm);
  set_cart(array_of<double>({10.0, 10.0}), array_of<double>({10.0}), array_of<double>({5.0}));
  // Well 2 perforates the second block.
  allocwellsvtk(array_of<int>({2}));
  // Mid-depth of the layer: top 100 plus half the thickness of 5.
  Array<double, 3> depths(4, 3, 3);
  depths = 102.5;
  // The perforation is given in padded indices (3, 2, 2), the same cell as idv(2). The coordinates
  // 5 and 15 are the centres of the two blocks, each 10 long, with the outer edges 0 and 20 at the
  // ends.
  setwells(array_of<int>({2}), array_of<int>({1}), array_of<int>({3}), array_of<int>({2}),
           array_of<int>({2}), array_of<double>({0.0, 5.0, 15.0, 20.0}),
           array_of<double>({0.0, 5.0, 10.0}), depths, array_of<double>({0.0, 5.0, 0.0}),
           array_of<double>({1.0}));
  write_base_vtk();
  // The foam code picks the names and values and hands them to the VTK writer through the
  // callback. This has to happen between the base output and the finishing call.
  foam_vtk(write_scalar);
  foam_vtk_wells(write_well);
  finish_vtk_print();

  // The skip comes after the writing, so the writers still run where the reader is missing and
  // just the read-back is left out.
  if (!vtk_reader_available()) GTEST_SKIP() << "python3-vtk9 is not installed";
  const auto field = read_with_vtk("vtk/case_0.vtk");
  EXPECT_TRUE(field["errors"].empty()) << field["errors"].dump();
  EXPECT_EQ(field["cell_arrays"]["TextFoam"], nlohmann::json({1.5e6, 2.5e6}));
  EXPECT_EQ(field["cell_arrays"]["FlowFoam"], nlohmann::json({0.75, 0.5}));
  EXPECT_EQ(field["cell_arrays"]["TrappFoam"], nlohmann::json({0.25, 0.5}));
  // Four names were asked for, but "PRES" is no foam result and must leave no array behind.
  EXPECT_EQ(field["cell_arrays"].size(), 3u) << field["cell_arrays"].dump();
  const auto well = read_with_vtk("vtk/Well2_0.vtk");
  EXPECT_TRUE(well["errors"].empty()) << well["errors"].dump();
  // A well has one value per result, repeated on all 12 cells of its mesh.
  EXPECT_EQ(well["cell_arrays"]["QFTEXT"], nlohmann::json(std::vector<double>(12, 4.0)));
  EXPECT_EQ(well["cell_arrays"]["QFTEXTAC"], nlohmann::json(std::vector<double>(12, 40.0)));
}

// "FTEXTX" begins with a valid name, so this also fails if names are matched by prefix instead of
// in full.
TEST(FoamVtk, ListsThatNameNoFoamResultWriteNothing) {
  set_up({"PRES", "FTEXTX"}, {"BHFP"});
  int calls = 0;
  foam_vtk([&](std::string_view, const Array<double, 1>&, double) { ++calls; });
  foam_vtk_wells([&](int, std::string_view, double, double) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// ---- Well totals and balance -------------------------------------------------

struct WellTotalCase {
  const char* what;
  std::vector<double> rates;  // perforation rates of well 2 (cells 6, 7)
  double rate;                // expected foam rate of well 2
};

// The absolute value is taken of the sum, not of each perforation: 1.5 and -0.5 give 1.0, not 2.0.
TEST(FoamTotalWellRate, AbsoluteSumOfThePerforationsAndItsCumulative) {
  const WellTotalCase cases[] = {
      {"a producer: rates out of the blocks are negative", {-1.5, -0.5}, 2.0},
      {"a sum that is positive", {1.5, -0.5}, 1.0},
      {"no production (an injector's cells)", {0.0, 0.0}, 0.0},
  };
  for (const WellTotalCase& c : cases) {
    set_up({}, {});
    auto& sha = sha_variables;
    auto& foam = foam_variables;
    sha.dt = 86400.0;
    // One well is in the interval. The lists below are indexed by its position there, 1, while
    // foam.qfg and foam.qfgac are indexed by its well number, 2.
    sha.nw = 1;
    sha.well = array_of<int>({2});
    sha.nbpw = array_of<int>({2});
    sha.idbp.allocate(1, 2);
    sha.idbp(1, 1) = sha.idv(1);
    sha.idbp(1, 2) = sha.idv(2);
    foam.qfgk(sha.idv(1)) = c.rates[0];
    foam.qfgk(sha.idv(2)) = c.rates[1];
    foam_total_well_rate();
    EXPECT_DOUBLE_EQ(foam.qfg(2), c.rate) << c.what;
    // The cumulative grows from the 40 of set_up by rate times step length: the first case gives
    // 40 + 2 * 86400 = 172840.
    EXPECT_DOUBLE_EQ(foam.qfgac(2), 40.0 + c.rate * 86400.0) << c.what;
    // The rate of 3 left by set_up must be cleared, while the cumulative of 30 is kept.
    EXPECT_EQ(foam.qfg(1), 0.0) << c.what << ": a well not in the interval";
    EXPECT_EQ(foam.qfgac(1), 30.0) << c.what;
    // The field total keeps its sign: -2 in the first case, where the well rate is +2.
    EXPECT_DOUBLE_EQ(foam.sqfg, c.rates[0] + c.rates[1]) << c.what;
  }
}

// A final newline adds no empty last line, and empty text gives an empty list, which the tests use
// to check that nothing was printed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct BalanceCase {
  const char* what;
  double error;  // the foam produced in one block, nothing else changing
  bool banner;
};

// The limit applies to the absolute value and is exclusive, so -10 stays silent. A NaN compares
// false with any limit, so a plain "greater than 10" would let it pass unnoticed.
TEST(FoamMaterialBalance, BannerAboveTenOrNotANumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const BalanceCase cases[] = {
      {"exactly 10", -10.0, false},
      {"just above 10", 10.000001, true},
      {"not a number", nan, true},
      {"zero", 0.0, false},
  };
  for (const BalanceCase& c : cases) {
    set_up({}, {});
    auto& sha = sha_variables;
    auto& foam = foam_variables;
    sha.dt = 1.0;
    sha.vb.allocate(sha.nf);
    // Unit volume and unit step leave the rate set below as the whole balance error.
    sha.vb = 1.0;
    cmp_variables.saturation_k.allocate(3, sha.nf);
    cmp_variables.saturation_n.allocate(3, sha.nf);
    bom_variables.fik.allocate(sha.nf);
    bom_variables.fin.allocate(sha.nf);
    // Clears the textures from set_up, which would otherwise enter the balance as storage.
    foam.ftextk = 0.0;
    foam.qfgk(sha.idv(2)) = c.error;
    testing::internal::CaptureStdout();
    foam_material_balance();
    const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
    if (!c.banner) {
      EXPECT_TRUE(lines.empty()) << c.what;
      EXPECT_DOUBLE_EQ(foam.ebmfoam, std::abs(c.error)) << c.what;
      continue;
    }
    // On an accepted step: a warning that says the run goes on.
    ASSERT_EQ(lines.size(), 8u) << c.what;
    EXPECT_EQ(lines[1],
              "     =============================== WARNING ==============================");
    EXPECT_EQ(lines[3], "         The accepted step's foam balance misses by more than 10;");
    EXPECT_EQ(lines[4], "         the step is kept and the run goes on:");
    // Tests for a prefix only, since the printed value differs between the two banner cases.
    EXPECT_EQ(lines[5].rfind("         EBMFOAM =", 0), 0u) << lines[5];
    EXPECT_EQ(lines[7],
              "     ======================================================================");
  }
}

// The balance over two blocks closes when each holds its own texture
// balance: storage, kinetics and production cancel, the face flows cancel
// between the blocks.
TEST(FoamMaterialBalance, ClosedBalanceOfTwoBlocks) {
  set_up({}, {});
  auto& sha = sha_variables;
  auto& foam = foam_variables;
  sha.dt = 100.0;
  sha.vb.allocate(sha.nf);
  sha.vb = 8.0;
  cmp_variables.saturation_k.allocate(3, sha.nf);
  cmp_variables.saturation_n.allocate(3, sha.nf);
  bom_variables.fik.allocate(sha.nf);
  bom_variables.fin.allocate(sha.nf);
  const int a = sha.idv(1), b = sha.idv(2);
  for (int c : {a, b}) {
    cmp_variables.saturation_k(2, c) = 0.4;
    cmp_variables.saturation_n(2, c) = 0.3;
    bom_variables.fik(c) = 0.2;
    bom_variables.fin(c) = 0.2;
  }
  foam.ftextk(a) = 2.0;
  foam.ftextk(b) = 1.0;
  foam.ftextn(a) = 1.0;
  foam.ftextn(b) = 1.0;
  foam.df_genk(a) = 0.01;
  foam.df_coak(a) = 0.002;
  // Block a: storage 8/100 (0.2 0.4 2 - 0.2 0.3 1) = 0.008; kinetics 0.4 0.2 8 (0.01 - 0.004).
  const double stored = 8.0 / 100.0 * (0.2 * 0.4 * 2.0 - 0.2 * 0.3 * 1.0) +
                        8.0 / 100.0 * (0.2 * 0.4 * 1.0 - 0.2 * 0.3 * 1.0);
  // Gives 0.64 * 0.006 = 0.00384, against a total storage of 0.008 + 0.0016 = 0.0096.
  const double made = 0.4 * 0.2 * 8.0 * (0.01 - 2.0 * 0.002);
  // The whole remainder, 0.00576, is put in block b although block a has the kinetics, so neither
  // block closes alone and only the sum over both does.
  foam.qfgk(b) = stored - made;  // what left through the producer balances the rest
  testing::internal::CaptureStdout();
  foam_material_balance();
  EXPECT_TRUE(testing::internal::GetCapturedStdout().empty());
  EXPECT_NEAR(foam.ebmfoam, 0.0, 1e-15);
}

// ---- Text, restart and JSON records -----------------------------------------

std::vector<double> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// The names are deliberately out of any natural order and include the foreign "PRES", so six names
// must give five records in the order asked.
TEST(FoamTextResults, OneRecordPerChosenFieldInListOrder) {
  set_up({"KRF", "FTEXT", "UF", "PRES", "XTRAP", "XFLOW"}, {"QFTEXTAC", "BHFP", "QFTEXT"});
  auto& sha = sha_variables;
  sha.viscconv = 1e-8;  // bar*s per cP
  cmp_variables.phase_visc_k.allocate(3, sha.nf);
  cmp_variables.relative_perm_k.allocate(3, sha.nf);
  // Viscosities are printed divided by viscconv: 2e-10 / 1e-8 = 0.02.
  cmp_variables.phase_visc_k(2, sha.idv(1)) = 2e-10;
  cmp_variables.phase_visc_k(2, sha.idv(2)) = 3e-10;
  cmp_variables.relative_perm_k(2, sha.idv(1)) = 0.125;
  cmp_variables.relative_perm_k(2, sha.idv(2)) = 0.0625;
  std::ostringstream output;
  int unit = 17;
  sha.numimp = 0;
  foam_print_reservoir(output, unit);
  EXPECT_EQ(unit, 17);
  const std::vector<std::string> lines = lines_of(output.str());
  ASSERT_EQ(lines.size(), 5u) << output.str();
  const std::vector<std::vector<double>> expected = {
      {0.125, 0.0625}, {1.5e6, 2.5e6}, {0.02, 0.03}, {0.25, 0.5}, {0.75, 0.5}};
  for (std::size_t r = 0; r < lines.size(); ++r) {
    // Two values in fields 25 characters wide.
    EXPECT_EQ(lines[r].size(), 50u) << r;
    const std::vector<double> v = numbers_of(lines[r]);
    ASSERT_EQ(v.size(), 2u) << r;
    // The tolerance is absolute, 2.5e-8, scaled to the largest texture, so it is much looser for
    // the small values.
    for (std::size_t k = 0; k < 2; ++k) EXPECT_NEAR(v[k], expected[r][k], 1e-14 * 2.5e6) << r;
  }

  std::ostringstream well;
  foam_print_wells(2, well, "NO");
  EXPECT_EQ(numbers_of(well.str()), std::vector<double>({40.0, 4.0}));
  // The values are left on an open row, with no line end of their own.
  EXPECT_EQ(well.str().find('\n'), std::string::npos);
  // Their heads, one a value: the unknown "BHFP" has neither.
  TempFolder folder("foam_heads");
  std::vector<std::ofstream> files(1);
  files[0].open("Well_2.txt");
  foam_well_heads(files);
  // Closing flushes the heads to disk before they are read back.
  files[0].close();
  EXPECT_EQ(read_text("Well_2.txt"), "QFTEXTAC\tQFTEXT\t");
}

// The texture and the foam velocity, two records that a file of layout 2
// reads back onto both levels.
TEST(FoamRestartRecord, TextureAndVelocityReadBackAsTwoRecords) {
  set_up({}, {});
  auto& sha = sha_variables;
  auto& foam = foam_variables;
  // Thirds have no finite decimal form, so they show any loss of digits in the text record;
  // 7.25e11 covers a large exponent.
  foam.ftextk(sha.idv(1)) = 1.0 / 3.0;
  foam.ftextk(sha.idv(2)) = 7.25e11;
  foam.velfk(sha.idv(1)) = 2.0 / 3.0 * 1e-5;
  foam.velfk(sha.idv(2)) = 0.125;
  const Array<double, 1> texture = foam.ftextk, velocity = foam.velfk;
  std::stringstream file;
  sha.numimp = 0;
  foam_print_restart(file);
  EXPECT_EQ(lines_of(file.str()).size(), 2u);
  // Zeroed so that the values checked below can come only from the record.
  foam.ftextk.fill(0.0);
  foam.velfk.fill(0.0);
  RestartUnit unit(file, "Restart.rst");
  unit.layout = 2;
  sha.numimp = 0;
  foam_restart_data(unit);
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    EXPECT_NEAR(foam.ftextn(c), texture(c), 1e-15 * texture(c)) << b;
    // Exact equality holds here because both time levels must receive the same number read,
    // whatever rounding the text caused.
    EXPECT_EQ(foam.ftextk(c), foam.ftextn(c)) << b;
    EXPECT_NEAR(foam.velfk(c), velocity(c), 1e-15 * velocity(c)) << b;
  }
}

TEST(FoamJsonResults, ChosenFieldsPerGridPosition) {
  set_up({"XFLOW", "FTEXT", "UF"}, {});
  JsonNode level = JsonNode::object();
  json_variables.time_level = &level;
  json_foam_add_reservoir();
  // The global pointer refers to a local object and must not outlive this test.
  json_variables.time_level = nullptr;
  // "UF" is a valid text result but gets no JSON entry.
  EXPECT_EQ(level.size(), 2u) << level.dump();
  EXPECT_EQ(level["FTEXT"], JsonNode({1.5e6, 2.5e6}));
  EXPECT_EQ(level["XFLOW"], JsonNode({0.75, 0.5}));
  // Keys keep the order of the list; sorted keys would put "FTEXT" first.
  EXPECT_EQ(level.begin().key(), "XFLOW");
}

}  // namespace
}  // namespace fimres
