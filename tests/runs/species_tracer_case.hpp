// The tracer case of the species whole runs: a horizontal line of 50 water
// filled cells (the blackoil-waterflood example edited, FIELD units), a water
// injector at a constant rate in the first cell that carries a "TRACER" at
// 500 ppm, and a producer at constant bottom-hole pressure in the last.
//
// Pore volume 50 × (10 ft)³ × 0.3 = 15000 ft³ = 2672 bbl; at 10 stb/d of
// water one pore volume takes about 270 days, so the run's 800 days put
// three pore volumes through the line and the producer's tracer content
// reaches the injected one.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../test_cases.hpp"

namespace fimres::testing_runs {

inline constexpr int tracer_cells = 50;
inline constexpr double tracer_ppm = 500.0;            // injected concentration [ppm]
inline constexpr double tracer_molecular_weight = 100; // [g/mol]
inline constexpr double tracer_last_report = 800.0;    // [days]

// Report times every 50 days to `last_report`.
inline std::vector<double> tracer_reports(double last_report = tracer_last_report) {
  std::vector<double> days;
  for (double day = 0.0; day <= last_report; day += 50.0) days.push_back(day);
  return days;
}

// The case; `tight` sets small Newton tolerances for comparisons. Report
// times and control-interval starts in days.
inline nlohmann::ordered_json tracer_case(bool tight,
                                          const std::vector<double>& report_days = tracer_reports(),
                                          const std::vector<double>& change_days = {0.0}) {
  using Json = nlohmann::ordered_json;
  std::ifstream in(test_cases::reference_case("blackoil-waterflood"));
  Json doc = Json::parse(in);
  auto constant = [](double v) { return Json{{"type", "CONS"}, {"value", {v}}}; };
  auto& mesh = doc["reservoir"]["mesh"];
  mesh["i"] = tracer_cells;
  mesh["j"] = 1;
  mesh["k"] = 1;
  mesh["di"] = constant(10.0);  // [ft]
  mesh["dj"] = constant(10.0);
  mesh["dk"] = constant(10.0);
  mesh["dtop"] = constant(8400.0);
  for (const char* perm : {"permi", "permj", "permk"}) mesh[perm] = constant(500.0);  // [mD]
  // Both contacts above the line: it holds water only.
  auto& unit = doc["initcond"]["flowunits"]["1"];
  unit["refp"] = 4800.0;  // [psia]
  unit["refd"] = 8405.0;  // [ft]
  unit["dgoc"] = 7900.0;
  unit["dwoc"] = 8000.0;
  doc["initialset"]["outres"] = Json::array({"PRES", "SAT"});

  auto& numcont = doc["numcont"];
  numcont["dtstart"] = 0.1;  // [days]
  numcont["dtmax"] = 5.0;    // [days]
  if (tight) {
    numcont["itmin"] = 2;
    numcont["potol"] = Json{{"type", "DXTOL"}, {"value", 1e-7}};
    numcont["pwftol"] = Json{{"type", "DXTOL"}, {"value", 1e-7}};
    numcont["moltol"] = Json{{"type", "DXTOL"}, {"value", 1e-9}};
  }

  auto& wells = doc["wellcons"];
  wells["timeimp"] = report_days;
  wells["timechange"] = change_days;
  auto& injector = wells["schedule"][0];
  injector["vlsp"] = 10.0;  // [stb/d] of water
  injector["perf"] = Json::array({Json{{"i", 1}, {"j", 1}, {"k", 1}}});
  auto& producer = wells["schedule"][1];
  producer["vlsp"] = 4790.0;  // bottom-hole pressure [psia]
  producer["perf"] = Json::array({Json{{"i", tracer_cells}, {"j", 1}, {"k", 1}}});

  Json species = Json::parse(R"({
    "config": {"numspe": 1, "names": ["TRACER"], "ref_phase": ["WAT"],
               "phases": [["NONE", "NONE", "NEQ", "NONE"]]},
    "properties": {"1": {"molecular_weight": 100.0}},
    "output": {"1": {"reservoir": ["XWAT", "MFWAT"], "well": ["QWAT", "QWATAC", "PPMWAT"]}},
    "transfer": {"1": []},
    "modifiers": {},
    "numcont": {"1": {"type": "DXTOL", "value": 1e-6}},
    "wellcons": {"schedule": [{"well": 1, "1": {"type": "CONC", "vlxs": 500.0}}, {"well": 2}]}
  })");
  if (tight) species["numcont"]["1"]["value"] = 1e-12;
  doc["species"] = species;
  return doc;
}

}  // namespace fimres::testing_runs
