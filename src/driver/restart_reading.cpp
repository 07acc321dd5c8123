#include "driver/restart_reading.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "driver/dispatchers.hpp"
#include "driver/model_steps.hpp"
#include "driver/well_record.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

constexpr std::string_view tag_word = "fimres-restart";

using restart_record::fail_at_line;
using restart_record::next_record;
using restart_record::parse_int;
using restart_record::parse_real;

[[noreturn]] void restart_stop(const std::string& what) {
  restart_record::fail(what);
}

// The layout tag is line 2.
[[noreturn]] void tag_stop(const std::string& what) {
  fail_at_line(2, "the layout tag's " + what);
}

// A name the case gives as one word of the tag line: a byte other than a
// letter, a digit or "_.+-" as %XX, so no blank, "," or "=" ends it.
std::string tag_name(std::string_view name) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string word;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '.' || c == '+' || c == '-';
    if (plain) {
      word += c;
    } else {
      word += '%';
      word += hex[byte >> 4];
      word += hex[byte & 0x0F];
    }
  }
  return word;
}

// The names as one tag item's value, separated by ",".
std::string tag_list(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += ',';
    list += tag_name(trim(name));
  }
  return list;
}

// The species whose blocks the restart file holds, in order.
std::string species_list() {
  std::vector<std::string> names;
  if (spc_variables.active_spc != 0) {
    for (int s = 1; s <= numerical_control.n_spc; ++s) names.push_back(spc_variables.x_spc_name(s));
  }
  return tag_list(names);
}

// The add-ons whose blocks the restart file holds, in the block's order.
std::string addon_list() {
  const auto& com = com_variables;
  std::vector<std::string> names;
  if (com.active_com != 0) {
    if (com.active_sur != 0) names.emplace_back("SURFACTANT");
    if (com.active_foam != 0) names.emplace_back("FOAM");
  }
  return tag_list(names);
}

struct CaseLayout {
  std::string flowmodel;
  int nb = 0, ncomp = 0, thermal = 0, heatloss = 0, addons = 0, species = 0, phases = 0;
  int wells = 0;
  std::string species_names, addon_names;
};

// What a restart file of this case must hold, from the case as read.
CaseLayout case_layout() {
  const auto& sha = sha_variables;
  CaseLayout c;
  c.flowmodel = std::string(trim(sha.flowmodel));
  c.nb = sha.nb;
  // A black-oil case has oil, gas and water on both of its routes.
  c.ncomp = keyword_is(sha.flowmodel, "BOM") ? 3 : cmp_variables.nnoc + 1;
  c.thermal = htm_variables.active_thermal != 0 ? 1 : 0;
  c.heatloss = c.thermal != 0 && htm_variables.heat_losses != 0 ? 1 : 0;
  c.addons = com_variables.active_com != 0 ? 1 : 0;
  c.species = spc_variables.active_spc != 0 ? numerical_control.n_spc : 0;
  c.phases = cmp_variables.n_phases;
  c.wells = sha.nwells;
  c.species_names = species_list();
  c.addon_names = addon_list();
  return c;
}

// The equation of state as a tag names it, "PR" written out.
std::string eos_word(std::string_view eosmodel) {
  const std::string word(trim(eosmodel));
  return word == "PR" ? std::string("PENGROBINSON") : word;
}

// The equation of state of the route the case resumes on (the tag's flow
// model decides it for a black-oil case): the case's own on the
// compositional route, "PCMP" on the pseudo-compositional route, "NONE" in
// the black-oil equations.
std::string case_eosmodel(const RestartTag& tag) {
  if (keyword_is(sha_variables.flowmodel, "BOM")) return tag.flowmodel == "CMP" ? "PCMP" : "NONE";
  const std::string eosmodel = eos_word(cmp_variables.eosmodel);
  return eosmodel.empty() ? std::string("NONE") : eosmodel;
}

// Stops the run when the tag does not fit the case, naming the field.
void check_tag(const RestartTag& tag) {
  const CaseLayout c = case_layout();
  if (keyword_is(c.flowmodel, "CMP") && keyword_is(tag.flowmodel, "BOM")) {
    tag_stop(
        "flowmodel=BOM says the black-oil equations wrote the file: it cannot resume a "
        "compositional case.");
  }
  if (const std::string here = case_eosmodel(tag); eos_word(tag.eosmodel) != here) {
    tag_stop("eosmodel=" + excerpt(tag.eosmodel, 40) +
             " does not fit the case, which resumes with eosmodel=" + here + ".");
  }
  auto field = [](const char* name, int file, int here) {
    if (file != here) {
      tag_stop(std::string(name) + "=" + std::to_string(file) +
               " does not fit the case, which has " + name + "=" + std::to_string(here) + ".");
    }
  };
  field("nb", tag.nb, c.nb);
  field("ncomp", tag.ncomp, c.ncomp);
  field("thermal", tag.thermal, c.thermal);
  field("heatloss", tag.heatloss, c.heatloss);
  field("addons", tag.addons, c.addons);
  field("species", tag.species, c.species);
  // The case's phases are its fluid and its non-fluid phases: name the keys
  // that give them, so a case that dropped its rock sees why.
  if (tag.phases != c.phases) {
    const auto& cmp = cmp_variables;
    tag_stop("phases=" + std::to_string(tag.phases) +
             " does not fit the case, which has phases=" + std::to_string(c.phases) + ": " +
             std::to_string(cmp.numfluidphases) + " fluid (initialset.fluid_phases) and " +
             std::to_string(cmp.numnofluidphases) +
             " non-fluid (initialset.no_fluid_phases; a keyword case has the rock); the "
             "file was written by a case of " +
             std::to_string(tag.phases) + " phases.");
  }
  if (tag.layout < 4) return;
  field("wells", tag.wells, c.wells);
  auto names = [](const char* item, const char* what, const std::string& file,
                  const std::string& here) {
    if (file == here) return;
    auto listed = [](const std::string& list) { return list.empty() ? "none" : list; };
    tag_stop(std::string(item) + "=" + excerpt(file) +
             " does not fit the case: the file holds the " + what + " " + excerpt(listed(file)) +
             ", the case the " + what + " " + listed(here) + ".");
  };
  names("speciesnames", "species", tag.species_names, c.species_names);
  names("addonnames", "add-ons", tag.addon_names, c.addon_names);
}

// Opens the restart file and reads its time line and tag line.
struct OpenedRestart {
  std::ifstream file;
  double time = 0.0;
  RestartTag tag;
};

// The restart time must leave something to run: within [0, last report time).
void check_restart_time(double time) {
  const auto& sha = sha_variables;
  const std::string value = ff::list_directed({time});
  if (time < 0.0) {
    fail_at_line(
        1, "the time," + value + " s, is negative; it must lie from 0 up to the last report time.");
  }
  if (sha.nimp >= 1 && time >= sha.timp(sha.nimp)) {
    fail_at_line(1, "the time," + value + " s, is at or after the last report time," +
                        ff::list_directed({sha.timp(sha.nimp)}) + " s: nothing is left to run.");
  }
}

void open_restart(OpenedRestart& opened, RestartUnit& unit) {
  if (!opened.file) {
    restart_stop("the case asks for a restart (restart = \"YES\") but the file cannot be read.");
  }
  if (!next_record(unit)) restart_stop("the file is empty; line 1 must hold the time.");
  const auto first = trim(unit.record);
  const auto blank = first.find(' ');
  const std::string_view time = first.substr(0, blank);
  if (!parse_real(time, opened.time)) {
    fail_at_line(unit, "the time in seconds, \"" + excerpt(time, 40) + "\", is not " +
                           restart_real_expected + ".");
  }
  if (blank != std::string_view::npos) {
    fail_at_line(unit, "it should hold the time alone, but \"" +
                           excerpt(trim(first.substr(blank)), 40) + "\" follows it.");
  }
  check_restart_time(opened.time);
  if (!next_record(unit)) restart_stop("line 2, the layout tag, is missing.");
  opened.tag = parse_restart_tag(unit.record);
}

// True when `time` is the start of one of the case's control intervals.
bool starts_interval(double time) {
  const auto& sha = sha_variables;
  for (int k = 1; k <= sha.ntime; ++k) {
    if (sha.vtime(k) == time) return true;
  }
  return false;
}

// A step length in days, shortest text that reads back to the same double.
std::string days(double seconds) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), seconds / 86400.0).ptr;
  return std::string(text.data(), end);
}

int flag(int value) {
  return value != 0 ? 1 : 0;
}

// The step record's entry of well number n, or none.
const CarriedWell* carried_well(int n) {
  for (const CarriedWell& well : restart_continuation.current_wells) {
    if (well.number == n) return &well;
  }
  return nullptr;
}

// The control interval that `time` lies in: the first k with vtime(k) <=
// time < vtime(k + 1), the last interval when there is none.
int interval_at(double time) {
  const auto& sha = sha_variables;
  for (int k = 1; k <= sha.ntime - 1; ++k) {
    if (sha.vtime(k) <= time && time < sha.vtime(k + 1)) return k;
  }
  return std::max(sha.ntime, 1);
}

// A run resumed within a control interval goes on with the interval's wells
// as the step record left them: each well of the interval needs its line,
// in its scheduled mode or one it can have switched to ("BHFP" at its
// pressure limit, "SHUT"), and no other well may have one.
// reads: sha.time, sha.ntime, sha.vtime, sha.andt, sha.bndt, sha.vwell, sha.vwsop
void check_carried_wells(const StepRecord& step) {
  const auto& sha = sha_variables;
  const int cd = interval_at(sha.time);
  std::string wells;
  for (int r = sha.andt(cd); r <= sha.bndt(cd); ++r) {
    wells += (wells.empty() ? "" : ", ") + std::to_string(sha.vwell(r));
  }
  const std::string interval =
      "the control interval at the restart time (wells " + (wells.empty() ? "none" : wells) + ")";
  for (int r = sha.andt(cd); r <= sha.bndt(cd); ++r) {
    const CarriedWell* carried = nullptr;
    for (const CarriedWell& well : step.wells) {
      if (well.number == sha.vwell(r)) carried = &well;
    }
    if (carried == nullptr) {
      fail_at_line(step.line, "the step record that starts here has no line for well " +
                                  std::to_string(sha.vwell(r)) + " of " + interval + ".");
    }
    const std::string_view type = trim(sha.vtypew(r));
    if (carried->type != type) {
      fail_at_line(carried->line, "well " + std::to_string(carried->number) +
                                      "'s type=" + excerpt(carried->type, 40) +
                                      " is not its scheduled type " + std::string(type) + ".");
    }
    const std::string_view scheduled = trim(sha.vwsop(r));
    if (carried->mode != scheduled && carried->mode != "BHFP" && carried->mode != "SHUT") {
      fail_at_line(carried->line, "well " + std::to_string(carried->number) +
                                      "'s mode=" + excerpt(carried->mode, 40) +
                                      " is neither its scheduled mode " + std::string(scheduled) +
                                      " nor BHFP or SHUT.");
    }
  }
  for (const CarriedWell& well : step.wells) {
    bool current = false;
    for (int r = sha.andt(cd); r <= sha.bndt(cd); ++r)
      current = current || sha.vwell(r) == well.number;
    if (!current) {
      fail_at_line(well.line,
                   "well " + std::to_string(well.number) + " is not a well of " + interval + ".");
    }
  }
}

}  // namespace

std::string restart_layout_tag() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const bool black_oil = flow_model() == FlowModel::black_oil;
  const int thermal = flag(htm_variables.active_thermal);
  std::string eosmodel(trim(cmp.eosmodel));
  if (black_oil || eosmodel.empty()) eosmodel = "NONE";
  const std::string flowmodel = black_oil ? "BOM" : "CMP";
  return " fimres-restart flowmodel=" + flowmodel + " eosmodel=" + eosmodel +
         " nb=" + std::to_string(sha.nb) +
         " ncomp=" + std::to_string(black_oil ? 3 : cmp.nnoc + 1) +
         " thermal=" + std::to_string(thermal) +
         " heatloss=" + std::to_string(thermal != 0 ? flag(htm_variables.heat_losses) : 0) +
         " addons=" + std::to_string(flag(com_variables.active_com)) +
         " species=" + std::to_string(spc_variables.active_spc != 0 ? numerical_control.n_spc : 0) +
         " phases=" + std::to_string(cmp.n_phases) +
         " layout=" + std::to_string(restart_file_layout) + " wells=" + std::to_string(sha.nwells) +
         " speciesnames=" + species_list() + " addonnames=" + addon_list() + " dt=" + days(sha.dt);
}

RestartTag parse_restart_tag(const std::string& line) {
  RestartTag tag;
  if (is_blank(line)) return tag;
  std::istringstream words(line);
  std::string word;
  words >> word;
  if (word != tag_word) {
    fail_at_line(2, "it is not a restart layout tag (it should start with \"" +
                        std::string(tag_word) + "\").");
  }
  std::map<std::string, std::string> values;
  while (words >> word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos) tag_stop("item \"" + excerpt(word) + "\" has no value.");
    if (!values.emplace(word.substr(0, eq), word.substr(eq + 1)).second) {
      tag_stop("item \"" + excerpt(word.substr(0, eq)) + "\" is given twice.");
    }
  }
  auto text = [&](const char* name) {
    const auto it = values.find(name);
    if (it == values.end()) {
      tag_stop("item \"" + std::string(name) + "=\" is missing.");
    }
    return it->second;
  };
  auto number = [&](const char* name) {
    int v = 0;
    const std::string written = text(name);
    if (!parse_int(written, v) || v < 0) {
      tag_stop(std::string(name) + "=" + excerpt(written, 40) +
               " is not a whole number from 0 to " +
               std::to_string(std::numeric_limits<int>::max()) + ".");
    }
    return v;
  };
  tag.tagged = true;
  tag.flowmodel = text("flowmodel");
  if (tag.flowmodel != "CMP" && tag.flowmodel != "BOM") {
    tag_stop("flowmodel must be CMP or BOM, not \"" + excerpt(tag.flowmodel) + "\".");
  }
  tag.eosmodel = text("eosmodel");
  tag.nb = number("nb");
  tag.ncomp = number("ncomp");
  tag.thermal = number("thermal");
  tag.heatloss = number("heatloss");
  tag.addons = number("addons");
  tag.species = number("species");
  tag.phases = number("phases");
  if (values.count("layout") != 0) {
    const std::string written = text("layout");
    if (!parse_int(written, tag.layout) || tag.layout < 1 || tag.layout > restart_file_layout) {
      tag_stop("layout=" + excerpt(written, 40) + " is not one this build reads (1 to " +
               std::to_string(restart_file_layout) + ").");
    }
  }
  if (tag.layout >= 4) {
    tag.wells = number("wells");
    tag.species_names = text("speciesnames");
    tag.addon_names = text("addonnames");
  }
  // Every file of layout 3 and later ends with the well and step records.
  if (tag.layout >= 3) text("dt");
  if (values.count("dt") != 0) {
    if (!parse_real(values["dt"], tag.dt_days) || tag.dt_days < 0.0) {
      tag_stop("dt=" + excerpt(values["dt"], 40) +
               " is not a step length in days: " + restart_real_expected + ", 0 or more.");
    }
    // The compositional route has written the well record since dt= joined
    // the tag; the black-oil equations since layout 2.
    tag.well_record = tag.flowmodel == "CMP" || tag.layout >= 2;
  }
  return tag;
}

BlackOilSizing restart_sizing() {
  const auto& sha = sha_variables;
  if (!keyword_is(sha.restart, "YES")) return BlackOilSizing::pseudo_compositional;
  if (!std::filesystem::exists(restart_input_file)) {
    restart_stop("the case asks for a restart (restart = \"YES\") but the file does not exist.");
  }
  OpenedRestart opened;
  opened.file.open(restart_input_file);
  RestartUnit unit{opened.file, restart_input_file};
  open_restart(opened, unit);
  if (opened.tag.tagged) check_tag(opened.tag);
  // The black-oil equations carry no species: a black-oil species case can
  // resume only on the pseudo-compositional route, which the tag names.
  if (!opened.tag.tagged && keyword_is(sha.flowmodel, "BOM") && spc_variables.active_spc != 0) {
    restart_stop(
        "it has no layout tag, so this black-oil case would resume in the black-oil equations, "
        "which carry no species; resume it from a restart file with its layout tag.");
  }
  // A black-oil case resumes in the black-oil equations unless the file was
  // written on the pseudo-compositional route.
  return opened.tag.tagged && opened.tag.flowmodel == "CMP" ? BlackOilSizing::pseudo_compositional
                                                            : BlackOilSizing::black_oil_equations;
}

void restart_data() {
  auto& sha = sha_variables;
  auto& m = models();
  if (!std::filesystem::exists(restart_input_file)) {
    restart_stop("the case asks for a restart (restart = \"YES\") but the file does not exist.");
  }
  ff::print_list({""});
  ff::print_list({"    Reading restart data file: Data/Input/Restart.rst "});
  ff::print_list({""});

  OpenedRestart opened;
  opened.file.open(restart_input_file);
  RestartUnit unit{opened.file, restart_input_file};
  open_restart(opened, unit);
  unit.layout = opened.tag.layout;
  unit.hand_written = !opened.tag.tagged;
  sha.time = opened.time;
  if (!opened.tag.tagged &&
      (spc_variables.active_spc != 0 ||
       (htm_variables.active_thermal != 0 && htm_variables.heat_losses != 0))) {
    ff::print_list({"    The restart file has no layout tag: heat loss and species start afresh."});
  }
  sha.numimp = 0;

  // A black-oil case whose file was written on the pseudo-compositional route
  // resumes on that route: it reads the compositional record.
  if (flow_model() == FlowModel::black_oil && opened.tag.tagged && opened.tag.flowmodel == "CMP") {
    cmp_variables.eosmodel = fixed_text("PCMP", 20);
    sha.flowmodel = fixed_text("CMP", 20);
    m.cmp.pcmp_pvt();
  }

  switch (flow_model()) {
    case FlowModel::black_oil:
      m.bom.restart_data(unit);
      if (com_variables.active_com != 0) m.com.restart_data(unit);
      break;
    case FlowModel::compositional:
      m.cmp.restart_data(unit);
      if (htm_variables.active_thermal != 0) {
        m.htm.restart_data(unit);
        // A tagged file carries the heat-loss state after the thermal record.
        if (opened.tag.tagged) m.htm.restart_heat_loss(unit);
      }
      if (com_variables.active_com != 0) m.com.restart_data(unit);
      // A file without a layout tag carries no species block: they start from zero.
      if (spc_variables.active_spc != 0 && opened.tag.tagged) m.spc.restart_data(unit);
      break;
    case FlowModel::none:
      break;
  }

  // The run's well history: cumulatives and the last well values go on, and
  // so do the step length and the wells' Newton unknowns, except where an
  // uninterrupted run would start a control interval afresh.
  if (opened.tag.well_record && flow_model() != FlowModel::none) {
    read_well_record(unit);
    // The step length of the tag is in days, which need not read back to
    // the step's seconds; layout 3 carries them in the step record.
    StepRecord step{opened.tag.dt_days * 86400.0, sha.it, 0, {}};
    if (unit.layout >= 3) {
      step = read_step_record(unit, sha.time == 0.0);
      sha.it = step.it;
    }
    if (!starts_interval(sha.time)) {
      if (unit.layout >= 3) check_carried_wells(step);
      auto& next = restart_continuation;
      next.dt = step.dt;
      next.wells = true;
      next.current_wells = std::move(step.wells);
      if (flow_model() == FlowModel::black_oil && unit.layout >= 2) {
        next.qok = bom_variables.qok;
        next.qgk = bom_variables.qgk;
        next.qwk = bom_variables.qwk;
      }
    }
  } else {
    ff::print_list({"    The restart file has no well record: well cumulatives start at zero."});
  }
  read_record_end(unit);
}

void continue_well_modes() {
  const auto& next = restart_continuation;
  if (!next.wells) return;
  auto& sha = sha_variables;
  for (int w = 1; w <= sha.nw; ++w) {
    const CarriedWell* carried = carried_well(sha.well(w));
    if (carried == nullptr) continue;
    sha.typew(w) = fixed_text(carried->type, sha.typew(w).size());
    sha.wsop(w) = fixed_text(carried->mode, sha.wsop(w).size());
    sha.vsop1(w) = carried->target;
    sha.vsop2(w) = carried->end;
  }
}

void continue_well_unknowns() {
  auto& next = restart_continuation;
  if (!next.wells) return;
  next.wells = false;
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  const bool rates = flow_model() == FlowModel::black_oil && next.qok.allocated();
  const bool compositional = flow_model() == FlowModel::compositional;
  for (int i = 1; i <= sha.nw; ++i) {
    const int n = sha.well(i);
    if (next.current_wells.empty()) {
      cmp.pwfk(i) = cmp.bhfp(n);
      if (compositional) cmp.twfk(i) = cmp.bhft(n);
    } else if (const CarriedWell* carried = carried_well(n)) {
      cmp.pwfk(i) = carried->pwf;
      if (compositional) cmp.twfk(i) = carried->twf;
    }
    if (!rates) continue;
    for (int j = 1; j <= sha.nbpw(i); ++j) {
      const int c = sha.idbp(i, j);
      bom.qok(c) = next.qok(c);
      bom.qgk(c) = next.qgk(c);
      bom.qwk(c) = next.qwk(c);
    }
  }
}

void restart_cd_inter() {
  auto& sha = sha_variables;
  if (sha.ntime > 1) sha.cd = interval_at(sha.time);
  if (sha.nimp > 1) {
    for (int k = 1; k <= sha.nimp - 1; ++k) {
      if (sha.timp(k) <= sha.time && sha.time < sha.timp(k + 1)) {
        sha.cimp = k + 1;
        break;
      }
    }
  }
}

}  // namespace fimres
