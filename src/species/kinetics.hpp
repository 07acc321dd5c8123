// Phase-transfer and equilibrium models of the species.
//
// Per species a list of transfer models, each moving the species from its
// origin phase to its destination phase at a rate, and a list of
// equilibrium models, each fixing the concentration of one phase as a
// partition coefficient times that of the species' reference phase. Phases
// run as in the compositional model, the rock last (an index above
// numfluidphases).
//
// In one block the phase-transfer matrix q(o, d) of a species is the amount
// per unit bulk volume and time that passes from phase o to phase d; a
// species residual adds, for phase j, the bulk volume times
// (Σ_d q(j, d) − Σ_o q(o, j)). Concentrations x(j) are amounts per unit bulk
// volume, den(j) the phase moles per unit bulk volume.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/array.hpp"
#include "core/convergence_measures.hpp"  // StridedView

namespace fimres::kinetics {

// An n × n matrix of phases (1-based) laid out with any strides, so that
// the transfer matrix of one species can be filled in place inside a larger
// array such as mol_spc_trans(species, from, to).
struct PhaseMatrix {
  double* data = nullptr;
  int n = 0;                      // phases
  std::ptrdiff_t row_stride = 1;  // distance between q(o, d) and q(o + 1, d)
  std::ptrdiff_t col_stride = 1;  // distance between q(o, d) and q(o, d + 1)

  double& operator()(int o, int d) const;
};

// The whole of a (phase, phase) array.
PhaseMatrix phase_matrix(Array<double, 2>& q);
// a(s, ·, ·) of a (species, from, to) array.
PhaseMatrix species_matrix(Array<double, 3>& a, int s);
// a(s, ·, ·, cell, 1) of a (species, from, to, cell, 1) array.
PhaseMatrix species_matrix(Array<double, 5>& a, int s, int cell);

// The parameters the transfer laws read, p(1) .. p(4).
struct Parameters {
  std::array<double, 4> v{1.0, 1.0, 1.0, 1.0};
  double& operator()(int i) { return v[static_cast<std::size_t>(i - 1)]; }
  double operator()(int i) const { return v[static_cast<std::size_t>(i - 1)]; }
};

class Kinetic {
 public:
  virtual ~Kinetic() = default;
  // Adds the model's rate to q(origin_phase, destiny_phase).
  virtual void calculatespecific(const StridedView& x, const Parameters& p, const StridedView& den,
                                 const PhaseMatrix& q) const;
  // The model's coefficients at origin concentration c (per mole of origin
  // phase): a the equilibrium or rate value, k (when not null) the rate
  // coefficient. Types without coefficients leave both untouched.
  virtual void getmodelspecifier(double c, double& a, double* k) const;

  std::string model;      // texts of 20: the model keyword as the case gave it
  int condition = 0;      // 1 a transfer model, 2 an equilibrium model
  int origin_phase = 0;   // phase index from 1
  int destiny_phase = 0;  // phase index from 1
};

// "KINCOEF": q(o, d) += a(c) · x(o), a the rate coefficient at the origin
// concentration c (the first coefficient when the type is constant).
class Kincoef : public Kinetic {
 public:
  void calculatespecific(const StridedView& x, const Parameters& p, const StridedView& den,
                         const PhaseMatrix& q) const override;
  void getmodelspecifier(double c, double& a, double* k) const override;

  int variable = 0;  // 0 a constant coefficient, otherwise a table against xs
  int n_points = 0;
  Array<double, 1> xs;  // origin concentrations c
  Array<double, 1> ks;  // rate coefficients
};

// "SITE1", the irreversible site of double-site adsorption:
// q(o, d) += (1 − x(d) / (s1max · p(3))) · kir · x(o).
class Site1 : public Kinetic {
 public:
  void calculatespecific(const StridedView& x, const Parameters& p, const StridedView& den,
                         const PhaseMatrix& q) const override;

  double kir = 0.0;    // adsorption rate coefficient
  double s1max = 0.0;  // site capacity per unit rock volume
};

// "SITE2", the reversible site:
// q(o, d) += (1 − x(d) / (s2max · p(3))) · kra · x(o) − krd · p(2) · x(d);
// negative (net desorption) when the site holds more than its capacity.
class Site2 : public Kinetic {
 public:
  void calculatespecific(const StridedView& x, const Parameters& p, const StridedView& den,
                         const PhaseMatrix& q) const override;

  double krd = 0.0;    // desorption rate coefficient
  double kra = 0.0;    // adsorption rate coefficient
  double s2max = 0.0;  // site capacity per unit rock volume
};

// "FIRST_ORDER" and "FIRST_ORDER_LANGMUIR": the destination is filled at rate
// k(c) towards its equilibrium concentration den(d) · xsmeq(c) · p(2), and
// never emptied by this law.
class First_order : public Kinetic {
 public:
  void calculatespecific(const StridedView& x, const Parameters& p, const StridedView& den,
                         const PhaseMatrix& q) const override;
  void getmodelspecifier(double c, double& a, double* k) const override;

  int n_points = 0;
  Array<double, 1> xs;     // origin concentrations c
  Array<double, 1> xsmeq;  // destination concentration in equilibrium, per unit of phase
  Array<double, 1> ks;     // rate coefficients
};

// "DEPOSIT": q(o, d) += alfa · p(1) · x(o) + gamma · p(3) · x(o), plus
// beta · p(2) · (p(4) − vcri) · x(o) once p(4) exceeds vcri: surface
// deposition and pore-throat plugging out of a fluid, entrainment off the rock.
class Deposit : public Kinetic {
 public:
  void calculatespecific(const StridedView& x, const Parameters& p, const StridedView& den,
                         const PhaseMatrix& q) const override;
  void getmodelspecifier(double c, double& a, double* k) const override;

  double alfa = 0.0;   // surface deposition coefficient
  double vcri = 0.0;   // critical velocity
  double beta = 0.0;   // entrainment coefficient
  double gamma = 0.0;  // pore-throat plugging coefficient
  double spare = 0.0;  // set and read by no step
};

// "EQUILIBRIUM": the concentration of phase destiny_phase follows from that
// of the reference phase (origin_phase) by a partition coefficient.
class Equilibrium : public Kinetic {
 public:
  // The partition coefficient at pressure p (bar) and temperature T (K).
  virtual double getcoef(double p, double T) const;

  int n_pressures = 0;
  int n_temperatures = 0;
  Array<double, 1> ref_pressure;     // (n_pressures) bar
  Array<double, 1> ref_temperature;  // (n_temperatures) K
  Array<double, 2> coefficients;     // (pressure index, temperature index)
};

struct Spcmodel {
  std::shared_ptr<Kinetic> model;
};
struct Spcequilibrium {
  Equilibrium equilibrium;
};
struct Allmodels {
  int count = 0;              // models in use
  Array<Spcmodel, 1> models;  // entries past count hold nothing
};
struct Allequilibria {
  int count = 0;
  Array<Spcequilibrium, 1> equilibria;
};

// The model keywords a case may name, as printed after an unknown one.
inline constexpr std::array<std::string_view, 6> availablemodels = {
    "FIRST_ORDER", "KINCOEF", "EQUILIBRIUM", "SITE1", "SITE2", "DEPOSIT"};

struct kinetics_t {
  Array<Allmodels, 1> spcallmodels;          // (species) transfer models
  Array<Allequilibria, 1> spcallequilibria;  // (species) equilibrium models
};

// Module state. Tests reset it with `kinetics::state = {};`.
extern kinetics_t state;

// The molar mass taken for the rock by the transfer laws (0.06 in single
// precision), in place of a phase molar mass.
inline constexpr double rock_molar_mass = 0.05999999865889549;

// Fills q with the phase-transfer matrix of species i in the block under
// evaluation (sha.id). x: the species' concentrations by phase; den: phase
// moles per bulk volume; phi: the block's porosity; s: its saturations;
// spare: not read. mode 0 for the coupled system, 1 for a sequential one: a
// species solved the other way gets a zero matrix. Allocates nothing.
// reads: kinetics state, numerical_control.sequentialspecie, sha.id, sha.fib,
//        cmp.darcy_velocity, cmp.mean_velocity, cmp.phase_mw_k, cmp.numfluidphases
void spc_kinetics(int i, const StridedView& x, const StridedView& den, double phi,
                  const StridedView& s, const StridedView& spare, const PhaseMatrix& q, int mode);

}  // namespace fimres::kinetics
