// Foam at local equilibrium: the co-injection case (foam_case.hpp) run in
// process through the program's entry on every process of the test program
// (1 and 2 processes under ctest), so the foam state can be read at the end.
//
// Theory. In a cell whose kinetic time 1/C is far below the time the gas
// takes to cross it, the texture balance
//   vb φ Sg dN/dt = Σ N_up q_g + vb φ Sg (G − C N)
// is dominated by the kinetic term, and where the flow has settled the
// texture is the root N* of N = G(N)/C(N), with the "KOV" laws
//   G = kg·uw^b·uf^a,  C = kc·uf·R,  R = (Pc / (Pc* − Pc))²,
//   Pc* = pccr_max·tanh(xf/ref_foamer),  Pc the Leverett capillary pressure,
//   uf = ug / x_flow(N),  x_flow = 1 − xt_max·β N / (1 + β N),
// evaluated from the cell's own gas and water velocities ug, uw, water
// saturation, porosity, permeability and foamer concentration xf. The test
// solves that root by bisection for every cell of the middle third of the
// line and compares. The transport term shifts the texture by about the
// ratio of the kinetic time to the residence time (1e-3 here) times the
// relative change of N* from one cell to the next, so 2 % is a wide margin
// that still catches a wrong law, a wrong velocity or a wrong sign.
//
// The gas viscosity the run writes (VISCGAS.txt) in those cells is the
// foam-free viscosity of the same iterate plus the apparent viscosity
// alfa·N/uf^c of the flowing foam, within the same 2 %: it checks that the
// written property carries the foam once, with the texture and foam velocity
// of the cell and alfa in the internal viscosity unit.
//
// Also: the foam raises the gas injector's bottom-hole pressure above that
// of the same run without foamer; where the water holds no foamer (below
// 5e-5) the coalescence is 1e8 times stronger and the texture falls below
// 1e-6 of the middle's; the foam balance never reports ("EBMFOAM").
#include <gtest/gtest.h>
#include <petscsys.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "addons/com_variables.hpp"
#include "addons/foam_physics.hpp"
#include "addons/foam_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_time_levels.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/main_program.hpp"
#include "driver/model_steps.hpp"
#include "foam_case.hpp"
#include "linear/comm.hpp"

namespace fimres {
namespace {

[[noreturn]] void throwing_hook(int code) { throw RunStopped(code, "stopped in the run phase"); }

// Runs the case in process in a folder of its own; returns the exit status
// and leaves the state of the run in the modules. With `result`, the text of
// that file of Data/Results/ (on process 0) goes into `result_text`.
int run_in_process(const nlohmann::ordered_json& doc, const std::string& tag, std::string& out,
                   const std::string& result = "", std::string* result_text = nullptr) {
  const std::pair<const char*, const char*> options[] = {
      {"-ksp_type", "gmres"}, {"-pc_type", "bjacobi"}, {"-sub_pc_type", "ilu"},
      {"-ksp_rtol", "1e-12"}, {"-ksp_max_it", "1000"}};
  for (const auto& [name, value] : options) PetscOptionsSetValue(nullptr, name, value);
  test_support::reset_all_state();
  models() = ModelSteps{};

  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("fimres_" + tag + "_" + std::to_string(::getpid()) + "_" +
                                     std::to_string(comm::rank()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "Data" / "Input");
  std::ofstream(dir / "Data" / "Input" / "Solver.json") << doc.dump(1);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  testing::internal::CaptureStdout();
  int status = 0;
  try {
    status = main_program(&throwing_hook);
  } catch (const RunStopped& stop) {
    status = stop.code();
  }
  out = testing::internal::GetCapturedStdout();
  if (result_text != nullptr) {
    std::ifstream in(dir / "Data" / "Results" / result);
    std::stringstream text;
    text << in.rdbuf();
    *result_text = text.str();
  }
  std::filesystem::current_path(previous);
  for (const auto& option : options) PetscOptionsClearValue(nullptr, option.first);
  set_stop_hook(nullptr);
  std::filesystem::remove_all(dir);
  return status;
}

// The local-equilibrium texture of cell c: the root of N = G/C with the
// foam velocity ug / x_flow(N), by bisection on a logarithmic bracket.
double equilibrium_texture(int c) {
  const auto& foam = foam_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  auto excess = [&](double n) {
    const double x_flow = 1.0 - foam.xt_max * foam.beta_k * n / (1.0 + foam.beta_k * n);
    const double uf = cmp.mean_velocity(2, c) / x_flow;
    const FoamRates rates = foam_rates(foam.xfoamer(c), cmp.saturation_k(3, c), uf,
                                       cmp.mean_velocity(3, c), bom.fik(c), bom.kxk(c), 0.0);
    return n - rates.generation / rates.coalescence;
  };
  double low = 1e-30, high = 1e30;
  for (int k = 0; k < 200; ++k) {
    const double mid = std::sqrt(low * high);
    (excess(mid) > 0.0 ? high : low) = mid;
  }
  return std::sqrt(low * high);
}

TEST(FoamEquilibriumRun, TextureReachesTheLocalEquilibriumOfItsKinetics) {
  std::string out;
  ASSERT_EQ(run_in_process(testing_runs::foam_case(/*tight=*/false, /*foamer=*/false), "foam_plain",
                           out),
            0)
      << out;
  // The state lives on process 0.
  const double plain_bhp = comm::rank() == 0 ? cmp_variables.bhfp(1) : 0.0;
  auto foam_doc = testing_runs::foam_case(/*tight=*/false);
  foam_doc["initialset"]["outres"].push_back("VISC");
  std::string viscosities;
  ASSERT_EQ(run_in_process(foam_doc, "foam_equilibrium", out, "VISCGAS.txt", &viscosities), 0)
      << out;
  if (comm::rank() != 0) return;

  const auto& sha = sha_variables;
  const auto& foam = foam_variables;
  EXPECT_DOUBLE_EQ(sha.time, testing_runs::foam_last_report * sha.timeconv);
  EXPECT_EQ(out.find("EBMFOAM"), std::string::npos) << out;
  EXPECT_GT(cmp_variables.bhfp(1), plain_bhp) << "the foam holds the gas back";

  ASSERT_EQ(sha.nb, testing_runs::foam_cells);
  double middle = 0.0;
  for (int b = sha.nb / 3 + 1; b <= 2 * sha.nb / 3; ++b) {
    const int c = sha.idv(b);
    ASSERT_GT(foam.xfoamer(c), 5e-5) << "block " << b;
    const double expected = equilibrium_texture(c);
    EXPECT_NEAR(foam.ftextk(c) / expected, 1.0, 0.02)
        << "block " << b << ": texture " << foam.ftextk(c) << ", equilibrium " << expected;
    middle = std::max(middle, foam.ftextk(c));
  }
  ASSERT_GT(middle, 0.0);
  int without_foamer = 0;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    if (foam.xfoamer(c) >= 5e-5) continue;
    ++without_foamer;
    EXPECT_LT(foam.ftextk(c), 1e-6 * middle) << "block " << b;
  }
  // The gas injector's cell lies upstream of the foamer.
  EXPECT_GE(without_foamer, 1);

  // The re-evaluation below runs on process 0 alone after the run; it is
  // made in the one-process instance of this test only.
  if (comm::size() > 1) return;

  // The gas viscosity the run writes for the last report (VISCGAS.txt, cP)
  // is, in the middle third, the foam-free viscosity plus the apparent
  // viscosity alfa N / uf^c of the flowing foam, uf = ug / x_flow(N). The
  // foam-free viscosity is the model's own at the same iterate, evaluated
  // again with the foam switched off.
  std::vector<double> written;  // the last report's line: time, then one value per block
  {
    std::istringstream lines(viscosities);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::vector<double> v;
      for (double x; words >> x;) v.push_back(x);
      if (!v.empty()) written = v;
    }
  }
  ASSERT_EQ(written.size(), std::size_t(sha.nb) + 1) << viscosities;
  EXPECT_DOUBLE_EQ(written[0], testing_runs::foam_last_report);
  std::vector<double> apparent(std::size_t(sha.nb) + 1, 0.0);
  for (int b = sha.nb / 3 + 1; b <= 2 * sha.nb / 3; ++b) {
    const int c = sha.idv(b);
    const double n = foam.ftextk(c);
    const double x_flow = 1.0 - foam.xt_max * foam.beta_k * n / (1.0 + foam.beta_k * n);
    const double uf = cmp_variables.mean_velocity(2, c) / x_flow;
    ASSERT_GT(uf, 5e-8) << "block " << b << ": the foam moves";
    apparent[std::size_t(b)] = foam.alfa_k * n / std::pow(uf, foam.c_k);
  }
  com_variables.active_foam = 0;
  cmp_time_k();
  for (int b = sha.nb / 3 + 1; b <= 2 * sha.nb / 3; ++b) {
    const double foam_free = cmp_variables.phase_visc_k(2, sha.idv(b));
    const double expected = (foam_free + apparent[std::size_t(b)]) / sha.viscconv;
    EXPECT_NEAR(written[std::size_t(b)] / expected, 1.0, 0.02)
        << "block " << b << ": written " << written[std::size_t(b)] << " cP, foam-free "
        << foam_free / sha.viscconv << " cP, apparent " << apparent[std::size_t(b)] / sha.viscconv
        << " cP";
    // The foam's share is large enough for the comparison to see it.
    EXPECT_GT(apparent[std::size_t(b)], 0.5 * foam_free) << "block " << b;
  }
}

}  // namespace
}  // namespace fimres
