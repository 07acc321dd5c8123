// Surfactant results: the per-name field files and their copy in the run's
// Output file, the surfactant columns of the well files, the four restart
// records, the balance of each step and the values the surfactant adds to
// the ECLIPSE-format export.
//
// Reservoir names: "XSO", "XSG", "XSW" (phase concentrations per surface
// volume of the phase, printed x 1000), "XSM" (adsorbed concentration),
// "RADEF", "RADEM" (treatment and emulsion radii of radial grids, work length
// unit). Well names: "QSO", "QSG", "QSW" (surfactant volume rates, work
// liquid volume per work time unit) and "QSOAC", "QSGAC", "QSWAC"
// (cumulative volumes). Other names produce nothing.
#include <cmath>
#include <fstream>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "addons/sur_steps.hpp"
#include "addons/sur_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/eclipse/eclipse_translator_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output/print_data.hpp"

namespace fimres {

namespace {

// Phase concentrations are printed per thousand surface volumes.
constexpr double concentration_factor = 1000.0;
// A step's balance error above this is reported.
constexpr double balance_limit = 1e-3;

bool name_is(std::string_view name, std::string_view key) {
  return keyword_is(name, key);
}

std::string field_file(std::string_view name) {
  return result_file(trim_right(name), ".dat");
}

// The phase concentration of a cell as printed (before the factor): per
// reservoir volume of the phase on the black-oil route, per mole of the
// phase on the compositional one (0 where the phase has no molar density).
// Phases: 1 oil, 2 gas, 3 water; 4 gives the adsorbed concentration.
double cell_value(int phase, int c) {
  const auto& sur = sur_variables;
  const auto& bom = bom_variables;
  const Array<double, 1>* level_k[] = {&sur.xsok, &sur.xsgk, &sur.xswk, &sur.xsmk};
  const double x = (*level_k[phase - 1])(c);
  if (phase == 4) return x;
  if (keyword_is(sha_variables.flowmodel, "CMP")) {
    const double den = cmp_variables.phase_mol_den_k(phase, c);
    return den != 0.0 ? x / den : 0.0;
  }
  const Array<double, 1>* b[] = {&bom.bok, &bom.bgk, &bom.bwk};
  return x * (*b[phase - 1])(c);
}

// The phase (1..4) a reservoir name prints, 0 for another name.
int field_phase(std::string_view name) {
  if (name_is(name, "XSO")) return 1;
  if (name_is(name, "XSG")) return 2;
  if (name_is(name, "XSW")) return 3;
  if (name_is(name, "XSM")) return 4;
  return 0;
}

// The well table's value of a well name, or false for another name:
// surfactant volumes from its mass (density 1000 * spegravmic kg/m3) in work
// units.
// Whether `name` is one of the surfactant's well values.
bool well_value_named(std::string_view name) {
  for (std::string_view known : {"QSO", "QSG", "QSW", "QSOAC", "QSGAC", "QSWAC"}) {
    if (name_is(name, known)) return true;
  }
  return false;
}

bool well_value(std::string_view name, int w, double& value) {
  const auto& sur = sur_variables;
  const auto& sha = sha_variables;
  const double density = concentration_factor * sur.spegravmic;
  const double per_volume =
      density != 0.0 && sha.qlscconv != 0.0 ? 1.0 / (density * sha.qlscconv) : 0.0;
  const double rate = per_volume * sha.timeconv;
  if (name_is(name, "QSO"))
    value = sur.qso(w) * rate;
  else if (name_is(name, "QSG"))
    value = sur.qsg(w) * rate;
  else if (name_is(name, "QSW"))
    value = sur.qsw(w) * rate;
  else if (name_is(name, "QSOAC"))
    value = sur.qsoac(w) * per_volume;
  else if (name_is(name, "QSGAC"))
    value = sur.qsgac(w) * per_volume;
  else if (name_is(name, "QSWAC"))
    value = sur.qswac(w) * per_volume;
  else
    return false;
  return true;
}

// The radii of every interior (j, k) in work length units, as one record in
// `output` and in the name's file.
void print_radii(const Array<double, 2>& radius, std::ostream& output, std::ostream& file) {
  auto& sha = sha_variables;
  const int per_record = sha.ny * sha.nz;
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      sha.numimp += 1;
      const std::string cell = table_cell(radius(j, k) / sha.lengconv);
      output << cell;
      file << cell;
      if (per_record > 0 && sha.numimp % per_record == 0) {
        sha.numimp = 0;
        output << '\n';
        file << '\n';
      }
    }
  }
}

}  // namespace

// reads: sur.suroutres, sur.suroutwell, sha.nwells
// writes: the per-name files (a blank record each), the well heads; unit
void sur_output_files(int& unit, std::span<std::ofstream> well_files) {
  const auto& sur = sur_variables;
  for (int n = 1; n <= sur.surnoutr; ++n) {
    const std::string path = field_file(sur.suroutres(n));
    std::ofstream file = create_result(path);
    file << blank_record;
    close_result(file, path);
    ++unit;
  }
  // A head for every value a row holds: an unknown name has neither.
  for (std::ofstream& file : well_files) {
    for (int n = 1; n <= sur.surnoutw; ++n) {
      if (well_value_named(sur.suroutwell(n))) file << fixed_text(sur.suroutwell(n), 10) << '\t';
    }
  }
}

// reads: level k, the black-oil b factors (or the compositional molar
//        densities), sur.radef/radem, sha.meshtype, sha.lengconv
// appends: the per-name files and `output`; unit
void sur_print_reservoir(std::ostream& output, int& unit) {
  const auto& sur = sur_variables;
  const auto& sha = sha_variables;
  const bool radial = keyword_is(fixed_text(sha.meshtype, 6), "RADIAL");
  for (int n = 1; n <= sur.surnoutr; ++n) {
    const std::string_view name = sur.suroutres(n);
    const int phase = field_phase(name);
    const bool radius = name_is(name, "RADEF") || name_is(name, "RADEM");
    if (phase == 0 && !(radius && radial)) continue;
    const std::string path = field_file(name);
    std::ofstream file = append_result(path);
    if (phase != 0) {
      const double factor = phase == 4 ? 1.0 : concentration_factor;
      const auto value = [phase](int c) { return cell_value(phase, c); };
      print_cells(file, value, factor);
      file << blank_record;
      close_result(file, path);
      print_cells(output, value, factor);
    } else {
      print_radii(name_is(name, "RADEF") ? sur.radef : sur.radem, output, file);
      file << blank_record;
      close_result(file, path);
    }
    ++unit;
  }
}

// reads: sur.suroutwell, the well table of well `well`
void sur_print_wells(int well, std::ostream& out, std::string_view advance) {
  const auto& sur = sur_variables;
  for (int n = 1; n <= sur.surnoutw; ++n) {
    double value = 0.0;
    if (well_value(sur.suroutwell(n), well, value)) write_cell(out, value, advance);
  }
}

// reads: level k   writes: four block-array records
void sur_print_restart(std::ostream& out) {
  auto& sha = sha_variables;
  const auto& sur = sur_variables;
  sha.numimp = 0;
  print_restart_data(out, sur.xsok);
  print_restart_data(out, sur.xsgk);
  print_restart_data(out, sur.xswk);
  print_restart_data(out, sur.xsmk);
}

// reads and writes (through the references): sur.qso/qsg/qsw, sur.qsoac/qsgac/qswac
void sur_well_record_values(int w, WellRecordValues& values) {
  auto& sur = sur_variables;
  for (Array<double, 1>* a : {&sur.qso, &sur.qsg, &sur.qsw, &sur.qsoac, &sur.qsgac, &sur.qswac}) {
    values.push_back(&(*a)(w));
  }
}

// reads: levels k and n, sur.qsok/qsgk/qswk, the level-k exchange rates, the
//        black-oil porosities, b factors and saturations, sha.vb, sha.dt
// writes: sur.ebmso/ebmsg/ebmsw; the console when one exceeds 0.001
void sur_material_balance() {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  auto& sur = sur_variables;
  double eo = 0.0;
  double eg = 0.0;
  double ew = 0.0;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    const double v = sha.vb(c) / sha.dt;
    eo += sur.qsok(c) -
          v * (sur.xsok(c) * bom.fik(c) * bom.bok(c) * bom.sok(c) -
               sur.xson(c) * bom.fin(c) * bom.bon(c) * bom.son(c)) -
          sur.dso_mk(c) + sur.dsg_ok(c);
    eg += sur.qsgk(c) -
          v * (sur.xsgk(c) * bom.fik(c) * bom.bgk(c) * bom.sgk(c) -
               sur.xsgn(c) * bom.fin(c) * bom.bgn(c) * bom.sgn(c)) -
          sur.dsg_ok(c) - sur.dsg_wk(c);
    ew += sur.qswk(c) -
          v * (sur.xswk(c) * bom.fik(c) * bom.bwk(c) * bom.swk(c) -
               sur.xswn(c) * bom.fin(c) * bom.bwn(c) * bom.swn(c)) -
          sur.dsw_mk(c) + sur.dsg_wk(c);
  }
  sur.ebmso = std::fabs(eo);
  sur.ebmsg = std::fabs(eg);
  sur.ebmsw = std::fabs(ew);
  const bool large = !(sur.ebmso <= balance_limit && sur.ebmsg <= balance_limit &&
                       sur.ebmsw <= balance_limit);  // a NaN is reported too
  if (large && keyword_is(sha.consoleprint, "YES")) {
    // A report on a step already accepted: a warning, the run goes on.
    ff::print_list({""});
    ff::print_list({"    =============================== WARNING =============================="});
    ff::print_list({""});
    ff::print_list({"        The accepted step's surfactant balance misses by more than 1e-3;"});
    ff::print_list({"        the step is kept and the run goes on:"});
    ff::print_list({"        EBMSO =", sur.ebmso});
    ff::print_list({"        EBMSG =", sur.ebmsg});
    ff::print_list({"        EBMSW =", sur.ebmsw});
    ff::print_list({""});
    ff::print_list({"    ======================================================================"});
  }
}

// Calls visit(v, cell) for the active cells in k-j-i order, v = 1, 2, ...
template <typename Visit>
void for_active_cells(Visit&& visit) {
  const auto& sha = sha_variables;
  int v = 0;
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) {
        if (sha.lib(i, j, k) == 1) visit(++v, sha.idm(i, j, k));
      }
    }
  }
}

// reads: level k, the black-oil b factors
// writes: four rows of eclipse_outputs from eclipse_outputs_variable on
void sur_eclipse_print() {
  auto& ecl = eclipse_translator_variables;
  const int row = ecl.eclipse_outputs_variable;
  for_active_cells([&](int v, int c) {
    for (int p = 1; p <= 4; ++p) {
      const double factor = p == 4 ? 1.0 : concentration_factor;
      ecl.eclipse_outputs(row + p - 1, v) = static_cast<float>(cell_value(p, c) * factor);
    }
  });
  ecl.eclipse_outputs_variable += 4;
}

// reads: level k, sur.suroutres   writes: params from eclipse_summary_variable on
void sur_eclipse_summary_reservoir() {
  auto& ecl = eclipse_translator_variables;
  const auto& sur = sur_variables;
  for_active_cells([&](int, int c) {
    for (int n = 1; n <= sur.surnoutr; ++n) {
      const int phase = field_phase(sur.suroutres(n));
      if (phase != 0) {
        const double factor = phase == 4 ? 1.0 : concentration_factor;
        ecl.params(ecl.eclipse_summary_variable) =
            static_cast<float>(cell_value(phase, c) * factor);
      }
      ecl.eclipse_summary_variable += 1;
    }
  });
}

std::vector<std::string> sur_eclipse_block_vectors() {
  const auto& sur = sur_variables;
  std::vector<std::string> names;
  for (int n = 1; n <= sur.surnoutr; ++n) names.emplace_back(trim_right(sur.suroutres(n)));
  return names;
}

std::vector<std::string> sur_eclipse_well_vectors() {
  const auto& sur = sur_variables;
  std::vector<std::string> names;
  for (int n = 1; n <= sur.surnoutw; ++n) {
    const std::string_view name = sur.suroutwell(n);
    for (const char* known : {"QSO", "QSG", "QSW", "QSOAC", "QSGAC", "QSWAC"}) {
      if (name_is(name, known)) names.emplace_back(known);
    }
  }
  return names;
}

// reads: sur.suroutwell, the well table   writes: params from eclipse_summary_variable on
void sur_eclipse_summary_well(int w) {
  auto& ecl = eclipse_translator_variables;
  const auto& sur = sur_variables;
  for (int n = 1; n <= sur.surnoutw; ++n) {
    double value = 0.0;
    if (!well_value(sur.suroutwell(n), w, value)) continue;
    ecl.params(ecl.eclipse_summary_variable) = static_cast<float>(value);
    ecl.eclipse_summary_variable += 1;
  }
}

// The surfactant has no fields of its own in the VTK files.
void sur_vtk() {}

// ---- JSON results --------------------------------------------------------------

// reads: level k, the black-oil b factors, sur.radef/radem, sur.suroutres
// writes: the known reservoir names into the report being recorded
void json_sur_add_reservoir() {
  const auto& sha = sha_variables;
  const auto& sur = sur_variables;
  JsonNode* level = json_variables.time_level;
  if (level == nullptr) return;
  const bool radial = keyword_is(fixed_text(sha.meshtype, 6), "RADIAL");
  for (int n = 1; n <= sur.surnoutr; ++n) {
    const std::string_view name = sur.suroutres(n);
    const std::string key(trim_right(name));
    if (const int phase = field_phase(name); phase != 0) {
      // Every interior position, i fastest.
      const double factor = phase == 4 ? 1.0 : concentration_factor;
      JsonNode values = JsonNode::array();
      for (int k = 2; k <= sha.nk - 1; ++k) {
        for (int j = 2; j <= sha.nj - 1; ++j) {
          for (int i = 2; i <= sha.ni - 1; ++i) {
            values.push_back(cell_value(phase, sha.idm(i, j, k)) * factor);
          }
        }
      }
      (*level)[key] = std::move(values);
    } else if (radial && (name_is(name, "RADEF") || name_is(name, "RADEM"))) {
      const Array<double, 2>& radius = name_is(name, "RADEF") ? sur.radef : sur.radem;
      JsonNode values = JsonNode::array();
      for (int k = 2; k <= sha.nk - 1; ++k) {
        for (int j = 2; j <= sha.nj - 1; ++j) values.push_back(radius(j, k) / sha.lengconv);
      }
      (*level)[key] = std::move(values);
    }
  }
}

// reads: sur.suroutwell, the well table   writes: the well store's next columns, slot `recorded`
void json_sur_add_wells(int well) {
  auto& out = json_variables;
  const auto& sur = sur_variables;
  for (int n = 1; n <= sur.surnoutw; ++n) {
    double value = 0.0;
    if (!well_value(sur.suroutwell(n), well, value)) continue;
    out.wells_data(well, out.counter_out_well, out.recorded) = value;
    out.counter_out_well += 1;
  }
}

// reads: the well store   writes: one series per well name into the well's object
void json_sur_print_wells(int well) {
  auto& out = json_variables;
  const auto& sur = sur_variables;
  if (out.well_block == nullptr) return;
  for (int n = 1; n <= sur.surnoutw; ++n) {
    // Only the known names own a column of the store (as they were stored).
    double unused = 0.0;
    if (!well_value(sur.suroutwell(n), well, unused)) continue;
    JsonNode values = JsonNode::array();
    for (int t = 1; t <= out.recorded; ++t)
      values.push_back(out.wells_data(well, out.counter_out_well, t));
    (*out.well_block)[std::string(trim_right(sur.suroutwell(n)))] = std::move(values);
    out.counter_out_well += 1;
  }
}

}  // namespace fimres
