// The incremental forward-difference assembly against the straightforward
// one, on the example cases as the run sets them up for their first Newton
// iteration: the case is read, the grid and the initial state are built, the
// first control interval's wells are installed and started, the old and the
// current levels are evaluated, and then the main system is assembled twice,
// once with every perturbed evaluation recomputing the whole block residual
// (fdjr_type::state.reference_assembly) and once incrementally. The two must
// give the same pattern in the same order, the same residual and entries
// equal to 1e-12 relative: both difference the same residual evaluations,
// so anything more than rounding is a fault. The comparison is repeated at
// an iterate moved away from equilibrium (pressures and amounts varied from
// block to block), where flow crosses every face and upwinding turns both
// ways. The black-oil example runs on its pseudo-compositional route; each
// example has a rate-controlled injector (a bottom-hole pressure unknown)
// and a producer at given bottom-hole pressure. The black-oil example runs
// a second time with a water viscosity that varies with pressure (the
// example's is constant), so that a block whose stored water viscosity
// were read at another water pressure than its own evaluation's would show.
//
// On the pseudo-compositional route the stored iterate of every block is
// what its own evaluation at the iterate gives, so what leaves a block
// through a face enters the block across it: the face flows of the two
// sides are the same numbers with opposite signs, in both assemblies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../first_iteration.hpp"
#include "../reset_all_state.hpp"
#include "../test_cases.hpp"
#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_face_flows.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/dispatchers.hpp"
#include "driver/main_program.hpp"
#include "driver/model_setup.hpp"
#include "driver/model_steps.hpp"
#include "driver/output_dispatch.hpp"
#include "driver/residual_callbacks.hpp"
#include "driver/restart_reading.hpp"
#include "driver/well_schedule.hpp"
#include "flash/flash_variables.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "grid/grid_setup.hpp"
#include "keyword_case/read_data.hpp"
#include "linear/fdjr_type.hpp"
#include "output/json/json_variables.hpp"
#include "output/output_files.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;


// One assembly of the main system: residual and entries in list order.
struct Assembly {
  std::vector<double> rk;
  std::vector<int> rows, cols;
  std::vector<double> values;
};

Assembly assemble(bool reference) {
  auto& s = fdjr_type::state;
  auto& jac = s.mymain;
  s.reference_assembly = reference;
  const std::vector<double> yk_before(jac.yk.data(), jac.yk.data() + jac.n);
  fdjr_type::fdjr(fcnr, fcnw);
  Assembly a;
  a.rk.assign(jac.rk.data(), jac.rk.data() + jac.n);
  a.rows.assign(jac.rowind.data(), jac.rowind.data() + jac.nnz);
  a.cols.assign(jac.colind.data(), jac.colind.data() + jac.nnz);
  a.values.assign(jac.acoo.data(), jac.acoo.data() + jac.nnz);
  // The perturbations put every unknown back exactly.
  EXPECT_TRUE(std::equal(yk_before.begin(), yk_before.end(), jac.yk.data()));
  s.reference_assembly = false;
  return a;
}

bool close(double a, double b) {
  if (a == b) return true;
  return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

void expect_same(const Assembly& ref, const Assembly& inc, const std::string& what) {
  ASSERT_EQ(ref.rows, inc.rows) << what << ": row pattern";
  ASSERT_EQ(ref.cols, inc.cols) << what << ": column pattern";
  ASSERT_EQ(ref.rk.size(), inc.rk.size()) << what;
  int bad = 0;
  for (std::size_t i = 0; i < ref.rk.size(); ++i) {
    if (!close(ref.rk[i], inc.rk[i]) && ++bad <= 5) {
      ADD_FAILURE() << what << ": rk(" << i + 1 << ") " << ref.rk[i] << " against " << inc.rk[i];
    }
  }
  for (std::size_t k = 0; k < ref.values.size(); ++k) {
    if (!close(ref.values[k], inc.values[k]) && ++bad <= 10) {
      ADD_FAILURE() << what << ": entry (" << ref.rows[k] << ", " << ref.cols[k] << ") "
                    << ref.values[k] << " against " << inc.values[k];
    }
  }
  EXPECT_EQ(bad, 0) << what;
}

// Every face between two blocks carries, in each equation, the same flow
// out of one as into the other: the Jacobian's face flows at the iterate
// (fdjr_type::Jacobian::flux) of the two sides add up to exactly 0.
// Returns how many face flows are not 0.
int expect_conservative_faces(const std::string& what) {
  const auto& s = fdjr_type::state;
  const auto& jac = s.mymain;
  constexpr int opposite[7] = {0, 2, 1, 4, 3, 6, 5};
  int faces = 0;
  int moving = 0;
  int bad = 0;
  for (int b = 1; b <= s.nb; ++b) {
    for (int k = 1; k <= 6; ++k) {
      const int a = s.nbface(k, b);
      if (a == 0) continue;
      EXPECT_EQ(s.nbface(opposite[k], a), b) << what << ": face " << k << " of block " << b;
      ++faces;
      for (int e = 1; e <= jac.neq; ++e) {
        const double here = jac.flux(e, k, b);
        const double there = jac.flux(e, opposite[k], a);
        if (here != 0.0) ++moving;
        if (here != -there && ++bad <= 5) {
          ADD_FAILURE() << what << ": equation " << e << ", face " << k << " of block " << b
                        << " carries " << here << ", the block across " << there;
        }
      }
    }
  }
  EXPECT_GT(faces, 0) << what;
  EXPECT_EQ(bad, 0) << what;
  return moving;
}

// The examples as they are, and the black-oil example with a water
// viscosity that rises with pressure.
struct AssemblyCase {
  const char* name;
  const char* example;
  double water_viscosibility;  // cvw, cp/psi
};

class ExampleAssembly : public ::testing::TestWithParam<AssemblyCase> {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    work_ = fs::temp_directory_path() /
            ("fimres_fdjr_assembly_" + std::string(GetParam().name) + "_" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "Data/Input");
    fs::create_directories(work_ / "Data/Results");
    const fs::path input = work_ / "Data/Input/Solver.json";
    fs::copy_file(test_cases::reference_case(GetParam().example), input);
    if (GetParam().water_viscosibility != 0.0) {
      std::ifstream in(input);
      auto json = nlohmann::ordered_json::parse(in);
      in.close();
      for (auto& [unit, data] : json["pvtmodel"]["flowunits"].items()) {
        data["watprop"]["cvw"] = GetParam().water_viscosibility;
      }
      std::ofstream(input) << json.dump(1);
    }
    fs::current_path(work_);
    test_support::reset_all_state();
    models() = ModelSteps{};
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(work_);
    test_support::reset_all_state();
  }

 private:
  fs::path previous_;
  fs::path work_;
};

TEST_P(ExampleAssembly, IncrementalEqualsStraightforward) {
  test_support::first_iteration();
  const auto& jac = fdjr_type::state.mymain;
  const int nb = sha_variables.nb;
  const int neq = jac.neq;
  ASSERT_GT(jac.n, nb * neq) << "the example's rate-controlled injector owns an unknown";

  const std::string name = GetParam().name;
  const bool pseudo = keyword_is(cmp_variables.eosmodel, "PCMP");
  const Assembly ref = assemble(true);
  if (pseudo) expect_conservative_faces(name + ", straightforward, at the first iterate");
  const Assembly inc = assemble(false);
  if (pseudo) expect_conservative_faces(name + ", incremental, at the first iterate");
  expect_same(ref, inc, name + " at the first iterate");
  // What the incremental assembly keeps (face data of the iterate, table
  // values read by pressure alone) are the very numbers the straightforward
  // one computes again, so the two agree bit for bit.
  EXPECT_EQ(ref.rk, inc.rk);
  EXPECT_EQ(ref.values, inc.values);
  // A second assembly at the same iterate, on the face quantities the first
  // one left, gives the same numbers bit for bit.
  const Assembly again = assemble(false);
  EXPECT_EQ(inc.rk, again.rk);
  EXPECT_EQ(inc.values, again.values);
  // The well rows and columns take part.
  EXPECT_TRUE(std::any_of(ref.rows.begin(), ref.rows.end(), [&](int r) { return r > nb * neq; }));

  // An iterate away from equilibrium, the injector's pressure raised.
  test_support::move_iterate();
  const Assembly ref2 = assemble(true);
  if (pseudo) {
    EXPECT_GT(expect_conservative_faces(name + ", straightforward, at a moved iterate"), 0)
        << "flow crosses the faces";
  }
  const Assembly inc2 = assemble(false);
  if (pseudo) expect_conservative_faces(name + ", incremental, at a moved iterate");
  expect_same(ref2, inc2, name + " at a moved iterate");
  EXPECT_EQ(ref2.rk, inc2.rk);
  EXPECT_EQ(ref2.values, inc2.values);
  // The moved iterate is a different state, so the check is not vacuous.
  EXPECT_NE(ref.values, ref2.values);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleAssembly,
    ::testing::Values(AssemblyCase{"blackoil-waterflood", "blackoil-waterflood", 0.0},
                      AssemblyCase{"compositional-gas-injection", "compositional-gas-injection", 0.0},
                      // 5e-5 cp/psi: 0.31 cp at 4014.7 psia, 5 % more 300 psi higher.
                      AssemblyCase{"blackoil-pressure-dependent-water-viscosity",
                                   "blackoil-waterflood", 5e-5}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

}  // namespace
}  // namespace fimres
