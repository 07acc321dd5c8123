// The module-level Jacobian: its set-up and release as base-case mode runs
// them, the numbering of a well set, the assembly against the object
// assembly on the synthetic model, the second system's step, and the text
// dumps (golden files).
#include "linear/fdjr_int.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "linear/fdjr_type.hpp"
#include "synthetic_model.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;
using synthetic::Grid;
using synthetic::Model;
using synthetic::Well;

// The row stencil the grid set-up hands over: the block, then its active
// neighbours east to bottom.
struct Stencil {
  Array<int, 1> nfaces;
  Array<int, 2> ifaces;
  explicit Stencil(const Grid& g) : nfaces(g.nb), ifaces(g.nb, 7) {
    for (int b = 1; b <= g.nb; ++b) {
      const int c = g.idv(b);
      nfaces(b) = 1;
      ifaces(b, 1) = b;
      for (int m : {g.le(c), g.lw(c), g.ln(c), g.ls(c), g.lt(c), g.lb(c)}) {
        if (m >= 1 && g.block(m) != 0) ifaces(b, ++nfaces(b)) = g.block(m);
      }
    }
  }
};

int dmesh_of(const Grid& g) {
  return (g.nx > 1) + (g.ny > 1) + (g.nz > 1);
}

void set_up(const Grid& g, int neq, const std::string& flowmodel) {
  const Stencil st(g);
  fdjr_int::fdjr_deallocation();
  fdjr_int::fdjr_init(neq, g.idv, g.le, g.lw, g.ln, g.ls, g.lt, g.lb, st.nfaces, st.ifaces,
                      dmesh_of(g), fixed_text(flowmodel, 20));
}

struct WellSet {
  int nw = 0;
  Array<std::string, 1> typew, wsop;
  Array<int, 1> nbpw;
  Array<int, 2> idbw;
  explicit WellSet(const std::vector<Well>& wells) : nw(static_cast<int>(wells.size())) {
    int mp = 0;
    for (const Well& w : wells) mp = std::max(mp, static_cast<int>(w.blocks.size()));
    typew.allocate(nw);
    wsop.allocate(nw);
    nbpw.allocate(nw);
    idbw.allocate(nw, mp);
    for (int i = 1; i <= nw; ++i) {
      typew(i) = fixed_text(wells[i - 1].type, 8);
      wsop(i) = fixed_text(wells[i - 1].mode, 4);
      nbpw(i) = static_cast<int>(wells[i - 1].blocks.size());
      for (int j = 1; j <= nbpw(i); ++j) idbw(i, j) = wells[i - 1].blocks[j - 1];
    }
  }
  void install() const { fdjr_int::fdjr_well(nw, typew, wsop, nbpw, idbw); }
};

void set_up_again(const Grid& g) {
  const Stencil st(g);
  fdjr_int::fdjr_init(3, g.idv, g.le, g.lw, g.ln, g.ls, g.lt, g.lb, st.nfaces, st.ifaces, 2, "BOM");
}

class ModuleJacobian : public ::testing::Test {
 protected:
  void SetUp() override {
    fdjr_int::reset();
    fdjr_type::state = {};
  }
  void TearDown() override {
    fdjr_int::reset();
    fdjr_type::state = {};
  }
};

// Base-case mode releases the module and sets it up again, with the
// black-oil equation count: 0 in every case the black-oil model did not
// size, 3 when it did. Both complete, also twice in a row.
TEST_F(ModuleJacobian, ReleaseThenSetUpWithZeroOrThreeUnknowns) {
  const Grid g(3, 2, 1);
  for (int neq : {0, 3, 0}) {
    set_up(g, neq, "BOM");
    const auto& s = fdjr_int::sha_fdjr;
    EXPECT_EQ(s.neq1, neq);
    EXPECT_EQ(s.nqr, g.nf * neq);
    EXPECT_EQ(s.ncol, 5);
    EXPECT_EQ(s.flowmodel, "BOM     ");
    EXPECT_EQ(s.iba(2), neq + 1);
    EXPECT_EQ(s.ibb(2), 2 * neq);
    // The well buffers cover 3 entries per cell whatever neq is.
    EXPECT_EQ(static_cast<int>(s.qwl.size()), g.nf * std::max(neq, 3));
    EXPECT_EQ(s.invfaces(3), 4);
  }
  // A set-up over a set-up is refused; a release on a fresh module is harmless.
  EXPECT_THROW(set_up_again(g), RunStopped);
  fdjr_int::reset();
  fdjr_int::fdjr_deallocation();
}

TEST_F(ModuleJacobian, WellSetNumbering) {
  const Grid g(3, 3, 1);
  const int neq = 3;
  const int base = g.nb * neq;
  auto& s = fdjr_int::sha_fdjr;
  auto& v = fdjr_int::vectors;

  // Black oil: a "BHFP" producer with two perforations owns six rows in
  // ranges of three; a shut well one row.
  set_up(g, neq, "BOM");
  WellSet({Well{.mode = "BHFP", .blocks = {2, 4}}, Well{.mode = "SHUT", .blocks = {7}}}).install();
  EXPECT_EQ(s.iwa(1), base + 1);
  EXPECT_EQ(s.iwb(1), base + 6);
  EXPECT_EQ(s.ipa(1, 1), base + 1);
  EXPECT_EQ(s.ips(1, 1), base + 3);
  EXPECT_EQ(s.ipa(1, 2), base + 4);
  EXPECT_EQ(s.ips(1, 2), base + 6);
  EXPECT_EQ(s.iwa(2), base + 7);
  EXPECT_EQ(s.iwb(2), base + 7);
  EXPECT_EQ(v.n, base + 7);
  EXPECT_EQ(s.snw, 7);
  EXPECT_EQ(s.idwb(4), 1);
  EXPECT_EQ(s.idwb(7), 2);
  for (const auto* r : {&v.rk0, &v.rk1, &v.rk2}) {
    for (double x : *r) EXPECT_EQ(x, 0.0);
  }

  // Compositional: "BHFP" and "SHUT" wells have no unknowns.
  set_up(g, neq, "CMP");
  WellSet({Well{.mode = "BHFP", .blocks = {2}}, Well{.mode = "SHUT", .blocks = {5}},
           Well{.mode = "QGSC", .blocks = {7}}})
      .install();
  EXPECT_EQ(s.neqw(1), 0);
  EXPECT_EQ(s.neqw(2), 0);
  EXPECT_EQ(s.neqw(3), 1);
  EXPECT_EQ(v.n, base + 1);

  // No wells: the block rows only, and the stencil capacity.
  set_up(g, neq, "BOM");
  v.rk0.allocate(1);
  v.rk0(1) = 5.0;
  WellSet({}).install();
  EXPECT_EQ(v.n, base);
  EXPECT_EQ(s.nnzmax, g.nb * neq * neq * s.ncol);
  EXPECT_EQ(static_cast<int>(v.rk0.size()), base);
  for (const auto* r : {&v.rk0, &v.rk1, &v.rk2}) {
    for (double x : *r) EXPECT_EQ(x, 0.0);
  }
}

TEST_F(ModuleJacobian, UnassemblableWellSetsStopWithAMessage) {
  const Grid g(2, 2, 1);
  set_up(g, 3, "THM");
  EXPECT_THROW(WellSet({Well{.blocks = {1}}}).install(), RunStopped);
  set_up(g, 3, "BOM");
  EXPECT_THROW(WellSet({Well{.blocks = {0}}}).install(), RunStopped);
}

// Entries summed by (row, column).
std::map<std::pair<int, int>, double> summed(const Array<int, 1>& rows, const Array<int, 1>& cols,
                                             const Array<double, 1>& values, int nnz) {
  std::map<std::pair<int, int>, double> m;
  for (int k = 1; k <= nnz; ++k) m[{rows(k), cols(k)}] += values(k);
  return m;
}

struct AssemblyCase {
  const char* name;
  int nx, ny, nz;
  const char* flowmodel;
  std::vector<Well> wells;
};

// The module's assembly gives the object assembly's residual and, with
// entries of one position summed, its matrix.
TEST_F(ModuleJacobian, AssemblyMatchesTheObjectAssembly) {
  const std::vector<AssemblyCase> cases = {
      {"black oil, every kind of well",
       3,
       3,
       2,
       "BOM",
       {Well{.mode = "BHFP", .blocks = {1, 5}},
        Well{.type = "INJECTOR", .mode = "BHFP", .blocks = {9}},
        Well{.mode = "QOSC", .blocks = {12, 14}}, Well{.mode = "SHUT", .blocks = {18}}}},
      {"compositional rate and pressure wells",
       4,
       2,
       1,
       "CMP",
       {Well{.mode = "QGSC", .blocks = {1, 2}}, Well{.mode = "BHFP", .blocks = {8}}}},
      {"a single block with a one-perforation producer",
       1,
       1,
       1,
       "BOM",
       {Well{.mode = "BHFP", .blocks = {1}}}},
      {"one perforation per well",
       2,
       1,
       1,
       "BOM",
       {Well{.mode = "BHFP", .blocks = {1}}, Well{.mode = "QWSC", .blocks = {2}}}},
  };
  const int neq = 3;
  for (const AssemblyCase& c : cases) {
    SCOPED_TRACE(c.name);
    fdjr_int::reset();
    fdjr_type::state = {};
    const Grid g(c.nx, c.ny, c.nz);
    const Model model(g, neq, c.flowmodel, c.wells);

    // The object assembly.
    fdjr_type::fdjr_init(neq, g.idv, g.le, g.lw, g.ln, g.ls, g.lt, g.lb, c.flowmodel);
    model.install_wells();
    auto& jac = fdjr_type::state.mymain;
    model.pack(jac);
    fdjr_type::fdjr(model.block_callback(), model.well_callback());
    const std::vector<double> rk(jac.rk.begin(), jac.rk.end());
    const auto entries = summed(jac.rowind, jac.colind, jac.acoo, jac.nnz);

    // The module's, on the same unknowns.
    set_up(g, neq, c.flowmodel);
    WellSet(c.wells).install();
    auto& v = fdjr_int::vectors;
    auto& s = fdjr_int::sha_fdjr;
    ASSERT_EQ(v.n, jac.n);
    std::copy(jac.yk.begin(), jac.yk.end(), v.yk.begin());
    const std::vector<double> yk_before(v.yk.begin(), v.yk.end());
    const auto block = model.block_callback();
    fdjr_int::fdjr(
        [&](char mode, int id, int iw, std::span<const double> x, std::span<double> flux,
            std::span<double> src, std::span<double> acc) {
          EXPECT_NE(mode, 'N');
          block(1, neq, mode, id, iw, x, flux, src, acc);
        },
        model.well_callback());
    EXPECT_TRUE(std::equal(yk_before.begin(), yk_before.end(), v.yk.begin()));
    ASSERT_LE(v.nnz, s.nnzmax);
    for (int r = 1; r <= v.n; ++r) {
      EXPECT_NEAR(v.rk(r), rk[static_cast<std::size_t>(r - 1)],
                  1e-12 * (1.0 + std::fabs(rk[static_cast<std::size_t>(r - 1)])))
          << "row " << r;
    }
    const auto module_entries = summed(s.rowind, s.colind, s.acoo, v.nnz);
    ASSERT_EQ(module_entries.size(), entries.size());
    for (const auto& [position, value] : entries) {
      const auto it = module_entries.find(position);
      ASSERT_NE(it, module_entries.end()) << position.first << "," << position.second;
      EXPECT_NEAR(it->second, value, 1e-10 * (1.0 + std::fabs(value)))
          << position.first << "," << position.second;
    }
    // The residual's terms are left in the per-cell buffers.
    const int c1 = g.idv(1);
    double row1 = s.qk(s.ibc(c1)) - s.ac(s.ibc(c1));
    for (int f = 1; f <= 6; ++f) row1 += s.qface(s.ibc(c1), f);
    EXPECT_NEAR(row1, rk[0], 1e-12 * (1.0 + std::fabs(rk[0])));
  }
}

// For the same unknown value, the second system's step is 100 times the
// main system's: the perturbed values the residual procedures see.
TEST_F(ModuleJacobian, SecondSystemStepIsHundredTimesTheMainOne) {
  const Grid g(2, 1, 1);
  set_up(g, 1, "BOM");
  WellSet({}).install();
  auto& v = fdjr_int::vectors;
  const double x = 250.0;
  v.yk(1) = v.yk(2) = x;
  v.yk_2(1) = v.yk_2(2) = x;
  double step1 = 0.0;
  double step2 = 0.0;
  auto terms = [x](double& step, std::span<const double> y, std::span<double> flux,
                   std::span<double> src, std::span<double> acc) {
    step = std::max(step, y[0] - x);
    std::fill(flux.begin(), flux.end(), 0.0);
    src[0] = 0.0;
    acc[0] = -y[0];
  };
  fdjr_int::fdjr(
      [&](char, int, int, std::span<const double> y, std::span<double> flux, std::span<double> src,
          std::span<double> acc) { terms(step1, y, flux, src, acc); },
      [](char, int, int, std::span<const double>, std::span<double>, std::span<double>) {});
  fdjr_int::fdjr_2([&](char, int, int, std::span<const double> y, std::span<double>,
                       std::span<double>, std::span<double>, std::span<double>, std::span<double>,
                       std::span<double>, std::span<double> flux, std::span<double> src,
                       std::span<double> acc) { terms(step2, y, flux, src, acc); });
  EXPECT_EQ(step1, (x + x * fdjr_type::eps) - x);
  EXPECT_EQ(step2, (x + x * fdjr_type::eps * 100.0) - x);
  EXPECT_NEAR(step2 / step1, 100.0, 1e-9);
  // The diagonal of a linear term is exact: the entry is 1.
  EXPECT_NEAR(fdjr_int::sha_fdjr.acoo(1), 1.0, 1e-7);
  EXPECT_NEAR(fdjr_int::sha_fdjr.acoo_2(1), 1.0, 1e-9);
  EXPECT_EQ(v.n_2, g.nb);  // the second system has no well rows
}

// Dumps in a fresh working folder.
class ModuleJacobianDumps : public ModuleJacobian {
 protected:
  void SetUp() override {
    ModuleJacobian::SetUp();
    old_ = fs::current_path();
    // One folder per test and process: ctest runs the tests of this suite
    // side by side, and a shared folder let one test remove another's dumps.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / ("fimres_fdjr_int_dumps_" + std::string(test->name()) + "_" +
                                           std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::current_path(folder_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(folder_);
    ModuleJacobian::TearDown();
  }
  static std::string file(const std::string& name) {
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path old_, folder_;
};

// Golden files (layouts: I6; ES23.15E3, VAL, VAL2 and RK2 with two blanks
// after it) from a two-block system whose lists are filled by hand.
TEST_F(ModuleJacobianDumps, PrintMatrizWritesTheEightFiles) {
  const Grid g(2, 1, 1);
  set_up(g, 1, "BOM");
  WellSet({}).install();
  auto& s = fdjr_int::sha_fdjr;
  auto& v = fdjr_int::vectors;
  v.nnz = 2;
  s.rowind(1) = 1;
  s.colind(1) = 1;
  s.acoo(1) = -2.5;
  s.rowind(2) = 1234567;  // wider than 6 characters
  s.colind(2) = 2;
  s.acoo(2) = 0.0;
  v.rk(1) = 1.0;
  v.rk(2) = -3.25e-7;
  v.nnz_2 = 1;
  s.rowind_2(1) = 2;
  s.colind_2(1) = 1;
  s.acoo_2(1) = 12345.678;
  v.rk_2(1) = 0.5;
  v.rk_2(2) = 0.0;
  fdjr_int::print_matriz();  // returns without waiting for the console
  EXPECT_EQ(file("ROW.txt"), "     1\n******\n");
  EXPECT_EQ(file("COL.txt"), "     1\n     2\n");
  EXPECT_EQ(file("VAL.txt"), "-2.500000000000000E+000  \n 0.000000000000000E+000  \n");
  EXPECT_EQ(file("RK.txt"), " 1.000000000000000E+000\n-3.250000000000000E-007\n");
  EXPECT_EQ(file("ROW2.txt"), "     2\n");
  EXPECT_EQ(file("COL2.txt"), "     1\n");
  EXPECT_EQ(file("VAL2.txt"), " 1.234567800000000E+004  \n");
  EXPECT_EQ(file("RK2.txt"), " 5.000000000000000E-001  \n 0.000000000000000E+000  \n");
}

TEST_F(ModuleJacobianDumps, PrintPatternWritesTheOccupancy) {
  const Grid g(2, 1, 1);
  set_up(g, 1, "BOM");
  WellSet({}).install();
  auto& s = fdjr_int::sha_fdjr;
  auto& v = fdjr_int::vectors;
  v.nnz = 3;
  s.rowind(1) = 1;
  s.colind(1) = 1;
  s.rowind(2) = 2;
  s.colind(2) = 1;
  s.rowind(3) = 2;
  s.colind(3) = 1;  // a repeated position is one mark
  fdjr_int::print_pattern();
  EXPECT_EQ(file("Pattern.txt"), "1  0   \n1  0   \n \n \n \n \n");

  v.n = 0;
  v.nnz = 0;
  fdjr_int::print_pattern();
  EXPECT_EQ(file("Pattern.txt"), " \n \n \n \n");
}

}  // namespace
}  // namespace fimres
