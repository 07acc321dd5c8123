// The species fields and well series of the VTK files and the JSON result
// documents.
//
// Fields: "X<species>_<phase>" (VTK) and "X<species><phase>" (JSON) are the
// species mass per unit volume of a fluid phase divided by ppmconv (VTK) or
// times 1000 (JSON), 0 where the block holds none of the phase, and the
// species mass per unit mass of rock for the rock; "MF_<species>_<phase>"
// (VTK) is the amount per amount of phase. Well series: rates and
// cumulatives as volumes of the species, and "PPM" the mass per standard
// volume of the phase divided by ppmconv.
#include <cmath>
#include <string>

#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/json/json_variables.hpp"
#include "species/characterization.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

namespace {

// The rock's molar mass as the species results take it (0.06 in single precision).
constexpr double rock_molar_mass = 0.05999999865889549;

std::string trimmed(std::string_view s) {
  return std::string(trim_right(s));
}
std::string phase_name(int p) {
  return trimmed(cmp_variables.ph_name(p));
}
std::string species_name(int i) {
  return trimmed(spc_variables.x_spc_name(i));
}
bool key_is(std::string_view key, const std::string& text) {
  return trimmed(key) == text;
}

const characterization::Specie* object(int i) {
  const auto& props = characterization::state.spc_props;
  return props.allocated() && i <= props.size(1) ? props(i).p.get() : nullptr;
}
double molecular_weight(int i) {
  const auto* s = object(i);
  return s != nullptr ? s->molecular_weight : 0.0;
}

// Volume factor of the well values: molar mass over the species' density.
// The VTK series take a polymer's own density and leave tracers and plain
// species by molar mass alone; the text and JSON values take 1000 kg/m3 for
// both.
double volume_factor(int i, bool vtk) {
  using namespace characterization;
  const Specie* s = object(i);
  if (s == nullptr) return 0.0;
  const double mw = s->molecular_weight;
  auto over = [mw](double density) { return density > 0.0 ? mw / density : 0.0; };
  if (const auto* p = dynamic_cast<const Surfactant*>(s)) return over(1000.0 * p->specific_gravity);
  if (const auto* p = dynamic_cast<const Nanoparticle*>(s)) return over(p->density);
  if (const auto* p = dynamic_cast<const Asphaltene*>(s)) return over(p->density);
  if (vtk) {
    if (const auto* p = dynamic_cast<const Polymer*>(s)) return over(p->density);
    return mw;
  }
  return mw / 1000.0;
}

// Species mass per unit volume of fluid phase p in cell c (0 without the phase).
double mass_per_phase_volume(int i, int p, int c) {
  const double pore = cmp_variables.saturation_k(p, c) * bom_variables.fik(c);
  return pore > 0.0 ? spc_variables.x_spc_k(i, p, c, 1) / pore * molecular_weight(i) : 0.0;
}

// Species mass per unit mass of rock in cell c, from the amount in phase p.
double mass_per_rock_mass(int i, int p, int c) {
  const auto& cmp = cmp_variables;
  const double rock = (1.0 - bom_variables.fik(c)) * cmp.phase_mol_den_k(cmp.numfluidphases + 1, c);
  return rock > 0.0 ? spc_variables.x_spc_k(i, p, c, 1) / rock * molecular_weight(i) /
                          rock_molar_mass
                    : 0.0;
}

// One value per grid position (i fastest, then j, then k), from the cell idm(i, j, k).
template <typename Value>
JsonNode position_array(Value value) {
  const auto& sha = sha_variables;
  JsonNode values = JsonNode::array();
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) values.push_back(value(sha.idm(i, j, k)));
    }
  }
  return values;
}

// The emulsion front of each layer of a radial grid: along the layer's first
// sector, outward, the outermost radius where the liquid concentration of
// the first species falls below the emulsion threshold (working length
// units), 0 where it never does.
JsonNode emulsion_fronts() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& spc = spc_variables;
  const double mw = molecular_weight(1);
  auto liquid = [&](int c) {
    double mass = 0.0, saturation = 0.0;
    for (int p : {1, 3}) {
      if (p > cmp.numfluidphases) continue;
      saturation += cmp.saturation_k(p, c);
      if (cmp.saturation_k(p, c) != 0.0) mass += mw * spc.x_spc_k(1, p, c, 1);
    }
    const double volume = saturation * bom_variables.fik(c);
    return volume > 0.0 ? mass / volume * 1000.0 : 0.0;
  };
  const double threshold = spc.emulsion_threshold;
  JsonNode fronts = JsonNode::array();
  for (int k = 2; k <= sha.nk - 1; ++k) {
    double front = 0.0;
    for (int i = 2; i + 1 <= sha.ni - 1; ++i) {
      const int a = sha.idm(i, 2, k);
      const int b = sha.idm(i + 1, 2, k);
      const double ea = liquid(a), eb = liquid(b);
      if (ea > threshold && eb < threshold) {
        front = (sha.r(a) + (threshold - ea) / (eb - ea) * (sha.r(b) - sha.r(a))) / sha.lengconv;
      }
    }
    fronts.push_back(front);
  }
  return fronts;
}

}  // namespace

// reads: spc.x_spc_k, cmp.saturation_k, cmp.phase_mol_k, bom.fik, the species keys
void spc_vtk(const SpcFieldWriter& write_scalar) {
  const auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  const int nfp = cmp.numfluidphases;
  Array<double, 1> values(sha.nf);
  for (int i = 1; i <= numerical_control.n_spc; ++i) {
    for (int k = 1; k <= spc.spcnoutr(i); ++k) {
      const std::string_view key = spc.spcoutres(k, i);
      for (int p = 1; p <= cmp.n_phases; ++p) {
        const std::string name = species_name(i) + "_" + phase_name(p);
        if (key_is(key, joined({"X", phase_name(p)}))) {
          for (int c = 1; c <= sha.nf; ++c) {
            values(c) = p <= nfp ? mass_per_phase_volume(i, p, c) / sha.ppmconv
                                 : mass_per_rock_mass(i, p, c);
          }
          write_scalar("X" + name, values, 1.0);
        } else if (key_is(key, joined({"MF", phase_name(p)}))) {
          for (int c = 1; c <= sha.nf; ++c) {
            const double moles = cmp.phase_mol_k(p, c);
            values(c) = moles > 0.0 ? spc.x_spc_k(i, p, c, 1) / moles : 0.0;
          }
          write_scalar("MF_" + name, values, 1.0);
        }
      }
    }
  }
}

// reads: spc.qsc_spc_well, spc.qacu_spc_well, cmp.ph_sc_well_rate, cmp.ph_sc_well_ac
void spc_vtk_wells(const SpcWellWriter& write_well) {
  const auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  for (int i = 1; i <= numerical_control.n_spc; ++i) {
    const double f = volume_factor(i, /*vtk=*/true);
    const double ppm = molecular_weight(i) / sha.ppmconv;
    for (int w = 1; w <= sha.nwells; ++w) {
      for (int k = 1; k <= spc.spcnoutw(i); ++k) {
        const std::string_view key = spc.spcoutwell(k, i);
        for (int p = 1; p <= cmp.numfluidphases; ++p) {
          const std::string ph = phase_name(p);
          const std::string name = species_name(i) + "_" + ph;
          if (key_is(key, "Q" + ph)) {
            write_well(w, "Q_" + name, spc.qsc_spc_well(i, p, w), f * sha.timeconv / sha.qlscconv);
          } else if (key_is(key, "Q" + ph + "AC")) {
            write_well(w, "Q_" + name + "_AC", spc.qacu_spc_well(i, p, w), f / sha.qlscconv);
          }
          if (key_is(key, "PPM" + ph)) {
            const double q = cmp.ph_sc_well_rate(w, p);
            write_well(w, "PPM_" + name, q > 0.0 ? spc.qsc_spc_well(i, p, w) / q : 0.0, ppm);
          } else if (key_is(key, "PPM" + ph + "AC")) {
            const double q = cmp.ph_sc_well_ac(w, p);
            write_well(w, "PPM_" + name + "_AC", q > 0.0 ? spc.qacu_spc_well(i, p, w) / q : 0.0,
                       ppm);
          }
        }
      }
    }
  }
}

// reads: spc.x_spc_k, cmp.saturation_k, cmp.phase_mol_den_k, bom.fik, the grid numbering
// writes: members of json.time_level, an entry of json.emulsion_json on radial grids
void spc_json_add_reservoir() {
  const auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  auto& out = json_variables;
  if (out.time_level == nullptr) return;
  for (int i = 1; i <= numerical_control.n_spc; ++i) {
    for (int k = 1; k <= spc.spcnoutr(i); ++k) {
      for (int p = 1; p <= cmp.n_phases; ++p) {
        if (!key_is(spc.spcoutres(k, i), joined({"X", phase_name(p)}))) continue;
        (*out.time_level)[joined({"X", species_name(i), phase_name(p)})] =
            position_array([&](int c) {
              return p <= cmp.numfluidphases ? mass_per_phase_volume(i, p, c) * 1000.0
                                             : mass_per_rock_mass(i, cmp.n_phases, c);
            });
      }
    }
  }
  if (keyword_is(sha_variables.meshtype, "RADIAL") && numerical_control.n_spc >= 1) {
    JsonNode layer = JsonNode::object();
    layer["EMULSION"] = emulsion_fronts();
    out.emulsion_json.push_back(JsonNode::object({{"1", layer}}));
  }
}

// One column per species well key, from json.counter_out_well on.
// reads: spc.qsc_spc_well, spc.qacu_spc_well   writes: json.wells_data, json.counter_out_well
void spc_json_add_wells(int well, int t) {
  const auto& spc = spc_variables;
  const auto& sha = sha_variables;
  auto& out = json_variables;
  for (int i = 1; i <= numerical_control.n_spc; ++i) {
    const double f = volume_factor(i, /*vtk=*/false);
    for (int k = 1; k <= spc.spcnoutw(i); ++k) {
      const std::string_view key = spc.spcoutwell(k, i);
      for (int p = 1; p <= cmp_variables.numfluidphases; ++p) {
        if (key_is(key, joined({"Q", phase_name(p)}))) {
          out.wells_data(well, out.counter_out_well, t) =
              f * spc.qsc_spc_well(i, p, well) * sha.timeconv / sha.qlscconv;
        } else if (key_is(key, joined({"Q", phase_name(p), "AC"}))) {
          out.wells_data(well, out.counter_out_well, t) =
              f * spc.qacu_spc_well(i, p, well) / sha.qlscconv;
        }
      }
      out.counter_out_well += 1;
    }
  }
}

// reads: json.wells_data   writes: members of json.well_block, json.counter_out_well
void spc_json_print_wells(int well) {
  const auto& spc = spc_variables;
  auto& out = json_variables;
  if (out.well_block == nullptr) return;
  for (int i = 1; i <= numerical_control.n_spc; ++i) {
    for (int k = 1; k <= spc.spcnoutw(i); ++k) {
      const std::string_view key = spc.spcoutwell(k, i);
      for (int p = 1; p <= cmp_variables.numfluidphases; ++p) {
        const std::string name = joined({"Q", species_name(i), "_", phase_name(p)});
        const bool rate = key_is(key, joined({"Q", phase_name(p)}));
        if (!rate && !key_is(key, joined({"Q", phase_name(p), "AC"}))) continue;
        JsonNode values = JsonNode::array();
        for (int t = 1; t <= out.recorded; ++t) {
          values.push_back(out.wells_data(well, out.counter_out_well, t));
        }
        (*out.well_block)[rate ? name : name + "AC"] = values;
      }
      out.counter_out_well += 1;
    }
  }
}

}  // namespace fimres
