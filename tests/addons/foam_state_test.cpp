// The foam state and its sequential system: sizing, loading and storing the
// texture (clipped at zero), the convergence test at its tolerance and its
// report at the iteration limit, the foamer concentration from the species,
// time levels and the foam record of a restart file; the switchboard's
// sizing rule and forwarding under the add-on flags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "../reset_all_state.hpp"
#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "addons/foam_steps.hpp"
#include "addons/foam_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "core/restart_record.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"
#include "species/characterization.hpp"
#include "species/spc_variables.hpp"

namespace fimres {
namespace {

// Three active blocks in cells 2, 4 and 5 of six; foam on and sized.
class FoamState : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::reset_all_state();
    auto& sha = sha_variables;
    sha.nf = 6;
    sha.nb = 3;
    sha.nwells = 2;
    sha.idv.allocate(3);
    sha.idv(1) = 2;
    sha.idv(2) = 4;
    sha.idv(3) = 5;
    cmp_variables.n_faces = 6;
    com_variables.active_com = 1;
    com_variables.active_foam = 1;
    com_dim_variables();
  }
  void TearDown() override { test_support::reset_all_state(); }

  // A foam system of one unknown per block, as foam_fdjr_init_seq makes it,
  // without the registry.
  fdjr_type::Jacobian& system() {
    auto& foam = foam_variables;
    foam.foamjacobian = std::make_shared<fdjr_type::Jacobian>();
    auto& jac = *foam.foamjacobian;
    jac.n = 3;
    for (auto* v : {&jac.yk, &jac.dk, &jac.rk, &jac.rk0, &jac.rk1, &jac.rk2}) {
      v->allocate(3);
      *v = 0.0;
    }
    return jac;
  }
};

TEST_F(FoamState, SizingFixesTheMethodAndTheSwitchboardCounts) {
  const auto& foam = foam_variables;
  EXPECT_EQ(trim_right(foam.foammethod), "EXPLICIT");
  EXPECT_EQ(foam.neqfoam, 0);
  EXPECT_EQ(foam.neqfoam_2, 1);
  EXPECT_EQ(com_variables.neqcom, 0);
  EXPECT_EQ(com_variables.neqcom_2, 1);
  EXPECT_EQ(foam.ftextk.size(1), 6);
  EXPECT_EQ(foam.qfgac.size(1), 2);
  EXPECT_EQ(foam.ftext_face.size(1), 6);

  // Without foam the add-ons size nothing and count nothing.
  test_support::reset_all_state();
  com_variables.active_com = 1;
  com_dim_variables();
  EXPECT_EQ(com_variables.neqcom, 0);
  EXPECT_EQ(com_variables.neqcom_2, 0);
  EXPECT_FALSE(foam_variables.ftextk.allocated());
}

TEST_F(FoamState, BlockTexturesGoToTheirPositionsAndComeBackClippedAtZero) {
  auto& foam = foam_variables;
  auto& jac = system();
  foam.ftextk(2) = 10.0;
  foam.ftextk(4) = 20.0;
  foam.ftextk(5) = 30.0;
  foam.ftextk(1) = 99.0;  // an inactive cell
  com_define_variables_2();
  EXPECT_EQ(jac.yk(1), 10.0);
  EXPECT_EQ(jac.yk(2), 20.0);
  EXPECT_EQ(jac.yk(3), 30.0);

  jac.yk(1) = -4.0;  // a step that overshoots below zero
  jac.yk(2) = 25.0;
  com_update_variables_2();
  EXPECT_EQ(foam.ftextk(2), 0.0);
  EXPECT_EQ(jac.yk(1), 0.0);
  EXPECT_EQ(foam.ftextk(4), 25.0);
  EXPECT_EQ(foam.ftextk(5), 30.0);

  // The texture of the block under evaluation.
  const double x[] = {7.5};
  com_variable_selection_2(x, 0, 4, 'R');
  EXPECT_EQ(foam.ftext, 7.5);
  com_variable_selection_2(x, 0, 4, 'N');
  EXPECT_EQ(foam.ftext, 25.0);
  foam.ftext = 1.0;
  com_variable_selection_2(x, 0, 4, 'X');
  EXPECT_EQ(foam.ftext, 1.0);

  // With foam off the switchboard moves nothing.
  com_variables.active_foam = 0;
  jac.yk(2) = 1.0;
  com_update_variables_2();
  EXPECT_EQ(foam.ftextk(4), 25.0);
}

TEST_F(FoamState, ConvergenceTestAtTheToleranceAndItsReportAtTheIterationLimit) {
  auto& foam = foam_variables;
  auto& sha = sha_variables;
  auto& jac = system();
  foam.foamtol.kind = fixed_text("DXTOL", 20);
  foam.foamtol.measure = measure_of_kind("DXTOL");
  sha.itmin = 1;
  sha.itmax = 5;
  sha.iter = 2;
  struct Case {
    double step;  // the largest Newton step of the foam system
    bool converged;
  };
  for (const Case c : {Case{0.25, true}, Case{1.0, false}}) {
    jac.dk = 0.0;
    jac.dk(2) = c.step;
    foam.foamtol.value = dxtol({&jac.dk(1), 3, 1}, {&jac.yk(1), 3, 1}, {&jac.rk(1), 3, 1},
                               {&jac.rk0(1), 3, 1}, {&jac.rk1(1), 3, 1}, {&jac.rk2(1), 3, 1}, 3);
    if (!c.converged) foam.foamtol.value *= 0.5;
    bool converged = true;
    std::string report = "head";
    foam_errorbyvariable(converged, report);
    // A measure equal to the tolerance passes.
    EXPECT_EQ(converged, c.converged) << c.step;
    EXPECT_EQ(report, "head");
  }

  // At the iteration limit a failing measure is named with its value.
  Measure fixed = [](const StridedView&, const StridedView&, const StridedView&,
                     const StridedView&, const StridedView&, const StridedView&, int) {
    return 12.3456;
  };
  foam.foamtol.measure = fixed;
  foam.foamtol.value = 1.0;
  sha.iter = 5;
  bool converged = true;
  std::string report = "Not converged   ";
  foam_errorbyvariable(converged, report);
  EXPECT_FALSE(converged);
  EXPECT_EQ(report.size(), 2000u);
  EXPECT_EQ(trim_right(report), "Not converged, Foam Texture with error: 12.346");
  EXPECT_EQ(report.substr(std::string("Not converged, Foam Texture with error: ").size(), 20),
            "12.346              ");

  // A measure that is not a number fails.
  foam.foamtol.measure = [](const StridedView&, const StridedView&, const StridedView&,
                            const StridedView&, const StridedView&, const StridedView&, int) {
    return std::numeric_limits<double>::quiet_NaN();
  };
  sha.iter = 2;
  converged = true;
  foam_errorbyvariable(converged, report);
  EXPECT_FALSE(converged);

  // Below itmin the test does nothing.
  sha.iter = 0;
  converged = true;
  foam_errorbyvariable(converged, report);
  EXPECT_TRUE(converged);
}

TEST_F(FoamState, FoamerConcentrationFollowsTheLastFoamerSpecies) {
  auto& sha = sha_variables;
  auto& spc = spc_variables;
  auto& cmp = cmp_variables;
  sha.ppmconv = 0.001;
  numerical_control.n_spc = 3;
  spc.x_spc_name.allocate(3);
  spc.x_spc_name(1) = fixed_text("FOAMER", 14);
  spc.x_spc_name(2) = fixed_text("TRACER", 14);
  spc.x_spc_name(3) = fixed_text("FOAMER", 14);
  auto& props = characterization::state.spc_props;
  props.allocate(3);
  for (int s = 1; s <= 3; ++s) {
    props(s).p = std::make_shared<characterization::Specie>();
    props(s).p->molecular_weight = 0.1 * s;
  }
  spc.x_spc_k.allocate(3, 4, 6, 1);
  spc.x_spc_k = 0.0;
  bom_variables.fik.allocate(6);
  bom_variables.fik = 0.25;
  cmp.saturation_k.allocate(3, 6);
  cmp.saturation_k = 0.0;
  for (int c : {2, 4}) {
    cmp.saturation_k(3, c) = 0.5;
    spc.x_spc_k(1, 3, c, 1) = 1.0;
    spc.x_spc_k(3, 3, c, 1) = 2.0;
  }
  spc.x_spc_k(3, 3, 5, 1) = 2.0;  // water saturation 0 in cell 5

  // Without a species named FOAMER the concentration stays 0.
  spc.x_spc_name(1) = fixed_text("POLYMER", 14);
  spc.x_spc_name(3) = fixed_text("POLYMER", 14);
  foamer_variables();
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(foam_variables.xfoamer(c), 0.0);

  spc.x_spc_name(1) = fixed_text("FOAMER", 14);
  spc.x_spc_name(3) = fixed_text("FOAMER", 14);
  foamer_variables();
  // Species 3 wins: 2 · 0.3 / (0.25 · 0.001 · 0.5).
  EXPECT_NEAR(foam_variables.xfoamer(2), 2.0 * 0.3 / (0.25 * 0.001 * 0.5), 1e-9);
  EXPECT_NEAR(foam_variables.xfoamer(4), 2.0 * 0.3 / (0.25 * 0.001 * 0.5), 1e-9);
  EXPECT_EQ(foam_variables.xfoamer(5), 0.0);
  EXPECT_TRUE(std::isfinite(foam_variables.xfoamer(5)));
}

TEST_F(FoamState, TimeLevelsAndTheRestartRecord) {
  auto& foam = foam_variables;
  foam.ftextk(2) = 3.0;
  foam.velfk(2) = 4.0;
  com_update_solution();
  EXPECT_EQ(foam.ftextn(2), 3.0);
  EXPECT_EQ(foam.velfn(2), 4.0);

  foam.ftextk(2) = 8.0;
  bom_variables.repeat_dt = false;
  com_timestep_control();
  EXPECT_EQ(foam.ftextk(2), 8.0);
  bom_variables.repeat_dt = true;
  com_timestep_control();
  EXPECT_EQ(foam.ftextk(2), 3.0);

  // The foam record of the add-on block: one value per active block.
  std::string record;
  char field[32];
  for (double v : {1.5, 2.5, 3.5}) {
    std::snprintf(field, sizeof field, "  %23.15E", v);
    record += field;
  }
  std::istringstream file(record + "\n");
  RestartUnit unit{file, "Restart.rst"};
  com_restart_data(unit);
  EXPECT_EQ(foam.ftextn(2), 1.5);
  EXPECT_EQ(foam.ftextn(4), 2.5);
  EXPECT_EQ(foam.ftextn(5), 3.5);
  EXPECT_EQ(foam.ftextk(5), 3.5);

  com_initial_conditions();
  EXPECT_EQ(foam.ftextn(4), 0.0);
  EXPECT_EQ(foam.ftextk(4), 0.0);
}

}  // namespace
}  // namespace fimres
