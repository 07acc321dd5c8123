// Member "species.wellcons" of the JSON case file: the species each well
// injects, as a volume rate ("RATE") or a concentration ("CONC", ppm), at
// time 0 and at later change times, laid onto the records of the well
// schedule (one group of nwells values per change time of the schedule) and
// turned into amounts per standard volume of the injected phase.
//
// A value holds for its well until the well's next entry; its kind travels
// with it, so every record the value fills is converted by its own kind. A
// species change time between two change times of the well schedule takes
// effect at the next one.
#include <algorithm>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "json_case/case_words.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_species.hpp"
#include "json_case/sections.hpp"
#include "species/characterization.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

namespace {

enum class Kind { rate, conc };

// The expanded schedule under construction: per species record (group g,
// well w at (g − 1) · nwells + w) a value and its kind per species.
struct Expanded {
  int nsp = 0;
  int nwells = 0;
  std::vector<double> value;  // (species, record), species fastest
  std::vector<Kind> kind;
  int records = 0;

  void grow_to(int r) {
    if (r <= records) return;
    records = r;
    value.resize(static_cast<std::size_t>(nsp) * static_cast<std::size_t>(r), 0.0);
    kind.resize(value.size(), Kind::rate);
  }
  std::size_t at(int k, int r) const {
    return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(nsp) +
           static_cast<std::size_t>(k - 1);
  }
};

// The current value of every species in every well, with its kind.
struct Current {
  int nsp = 0;
  std::vector<double> value;  // (species, well)
  std::vector<Kind> kind;
  std::size_t at(int k, int w) const {
    return static_cast<std::size_t>(w - 1) * static_cast<std::size_t>(nsp) +
           static_cast<std::size_t>(k - 1);
  }
};

// Stores the current values of well w into record r.
void store(Expanded& s, const Current& x, int r, int w) {
  s.grow_to(r);
  for (int k = 1; k <= s.nsp; ++k) {
    s.value[s.at(k, r)] = x.value[x.at(k, w)];
    s.kind[s.at(k, r)] = x.kind[x.at(k, w)];
  }
}

// A group of current values for the wells whose flag is clear.
void fill_group(Expanded& s, const Current& x, int first_record, const std::vector<bool>& flagged) {
  for (int w = 1; w <= s.nwells; ++w) {
    if (!flagged[std::size_t(w - 1)]) store(s, x, first_record + w, w);
  }
}

// Reads the data of species k of one entry into the current values of well
// w. `initial`: an entry of the time-0 group (a missing member sets 0).
// `time_text` names the entry's time in the messages of later entries.
void read_species_value(JsonDocument& json, const std::string& entry, int k, int w, bool initial,
                        double time, Current& x, int& err) {
  const auto& sha = sha_variables;
  const std::string path = entry + "." + std::to_string(k);
  const std::size_t i = x.at(k, w);
  if (!json.has_object(path)) {
    if (!json.absent(path)) {
      err = 1;  // not an object: reported by the lookup
    } else if (initial) {
      x.value[i] = 0.0;
      x.kind[i] = Kind::rate;
    }
    return;
  }
  std::string type;
  if (!json.get(path + ".type", type)) {
    if (!json.absent(path + ".type")) {
      // a value of the wrong type, reported by the lookup
    } else if (initial) {
      ff::print_list({"specie", k, "Injection Type at time 0 was not found (" + path + ".type)"});
    } else {
      ff::print_list({"specie", k, "Injection Type at time", time,
                      "was not found, object is incomplete (" + path + ".type)"});
    }
    err = 1;
  } else if (judge_word(case_words::species_injection, type) != WordVerdict::listed) {
    // Any other word gives no value: the well keeps the one it had.
    check_case_word(case_words::species_injection, path + ".type", type, err);
    return;
  }
  double vlxs = 0.0;
  if (!json.get(path + ".vlxs", vlxs)) {
    if (!json.absent(path + ".vlxs")) {
      err = 1;  // a value of the wrong type, reported by the lookup
    } else if (initial) {
      ff::print_list({"specie", k, "Injection value at time 0 was not found (" + path + ".vlxs)"});
      err = 1;
    }
    return;
  }
  if (!check_range(path + ".vlxs", vlxs, value_range::non_negative, err)) return;
  if (keyword_is(type, "RATE")) {
    x.value[i] = vlxs * sha.qlscconv / sha.timeconv;
    x.kind[i] = Kind::rate;
  } else if (keyword_is(type, "CONC")) {
    x.value[i] = vlxs * sha.ppmconv;
    x.kind[i] = Kind::conc;
  }
}

// The species record of well record r: its control interval and well number.
int species_record(int r, int nwells) {
  const auto& sha = sha_variables;
  for (int cd = 1; cd <= sha.ntime; ++cd) {
    if (r >= sha.andt(cd) && r <= sha.bndt(cd)) return (cd - 1) * nwells + sha.vwell(r);
  }
  return 0;
}

// The change time of well record r, in working time units.
double record_time(int r) {
  const auto& sha = sha_variables;
  for (int cd = 1; cd <= sha.ntime; ++cd) {
    if (r >= sha.andt(cd) && r <= sha.bndt(cd)) return sha.vtime(cd) / sha.timeconv;
  }
  return 0.0;
}

// Injection value of species k on well record r: a concentration per unit
// mass turned into an amount; a volume rate of the species turned into an
// amount per volume of the well's rate.
double converted(const Expanded& s, int k, int sr, int r, int& err) {
  using namespace characterization;
  const auto& sha = sha_variables;
  const double v = s.value[s.at(k, sr)];
  const auto& props = state.spc_props;
  // Without its species object (reported by the properties reader) the value
  // is left as given.
  if (!props.allocated() || k > props.size(1) || props(k).p == nullptr) return v;
  const Specie* object = props(k).p.get();
  const double mw = object->molecular_weight;
  if (!(mw > 0.0)) return v;
  if (s.kind[s.at(k, sr)] == Kind::conc) return v / mw;
  const bool pressure = keyword_is(sha.vwsop(r), "BHFP");
  if (pressure || keyword_is(sha.vwsop(r), "SHUT")) {
    if (pressure && v != 0.0 && keyword_is(sha.vtypew(r), "INJECTOR")) {
      report_fault("species.wellcons: specie " + std::to_string(k) + " of well " +
                       std::to_string(sha.vwell(r)) + " is a \"RATE\" at time " +
                       case_number_text(record_time(r)) +
                       ", where the well injects at a bottom-hole pressure: a species rate "
                       "needs a well rate; give \"CONC\"",
                   err);
    }
    return v;
  }
  const double d = sha.vvsop(r) * mw;
  if (d == 0.0) return 0.0;  // a well at rate 0 injects nothing
  if (const auto* p = dynamic_cast<const Nanoparticle*>(object)) return v * p->density / d;
  if (const auto* p = dynamic_cast<const Surfactant*>(object)) {
    return v * p->specific_gravity * 1000.0 / d;
  }
  if (const auto* p = dynamic_cast<const Polymer*>(object)) return v * p->density / d;
  if (const auto* p = dynamic_cast<const Asphaltene*>(object)) return v * (p->density * 1000.0) / d;
  return v * 1000.0 / d;
}

}  // namespace

// reads: sha.nwells, ntime, vtime, nwsop, vwell, vwsop, vvsop, vsche, vtypew, andt, bndt,
//        qlscconv, timeconv, ppmconv, the species objects
// writes: spc.vvspc, spc.vvspc1, spc.vvspc2
void spc_json_wellcons(JsonDocument& json, int& err) {
  species_input::banner(20, "Species Well Constrains");
  const auto& sha = sha_variables;
  auto& spc = spc_variables;
  const int nsp = numerical_control.n_spc;
  const int nwells = sha.nwells;
  const int ntime = sha.ntime;
  auto entry_path = [](int n) { return "species.wellcons.schedule(" + std::to_string(n) + ")"; };
  auto change_time = [&](int l) { return sha.vtime(l) / sha.timeconv; };

  Current x{nsp, std::vector<double>(std::size_t(nsp) * std::size_t(std::max(nwells, 0)), 0.0),
            std::vector<Kind>(std::size_t(nsp) * std::size_t(std::max(nwells, 0)), Kind::rate)};
  Expanded s{nsp, nwells, {}, {}, 0};
  std::vector<bool> flagged(std::size_t(std::max(nwells, 0)), false);

  // The time-0 group: entries 1 .. nwells.
  for (int n = 1; n <= nwells; ++n) {
    const std::string entry = entry_path(n);
    if (!json.exists(entry)) {
      if (json.failed()) json.print_error();
      ff::print_list({"species Well schedule at time 0 was not found"});
      err = 1;
      break;
    }
    int w = 0;
    if (!json.get(entry + ".well", w)) {
      if (json.failed()) json.print_error();
      if (json.absent(entry + ".well")) {
        ff::print_list({"species Well index at time 0 was not found (" + entry + ".well)"});
      }
      err = 1;
      continue;  // its species data belong to no well
    }
    if (w < 1 || w > nwells) {
      report_fault(entry + ".well is " + std::to_string(w) + ": it must be a well number from 1 to " +
                       std::to_string(nwells),
                   err);
      continue;
    }
    for (int k = 1; k <= nsp; ++k) read_species_value(json, entry, k, w, true, 0.0, x, err);
  }
  for (int w = 1; w <= nwells; ++w) store(s, x, w, w);
  int records = nwells;
  double current_time = 0.0;
  int l = 1;

  // Later entries, until one is missing.
  for (int n = nwells + 1;; ++n) {
    const std::string entry = entry_path(n);
    if (!json.exists(entry)) break;
    int w = 0;
    if (!json.get(entry + ".well", w)) {
      if (json.absent(entry + ".well")) {
        ff::print_list({"Well index in next schedule was not found (" + entry + ".well)"});
      }
      err = 1;
      break;
    }
    double t = 0.0;
    if (!json.get(entry + ".time", t)) {
      if (json.absent(entry + ".time")) {
        ff::print_list({"Time index in next schedule was not found (" + entry + ".time)"});
      }
      err = 1;
      break;
    }
    if (w < 1 || w > nwells) {
      report_fault(entry + ".well is " + std::to_string(w) + ": it must be a well number from 1 to " +
                       std::to_string(nwells),
                   err);
      continue;
    }
    if (!(t > current_time) && t != current_time) {
      report_fault(entry + ".time is " + case_number_text(t) +
                       ": the entries after the time-0 group must follow in time order",
                   err);
      continue;
    }
    if (t == 0.0) {
      report_fault(entry + ".time is 0: the values at time 0 are the first " +
                       std::to_string(nwells) + " entries, one per well",
                   err);
      continue;
    }
    if (ntime < 1 || t > change_time(ntime)) {
      report_fault(entry + ".time is " + case_number_text(t) +
                       ": it lies after the last change time of the well schedule (" +
                       case_number_text(ntime >= 1 ? change_time(ntime) : 0.0) + ")",
                   err);
      continue;
    }
    if (t != current_time) {
      if (current_time != 0.0) {
        fill_group(s, x, records, flagged);
        records += nwells;
      }
      std::fill(flagged.begin(), flagged.end(), false);
      l += 1;
      current_time = t;
      // Change times of the well schedule before t keep the current values.
      while (l <= ntime && t > change_time(l)) {
        for (int i = 1; i <= nwells; ++i) store(s, x, records + i, i);
        records += nwells;
        l += 1;
      }
    }
    flagged[std::size_t(w - 1)] = true;
    for (int k = 1; k <= nsp; ++k) read_species_value(json, entry, k, w, false, t, x, err);
    store(s, x, records + w, w);
  }
  if (std::find(flagged.begin(), flagged.end(), true) != flagged.end()) {
    fill_group(s, x, records, flagged);
    records += nwells;
  }
  while (records < ntime * nwells) {
    for (int i = 1; i <= nwells; ++i) store(s, x, records + i, i);
    records += nwells;
  }

  // Conversion onto the well records.
  const int nwsop = sha.nwsop;
  spc.vvspc.allocate(nsp, std::max(nwsop, 0));
  spc.vvspc1.allocate(nsp, std::max(nwsop, 0));
  spc.vvspc2.allocate(nsp, std::max(nwsop, 0));
  for (int r = 1; r <= nwsop; ++r) {
    const int sr = species_record(r, nwells);
    if (sr < 1 || sr > records) {
      report_fault("species.wellcons: well record " + std::to_string(r) +
                       " has no species values (the expanded schedule holds " +
                       std::to_string(records) + " records)",
                   err);
      continue;
    }
    for (int k = 1; k <= nsp; ++k) spc.vvspc(k, r) = converted(s, k, sr, r, err);
  }

  // Interval bounds: "INT" runs to the value of the well's next record; a
  // record with no later record of its well holds its value.
  for (int r = 1; r <= nwsop; ++r) {
    int end = r;
    if (keyword_is(sha.vsche(r), "INT")) {
      for (int r2 = r + 1; r2 <= nwsop; ++r2) {
        if (sha.vwell(r2) == sha.vwell(r)) {
          end = r2;
          break;
        }
      }
    }
    for (int k = 1; k <= nsp; ++k) {
      spc.vvspc1(k, r) = spc.vvspc(k, r);
      spc.vvspc2(k, r) = spc.vvspc(k, end);
    }
  }
}

}  // namespace fimres
