// A small compositional case for the result-output tests, built in the state
// modules without a case file: "CMP" in FIELD units, a 3 x 2 x 1 grid with
// block (3, 2, 1) inactive (five active blocks), phases OIL, GAS and WAT,
// components C1, C4 and Water, two wells (well 1 a producer with one
// perforation, well 2 an injector with two), report times 0, 10 and 20 days,
// OUTWELL "BHFP,CMRATE" and OUTRES "PRES,SAT".
//
// tests/output/golden/make_golden.f90 builds the same case with the same
// arithmetic; keep the two in step.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "driver/model_steps.hpp"
#include "core/sha_variables.hpp"
#include "output/output_steps.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"
#include "../reset_all_state.hpp"

namespace fimres::output_fixture {

// FIELD factors (conversion_factors' values, kept here so that the golden
// program can use the very same numbers).
inline constexpr double lengconv = 0.30480000376701355;  // m per ft
inline constexpr double presconv = 14.50377368927002;    // psi per bar
inline constexpr double timeconv = 86400.0;              // s per day
inline constexpr double qlscconv = 0.15898723900318146;  // m3 per bbl
inline constexpr double qgscconv = 28316.836804151535;   // m3 per MMscf

inline void reset_state() {
  test_support::reset_all_state();
}

inline Array<std::string, 1> texts(std::initializer_list<const char*> items, std::size_t width) {
  Array<std::string, 1> a(static_cast<int>(items.size()));
  int n = 1;
  for (const char* item : items) a(n++) = fixed_text(item, width);
  return a;
}

// Cell number of padded position (i, j, k) of the 5 x 4 x 3 padded grid.
inline int cell(int i, int j, int k) {
  return i + 5 * (j - 1) + 20 * (k - 1);
}

inline void set_up() {
  reset_state();
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  sha.flowmodel = "CMP";
  sha.workunits = "FIELD";
  sha.meshtype = "CART";
  sha.lengconv = lengconv;
  sha.lengconvy = lengconv;
  sha.presconv = presconv;
  sha.timeconv = timeconv;
  sha.qlscconv = qlscconv;
  sha.qgscconv = qgscconv;
  sha.kabsconv = 9.869233e-16;
  sha.densconv = 16.018463134765625;
  sha.viscconv = 1e-8;
  cmp.temperconv = 0.5555555702727522;
  cmp.mwconv = 0.001;
  sha.yr = 2024;
  sha.mon = 3;
  sha.day = 7;
  sha.hr = 9;
  sha.min = 5;
  sha.sec = 1;

  // Grid: interior i = 2..4, j = 2..3, k = 2.
  sha.nx = 3;
  sha.ny = 2;
  sha.nz = 1;
  sha.ni = 5;
  sha.nj = 4;
  sha.nk = 3;
  sha.nf = 60;
  sha.ldx.allocate(5);
  sha.lcx.allocate(5);
  for (int i = 2; i <= 4; ++i) {
    sha.ldx(i) = 100.0 * lengconv;
    sha.lcx(i) = (100.0 * i - 150.0) * lengconv;
  }
  sha.ldy.allocate(4);
  sha.lcy.allocate(4);
  for (int j = 2; j <= 3; ++j) {
    sha.ldy(j) = 50.0 * lengconv;
    sha.lcy(j) = (50.0 * j - 75.0) * lengconv;
  }
  sha.ldz.allocate(3);
  sha.ldz(2) = 20.0 * lengconv;
  sha.lib.allocate(5, 4, 3);
  sha.lcz.allocate(5, 4, 3);
  sha.idm.allocate(5, 4, 3);
  for (int k = 1; k <= 3; ++k) {
    for (int j = 1; j <= 4; ++j) {
      for (int i = 1; i <= 5; ++i) {
        sha.idm(i, j, k) = cell(i, j, k);
        sha.lcz(i, j, k) = (5000.0 + 10.0 * i + j) * lengconv;
        const bool interior = i >= 2 && i <= 4 && j >= 2 && j <= 3 && k == 2;
        sha.lib(i, j, k) = interior && !(i == 4 && j == 3) ? 1 : 0;
      }
    }
  }
  sha.nb = 5;
  sha.idv.allocate(5);
  const int active[] = {cell(2, 2, 2), cell(3, 2, 2), cell(4, 2, 2), cell(2, 3, 2), cell(3, 3, 2)};
  for (int b = 1; b <= 5; ++b) sha.idv(b) = active[b - 1];

  // Report times and result lists.
  sha.nimp = 3;
  sha.timp.allocate(3);
  sha.timp(1) = 0.0;
  sha.timp(2) = 10.0 * timeconv;
  sha.timp(3) = 20.0 * timeconv;
  sha.noutr = 2;
  sha.voutres = texts({"PRES", "SAT"}, 10);
  sha.noutw = 2;
  sha.voutwell = texts({"BHFP", "CMRATE"}, 10);

  // Wells: one control interval holding both wells.
  sha.nwells = 2;
  sha.nwsop = 2;
  sha.ntime = 1;
  sha.cd = 1;
  sha.vtime.allocate(1);
  sha.andt.allocate(1);
  sha.bndt.allocate(1);
  sha.andt(1) = 1;
  sha.bndt(1) = 2;
  sha.vwell.allocate(2);
  sha.vwell(1) = 1;
  sha.vwell(2) = 2;
  sha.vtypew = texts({"PRODUCER", "INJECTOR"}, 8);
  sha.vwsop = texts({"QOSC", "QGSC"}, 4);
  sha.vnbpw.allocate(2);
  sha.vnbpw(1) = 1;
  sha.vnbpw(2) = 2;
  sha.nw = 2;
  sha.well.allocate(2);
  sha.well(1) = 1;
  sha.well(2) = 2;
  sha.typew = texts({"PRODUCER", "INJECTOR"}, 8);
  sha.nbpw.allocate(2);
  sha.nbpw(1) = 1;
  sha.nbpw(2) = 2;
  sha.idbp.allocate(2, 2);
  sha.idbp(1, 1) = cell(2, 2, 2);
  sha.idbp(2, 1) = cell(3, 3, 2);
  sha.idbp(2, 2) = cell(3, 2, 2);
  // Their operating state (the producer switched to its bottom-hole
  // pressure limit) and Newton unknowns, which the restart file's step
  // record carries; no result table reads them.
  sha.wsop = texts({"BHFP", "QGSC"}, 4);
  sha.vsop1.allocate(2);
  sha.vsop2.allocate(2);
  sha.vsop1(1) = 1.0132499933242798;  // bar
  sha.vsop2(1) = 1.0132499933242798;
  sha.vsop1(2) = 10.0 / 3.0;  // m3/s
  sha.vsop2(2) = 20.0 / 3.0;
  cmp.pwfk.allocate(2);
  cmp.twfk.allocate(2);
  cmp.pwfk(1) = 1.0132499933242798;  // bar
  cmp.pwfk(2) = 250.0 + 1.0 / 3.0;
  cmp.twfk(1) = 350.0 + 1.0 / 7.0;  // K
  cmp.twfk(2) = 300.0;

  // Compositional state.
  cmp.nnoc = 2;
  cmp.numfluidphases = 3;
  cmp.n_phases = 3;
  cmp.eosmodel = "PENGROBINSON";
  cmp.ph_name = texts({"OIL", "GAS", "WAT"}, 14);
  cmp.cm_name = texts({"C1", "C4", "Water"}, 14);
  cmp.press_phase_k.allocate(3, 60);
  cmp.saturation_k.allocate(3, 60);
  cmp.mol_i_k.allocate(3, 60);
  cmp.temperature_k.allocate(60);
  for (int c = 1; c <= 60; ++c) {
    cmp.press_phase_k(1, c) = 200.0 + 0.25 * c;  // bar
    cmp.saturation_k(1, c) = 0.5 + 0.001 * c;
    cmp.saturation_k(2, c) = 0.2;
    cmp.saturation_k(3, c) = 0.3 - 0.001 * c;
    for (int i = 1; i <= 3; ++i) cmp.mol_i_k(i, c) = 1000.0 * i + c / 3.0;  // mol/m3
    cmp.temperature_k(c) = 350.0 + c / 7.0;                                 // K
  }
  cmp.bhfp.allocate(2);
  cmp.cm_well_rate.allocate(2, 3);
  for (int w = 1; w <= 2; ++w) {
    cmp.bhfp(w) = 150.0 + w;                                              // bar
    for (int i = 1; i <= 3; ++i) cmp.cm_well_rate(w, i) = 0.001 * w * i;  // mol/s
  }
  // The other per-well report values, each well and entry its own value.
  cmp.bhft.allocate(2);
  for (auto* a : {&cmp.ph_sc_well_rate, &cmp.ph_rc_well_rate, &cmp.ph_sc_well_ac,
                  &cmp.ph_rc_well_ac, &cmp.cm_well_ac, &cmp.api, &cmp.ph_visc_sc,
                  &cmp.ph_massden_sc}) {
    a->allocate(2, 3);
  }
  cmp.cmperph_well_rate.allocate(2, 3, 3);
  cmp.stream_comp.allocate(2, 3, 3);
  for (int w = 1; w <= 2; ++w) {
    cmp.bhft(w) = 340.0 + w;  // K
    for (int p = 1; p <= 3; ++p) {
      cmp.ph_sc_well_rate(w, p) = 1e-3 * w + 1e-4 * p;  // m3/s
      cmp.ph_rc_well_rate(w, p) = 2e-3 * w + 1e-4 * p;
      cmp.ph_sc_well_ac(w, p) = 1000.0 * w + 10.0 * p;  // m3
      cmp.ph_rc_well_ac(w, p) = 2000.0 * w + 10.0 * p;
      cmp.cm_well_ac(w, p) = 5e5 * w + p / 3.0;  // mol
      cmp.api(w, p) = 30.0 + p;
      cmp.ph_visc_sc(w, p) = 1e-8 * p;  // bar s
      cmp.ph_massden_sc(w, p) = 800.0 + p;
      for (int i = 1; i <= 3; ++i) {
        cmp.cmperph_well_rate(w, i, p) = 1e-3 * w * i / p;  // mol/s
        cmp.stream_comp(w, i, p) = i / 6.0;
      }
    }
  }
  sha.dt = 0.5 * timeconv;  // the step the run would take next
  // The step control's limits, between which the step length lies.
  sha.dtmin = 1e-3 * timeconv;
  sha.dtmax = 30.0 * timeconv;
}

// Runs a test in a fresh temporary working directory (with Data/Results/)
// and goes back to the previous one afterwards.
class WorkDir {
 public:
  WorkDir() : previous_(std::filesystem::current_path()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fimres_output_XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    std::filesystem::create_directories(folder_ / "Data/Results");
    std::filesystem::current_path(folder_);
  }
  ~WorkDir() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

// The JSON and VTK writers replaced by recorders of their calls, restored
// at the end of the test.
class QuietWriters {
 public:
  QuietWriters() {
    json_writers().config_file = [this] { calls.push_back("json_config_file"); };
    json_writers().output_file = [this] { calls.push_back("json_output_file"); };
    json_writers().add_results = [this] {
      calls.push_back("json_add_results cimp=" + std::to_string(sha_variables.cimp));
    };
    models().output.print_vtk = [this](double t) {
      calls.push_back("print_vtk " + std::to_string(t) +
                      " cimp=" + std::to_string(sha_variables.cimp));
    };
  }
  ~QuietWriters() {
    json_writers() = JsonWriters{};
    models() = ModelSteps{};
  }
  QuietWriters(const QuietWriters&) = delete;
  QuietWriters& operator=(const QuietWriters&) = delete;

  std::vector<std::string> calls;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace fimres::output_fixture
