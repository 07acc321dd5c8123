// The export start and the restart side of the ECLIPSE-format export:
// header constants, the well tables by well number, the solution rows and
// the restart steps appended to OUTPUT.UNRST.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "output/eclipse/eclipse_export.hpp"
#include "output/eclipse/eclipse_records.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/eclipse/eclipse_wells.hpp"
#include "output/json/json_variables.hpp"
#include "output/output_files.hpp"
#include "output/print_data.hpp"

namespace fimres {

namespace {

std::string unrst_path() { return eclipse_file_path("UNRST"); }
std::string unsmry_path() { return eclipse_file_path("UNSMRY"); }

// The solution arrays of a restart step, rows 1 to 4 of eclipse_outputs.
constexpr const char* solution_names[] = {"PRESSURE", "SOIL", "SGAS", "SWAT"};

// Views the array without copying it, so the span is valid only while the array lives and keeps
// its storage.
template <class T>
std::span<const T> items(const Array<T, 1>& a) {
  return std::span<const T>(a.data(), a.size());
}

// Calendar date and clock time `time_s` seconds after the start stamp.
struct StepDate {
  int year, month, day, hour, minute, second;
};

// Adds the elapsed seconds, rounded to the nearest whole second, to the start stamp in chrono's
// time arithmetic, which takes care of month lengths and leap years. From 1 January 2020,
// 00:00:00, a `time_s` of 90061.4 becomes 90061 s, that is one day, one hour, one minute and one
// second, and gives 2 January, 01:01:01.
StepDate step_date(double time_s) {
  namespace ch = std::chrono;
  const auto& sha = sha_variables;
  const ch::year_month_day start{ch::year{sha.yr}, ch::month{static_cast<unsigned>(sha.mon)},
                                 ch::day{static_cast<unsigned>(sha.day)}};
  const ch::sys_seconds t = ch::sys_days{start} + ch::hours{sha.hr} + ch::minutes{sha.min} +
                            ch::seconds{sha.sec} +
                            ch::seconds{static_cast<long long>(std::llround(time_s))};
  // Rounding down to whole days keeps `t - date` at or above 0 and below one day, which the split
  // into hours, minutes and seconds needs to give a time of day.
  const ch::sys_days date = ch::floor<ch::days>(t);
  const ch::year_month_day ymd{date};
  const ch::hh_mm_ss clock{t - date};
  return {static_cast<int>(ymd.year()),           static_cast<int>(unsigned(ymd.month())),
          static_cast<int>(unsigned(ymd.day())),  static_cast<int>(clock.hours().count()),
          static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count())};
}

// The black-oil state the export reads must exist: a run that starts the
// export without it sized stops here instead of writing past its arrays.
void require_black_oil_state() {
  const auto& sha = sha_variables;
  const auto& bo = bom_variables;
  if (bo.neqbom != 3) {
    stop_run(exit_run_failed,
             " ECLIPSE-format export: the black-oil state is not sized (neqbom = " +
                 std::to_string(bo.neqbom) + ", 3 expected); the export cannot start.");
  }
  // These are the three arrays fill_solution_rows reads. They need `nf` entries because they are
  // indexed by cell through `idm`, not by active block. The arrays that only the summary reads are
  // checked in block_values when they are used.
  const struct {
    const char* name;
    const Array<double, 1>* array;
  } cells[] = {{"pok", &bo.pok}, {"sgk", &bo.sgk}, {"swk", &bo.swk}};
  for (const auto& c : cells) {
    if (static_cast<int>(c.array->size()) < sha.nf) {
      stop_run(exit_run_failed, std::string(" ECLIPSE-format export: the black-oil array ") +
                                    c.name + " is not sized; the export cannot start.");
    }
  }
}

// Rows 1 to 4 of eclipse_outputs from the black-oil state, active blocks in
// k-j-i order.
void fill_solution_rows() {
  const auto& sha = sha_variables;
  const auto& bo = bom_variables;
  auto& ecl = eclipse_translator_variables;
  // `c` numbers the active blocks in visiting order and is the column in eclipse_outputs, while
  // `cell` is the block's index in the state arrays; the two need not agree. There are `nb`
  // columns, so `nb` must equal the number of interior blocks whose `lib` is 1.
  int c = 0;
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        if (sha.lib(i, j, k) != 1) continue;
        const int cell = sha.idm(i, j, k);
        c += 1;
        ecl.eclipse_outputs(1, c) = static_cast<float>(bo.pok(cell) * sha.presconv);
        // Free gas: undersaturated oil (a negative unknown) shows none.
        const double gas = bom_free_gas(bo.sgk(cell));
        // Oil takes the rest after the limited gas, not after the raw unknown, so the three
        // saturations add up to 1. With water at 0.2, an `sgk` of 0.3 gives oil 0.5, and a
        // negative `sgk` gives gas 0 and oil 0.8.
        ecl.eclipse_outputs(2, c) = static_cast<float>(1.0 - bo.swk(cell) - gas);
        ecl.eclipse_outputs(3, c) = static_cast<float>(gas);
        ecl.eclipse_outputs(4, c) = static_cast<float>(bo.swk(cell));
      }
    }
  }
}

// Keyword of solution row v: the four fixed arrays, then the add-on rows
// under the add-on reservoir result names (those after the OUTRES list).
std::string solution_row_name(int v) {
  if (v <= 4) return solution_names[v - 1];
  // The add-on rows carry fixed quantities: named by them, not by the list.
  if (const auto names = com_eclipse_solution_names(); v - 4 <= static_cast<int>(names.size())) {
    return names[static_cast<std::size_t>(v - 5)];
  }
  const auto& js = json_variables;
  // An add-on row without a fixed name takes the entry that lies v - 4 places past the `noutr`
  // requested names: with `noutr` at 6, row 5 reads entry 7. If the list ends before that, the row
  // gets a numbered keyword, here ADDON1, so that no row is left without one.
  const int n = sha_variables.noutr + v - 4;
  if (n <= js.total_out_res && n <= static_cast<int>(js.all_out_res.size())) {
    return std::string(trim_right(js.all_out_res(n)));
  }
  return "ADDON" + std::to_string(v - 4);
}

// IWEL and ICON from the well and perforation tables.
void fill_well_headers(int nwells, int maxperf) {
  // Copies what fill_well_tables left in `wells` and `perf`, so that call has to come first. Items
  // not set below stay 0 from the clearing. `maxperf` must be the value the arrays were allocated
  // with, since it sets the stride from one well to the next in ICON.
  auto& ecl = eclipse_translator_variables;
  ecl.iwel.fill(0);
  ecl.icon.fill(0);
  for (int w = 1; w <= nwells; ++w) {
    const int base = 11 * (w - 1);
    ecl.iwel(base + 1) = ecl.wells(1, w);
    ecl.iwel(base + 2) = ecl.wells(2, w);
    ecl.iwel(base + 3) = ecl.wells(3, w);
    ecl.iwel(base + 5) = ecl.wells(4, w);
    ecl.iwel(base + 6) = ecl.wells(5, w);
    ecl.iwel(base + 7) = ecl.wells(6, w);
    ecl.iwel(base + 11) = ecl.wells(7, w);
    for (int p = 1; p <= maxperf; ++p) {
      // With `maxperf` at 3, slot 2 of well 2 starts after 15*3*1 + 15*1 = 60 items and owns items
      // 61 to 75. Slots past a well's own perforation count copy the zeros of `perf`.
      const int slot = 15 * maxperf * (w - 1) + 15 * (p - 1);
      ecl.icon(slot + 1) = ecl.perf(1, p, w);
      ecl.icon(slot + 2) = ecl.perf(2, p, w);
      ecl.icon(slot + 3) = ecl.perf(3, p, w);
      ecl.icon(slot + 4) = ecl.perf(4, p, w);
      ecl.icon(slot + 6) = ecl.perf(5, p, w);
      ecl.icon(slot + 14) = ecl.perf(6, p, w);
    }
  }
}

void write_grid_file() {
  const auto& sha = sha_variables;
  const auto& ecl = eclipse_translator_variables;
  const std::span<const int> active = items(ecl.vact_cells);
  if (keyword_is(sha.meshtype, "CORNERPOINT")) {
    std::vector<double> coord, zcorn;
    corner_point_corners(coord, zcorn);
    egrid_file_from_corners(sha.yr, ecl.units_grid, sha.nx, sha.ny, sha.nz, ecl.mesh, active,
                            coord, zcorn);
    return;
  }
  // Other meshes are described by the cell sizes along each direction and the top depths, so
  // `depth_first_layer` must be filled before the export starts. The loops leave out the padding
  // cell at each end, and the sizes are divided by the length factors to reach work units.
  std::vector<double> i_sizes, j_sizes, k_sizes;
  for (int i = 2; i <= sha.ni - 1; ++i) i_sizes.push_back(sha.ldx(i) / sha.lengconv);
  for (int j = 2; j <= sha.nj - 1; ++j) j_sizes.push_back(sha.ldy(j) / sha.lengconvy);
  for (int k = 2; k <= sha.nk - 1; ++k) k_sizes.push_back(sha.ldz(k) / sha.lengconv);
  egrid_file(sha.yr, ecl.units_grid, sha.nx, sha.ny, sha.nz, ecl.mesh, active, i_sizes, j_sizes,
             k_sizes, ecl.depth_first_layer.storage());
}

}  // namespace

// Sets the header items that hold for the whole run, along with first values for those unrst_file
// overwrites at every step. The header arrays must be allocated and the well tables filled
// beforehand, because the function ends by copying those tables into IWEL and ICON.
void constant_headers_unrst(int nwells, int maxperf, const std::string& unit_label, int nx, int ny,
                            int nz, int nb, int day, int month, int year, int hour, int minute,
                            int second, const std::string& grid_kind) {
  auto& ecl = eclipse_translator_variables;
  ecl.intehead.fill(0);
  ecl.doubhead.fill(0.0);
  ecl.logihead.fill(false);
  int unit_code = 0;
  if (keyword_is(unit_label, "FIELD")) unit_code = 2;
  if (keyword_is(unit_label, "SI")) unit_code = 1;
  if (keyword_is(unit_label, "LAB")) unit_code = 3;
  auto& ih = ecl.intehead;
  ih(3) = unit_code;
  ih(9) = nx;
  ih(10) = ny;
  ih(11) = nz;
  ih(12) = nb;
  ih(15) = 7;
  ih(17) = nwells;
  ih(18) = maxperf;
  // The 11 here, the 3 in item 28 and the 15 in item 33 tell a reader how many items IWEL and ZWEL
  // hold per well and ICON per perforation. They must agree with the sizes allocated in
  // eclipse_initial_files and the strides in fill_well_headers.
  ih(25) = 11;
  ih(28) = 3;
  ih(33) = 15;
  ih(37) = nwells + 29;
  ih(38) = nwells + 29;
  ih(65) = day;
  ih(66) = month;
  ih(67) = year;
  ih(95) = 100;
  ih(207) = hour;
  ih(208) = minute;
  ih(411) = second;
  // `logihead` is a std::array and counts from 0, unlike `ih`, so index 3 is LOGIHEAD item 4.
  ecl.logihead[3] = keyword_is(grid_kind, "RADIAL");
  fill_well_headers(nwells, maxperf);
}

// Must run before the first eclipse_restart_step. The checks come first, so a refused run leaves
// the files of an earlier export untouched. The active flags and labels are then set for the grid
// file, and the tables are allocated and filled before the headers that copy them.
void eclipse_initial_files() {
  const auto& sha = sha_variables;
  auto& ecl = eclipse_translator_variables;
  require_black_oil_state();
  // The summary's PARAMS record holds every block vector of every block
  // and is counted with the format's 32-bit item count: a grid too large for
  // it is refused before any file is written.
  {
    const std::int64_t block_vectors =
        25 + static_cast<std::int64_t>(com_eclipse_block_vectors().size());
    const std::int64_t well_vectors = static_cast<std::int64_t>(
        eclipse_summary_well_names().size() + com_eclipse_well_vectors().size());
    // Both products are taken in 64 bits, so the count cannot wrap before it is compared. With no
    // wells and 25 block vectors, 85,899,345 active blocks give 2,147,483,626 values and pass; one
    // block more gives 2,147,483,651 and stops the run.
    const std::int64_t items = 1 + std::int64_t{std::max(sha.nwells, 0)} * well_vectors +
                               block_vectors * std::max(sha.nb, 0);
    if (items > std::numeric_limits<std::int32_t>::max()) {
      stop_run(exit_case_error,
               " The ECLIPSE-format summary of " + std::to_string(sha.nb) + " active blocks (" +
                   std::to_string(block_vectors) + " vectors each) would hold " +
                   std::to_string(items) + " values per step: the format counts at most " +
                   std::to_string(std::numeric_limits<std::int32_t>::max()) +
                   " (the grid: reservoir.mesh.i, reservoir.mesh.j, reservoir.mesh.k)");
    }
  }
  // These files come before the result-file set-up, which makes the folder.
  std::error_code ignored;
  // This form reports through the error code instead of throwing. A folder that already exists is
  // no error, and a failure is not reported at this point.
  if (result_files_written()) std::filesystem::create_directories("Data/Results", ignored);

  // Active flags of the interior cells, i fastest, then j, then k.
  ecl.vact_cells = Array<int, 1>(std::max(sha.nx * sha.ny * sha.nz, 0));
  int n = 0;
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) ecl.vact_cells(++n) = sha.lib(i, j, k);
    }
  }

  // Unit labels. LAB and LABUN lengths are centimetres; no ECLIPSE unit
  // system matches LABUN (unit code 0).
  if (keyword_is(sha.workunits, "FIELD")) {
    ecl.units_unrst = "FIELD";
    ecl.units_grid = "FEET";
  } else if (keyword_is(sha.workunits, "SI")) {
    ecl.units_unrst = "SI";
    ecl.units_grid = "METERS";
  } else if (keyword_is(sha.workunits, "LAB")) {
    ecl.units_unrst = "LAB";
    ecl.units_grid = "CM";
  } else {
    ecl.units_unrst = "LABUN";
    ecl.units_grid = "CM";
  }
  ecl.mesh = keyword_is(sha.meshtype, "RADIAL") ? "RADIAL" : "CART";

  write_grid_file();

  // Tables and buffers; maxperf first, since ICON and the perforation table
  // are sized by it.
  ecl.maxperf = 0;
  // Taking the maximum over all schedule records, not just those in force at the start, lets ICON
  // and `perf` keep their size when a later interval brings more perforations. Without records it
  // is 0 and both are empty.
  for (int r = 1; r <= sha.nwsop; ++r) ecl.maxperf = std::max(ecl.maxperf, sha.vnbpw(r));
  const int nwells = std::max(sha.nwells, 0);
  const int nb = std::max(sha.nb, 0);
  ecl.intehead = Array<int, 1>(411);
  ecl.doubhead = Array<double, 1>(162);
  ecl.iwel = Array<int, 1>(11 * nwells);
  ecl.icon = Array<int, 1>(15 * ecl.maxperf * nwells);
  ecl.zwel = Array<std::string, 1>(3 * nwells);
  ecl.wells = Array<int, 2>(7, nwells);
  ecl.perf = Array<int, 3>(6, ecl.maxperf, nwells);
  ecl.wells_string_info = Array<std::string, 1>(3 * nwells);
  ecl.eclipse_outputs = Array<float, 2>(4 + com_variables.neqcom, nb);

  fill_well_tables(sha.time);
  constant_headers_unrst(nwells, ecl.maxperf, ecl.units_unrst, sha.nx, sha.ny, sha.nz, sha.nb,
                         sha.day, sha.mon, sha.yr, sha.hr, sha.min, sha.sec, ecl.mesh);

  const std::vector<std::string> well_names = eclipse_summary_well_names();
  const int well_vectors =
      static_cast<int>(well_names.size() + com_eclipse_well_vectors().size());
  const int block_vectors = 25 + static_cast<int>(com_eclipse_block_vectors().size());
  // Plain `int` arithmetic is enough because the 64-bit check above has bounded the total. The
  // length must equal the number of keywords smspec_file writes, since values and keywords are
  // paired by position.
  ecl.params = Array<float, 1>(1 + nwells * well_vectors + block_vectors * nb);

  // Restart and summary files start empty; every step is appended.
  for (const std::string& path : {unrst_path(), unsmry_path()}) {
    std::ofstream file = open_eclipse_file(path, /*append=*/false);
    close_result(file, path);
  }
  // The value 1 also marks the export as started: eclipse_restart_step stops the run while it is
  // below 1.
  ecl.n_time_eclipse = 1;
  smspec_file(well_names, sha.nx, sha.ny, sha.nz, nwells);
}

void unrst_file(double time_s) {
  auto& ecl = eclipse_translator_variables;
  const int nwells = ecl.wells.allocated() ? ecl.wells.size(2) : 0;
  const StepDate date = step_date(time_s);
  // Only the counts, date and clock items are set again; the other INTEHEAD items are still those
  // of constant_headers_unrst.
  auto& ih = ecl.intehead;
  ih(17) = nwells;
  ih(18) = ecl.maxperf;
  ih(65) = date.day;
  ih(66) = date.month;
  ih(67) = date.year;
  ih(207) = date.hour;
  ih(208) = date.minute;
  ih(411) = date.second;
  // Elapsed time goes out in days, whatever the work units: 129600 s gives 1.5.
  ecl.doubhead(1) = time_s / 86400.0;
  ecl.doubhead(162) = ecl.doubhead(1) + ecl.doubhead(161);
  // The caller has refilled the well tables for this time, so the open flags in IWEL and the mode
  // words in ZWEL follow the current interval.
  fill_well_headers(nwells, ecl.maxperf);
  ecl.zwel = ecl.wells_string_info;

  const std::vector<std::int32_t> seqnum = {ecl.n_time_eclipse};
  std::ofstream file = open_eclipse_file(unrst_path(), /*append=*/true);
  // SEQNUM has to open the step, as readers use it to find where one begins, and the solution
  // arrays have to stand between STARTSOL and ENDSOL.
  write_eclipse_array(file, "SEQNUM", std::span<const std::int32_t>(seqnum));
  write_eclipse_array(file, "INTEHEAD", items(ecl.intehead));
  write_eclipse_array(file, "LOGIHEAD", std::span<const bool>(ecl.logihead));
  write_eclipse_array(file, "DOUBHEAD", items(ecl.doubhead));
  write_eclipse_array(file, "IWEL", items(ecl.iwel));
  write_eclipse_array(file, "ZWEL", items(ecl.zwel));
  write_eclipse_array(file, "ICON", items(ecl.icon));
  write_eclipse_message(file, "STARTSOL");
  const int rows = ecl.eclipse_outputs.size(1);
  const int nb = ecl.eclipse_outputs.size(2);
  // Every allocated row is written, however far eclipse_outputs_variable has moved. Each row is
  // first copied into a vector because the writer takes a contiguous span, and a row runs along
  // the second index.
  for (int v = 1; v <= rows; ++v) {
    std::vector<float> row(static_cast<std::size_t>(nb));
    for (int c = 1; c <= nb; ++c) row[static_cast<std::size_t>(c - 1)] = ecl.eclipse_outputs(v, c);
    write_eclipse_array(file, solution_row_name(v), std::span<const float>(row));
  }
  write_eclipse_message(file, "ENDSOL");
  close_result(file, unrst_path());
}

// The order matters: the well tables and solution rows are refilled before unrst_file writes them,
// and the summary vector is filled from the same tables before unsmry_file appends it.
void eclipse_restart_step() {
  const auto& sha = sha_variables;
  auto& ecl = eclipse_translator_variables;
  if (ecl.n_time_eclipse < 1) {
    stop_run(exit_run_failed, " " + unrst_path() +
                                  ": the ECLIPSE-format export was not started; no step written.");
  }
  fill_well_tables(sha.time);
  fill_solution_rows();
  // Rows 1 to 4 are taken, so the add-ons start at row 5. It is reset at every step because it
  // would otherwise stay where the last step left it.
  ecl.eclipse_outputs_variable = 5;
  com_eclipse_print();
  unrst_file(sha.time);
  fill_summary_vector();
  unsmry_file();
  // Raised only after both files have the step, since unrst_file writes the number as it stands
  // and unsmry_file writes one less: the first step has SEQNUM 1 and MINISTEP 0.
  ecl.n_time_eclipse += 1;
}

void eclipse_print_results() {
  eclipse_restart_step();
}

}  // namespace fimres
