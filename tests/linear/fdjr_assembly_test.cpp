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
// and a producer at given bottom-hole pressure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "../test_cases.hpp"
#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_face_flows.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/eos_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/dispatchers.hpp"
#include "driver/main_program.hpp"
#include "driver/model_setup.hpp"
#include "driver/model_steps.hpp"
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

class ExampleAssembly : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    work_ = fs::temp_directory_path() /
            ("fimres_fdjr_assembly_" + std::string(GetParam()) + "_" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "Data/Input");
    fs::create_directories(work_ / "Data/Results");
    fs::copy_file(test_cases::reference_case(GetParam()), work_ / "Data/Input/Solver.json");
    fs::current_path(work_);
    test_support::reset_all_state();
    models() = ModelSteps{};
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(work_);
    test_support::reset_all_state();
  }

  // The run's set-up and the start of its first step, up to the first
  // assembly.
  static void first_iteration() {
    auto& sha = sha_variables;
    read_data();
    const BlackOilSizing sizing = restart_sizing();
    dim_variables();
    num_mesh();
    mesh_properties();
    size_model_state(sizing);
    configure_vtk_grid();
    initialization();
    equation_count();
    output_files();
    fdjr_type::fdjr_init(sha.neq, sha.idv, sha.le, sha.lw, sha.ln, sha.ls, sha.lt, sha.lb,
                         sha.flowmodel);
    init_correction_arrays();
    sha.cd = 1;
    sha.tend = sha.ntime == 1 ? sha.timp(sha.nimp) : sha.vtime(2);
    sha.dt = std::min({sha.timp(sha.cimp) - sha.timp(sha.cimp - 1), sha.dtstart, sha.dtmax});
    well_constrains();
    sha.it = 1;
    int_well_constrains();
    time_n();
    define_variables(0);
    sha.iter = 1;
    time_k(0);
    corrected_fluxes();
  }

 private:
  fs::path previous_;
  fs::path work_;
};

TEST_P(ExampleAssembly, IncrementalEqualsStraightforward) {
  first_iteration();
  const auto& jac = fdjr_type::state.mymain;
  const int nb = sha_variables.nb;
  const int neq = jac.neq;
  ASSERT_GT(jac.n, nb * neq) << "the example's rate-controlled injector owns an unknown";

  const Assembly ref = assemble(true);
  const Assembly inc = assemble(false);
  expect_same(ref, inc, std::string(GetParam()) + " at the first iterate");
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

  // An iterate away from equilibrium: pressures varied by up to 20 bar and
  // amounts by up to 2 % from block to block, the injector's pressure raised.
  auto& yk = fdjr_type::state.mymain.yk;
  for (int b = 1; b <= nb; ++b) {
    const int first = (b - 1) * neq + 1;
    yk(first) += 20.0 * std::sin(0.7 * b);  // bar
    for (int i = 1; i < neq; ++i) yk(first + i) *= 1.0 + 0.02 * std::cos(1.3 * b + i);
  }
  for (int r = nb * neq + 1; r <= jac.n; ++r) yk(r) += 30.0;  // bar
  update_variables(0);
  sha_variables.iter = 2;
  time_k(0);
  corrected_fluxes();
  const Assembly ref2 = assemble(true);
  const Assembly inc2 = assemble(false);
  expect_same(ref2, inc2, std::string(GetParam()) + " at a moved iterate");
  EXPECT_EQ(ref2.rk, inc2.rk);
  EXPECT_EQ(ref2.values, inc2.values);
  // The moved iterate is a different state, so the check is not vacuous.
  EXPECT_NE(ref.values, ref2.values);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleAssembly,
                         ::testing::Values("blackoil-waterflood", "compositional-gas-injection"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace fimres
