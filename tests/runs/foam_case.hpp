// The foam co-injection case of the foam whole runs
// (tests/cases/foam-coinjection): a horizontal line of 60 water-filled cells
// of 10 ft (the blackoil-waterflood example edited, FIELD units), gas
// injected at 10 Mscf/d in the first cell, water carrying a "FOAMER" at
// 500 ppm ("CONC") injected at 10 stb/d in the second, a producer at
// 4790 psia bottom-hole pressure in the last; foam model "KOV".
//
// Pore volume 60 × (10 ft)³ × 0.3 = 18000 ft³ = 3206 bbl; about 17 rb/d go
// in (Bg ≈ 0.7 rb/Mscf), so the 1000 days of the run put five pore volumes
// through the line and the saturations, velocities and foamer
// concentrations of its middle settle.
//
// Kinetics: in the middle the gas moves at about 2e-5 m/s (interstitial),
// so the coalescence coefficient C = kc·uf·R is about 5e-3 1/s with
// kc = 5000 and R ≈ 0.05 (Leverett Pc ≈ 0.16 bar against Pc* ≈ 0.96 bar):
// a kinetic time of some 200 s against a residence time of a cell of about
// two days. The texture of a cell then sits at the local equilibrium
// N = G/C of its own flow. kg/kc = 3.5e6 puts that texture near 1e6, where
// β N ≈ 1 (a trapped fraction near 0.25 with xt_max 0.5) and the apparent
// viscosity α N / uf^c is a few times the gas viscosity.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../test_cases.hpp"

namespace fimres::testing_runs {

inline constexpr int foam_cells = 60;
inline constexpr double foam_last_report = 1000.0;  // [days]

// Report times every 250 days to `last_report`.
inline std::vector<double> foam_reports(double last_report = foam_last_report) {
  std::vector<double> days;
  for (double day = 0.0; day <= last_report; day += 250.0) days.push_back(day);
  return days;
}

// The case; `tight` sets small Newton tolerances for comparisons, `foamer`
// false injects water without foamer. Report times and control-interval
// starts in days.
inline nlohmann::ordered_json foam_case(bool tight, bool foamer = true,
                                        const std::vector<double>& report_days = foam_reports(),
                                        const std::vector<double>& change_days = {0.0}) {
  using Json = nlohmann::ordered_json;
  std::ifstream in(test_cases::reference_case("foam-coinjection"));
  Json doc = Json::parse(in);
  auto& wells = doc["wellcons"];
  wells["timeimp"] = report_days;
  wells["timechange"] = change_days;
  if (tight) {
    // The foam system takes one Newton step per main iteration with the
    // newest flow, and the flow sees the foam of the iteration before: the
    // pair converges linearly, so a tight step needs more iterations than
    // the case's 20 (up to about 40), and the first step of a resumed run,
    // which starts without the foam velocity of the step before, about 65.
    // None may be cut, or a resumed run takes other steps than the
    // uninterrupted one.
    auto& numcont = doc["numcont"];
    numcont["itmin"] = 2;
    numcont["itmax"] = 100;
    numcont["potol"] = Json{{"type", "DXTOL"}, {"value", 1e-6}};   // [psi]
    numcont["pwftol"] = Json{{"type", "DXTOL"}, {"value", 1e-6}};  // [psi]
    numcont["moltol"] = Json{{"type", "DXTOL"}, {"value", 1e-9}};
    doc["species"]["numcont"]["1"]["value"] = 1e-12;
    doc["com"]["foam"]["numcont"]["value"] = 1e-2;  // texture change, against about 1e6
  }
  if (!foamer) doc["species"]["wellcons"]["schedule"][1]["1"]["vlxs"] = 0.0;
  return doc;
}

}  // namespace fimres::testing_runs
