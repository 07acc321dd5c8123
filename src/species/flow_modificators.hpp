// Flow modifiers of the species (module flow_modificators): the ways a
// species changes the flow of the block it sits in, and the per-species
// lists of them.
//
// Every modifier derives from Property and carries one operation of its own;
// spc_properties (spc_steps.hpp) applies the lists of all species to a block,
// species by species and each list in order, choosing the operation by the
// modifier's class. Everything is changed in place, so a modifier sees what
// every earlier one left.
//
// Units are internal: concentrations are species amounts per unit volume
// (bulk volume for the block amounts, pore or phase volume where a formula
// divides by φ·S), viscosities bar·s, permeabilities m2, temperatures K,
// enthalpies J/mol, rates per second.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/array.hpp"

namespace fimres::flow_modificators {

class Property {
 public:
  virtual ~Property() = default;
  std::string property;  // the modifier keyword as read, 20 characters, blank-padded
};

// "PERMEABILITY": the absolute permeabilities scale with the cube of the
// porosity ratio.
class Spcperm : public Property {
 public:
  // kx, ky, kz times (fi / fi_ref)^3.
  void abs_perm_mod(double fi_ref, double fi, double& kx, double& ky, double& kz) const;
};

// "POROSITY": the volume the species holds on the rock leaves the pore
// space.
class Spcpor : public Property {
 public:
  // fi − rock (rock: the volume fraction of the block held on the rock);
  // no lower bound.
  void porosity_mod(double rock, double& fi) const;
};

// "RELATIVE_PERMEABILITY": relative-permeability tables of the species'
// own, blended into the block's by the factor spcfxn (krs_spc_int).
class Spckr : public Property {
 public:
  // The modifier's own values at the block's saturations, from the rows of
  // flow unit ifu: krg and krog against sg, krw and krow against sw, krocw
  // the oil relative permeability of the first oil-water row.
  void kgokwo_int(int ifu, double sg, double sw, double& krg, double& krog, double& krw,
                  double& krow, double& krocw) const;

  std::string rf_type;                  // kind of the rock-fluid data, 10 characters ("TAB")
  Array<int, 1> nkrgo;                  // (unit) rows of the gas-oil table
  Array<int, 1> nkrwo;                  // (unit) rows of the oil-water table
  Array<double, 2> vsg, vpcgo;          // (unit, row) Sg, Pcgo (bar, not used)
  Array<double, 2> vkrg, vkrog;         // (unit, row) krg, krog
  Array<double, 2> vsw, vpcow;          // (unit, row) Sw, Pcow (bar, not used)
  Array<double, 2> vkrw, vkrow;         // (unit, row) krw, krow
  Array<double, 1> xs_conc;             // concentrations of the interfacial-tension table
  Array<double, 1> ift;                 // interfacial tensions at xs_conc
  double max_ref_conc = 0.0;            // concentration at which the blend is complete
  double min_ref_ift = 0.0;             // lowest interfacial tension (blend complete)
  double initial_ift = 0.0;             // interfacial tension without surfactant
  int ift_mode = 0;                     // 1: the interfacial-tension table was given
};

// "POLYMER_Krw_MOD": the water relative permeability is divided by a
// resistance factor that grows with the adsorbed polymer.
class Pol_krw_mod : public Property {
 public:
  // krw / (1 + (rrf − 1)·a / ads_max), a the adsorbed amount at the
  // polymer concentration xw / (fi·sw) of the water (0 where fi·sw is 0).
  void krw_polmod(double xw, double fi, double sw, double& krw) const;

  Array<double, 1> sol_conc;  // solution concentrations of the adsorption table, rising
  Array<double, 1> ads_conc;  // adsorbed amounts there (case-file units), rising
  double rrf = 0.0;           // residual resistance factor
  double ads_max = 0.0;       // the largest adsorbed amount
};

// One upgrading reaction: its first reactant K turns into the products at
// the Arrhenius rate k·c^order, c the moles of K in the reference phase per
// unit bulk volume (limited by the adsorbable amount for "LANGMUIR").
struct Reaction {
  std::string rxn_name;          // 20 characters
  std::string rxn_ref_phase;     // "OIL", "GAS" or "WATER", 20 characters
  Array<int, 1> reactants;       // component numbers; only the first is used
  Array<int, 1> products;        // component numbers
  Array<double, 1> stoich_coef_reac;  // entry j pairs with product j
  Array<double, 1> stoich_coef_prod;  // entry j belongs to product j
  int reaction_order = 0;
  double preexpfactor = 0.0;     // 1/s
  double activation_e = 0.0;     // J/mol
  double rxn_enthalpy = 0.0;     // J/mol of reactant
  std::string adsorption_type;   // "LANGMUIR" or none, 20 characters
  Array<double, 1> ref_temp;     // K, rising
  Array<double, 1> ref_conc;     // adsorption table concentrations, rising
  Array<double, 2> adsorbed;     // (ref_temp, ref_conc) adsorbed amounts
};

// The phase index (1 oil, 2 gas, 3 water) of a reference-phase keyword, 0
// for any other text.
int reaction_phase(const std::string& ref_phase);

// "UPGRADING": reactions that turn components into others.
class Spcup : public Property {
 public:
  // Generation rates (mol/(m3 s), one per component, every one set) and the
  // reaction heat (W/m3; 0 with the energy balance off) of one block:
  // x_species is the species' amount in each phase, mw_species the molar
  // mass of the last nanoparticle species met (read only by "LANGMUIR").
  void currgen_comp_rate(int ifu, double temperature, const Array<double, 2>& molar_fractions,
                         std::span<const double> phase_mol, std::span<const double> saturation,
                         double fi, std::optional<double> mw_species,
                         std::span<const double> x_species, std::span<double> gen_comp_rate,
                         double& rxn_heat) const;

  int reactions_number = 0;
  Array<Reaction, 1> upspcp;  // (reaction)
};

// The polymer rheology that the viscosity modifiers read: tables over the
// reference concentrations, or straight lines fitted through them.
class Polviscmod : public Property {
 public:
  Array<double, 1> ref_conc;       // reference concentrations, rising
  Array<double, 1> k_tab;          // bar·s^n, consistency index at ref_conc (table form)
  Array<double, 1> n_tab;          // flow behaviour index at ref_conc (table form)
  Array<double, 1> nano_ref_conc;  // nanoparticle concentrations of the synergy table, rising
  Array<double, 1> nano_factor;    // viscosity enhancement factor there
  double n_slope = 0.0, n_icpt = 0.0;  // flow behaviour index line (regression form)
  double k_slope = 0.0, k_icpt = 0.0;  // consistency index line (regression form)
  double mu_inf = 0.0;                 // bar·s, infinite-shear viscosity (not used)
  double c_shear = 0.0;                // equivalent shear rate constant (not used)
  double c_min = 0.0;                  // lowest concentration of the regression form
  int n_ref = 0;                       // number of reference concentrations
  bool use_regression = false;         // true: regression form
  int sinergy = 0;                     // 1: synergy table given
};

// "VISCOSITY_CARR": the polymer raises the water viscosity by the Carreau
// model at a fixed shear rate of 500 1/s.
class Carreau : public Polviscmod {
 public:
  // mu_w becomes the larger of itself and the Carreau viscosity at the
  // polymer concentration xw / (phi_acc·sw) of the accessible water, then,
  // with synergy data and a nanoparticle amount x_nano > 0, times the
  // synergy factor. A viscosity that is not a number is printed and kept.
  void carreau_sub(double xw, double phi_acc, double sw, double& mu_w,
                   std::optional<double> x_nano = std::nullopt) const;

  Array<double, 1> mu0_tab;     // bar·s, zero-shear viscosity at ref_conc (table form)
  Array<double, 1> lambda_tab;  // s, relaxation time at ref_conc
  double mu0_slope = 0.0, mu0_icpt = 0.0;  // zero-shear viscosity line (regression form)
  double alpha = 0.0;                      // Carreau exponent
};

// "VISCOSITY_HER_BULK" and "VISCOSITY_HER_BULK_PAL_RHODES": read, no effect.
class Herschel_bulkley : public Polviscmod {
 public:
  void her_bulk_sub() const {}
};
class Herschel_bulkley_pal_rhodes : public Polviscmod {
 public:
  void her_bulk_pal_rho_sub() const {}
};

// One slot of a list: no object (an empty slot) or one modifier.
struct Spcmodifier {
  std::shared_ptr<Property> p;
};

inline constexpr int max_modifiers = 5;

// The modifier list of one species: slots 1..count in use, slot j at
// modifiers[j - 1].
struct Allmodifiers {
  int count = 0;
  std::array<Spcmodifier, max_modifiers> modifiers;
};

struct flow_modificators_t {
  Array<Allmodifiers, 1> spcallmodifiers;  // (species) built by the case reader
};

// Module state. Tests reset it with `flow_modificators::state = {};`.
extern flow_modificators_t state;

// The relative-permeability interpolation factor of species ispc in block id
// for the modifier spckr, stored in f: for a surfactant (or foamer) from its
// concentration or the interfacial tension it gives, for a nanoparticle from
// its retained amount; limited to [0, 1]. Other species leave f as it is.
// fi, kx, ky, kz are the block's current porosity and permeabilities.
// reads: spc.x_spc_k, cmp.saturation_k, cmp.cmp_velocity, bom.fik, sha.vb,
//        sha.kabsconv, spc.nano_max_site1, nano_max_site2
void krs_spc_int(int id, int ispc, const Spckr& spckr, double fi, double kx, double ky, double kz,
                 double& f);

}  // namespace fimres::flow_modificators
