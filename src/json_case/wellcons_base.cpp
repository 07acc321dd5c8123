// The base-case well schedule: the JSON section "wellconsbase", the checks
// both readers apply to the base twins, and the swap of base-case mode.
#include "json_case/wellcons_base.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/sections.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace wellcons {

namespace {

// Returns the old value and leaves a default-constructed one behind: a count drops to 0 and an
// array becomes an empty one. The source is therefore ready to be filled again straight after the
// call.
template <typename T>
T take(T& from) {
  return std::exchange(from, T{});
}

// A black-oil case keeps three phase indicators per record (whether it runs
// on the black-oil equations or on the pseudo-compositional route); a
// compositional case nnoc + 1 mole fractions.
bool black_oil_case() {
  return keyword_is(sha_variables.flowmodel, "BOM") || keyword_is(cmp_variables.eosmodel, "PCMP");
}

// For each record, the record of the same well in the next interval (0 in
// the last interval).
std::vector<int> next_records(const Array<int, 1>& vwell, int nwsop, int nwells) {
  // Both vectors have an unused element 0, so that records and wells, numbered from 1, index them
  // directly and 0 can mean "no later record".
  std::vector<int> next(static_cast<std::size_t>(nwsop) + 1, 0);
  std::vector<int> later(static_cast<std::size_t>(std::max(nwells, 0)) + 1, 0);
  // Walking backwards makes later[w] the nearest following record of well w at the moment record r
  // is reached. With vwell = 1, 2, 1, record 3 stores later[1] = 3, record 2 finds nothing, and
  // record 1 gets next[1] = 3. This relies on the records being laid out interval by interval.
  for (int r = nwsop; r >= 1; --r) {
    const int w = vwell(r);
    // A well number outside 1..nwells would index past the end of later; such a record keeps 0, as
    // if it had no successor.
    if (w < 1 || w > nwells) continue;
    next[static_cast<std::size_t>(r)] = later[static_cast<std::size_t>(w)];
    later[static_cast<std::size_t>(w)] = r;
  }
  return next;
}

}  // namespace

// Counts and arrays leave together, so no count is left describing an array that has gone. A field
// added to ScheduleArrays has to be added here and in put_schedule as well, or it is lost when the
// main schedule is set aside and restored.
ScheduleArrays take_schedule() {
  auto& sha = sha_variables;
  ScheduleArrays s;
  s.nimp = take(sha.nimp);
  s.ntime = take(sha.ntime);
  s.nwsop = take(sha.nwsop);
  s.nwells = take(sha.nwells);
  s.timp = take(sha.timp);
  s.vtime = take(sha.vtime);
  s.andt = take(sha.andt);
  s.bndt = take(sha.bndt);
  s.anpt = take(sha.anpt);
  s.bnpt = take(sha.bnpt);
  s.vwell = take(sha.vwell);
  s.vnbpw = take(sha.vnbpw);
  s.viw = take(sha.viw);
  s.vjw = take(sha.vjw);
  s.vkw = take(sha.vkw);
  s.vtypew = take(sha.vtypew);
  s.vinjf = take(sha.vinjf);
  s.vwsop = take(sha.vwsop);
  s.vsche = take(sha.vsche);
  s.vrwell = take(sha.vrwell);
  s.vskin = take(sha.vskin);
  s.vvsop = take(sha.vvsop);
  s.vvsop1 = take(sha.vvsop1);
  s.vvsop2 = take(sha.vvsop2);
  s.vvifc = take(sha.vvifc);
  s.vvifc1 = take(sha.vvifc1);
  s.vvifc2 = take(sha.vvifc2);
  s.vqlty = take(sha.vqlty);
  s.vinjt = take(sha.vinjt);
  s.vvqlty1 = take(sha.vvqlty1);
  s.vvqlty2 = take(sha.vvqlty2);
  s.vvinjt1 = take(sha.vvinjt1);
  s.vvinjt2 = take(sha.vvinjt2);
  return s;
}

// Overwrites every schedule field, including with empty arrays where s has none, so nothing of the
// previous schedule survives. The arrays of s are emptied while its counts stay, so s must not be
// used again afterwards.
void put_schedule(ScheduleArrays&& s) {
  auto& sha = sha_variables;
  sha.nimp = s.nimp;
  sha.ntime = s.ntime;
  sha.nwsop = s.nwsop;
  sha.nwells = s.nwells;
  sha.timp = take(s.timp);
  sha.vtime = take(s.vtime);
  sha.andt = take(s.andt);
  sha.bndt = take(s.bndt);
  sha.anpt = take(s.anpt);
  sha.bnpt = take(s.bnpt);
  sha.vwell = take(s.vwell);
  sha.vnbpw = take(s.vnbpw);
  sha.viw = take(s.viw);
  sha.vjw = take(s.vjw);
  sha.vkw = take(s.vkw);
  sha.vtypew = take(s.vtypew);
  sha.vinjf = take(s.vinjf);
  sha.vwsop = take(s.vwsop);
  sha.vsche = take(s.vsche);
  sha.vrwell = take(s.vrwell);
  sha.vskin = take(s.vskin);
  sha.vvsop = take(s.vvsop);
  sha.vvsop1 = take(s.vvsop1);
  sha.vvsop2 = take(s.vvsop2);
  sha.vvifc = take(s.vvifc);
  sha.vvifc1 = take(s.vvifc1);
  sha.vvifc2 = take(s.vvifc2);
  sha.vqlty = take(s.vqlty);
  sha.vinjt = take(s.vinjt);
  sha.vvqlty1 = take(s.vvqlty1);
  sha.vvqlty2 = take(s.vvqlty2);
  sha.vvinjt1 = take(s.vvinjt1);
  sha.vvinjt2 = take(s.vvinjt2);
}

// Compositions, steam qualities, injection temperatures and their interval-end columns have no
// counterpart here and are dropped with s; vqltybase and vinjtbase are left as they were.
void store_schedule_as_base(ScheduleArrays&& s) {
  auto& sha = sha_variables;
  sha.nimpbase = s.nimp;
  sha.ntimebase = s.ntime;
  sha.nwsopbase = s.nwsop;
  sha.nwellsbase = s.nwells;
  sha.timpbase = take(s.timp);
  sha.vtimebase = take(s.vtime);
  sha.andtbase = take(s.andt);
  sha.bndtbase = take(s.bndt);
  sha.anptbase = take(s.anpt);
  sha.bnptbase = take(s.bnpt);
  sha.vwellbase = take(s.vwell);
  sha.vnbpwbase = take(s.vnbpw);
  sha.viwbase = take(s.viw);
  sha.vjwbase = take(s.vjw);
  sha.vkwbase = take(s.vkw);
  sha.vtypewbase = take(s.vtypew);
  sha.vinjfbase = take(s.vinjf);
  for (std::string& injf : sha.vinjfbase) injf = fixed_text(injf, 3);
  sha.vwsopbase = take(s.vwsop);
  sha.vschebase = take(s.vsche);
  sha.vrwellbase = take(s.vrwell);
  sha.vskinbase = take(s.vskin);
  sha.vvsopbase = take(s.vvsop);
  sha.vvsop1base = take(s.vvsop1);
  sha.vvsop2base = take(s.vvsop2);
}

// Works on the base twins alone, so they must be stored first, with vtypewbase and vwellbase
// holding nwsopbase records.
void check_base_schedule(int& err) {
  const auto& sha = sha_variables;
  const bool compositional = keyword_is(sha.flowmodel, "CMP");
  const bool thermal = htm_variables.active_thermal != 0;
  // One column without the other counts as none; install_base_schedule applies the same test.
  const bool thermal_columns = sha.vqltybase.allocated() && sha.vinjtbase.allocated();
  std::vector<int> reported;
  for (int r = 1; r <= sha.nwsopbase; ++r) {
    if (!keyword_is(sha.vtypewbase(r), "INJECTOR")) continue;
    const int w = sha.vwellbase(r);
    // A well has a record in each interval it appears in; the list keeps its fault to a single
    // report.
    if (std::find(reported.begin(), reported.end(), w) != reported.end()) continue;
    // Tested first, so a case that is both compositional and thermal reports the missing
    // composition only.
    if (compositional) {
      reported.push_back(w);
      report_fault("Base-case well " + std::to_string(w) +
                       " is an injector: the base-case schedule gives no injected composition, "
                       "so in a compositional case its wells can only produce or be shut",
                   err);
    } else if (thermal && !thermal_columns) {
      reported.push_back(w);
      report_fault("Base-case well " + std::to_string(w) +
                       " is an injector: the base-case wells section gives no steam quality or "
                       "injection temperature, so in a thermal case its wells can only produce "
                       "or be shut",
                   err);
    }
  }
}

// Builds the whole schedule in a local copy and moves it in at the end. The twins are copied, not
// moved, so they remain available after the call.
void install_base_schedule() {
  auto& sha = sha_variables;
  ScheduleArrays s;
  s.nimp = sha.nimpbase;
  s.ntime = sha.ntimebase;
  s.nwsop = sha.nwsopbase;
  s.nwells = sha.nwellsbase;
  s.timp = sha.timpbase;
  s.vtime = sha.vtimebase;
  s.andt = sha.andtbase;
  s.bndt = sha.bndtbase;
  s.anpt = sha.anptbase;
  s.bnpt = sha.bnptbase;
  s.vwell = sha.vwellbase;
  s.vnbpw = sha.vnbpwbase;
  s.viw = sha.viwbase;
  s.vjw = sha.vjwbase;
  s.vkw = sha.vkwbase;
  s.vtypew = sha.vtypewbase;
  s.vinjf = sha.vinjfbase;
  // The twins hold three characters; the main schedule's text is set back to a width of four.
  for (std::string& injf : s.vinjf) injf = fixed_text(injf, 4);
  s.vwsop = sha.vwsopbase;
  s.vsche = sha.vschebase;
  s.vrwell = sha.vrwellbase;
  s.vskin = sha.vskinbase;
  s.vvsop = sha.vvsopbase;
  s.vvsop1 = sha.vvsop1base;
  s.vvsop2 = sha.vvsop2base;

  // Injected compositions: the black-oil phase indicators of an injector's
  // fluid, or zeros (a compositional base schedule does not inject). They
  // hold over each record's interval.
  const bool black_oil = black_oil_case();
  const int slots = black_oil ? 3 : cmp_variables.nnoc + 1;
  // One flat array holds the records one after another, record r taking elements (r - 1) * slots +
  // 1 to r * slots.
  s.vvifc.allocate(slots * s.nwsop);
  if (black_oil) {
    for (int r = 1; r <= s.nwsop; ++r) {
      if (!keyword_is(s.vtypew(r), "INJECTOR")) continue;
      // Slot order is oil, gas, water, and any fluid other than "OIL" or "GAS" falls to water. A
      // gas injector in record 3 sets element (3 - 1) * 3 + 2 = 8.
      const int slot = keyword_is(s.vinjf(r), "OIL") ? 1 : keyword_is(s.vinjf(r), "GAS") ? 2 : 3;
      s.vvifc((r - 1) * slots + slot) = 1.0;
    }
  }
  s.vvifc1 = s.vvifc;
  s.vvifc2 = s.vvifc;

  // Steam qualities and injection temperatures where the base twins carry
  // them (already in internal units): the "CON"/"INT" rule of the operating
  // values. Without them (no base injector may then inject steam) zeros.
  if (htm_variables.active_thermal != 0) {
    const bool given = sha.vqltybase.allocated() && sha.vinjtbase.allocated();
    // The fallback arrays still have nwsop elements, so the loop below can index them in either
    // case.
    s.vqlty = given ? sha.vqltybase : Array<double, 1>(s.nwsop);
    s.vinjt = given ? sha.vinjtbase : Array<double, 1>(s.nwsop);
    s.vvqlty1.allocate(s.nwsop);
    s.vvqlty2.allocate(s.nwsop);
    s.vvinjt1.allocate(s.nwsop);
    s.vvinjt2.allocate(s.nwsop);
    const std::vector<int> next = next_records(s.vwell, s.nwsop, s.nwells);
    for (int r = 1; r <= s.nwsop; ++r) {
      int end = r;
      // An "INT" record ramps to the value of the well's next record; without a next record it
      // stays constant. If record 1 has quality 0.6 and the same well's next record 0.8, "INT"
      // gives 0.6 at the start and 0.8 at the end, and "CON" gives 0.6 at both.
      if (keyword_is(s.vsche(r), "INT") && next[static_cast<std::size_t>(r)] != 0) {
        end = next[static_cast<std::size_t>(r)];
      }
      s.vvqlty1(r) = s.vqlty(r);
      s.vvqlty2(r) = s.vqlty(end);
      s.vvinjt1(r) = s.vinjt(r);
      s.vvinjt2(r) = s.vinjt(end);
    }
  }
  put_schedule(std::move(s));
}

}  // namespace wellcons

void json_wellcons_base_case(JsonDocument& json, int& err) {
  if (keyword_is(sha_variables.consoleprint, "YES")) {
    ff::print_list({"                    - Well Constraints for base case"});
    ff::print_list({""});
  }
  // The section is read with the reader of "wellcons" into the main arrays,
  // which are kept aside meanwhile, and then moved into the base twins.
  wellcons::ScheduleArrays main = wellcons::take_schedule();
  const int err_before = err;
  // Cleared so that a fault of this section can be told from one raised earlier.
  err = 0;
  wellcons::read_base_schedule_section(json, err);
  const bool section_faulty = err != 0;
  // This second take empties the main arrays again, and the next line restores the schedule set
  // aside; both happen even when the section was faulty.
  wellcons::store_schedule_as_base(wellcons::take_schedule());
  wellcons::put_schedule(std::move(main));
  // A faulty section may have left incomplete twins, which the check would index record by record.
  if (!section_faulty) wellcons::check_base_schedule(err);
  // An earlier error code takes precedence over whatever this section set.
  if (err_before != 0) err = err_before;
}

}  // namespace fimres
