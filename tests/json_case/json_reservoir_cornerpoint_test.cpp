// Reservoir section, corner-point grids: what the reader hands to the mesh
// layer and takes back from it (checked with a fake layer), and how a
// missing mesh file, a layer failure and a build without a mesh reader are
// reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "reservoir_case.hpp"

namespace fimres {
namespace {

using namespace reservoir_test;

constexpr double ft = 0.30480000376701355;  // m per ft, FIELD lengconv
constexpr double mD = 9.869233e-16;         // m2 per mD

// A mesh of 2 x 1 x 2 cells, 100 m wide and 10 m thick, the top layer at
// 2000 m; records every call.
class FakeMesh final : public CornerPointMesh {
 public:
  bool fail = false;
  int creates = 0;
  std::string mesh_file, print_location, vtk_file, correction;
  double lengconv = 0.0;
  Array<double, 3> kx, ky, kz;

  bool create_mesh_int(std::string_view file, std::string_view location, std::string_view vtk,
                       double factor, Mesh_int& mesh, std::string& failure) override {
    ++creates;
    mesh_file = file;
    print_location = location;
    vtk_file = vtk;
    lengconv = factor;
    if (fail) {
      failure = "cannot open the mesh file " + mesh_file;
      return false;
    }
    mesh = 42;
    return true;
  }
  void set_correction_type(std::string_view type) override { correction = type; }
  void set_dim(int& nx, int& ny, int& nz) override {
    nx = 2;
    ny = 1;
    nz = 2;
  }
  void fill_cell_permeability(const Array<double, 3>& x, const Array<double, 3>& y,
                              const Array<double, 3>& z) override {
    kx = x;
    ky = y;
    kz = z;
  }
  void compute_mesh_properties_approximation(Array<double, 1>& ldx, Array<double, 1>& ldy,
                                             Array<double, 1>& ldz, Array<double, 1>& lcx,
                                             Array<double, 1>& lcy, Array<double, 3>& top,
                                             Array<double, 3>& bot, Array<double, 3>& lcz,
                                             Array<int, 3>& lib) override {
    EXPECT_FALSE(ldx.allocated());
    EXPECT_FALSE(lib.allocated());
    ldx.allocate(4);
    ldy.allocate(3);
    ldz.allocate(4);
    lcx.allocate(4);
    lcy.allocate(3);
    top.allocate(4, 3, 4);
    bot.allocate(4, 3, 4);
    lcz.allocate(4, 3, 4);
    lib.allocate(4, 3, 4);
    for (int k = 2; k <= 3; ++k) {
      ldz(k) = 10.0;
      for (int i = 2; i <= 3; ++i) {
        ldx(i) = 100.0;
        top(i, 2, k) = 2000.0 + 10.0 * (k - 2);
        bot(i, 2, k) = top(i, 2, k) + 10.0;
        lcz(i, 2, k) = top(i, 2, k) + 5.0;
        lib(i, 2, k) = 1;
      }
    }
  }
};

// Installs a mesh layer for one test and restores the default afterwards.
class LayerGuard {
 public:
  explicit LayerGuard(CornerPointMesh* mesh_layer) { nomesh::install(mesh_layer); }
  ~LayerGuard() { nomesh::install(nullptr); }
  LayerGuard(const LayerGuard&) = delete;
  LayerGuard& operator=(const LayerGuard&) = delete;
};

// A corner-point case: the mesh file replaces the sizes and block data.
Json corner_point_case() {
  Json doc = small_case();
  Json& mesh = at(doc, "reservoir.mesh");
  for (const char* key : {"di", "dj", "dk", "dtop", "actblocks"}) mesh.erase(key);
  mesh["type"] = "CORNERPOINT";
  mesh["file"] = "Data/Input/mesh.grdecl  ";
  mesh["flowunits"] = block("KVAR", {1, 2});
  return doc;
}

TEST(JsonReservoirCornerPoint, GridComesFromTheMeshLayer) {
  FakeMesh fake;
  LayerGuard guard(&fake);
  const Reading r = read_reservoir(corner_point_case(), "FIELD");
  const auto& sha = sha_variables;
  EXPECT_EQ(r.err, 0);
  EXPECT_TRUE(r.lines.empty());

  // The case's i, j, k are ignored: the mesh gives 2 x 1 x 2.
  EXPECT_EQ(sha.nx, 2);
  EXPECT_EQ(sha.ny, 1);
  EXPECT_EQ(sha.nz, 2);
  EXPECT_EQ(sha.nf, 4 * 3 * 4);
  EXPECT_EQ(sha.nb, 4);
  EXPECT_EQ(sha.meshint, 42);

  // Names without trailing blanks, the length factor for the mesh's lengths.
  EXPECT_EQ(fake.creates, 1);
  EXPECT_EQ(fake.mesh_file, "Data/Input/mesh.grdecl");
  EXPECT_EQ(fake.print_location, "Data/Results/");
  EXPECT_EQ(fake.vtk_file, "Res");
  EXPECT_EQ(fake.lengconv, ft);
  EXPECT_EQ(fake.correction, "NONE        ");

  // Permeabilities reach the layer in m2, interior only.
  ASSERT_TRUE(fake.kx.allocated());
  EXPECT_DOUBLE_EQ(fake.kx(2, 2, 2), 100.0 * mD);
  EXPECT_DOUBLE_EQ(fake.kz(3, 2, 3), 10.0 * mD);
  EXPECT_EQ(fake.kx(1, 2, 2), 0.0);
  EXPECT_DOUBLE_EQ(sha.lkx(3, 2, 3), 100.0 * mD);

  // The layer's geometry is metres already and is not converted again.
  EXPECT_EQ(sha.ltop(2, 2, 3), 2010.0);
  EXPECT_EQ(sha.lcz(3, 2, 2), 2005.0);
  EXPECT_EQ(sha.lzr(2, 2, 3), 2000.0);
  EXPECT_EQ(sha.ldx(2), 100.0);
  EXPECT_EQ(sha.nfunit, 2);
  EXPECT_EQ(sha.funit_krange(2, 1), 3);
  EXPECT_EQ(sha.top(1), 2000.0);
  EXPECT_EQ(sha.bottom(2), 2020.0);
  EXPECT_EQ(eclipse_translator_variables.depth_first_layer(4, 2), 2000.0);

  // Rock constants are converted as for every grid.
  EXPECT_DOUBLE_EQ(sha.cp, 3e-06 * 14.50377368927002);

  const auto& vtk = vtk_writer_state;
  EXPECT_EQ(vtk.meshtype, "CORNERPOINT ");
  EXPECT_EQ(vtk.p_mesh, &sha.meshint);
  EXPECT_EQ(vtk.nccor, 4);
  EXPECT_FALSE(vtk.dtop.allocated());
  EXPECT_EQ(trim_right(vtk.vtk_file), "Res");
}

TEST(JsonReservoirCornerPoint, CorrectionSwitchReachesTheLayer) {
  FakeMesh fake;
  LayerGuard guard(&fake);
  Json doc = corner_point_case();
  at(doc, "reservoir.mesh.correction") = "SECOND_ORDER";
  read_reservoir(doc);
  EXPECT_EQ(fake.correction, "SECOND_ORDER");
}

// The switch keeps 12 characters and is one of the three words (trailing
// blanks aside); any other, a keyword in lower case included, acts as
// "NONE": taken so with a warning, never silently.
TEST(JsonReservoirCornerPoint, CorrectionWordsKeepTwelveCharactersAndOthersActAsNone) {
  const struct {
    const char* word;
    const char* taken;
    bool warned;
  } cases[] = {{"FIRST_ORDER ", "FIRST_ORDER", false},
               {"NONE", "NONE", false},
               {"SECOND_ORDERS", "SECOND_ORDER", false},
               {"first_order", "NONE", true},
               {"FIRST ORDER", "NONE", true},
               {"", "NONE", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    FakeMesh fake;
    LayerGuard guard(&fake);
    Json doc = corner_point_case();
    at(doc, "reservoir.mesh.correction") = c.word;
    const Reading r = read_reservoir(doc);
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(trim_right(fake.correction), c.taken);
    if (!c.warned) {
      EXPECT_TRUE(r.lines.empty());
      continue;
    }
    EXPECT_EQ(r.lines, (Lines{line(std::string("Warning: reservoir.mesh.correction \"") + c.word +
                                   "\" is not one of \"NONE\", \"FIRST_ORDER\", "
                                   "\"SECOND_ORDER\": taken as \"NONE\" (no flux correction)")}));
  }
}

// Corner-point meshes are fully active: a cell without pore space would
// leave a mesh cell without a block.
TEST(JsonReservoirCornerPoint, ZeroPorosityCellIsACaseError) {
  FakeMesh fake;
  LayerGuard guard(&fake);
  Json doc = corner_point_case();
  at(doc, "reservoir.mesh.por") = block("ALL", {0.2, 0.0, 0.2, 0.0});
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 1);
  EXPECT_EQ(section_harness::without_key_paths(r.lines),
            (Lines{line("reservoir.mesh.por at block (2, 1, 1) is 0: a corner-point mesh must be "
                        "fully active (2 such blocks)")}));
}

TEST(JsonReservoirCornerPoint, MissingOrBlankMeshFileIsNotHandedToTheLayer) {
  for (const char* name : {"", "   "}) {
    FakeMesh fake;
    LayerGuard guard(&fake);
    Json doc = corner_point_case();
    at(doc, "reservoir.mesh.file") = name;
    const Reading r = read_reservoir(doc);
    EXPECT_EQ(r.err, 1);
    EXPECT_EQ(section_harness::without_key_paths(r.lines),
              (Lines{line("the file for the cornerpoint mesh is not present")}));
    EXPECT_EQ(fake.creates, 0);
    EXPECT_EQ(sha_variables.nx, 0);
    EXPECT_EQ(sha_variables.nb, 0);
  }
}

TEST(JsonReservoirCornerPoint, MissingNamesAreReported) {
  FakeMesh fake;
  LayerGuard guard(&fake);
  Json doc = corner_point_case();
  erase(doc, "reservoir.mesh.file");
  erase(doc, "reservoir.mesh.print_location");
  erase(doc, "reservoir.mesh.vtkfile");
  const Reading r = read_reservoir(doc);
  EXPECT_EQ(r.err, 1);
  EXPECT_EQ(section_harness::without_key_paths(r.lines),
            (Lines{line("the file for the cornerpoint mesh is not present"),
                   line("the print location for the VTK file is not present"),
                   line("the VTK file is not present")}));
}

TEST(JsonReservoirCornerPoint, LayerFailureIsReported) {
  FakeMesh fake;
  fake.fail = true;
  LayerGuard guard(&fake);
  const Reading r = read_reservoir(corner_point_case());
  EXPECT_EQ(r.err, 1);
  EXPECT_EQ(section_harness::without_key_paths(r.lines),
            (Lines{line("cannot open the mesh file Data/Input/mesh.grdecl")}));
  // Nothing more is asked of a layer that holds no mesh.
  EXPECT_TRUE(fake.correction.empty());
  EXPECT_FALSE(fake.kx.allocated());
  EXPECT_EQ(sha_variables.nf, 8);
}

TEST(JsonReservoirCornerPoint, UnreadableMeshFileIsACaseError) {
  const Reading r = read_reservoir(corner_point_case());
  EXPECT_EQ(r.err, 1);
  EXPECT_EQ(section_harness::without_key_paths(r.lines),
            (Lines{line("The mesh file Data/Input/mesh.grdecl cannot be opened: No such file or "
                        "directory")}));
  EXPECT_EQ(sha_variables.nb, 0);
  EXPECT_EQ(sha_variables.nfunit, 0);
}

}  // namespace
}  // namespace fimres
