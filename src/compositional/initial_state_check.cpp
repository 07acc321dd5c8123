#include "compositional/initial_state_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/peng_robinson_flash.hpp"
#include "core/sha_variables.hpp"
#include "flash/enthalpy.hpp"
#include "flash/flash_variables.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// Saturations and fractions may stray this far outside [0, 1] by rounding.
constexpr double fraction_slack = 1e-6;

// A value as the messages show it: six significant digits, "NaN" and "inf"
// spelt out.
std::string shown(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0.0 ? "inf" : "-inf";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

std::string str(int v) { return std::to_string(v); }

// The work unit's names of the quantities the messages show in work units.
std::string_view pressure_unit() {
  const std::string& units = sha_variables.workunits;
  if (keyword_is(units, "SI")) return "kPa";
  if (keyword_is(units, "LAB")) return "atm";
  return "psia";
}
std::string_view length_unit() {
  const std::string& units = sha_variables.workunits;
  if (keyword_is(units, "SI")) return "m";
  if (keyword_is(units, "FIELD")) return "ft";
  return "cm";
}
std::string pressure_text(double bar) {
  return shown(bar * sha_variables.presconv) + " " + std::string(pressure_unit());
}
std::string depth_text(double m) {
  return shown(m / sha_variables.lengconv) + " " + std::string(length_unit());
}

// What a fluid property describes, for the keys that set it.
enum class Aspect { volume, viscosity };

// How the initial state was set.
enum class Origin {
  restart,          // read from Data/Input/Restart.rst
  equilibrium,      // gravity-capillary equilibrium of the flow units
  property_arrays,  // "PROPARRAY": given block by block
};

// The words that name the input keys of a quantity, in the case file's own
// format: the JSON key paths, or the records of a keyword file.
class CaseKeys {
 public:
  CaseKeys() {
    std::error_code ec;
    keyword_ = !std::filesystem::is_regular_file("Data/Input/Solver.json", ec);
    const auto& sha = sha_variables;
    if (keyword_is(sha.restart, "YES")) {
      origin_ = Origin::restart;
    } else if (keyword_is(sha.initcond, "PROPARRAY")) {
      origin_ = Origin::property_arrays;
    } else {
      origin_ = Origin::equilibrium;
    }
    // A compositional case proper (not a black-oil case on the
    // pseudo-compositional route, which keeps the black-oil tables).
    const auto& cmp = cmp_variables;
    compositional_ = keyword_is(sha.flowmodel, "CMP") && !keyword_is(cmp.eosmodel, "PCMP");
    corner_point_ = keyword_is(sha.meshtype, "CORNERPOINT");
  }

  std::string restart_file() const { return "the restart file Data/Input/Restart.rst"; }

  // The keys of a well's inflow: the permeabilities across the wellbore
  // (along i alone in a core) and the perforations.
  std::string inflow_keys(bool core) const {
    if (keyword_)
      return std::string(core ? "PERMI" : "PERMI and PERMJ") +
             " and the well's perforations (NPERF)";
    return std::string(core ? "reservoir.mesh.permi"
                            : "reservoir.mesh.permi and reservoir.mesh.permj") +
           " and the well's perforations (wellcons.schedule)";
  }

  std::string depth_keys() const {
    if (corner_point_) {
      return keyword_ ? "the corner-point mesh file" : "the mesh file reservoir.mesh.file";
    }
    return keyword_ ? "TOPS and DZ" : "reservoir.mesh.dtop.value and reservoir.mesh.dk.value";
  }

  std::string depth(int c) const {
    return "the block's depth, " + depth_text(sha_variables.z(c)) + " (" + depth_keys() + ")";
  }

  std::string unit_key(int u, std::string_view key) const {
    if (keyword_) return upper_case(key) + " of UNIT" + str(u);
    return "initcond.flowunits." + str(u) + "." + std::string(key);
  }

  // The oil pressure of block c.
  std::string pressure(int c, int u) const {
    switch (origin_) {
      case Origin::restart:
        return restart_file();
      case Origin::property_arrays:
        return keyword_ ? "PO of INITCOND" : "initcond.po.value";
      case Origin::equilibrium:
        break;
    }
    std::string keys = depth(c) + ", " + unit_key(u, "refp") + ", " + unit_key(u, "refd");
    if (!keyword_is(sha_variables.initcond, "GRAVCAPEQU_COMPDEPTH")) {
      keys += ", " + unit_key(u, "dgoc");
    }
    keys += ", " + unit_key(u, "dwoc") + " and the phase densities of " + fluid(u);
    return keys;
  }

  std::string temperature(int c, int u) const {
    std::string keys;
    if (origin_ == Origin::restart) {
      keys = restart_file();
    } else if (!compositional_ && keyword_is(sha_variables.flowmodel, "CMP")) {
      keys = "the fixed temperature of black-oil cases";
    } else if (origin_ == Origin::property_arrays) {
      keys = keyword_ ? "TEMP of INITCOND" : "initcond.temp.value";
    } else {
      keys = unit_key(u, "reft") + ", " + unit_key(u, "tgrd") + " and " + depth(c);
    }
    if (htm_variables.active_thermal != 0 && keyword_is(sha_variables.model_form, "ISH")) {
      keys += ", and the enthalpy of " + enthalpy(u);
    }
    return keys;
  }

  std::string saturations(int c, int u) const {
    if (origin_ == Origin::restart) return restart_file();
    if (!compositional_ && origin_ == Origin::property_arrays) {
      return keyword_ ? "SW and SG of INITCOND" : "initcond.sw.value and initcond.sg.value";
    }
    std::string keys = rock_fluid(u) + ", " + pressure(c, u);
    if (compositional_) keys += ", " + composition(u);
    return keys;
  }

  std::string composition(int u) const {
    if (origin_ == Origin::restart) return restart_file();
    if (!compositional_) return fluid(u);
    if (origin_ == Origin::property_arrays) return keyword_ ? "Zi of INITCOND" : "initcond.zi.value";
    if (keyword_is(sha_variables.initcond, "GRAVCAPEQU_WOG")) {
      return unit_key(u, "zo") + " and " + unit_key(u, "zg");
    }
    return unit_key(u, "zi.value");
  }

  // The fluid description of flow unit u.
  std::string fluid(int u) const {
    const std::string n = str(u);
    if (keyword_) return "the fluid of UNIT" + n + " in PVTMODEL";
    if (compositional_) {
      return "pvtmodel.flowunits." + n + " (gasoilcomp, watprop) and pvtmodel.viscosity";
    }
    return "pvtmodel.flowunits." + n + " (pvttable, watprop, denoil, dengas, denwat)";
  }

  // The keys of one property of phase j (1 oil, 2 gas, 3 water) of flow
  // unit u: its volume (density, molar mass, formation volume factor,
  // dissolved ratios) or its viscosity.
  std::string phase_fluid(int u, int j, Aspect aspect) const {
    const std::string n = str(u);
    const bool viscosity = aspect == Aspect::viscosity;
    const bool water = j == 3 && cmp_variables.includewater == 0;
    if (keyword_) {
      if (water) {
        return (viscosity ? "RPW, VWO and CVW" : "RPW, BWO, CBW and DWSC") +
               std::string(" of UNIT") + n + " in PVTMODEL";
      }
      return fluid(u);
    }
    const std::string unit = "pvtmodel.flowunits." + n;
    if (water) {
      if (viscosity) {
        return compositional_ ? unit + ".watprop.vwo, cvw and rpw (pvtmodel.viscosity.watermodel)"
                              : unit + ".watprop.vwo, cvw and rpw";
      }
      return unit + ".watprop.bwo, cbw and rpw and " +
             (compositional_ ? unit + ".watprop.denwat" : unit + ".denwat");
    }
    if (compositional_) {
      return viscosity ? unit + ".gasoilcomp and pvtmodel.viscosity.hydrocarbonmodel"
                       : unit + ".gasoilcomp";
    }
    if (j == 1) {
      return viscosity ? unit + ".pvttable.uo and pr"
                       : unit + ".pvttable.bo, rs and pr, " + unit + ".denoil and dengas";
    }
    return viscosity ? unit + ".pvttable.ug and pr"
                     : unit + ".pvttable.bg, rv and pr, " + unit + ".dengas and denoil";
  }

  // A property of phase j at the block's state: its oil pressure p (bar)
  // and, on the compositional routes, its temperature t (K).
  std::string fluid_at(int c, int u, int j, Aspect aspect, double p,
                       std::optional<double> t = std::nullopt) const {
    std::string keys = phase_fluid(u, j, aspect);
    if (spc_variables.active_spc != 0 && aspect == Aspect::viscosity) {
      keys += keyword_ ? ", the species" : ", the species section";
    }
    keys += ", at the block's oil pressure " + pressure_text(p);
    if (t) keys += " and temperature " + shown(*t) + " K";
    return keys + " (" + pressure(c, u) + ")";
  }

  std::string enthalpy(int u) const {
    const std::string n = str(u);
    if (keyword_) return "CP1 .. CP5 of UNIT" + n + " in PVTMODEL";
    return "pvtmodel.flowunits." + n + ".gasoilcomp.CP1 .. CP5 and pvtmodel.flowunits." + n +
           ".watprop.CP";
  }

  std::string rock_energy(int u) const {
    if (keyword_) return "HCR of UNIT" + str(u) + " in THERMAL";
    return "thermal.flowunits." + str(u) + ".thermal_properties.heat_cap_r";
  }

  std::string conductivity(int u) const {
    if (keyword_) return "KO, KG, KW and KR of UNIT" + str(u) + " in THERMAL";
    return "thermal.flowunits." + str(u) + ".thermal_properties.conduct_o .. conduct_r";
  }

  std::string porosity(int c, int u) const {
    std::string keys = keyword_ ? "POROSITY, CPOR and PRPOR"
                                : "reservoir.mesh.por.value, reservoir.cpor and reservoir.prpor";
    if (htm_variables.active_thermal != 0) {
      keys += keyword_ ? ", BPOR and TRPOR of UNIT" + str(u)
                       : ", thermal.flowunits." + str(u) + ".thermal_expansion.bpor and trpor";
    }
    return keys + ", at the block's oil pressure (" + pressure(c, u) + ")";
  }

  std::string permeability() const {
    return keyword_ ? "PERMI, PERMJ and PERMK"
                    : "reservoir.mesh.permi.value, reservoir.mesh.permj.value and "
                      "reservoir.mesh.permk.value";
  }

  std::string rock_fluid(int u) const {
    if (keyword_) return "the tables of UNIT" + str(u) + " in ROCKFLUID";
    return "rockfluid.flowunits." + str(u);
  }

  std::string species() const {
    if (origin_ == Origin::restart) return restart_file();
    return keyword_ ? "the species" : "the species section";
  }

  // The key that sets the highest pressure the fluid description of flow
  // unit u covers.
  std::string pressure_range_key(int u) const {
    const std::string n = str(u);
    if (compositional_) {
      return keyword_ ? "MAXPRESS of UNIT" + n : "pvtmodel.flowunits." + n + ".maxpress";
    }
    return keyword_ ? "the last row of the PVT table of UNIT" + n
                    : "the last row of pvtmodel.flowunits." + n + ".pvttable.pr";
  }

 private:
  bool keyword_ = false;
  bool compositional_ = false;
  bool corner_point_ = false;
  Origin origin_ = Origin::equilibrium;
};

// The rule a pressure above twice the range of the fluid description
// breaks; `top` is the range's top (bar), `key` the input that sets it.
std::string more_than_twice(double top, const std::string& key) {
  return "more than twice the highest pressure the fluid description covers (" +
         pressure_text(top) + ", " + key + ")";
}

// The block of cell c as the grid numbers it, without the ghost layer.
std::string block_of(int c) {
  const auto& sha = sha_variables;
  return "block (" + str(sha.id_i(c) - 1) + ", " + str(sha.id_j(c) - 1) + ", " +
         str(sha.id_k(c) - 1) + ")";
}

// One kind of fault: the first block that shows it, and how many do.
struct Fault {
  std::string quantity;
  std::string rule;
  std::string value;  // the first block's value, with its unit
  std::string keys;   // the first block's input keys
  int first_cell = 0;
  int blocks = 0;
};

class Faults {
 public:
  // Records that cell c breaks `rule` for `quantity`. The value and key
  // texts are built only for the first block of a fault.
  template <typename Value, typename Keys>
  void add(int c, const std::string& quantity, std::string_view rule, Value&& value, Keys&& keys) {
    for (Fault& f : faults_) {
      if (f.quantity == quantity && f.rule == rule) {
        ++f.blocks;
        return;
      }
    }
    faults_.push_back({quantity, std::string(rule), value(), keys(), c, 1});
  }

  bool empty() const { return faults_.empty(); }
  std::size_t size() const { return faults_.size(); }

  // One line per fault, each ending with a line feed.
  std::string lines() const {
    std::string text;
    for (const Fault& f : faults_) {
      text += " Initial state: " + block_of(f.first_cell) + ", " + f.quantity + " " + f.value +
              ": " + f.rule + "; set by " + f.keys;
      if (f.blocks > 1) text += " (" + str(f.blocks - 1) + " more blocks)";
      text += '\n';
    }
    return text;
  }

 private:
  std::vector<Fault> faults_;
};

// The rules a value is held to.
enum class Rule { finite, positive, non_negative, fraction, porosity };

std::string_view rule_text(Rule rule) {
  switch (rule) {
    case Rule::finite:
      return "must be a finite number";
    case Rule::positive:
      return "must be positive and finite";
    case Rule::non_negative:
      return "must be finite and not negative";
    case Rule::fraction:
      return "must lie in [0, 1]";
    case Rule::porosity:
      return "must lie in (0, 1]";
  }
  return "";
}

bool holds(Rule rule, double v) {
  if (!std::isfinite(v)) return false;
  switch (rule) {
    case Rule::finite:
      return true;
    case Rule::positive:
      return v > 0.0;
    case Rule::non_negative:
      return v >= 0.0;
    case Rule::fraction:
      return v >= -fraction_slack && v <= 1.0 + fraction_slack;
    case Rule::porosity:
      return v > 0.0 && v <= 1.0;
  }
  return false;
}

// The checks of one pass over the active blocks.
class Check {
  template <typename Name>
  static std::string name_of(const Name& quantity) {
    if constexpr (std::is_invocable_v<const Name&>) {
      return quantity();
    } else {
      return std::string(quantity);
    }
  }

 public:
  // Holds `v` of cell c to `rule`; `unit` follows the value in the message.
  // `quantity` names it: a text, or a callable that makes the text, so that
  // a name put together from pieces is made only for a fault (the checks run
  // over every block).
  template <typename Name, typename Keys>
  void value(int c, const Name& quantity, double v, Rule rule, std::string_view unit,
             Keys&& key_text) {
    if (holds(rule, v)) return;
    faults_.add(
        c, name_of(quantity), rule_text(rule),
        [&] { return shown(v) + (unit.empty() ? "" : " " + std::string(unit)); }, key_text);
  }

  // A pressure (bar) held to be positive, shown in the work unit.
  template <typename Name, typename Keys>
  void pressure(int c, const Name& quantity, double bar, Keys&& key_text) {
    value(c, quantity, bar * sha_variables.presconv, Rule::positive, pressure_unit(), key_text);
  }

  // The oil pressure p (bar) of cell c of flow unit u against the range of
  // the fluid description.
  void pressure_range(int c, int u, double p) {
    const double top = fluid_pressure_limit(u);
    if (!(top > 0.0) || !std::isfinite(p) || p <= top) return;
    if (p > 2.0 * top) {
      faults_.add(
          c, "oil pressure", more_than_twice(top, keys.pressure_range_key(u)),
          [&] { return pressure_text(p); }, [&] { return keys.pressure(c, u); });
      return;
    }
    if (refuse_above_range) {
      PressureExcursion& e = refused_[u];
      e.blocks += 1;
      if (e.cell == 0 || p > e.pressure) {
        e.cell = c;
        e.pressure = p;
      }
      return;
    }
    if (above_range_++ == 0) {
      warning_ = " Warning: the initial oil pressure of " + block_of(c) + ", " +
                 pressure_text(p) + ", lies above the highest pressure the fluid description " +
                 "covers (" + pressure_text(top) + ", " + keys.pressure_range_key(u) +
                 "): the tables hold their last row there";
    }
  }

  // Prints the warning and every fault; stops the run when there is one.
  void conclude() {
    for (const auto& [u, e] : refused_) {
      const double top = fluid_pressure_limit(u);
      faults_.add(
          e.cell, "oil pressure",
          (e.blocks > 1 ? "the highest of " + str(e.blocks) + " blocks" : std::string("a block")) +
              " above the highest pressure the fluid description covers (" + pressure_text(top) +
              ", " + keys.pressure_range_key(u) +
              "): a fresh black-oil case holds the table's last row there, where its saturated " +
              "oil takes up no more gas and the steps cannot settle; the table must reach " +
              pressure_text(e.pressure),
          [&] { return pressure_text(e.pressure); }, [&] { return keys.pressure(e.cell, u); });
    }
    if (above_range_ > 0) {
      std::string line = warning_;
      if (above_range_ > 1) line += " (" + str(above_range_ - 1) + " more blocks)";
      ff::print_list({line});
    }
    if (faults_.empty()) return;
    // The fault lines travel with the stop, so that the process that prints
    // it shows them whichever process found them.
    stop_run(exit_case_error, faults_.lines() + " The initial state is refused: " +
                                  str(int(faults_.size())) +
                                  " fault(s) above, before the first time step.");
  }

  CaseKeys keys;
  // A fresh black-oil case, on the pseudo-compositional route, is refused
  // where a block lies above its PVT table (up to twice its last pressure;
  // above that every route refuses). The route holds the table's last row
  // above it, so saturated oil there sits on its bubble point at every
  // pressure with no gas to dissolve or free by a change of pressure: a
  // block's phase split flips as a Newton update moves its moles by a
  // trace, and with the phases' densities held the pressure swings with
  // it, so the steps do not converge. The black-oil equations run such a
  // state (a resumed case is checked as before), and the user's fix is a
  // table that reaches the reservoir's pressures.
  bool refuse_above_range = false;

 private:
  Faults faults_;
  int above_range_ = 0;
  std::string warning_;
  std::map<int, PressureExcursion> refused_;  // per flow unit, the highest block
};

const char* const phase_names[] = {"oil", "gas", "water"};

// Component i with its name ("2 (C3)").
std::string component_name(int i) {
  const auto& names = cmp_variables.cm_name;
  if (!names.allocated() || i < names.lbound(1) || i >= names.lbound(1) + names.size(1)) {
    return str(i);
  }
  return str(i) + " (" + std::string(trim(names(i))) + ")";
}

std::string phase_name(int p) {
  return p >= 1 && p <= 3 ? phase_names[p - 1] : "phase " + str(p);
}

// The rock of cell c of flow unit u at its oil pressure: porosity and
// permeabilities, which every flow model shares.
void check_rock(Check& check, int c, int u) {
  const auto& bom = bom_variables;
  const CaseKeys& keys = check.keys;
  const auto permeability = [&] { return keys.permeability(); };
  check.value(c, "porosity", bom.fik(c), Rule::porosity, "", [&] { return keys.porosity(c, u); });
  check.value(c, "permeability in i", bom.kxk(c), Rule::non_negative, "m2", permeability);
  check.value(c, "permeability in j", bom.kyk(c), Rule::non_negative, "m2", permeability);
  check.value(c, "permeability in k", bom.kzk(c), Rule::non_negative, "m2", permeability);
}

// The enthalpy of every component on its own at the temperature t (K) of
// cell c of flow unit u, as the thermal model evaluates it for any amount of
// the component, however small: a Newton update or a derivative that brings
// a component the block does not yet hold reads it. The first package takes
// the ideal-gas enthalpy of each hydrocarbon, the second the ideal-gas heat
// capacity and enthalpy of each component of its fluid (water included when
// it takes part in the flash).
void check_component_enthalpies(Check& check, int c, int u, double t) {
  const auto& cmp = cmp_variables;
  const CaseKeys& keys = check.keys;
  const auto coefficients = [&] { return keys.enthalpy(u) + ", at " + shown(t) + " K"; };
  if (keyword_is(cmp.eosversion, "2")) {
    const auto& cp = flash_variables::state.oilmixture.parameters.cp;
    if (!cp.allocated()) return;
    static Array<double, 1> heat_capacity, h;
    phase_properties::calculatecp(t, cp, heat_capacity);
    phase_properties::calculateidealgasenthalpycomponent(t, cp, h);
    for (int i = 1; i <= cp.size(1); ++i) {
      check.value(c, [&] { return "ideal-gas heat capacity of component " + component_name(i); },
                  heat_capacity(i), Rule::finite, "J/(mol K)", coefficients);
      check.value(c, [&] { return "ideal-gas enthalpy of component " + component_name(i); }, h(i),
                  Rule::finite, "J/mol", coefficients);
    }
    return;
  }
  static Array<double, 2> h_ig;
  enthalpy_gideal(u, t, h_ig);
  for (int i = 1; i <= cmp.nnoc; ++i) {
    check.value(c, [&] { return "ideal-gas enthalpy of component " + component_name(i); }, h_ig(i, 1),
                Rule::finite, "J/mol", coefficients);
  }
}

// The compositional model's state, which every fresh black-oil case takes
// too (the pseudo-compositional route), with the thermal and species models
// riding on it.
void check_compositional(Check& check) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& htm = htm_variables;
  const CaseKeys& keys = check.keys;
  const int nfp = cmp.numfluidphases;
  const int ncomp = cmp.nnoc + 1;
  const bool pseudo = keyword_is(cmp.eosmodel, "PCMP");
  const bool thermal = htm.active_thermal != 0;

  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const int u = sha.funit(c);
    const double p = cmp.press_phase_k(1, c);
    const double t = cmp.temperature_k(c);
    const auto pressure_keys = [&] { return keys.pressure(c, u); };

    // The primary state.
    check.pressure(c, "oil pressure", p, pressure_keys);
    if (std::isfinite(p)) check.pressure_range(c, u, p);
    for (int j = 2; j <= nfp && j <= 3; ++j) {
      check.pressure(c, [&] { return phase_name(j) + " pressure"; }, cmp.press_phase_k(j, c), [&] {
        return keys.rock_fluid(u) + " (capillary pressure), " + pressure_keys();
      });
    }
    check.value(c, "temperature", t, Rule::positive, "K", [&] { return keys.temperature(c, u); });
    double total = 0.0;
    for (int i = 1; i <= ncomp; ++i) {
      const double moles = cmp.mol_i_k(i, c);
      check.value(c, [&] { return "moles of component " + component_name(i); }, moles, Rule::non_negative,
                  "mol/m3",
                  [&] { return keys.composition(u) + ", " + pressure_keys(); });
      total += moles;
    }
    check.value(c, "fluid moles", total, Rule::positive, "mol/m3",
                [&] { return keys.composition(u) + ", " + keys.porosity(c, u); });

    // The phases the flash found and their properties.
    for (int j = 1; j <= nfp; ++j) {
      const std::string phase = phase_name(j);
      // A phase the flash did not find has no composition of its own (its
      // molar mass and density may be 0): its properties need only be
      // finite.
      const Rule physical = cmp.phase_mol_k(j, c) > 0.0 ? Rule::positive : Rule::finite;
      const auto at_block = [&] { return keys.fluid_at(c, u, j, Aspect::volume, p, t); };
      const auto viscosity_at = [&] { return keys.fluid_at(c, u, j, Aspect::viscosity, p, t); };
      check.value(c, [&] { return phase + " saturation"; }, cmp.saturation_k(j, c), Rule::fraction, "",
                  [&] { return keys.saturations(c, u); });
      for (int i = 1; i <= ncomp; ++i) {
        check.value(c,
                    [&] {
                      return "mole fraction of component " + component_name(i) + " in the " + phase +
                             " phase";
                    },
                    cmp.mol_frac_k(i, j, c), Rule::fraction, "",
                    [&] { return keys.composition(u) + ", " + at_block(); });
      }
      check.value(c, [&] { return phase + " molar density"; }, cmp.phase_mol_den_k(j, c), physical, "mol/m3",
                  at_block);
      check.value(c, [&] { return phase + " molar mass"; }, cmp.phase_mw_k(j, c), physical, "", at_block);
      check.value(c, [&] { return phase + " density"; }, cmp.phase_density_k(j, c), physical, "kg/m3", at_block);
      check.value(c, [&] { return phase + " viscosity"; }, cmp.phase_visc_k(j, c) / sha.viscconv, physical, "cP",
                  viscosity_at);
      check.value(c, [&] { return phase + " relative permeability"; }, cmp.relative_perm_k(j, c),
                  Rule::non_negative, "", [&] { return keys.rock_fluid(u); });
      check.value(c, [&] { return phase + " mobility"; }, cmp.phase_mobility_k(j, c), Rule::non_negative, "",
                  [&] { return keys.rock_fluid(u) + ", " + viscosity_at(); });
      if (pseudo && j <= 3) {
        check.value(c, [&] { return phase + " formation volume factor"; }, cmp.fvfinv(j, c), physical, "",
                    at_block);
      }
      if (thermal) {
        check.value(c, [&] { return phase + " molar enthalpy"; }, htm.mol_ph_h_k(j, c), Rule::finite, "J/mol",
                    [&] { return keys.enthalpy(u) + ", " + at_block(); });
      }
    }

    check_rock(check, c, u);

    if (thermal) {
      check_component_enthalpies(check, c, u, t);
      const auto enthalpy_at = [&] {
        return keys.enthalpy(u) + ", at the block's temperature " + shown(t) + " K (" +
               keys.temperature(c, u) + ")";
      };
      check.value(c, "fluid molar enthalpy", htm.total_molar_enth_k(c), Rule::finite, "J/mol",
                  enthalpy_at);
      check.value(c, "enthalpy per bulk volume", htm.total_h_k(c), Rule::finite, "J/m3",
                  enthalpy_at);
      for (int j = 1; j <= cmp.n_phases; ++j) {
        const bool rock = j > nfp;
        check.value(c,
                    [&] {
                      return (rock ? std::string("rock") : phase_name(j)) + " molar internal energy";
                    },
                    htm.mol_ph_u_k(j, c), Rule::finite, "J/mol",
                    [&] { return rock ? keys.rock_energy(u) : enthalpy_at(); });
      }
      check.value(c, "thermal conductivity", htm.conductivity_total_k(c), Rule::non_negative,
                  "W/(m K)", [&] { return keys.conductivity(u); });
    }
  }
}

// The black-oil equations' state: a black-oil case resumed from a restart
// file written by them.
void check_black_oil(Check& check) {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  const CaseKeys& keys = check.keys;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const int u = sha.funit(c);
    const double p = bom.pok(c);
    const auto volume = [&](int j) {
      return [&, j] { return keys.fluid_at(c, u, j, Aspect::volume, p); };
    };
    const auto viscosity = [&](int j) {
      return [&, j] { return keys.fluid_at(c, u, j, Aspect::viscosity, p); };
    };
    const auto state = [&] { return keys.restart_file(); };
    const auto capillary = [&] { return keys.rock_fluid(u) + " (capillary pressure), " + state(); };

    check.pressure(c, "oil pressure", p, state);
    if (std::isfinite(p)) check.pressure_range(c, u, p);
    check.pressure(c, "gas pressure", bom.pgk(c), capillary);
    check.pressure(c, "water pressure", bom.pwk(c), capillary);
    // A negative gas-saturation unknown is undersaturated oil: the free gas
    // is what must lie in [0, 1].
    check.value(c, "gas saturation", bom.sgk(c), Rule::finite, "", state);
    check.value(c, "free gas saturation", bom_free_gas(bom.sgk(c)), Rule::fraction, "", state);
    check.value(c, "water saturation", bom.swk(c), Rule::fraction, "", state);
    check.value(c, "oil saturation", bom.sok(c), Rule::fraction, "", state);

    check.value(c, "oil b factor (1/Bo)", bom.bok(c), Rule::positive, "", volume(1));
    check.value(c, "gas b factor (1/Bg)", bom.bgk(c), Rule::positive, "", volume(2));
    check.value(c, "water b factor (1/Bw)", bom.bwk(c), Rule::positive, "", volume(3));
    check.value(c, "dissolved gas-oil ratio", bom.rsfk(c), Rule::non_negative, "", volume(1));
    check.value(c, "vaporised oil-gas ratio", bom.rvk(c), Rule::non_negative, "", volume(2));
    check.value(c, "oil viscosity", bom.uok(c) / sha.viscconv, Rule::positive, "cP",
                viscosity(1));
    check.value(c, "gas viscosity", bom.ugk(c) / sha.viscconv, Rule::positive, "cP",
                viscosity(2));
    check.value(c, "water viscosity", bom.uwk(c) / sha.viscconv, Rule::positive, "cP",
                viscosity(3));
    check.value(c, "oil density", bom.dnok(c), Rule::positive, "kg/m3", volume(1));
    check.value(c, "gas density", bom.dngk(c), Rule::positive, "kg/m3", volume(2));
    check.value(c, "water density", bom.dnwk(c), Rule::positive, "kg/m3", volume(3));

    check_rock(check, c, u);
    const auto rock_fluid = [&] { return keys.rock_fluid(u); };
    check.value(c, "gas relative permeability", bom.krgk(c), Rule::non_negative, "", rock_fluid);
    check.value(c, "water relative permeability", bom.krwk(c), Rule::non_negative, "", rock_fluid);
    check.value(c, "oil relative permeability", bom.krok(c), Rule::non_negative, "", rock_fluid);
  }
}

// Species concentrations, at the start of a run all 0 unless a restart file
// gives them.
void check_species(Check& check) {
  const auto& sha = sha_variables;
  const auto& spc = spc_variables;
  if (spc.active_spc == 0 || !spc.x_spc_k.allocated()) return;
  const int first_phase = spc.x_spc_k.lbound(2);
  const int phases = spc.x_spc_k.size(2);
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    for (int s = 1; s <= numerical_control.n_spc; ++s) {
      for (int j = first_phase; j < first_phase + phases; ++j) {
        check.value(c,
                    "concentration of species " + str(s) + " (" +
                        std::string(trim(spc.x_spc_name(s))) + ") in phase " + str(j),
                    spc.x_spc_k(s, j, c, 1), Rule::non_negative, "",
                    [&] { return check.keys.species(); });
      }
    }
  }
}

}  // namespace

std::string equilibrium_key(int unit, std::string_view key) {
  return CaseKeys().unit_key(unit, key);
}

std::string depth_keys() { return CaseKeys().depth_keys(); }

double fluid_pressure_limit(int unit) {
  const auto& sha = sha_variables;
  const bool compositional =
      keyword_is(sha.flowmodel, "CMP") && !keyword_is(cmp_variables.eosmodel, "PCMP");
  if (compositional) return sha.maxpress.allocated() ? sha.maxpress(unit) : 0.0;
  return sha.npvt.allocated() && sha.npvt(unit) >= 1 ? sha.vpr(unit, sha.npvt(unit)) : 0.0;
}

std::vector<PressureExcursion> pressures_above_range() {
  const auto& sha = sha_variables;
  const bool black_oil = keyword_is(sha.flowmodel, "BOM");
  std::vector<PressureExcursion> above(static_cast<std::size_t>(std::max(sha.nfunit, 0)));
  std::vector<double> top(above.size());
  for (std::size_t u = 0; u < above.size(); ++u)
    top[u] = fluid_pressure_limit(static_cast<int>(u) + 1);
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const int u = sha.funit(c);
    if (u < 1 || u > sha.nfunit) continue;
    const double limit = top[static_cast<std::size_t>(u - 1)];
    const double p = black_oil ? bom_variables.pok(c) : cmp_variables.press_phase_k(1, c);
    if (!(limit > 0.0) || !(p > limit) || !std::isfinite(p)) continue;
    PressureExcursion& e = above[static_cast<std::size_t>(u - 1)];
    e.blocks += 1;
    if (e.cell == 0 || p > e.pressure) {
      e.cell = c;
      e.pressure = p;
    }
  }
  return above;
}

std::string pressure_range_excursion(int unit, const PressureExcursion& excursion, double time) {
  const auto& sha = sha_variables;
  const std::string& units = sha.workunits;
  const std::string_view time_unit = keyword_is(units, "LAB")     ? "s"
                                     : keyword_is(units, "LABUN") ? "min"
                                                                  : "days";
  const std::string others =
      excursion.blocks > 1 ? ", as do " + str(excursion.blocks - 1) + " more of its blocks" : "";
  return "at " + shown(time / sha.timeconv) + " " + std::string(time_unit) +
         " the oil pressure of " + block_of(excursion.cell) + " of flow unit " + str(unit) + ", " +
         pressure_text(excursion.pressure) +
         ", lies above the highest pressure the unit's fluid description covers (" +
         pressure_text(fluid_pressure_limit(unit)) + ", " + CaseKeys().pressure_range_key(unit) +
         ")" + others + ": the tables hold their last row there";
}

std::string pressure_range_warning(int unit, const PressureExcursion& excursion, double time) {
  return "Warning: " + pressure_range_excursion(unit, excursion, time) +
         "; no further warning for this unit";
}

bool pressure_within_range(int unit, double p) {
  const double limit = fluid_pressure_limit(unit);
  return p > 0.0 && std::isfinite(p) && !(limit > 0.0 && p > 2.0 * limit);
}

bool state_within_range(int unit, double p, double t) {
  return pressure_within_range(unit, p) && t > 0.0 && std::isfinite(t);
}

void check_equilibrium_block(int unit, int i, int j, int k, double p_o, double t) {
  if (state_within_range(unit, p_o, t)) return;
  const double limit = fluid_pressure_limit(unit);
  const bool pressure_fits = pressure_within_range(unit, p_o);
  const CaseKeys keys;
  const int c = sha_variables.idm(i, j, k);
  std::string fault;
  if (!pressure_fits) {
    const std::string_view rule =
        p_o > 0.0 && std::isfinite(p_o) ? "" : rule_text(Rule::positive);
    fault = "oil pressure " + pressure_text(p_o) + ": " +
            (rule.empty() ? more_than_twice(limit, keys.pressure_range_key(unit))
                          : std::string(rule)) +
            "; set by " + keys.pressure(c, unit);
  } else {
    fault = "temperature " + shown(t) + " K: " + std::string(rule_text(Rule::positive)) +
            "; set by " + keys.temperature(c, unit);
  }
  stop_run(exit_case_error, " Initial state: " + block_of(c) + ", " + fault +
                                " (the gravity-capillary equilibrium of flow unit " + str(unit) +
                                ")");
}

void check_equilibrium_reference(int unit) {
  const auto& sha = sha_variables;
  const double p = sha.refp(unit);
  const double t = sha.reft(unit);
  if (state_within_range(unit, p, t)) return;
  const double limit = fluid_pressure_limit(unit);
  const bool pressure_positive = p > 0.0 && std::isfinite(p);
  const bool pressure_fits = pressure_within_range(unit, p);
  const CaseKeys keys;
  std::string fault;
  if (!pressure_fits) {
    fault = keys.unit_key(unit, "refp") + " = " + pressure_text(p) + ": " +
            (pressure_positive ? more_than_twice(limit, keys.pressure_range_key(unit))
                               : std::string(rule_text(Rule::positive)));
  } else {
    fault = keys.unit_key(unit, "reft") + " = " + shown(t) + " K: " +
            std::string(rule_text(Rule::positive));
  }
  stop_run(exit_case_error, " Initial state: the reference state of flow unit " + str(unit) +
                                ", " + fault);
}

void check_well_inflow() {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  if (!sha.nbpw.allocated() || !sha.idbp.allocated() || !bom.kxk.allocated() ||
      !bom.kyk.allocated()) {
    return;
  }
  const bool core = keyword_is(sha.meshtype, "CORE");
  for (int w = 1; w <= sha.nw; ++w) {
    if (sha.nbpw(w) < 1 || keyword_is(sha.wsop(w), "SHUT")) continue;
    std::string blocks;
    bool flows = false;
    for (int j = 1; j <= sha.nbpw(w); ++j) {
      const int c = sha.idbp(w, j);
      if (bom.kxk(c) > 0.0 && (core || bom.kyk(c) > 0.0)) flows = true;
      if (j <= 3) blocks += (j > 1 ? ", " : "") + block_of(c);
    }
    if (flows) continue;
    if (sha.nbpw(w) > 3) blocks += " and " + str(sha.nbpw(w) - 3) + " more";
    stop_run(exit_case_error,
             " Well " + str(sha.well(w)) + ": every perforation lies in a block whose " +
                 "permeability " + (core ? "along i" : "along i or j") + " is 0 (" + blocks +
                 "), so the well can take no fluid; set by " + CaseKeys().inflow_keys(core));
  }
}

void check_initial_state() {
  const auto& sha = sha_variables;
  Check check;
  check.refuse_above_range = keyword_is(sha.flowmodel, "CMP") &&
                             keyword_is(cmp_variables.eosmodel, "PCMP") &&
                             keyword_is(sha.restart, "NOT");
  if (keyword_is(sha.flowmodel, "CMP")) {
    check_compositional(check);
  } else if (keyword_is(sha.flowmodel, "BOM")) {
    check_black_oil(check);
  } else {
    return;
  }
  check_species(check);
  check.conclude();
}

}  // namespace fimres
