// The ECLIPSE-format export, judged by opm-common's readers (EclFile, EGrid,
// ERst and ESmry from Debian's python3-opm-common, see
// eclipse_reader_check.py): the record layer, the grid file of the reference
// waterflood case and of small grids, and the restart and summary files of a
// two-well fixture written at the initial state and at two report times.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "addons/com_steps.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_dim_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/model_setup.hpp"
#include "grid/grid_setup.hpp"
#include "json_case/json_document.hpp"
#include "json_case/sections.hpp"
#include "output/debug_dump.hpp"
#include "output/eclipse/eclipse_export.hpp"
#include "output/eclipse/eclipse_records.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output_test_support.hpp"

#include "../grid/grdecl_fixture.hpp"
#include "../reset_all_state.hpp"
#include "../test_cases.hpp"

namespace fimres {
namespace {

using nlohmann::json;
using output_test::make_padded_grid;
using output_test::read_lines;
using output_test::TempFolder;
using output_test::opm_available;
using output_test::read_with_opm;
namespace fs = std::filesystem;

constexpr double ft = 0.30480000376701355;   // m per ft (FIELD lengconv)
constexpr double psi = 14.50377368927002;    // psi per bar (FIELD presconv)
constexpr double day_s = 86400.0;            // s per day
constexpr double mmscf = 28316.836804151535;  // m3 per MMscf (FIELD qgscconv)
constexpr double bbl = 0.15898723900318146;  // m3 per bbl (FIELD qlscconv)



#define REQUIRE_OPM() \
  if (!opm_available()) GTEST_SKIP() << "python3-opm-common is not installed"

// The arrays of an EclFile read, by name (the first of each name).
std::map<std::string, json> arrays_by_name(const json& seen) {
  std::map<std::string, json> byname;
  for (const auto& a : seen.at("arrays")) {
    byname.try_emplace(a[0].get<std::string>(), json{{"type", a[1]}, {"count", a[2]}, {"values", a[3]}});
  }
  return byname;
}

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t big_endian_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t n = 0; n < 4; ++n) v = (v << 8) | static_cast<unsigned char>(bytes[at + n]);
  return v;
}

// ---- Record layer ------------------------------------------------------------

TEST(EclipseRecords, ArraysReadBackWithTheirCountsAndValues) {
  REQUIRE_OPM();
  TempFolder folder("ecl");
  auto ints = [](int n) {
    std::vector<std::int32_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i * 7 - 3;
    return v;
  };
  auto words = [](int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("W" + std::to_string(i));
    return v;
  };
  const auto i1000 = ints(1000), i1001 = ints(1001), i2000 = ints(2000);
  const auto c105 = words(105), c106 = words(106);
  const std::array<bool, 3> logicals = {true, false, true};
  const std::vector<double> doubles = {1.5, -2.25e-300};
  const std::vector<float> reals = {0.1F, 3e30F};
  {
    std::ofstream file("records.bin", std::ios::binary);
    write_eclipse_array(file, "I1000", std::span<const std::int32_t>(i1000));
    write_eclipse_array(file, "I1001", std::span<const std::int32_t>(i1001));
    write_eclipse_array(file, "I2000", std::span<const std::int32_t>(i2000));
    write_eclipse_array(file, "C105", std::span<const std::string>(c105));
    write_eclipse_array(file, "C106", std::span<const std::string>(c106));
    write_eclipse_message(file, "STARTSOL");
    write_eclipse_array(file, "LOGICALS", std::span<const bool>(logicals));
    write_eclipse_array(file, "DOUBLES", std::span<const double>(doubles));
    write_eclipse_array(file, "REALS", std::span<const float>(reals));
    write_eclipse_array(file, "ENDGRID", std::span<const std::int32_t>());
  }
  const json seen = read_with_opm("file", "records.bin");
  ASSERT_FALSE(seen.contains("error")) << seen["error"];
  const auto& a = seen.at("arrays");
  ASSERT_EQ(a.size(), 10u);
  const json expected_heads = json::array({json::array({"I1000", "INTE", 1000}),
                                           json::array({"I1001", "INTE", 1001}),
                                           json::array({"I2000", "INTE", 2000}),
                                           json::array({"C105", "CHAR", 105}),
                                           json::array({"C106", "CHAR", 106}),
                                           json::array({"STARTSOL", "MESS", 0}),
                                           json::array({"LOGICALS", "LOGI", 3}),
                                           json::array({"DOUBLES", "DOUB", 2}),
                                           json::array({"REALS", "REAL", 2}),
                                           json::array({"ENDGRID", "INTE", 0})});
  for (std::size_t n = 0; n < expected_heads.size(); ++n) {
    EXPECT_EQ(json::array({a[n][0], a[n][1], a[n][2]}), expected_heads[n]) << "array " << n;
  }
  EXPECT_EQ(a[0][3], json(i1000));
  EXPECT_EQ(a[1][3], json(i1001));
  EXPECT_EQ(a[2][3], json(i2000));
  EXPECT_EQ(a[3][3], json(c105));
  EXPECT_EQ(a[4][3], json(c106));
  EXPECT_EQ(a[6][3], json({true, false, true}));
  EXPECT_EQ(a[7][3], json(doubles));
  EXPECT_EQ(a[8][3][0].get<float>(), 0.1F);
  EXPECT_EQ(a[8][3][1].get<float>(), 3e30F);
}

TEST(EclipseRecords, FramingIsBigEndianAndCutAtTheRecordLimits) {
  TempFolder folder("ecl");
  const std::vector<std::int32_t> items(1001, 258);
  const std::vector<std::string> words(106, "ABCDEFGHIJ");
  {
    std::ofstream file("framing.bin", std::ios::binary);
    write_eclipse_array(file, "COORD", std::span<const std::int32_t>(items));
    write_eclipse_array(file, "ZWEL", std::span<const std::string>(words));
  }
  const std::string b = bytes_of("framing.bin");
  // Header: 16, "COORD   ", 1001, "INTE", 16.
  EXPECT_EQ(big_endian_at(b, 0), 16u);
  EXPECT_EQ(b.substr(4, 8), "COORD   ");
  EXPECT_EQ(big_endian_at(b, 12), 1001u);
  EXPECT_EQ(b.substr(16, 4), "INTE");
  EXPECT_EQ(big_endian_at(b, 20), 16u);
  // Data records of 1000 and 1 items; 258 is 00 00 01 02.
  EXPECT_EQ(big_endian_at(b, 24), 4000u);
  EXPECT_EQ(big_endian_at(b, 28), 258u);
  EXPECT_EQ(big_endian_at(b, 28 + 4000), 4000u);
  EXPECT_EQ(big_endian_at(b, 32 + 4000), 4u);
  EXPECT_EQ(big_endian_at(b, 36 + 4000), 258u);
  EXPECT_EQ(big_endian_at(b, 40 + 4000), 4u);
  // CHAR: words cut to 8 characters, records of 105 words (840 bytes) and 1.
  std::size_t at = 44 + 4000;
  EXPECT_EQ(big_endian_at(b, at), 16u);
  EXPECT_EQ(b.substr(at + 16, 4), "CHAR");
  at += 24;
  EXPECT_EQ(big_endian_at(b, at), 840u);
  EXPECT_EQ(b.substr(at + 4, 8), "ABCDEFGH");
  at += 8 + 840;
  EXPECT_EQ(big_endian_at(b, at), 8u);
  EXPECT_EQ(b.size(), at + 16);
}

// ---- Grid file -----------------------------------------------------------------

// The state that reading the waterflood reference case (Odeh 1981: 10 x 10 x 3,
// 1000 ft columns, layers 20, 30 and 50 ft, top 8325 ft) and sizing it for
// the black-oil equations leave.
// `text`, when given, replaces the case file's text.
void read_waterflood(const std::string& text = {}) {
  test_support::reset_all_state();
  JsonDocument doc;
  if (text.empty()) {
    doc.load_file(test_cases::reference_case("blackoil-waterflood").string());
  } else {
    doc.load_text(text);
  }
  ASSERT_FALSE(doc.failed()) << doc.error_message();
  int err = 0;
  testing::internal::CaptureStdout();
  json_initialset(doc, err);
  json_reservoir(doc, err);
  json_pvtmodel(doc, err);
  json_rockfluid_section(doc, err);
  json_initcond(doc, err);
  json_numcont(doc, err);
  json_wellcons(doc, err);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0);
  dim_variables();
  num_mesh();
  mesh_properties();
  size_model_state(BlackOilSizing::black_oil_equations);
  ASSERT_EQ(bom_variables.neqbom, 3);
}

TEST(EclipseGrid, ReferenceCaseReadsInEGrid) {
  REQUIRE_OPM();
  TempFolder folder("ecl");
  fs::create_directories("Data/Results");
  read_waterflood();
  eclipse_initial_files();

  const json grid = read_with_opm("egrid", "Data/Results/OUTPUT.EGRID");
  ASSERT_FALSE(grid.contains("error")) << grid["error"];
  EXPECT_EQ(grid["dimension"], json({10, 10, 3}));
  EXPECT_EQ(grid["active_cells"], 300);
  const auto volumes = grid["cellvolumes"].get<std::vector<double>>();
  ASSERT_EQ(volumes.size(), 300u);
  const double layer_volume[3] = {2.0e7, 3.0e7, 5.0e7};  // ft3
  for (std::size_t c = 0; c < volumes.size(); ++c) {
    EXPECT_NEAR(volumes[c], layer_volume[c / 100], 1e-6 * layer_volume[c / 100]) << "cell " << c;
  }
  EXPECT_EQ(grid["last_cell_depths"], json({8375.0, 8425.0}));
  const auto file = arrays_by_name(read_with_opm("file", "Data/Results/OUTPUT.EGRID"));
  EXPECT_EQ(file.at("GRIDUNIT")["values"][0], "FEET");
}

// The waterflood case on a corner-point mesh whose layers dip along x: the
// grid file carries the mesh's own corners, so the reader's cell volumes are
// the program's.
TEST(EclipseGrid, CornerPointMeshGivesTheProgramsCellVolumes) {
  REQUIRE_OPM();
  TempFolder folder("ecl_cp");
  fs::create_directories("Data/Results");
  fs::create_directories("Data/Input");
  std::ofstream("Data/Input/mesh.grdecl") << grid_test::dipping_box();

  std::ifstream in(test_cases::reference_case("blackoil-waterflood"));
  auto doc = json::parse(in, nullptr, true, true);
  auto& mesh = doc["reservoir"]["mesh"];
  for (const char* key : {"i", "j", "k", "di", "dj", "dk", "dtop", "actblocks"}) mesh.erase(key);
  mesh["type"] = "CORNERPOINT";
  mesh["file"] = "Data/Input/mesh.grdecl";
  read_waterflood(doc.dump());
  eclipse_initial_files();

  const json grid = read_with_opm("egrid", "Data/Results/OUTPUT.EGRID");
  ASSERT_FALSE(grid.contains("error")) << grid["error"];
  EXPECT_EQ(grid["dimension"], json({10, 10, 3}));
  const auto volumes = grid["cellvolumes"].get<std::vector<double>>();
  const auto& sha = sha_variables;
  ASSERT_EQ(volumes.size(), static_cast<std::size_t>(sha.nb));
  const double cube = sha.lengconv * sha.lengconv * sha.lengconv;
  for (int b = 1; b <= sha.nb; ++b) {
    const double expected = sha.vb(sha.idv(b)) / cube;
    EXPECT_NEAR(volumes[static_cast<std::size_t>(b - 1)], expected, 1e-6 * expected) << "block " << b;
  }
}

// A small Cartesian or radial grid in the shared state, sizes in work units
// times `lengconv` (and `lengconvy` in j).
void small_grid(int nx, int ny, int nz, const std::vector<output_test::Position>& inactive,
                const char* meshtype, double top, int nwells = 0) {
  test_support::reset_all_state();
  auto& sha = sha_variables;
  make_padded_grid(nx, ny, nz, inactive);
  sha.meshtype = meshtype;
  sha.workunits = "FIELD";
  sha.lengconv = ft;
  sha.lengconvy = keyword_is(meshtype, "RADIAL") ? std::numbers::pi / 180.0 : ft;
  sha.ldx = Array<double, 1>(sha.ni);
  sha.ldy = Array<double, 1>(sha.nj);
  sha.ldz = Array<double, 1>(sha.nk);
  for (int i = 2; i <= sha.ni - 1; ++i) sha.ldx(i) = 100.0 * ft;
  for (int j = 2; j <= sha.nj - 1; ++j) sha.ldy(j) = 50.0 * sha.lengconvy;
  for (int k = 2; k <= sha.nk - 1; ++k) sha.ldz(k) = 10.0 * (k - 1) * ft;
  auto& depth = eclipse_translator_variables.depth_first_layer;
  depth = Array<double, 2>(2 * nx, 2 * ny);
  for (int j2 = 1; j2 <= 2 * ny; ++j2) {
    for (int i2 = 1; i2 <= 2 * nx; ++i2) depth(i2, j2) = top + 5.0 * ((i2 + 1) / 2);
  }
  sha.idv = Array<int, 1>(std::max(sha.nb, 1));
  int b = 0;
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        if (sha.lib(i, j, k) == 1) sha.idv(++b) = sha.idm(i, j, k);
      }
    }
  }
  sha.yr = 2024;
  sha.mon = 3;
  sha.day = 7;
  sha.hr = 9;
  sha.min = 5;
  sha.sec = 1;
  sha.nwells = nwells;
  cmp_variables.n_faces = 6;
  bom_dim_variables();
}

void write_grid_only() {
  auto& ecl = eclipse_translator_variables;
  const auto& sha = sha_variables;
  std::vector<double> i_sizes, j_sizes, k_sizes;
  for (int i = 2; i <= sha.ni - 1; ++i) i_sizes.push_back(sha.ldx(i) / sha.lengconv);
  for (int j = 2; j <= sha.nj - 1; ++j) j_sizes.push_back(sha.ldy(j) / sha.lengconvy);
  for (int k = 2; k <= sha.nk - 1; ++k) k_sizes.push_back(sha.ldz(k) / sha.lengconv);
  std::vector<int> active;
  for (int k = 2; k <= sha.nk - 1; ++k)
    for (int j = 2; j <= sha.nj - 1; ++j)
      for (int i = 2; i <= sha.ni - 1; ++i) active.push_back(sha.lib(i, j, k));
  egrid_file(sha.yr, "FEET", sha.nx, sha.ny, sha.nz, sha.meshtype, active, i_sizes, j_sizes,
             k_sizes, ecl.depth_first_layer.storage());
}

TEST(EclipseGrid, SmallGridsCountsFlagsAndKinds) {
  REQUIRE_OPM();
  TempFolder folder("ecl");
  fs::create_directories("Data/Results");
  const fs::path egrid = "Data/Results/OUTPUT.EGRID";

  // One block 100 x 50 x 10 ft whose top lies at 5005 ft, below the pillar ends.
  small_grid(1, 1, 1, {}, "CART", 5000.0);
  write_grid_only();
  auto one = arrays_by_name(read_with_opm("file", egrid));
  EXPECT_EQ(one.at("COORD")["values"],
            json({0, 0, 0, 0, 0, 1000, 100, 0, 0, 100, 0, 1000, 0, 50, 0, 0, 50, 1000, 100, 50,
                  0, 100, 50, 1000}));
  EXPECT_EQ(one.at("ZCORN")["values"], json({5005, 5005, 5005, 5005, 5015, 5015, 5015, 5015}));
  EXPECT_EQ(one.at("ACTNUM")["values"], json({1}));
  EXPECT_EQ(one.at("GRIDHEAD")["values"][26], 0);
  EXPECT_EQ(one.at("ENDGRID")["count"], 0);

  // Block (2, 1, 2) inactive: ACTNUM 0 at its place, i fastest.
  small_grid(2, 1, 2, {{3, 2, 3}}, "CART", 1000.0);
  write_grid_only();
  EXPECT_EQ(arrays_by_name(read_with_opm("file", egrid)).at("ACTNUM")["values"],
            json({1, 1, 1, 0}));
  const json seen = read_with_opm("egrid", egrid);
  EXPECT_EQ(seen["active_cells"], 3);

  // A radial grid through the export start: GRIDHEAD 27 = 2, LOGIHEAD 4 true.
  small_grid(2, 4, 1, {}, "RADIAL", 1000.0);
  eclipse_initial_files();
  eclipse_restart_step();
  EXPECT_EQ(arrays_by_name(read_with_opm("file", egrid)).at("GRIDHEAD")["values"][26], 2);
  const auto restart = arrays_by_name(read_with_opm("file", "Data/Results/OUTPUT.UNRST"));
  EXPECT_EQ(restart.at("LOGIHEAD")["values"][3], true);
  // Four sectors of 50 degrees: the j nodes are at 0, 50, 100, 150, 200.
  const auto coord = arrays_by_name(read_with_opm("file", egrid)).at("COORD")["values"];
  EXPECT_EQ(coord[6 * 3 * 4 + 1], 200);
}

// ---- Restart and summary files ------------------------------------------------

// Two wells on a 3 x 2 x 2 grid with block (2, 1, 1) inactive, FIELD units,
// start 7 March 2024 09:05:01, change times 0 and 45 days.
//   interval 1: well 1 gas injector "QGSC", 3 perforations; well 2 producer
//               "SHUT", 1 perforation;
//   interval 2: well 2 first ("BHFP" producer), then well 1 as before.
struct WellFixture {
  static int cell(int i, int j, int k) { return sha_variables.idm(i, j, k); }

  static void set_up(const char* workunits = "FIELD", double timeconv = day_s) {
    small_grid(3, 2, 2, {{3, 2, 2}}, "CART", 1000.0, /*nwells=*/2);
    auto& sha = sha_variables;
    sha.workunits = workunits;
    sha.flowmodel = "BOM";
    sha.presconv = psi;
    sha.timeconv = timeconv;
    sha.qlscconv = bbl;
    sha.qgscconv = mmscf;
    sha.fvfgconv = sha.gorconv = sha.ogrconv = sha.viscconv = sha.kabsconv = sha.densconv = 1.0;

    sha.ntime = 2;
    sha.vtime = Array<double, 1>(2);
    sha.vtime(1) = 0.0;
    sha.vtime(2) = 45.0 * day_s;
    sha.andt = Array<int, 1>(2);
    sha.bndt = Array<int, 1>(2);
    sha.andt(1) = 1;
    sha.bndt(1) = 2;
    sha.andt(2) = 3;
    sha.bndt(2) = 4;
    sha.nwsop = 4;
    auto texts = [](std::initializer_list<const char*> v) {
      Array<std::string, 1> a(static_cast<int>(v.size()));
      int n = 0;
      for (const char* s : v) a(++n) = s;
      return a;
    };
    auto ints = [](std::initializer_list<int> v) {
      Array<int, 1> a(static_cast<int>(v.size()));
      int n = 0;
      for (const int x : v) a(++n) = x;
      return a;
    };
    sha.vwell = ints({1, 2, 2, 1});
    sha.vtypew = texts({"INJECTOR", "PRODUCER", "PRODUCER", "INJECTOR"});
    sha.vinjf = texts({"GAS ", "OIL ", "OIL ", "GAS "});
    sha.vwsop = texts({"QGSC", "SHUT", "BHFP", "QGSC"});
    sha.vnbpw = ints({3, 1, 1, 3});
    // Padded grid indices of the perforation rows, records in order.
    sha.viw = ints({2, 2, 2, 4, 4, 2, 2, 2});
    sha.vjw = ints({2, 2, 3, 3, 3, 2, 2, 3});
    sha.vkw = ints({2, 3, 3, 3, 3, 2, 3, 3});
    sha.noutw = 4;
    sha.voutwell = texts({"BHFP", "CMRATE", "QGSC", "QOAC"});
    sha.noutr = 2;
    sha.voutres = texts({"SW", "PRES"});

    state_at(0);
  }

  // The black-oil state of report `r`: pressures, saturations, well values.
  // The gas-saturation unknown is negative (undersaturated oil, no free gas)
  // in the upper layer's blocks.
  static void state_at(int r) {
    auto& bo = bom_variables;
    for (int c = 1; c <= sha_variables.nf; ++c) {
      bo.pok(c) = 200.0 + c + 10.0 * r;
      bo.sgk(c) = 0.001 * c - 0.035;
      bo.swk(c) = 0.2 + 0.01 * r;
      bo.sok(c) = 1.0 - bo.sgk(c) - bo.swk(c);
    }
    cmp_variables.bhfp(1) = 300.0 + r;
    cmp_variables.bhfp(2) = 100.0 + r;
    bo.qgsc(1) = 0.5 + r;
    bo.qgsc(2) = r == 2 ? 0.25 : 0.0;
    bo.qoac(2) = 1000.0 * r;
  }

  // Export start, initial state, and reports at 30 and 60 days.
  static void run() {
    auto& sha = sha_variables;
    sha.time = 0.0;
    eclipse_initial_files();
    eclipse_restart_step();
    for (int r = 1; r <= 2; ++r) {
      sha.time = 30.0 * day_s * r;
      state_at(r);
      eclipse_print_results();
    }
  }
};

TEST(EclipseRestart, StepsHeadersWellsAndSolutions) {
  REQUIRE_OPM();
  TempFolder folder("ecl");
  fs::create_directories("Data/Results");
  WellFixture::set_up();
  WellFixture::run();
  const auto& sha = sha_variables;
  EXPECT_EQ(sha.day, 7) << "the shared date stamp is left as it is";

  const json rst = read_with_opm("erst", "Data/Results/OUTPUT.UNRST");
  ASSERT_FALSE(rst.contains("error")) << rst["error"];
  EXPECT_EQ(rst["report_steps"], json({1, 2, 3}));

  const json& first = rst["steps"]["1"];
  const auto& ih = first["INTEHEAD"];
  EXPECT_EQ(ih[2], 2) << "FIELD";
  EXPECT_EQ(json({ih[8], ih[9], ih[10], ih[11]}), json({3, 2, 2, 11}));
  EXPECT_EQ(json({ih[16], ih[17], ih[36], ih[37]}), json({2, 3, 31, 31}));
  EXPECT_EQ(json({ih[64], ih[65], ih[66], ih[206], ih[207], ih[410]}),
            json({7, 3, 2024, 9, 5, 1}));
  // IWEL: I, J, K, 0, perforations, 1, type, 0, 0, 0, open flag.
  EXPECT_EQ(first["IWEL"], json({1, 1, 1, 0, 3, 1, 4, 0, 0, 0, 1,  //
                                 3, 2, 2, 0, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(first["ZWEL"], json({"WELL1", "", "QGSC", "WELL2", "", "SHUT"}));
  const auto icon = first["ICON"].get<std::vector<int>>();
  ASSERT_EQ(icon.size(), 90u);
  const std::vector<int> slot2(icon.begin() + 15, icon.begin() + 30);
  EXPECT_EQ(slot2, (std::vector<int>{1, 1, 1, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0}));
  EXPECT_EQ(std::vector<int>(icon.begin() + 45, icon.begin() + 60),
            (std::vector<int>{1, 3, 2, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0}));
  for (std::size_t n = 60; n < 90; ++n) EXPECT_EQ(icon[n], 0) << "ICON item " << n + 1;

  // Solutions per active block in k-j-i order; block (2, 1, 1) is left out.
  const int order[][3] = {{2, 2, 2}, {4, 2, 2}, {2, 3, 2}, {3, 3, 2}, {4, 3, 2}, {2, 2, 3},
                          {3, 2, 3}, {4, 2, 3}, {2, 3, 3}, {3, 3, 3}, {4, 3, 3}};
  for (int r = 0; r <= 2; ++r) {
    WellFixture::state_at(r);
    const json& step = rst["steps"][std::to_string(r + 1)];
    for (const char* name : {"PRESSURE", "SOIL", "SGAS", "SWAT"}) {
      ASSERT_EQ(step[name].size(), 11u) << name;
    }
    for (int b = 0; b < 11; ++b) {
      const int c = WellFixture::cell(order[b][0], order[b][1], order[b][2]);
      const auto& bo = bom_variables;
      EXPECT_FLOAT_EQ(step["PRESSURE"][b].get<float>(), static_cast<float>(bo.pok(c) * psi));
      const double free_gas = std::max(bo.sgk(c), 0.0);
      EXPECT_FLOAT_EQ(step["SOIL"][b].get<float>(), static_cast<float>(1.0 - bo.swk(c) - free_gas));
      EXPECT_FLOAT_EQ(step["SGAS"][b].get<float>(), static_cast<float>(free_gas));
      EXPECT_FLOAT_EQ(step["SWAT"][b].get<float>(), static_cast<float>(bo.swk(c)));
    }
  }

  // 30 days after 7 March 2024 is 6 April 2024; DOUBHEAD items 1 and 162 hold the days.
  const json& second = rst["steps"]["2"];
  EXPECT_EQ(json({second["INTEHEAD"][64], second["INTEHEAD"][65], second["INTEHEAD"][66]}),
            json({6, 4, 2024}));
  EXPECT_EQ(second["DOUBHEAD"][0], 30.0);
  EXPECT_EQ(second["DOUBHEAD"][161], 30.0);

  // At 60 days the second interval lists well 2 first: wells stay by number,
  // well 2 is open under BHFP.
  const json& third = rst["steps"]["3"];
  EXPECT_EQ(third["ZWEL"], json({"WELL1", "", "QGSC", "WELL2", "", "BHFP"}));
  EXPECT_EQ(third["IWEL"][6], 4);
  EXPECT_EQ(third["IWEL"][10], 1);
  EXPECT_EQ(third["IWEL"][11 + 10], 1);
}

TEST(EclipseSummary, VectorsByWellNumberAndBlock) {
  REQUIRE_OPM();
  TempFolder folder("ecl");
  fs::create_directories("Data/Results");
  WellFixture::set_up();
  WellFixture::run();

  const json smry = read_with_opm("esmry", "Data/Results/OUTPUT.SMSPEC");
  ASSERT_FALSE(smry.contains("error")) << smry["error"];
  const json& v = smry["vectors"];
  EXPECT_EQ(smry["start_date"].get<std::string>().substr(0, 19), "2024-03-07 09:05:01");
  EXPECT_EQ(v["TIME"], json({0.0, 30.0, 60.0}));
  // 1 time vector, 2 wells x 3 vectors (CMRATE is no summary vector), 11 x 25 blocks.
  EXPECT_EQ(v.size(), 1u + 6u + 275u);
  for (const char* key : {"WBHFP:WELL1", "WQGSC:WELL1", "WQOAC:WELL1", "WBHFP:WELL2",
                          "WQGSC:WELL2", "WQOAC:WELL2", "BBO:1,1,1", "BPSAT:3,2,2"}) {
    EXPECT_TRUE(v.contains(key)) << key;
  }
  EXPECT_FALSE(v.contains("BPO:2,1,1")) << "block (2, 1, 1) is inactive";

  for (int r = 0; r <= 2; ++r) {
    WellFixture::state_at(r);
    const auto& bo = bom_variables;
    EXPECT_FLOAT_EQ(v["WBHFP:WELL1"][r].get<float>(), static_cast<float>((300.0 + r) * psi));
    EXPECT_FLOAT_EQ(v["WBHFP:WELL2"][r].get<float>(), static_cast<float>((100.0 + r) * psi));
    EXPECT_FLOAT_EQ(v["WQGSC:WELL1"][r].get<float>(),
                    static_cast<float>((0.5 + r) * day_s / mmscf));
    EXPECT_FLOAT_EQ(v["WQOAC:WELL2"][r].get<float>(), static_cast<float>(1000.0 * r / bbl));
    // Every block vector carries its own cell: the block after the inactive
    // one is (3, 1, 1).
    const int c311 = WellFixture::cell(4, 2, 2);
    EXPECT_FLOAT_EQ(v["BPO:3,1,1"][r].get<float>(), static_cast<float>(bo.pok(c311) * psi));
    EXPECT_FLOAT_EQ(v["BSW:3,1,1"][r].get<float>(), static_cast<float>(bo.swk(c311)));
    const int c322 = WellFixture::cell(4, 3, 3);
    EXPECT_FLOAT_EQ(v["BPO:3,2,2"][r].get<float>(), static_cast<float>(bo.pok(c322) * psi));
    EXPECT_FLOAT_EQ(v["BSO:3,2,2"][r].get<float>(),
                    static_cast<float>(1.0 - bo.sgk(c322) - bo.swk(c322)));
    // Undersaturated oil in (3, 1, 1): no free gas, oil filling 1 - Sw.
    ASSERT_LT(bo.sgk(c311), 0.0);
    EXPECT_EQ(v["BSG:3,1,1"][r].get<float>(), 0.0f);
    EXPECT_FLOAT_EQ(v["BSO:3,1,1"][r].get<float>(), static_cast<float>(1.0 - bo.swk(c311)));
  }
  // Well 2 is shut at 0 and 30 days; listed and producing at 60 days.
  EXPECT_EQ(v["WQGSC:WELL2"], json({0.0, 0.0, static_cast<float>(0.25 * day_s / mmscf)}));

  const auto smspec = arrays_by_name(read_with_opm("file", "Data/Results/OUTPUT.SMSPEC"));
  EXPECT_EQ(smspec.at("DIMENS")["values"], json({282, 3, 2, 2, 0, 0}));
  EXPECT_EQ(smspec.at("STARTDAT")["values"], json({7, 3, 2024, 9, 5, 1000000}));
}

// A well that the current interval does not list: shut in IWEL and ZWEL,
// zero rates in the summary, its cumulatives and location kept.
TEST(EclipseSummary, WellAbsentFromTheIntervalShowsShutWithZeroRates) {
  REQUIRE_OPM();
  TempFolder folder("ecl");
  fs::create_directories("Data/Results");
  WellFixture::set_up();
  sha_variables.bndt(2) = 3;  // the second interval holds well 2 only
  bom_variables.qoac(1) = 50.0 * bbl;
  WellFixture::run();

  const json rst = read_with_opm("erst", "Data/Results/OUTPUT.UNRST");
  const json& third = rst["steps"]["3"];
  EXPECT_EQ(json({third["IWEL"][0], third["IWEL"][1], third["IWEL"][2], third["IWEL"][6],
                  third["IWEL"][10]}),
            json({1, 1, 1, 4, 0}));
  EXPECT_EQ(third["ZWEL"], json({"WELL1", "", "SHUT", "WELL2", "", "BHFP"}));
  const json smry = read_with_opm("esmry", "Data/Results/OUTPUT.SMSPEC");
  const json& v = smry["vectors"];
  EXPECT_FLOAT_EQ(v["WQGSC:WELL1"][1].get<float>(), static_cast<float>(1.5 * day_s / mmscf));
  EXPECT_EQ(v["WQGSC:WELL1"][2], 0.0);
  EXPECT_FLOAT_EQ(v["WQOAC:WELL1"][2].get<float>(), 50.0F);
}

// Unit labels by work unit system; the summary TIME is in days in each.
TEST(EclipseExport, UnitLabelsAndTimeInDays) {
  REQUIRE_OPM();
  const struct {
    const char* workunits;
    double timeconv;  // s per work time unit
    const char* gridunit;
    int unit_code;
  } cases[] = {{"FIELD", day_s, "FEET", 2},
               {"SI", day_s, "METERS", 1},
               {"LAB", 1.0, "CM", 3},
               {"LABUN", 60.0, "CM", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.workunits);
    TempFolder folder("ecl");
    fs::create_directories("Data/Results");
    WellFixture::set_up(c.workunits, c.timeconv);
    WellFixture::run();
    const auto grid = arrays_by_name(read_with_opm("file", "Data/Results/OUTPUT.EGRID"));
    EXPECT_EQ(grid.at("GRIDUNIT")["values"][0], c.gridunit);
    const json rst = read_with_opm("erst", "Data/Results/OUTPUT.UNRST");
    EXPECT_EQ(rst["steps"]["1"]["INTEHEAD"][2], c.unit_code);
    const json smry = read_with_opm("esmry", "Data/Results/OUTPUT.SMSPEC");
    EXPECT_EQ(smry["vectors"]["TIME"], json({0.0, 30.0, 60.0}));
  }
}

// ---- Faults ---------------------------------------------------------------------

TEST(EclipseExport, StopsNamingTheFileOrTheMissingState) {
  {
    // Data/Results is a plain file: the grid file cannot be created.
    TempFolder folder("ecl");
    fs::create_directories("Data");
    std::ofstream("Data/Results") << "not a folder\n";
    WellFixture::set_up();
    try {
      eclipse_initial_files();
      FAIL() << "the export start went on without its files";
    } catch (const RunStopped& stop) {
      EXPECT_NE(stop.code(), 0);
      EXPECT_NE(std::string(stop.what()).find("Data/Results/OUTPUT.EGRID"), std::string::npos)
          << stop.what();
    }
  }
  {
    // The black-oil state not sized (neqbom 0): a message, no write past an array.
    TempFolder folder("ecl");
    fs::create_directories("Data/Results");
    WellFixture::set_up();
    bom_variables.neqbom = 0;
    try {
      eclipse_initial_files();
      FAIL() << "the export started without the black-oil state";
    } catch (const RunStopped& stop) {
      EXPECT_NE(stop.code(), 0);
      EXPECT_NE(std::string(stop.what()).find("neqbom"), std::string::npos) << stop.what();
    }
    EXPECT_FALSE(fs::exists("Data/Results/OUTPUT.EGRID"));
  }
  {
    // A restart step before the export start: the restart file does not exist.
    TempFolder folder("ecl");
    fs::create_directories("Data/Results");
    WellFixture::set_up();
    EXPECT_THROW(eclipse_print_results(), RunStopped);
  }
}

// ---- Debug dump -----------------------------------------------------------------

TEST(DebugDump, SixtyLinesOfActiveBlocks) {
  TempFolder folder("ecl");
  fs::create_directories("Data/Results");
  WellFixture::set_up();
  auto& sha = sha_variables;
  const auto cells = [&] { return Array<double, 1>(sha.nf); };
  foam_variables.velfk = cells();
  foam_variables.ftextk = cells();
  foam_variables.df_genk = cells();
  foam_variables.df_coak = cells();
  sur_variables.xswk = cells();
  sha.time = 5400.0;
  print_time();
  const auto lines = read_lines("Data/Results/TimeDebugging.dat");
  ASSERT_EQ(lines.size(), 60u);
  EXPECT_EQ(std::stod(lines[0]), 1.5);
  EXPECT_EQ(lines[3], " PoK");
  EXPECT_EQ(lines[57], " Qgk");
  int value_lines = 0;
  for (std::size_t n = 4; n < lines.size(); ++n) {
    if (lines[n - 1].size() < 2 || lines[n - 1][1] == ' ') continue;  // not after a label
    std::istringstream values(lines[n]);
    const std::vector<double> numbers{std::istream_iterator<double>(values), {}};
    EXPECT_EQ(numbers.size(), 11u) << "line " << n + 1;
    ++value_lines;
  }
  EXPECT_EQ(value_lines, 18);
  // The first pressure is that of the first active block, (1, 1, 1).
  std::istringstream pressures(lines[4]);
  double first = 0.0;
  pressures >> first;
  EXPECT_DOUBLE_EQ(first, bom_variables.pok(WellFixture::cell(2, 2, 2)));

  sur_variables.xswk.deallocate();
  try {
    print_time();
    FAIL() << "the dump went on without xswk";
  } catch (const RunStopped& stop) {
    EXPECT_NE(std::string(stop.what()).find("xswk"), std::string::npos) << stop.what();
  }
}

}  // namespace
}  // namespace fimres
