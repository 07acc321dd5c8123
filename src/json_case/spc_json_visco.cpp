// "VISCOSITY_CARR" entries of "species.modifiers": the polymer rheology of
// the Carreau viscosity, as tables over reference concentrations or as
// straight lines fitted through them, and the nanoparticle synergy table.
//
// Both forms work in the case file's units first (the zero-shear
// correlation and the fits take the concentrations as read) and convert
// afterwards, each coefficient by its own factor.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/algorithms.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_species.hpp"
#include "json_case/spc_json_modifiers.hpp"
#include "species/characterization.hpp"

namespace fimres {

namespace {

namespace fm = flow_modificators;
namespace range = value_range;
using species_input::length;
using modifier_input::molecular_weight;
using modifier_input::read_optional;
using modifier_input::read_required;

// The length test of a rheology list at `path` against the reference
// concentrations at `reference` (without the value tests of
// spc_json_pol_error, whose length line it prints).
bool same_length(const Array<double, 1>& values, int n_ref, const std::string& label,
                 const std::string& path, const std::string& reference, int& err) {
  if (length(values) == n_ref) return true;
  spc_json_pol_error(values, n_ref, label, err, path, reference);
  return false;
}

// The rheology lists of both forms, in case-file units: reference
// concentrations, flow behaviour indices, zero-shear viscosities,
// consistency indices and relaxation times, each as long as the reference
// concentrations when `complete` is returned.
struct Rheology {
  Array<double, 1> conc, n, mu0, k, lambda;
  bool lambda_given = false;
};

bool read_rheology(JsonDocument& json, const std::string& path, const std::string& name,
                   bool regression, Rheology& rh, int& err) {
  bool complete = true;
  // 1. Reference concentrations, strictly rising.
  const std::string conc_path = path + ".reference_concentration_ref_conc";
  if (read_required(json, conc_path,
                    name + (regression ? " concentration for linear regretion of viscosity parameters"
                                       : " concentration for viscosity parameters"),
                    rh.conc, range::non_negative, err)) {
    spc_json_pol_error(rh.conc, length(rh.conc), "reference concentration", err, conc_path,
                       conc_path);
  } else {
    complete = false;
  }
  const int n_ref = length(rh.conc);
  const auto as_many = [&](const Array<double, 1>& values, const std::string& label,
                           const std::string& key) {
    return same_length(values, n_ref, label, path + "." + key, conc_path, err);
  };

  // 2. Flow behaviour indices: always as many as the concentrations; below 1
  // unless the table starts with pure water (concentration 0).
  const std::string n_path = path + ".flow_behavior_index_n_pol";
  if (read_required(json, n_path, name + " flow behavior index", rh.n, range::finite, err)) {
    const bool values_tested =
        regression || (n_ref > 0 && length(rh.n) > 0 && rh.conc(1) != 0.0 && rh.n(1) <= 1.0);
    if (values_tested) {
      spc_json_pol_error(rh.n, n_ref, "flow behavior index", err, n_path, conc_path);
      complete = complete && length(rh.n) == n_ref;
    } else {
      complete = as_many(rh.n, "flow behavior index", "flow_behavior_index_n_pol") && complete;
    }
  } else {
    complete = false;
  }

  // 3. Zero-shear viscosities, or the correlation μb·(1 + a1·c + a2·c² + a3·c³)
  // at the concentrations as read.
  if (read_optional(json, path + ".zero_viscosity_u_0", rh.mu0, range::positive, err)) {
    complete = as_many(rh.mu0, "zero shear rate viscosity", "zero_viscosity_u_0") && complete;
  } else {
    double a1 = 0.0, a2 = 0.0, a3 = 0.0, mub = 0.0;
    bool ok = read_required(json, path + ".zero_shear_rate_constant_a1",
                            name + " A1 shear rate constant", a1, range::finite, err);
    ok = read_required(json, path + ".zero_shear_rate_constant_a2",
                       name + " A2 shear rate constant", a2, range::finite, err) && ok;
    ok = read_required(json, path + ".zero_shear_rate_constant_a3",
                       name + " A3 shear rate constant", a3, range::finite, err) && ok;
    ok = read_required(json, path + ".water_base_viscosity_uw_base", name + " water base viscosity",
                       mub, range::positive, err) && ok;
    rh.mu0.allocate(n_ref);
    for (int m = 1; m <= n_ref; ++m) {
      const double c = rh.conc(m);
      rh.mu0(m) = mub * (1.0 + a1 * c + a2 * c * c + a3 * c * c * c);
    }
    complete = complete && ok;
  }

  // 4. Relaxation times give the consistency indices K = μ0·λ^(n − 1);
  // otherwise the consistency indices are read and give the relaxation
  // times λ = (K/μ0)^(1/(n − 1)).
  rh.lambda_given = read_optional(json, path + ".relaxation_time_lambda_pol", rh.lambda,
                                  range::positive, err);
  if (rh.lambda_given) {
    complete = as_many(rh.lambda, "relaxation time", "relaxation_time_lambda_pol") && complete;
    if (complete) {
      rh.k.allocate(n_ref);
      for (int m = 1; m <= n_ref; ++m) rh.k(m) = rh.mu0(m) * std::pow(rh.lambda(m), rh.n(m) - 1.0);
    }
  } else if (read_required(json, path + ".consistency_index_k_pol",
                           name + " consistency index or relaxation time", rh.k, range::positive,
                           err)) {
    complete = as_many(rh.k, "consistency index or relaxation time", "consistency_index_k_pol") &&
               complete;
    if (complete) {
      rh.lambda.allocate(n_ref);
      for (int m = 1; m <= n_ref; ++m) {
        rh.lambda(m) = std::pow(rh.k(m) / rh.mu0(m), 1.0 / (rh.n(m) - 1.0));
      }
    }
  } else {
    complete = false;
  }
  return complete;
}

// The lowest concentration at which the fitted lines give a positive
// zero-shear viscosity and consistency index.
double lowest_concentration(double mu0_slope, double mu0_icpt, double k_slope, double k_icpt) {
  const bool mu_negative = mu0_icpt < 0.0, k_negative = k_icpt < 0.0;
  const double c_mu = mu_negative ? -mu0_icpt / mu0_slope : 0.0;
  const double c_k = k_negative ? -k_icpt / k_slope : 0.0;
  if (mu_negative && k_negative) return std::max(c_mu, c_k);
  if (mu_negative) return std::max(c_mu, 0.0);
  if (k_negative) return std::max(c_k, 0.0);
  return 0.0;
}

}  // namespace

void spc_json_visco_carreau(JsonDocument& json, const std::string& path, int ispc,
                            fm::Carreau& object, int& err) {
  const std::string name = species_input::name_of(ispc);
  species_input::banner(24, name + " Viscosity Modification");
  const auto& sha = sha_variables;
  const double mw = molecular_weight(ispc);
  const double per_mole = mw > 0.0 ? sha.ppmconv / mw : 0.0;
  const double visc = sha.viscconv;

  bool regression = false;
  {
    const std::string key = path + ".linear_regression";
    const bool found = json.get(key, regression);
    if (!found && !json.absent(key)) err = 1;  // of the wrong type: reported by the lookup
    json_reading_error(json, json.failed(), err, true, found || !json.absent(key),
                       name + " linear regression condition", key);
  }
  object.use_regression = regression;

  Rheology rh;
  const bool complete = read_rheology(json, path, name, regression, rh, err);
  object.n_ref = length(rh.conc);
  read_required(json, path + ".infinite_vicosity_u_inf", name + " infinite viscosity",
                object.mu_inf, range::positive, err);
  read_required(json, path + ".equivalent_shear_rate_constant_c_pol",
                name + " equivalent shear rate constant", object.c_shear, range::finite, err);
  read_required(json, path + ".alpha_constant_alpha_pol", name + " carreau adjust parameter (Alpha)",
                object.alpha, range::positive, err);

  if (!regression) {
    object.ref_conc = rh.conc;
    object.n_tab = rh.n;
    object.mu0_tab = rh.mu0;
    object.k_tab = rh.k;
    object.lambda_tab = rh.lambda;
    object.sinergy = 0;
    const std::string sinergy = path + ".sinergy";
    const bool found = json.has_object(sinergy);
    if (!found && !json.absent(sinergy)) err = 1;  // not an object: reported by the lookup
    json_reading_error(json, json.failed(), err, false, found, sinergy);
    if (found) {
      object.sinergy = 1;
      const std::string ref_path = sinergy + ".nanoparticle_reference_concentration_n_miu_ref";
      const std::string factor_path =
          sinergy + ".nanoparticle_viscosity_enhancement_factor_miu_factor";
      if (read_required(json, ref_path, name + " nanoparticle reference concentration",
                        object.nano_ref_conc, range::non_negative, err)) {
        spc_json_pol_error(object.nano_ref_conc, length(object.nano_ref_conc),
                           "reference concentration", err, ref_path, ref_path);
      }
      if (read_required(json, factor_path, name + " nanoparticle viscosity enhancement factor",
                        object.nano_factor, range::positive, err)) {
        spc_json_pol_error(object.nano_factor, length(object.nano_ref_conc),
                           "nanoparticle viscosity enhancement factor", err, factor_path, ref_path);
      }
    }
    // Internal units.
    for (double& c : object.ref_conc) c *= per_mole;
    for (double& m : object.mu0_tab) m *= visc;
    for (double& k : object.k_tab) k *= visc;
    object.mu_inf *= visc;
    for (double& c : object.nano_ref_conc) c *= per_mole;
    return;
  }

  // Regression form: lines through the points as read, then converted.
  object.ref_conc = rh.conc;
  object.sinergy = 0;
  if (complete) {
    algorithms::linear_regression(rh.conc.storage(), rh.n.storage(), object.n_slope,
                                  object.n_icpt);
    algorithms::linear_regression(rh.conc.storage(), rh.mu0.storage(), object.mu0_slope,
                                  object.mu0_icpt);
    algorithms::linear_regression(rh.conc.storage(), rh.k.storage(), object.k_slope,
                                  object.k_icpt);
    object.c_min =
        lowest_concentration(object.mu0_slope, object.mu0_icpt, object.k_slope, object.k_icpt);
  }
  for (double& c : object.ref_conc) c *= per_mole;
  object.c_min *= per_mole;
  object.n_slope *= per_mole > 0.0 ? 1.0 / per_mole : 0.0;
  object.mu0_slope *= per_mole > 0.0 ? visc / per_mole : 0.0;
  object.k_slope *= per_mole > 0.0 ? visc / per_mole : 0.0;
  object.mu0_icpt *= visc;
  object.k_icpt *= visc;
  object.mu_inf *= visc;
}

void spc_json_visco_herschel(JsonDocument&, const std::string&, int,
                             fm::Herschel_bulkley&, int&) {}

void spc_json_visco_herschel_pal(JsonDocument&, const std::string&, int,
                                 fm::Herschel_bulkley_pal_rhodes&, int&) {}

}  // namespace fimres
