// A conservative tracer carried through a line of water-filled cells, run in
// process through the program's entry on every process of the test program
// (1 and 2 processes under ctest), so the species state can be read at the
// end.
//
// Physics. A tracer exchanges nothing with the rock or the other phases: what
// the injector put in is either still in place or left through the producer.
// So injected − produced − Σ x_spc_k · vb (over phases and blocks) is zero up
// to the Newton tolerances, which here are tight (the species' own DXTOL
// 1e-12, pressures 1e-7 psi, -ksp_rtol 1e-12); 1e-6 of the injected amount
// leaves room for the flow iterate of the last update, which the step's
// species balance does not see. After three pore volumes the producer's
// tracer rate per unit of its standard water rate is the injected
// concentration, 500 ppm / (100 g/mol) = 5 mol per m3 of standard water,
// within 1 % (the front smeared by upwinding has passed long ago).
#include <gtest/gtest.h>
#include <petscsys.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "../reset_all_state.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/main_program.hpp"
#include "driver/model_steps.hpp"
#include "linear/comm.hpp"
#include "species/spc_variables.hpp"
#include "species_tracer_case.hpp"

namespace fimres {
namespace {

[[noreturn]] void throwing_hook(int code) { throw RunStopped(code, "stopped in the run phase"); }

TEST(SpeciesTracerRun, ConservesItsTracerAndDeliversTheInjectedConcentration) {
  const std::pair<const char*, const char*> options[] = {
      {"-ksp_type", "gmres"}, {"-pc_type", "bjacobi"}, {"-sub_pc_type", "ilu"},
      {"-ksp_rtol", "1e-12"}, {"-ksp_max_it", "1000"}};
  for (const auto& [name, value] : options) PetscOptionsSetValue(nullptr, name, value);
  test_support::reset_all_state();
  models() = ModelSteps{};

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("fimres_tracer_" + std::to_string(::getpid()) + "_" + std::to_string(comm::rank()));
  std::filesystem::create_directories(dir / "Data" / "Input");
  std::ofstream(dir / "Data" / "Input" / "Solver.json")
      << testing_runs::tracer_case(/*tight=*/true).dump(1);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);

  testing::internal::CaptureStdout();
  int status = 0;
  try {
    status = main_program(&throwing_hook);
  } catch (const RunStopped& stop) {
    status = stop.code();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  std::filesystem::current_path(previous);
  for (const auto& option : options) PetscOptionsClearValue(nullptr, option.first);
  set_stop_hook(nullptr);
  ASSERT_EQ(status, 0) << out;

  if (comm::rank() == 0) {
    const auto& sha = sha_variables;
    const auto& spc = spc_variables;
    const auto& cmp = cmp_variables;
    EXPECT_DOUBLE_EQ(sha.time, testing_runs::tracer_last_report * sha.timeconv);
    const int water = 3;
    const double injected = spc.qacu_spc_well(1, water, 1);
    const double produced = spc.qacu_spc_well(1, water, 2);
    double in_place = 0.0;
    for (int b = 1; b <= sha.nb; ++b) {
      const int id = sha.idv(b);
      for (int j = 1; j <= cmp.n_phases; ++j) in_place += spc.x_spc_k(1, j, id, 1) * sha.vb(id);
    }
    ASSERT_GT(injected, 0.0);
    EXPECT_GT(produced, 0.5 * injected);
    EXPECT_NEAR((injected - produced - in_place) / injected, 0.0, 1e-6)
        << "injected " << injected << " produced " << produced << " in place " << in_place;

    const double c0 = testing_runs::tracer_ppm * 1e-3 / (testing_runs::tracer_molecular_weight * 1e-3);
    const double ratio = spc.qsc_spc_well(1, water, 2) / cmp.ph_sc_well_rate(2, water);
    EXPECT_NEAR(ratio / c0, 1.0, 0.01);
    // The concentration falls from the injector to the producer.
    for (int b = 2; b <= sha.nb; ++b) {
      EXPECT_LE(spc.x_spc_k(1, water, sha.idv(b), 1),
                spc.x_spc_k(1, water, sha.idv(b - 1), 1) * (1.0 + 1e-9))
          << "block " << b;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace fimres
