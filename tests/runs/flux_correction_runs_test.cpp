// Whole black-oil runs with the non-orthogonal flux correction on, resumed
// in the black-oil equations from the equilibrium start of the test tool
// fimres_bom_equilibrium (the correction needs the black-oil route):
// 1. A box of 8 x 8 x 6 cells whose pillars lean 30 degrees in x, wholly in
//    the oil zone (water at connate saturation, no free gas), no wells,
//    "FIRST_ORDER": the fluid is at rest, so over a year every pressure
//    stays within 0.01 psi and every saturation within 1e-6 of its start
//    and no material-balance error is reported. (The heads p - rho(p) g z
//    of a resting column of compressible oil vary with depth, and the
//    tangents of the leaning east-west faces have a vertical part: fitted
//    as given, those heads moved the pressures by 1 psi. Each cell's window
//    is made of the potential differences the two-point flux carries, with
//    its face densities, and the tangential flux stays at rounding.)
// 2. The same mesh flooded (water injector and producer in opposite
//    corners) with "FIRST_ORDER" and "SECOND_ORDER" on 2 ranks: both end
//    successfully, the material balance of every step closes to 1e-4 of the
//    injected surface rate, every VTK file (the start-up one included) holds
//    the thirteen correction scalars before the black-oil fields, one value
//    per cell, read by VTK's own reader; the "SECOND_ORDER" run on 1 rank
//    ends every report in the same state to 1e-8 (linear solver and Newton
//    run tight).
// 3. An orthogonal box of uniform spacing: the faces have no tangential
//    part and the two-point difference no curvature error, so "FIRST_ORDER"
//    and "SECOND_ORDER" give the run without the correction to 1e-8 at
//    every report, and the angle and flux scalars are 0 to round-off.
// 4. The shipped example cases/cornerpoint-sheared, its whole year at its
//    own settings (2000 bbl/d of water) with every Krylov solve tight
//    (DECISIONS 17, as the comparison below needs): with the correction's mobility
//    taken upstream of each phase's whole flux, every reported saturation
//    stays within [0, 1] at every report, past day 322, where the water
//    saturation of cell (2, 2, 5) used to pass 1 (1.198 at day 365, oil
//    -0.234); the water balance of every step closes to 1e-6 of the
//    injection rate and the injector's cumulative is rate x time.
//    "FIRST_ORDER" on 2 ranks and "SECOND_ORDER" on 1 take the same steps
//    and report the same fields to 1e-8: the run does not depend on the
//    number of processes, and on equal cells the second order adds nothing
//    (its skew flux is 0 and its gradients equal the linear fit's, see
//    docs/corner-point-meshes.md).
// 5. A small flooded box (6 x 5 x 4 cells) whose pillars lean 30 degrees in
//    x, with level layers and with the layers dipping 1e-5 degrees along x
//    (depths moved by 2e-4 ft over the box): a tilt no survey can measure
//    changes every block pressure by far less than 1e-6 of itself (gravity
//    moves them by about 1e-8), so the two runs agree to 1e-6 at every
//    report, with "NONE" and with "FIRST_ORDER". On the level layers the
//    face factors of the east-west faces come from the limit of equal
//    distances to the face along depth; dropping that axis instead cut them
//    by cos^2 30 degrees and moved pressures by about 1 %.
// 6. Contacts at rest (DECISIONS 46): a box of 6 x 5 x 8 cells leaning 30
//    degrees, no wells, with a gas cap over its top two layers (oil
//    immobile there, the gas's pressure its pressure), a water-oil
//    transition zone under capillary pressure (pcow 8 psi at connate water
//    to 0) and water below (oil immobile), settled for ten years with "NONE"
//    from the equilibrium start (its last five years change no saturation
//    by 5e-9 and no pressure by 5e-7 psi), then resumed for a year with
//    "FIRST_ORDER" and with "SECOND_ORDER": every saturation stays within
//    1e-8 and every pressure within 1e-6 psi of the settled state (both
//    measured 2e-10 and 4e-10 psi, as with "NONE"). The correction's heads
//    are made from the potential differences the two-point flux carries, so
//    the gas's pressure below the contact, which is the oil's, no longer
//    tilts the gas fitted in the cap: windows of plain copies of the heads
//    moved the saturations by 0.02 and the pressures by 0.7 psi in that
//    year.
// 7. A line flood along a box of 16 x 14 x 14 cells of 200 x 200 x 20 ft:
//    water into every cell of the west end, one injector per layer (16000
//    bbl/d in all), oil out of every cell of the east end, one producer per
//    layer at a bottom-hole pressure 4760 psia plus the oil's head; 30
//    days, when the oil ahead of the front flows steadily. The drop of the
//    mean pressure from column 4 to column 13 is 77.04 psi on the orthogonal
//    box, where the two-point flux is exact, and 38.55 psi with pillars
//    leaning 45 degrees: the two-point flux through the leaning faces doubles
//    their transmissibility. "FIRST_ORDER" gives 57.34 psi, removing 48.8 %
//    of that error (the former heads and reach removed 40.2 %), held here to
//    1 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../grid/grdecl_fixture.hpp"
#include "blackoil_case.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Cells along x, y and z of a box.
struct Cells {
  int nx, ny, nz;
  constexpr std::size_t blocks() const { return static_cast<std::size_t>(nx * ny * nz); }
};
constexpr Cells box{8, 8, 6};
constexpr std::size_t nb = box.blocks();

double tan_degrees(double degrees) {
  return std::tan(degrees * 3.141592653589793 / 180.0);
}

// Cells of 200 x 200 x 20 ft from 8325 ft, pillars leaning `degrees` in x;
// with `tilt` the layers dip that many degrees along x (deeper to the east).
std::string box_mesh(double degrees, double tilt = 0.0, Cells cells = box) {
  grid_test::PillarMesh mesh;
  for (int n = 0; n <= cells.nx; ++n) mesh.x_lines.push_back(200.0 * n);
  for (int n = 0; n <= cells.ny; ++n) mesh.y_lines.push_back(200.0 * n);
  mesh.nz = cells.nz;
  const auto layers = grid_test::flat_layers(8325.0, std::vector<double>(cells.nz, 20.0));
  const std::vector<double> x_lines = mesh.x_lines;
  const double slope = tan_degrees(tilt);
  mesh.depth = [layers, x_lines, slope](int I, int J, int K) {
    return layers(I, J, K) + slope * x_lines[static_cast<std::size_t>(I - 1)];
  };
  mesh.shear = tan_degrees(degrees);
  return grid_test::grdecl_text(mesh);
}

// The reference waterflood on Data/Input/mesh.grdecl with uniform 200 md,
// resumed from Data/Input/Restart.rst, with the correction switch; the oil
// zone (contacts at 8000 and 8600 ft) holds the whole box.
Json corrected_case(const std::string& correction) {
  Json doc = blackoil_waterflood();
  auto& mesh = doc["reservoir"]["mesh"];
  for (const char* key : {"i", "j", "k", "di", "dj", "dk", "dtop", "actblocks"}) mesh.erase(key);
  mesh["type"] = "CORNERPOINT";
  mesh["file"] = "Data/Input/mesh.grdecl";
  mesh["correction"] = correction;
  for (const char* key : {"permi", "permj", "permk"}) {
    mesh[key] = {{"type", "CONS"}, {"value", {200.0}}};
  }
  doc["initialset"]["restart"] = "YES";
  doc["initialset"]["outres"] = {"PRES", "SO", "SG", "SW"};
  doc["initialset"]["outwell"] = {"BHFP", "QOSC", "QWSC"};
  return doc;
}

// Wells: water injected at 2000 bbl/d into the bottom of corner (1, 1), oil
// produced at 4200 psia from the top of the opposite corner; reports at 0,
// 10, 30 days; Newton and the linear solver run tight.
Json flood_case(const std::string& correction, Cells cells = box) {
  Json doc = corrected_case(correction);
  tighten_newton(doc);
  doc["numcont"]["sattol"] = {{"type", "DXTOL"}, {"value", 1e-6}};
  // The correction is explicit (residual only), so Newton converges
  // linearly at these tolerances: room for more iterations.
  doc["numcont"]["itmax"] = 50;
  auto& wells = doc["wellcons"];
  wells["timeimp"] = {0.0, 10.0, 30.0};
  wells["schedule"][0]["vlsp"] = 2000.0;
  wells["schedule"][0]["perf"][0] = {{"i", 1}, {"j", 1}, {"k", cells.nz}};
  wells["schedule"][1]["perf"][0] = {{"i", cells.nx}, {"j", cells.ny}, {"k", 1}};
  return doc;
}
constexpr double injected = 2000.0 * 0.158987294928 / 86400.0;  // m3/s

// A working folder with the case, the mesh and the equilibrium start of the
// case as its restart file.
std::string prepared_folder(const Json& doc, const std::string& mesh, const std::string& tag) {
  const std::string folder = make_work_folder(tag);
  fs::create_directories(folder + "/Data/Input");
  std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
  std::ofstream(folder + "/Data/Input/mesh.grdecl") << mesh;
  const fs::path tool = fs::path(FIMRES_BINARY).parent_path() / "fimres_bom_equilibrium";
  const std::string command =
      "cd '" + folder + "' && '" + tool.string() + "' > equilibrium.log 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << std::ifstream(folder + "/equilibrium.log").rdbuf();
  return folder;
}

// Every report of the fields `names` of two runs of `blocks` blocks, to
// `relative` of each value (a floor of 1e-3 for saturations near 0).
void expect_same_fields(const std::string& a, const std::string& b, double relative,
                        std::size_t blocks = nb,
                        const std::vector<std::string>& names = {"PRES.txt", "SG.txt", "SW.txt"}) {
  for (const std::string& name : names) {
    const auto x = field_records(a + "/Data/Results/" + name, blocks);
    const auto y = field_records(b + "/Data/Results/" + name, blocks);
    ASSERT_EQ(x.size(), y.size()) << name;
    ASSERT_FALSE(x.empty()) << name;
    for (std::size_t r = 0; r < x.size(); ++r) {
      for (std::size_t i = 0; i < blocks; ++i) {
        const double scale = std::max(std::fabs(x[r][i]), 1e-3);
        ASSERT_NEAR(x[r][i], y[r][i], relative * scale)
            << name << " report " << r << " block " << i + 1;
      }
    }
  }
}

// The cell arrays of a VTK file as VTK's own reader sees them, in file order.
Json vtk_cell_arrays(const std::string& file) {
  const std::string command = "/usr/bin/python3 '" + std::string(FIMRES_SOURCE_DIR) +
                              "/tests/output/vtk_reader_check.py' '" + file + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return Json{};
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  if (pclose(pipe) != 0) return Json{};
  const Json seen = Json::parse(output);
  EXPECT_TRUE(seen["errors"].empty()) << file << ": " << seen["errors"].dump();
  return seen["cell_arrays"];
}

bool vtk_reader_available() {
  return std::system("/usr/bin/python3 -c 'import vtk' >/dev/null 2>&1") == 0;
}

const std::vector<std::string> correction_scalars = {
    "NortAngle",    "Alpha",        "Beta",         "BetaPrime",    "FluxOil",
    "FluxGas",      "FluxWat",      "KOrthAngle_T", "KOrthAngle_B", "KOrthAngle_N",
    "KOrthAngle_S", "KOrthAngle_E", "KOrthAngle_W"};

// Every reservoir VTK file of the run (reports 0 .. reports-1) holds the
// thirteen correction scalars, then the four black-oil fields, nb values
// each; returns the arrays of the last file.
Json expect_correction_scalars(const std::string& folder, int reports) {
  Json arrays;
  for (int n = 0; n < reports; ++n) {
    const std::string file = folder + "/Data/Results/Reservoir_" + std::to_string(n) + ".vtk";
    arrays = vtk_cell_arrays(file);
    std::vector<std::string> names;
    for (const auto& [name, values] : arrays.items()) {
      names.push_back(name);
      EXPECT_EQ(values.size(), nb) << file << " " << name;
    }
    std::vector<std::string> expected = correction_scalars;
    for (const char* name : {"Pressure", "Sat_Oil", "Sat_Gas", "Sat_Wat"}) expected.push_back(name);
    EXPECT_EQ(names, expected) << file;
  }
  return arrays;
}

TEST(FluxCorrectionRuns, LeaningBoxInTheOilZoneStaysAtRest) {
  Json doc = corrected_case("FIRST_ORDER");
  auto& wells = doc["wellcons"];
  wells["timeimp"] = {0.0, 91.0, 182.0, 365.0};
  wells["wellindex"] = Json::array();
  wells["schedule"] = Json::array();
  doc["initialset"]["outwell"] = Json::array();
  const std::string folder = prepared_folder(doc, box_mesh(30.0), "fc_rest");
  ASSERT_FALSE(HasFailure());
  const RunResult run = run_fimres(folder, 1, 600, tight_linear_solver);
  ASSERT_FALSE(run.timed_out) << run.output;
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("EBMO"), std::string::npos) << run.output;
  const std::vector<std::pair<const char*, double>> fields = {
      {"PRES.txt", 0.01}, {"SG.txt", 1e-6}, {"SW.txt", 1e-6}};
  for (const auto& [name, tolerance] : fields) {
    const auto records = field_records(folder + "/Data/Results/" + name, nb);
    ASSERT_EQ(records.size(), 4u) << name;
    for (const auto& record : records) {
      for (std::size_t b = 0; b < nb; ++b) {
        ASSERT_NEAR(record[b], records.front()[b], tolerance) << name << " block " << b + 1;
      }
    }
  }
  // Oil zone: connate water, no free gas.
  const auto sw = field_records(folder + "/Data/Results/SW.txt", nb);
  const auto sg = field_records(folder + "/Data/Results/SG.txt", nb);
  for (double v : sw.front()) EXPECT_NEAR(v, 0.12, 1e-12);
  for (double v : sg.front()) EXPECT_EQ(v, 0.0);
  fs::remove_all(folder);
}

TEST(FluxCorrectionRuns, LeaningBoxFloodedOnOneAndTwoRanks) {
  const std::string mesh = box_mesh(30.0);
  std::vector<std::string> folders;
  for (const char* type : {"FIRST_ORDER", "SECOND_ORDER"}) {
    const std::string folder =
        prepared_folder(flood_case(type), mesh, std::string("fc_flood_") + type);
    ASSERT_FALSE(HasFailure());
    folders.push_back(folder);
    const RunResult run = run_fimres(folder, 2, 900, tight_linear_solver);
    ASSERT_FALSE(run.timed_out) << run.output;
    ASSERT_EQ(run.status, 0) << type << "\n" << run.output;
    EXPECT_NE(run.output.find("EXECUTION COMPLETED SUCCESSFULLY"), std::string::npos);

    const ResultTable log = read_solver_log(folder + "/Data/Results/Solver.log");
    ASSERT_FALSE(log.rows.empty());
    for (const auto& row : log.rows) {
      for (const char* head : {"EBM OIL", "EBM GAS", "EBM WAT"}) {
        EXPECT_LT(row.at(log.index_of(head)), 1e-4 * injected)
            << type << " " << head << " at step " << row[0];
      }
    }
    if (!vtk_reader_available()) continue;
    const Json last = expect_correction_scalars(folder, 3);
    // The leaning faces carry tangential flux; the start-up file shows zeros.
    double largest = 0.0;
    for (const auto& v : last["FluxWat"]) largest = std::max(largest, std::fabs(v.get<double>()));
    EXPECT_GT(largest, 0.0) << type;
    for (const auto& v : last["NortAngle"]) EXPECT_GT(v.get<double>(), 1.0) << type;
    for (const auto& v : last["BetaPrime"]) EXPECT_EQ(v.get<double>(), 0.0) << type;
    const Json first = vtk_cell_arrays(folder + "/Data/Results/Reservoir_0.vtk");
    for (const auto& v : first["FluxOil"]) EXPECT_EQ(v.get<double>(), 0.0) << type;
  }

  // The "SECOND_ORDER" run on one rank.
  const std::string single = make_work_folder("fc_flood_single");
  fs::create_directories(single + "/Data/Input");
  fs::copy(folders.back() + "/Data/Input", single + "/Data/Input", fs::copy_options::recursive);
  const RunResult one = run_fimres(single, 1, 900, tight_linear_solver);
  ASSERT_EQ(one.status, 0) << one.output;
  expect_same_fields(single, folders.back(), 1e-8);
  for (const auto& folder : folders) fs::remove_all(folder);
  fs::remove_all(single);
}

TEST(FluxCorrectionRuns, OrthogonalBoxRunsAsWithoutTheCorrection) {
  const std::string mesh = box_mesh(0.0);
  std::vector<std::string> folders;
  for (const char* type : {"NONE", "FIRST_ORDER", "SECOND_ORDER"}) {
    const std::string folder =
        prepared_folder(flood_case(type), mesh, std::string("fc_orthogonal_") + type);
    ASSERT_FALSE(HasFailure());
    folders.push_back(folder);
    const RunResult run = run_fimres(folder, 1, 900, tight_linear_solver);
    ASSERT_FALSE(run.timed_out) << run.output;
    ASSERT_EQ(run.status, 0) << type << "\n" << run.output;
  }
  expect_same_fields(folders[1], folders[0], 1e-8);
  expect_same_fields(folders[2], folders[0], 1e-8);
  if (vtk_reader_available()) {
    for (std::size_t r = 1; r < folders.size(); ++r) {
      const Json last = expect_correction_scalars(folders[r], 3);
      // Degrees: acos of a cosine a rounding below 1 is 1e-6 degrees.
      for (const auto& v : last["NortAngle"]) EXPECT_NEAR(v.get<double>(), 0.0, 1e-5);
      // Surface m3/s, against 3.7e-3 m3/s injected.
      for (const char* name : {"FluxOil", "FluxGas", "FluxWat"}) {
        for (const auto& v : last[name]) EXPECT_NEAR(v.get<double>(), 0.0, 1e-15) << name;
      }
    }
  }
  for (const auto& folder : folders) fs::remove_all(folder);
}

// The steps of a run as Solver.log lists them: step, time, dt, cuts and
// Newton iterations.
std::vector<std::vector<double>> step_rows(const std::string& folder) {
  const ResultTable log = read_solver_log(folder + "/Data/Results/Solver.log");
  std::vector<std::vector<double>> rows;
  for (const auto& row : log.rows) rows.emplace_back(row.begin(), row.begin() + 5);
  return rows;
}

TEST(FluxCorrectionRuns, ShearedExampleStaysPhysicalThroughTheYearOnOneAndTwoProcesses) {
  const fs::path example = fs::path(FIMRES_SOURCE_DIR) / "cases/cornerpoint-sheared";
  const struct {
    const char* type;
    int processes;
  } runs[] = {{"FIRST_ORDER", 2}, {"SECOND_ORDER", 1}};
  std::vector<std::string> folders;
  for (const auto& r : runs) {
    const std::string folder = make_work_folder(std::string("fc_sheared_") + r.type + "_" +
                                                std::to_string(r.processes));
    folders.push_back(folder);
    fs::create_directories(folder + "/Data");
    fs::copy(example / "Data/Input", folder + "/Data/Input", fs::copy_options::recursive);
    std::ifstream in(folder + "/Data/Input/Solver.json");
    Json doc = Json::parse(in);
    in.close();
    doc["reservoir"]["mesh"]["correction"] = r.type;
    std::ofstream(folder + "/Data/Input/Solver.json") << doc.dump(1);
    const RunResult run = run_fimres(folder, r.processes, 600, tight_krylov);
    ASSERT_FALSE(run.timed_out) << run.output;
    ASSERT_EQ(run.status, 0) << r.type << " on " << r.processes << "\n" << run.output;
    SCOPED_TRACE(std::string(r.type) + " on " + std::to_string(r.processes));

    for (const char* name : {"SO.txt", "SG.txt", "SW.txt"}) {
      const auto records = field_records(folder + "/Data/Results/" + name, nb);
      ASSERT_EQ(records.size(), 5u) << name << ": the start and four reports to 365 days";
      for (std::size_t n = 0; n < records.size(); ++n) {
        for (std::size_t b = 0; b < nb; ++b) {
          ASSERT_GE(records[n][b], -1e-6) << name << " report " << n << " block " << b + 1;
          ASSERT_LE(records[n][b], 1.0 + 1e-6) << name << " report " << n << " block " << b + 1;
        }
      }
    }
    const ResultTable log = read_solver_log(folder + "/Data/Results/Solver.log");
    ASSERT_FALSE(log.rows.empty());
    EXPECT_EQ(log.rows.back().at(log.index_of("TIME [Days]")), 365.0);
    for (const auto& row : log.rows) {
      EXPECT_LT(row.at(log.index_of("EBM WAT")), 1e-6 * injected) << "step " << row[0];
    }
    const ResultTable injector = read_result_table(folder + "/Data/Results/Well_1.txt");
    EXPECT_EQ(injector.column("TIME"), (std::vector<double>{30.0, 91.0, 182.0, 365.0}));
    // The cumulative is what the blocks received, the target to the well
    // equation's convergence (pwftol): 1e-9 of it.
    EXPECT_NEAR(injector.rows.back().at(injector.index_of("QWAC")), 2000.0 * 365.0,
                1e-9 * 2000.0 * 365.0);
  }
  EXPECT_EQ(step_rows(folders[1]), step_rows(folders[0]));
  expect_same_fields(folders[1], folders[0], 1e-8);
  for (const auto& folder : folders) fs::remove_all(folder);
}

TEST(FluxCorrectionRuns, TiltNoSurveyCanMeasureChangesNoPressure) {
  constexpr Cells small{6, 5, 4};
  for (const char* type : {"NONE", "FIRST_ORDER"}) {
    std::vector<std::string> folders;
    for (const double tilt : {0.0, 1e-5}) {
      const std::string folder =
          prepared_folder(flood_case(type, small), box_mesh(30.0, tilt, small),
                          std::string("fc_tilt_") + type + (tilt == 0.0 ? "_level" : "_tilted"));
      ASSERT_FALSE(HasFailure());
      folders.push_back(folder);
      const RunResult run = run_fimres(folder, 1, 600, tight_linear_solver);
      ASSERT_FALSE(run.timed_out) << run.output;
      ASSERT_EQ(run.status, 0) << type << "\n" << run.output;
    }
    SCOPED_TRACE(type);
    // The start and the reports at 10 and 30 days, every block.
    EXPECT_EQ(field_records(folders[0] + "/Data/Results/PRES.txt", small.blocks()).size(), 3u);
    expect_same_fields(folders[1], folders[0], 1e-6, small.blocks(), {"PRES.txt"});
    expect_tables_within(read_result_table(folders[1] + "/Data/Results/Well_1.txt"),
                         read_result_table(folders[0] + "/Data/Results/Well_1.txt"), 1e-6,
                         "injector");
    for (const auto& folder : folders) fs::remove_all(folder);
  }
}

// The oil-zone case of corrected_case on the box of 6, leaning 30 degrees,
// no wells, with the gas-oil contact at 8372 ft (two layers of gas cap), the
// water-oil contact at 8440 ft and capillary pressures (psi) that make a
// transition zone; reports at `times` (days).
Json resting_contacts_case(const std::string& correction, const std::vector<double>& times) {
  Json doc = corrected_case(correction);
  auto& unit = doc["initcond"]["flowunits"]["1"];
  unit["dgoc"] = 8372.0;  // ft
  unit["dwoc"] = 8440.0;  // ft
  unit["refd"] = 8400.0;  // ft
  auto& tables = doc["rockfluid"]["flowunits"]["1"];
  tables["owtable"]["pcow"] = {8.0, 4.0, 2.5, 1.8, 1.2, 0.8, 0.5, 0.2, 0.0};
  tables["ogtable"]["pcgo"] = {0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 1.1, 1.3, 1.6, 1.8};
  auto& wells = doc["wellcons"];
  wells["timeimp"] = times;
  wells["wellindex"] = Json::array();
  wells["schedule"] = Json::array();
  doc["initialset"]["outwell"] = Json::array();
  return doc;
}

TEST(FluxCorrectionRuns, ContactsAtRestStayAtRestWithEitherOrder) {
  constexpr Cells small{6, 5, 8};
  const std::string mesh = box_mesh(30.0, 0.0, small);
  // Ten years with "NONE" from the equilibrium start.
  const std::string settled = prepared_folder(resting_contacts_case("NONE", {0.0, 1825.0, 3650.0}),
                                              mesh, "fc_contacts_settle");
  ASSERT_FALSE(HasFailure());
  const RunResult settling = run_fimres(settled, 1, 600, tight_linear_solver);
  ASSERT_EQ(settling.status, 0) << settling.output;
  const std::vector<std::pair<const char*, double>> fields = {
      {"SG.txt", 1e-8}, {"SW.txt", 1e-8}, {"PRES.txt", 1e-6}};  // psi for PRES
  for (const auto& [name, tolerance] : fields) {
    const auto records = field_records(settled + "/Data/Results/" + name, small.blocks());
    ASSERT_EQ(records.size(), 3u) << name;
    for (std::size_t b = 0; b < small.blocks(); ++b) {
      ASSERT_NEAR(records[2][b], records[1][b], 0.5 * tolerance)
          << "settling " << name << " block " << b + 1;
    }
  }
  // The gas cap, a mobile oil zone between the contacts and the water zone.
  const auto sg = field_records(settled + "/Data/Results/SG.txt", small.blocks()).back();
  const auto sw = field_records(settled + "/Data/Results/SW.txt", small.blocks()).back();
  const std::size_t layer = small.nx * small.ny;
  EXPECT_GT(sg[layer], 0.8);       // layer 2
  EXPECT_EQ(sg[2 * layer], 0.0);   // layer 3
  EXPECT_GT(sw[4 * layer], 0.15);  // layer 5, the transition zone
  EXPECT_LT(sw[5 * layer], 0.8);   // layer 6
  EXPECT_GT(sw.back(), 0.999);     // layer 8

  for (const char* type : {"FIRST_ORDER", "SECOND_ORDER"}) {
    SCOPED_TRACE(type);
    const std::string folder = make_work_folder(std::string("fc_contacts_") + type);
    fs::create_directories(folder + "/Data/Input");
    std::ofstream(folder + "/Data/Input/Solver.json")
        << resting_contacts_case(type, {0.0, 3650.0, 4015.0}).dump(1);
    std::ofstream(folder + "/Data/Input/mesh.grdecl") << mesh;
    // Resumed at ten years from the settled run's own restart file.
    fs::copy_file(settled + "/Data/Results/Restart.rst", folder + "/Data/Input/Restart.rst");
    const RunResult run = run_fimres(folder, 1, 600, tight_linear_solver);
    ASSERT_FALSE(run.timed_out) << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
    for (const auto& [name, tolerance] : fields) {
      const auto start = field_records(settled + "/Data/Results/" + name, small.blocks()).back();
      const auto records = field_records(folder + "/Data/Results/" + name, small.blocks());
      ASSERT_EQ(records.size(), 2u) << name << ": the start and the report a year on";
      for (const auto& record : records) {
        for (std::size_t b = 0; b < small.blocks(); ++b) {
          ASSERT_NEAR(record[b], start[b], tolerance) << name << " block " << b + 1;
        }
      }
    }
    fs::remove_all(folder);
  }
  fs::remove_all(settled);
}

// The line flood of 7 on the reference mesh of `cells`: one injector and
// one producer per layer, every cell of the west and the east end
// perforated.
Json line_flood_case(const std::string& correction, Cells cells) {
  Json doc = corrected_case(correction);
  tighten_newton(doc);
  doc["numcont"]["sattol"] = {{"type", "DXTOL"}, {"value", 1e-6}};
  doc["numcont"]["itmax"] = 50;
  doc["initcond"]["flowunits"]["1"]["dwoc"] = 9000.0;  // ft, below the box
  auto& wells = doc["wellcons"];
  wells["timeimp"] = {0.0, 30.0};
  const Json injector = wells["schedule"][0], producer = wells["schedule"][1];
  Json schedule = Json::array(), numbers = Json::array();
  for (int end = 0; end < 2; ++end) {
    for (int k = 1; k <= cells.nz; ++k) {
      Json well = end == 0 ? injector : producer;
      well["well"] = end * cells.nz + k;
      numbers.push_back(end * cells.nz + k);
      // bbl/d; psia, 0.31 psi/ft of oil over layers of 20 ft.
      well["vlsp"] = end == 0 ? 16000.0 / cells.nz : 4760.0 + 0.31 * 20.0 * (k - 1);
      well["perf"] = Json::array();
      for (int j = 1; j <= cells.ny; ++j) {
        well["perf"].push_back({{"i", end == 0 ? 1 : cells.nx}, {"j", j}, {"k", k}});
      }
      well["numperf"] = cells.ny;
      schedule.push_back(well);
    }
  }
  wells["schedule"] = schedule;
  wells["wellindex"] = numbers;
  return doc;
}

TEST(FluxCorrectionRuns, LineFloodRecoversItsShareOfTheTwoPointError) {
  constexpr Cells flood{16, 14, 14};
  const struct {
    const char* tag;
    double degrees;
    const char* correction;
  } runs[] = {
      {"orthogonal", 0.0, "NONE"}, {"two_point", 45.0, "NONE"}, {"corrected", 45.0, "FIRST_ORDER"}};
  double drop[3] = {};
  for (int r = 0; r < 3; ++r) {
    const std::string folder = prepared_folder(line_flood_case(runs[r].correction, flood),
                                               box_mesh(runs[r].degrees, 0.0, flood),
                                               std::string("fc_line_flood_") + runs[r].tag);
    ASSERT_FALSE(HasFailure());
    const RunResult run = run_fimres(folder, 1, 900, tight_linear_solver);
    ASSERT_FALSE(run.timed_out) << run.output;
    ASSERT_EQ(run.status, 0) << runs[r].tag << "\n" << run.output;
    const auto pressure = field_records(folder + "/Data/Results/PRES.txt", flood.blocks()).back();
    // The mean pressure of a column of cells (every j and k), psia.
    auto column = [&](int i) {
      double sum = 0.0;
      for (int k = 0; k < flood.nz; ++k) {
        for (int j = 0; j < flood.ny; ++j) {
          sum += pressure[static_cast<std::size_t>((i - 1) + flood.nx * (j + flood.ny * k))];
        }
      }
      return sum / (flood.ny * flood.nz);
    };
    drop[r] = column(4) - column(13);
    // Oil alone beyond column 2: the water front has not left it.
    const auto sw = field_records(folder + "/Data/Results/SW.txt", flood.blocks()).back();
    for (std::size_t b = 0; b < flood.blocks(); ++b) {
      if (b % flood.nx >= 2) {
        ASSERT_NEAR(sw[b], 0.12, 1e-3) << runs[r].tag << " block " << b + 1;
      }
    }
    fs::remove_all(folder);
  }
  SCOPED_TRACE("drops " + std::to_string(drop[0]) + ", " + std::to_string(drop[1]) + ", " +
               std::to_string(drop[2]) + " psi");
  EXPECT_NEAR(drop[1] / drop[0], 0.5, 0.01) << "the two-point flux on faces leaning 45 degrees";
  const double share = (drop[2] - drop[1]) / (drop[0] - drop[1]);
  EXPECT_NEAR(share, 0.488, 0.01);
}

}  // namespace
}  // namespace fimres::testing_runs
