// Section "rockfluid" of the JSON case file: one or two rock-fluid systems,
// each read by json_rockfluid(), turned into the per-system arrays of the
// compositional model: the table kind, the Corey end points and exponents per
// flow unit, and the tables of tabular systems. For a tabular system the end
// points are derived from the tables, and the residual oil of the gas-liquid
// system must not be negative.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/case_words.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_rockfluid_table.hpp"
#include "json_case/sections.hpp"

namespace fimres {

namespace {

// A relative permeability below this counts as zero in the end-point searches.
constexpr double zero_kr = 1e-10;

constexpr std::size_t kind_width = 5;

// The tables of one tabular system, kept while the next system is read into
// the shared tables.
struct SystemTables {
  Array<int, 1> nkrgo, nkrwo;
  Array<double, 2> vsg, vkrg, vkrog, vpcgo;
  Array<double, 2> vsw, vkrw, vkrow, vpcow;
};

SystemTables copy_of_shared_tables() {
  const auto& sha = sha_variables;
  return SystemTables{sha.nkrgo1, sha.nkrwo1, sha.vsg1,  sha.vkrg1,  sha.vkrog1,
                      sha.vpcgo1, sha.vsw1,   sha.vkrw1, sha.vkrow1, sha.vpcow1};
}

// Reads one system into the shared tables and coreyparameters, released
// first so they hold only what this system gives. Returns the system's kind,
// blank when its description is missing (the reader reports that and leaves
// `model` holding the kind read before).
std::string read_system(JsonDocument& json, std::string_view prefix, int& err) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  for (Array<int, 1>* a : {&sha.nkrgo1, &sha.nkrwo1}) a->deallocate();
  for (Array<double, 2>* a : {&sha.vsg1, &sha.vkrg1, &sha.vkrog1, &sha.vpcgo1, &sha.vsw1,
                              &sha.vkrw1, &sha.vkrow1, &sha.vpcow1}) {
    a->deallocate();
  }
  cmp.coreyparameters.deallocate();
  json_rockfluid(json, prefix, sha.model, sha.nkrgo1, sha.vsg1, sha.vkrg1, sha.vkrog1, sha.vpcgo1,
                 sha.nkrwo1, sha.vsw1, sha.vkrw1, sha.vkrow1, sha.vpcow1, cmp.coreyparameters, err);
  return json.exists(std::string(prefix) + "rockfluid") ? sha.model : std::string();
}

// The Corey arrays of one system, per unit, from the parameters as read.
void corey_steps(int s) {
  auto& cmp = cmp_variables;
  const Array<double, 3>& p = cmp.coreyparameters;
  if (!p.allocated()) return;  // the description was missing: nothing to copy
  const std::array<Array<double, 2>*, 10> gas_oil{
      &cmp.corey_sgr_go,     &cmp.corey_sgir_go,   &cmp.corey_sor_go,  &cmp.corey_soir_go,
      &cmp.corey_kromax_go,  &cmp.corey_krgmax_go, &cmp.corey_expg_go, &cmp.corey_expo_go,
      &cmp.corey_pcgomax_go, &cmp.corey_exppc_go};
  const std::array<Array<double, 2>*, 10> water_oil{
      &cmp.corey_swr_wo,     &cmp.corey_swir_wo,   &cmp.corey_sor_wo,  &cmp.corey_soir_wo,
      &cmp.corey_kromax_wo,  &cmp.corey_krwmax_wo, &cmp.corey_expw_wo, &cmp.corey_expo_wo,
      &cmp.corey_pcowmax_wo, &cmp.corey_exppc_wo};
  for (int u = 1; u <= sha_variables.nfunit; ++u) {
    for (int j = 1; j <= 10; ++j) {
      (*gas_oil[static_cast<std::size_t>(j - 1)])(u, s) = p(u, j, 1);
      (*water_oil[static_cast<std::size_t>(j - 1)])(u, s) = p(u, j, 2);
    }
    // The liquid of the gas-liquid system holds the irreducible water.
    cmp.corey_slr_go(u, s) = cmp.corey_sor_go(u, s) + cmp.corey_swir_wo(u, s);
    cmp.corey_slir_go(u, s) = cmp.corey_soir_go(u, s) + cmp.corey_swir_wo(u, s);
  }
}

// Names a table in the end-point reports.
std::string table_name(std::string_view table, int u, int s) {
  return std::string(table) + " table of flow unit " + std::to_string(u) +
         " in rock-fluid system " + std::to_string(s);
}

// The Corey end points of one tabular system, derived from its tables in the
// shared arrays. A table with no point of zero relative permeability has no
// residual saturation to give: that is a case error, and the end point stays 0.
void tabular_end_points(int s, int& err) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  if (!sha.nkrgo1.allocated() || !sha.nkrwo1.allocated()) return;  // description missing
  for (int u = 1; u <= sha.nfunit; ++u) {
    const int n = sha.nkrgo1(u);
    const int m = sha.nkrwo1(u);
    const std::string gas_oil = table_name("Gas-oil", u, s);
    const std::string water_oil = table_name("Water-oil", u, s);

    bool slr_found = false;
    // A table without points was reported by its reader (an empty or a
    // refused table): there is nothing to derive from it.
    if (n >= 1) {
      for (int i = 1; i <= n; ++i) {
        if (sha.vkrog1(u, i) < zero_kr) {
          cmp.corey_slr_go(u, s) = 1.0 - sha.vsg1(u, i);
          slr_found = true;
          break;
        }
      }
      if (!slr_found)
        report_fault(gas_oil + " has no point with zero oil relative permeability", err);
      bool sgr_found = false;
      for (int i = n; i >= 1; --i) {
        if (sha.vkrg1(u, i) < zero_kr) {
          cmp.corey_sgr_go(u, s) = sha.vsg1(u, i);
          sgr_found = true;
          break;
        }
      }
      if (!sgr_found)
        report_fault(gas_oil + " has no point with zero gas relative permeability", err);
      cmp.corey_sgir_go(u, s) = sha.vsg1(u, 1);
      cmp.corey_soir_go(u, s) = 1.0 - sha.vsg1(u, n);
      cmp.corey_kromax_go(u, s) = sha.vkrog1(u, 1);
      cmp.corey_krgmax_go(u, s) = sha.vkrg1(u, n);
      cmp.corey_pcgomax_go(u, s) = sha.vpcgo1(u, n);
    }

    if (m >= 1) {
      bool sor_found = false;
      for (int i = 1; i <= m; ++i) {
        if (sha.vkrow1(u, i) < zero_kr) {
          cmp.corey_sor_wo(u, s) = 1.0 - sha.vsw1(u, i);
          sor_found = true;
          break;
        }
      }
      if (!sor_found)
        report_fault(water_oil + " has no point with zero oil relative permeability", err);
      bool swr_found = false;
      for (int i = m; i >= 1; --i) {
        if (sha.vkrw1(u, i) < zero_kr) {
          cmp.corey_swr_wo(u, s) = sha.vsw1(u, i);
          swr_found = true;
          break;
        }
      }
      if (!swr_found) {
        report_fault(water_oil + " has no point with zero water relative permeability", err);
      }
      cmp.corey_swir_wo(u, s) = sha.vsw1(u, 1);
      cmp.corey_soir_wo(u, s) = 1.0 - sha.vsw1(u, m);
      cmp.corey_kromax_wo(u, s) = sha.vkrow1(u, 1);
      cmp.corey_krwmax_wo(u, s) = sha.vkrw1(u, m);
      cmp.corey_pcowmax_wo(u, s) = sha.vpcow1(u, 1);
    }

    // Gas-liquid system: the liquid holds the connate water of the water-oil table.
    if (n < 1 || m < 1) continue;
    cmp.corey_slir_go(u, s) = sha.vsw1(u, 1) + cmp.corey_soir_go(u, s);
    if (!slr_found) continue;  // already reported; no residual oil to check
    cmp.corey_sor_go(u, s) = cmp.corey_slr_go(u, s) - sha.vsw1(u, 1);
    if (cmp.corey_sor_go(u, s) < 0.0) {
      report_fault(
          "Residual water saturation causes a negative residual oil saturation in a gas-liquid "
          "system. Change saturation end-points",
          err);
    }
  }
}

// The rf_ tables from the tabular systems, sized over both systems so either
// may be tabular; a system that is not tabular has 0 points.
void store_rf_tables(const std::array<std::optional<SystemTables>, 2>& systems) {
  auto& cmp = cmp_variables;
  const int nfunit = sha_variables.nfunit;
  const int nsys = cmp.numkrsystems;
  int ng = 0;
  int nw = 0;
  bool any = false;
  for (const auto& t : systems) {
    if (!t) continue;
    any = true;
    for (int u = 1; u <= nfunit; ++u) {
      ng = std::max(ng, t->nkrgo(u));
      nw = std::max(nw, t->nkrwo(u));
    }
  }
  if (!any) return;

  cmp.rf_points_og.allocate(nfunit, nsys);
  cmp.rf_points_ow.allocate(nfunit, nsys);
  for (Array<double, 3>* a : {&cmp.rf_satg_go, &cmp.rf_krg_og, &cmp.rf_kro_og, &cmp.rf_pc_og}) {
    a->allocate(nfunit, nsys, ng);
  }
  for (Array<double, 3>* a : {&cmp.rf_satw_ow, &cmp.rf_krw_ow, &cmp.rf_kro_ow, &cmp.rf_pc_ow}) {
    a->allocate(nfunit, nsys, nw);
  }
  for (int s = 1; s <= nsys; ++s) {
    const auto& t = systems[static_cast<std::size_t>(s - 1)];
    if (!t) continue;
    for (int u = 1; u <= nfunit; ++u) {
      cmp.rf_points_og(u, s) = t->nkrgo(u);
      cmp.rf_points_ow(u, s) = t->nkrwo(u);
      for (int i = 1; i <= t->nkrgo(u); ++i) {
        cmp.rf_satg_go(u, s, i) = t->vsg(u, i);
        cmp.rf_krg_og(u, s, i) = t->vkrg(u, i);
        cmp.rf_kro_og(u, s, i) = t->vkrog(u, i);
        cmp.rf_pc_og(u, s, i) = t->vpcgo(u, i);
      }
      for (int i = 1; i <= t->nkrwo(u); ++i) {
        cmp.rf_satw_ow(u, s, i) = t->vsw(u, i);
        cmp.rf_krw_ow(u, s, i) = t->vkrw(u, i);
        cmp.rf_kro_ow(u, s, i) = t->vkrow(u, i);
        cmp.rf_pc_ow(u, s, i) = t->vpcow(u, i);
      }
    }
  }
}

// Blending range of one pair of systems: interfacial tensions and
// temperatures are given in work units.
void convert_blending(const std::string& interpolator, Array<double, 1>& range) {
  double factor = 1.0;
  if (keyword_is(interpolator, "IFT")) {
    factor = cmp_variables.iftconv;
  } else if (keyword_is(interpolator, "TEMP")) {
    factor = cmp_variables.temperconv;
  } else {
    return;
  }
  range(1) *= factor;
  range(2) *= factor;
}

// Number of systems and, with two, their blending data. The second system is
// the object "rockfluid" nested in the section: it is given exactly when the
// case counts two systems.
void read_systems_keys(JsonDocument& json, int& err) {
  auto& cmp = cmp_variables;
  int given = 0;
  cmp.numkrsystems = 1;
  if (json.get("rockfluid.numberofsystems", given)) {
    if (given == 2) {
      cmp.numkrsystems = 2;
    } else if (given != 1) {
      report_fault("rockfluid.numberofsystems is " + std::to_string(given) +
                       ": a case has 1 or 2 rock-fluid systems",
                   err);
    }
  }
  // A second system missing is reported where it is read ("rockfluid.ROCKFLUID
  // not found"); one given to a case of one system would not be read.
  const bool counted_one = given == 1 || json.absent("rockfluid.numberofsystems");
  if (cmp.numkrsystems == 1 && counted_one && !json.absent("rockfluid.rockfluid")) {
    report_fault("rockfluid.rockfluid (a second rock-fluid system) is given, but "
                 "rockfluid.numberofsystems is 1: it would not be read",
                 err);
  }
  if (cmp.numkrsystems < 2) return;

  cmp.krog_interpolation_param.allocate(2);
  cmp.krow_interpolation_param.allocate(2);
  cmp.interp_exponent.allocate(2);
  std::string text;
  // The blending variable: interfacial tension, temperature or none (a fixed
  // value); the section's keys have defaults, but a name given is checked.
  if (json.get("rockfluid.og_interpolator", text)) {
    check_case_word(case_words::interpolator, "rockfluid.og_interpolator", text, err);
  }
  cmp.interpolator_kog = fixed_text(text, kind_width);
  text.clear();
  if (json.get("rockfluid.ow_interpolator", text)) {
    check_case_word(case_words::interpolator, "rockfluid.ow_interpolator", text, err);
  }
  cmp.interpolator_kow = fixed_text(text, kind_width);
  const std::pair<const char*, double*> blending[] = {
      {"og_basevalue", &cmp.krog_interpolation_param(1)},
      {"og_newvalue", &cmp.krog_interpolation_param(2)},
      {"og_int_exp", &cmp.interp_exponent(1)},
      {"ow_basevalue", &cmp.krow_interpolation_param(1)},
      {"ow_newvalue", &cmp.krow_interpolation_param(2)},
      {"ow_int_exp", &cmp.interp_exponent(2)}};
  for (const auto& [key, value] : blending) {
    const std::string path = std::string("rockfluid.") + key;
    if (json.get(path, *value)) check_range(path, *value, value_range::finite, err);
  }
  convert_blending(cmp.interpolator_kog, cmp.krog_interpolation_param);
  convert_blending(cmp.interpolator_kow, cmp.krow_interpolation_param);
}

// The per-system arrays of system s from what the reader just returned.
// Returns the tables to keep when the system is tabular. A system of any
// other kind would leave the model without relative permeabilities: a case
// error (a missing description has been reported by the reader already).
//
// The kind is chosen by the whole text of the system's type, as the system
// reader chose what to read ("COREYS" is neither kind, although its
// first five letters, kept in kr_type, are "COREY").
std::optional<SystemTables> derive_system(JsonDocument& json, std::string_view prefix, int s,
                                          int& err) {
  const std::string description = std::string(prefix) + "rockfluid";
  std::string type;
  const bool found = json.has_object(description) && json.get(description + ".type", type);
  if (found && keyword_is(type, "TAB")) {
    tabular_end_points(s, err);
    return copy_of_shared_tables();
  }
  if (found && keyword_is(type, "COREY")) {
    corey_steps(s);
    return std::nullopt;
  }
  if (found) {
    check_keyword(description + ".type", type, {"TAB", "COREY"}, err);
  } else if (json.has_object(description)) {
    report_missing_key(json, "Rock-fluid kind missing", description + ".type", err);
  }
  return std::nullopt;
}

}  // namespace

void json_rockfluid_section(JsonDocument& json, int& err) {
  auto& cmp = cmp_variables;
  const int nfunit = sha_variables.nfunit;

  read_systems_keys(json, err);

  cmp.kr_type.allocate(cmp.numkrsystems);
  cmp.kr_type(1) = fixed_text(read_system(json, "", err), kind_width);

  for (Array<double, 2>* a :
       {&cmp.corey_sgr_go,     &cmp.corey_sgir_go,   &cmp.corey_sor_go,     &cmp.corey_soir_go,
        &cmp.corey_kromax_go,  &cmp.corey_krgmax_go, &cmp.corey_expg_go,    &cmp.corey_expo_go,
        &cmp.corey_pcgomax_go, &cmp.corey_exppc_go,  &cmp.corey_swr_wo,     &cmp.corey_swir_wo,
        &cmp.corey_sor_wo,     &cmp.corey_soir_wo,   &cmp.corey_kromax_wo,  &cmp.corey_krwmax_wo,
        &cmp.corey_expw_wo,    &cmp.corey_expo_wo,   &cmp.corey_pcowmax_wo, &cmp.corey_exppc_wo,
        &cmp.corey_slr_go,     &cmp.corey_slir_go}) {
    a->allocate(nfunit, cmp.numkrsystems);
  }

  std::array<std::optional<SystemTables>, 2> tables;
  tables[0] = derive_system(json, "", 1, err);
  if (cmp.numkrsystems == 2) {
    // System 2 is the object "rockfluid" nested in the section.
    cmp.kr_type(2) = fixed_text(read_system(json, "rockfluid.", err), kind_width);
    tables[1] = derive_system(json, "rockfluid.", 2, err);
  }
  store_rf_tables(tables);
}

void derive_single_tabular_system(int& err) {
  auto& cmp = cmp_variables;
  const int nfunit = sha_variables.nfunit;
  cmp.numkrsystems = 1;
  cmp.kr_type.allocate(1);
  cmp.kr_type(1) = fixed_text("TAB", kind_width);
  for (Array<double, 2>* a :
       {&cmp.corey_sgr_go,     &cmp.corey_sgir_go,   &cmp.corey_sor_go,     &cmp.corey_soir_go,
        &cmp.corey_kromax_go,  &cmp.corey_krgmax_go, &cmp.corey_expg_go,    &cmp.corey_expo_go,
        &cmp.corey_pcgomax_go, &cmp.corey_exppc_go,  &cmp.corey_swr_wo,     &cmp.corey_swir_wo,
        &cmp.corey_sor_wo,     &cmp.corey_soir_wo,   &cmp.corey_kromax_wo,  &cmp.corey_krwmax_wo,
        &cmp.corey_expw_wo,    &cmp.corey_expo_wo,   &cmp.corey_pcowmax_wo, &cmp.corey_exppc_wo,
        &cmp.corey_slr_go,     &cmp.corey_slir_go}) {
    a->allocate(nfunit, 1);
  }
  tabular_end_points(1, err);
  store_rf_tables({copy_of_shared_tables(), std::nullopt});
}

}  // namespace fimres
