// Pieces of the well schedule that both case readers share: the record
// table that each reader builds from its schedule (json_wellcons.cpp,
// keyword_case/kw_wellcons.cpp) and that json_wellcons_schedule.cpp lays into
// the schedule arrays of sha_variables, and the checks both apply to a
// schedule (wellcons_checks.cpp).
#pragma once

#include <compare>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/array.hpp"
#include "json_case/json_generic_error.hpp"

namespace fimres::wellcons {

// A perforated block, numbered as in the case file (no ghost layer).
struct Block {
  int i = 0;
  int j = 0;
  int k = 0;
  auto operator<=>(const Block&) const = default;
};

// One well in one control interval: the well's state when the interval was
// closed, without its perforation list.
struct WellRecord {
  int well = 0;
  std::string type;   // text of 8
  std::string injf;   // text of 3
  double radw = 0.0;  // work length unit
  double skin = 0.0;
  std::string wsop;   // text of 4
  std::string sche;   // text of 3
  double vlsp = 0.0;  // work unit of its operating mode
  double qlty = 0.0;
  double injt = 0.0;                // work temperature unit
  std::vector<double> composition;  // nnoc + 1 values in compositional cases
  int nperf = 0;                    // perforation rows of the record
};

// Interval k owns records last_record[k-2]+1 .. last_record[k-1] (one per
// well, in well order) and rows last_row[k-2]+1 .. last_row[k-1] (the
// records' perforation lists in record order).
struct RecordTable {
  std::vector<WellRecord> records;
  std::vector<Block> rows;
  std::vector<int> last_record;  // per interval, its last record
  std::vector<int> last_row;     // per interval, its last perforation row
};

// Shortest text that reads back as the same number ("30", "0.25").
std::string number_text(double value);

// Fills the schedule arrays of sha_variables from the table (timp and vtime
// are in place, in the work time unit): records, perforation rows (with the
// ghost-layer offset), interval bounds and nwells; hands the well geometry
// to the VTK well writers; converts to internal units; sets the operating
// value, composition, steam quality and injection temperature at the start
// and end of every record's interval. A faulty case (a fault reported
// anywhere in the reading so far) hands nothing to the VTK well writers.
void lay_out_schedule(const RecordTable& table, bool case_faulty);

// The base-case schedule: the table laid out by the rules of
// lay_out_schedule, with the report and interval start times given (work
// time unit), into the base twins of sha_variables (timpbase ... vvsop2base);
// the steam quality and injection temperature of every record go to
// vqltybase and vinjtbase (kelvin) whatever the model. The main schedule and
// the VTK well writers are left as they are.
void lay_out_base_schedule(const RecordTable& table, const Array<double, 1>& report_times,
                           const Array<double, 1>& start_times);

// ---- Checks both readers apply (wellcons_checks.cpp) -------------------------

// Well numbers name the VTK well files in two digits.
inline constexpr int largest_well_index = 99;

inline constexpr std::string_view well_types[] = {"PRODUCER", "INJECTOR"};
inline constexpr std::string_view phases[] = {"OIL", "GAS", "WAT"};
inline constexpr std::string_view operating_modes[] = {
    "BHFP", "SHUT", "QOSC", "QGSC", "QWSC", "QLSC", "QTSC", "QORC", "QGRC", "QWRC", "QLRC", "QTRC"};
inline constexpr std::string_view schedule_kinds[] = {"CON", "INT"};

// `value` (trailing blanks not counting) is one of `names`.
bool is_one_of(std::string_view value, std::span<const std::string_view> names);
// "PRODUCER, INJECTOR"
std::string name_list(std::span<const std::string_view> names);
// "(1, 2, 3)"
std::string block_text(const Block& block);

// How a time check names element m of its list: `full` opens a fault line
// ("wellcons.timeimp(2)"), `brief` names the element before a faulty one
// ("timeimp(1)").
struct TimeNames {
  std::function<std::string(int)> full;
  std::function<std::string(int)> brief;
};

// Report times: at least two (else the line `too_few`), the first 0,
// strictly increasing; the last one ends the run.
void check_report_times(const Array<double, 1>& times, std::string_view too_few,
                        const TimeNames& names, int& err);

// Interval start times: at least one (else the line `too_few`), the first 0,
// strictly increasing (an interval of no length would divide the ramp of its
// operating values by zero), each before the last of `report_times` (when
// there is one).
void check_change_times(const Array<double, 1>& times, const Array<double, 1>& report_times,
                        std::string_view too_few, const TimeNames& names, int& err);

// Where a perforated block lies in the grid of sha_variables (which must be
// known): inside and active, outside along an axis, or inactive.
enum class BlockPlace { active, outside_i, outside_j, outside_k, inactive };
BlockPlace place_of(const Block& block);
// "3 x 3 x 2"
std::string grid_text();

// The range of an operating value in the work unit of its mode: a
// bottom-hole pressure lies between 1 atm and 690 bar (min_pwf and max_pwf,
// DECISIONS 58, the pressures a rate well is held at; the work unit system
// must be known), a rate is a magnitude (0 or above; the type says whether
// the well produces or injects), and a shut well's value is not used
// (finite). The range of "BHFP" names its bounds in the work pressure unit;
// it holds until the next call.
const ValueRange& operating_value_range(std::string_view wsop);

// The rate modes that count an injected phase ("OIL", "GAS", "WAT"): a
// rate injector's mode must be one of them, or its target would be a rate
// of a phase it does not inject. Empty for any other phase.
std::span<const std::string_view> injector_rate_modes(std::string_view injf);
// True when an injector of phase `injf` may run in mode `wsop`: "BHFP",
// "SHUT", or a rate mode that counts its phase.
bool injector_mode_fits(std::string_view injf, std::string_view wsop);
// "an oil injector's rate mode counts its oil: QOSC, QORC, ..." for the
// fault line of a mode that does not fit.
std::string injector_mode_rule(std::string_view injf);

// True when an injector of phase `injf` ("OIL", "GAS", "WAT") injects a
// composition (mole fractions of the nnoc hydrocarbons, then water) that
// holds a component that forms that phase: water for a water injector (hot
// water and steam alike), a hydrocarbon for an oil or a gas injector (which
// hydrocarbons form which phase is the flash's to say at the wellbore's
// pressure; water alone forms neither). True for any other phase.
bool composition_holds_phase(std::string_view injf, std::span<const double> composition);
// "a gas injector's composition holds a hydrocarbon (components 1 to 3); water
// alone forms no gas" for the fault line of a composition that does not.
std::string composition_phase_rule(std::string_view injf, int nnoc);

// An injected composition (mole fractions, water last) that does not sum to
// one within 1e-6 is normalised so that the moles injected are those of the
// rate reported; one of zeros cannot be. `sum` is the sum as given.
struct CompositionSum {
  double sum = 0.0;
  bool zero = false;        // every fraction is 0: refused
  bool normalised = false;  // divided by `sum`
};
CompositionSum normalise_composition(std::vector<double>& composition);
// The warning line of a normalised composition: "<who>: the injected
// composition sums to <sum>; it is divided by its sum (<where>)".
std::string normalised_composition_text(std::string_view who, double sum, std::string_view where);

// "INT" runs a well's operating value towards the well's value in the next
// interval, which must be a value of the same mode; a rate mode may run
// towards "SHUT" (the rate goes to 0). Every record of `table` whose ramp
// leaves its mode, with the next record of its well (indices into
// table.records).
struct ModeChangingRamp {
  int record = 0;
  int next = 0;
};
std::vector<ModeChangingRamp> mode_changing_ramps(const RecordTable& table);
// True when an "INT" record of mode `from` may run towards a record of mode
// `to`.
bool ramp_keeps_mode(std::string_view from, std::string_view to);
// True for the ten rate modes.
bool is_rate_mode(std::string_view wsop);

// A block perforated by two wells in one interval.
struct SharedBlock {
  int first = 0;
  int second = 0;
  Block block;
  auto operator<=>(const SharedBlock&) const = default;
};
// The perforations of one interval's wells: (well number, its blocks).
using IntervalWells = std::vector<std::pair<int, const std::vector<Block>*>>;
// Every block that two wells of the interval share, once per pair and block,
// in the order the later well lists them.
std::vector<SharedBlock> shared_blocks(const IntervalWells& wells);

}  // namespace fimres::wellcons
