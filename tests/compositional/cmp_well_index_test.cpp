// Well index by mesh type (Peaceman's equivalent radius on Cartesian and
// corner-point grids, ring radius on radial grids, centre-to-face on cores),
// the refusal of a non-positive logarithm term, and the two well-equation
// pieces of a perforation for every kind of rate target.
#include "compositional/cmp_well_index.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "cmp_grid_case.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_unknowns.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/cmp_wellbore.hpp"
#include "core/sha_variables.hpp"

namespace fimres {
namespace {

using cmp_grid_case::millidarcy;
using cmp_grid_case::pi;

constexpr double k100 = 100.0 * millidarcy;  // m2

// One block dx x dy x dz perforated by well 1 (wellbore radius rw, skin s).
int one_block(const char* meshtype, double dx, double dy, double dz, double rw, double skin) {
  cmp_grid_case::make_cmp_grid({{meshtype, 1, 1, 1, {}, {}}, dx, dy, dz});
  const int c = sha_variables.idv(1);
  cmp_grid_case::set_current_wells({{"PRODUCER", "QOSC", c}});
  sha_variables.rwell(1) = rw;
  sha_variables.skin(1) = skin;
  return c;
}

struct IndexCase {
  const char* name;
  const char* meshtype;
  double dx, dy, dz;  // m (dy in radians on a radial grid)
  double kx, ky;      // m2
  double rw, skin;    // m, -
  double expected;    // m3
};

void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << c.name;
}

// Peaceman's radius for kx = ky: ro = 0.14 sqrt(dx^2 + dy^2); for 10 m x 10 m
// ro = 1.97990 m, and with 100 mD, dz = 5 m, rw = 0.1 m:
// WI = 2 pi k dz / ln(ro / rw) = 3.100525e-12 / 2.985630 = 1.03848e-12 m3.
const double ro_square = 0.14 * std::sqrt(200.0);
// kx = 100 mD, ky = 25 mD, 10 m x 20 m: ratio ky/kx = 1/4, so
// ro = 0.28 sqrt(0.5 * 100 + 2 * 400) / (0.25^0.25 + 4^0.25) m.
const double ro_aniso =
    0.28 * std::sqrt(0.5 * 100.0 + 2.0 * 400.0) / (std::sqrt(0.5) + std::sqrt(2.0));
const double k25 = 25.0 * millidarcy;
// The radial ring of one step from 0.1 m to 100 m has its centre at
// r = 0.1 * 1000 * ln 1000 / 999 m (mesh_properties_test.cpp's rule).
const double r_ring = 0.1 * 1000.0 * std::log(1000.0) / 999.0;

const IndexCase index_cases[] = {
    {"cartesian_isotropic", "CART", 10, 10, 5, k100, k100, 0.1, 0.0,
     2 * pi* k100 * 5 / std::log(ro_square / 0.1)},
    {"cartesian_reference_value", "CART", 10, 10, 5, k100, k100, 0.1, 0.0, 1.03848e-12},
    {"corner_point_as_cartesian", "CORNERPOINT", 10, 10, 5, k100, k100, 0.1, 0.0,
     2 * pi* k100 * 5 / std::log(ro_square / 0.1)},
    {"cartesian_skin", "CART", 10, 10, 5, k100, k100, 0.1, 2.5,
     2 * pi* k100 * 5 / (std::log(ro_square / 0.1) + 2.5)},
    {"cartesian_anisotropic", "CART", 10, 20, 5, k100, k25, 0.1, 0.0,
     2 * pi* std::sqrt(k100* k25) * 5 / std::log(ro_aniso / 0.1)},
    {"radial_ring_radius", "RADIAL", 1, 2 * pi, 5, k100, k25, 0.1, 1.0,
     2 * pi* std::sqrt(k100* k25) * 5 / (std::log(r_ring / 0.1) + 1.0)},
    {"core_centre_to_face", "CORE", 0.2, 0.05, 0.05, k100, k25, 0.1, 0.0,
     2 * 0.05 * 0.05 * k100 / 0.2},
    {"core_ignores_radius_skin_and_ky", "CORE", 0.2, 0.05, 0.05, k100, 7 * k25, 0.01, -4.0,
     2 * 0.05 * 0.05 * k100 / 0.2},
    {"no_permeability_no_inflow", "CART", 10, 10, 5, 0.0, k100, 0.1, 0.0, 0.0},
};

class CmpWellIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(CmpWellIndex, ByMeshType) {
  const IndexCase& ic = GetParam();
  const bool cornerpoint = keyword_is(ic.meshtype, "CORNERPOINT");
  const int c = one_block(cornerpoint ? "CART" : ic.meshtype, ic.dx, ic.dy, ic.dz, ic.rw, ic.skin);
  if (cornerpoint) sha_variables.meshtype = fixed_text("CORNERPOINT", 20);
  if (keyword_is(ic.meshtype, "RADIAL")) {
    ASSERT_NEAR(sha_variables.r(c), r_ring, 1e-14);
  }
  double index = -1.0;
  cmp_well_model(1, c, ic.kx, ic.ky, index);
  EXPECT_NEAR(index, ic.expected, 1e-5 * ic.expected + 1e-300);
}

INSTANTIATE_TEST_SUITE_P(Meshes, CmpWellIndex, testing::ValuesIn(index_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CmpWellIndexRules, OtherMeshTypeLeavesIndex) {
  const int c = one_block("CART", 10, 10, 5, 0.1, 0.0);
  sha_variables.meshtype = fixed_text("HEXAGONAL", 20);
  double index = 4.25;
  cmp_well_model(1, c, k100, k100, index);
  EXPECT_EQ(index, 4.25);
}

// A wellbore wider than the equivalent radius (2.5 m against 1.98 m), or a
// skin that cancels the logarithm, leaves no positive inflow term: the run
// stops and names the well.
TEST(CmpWellIndexRules, NonPositiveLogarithmStops) {
  for (const auto& [rw, skin] : std::vector<std::array<double, 2>>{{2.5, 0.0}, {0.1, -3.0}}) {
    const int c = one_block("CART", 10, 10, 5, rw, skin);
    double index = 0.0;
    testing::internal::CaptureStdout();
    try {
      cmp_well_model(1, c, k100, k100, index);
      ADD_FAILURE() << "no stop for rw = " << rw << ", skin = " << skin;
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.code(), exit_case_error);
      EXPECT_NE(std::string(stop.what()).find("Well 1"), std::string::npos) << stop.what();
    }
    testing::internal::GetCapturedStdout();
  }
}

// ---------------------------------------------------------------------------
// Well-equation pieces

struct WellPieceCase {
  const char* name;
  const char* type;
  const char* mode;
  const char* fluid;
  std::array<bool, 3> covered;  // phases in the target (producer) or injected (injector)
};

void PrintTo(const WellPieceCase& c, std::ostream* os) {
  *os << c.name;
}

const WellPieceCase piece_cases[] = {
    {"oil_standard_producer", "PRODUCER", "QOSC", "OIL", {true, false, false}},
    {"oil_reservoir_producer", "PRODUCER", "QORC", "OIL", {true, false, false}},
    {"gas_standard_producer", "PRODUCER", "QGSC", "OIL", {false, true, false}},
    {"gas_reservoir_producer", "PRODUCER", "QGRC", "OIL", {false, true, false}},
    {"water_standard_producer", "PRODUCER", "QWSC", "OIL", {false, false, true}},
    {"water_reservoir_producer", "PRODUCER", "QWRC", "OIL", {false, false, true}},
    {"liquid_standard_producer", "PRODUCER", "QLSC", "OIL", {true, false, true}},
    {"liquid_reservoir_producer", "PRODUCER", "QLRC", "OIL", {true, false, true}},
    {"total_standard_producer", "PRODUCER", "QTSC", "OIL", {true, true, true}},
    {"total_reservoir_producer", "PRODUCER", "QTRC", "OIL", {true, true, true}},
    {"gas_injector", "INJECTOR", "QGSC", "GAS", {false, true, false}},
    {"water_injector", "INJECTOR", "QTRC", "WAT", {false, false, true}},
};

// A 10 x 10 x 5 m block of the C1/nC4/water fluid at 60 bar and 350 K,
// perforated by well 1 with the head 0.25 bar, shares -1, -2, -3 l/s of the
// target and injected volume fractions 0.1, 0.2, 0.7.
class CmpWellPieces : public testing::TestWithParam<WellPieceCase> {
 protected:
  int c = 0;
  void SetUp() override {
    const WellPieceCase& wc = GetParam();
    cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0});
    cmp_grid_case::set_fluid();
    auto& sha = sha_variables;
    auto& cmp = cmp_variables;
    c = sha.idv(1);
    cmp_grid_case::set_current_wells({{wc.type, wc.mode, c, wc.fluid}});
    cmp.press_phase_k(1, c) = 60.0;  // bar
    cmp.temperature_k(c) = 350.0;    // K
    cmp.mol_i_k(1, c) = 2000.0;      // mol/m3
    cmp.mol_i_k(2, c) = 1500.0;
    cmp.mol_i_k(3, c) = 4000.0;
    cmp.pwfk(1) = 55.0;           // bar
    bom_variables.hwk(c) = 0.25;  // bar
    for (int p = 1; p <= 3; ++p) {
      cmp.phase_vol_rate_rc_k(p, c) = -1e-3 * p;  // m3/s
      cmp.phase_vol_frac_perf_k(p, c) = p == 3 ? 0.7 : 0.1 * p;
      cmp.phase_mobility_k(p, c) = 1e3;  // 1/(bar s): the stored iterate conducts every phase
    }
    bom_variables.gw(c) = 1e-12;  // m3
    sha.id = c;
    sha.iw = 1;
  }

  // Loads the perforation as the well callback does and evaluates it, at the
  // working bottom-hole pressure `pwf` (bar; default: the stored iterate's).
  std::array<double, 2> pieces(double pwf = -1.0) {
    cmp_variable_selection({}, 1, c, 'N');
    if (pwf >= 0.0) bom_variables.pwf = pwf;
    std::array<double, 1> share{-99.0}, model{-99.0};
    cmp_fcnw(share, model);
    return {share[0], model[0]};
  }
};

TEST_P(CmpWellPieces, ShareAndModelRate) {
  const WellPieceCase& wc = GetParam();
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const bool producer = keyword_is(wc.type, "PRODUCER");
  // A producer draws from a cell above pwf plus head, an injector pushes
  // into a cell below it.
  cmp_variables.pwfk(1) = producer ? 55.0 : 65.0;  // bar
  const auto [share, model] = pieces();

  double gwl = 0.0;
  cmp_well_model(1, c, bom.kx, bom.ky, gwl);
  EXPECT_EQ(bom.gwl, gwl);
  EXPECT_GT(gwl, 0.0);
  const double drawdown = 60.0 - cmp.pwfk(1) - 0.25;  // bar, at the oil pressure
  double expected_share = 0.0, expected_model = 0.0;
  if (producer) {
    double mobility = 0.0;
    for (int p = 1; p <= 3; ++p) {
      if (!wc.covered[p - 1]) continue;
      mobility += cmp.mobility(p);
      expected_share += cmp.phase_vol_rate_rc_k(p, c);
    }
    expected_model = -mobility * gwl * drawdown;
  } else {
    const int f = wc.covered[0] ? 1 : wc.covered[1] ? 2 : 3;
    const double total = cmp.mobility(1) + cmp.mobility(2) + cmp.mobility(3);
    expected_share = cmp.phase_vol_rate_rc_k(f, c);
    expected_model = -(total * gwl * drawdown * cmp.phase_vol_frac_perf_k(f, c));
  }
  EXPECT_DOUBLE_EQ(share, expected_share);
  EXPECT_DOUBLE_EQ(model, expected_model);
  if (producer) {
    EXPECT_LT(model, 0.0) << "the cell lies above pwf plus head: flow into the well";
  } else {
    EXPECT_GT(model, 0.0) << "the cell lies below pwf plus head: flow into the reservoir";
  }
}

// Against the well's direction (an injector's pwf plus head below the cell
// pressure, a producer's above it) the model rate counts what the cell
// receives. While the stored iterate flows, that is nothing: a Newton
// perturbation across zero drawdown sees the clip the cell source sees. When
// the stored iterate itself points against the direction the well is
// stalled, and the rate follows the linear law through zero drawdown, so the
// well's row of the Jacobian keeps a slope in pwf. (A perturbed pwf flashes
// an injector's stream anew, so its slope also carries the stream's density;
// the injectors here carry methane or water, flashed at each pwf the
// perforation is evaluated at.)
TEST_P(CmpWellPieces, AgainstTheWellDirection) {
  const WellPieceCase& wc = GetParam();
  const bool producer = keyword_is(wc.type, "PRODUCER");
  const double flowing = producer ? 55.0 : 65.0;  // bar
  const double against = producer ? 65.0 : 55.0;  // bar
  auto& cmp = cmp_variables;
  // The iterate at bottom-hole pressure pwf: an injector's stored stream is
  // flashed there (the head of the single perforation stays 0.25 bar).
  auto iterate_at = [&](double pwf) {
    cmp.pwfk(1) = pwf;
    if (producer) return;
    cmp_perforation_streams();
    bom_variables.hwk(c) = 0.25;
  };
  if (!producer) {
    auto& sha = sha_variables;
    sha.vifc.allocate(1, 3);
    sha.vifc(1, keyword_is(wc.fluid, "WAT") ? 3 : 1) = 1.0;  // water or methane
    sha.qlty.allocate(1);
    sha.injt.allocate(1);
  }

  iterate_at(flowing);
  EXPECT_EQ(pieces(against)[1], 0.0) << "a flowing well: no back-flow counted";
  EXPECT_NE(pieces(flowing)[1], 0.0);

  iterate_at(59.75);  // bar: pwf plus head equals the oil pressure
  EXPECT_EQ(pieces()[1], 0.0);
  iterate_at(against);
  const double model = pieces()[1];
  const double slope = pieces(against + 1.0)[1] - model;  // per bar of pwf
  EXPECT_NE(model, 0.0);
  EXPECT_GT(slope, 0.0) << "a higher pwf pushes more into the reservoir";
  double conductance = 0.0;  // what one bar of drawdown moves, m3/s
  for (int p = 1; p <= 3; ++p) {
    if (producer && wc.covered[static_cast<std::size_t>(p - 1)]) conductance += cmp.mobility(p);
    if (!producer) conductance += cmp.mobility(p);
  }
  conductance *= bom_variables.gwl;
  if (!producer) {
    const int f = wc.covered[0] ? 1 : wc.covered[1] ? 2 : 3;
    conductance *= cmp.phase_vol_frac_perf_k(f, c);
  }
  EXPECT_NEAR(model, -conductance * (60.0 - against - 0.25), 1e-12 * std::abs(model))
      << "the linear law through zero drawdown";
}

INSTANTIATE_TEST_SUITE_P(Targets, CmpWellPieces, testing::ValuesIn(piece_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The fluid has every phase, so the test above sees every mobility.
TEST(CmpWellPiecesFluid, EveryPhaseMobile) {
  cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0});
  cmp_grid_case::set_fluid();
  const int c = sha_variables.idv(1);
  cmp_grid_case::set_current_wells({{"PRODUCER", "QTSC", c}});
  auto& cmp = cmp_variables;
  cmp.press_phase_k(1, c) = 60.0;
  cmp.temperature_k(c) = 350.0;
  cmp.mol_i_k(1, c) = 2000.0;
  cmp.mol_i_k(2, c) = 1500.0;
  cmp.mol_i_k(3, c) = 4000.0;
  sha_variables.id = c;
  sha_variables.iw = 1;
  cmp_variable_selection({}, 1, c, 'N');
  std::array<double, 1> share{}, model{};
  cmp_fcnw(share, model);
  for (int p = 1; p <= 3; ++p) EXPECT_GT(cmp.mobility(p), 0.0) << "phase " << p;
}

TEST(CmpWellPiecesRules, ModeWithoutTargetStops) {
  cmp_grid_case::make_cmp_grid({{"CART", 1, 1, 1, {}, {}}, 10.0, 10.0, 5.0});
  cmp_grid_case::set_fluid();
  const int c = sha_variables.idv(1);
  auto& cmp = cmp_variables;
  cmp.press_phase_k(1, c) = 60.0;
  cmp.temperature_k(c) = 350.0;
  cmp.mol_i_k(1, c) = 2000.0;
  cmp.mol_i_k(2, c) = 1500.0;
  cmp.mol_i_k(3, c) = 4000.0;
  sha_variables.id = c;
  sha_variables.iw = 1;
  for (const auto& well : std::vector<cmp_grid_case::CurrentWell>{{"PRODUCER", "QXSC", c},
                                                                  {"INJECTOR", "QGSC", c, "CO2"}}) {
    cmp_grid_case::set_current_wells({well});
    cmp_variable_selection({}, 1, c, 'N');
    std::array<double, 1> share{}, model{};
    testing::internal::CaptureStdout();
    EXPECT_THROW(cmp_fcnw(share, model), RunStopped) << well.mode << " " << well.fluid;
    testing::internal::GetCapturedStdout();
  }
}

}  // namespace
}  // namespace fimres
