// The phase-head stencil: which heads every real cell gathers, checked with
// heads that name their own padded position, against the window rule (the
// own-head point of each of the 27 cell classes, the 3 x 3 x 3 grid, a cell
// on two boundary layers), its refresh, and the switch.
#include <string>

#include "fluxcorr_fixture.hpp"

namespace fimres::fluxcorr_test {
namespace {

using PressureStencil = CorrectionMesh;

// Heads that tell where they come from: oil l, gas 1e5 + l, water 2e5 + l
// at padded linear position l (ghosts included; the fixtures check that no
// ghost head is gathered).
struct Heads {
  Array<double, 1> oil, gas, water;
  explicit Heads(double shift = 0.0) {
    const auto& nm = nomesh_variables;
    const int n = (nm.nx + 2) * (nm.ny + 2) * (nm.nz + 2);
    oil.allocate(n);
    gas.allocate(n);
    water.allocate(n);
    for (int l = 1; l <= n; ++l) {
      oil(l) = l + shift;
      gas(l) = 1e5 + l + shift;
      water(l) = 2e5 + l + shift;
    }
  }
  void gather() const { set_pressure_stencil(oil, gas, water); }
};

double oil_point(int i, int j, int k, int s) {
  return correction_stencils.pressure_stencil(i, j, k, s, 1);
}

// Every phase of point s of cell (i, j, k) comes from padded (pi, pj, pk).
void expect_point(int i, int j, int k, int s, int pi, int pj, int pk) {
  const auto& ps = correction_stencils.pressure_stencil;
  const double l = linear_position(pi, pj, pk);
  EXPECT_EQ(ps(i, j, k, s, 1), l) << i << "," << j << "," << k << " point " << s;
  EXPECT_EQ(ps(i, j, k, s, 2), 1e5 + l) << i << "," << j << "," << k << " point " << s;
  EXPECT_EQ(ps(i, j, k, s, 3), 2e5 + l) << i << "," << j << "," << k << " point " << s;
}

TEST_F(PressureStencil, ThreeCubedGridGathersOneWindow) {
  read(uniform_box(3, 3, 3, 10.0), "FIRST_ORDER");
  Heads heads;
  heads.gather();
  for (int k = 2; k <= 4; ++k) {
    for (int j = 2; j <= 4; ++j) {
      for (int i = 2; i <= 4; ++i) {
        expect_point(i, j, k, 1, 4, 4, 4);
        expect_point(i, j, k, 27, 2, 2, 2);
        for (int s = 1; s <= 27; ++s) EXPECT_EQ(oil_point(i, j, k, s), oil_point(3, 3, 3, s));
      }
    }
  }
}

// The own-head point of each class: interior, the 6 faces, 12 edges and 8
// corners, as (position along i, j, k) -> point, with F the first real
// layer, I inner, L the last.
TEST_F(PressureStencil, OwnHeadPointOfEveryClass) {
  const struct {
    const char* klass;
    int point;
  } table[27] = {{"III", 14}, {"IIF", 15}, {"IIL", 13}, {"IFI", 17}, {"ILI", 11}, {"FII", 23},
                 {"LII", 5},  {"IFF", 18}, {"IFL", 16}, {"ILF", 12}, {"ILL", 10}, {"FIF", 24},
                 {"FIL", 22}, {"LIF", 6},  {"LIL", 4},  {"FFI", 26}, {"FLI", 20}, {"LFI", 8},
                 {"LLI", 2},  {"FFF", 27}, {"FFL", 25}, {"FLF", 21}, {"FLL", 19}, {"LFF", 9},
                 {"LFL", 7},  {"LLF", 3},  {"LLL", 1}};
  read(uniform_box(4, 5, 6, 10.0), "SECOND_ORDER");
  Heads heads;
  heads.gather();
  const auto& nm = nomesh_variables;
  auto layer = [](int q, int n) { return q == 2 ? 'F' : (q == n + 1 ? 'L' : 'I'); };
  int classes_seen = 0;
  for (const auto& row : table) {
    bool seen = false;
    for (int k = 2; k <= nm.nz + 1; ++k) {
      for (int j = 2; j <= nm.ny + 1; ++j) {
        for (int i = 2; i <= nm.nx + 1; ++i) {
          const std::string klass{layer(i, nm.nx), layer(j, nm.ny), layer(k, nm.nz)};
          if (klass != row.klass) continue;
          seen = true;
          EXPECT_EQ(oil_point(i, j, k, row.point), linear_position(i, j, k)) << klass;
          // The 27 points are 27 different real cells.
          for (int s = 1; s <= 27; ++s) {
            const int l = static_cast<int>(oil_point(i, j, k, s));
            for (int t = s + 1; t <= 27; ++t) EXPECT_NE(oil_point(i, j, k, t), l);
            const int pk = (l - 1) / ((nm.nx + 2) * (nm.ny + 2)) + 1;
            const int pj = (l - 1) / (nm.nx + 2) % (nm.ny + 2) + 1;
            const int pi = (l - 1) % (nm.nx + 2) + 1;
            EXPECT_EQ(nm.is_ghost(pi, pj, pk), 0) << klass << " point " << s;
          }
        }
      }
    }
    classes_seen += seen ? 1 : 0;
  }
  EXPECT_EQ(classes_seen, 27);
}

TEST_F(PressureStencil, CellOnTwoBoundaryLayers) {
  read(uniform_box(4, 6, 8, 10.0), "FIRST_ORDER");
  Heads heads;
  heads.gather();
  // (2, 5, 9): first i layer, inner j, last k layer; window centre (3, 5, 8).
  expect_point(2, 5, 9, 1, 4, 6, 9);
  expect_point(2, 5, 9, 22, 2, 5, 9);
  expect_point(2, 5, 9, 27, 2, 4, 7);
  expect_point(2, 5, 9, 14, 3, 5, 8);
}

TEST_F(PressureStencil, SecondCallReplacesEveryRealCell) {
  read(uniform_box(4, 3, 5, 10.0), "FIRST_ORDER");
  Heads(0.0).gather();
  const Array<double, 5> first = correction_stencils.pressure_stencil;
  Heads(0.5).gather();
  const auto& nm = nomesh_variables;
  const auto& ps = correction_stencils.pressure_stencil;
  EXPECT_EQ(ps.size(), first.size());
  for (int p = 1; p <= 3; ++p) {
    for (int s = 1; s <= 27; ++s) {
      for (int k = 2; k <= nm.nz + 1; ++k) {
        for (int j = 2; j <= nm.ny + 1; ++j) {
          for (int i = 2; i <= nm.nx + 1; ++i) {
            EXPECT_EQ(ps(i, j, k, s, p), first(i, j, k, s, p) + 0.5);
          }
        }
      }
    }
  }
}

// Switched off, or on a mesh without three cells along every axis, nothing
// is allocated or gathered.
TEST_F(PressureStencil, NothingWithoutACorrection) {
  const struct {
    const char* type;
    int nx, ny, nz;
  } cases[] = {{"NONE", 3, 3, 3},
               {"", 3, 3, 3},
               {"first_order", 3, 3, 3},
               {"FIRST_ORDER", 5, 5, 2},
               {"SECOND_ORDER", 1, 4, 4}};
  for (const auto& c : cases) {
    read(uniform_box(c.nx, c.ny, c.nz, 10.0), c.type);
    Heads heads;
    heads.gather();
    EXPECT_FALSE(correction_stencils.pressure_stencil.allocated()) << c.type;
  }
}

}  // namespace
}  // namespace fimres::fluxcorr_test
