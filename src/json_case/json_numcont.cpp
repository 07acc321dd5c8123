// Section "numcont" of the JSON case file: Newton iteration limits, time-step
// limits and targets, step cuts, flash saving, the linear-solver tolerances
// and the tolerance records that decide Newton convergence.
#include <string>
#include <string_view>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/numcont_shared.hpp"
#include "json_case/sections.hpp"
#include "linear/fdjr_type.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

constexpr std::size_t kind_width = 10;  // only the first 10 characters of a "type" count

constexpr double default_absolute_tolerance = 1e-10;
constexpr double default_zero_tolerance = 1e-12;
constexpr double default_saturation_tolerance = 1e-3;

// Required number: a missing one is reported and leaves 0; a present one
// outside `range` is reported with its key. Returns whether the value is
// usable (found and in range).
template <typename T>
bool read_required(JsonDocument& json, std::string_view path, std::string_view missing, T& value,
                   int& err, const ValueRange& range = value_range::finite) {
  if (!json.get(path, value)) {
    report_absent(json, path, missing, err);
    return false;
  }
  return check_range(path, static_cast<double>(value), range, err);
}

// Two values read in work units that must keep an order (dtmin <= dtstart).
void check_order(std::string_view low_key, double low, std::string_view high_key, double high,
                 int& err) {
  if (low <= high) return;
  report_fault("numcont." + std::string(low_key) + " is " + case_number_text(low) +
                   ": it may not exceed numcont." + std::string(high_key) + " (" +
                   case_number_text(high) + ")",
               err);
}

using value_range::at_least_one;
// Number with a default that is taken, silently, when the key is absent.
template <typename T>
void read_default(JsonDocument& json, std::string_view path, T fallback, T& value) {
  if (!json.get(path, value)) value = fallback;
}

// Reads the "type" of a group into its buffer; false when it is absent or
// of the wrong type (reported by the lookup).
bool read_kind(JsonDocument& json, ToleranceInput& group) {
  group.has_kind = json.get(group.kind_path, group.given);
  group.kind = fixed_text(group.given, kind_width);
  return group.has_kind;
}

// A thermal change measured as the largest Newton update ("DXTOL") is given
// in the work unit of the energy unknown: a temperature interval for "ISTH",
// an enthalpy per bulk volume for "ISH". The other kinds keep their values.
double thermal_tolerance(const ToleranceInput& group) {
  if (!keyword_is(group.kind, "DXTOL")) return group.value;
  const auto& sha = sha_variables;
  if (keyword_is(sha.model_form, "ISTH")) return group.value * cmp_variables.temperconv;
  if (keyword_is(sha.model_form, "ISH")) {
    return group.value * htm_variables.energyconv / (sha.lengconv * sha.lengconv * sha.lengconv);
  }
  return group.value;
}

}  // namespace

void json_numcont(JsonDocument& json, int& err) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;

  if (keyword_is(sha.consoleprint, "YES")) {
    ff::print_list({"                    - Numerical Control"});
    ff::print_list({""});
  }

  // Iteration limits, 1 <= itmin <= itmax, and step lengths,
  // 0 < dtmin <= dtstart <= dtmax: a step outside them could never be taken
  // or never be cut far enough.
  using value_range::positive;
  const bool have_itmax = read_required(json, "numcont.itmax", "ITMAX not found", sha.itmax, err,
                                        value_range::iteration_limit);
  const bool have_itmin =
      read_required(json, "numcont.itmin", "ITMIN not found", sha.itmin, err, at_least_one);
  if (have_itmax && have_itmin) check_order("itmin", sha.itmin, "itmax", sha.itmax, err);
  const bool have_dtmax =
      read_required(json, "numcont.dtmax", "DTMAX not found", sha.dtmax, err, positive);
  const bool have_dtmin =
      read_required(json, "numcont.dtmin", "DTMIN not found", sha.dtmin, err, positive);
  const bool have_dtstart =
      read_required(json, "numcont.dtstart", "DTSTART not found", sha.dtstart, err, positive);
  if (have_dtmin && have_dtstart) check_order("dtmin", sha.dtmin, "dtstart", sha.dtstart, err);
  if (have_dtstart && have_dtmax) check_order("dtstart", sha.dtstart, "dtmax", sha.dtmax, err);
  // Targets of the change over one step; the step grows by their ratio to the
  // change met, so they are positive.
  read_required(json, "numcont.maxpre", "MAXPRE not found", sha.maxpre, err, positive);
  read_required(json, "numcont.maxmol", "MAXMOL not found", cmp.maxmol, err, positive);
  read_default(json, "numcont.errorthreshold", 0.0, cmp.errorthreshold);
  check_range("numcont.errorthreshold", cmp.errorthreshold, value_range::finite, err);

  const bool compositional = keyword_is(sha.flowmodel, "CMP");
  const bool thermal = htm.active_thermal != 0;
  if (compositional) {
    // (A refused itmax, reported, may be the largest int.)
    read_default(json, "numcont.save_flash", have_itmax ? sha.itmax + 1 : 1,
                 cmp.countertosaveflashdata);
    cmp.saveflashdata = sha.itmax >= cmp.countertosaveflashdata;
  }
  if (compositional && thermal && keyword_is(sha.model_form, "ISTH")) {
    read_required(json, "numcont.maxtem", "MAXTEM not found", htm.maxtem, err, positive);
  }
  if (compositional && thermal && keyword_is(sha.model_form, "ISH")) {
    read_required(json, "numcont.maxenth", "MAXENTH not found", htm.maxenth, err, positive);
  }

  read_required(json, "numcont.maxsat", "MAXSAT not found", sha.maxsat, err, positive);
  read_required(json, "numcont.fdt", "FDT not found", sha.fdt, err, value_range::growth_factor);
  read_required(json, "numcont.ncuts", "NCUTS not found", sha.ncuts, err,
                value_range::non_negative);

  // Linear-solver tolerances, with their defaults also when "linear_solver" is absent.
  read_default(json, "numcont.linear_solver.abstol", default_absolute_tolerance,
               fdjr_type::state.absolute_tolerance);
  read_default(json, "numcont.linear_solver.zerotol", default_zero_tolerance,
               fdjr_type::state.zero_tolerance);
  check_range("numcont.linear_solver.abstol", fdjr_type::state.absolute_tolerance, positive, err);
  check_range("numcont.linear_solver.zerotol", fdjr_type::state.zero_tolerance, positive, err);

  // Pressure group.
  ToleranceInput pressure("potol");
  if (read_kind(json, pressure)) {
    check_kind(pressure, err);
    check_iterations(pressure, pressure_messages, err);
  } else {
    report_missing_key(json, "Pressure Tol type not found", pressure.kind_path, err);
  }
  // A tolerance of 0 or below could never be met.
  read_required(json, "numcont.potol.value", "Pressure Tol value not found (numcont.potol.value)",
                pressure.value, err, positive);

  // Bottom-hole-pressure group: kind and value default to the pressure group's.
  ToleranceInput pwf("pwftol");
  if (read_kind(json, pwf)) {
    check_kind(pwf, err);
  } else {
    // The inherited kind was checked (or reported missing) with the pressure
    // group; only its iteration check is repeated for this group.
    pwf.given = pressure.given;
    pwf.kind = pressure.kind;
  }
  check_iterations(pwf, pwf_messages, err);
  read_default(json, "numcont.pwftol.value", pressure.value, pwf.value);
  if (json.exists("numcont.pwftol.value")) {
    check_range("numcont.pwftol.value", pwf.value, positive, err);
  }

  // Saturation group of the black-oil equations (optional): without it a
  // saturation change of 1e-3 ("DXTOL"). Saturations have no unit to convert.
  ToleranceInput saturation("sattol");
  saturation.value = default_saturation_tolerance;
  if (read_kind(json, saturation)) {
    check_kind(saturation, err);
  } else {
    saturation.kind = fixed_text("DXTOL", kind_width);
  }
  if (json.exists("numcont.sattol.value")) {
    read_required(json, "numcont.sattol.value", "", saturation.value, err, positive);
  } else if (saturation.has_kind) {
    report_fault("Saturation Tol value not found (numcont.sattol.value)", err);
  }

  // Components group.
  ToleranceInput moles("moltol");
  if (read_kind(json, moles)) {
    check_kind(moles, err);
    check_iterations(moles, moles_messages, err);
  } else {
    report_missing_key(json, "Moles Tolerance value not found", moles.kind_path, err);
  }
  read_required(json, "numcont.moltol.value",
                "Moles Tolerance value not found (numcont.moltol.value)", moles.value, err,
                positive);

  // Thermal group, whatever the flow model.
  ToleranceInput heat("htmtol");
  if (thermal) {
    if (read_kind(json, heat)) {
      check_kind(heat, err);
      check_iterations(heat, moles_messages, err);
    } else {
      report_missing_key(json, "Temperature/Enthalpy Tolerance type not found", heat.kind_path,
                         err);
    }
    read_required(json, "numcont.htmtol.value",
                  "Temperature/Enthalpy Tolerance value not found (numcont.htmtol.value)",
                  heat.value, err, positive);
  }

  // Work units to internal units, once every key has been read.
  sha.dtmax *= sha.timeconv;
  sha.dtmin *= sha.timeconv;
  sha.dtstart *= sha.timeconv;
  sha.maxpre /= sha.presconv;
  htm.maxtem *= cmp.temperconv;
  htm.maxenth *= htm.enthconv;

  // The records; each pressure group is converted by its own kind.
  sha.poerror = record_of(pressure, pressure_tolerance(pressure));
  sha.pwferror = record_of(pwf, pressure_tolerance(pwf));
  sha.cmerror = record_of(moles, moles.value);
  sha.saterror = record_of(saturation, saturation.value);
  if (thermal) sha.htmerror = record_of(heat, thermal_tolerance(heat));
}

}  // namespace fimres
