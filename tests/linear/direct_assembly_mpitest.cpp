// The direct assembly, which writes the forward differences straight into
// the solver's block matrix, against the listed assembly, whose entries the
// solve adds into the same matrix: on the synthetic model with its kinds of
// wells (a rate well listing one block twice, so that two perforations add
// to one entry; black-oil perforation-rate wells; a well at given pressure),
// the matrix must hold at every position exactly the sum of the listed
// entries there, in list order (0 where the list has none), the residual
// must be the same numbers, and the two solves must return the same step
// bit for bit. Anything else means an entry went to the wrong place, was
// lost, or was added twice.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "linear/comm.hpp"
#include "linear/fdjr_type.hpp"
#include "linear/petsc_solver.hpp"
#include "synthetic_model.hpp"

namespace fimres {
namespace {

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct DirectCase {
  const char* name;
  const char* flowmodel;
  int neq;
  std::vector<synthetic::Well> wells;
};

void PrintTo(const DirectCase& c, std::ostream* os) { *os << c.name; }

const DirectCase direct_cases[] = {
    {"compositional_rate_wells", "CMP", 4,
     {synthetic::Well{.blocks = {5, 17, 5}},
      synthetic::Well{.type = "INJECTOR", .blocks = {1, 13}, .target = -2.0},
      synthetic::Well{.mode = "BHFP", .blocks = {24, 12}, .pw = 13.0}}},
    {"black_oil_perforation_rates", "BOM", 3,
     {synthetic::Well{.mode = "BHFP", .blocks = {24, 12}, .pw = 13.0},
      synthetic::Well{.type = "INJECTOR", .mode = "BHFP", .blocks = {2, 14}, .pw = 16.0},
      synthetic::Well{.blocks = {7}}}},
};

class DirectAssembly : public ::testing::TestWithParam<DirectCase> {};

TEST_P(DirectAssembly, MatrixHoldsTheListsSumsAndGivesTheSameStep) {
  const DirectCase& c = GetParam();
  release_linear_solvers();
  fdjr_type::state = {};
  const synthetic::Grid grid(4, 3, 2);
  const synthetic::Model model(grid, c.neq, c.flowmodel, c.wells);
  auto& s = fdjr_type::state;
  auto& jac = s.mymain;
  const bool root = comm::rank() == 0;
  if (root) {
    fdjr_type::fdjr_init(c.neq, grid.idv, grid.le, grid.lw, grid.ln, grid.ls, grid.lt, grid.lb, c.flowmodel);
    model.install_wells();
    model.pack(jac);
  }

  // The listed assembly, its sums by position and its step.
  std::map<std::pair<int, int>, double> sums;
  std::vector<double> rk_listed, dk_listed;
  if (root) {
    s.direct_assembly = false;
    fdjr_type::fdjr(model.block_callback(), model.well_callback());
    EXPECT_FALSE(jac.direct_assembled);
    for (int k = 1; k <= jac.nnz; ++k) {
      auto [at, fresh] = sums.try_emplace({jac.rowind(k), jac.colind(k)}, 0.0);
      at->second += jac.acoo(k);
    }
    rk_listed.assign(jac.rk.data(), jac.rk.data() + jac.n);
  }
  EXPECT_TRUE(petscsolver(jac).converged());
  if (root) dk_listed.assign(jac.dk.data(), jac.dk.data() + jac.n);

  // The direct assembly: on several processes rank 0 writes every process's
  // rows into its copy, which the solve hands out (the listed solve above
  // built the system it writes into).
  if (root) {
    s.direct_assembly = true;
    fdjr_type::fdjr(model.block_callback(), model.well_callback());
    EXPECT_TRUE(jac.direct_assembled);
    EXPECT_EQ(jac.nnz, 0);
    for (int i = 0; i < jac.n; ++i) {
      EXPECT_TRUE(same_bits(jac.rk(i + 1), rk_listed[i])) << "rk(" << i + 1 << ")";
    }
  }
  if (root) {
    const std::vector<MatrixEntry> entries = assembled_entries(jac);
    std::size_t listed_found = 0;
    int bad = 0;
    for (const MatrixEntry& e : entries) {
      const auto it = sums.find({e.row, e.column});
      const double expected = it == sums.end() ? 0.0 : it->second;
      if (it != sums.end()) ++listed_found;
      if (!same_bits(e.value, expected) && ++bad <= 5) {
        ADD_FAILURE() << "(" << e.row << ", " << e.column << "): " << e.value << " against " << expected;
      }
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(listed_found, sums.size()) << "a listed position is missing from the matrix";
  }
  EXPECT_TRUE(petscsolver(jac).converged());
  if (root) {
    for (int i = 0; i < jac.n; ++i) {
      EXPECT_TRUE(same_bits(jac.dk(i + 1), dk_listed[i])) << "dk(" << i + 1 << ")";
    }
  }
  release_linear_solvers();
  fdjr_type::state = {};
}

INSTANTIATE_TEST_SUITE_P(Synthetic, DirectAssembly, ::testing::ValuesIn(direct_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fimres
