// The checks that both case readers apply to a well schedule: the report and
// interval start times, the perforated blocks, the operating values and the
// blocks two wells share. Each reader names what it checks in its own way
// (key paths, or lines of the keyword file); the rules are these.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_wellcons_internal.hpp"

namespace fimres::wellcons {

bool is_one_of(std::string_view value, std::span<const std::string_view> names) {
  return std::find(names.begin(), names.end(), trim_right(value)) != names.end();
}

std::string name_list(std::span<const std::string_view> names) {
  std::string out;
  for (const std::string_view name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

std::string block_text(const Block& b) {
  return joined(
      {"(", std::to_string(b.i), ", ", std::to_string(b.j), ", ", std::to_string(b.k), ")"});
}

void check_report_times(const Array<double, 1>& times, std::string_view too_few,
                        const TimeNames& names, int& err) {
  const int n = static_cast<int>(times.size());
  if (n < 2) report_fault(too_few, err);
  if (n >= 1 && times(1) != 0.0) {
    report_fault(
        names.full(1) + " is " + number_text(times(1)) + ": the first print time must be 0", err);
  }
  // A time beyond the bound on every case value (1e30), which would make a
  // run that never reaches its end, is refused by the reader that read it;
  // here it is neither reported again nor compared with its neighbours.
  bool previous_in_range = true;
  for (int m = 2; m <= n; ++m) {
    const bool in_range = std::isfinite(times(m)) && std::abs(times(m)) < largest_case_value;
    const bool compared = in_range && previous_in_range;
    previous_in_range = in_range;
    if (!compared) continue;
    if (!(times(m) > times(m - 1))) {
      report_fault(names.full(m) + " is " + number_text(times(m)) +
                       ": print times must increase (" + names.brief(m - 1) + " is " +
                       number_text(times(m - 1)) + ")",
                   err);
    }
  }
}

void check_change_times(const Array<double, 1>& times, const Array<double, 1>& report_times,
                        std::string_view too_few, const TimeNames& names, int& err) {
  const int n = static_cast<int>(times.size());
  if (n < 1) {
    report_fault(too_few, err);
    return;
  }
  if (times(1) != 0.0) {
    report_fault(
        names.full(1) + " is " + number_text(times(1)) + ": the first time change must be 0", err);
  }
  for (int m = 2; m <= n; ++m) {
    if (!(times(m) > times(m - 1))) {
      report_fault(names.full(m) + " is " + number_text(times(m)) +
                       ": time changes must increase (" + names.brief(m - 1) + " is " +
                       number_text(times(m - 1)) + ")",
                   err);
    }
  }
  if (report_times.size() < 1) return;
  const double last = report_times(static_cast<int>(report_times.size()));
  for (int m = 1; m <= n; ++m) {
    if (!(times(m) < last)) {
      report_fault(names.full(m) + " is " + number_text(times(m)) +
                       ": time changes must lie before the last print time " + number_text(last),
                   err);
    }
  }
}

BlockPlace place_of(const Block& block) {
  const auto& sha = sha_variables;
  if (block.i < 1 || block.i > sha.nx) return BlockPlace::outside_i;
  if (block.j < 1 || block.j > sha.ny) return BlockPlace::outside_j;
  if (block.k < 1 || block.k > sha.nz) return BlockPlace::outside_k;
  if (sha.lib(block.i + 1, block.j + 1, block.k + 1) == 0) return BlockPlace::inactive;
  return BlockPlace::active;
}

std::string grid_text() {
  const auto& sha = sha_variables;
  return std::to_string(sha.nx) + " x " + std::to_string(sha.ny) + " x " + std::to_string(sha.nz);
}

namespace {

// Significant digits of the bounds of a "BHFP" target.
constexpr int bound_digits = 6;

// The pressure unit of the work unit system, as the case reference names it.
std::string_view pressure_unit(std::string_view workunits) {
  if (keyword_is(workunits, "SI")) return "kPa";
  if (keyword_is(workunits, "LAB")) return "atm";
  return "psia";  // "FIELD", "LABUN"
}

// A bound written as the rule prints it (14.696, 10007.6).
std::string pressure_text(double value) {
  std::ostringstream text;
  text << std::setprecision(bound_digits) << value;
  return text.str();
}

// A bound of the "BHFP" range in the work unit: the conversion `exact` of 1
// atm or 690 bar to six significant digits, the figure the rule prints and
// the documents give, so that a value the rule refuses reads outside it.
// Where the nearest such figure lies outside the range (1 atm is
// 14.6959486 psia: 14.6959), the next one inside is taken (14.696). The
// conversion factors are single-precision values: a figure within their
// rounding of the conversion (1 atm in atm is 1.0000000042) is the bound.
double bound_figure(double exact, bool lower) {
  constexpr double factor_rounding = 1e-7;
  const double unit =
      std::pow(10.0, std::floor(std::log10(std::abs(exact))) - (bound_digits - 1));
  double steps = std::round(exact / unit);
  const double miss = (steps * unit - exact) / std::abs(exact);
  if (lower && miss < -factor_rounding) steps += 1.0;
  if (!lower && miss > factor_rounding) steps -= 1.0;
  // Read back from its text: the very number a case writing the figure gives.
  return std::stod(pressure_text(steps * unit));
}

// The range of a "BHFP" target in the work pressure unit: the bottom-hole
// pressures a well can have, 1 atm to 690 bar, as six-digit figures inside
// them. Rebuilt at each call from the case's unit system; its rule text
// lives until the next call.
const ValueRange& bottom_hole_pressure_range() {
  static std::string rule;
  static ValueRange range;
  const auto& sha = sha_variables;
  // Without a known unit system (refused where it was read) nothing is
  // compared with bounds in it.
  if (!(sha.presconv > 0.0) || !(sha.min_pwf > 0.0) || !(sha.max_pwf > sha.min_pwf)) {
    return value_range::positive;
  }
  const double low = bound_figure(sha.min_pwf * sha.presconv, true);
  const double high = bound_figure(sha.max_pwf * sha.presconv, false);
  const std::string unit(pressure_unit(sha.workunits));
  rule = "a \"BHFP\" bottom-hole pressure must lie between 1 atm and 690 bar (" +
         pressure_text(low) + " and " + pressure_text(high) + " " + unit +
         "), the pressures a well can be held at";
  range = ValueRange{low, false, high, false, rule};
  return range;
}

}  // namespace

const ValueRange& operating_value_range(std::string_view wsop) {
  if (keyword_is(wsop, "SHUT")) return value_range::finite;
  if (keyword_is(wsop, "BHFP")) return bottom_hole_pressure_range();
  return value_range::non_negative;
}

namespace {

constexpr std::string_view oil_injector_modes[] = {"QOSC", "QORC", "QLSC", "QLRC", "QTSC", "QTRC"};
constexpr std::string_view water_injector_modes[] = {"QWSC", "QWRC", "QLSC",
                                                     "QLRC", "QTSC", "QTRC"};
constexpr std::string_view gas_injector_modes[] = {"QGSC", "QGRC", "QTSC", "QTRC"};

// Sums further from one than this are normalised.
constexpr double composition_sum_tolerance = 1e-6;

}  // namespace

std::span<const std::string_view> injector_rate_modes(std::string_view injf) {
  if (keyword_is(injf, "OIL")) return oil_injector_modes;
  if (keyword_is(injf, "WAT")) return water_injector_modes;
  if (keyword_is(injf, "GAS")) return gas_injector_modes;
  return {};
}

bool is_rate_mode(std::string_view wsop) {
  return is_one_of(wsop, operating_modes) && !keyword_is(wsop, "BHFP") && !keyword_is(wsop, "SHUT");
}

bool injector_mode_fits(std::string_view injf, std::string_view wsop) {
  if (!is_rate_mode(wsop)) return true;
  return is_one_of(wsop, injector_rate_modes(injf));
}

std::string injector_mode_rule(std::string_view injf) {
  const std::string_view phase = keyword_is(injf, "OIL")   ? "oil"
                                 : keyword_is(injf, "GAS") ? "gas"
                                                           : "water";
  const std::string article = phase == "oil" ? "an " : "a ";
  return article + std::string(phase) + " injector's rate mode counts its " + std::string(phase) +
         ": " + name_list(injector_rate_modes(injf)) + " (or \"BHFP\", \"SHUT\")";
}

bool composition_holds_phase(std::string_view injf, std::span<const double> composition) {
  if (composition.empty()) return true;
  const std::size_t water = composition.size() - 1;
  if (keyword_is(injf, "WAT")) return composition[water] > 0.0;
  if (!keyword_is(injf, "OIL") && !keyword_is(injf, "GAS")) return true;
  for (std::size_t c = 0; c < water; ++c) {
    if (composition[c] > 0.0) return true;
  }
  return false;
}

std::string composition_phase_rule(std::string_view injf, int nnoc) {
  const std::string water = std::to_string(nnoc + 1);
  if (keyword_is(injf, "WAT")) {
    return "a water injector's composition holds water (component " + water +
           "), which forms its water or steam";
  }
  const std::string phase = keyword_is(injf, "OIL") ? "oil" : "gas";
  const std::string article = phase == "oil" ? "an " : "a ";
  const std::string hydrocarbons =
      nnoc == 1 ? "component 1" : "components 1 to " + std::to_string(nnoc);
  return article + phase + " injector's composition holds a hydrocarbon (" + hydrocarbons +
         "); water alone forms no " + phase;
}

CompositionSum normalise_composition(std::vector<double>& composition) {
  CompositionSum result;
  for (const double x : composition) result.sum += x;
  result.zero = !(result.sum > 0.0);
  if (result.zero) return result;
  if (std::abs(result.sum - 1.0) > composition_sum_tolerance) {
    for (double& x : composition) x /= result.sum;
    result.normalised = true;
  }
  return result;
}

std::string normalised_composition_text(std::string_view who, double sum, std::string_view where) {
  std::ostringstream text;
  text << std::setprecision(6) << sum;
  return std::string(who) + ": the injected composition sums to " + text.str() +
         ", not 1; its fractions are divided by that sum (" + std::string(where) + ")";
}

bool ramp_keeps_mode(std::string_view from, std::string_view to) {
  if (keyword_is(from, to)) return true;
  return is_rate_mode(from) && keyword_is(to, "SHUT");
}

std::vector<ModeChangingRamp> mode_changing_ramps(const RecordTable& table) {
  std::vector<ModeChangingRamp> found;
  const int n = static_cast<int>(table.records.size());
  for (int r = 0; r < n; ++r) {
    const WellRecord& record = table.records[static_cast<std::size_t>(r)];
    if (!keyword_is(record.sche, "INT")) continue;
    for (int next = r + 1; next < n; ++next) {
      const WellRecord& later = table.records[static_cast<std::size_t>(next)];
      if (later.well != record.well) continue;
      if (!ramp_keeps_mode(record.wsop, later.wsop)) found.push_back({r, next});
      break;
    }
  }
  return found;
}

std::vector<SharedBlock> shared_blocks(const IntervalWells& wells) {
  std::vector<SharedBlock> found;
  std::map<Block, int> owner;
  for (const auto& [well, blocks] : wells) {
    for (const Block& block : *blocks) {
      const auto [it, inserted] = owner.emplace(block, well);
      if (inserted || it->second == well) continue;
      const SharedBlock shared{it->second, well, block};
      if (std::find(found.begin(), found.end(), shared) == found.end()) found.push_back(shared);
    }
  }
  return found;
}

}  // namespace fimres::wellcons
