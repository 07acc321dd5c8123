// The saturated water and steam table: its pressure column, the reference
// rows as given, rising pressures and temperatures, the generated rows
// against IAPWS-IF97 (python3-iapws, judged by steam_table_check.py), and
// the lookup: held ends, linear between rows, the quality mix; and the
// enthalpy of a block's water phase, which takes up the latent heat as the
// water reaches its boiling point.
#include "thermal/htm_steam_table.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../reset_all_state.hpp"
#include "compositional/cmp_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

constexpr double mw_water = 0.018015;  // kg/mol
constexpr double stored_unit = 1e5;    // J/kg per stored enthalpy unit (100 kJ/kg)

void build_table() {
  test_support::reset_all_state();
  auto& cmp = cmp_variables;
  cmp.nnoc = 2;
  cmp.mww.allocate(1, cmp.nnoc + 2);
  cmp.mww(1, cmp.nnoc + 1) = mw_water;
  htm_steam_properties_initialization();
}

// The pressure column, bar, as single-precision constants.
std::vector<float> pressure_column() {
  std::vector<float> p = {0.01f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.75f, 1.0f, 1.013f};
  for (int i = 5; i <= 40; ++i) p.push_back(0.25f * static_cast<float>(i));  // 1.25 .. 10
  for (int i = 21; i <= 40; ++i) p.push_back(0.5f * static_cast<float>(i));  // 10.5 .. 20
  p.push_back(21.09f);
  for (int i = 22; i <= 68; ++i) p.push_back(static_cast<float>(i));
  for (int i = 70; i <= 114; i += 2) p.push_back(static_cast<float>(i));
  for (float v : {125.0f, 150.0f, 175.0f, 200.0f, 220.9f}) p.push_back(v);
  return p;
}

TEST(SteamTable, PressureColumnAndRisingRows) {
  build_table();
  const auto& htm = htm_variables;
  const std::vector<float> p = pressure_column();
  ASSERT_EQ(p.size(), 141u);
  ASSERT_EQ(htm.press_tab.size(1), 141);
  for (int i = 1; i <= 141; ++i) {
    EXPECT_EQ(htm.press_tab(i), static_cast<double>(p[static_cast<std::size_t>(i - 1)]))
        << "row " << i;
  }
  for (int i = 2; i <= 141; ++i) {
    EXPECT_GT(htm.press_tab(i), htm.press_tab(i - 1)) << "row " << i;
    EXPECT_GT(htm.temp_tab(i), htm.temp_tab(i - 1)) << "row " << i;
    EXPECT_GT(htm.h_f(i), htm.h_f(i - 1)) << "row " << i;  // liquid enthalpy rises with T
  }
}

TEST(SteamTable, ReferenceRowsAsGiven) {
  build_table();
  const auto& htm = htm_variables;
  struct Row {
    int row;
    float p, t, h_f, h_g;  // bar, K, 100 kJ/kg
  };
  const Row rows[] = {
      {1, 0.01f, 280.13f, 0.29335f, 25.144f},   {2, 0.1f, 318.98f, 1.91832f, 25.848f},
      {8, 1.0f, 372.78f, 4.17511f, 26.754f},    {9, 1.013f, 373.15f, 4.19064f, 26.76f},
      {45, 10.0f, 453.03f, 7.62605f, 27.762f},  {65, 20.0f, 485.52f, 9.08589f, 27.972f},
      {66, 21.09f, 488.0f, 9.19959f, 27.982f},  {134, 110.0f, 591.2f, 14.506f, 27.093f},
      {140, 200.0f, 638.96f, 18.263f, 24.097f}, {141, 220.9f, 647.29f, 20.993f, 20.993f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.row));
    EXPECT_EQ(htm.press_tab(r.row), static_cast<double>(r.p));
    EXPECT_EQ(htm.temp_tab(r.row), static_cast<double>(r.t));
    EXPECT_EQ(htm.h_f(r.row), static_cast<double>(r.h_f) * stored_unit * mw_water);
    EXPECT_EQ(htm.h_g(r.row), static_cast<double>(r.h_g) * stored_unit * mw_water);
  }
}

TEST(SteamTable, GeneratedRowsMatchIapws97) {
  if (std::system("/usr/bin/python3 -c 'import iapws' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-iapws is not installed (scripts/install-deps installs it)";
  }
  build_table();
  const auto& htm = htm_variables;
  const auto file = std::filesystem::temp_directory_path() / "fimres_steam_table_rows.txt";
  {
    std::ofstream out(file);
    out.precision(17);
    for (int i = 1; i <= 141; ++i) {
      out << i << ' ' << htm.press_tab(i) << ' ' << htm.temp_tab(i) << ' '
          << htm.h_f(i) / (stored_unit * mw_water) << ' ' << htm.h_g(i) / (stored_unit * mw_water)
          << '\n';
    }
  }
  const std::string script =
      (std::filesystem::path(FIMRES_SOURCE_DIR) / "tests/thermal/steam_table_check.py").string();
  const std::string command = "/usr/bin/python3 '" + script + "' '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  const int status = pclose(pipe);
  std::filesystem::remove(file);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("checked 131 rows"), std::string::npos) << output;
}

TEST(SteamTable, LookupHoldsEndsInterpolatesAndMixes) {
  build_table();
  const auto& htm = htm_variables;
  double hl = 0.0, hv = 0.0, hmix = 0.0;

  // Below the first and above the last temperature: the end rows, and at
  // the critical end liquid and vapour coincide.
  htm_water_enthalpy('T', 250.0, 1.0, 0.0, hl, hv, hmix);
  EXPECT_EQ(hl, htm.h_f(1));
  EXPECT_EQ(hv, htm.h_g(1));
  htm_water_enthalpy('T', 700.0, 1.0, 0.0, hl, hv, hmix);
  EXPECT_EQ(hl, htm.h_f(141));
  EXPECT_EQ(hv, htm.h_g(141));
  EXPECT_EQ(hl, hv);

  // Halfway between rows 44 and 45 in temperature, and row 9 by pressure.
  const double t_mid = 0.5 * (htm.temp_tab(44) + htm.temp_tab(45));
  htm_water_enthalpy('T', t_mid, 0.0, 0.0, hl, hv, hmix);
  EXPECT_NEAR(hl, 0.5 * (htm.h_f(44) + htm.h_f(45)), 1e-9 * hl);
  EXPECT_NEAR(hv, 0.5 * (htm.h_g(44) + htm.h_g(45)), 1e-9 * hv);
  htm_water_enthalpy('P', 0.0, htm.press_tab(9), 0.0, hl, hv, hmix);
  EXPECT_EQ(hl, htm.h_f(9));

  // Steam quality: 0 is the liquid, 1 the vapour, 0.25 a quarter of the way.
  struct Mix {
    double quality;
    double expected;
  };
  htm_water_enthalpy('P', 0.0, 10.0, 0.0, hl, hv, hmix);
  for (const Mix m : {Mix{0.0, hl}, Mix{1.0, hv}, Mix{0.25, 0.75 * hl + 0.25 * hv}}) {
    double l = 0.0, v = 0.0, mix = 0.0;
    htm_water_enthalpy('P', 0.0, 10.0, m.quality, l, v, mix);
    EXPECT_DOUBLE_EQ(mix, m.expected) << "quality " << m.quality;
  }

  // Only 'T' and 'P' are modes.
  double l = -1.0, v = -1.0, mix = -1.0;
  htm_water_enthalpy('X', 400.0, 10.0, 0.5, l, v, mix);
  EXPECT_EQ(l, -1.0);
  EXPECT_EQ(mix, -1.0);
}

// The water phase of a block: liquid (the table's saturated liquid at its
// temperature) up to one kelvin below the saturation temperature of its
// pressure, then the latent heat over that kelvin up to saturated steam at
// the saturation temperature, then steam rising at 2 kJ/(kg K). At 100 bar
// (row 129 of the table: 584.15 K, 1407.9 and 2725.5 kJ/kg) and at 1 bar.
TEST(SteamTable, WaterPhaseTakesUpTheLatentHeatAtItsBoilingPoint) {
  build_table();
  const auto& htm = htm_variables;
  for (const int row : {8, 129}) {  // 1 bar, 100 bar
    const double p = htm.press_tab(row);
    const double t_sat = htm.temp_tab(row);
    SCOPED_TRACE("p = " + std::to_string(p) + " bar");
    const BoilingBand band = htm_boiling_band(p);
    EXPECT_DOUBLE_EQ(band.end, t_sat);
    EXPECT_DOUBLE_EQ(band.start, t_sat - vaporisation_band);
    double hl = 0.0, hv = 0.0, hmix = 0.0;
    const double t_boil = band.start;
    htm_water_enthalpy('T', t_boil, p, 0.0, hl, hv, hmix);
    const double liquid_at_start = hl;
    struct Point {
      double t;         // K
      double expected;  // J/mol
    };
    htm_water_enthalpy('T', 300.0, p, 0.0, hl, hv, hmix);
    const double cold = hl;
    const double steam = htm.h_g(row);
    const double cp_steam = 2000.0 * mw_water;  // J/(mol K)
    for (const Point point : {Point{300.0, cold}, Point{t_boil, liquid_at_start},
                              Point{t_boil + 0.25 * vaporisation_band,
                                    0.75 * liquid_at_start + 0.25 * steam},
                              Point{t_sat, steam}, Point{t_sat + 20.0, steam + 20.0 * cp_steam}}) {
      EXPECT_NEAR(htm_water_phase_enthalpy(point.t, p), point.expected, 1e-9 * point.expected)
          << "at " << point.t << " K";
    }
    // Rising everywhere, continuous at both ends of the band.
    double last = 0.0;
    for (double t = 290.0; t <= t_sat + 30.0; t += 0.05) {
      const double h = htm_water_phase_enthalpy(t, p);
      EXPECT_GT(h, last) << "at " << t << " K";
      last = h;
    }
    for (const double edge : {band.start, band.end}) {
      EXPECT_NEAR(htm_water_phase_enthalpy(edge - 1e-9, p), htm_water_phase_enthalpy(edge + 1e-9, p),
                  1e-4)
          << "at " << edge << " K";
    }
  }
  // Above the critical pressure the table's last row stands: the band ends
  // at 647.29 K, where liquid and steam enthalpies coincide.
  EXPECT_DOUBLE_EQ(htm_boiling_band(300.0).end, htm.temp_tab(141));
  EXPECT_NEAR(htm_water_phase_enthalpy(htm.temp_tab(141), 300.0), htm.h_g(141), 1e-9 * htm.h_g(141));
}

}  // namespace
}  // namespace fimres
