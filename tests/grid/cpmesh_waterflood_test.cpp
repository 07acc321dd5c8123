// The waterflood box read as a corner-point mesh gives the grid of the
// Cartesian case: the same blocks, volumes, spacings, depths, reference
// depths, flow-unit depth ranges and two-point face factors, to 1e-12
// relative (the mesh measures the box by triangles and tetrahedra, the
// Cartesian grid by products of its sizes; both are exact up to rounding).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "../test_cases.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_face_flows.hpp"
#include "core/sha_variables.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "grid/grid_setup.hpp"
#include "json_case/json_read.hpp"

namespace fimres {
namespace {

namespace fs = std::filesystem;

// What the comparison needs of one reading, per block in idv order.
struct GridValues {
  int nx = 0, ny = 0, nz = 0, nb = 0;
  // One row per block, row b - 1 for active block b. The order within a row must stay that of
  // value_names, since the test picks the name by the same index.
  std::vector<std::vector<double>> per_block;  // vb, dx, dy, dz, z, zr, ltop, lbot, g_face(1..6)
  std::vector<double> unit_top, unit_bottom;
};

// Eight cell values and six face factors make 14 names. A value added to the rows needs its name
// at the same place here, or the failure messages name the wrong quantity or read past the end.
const char* const value_names[] = {"vb",        "dx",        "dy",        "dz",        "z",
                                   "zr",        "ltop",      "lbot",      "g_face(1)", "g_face(2)",
                                   "g_face(3)", "g_face(4)", "g_face(5)", "g_face(6)"};

// Runs one case through the grid set-up and copies the results out of the global state, so the
// reset of the next call cannot touch them. The paths are relative: the working directory must
// already hold Data/Input, because opening the stream creates the file but no folders.
GridValues read_and_measure(const nlohmann::ordered_json& doc) {
  test_support::reset_all_state();
  std::ofstream("Data/Input/Solver.json") << doc.dump(1);
  json_read();
  dim_variables();
  num_mesh();
  mesh_properties();
  auto& sha = sha_variables;
  auto& bom = bom_variables;
  if (keyword_is(sha.meshtype, "CORNERPOINT")) nomesh::layer().shape_factors();
  bom.kxk = sha.kxb;
  bom.kyk = sha.kyb;
  bom.kzk = sha.kzb;

  GridValues out;
  out.nx = sha.nx;
  out.ny = sha.ny;
  out.nz = sha.nz;
  out.nb = sha.nb;
  for (int b = 1; b <= sha.nb; ++b) {
    // cmp_geometric_factors takes no arguments, so the cell, its six neighbours and its
    // permeabilities are set in the globals before each call.
    const int c = sha.idv(b);
    sha.id = c;
    sha.ide = sha.le(c);
    sha.idw = sha.lw(c);
    sha.idn = sha.ln(c);
    sha.ids = sha.ls(c);
    sha.idt = sha.lt(c);
    sha.idb = sha.lb(c);
    bom.kx = sha.kxb(c);
    bom.ky = sha.kyb(c);
    bom.kz = sha.kzb(c);
    cmp_geometric_factors();
    const int i = sha.id_i(c), j = sha.id_j(c), k = sha.id_k(c);
    std::vector<double> v = {sha.vb(c), sha.dx(c), sha.dy(c),         sha.dz(c),
                             sha.z(c),  sha.zr(c), sha.ltop(i, j, k), sha.lbot(i, j, k)};
    // g_face has no block index, so its six factors are copied before the next block is measured.
    for (int f = 1; f <= 6; ++f) v.push_back(sha.g_face(f));
    out.per_block.push_back(v);
  }
  for (int u = 1; u <= sha.nfunit; ++u) {
    out.unit_top.push_back(sha.top(u));
    out.unit_bottom.push_back(sha.bottom(u));
  }
  return out;
}

void expect_close(double cart, double cp, const std::string& what) {
  // The tolerance scales with the Cartesian value: a depth of 8000 allows 8e-9, while a value of
  // zero demands exact equality.
  EXPECT_NEAR(cp, cart, 1e-12 * std::fabs(cart)) << what;
}

TEST(CornerPointWaterflood, BoxReadsAsTheCartesianGrid) {
  const fs::path folder = fs::temp_directory_path() / "fimres_cpmesh_waterflood_grid";
  // Leftovers of an interrupted run would make copy_file fail, as it does not overwrite by
  // default.
  fs::remove_all(folder);
  fs::create_directories(folder / "Data/Input");
  fs::copy_file(fs::path(FIMRES_SOURCE_DIR) / "tests/cases/cornerpoint-box/waterflood-box.grdecl",
                folder / "Data/Input/mesh.grdecl");
  const fs::path previous = fs::current_path();
  fs::current_path(folder);

  std::ifstream in(test_cases::reference_case("blackoil-waterflood"));
  const auto cartesian_doc = nlohmann::ordered_json::parse(in);
  auto corner_doc = cartesian_doc;
  auto& mesh = corner_doc["reservoir"]["mesh"];
  // Without these keys the grid has to come from the mesh file. The rest of the case stays
  // identical, so a difference points to the mesh reading.
  for (const char* key : {"i", "j", "k", "di", "dj", "dk", "dtop", "actblocks"}) mesh.erase(key);
  mesh["type"] = "CORNERPOINT";
  mesh["file"] = "Data/Input/mesh.grdecl";

  const GridValues cart = read_and_measure(cartesian_doc);
  const GridValues cp = read_and_measure(corner_doc);
  test_support::reset_all_state();
  // Directory and folder are restored ahead of the checks, because a failing ASSERT returns from
  // the test at once.
  fs::current_path(previous);
  fs::remove_all(folder);

  EXPECT_EQ(cp.nx, 10);
  EXPECT_EQ(cp.ny, 10);
  EXPECT_EQ(cp.nz, 3);
  // 10 x 10 x 3 = 300, so every block is active. Both counts are asserted because the loop indexes
  // both readings up to cp.nb.
  ASSERT_EQ(cp.nb, 300);
  ASSERT_EQ(cart.nb, 300);
  for (int b = 0; b < cp.nb; ++b) {
    for (std::size_t n = 0; n < cart.per_block[b].size(); ++n) {
      expect_close(cart.per_block[b][n], cp.per_block[b][n],
                   std::string(value_names[n]) + " of block " + std::to_string(b + 1));
    }
  }
  ASSERT_EQ(cp.unit_top.size(), cart.unit_top.size());
  for (std::size_t u = 0; u < cart.unit_top.size(); ++u) {
    expect_close(cart.unit_top[u], cp.unit_top[u], "top of unit " + std::to_string(u + 1));
    expect_close(cart.unit_bottom[u], cp.unit_bottom[u], "bottom of unit " + std::to_string(u + 1));
  }
}

}  // namespace
}  // namespace fimres
