// "species.properties": the type object of every species, its properties
// converted to internal units (molar masses kg/mol, densities kg/m3,
// pressures bar, temperatures K, diameters m, concentrations per mole).
#include <memory>
#include <optional>
#include <string>

#include "common/allocate.hpp"
#include "common/fortran_format.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_species.hpp"
#include "species/characterization.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

namespace {

using namespace characterization;
using namespace species_input;
namespace range = value_range;

// Molar masses, densities and diameters must be positive.
void read_molar_mass(JsonDocument& json, const std::string& path, const std::string& name,
                     Specie& s, int& err) {
  read_real(json, path + ".molecular_weight", name + " Molecular Weight object not found",
            s.molecular_weight, range::positive, err);
  // The conversion sits in the shared helper, so a reader that calls it must not convert the molar
  // mass again. It has to run before any amount per mole is derived. The polymer reader does not
  // use this helper: it reads its own molar mass and converts it in its closing block.
  s.molecular_weight *= cmp_variables.mwconv;
}

// Fallback for a species object that is none of the four classes tested in spc_json_properties:
// the molar mass is the only property read, because the transfer reader needs it to turn
// concentrations into amounts per mole.
void spc_json_default(JsonDocument& json, const std::string& path, const std::string& name,
                      Specie& s, int& err) {
  banner(24, name + " Properties");
  read_molar_mass(json, path, name, s, err);
}

void spc_json_surfactant(JsonDocument& json, const std::string& path, const std::string& name,
                         Surfactant& s, int& err) {
  banner(24, name + " Properties");
  read_molar_mass(json, path, name, s, err);
  read_real(json, path + ".specific_gravity", name + " Specific Gravity not found",
            s.specific_gravity, range::positive, err);
  // The threshold goes into the shared spc_variables and not into the surfactant object, so there
  // is one value for the whole case.
  read_real(json, path + ".emulsion_threshold", name + " Emulsion Threshold not found",
            spc_variables.emulsion_threshold, range::non_negative, err);
}

// Reads the values as given, so that the range checks and their messages refer to the numbers in
// the case file, and converts them at the end. The molar mass is the exception: read_molar_mass
// has already converted it.
void spc_json_nano(JsonDocument& json, const std::string& path, const std::string& name,
                   Nanoparticle& s, int& err) {
  banner(24, name + " Nanoparticle Properties");
  read_molar_mass(json, path, name, s, err);
  read_real(json, path + ".diameter", name + " Diameter object not found", s.diameter,
            range::positive, err);
  read_real(json, path + ".density", name + " Density object not found", s.density, range::positive,
            err);
  read_real(json, path + ".beta", name + " Surface area coefficient (Beta) object not found",
            s.beta, range::finite, err);
  s.diameter *= 1e-9;  // nm
  s.density *= sha_variables.densconv;
  // Needs the converted density and molar mass, so it must stay after both conversions. A molar
  // mass that is not positive gives 0 here instead of a division by zero.
  s.molar_density = s.molecular_weight > 0.0 ? s.density * 1000.0 / s.molecular_weight : 0.0;
}

// Temperatures in kelvin after conversion must lie above absolute zero.
void check_temperatures(const std::string& path, const Array<double, 1>& t, int& err) {
  check_list_range(path, t, range::absolute_temperature, err);
}

// The pressure array decides the form. When it is read, a solubility table over temperature and
// pressure is loaded and table_given is 1; otherwise table_given is 0 and the equation parameters
// are read instead. Conversions wait until after both branches, because the factor for the
// solubilities depends on the converted density.
void spc_json_asph(JsonDocument& json, const std::string& path, const std::string& name,
                   Asphaltene& s, int& err) {
  banner(24, name + " Properties");
  read_molar_mass(json, path, name, s, err);
  read_real(json, path + ".density", name + " Density not found", s.density, range::positive, err);
  s.soluble = 0;
  if (read_list(json, path + ".pressure_array", name + " Pressures not found", s.pressures,
                range::positive, err)) {
    s.n_pressures = length(s.pressures);
    s.table_given = 1;
    check_rising(path + ".pressure_array", s.pressures, err);
    read_list(json, path + ".temperature_array", name + " Temperatures not found", s.temperatures,
              range::finite, err);
    s.n_temperatures = length(s.temperatures);
    check_rising(path + ".temperature_array", s.temperatures, err);
    const int np = s.n_pressures;
    const int nt = s.n_temperatures;
    // Rows run over temperature and columns over pressure. The coefficient table of an equilibrium
    // model in the transfer reader is laid out the other way round, with pressure by row, so code
    // cannot be copied between the two without swapping the indices.
    s.solubility.allocate(nt, np);
    const int rows = json.list_count(path + ".solubility");
    // Only surplus rows are caught here; a row too few shows up in the loop below as an absent
    // row. With 3 temperatures and 5 rows the surplus is reported and rows 1 to 3 are still read,
    // so that their own faults are listed too.
    if (rows > nt) {
      report_fault(path + ".solubility holds " + std::to_string(rows) +
                       " rows: it must hold one per " + path + ".temperature_array (" +
                       std::to_string(nt) + ")",
                   err);
    }
    for (int r = 1; r <= nt; ++r) {
      const std::string row_path = path + ".solubility(" + std::to_string(r) + ")";
      Array<double, 1> row;
      // A failed lookup has three causes: a fault in the document, which is printed here; an
      // absent row, which gets the message below; and a row of the wrong type, which the lookup
      // has reported itself. All three set err and move on to the next row.
      if (!json.get(row_path, row)) {
        if (json.failed()) {
          json.print_error();
        } else if (json.absent(row_path)) {
          ff::print_list({name + " Solubility indexes incomplete, must have ", nt, " rows"});
        }
        err = 1;
        continue;
      }
      // The row length is compared before any element is copied, since the copy loop reads exactly
      // np elements of the row.
      if (length(row) != np) {
        ff::print_list({name + " Solubility coefficient matrix Incomplete, the row", r,
                        " should have ", np, " values"});
        s.soluble = 0;
        err = 1;
        continue;
      }
      for (int c = 1; c <= np; ++c) {
        // The value is stored first and checked afterwards, so an entry outside the range is in
        // the table too; err is what marks the case as unusable.
        s.solubility(r, c) = row(c);
        check_range(row_path + "(" + std::to_string(c) + ")", row(c), range::non_negative, err);
      }
      s.soluble = 1;
    }
  } else {
    // Without a table only the equation form remains, which no step uses.
    s.table_given = 0;
    if (read_list(json, path + ".solubility_equation_parameters",
                  name + " Solubility equation parameters not found (" + path +
                      ".solubility_equation_parameters)",
                  s.equation_parameters, range::finite, err)) {
      s.soluble = 1;
    }
  }

  // The order matters: to_amount uses the density converted on this line and the molar mass
  // converted in read_molar_mass. Moving the factor above this line would scale every solubility
  // wrongly.
  s.density *= sha_variables.densconv;
  const double to_amount = s.molecular_weight > 0.0 ? s.density * 1000.0 / s.molecular_weight : 0.0;
  for (double& v : s.solubility) v *= to_amount;
  // Pressures are divided by their factor, whereas densities, molar masses and temperatures are
  // multiplied by theirs.
  for (double& p : s.pressures) p /= sha_variables.presconv;
  for (double& t : s.temperatures) t *= cmp_variables.temperconv;
  check_temperatures(path + ".temperature_array", s.temperatures, err);
}

// A required polymer value: a missing one prints "<label> object not Found".
bool read_polymer_real(JsonDocument& json, const std::string& path, const std::string& label,
                       double& value, const ValueRange& r, int& err) {
  // Splits a failed lookup in two. An absent path is passed on as not present, which leads to the
  // missing-object message; a value of the wrong type counts as present, so it sets err without
  // also being called missing. The range is checked only for a value that was really read.
  const bool found = json.get(path, value);
  if (!found && !json.absent(path)) err = 1;  // of the wrong type: reported by the lookup
  json_reading_error(json, json.failed(), err, true, found || !json.absent(path), label, path);
  return found && check_range(path, value, r, err);
}

bool read_polymer_list(JsonDocument& json, const std::string& path, const std::string& label,
                       Array<double, 1>& values, const ValueRange& r, int& err) {
  const bool found = json.get(path, values);
  if (!found && !json.absent(path)) err = 1;  // of the wrong type: reported by the lookup
  json_reading_error(json, json.failed(), err, true, found || !json.absent(path), label, path);
  return found && check_list_range(path, values, r, err);
}

// Presence of an optional object; a failed lookup is reported, as is a value
// that is not an object.
bool has_object(JsonDocument& json, const std::string& path, int& err) {
  // False can mean absent or not an object, and only the second sets err. Callers can therefore
  // skip an optional block on false without telling the two apart.
  const bool found = json.has_object(path);
  if (!found && !json.absent(path)) err = 1;
  json_reading_error(json, json.failed(), err, false, found, path);
  return found;
}

// Reads every block first and converts at the end. The has_ flags record which optional blocks are
// present, and the conversions use them to choose the lists to scale. The species number is needed
// only for the synergy, which looks up the species listed before this one.
void spc_json_polymer(JsonDocument& json, const std::string& path, const std::string& name,
                      int species, Polymer& s, int& err) {
  banner(24, name + " Properties");
  read_polymer_real(json, path + ".molecular_weight", name + " molecular weight",
                    s.molecular_weight, range::positive, err);
  read_polymer_real(json, path + ".density", name + " density", s.density, range::positive, err);
  read_polymer_real(json, path + ".inaccessible_porous_volume_ipv",
                    name + " inaccessible porous volume", s.ipv, range::fraction, err);

  const std::string degradation = path + ".degradation";
  if (has_object(json, degradation, err)) {
    const std::string chemical = degradation + ".chemical_degradation";
    if (has_object(json, chemical, err)) {
      s.has_chemical = 1;
      read_polymer_real(json, chemical + ".chemical_degradation_constant_kdq",
                        name + " chemical degradation constant", s.kdq, range::non_negative, err);
      read_polymer_list(json, chemical + ".activation_energy_ea", name + " activation energy",
                        s.activation_energy, range::finite, err);
      // The temperature list is required even for a single activation energy, but its length and
      // order are checked only from two energies on. Three energies, for example, need exactly
      // three temperatures in rising order.
      if (read_polymer_list(json, chemical + ".activation_energy_temperature_t_ea",
                            name + " activation energy temperature", s.activation_temperature,
                            range::finite, err)) {
        // Each activation value is read at the temperature of the same index.
        if (length(s.activation_energy) > 1) {
          check_length(chemical + ".activation_energy_temperature_t_ea", s.activation_temperature,
                       length(s.activation_energy), chemical + ".activation_energy_ea", err);
          check_rising(chemical + ".activation_energy_temperature_t_ea", s.activation_temperature,
                       err);
        }
      }
      // An allocated list of length zero was given but is empty. A list that was not found is not
      // allocated and has been reported by the reader already, so the test avoids a second
      // message.
      if (length(s.activation_energy) == 0 && s.activation_energy.allocated()) {
        report_fault(chemical + ".activation_energy_ea holds no value", err);
      }
      const std::string sinergy = chemical + ".sinergy";
      if (has_object(json, sinergy, err)) {
        s.has_sinergy = 1;
        const std::string ce = sinergy + ".nanoparticle_equilibrium_concentration_ce";
        const std::string nads = sinergy + ".nanoparticle_polymer_adsorption_rate_nads";
        if (read_polymer_list(json, ce, name + " nanoparticle-polymmer equilibrium concentration",
                              s.nano_concentration, range::non_negative, err)) {
          // The list is passed its own length as the expected count because it is the reference
          // here; the adsorption rates read next are held to this same length.
          spc_json_pol_error(s.nano_concentration, length(s.nano_concentration),
                             "reference concentration", err, ce, ce);
        }
        if (read_polymer_list(json, nads, name + " nanoparticle-polymer adsorption rate",
                              s.nano_adsorption, range::finite, err)) {
          spc_json_pol_error(s.nano_adsorption, length(s.nano_concentration),
                             "nanoparticle-polymer adsorption", err, nads, ce);
        }
        read_polymer_real(json, sinergy + ".degradation_constant_kdqa",
                          name + " adsorbed polymer degradation constant", s.kdqa,
                          range::non_negative, err);
      }
    }
    const std::string mechanical = degradation + ".mechanical_degradation";
    if (has_object(json, mechanical, err)) {
      s.has_mechanical = 1;
      read_polymer_real(json, mechanical + ".mechanical_degradation_constant_kdm",
                        name + " mechanical degradation constant", s.kdm, range::non_negative, err);
      read_polymer_real(json, mechanical + ".mechanical_degradation_constant_alpha_dm",
                        name + " mechanical degradation exponent", s.alpha_dm, range::finite, err);
      const std::string shear = mechanical + ".reference_shear_parameters_concentration";
      const std::string n_pol = mechanical + ".flow_behavior_index_n_pol";
      read_polymer_list(json, shear, name + " reference shear parameters concentration",
                        s.shear_concentration, range::non_negative, err);
      if (read_polymer_list(json, n_pol, name + " flow behavior index", s.flow_behavior_index,
                            range::finite, err)) {
        spc_json_pol_error(s.flow_behavior_index, length(s.shear_concentration),
                           "flow behavior index", err, n_pol, shear);
      }
      read_polymer_real(json, mechanical + ".equivalent_shear_rate_constant_c_pol",
                        name + " equivalent shear rate constant", s.shear_rate_constant,
                        range::finite, err);
    }
  }

  // Conversions, in order.
  const auto& sha = sha_variables;
  // The molar mass must be converted first: per_mole and the synergy factor below both use the
  // converted value. When it is not positive, per_mole is 0 and the adsorption rates are left
  // unscaled, so nothing is divided by zero.
  s.molecular_weight *= cmp_variables.mwconv;
  const double mw = s.molecular_weight;
  const double per_mole = mw > 0.0 ? sha.ppmconv / mw : 0.0;
  // Either mechanism makes the polymer degradable. The flag is copied to is_specie_degradable by
  // the caller.
  s.degradable = s.has_mechanical != 0 ? 1 : s.has_chemical;
  if (s.has_mechanical != 0) {
    for (double& c : s.shear_concentration) c *= per_mole;
  }
  s.density *= sha.densconv;
  if (s.has_chemical != 0) {
    for (double& t : s.activation_temperature) t *= cmp_variables.temperconv;
    check_temperatures(
        path + ".degradation.chemical_degradation.activation_energy_temperature_t_ea",
        s.activation_temperature, err);
  }
  if (s.has_sinergy != 0) {
    for (double& c : s.nano_concentration) c *= per_mole;
    // The synergy reads the concentration of the species listed right
    // before the polymer: it must be the nanoparticle species.
    const auto& props = state.spc_props;
    // The result is null in three cases: the polymer is species 1, the slot before it holds no
    // object, or that object is of another class. The test on species also keeps index 0 from
    // being read. The slot is already filled because spc_json_properties stores each object before
    // it reads the next species.
    const Nanoparticle* nano =
        species > 1 ? dynamic_cast<const Nanoparticle*>(props(species - 1).p.get()) : nullptr;
    if (nano == nullptr) {
      report_fault("Specie " + std::to_string(species) + " " + name +
                       ": a synergy degradation needs a NANOPARTICLE species listed right "
                       "before the polymer",
                   err);
    } else if (mw > 0.0) {
      // Both molar masses are already converted, so their units cancel in the ratio. With 0.06 for
      // the nanoparticle and 8 for the polymer, a rate is multiplied by 0.06 / (8 * 1e6) = 7.5e-9.
      for (double& a : s.nano_adsorption) a *= nano->molecular_weight / (mw * 1e6);
    }
  }
}

}  // namespace

// Builds one object per species in ascending order, lets the reader for its class fill it, and
// copies the soluble and degradable flags into the per-species arrays. A species that is missing
// or cannot be looked up is skipped without an object, which is why spc_json_transfer tests the
// pointer before using it.
void spc_json_properties(JsonDocument& json, int& err) {
  banner(20, "Species Properties");
  const int nsp = numerical_control.n_spc;
  auto& st = state;
  allocate_new(st.spc_props, "spc_props", nsp);
  allocate_new(st.is_specie_soluble, "is_specie_soluble", nsp);
  allocate_new(st.is_specie_degradable, "is_specie_degradable", nsp);

  for (int i = 1; i <= nsp; ++i) {
    const std::string path = "species.properties." + std::to_string(i);
    const std::optional<bool> exists = species_input::entry_found(json, path, err);
    // An empty optional means a document fault that entry_found has printed and counted, so it is
    // not reported again as missing properties.
    if (!exists) continue;
    const bool found = *exists;
    if (!found) {
      report_fault("Specie " + std::to_string(i) + " Properties not found (" + path + ")", err);
      continue;
    }
    // The type word selects the class of the object, while name_of gives the species name used as
    // a label in the messages.
    const std::string type =
        spc_variables.x_spc_name.allocated() ? spc_variables.x_spc_name(i) : "";
    const std::string name = name_of(i);
    std::shared_ptr<Specie> object = make_specie(type);
    if (auto* a = dynamic_cast<Asphaltene*>(object.get())) {
      spc_json_asph(json, path, name, *a, err);
      st.is_specie_soluble(i) = a->soluble != 0 ? 1 : 0;
    } else if (auto* p = dynamic_cast<Polymer*>(object.get())) {
      spc_json_polymer(json, path, name, i, *p, err);
      st.is_specie_degradable(i) = p->degradable != 0 ? 1 : 0;
    } else if (auto* n = dynamic_cast<Nanoparticle*>(object.get())) {
      spc_json_nano(json, path, name, *n, err);
    } else if (auto* f = dynamic_cast<Surfactant*>(object.get())) {
      spc_json_surfactant(json, path, name, *f, err);
    } else {
      // This branch dereferences the object without a test, so make_specie has to return one for
      // every type word, including one it does not know.
      spc_json_default(json, path, name, *object, err);
    }
    // Stored only after reading, and before the next pass of the loop, where a polymer may look
    // for this object as its predecessor.
    st.spc_props(i).p = std::move(object);
  }
}

}  // namespace fimres
