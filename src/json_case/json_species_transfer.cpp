// "species.transfer": every species' list of phase-transfer models and list
// of equilibrium models, in the order of the entries, converted to internal
// units (concentrations per mole of species, capacities per unit rock
// volume, pressures bar, temperatures K).
#include <memory>
#include <optional>
#include <string>

#include "common/allocate.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/case_words.hpp"
#include "json_case/json_species.hpp"
#include "species/characterization.hpp"
#include "species/kinetics.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

namespace {

using namespace kinetics;
using namespace species_input;
namespace range = value_range;

// FIRST_ORDER_LANGMUIR is exactly 20 characters long, so a smaller width would have no room for
// the longest model word compared below.
constexpr std::size_t keyword_width = 20;
constexpr std::size_t available_width = 15;

// What a model reader knows of its entry.
struct Entry {
  // Rewritten for every entry, while the other members stay the same for the whole species. The
  // model readers append ".key" to it both to look values up and to name them in messages.
  std::string path;  // "species.transfer.<i>(<k>)"
  int species = 0;
  std::string name;  // species name
  double mw = 0.0;   // the species' molar mass, kg/mol
};

// The origin and destination phases, each checked to name a phase.
void read_phases(JsonDocument& json, const Entry& e, const std::string& origin_missing,
                 const std::string& destiny_missing, Kinetic& m, int& err) {
  // The phase number is checked only if it was read, so a missing phase gives one message and not
  // a second one about its range.
  if (read_integer(json, e.path + ".origin_phase", origin_missing, m.origin_phase, err)) {
    check_phase(e.path + ".origin_phase", m.origin_phase, err);
  }
  if (read_integer(json, e.path + ".destiny_phase", destiny_missing, m.destiny_phase, err)) {
    check_phase(e.path + ".destiny_phase", m.destiny_phase, err);
  }
}

double per_mole(const Entry& e) {
  return e.mw > 0.0 ? 1.0 / e.mw : 0.0;
}

// The four coefficients are stored as given, without conversion, and each must be non-negative.
void spc_json_deposit(JsonDocument& json, const Entry& e, Deposit& m, int& err) {
  banner(24, e.name + " Deposit");
  read_phases(json, e, e.name + " origin phase for Deposit not found (" + e.path + ".origin_phase)",
              e.name + " destiny phase for Deposit not found (" + e.path + ".destiny_phase)", m,
              err);
  read_real(json, e.path + ".alfa", e.name + " Deposit alfa object not found", m.alfa,
            range::non_negative, err);
  read_real(json, e.path + ".beta", e.name + " Deposit beta object not found", m.beta,
            range::non_negative, err);
  read_real(json, e.path + ".Vcri", e.name + " Deposit Vcri object not found", m.vcri,
            range::non_negative, err);
  read_real(json, e.path + ".gamma", e.name + " Deposit gamma object not found", m.gamma,
            range::non_negative, err);
}

// Reads only the destination phase, under the key "phase"; read_species_models fills in the origin
// phase, the model word and the condition afterwards. The two reference axes come first because
// their lengths fix the shape of the coefficient table.
void spc_json_equilibrium(JsonDocument& json, const Entry& e, Equilibrium& m, int& err) {
  banner(24, e.name + " equilibrium");
  if (read_integer(json, e.path + ".phase", e.name + " Phase for Equilibrium not found",
                   m.destiny_phase, err)) {
    check_phase(e.path + ".phase", m.destiny_phase, err);
  }
  if (read_list(json, e.path + ".ref_pressure",
                e.name + " Reference Pressures for Equilibrium not found", m.ref_pressure,
                range::positive, err)) {
    check_rising(e.path + ".ref_pressure", m.ref_pressure, err);
  }
  if (read_list(json, e.path + ".ref_temperature",
                e.name + " Reference Temperatures for Equilibrium not found", m.ref_temperature,
                range::finite, err)) {
    check_rising(e.path + ".ref_temperature", m.ref_temperature, err);
  }
  // A missing list counts as length 0, so the row loop below does not run and one missing axis
  // does not set off a message for every row.
  m.n_pressures = length(m.ref_pressure);
  m.n_temperatures = length(m.ref_temperature);
  const int np = m.n_pressures;
  const int nt = m.n_temperatures;
  // The lookup needs a value on each axis.
  if (m.ref_pressure.allocated() && np == 0) {
    report_fault(e.path + ".ref_pressure holds no value", err);
  }
  if (m.ref_temperature.allocated() && nt == 0) {
    report_fault(e.path + ".ref_temperature holds no value", err);
  }
  // Rows run over pressure and columns over temperature, the reverse of the asphaltene solubility
  // table. With 2 pressures and 3 temperatures the file must hold 2 rows of 3 values.
  m.coefficients.allocate(np, nt);
  const int rows = json.list_count(e.path + ".coefficients");
  // Catches surplus rows only; missing ones are found one by one in the loop, where json.get fails
  // for them.
  if (rows > np) {
    report_fault(e.path + ".coefficients holds " + std::to_string(rows) +
                     " rows: it must hold one per " + e.path + ".ref_pressure (" +
                     std::to_string(np) + ")",
                 err);
  }
  for (int r = 1; r <= np; ++r) {
    const std::string row_path = e.path + ".coefficients(" + std::to_string(r) + ")";
    Array<double, 1> row;
    // As for the solubility rows, a document fault and an absent row are printed here, while a row
    // of the wrong type has been reported by the lookup. Each case sets err and goes on, so one
    // run lists every bad row.
    if (!json.get(row_path, row)) {
      if (json.failed()) {
        json.print_error();
      } else if (json.absent(row_path)) {
        ff::print_list({e.name + " Partition coefficient matrix Incomplete, matrix should have ",
                        np, " rows"});
      }
      err = 1;
      continue;
    }
    if (length(row) != nt) {
      ff::print_list({e.name + " Partition coefficient matrix Incomplete, the row", r,
                      " should have ", nt, " values (" + row_path + " holds " +
                      std::to_string(length(row)) + ", one per " + e.path + ".ref_temperature)"});
      err = 1;
      continue;
    }
    for (int c = 1; c <= nt; ++c) {
      m.coefficients(r, c) = row(c);
      check_range(row_path + "(" + std::to_string(c) + ")", row(c), range::non_negative, err);
    }
  }
  // Conversion comes last so that the checks above apply to the numbers as written in the file.
  // The temperatures are checked once more afterwards, because the limit at absolute zero holds
  // for kelvin only.
  for (double& p : m.ref_pressure) p /= sha_variables.presconv;
  for (double& t : m.ref_temperature) t *= cmp_variables.temperconv;
  check_list_range(e.path + ".ref_temperature", m.ref_temperature, range::absolute_temperature,
                   err);
}

// Loads a table of three parallel lists: ks and xsmeq are both given at the points of xs. The two
// concentration lists are scaled to amounts per mole at the end, while ks stays as given.
void spc_json_first_order(JsonDocument& json, const Entry& e, First_order& m, int& err) {
  banner(24, e.name + " First_Order");
  read_phases(json, e,
              e.name + " origin phase for First_Order not found (" + e.path + ".origin_phase)",
              e.name + " destiny phase for First_Order not found", m, err);
  if (read_list(json, e.path + ".xs", e.name + " Kinetics Xs object not found", m.xs,
                range::non_negative, err)) {
    check_rising(e.path + ".xs", m.xs, err);
  }
  m.n_points = length(m.xs);
  // Every coefficient is read at the concentration of the same index.
  if (read_list(json, e.path + ".xsmeq", e.name + " Kinetics Xsmeq object not found", m.xsmeq,
                range::non_negative, err) &&
      m.xs.allocated()) {
    // Compared only when xs was read; otherwise a missing xs would also be reported as a wrong
    // length of this list.
    check_length(e.path + ".xsmeq", m.xsmeq, m.n_points, e.path + ".xs", err);
  }
  if (read_list(json, e.path + ".ks", e.name + " Kinetics Ks object not found", m.ks,
                range::non_negative, err) &&
      m.xs.allocated()) {
    check_length(e.path + ".ks", m.ks, m.n_points, e.path + ".xs", err);
  }
  for (double& x : m.xs) x *= per_mole(e);
  for (double& x : m.xsmeq) x *= per_mole(e);
}

// Molar mass of a phase by its name, for the Langmuir tables; 0 for a name
// the form does not know.
double langmuir_phase_mass(std::string_view phase) {
  // The masses are in kg/mol, as is Entry::mw, so that the quotient of the two is a pure number.
  // The rock value is taken from sha_variables and is not a constant of this function.
  if (keyword_is(phase, "GAS")) return 0.023;
  if (keyword_is(phase, "OIL")) return 0.19;
  if (keyword_is(phase, "ROCK")) return sha_variables.mw_rock;
  if (keyword_is(phase, "WAT")) return 0.017999999225139618;  // 0.018 in single precision
  // Zero doubles as the mark for an unknown name; the Langmuir reader tests the destination mass
  // against it.
  return 0.0;
}

// Returns an empty name when there is no name table or the number is out of range, so callers need
// no check of their own. Trailing blanks are cut so that the name can be quoted in a message.
std::string phase_name(int phase) {
  const auto& names = cmp_variables.ph_name;
  if (!names.allocated() || phase < 1 || phase > names.size(1)) return "";
  return std::string(trim_right(names(phase)));
}

// Turns the Langmuir formula into the same kind of table that FIRST_ORDER reads from the file: 21
// concentrations, their equilibrium values and a constant ks. The result is therefore an ordinary
// First_order object, and only the way its lists are filled differs.
void spc_json_first_order_langmuir(JsonDocument& json, const Entry& e, First_order& m, int& err) {
  banner(24, e.name + " First_Order_Langmuir");
  // Generic over the value type, so it serves both the integer phases and the real parameters. It
  // returns false for a missing value and for one of the wrong type, and the callers then skip the
  // range check.
  auto required = [&](const std::string& key, const std::string& label, auto& value) {
    const bool found = json.get(e.path + key, value);
    const bool present = found || !json.absent(e.path + key);
    if (!found && present) err = 1;  // of the wrong type: reported by the lookup
    json_reading_error(json, json.failed(), err, true, present, label, e.path + key);
    return found;
  };
  bool phases_ok = true;
  if (required(".origin_phase", "First_Order_Langmuir origin phase", m.origin_phase)) {
    // The check stands to the left of && so that it runs even when phases_ok is already false;
    // swapping the operands would hide a fault in the second phase behind one in the first.
    phases_ok = check_phase(e.path + ".origin_phase", m.origin_phase, err) && phases_ok;
  } else {
    phases_ok = false;
  }
  if (required(".destiny_phase", "First_Order_Langmuir destiny phase", m.destiny_phase)) {
    phases_ok = check_phase(e.path + ".destiny_phase", m.destiny_phase, err) && phases_ok;
  } else {
    phases_ok = false;
  }
  // Starting at zero keeps the table arithmetic below on defined values when a parameter was not
  // found.
  double a = 0.0, b = 0.0, ks = 0.0, x_max = 0.0, x_min = 0.0, ref_mw = 0.0;
  if (required(".a_lm", "First_Order_Langmuir 'a' parameter", a)) {
    check_range(e.path + ".a_lm", a, range::finite, err);
  }
  if (required(".b_lm", "First_Order_Langmuir 'b' parameter", b)) {
    check_range(e.path + ".b_lm", b, range::finite, err);
  }
  if (required(".ks", "First_Order_Langmuir ks parameter", ks)) {
    check_range(e.path + ".ks", ks, range::non_negative, err);
  }
  if (required(".x_max", "First_Order_Langmuir x_max parameter", x_max)) {
    check_range(e.path + ".x_max", x_max, range::non_negative, err);
  }
  if (required(".x_min", "First_Order_Langmuir x_min parameter", x_min)) {
    check_range(e.path + ".x_min", x_min, range::non_negative, err);
  }
  required(".ref_mw", "First_Order_Langmuir ref_mw parameter", ref_mw);  // used by no law

  // 21 points by a running sum from x_min to x_max.
  constexpr int points = 21;
  m.n_points = points;
  m.xs.allocate(points);
  m.xsmeq.allocate(points);
  m.ks.allocate(points);
  m.xs(1) = x_min;
  // With x_min 0 and x_max 1000 the step is 50, so the points are 0, 50, 100 and so on up to 1000.
  // Because the step is added repeatedly, the last point can differ from x_max by rounding.
  for (int k = 1; k <= points - 1; ++k) m.xs(k + 1) = m.xs(k) + (x_max - x_min) / 20.0;
  for (int k = 1; k <= points; ++k) m.ks(k) = ks;
  // Without two valid phases neither the form of the isotherm nor the molar masses can be chosen,
  // so the function stops with xs unconverted and xsmeq unfilled.
  if (!phases_ok) return;

  // The isotherm is given for adsorption out of the water or off the rock;
  // the molar masses are known for the four phases by name.
  const std::string origin = phase_name(m.origin_phase);
  const std::string destiny = phase_name(m.destiny_phase);
  if (keyword_is(origin, "WAT")) {
    // Adsorption out of the water: with a = 4 and b = 0.01, a concentration of 100 gives 400 / (1
    // + 1) = 200.
    for (int k = 1; k <= points; ++k) m.xsmeq(k) = a * m.xs(k) / (1.0 + b * m.xs(k));
  } else if (keyword_is(origin, "ROCK")) {
    // The inverse of the formula above, for release from the rock: with the same a = 4 and b =
    // 0.01, a value of 200 gives 200 / (4 - 2) = 100.
    for (int k = 1; k <= points; ++k) m.xsmeq(k) = m.xs(k) / (a - b * m.xs(k));
  } else {
    report_fault("Specie " + std::to_string(e.species) + ": " + e.path + ".origin_phase is \"" +
                     origin +
                     "\": a FIRST_ORDER_LANGMUIR model starts in the \"WAT\" or the "
                     "\"ROCK\" phase",
                 err);
    return;
  }
  // The origin can only be WAT or ROCK at this point, so its name is known to the lookup. The
  // destination may be any phase of the case, which is why only its mass is tested.
  const double m_origin = langmuir_phase_mass(origin);
  const double m_destiny = langmuir_phase_mass(destiny);
  if (m_destiny == 0.0) {
    report_fault("Specie " + std::to_string(e.species) + ": " + e.path + ".destiny_phase is \"" +
                     destiny +
                     "\": a FIRST_ORDER_LANGMUIR model needs a phase named \"GAS\", "
                     "\"OIL\", \"ROCK\" or \"WAT\"",
                 err);
    return;
  }
  // Turns mass ratios into mole ratios by multiplying by the phase's molar mass over the species'
  // one. In water, a species of 0.09 kg/mol gets a factor of about 0.018 / 0.09 = 0.2. Each list
  // uses its own phase: xs the origin, xsmeq the destination.
  for (double& x : m.xs) x *= m_origin * per_mole(e);
  for (double& x : m.xsmeq) x *= m_destiny * per_mole(e);
}

// Reads either a table of coefficients over xs or a single coefficient, depending on the type
// word. A missing type is reported and then handled like the single coefficient, so that the
// remaining keys are still examined.
void spc_json_kincoef(JsonDocument& json, const Entry& e, Kincoef& m, int& err) {
  banner(24, e.name + " non-equilibrium Kinetic Coeff");
  std::string type;
  if (!json.get(e.path + ".type", type)) {
    report_absent(json, e.path + ".type", e.name + " Kinetic Factor Type not found", err);
  } else {
    // "VAR" a table over xs; "CONS", or any other word with a warning, one
    // coefficient.
    check_case_word(case_words::kinetic_factor, e.path + ".type", type, err);
  }
  read_phases(json, e, e.name + " origin phase for kinetic not found (" + e.path + ".origin_phase)",
              e.name + " Destiny Phase for kinetic not found", m, err);
  if (keyword_is(type, "VAR")) {
    m.variable = 1;
    if (read_list(json, e.path + ".xs", e.name + " Reference Concentrations not found", m.xs,
                  range::non_negative, err)) {
      check_rising(e.path + ".xs", m.xs, err);
    }
    m.n_points = length(m.xs);
  } else {
    m.variable = 0;
    // The single coefficient has no concentration axis in the file; xs still gets one element so
    // that its size agrees with n_points.
    m.xs.allocate(1);
    m.n_points = 1;
  }
  if (read_list(json, e.path + ".ks", e.name + " Kinetics Values not found", m.ks,
                range::non_negative, err)) {
    // A table needs one coefficient per concentration, and this is compared only if xs was read.
    // The constant form accepts exactly one value, so a list of 3 is reported.
    if (m.variable != 0) {
      if (m.xs.allocated()) check_length(e.path + ".ks", m.ks, m.n_points, e.path + ".xs", err);
    } else if (length(m.ks) != 1) {
      report_fault(e.path + ".ks holds " + std::to_string(length(m.ks)) + " values: " + e.path +
                       ".type \"" + std::string(trim_right(type)) + "\" takes one",
                   err);
    }
  }
  for (double& x : m.xs) x *= per_mole(e);
}

// A site capacity, given as a mass concentration, becomes moles per unit
// rock volume; the site laws divide by it.
double site_capacity(JsonDocument& json, const Entry& e, const std::string& key,
                     const std::string& missing, int& err) {
  double capacity = 0.0;
  read_real(json, e.path + key, missing, capacity, range::positive, err);
  // With a rock density factor denm of 2600 and a molar mass of 0.06, a given capacity of 0.003
  // becomes 0.003 * 2600 / 0.06 = 130.
  return capacity * sha_variables.denm * per_mole(e);
}

void spc_json_site1(JsonDocument& json, const Entry& e, Site1& m, int& err) {
  banner(24, e.name + " Double_Site");
  read_phases(json, e, e.name + " origin phase for Double_Site not found",
              e.name + " destiny phase for Doble Site not found", m, err);
  read_real(json, e.path + ".kir", e.name + " Kinetic kir object not found", m.kir,
            range::non_negative, err);
  m.s1max = site_capacity(
      json, e, ".s1max", e.name + " Maximium Mass Concentration in Site 1 (s1max) object not found",
      err);
  // Also published in spc_variables, already converted. That is a single value for the case and
  // not one per species, so a later SITE1 entry replaces it.
  spc_variables.nano_max_site1 = m.s1max;
}

void spc_json_site2(JsonDocument& json, const Entry& e, Site2& m, int& err) {
  banner(24, e.name + " Double_Site");
  read_phases(json, e, e.name + " origin phase for Double_Site not found",
              e.name + " destiny phase for Double_Site not found", m, err);
  read_real(json, e.path + ".kra", e.name + " Kinetic kra object not found", m.kra,
            range::non_negative, err);
  read_real(json, e.path + ".krd", e.name + " Kinetic krd object not found", m.krd,
            range::non_negative, err);
  m.s2max =
      site_capacity(json, e, ".s2max",
                    e.name + " Maximium Concentration in Site 2 (s2max) object not found", err);
  // Shared in the same way as the capacity of site 1: one converted value, taken from the SITE2
  // entry read last.
  spc_variables.nano_max_site2 = m.s2max;
}

void report_unknown_model(int species, int k, const std::string& keyword, int& err) {
  ff::print_list(
      {"The model selected for specie", species, "transference", k, "is not available: ", keyword});
  // Each name is set to a fixed width so that the words stay apart when they are joined into one
  // line.
  std::string names;
  for (std::string_view n : availablemodels) names += fixed_text(n, available_width);
  ff::print_list({"The available models are: ", names});
  err = 1;
}

// Reads the entries of one species into its two lists.
void read_species_models(JsonDocument& json, int i, const std::string& path, int& err) {
  // How the entries divide between kinetic and equilibrium models is not known yet, so both lists
  // get room for all of them and count tells how many slots are filled. Of three entries with an
  // EQUILIBRIUM in second place, two go to models and one to equilibria.
  const int entries = json.list_count(path);
  Allmodels& transfer = state.spcallmodels(i);
  Allequilibria& equilibria = state.spcallequilibria(i);
  transfer.models.allocate(entries);
  equilibria.equilibria.allocate(entries);

  Entry e;
  e.species = i;
  e.name = name_of(i);
  // The object must exist, which spc_json_transfer checks before calling. The molar mass is the
  // one converted by the properties reader, so that section has to be read first.
  e.mw = characterization::state.spc_props(i).p->molecular_weight;
  for (int k = 1; k <= entries; ++k) {
    e.path = path + "(" + std::to_string(k) + ")";
    std::string keyword;
    if (!json.get(e.path + ".model", keyword)) {
      report_missing_key(json, e.name + " transference model not found", e.path + ".model", err);
      continue;
    }
    const std::string model = fixed_text(keyword, keyword_width);
    std::shared_ptr<Kinetic> made;
    if (keyword_is(model, "EQUILIBRIUM")) {
      Equilibrium eq;
      spc_json_equilibrium(json, e, eq, err);
      eq.model = model;
      eq.condition = 2;
      // The entry names no origin phase for an equilibrium; the reference phase of the species is
      // used.
      eq.origin_phase = spc_variables.ref_phase(i);
      // Indices start at 1, so count is raised before it is used, and afterwards it equals the
      // last filled slot. Skipped entries leave no gap.
      equilibria.equilibria(++equilibria.count).equilibrium = std::move(eq);
      continue;
    }
    if (keyword_is(model, "DEPOSIT")) {
      auto m = std::make_shared<Deposit>();
      spc_json_deposit(json, e, *m, err);
      made = m;
    } else if (keyword_is(model, "FIRST_ORDER")) {
      // FIRST_ORDER is tested before FIRST_ORDER_LANGMUIR, which works only as long as keyword_is
      // compares whole words. A comparison by prefix would send Langmuir entries to this reader.
      auto m = std::make_shared<First_order>();
      spc_json_first_order(json, e, *m, err);
      made = m;
    } else if (keyword_is(model, "FIRST_ORDER_LANGMUIR")) {
      auto m = std::make_shared<First_order>();
      spc_json_first_order_langmuir(json, e, *m, err);
      made = m;
    } else if (keyword_is(model, "KINCOEF")) {
      auto m = std::make_shared<Kincoef>();
      spc_json_kincoef(json, e, *m, err);
      made = m;
    } else if (keyword_is(model, "SITE1")) {
      auto m = std::make_shared<Site1>();
      spc_json_site1(json, e, *m, err);
      made = m;
    } else if (keyword_is(model, "SITE2")) {
      auto m = std::make_shared<Site2>();
      spc_json_site2(json, e, *m, err);
      made = m;
    } else {
      report_unknown_model(i, k, keyword, err);
      continue;
    }
    made->model = model;
    // Condition 1 marks the kinetic models and 2 the equilibria. It is set here together with the
    // model word, so the individual readers need not do it.
    made->condition = 1;
    transfer.models(++transfer.count).model = std::move(made);
  }
}

}  // namespace

// Must run after the configuration and the properties: it uses the number of species, the phases
// each species is in, and the molar masses of the type objects. It allocates both model lists per
// species and fills them species by species.
void spc_json_transfer(JsonDocument& json, int& err) {
  banner(20, "Species Transferences");
  const int nsp = numerical_control.n_spc;
  const int nph = cmp_variables.n_phases;
  allocate_new(state.spcallmodels, "spcallmodels", nsp);
  allocate_new(state.spcallequilibria, "spcallequilibria", nsp);
  const auto& props = characterization::state.spc_props;

  for (int i = 1; i <= nsp; ++i) {
    const std::string path = "species.transfer." + std::to_string(i);
    const std::optional<bool> exists = species_input::entry_found(json, path, err);
    if (!exists) continue;
    const bool found = *exists;
    if (!found) {
      bool present = false;
      // A missing entry is an error only for a species that is present in at least one phase. If
      // spc_condition is 0 for every phase, the species is passed over without a message and its
      // lists stay unfilled.
      for (int j = 1; j <= nph; ++j) present = present || spc_variables.spc_condition(i, j) != 0;
      if (present) {
        report_fault(
            "Specie " + std::to_string(i) + " Transference coefficients or kinetics not found",
            err);
      }
      continue;
    }
    // A species without a type object has no molar mass; its missing
    // properties are reported already.
    if (!props.allocated() || props(i).p == nullptr) continue;
    read_species_models(json, i, path, err);
  }
}

}  // namespace fimres
