// The JSON form of the surfactant input, object "com.surfactant" of the case
// file: output names, kinetics table, treatment values and the surfactant
// value of each well-schedule entry. A missing value prints its own line and
// sets the error flag; reading goes on.
#include <string>
#include <string_view>
#include <vector>

#include "addons/sur_input.hpp"
#include "addons/sur_variables.hpp"
#include "common/allocate.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_document.hpp"
#include "json_case/json_generic_error.hpp"
#include "output/json/json_variables.hpp"

namespace fimres {

namespace {

// Prefix of the keys read here; path() adds the dot, so "kinetics.xs" becomes
// "com.surfactant.kinetics.xs".
constexpr std::string_view root = "com.surfactant";

void header(const char* title) {
  // Titles are console progress only, so skipping them changes neither the values read nor the
  // error flag.
  if (!keyword_is(sha_variables.consoleprint, "YES")) return;
  ff::print_list({title});
  ff::print_list({""});
}

std::string path(std::string_view tail) {
  return std::string(root) + "." + std::string(tail);
}

// A list of output names: each entry's first 10 characters; a name that
// would leave the results folder as a file name is refused.
void read_names(JsonDocument& json, std::string_view key, std::string_view missing,
                Array<std::string, 1>& names, int& count, Array<std::string, 1>& all, int& total,
                int& err) {
  std::vector<std::string> read;
  const std::string where = path(key);
  // When the list is absent the function returns before touching names, count or the run's list,
  // so they keep what they held.
  if (!json.get(where, read)) {
    report_absent(json, where, missing, err);
    return;
  }
  std::vector<std::string> kept;
  for (const std::string& entry : read) {
    // The cut to 10 characters comes before the check below, so only the part that is kept is
    // tested for "/" and "..".
    const std::string name = fixed_text(fixed_text(entry, 20), 10);
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
      report_fault(
          where + " \"" + std::string(trim_right(name)) + "\" may not contain \"/\" or \"..\"",
          err);
      // A refused name is dropped and reading goes on, so one pass reports each bad name; count
      // then covers the kept names only.
      continue;
    }
    kept.push_back(name);
  }
  names = Array<std::string, 1>(static_cast<int>(kept.size()));
  for (std::size_t m = 0; m < kept.size(); ++m) names(static_cast<int>(m) + 1) = kept[m];
  count = static_cast<int>(kept.size());
  // The run's list is shared with other result names, so the old entries are copied first and the
  // new ones follow. The size must be taken before the last loop, which advances total itself:
  // with total 4 and count 2, grown has 6 places, the new names go to 5 and 6, and total ends at
  // 6.
  Array<std::string, 1> grown(total + count);
  for (int m = 1; m <= total; ++m) grown(m) = all(m);
  for (const std::string& name : kept) grown(++total) = name;
  all = std::move(grown);
}

// The entry n of the surfactant schedule.
std::string schedule(int n) {
  return path("wellcons.schedule(" + std::to_string(n) + ")");
}

}  // namespace

// reads: com.surfactant.*
void json_sur(JsonDocument& json, int& err) {
  struct Part {
    const char* key;
    void (*read)(JsonDocument&, int&);
    const char* missing;
  };
  // The order matters: wellcons ends in sur_schedule_values, which multiplies by sur.spegravmic,
  // so treatment has to be read before it.
  const Part parts[] = {
      {"initialset", json_sur_initialset, "Surfactant Initial settings object not found"},
      {"kinetics", json_sur_kinetics, "Surfactant kinetics object not found"},
      {"treatment", json_sur_treatment, "Surfactant treatment object not found"},
      {"wellcons", json_sur_wellcons, "Surfactant Well Constraints object not found"},
  };
  for (const Part& part : parts) {
    // A failed document is printed and flagged, but the loop does not stop; the remaining parts
    // are still looked up.
    if (json.failed()) {
      json.print_error();
      err = 1;
    }
    if (json.has_object(path(part.key))) {
      part.read(json, err);
    } else {
      report_absent(json, path(part.key), part.missing, err);
    }
  }
}

// writes: sur.suroutres/surnoutr, sur.suroutwell/surnoutw, the run's result-name lists
void json_sur_initialset(JsonDocument& json, int& err) {
  auto& sur = sur_variables;
  auto& out = json_variables;
  header("                    - Surfactant Simulator Settings");
  read_names(json, "initialset.outres", "Surfactant Reservoir output object not found",
             sur.suroutres, sur.surnoutr, out.all_out_res, out.total_out_res, err);
  read_names(json, "initialset.outwell", "Surfactant Well output object not found", sur.suroutwell,
             sur.surnoutw, out.all_out_well, out.total_out_well, err);
}

// writes: sur.nxs, sur.vxs (/ 1000), sur.vxsme, sur.vks (/ 260 / 100000)
void json_sur_kinetics(JsonDocument& json, int& err) {
  auto& sur = sur_variables;
  header("                    - Surfactant kinetic");
  struct Column {
    const char* key;
    Array<double, 1>* values;
    const char* missing;
  };
  const Column columns[] = {
      {"kinetics.xs", &sur.vxs, "Surfactant Kinetics Xs object not found"},
      {"kinetics.xsmeq", &sur.vxsme, "Surfactant Kinetics Xsmeq object not found"},
      {"kinetics.ks", &sur.vks, "Surfactant Kinetics Ks object not found"},
  };
  // Cleared when a column is absent, so that the length comparison below does not report the same
  // gap a second time.
  bool complete = true;
  for (const Column& column : columns) {
    *column.values = Array<double, 1>();  // a table read again replaces the last one
    if (!json.get(path(column.key), *column.values)) {
      report_absent(json, path(column.key), column.missing, err);
      complete = false;
      continue;
    }
    // The range is tested on the values as written in the case file, before the conversions at the
    // end of the function.
    check_list_range(path(column.key), *column.values, value_range::non_negative, err);
  }
  // The row count follows the xs column alone; the length check below is what ties the other two
  // columns to it.
  sur.nxs = static_cast<int>(sur.vxs.size());
  if (complete && (sur.vxsme.size() != sur.vxs.size() || sur.vks.size() != sur.vxs.size())) {
    report_fault(path("kinetics") + ": \"xs\", \"xsmeq\" and \"ks\" must have the same length",
                 err);
  }
  // Converted in place, once per reading; this relies on the loop above having replaced the old
  // table. An xs of 500 is stored as 0.5, while vxsme stays as read.
  for (double& x : sur.vxs) x /= 1000.0;
  for (double& k : sur.vks) k = k / 260.0 / 100000.0;
}

// writes: sur.spegravmic, sur.soptx (/ 1000), sur.emulthresxsc (/ 1000)
void json_sur_treatment(JsonDocument& json, int& err) {
  auto& sur = sur_variables;
  header("                    - Surfactant treatment properties");
  struct Value {
    const char* key;
    double* target;
    const char* missing;
    const ValueRange& range;
  };
  const Value values[] = {
      {"treatment.specgravity", &sur.spegravmic, "Surfactant gastim specgravity object not found",
       value_range::positive},
      {"treatment.soptx", &sur.soptx, "Surfactant gastim SOptX object not found",
       value_range::non_negative},
      {"treatment.emulthresxsc", &sur.emulthresxsc,
       "Surfactant gastim EmulThresXsc object not found", value_range::non_negative},
  };
  for (const Value& v : values) {
    if (!json.get(path(v.key), *v.target)) {
      report_absent(json, path(v.key), v.missing, err);
      continue;
    }
    // Tested before the divisions by 1000 below, so a message about a bad value concerns the
    // number the user wrote.
    check_range(path(v.key), *v.target, v.range, err);
  }
  sur.soptx /= 1000.0;
  sur.emulthresxsc /= 1000.0;
}

// reads: com.surfactant.wellcons.schedule(n), sha.nwells, sha.ntime, sha.vtime,
//        sha.timeconv and the schedule records (through sur_schedule_values)
// writes: sur.vvlxs, sur.vvlxs1, sur.vvlxs2
void json_sur_wellcons(JsonDocument& json, int& err) {
  const auto& sha = sha_variables;
  header("                    - Surfactant Well Constrains");
  const int nwells = sha.nwells;
  const int ntime = sha.ntime;
  // Change times in work units, as the schedule entries give them.
  auto change_time = [&](int k) { return sha.vtime(k) / sha.timeconv; };

  std::vector<double> cur(static_cast<std::size_t>(nwells), 0.0);  // current value of each well
  std::vector<bool> updated(static_cast<std::size_t>(nwells), false);
  std::vector<double> table;  // the value of each well in each interval, interval by interval
  // Counts closed groups only. The open group occupies places e + 1 to e + nwells, and e moves on
  // when append_current or complete_group closes it.
  int e = 0;                  // values in the table
  // Writes well w's value in the open group. With 3 wells and two closed groups e is 6, so well 2
  // of the third interval is value 8, stored at table[7]. Growing with zeros lets wells arrive in
  // any order.
  auto set = [&](int w, double value) {
    const std::size_t at = static_cast<std::size_t>(e + w);
    if (table.size() < at) table.resize(at, 0.0);
    table[at - 1] = value;
  };
  // Closes a whole interval in which no well changes: each well carries its current value on.
  auto append_current = [&] {
    for (int w = 1; w <= nwells; ++w) set(w, cur[std::size_t(w - 1)]);
    e += nwells;
  };
  // Closes an interval in which some wells had an entry. Those values are already in place, and
  // the others are filled from their current value.
  auto complete_group = [&] {
    for (int w = 1; w <= nwells; ++w) {
      if (!updated[std::size_t(w - 1)]) set(w, cur[std::size_t(w - 1)]);
    }
    e += nwells;
  };
  // Guards the indexing of cur and updated by w - 1; call it before either is used.
  auto valid_well = [&](const std::string& where, int w) {
    if (w >= 1 && w <= nwells) return true;
    report_fault(where + ".well is " + std::to_string(w) + ": it must name a well 1.." +
                     std::to_string(nwells),
                 err);
    return false;
  };

  // Time 0: one entry per well.
  for (int n = 1; n <= nwells; ++n) {
    const std::string entry = schedule(n);
    if (!json.exists(entry)) {
      report_fault("Surfactant Well schedule at time 0 was not found", err);
      // Stops at the first gap, giving one message instead of one per remaining well; wells not
      // reached keep the value 0.
      break;
    }
    int w = 0;
    // The well and the value are looked up independently, so an entry lacking both gets both
    // messages. The value is stored only when the well is known and in range.
    const bool has_well = json.get(entry + ".well", w);
    if (!has_well) {
      report_absent(json, entry + ".well", "Surfactant Well index at time 0 was not found", err);
    }
    double value = 0.0;
    if (json.get(entry + ".vlxs", value)) {
      if (has_well && valid_well(entry, w)) cur[std::size_t(w - 1)] = value;
    } else {
      report_absent(json, entry + ".vlxs", "Surfactant Injection value at time 0 was not found",
                    err);
    }
  }
  // Closes interval 1, so the loop below starts with no open group.
  append_current();
  int g = 1;          // current schedule interval
  double last = 0.0;  // last time read

  // Later entries: each time change closes the group of the last one.
  for (int n = nwells + 1;; ++n) {
    const std::string entry = schedule(n);
    if (!json.exists(entry)) break;
    int w = 0;
    double t = 0.0;
    if (!json.get(entry + ".well", w)) {
      report_absent(json, entry + ".well", "Well index in next schedule was not found", err);
      break;
    }
    if (!json.get(entry + ".time", t)) {
      report_absent(json, entry + ".time", "Time index in next schedule was not found", err);
      break;
    }
    if (!valid_well(entry, w)) break;
    // Entries of one time must stand together in ascending time order, because any different t
    // opens a new group.
    if (t != last) {
      // While last is still 0 no later group has been opened, and the time 0 group is already
      // closed, so there is nothing to complete.
      if (last != 0.0) complete_group();
      updated.assign(updated.size(), false);
      g += 1;
      last = t;
    }
    // Intervals that start before t without an entry repeat the current values. With intervals 2,
    // 3 and 4 starting at 10, 20 and 30, a first change at 20 makes g 2; interval 2 is appended
    // and g becomes 3. This must precede the update of cur, or the skipped intervals would take
    // the new value.
    if (g <= ntime && t > change_time(g)) {
      int k = g + 1;
      append_current();
      while (k <= ntime && t > change_time(k)) {
        k += 1;
        append_current();
      }
      g = k;
    }
    updated[std::size_t(w - 1)] = true;
    double value = 0.0;
    // An entry without vlxs is not reported here: the well keeps its current value, which is still
    // written to the group.
    if (json.get(entry + ".vlxs", value)) cur[std::size_t(w - 1)] = value;
    set(w, cur[std::size_t(w - 1)]);
  }

  // The last group, then the current values for every remaining interval.
  bool any = false;
  // A set flag means a group is still open, since the flags are cleared only when a new time is
  // about to set one.
  for (bool u : updated) any = any || u;
  if (any) complete_group();
  // Interval g is closed by now, leaving ntime - g to fill. With ntime 4 and g 3 one group is
  // added, giving 4 groups in total.
  for (int k = g; k <= ntime - 1; ++k) append_current();

  // sur_schedule_values indexes up to nwsop without checking, so a short table must not reach it;
  // the surfactant schedule arrays then stay as they were.
  if (e < sha.nwsop) {
    report_fault(path("wellcons.schedule") + " gives " + std::to_string(e) +
                     " surfactant values for " + std::to_string(sha.nwsop) +
                     " well-schedule entries; it needs one per entry",
                 err);
    return;
  }
  table.resize(static_cast<std::size_t>(e), 0.0);
  sur_schedule_values(table);
}

}  // namespace fimres
