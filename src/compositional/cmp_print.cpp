#include "compositional/cmp_print.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/print_data.hpp"
#include "output/step_logs.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

using CellValue = std::function<double(int cell)>;

// One cell array of a reservoir result. `value` goes to the Output file and
// the VTK writer; `file_value` to the result's own file, when it has one.
struct CellResult {
  CellValue value;
  CellValue file_value;
  double factor = 1.0;
  std::string file;  // own file's base name ("PRES", "SATOIL", ...), empty when none
  std::string vtk;   // VTK field name, empty when the array has no field
};

std::string phase(int j) {
  return std::string(trim_right(cmp_variables.ph_name(j)));
}
std::string component(int i) {
  return std::string(trim_right(cmp_variables.cm_name(i)));
}

CellValue row(const Array<double, 2>& a, int r) {
  return [&a, r](int c) { return a(r, c); };
}
CellValue cells(const Array<double, 1>& a) {
  return [&a](int c) { return a(c); };
}

void add(std::vector<CellResult>& out, CellValue value, double factor, std::string file,
         std::string vtk) {
  CellValue file_value = value;
  out.push_back({std::move(value), std::move(file_value), factor, std::move(file), std::move(vtk)});
}

// The cell arrays of one reservoir result keyword, in the order they are
// written; none for a keyword that is not the compositional model's.
std::vector<CellResult> cell_results(std::string_view keyword) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bo = bom_variables;
  const int nfp = cmp.numfluidphases;
  const int nc = cmp.nnoc + 1;
  std::vector<CellResult> out;
  if (keyword_is(keyword, "PRES")) {
    add(out, row(cmp.press_phase_k, 1), sha.presconv, "PRES", "Pressure");
  } else if (keyword_is(keyword, "SAT")) {
    for (int j = 1; j <= nfp; ++j) {
      add(out, row(cmp.saturation_k, j), 1.0, "SAT" + phase(j), phase(j) + "SAT");
    }
  } else if (keyword_is(keyword, "MOLARFRAC")) {
    for (int j = 1; j <= nfp; ++j) {
      for (int i = 1; i <= nc; ++i) {
        const auto& x = cmp.mol_frac_k;
        add(
            out, [&x, i, j](int c) { return x(i, j, c); }, 1.0, "",
            "MF_" + phase(j) + "_" + component(i));
      }
    }
  } else if (keyword_is(keyword, "MOLES")) {
    // mol per m3 of bulk volume to mol per working volume unit.
    const double per_volume = sha.lengconv * sha.lengconv * sha.lengconv;
    for (int i = 1; i <= nc; ++i) {
      add(out, row(cmp.mol_i_k, i), per_volume, "", "MOLES_" + component(i));
    }
  } else if (keyword_is(keyword, "TEMP")) {
    add(out, cells(cmp.temperature_k), 1.0 / cmp.temperconv, "TEMP", "Temperature");
  } else if (keyword_is(keyword, "DENS")) {
    for (int j = 1; j <= nfp; ++j) {
      add(out, row(cmp.phase_density_k, j), 1.0 / sha.densconv, "DENS" + phase(j),
          phase(j) + "DENS");
    }
  } else if (keyword_is(keyword, "MOLW")) {
    for (int j = 1; j <= nfp; ++j) {
      add(out, row(cmp.phase_mw_k, j), 1.0 / cmp.mwconv, "MOLW" + phase(j), phase(j) + "MOLW");
    }
  } else if (keyword_is(keyword, "VISC")) {
    for (int j = 1; j <= nfp; ++j) {
      add(out, row(cmp.phase_visc_k, j), 1.0 / sha.viscconv, "VISC" + phase(j), phase(j) + "VISC");
    }
  } else if (keyword_is(keyword, "PERMI")) {
    add(out, cells(bo.kxk), 1.0 / sha.kabsconv, "PERMI", "Permeability_I");  // mD
  } else if (keyword_is(keyword, "POR")) {
    // The Output file and the VTK field get the porosity of the current
    // iterate, the own file the porosity at the reference pressure.
    out.push_back({cells(bo.fik), cells(sha.fib), 1.0, "POR", "Porosity"});
  }
  return out;
}

// Phase rates and volumes: oil and water in liquid units, gas in gas units
// times 1e6; a fluid phase beyond the third is not written.
double phase_factor(int j, double liquid, double gas) {
  return j == 2 ? gas * 1.0e6 : liquid;
}

}  // namespace

void cmp_print_reservoir(std::ostream& output, int& unit) {
  auto& sha = sha_variables;
  sha.numimp = 0;
  for (int n = 1; n <= sha.noutr; ++n) {
    for (const CellResult& result : cell_results(sha.voutres(n))) {
      print_cells(output, result.value, result.factor);
      if (result.file.empty()) continue;
      const std::string name = result_file(result.file, ".txt");
      std::ofstream file = append_result(name);
      file << table_row(sha.time / sha.timeconv, result.file_value, result.factor);
      close_result(file, name);
      unit += 1;
    }
  }
}

void cmp_print_summary() {
  auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  sha.un = sha.unlog;
  const std::string name = solver_log_name();
  std::ofstream log = append_result(name);
  // Largest material-balance error of the components, passing over entries
  // that are not a number (not a number when all are).
  double imb = std::nan("");
  for (const double e : cmp.imb) imb = std::fmax(imb, e);
  const double ieb = htm_variables.active_thermal != 0 ? htm_variables.ieb : 0.0;
  std::vector<ff::Item> items = step_columns();
  const std::vector<ff::Item> counts = count_columns();
  items.insert(items.end(), counts.begin(), counts.end());
  items.insert(items.end(),
               {sha.error, 100.0 * imb, 100.0 * ieb, bom_variables.maxpo * sha.presconv,
                cmp.maxmoles, htm_variables.maxtemperature_k / cmp.temperconv});
  log << ff::format(
             "(A,'    ',A8,'    ',A8,A,A,A,'    ',E9.2E2,"
             "'    ',E9.2E2,'    ',E9.2E2,'    ',F7.2,'    ',F7.4,'    ',F7.4)",
             items)
      << '\n';
  if (sha.it % 30 == 0) write_compositional_heads(log);
  close_result(log, name);
}

void cmp_print_wells(std::ostream& out, int well, std::string_view advance) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const int w = well;
  const int nfp = cmp.numfluidphases;
  const int nc = cmp.nnoc + 1;
  const int phases = std::min(nfp, 3);
  auto cell = [&](double value) { write_cell(out, value, advance); };
  const double liquid_rate = sha.timeconv / sha.qlscconv;
  const double gas_rate = sha.timeconv / sha.qgscconv;
  const double liquid_volume = 1.0 / sha.qlscconv;
  const double gas_volume = 1.0 / sha.qgscconv;
  for (int n = 1; n <= sha.noutw; ++n) {
    const std::string_view keyword = sha.voutwell(n);
    if (keyword_is(keyword, "BHFP")) {
      cell(cmp.bhfp(w) * sha.presconv);
    } else if (keyword_is(keyword, "BHFT")) {
      cell(cmp.bhft(w) / cmp.temperconv);
    } else if (keyword_is(keyword, "PHSCRATE")) {
      for (int j = 1; j <= phases; ++j) {
        cell(cmp.ph_sc_well_rate(w, j) * phase_factor(j, liquid_rate, gas_rate));
      }
    } else if (keyword_is(keyword, "PHRCRATE")) {
      for (int j = 1; j <= phases; ++j) {
        cell(cmp.ph_rc_well_rate(w, j) * phase_factor(j, liquid_rate, gas_rate));
      }
    } else if (keyword_is(keyword, "PHSCAC")) {
      for (int j = 1; j <= phases; ++j) {
        cell(cmp.ph_sc_well_ac(w, j) * phase_factor(j, liquid_volume, gas_volume));
      }
    } else if (keyword_is(keyword, "PHRCAC")) {
      for (int j = 1; j <= phases; ++j) {
        cell(cmp.ph_rc_well_ac(w, j) * phase_factor(j, liquid_volume, gas_volume));
      }
    } else if (keyword_is(keyword, "CMRATE")) {
      for (int i = 1; i <= nc; ++i) cell(cmp.cm_well_rate(w, i) * sha.timeconv);
    } else if (keyword_is(keyword, "CMPHRATE")) {
      for (int j = 1; j <= nfp; ++j) {
        for (int i = 1; i <= nc; ++i) cell(cmp.cmperph_well_rate(w, i, j) * sha.timeconv);
      }
    } else if (keyword_is(keyword, "GLOBALZ")) {
      for (int j = 1; j <= nfp; ++j) {
        for (int i = 1; i <= nc; ++i) cell(cmp.stream_comp(w, i, j));
      }
    } else if (keyword_is(keyword, "CMAC")) {
      for (int i = 1; i <= nc; ++i) cell(cmp.cm_well_ac(w, i));
    } else if (keyword_is(keyword, "API")) {
      for (int j = 1; j <= nfp; ++j) cell(cmp.api(w, j));
    } else if (keyword_is(keyword, "VISC")) {
      for (int j = 1; j <= nfp; ++j) cell(cmp.ph_visc_sc(w, j) / sha.viscconv);
    }
  }
}

void cmp_vtk(const ScalarFieldWriter& write_scalar) {
  const auto& sha = sha_variables;
  Array<double, 1> field(sha.nf);
  for (int n = 1; n <= sha.noutr; ++n) {
    for (const CellResult& result : cell_results(sha.voutres(n))) {
      if (result.vtk.empty()) continue;
      for (int c = 1; c <= sha.nf; ++c) field(c) = result.value(c);
      write_scalar(result.vtk, field, result.factor);
    }
  }
}

}  // namespace fimres
