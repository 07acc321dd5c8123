// The summary side of the ECLIPSE-format export: OUTPUT.SMSPEC (which
// vectors, written once) and one OUTPUT.UNSMRY report per restart step.
//
// Vectors: TIME (days, in every unit system), then for every well number
// the vectors of the OUTWELL names among BHFP, QGAC, QGSC, QOAC, QOSC, QWAC
// and QWSC (list order) followed by the add-ons' well vectors, then 25 block
// vectors per active block in k-j-i order, then the add-ons' block vectors
// per active block. NUMS gives a block vector the cell number i + nx(j-1) + nx ny(k-1),
// which readers decode with DIMENS items 2 to 4.
#include <cstdint>
#include <string>
#include <vector>

#include "addons/com_steps.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/eclipse/eclipse_export.hpp"
#include "output/eclipse/eclipse_records.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/eclipse/eclipse_wells.hpp"
#include "output/print_data.hpp"

namespace fimres {

namespace {

std::string smspec_path() { return eclipse_file_path("SMSPEC"); }
std::string unsmry_path() { return eclipse_file_path("UNSMRY"); }

// Only a filter on the requested names; the order here does not decide the order of the vectors. A
// name added here also needs its own branch in well_value.
constexpr const char* well_vectors[] = {"BHFP", "QGAC", "QGSC", "QOAC", "QOSC", "QWAC", "QWSC"};
// The order is shared with `columns` in block_values, and the count with n_block_vectors and the
// literal 25 in eclipse_initial_files. A vector added or moved in one place must be changed in the
// others, or values end up under the wrong keyword.
constexpr const char* block_vectors[] = {"BO",  "BG",  "BW",  "RS",  "RV", "VO", "VG",
                                         "VW",  "KI",  "KJ",  "KK",  "KRO", "KRG", "KRW",
                                         "DO",  "DG",  "DW",  "PHI", "PO", "PG", "PW",
                                         "SO",  "SG",  "SW",  "PSAT"};
constexpr int n_block_vectors = 25;

template <class T>
std::span<const T> items(const std::vector<T>& v) {
  return std::span<const T>(v.data(), v.size());
}

// Stops when a state array the summary reads holds fewer than `n` entries.
const Array<double, 1>& sized(const Array<double, 1>& a, int n, const char* name) {
  // Compares the whole length with `n`, not a single index, and returns the same array, so a
  // caller can check and index in one expression.
  if (static_cast<int>(a.size()) < n) {
    stop_run(exit_run_failed, " " + unsmry_path() + ": the array " + name + " holds " +
                                  std::to_string(a.size()) + " values where " +
                                  std::to_string(n) + " are needed.");
  }
  return a;
}

// Value of well vector `name` for well number `well`; the rates of a well
// that the current interval does not list are 0.
double well_value(std::string_view name, int well, bool listed) {
  const auto& sha = sha_variables;
  const auto& bo = bom_variables;
  const int n = sha.nwells;
  // Pressure and the three amounts are returned before the `listed` test, so a well missing from
  // the current interval still shows them; only the rates below drop to 0.
  if (name == "BHFP") return sized(cmp_variables.bhfp, n, "bhfp")(well) * sha.presconv;
  if (name == "QGAC") return sized(bo.qgac, n, "qgac")(well) / sha.qgscconv;
  if (name == "QOAC") return sized(bo.qoac, n, "qoac")(well) / sha.qlscconv;
  if (name == "QWAC") return sized(bo.qwac, n, "qwac")(well) / sha.qlscconv;
  if (!listed) return 0.0;
  // Rates carry `timeconv` on top of the volume factor, to change the time unit as well; the
  // amounts above have no time in them and need only the volume factor.
  if (name == "QGSC") return sized(bo.qgsc, n, "qgsc")(well) * sha.timeconv / sha.qgscconv;
  if (name == "QOSC") return sized(bo.qosc, n, "qosc")(well) * sha.timeconv / sha.qlscconv;
  // The last return has no test of its own, so any name not matched above would get the water
  // rate. This holds because callers pass only names that eclipse_summary_well_names let through.
  return sized(bo.qwsc, n, "qwsc")(well) * sha.timeconv / sha.qlscconv;
}

// The 25 block values of cell `cell`, in block_vectors order, work units.
void block_values(int cell, float* out) {
  const auto& sha = sha_variables;
  const auto& bo = bom_variables;
  const int nf = sha.nf;
  // One row per output position, so the row number is the index in `out`. Factors that divide are
  // stored as reciprocals, which lets a single multiplication serve every column.
  const struct {
    const Array<double, 1>& array;
    const char* name;
    double factor;
  } columns[] = {
      {bo.bok, "bok", 1.0},
      {bo.bgk, "bgk", 1.0 / sha.fvfgconv},
      {bo.bwk, "bwk", 1.0},
      {bo.rsk, "rsk", 1.0 / sha.gorconv},
      {bo.rvk, "rvk", 1.0 / sha.ogrconv},
      {bo.uok, "uok", 1.0 / sha.viscconv},
      {bo.ugk, "ugk", 1.0 / sha.viscconv},
      {bo.uwk, "uwk", 1.0 / sha.viscconv},
      {bo.kxk, "kxk", 1.0 / sha.kabsconv},
      {bo.kyk, "kyk", 1.0 / sha.kabsconv},
      {bo.kzk, "kzk", 1.0 / sha.kabsconv},
      {bo.krok, "krok", 1.0},
      {bo.krgk, "krgk", 1.0},
      {bo.krwk, "krwk", 1.0},
      {bo.dnok, "dnok", 1.0 / sha.densconv},
      {bo.dngk, "dngk", 1.0 / sha.densconv},
      {bo.dnwk, "dnwk", 1.0 / sha.densconv},
      {bo.fik, "fik", 1.0},
      {bo.pok, "pok", sha.presconv},
      {bo.pgk, "pgk", sha.presconv},
      {bo.pwk, "pwk", sha.presconv},
      {bo.sgk, "sgk", 0.0},  // oil saturation: 1 - sg - sw, below
      {bo.sgk, "sgk", 1.0},
      {bo.swk, "swk", 1.0},
      {bo.psatk, "psatk", sha.presconv},
  };
  for (int v = 0; v < n_block_vectors; ++v) {
    out[v] = static_cast<float>(sized(columns[v].array, nf, columns[v].name)(cell) *
                                columns[v].factor);
  }
  // Free gas: undersaturated oil (a negative unknown) shows none.
  const double gas = bom_free_gas(bo.sgk(cell));
  // Positions 21 and 22, counted from 0, are SO and SG, and replace what the loop put there. With
  // `swk` at 0.25, an `sgk` of 0.15 gives oil 0.6 and gas 0.15, while a negative `sgk` gives oil
  // 0.75 and gas 0.
  out[21] = static_cast<float>(1.0 - gas - bo.swk(cell));
  out[22] = static_cast<float>(gas);
}

}  // namespace

std::vector<std::string> eclipse_summary_well_names() {
  const auto& sha = sha_variables;
  std::vector<std::string> names;
  // The outer loop runs over the requested names, so their order is kept, unknown names drop out
  // and a name given twice gives two vectors. smspec_file and fill_summary_vector both work from
  // this result, which keeps keywords and values in step.
  for (int k = 1; k <= sha.noutw; ++k) {
    const std::string name(trim_right(sha.voutwell(k)));
    for (const char* known : well_vectors) {
      if (name == known) names.push_back(name);
    }
  }
  return names;
}

// Builds four parallel lists, with one entry in each per summary vector. Entry v, counted from 0,
// describes position v + 1 of `params`, so the loops here and in fill_summary_vector must visit
// wells and blocks in the same order and skip the same blocks.
void smspec_file(std::span<const std::string> well_names, int nx, int ny, int nz, int nwells) {
  const auto& sha = sha_variables;
  const std::string blank(8, ' ');
  std::vector<std::string> keywords = {"TIME"};
  std::vector<std::string> wgnames = {":+:+:+:+"};
  std::vector<std::int32_t> nums = {-32777};
  std::vector<std::string> units = {"DAYS"};
  std::vector<std::string> per_well(well_names.begin(), well_names.end());
  for (const std::string& name : com_eclipse_well_vectors()) per_well.push_back(name);
  for (int w = 1; w <= nwells; ++w) {
    for (const std::string& name : per_well) {
      keywords.push_back("W" + name);
      wgnames.push_back("WELL" + std::to_string(w));
      nums.push_back(0);
      units.push_back(blank);
    }
  }
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        if (sha.lib(i, j, k) != 1) continue;
        // Takes the padding off the loop indices and counts from 1. With nx = 10 and ny = 5, the
        // block at i = 4, j = 3, k = 3 gets 3 + 10*1 + 50*1 = 63. Inactive blocks keep their
        // number, so the numbers may have gaps.
        const int number = (i - 1) + nx * (j - 2) + nx * ny * (k - 2);
        for (const char* name : block_vectors) {
          keywords.push_back(std::string("B") + name);
          wgnames.push_back(":+:+:+:+");
          nums.push_back(number);
          units.push_back(blank);
        }
      }
    }
  }
  // The add-ons' block vectors follow every black-oil block vector.
  const std::vector<std::string> add_on_blocks = com_eclipse_block_vectors();
  // A second pass over the blocks is needed because com_eclipse_summary_reservoir adds its values
  // only after the black-oil values of all blocks. The test in the loop condition skips the pass
  // when no add-on has block vectors.
  for (int k = 2; k <= sha.nk - 1 && !add_on_blocks.empty(); ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        if (sha.lib(i, j, k) != 1) continue;
        const int number = (i - 1) + nx * (j - 2) + nx * ny * (k - 2);
        for (const std::string& name : add_on_blocks) {
          // Cut to the eight characters of a keyword: a name SALINITY becomes BSALINIT. Names
          // therefore have to differ within their first seven characters to stay apart.
          keywords.push_back(("B" + name).substr(0, 8));
          wgnames.push_back(":+:+:+:+");
          nums.push_back(number);
          units.push_back(blank);
        }
      }
    }
  }
  // Each vector takes three words of up to eight characters that join into one text, here
  // O:Simulation_Time. The loop starts at 1 because TIME already has its three.
  std::vector<std::string> measurements = {"O:Simula", "tion_Tim", "e"};
  for (std::size_t v = 1; v < keywords.size(); ++v) {
    for (const char* word : {"O:Liquid", "_Flowrat", "e"}) measurements.push_back(word);
  }
  const std::vector<std::string> restart(9, blank);
  // The first item is the number of vectors and has to equal the length of every PARAMS record.
  const std::vector<std::int32_t> dimens = {static_cast<std::int32_t>(keywords.size()), nx, ny,
                                            nz, 0, 0};
  // STARTDAT item 6 is read as microseconds.
  const std::vector<std::int32_t> startdat = {sha.day, sha.mon, sha.yr,
                                              sha.hr,  sha.min, sha.sec * 1000000};

  std::ofstream file = open_eclipse_file(smspec_path(), /*append=*/false);
  write_eclipse_array(file, "RESTART", items(restart));
  write_eclipse_array(file, "DIMENS", items(dimens));
  write_eclipse_array(file, "KEYWORDS", items(keywords));
  write_eclipse_array(file, "WGNAMES", items(wgnames));
  write_eclipse_array(file, "NUMS", items(nums));
  write_eclipse_array(file, "MEASRMNT", items(measurements));
  write_eclipse_array(file, "UNITS", items(units));
  write_eclipse_array(file, "STARTDAT", items(startdat));
  close_result(file, smspec_path());
}

// Needs the interval's well tables and the current state, and must run before unsmry_file.
// Position 1 is the time; from 2 on, eclipse_summary_variable is a running position that this
// function and the add-on calls both move forward.
void fill_summary_vector() {
  const auto& sha = sha_variables;
  auto& ecl = eclipse_translator_variables;
  ecl.params.fill(0.0F);
  ecl.params(1) = static_cast<float>(sha.time / 86400.0);
  ecl.eclipse_summary_variable = 2;
  const std::vector<std::string> names = eclipse_summary_well_names();
  const int interval = eclipse_interval_at(sha.time);
  const int nwells = ecl.wells.size(2);
  for (int w = 1; w <= nwells; ++w) {
    // Record 0 means the current interval does not list the well.
    const bool listed = eclipse_well_record(w, interval) != 0;
    for (const std::string& name : names) {
      ecl.params(ecl.eclipse_summary_variable++) = static_cast<float>(well_value(name, w, listed));
    }
    // Has to store exactly as many values per well as com_eclipse_well_vectors has names;
    // otherwise everything after it shifts against the keywords.
    com_eclipse_summary_well(w);
  }
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        if (sha.lib(i, j, k) != 1) continue;
        float values[n_block_vectors];
        block_values(sha.idm(i, j, k), values);
        for (const float value : values) ecl.params(ecl.eclipse_summary_variable++) = value;
      }
    }
  }
  com_eclipse_summary_reservoir();
}

void unsmry_file() {
  const auto& ecl = eclipse_translator_variables;
  // Reports count from 0 while restart steps count from 1, so this must run before
  // eclipse_restart_step raises the number.
  const std::vector<std::int32_t> step = {ecl.n_time_eclipse - 1};
  std::ofstream file = open_eclipse_file(unsmry_path(), /*append=*/true);
  write_eclipse_array(file, "SEQHDR", items(step));
  write_eclipse_array(file, "MINISTEP", items(step));
  write_eclipse_array(file, "PARAMS",
                      std::span<const float>(ecl.params.data(), ecl.params.size()));
  close_result(file, unsmry_path());
}

}  // namespace fimres
