// Forward-difference assembly of the Jacobian objects: the step rule, the
// block part against a hand-derived Jacobian (synthetic_model.hpp) on
// Cartesian grids, a two-sector radial ring and a single block, the entry
// rule, the restored state, the registry of systems and the matrix dump.
#include "linear/fdjr_type.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/stop.hpp"
#include "linear/fdjr_assembly.hpp"
#include "synthetic_model.hpp"

namespace fimres {
namespace {

using fdjr_type::state;
using synthetic::Grid;
using synthetic::Model;
using synthetic::Well;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double two_m26 = 1.4901161193847656e-08;  // 2^-26

void init_module(const Grid& g, int neq, const std::string& flowmodel = "CMP") {
  fdjr_type::fdjr_init(neq, g.idv, g.le, g.lw, g.ln, g.ls, g.lt, g.lb, flowmodel);
}

// Sums the entries into a dense row-major matrix, as the solve adds them.
std::vector<double> dense(const fdjr_type::Jacobian& jac) {
  std::vector<double> m(static_cast<std::size_t>(jac.n) * jac.n, 0.0);
  for (int k = 1; k <= jac.nnz; ++k) {
    m[static_cast<std::size_t>(jac.rowind(k) - 1) * jac.n + (jac.colind(k) - 1)] += jac.acoo(k);
  }
  return m;
}

bool same_bits(const Array<double, 1>& a, const Array<double, 1>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}
template <int R>
bool same_bits(const Array<double, R>& a, const Array<double, R>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// ---- Step rule ---------------------------------------------------------------

struct StepCase {
  const char* name;
  double x;
  double step;  // expected h
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.name;
}

const StepCase step_cases[] = {
    {"zero_steps_up", 0.0, two_m26},
    {"negative_zero_steps_down", -0.0, -two_m26},
    {"below_one_uses_one", 0.5, two_m26},
    {"negative_below_one", -0.5, -two_m26},
    {"one", 1.0, two_m26},
    {"scaled_above_one", 3.0, 3.0 * two_m26},
    {"negative_scaled", -4.0, -4.0 * two_m26},
    {"large", 250.0, 250.0 * two_m26},
};

class JacobianStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(JacobianStep, FollowsTheRule) {
  EXPECT_EQ(fdjr_type::fd_step(GetParam().x), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(Cases, JacobianStep, ::testing::ValuesIn(step_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JacobianStepRule, NotANumberCountsAsBelowOne) {
  EXPECT_EQ(std::fabs(fdjr_type::fd_step(nan)), two_m26);
}

// A residual equal to the unknowns (src = x) has the identity as Jacobian;
// the quotient is exactly 1 only when the divisor is the step actually taken,
// (x + h) − x, not h (0.1 + h rounds).
TEST(JacobianStepRule, DividesByTheStepActuallyTaken) {
  state = {};
  const Grid g(1, 1, 1);
  const int neq = 6;
  init_module(g, neq);
  auto& jac = state.mymain;
  const double values[neq] = {0.1, 1.0 / 3.0, 1e5 + 0.1, -7.3, 0.0, -0.0};
  for (int e = 1; e <= neq; ++e) jac.yk(e) = values[e - 1];
  const fdjr_type::BlockCallback identity = [](int, int n, char, int, int,
                                               std::span<const double> x, std::span<double> flux,
                                               std::span<double> src, std::span<double> acc) {
    for (int e = 0; e < n; ++e) {
      src[e] = x[e];
      acc[e] = 0.0;
    }
    for (auto& f : flux) f = 0.0;
  };
  fdjr_type::fdjr(identity, {});
  ASSERT_EQ(jac.nnz, neq);  // zeros off the diagonal are dropped
  for (int k = 1; k <= jac.nnz; ++k) {
    EXPECT_EQ(jac.rowind(k), jac.colind(k));
    EXPECT_EQ(jac.acoo(k), 1.0) << "unknown " << values[jac.colind(k) - 1];
  }
}

// ---- Block part and wells against the hand-derived Jacobian ------------------

struct ModelCase {
  const char* name;
  int nx, ny, nz;
  bool ring;
  std::vector<std::array<int, 3>> inactive;
  int neq;
  const char* flowmodel;
  std::vector<Well> wells;
  bool repeated_perforation = false;  // a well lists one block twice
};

void PrintTo(const ModelCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<ModelCase> model_cases() {
  Well rate{.mode = "QOSC", .blocks = {1, 4}};
  Well bhfp{.mode = "BHFP", .blocks = {6}, .pw = 12.0};
  Well shut{.mode = "SHUT", .blocks = {3}};
  Well bo_producer{.mode = "BHFP", .blocks = {2, 5}, .pw = 7.0};
  Well bo_injector{.type = "INJECTOR", .mode = "BHFP", .blocks = {8}, .pw = 14.0};
  Well bo_rate{.mode = "QLSC", .blocks = {3, 7}};
  return {
      {"three_blocks", 3, 1, 1, false, {}, 3, "CMP", {Well{.blocks = {3}}}},
      // Cartesian block with an inactive interior position (i=3, j=2, k=3).
      {"cartesian_compositional", 3, 2, 2, false, {{3, 2, 3}}, 3, "CMP", {rate, bhfp, shut}},
      {"cartesian_four_unknowns", 3, 2, 2, false, {}, 4, "CMP", {rate, bhfp}},
      {"cartesian_black_oil", 3, 3, 1, false, {}, 3, "BOM", {bo_producer, bo_injector, bo_rate}},
      // Two sectors: each is the north and the south neighbour of the other.
      {"two_sector_ring", 3, 2, 2, true, {}, 3, "CMP", {rate, bhfp}},
      {"two_sector_ring_black_oil", 3, 2, 2, true, {}, 3, "BOM", {bo_producer, bo_rate}},
      {"column", 1, 1, 4, false, {}, 3, "CMP", {Well{.blocks = {2, 3}}}},
      {"single_block", 1, 1, 1, false, {}, 3, "CMP", {Well{.blocks = {1}}}},
      {"single_block_black_oil",
       1,
       1,
       1,
       false,
       {},
       3,
       "BOM",
       {Well{.mode = "BHFP", .blocks = {1}}}},
      {"rate_well_lists_a_block_twice",
       3,
       2,
       1,
       false,
       {},
       3,
       "CMP",
       {Well{.blocks = {2, 5, 2}}},
       true},
  };
}

class JacobianAssembly : public ::testing::TestWithParam<ModelCase> {};

TEST_P(JacobianAssembly, MatchesTheHandDerivedJacobian) {
  const ModelCase& mc = GetParam();
  state = {};
  const Grid g(mc.nx, mc.ny, mc.nz, mc.ring, mc.inactive);
  const Model model(g, mc.neq, mc.flowmodel, mc.wells);
  init_module(g, mc.neq, mc.flowmodel);
  model.install_wells();
  auto& jac = state.mymain;
  model.pack(jac);
  fdjr_type::fdjr(model.block_callback(), model.well_callback());

  ASSERT_LE(jac.nnz, jac.nnzmax);
  const std::vector<double> r = model.residual(jac);
  for (int i = 1; i <= jac.n; ++i)
    EXPECT_NEAR(jac.rk(i), r[i - 1], 1e-12 * (1 + std::fabs(r[i - 1]))) << i;

  const std::vector<double> expected = model.jacobian(jac);
  const std::vector<double> got = dense(jac);
  for (int row = 1; row <= jac.n; ++row) {
    for (int col = 1; col <= jac.n; ++col) {
      const std::size_t at = static_cast<std::size_t>(row - 1) * jac.n + (col - 1);
      EXPECT_NEAR(got[at], expected[at], 1e-6 * std::max(1.0, std::fabs(expected[at])))
          << "(" << row << ", " << col << ")";
    }
  }

  // Every block row has its diagonal entry; no position is emitted twice
  // except partial well terms (a well row by a block column).
  std::map<std::pair<int, int>, int> count;
  for (int k = 1; k <= jac.nnz; ++k) ++count[{jac.rowind(k), jac.colind(k)}];
  for (int i = 1; i <= g.nb * mc.neq; ++i) EXPECT_EQ(count.count({i, i}), 1u) << "row " << i;
  for (const auto& [position, times] : count) {
    const bool partial_well_term =
        position.first > g.nb * mc.neq && position.second <= g.nb * mc.neq;
    if (times > 1) {
      EXPECT_TRUE(mc.repeated_perforation && partial_well_term)
          << "(" << position.first << ", " << position.second << ") emitted " << times << " times";
    }
  }
}

TEST_P(JacobianAssembly, RestoresUnknownsAndBuffersBitForBit) {
  const ModelCase& mc = GetParam();
  state = {};
  const Grid g(mc.nx, mc.ny, mc.nz, mc.ring, mc.inactive);
  const Model model(g, mc.neq, mc.flowmodel, mc.wells);
  init_module(g, mc.neq, mc.flowmodel);
  model.install_wells();
  auto& jac = state.mymain;
  model.pack(jac);
  jac.yk(1) = -0.0;  // a negative zero must come back as one
  const Array<double, 1> yk = jac.yk;
  const auto fcnr = model.block_callback();
  fdjr_type::fdjr(fcnr, model.well_callback());
  const Array<double, 1> rk = jac.rk;
  const Array<double, 3> flux = jac.flux;
  const Array<double, 2> src = jac.src;
  const Array<double, 2> acc = jac.acc;

  EXPECT_TRUE(same_bits(jac.yk, yk));
  // The buffers hold the base state that the block residual alone gives.
  jac.resr(fcnr);
  EXPECT_TRUE(same_bits(jac.flux, flux));
  EXPECT_TRUE(same_bits(jac.src, src));
  EXPECT_TRUE(same_bits(jac.acc, acc));
  for (int i = 1; i <= g.nb * mc.neq; ++i) EXPECT_EQ(jac.rk(i), rk(i));
}

INSTANTIATE_TEST_SUITE_P(Models, JacobianAssembly, ::testing::ValuesIn(model_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A single-block grid has no direction with more than one block; its
// capacity still holds the block's own neq x neq entries.
TEST(JacobianCapacity, SingleBlockHoldsItsOwnBlock) {
  state = {};
  const Grid g(1, 1, 1);
  init_module(g, 3);
  EXPECT_EQ(state.mymain.nnzmax, 9);
  EXPECT_EQ(state.nfaces(1), 1);
}

// The stencil of a two-sector ring lists the other sector once although it
// lies across two faces.
TEST(JacobianCapacity, RingNeighbourIsOneStencilEntry) {
  state = {};
  const Grid g(1, 2, 1, /*ring=*/true);
  init_module(g, 2);
  ASSERT_EQ(g.nb, 2);
  EXPECT_EQ(state.nfaces(1), 2);
  EXPECT_EQ(state.ifaces(1, 2), 2);
  EXPECT_EQ(state.nbface(3, 1), 2);  // north
  EXPECT_EQ(state.nbface(4, 1), 2);  // south
  EXPECT_EQ(state.mymain.nnzmax, 2 * 2 * 4);
}

// ---- Entry rule ----------------------------------------------------------------

// One block, three equations: r1 = x2 (zero diagonal kept, (1,2) = 1, (1,3)
// dropped), r2 = sqrt(x1) with x1 < 0 (not a number: every entry kept),
// r3 = 5 (only its zero diagonal).
TEST(JacobianEntryRule, KeepsDiagonalAndNotANumberDropsZeros) {
  state = {};
  const Grid g(1, 1, 1);
  init_module(g, 3);
  auto& jac = state.mymain;
  jac.yk(1) = -1.0;
  jac.yk(2) = 2.0;
  jac.yk(3) = 0.5;
  const fdjr_type::BlockCallback fcnr = [](int, int, char, int, int, std::span<const double> x,
                                           std::span<double> flux, std::span<double> src,
                                           std::span<double> acc) {
    for (auto& f : flux) f = 0.0;
    src[0] = x[1];
    src[1] = std::sqrt(x[0]);
    src[2] = 5.0;
    for (auto& a : acc) a = 0.0;
  };
  fdjr_type::fdjr(fcnr, {});
  std::map<std::pair<int, int>, double> entries;
  for (int k = 1; k <= jac.nnz; ++k) entries[{jac.rowind(k), jac.colind(k)}] = jac.acoo(k);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries.at({1, 1}), 0.0);
  EXPECT_EQ(entries.at({1, 2}), 1.0);
  EXPECT_TRUE(std::isnan(entries.at({2, 1})));
  EXPECT_TRUE(std::isnan(entries.at({2, 2})));
  EXPECT_TRUE(std::isnan(entries.at({2, 3})));
  EXPECT_EQ(entries.at({3, 3}), 0.0);
}

// Models may keep table values for as long as the assembly number stays the
// same: every evaluation of one assembly sees one number, the next assembly
// another, and nothing outside an assembly or inside a straightforward one
// sees any.
TEST(JacobianAssemblyNumber, OnePerIncrementalAssemblyAndNoneOutside) {
  state = {};
  const Grid g(2, 1, 1);
  const Model model(g, 3, "CMP", {Well{.blocks = {1}}});
  init_module(g, 3);
  model.install_wells();
  std::set<std::uint64_t> seen;
  const auto block = model.block_callback();
  const auto well = model.well_callback();
  const fdjr_type::BlockCallback fcnr = [&](int ijac, int neq, char mode, int id, int iw,
                                            std::span<const double> x, std::span<double> flux,
                                            std::span<double> src, std::span<double> acc) {
    seen.insert(fdjr_type::incremental_assembly());
    block(ijac, neq, mode, id, iw, x, flux, src, acc);
  };
  const fdjr_type::WellCallback fcnw = [&](char mode, int id, int iw, std::span<const double> x,
                                           std::span<double> q1, std::span<double> q2) {
    seen.insert(fdjr_type::incremental_assembly());
    well(mode, id, iw, x, q1, q2);
  };
  EXPECT_EQ(fdjr_type::incremental_assembly(), 0u);
  fdjr_type::fdjr(fcnr, fcnw);
  ASSERT_EQ(seen.size(), 1u);  // the well part included
  const std::uint64_t first = *seen.begin();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(fdjr_type::incremental_assembly(), 0u);
  seen.clear();
  fdjr_type::fdjr(fcnr, fcnw);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(*seen.begin(), 0u);
  EXPECT_NE(*seen.begin(), first);
  seen.clear();
  state.reference_assembly = true;
  fdjr_type::fdjr(fcnr, fcnw);
  state.reference_assembly = false;
  EXPECT_EQ(seen, std::set<std::uint64_t>{0u});
  EXPECT_EQ(fdjr_type::incremental_assembly(), 0u);
}

// A sweep over the iterate opens a keeping pass of its own: a number no
// assembly takes (so nothing kept in one is handed out in the other), the
// same number for a sweep opened inside it, and none in a straightforward
// assembly's run or after it closes.
TEST(JacobianAssemblyNumber, SweepKeepsUnderItsOwnNumber) {
  state = {};
  EXPECT_EQ(fdjr_type::keeping_pass(), 0u);
  EXPECT_FALSE(fdjr_type::kept_key(1, 100.0).has_value());
  std::uint64_t first = 0;
  {
    const fdjr_type::KeptValuesSweep sweep;
    first = fdjr_type::keeping_pass();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(fdjr_type::incremental_assembly(), 0u);
    {
      const fdjr_type::KeptValuesSweep inner;
      EXPECT_EQ(fdjr_type::keeping_pass(), first);
    }
    EXPECT_EQ(fdjr_type::keeping_pass(), first);
    ASSERT_TRUE(fdjr_type::kept_key(1, 100.0).has_value());
    EXPECT_EQ(fdjr_type::kept_key(1, 100.0)->assembly, first);
    EXPECT_FALSE(fdjr_type::kept_key(1, std::nan("")).has_value());
  }
  EXPECT_EQ(fdjr_type::keeping_pass(), 0u);
  {
    const fdjr_type::KeptValuesSweep sweep;
    EXPECT_NE(fdjr_type::keeping_pass(), 0u);
    EXPECT_NE(fdjr_type::keeping_pass(), first);
  }
  state.reference_assembly = true;
  {
    const fdjr_type::KeptValuesSweep sweep;
    EXPECT_EQ(fdjr_type::keeping_pass(), 0u);
  }
  state.reference_assembly = false;
}

// ---- Registry and set-up ---------------------------------------------------------

TEST(JacobianRegistry, HandsOutNumbersPastFifteen) {
  state = {};
  const Grid g(2, 2, 1);
  init_module(g, 3);
  std::deque<fdjr_type::Jacobian> systems(20);
  for (auto& s : systems) s.fdj_initr(1);
  EXPECT_EQ(state.definedjacobians, 21);
  ASSERT_EQ(state.sequentialjacobians.size(), 21u);
  EXPECT_EQ(state.sequentialjacobians[0].pjac, &state.mymain);
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(systems[k].ijac, k + 2);
    EXPECT_EQ(state.sequentialjacobians[k + 1].pjac, &systems[k]);
    EXPECT_EQ(systems[k].n, g.nb);
  }
}

// A sequential system has only the block part; its well callback is never
// called, and the block callback sees the system's number and size.
TEST(JacobianRegistry, SequentialSystemAssemblesItsBlocksOnly) {
  state = {};
  const Grid g(3, 1, 1);
  const Model model(g, 3, "CMP", {Well{.blocks = {1}}});
  init_module(g, 3);
  model.install_wells();
  fdjr_type::Jacobian seq;
  seq.fdj_initr(1);
  for (int b = 1; b <= g.nb; ++b) seq.yk(b) = 1.0 + b;
  int well_calls = 0;
  int bad_calls = 0;
  const fdjr_type::BlockCallback fcnr = [&](int ijac, int neq, char, int id, int iw,
                                            std::span<const double> x, std::span<double> flux,
                                            std::span<double> src, std::span<double> acc) {
    if (ijac != 2 || neq != 1 || flux.size() != 6 || x.size() != 1) ++bad_calls;
    for (auto& f : flux) f = 0.0;
    src[0] = iw == 1 ? -x[0] * x[0] : 0.0;  // the well enters through the source only
    acc[0] = g.vol(id) * x[0];
  };
  seq.fdjbase(fcnr, [&](char, int, int, std::span<const double>, std::span<double>,
                        std::span<double>) { ++well_calls; });
  EXPECT_EQ(well_calls, 0);
  EXPECT_EQ(bad_calls, 0);
  EXPECT_EQ(seq.n, g.nb);
  ASSERT_EQ(seq.nnz, g.nb);  // diagonal only: no fluxes
  EXPECT_NEAR(seq.acoo(1), -2.0 * 2.0 - g.vol(g.idv(1)), 1e-6);
}

// A texture carried upstream by a flow q from each block to the next (east
// on a line; north on a two-sector ring, where the sectors share both their
// north and south faces), as the foam texture balance carries it: a face
// with flow leaving takes the block's own unknown, a face with flow entering
// the upstream neighbour's value at the iterate; the last block holds no gas
// and has no face terms, although its upstream neighbour sends flow its way.
// The two sides of that face differ, and a neighbour's row must change by
// the negative of the change of the perturbed block's face, never by the
// difference of the two sides over the step (an entry of some 7e7 times the
// face term, where no derivative is).
struct OneSidedFaceCase {
  const char* name;
  int nx, ny;
  bool ring;
  int out, in;  // 0-based faces: flow leaves through `out` and enters through `in`
};

void PrintTo(const OneSidedFaceCase& c, std::ostream* os) {
  *os << c.name;
}

class JacobianOneSidedFace : public ::testing::TestWithParam<OneSidedFaceCase> {};

TEST_P(JacobianOneSidedFace, NeighbourRowsTakeTheChangeOfTheSharedFace) {
  const OneSidedFaceCase& fc = GetParam();
  state = {};
  const Grid g(fc.nx, fc.ny, 1, fc.ring);
  init_module(g, 3);
  fdjr_type::Jacobian seq;
  seq.fdj_initr(1);
  for (int b = 1; b <= g.nb; ++b) seq.yk(b) = 2.0e5 * b;  // textures far above 1
  constexpr double q = 1.5;
  const int last = g.nb;
  const Array<int, 1>& upstream = fc.in == 1 ? g.lw : g.ls;
  const fdjr_type::BlockCallback fcnr = [&](int, int, char, int id, int, std::span<const double> x,
                                            std::span<double> flux, std::span<double> src,
                                            std::span<double> acc) {
    for (auto& f : flux) f = 0.0;
    const int b = g.block(id);
    if (b != last) {
      flux[static_cast<std::size_t>(fc.out)] = -q * x[0];
      const int from = g.block(upstream(id));
      if (from != 0 && from != b) flux[static_cast<std::size_t>(fc.in)] = q * seq.yk(from);
    }
    src[0] = 0.0;
    acc[0] = g.vol(id) * x[0];
  };
  seq.fdjbase(fcnr, {});

  // Column b: its own row loses q (flow leaving, but not from the block
  // without gas) and its storage; the downstream row gains q.
  std::vector<double> expected(static_cast<std::size_t>(g.nb) * g.nb, 0.0);
  for (int b = 1; b <= g.nb; ++b) {
    const std::size_t col = static_cast<std::size_t>(b - 1);
    expected[col * g.nb + col] = -g.vol(g.idv(b)) - (b != last ? q : 0.0);
    if (b != last) expected[static_cast<std::size_t>(b) * g.nb + col] = q;
  }
  const std::vector<double> got = dense(seq);
  for (std::size_t at = 0; at < got.size(); ++at) {
    EXPECT_NEAR(got[at], expected[at], 1e-6) << "(" << at / g.nb + 1 << ", " << at % g.nb + 1 << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Faces, JacobianOneSidedFace,
                         ::testing::Values(OneSidedFaceCase{"line", 3, 1, false, 0, 1},
                                           OneSidedFaceCase{"two_sector_ring", 1, 2, true, 2, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JacobianRegistry, SecondSetUpStops) {
  state = {};
  const Grid g(2, 1, 1);
  init_module(g, 3);
  testing::internal::CaptureStdout();
  EXPECT_THROW(init_module(g, 3), RunStopped);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("fdjr_init"), std::string::npos);
}

// ---- Matrix dump ---------------------------------------------------------------

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(JacobianDump, WritesRowsColumnsValuesAndResidual) {
  state = {};
  const Grid g(2, 1, 1);
  const Model model(g, 3, "CMP", {});
  init_module(g, 3);
  auto& jac = state.mymain;
  model.pack(jac);
  fdjr_type::fdjr(model.block_callback(), model.well_callback());
  jac.ijac = 12;
  jac.rowind(2) = 1234567;  // wider than the six-character field
  jac.acoo(1) = -1.0;

  const auto dir =
      std::filesystem::temp_directory_path() / ("fimres_dump_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  jac.print_matrix();  // returns: nothing waits at the console
  std::filesystem::current_path(previous);

  const auto rows = lines_of(dir / "ROW_12.txt");
  const auto cols = lines_of(dir / "COL_12.txt");
  const auto vals = lines_of(dir / "VAL_12.txt");
  const auto rks = lines_of(dir / "RK_12.txt");
  std::filesystem::remove_all(dir);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(jac.nnz));
  ASSERT_EQ(cols.size(), static_cast<std::size_t>(jac.nnz));
  ASSERT_EQ(vals.size(), static_cast<std::size_t>(jac.nnz));
  ASSERT_EQ(rks.size(), static_cast<std::size_t>(jac.n));
  EXPECT_EQ(rows[0], "     1");
  EXPECT_EQ(rows[1], "******");
  EXPECT_EQ(cols[0], "     1");
  EXPECT_EQ(vals[0], "-1.000000000000000E+000");
  for (const auto& v : vals) EXPECT_EQ(v.size(), 23u) << v;
  for (const auto& r : rks) EXPECT_EQ(r.size(), 23u) << r;
  EXPECT_NEAR(std::stod(rks[0]), jac.rk(1), 1e-14 * std::fabs(jac.rk(1)));
}

}  // namespace
}  // namespace fimres
