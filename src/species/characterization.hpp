// Species types: one object per species carrying its physical properties,
// built once while the case file is read and read-only afterwards.
//
// The type follows from the species name, compared exactly (case-sensitive,
// trailing blanks ignored): "ASPHALTENE" Asphaltene, "FOAMER" and
// "SURFACTANT" Surfactant, "NANOPARTICLE" Nanoparticle, "POLYMER" Polymer,
// "TRACER" Tracer, any other name a plain Specie. Units are internal: molar
// masses kg/mol, densities kg/m3, pressures bar, temperatures K, lengths m.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "common/array.hpp"

namespace fimres::characterization {

class Specie {
 public:
  virtual ~Specie() = default;
  double molecular_weight = 0.0;  // kg/mol
};

class Tracer : public Specie {};

class Surfactant : public Specie {
 public:
  double specific_gravity = 0.0;  // 1000 times it is the density in kg/m3
};

class Nanoparticle : public Specie {
 public:
  double diameter = 0.0;       // m
  double density = 0.0;        // kg/m3
  double beta = 0.0;           // surface area coefficient
  double molar_density = 0.0;  // density · 1000 / molecular_weight
};

// A species that dissolves: its solubility is tabulated against temperature
// and pressure.
class Ds_specie_soluble : public Specie {
 public:
  // Solubility at pressure p (bar) and temperature T (K): the bilinear lookup
  // in `solubility`, held at the table edges.
  virtual double disolution_table(double p, double T) const;

  int soluble = 0;  // 1 once the solubility data were read
  int n_pressures = 0;
  int n_temperatures = 0;
  Array<double, 1> pressures;            // (n_pressures) bar, rising
  Array<double, 1> temperatures;         // (n_temperatures) K, rising
  Array<double, 2> solubility;           // (temperature index, pressure index)
  int table_given = 0;                   // 1 when a pressure axis was read
  Array<double, 1> equation_parameters;  // read and used by no step
};

class Asphaltene : public Ds_specie_soluble {
 public:
  double density = 0.0;  // kg/m3
};

// A species that degrades at a first-order rate, with an activation value
// (tabulated against temperature when more than one is given).
class Ds_specie_degradable : public Specie {
 public:
  // −exp(E/(R·T)) · k · x, E the activation value at T. The exponent is
  // +E/(R·T): the sign of the activation energy is the case's.
  virtual double degradation_exp(double x, double k, const Array<double, 1>& e,
                                 const Array<double, 1>& te, double T, double R) const;

  int degradable = 0;     // 1 once the degradation data were read
  double kdm = 0.0;       // mechanical degradation constant
  double alpha_dm = 0.0;  // mechanical degradation exponent
  double kdq = 0.0;       // chemical degradation constant
  Array<double, 1> activation_energy;
  Array<double, 1> activation_temperature;  // K, abscissa of activation_energy
};

class Polymer : public Ds_specie_degradable {
 public:
  // Total degradation rate of the polymer in one block (negative: a loss).
  // x: concentration in the water phase; T (K); R the gas constant in
  // bar·m3/(mol·K); u and u_x, u_y, u_z the water Darcy speed and its
  // components; k_x, k_y, k_z the permeabilities; k_rw the water relative
  // permeability; phi the porosity the polymer reaches; s_w the water
  // saturation; x_nano the water concentration of the nanoparticle species
  // listed right before the polymer, read only by the synergy form (absent
  // counts as none).
  virtual double degradation_pol(double x, double T, double R, double u, double u_x, double u_y,
                                 double u_z, double k_x, double k_y, double k_z, double k_rw,
                                 double phi, double s_w,
                                 std::optional<double> x_nano = std::nullopt) const;
  // −exp(E/(R·T)) · (k1 · x1 + k2 · x2): a free part x1 and a part x2
  // adsorbed on nanoparticles.
  virtual double degradation_polnan(double x1, double x2, double k1, double k2,
                                    const Array<double, 1>& e, const Array<double, 1>& te, double T,
                                    double R) const;

  Array<double, 1> shear_concentration;  // concentrations of the flow behaviour index
  Array<double, 1> flow_behavior_index;  // same length, every value below 1
  Array<double, 1> nano_concentration;   // nanoparticle concentrations of the synergy table
  Array<double, 1> nano_adsorption;      // same length: nanoparticle-polymer adsorption factor
  double density = 0.0;                  // kg/m3
  double ipv = 0.0;                      // inaccessible pore volume, fraction
  double shear_rate_constant = 0.0;      // the constant of the equivalent shear rate
  double kdqa = 0.0;                     // degradation constant of the adsorbed polymer
  int has_chemical = 0;                  // the case gave a chemical degradation object
  int has_mechanical = 0;                // ... a mechanical one
  int has_sinergy = 0;                   // ... a synergy one
};

// The type object of one species.
struct Specie_p {
  std::shared_ptr<Specie> p;
};

// The type built for a species of this name (see the top).
std::shared_ptr<Specie> make_specie(std::string_view name);

struct characterization_t {
  Array<Specie_p, 1> spc_props;        // (species) type object of each species
  Array<int, 1> is_specie_soluble;     // (species) 1: soluble type with solubility data
  Array<int, 1> is_specie_degradable;  // (species) 1: degradable type with degradation data
};

// Module state. Tests reset it with `characterization::state = {};`.
extern characterization_t state;

}  // namespace fimres::characterization
