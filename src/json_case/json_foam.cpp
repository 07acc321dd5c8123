// The "com" section of the JSON case file and its foam object. Foam values
// have no defaults and no unit conversion: they are taken in the internal
// units the texture balance uses. Every missing value prints its own line
// and sets the error flag; the reading goes on.
#include "json_case/json_foam.hpp"

#include <array>
#include <string>
#include <vector>

#include "addons/com_variables.hpp"
#include "addons/foam_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "core/convergence_measures.hpp"
#include "core/sha_variables.hpp"
#include "json_case/case_words.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/sections.hpp"
#include "output/json/json_variables.hpp"

namespace fimres {

namespace {

constexpr std::size_t result_name_width = 10;

void banner(const char* title) {
  if (!keyword_is(sha_variables.consoleprint, "YES")) return;
  ff::print_list({std::string("                    - ") + title});
  ff::print_list({""});
}

// The object at `path`: present (true), absent (false, its own message
// printed), or a failed lookup (false, the document's error printed).
bool object_found(JsonDocument& json, const std::string& path, std::string_view missing, int& err) {
  if (json.has_object(path)) return true;
  report_absent(json, path, missing, err);
  return false;
}

// Reads a list of result names: each cut to 10 characters, stored in
// `names` and appended to the run-wide list `all`.
void read_result_names(JsonDocument& json, const std::string& path, std::string_view missing,
                       Array<std::string, 1>& names, int& count, Array<std::string, 1>& all,
                       int& total, int& err) {
  std::vector<std::string> list;
  if (!json.get(path, list)) {
    report_absent(json, path, missing, err);
    return;
  }
  count = static_cast<int>(list.size());
  names.allocate(count);
  Array<std::string, 1> grown(total + count);
  for (int m = 1; m <= total; ++m) grown(m) = all(m);
  for (int m = 1; m <= count; ++m) {
    names(m) = fixed_text(list[std::size_t(m - 1)], result_name_width);
    grown(total + m) = names(m);
  }
  total += count;
  all = std::move(grown);
}

// One real parameter of the foam model: its key under
// "com.foam.parameters", the line printed when it is absent, where it goes
// and the range it must lie in.
struct FoamParameter {
  const char* key;
  const char* missing;
  double foam_variables_t::*member;
  const ValueRange* range;
  bool kam_only;  // read only for the model "KAM"
};

// Generation and coalescence constants are rates: never negative. The
// reference foamer concentration and the surface tension divide: positive.
const std::array<FoamParameter, 11> foam_parameters{{
    {"kg_k", "Foam Kg_K object not found", &foam_variables_t::kg_k, &value_range::non_negative,
     false},
    {"kc_k", "Foam kc_k object not found", &foam_variables_t::kc_k, &value_range::non_negative,
     false},
    {"alpha_k", "Foam alpha_k object not found", &foam_variables_t::alfa_k, &value_range::finite,
     false},
    {"xt_max", "Foam xt_max object not found", &foam_variables_t::xt_max, &value_range::finite,
     false},
    {"beta_k", "Foam beta_k object not found", &foam_variables_t::beta_k, &value_range::finite,
     false},
    {"pccr_max", "Foam pccr_max object not found", &foam_variables_t::pccr_max,
     &value_range::finite, false},
    {"ref_foamer", "Foam ref_foamer object not found", &foam_variables_t::ref_foamer,
     &value_range::positive, false},
    {"foam_corey", "Foam foam_corey object not found", &foam_variables_t::foam_corey,
     &value_range::finite, false},
    {"surten", "Foam surten object not found", &foam_variables_t::surten, &value_range::positive,
     false},
    {"swc_k", "Foam swc_k object not found", &foam_variables_t::swc_k, &value_range::finite, true},
    {"gradpo", "Foam gradpo object not found", &foam_variables_t::gradpo, &value_range::finite,
     true},
}};

}  // namespace

// "com" holds the add-ons of a case; the JSON form knows foam only. Foam
// runs inside the species model, so a case that asks for foam without a
// "species" section is refused instead of running without foam.
// writes: com.active_com, com.active_foam, the foam input
void json_com(JsonDocument& json, int& err) {
  auto& com = com_variables;
  if (!json.has_object("com.foam")) {
    if (!json.absent("com.foam")) err = 1;  // not an object: reported by the lookup
    return;
  }
  com.active_com = 1;
  com.active_foam = 1;
  if (json.absent("species")) {
    report_fault("com.foam: foam needs the species model, and the case has no \"species\" section",
                 err);
  }
  json_foam(json, err);
}

void json_foam(JsonDocument& json, int& err) {
  if (object_found(json, "com.foam.initialset", "Foam Initial settings object not found", err)) {
    json_foam_initialset(json, err);
  }
  if (object_found(json, "com.foam.parameters", "Foam parameters object not found", err)) {
    json_foam_parameters(json, err);
  }
  if (object_found(json, "com.foam.numcont", "Foam Numcont object not found", err)) {
    json_foam_numcont(json, err);
  }
}

// writes: foam.foamoutres, foamnoutr, foamoutwell, foamnoutw, json_variables' result lists
void json_foam_initialset(JsonDocument& json, int& err) {
  auto& foam = foam_variables;
  auto& out = json_variables;
  banner("Foam Simulator Settings");
  read_result_names(json, "com.foam.initialset.outres", "Foam Reservoir output object not found",
                    foam.foamoutres, foam.foamnoutr, out.all_out_res, out.total_out_res, err);
  read_result_names(json, "com.foam.initialset.outwell", "Foam well output object not found",
                    foam.foamoutwell, foam.foamnoutw, out.all_out_well, out.total_out_well, err);
}

// writes: foam.foammodel, the model parameters, a_k, b_k, c_k
void json_foam_parameters(JsonDocument& json, int& err) {
  auto& foam = foam_variables;
  banner("Foam Parameters");
  std::string model;
  if (json.get("com.foam.parameters.model", model)) {
    // Any other word runs the texture balance without generation and
    // coalescence: taken so, with a warning.
    check_case_word(case_words::foam_model, "com.foam.parameters.model", model, err);
    foam.foammodel = fixed_text(model, 10);
  } else {
    report_absent(json, "com.foam.parameters.model", "Foam model object not found", err);
  }
  const bool kam = keyword_is(foam.foammodel, "KAM");
  for (const FoamParameter& p : foam_parameters) {
    if (p.kam_only && !kam) continue;
    const std::string path = std::string("com.foam.parameters.") + p.key;
    double value = 0.0;
    if (!json.get(path, value)) {
      report_absent(json, path, p.missing, err);
    } else if (check_range(path, value, *p.range, err)) {
      foam.*p.member = value;
    }
  }
  // The exponents of the texture laws, 0.33 as a single-precision value.
  foam.a_k = static_cast<double>(0.33f);
  foam.b_k = 1.0;
  foam.c_k = static_cast<double>(0.33f);
}

// writes: foam.foamtol
void json_foam_numcont(JsonDocument& json, int& err) {
  auto& foam = foam_variables;
  const int itmin = sha_variables.itmin;
  banner("Foam Numerical Control");
  std::string given;
  if (!json.get("com.foam.numcont.type", given)) {
    report_absent(json, "com.foam.numcont.type", "Tolerance type for foam not found", err);
  } else {
    // The kind keeps 20 characters, which are what count.
    const std::string type = fixed_text(given, 20);
    if (keyword_is(type, "STOL") && itmin <= 2) {
      report_fault("STOL Minimum Iterations are lesser than 3 for Foam.", err);
    } else if ((keyword_is(type, "RELTOL") || keyword_is(type, "IUTOL")) && itmin <= 1) {
      report_fault("RELTOL or IUTOL Minimum Iterations are lesser than 2 for Foam.", err);
    }
    foam.foamtol.kind = fixed_text(type, 20);
    foam.foamtol.measure = measure_of_kind(type);
    // Without a measure the foam system could never be tested.
    if (foam.foamtol.measure == nullptr) {
      report_fault(
          word_refusal(case_words::tolerance_kind, "com.foam.numcont.type", given, /*quoted=*/true),
          err);
    }
  }
  double value = 0.0;
  if (!json.get("com.foam.numcont.value", value)) {
    report_absent(json, "com.foam.numcont.value", "Tolerance value for foam not found", err);
  } else if (check_range("com.foam.numcont.value", value, value_range::finite, err)) {
    foam.foamtol.value = value;
  }
}

}  // namespace fimres
