// The distributed solve on every process and the dense multi-right-hand-side
// solve on rank 0. Run under mpirun with 1 and 2 processes: the same answer
// is expected on both, to the Krylov tolerance (DECISIONS 17: tight rtol, a
// stated tolerance, never bit for bit).
#include <gtest/gtest.h>
#include <petscsys.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/stop.hpp"
#include "linear/comm.hpp"
#include "linear/fdjr_type.hpp"
#include "linear/petsc_check.hpp"
#include "linear/petsc_solver.hpp"
#include "synthetic_model.hpp"

namespace fimres {
namespace {

// PETSc options for one test, cleared again when it ends (on every process).
class ScopedOptions {
 public:
  explicit ScopedOptions(std::vector<std::pair<std::string, std::string>> options)
      : options_(std::move(options)) {
    for (const auto& [name, value] : options_) {
      PetscOptionsSetValue(nullptr, name.c_str(), value.empty() ? nullptr : value.c_str());
    }
  }
  ~ScopedOptions() {
    for (const auto& [name, value] : options_) PetscOptionsClearValue(nullptr, name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::string>> options_;
};

const std::vector<std::pair<std::string, std::string>> tight_gmres = {
    {"-ksp_type", "gmres"}, {"-pc_type", "bjacobi"}, {"-ksp_rtol", "1e-12"}};

// A 2-D five-point system on an m x m grid in coordinate form, held by rank 0:
// 4.1 on the diagonal (given as two partial terms 3.0 + 1.1, which the solve
// must add), −1 to each neighbour. rk = −A·x_ref, so the step is x_ref.
struct FivePoint {
  int n = 0;
  int nnz = 0;
  Array<int, 1> rowind, colind;
  Array<double, 1> acoo, rk, dk, x_ref;

  explicit FivePoint(int m) {
    if (comm::rank() != 0) return;
    n = m * m;
    std::vector<int> rows, cols;
    std::vector<double> vals;
    auto add = [&](int r, int c, double v) {
      rows.push_back(r);
      cols.push_back(c);
      vals.push_back(v);
    };
    for (int j = 1; j <= m; ++j) {
      for (int i = 1; i <= m; ++i) {
        const int r = i + m * (j - 1);
        add(r, r, 3.0);
        if (i > 1) add(r, r - 1, -1.0);
        if (i < m) add(r, r + 1, -1.0);
        if (j > 1) add(r, r - m, -1.0);
        if (j < m) add(r, r + m, -1.0);
        add(r, r, 1.1);
      }
    }
    nnz = static_cast<int>(vals.size());
    rowind.allocate(nnz);
    colind.allocate(nnz);
    acoo.allocate(nnz);
    for (int k = 1; k <= nnz; ++k) {
      rowind(k) = rows[k - 1];
      colind(k) = cols[k - 1];
      acoo(k) = vals[k - 1];
    }
    x_ref.allocate(n);
    rk.allocate(n);
    dk.allocate(n);
    for (int i = 1; i <= n; ++i) x_ref(i) = 1.0 + std::sin(0.1 * i);
    for (int k = 1; k <= nnz; ++k) rk(rowind(k)) -= acoo(k) * x_ref(colind(k));
  }

  double error() const {
    double worst = 0.0;
    for (int i = 1; i <= n; ++i) worst = std::max(worst, std::fabs(dk(i) - x_ref(i)));
    return worst;
  }
};

struct PreallocationCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> options;
};

void PrintTo(const PreallocationCase& c, std::ostream* os) {
  *os << c.name;
}

const PreallocationCase preallocation_cases[] = {
    {"defaults", {}},
    {"nothing_preallocated", {{"-d_nz", "0"}, {"-o_nz", "0"}}},
    {"small_factors", {{"-d_nz_factor", "0.5"}, {"-o_nz_factor", "0"}}},
    {"d_nz_given", {{"-d_nz", "12"}}},
};

class PetscSolver : public ::testing::TestWithParam<PreallocationCase> {};

TEST_P(PetscSolver, FivePointSystemGivesTheReferenceStep) {
  auto options = tight_gmres;
  options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
  const ScopedOptions scoped(options);
  FivePoint s(20);
  const Array<int, 1> rows = s.rowind;
  const Array<int, 1> cols = s.colind;
  petscsolver(s.n, s.nnz, s.rowind, s.colind, s.acoo, s.rk, s.dk);
  EXPECT_EQ(s.n, 400);  // every process learns the order
  EXPECT_EQ(s.nnz, 400 * 2 + 4 * 20 * 19);
  if (comm::rank() == 0) {
    EXPECT_LT(s.error(), 1e-8);
    // The entries stay 1-based: a second solve of the same arrays agrees.
    EXPECT_EQ(rows.storage(), s.rowind.storage());
    EXPECT_EQ(cols.storage(), s.colind.storage());
  }
  s.dk.fill(0.0);
  petscsolver(s.n, s.nnz, s.rowind, s.colind, s.acoo, s.rk, s.dk);
  if (comm::rank() == 0) {
    EXPECT_LT(s.error(), 1e-8);
  }
}

INSTANTIATE_TEST_SUITE_P(Preallocation, PetscSolver, ::testing::ValuesIn(preallocation_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PetscSolverTimes, FlagsPrintTheirLinesOnRankZero) {
  auto options = tight_gmres;
  options.push_back({"-prealloc_time", ""});
  options.push_back({"-solver_time", ""});
  const ScopedOptions scoped(options);
  FivePoint s(6);
  testing::internal::CaptureStdout();
  petscsolver(s.n, s.nnz, s.rowind, s.colind, s.acoo, s.rk, s.dk);
  const std::string out = testing::internal::GetCapturedStdout();
  if (comm::rank() != 0) {
    EXPECT_TRUE(out.empty()) << out;
    return;
  }
  std::istringstream lines(out);
  std::string prealloc, solver;
  std::getline(lines, prealloc);
  std::getline(lines, solver);
  // "Pre-allocation time: " then F10.5; "Linear solver time: " then F7.3.
  EXPECT_EQ(prealloc.size(), 31u) << prealloc;
  EXPECT_TRUE(std::regex_match(prealloc, std::regex(R"(Pre-allocation time: +[0-9]+\.[0-9]{5})")))
      << prealloc;
  EXPECT_EQ(solver.size(), 27u) << solver;
  EXPECT_TRUE(std::regex_match(solver, std::regex(R"(Linear solver time: +[0-9]+\.[0-9]{3})")))
      << solver;
}

TEST(PetscSolverTimes, SilentWithoutTheFlags) {
  const ScopedOptions scoped(tight_gmres);
  FivePoint s(4);
  testing::internal::CaptureStdout();
  petscsolver(s.n, s.nnz, s.rowind, s.colind, s.acoo, s.rk, s.dk);
  EXPECT_TRUE(testing::internal::GetCapturedStdout().empty());
}

// The Newton system of the synthetic model, assembled on rank 0 and solved
// by every process: J·dk = −rk to the solver's tolerance.
TEST(PetscSolverJacobian, AssembledMainSystemIsSolved) {
  const ScopedOptions scoped(tight_gmres);
  fdjr_type::state = {};
  const synthetic::Grid g(4, 3, 2);
  const synthetic::Model model(g, 3, "CMP",
                               {synthetic::Well{.blocks = {1, 7}},
                                synthetic::Well{.mode = "BHFP", .blocks = {20}, .pw = 13.0}});
  auto& jac = fdjr_type::state.mymain;
  if (comm::rank() == 0) {
    fdjr_type::fdjr_init(3, g.idv, g.le, g.lw, g.ln, g.ls, g.lt, g.lb, "CMP");
    model.install_wells();
    model.pack(jac);
    fdjr_type::fdjr(model.block_callback(), model.well_callback());
  }
  petscsolver(jac);
  EXPECT_EQ(jac.n, g.nb * 3 + 1);
  if (comm::rank() == 0) {
    std::vector<double> r(static_cast<std::size_t>(jac.n));
    double scale = 0.0;
    for (int i = 1; i <= jac.n; ++i) {
      r[i - 1] = jac.rk(i);
      scale = std::max(scale, std::fabs(jac.rk(i)));
    }
    for (int k = 1; k <= jac.nnz; ++k) r[jac.rowind(k) - 1] += jac.acoo(k) * jac.dk(jac.colind(k));
    for (int i = 1; i <= jac.n; ++i) EXPECT_LT(std::fabs(r[i - 1]), 1e-9 * scale) << "row " << i;
  }
  fdjr_type::state = {};
}

// ---- Scaled, renumbered solves against a direct solve ------------------------

// The default solver options as name/value pairs, with `extra` on top.
std::vector<std::pair<std::string, std::string>> default_options_and(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::istringstream words(linear_solver_defaults());
  std::vector<std::string> list;
  for (std::string w; words >> w;) list.push_back(w);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const bool valued = i + 1 < list.size() && list[i + 1][0] != '-';
    pairs.push_back({list[i], valued ? list[i + 1] : ""});
    if (valued) ++i;
  }
  for (const auto& e : extra) {
    std::erase_if(pairs, [&](const auto& p) { return p.first == e.first; });
    pairs.push_back(e);
  }
  return pairs;
}

// The synthetic main system (rank 0), with every row r multiplied by
// 10^(3·(r mod 4) − 4) and every column c by 10^(2·(c mod 3) − 2) when
// `skewed`: rows and columns then differ by up to 1e9 and 1e4, as the flow
// equations' mole, volume and well rows do.
struct MainSystem {
  synthetic::Grid grid{4, 3, 2};
  fdjr_type::Mainjacobian* jac = nullptr;

  MainSystem(const std::string& flowmodel, bool skewed) {
    fdjr_type::state = {};
    jac = &fdjr_type::state.mymain;
    const synthetic::Model model(
        grid, 3, flowmodel,
        {synthetic::Well{.blocks = {5, 17}}, synthetic::Well{.mode = "BHFP", .blocks = {24, 12}, .pw = 13.0},
         synthetic::Well{.type = "INJECTOR", .blocks = {1}, .target = -2.0}});
    if (comm::rank() != 0) return;
    fdjr_type::fdjr_init(3, grid.idv, grid.le, grid.lw, grid.ln, grid.ls, grid.lt, grid.lb, flowmodel);
    model.install_wells();
    model.pack(*jac);
    fdjr_type::fdjr(model.block_callback(), model.well_callback());
    if (!skewed) return;
    for (int k = 1; k <= jac->nnz; ++k) {
      jac->acoo(k) *= std::pow(10.0, 3 * (jac->rowind(k) % 4) - 4) * std::pow(10.0, 2 * (jac->colind(k) % 3) - 2);
    }
    for (int r = 1; r <= jac->n; ++r) jac->rk(r) *= std::pow(10.0, 3 * (r % 4) - 4);
  }
  ~MainSystem() { fdjr_type::state = {}; }

  // Rank 0: the step by dense LU of the unscaled system.
  std::vector<double> direct_step() const {
    const int n = jac->n;
    Array<double, 2> a(n, n), b(n, 1), x(n, 1);
    for (int k = 1; k <= jac->nnz; ++k) a(jac->rowind(k), jac->colind(k)) += jac->acoo(k);
    for (int i = 1; i <= n; ++i) b(i, 1) = -jac->rk(i);
    correctionsolver(n, 1, a, b, x);
    std::vector<double> step(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) step[i - 1] = x(i, 1);
    return step;
  }

  // Rank 0: largest difference of dk from `step`, relative to step's largest value.
  double difference(const std::vector<double>& step) const {
    double worst = 0.0;
    double largest = 0.0;
    for (int i = 1; i <= jac->n; ++i) {
      worst = std::max(worst, std::fabs(jac->dk(i) - step[i - 1]));
      largest = std::max(largest, std::fabs(step[i - 1]));
    }
    return worst / largest;
  }
};

struct DirectCase {
  const char* name;
  const char* flowmodel;
  bool skewed;
  std::vector<std::pair<std::string, std::string>> options;
};

void PrintTo(const DirectCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::pair<std::string, std::string>> very_tight = {{"-ksp_rtol", "1e-14"},
                                                                     {"-ksp_atol", "1e-300"}};

const DirectCase direct_cases[] = {
    {"pressure_preconditioner", "CMP", false, default_options_and(very_tight)},
    {"pressure_preconditioner_skewed", "CMP", true, default_options_and(very_tight)},
    {"pressure_preconditioner_rate_unknowns", "BOM", true, default_options_and(very_tight)},
    // The default block (BAIJ) matrix, every well padded to a block, against
    // the point (AIJ) matrix a given -mat_type keeps.
    {"pressure_preconditioner_point_matrix", "CMP", true,
     default_options_and({{"-mat_type", "aij"}, {"-ksp_rtol", "1e-14"}, {"-ksp_atol", "1e-300"}})},
    {"block_jacobi_ilu_skewed", "CMP", true,
     default_options_and({{"-pc_type", "bjacobi"}, {"-sub_pc_type", "ilu"}, {"-ksp_rtol", "1e-14"},
                          {"-ksp_atol", "1e-300"}})},
};

class PetscSolverScaled : public ::testing::TestWithParam<DirectCase> {};

// Whatever the scaling, renumbering and preconditioner, the step returned is
// the solution of the system as given, in its own numbering and units.
TEST_P(PetscSolverScaled, StepEqualsDirectSolveOfTheGivenSystem) {
  const ScopedOptions scoped(GetParam().options);
  release_linear_solvers();
  MainSystem s(GetParam().flowmodel, GetParam().skewed);
  const LinearSolveOutcome outcome = petscsolver(*s.jac);
  EXPECT_TRUE(outcome.converged()) << outcome.reason_name;
  if (comm::rank() == 0) {
    EXPECT_LT(s.difference(s.direct_step()), 1e-10);
  }
  release_linear_solvers();
}

INSTANTIATE_TEST_SUITE_P(Direct, PetscSolverScaled, ::testing::ValuesIn(direct_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A Newton iteration's solve under the default options (no -ksp_rtol) stops
// at a loose tolerance, yet its step leaves nothing of any equation summed
// over the blocks: the residual the Krylov method leaves would otherwise go
// into the balance of every quantity the equations conserve. The system is
// the skewed one (rows differing by 1e9), so the sums are taken in each
// row's own units; on 1 and 2 processes alike.
TEST(PetscSolverNewtonTolerance, LooseStepLeavesEachEquationBalancedOverTheBlocks) {
  for (const char* flowmodel : {"CMP", "BOM"}) {
    const ScopedOptions scoped(default_options_and({}));
    release_linear_solvers();
    MainSystem s(flowmodel, true);
    const LinearSolveOutcome outcome = petscsolver(*s.jac, 1);
    EXPECT_TRUE(outcome.converged()) << flowmodel << ": " << outcome.reason_name;
    if (comm::rank() == 0) {
      const auto& jac = *s.jac;
      const int neq = jac.neq;
      const int block_rows = s.grid.nb * neq;
      std::vector<double> left(static_cast<std::size_t>(jac.n));
      for (int i = 1; i <= jac.n; ++i) left[i - 1] = jac.rk(i);
      for (int k = 1; k <= jac.nnz; ++k) left[jac.rowind(k) - 1] += jac.acoo(k) * jac.dk(jac.colind(k));
      double worst_row = 0.0;
      double largest_rk = 0.0;
      for (int i = 1; i <= jac.n; ++i) {
        worst_row = std::max(worst_row, std::fabs(left[i - 1]));
        largest_rk = std::max(largest_rk, std::fabs(jac.rk(i)));
      }
      // Loose: some row keeps more than rounding (the step is not exact).
      EXPECT_GT(worst_row, 1e-12 * largest_rk) << flowmodel;
      for (int e = 0; e < neq; ++e) {
        double sum = 0.0;
        double size = 0.0;
        for (int r = e + 1; r <= block_rows; r += neq) {
          sum += left[r - 1];
          size += std::fabs(jac.rk(r));
        }
        EXPECT_LT(std::fabs(sum), 1e-11 * size) << flowmodel << ", equation " << e + 1;
      }
      // Still a step: within a tenth of the exact one.
      EXPECT_LT(s.difference(s.direct_step()), 0.1) << flowmodel;
    }
    release_linear_solvers();
  }
}

// A preconditioner that changes from one application to the next (two
// inner GMRES iterations) parts GMRES's own residual from the true one:
// GMRES reports convergence, but its step leaves the true residual far above
// the tolerance, and the solve must count as failed. Flexible GMRES, made
// for such a preconditioner, converges and gives the true step.
TEST(PetscSolverTrueResidual, ConvergenceClaimedOnAPartedResidualIsABreakdown) {
  const std::vector<std::pair<std::string, std::string>> varying = {
      {"-pc_type", "ksp"}, {"-ksp_ksp_type", "gmres"}, {"-ksp_ksp_max_it", "2"},
      {"-ksp_ksp_pc_type", "jacobi"}, {"-ksp_rtol", "1e-8"}};
  for (const char* krylov : {"gmres", "fgmres"}) {
    auto options = default_options_and(varying);
    options.push_back({"-ksp_type", krylov});
    const ScopedOptions scoped(options);
    release_linear_solvers();
    MainSystem s("CMP", false);
    const LinearSolveOutcome outcome = petscsolver(*s.jac);
    if (std::string(krylov) == "gmres") {
      EXPECT_EQ(outcome.reason_name, "DIVERGED_BREAKDOWN") << krylov;
    } else {
      EXPECT_TRUE(outcome.converged()) << krylov << ": " << outcome.reason_name;
      if (comm::rank() == 0) {
        EXPECT_LT(s.difference(s.direct_step()), 1e-6) << krylov;
      }
    }
    release_linear_solvers();
  }
}

// A system solved again with new values reuses its matrix and preconditioner
// and gives the step a freshly built solver gives; a changed entry list (an
// entry the assembly dropped as zero) is solved right too, in the kept pattern.
TEST(PetscSolverReuse, ReusedMatrixGivesTheStepOfAFreshOne) {
  const ScopedOptions scoped(default_options_and({{"-ksp_rtol", "1e-12"}}));
  release_linear_solvers();
  MainSystem s("CMP", true);
  petscsolver(*s.jac);  // builds the objects
  if (comm::rank() == 0) {
    for (int k = 1; k <= s.jac->nnz; ++k) s.jac->acoo(k) *= 1.0 + 0.2 * std::sin(0.37 * k);
    for (int r = 1; r <= s.jac->n; ++r) s.jac->rk(r) *= 1.0 - 0.3 * std::cos(r);
  }
  EXPECT_TRUE(petscsolver(*s.jac).converged());  // reuses them with new values
  std::vector<double> reused;
  if (comm::rank() == 0) reused.assign(s.jac->dk.data(), s.jac->dk.data() + s.jac->n);
  release_linear_solvers();
  EXPECT_TRUE(petscsolver(*s.jac).converged());  // fresh objects
  if (comm::rank() == 0) {
    EXPECT_LT(s.difference(reused), 1e-12);
  }

  // Drop the last off-diagonal entry: a new entry list.
  if (comm::rank() == 0) {
    int k = s.jac->nnz;
    while (s.jac->rowind(k) == s.jac->colind(k)) --k;
    s.jac->rowind(k) = s.jac->rowind(s.jac->nnz);
    s.jac->colind(k) = s.jac->colind(s.jac->nnz);
    s.jac->acoo(k) = s.jac->acoo(s.jac->nnz);
    --s.jac->nnz;
  }
  EXPECT_TRUE(petscsolver(*s.jac).converged());
  if (comm::rank() == 0) {
    EXPECT_LT(s.difference(s.direct_step()), 1e-8);
  }

  // Drop an off-diagonal entry in the middle of the list, the entries after
  // it moving up one place.
  if (comm::rank() == 0) {
    int k = s.jac->nnz / 2;
    while (s.jac->rowind(k) == s.jac->colind(k)) --k;
    for (int m = k; m < s.jac->nnz; ++m) {
      s.jac->rowind(m) = s.jac->rowind(m + 1);
      s.jac->colind(m) = s.jac->colind(m + 1);
      s.jac->acoo(m) = s.jac->acoo(m + 1);
    }
    --s.jac->nnz;
  }
  EXPECT_TRUE(petscsolver(*s.jac).converged());
  if (comm::rank() == 0) {
    EXPECT_LT(s.difference(s.direct_step()), 1e-8);
  }
  release_linear_solvers();
}

// The entry lists of successive Newton iterations differ in the zeros the
// assembly drops. Entries missing from one list and back in the next (single
// ones, a run longer than a few places, entries no list had before) are
// placed in the kept pattern, and an exact solve with each list's values
// gives the step of that system as given: nothing of an earlier list stays
// in the matrix or the right-hand side.
TEST(PetscSolverReuse, ListsThatDropAndTakeBackEntriesGiveExactSteps) {
  const ScopedOptions scoped({{"-ksp_type", "preonly"}, {"-pc_type", "redundant"}, {"-redundant_pc_type", "lu"}});
  release_linear_solvers();
  MainSystem s("BOM", true);
  std::vector<int> rows, cols;
  std::vector<double> values;
  if (comm::rank() == 0) {
    rows.assign(s.jac->rowind.data(), s.jac->rowind.data() + s.jac->nnz);
    cols.assign(s.jac->colind.data(), s.jac->colind.data() + s.jac->nnz);
    values.assign(s.jac->acoo.data(), s.jac->acoo.data() + s.jac->nnz);
  }
  const int middle = static_cast<int>(rows.size()) / 2;
  struct List {
    const char* name;
    std::function<bool(int)> keep;  // entry k (0-based) of the full list; the diagonal is always kept
    double change;                  // the values move by up to this fraction
  };
  const List lists[] = {
      {"a third left out", [](int k) { return k % 3 != 0; }, 0.0},
      {"all", [](int) { return true; }, 0.2},
      {"a run of 60 and every fifth left out",
       [&](int k) { return (k < middle || k >= middle + 60) && k % 5 != 2; }, -0.3},
      {"every other", [](int k) { return k % 2 == 0; }, 0.1},
      {"all again", [](int) { return true; }, 0.05},
  };
  for (const List& list : lists) {
    if (comm::rank() == 0) {
      int nnz = 0;
      for (int k = 0; k < static_cast<int>(rows.size()); ++k) {
        if (rows[k] != cols[k] && !list.keep(k)) continue;
        ++nnz;
        s.jac->rowind(nnz) = rows[k];
        s.jac->colind(nnz) = cols[k];
        s.jac->acoo(nnz) = values[k] * (1.0 + list.change * std::sin(0.3 * k));
      }
      s.jac->nnz = nnz;
      for (int r = 1; r <= s.jac->n; ++r) s.jac->rk(r) *= 1.0 + list.change * std::cos(r);
    }
    const LinearSolveOutcome outcome = petscsolver(*s.jac);
    EXPECT_TRUE(outcome.converged()) << list.name << ": " << outcome.reason_name;
    if (comm::rank() == 0) {
      EXPECT_LT(s.difference(s.direct_step()), 1e-8) << list.name;
    }
  }
  release_linear_solvers();
}

// A solve whose ILU meets a zero pivot fails, and the failure does not
// outlive it: the next system, one that factors well, is solved exactly
// (the retry of a cut time step depends on this). The columns of the first
// block's three unknowns are zeroed, so its diagonal block stays zero
// through the elimination, on the block matrix and the point one; the
// default shift of a zero pivot is turned off so that the ILU fails.
TEST(PetscSolverFailure, ZeroPivotFailsOnceAndTheNextSystemIsSolved) {
  for (const bool point : {false, true}) {
    const char* format = point ? "point" : "block";
    std::vector<std::pair<std::string, std::string>> extra = {
        {"-ksp_rtol", "1e-12"}, {"-sub_1_sub_pc_factor_shift_type", "none"}};
    if (point) extra.push_back({"-mat_type", "aij"});
    const ScopedOptions scoped(default_options_and(extra));
    release_linear_solvers();
    MainSystem s("CMP", true);
    std::vector<double> values;
    if (comm::rank() == 0) {
      values.assign(s.jac->acoo.data(), s.jac->acoo.data() + s.jac->nnz);
      for (int k = 1; k <= s.jac->nnz; ++k) {
        if (s.jac->colind(k) <= 3) s.jac->acoo(k) = 0.0;
      }
    }
    const LinearSolveOutcome failed = petscsolver(*s.jac);
    EXPECT_FALSE(failed.converged()) << format << ": " << failed.reason_name;
    if (comm::rank() == 0) std::copy(values.begin(), values.end(), s.jac->acoo.data());
    const LinearSolveOutcome outcome = petscsolver(*s.jac);
    EXPECT_TRUE(outcome.converged()) << format << ": " << outcome.reason_name;
    if (comm::rank() == 0) {
      EXPECT_LT(s.difference(s.direct_step()), 1e-8) << format;
    }
    release_linear_solvers();
  }
}

// The default two-stage preconditioner is applied by the program's own shell
// (src/linear/two_stage.hpp), which forms the second stage's residual from
// the pressure columns of the block matrix alone; "-pc_use_amat" keeps
// PETSc's multiplicative composite, whose residual takes a whole product.
// Both must be the same preconditioner: at a loose tolerance, where the step
// depends on the preconditioner well above rounding, the same iterations and
// the same step to 1e-12; a second stage the options name is the one used
// (Jacobi takes more iterations than ILU(0)); and an ILU stage that meets a
// zero pivot fails the solve with the composite's reason.
TEST(PetscSolverTwoStage, OwnShellGivesTheCompositesSolve) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> extra;
    bool zero_pivot = false;
  };
  const Case cases[] = {
      {"defaults", {}},
      {"second stage named", {{"-sub_1_pc_type", "jacobi"}}},
      {"zero pivot", {{"-sub_1_sub_pc_factor_shift_type", "none"}}, true},
  };
  for (const char* flowmodel : {"CMP", "BOM"}) {
    int default_iterations = 0;
    for (const Case& c : cases) {
      LinearSolveOutcome outcome[2];
      std::vector<double> step[2];
      for (const int composite : {0, 1}) {
        auto extra = c.extra;
        extra.push_back({"-ksp_rtol", "1e-6"});
        if (composite == 1) extra.push_back({"-pc_use_amat", ""});
        const ScopedOptions scoped(default_options_and(extra));
        release_linear_solvers();
        MainSystem s(flowmodel, true);
        if (c.zero_pivot && comm::rank() == 0) {
          for (int k = 1; k <= s.jac->nnz; ++k) {
            if (s.jac->colind(k) <= 3) s.jac->acoo(k) = 0.0;
          }
        }
        outcome[composite] = petscsolver(*s.jac);
        if (comm::rank() == 0) step[composite].assign(s.jac->dk.data(), s.jac->dk.data() + s.jac->n);
        release_linear_solvers();
      }
      const std::string what = std::string(flowmodel) + ", " + c.name;
      EXPECT_EQ(outcome[0].reason_name, outcome[1].reason_name) << what;
      EXPECT_EQ(outcome[0].iterations, outcome[1].iterations) << what;
      if (c.zero_pivot) {
        EXPECT_FALSE(outcome[0].converged()) << what;
        continue;
      }
      EXPECT_TRUE(outcome[0].converged()) << what << ": " << outcome[0].reason_name;
      if (comm::rank() == 0) {
        double worst = 0.0;
        double largest = 0.0;
        for (std::size_t i = 0; i < step[0].size(); ++i) {
          worst = std::max(worst, std::fabs(step[0][i] - step[1][i]));
          largest = std::max(largest, std::fabs(step[1][i]));
        }
        EXPECT_LE(worst, 1e-12 * largest) << what;
      }
      if (c.extra.empty()) {
        default_iterations = outcome[0].iterations;
      } else {
        EXPECT_GT(outcome[0].iterations, default_iterations) << what;
      }
    }
  }
}

// 3 x 3 system, two right-hand sides, solution chosen by hand:
// A = [4 1 0; 1 3 1; 0 1 2], X = [1 -2; 2 0.5; 3 1], B = A·X.
TEST(PetscCorrectionSolver, SolvesThreeByThreeWithTwoRightHandSides) {
  Array<double, 2> a(3, 3), b(3, 2), x(3, 2);
  const double av[3][3] = {{4, 1, 0}, {1, 3, 1}, {0, 1, 2}};
  const double xv[3][2] = {{1, -2}, {2, 0.5}, {3, 1}};
  const double bv[3][2] = {{6, -7.5}, {10, 0.5}, {8, 2.5}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) a(i, j) = av[i - 1][j - 1];
    for (int j = 1; j <= 2; ++j) b(i, j) = bv[i - 1][j - 1];
  }
  x.fill(99.0);
  correctionsolver(3, 2, a, b, x);
  // Every process solves on its own (each holds the flux correction).
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 2; ++j) EXPECT_NEAR(x(i, j), xv[i - 1][j - 1], 1e-14) << i << "," << j;
  }
}

TEST(PetscCheck, FailingCallStopsNamingCallAndError) {
  EXPECT_NO_THROW(petsc_check(0, "VecSet"));
  testing::internal::CaptureStdout();
  try {
    petsc_check(PETSC_ERR_ARG_OUTOFRANGE, "MatSetValues");
    ADD_FAILURE() << "no stop";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.code(), exit_run_failed);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  // Rank 0 alone prints to the console.
  if (comm::rank() == 0) {
    EXPECT_NE(out.find("PETSc call MatSetValues failed: Argument out of range"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace fimres
