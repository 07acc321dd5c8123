// "species.modifiers": the flow-modifier list of every species, with the
// readers of the water relative-permeability reduction, the species' own
// relative permeabilities and the upgrading reactions. The polymer
// viscosity readers are in spc_json_visco.cpp.
#include "json_case/spc_json_modifiers.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/case_words.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_rockfluid_table.hpp"
#include "json_case/json_species.hpp"
#include "species/characterization.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

namespace fm = flow_modificators;
namespace ch = characterization;
namespace range = value_range;
using modifier_input::molecular_weight;
using modifier_input::read_optional;
using modifier_input::read_required;
using species_input::banner;
using species_input::length;
using species_input::name_of;

constexpr std::size_t text_width = 20;  // keywords, reaction names and phases

std::string number(int i) {
  return std::to_string(i);
}

// Concentrations in ppm to amounts per unit volume of species ispc.
double per_mole(int ispc) {
  // A missing or non-positive molecular weight gives factor 0, which avoids a division by zero but
  // turns every concentration multiplied by it into 0. With ppmconv 1 and a weight of 40 the
  // factor is 0.025.
  const double mw = molecular_weight(ispc);
  return mw > 0.0 ? sha_variables.ppmconv / mw : 0.0;
}

// The object a keyword builds, or nothing for "VISCOSITY_" and for a
// keyword outside the table (`known` false).
std::shared_ptr<fm::Property> make_modifier(const std::string& keyword, bool& known) {
  // A null result has two meanings, so the caller must test known before the pointer: null with
  // known true is a valid keyword that builds nothing, null with known false is a fault to report.
  known = true;
  if (keyword_is(keyword, "PERMEABILITY")) return std::make_shared<fm::Spcperm>();
  if (keyword_is(keyword, "POLYMER_Krw_MOD")) return std::make_shared<fm::Pol_krw_mod>();
  if (keyword_is(keyword, "POROSITY")) return std::make_shared<fm::Spcpor>();
  if (keyword_is(keyword, "RELATIVE_PERMEABILITY")) return std::make_shared<fm::Spckr>();
  if (keyword_is(keyword, "UPGRADING")) return std::make_shared<fm::Spcup>();
  if (keyword_is(keyword, "VISCOSITY_")) return nullptr;
  if (keyword_is(keyword, "VISCOSITY_CARR")) return std::make_shared<fm::Carreau>();
  if (keyword_is(keyword, "VISCOSITY_HER_BULK")) return std::make_shared<fm::Herschel_bulkley>();
  if (keyword_is(keyword, "VISCOSITY_HER_BULK_PAL_RHODES")) {
    return std::make_shared<fm::Herschel_bulkley_pal_rhodes>();
  }
  known = false;
  return nullptr;
}

// What the run-time evaluation needs of the species before a modifier:
// the species kinds met in number order up to species ispc.
bool kind_met_up_to(int ispc, bool (*is_kind)(const ch::Specie*)) {
  const auto& props = ch::state.spc_props;
  // Species ispc itself counts, later ones do not: for ispc 3 a match at species 1 or 3 is enough,
  // one at species 4 is not. The allocation test must stay ahead of size(1), and the size bound
  // keeps the index inside the array when fewer properties exist than ispc.
  for (int i = 1; i <= ispc && props.allocated() && i <= props.size(1); ++i) {
    // The predicates use dynamic_cast, which yields null for a null pointer, so a species without
    // properties simply does not match.
    if (is_kind(props(i).p.get())) return true;
  }
  return false;
}
bool is_polymer(const ch::Specie* s) {
  return dynamic_cast<const ch::Polymer*>(s) != nullptr;
}
bool is_nanoparticle(const ch::Specie* s) {
  return dynamic_cast<const ch::Nanoparticle*>(s) != nullptr;
}

// Builds the object of entry j of species i and reads it; returns it (or
// nothing for an empty slot).
std::shared_ptr<fm::Property> read_entry(JsonDocument& json, int i, int j, int& upgrading,
                                         int& err) {
  // The list position is written in parentheses after the species number: entry 1 of species 2 is
  // "species.modifiers.2(1)". The member paths of the entry are formed by appending to this text.
  const std::string path = "species.modifiers." + number(i) + "(" + number(j) + ")";
  std::string keyword;
  // A keyword that is present but cannot be read falls through both branches without a line
  // printed here. It still reaches the err assignment below, so all three kinds of failure mark
  // the reading as faulty and leave the slot empty.
  if (!json.get(path + ".property", keyword)) {
    if (json.failed()) {
      json.print_error();
    } else if (json.absent(path + ".property")) {
      ff::print_list({"The property modifier by specie", i, "was not found"});
    }
    err = 1;
    return nullptr;
  }
  bool known = false;
  std::shared_ptr<fm::Property> object = make_modifier(keyword, known);
  if (!known) {
    report_fault("The modifier selected for specie " + number(i) + " property " + number(j) +
                     " is not available: " + path + ".property \"" +
                     std::string(trim_right(keyword)) +
                     "\" is not one of \"PERMEABILITY\", \"POLYMER_Krw_MOD\", \"POROSITY\", "
                     "\"RELATIVE_PERMEABILITY\", \"UPGRADING\", \"VISCOSITY_\", \"VISCOSITY_CARR\", "
                     "\"VISCOSITY_HER_BULK\", \"VISCOSITY_HER_BULK_PAL_RHODES\"",
                 err);
    return nullptr;
  }
  // Only "VISCOSITY_" gets here with a null object, because unknown keywords have already
  // returned. Its slot stays empty without a fault.
  if (object == nullptr) return nullptr;
  // The keyword is stored before the kind is examined, so even the kinds that have no reader below
  // carry it.
  object->property = fixed_text(keyword, text_width);

  // The object's dynamic type picks the reader. Spcperm and Spcpor have no branch here, so for
  // them nothing beyond the keyword is read from the entry.
  if (auto* p = dynamic_cast<fm::Pol_krw_mod*>(object.get())) {
    spc_json_pol_krw_mod(json, path, i, *p, err);
  } else if (auto* p = dynamic_cast<fm::Spckr*>(object.get())) {
    spc_json_rel_perm(json, path, i, *p, err);
  } else if (auto* p = dynamic_cast<fm::Spcup*>(object.get())) {
    // Each evaluation replaces the generation rates and the heat of the
    // block, so a second upgrading modifier would silently undo the first.
    if (++upgrading > 1) {
      report_fault("Specie " + number(i) + ": " + path +
                       " is a second UPGRADING modifier: a case may hold one",
                   err);
    }
    // The members are read even for a surplus UPGRADING entry, so that faults inside it are listed
    // in the same run.
    spc_json_upgrading(json, path, i, *p, err);
  } else if (auto* p = dynamic_cast<fm::Carreau*>(object.get())) {
    // The inaccessible pore volume comes from the last polymer met.
    if (!kind_met_up_to(i, is_polymer)) {
      report_fault(
          "Specie " + number(i) + ": " + path +
              " VISCOSITY_CARR needs a POLYMER species at or before it (species.config.names "
              "and their species.properties)",
          err);
    }
    spc_json_visco_carreau(json, path, i, *p, err);
    // This test must follow the reader, since it depends on the sinergy value of the entry just
    // read. Species 1 has no predecessor, so a sinergy of 1 is accepted from species 2 onwards.
    if (p->sinergy == 1 && i < 2) {
      report_fault("Specie " + number(i) + ": " + path +
                       ".sinergy reads the species before it, and there is none",
                   err);
    }
  } else if (auto* p = dynamic_cast<fm::Herschel_bulkley*>(object.get())) {
    spc_json_visco_herschel(json, path, i, *p, err);
  } else if (auto* p = dynamic_cast<fm::Herschel_bulkley_pal_rhodes*>(object.get())) {
    spc_json_visco_herschel_pal(json, path, i, *p, err);
  }
  // The object is returned even when its reader reported faults. Only err tells that its values
  // may be incomplete.
  return object;
}

}  // namespace

void spc_json_modifiers(JsonDocument& json, int& err) {
  banner(20, "Species Flow Modifiers");
  const int nsp = numerical_control.n_spc;
  auto& lists = fm::state.spcallmodifiers;
  // The assignment discards the lists of any earlier reading, and a negative species count is
  // treated as 0.
  lists = Array<fm::Allmodifiers, 1>(std::max(nsp, 0));
  // The counter lives outside the species loop and is passed by reference to each entry, so one
  // UPGRADING modifier at species 1 and another at species 3 also count as two.
  int upgrading = 0;

  for (int i = 1; i <= nsp; ++i) {
    const std::string list_path = "species.modifiers." + number(i);
    const std::optional<bool> exists = species_input::entry_found(json, list_path, err);
    // The optional is tested before it is dereferenced. With no answer or a false one, the species
    // keeps its default list and the loop moves on to the next.
    if (!exists || !*exists) continue;

    fm::Allmodifiers& list = lists(i);
    int entries = 0;
    // Entries are found by probing the next position until one is missing, so they must be
    // numbered without gaps. The limit of 99 bounds the probing.
    while (entries < 99 && json.exists(list_path + "(" + number(entries + 1) + ")")) {
      ++entries;
      // Entries beyond the capacity are counted but not read, which keeps the write inside the
      // modifiers array. The list position starts at 1 and the array at 0, hence the subtraction.
      if (entries <= fm::max_modifiers) {
        list.modifiers[std::size_t(entries - 1)].p = read_entry(json, i, entries, upgrading, err);
      }
    }
    // Too many entries void the whole list: those already read into the slots are dropped again by
    // the reset, though faults reported while reading them remain in err.
    if (entries > fm::max_modifiers) {
      ff::print_list({"There is no support for more than 5 modifiers per specie"});
      err = 1;
      list = fm::Allmodifiers{};
    } else {
      // The count includes slots whose pointer is null, such as a "VISCOSITY_" entry or one with
      // an unknown keyword. Code that walks the list up to count must test each pointer.
      list.count = entries;
    }
  }
}

void spc_json_pol_krw_mod(JsonDocument& json, const std::string& path, int ispc,
                          fm::Pol_krw_mod& object, int& err) {
  banner(24, "Water permeability reduction factor");
  const std::string name = name_of(ispc);
  read_required(json, path + ".residual_resistance_factor_rrf",
                name + " residual resistance factor", object.rrf, range::positive, err);
  const std::string sol_path = path + ".solution_concentration_sol_conc";
  const std::string ads_path = path + ".adsorbed_concentration_ads_conc";
  const bool sol = read_required(json, sol_path, name + " reference solution concentration",
                                 object.sol_conc, range::non_negative, err);
  const bool ads = read_required(json, ads_path, name + " adsorbed concentration", object.ads_conc,
                                 range::non_negative, err);
  // The adsorbed amounts are a table over the solution concentrations: as
  // many, both rising.
  if (sol) {
    spc_json_pol_error(object.sol_conc, length(object.sol_conc), "reference concentration", err,
                       sol_path, sol_path);
  }
  // The adsorbed list is compared only when the concentrations are usable, because its expected
  // length is taken from them.
  if (ads && sol) {
    spc_json_pol_error(object.ads_conc, length(object.sol_conc), "adsorbed concentration", err,
                       ads_path, sol_path);
  }
  if (ads) species_input::check_rising(ads_path, object.ads_conc, err);

  // Starting from 0 keeps the maximum defined for an empty or unread list. For amounts 0, 2 and 5
  // it becomes 5; a list holding only zeros leaves 0 and is reported below.
  object.ads_max = 0.0;
  for (const double a : object.ads_conc) object.ads_max = std::max(object.ads_max, a);
  if (ads && !(object.ads_max > 0.0)) {
    // The reduction divides by the largest adsorbed amount.
    report_fault("Specie " + number(ispc) + ": " + path +
                     ".adsorbed_concentration_ads_conc has no positive value: the largest "
                     "adsorbed amount must be positive",
                 err);
  }
  // Conversion comes after the checks because a factor of 0 would make all concentrations equal
  // and a rising list would no longer look rising. The adsorbed amounts and ads_max both keep the
  // units of the case file, so their ratio is unaffected.
  const double f = per_mole(ispc);
  for (double& c : object.sol_conc) c *= f;
}

void spc_json_rel_perm(JsonDocument& json, const std::string& path, int ispc, fm::Spckr& object,
                       int& err) {
  const std::string name = name_of(ispc);
  banner(24, name + " Relative Permeability Modification");
  const double f = per_mole(ispc);

  if (!json.get(path + ".max_ref_conc", object.max_ref_conc)) {
    report_absent(json, path + ".max_ref_conc", name + " Max Reference Concentration not found",
                  err);
  } else {
    // The factor divides the concentration by it.
    check_range(path + ".max_ref_conc", object.max_ref_conc, range::positive, err);
  }
  // The scaling has to use the same factor as xs_conc below, so that both are in the same unit. It
  // also runs on the value left in place by a failed lookup.
  object.max_ref_conc *= f;

  // read_optional tells whether the list was found, not whether its values are in range. A list
  // with a bad value therefore still selects the table mode and its further checks, while err
  // records the fault.
  const bool table = read_optional(json, path + ".xs_conc", object.xs_conc, range::non_negative, err);
  object.ift_mode = table ? 1 : 0;
  const bool tensions = read_optional(json, path + ".ift", object.ift, range::non_negative, err);
  const bool low = read_optional(json, path + ".min_ref_ift", object.min_ref_ift,
                                 range::non_negative, err);
  const bool initial = read_optional(json, path + ".initial_ift", object.initial_ift,
                                     range::non_negative, err);
  if (table) {
    // The factor looks the tension up in the table and measures it between
    // its two end values: all of them are needed, and the ends must differ.
    species_input::check_rising(path + ".xs_conc", object.xs_conc, err);
    if (!tensions) {
      report_fault("Specie " + number(ispc) + ": " + path + ".ift is needed with xs_conc", err);
    } else {
      // Each tension belongs to the concentration at the same position, so three values in xs_conc
      // call for three in ift.
      species_input::check_length(path + ".ift", object.ift, length(object.xs_conc),
                                  path + ".xs_conc", err);
    }
    if (!low || !initial) {
      report_fault("Specie " + number(ispc) + ": " + path +
                       ".min_ref_ift and .initial_ift are needed with an interfacial-tension table",
                   err);
    } else if (object.min_ref_ift == object.initial_ift) {
      report_fault("Specie " + number(ispc) + ": " + path + ".min_ref_ift and .initial_ift are both " +
                       case_number_text(object.min_ref_ift) + ": they must differ",
                   err);
    }
    // The list is scaled last, after the rising check has seen the values as written in the case.
    for (double& c : object.xs_conc) c *= f;
  }

  Array<double, 3> corey;  // read and not kept: the modifier uses the tables
  std::string model;
  // The prefix ends in a dot, so the rock-fluid reader works on the "rockfluid" object inside this
  // entry and fills the tables of this modifier.
  json_rockfluid(json, path + ".", model, object.nkrgo, object.vsg, object.vkrg, object.vkrog,
                 object.vpcgo, object.nkrwo, object.vsw, object.vkrw, object.vkrow, object.vpcow,
                 corey, err);
  object.rf_type = fixed_text(model, 10);
  std::string type;
  // The kind is looked up again into its own string to be checked as the case gives it. The else
  // branch is reached when the object exists but this lookup fails; without the object neither
  // branch reports anything.
  if (json.has_object(path + ".rockfluid") && json.get(path + ".rockfluid.type", type)) {
    check_keyword(path + ".rockfluid.type", type, {"TAB", "COREY"}, err);
  } else if (json.has_object(path + ".rockfluid")) {
    report_missing_key(json, "Rock-fluid kind missing", path + ".rockfluid.type", err);
  }
}

void spc_json_upgrading(JsonDocument& json, const std::string& path, int ispc, fm::Spcup& object,
                        int& err) {
  const std::string name = name_of(ispc);
  banner(24, name + " Upgrading Modification");
  if (!json.get(path + ".reactions_number", object.reactions_number)) {
    report_absent(json, path + ".reactions_number", name + " Number of reactions not found", err);
    // Setting the number to 0 before returning keeps it in step with upspcp, which is not
    // allocated on this path.
    object.reactions_number = 0;
    return;
  }
  // The range is tested before the allocation, so a negative or huge number never becomes an array
  // size. Zero is accepted and gives an empty list of reactions.
  if (object.reactions_number < 0 || object.reactions_number > 99) {
    report_fault(path + ".reactions_number is " + number(object.reactions_number) +
                     ": it must lie in 0 .. 99",
                 err);
    object.reactions_number = 0;
    return;
  }
  object.upspcp.allocate(object.reactions_number);
  for (int r = 1; r <= object.reactions_number; ++r) {
    fm::Reaction& rx = object.upspcp(r);
    get_reaction(json, path + ".reactions." + number(r), rx, err);
    // The Langmuir limit reads the molar mass of the last nanoparticle met.
    if (keyword_is(rx.adsorption_type, "LANGMUIR") && !kind_met_up_to(ispc, is_nanoparticle)) {
      report_fault("Specie " + number(ispc) + ": " + path + ".reactions." + number(r) +
                       " is Langmuir-limited and needs a NANOPARTICLE species at or before it",
                   err);
    }
  }
}

void get_reaction(JsonDocument& json, const std::string& path, fm::Reaction& rx, int& err) {
  // With nnoc at 5 the valid component numbers are 1 to 6, and 6 is water.
  const int ncomp = cmp_variables.nnoc + 1;
  auto text = [&](const char* key, const char* missing, std::string& into) {
    const bool found = json.get(path + "." + key, into);
    if (!found) report_absent(json, path + "." + key, missing, err);
    // The text goes through fixed_text whether or not it was found, so the stored field has the
    // usual width in both cases. The return value tells the two apart.
    into = fixed_text(into, text_width);
    return found;
  };
  auto integers = [&](const char* key, const char* missing, Array<int, 1>& into) {
    if (!json.get(path + "." + key, into)) {
      report_absent(json, path + "." + key, missing, err);
      return false;
    }
    return true;
  };
  auto reals = [&](const std::string& key, const char* missing, Array<double, 1>& into,
                   const ValueRange& r) {
    // Unlike read_optional, this returns true only for a list that was found and lies in range.
    // The checks that depend on it are skipped after either failure, which avoids follow-on
    // messages about a list already reported.
    if (!json.get(path + "." + key, into)) {
      report_absent(json, path + "." + key, missing, err);
      return false;
    }
    return check_list_range(path + "." + key, into, r, err);
  };
  auto real = [&](const char* key, const char* missing, double& into, const ValueRange& r) {
    if (!json.get(path + "." + key, into)) {
      report_absent(json, path + "." + key, missing, err);
      return;
    }
    check_range(path + "." + key, into, r, err);
  };
  // Component numbers index the components, water last.
  auto components = [&](const char* key, const Array<int, 1>& list) {
    // An unallocated list counts as length 0, so the loop does not touch it. Each bad number is
    // reported with its own position, and the remaining ones are still checked.
    for (int m = 1; m <= (list.allocated() ? list.size(1) : 0); ++m) {
      if (list(m) >= 1 && list(m) <= ncomp) continue;
      report_fault(path + "." + key + "(" + number(m) + ") is " + number(list(m)) +
                       ": it must be a component number from 1 to " + number(ncomp),
                   err);
    }
  };

  text("name", "Reaction name not found", rx.rxn_name);
  std::string phase;
  if (json.get(path + ".ref_phase", phase)) {
    check_case_word(case_words::reaction_phase, path + ".ref_phase", phase, err);
  } else {
    report_absent(json, path + ".ref_phase", "Ref phase not found", err);
  }
  // After a failed lookup the phase is stored as the untouched text, and err already holds the
  // fault.
  rx.rxn_ref_phase = fixed_text(phase, text_width);
  if (integers("reactants", "Reactants not found", rx.reactants)) {
    // At least one reactant is required. No such test is made for products, so an empty product
    // list passes as long as the coefficient lists are empty too.
    if (rx.reactants.size(1) == 0) report_fault(path + ".reactants holds no component", err);
    components("reactants", rx.reactants);
  }
  const bool products = integers("products", "Products not found", rx.products);
  if (products) components("products", rx.products);
  // Without a usable product list the expected number of coefficients is 0, so a coefficient list
  // that does hold values is reported as well.
  const int nprod = products ? rx.products.size(1) : 0;
  // Coefficient j belongs to product j; the reactant's divides.
  if (reals("stoich_coef_reac", "stoich_coef_reac not found", rx.stoich_coef_reac,
            range::positive) &&
      length(rx.stoich_coef_reac) != nprod) {
    // Three products with two coefficients end up here. The && before the length test keeps a
    // missing or out-of-range list from getting a second message.
    report_fault(path + ".stoich_coef_reac holds " + number(length(rx.stoich_coef_reac)) +
                     " values: it must hold one per product of " + path + ".products (" +
                     number(nprod) + ")",
                 err);
  }
  if (reals("stoich_coef_prod", "stoich_coef_prod not found", rx.stoich_coef_prod,
            range::non_negative) &&
      length(rx.stoich_coef_prod) != nprod) {
    report_fault(path + ".stoich_coef_prod holds " + number(length(rx.stoich_coef_prod)) +
                     " values: it must hold one per product of " + path + ".products (" +
                     number(nprod) + ")",
                 err);
  }
  if (!json.get(path + ".reaction_order", rx.reaction_order)) {
    report_absent(json, path + ".reaction_order", "reaction_order not found", err);
  } else if (rx.reaction_order < 0) {
    // Order 0 is allowed; only negative orders are reported.
    report_fault(path + ".reaction_order is " + number(rx.reaction_order) +
                     ": it must not be negative",
                 err);
  }
  real("preexpfactor", "preexpfactor not found", rx.preexpfactor, range::non_negative);
  real("activation_e", "activation_e not found", rx.activation_e, range::finite);
  real("enthalpy", "enthalpy not found", rx.rxn_enthalpy, range::finite);
  // "LANGMUIR" limits the reacting amount; "NONE", or any other word (a
  // blank one too) with a warning, does not. A missing type is reported as
  // missing, not warned about.
  if (text("adsorption.type", "adsorption.type not found", rx.adsorption_type)) {
    check_case_word(case_words::adsorption, path + ".adsorption.type", rx.adsorption_type, err);
  }
  const bool temps = reals("adsorption.ref_temp", "adsorption.ref_temp not found", rx.ref_temp,
                           range::finite);
  if (temps) species_input::check_rising(path + ".adsorption.ref_temp", rx.ref_temp, err);
  const bool concs = reals("adsorption.ref_conc", "adsorption.ref_conc not found", rx.ref_conc,
                           range::non_negative);
  if (concs) species_input::check_rising(path + ".adsorption.ref_conc", rx.ref_conc, err);

  // One row of adsorbed amounts per reference temperature, one value per
  // reference concentration: the lookup reads every cell.
  const int rows = length(rx.ref_temp), columns = length(rx.ref_conc);
  // The table takes its size from the lists as read, even if one of them failed its range check,
  // so the rows can still be read and their faults listed.
  rx.adsorbed.allocate(rows, columns);
  const int listed = json.list_count(path + ".adsorption.adsorbed");
  // Only surplus rows are reported here, since the loop below stops at rows and would not see
  // them. With 3 temperatures, 4 rows give this message, while 2 rows make the loop report row 3
  // as not found.
  if (temps && listed > rows) {
    report_fault(path + ".adsorption.adsorbed holds " + number(listed) +
                     " rows: it must hold one per " + path + ".adsorption.ref_temp (" +
                     number(rows) + ")",
                 err);
  }
  for (int k = 1; k <= rows; ++k) {
    const std::string row_path = path + ".adsorption.adsorbed(" + number(k) + ")";
    Array<double, 1> row;
    // A failed lookup, an absent row and a row of the wrong type each set err, and the loop then
    // goes on to the next temperature, so one bad row does not hide faults in later ones.
    if (!json.get(row_path, row)) {
      if (json.failed()) {
        json.print_error();
        err = 1;
      } else if (json.absent(row_path)) {
        report_fault(row_path + " not found: the adsorption table needs one row per "
                                "reference temperature",
                     err);
      } else {
        err = 1;  // of the wrong type: reported by the lookup
      }
      continue;
    }
    if (length(row) != columns) {
      report_fault(row_path + " holds " + number(length(row)) + " values: it must hold one per " +
                       path + ".adsorption.ref_conc (" + number(columns) + ")",
                   err);
    }
    check_list_range(row_path, row, range::non_negative, err);
    // A row of the wrong length has been reported, but its overlapping part is still copied. The
    // minimum keeps both indexes in bounds: with 4 columns and a row of 3 values, cells 1 to 3 are
    // set.
    for (int c = 1; c <= std::min(columns, length(row)); ++c) rx.adsorbed(k, c) = row(c);
  }

  // Internal units.
  const auto& sha = sha_variables;
  // The factor is a rate per unit of time, so it is divided by the time conversion while the other
  // quantities are multiplied: 8 with a timeconv of 4 becomes 2. Conversion waits until all list
  // checks above have run on the case values.
  rx.preexpfactor /= sha.timeconv;
  rx.activation_e *= htm_variables.enthconv;
  rx.rxn_enthalpy *= htm_variables.enthconv;
  // These concentrations and the adsorbed amounts are scaled by ppmconv alone, without the
  // molecular weight that per_mole brings in, so they are in a different unit from sol_conc and
  // xs_conc.
  for (double& c : rx.ref_conc) c *= sha.ppmconv;
  for (double& a : rx.adsorbed) a *= sha.ppmconv;
  for (double& t : rx.ref_temp) t *= cmp_variables.temperconv;
  // The absolute range can be tested only on converted temperatures; the first check therefore
  // asked just for finite values. A list that failed earlier is not reported again.
  if (temps) check_list_range(path + ".adsorption.ref_temp", rx.ref_temp, range::absolute_temperature, err);
}

namespace modifier_input {

double molecular_weight(int ispc) {
  // The 0 returned for a species without properties is a marker rather than a weight. A caller has
  // to test for it before dividing, as per_mole does.
  const auto& props = ch::state.spc_props;
  if (!props.allocated() || props(ispc).p == nullptr) return 0.0;
  return props(ispc).p->molecular_weight;
}

namespace {

// After a lookup of `path` that gave `found`: a value of the wrong type was
// reported by the lookup and sets `err`; a missing required one prints
// `missing` followed by " object not Found".
void report_lookup(JsonDocument& json, const std::string& path, bool found, bool required,
                   const std::string& missing, int& err) {
  // A value that was neither found nor absent exists but could not be read, so it counts as
  // present and sets err even when it is optional. An absent optional value leaves err alone here.
  const bool present = found || !json.absent(path);
  if (!found && present) err = 1;
  json_reading_error(json, json.failed(), err, required, present, missing,
                     required ? path : std::string());
}

}  // namespace

bool read_required(JsonDocument& json, const std::string& path, const std::string& missing,
                   double& value, const ValueRange& r, int& err) {
  const bool found = json.get(path, value);
  report_lookup(json, path, found, true, missing, err);
  // The && skips the range check when nothing was found, so a value left over from before the call
  // is not reported as if the case had given it.
  return found && check_range(path, value, r, err);
}

bool read_required(JsonDocument& json, const std::string& path, const std::string& missing,
                   Array<double, 1>& values, const ValueRange& r, int& err) {
  const bool found = json.get(path, values);
  report_lookup(json, path, found, true, missing, err);
  // False covers both a missing list and one with a value outside the range, so callers can skip
  // dependent checks on one test.
  return found && check_list_range(path, values, r, err);
}

bool read_optional(JsonDocument& json, const std::string& path, double& value,
                   const ValueRange& r, int& err) {
  const bool found = json.get(path, value);
  report_lookup(json, path, found, false, path, err);
  if (found) check_range(path, value, r, err);
  // A value outside the range still returns true, with the fault recorded in err. Callers use the
  // result to learn whether the case gives the value, not whether it is usable.
  return found;
}

bool read_optional(JsonDocument& json, const std::string& path, Array<double, 1>& values,
                   const ValueRange& r, int& err) {
  const bool found = json.get(path, values);
  report_lookup(json, path, found, false, path, err);
  if (found) check_list_range(path, values, r, err);
  return found;
}

}  // namespace modifier_input

}  // namespace fimres
