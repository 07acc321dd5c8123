// Section "wellcons" of the JSON case file: the report times, the well list,
// the start times of the control intervals and the schedule of well entries.
//
// The first nw entries of the schedule define wells 1..nw at time 0; each
// later entry changes one well from a given time on. The reader keeps one
// state per well, closes a control interval by appending one record per well
// (its state at that moment) and the wells' perforation rows, and finally
// lays the record table into the schedule arrays of sha_variables
// (json_wellcons_schedule.cpp).
//
// Everything that would later index an array or divide is checked here: the
// times, the well numbers, the component indices, the names of types, modes,
// phases and schedule kinds, the well radius and every perforated block. Each
// fault is one line on standard output and sets the error flag; reading goes
// on so that one reading lists every fault of the case.
#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/injection_temperature.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_wellcons_internal.hpp"
#include "json_case/sections.hpp"
#include "json_case/wellcons_base.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace wellcons {

std::string number_text(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace wellcons

namespace {

using wellcons::Block;
using wellcons::block_text;
using wellcons::number_text;
using wellcons::RecordTable;
using wellcons::SharedBlock;
using wellcons::WellRecord;

constexpr std::size_t type_width = 8;
constexpr std::size_t injf_width = 3;
constexpr std::size_t wsop_width = 4;
constexpr std::size_t sche_width = 3;

template <std::size_t N>
bool is_one_of(const std::string& value, const std::string_view (&names)[N]) {
  return wellcons::is_one_of(value, names);
}

template <std::size_t N>
std::string name_list(const std::string_view (&names)[N]) {
  return wellcons::name_list(names);
}

using wellcons::operating_modes;
using wellcons::phases;
using wellcons::schedule_kinds;
using wellcons::well_types;

// The state of one well while the schedule is read; each entry changes it.
struct WellState {
  int number = 0;  // ".well" of the well's time-0 entry
  std::string type = std::string(type_width, ' ');
  std::string injf = std::string(injf_width, ' ');
  double radw = 0.0;  // work length unit
  double skin = 0.0;
  std::string wsop = std::string(wsop_width, ' ');
  std::string sche = std::string(sche_width, ' ');
  double vlsp = 0.0;  // work unit of its operating mode
  double qlty = 0.0;
  double injt = 0.0;                // work temperature unit
  std::vector<double> composition;  // nnoc + 1 values in compositional cases
  std::vector<Block> perforations;  // blocks numbered as in the case file
  std::string perforations_key;     // the key that listed them ("...schedule(n).perf")
};

// Where one entry's keys are read, and how its faults are named.
struct Entry {
  std::string path;  // "wellcons.schedule(n)"
  int well = 0;      // the well the entry defines or changes
  bool at_time0 = false;
  double time = 0.0;  // work time unit
  std::string head() const { return "Well " + std::to_string(well); }
  std::string when() const { return at_time0 ? "at time 0" : "at time " + number_text(time); }
};

class WellsReader {
 public:
  // `section` names the keys ("wellcons", or "wellconsbase" for the base
  // case, whose entries carry no thermal or composition keys and whose wells
  // get no VTK well writers here).
  WellsReader(JsonDocument& json, int& err, std::string section = "wellcons", bool base = false)
      : json_(json), err_(err), section_(std::move(section)), base_(base) {
    const auto& sha = sha_variables;
    compositional_ = !base_ && keyword_is(sha.flowmodel, "CMP");
    thermal_ = !base_ && htm_variables.active_thermal != 0;
    ncomp_ = cmp_variables.nnoc + 1;
    grid_known_ = sha.lib.allocated() && sha.lib.size(1) >= sha.nx + 2 &&
                  sha.lib.size(2) >= sha.ny + 2 && sha.lib.size(3) >= sha.nz + 2;
  }

  // The four top-level keys; false when the schedule cannot be read.
  bool read_top_level();
  // Entries 1..nw, then interval 1 is closed.
  void read_time0_entries();
  // Entries nw + 1, ... until one is absent.
  void read_change_entries();
  // Closes the open interval and completes the intervals of the time changes.
  void finish();
  // Every "INT" record whose next value is of another mode.
  void check_ramps();

  const RecordTable& table() const { return table_; }

 private:
  bool lookup(bool found, const std::string& path, std::string_view missing);
  void check_report_times();
  void check_change_times();
  // Whether the list passes (each failure reported).
  bool check_well_list();

  void read_well_keys(const Entry& entry, WellState& well);
  bool read_text(const Entry& entry, std::string_view key, std::size_t width, std::string& field,
                 std::string& given);
  bool read_number(const Entry& entry, std::string_view key, double& field);
  void check_name(const Entry& entry, std::string_view key, const std::string& value, bool valid,
                  std::string_view expected);
  void check_operating_value(const Entry& entry, const WellState& well, bool value_given);
  void check_injector_mode(const Entry& entry, const WellState& well, const std::string& key);
  // What the entry gave of the composition.
  enum class Composition { kept, given, faulty };
  Composition read_composition(const Entry& entry, WellState& well);
  void check_composition_phase(const Entry& entry, const WellState& well, bool given);
  void check_steam_formulation(const Entry& entry, const WellState& well);
  void read_perforations(const Entry& entry, WellState& well);
  bool check_block(const Entry& entry, const std::string& element, const Block& block);

  // The control interval that an entry at time t > 0 applies from: the
  // first whose start is at or after t; 0 when t is after the last start.
  int interval_of(double t) const;
  void start_interval();
  void close_interval();
  void check_shared_blocks();
  std::string interval_start_text(int k) const;

  JsonDocument& json_;
  int& err_;
  std::string section_;
  bool base_ = false;
  bool compositional_ = false;
  bool thermal_ = false;
  int ncomp_ = 1;
  bool grid_known_ = false;

  Array<int, 1> well_list_;
  int nw_ = 0;
  int nchange_ = 0;  // number of time changes

  std::vector<WellState> wells_;
  RecordTable table_;
  int k_ = 0;                     // interval started last (open when above 1)
  double tp_ = 0.0;               // time of the change entry placed last
  bool placed_any_ = false;       // a change entry was placed
  // The change entry that changed each well (index w - 1) in the open
  // interval; an empty path: none.
  std::vector<Entry> changed_;
  bool lists_changed_ = false;    // a perforation list changed since the last close
  std::set<SharedBlock> shared_;  // shared blocks reported so far
};

bool WellsReader::lookup(bool found, const std::string& path, std::string_view missing) {
  if (!found) report_absent(json_, path, missing, err_);
  return found;
}

bool WellsReader::read_top_level() {
  auto& sha = sha_variables;

  sha.timp.deallocate();
  const std::string timeimp = section_ + ".timeimp";
  if (lookup(json_.get(timeimp, sha.timp), timeimp,
             "Print times were not found (" + timeimp + ")")) {
    check_report_times();
  }
  sha.nimp = static_cast<int>(sha.timp.size());

  const std::string wellindex = section_ + ".wellindex";
  const bool have_wells = lookup(json_.get(wellindex, well_list_), wellindex,
                                 "Well index were not found (" + wellindex + ")");
  if (have_wells) {
    nw_ = static_cast<int>(well_list_.size());
    // The VTK writers are named and numbered by the wells' numbers: a
    // refused list (a number beyond the wells, up to the largest int) is
    // not handed to them.
    if (check_well_list() && !base_) allocwellsvtk(well_list_);
  }

  sha.vtime.deallocate();
  const std::string timechange = section_ + ".timechange";
  if (lookup(json_.get(timechange, sha.vtime), timechange,
             "Time changes were not found (" + timechange + ")")) {
    check_change_times();
  }
  nchange_ = static_cast<int>(sha.vtime.size());

  const std::string schedule = section_ + ".schedule";
  if (!lookup(json_.has_list(schedule), schedule,
              "Well schedule at time 0 was not found (" + schedule + ")")) {
    return false;
  }
  return have_wells;
}

// Elements of a time list named by their key path.
wellcons::TimeNames key_names(const std::string& section, const std::string& key) {
  return {[section, key](int m) { return section + "." + key + "(" + std::to_string(m) + ")"; },
          [key](int m) { return key + "(" + std::to_string(m) + ")"; }};
}

void WellsReader::check_report_times() {
  check_list_range(section_ + ".timeimp", sha_variables.timp, value_range::finite, err_);
  wellcons::check_report_times(sha_variables.timp,
                               section_ + ".timeimp needs at least two print times, the first 0",
                               key_names(section_, "timeimp"), err_);
}

void WellsReader::check_change_times() {
  const auto& sha = sha_variables;
  wellcons::check_change_times(sha.vtime, sha.timp,
                               section_ + ".timechange needs at least one time, the first 0",
                               key_names(section_, "timechange"), err_);
}

// The wells are numbered by their place in the schedule, and the list names
// them the same way: entry m is well m. The numbers name the VTK well files
// in two digits.
bool WellsReader::check_well_list() {
  bool passes = true;
  if (nw_ > wellcons::largest_well_index) {
    report_fault(section_ + ".wellindex lists " + std::to_string(nw_) + " wells: at most " +
                     std::to_string(wellcons::largest_well_index),
                 err_);
    passes = false;
  }
  for (int m = 1; m <= nw_; ++m) {
    const int id = well_list_(m);
    if (id == m) continue;
    report_fault(section_ + ".wellindex(" + std::to_string(m) + ") is " + std::to_string(id) +
                     ": the wells are numbered 1, 2, ... in the order of the list (entry " +
                     std::to_string(m) + " of " + section_ + ".schedule defines well " +
                     std::to_string(m) + ")",
                 err_);
    return false;
  }
  return passes;
}

void WellsReader::read_time0_entries() {
  WellState initial;
  if (compositional_) initial.composition.assign(static_cast<std::size_t>(ncomp_), 0.0);
  wells_.assign(static_cast<std::size_t>(nw_), initial);

  for (int n = 1; n <= nw_; ++n) {
    Entry entry{section_ + ".schedule(" + std::to_string(n) + ")", n, true, 0.0};
    WellState& well = wells_[static_cast<std::size_t>(n - 1)];
    if (!json_.get(entry.path + ".well", well.number)) {
      if (!json_.absent(entry.path + ".well")) {
        // Of the wrong type (reported by the lookup): the entry is read as well n's.
        err_ = 1;
        well.number = n;
        read_well_keys(entry, well);
        continue;
      }
      report_fault("Well index at time 0 was not found (" + entry.path + ".well, " + section_ +
                       ".wellindex(" + std::to_string(n) + "))",
                   err_);
      break;
    }
    // Well n is the n-th entry: the records, the result files and the VTK
    // well writers all address it by that number.
    if (well.number != n) {
      report_fault("Schedule entry " + std::to_string(n) + " at time 0 gives well index " +
                       std::to_string(well.number) +
                       ": the wells at time 0 must be listed as 1 to " + std::to_string(nw_) +
                       " in order (" + entry.path + ".well)",
                   err_);
      // The schedule arrays are sized by the largest well number: the
      // refused one (up to the largest int) sizes nothing.
      well.number = n;
    }
    read_well_keys(entry, well);
  }
  k_ = 1;
  close_interval();
}

void WellsReader::read_change_entries() {
  for (int n = nw_ + 1;; ++n) {
    const std::string path = section_ + ".schedule(" + std::to_string(n) + ")";
    if (json_.failed()) {
      json_.print_error();
      err_ = 1;
      return;
    }
    if (!json_.exists(path)) return;

    int w = 0;
    if (!json_.get(path + ".well", w)) {
      report_absent(json_, path + ".well",
                    "Well index in next schedule was not found (" + path + ".well)", err_);
      return;
    }
    double t = 0.0;
    if (!json_.get(path + ".time", t)) {
      report_absent(json_, path + ".time",
                    "Time index in next schedule was not found (" + path + ".time)", err_);
      return;
    }

    const std::string entry_text = "Schedule entry " + std::to_string(n);
    if (w < 1 || w > nw_) {
      report_fault(entry_text + " changes well " + std::to_string(w) + ": wells run from 1 to " +
                       std::to_string(nw_),
                   err_);
      continue;
    }
    const std::string of_well = entry_text + " of well " + std::to_string(w);
    if (!(t > 0.0)) {
      report_fault(of_well + " is at time " + number_text(t) +
                       ": changes come after the wells at time 0, at a time greater than 0",
                   err_);
      continue;
    }
    if (placed_any_ && t < tp_) {
      report_fault(of_well + " is at time " + number_text(t) + ", before the time " +
                       number_text(tp_) + " of the change before it",
                   err_);
      continue;
    }
    const int target = interval_of(t);
    if (target == 0) {
      // Without time changes their absence has been reported already.
      if (nchange_ > 0) {
        const std::string last = section_ + ".timechange(" + std::to_string(nchange_) + ")";
        report_fault(of_well + " is at time " + number_text(t) + ", after the last time " +
                         interval_start_text(nchange_) + " of " + section_ +
                         ".timechange (" + last +
                         "): a change applies from the first change time at or after its "
                         "own, and none follows it (" + path + ".time)",
                     err_);
      }
      continue;
    }

    // The entry applies from the start of interval `target`; the intervals
    // passed on the way repeat the wells' states. Interval 1 was closed with
    // the time-0 entries.
    if (k_ == 1) start_interval();
    while (k_ < target) {
      close_interval();
      start_interval();
    }
    tp_ = t;
    placed_any_ = true;

    Entry entry{path, w, false, t};
    Entry& first = changed_[static_cast<std::size_t>(w - 1)];
    if (!first.path.empty()) {
      // Two changes of one well from one interval start: the interval holds
      // one record per well, and the later entry would replace the earlier
      // one's values without a word.
      const std::string start = interval_start_text(k_);
      report_fault("Well " + std::to_string(w) + " is changed twice from time " + start + " (" +
                       section_ + ".timechange(" + std::to_string(k_) + ")): by " + first.path +
                       " at time " + number_text(first.time) + " and by " + path + " at time " +
                       number_text(t) +
                       "; a change applies from the first change time at or after its own, so "
                       "both would apply at " +
                       start + ": give the well's changes of one interval in one entry",
                   err_);
      // Its keys are still checked, on a copy of the well.
      WellState unused = wells_[static_cast<std::size_t>(w - 1)];
      read_well_keys(entry, unused);
      continue;
    }
    first = entry;
    read_well_keys(entry, wells_[static_cast<std::size_t>(w - 1)]);
  }
}

int WellsReader::interval_of(double t) const {
  const auto& vtime = sha_variables.vtime;
  for (int k = 2; k <= nchange_; ++k) {
    if (vtime(k) >= t) return k;
  }
  return 0;
}

void WellsReader::finish() {
  if (k_ > 1) close_interval();
  while (k_ < nchange_) {
    start_interval();
    close_interval();
  }
}

void WellsReader::check_ramps() {
  if (nw_ < 1) return;
  for (const wellcons::ModeChangingRamp& ramp : wellcons::mode_changing_ramps(table_)) {
    const WellRecord& from = table_.records[static_cast<std::size_t>(ramp.record)];
    const WellRecord& to = table_.records[static_cast<std::size_t>(ramp.next)];
    const int k = ramp.record / nw_ + 1;
    const int next = ramp.next / nw_ + 1;
    auto interval = [this](int m) {
      return "from time " + interval_start_text(m) + " (" + section_ + ".timechange(" +
             std::to_string(m) + "))";
    };
    report_fault("Well " + std::to_string(ramp.record % nw_ + 1) + " is \"INT\" in mode \"" +
                     std::string(trim_right(from.wsop)) + "\" in the control interval " +
                     interval(k) + ", but in mode \"" + std::string(trim_right(to.wsop)) +
                     "\" in the next, " + interval(next) +
                     ": \"INT\" runs between two values of one mode (a rate may run to 0 "
                     "toward \"SHUT\"); make the interval \"CON\" or keep the mode",
                 err_);
  }
}

void WellsReader::start_interval() {
  ++k_;
  changed_.assign(static_cast<std::size_t>(nw_), Entry{});
}

// Appends the records of interval k_ (one per well, its state now) and their
// perforation rows in record order, and keeps the interval's last record and
// last row.
void WellsReader::close_interval() {
  for (int w = 1; w <= nw_; ++w) {
    const WellState& well = wells_[static_cast<std::size_t>(w - 1)];
    WellRecord record;
    record.well = k_ == 1 ? well.number : w;
    record.type = well.type;
    record.injf = well.injf;
    record.radw = well.radw;
    record.skin = well.skin;
    record.wsop = well.wsop;
    record.sche = well.sche;
    record.vlsp = well.vlsp;
    record.qlty = well.qlty;
    record.injt = well.injt;
    record.composition = well.composition;
    record.nperf = static_cast<int>(well.perforations.size());
    table_.records.push_back(std::move(record));
  }
  for (const WellState& well : wells_) {
    table_.rows.insert(table_.rows.end(), well.perforations.begin(), well.perforations.end());
  }
  table_.last_record.push_back(static_cast<int>(table_.records.size()));
  table_.last_row.push_back(static_cast<int>(table_.rows.size()));
  if (lists_changed_) {
    check_shared_blocks();
    lists_changed_ = false;
  }
}

// Two wells perforated in one block would meet in one Jacobian entry twice:
// a case error, reported once for each pair of wells and block.
void WellsReader::check_shared_blocks() {
  wellcons::IntervalWells interval;
  for (int w = 1; w <= nw_; ++w) {
    interval.emplace_back(w, &wells_[static_cast<std::size_t>(w - 1)].perforations);
  }
  for (const SharedBlock& shared : wellcons::shared_blocks(interval)) {
    if (!shared_.insert(shared).second) continue;
    auto key = [this](int w) { return wells_[static_cast<std::size_t>(w - 1)].perforations_key; };
    report_fault("Wells " + std::to_string(shared.first) + " and " + std::to_string(shared.second) +
                     " are both perforated in block " + block_text(shared.block) + " from time " +
                     interval_start_text(k_) + " (" + key(shared.first) + ", " +
                     key(shared.second) + ")",
                 err_);
  }
}

std::string WellsReader::interval_start_text(int k) const {
  const auto& vtime = sha_variables.vtime;
  return k <= static_cast<int>(vtime.size()) ? number_text(vtime(k)) : "0";
}

// The keys of one entry in their order. At time 0 each is required (its
// missing line names the well); a change entry keeps every field whose key
// it does not give.
void WellsReader::read_well_keys(const Entry& entry, WellState& well) {
  std::string given;
  // The last of the keys that make the injector's mode fit its phase that
  // the entry gives: the fault of a misfit names it.
  std::string mode_key;
  // Whether the entry gave the type or the phase: the composition must then
  // hold the phase the well injects.
  bool phase_changed = entry.at_time0;
  if (read_text(entry, "type", type_width, well.type, given)) {
    check_name(entry, "type", given, is_one_of(well.type, well_types), name_list(well_types));
    mode_key = "type";
    phase_changed = true;
  }
  if (read_text(entry, "injf", injf_width, well.injf, given)) {
    check_name(entry, "injf", given, is_one_of(well.injf, phases), name_list(phases));
    mode_key = "injf";
    phase_changed = true;
  }
  static constexpr ValueRange wellbore_radius{0.0, true, value_range::inf, false,
                                               "the wellbore radius must be positive"};
  if (read_number(entry, "radw", well.radw)) {
    const std::string_view broken = wellbore_radius.broken_rule(well.radw);
    if (!broken.empty()) {
      report_fault(entry.head() + " radw " + entry.when() + " is " + number_text(well.radw) +
                       ": " + std::string(broken),
                   err_);
    }
  }
  if (read_number(entry, "skin", well.skin)) {
    check_range(entry.path + ".skin", well.skin, value_range::finite, err_);
  }
  bool mode_given = false;
  if (read_text(entry, "wsop", wsop_width, well.wsop, given)) {
    check_name(entry, "wsop", given, is_one_of(well.wsop, operating_modes),
               name_list(operating_modes));
    mode_key = "wsop";
    mode_given = true;
  }
  const bool injector = well.type == "INJECTOR";
  if (injector && (entry.at_time0 || !mode_key.empty())) check_injector_mode(entry, well, mode_key);
  if (thermal_ && injector) {
    // A quality in [0, 1] injects pure water as wet steam; any other number
    // (-1, say) injects the stream as it is at injt (hot water).
    if (read_number(entry, "qlty", well.qlty)) {
      check_range(entry.path + ".qlty", well.qlty, value_range::finite, err_);
    }
    // An absolute temperature in the work unit, within the fluid
    // description's range.
    if (read_number(entry, "injt", well.injt)) {
      check_range(entry.path + ".injt", well.injt, injection_temperature_range(), err_);
    }
  }
  if (read_text(entry, "sche", sche_width, well.sche, given)) {
    check_name(entry, "sche", given, is_one_of(well.sche, schedule_kinds),
               name_list(schedule_kinds));
  }
  // The value, or for a change entry the value kept, in the mode the entry
  // gives (a time-0 entry without it is reported missing).
  const bool value_given = read_number(entry, "vlsp", well.vlsp);
  if (value_given || (mode_given && !entry.at_time0)) {
    check_operating_value(entry, well, value_given);
  }
  if (compositional_ && injector) {
    const Composition composition = read_composition(entry, well);
    // A faulty composition is reported as such.
    if (composition == Composition::given || (phase_changed && composition == Composition::kept)) {
      check_composition_phase(entry, well, composition == Composition::given);
    }
  }
  if (thermal_ && injector && compositional_) check_steam_formulation(entry, well);
  read_perforations(entry, well);
}

// A word of the entry, cut to its field; `given` receives it whole, as the
// messages quote it. A value of the wrong type (reported by the lookup) sets
// the error flag and leaves the field.
bool WellsReader::read_text(const Entry& entry, std::string_view key, std::size_t width,
                            std::string& field, std::string& given) {
  const std::string path = entry.path + "." + std::string(key);
  const bool found = json_.get(path, given);
  if (found) {
    field = fixed_text(given, width);
  } else if (!json_.absent(path)) {
    err_ = 1;
  } else if (entry.at_time0) {
    const std::string_view name = key == "injf" ? "INJF" : key;
    report_fault(entry.head() + " " + std::string(name) + " at time 0 was not found (" +
                     entry.path + "." + std::string(key) + ")",
                 err_);
  }
  return found;
}

bool WellsReader::read_number(const Entry& entry, std::string_view key, double& field) {
  double value = 0.0;
  const std::string path = entry.path + "." + std::string(key);
  const bool found = json_.get(path, value);
  if (found) {
    field = value;
  } else if (!json_.absent(path)) {
    err_ = 1;
  } else if (entry.at_time0) {
    report_fault(entry.head() + " " + std::string(key) + " at time 0 was not found (" + entry.path +
                     "." + std::string(key) + ")",
                 err_);
  }
  return found;
}

void WellsReader::check_name(const Entry& entry, std::string_view key, const std::string& value,
                             bool valid, std::string_view expected) {
  if (valid) return;
  report_fault(entry.head() + " " + std::string(key) + " " + entry.when() + " is \"" +
                   std::string(trim_right(value)) + "\": expected one of " + std::string(expected) +
                   " (" + entry.path + "." + std::string(key) + ")",
               err_);
}

// An injector's rate mode counts the phase it injects. `key` names the key
// that set the misfit (at time 0 the mode).
void WellsReader::check_injector_mode(const Entry& entry, const WellState& well,
                                      const std::string& key) {
  if (!is_one_of(well.injf, phases) || !is_one_of(well.wsop, operating_modes)) return;
  if (wellcons::injector_mode_fits(well.injf, well.wsop)) return;
  report_fault(
      entry.head() + " " + entry.when() + " injects " + std::string(trim_right(well.injf)) +
          " in mode \"" + std::string(trim_right(well.wsop)) +
          "\", a rate of a phase it does not inject: " + wellcons::injector_mode_rule(well.injf) +
          " (" + entry.path + "." + (key.empty() ? "wsop" : key) + ")",
      err_);
}

// A value read in the entry's mode; a change entry that gives the mode
// alone keeps the well's value and reads it in the new mode.
void WellsReader::check_operating_value(const Entry& entry, const WellState& well,
                                        bool value_given) {
  if (!is_one_of(well.wsop, operating_modes)) return;  // the mode's fault is reported
  const ValueRange& range = wellcons::operating_value_range(well.wsop);
  if (value_given) {
    check_range(entry.path + ".vlsp", well.vlsp, range, err_);
    return;
  }
  const std::string_view broken = range.broken_rule(well.vlsp);
  if (broken.empty()) return;
  report_fault(entry.path + ".wsop \"" + std::string(trim_right(well.wsop)) +
                   "\" reads the well's kept vlsp " + number_text(well.vlsp) + " in its unit: " +
                   std::string(broken) + " (give vlsp with the mode)",
               err_);
}

// An injector's composition holds a component that forms the phase it
// injects. `given`: the entry gave the composition (a composition of zeros
// given there is reported as such); a composition never given (a missing
// indexcomp at time 0) is reported where it is missing.
void WellsReader::check_composition_phase(const Entry& entry, const WellState& well, bool given) {
  if (!is_one_of(well.injf, phases)) return;  // the phase's fault is reported
  if (wellcons::composition_holds_phase(well.injf, well.composition)) return;
  const bool zero = std::all_of(well.composition.begin(), well.composition.end(),
                                [](double x) { return !(x > 0.0); });
  if (zero && (given || entry.at_time0)) return;
  const std::string key = given ? ".indexcomp" : ".injf";
  report_fault(entry.head() + " " + entry.when() + " injects " +
                   std::string(trim_right(well.injf)) +
                   " with a composition that holds none of it: " +
                   wellcons::composition_phase_rule(well.injf, cmp_variables.nnoc) + " (" +
                   entry.path + key + ")",
               err_);
}

// Steam (pure water at a quality above 0, up to 1) enters a block as wet
// steam, which only the enthalpy formulation holds with the second
// equation-of-state package: with the temperature as the energy unknown a
// block of water is liquid or steam at one temperature, and the run would
// cut its steps down to nothing where the steam arrives. A quality of 0
// (saturated water) and hot water at injt stay allowed. Every entry that
// leaves the well injecting such steam is refused, naming its quality.
void WellsReader::check_steam_formulation(const Entry& entry, const WellState& well) {
  if (!keyword_is(sha_variables.model_form, "ISTH") || !keyword_is(cmp_variables.eosversion, "2")) {
    return;
  }
  if (!(well.qlty > 0.0 && well.qlty <= 1.0)) return;
  const auto& c = well.composition;
  if (c.empty() || !(c.back() > 0.0)) return;
  for (std::size_t i = 0; i + 1 < c.size(); ++i) {
    if (c[i] != 0.0) return;  // not pure water: the stream is flashed at injt
  }
  report_fault(entry.head() + " " + entry.when() + " injects steam of quality " +
                   number_text(well.qlty) + " (" + entry.path +
                   ".qlty) with thermal.model_form \"ISTH\" and pvtmodel.eosversion \"2\": "
                   "with the temperature as the energy unknown a block of water is liquid or "
                   "steam at one temperature, never the wet steam a quality above 0 brings; "
                   "inject it with model_form \"ISH\" (the enthalpy as the energy unknown) or "
                   "with eosversion \"1\" (water from the steam table)",
               err_);
}

// The injected composition: zeros except the listed components (1..nnoc+1,
// water last), each listed once.
WellsReader::Composition WellsReader::read_composition(const Entry& entry, WellState& well) {
  Array<int, 1> index;
  if (!json_.get(entry.path + ".indexcomp", index)) {
    if (!json_.absent(entry.path + ".indexcomp")) {
      err_ = 1;
    } else if (entry.at_time0) {
      report_fault(
          entry.head() + " indexcomp at time 0 was not found (" + entry.path + ".indexcomp)", err_);
    }
    return Composition::kept;
  }
  Array<double, 1> values;
  if (!json_.get(entry.path + ".vifc", values)) {
    if (!json_.absent(entry.path + ".vifc")) {
      err_ = 1;
    } else if (entry.at_time0) {
      report_fault(entry.head() + " vifc at time 0 was not found (" + entry.path + ".vifc)", err_);
      std::fill(well.composition.begin(), well.composition.end(), 0.0);
    } else {
      ff::print_list(
          {"Expecting vifc for well", entry.well, "at time", entry.time, "was not found"});
      err_ = 1;
    }
    return Composition::kept;
  }

  // Mole fractions.
  bool faulty = !check_list_range(entry.path + ".vifc", values, value_range::fraction, err_);
  const int nindex = static_cast<int>(index.size());
  const int nvalues = static_cast<int>(values.size());
  if (nindex != nvalues) {
    faulty = true;
    report_fault(entry.head() + " " + entry.when() + " gives " + std::to_string(nindex) +
                     " indexcomp and " + std::to_string(nvalues) + " vifc values",
                 err_);
  }
  std::fill(well.composition.begin(), well.composition.end(), 0.0);
  // A component listed twice would have its second fraction replace its
  // first, and the sum of the list would not be the composition's.
  std::vector<int> listed_at(static_cast<std::size_t>(ncomp_), 0);
  for (int m = 1; m <= std::min(nindex, nvalues); ++m) {
    const int c = index(m);
    if (c < 1 || c > ncomp_) {
      report_fault(entry.head() + " indexcomp " + entry.when() + " lists component " +
                       std::to_string(c) + ": components run from 1 to " + std::to_string(ncomp_),
                   err_);
      faulty = true;
      continue;
    }
    int& first = listed_at[static_cast<std::size_t>(c - 1)];
    if (first != 0) {
      report_fault(entry.head() + " indexcomp " + entry.when() + " lists component " +
                       std::to_string(c) + " twice (" + entry.path + ".indexcomp(" +
                       std::to_string(first) + ") and " + entry.path + ".indexcomp(" +
                       std::to_string(m) + ")): each component is listed once, with its fraction",
                   err_);
      faulty = true;
      continue;
    }
    first = m;
    well.composition[static_cast<std::size_t>(c - 1)] = values(m);
  }
  if (faulty) return Composition::faulty;
  // The injected moles follow the rate through the composition's fractions:
  // a composition that does not sum to one is normalised (once, here, where
  // it is given), and one of zeros injects nothing.
  const wellcons::CompositionSum sum = wellcons::normalise_composition(well.composition);
  if (sum.zero) {
    report_fault(entry.head() + " vifc " + entry.when() +
                     " gives no component a fraction above 0: an injector injects a "
                     "composition (" +
                     entry.path + ".vifc)",
                 err_);
  } else if (sum.normalised) {
    ff::print_list(
        {"Warning: " + wellcons::normalised_composition_text(entry.head() + " " + entry.when(),
                                                             sum.sum, entry.path + ".vifc")});
  }
  return sum.zero ? Composition::faulty : Composition::given;
}

// The perforation list: numperf elements of "perf" with keys "i", "j", "k"
// (a missing index reads as 0). At least one perforation, each in an active
// block of the grid and listed once.
void WellsReader::read_perforations(const Entry& entry, WellState& well) {
  int numperf = 0;
  if (!json_.get(entry.path + ".numperf", numperf)) {
    if (!json_.absent(entry.path + ".numperf")) {
      err_ = 1;
    } else if (entry.at_time0) {
      report_fault(
          entry.head() + " perforations at time 0 were not found (" + entry.path + ".numperf)",
          err_);
    }
    return;
  }
  lists_changed_ = true;
  well.perforations.clear();
  well.perforations_key = entry.path + ".perf";
  if (numperf < 1) {
    report_fault(entry.head() + " numperf " + entry.when() + " is " + std::to_string(numperf) +
                     ": a well needs at least one perforation",
                 err_);
    return;
  }
  const std::string perf = entry.path + ".perf";
  // A perf that is no list was reported by list_count (and has_list reports
  // it no second time). A perforation listed beyond numperf would be dropped
  // without a word; an empty list would leave the well without perforations.
  const int listed = json_.list_count(perf);
  if (numperf != listed && (json_.absent(perf) || json_.has_list(perf))) {
    report_fault(entry.head() + " numperf " + entry.when() + " is " + std::to_string(numperf) +
                     ", but " + perf + " lists " + std::to_string(listed) +
                     " perforations: numperf counts the perforations listed",
                 err_);
  }
  std::set<Block> seen;
  for (int p = 1; p <= std::min(numperf, listed); ++p) {
    const std::string element = perf + "(" + std::to_string(p) + ")";
    Block block;
    bool faulty = false;
    for (auto [key, index] : {std::pair{".i", &block.i}, std::pair{".j", &block.j},
                              std::pair{".k", &block.k}}) {
      // A missing index reads as 0 (and leaves the grid); one of the wrong
      // type was reported by the lookup, and its block is not placed.
      if (!json_.get(element + key, *index) && !json_.absent(element + key)) faulty = true;
    }
    if (faulty) {
      err_ = 1;
      continue;
    }
    // A refused block is not kept: nothing later indexes the grid with it.
    if (!check_block(entry, element, block)) continue;
    if (!seen.insert(block).second) {
      report_fault(entry.head() + " lists block " + block_text(block) + " twice " + entry.when() +
                       " (" + element + ")",
                   err_);
    }
    well.perforations.push_back(block);
  }
}

// True when the block lies in the grid and is active.
bool WellsReader::check_block(const Entry& entry, const std::string& element, const Block& block) {
  // Without a grid (a reservoir section missing or refused, reported there)
  // no block can be placed.
  if (!grid_known_) return false;
  using wellcons::BlockPlace;
  const std::string line = entry.head() + " perforation " + block_text(block) + " " + entry.when();
  const BlockPlace place = wellcons::place_of(block);
  switch (place) {
    case BlockPlace::active:
      return true;
    case BlockPlace::inactive:
      report_fault(line +
                       " is in an inactive block, where reservoir.mesh.actblocks or "
                       "reservoir.mesh.por is 0 (" +
                       element + ")",
                   err_);
      return false;
    default: {
      // The report names the first index that leaves the grid.
      const std::string index = place == BlockPlace::outside_i   ? ".i"
                                : place == BlockPlace::outside_j ? ".j"
                                                                 : ".k";
      report_fault(
          line + " is outside the " + wellcons::grid_text() + " grid (" + element + index + ")",
          err_);
      return false;
    }
  }
}

}  // namespace

void json_wellcons(JsonDocument& json, int& err) {
  if (keyword_is(sha_variables.consoleprint, "YES")) {
    ff::print_list({"                    - Well Constraints"});
    ff::print_list({""});
  }

  WellsReader reader(json, err);
  if (!reader.read_top_level()) return;
  reader.read_time0_entries();
  reader.read_change_entries();
  reader.finish();
  reader.check_ramps();
  wellcons::lay_out_schedule(reader.table(), err != 0);
}

namespace wellcons {

void read_base_schedule_section(JsonDocument& json, int& err) {
  WellsReader reader(json, err, "wellconsbase", true);
  if (!reader.read_top_level()) return;
  reader.read_time0_entries();
  reader.read_change_entries();
  reader.finish();
  reader.check_ramps();
  // No VTK wells are drawn from the base schedule here: base-case mode gives
  // its wells their writers when it swaps the schedule in.
  lay_out_schedule(reader.table(), /*case_faulty=*/true);
}

}  // namespace wellcons

}  // namespace fimres
