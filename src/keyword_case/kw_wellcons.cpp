// Sections WELLCONS and WELLCONSBASE of the keyword case file: the report
// times, the control intervals and the well schedule, and the base-case
// schedule in the same layout.
//
// The section is a run of keyword records, a keyword and a number: "TIME t"
// is a report time, "WELL n" begins the block of well n (the integer part of
// n), any other keyword with a number is skipped, and a record whose second
// value is no number (say END WELLCONS) closes the section. A control
// interval begins at the first well block after a TIME record and starts at
// that record's time; its wells are the blocks up to the next TIME record.
// A well block holds, one record each (a label, then the value):
//   the type, the phase, the wellbore radius, the skin, the operating mode,
//   [steam quality and injection temperature: WELLCONS thermal injectors,
//    every WELLCONSBASE block], the schedule kind, the operating value,
//   [WELLCONS compositional injectors: a label record, rows "component
//    fraction", and a record that is no such row], the perforation count,
//   and one record "i j k" per perforation.
//
// The schedule is checked by the rules of the JSON reader (shared with it in
// json_case/wellcons_checks.cpp) and laid into the schedule arrays by its
// layout (json_case/json_wellcons_schedule.cpp): the same arrays, units, VTK
// well writers and interval start and end values. A well that an interval
// does not list keeps its controls: the interval gets a copy of the well's
// last record, perforations included (as a JSON change entry keeps every
// key it leaves out). A section without well blocks is a case without
// wells: one control interval from time 0.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/injection_temperature.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_wellcons_internal.hpp"
#include "json_case/wellcons_base.hpp"
#include "keyword_case/keyword_reading.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres::keyword {

namespace {

using wellcons::Block;
using wellcons::WellRecord;

enum class Schedule { main, base };

struct TimeRecord {
  double time = 0.0;  // work time unit
  int line = 0;
};

struct Interval {
  TimeRecord start;                              // the TIME record it starts at
  std::vector<int> records;                      // its records, indices into the table
  std::vector<std::vector<Block>> perforations;  // per record
};

class WellsSection {
 public:
  WellsSection(Reading& reading, Schedule schedule) : reading_(reading), schedule_(schedule) {
    const auto& sha = sha_variables;
    compositional_ = keyword_is(sha.flowmodel, "CMP");
    thermal_ = htm_variables.active_thermal != 0;
    ncomp_ = cmp_variables.nnoc + 1;
    section_line_ = reading.file.lines_read();
  }

  void read();
  void lay_out();

 private:
  std::string name() const { return schedule_ == Schedule::main ? "WELLCONS" : "WELLCONSBASE"; }
  // "<file>, line n: <text>" as a fault.
  void fault_at(int line, const std::string& text) { fault(reading_, line, text); }
  void check_value(int line, const std::string& what, double value, const ValueRange& range);
  void check_name(int line, const std::string& what, const std::string& value,
                  std::span<const std::string_view> names);

  void read_well_block(double number, int line);
  void read_composition(const std::string& well, WellRecord& record);
  std::vector<Block> read_perforations(const std::string& well, int count, int count_line);
  void close_interval();
  // The wells that the interval does not list, each with its last record.
  void carry_left_out_wells(Interval& interval);
  // Every "INT" record whose next value is of another mode.
  void check_ramps();
  // Report times and interval starts (work time unit) by the shared rules.
  void check_times(const Array<double, 1>& report, const Array<double, 1>& starts);

  Reading& reading_;
  Schedule schedule_;
  bool compositional_ = false;
  bool thermal_ = false;
  int ncomp_ = 1;
  int section_line_ = 0;

  std::vector<TimeRecord> times_;
  bool interval_open_ = false;  // a TIME record came since the last interval began
  std::vector<Interval> intervals_;
  wellcons::RecordTable table_;
  std::vector<int> record_lines_;      // per record, the line of its WELL record
  std::vector<int> record_intervals_;  // per record, its interval (0-based)
  // Per well number, its last record and that record's perforations.
  std::map<int, std::pair<int, std::vector<Block>>> last_of_well_;
};

void WellsSection::check_value(int line, const std::string& what, double value,
                               const ValueRange& range) {
  int err = 0;
  check_range(at_line(reading_, line) + ": " + what, value, range, err);
  if (err != 0) reading_.err = 1;
}

void WellsSection::check_name(int line, const std::string& what, const std::string& value,
                              std::span<const std::string_view> names) {
  if (wellcons::is_one_of(value, names)) return;
  fault_at(line, what + " \"" + std::string(trim_right(value)) + "\" is not one of " +
                     wellcons::name_list(names));
}

void WellsSection::read() {
  RecordReader& file = reading_.file;
  while (true) {
    std::string keyword;
    double number = 0.0;
    const ReadResult r =
        file.try_read({Item::text(keyword, switch_width, "a keyword of the section " + name()),
                       Item::real(number, "the number of a keyword record of " + name())});
    if (r.status == ReadStatus::end_of_file) {
      throw ReadError(r.message + " (the section " + name() + " of line " +
                      std::to_string(section_line_) + " has no closing record)");
    }
    // A record whose second value is no number closes the section, unless
    // it is a TIME or WELL record, which must carry one.
    if (r.status == ReadStatus::bad_value) {
      if (keyword_is(keyword, "TIME") || keyword_is(keyword, "WELL")) throw ReadError(r.message);
      break;
    }
    const int line = r.lines[1] != 0 ? r.lines[1] : r.last_line;
    if (keyword_is(keyword, "TIME")) {
      check_value(line, "TIME", number, value_range::finite);
      times_.push_back({number, line});
      interval_open_ = true;
    } else if (keyword_is(keyword, "WELL")) {
      read_well_block(number, line);
    }
  }
  if (!intervals_.empty()) close_interval();
}

void WellsSection::read_well_block(double number, int line) {
  const double whole = std::trunc(number);
  int well = 0;
  if (!std::isfinite(number) || whole < 1.0 || whole > wellcons::largest_well_index) {
    fault_at(line, "WELL " + case_number_text(number) + ": well numbers run from 1 to " +
                       std::to_string(wellcons::largest_well_index));
  } else {
    well = static_cast<int>(whole);
  }
  const std::string of_well = " of well " + std::to_string(well);

  // The interval the block belongs to.
  if (interval_open_) {
    if (!intervals_.empty()) close_interval();
    intervals_.push_back({times_.back(), {}, {}});
    interval_open_ = false;
  } else if (intervals_.empty()) {
    fault_at(line, "the block of well " + std::to_string(well) +
                       " comes before the first TIME record: it belongs to no control interval");
  }

  WellRecord record;
  record.well = well;
  int at = read_labelled_text(reading_, record.type, 8, "the type" + of_well, "TYPE");
  check_name(at, "the type" + of_well, record.type, wellcons::well_types);
  at = read_labelled_text(reading_, record.injf, 3, "the phase" + of_well, "PHASE");
  check_name(at, "the phase" + of_well, record.injf, wellcons::phases);
  at = read_labelled_real(reading_, record.radw, "the wellbore radius" + of_well, "RADIUS");
  check_value(at, "the wellbore radius" + of_well, record.radw, value_range::positive);
  at = read_labelled_real(reading_, record.skin, "the skin" + of_well, "SKIN");
  check_value(at, "the skin" + of_well, record.skin, value_range::finite);
  at = read_labelled_text(reading_, record.wsop, 4, "the operating mode" + of_well, "MODE");
  check_name(at, "the operating mode" + of_well, record.wsop, wellcons::operating_modes);

  const bool injector = keyword_is(record.type, "INJECTOR");
  if (injector && wellcons::is_one_of(record.injf, wellcons::phases) &&
      !wellcons::injector_mode_fits(record.injf, record.wsop)) {
    fault_at(at, "the operating mode" + of_well + " \"" + std::string(trim_right(record.wsop)) +
                     "\" is a rate of a phase it does not inject (PHASE " +
                     std::string(trim_right(record.injf)) +
                     "): " + wellcons::injector_mode_rule(record.injf));
  }
  const bool thermal_injector = thermal_ && injector;
  if (schedule_ == Schedule::base || thermal_injector) {
    // Ranges matter where the values are used: thermal injectors.
    at = read_labelled_real(reading_, record.qlty, "the steam quality" + of_well, "QUALITY");
    // A quality outside [0, 1] injects the stream at injt (hot water).
    check_value(at, "the steam quality" + of_well, record.qlty, value_range::finite);
    at = read_labelled_real(reading_, record.injt, "the injection temperature" + of_well, "TEMP");
    check_value(at, "the injection temperature" + of_well, record.injt,
                thermal_injector ? injection_temperature_range() : value_range::finite);
  }
  at = read_labelled_text(reading_, record.sche, 3, "the schedule kind" + of_well, "SCHEDULE");
  check_name(at, "the schedule kind" + of_well, record.sche, wellcons::schedule_kinds);
  at = read_labelled_real(reading_, record.vlsp, "the operating value" + of_well, "VALUE");
  check_value(at, "the operating value" + of_well, record.vlsp,
              wellcons::operating_value_range(record.wsop));

  if (schedule_ == Schedule::main && compositional_) {
    record.composition.assign(static_cast<std::size_t>(ncomp_), 0.0);
    if (injector) read_composition(of_well, record);
  }

  int count = 0;
  at = read_labelled_integer(reading_, count, "the perforation count" + of_well, "NPERF");
  if (count < 1) {
    fault_at(at, "the perforation count" + of_well + " is " + std::to_string(count) +
                     ": a well needs at least one perforation");
  }
  std::vector<Block> blocks = read_perforations(of_well, count, at);
  record.nperf = static_cast<int>(blocks.size());

  if (intervals_.empty()) return;  // reported: the block belongs to no interval
  Interval& interval = intervals_.back();
  for (const int r : interval.records) {
    if (well != 0 && table_.records[static_cast<std::size_t>(r)].well == well) {
      fault_at(line, "well " + std::to_string(well) +
                         " is given twice in the control interval that starts at TIME " +
                         case_number_text(interval.start.time) + " (line " +
                         std::to_string(interval.start.line) + ")");
      break;
    }
  }
  interval.records.push_back(static_cast<int>(table_.records.size()));
  table_.records.push_back(std::move(record));
  record_lines_.push_back(line);
  record_intervals_.push_back(static_cast<int>(intervals_.size()) - 1);
  table_.rows.insert(table_.rows.end(), blocks.begin(), blocks.end());
  interval.perforations.push_back(std::move(blocks));
}

// A label record, then rows of a component number and a mole fraction, up
// to the first record that is no such row (consumed). Components run from 1
// to nnoc + 1, water last, each given once; the composition holds a
// component that forms the injected phase.
void WellsSection::read_composition(const std::string& of_well, WellRecord& record) {
  int label_line = 0;
  {
    std::string label;
    const ReadResult r = reading_.file.read(
        {Item::text(label, label_width, "the label of the injected composition" + of_well)});
    check_label(reading_, r.last_line, label, "COMPOSITION", "the injected composition" + of_well);
    label_line = r.last_line;
  }
  // Per component, the line that gave it (0: none yet).
  std::vector<int> given_on(static_cast<std::size_t>(ncomp_), 0);
  bool faulty = false;
  while (true) {
    int component = 0;
    double fraction = 0.0;
    const ReadResult r =
        reading_.file.try_read({Item::integer(component, "a component number" + of_well),
                                Item::real(fraction, "a mole fraction" + of_well)});
    if (r.status == ReadStatus::end_of_file) throw ReadError(r.message);
    if (r.status == ReadStatus::bad_value) break;
    const int line = r.last_line;
    if (component < 1 || component > ncomp_) {
      fault_at(line, "component " + std::to_string(component) + " of the injected composition" +
                         of_well + ": components run from 1 to " + std::to_string(ncomp_));
      faulty = true;
      continue;
    }
    // A second row of a component would replace its first fraction, and the
    // rows' sum would not be the composition's.
    int& first = given_on[static_cast<std::size_t>(component - 1)];
    if (first != 0) {
      fault_at(line, "component " + std::to_string(component) + " of the injected composition" +
                         of_well + " is given twice (first on line " + std::to_string(first) +
                         "): each component is given once, with its fraction");
      faulty = true;
      continue;
    }
    first = line;
    check_value(line, "the mole fraction of component " + std::to_string(component) + of_well,
                fraction, value_range::fraction);
    record.composition[static_cast<std::size_t>(component - 1)] = fraction;
  }
  if (faulty) return;
  // The injected moles follow the rate through the fractions: a composition
  // that does not sum to one is normalised, and one of zeros injects nothing.
  const wellcons::CompositionSum sum = wellcons::normalise_composition(record.composition);
  if (sum.zero) {
    fault_at(label_line, "the injected composition" + of_well +
                             " gives no component a fraction above 0: an injector injects a "
                             "composition");
    return;
  }
  if (wellcons::is_one_of(record.injf, wellcons::phases) &&
      !wellcons::composition_holds_phase(record.injf, record.composition)) {
    fault_at(label_line, "the injected composition" + of_well + " (PHASE " +
                             std::string(trim_right(record.injf)) + ") holds none of its phase: " +
                             wellcons::composition_phase_rule(record.injf, ncomp_ - 1));
  }
  if (sum.normalised) {
    warn(reading_, label_line,
         wellcons::normalised_composition_text("well " + std::to_string(record.well), sum.sum,
                                               "COMPOSITION"));
  }
}

// `count` records "i j k". A block outside the grid or inactive is reported
// and not kept; so is a block the well lists twice. A record that is no
// perforation ends the reading, naming the count on `count_line` that asked
// for it (a count beyond the records listed reads into the next block).
std::vector<Block> WellsSection::read_perforations(const std::string& of_well, int count,
                                                   int count_line) {
  std::vector<Block> blocks;
  for (int p = 1; p <= count; ++p) {
    Block block;
    const std::string what = "perforation " + std::to_string(p) + of_well;
    const ReadResult r = reading_.file.try_read({Item::integer(block.i, "the i index of " + what),
                                                 Item::integer(block.j, "the j index of " + what),
                                                 Item::integer(block.k, "the k index of " + what)});
    if (!r.ok()) {
      throw ReadError(r.message + " (NPERF on line " + std::to_string(count_line) + " gives " +
                      std::to_string(count) + " perforations" + of_well + ")");
    }
    const int line = r.last_line;
    const std::string text = what + " " + wellcons::block_text(block);
    switch (wellcons::place_of(block)) {
      case wellcons::BlockPlace::active:
        break;
      case wellcons::BlockPlace::inactive:
        fault_at(line, text + " is in an inactive block");
        continue;
      default:
        fault_at(line, text + " is outside the " + wellcons::grid_text() + " grid");
        continue;
    }
    if (std::find(blocks.begin(), blocks.end(), block) != blocks.end()) {
      fault_at(line, text + " lists that block a second time");
      continue;
    }
    blocks.push_back(block);
  }
  return blocks;
}

// The copies go among the interval's records by well number: each before
// the first listed record of a higher well number, so that an interval that
// lists its wells in increasing order keeps that order with the copies.
void WellsSection::carry_left_out_wells(Interval& interval) {
  struct Entry {
    WellRecord record;
    std::vector<Block> blocks;
    int line = 0;
  };
  std::vector<Entry> entries;
  for (std::size_t n = 0; n < interval.records.size(); ++n) {
    const auto r = static_cast<std::size_t>(interval.records[n]);
    entries.push_back({table_.records[r], interval.perforations[n], record_lines_[r]});
  }
  bool carried = false;
  for (const auto& [well, last] : last_of_well_) {
    const auto listed = std::find_if(entries.begin(), entries.end(),
                                     [&](const Entry& e) { return e.record.well == well; });
    if (listed != entries.end()) continue;
    const auto& [record, blocks] = last;
    const auto after = std::find_if(entries.begin(), entries.end(),
                                    [&](const Entry& e) { return e.record.well > well; });
    entries.insert(after, Entry{table_.records[static_cast<std::size_t>(record)], blocks,
                                record_lines_[static_cast<std::size_t>(record)]});
    carried = true;
  }
  if (carried) {
    // The interval's records and rows are the last of the table: laid again.
    const std::size_t first = table_.records.size() - interval.records.size();
    const auto first_row =
        static_cast<std::size_t>(table_.last_row.empty() ? 0 : table_.last_row.back());
    table_.records.resize(first);
    table_.rows.resize(first_row);
    record_lines_.resize(first);
    record_intervals_.resize(first);
    interval.records.clear();
    interval.perforations.clear();
    for (Entry& e : entries) {
      interval.records.push_back(static_cast<int>(table_.records.size()));
      table_.records.push_back(std::move(e.record));
      record_lines_.push_back(e.line);
      record_intervals_.push_back(static_cast<int>(intervals_.size()) - 1);
      table_.rows.insert(table_.rows.end(), e.blocks.begin(), e.blocks.end());
      interval.perforations.push_back(std::move(e.blocks));
    }
  }
  for (std::size_t n = 0; n < interval.records.size(); ++n) {
    const int r = interval.records[n];
    const int well = table_.records[static_cast<std::size_t>(r)].well;
    if (well != 0) last_of_well_[well] = {r, interval.perforations[n]};
  }
}

// The interval's last record and row, after the copies of the wells it
// leaves out; two wells in one block are a fault.
void WellsSection::close_interval() {
  Interval& interval = intervals_.back();
  carry_left_out_wells(interval);
  table_.last_record.push_back(static_cast<int>(table_.records.size()));
  table_.last_row.push_back(static_cast<int>(table_.rows.size()));
  wellcons::IntervalWells wells;
  for (std::size_t n = 0; n < interval.records.size(); ++n) {
    const int well = table_.records[static_cast<std::size_t>(interval.records[n])].well;
    wells.emplace_back(well, &interval.perforations[n]);
  }
  for (const wellcons::SharedBlock& shared : wellcons::shared_blocks(wells)) {
    fault_at(interval.start.line,
             "wells " + std::to_string(shared.first) + " and " + std::to_string(shared.second) +
                 " are both perforated in block " + wellcons::block_text(shared.block) +
                 " in the control interval that starts here");
  }
}

void WellsSection::check_ramps() {
  for (const wellcons::ModeChangingRamp& ramp : wellcons::mode_changing_ramps(table_)) {
    const auto& from = table_.records[static_cast<std::size_t>(ramp.record)];
    const auto& to = table_.records[static_cast<std::size_t>(ramp.next)];
    const Interval& interval = intervals_[static_cast<std::size_t>(
        record_intervals_[static_cast<std::size_t>(ramp.record)])];
    fault_at(record_lines_[static_cast<std::size_t>(ramp.record)],
             "well " + std::to_string(from.well) + " is \"INT\" in mode \"" +
                 std::string(trim_right(from.wsop)) +
                 "\" in the control interval that starts at TIME " +
                 case_number_text(interval.start.time) + " (line " +
                 std::to_string(interval.start.line) + "), but its next block, line " +
                 std::to_string(record_lines_[static_cast<std::size_t>(ramp.next)]) +
                 ", is in mode \"" + std::string(trim_right(to.wsop)) +
                 "\": \"INT\" runs between two values of one mode (a rate may run to 0 "
                 "toward \"SHUT\"); make the block \"CON\" or keep the mode");
  }
}

void WellsSection::check_times(const Array<double, 1>& report, const Array<double, 1>& starts) {
  const wellcons::TimeNames report_names{
      [this](int m) {
        return at_line(reading_, times_[static_cast<std::size_t>(m - 1)].line) + ": print time " +
               std::to_string(m);
      },
      [](int m) { return "print time " + std::to_string(m); }};
  wellcons::check_report_times(report,
                               at_line(reading_, section_line_) + ": the section " + name() +
                                   " needs at least two print times (TIME records), the first 0",
                               report_names, reading_.err);

  const wellcons::TimeNames start_names{
      [this](int m) {
        const int line = intervals_.empty()
                             ? section_line_
                             : intervals_[static_cast<std::size_t>(m - 1)].start.line;
        return at_line(reading_, line) + ": the start of control interval " + std::to_string(m) +
               " (the last TIME record before its first well block)";
      },
      [](int m) { return "the start of interval " + std::to_string(m); }};
  wellcons::check_change_times(starts, report, "", start_names, reading_.err);
}

void WellsSection::lay_out() {
  // A section without well blocks: one control interval from time 0.
  if (intervals_.empty()) {
    table_.last_record.push_back(0);
    table_.last_row.push_back(0);
  }
  auto& sha = sha_variables;
  Array<double, 1> report(static_cast<int>(times_.size()));
  for (int m = 1; m <= static_cast<int>(report.size()); ++m) {
    report(m) = times_[static_cast<std::size_t>(m - 1)].time;
  }
  Array<double, 1> starts(static_cast<int>(table_.last_record.size()));
  for (std::size_t c = 0; c < intervals_.size(); ++c) {
    starts(static_cast<int>(c) + 1) = intervals_[c].start.time;
  }
  check_times(report, starts);
  check_ramps();
  if (schedule_ == Schedule::base) {
    wellcons::lay_out_base_schedule(table_, report, starts);
    // What base-case mode needs beyond the main schedule's checks, as for
    // the JSON section.
    if (reading_.err == 0) wellcons::check_base_schedule(reading_.err);
    return;
  }
  sha.timp = report;
  sha.nimp = static_cast<int>(report.size());
  sha.vtime = starts;
  const bool faulty = reading_.err != 0;
  if (!faulty) {
    // One VTK well writer per well number, those of the first interval
    // first; the layout adds the writers of later wells.
    Array<int, 1> first(static_cast<int>(intervals_.empty() ? 0 : intervals_[0].records.size()));
    for (int n = 1; n <= static_cast<int>(first.size()); ++n) {
      first(n) = table_.records[static_cast<std::size_t>(intervals_[0].records[n - 1])].well;
    }
    allocwellsvtk(first);
  }
  wellcons::lay_out_schedule(table_, faulty);
}

void read_schedule(Reading& reading, Schedule schedule) {
  ff::print_list({"                    - Well Constraints"});
  ff::print_list({""});
  WellsSection section(reading, schedule);
  section.read();
  section.lay_out();
}

}  // namespace

void read_wellcons(Reading& reading) {
  read_schedule(reading, Schedule::main);
}

void read_wellcons_base(Reading& reading) {
  read_schedule(reading, Schedule::base);
}

}  // namespace fimres::keyword
