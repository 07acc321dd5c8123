// The start-up of a black-oil corner-point case resumed on the black-oil
// equations with the flux correction switched on, run in process through
// the program's entry and stopped at the first step's unknowns, before any
// Newton iteration:
// - the cell-centred operators of every real cell are built (27 slots, the
//   head row of each sums to 1), and for "SECOND_ORDER" the face-centred
//   operators and the neighbour distances of every real cell's faces too;
// - the initial property evaluation has filled the head stencil of every
//   real cell with the heads of its window's cells, per phase.
// The start-up runs on rank 0; on more processes the test is skipped (the
// other ranks would wait in the solve that the stop cuts short).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "../grid/grdecl_fixture.hpp"
#include "../reset_all_state.hpp"
#include "../runs/restart_records.hpp"
#include "../test_cases.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "driver/main_program.hpp"
#include "driver/model_steps.hpp"
#include "fluxcorr/correction_stencils.hpp"
#include "fluxcorr/flux_correction.hpp"
#include "fluxcorr/stencil_window.hpp"
#include "grid/cpmesh/nomesh_variables.hpp"
#include "linear/comm.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr int nx = 4, ny = 3, nz = 3;

[[noreturn]] void throwing_hook(int code) {
  throw RunStopped(code, "stopped in the run phase");
}

// Thrown at the first step's unknowns: the start-up is over.
struct StartUpDone {};

// The reference waterflood on a 4 x 3 x 3 corner-point box of 100 ft cells
// (its three layers keep their permeabilities), no wells, resumed from the
// restart file with the correction switch `correction`.
Json resumed_case(const std::string& correction) {
  std::ifstream in(test_cases::reference_case("blackoil-waterflood"));
  Json doc = Json::parse(in);
  auto& mesh = doc["reservoir"]["mesh"];
  for (const char* key : {"i", "j", "k", "di", "dj", "dk", "dtop", "actblocks"}) mesh.erase(key);
  mesh["type"] = "CORNERPOINT";
  mesh["file"] = "Data/Input/mesh.grdecl";
  mesh["correction"] = correction;
  doc["initialset"]["restart"] = "YES";
  doc["initialset"]["outres"] = {"PRES", "SW"};
  doc["initialset"]["outwell"] = Json::array();
  doc["wellcons"]["timeimp"] = {0.0, 30.0};
  doc["wellcons"]["wellindex"] = Json::array();
  doc["wellcons"]["schedule"] = Json::array();
  return doc;
}

class CorrectionStartUp : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (comm::size() > 1) GTEST_SKIP() << "the start-up is stopped on rank 0 alone";
    test_support::reset_all_state();
    models() = ModelSteps{};
    dir_ = fs::temp_directory_path() /
           ("fimres_correction_startup_" + std::to_string(::getpid()) + "_" + GetParam());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data" / "Input");
  }
  void TearDown() override {
    set_stop_hook(nullptr);
    models() = ModelSteps{};
    test_support::reset_all_state();
    fs::remove_all(dir_);
  }

  // Writes the case, its mesh and a restart file with a blank layout line
  // (300 bar, no gas, water saturation 0.3), and runs the program until the
  // first step asks for its unknowns.
  void start_up(const std::string& correction) {
    grid_test::PillarMesh mesh;
    mesh.x_lines = {0.0, 100.0, 200.0, 300.0, 400.0};
    mesh.y_lines = {0.0, 100.0, 200.0, 300.0};
    mesh.nz = nz;
    mesh.depth = grid_test::flat_layers(8325.0, {100.0, 100.0, 100.0});
    const fs::path input = dir_ / "Data" / "Input";
    std::ofstream(input / "Solver.json") << resumed_case(correction).dump(1);
    std::ofstream(input / "mesh.grdecl") << grid_test::grdecl_text(mesh);
    const int nb = nx * ny * nz;
    std::ofstream(input / "Restart.rst") << "   0.0000000000000000\n \n"
                                         << testing_runs::uniform_restart_record(nb, 300.0)
                                         << testing_runs::uniform_restart_record(nb, 0.0)
                                         << testing_runs::uniform_restart_record(nb, 0.3) << " \n";

    models().bom.define_variables = [] { throw StartUpDone{}; };
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    ::testing::internal::CaptureStdout();
    bool stopped_at_first_step = false;
    int status = 0;
    try {
      status = main_program(&throwing_hook);
    } catch (const StartUpDone&) {
      stopped_at_first_step = true;
    } catch (const RunStopped& stop) {
      status = stop.code();
    }
    output_ = ::testing::internal::GetCapturedStdout();
    fs::current_path(previous);
    EXPECT_EQ(status, 0) << output_;
    ASSERT_TRUE(stopped_at_first_step) << output_;
  }

  fs::path dir_;
  std::string output_;
};

TEST_P(CorrectionStartUp, BuildsTheOperatorsAndFillsTheHeadStencil) {
  const std::string type = GetParam();
  start_up(type);
  if (HasFatalFailure()) return;
  const auto& nm = nomesh_variables;
  const auto& st = correction_stencils;
  const auto& bom = bom_variables;
  ASSERT_TRUE(keyword_is(sha_variables.flowmodel, "BOM")) << output_;
  ASSERT_EQ(nm.nx, nx);
  ASSERT_EQ(nm.ny, ny);
  ASSERT_EQ(nm.nz, nz);
  EXPECT_TRUE(correction_on());
  EXPECT_TRUE(keyword_is(flux_correction.correction_type, type));
  const bool second = type == "SECOND_ORDER";
  EXPECT_EQ(st.nb, second ? 10 : 4);

  // Cell-centred operators.
  ASSERT_TRUE(st.stencil_matrix_cell.allocated());
  ASSERT_TRUE(st.stencil_size_cell.allocated());
  for (int k = 2; k <= nz + 1; ++k) {
    for (int j = 2; j <= ny + 1; ++j) {
      for (int i = 2; i <= nx + 1; ++i) {
        const std::string cell =
            "cell " + std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k);
        EXPECT_EQ(st.stencil_size_cell(i, j, k), 27) << cell;
        double sum = 0.0;
        for (int s = 1; s <= 27; ++s) sum += st.stencil_matrix_cell(i, j, k, 1, s);
        EXPECT_NEAR(sum, 1.0, 1e-10) << cell;
      }
    }
  }

  // Face-centred operators and neighbour distances: "SECOND_ORDER" only.
  EXPECT_EQ(st.stencil_matrix.allocated(), second);
  EXPECT_EQ(st.dist_to_neighbor_j.allocated(), second);
  EXPECT_EQ(st.dist_to_neighbor_l.allocated(), second);
  if (second) {
    for (int k = 2; k <= nz + 1; ++k) {
      for (int j = 2; j <= ny + 1; ++j) {
        for (int i = 2; i <= nx + 1; ++i) {
          for (int f = 1; f <= 6; ++f) {
            const std::string face = "cell " + std::to_string(i) + "," + std::to_string(j) + "," +
                                     std::to_string(k) + " face " + std::to_string(f);
            EXPECT_EQ(st.stencil_size(f, i, j, k), 27) << face;
            double sum = 0.0;
            for (int s = 1; s <= 27; ++s) sum += st.stencil_matrix(i, j, k, f, 1, s);
            EXPECT_NEAR(sum, 1.0, 1e-10) << face;
            // Half a 100 ft cell from the centroid to the face, to the round-off
            // of the feet-to-metres conversion.
            double d2 = 0.0;
            for (int x = 1; x <= 3; ++x) d2 += std::pow(st.dist_to_neighbor_j(i, j, k, f, x), 2);
            EXPECT_NEAR(std::sqrt(d2), 0.5 * 100.0 * 0.3048, 1e-5) << face;
          }
        }
      }
    }
  }

  // The head stencil of the initial evaluation: slot s of every real cell
  // holds the heads of the slot's cell.
  ASSERT_TRUE(st.pressure_stencil.allocated());
  const int ni = nx + 2, nij = (nx + 2) * (ny + 2);
  const Array<double, 1>* heads[3] = {&bom.hon, &bom.hgn, &bom.hwn};
  int checked = 0;
  for (int k = 2; k <= nz + 1; ++k) {
    for (int j = 2; j <= ny + 1; ++j) {
      for (int i = 2; i <= nx + 1; ++i) {
        const int ci = stencil_window::centre(i, nx), cj = stencil_window::centre(j, ny),
                  ck = stencil_window::centre(k, nz);
        for (int s = 1; s <= 27; ++s) {
          const auto p = stencil_window::slot_cell(s, ci, cj, ck);
          const int l = p.i + ni * (p.j - 1) + nij * (p.k - 1);
          for (int ph = 1; ph <= 3; ++ph) {
            const double h = (*heads[ph - 1])(l);
            ASSERT_TRUE(std::isfinite(h) && h != 0.0) << "phase " << ph << " head of cell " << p.i
                                                      << "," << p.j << "," << p.k << ": " << h;
            EXPECT_EQ(st.pressure_stencil(i, j, k, s, ph), h)
                << "cell " << i << "," << j << "," << k << " slot " << s << " phase " << ph;
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_EQ(checked, nx * ny * nz * 27 * 3);
}

INSTANTIATE_TEST_SUITE_P(Switch, CorrectionStartUp,
                         ::testing::Values("FIRST_ORDER", "SECOND_ORDER"));

}  // namespace
}  // namespace fimres
