// The species rows of one block in the main Newton system.
//
// One balance per unknown phase of every coupled species, in the order of
// the unknowns: face terms (inflow positive), a well term and an
// accumulation term, the Jacobian forming faces + source − accumulation.
// Concentrations are amounts per unit bulk volume; divided by the phase
// moles per bulk volume they are amounts per mole of phase, which is what a
// phase molar flow carries. The equilibrium phases of a species have no row
// of their own: their transport and storage join the row of the reference
// phase.
#include <cmath>
#include <optional>

#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "species/characterization.hpp"
#include "species/kinetics.hpp"
#include "species/spc_residual.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"

namespace fimres {

namespace {

using characterization::Polymer;

bool is_sequential(int s) {
  return numerical_control.sequentialspecie(s) != 0;
}

const characterization::Specie* species_object(int s) {
  const auto& props = characterization::state.spc_props;
  if (!props.allocated() || s < 1 || s > props.size(1)) return nullptr;
  return props(s).p.get();
}

// The polymer object of species s, or null for every other type.
const Polymer* polymer_of(int s) {
  return dynamic_cast<const Polymer*>(species_object(s));
}

// The soluble object of species s with its dissolution table, or null.
const characterization::Ds_specie_soluble* soluble_with_table(int s) {
  const auto& soluble = characterization::state.is_specie_soluble;
  if (!soluble.allocated() || soluble(s) == 0) return nullptr;
  const auto* p = dynamic_cast<const characterization::Ds_specie_soluble*>(species_object(s));
  return p != nullptr && p->table_given == 1 ? p : nullptr;
}

bool is_degradable(int s) {
  const auto& degradable = characterization::state.is_specie_degradable;
  return degradable.allocated() && degradable(s) != 0;
}

int equilibrium_count(int s) {
  const auto& eq = kinetics::state.spcallequilibria;
  return eq.allocated() && s <= eq.size(1) ? eq(s).count : 0;
}

const kinetics::Equilibrium& equilibrium(int s, int m) {
  return kinetics::state.spcallequilibria(s).equilibria(m).equilibrium;
}

// Amount per mole of phase: zero where the phase holds nothing.
double per_mole(double x, double phase_moles) {
  return phase_moles > 0.0 ? x / phase_moles : 0.0;
}

// Net transfer out of phase j of species s in the block: Σ_k q(j, k) − Σ_k q(k, j).
double net_transfer_out(int s, int j) {
  const auto& q = spc_variables.mol_spc_trans;
  const int nph = cmp_variables.n_phases;
  double out = 0.0;
  for (int k = 1; k <= nph; ++k) out += q(s, j, k) - q(s, k, j);
  return out;
}

// The larger magnitude of a pair of face values; the second when the first
// is not a number.
double larger_magnitude(double first, double second) {
  if (std::isnan(first)) return std::abs(second);
  return std::max(std::abs(first), std::abs(second));
}

// Injected phase of an injector: 1 "OIL", 2 "GAS", 3 "WAT", 0 otherwise.
int injected_phase(std::string_view injf) {
  if (keyword_is(injf, "OIL")) return 1;
  if (keyword_is(injf, "GAS")) return 2;
  if (keyword_is(injf, "WAT")) return 3;
  return 0;
}

}  // namespace

// reads: spc.ref_phase, kinetics equilibria, cmp.saturation, cmp.pressure, cmp.temperature,
//        cmp.phase_mol, cmp.cmp_darcy_velocity_k, cmp.relative_perm, cmp.r_un, bom.fi, bom.kx..kz
// writes: spc.x_spc_ins (equilibrium phases), deg(s, 3)
void spc_properties_block(int s, Array<double, 2>& deg, int sequential) {
  auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const int r = spc.ref_phase(s);

  // Equilibrium phases: K times the reference phase's amount per mole of phase.
  for (int m = 1; m <= equilibrium_count(s); ++m) {
    const kinetics::Equilibrium& model = equilibrium(s, m);
    const int e = model.destiny_phase;
    if (r >= 1 && r <= cmp.numfluidphases && cmp.saturation(r) > 0.0 && cmp.phase_mol(r) > 0.0) {
      spc.x_spc_ins(s, e) = model.getcoef(cmp.pressure(r), cmp.temperature) * spc.x_spc_ins(s, r) *
                            cmp.phase_mol(e) / cmp.phase_mol(r);
    } else {
      spc.x_spc_ins(s, e) = 0.0;
    }
  }

  // Polymer degradation, in the water phase only.
  const Polymer* polymer = polymer_of(s);
  if (polymer == nullptr || !is_degradable(s) || cmp.numfluidphases < 3) return;
  if (!(spc.x_spc_ins(s, 3) > 0.0)) return;
  const int id = sha_variables.id;
  const auto& v = cmp.cmp_darcy_velocity_k;
  const double vx = larger_magnitude(v(3, 1, id), v(3, 2, id));
  const double vy = larger_magnitude(v(3, 3, id), v(3, 4, id));
  const double vz = larger_magnitude(v(3, 5, id), v(3, 6, id));
  const double vel = std::sqrt(vx * vx + vy * vy + vz * vz);
  // The synergy form reads the nanoparticle species listed right before the
  // polymer; a polymer listed first has none.
  std::optional<double> nano;
  // A sequential system reads it from the stored iterate, as the coupled
  // residual reads the block's own working value.
  if (polymer->has_sinergy != 0 && s > 1) {
    nano = sequential != 0 ? spc.x_spc_k(s - 1, 3, id, 1) : spc.x_spc_ins(s - 1, 3);
  }
  deg(s, 3) = polymer->degradation_pol(spc.x_spc_ins(s, 3), cmp.temperature, cmp.r_un, vel, vx, vy,
                                       vz, bom.kx, bom.ky, bom.kz, cmp.relative_perm(3),
                                       (1.0 - polymer->ipv) * bom.fi, cmp.saturation(3), nano);
}

// reads: cmp.ph_flow_face, cmp.phase_mol, cmp.phase_mol_k, spc.x_spc_ins, spc.x_spc_k, sha.idface
// writes: spc.x_spc_face(s, ·, ·)
void spc_properties_faces(int s, int /*sequential*/) {
  auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  for (int j = 1; j <= cmp.numfluidphases; ++j) {
    for (int f = 1; f <= cmp.n_faces; ++f) {
      const int nb = sha.idface(f);
      if (cmp.ph_flow_face(j, f) <= 0.0 || nb < 1) {
        spc.x_spc_face(s, j, f) = per_mole(spc.x_spc_ins(s, j), cmp.phase_mol(j));
      } else {
        spc.x_spc_face(s, j, f) = per_mole(spc.x_spc_k(s, j, nb, 1), cmp.phase_mol_k(j, nb));
      }
    }
  }
}

// The injection value of species s per standard volume of the injected
// phase times that phase's standard volume rate at the perforation. The
// standard molar density of the injected stream is the one of the
// perforation at the iterate (its standard-volume rate over its molar rate),
// so the residual and the perforation rates the balance sums agree.
double injected_amount_rate(int s, int iw, int q) {
  const auto& cmp = cmp_variables;
  const int id = sha_variables.id;
  const double molar = cmp.phase_mol_rate(q);
  double molden_sc = 0.0;
  if (cmp.phase_mol_rate_k.allocated() && cmp.phase_mol_rate_k(q, id) != 0.0 &&
      cmp.phase_vol_rate_sc_k(q, id) != 0.0) {
    molden_sc = cmp.phase_mol_rate_k(q, id) / cmp.phase_vol_rate_sc_k(q, id);
  } else if (cmp.phase_molden_sc.allocated()) {
    molden_sc = cmp.phase_molden_sc(q);
  }
  if (!(molden_sc > 0.0)) return 0.0;
  return spc_variables.spc_wellcons(s, iw) * molar / molden_sc;
}

namespace {

// Whether phase j carries species terms in the block: it holds the phase
// (a sequential system asks for a positive saturation, as it reads the
// stored iterate), and j is a fluid phase.
bool carries(int j, int sequential) {
  const auto& cmp = cmp_variables;
  if (j > cmp.numfluidphases) return false;
  return sequential != 0 ? cmp.saturation(j) > 0.0 : cmp.saturation(j) != 0.0;
}

// The face and accumulation terms of species s's rows, from `row` on, in the
// order of its unknown phases. Returns the row after the last.
int block_rows(int s, int row, Array<double, 2>& flux, std::span<double> acc, int sequential) {
  auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  const int nph = cmp.n_phases;
  const int nfp = cmp.numfluidphases;
  const int nfaces = cmp.n_faces;
  const int id = sha.id;
  const double vb = sha.vb(id);
  const double dt = sha.dt;
  auto& deg = spc_residual_work.deg;

  spc_properties_block(s, deg, sequential);
  spc_properties_faces(s, sequential);
  const StridedView x{&spc.x_spc_ins(s, 1), nph, spc.x_spc_ins.size(1)};
  const StridedView den{&cmp.phase_mol(1), nph, 1};
  const StridedView sat{&cmp.saturation(1), nfp, 1};
  const StridedView mol_den{&cmp.phase_mol_den(1), nph, 1};
  kinetics::spc_kinetics(s, x, den, bom.fi, sat, mol_den,
                         kinetics::species_matrix(spc.mol_spc_trans, s), sequential);

  const int r = spc.ref_phase(s);
  const auto* soluble = soluble_with_table(s);
  const Polymer* polymer = polymer_of(s);
  const double a = polymer != nullptr ? 1.0 - polymer->ipv : 1.0;
  for (int j = 1; j <= nph; ++j) {
    if (!is_unknown_phase(s, j)) continue;
    // Face terms: carried by phase j where the block holds it.
    for (int f = 1; f <= nfaces; ++f) {
      flux(row, f) = carries(j, sequential) ? spc.x_spc_face(s, j, f) * cmp.ph_flow_face(j, f) : 0.0;
    }
    // Dissolved capacity of the reference phase, its change over the step.
    double sol = 0.0;
    if (soluble != nullptr && j == r && j <= nfp) {
      sol = bom.fi * soluble->disolution_table(cmp.pressure(j), cmp.temperature) *
                cmp.saturation(j) -
            bom.fin(id) *
                soluble->disolution_table(cmp.press_phase_n(j, id), cmp.temperature_n(id)) *
                cmp.saturation_n(j, id);
    }
    double accumulation = vb / dt * sol + vb * net_transfer_out(s, j) +
                          vb / dt * a * (spc.x_spc_ins(s, j) - spc.x_spc_n(s, j, id, 1)) -
                          vb * deg(s, j);
    // The equilibrium phases ride on the reference phase's row.
    if (j == r) {
      for (int m = 1; m <= equilibrium_count(s); ++m) {
        const int e = equilibrium(s, m).destiny_phase;
        if (carries(e, sequential)) {
          for (int f = 1; f <= nfaces; ++f) {
            flux(row, f) += spc.x_spc_face(s, e, f) * cmp.ph_flow_face(e, f);
          }
        }
        accumulation += vb / dt * (spc.x_spc_ins(s, e) - spc.x_spc_n(s, e, id, 1)) +
                        vb * net_transfer_out(s, e) - vb * deg(s, e);
      }
    }
    acc[static_cast<std::size_t>(row - 1)] = accumulation;
    ++row;
  }
  return row;
}

// The well terms of species s's rows, from `row` on. Returns the row after
// the last.
int well_rows(int s, int row, std::span<double> src, int sequential) {
  const auto& spc = spc_variables;
  const auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  const int nph = cmp.n_phases;
  const int nfp = cmp.numfluidphases;
  const int iw = sha.iw;
  const bool open = iw != 0 && !keyword_is(sha.wsop(iw), "SHUT");
  const bool producer = open && keyword_is(sha.typew(iw), "PRODUCER");
  const bool injector = open && keyword_is(sha.typew(iw), "INJECTOR");
  const int q = injector ? injected_phase(sha.injf(iw)) : 0;
  const int r = spc.ref_phase(s);
  for (int j = 1; j <= nph; ++j) {
    if (!is_unknown_phase(s, j)) continue;
    double rate = 0.0;
    if (producer && j <= nfp) {
      if (carries(j, sequential)) {
        rate = cmp.phase_mol_rate(j) * per_mole(spc.x_spc_ins(s, j), cmp.phase_mol(j));
      }
      if (j == r) {
        for (int m = 1; m <= equilibrium_count(s); ++m) {
          const int e = equilibrium(s, m).destiny_phase;
          if (carries(e, sequential)) {
            rate += cmp.phase_mol_rate(e) * per_mole(spc.x_spc_ins(s, e), cmp.phase_mol(e));
          }
        }
      }
    } else if (injector && j == q && j <= nfp) {
      rate = injected_amount_rate(s, iw, q);
    }
    src[static_cast<std::size_t>(row - 1)] = rate;
    ++row;
  }
  return row;
}

void size_work(int nsp, int nph) {
  auto& deg = spc_residual_work.deg;
  if (!deg.allocated() || deg.size(1) != nsp || deg.size(2) != nph) deg.allocate(nsp, nph);
  deg = 0.0;
}

// The working values of the block under evaluation that the species rows
// read, kept aside while a sequential evaluation puts the cell's stored
// iterate in their place.
struct BlockWorkingValues {
  Array<double, 1> saturation, pressure, phase_mol, phase_mol_den, phase_mol_rate, relative_perm;
  Array<double, 2> ph_flow_face;
  double temperature = 0.0, fi = 0.0, kx = 0.0, ky = 0.0, kz = 0.0;

  void take() {
    const auto& cmp = cmp_variables;
    const auto& bom = bom_variables;
    saturation = cmp.saturation;
    pressure = cmp.pressure;
    phase_mol = cmp.phase_mol;
    phase_mol_den = cmp.phase_mol_den;
    phase_mol_rate = cmp.phase_mol_rate;
    relative_perm = cmp.relative_perm;
    ph_flow_face = cmp.ph_flow_face;
    temperature = cmp.temperature;
    fi = bom.fi;
    kx = bom.kx;
    ky = bom.ky;
    kz = bom.kz;
  }
  void put_back() const {
    auto& cmp = cmp_variables;
    auto& bom = bom_variables;
    cmp.saturation = saturation;
    cmp.pressure = pressure;
    cmp.phase_mol = phase_mol;
    cmp.phase_mol_den = phase_mol_den;
    cmp.phase_mol_rate = phase_mol_rate;
    cmp.relative_perm = relative_perm;
    cmp.ph_flow_face = ph_flow_face;
    cmp.temperature = temperature;
    bom.fi = fi;
    bom.kx = kx;
    bom.ky = ky;
    bom.kz = kz;
  }
};

// The flow state of cell id at the current iterate of the main system, as
// the block's working values.
// reads: cmp.saturation_k, press_phase_k, temperature_k, phase_mol_k, phase_mol_den_k,
//        phase_mol_rate_k, relative_perm_k, ph_flow_face_k, bom.fik, kxk, kyk, kzk
void load_iterate(int id) {
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  const int nfp = cmp.numfluidphases;
  for (int j = 1; j <= cmp.n_phases; ++j) {
    cmp.phase_mol(j) = cmp.phase_mol_k(j, id);
    cmp.phase_mol_den(j) = cmp.phase_mol_den_k(j, id);
    for (int f = 1; f <= cmp.n_faces; ++f) {
      cmp.ph_flow_face(j, f) = j <= nfp ? cmp.ph_flow_face_k(j, f, id) : 0.0;
    }
  }
  for (int j = 1; j <= nfp; ++j) {
    cmp.saturation(j) = cmp.saturation_k(j, id);
    cmp.pressure(j) = cmp.press_phase_k(j, id);
    cmp.phase_mol_rate(j) = cmp.phase_mol_rate_k(j, id);
    cmp.relative_perm(j) = cmp.relative_perm_k(j, id);
  }
  cmp.temperature = cmp.temperature_k(id);
  bom.fi = bom.fik(id);
  bom.kx = bom.kxk(id);
  bom.ky = bom.kyk(id);
  bom.kz = bom.kzk(id);
}

}  // namespace

// reads: the block's flow state (cmp, bom), spc.x_spc_ins, spc.x_spc_n, sha.id, sha.iw, sha.vb,
//        sha.dt, the current wells, spc.spc_wellcons
// writes: flux, src, acc (rows of the coupled species), spc.x_spc_face, spc.mol_spc_trans
void spc_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc) {
  const int nsp = numerical_control.n_spc;
  size_work(nsp, cmp_variables.n_phases);
  int row = 1;
  for (int s = 1; s <= nsp; ++s) {
    if (is_sequential(s)) continue;
    block_rows(s, row, flux, acc, 0);
    row = well_rows(s, row, src, 0);
  }
}

// The rows of one sequential species: the coupled rows' terms for species s
// alone, with the flow state the main system's newest iterate stored for
// cell id (read, not perturbed: the flow does not depend on this system's
// unknowns).
// reads: as spc_fcnr, the iterate arrays of cell sha.id instead of the working values
// writes: flux, src, acc (the species' rows), spc.x_spc_face, spc.mol_spc_trans
void spc_fcnr_seq(int s, Array<double, 2>& flux, std::span<double> src, std::span<double> acc) {
  static BlockWorkingValues kept;
  kept.take();
  load_iterate(sha_variables.id);
  size_work(numerical_control.n_spc, cmp_variables.n_phases);
  block_rows(s, 1, flux, acc, 1);
  well_rows(s, 1, src, 1);
  kept.put_back();
}

}  // namespace fimres
