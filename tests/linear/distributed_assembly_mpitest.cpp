// The distributed assembly against the one-process assembly, run on 1, 2 and
// 4 processes. Every process holds the whole model; the reference is the
// listed assembly of the whole system, which each process makes for itself
// without the solver. In the direct assembly every process writes only its
// own rows straight into the solver's block matrix. Its rows must hold at
// every position exactly the sum of the listed entries there, in list order
// (0 where the list has none), and its residual rows the same numbers, bit
// for bit: the entries and residuals of a block do not depend on which
// process evaluates it. Every listed position must lie in the rows of
// exactly one process, and after the solve every process must hold the
// whole residual and the same step.
//
// The systems: the synthetic model with its kinds of wells (a rate well
// listing one block twice, so that two perforations add to one entry;
// black-oil perforation-rate wells, whose perforations sit on the processes
// of their blocks; a well at given pressure), and the two examples with
// their wells at their first iterate and at an iterate moved away from
// equilibrium.
//
// On the examples the properties are spread too: each process evaluates
// its own blocks at both time levels and takes the others it holds from
// their owners. Every value of a held block must equal the evaluation of
// every block on one process, bit for bit; the blocks a process does not
// hold are set to not-a-number first, so that an assembly that read one
// would not match the listed assembly.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <petscsys.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../first_iteration.hpp"
#include "../reset_all_state.hpp"
#include "../test_cases.hpp"
#include "core/sha_variables.hpp"
#include "driver/dispatchers.hpp"
#include "driver/main_program.hpp"
#include "driver/model_setup.hpp"
#include "driver/model_steps.hpp"
#include "driver/residual_callbacks.hpp"
#include "driver/restart_reading.hpp"
#include "driver/well_schedule.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "grid/grid_setup.hpp"
#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_material_balance.hpp"
#include "compositional/cmp_restart.hpp"
#include "compositional/cmp_step_control.hpp"
#include "compositional/cmp_time_levels.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "keyword_case/read_data.hpp"
#include "linear/block_partition.hpp"
#include "linear/comm.hpp"
#include "linear/fdjr_type.hpp"
#include "linear/petsc_solver.hpp"
#include "output/output_files.hpp"
#include "output/print_data.hpp"
#include "synthetic_model.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

int sum_over_processes(int value) {
  int total = value;
  MPI_Allreduce(&value, &total, 1, MPI_INT, MPI_SUM, PETSC_COMM_WORLD);
  return total;
}

// The one-process assembly of this process's copy of the main system: the
// entries' sums by position, in list order, the residual, and the step of
// its solve (rank 0's list added into the same block matrix).
struct Reference {
  std::map<std::pair<int, int>, double> sums;
  std::vector<double> rk;
  std::vector<double> dk;
  LinearSolveOutcome outcome;
};

Reference listed_assembly(const fdjr_type::BlockCallback& fcnr, const fdjr_type::WellCallback& fcnw) {
  auto& s = fdjr_type::state;
  auto& jac = s.mymain;
  s.direct_assembly = false;
  fdjr_type::fdjr(fcnr, fcnw);
  EXPECT_FALSE(jac.direct_assembled);
  Reference ref;
  for (int k = 1; k <= jac.nnz; ++k) {
    auto [at, fresh] = ref.sums.try_emplace({jac.rowind(k), jac.colind(k)}, 0.0);
    at->second += jac.acoo(k);
  }
  ref.rk.assign(jac.rk.data(), jac.rk.data() + jac.n);
  // The synthetic systems are not physical ones: what counts is that the
  // distributed assembly's solve ends the same way with the same step.
  ref.outcome = petscsolver(jac);
  ref.dk.assign(jac.dk.data(), jac.dk.data() + jac.n);
  return ref;
}

// The direct assembly of every process against the reference, then the solve.
void expect_distributed_equals(const Reference& ref, const fdjr_type::BlockCallback& fcnr,
                               const fdjr_type::WellCallback& fcnw, const std::string& what) {
  auto& s = fdjr_type::state;
  auto& jac = s.mymain;
  const std::vector<double> yk(jac.yk.data(), jac.yk.data() + jac.n);
  s.direct_assembly = true;
  fdjr_type::fdjr(fcnr, fcnw);
  ASSERT_TRUE(jac.direct_assembled) << what;
  EXPECT_EQ(jac.nnz, 0) << what;
  const std::vector<MatrixEntry> entries = assembled_entries(jac);
  std::map<int, int> own_rows;
  int listed_found = 0;
  int bad = 0;
  for (const MatrixEntry& e : entries) {
    own_rows.emplace(e.row, 0);
    const auto it = ref.sums.find({e.row, e.column});
    const double expected = it == ref.sums.end() ? 0.0 : it->second;
    if (it != ref.sums.end()) ++listed_found;
    if (!same_bits(e.value, expected) && ++bad <= 5) {
      ADD_FAILURE() << what << ": (" << e.row << ", " << e.column << ") " << e.value << " against " << expected;
    }
  }
  for (const auto& [row, unused] : own_rows) {
    if (!same_bits(jac.rk(row), ref.rk[row - 1]) && ++bad <= 10) {
      ADD_FAILURE() << what << ": rk(" << row << ") " << jac.rk(row) << " against " << ref.rk[row - 1];
    }
  }
  EXPECT_EQ(bad, 0) << what;
  EXPECT_EQ(sum_over_processes(listed_found), static_cast<int>(ref.sums.size()))
      << what << ": every listed position in the rows of exactly one process";
  EXPECT_EQ(sum_over_processes(static_cast<int>(own_rows.size())), jac.n) << what << ": every row on one process";
  for (int i = 0; i < jac.n; ++i) ASSERT_TRUE(same_bits(jac.yk(i + 1), yk[i])) << what << ": yk put back";

  const LinearSolveOutcome outcome = petscsolver(jac);
  EXPECT_EQ(outcome.reason, ref.outcome.reason) << what << ": " << outcome.reason_name;
  EXPECT_EQ(outcome.iterations, ref.outcome.iterations) << what;
  int residual_differs = 0;
  for (int i = 0; i < jac.n; ++i) residual_differs += same_bits(jac.rk(i + 1), ref.rk[i]) ? 0 : 1;
  EXPECT_EQ(residual_differs, 0) << what << ": the whole residual on every process";
  // The same matrix and residual as the listed assembly's: the same step,
  // and on every process.
  int step_differs = 0;
  for (int i = 0; i < jac.n; ++i) step_differs += same_bits(jac.dk(i + 1), ref.dk[i]) ? 0 : 1;
  EXPECT_EQ(step_differs, 0) << what << ": the step of the listed assembly";
  std::vector<double> rank0(jac.dk.data(), jac.dk.data() + jac.n);
  comm::broadcast(rank0.data(), jac.n);
  step_differs = 0;
  for (int i = 0; i < jac.n; ++i) step_differs += same_bits(jac.dk(i + 1), rank0[i]) ? 0 : 1;
  EXPECT_EQ(step_differs, 0) << what << ": the same step on every process";
}

// ---- The synthetic model --------------------------------------------------------

struct SyntheticCase {
  const char* name;
  const char* flowmodel;
  int neq;
  std::vector<synthetic::Well> wells;
};

void PrintTo(const SyntheticCase& c, std::ostream* os) { *os << c.name; }

const SyntheticCase synthetic_cases[] = {
    {"compositional_rate_wells", "CMP", 4,
     {synthetic::Well{.blocks = {5, 17, 5}},
      synthetic::Well{.type = "INJECTOR", .blocks = {1, 24}, .target = -2.0},
      synthetic::Well{.mode = "BHFP", .blocks = {22, 12}, .pw = 13.0}}},
    {"black_oil_perforation_rates", "BOM", 3,
     {synthetic::Well{.mode = "BHFP", .blocks = {24, 1}, .pw = 13.0},
      synthetic::Well{.type = "INJECTOR", .mode = "BHFP", .blocks = {2, 23}, .pw = 16.0},
      synthetic::Well{.blocks = {7, 18}}}},
};

class DistributedAssembly : public ::testing::TestWithParam<SyntheticCase> {};

TEST_P(DistributedAssembly, OwnRowsEqualTheOneProcessAssemblyBitForBit) {
  const SyntheticCase& c = GetParam();
  release_linear_solvers();
  fdjr_type::state = {};
  const synthetic::Grid grid(6, 4, 3);
  const synthetic::Model model(grid, c.neq, c.flowmodel, c.wells);
  auto& jac = fdjr_type::state.mymain;
  fdjr_type::fdjr_init(c.neq, grid.idv, grid.le, grid.lw, grid.ln, grid.ls, grid.lt, grid.lb, c.flowmodel);
  model.install_wells();
  model.pack(jac);
  const Reference ref = listed_assembly(model.block_callback(), model.well_callback());
  expect_distributed_equals(ref, model.block_callback(), model.well_callback(), c.name);
  release_linear_solvers();
  fdjr_type::state = {};
}

INSTANTIATE_TEST_SUITE_P(Synthetic, DistributedAssembly, ::testing::ValuesIn(synthetic_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The examples -------------------------------------------------------------------

// An example, and whether its flashes keep their data for warm starts from
// the first Newton iteration on ("numcont.save_flash" 1): then a block that
// was multiphase at the old level skips the stability test of its flash at
// the moved iterate, which each block must decide from its own state.
struct ExampleCase {
  const char* name;
  bool save_flash;
};

void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.name; }

class DistributedExampleAssembly : public ::testing::TestWithParam<ExampleCase> {
 protected:
  void SetUp() override {
    const ExampleCase& c = GetParam();
    previous_ = fs::current_path();
    work_ = fs::temp_directory_path() / ("fimres_distributed_" + std::string(c.name) + "_" +
                                         std::to_string(::getpid()) + "_" + std::to_string(comm::rank()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "Data/Input");
    fs::create_directories(work_ / "Data/Results");
    std::ifstream in(test_cases::reference_case(c.name));
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
    if (c.save_flash) doc["numcont"]["save_flash"] = 1;
    std::ofstream(work_ / "Data/Input/Solver.json") << doc.dump(1);
    fs::current_path(work_);
    test_support::reset_all_state();
    models() = ModelSteps{};
    release_linear_solvers();
  }
  void TearDown() override {
    release_linear_solvers();
    fs::current_path(previous_);
    fs::remove_all(work_);
    test_support::reset_all_state();
  }

 private:
  fs::path previous_;
  fs::path work_;
};

// The bytes of every cell of `fields`.
std::vector<std::vector<std::byte>> values_of(const std::vector<partition::CellField>& fields) {
  std::vector<std::vector<std::byte>> values;
  for (const auto& f : fields) values.emplace_back(f.base, f.base + f.bytes_per_cell * f.cells);
  return values;
}

std::byte* cell_bytes(const partition::CellField& f, int cell) {
  return f.base + static_cast<std::size_t>(cell - f.first_cell) * f.bytes_per_cell;
}

// Every block this process does not evaluate loses its values of `fields`.
void spoil_other_blocks(const std::vector<partition::CellField>& fields) {
  const auto& sha = sha_variables;
  for (int b = 1; b <= sha.nb; ++b) {
    if (partition::evaluates(b)) continue;
    for (const auto& f : fields) std::memset(cell_bytes(f, sha.idv(b)), 0xff, f.bytes_per_cell);
  }
}

// The held blocks' values of `fields` against `reference`, bit for bit.
void expect_held_blocks_equal(const std::vector<partition::CellField>& fields,
                              const std::vector<std::vector<std::byte>>& reference, const std::string& what) {
  const auto& sha = sha_variables;
  int held = 0, own = 0, bad = 0;
  for (int b = 1; b <= sha.nb; ++b) {
    if (!partition::holds(b)) continue;
    ++held;
    own += partition::evaluates(b) ? 1 : 0;
    const int c = sha.idv(b);
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const auto& f = fields[k];
      const std::byte* expected = reference[k].data() + static_cast<std::size_t>(c - f.first_cell) * f.bytes_per_cell;
      if (std::memcmp(cell_bytes(f, c), expected, f.bytes_per_cell) != 0 && ++bad <= 5) {
        ADD_FAILURE() << what << ": field " << k << " of block " << b << " differs from the one-process evaluation";
      }
    }
  }
  EXPECT_EQ(bad, 0) << what;
  EXPECT_EQ(sum_over_processes(own), sha.nb) << what << ": every block evaluated by one process";
  if (comm::size() > 1) {
    EXPECT_LT(held, sha.nb) << what << ": a process holds part of the grid";
  }
}

// One iterate of an example: its unknowns, its listed assembly with every
// block evaluated on this process, and every cell's properties at both levels.
struct IterateReference {
  std::vector<double> yk;
  Reference assembly;
  std::vector<std::vector<std::byte>> iterate, old_level;
};

IterateReference reference_here() {
  const auto& jac = fdjr_type::state.mymain;
  IterateReference ref;
  ref.yk.assign(jac.yk.data(), jac.yk.data() + jac.n);
  ref.assembly = listed_assembly(fcnr, fcnw);
  ref.iterate = values_of(cmp_iterate_fields());
  ref.old_level = values_of(cmp_old_level_fields());
  return ref;
}

// The properties of iterate `ref` evaluated with the properties spread, on
// top of every block's properties of another iterate: each process
// evaluates its own blocks (the others' it holds are set to not-a-number
// first) and must receive every value its assembly reads of the rest; one it
// neither evaluated nor received would still be the other iterate's, and
// the assembly would not match the listed one.
void expect_spread_evaluation_equals(const IterateReference& ref, int iter, const std::string& what) {
  auto& jac = fdjr_type::state.mymain;
  for (int i = 0; i < jac.n; ++i) jac.yk(i + 1) = ref.yk[static_cast<std::size_t>(i)];
  update_variables(0);
  sha_variables.iter = iter;
  fdjr_type::state.direct_assembly = true;
  partition::allow_spread(properties_can_spread());
  ASSERT_EQ(partition::spread(), comm::size() > 1) << what;
  const auto iterate = cmp_iterate_fields();
  const auto old_level = cmp_old_level_fields();
  spoil_other_blocks(iterate);
  spoil_other_blocks(old_level);
  time_n();
  time_k(0);
  corrected_fluxes();
  expect_held_blocks_equal(old_level, ref.old_level, what + ", old level");
  expect_held_blocks_equal(iterate, ref.iterate, what + ", iterate");
  expect_distributed_equals(ref.assembly, fcnr, fcnw, what);
  partition::allow_spread(false);
}

TEST_P(DistributedExampleAssembly, OwnRowsEqualTheOneProcessAssemblyBitForBit) {
  test_support::first_iteration();
  auto& jac = fdjr_type::state.mymain;
  const int nb = sha_variables.nb;
  const int neq = jac.neq;
  ASSERT_GT(jac.n, nb * neq) << "the example's rate-controlled injector owns an unknown";
  const std::string name = std::string(GetParam().name) + (GetParam().save_flash ? " saving flash data" : "");
  const IterateReference first = reference_here();
  expect_distributed_equals(first.assembly, fcnr, fcnw, name + " at the first iterate");

  // An iterate away from equilibrium, the injector's pressure raised.
  test_support::move_iterate();
  const IterateReference moved = reference_here();
  expect_distributed_equals(moved.assembly, fcnr, fcnw, name + " at a moved iterate");

  // The properties spread: the moved iterate on top of every block's
  // properties of the first (where every face has flow), then the first
  // iterate again.
  for (int i = 0; i < jac.n; ++i) jac.yk(i + 1) = first.yk[static_cast<std::size_t>(i)];
  update_variables(0);
  time_k(0);
  expect_spread_evaluation_equals(moved, 2, name + " at a moved iterate, properties spread");
  expect_spread_evaluation_equals(first, 1, name + " at the first iterate, properties spread");
}

// A block's flash at the iterate starts from its own old-level phase state
// alone: past the save counter a block that was multiphase skips its
// stability test whatever the blocks flashed before it were. The example
// starts single-phase everywhere, so its iterate is taken to 40 % of its
// pressures (two phases in every block) and the old phase counts are set
// here: every block multiphase, then every odd block single-phase. The even
// blocks, whose own state is the same both times, must come out the same,
// bit for bit, while the odd ones change.
TEST_P(DistributedExampleAssembly, EachBlockFlashesFromItsOwnOldPhaseState) {
  // Only the second equation-of-state package skips a stability test.
  if (!GetParam().save_flash || std::string(GetParam().name) != "compositional-eos-v2") {
    GTEST_SKIP() << "no stability test is skipped";
  }
  test_support::first_iteration();
  auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  ASSERT_TRUE(cmp.saveflashdata);
  auto& jac = fdjr_type::state.mymain;
  for (int b = 1; b <= sha.nb; ++b) jac.yk((b - 1) * jac.neq + 1) *= 0.4;
  update_variables(0);
  const auto evaluate = [&](bool odd_single) {
    for (int b = 1; b <= sha.nb; ++b) cmp.numberofphases_n(sha.idv(b)) = odd_single && b % 2 == 1 ? 1 : 2;
    sha_variables.iter = cmp.countertosaveflashdata + 1;
    cmp_forget_kept_properties();
    time_k(0);
    return values_of(cmp_iterate_fields());
  };
  const auto all_multiphase = evaluate(false);
  const auto odd_single = evaluate(true);
  const auto fields = cmp_iterate_fields();
  int even_changed = 0, odd_changed = 0;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    bool same = true;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const auto& f = fields[k];
      const std::size_t at = static_cast<std::size_t>(c - f.first_cell) * f.bytes_per_cell;
      same = same && std::memcmp(all_multiphase[k].data() + at, odd_single[k].data() + at, f.bytes_per_cell) == 0;
    }
    if (!same) ++(b % 2 == 0 ? even_changed : odd_changed);
  }
  EXPECT_EQ(even_changed, 0) << "blocks whose own old phase state did not change were flashed differently";
  EXPECT_GT(odd_changed, 0) << "the fixture no longer shows a skipped stability test";
}

// What the step checks, the measures, the saturation bounds and the
// component balances make of one iterate with the blocks spread (each
// process its own blocks, the parts merged in rank order), against what
// each process makes of every block alone: a largest value and the block
// that holds it bit for bit, a sum or a norm to its rounding. On several
// processes two blocks tie for the largest pressure change and for the
// saturation furthest outside, the later process holding the lower block:
// the limits and the verdict must name that block, as one process does, and
// scale the step alike.
TEST_P(DistributedExampleAssembly, SpreadStepChecksAndMeasuresEqualTheWholeOnes) {
  if (GetParam().save_flash) GTEST_SKIP() << "one run per example";
  test_support::first_iteration();
  test_support::move_iterate();
  auto& jac = fdjr_type::state.mymain;
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int nb = sha.nb;
  const int neq = jac.neq;
  fdjr_type::state.direct_assembly = true;
  const auto spread = [](bool on) {
    partition::allow_spread(on && properties_can_spread());
    ASSERT_EQ(partition::spread(), on && comm::size() > 1);
  };

  // The tied blocks: the first block of a process after the first, and the
  // last block of the first process (blocks 1 and nb on one process).
  spread(true);
  int lower = 1, higher = nb;
  if (comm::size() > 1) {
    lower = nb + 1;
    higher = 0;
    for (int b = 1; b <= nb; ++b) {
      const bool first_process_owns = sum_over_processes(partition::evaluates(b) && comm::rank() == 0 ? 1 : 0) > 0;
      if (first_process_owns) higher = b;
      if (!first_process_owns && lower > nb) lower = b;
    }
    ASSERT_LT(lower, higher) << "the fixture needs a lower block on a later process";
  }

  // A Newton step varied from block to block, the wells' entries 0, and
  // residuals of four iterations.
  for (int i = 1; i <= jac.n; ++i) {
    jac.dk(i) = i <= nb * neq ? 1e-3 * std::sin(0.7 * i) * (i % neq == 1 ? sha.maxpre : 1.0) : 0.0;
    jac.rk(i) = std::cos(1.3 * i);
    jac.rk0(i) = 2.0 + std::sin(0.4 * i);
    jac.rk1(i) = std::sin(2.1 * i);
    jac.rk2(i) = std::cos(0.3 * i) - 0.5;
  }
  const std::vector<double> varied(jac.dk.data(), jac.dk.data() + jac.n);
  const std::vector<double> tied = [&] {
    std::vector<double> step = varied;
    // bar: far beyond the limits of one update, which scale both back.
    step[static_cast<std::size_t>((lower - 1) * neq)] = 1e4;
    step[static_cast<std::size_t>((higher - 1) * neq)] = -1e4;
    return step;
  }();
  cmp.saturation_k(1, sha.idv(lower)) = -0.5;
  cmp.saturation_k(1, sha.idv(higher)) = 1.5;

  struct Outcome {
    CmpStepCheck varied, tied;
    std::vector<double> limited_step;  // the tied step as the step check leaves it
    std::vector<double> measures;
    SaturationVerdict saturations;
    std::vector<StepBalance> balances;
    double maxpo = 0.0, maxmoles = 0.0;
  };
  const auto outcome = [&](bool on) {
    spread(on);
    Outcome o;
    std::string report;
    for (auto [check, step] : {std::pair{&o.varied, &varied}, std::pair{&o.tied, &tied}}) {
      std::copy(step->begin(), step->end(), jac.dk.data());
      sha.iter = 1;
      bom_variables.repeat_dt = false;
      *check = cmp_timestep_control(report);
    }
    o.limited_step.assign(jac.dk.data(), jac.dk.data() + jac.n);
    const auto view = [&](const Array<double, 1>& v) {
      return partition::main_rows_view(v, 1, jac.n, 1);
    };
    for (const Measure m : {dxtol, abstol, inftol, iutol, reltol, rxtol, stol}) {
      o.measures.push_back(m(view(jac.dk), view(jac.yk), view(jac.rk), view(jac.rk0), view(jac.rk1),
                             view(jac.rk2), jac.n));
    }
    o.saturations = cmp_saturation_bounds();
    o.balances = cmp_component_balances();
    cmp_step_changes();
    o.maxpo = bom_variables.maxpo;
    o.maxmoles = cmp.maxmoles;
    spread(false);
    return o;
  };
  const Outcome whole = outcome(false);
  const Outcome shared = outcome(true);

  for (auto [w, s] : {std::pair{&whole.varied, &shared.varied}, std::pair{&whole.tied, &shared.tied}}) {
    EXPECT_EQ(static_cast<int>(s->fault), static_cast<int>(w->fault));
    EXPECT_EQ(s->block, w->block);
    EXPECT_TRUE(same_bits(s->value, w->value)) << s->value << " against " << w->value;
    EXPECT_EQ(s->limited.pressure_blocks, w->limited.pressure_blocks);
    EXPECT_EQ(s->limited.pressure.at, w->limited.pressure.at);
    EXPECT_TRUE(same_bits(s->limited.pressure.value, w->limited.pressure.value));
    EXPECT_EQ(s->limited.fraction_blocks, w->limited.fraction_blocks);
    EXPECT_EQ(s->limited.fraction.at, w->limited.fraction.at);
  }
  EXPECT_EQ(static_cast<int>(whole.tied.fault), static_cast<int>(CmpStepFault::none));
  EXPECT_GE(whole.tied.limited.pressure_blocks, 2);
  EXPECT_EQ(shared.tied.limited.pressure.at, lower)
      << "of two equal pressure changes the lower block is named";
  ASSERT_EQ(shared.limited_step.size(), whole.limited_step.size());
  for (std::size_t i = 0; i < whole.limited_step.size(); ++i) {
    EXPECT_TRUE(same_bits(shared.limited_step[i], whole.limited_step[i])) << "entry " << i + 1;
  }
  for (std::size_t m = 0; m < whole.measures.size(); ++m) {
    if (m == 0 || m == 2 || m == 3) {  // the largest entries: exact
      EXPECT_TRUE(same_bits(shared.measures[m], whole.measures[m])) << "measure " << m;
    } else {
      EXPECT_NEAR(shared.measures[m], whole.measures[m], 1e-14 * std::abs(whole.measures[m])) << "measure " << m;
    }
  }
  EXPECT_FALSE(shared.saturations.inside);
  EXPECT_EQ(shared.saturations.block, lower) << "of two saturations equally far outside the lower block is named";
  EXPECT_EQ(shared.saturations.block, whole.saturations.block);
  EXPECT_EQ(shared.saturations.phase, whole.saturations.phase);
  EXPECT_TRUE(same_bits(shared.saturations.value, whole.saturations.value));
  ASSERT_EQ(shared.balances.size(), whole.balances.size());
  for (std::size_t k = 0; k < whole.balances.size(); ++k) {
    const StepBalance& w = whole.balances[k];
    const StepBalance& s = shared.balances[k];
    const double scale = std::abs(w.in_place) + w.throughput();
    for (auto [a, b] : {std::pair{s.in, w.in}, std::pair{s.out, w.out}, std::pair{s.in_place, w.in_place},
                        std::pair{s.change, w.change}}) {
      EXPECT_NEAR(a, b, 1e-13 * scale) << "component " << k + 1;
    }
  }
  EXPECT_TRUE(same_bits(shared.maxpo, whole.maxpo));
  EXPECT_TRUE(same_bits(shared.maxmoles, whole.maxmoles));
}

// The step's restart records formatted by every process together (each a
// share of the blocks, joined on rank 0) against rank 0 formatting every
// block itself, from the start of a line and from a record counter left
// inside one.
TEST_P(DistributedExampleAssembly, RestartRecordsFormattedTogetherEqualRankZerosOwn) {
  if (GetParam().save_flash) GTEST_SKIP() << "one run per example";
  test_support::first_iteration();
  auto& sha = sha_variables;
  const auto records = [&](bool together, int start) {
    std::ostringstream out;
    sha.numimp = start;
    std::optional<RestartFormattedTogether> shared;
    if (together) shared.emplace();
    cmp_print_restart(out);
    EXPECT_EQ(sha.numimp, start) << "the record counter comes back to where it started";
    return out.str();
  };
  for (const int start : {0, 7}) {
    const std::string own = records(false, start);
    const std::string joined = records(true, start);
    if (comm::rank() == 0) {
      EXPECT_EQ(std::count(own.begin(), own.end(), '\n'), cmp_variables.nnoc + 4);
      EXPECT_EQ(joined, own) << "record counter from " << start;
    } else {
      EXPECT_TRUE(joined.empty()) << "only rank 0 writes the records";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, DistributedExampleAssembly,
                         ::testing::Values(ExampleCase{"blackoil-waterflood", false},
                                           ExampleCase{"compositional-gas-injection", false},
                                           ExampleCase{"compositional-gas-injection", true},
                                           ExampleCase{"compositional-eos-v2", true}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name + (info.param.save_flash ? "_saving_flash_data" : "");
                         });

}  // namespace
}  // namespace fimres
