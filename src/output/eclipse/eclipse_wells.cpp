// Wells of the ECLIPSE-format export by well number: IWEL, ZWEL and ICON
// cover wells 1..nwells whichever of them the current control interval
// lists, as the per-well text results do.
#include <algorithm>
#include <optional>
#include <string>

#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "core/well_direction.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/eclipse/eclipse_wells.hpp"

namespace fimres {

namespace {

int first_record(int well) {
  const auto& sha = sha_variables;
  for (int r = 1; r <= sha.nwsop; ++r) {
    if (sha.vwell(r) == well) return r;
  }
  return 0;
}

// First perforation row of record r: the rows of the records follow each
// other in record order.
int first_row(int record) {
  int row = 1;
  for (int r = 1; r < record; ++r) row += sha_variables.vnbpw(r);
  return row;
}

// IWEL type code: 1 producer; an injector by its injected fluid: 2 oil,
// 3 water, 4 gas, 0 otherwise.
int type_code(int record) {
  const auto& sha = sha_variables;
  if (keyword_is(sha.vtypew(record), "PRODUCER")) return 1;
  const std::string fluid = fixed_text(trim_right(sha.vinjf(record)), 3);
  if (fluid == "OIL") return 2;
  if (fluid == "WAT") return 3;
  if (fluid == "GAS") return 4;
  return 0;
}

// Operating mode and value of well number `well` whose record in the
// current interval is `record`: the running mode and value of the current
// wells (a rate limit may have switched it) when they belong to that
// interval, otherwise the record's; the value where the state holds one.
struct RunningMode {
  std::string mode;
  std::optional<double> value;

  // Shut: in "SHUT", or a rate well at a target of 0.
  bool shut() const {
    return keyword_is(mode, "SHUT") || (value.has_value() && well_is_shut(mode, *value));
  }
};

RunningMode operating_mode(int well, int record, int interval) {
  const auto& sha = sha_variables;
  if (sha.cd == interval && sha.well.allocated() && sha.wsop.allocated()) {
    const int current = std::min({sha.nw, sha.well.size(1), sha.wsop.size(1)});
    for (int p = 1; p <= current; ++p) {
      if (sha.well(p) != well) continue;
      if (sha.vsop.allocated() && p <= sha.vsop.size(1)) return {sha.wsop(p), sha.vsop(p)};
      return {sha.wsop(p), std::nullopt};
    }
  }
  if (sha.vvsop.allocated() && record <= sha.vvsop.size(1)) {
    return {sha.vwsop(record), sha.vvsop(record)};
  }
  return {sha.vwsop(record), std::nullopt};
}

}  // namespace

int eclipse_interval_at(double time_s) {
  const auto& sha = sha_variables;
  if (sha.ntime < 1) return 0;
  int interval = 1;
  for (int c = 2; c <= sha.ntime; ++c) {
    if (sha.vtime(c) <= time_s) interval = c;
  }
  return interval;
}

int eclipse_well_record(int well, int interval) {
  const auto& sha = sha_variables;
  if (interval < 1) return 0;
  for (int r = sha.andt(interval); r <= sha.bndt(interval); ++r) {
    if (sha.vwell(r) == well) return r;
  }
  return 0;
}

void fill_well_tables(double time_s) {
  const auto& sha = sha_variables;
  auto& ecl = eclipse_translator_variables;
  ecl.wells.fill(0);
  ecl.perf.fill(0);
  const int nwells = ecl.wells.size(2);
  const int interval = eclipse_interval_at(time_s);
  for (int w = 1; w <= nwells; ++w) {
    ecl.wells_string_info(3 * w - 2) = fixed_text("WELL" + std::to_string(w), 8);
    ecl.wells_string_info(3 * w - 1) = std::string(8, ' ');
    ecl.wells_string_info(3 * w) = fixed_text("SHUT", 8);
    const int first = first_record(w);
    if (first == 0) continue;
    const int current = eclipse_well_record(w, interval);
    const int record = current != 0 ? current : first;

    const int location = first_row(first);
    ecl.wells(1, w) = sha.viw(location) - 1;
    ecl.wells(2, w) = sha.vjw(location) - 1;
    ecl.wells(3, w) = sha.vkw(location) - 1;
    ecl.wells(4, w) = sha.vnbpw(record);
    ecl.wells(5, w) = 1;
    ecl.wells(6, w) = type_code(record);

    const int row = first_row(record);
    const int count = std::min(sha.vnbpw(record), ecl.maxperf);
    for (int p = 1; p <= count; ++p) {
      const int r = row + p - 1;
      ecl.perf(1, p, w) = 1;
      ecl.perf(2, p, w) = sha.viw(r) - 1;
      ecl.perf(3, p, w) = sha.vjw(r) - 1;
      ecl.perf(4, p, w) = sha.vkw(r) - 1;
      ecl.perf(5, p, w) = 1;
      ecl.perf(6, p, w) = 3;
    }
    if (current == 0) continue;
    // A rate well at a target of 0 is shut, as "SHUT" is.
    const RunningMode running = operating_mode(w, current, interval);
    const bool shut = running.shut();
    ecl.wells(7, w) = shut ? 0 : 1;
    ecl.wells_string_info(3 * w) = fixed_text(shut ? "SHUT" : fixed_text(running.mode, 4), 8);
  }
}

}  // namespace fimres
