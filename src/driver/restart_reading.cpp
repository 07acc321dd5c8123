#include "driver/restart_reading.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

using restart_record::next_record;
using restart_record::parse_int;
using restart_record::parse_real;

[[noreturn]] void restart_stop(const std::string& what) {
  restart_record::fail(what);
}

struct CaseLayout {
  std::string flowmodel;
  int nb = 0, ncomp = 0, thermal = 0, heatloss = 0, addons = 0, species = 0, phases = 0;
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
  return c;
}

// Stops the run when the tag does not fit the case, naming the field.
void check_tag(const RestartTag& tag) {
  const CaseLayout c = case_layout();
  if (keyword_is(c.flowmodel, "CMP") && keyword_is(tag.flowmodel, "BOM")) {
    restart_stop(
        "it was written by the black-oil equations (flowmodel=BOM) and cannot resume "
        "a compositional case.");
  }
  auto field = [](const char* name, int file, int here) {
    if (file != here) {
      restart_stop("its " + std::string(name) + "=" + std::to_string(file) +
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
    restart_stop("its phases=" + std::to_string(tag.phases) +
                 " does not fit the case, which has phases=" + std::to_string(c.phases) + ": " +
                 std::to_string(cmp.numfluidphases) + " fluid (initialset.fluid_phases) and " +
                 std::to_string(cmp.numnofluidphases) +
                 " non-fluid (initialset.no_fluid_phases; a keyword case has the rock); the "
                 "file was written by a case of " +
                 std::to_string(tag.phases) + " phases.");
  }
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
  if (!(time >= 0.0)) {
    restart_stop("its time (line 1)," + value + " s, is negative; it must lie from 0 up to the "
                 "last report time.");
  }
  if (sha.nimp >= 1 && time >= sha.timp(sha.nimp)) {
    restart_stop("its time (line 1)," + value + " s, is at or after the last report time," +
                 ff::list_directed({sha.timp(sha.nimp)}) + " s: nothing is left to run.");
  }
}

void open_restart(OpenedRestart& opened, RestartUnit& unit) {
  if (!opened.file) {
    restart_stop("the case asks for a restart (restart = \"YES\") but the file cannot be read.");
  }
  if (!next_record(unit)) restart_stop("the file is empty; line 1 must hold the time.");
  const auto first = trim(unit.record);
  if (!parse_real(first.substr(0, first.find(' ')), opened.time)) {
    restart_stop("line 1 must hold the time in seconds, not \"" + excerpt(first) + "\".");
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
         " layout=" + std::to_string(restart_file_layout) + " dt=" + days(sha.dt);
}

RestartTag parse_restart_tag(const std::string& line) {
  RestartTag tag;
  if (is_blank(line)) return tag;
  std::istringstream words(line);
  std::string word;
  words >> word;
  if (word != tag_word) {
    restart_stop("line 2 is not a restart layout tag (it should start with \"" +
                 std::string(tag_word) + "\").");
  }
  std::map<std::string, std::string> values;
  while (words >> word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos)
      restart_stop("layout tag item \"" + excerpt(word) + "\" has no value.");
    values[word.substr(0, eq)] = word.substr(eq + 1);
  }
  auto text = [&](const char* name) {
    const auto it = values.find(name);
    if (it == values.end()) {
      restart_stop("the layout tag has no \"" + std::string(name) + "\".");
    }
    return it->second;
  };
  auto number = [&](const char* name) {
    int v = 0;
    if (!parse_int(text(name), v)) {
      restart_stop("the layout tag's " + std::string(name) + " is not a whole number.");
    }
    return v;
  };
  tag.tagged = true;
  tag.flowmodel = text("flowmodel");
  if (tag.flowmodel != "CMP" && tag.flowmodel != "BOM") {
    restart_stop("the layout tag's flowmodel must be CMP or BOM, not \"" + excerpt(tag.flowmodel) +
                 "\".");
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
    tag.layout = number("layout");
    if (tag.layout < 1 || tag.layout > restart_file_layout) {
      restart_stop("its layout=" + std::to_string(tag.layout) +
                   " is not one this build reads (1 to " + std::to_string(restart_file_layout) +
                   ").");
    }
  }
  if (values.count("dt") != 0) {
    if (!parse_real(values["dt"], tag.dt_days) || !(tag.dt_days >= 0.0) ||
        !std::isfinite(tag.dt_days)) {
      restart_stop("the layout tag's dt must be a step length in days (0 or more), not \"" +
                   excerpt(values["dt"]) + "\".");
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
    StepRecord step{opened.tag.dt_days * 86400.0, sha.it, {}};
    if (unit.layout >= 3) {
      step = read_step_record(unit);
      sha.it = step.it;
    }
    if (!starts_interval(sha.time)) {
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
}

void continue_well_modes() {
  const auto& next = restart_continuation;
  if (!next.wells) return;
  auto& sha = sha_variables;
  for (int w = 1; w <= sha.nw; ++w) {
    const CarriedWell* carried = carried_well(sha.well(w));
    if (carried == nullptr) continue;
    const std::string_view scheduled = trim(sha.wsop(w));
    if (carried->mode != scheduled && carried->mode != "BHFP" && carried->mode != "SHUT") {
      restart_stop("its step record gives well " + std::to_string(sha.well(w)) + " the mode " +
                   excerpt(carried->mode) + ", which is neither its scheduled mode " +
                   std::string(scheduled) + " nor BHFP or SHUT.");
    }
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
  if (sha.ntime > 1) {
    if (sha.time > sha.vtime(sha.ntime)) {
      sha.cd = sha.ntime;
    } else {
      sha.cd = sha.ntime;
      for (int k = 1; k <= sha.ntime - 1; ++k) {
        if (sha.vtime(k) <= sha.time && sha.time < sha.vtime(k + 1)) {
          sha.cd = k;
          break;
        }
      }
    }
  }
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
