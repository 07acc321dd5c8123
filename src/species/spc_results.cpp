// The species text results: a field file per reported species and phase
// ("Data/Results/X<species>_<phase><suffix>.txt": a blank line, then per
// report one line of the value of every active block and a blank line), the
// same lines in the general field file, and species columns in the well
// files.
//
// Reservoir key "X<phase>": the species amount per mole of the phase in a
// fluid phase (0 where the block holds none of the phase), the species mass
// per unit mass of rock in the rock. Well keys "Q<phase>" and "Q<phase>AC":
// the surface rate per working time unit and the cumulative amount, as
// volumes of the species (amount × molar mass / density).
#include <string>

#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/print_data.hpp"
#include "species/characterization.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

namespace {

std::string trimmed(std::string_view s) {
  return std::string(trim_right(s));
}

std::string phase_name(int p) {
  return trimmed(cmp_variables.ph_name(p));
}

// Key `k` of species i's reservoir (or well) keys equals `text`, trailing
// blanks not counting.
bool key_is(std::string_view key, const std::string& text) {
  return trimmed(key) == text;
}

std::string species_file(int i, int p) {
  return result_file(joined({"X", trimmed(spc_variables.x_spc_name(i)), "_", phase_name(p)}),
                     ".txt");
}

// The rock's molar mass as the species results take it (0.06 in single precision).
constexpr double rock_molar_mass = 0.05999999865889549;

// Volume factor of the species' well values by its type: molar mass over density.
double volume_factor(int i) {
  using namespace characterization;
  const auto& props = state.spc_props;
  if (!props.allocated() || props(i).p == nullptr) return 0.0;
  const Specie* s = props(i).p.get();
  const double mw = s->molecular_weight;
  if (const auto* p = dynamic_cast<const Surfactant*>(s)) {
    return p->specific_gravity > 0.0 ? mw / (1000.0 * p->specific_gravity) : 0.0;
  }
  if (const auto* p = dynamic_cast<const Nanoparticle*>(s)) {
    return p->density > 0.0 ? mw / p->density : 0.0;
  }
  if (const auto* p = dynamic_cast<const Asphaltene*>(s)) {
    return p->density > 0.0 ? mw / p->density : 0.0;
  }
  return mw / 1000.0;
}

// Visits every (species, well key, fluid phase) that names a rate or a
// cumulative: f(i, p, cumulative).
template <typename Visit>
void for_well_columns(Visit&& f) {
  const auto& spc = spc_variables;
  for (int i = 1; i <= numerical_control.n_spc; ++i) {
    for (int k = 1; k <= spc.spcnoutw(i); ++k) {
      const std::string_view key = spc.spcoutwell(k, i);
      for (int p = 1; p <= cmp_variables.numfluidphases; ++p) {
        if (key_is(key, joined({"Q", phase_name(p)}))) {
          f(i, p, false);
        } else if (key_is(key, joined({"Q", phase_name(p), "AC"}))) {
          f(i, p, true);
        }
      }
    }
  }
}

// Visits every (species, phase) a reservoir key "X<phase>" names, in key order.
template <typename Visit>
void for_field_files(Visit&& f) {
  const auto& spc = spc_variables;
  for (int i = 1; i <= numerical_control.n_spc; ++i) {
    for (int k = 1; k <= spc.spcnoutr(i); ++k) {
      for (int p = 1; p <= cmp_variables.n_phases; ++p) {
        if (key_is(spc.spcoutres(k, i), joined({"X", phase_name(p)}))) f(i, p);
      }
    }
  }
}

}  // namespace

// reads: the species keys, names and phase names   writes: the species files, the well heads
void spc_output_files(int& unit, std::span<std::ofstream> well_files) {
  if (spc_variables.active_spc == 0) return;
  for_field_files([&](int i, int p) {
    const std::string name = species_file(i, p);
    std::ofstream file = create_result(name);
    file << blank_record;
    close_result(file, name);
    ++unit;
  });
  for (std::ofstream& file : well_files) {
    for_well_columns([&](int i, int p, bool cumulative) {
      file << "Q" << trimmed(spc_variables.x_spc_name(i)) << "_" << phase_name(p)
           << (cumulative ? "AC" : "") << '\t';
    });
  }
}

// reads: spc.x_spc_k, cmp.saturation_k, cmp.phase_mol_den_k, bom.fik
// appends: the species files and `output`
void spc_print_reservoir(std::ostream& output, int& unit) {
  if (spc_variables.active_spc == 0) return;
  const auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  const auto& fik = bom_variables.fik;
  const int nfp = cmp.numfluidphases;
  for_field_files([&](int i, int p) {
    const double mw = characterization::state.spc_props.allocated() &&
                              characterization::state.spc_props(i).p != nullptr
                          ? characterization::state.spc_props(i).p->molecular_weight
                          : 0.0;
    auto value = [&](int c) {
      const double x = spc.x_spc_k(i, p, c, 1);
      if (p <= nfp) {
        const double moles = cmp.saturation_k(p, c) * fik(c) * cmp.phase_mol_den_k(p, c);
        return moles > 0.0 ? x / moles : 0.0;
      }
      const double rock = (1.0 - fik(c)) * cmp.phase_mol_den_k(nfp + 1, c);
      return rock > 0.0 ? x / rock * mw / rock_molar_mass : 0.0;
    };
    const std::string name = species_file(i, p);
    std::ofstream file = append_result(name);
    print_cells(file, value, 1.0);
    file << blank_record;
    close_result(file, name);
    print_cells(output, value, 1.0);
    ++unit;
  });
}

// reads: spc.qsc_spc_well, spc.qacu_spc_well, sha.timeconv, sha.qlscconv
void spc_print_wells(std::ostream& out, int well, std::string_view advance) {
  if (spc_variables.active_spc == 0) return;
  const auto& spc = spc_variables;
  const auto& sha = sha_variables;
  for_well_columns([&](int i, int p, bool cumulative) {
    const double f = volume_factor(i);
    const double v = cumulative ? f * spc.qacu_spc_well(i, p, well) / sha.qlscconv
                                : f * spc.qsc_spc_well(i, p, well) * sha.timeconv / sha.qlscconv;
    write_cell(out, v, advance);
  });
}

}  // namespace fimres
