// What the start-up decides about a switched-on correction: a mesh without
// three cells along every axis turns it off with a warning naming the axes
// (both copies of the switch, so the shape factors and the head stencil
// stay off too); a run that is not on the black-oil equations is refused as
// a case error naming the switch and the flow model.
#include "fluxcorr/correction_start.hpp"

#include <string>

#include "common/stop.hpp"
#include "core/sha_variables.hpp"
#include "fluxcorr_fixture.hpp"

namespace fimres::fluxcorr_test {
namespace {

using CorrectionStart = CorrectionMesh;

TEST_F(CorrectionStart, SmallMeshTurnsTheCorrectionOff) {
  const struct {
    int nx, ny, nz;
    const char* axes;
  } cases[] = {{5, 5, 2, "which has 2 along z (nz)"},
               {1, 4, 2, "which has 1 along x (nx) and 2 along z (nz)"},
               {3, 2, 3, "which has 2 along y (ny)"}};
  for (const auto& c : cases) {
    read(uniform_box(c.nx, c.ny, c.nz, 10.0), "FIRST_ORDER");
    sha_variables.flowmodel = "CMP";  // the mesh decides first: nothing is refused
    testing::internal::CaptureStdout();
    check_correction_switch();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: the flux correction \"FIRST_ORDER\" needs at least three cells"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(c.axes), std::string::npos) << out;
    EXPECT_FALSE(correction_on());
    EXPECT_EQ(flux_correction.correction_type, "NONE        ");
    EXPECT_EQ(nomesh_variables.correction_type, "NONE        ");
    // Nothing of the correction is built from here on.
    nomesh::layer().shape_factors();
    EXPECT_FALSE(nomesh_variables.beta_f.allocated());
    init_correction_arrays();
    EXPECT_EQ(flux_correction.num_faces, 6 * c.nx * c.ny * c.nz);
  }
}

TEST_F(CorrectionStart, OnlyTheBlackOilEquationsTakeTheCorrection) {
  for (const char* type : {"FIRST_ORDER", "SECOND_ORDER"}) {
    read(uniform_box(3, 3, 3, 10.0), type);
    sha_variables.flowmodel = "CMP";
    testing::internal::CaptureStdout();
    try {
      check_correction_switch();
      ADD_FAILURE() << type << " was taken on the pseudo-compositional route";
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), exit_case_error);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string("The flux correction \"") + type +
                       "\" works on the black-oil equations only, and this run's flow model is "
                       "\"CMP\""),
              std::string::npos)
        << out;

    read(uniform_box(3, 3, 3, 10.0), type);
    sha_variables.flowmodel = "BOM";
    EXPECT_NO_THROW(check_correction_switch());
    EXPECT_TRUE(correction_on());
  }
  // Off, nothing is asked of the run.
  read(uniform_box(3, 3, 3, 10.0), "NONE");
  sha_variables.flowmodel = "CMP";
  EXPECT_NO_THROW(check_correction_switch());
}

}  // namespace
}  // namespace fimres::fluxcorr_test
