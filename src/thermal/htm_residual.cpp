// Energy equation of the block under evaluation, in J/s, signed as energy
// entering the block:
//
//   sum over faces [ sum_p h_up,p F_p + gt (T_m - T_c) ]   enthalpy carried and heat conducted
//   + sum_p q_p h_p + Q_reaction V                          wells and reactions
//   - (U - U_n) V / dt                                      storage
//
// with the faces toward the ghost layers of the first and last active layer
// carrying the heat lost to the rock around the reservoir instead. The
// block's own values are those of the (possibly perturbed) unknowns of the
// call, left in the compositional working set by cmp_fcnr; the neighbours'
// are the iterate's (level k); the storage's old part is level n. Everything
// per face lives in preallocated arrays of htm_variables: a call allocates
// nothing.
#include "thermal/htm_residual.hpp"

#include <cmath>
#include <span>

#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_properties.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

std::span<const double> all(const Array<double, 1>& a) {
  return {a.data(), static_cast<std::size_t>(a.size(1))};
}
std::span<double> all(Array<double, 1>& a) {
  return {a.data(), static_cast<std::size_t>(a.size(1))};
}

// Two half-blocks in series: numerator / (len1 / cond1 + len2 / cond2), each
// conductance being a conductivity times an area (or a thickness). A side
// that conducts nothing, a ghost or inactive neighbour, closes the face: the
// factor is exactly 0, with no division by zero.
double in_series(double numerator, double len1, double cond1, double len2, double cond2) {
  if (!(cond1 > 0.0) || !(cond2 > 0.0)) return 0.0;
  return numerator / (len1 / cond1 + len2 / cond2);
}

// Storage: the change over the step of the internal energy of the fluids
// and the rock in the block.
double accumulation() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& htm = htm_variables;
  const int id = sha.id;
  const int rock = cmp.numfluidphases + 1;
  double change = 0.0;
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    change += cmp.phase_mol(p) * htm.mol_ph_u(p) - cmp.phase_mol_n(p, id) * htm.mol_ph_u_n(p, id);
  }
  if (rock <= cmp.n_phases)
    change += (htm.mol_ph_u(rock) - htm.mol_ph_u_n(rock, id)) * sha.mol_rock(id);
  return change * sha.vb(id) / sha.dt;
}

// Wells and reactions: a producer takes the block's phases with their own
// enthalpies, an injector brings its stream's; the upgrading reactions give
// or take their heat per unit bulk volume.
double source() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& htm = htm_variables;
  double well = 0.0;
  const int iw = sha.iw;
  if (iw != 0 && !keyword_is(sha.wsop(iw), "SHUT")) {
    if (keyword_is(sha.typew(iw), "PRODUCER")) {
      for (int p = 1; p <= cmp.numfluidphases; ++p) well += cmp.phase_mol_rate(p) * htm.mol_ph_h(p);
    } else if (keyword_is(sha.typew(iw), "INJECTOR")) {
      for (int p = 1; p <= cmp.numfluidphases; ++p) {
        well += cmp.phase_mol_rate(p) * htm.mol_ph_h_inj(p);
      }
    }
  }
  return well + htm.htm_rxn_heat * sha.vb(sha.id);
}

// The faces toward the ghost layers of the first and last active layer carry
// the block's heat loss. A single active layer loses through both, half each.
void heat_loss_faces(Array<double, 2>& flux) {
  const auto& sha = sha_variables;
  const auto& htm = htm_variables;
  const int id = sha.id;
  const int k = sha.id_k(id);
  if (k != 2 && k != sha.nk - 1) return;
  // The iterate's loss, moved along its slope to the block's own (possibly
  // perturbed) temperature: a loss held at the iterate would leave its
  // dependence on the block out of the Jacobian, and Newton would converge
  // only linearly, by the ratio of the loss's slope to the storage's.
  const double loss =
      htm.heat_loss_ob_k(id) +
      htm.heat_loss_ob_slope_k(id) * (cmp_variables.temperature - cmp_variables.temperature_k(id));
  if (k == 2) flux(1, 6) = loss;
  if (k == sha.nk - 1) flux(1, 5) = loss;
  if (sha.nk == 3) {
    flux(1, 5) *= 0.5;
    flux(1, 6) *= 0.5;
  }
}

}  // namespace

void htm_properties_block() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  const int id = sha.id;
  htm_internal_energy(id, cmp.pressure(1), cmp.temperature, all(cmp.phase_mol_den),
                      all(htm.mol_ph_h), all(htm.mol_ph_u));
  htm_conductivity(sha.funit(id), all(cmp.saturation), bom_variables.fi, htm.conductivity_total);
}

void htm_geometric_factors() {
  const auto& sha = sha_variables;
  auto& htm = htm_variables;
  auto& g = htm.gt_face;
  const int c = sha.id;
  const double kc = htm.conductivity_total;
  const auto& k = htm.conductivity_total_k;
  const int e = sha.idface(1), w = sha.idface(2), n = sha.idface(3), s = sha.idface(4),
            t = sha.idface(5), b = sha.idface(6);
  if (keyword_is(sha.meshtype, "CART") || keyword_is(sha.meshtype, "CORE")) {
    const auto& a = sha.area;
    g(1) = in_series(2.0, sha.dx(e), a(2, e) * k(e), sha.dx(c), a(1, c) * kc);
    g(2) = in_series(2.0, sha.dx(w), a(1, w) * k(w), sha.dx(c), a(2, c) * kc);
    g(3) = in_series(2.0, sha.dy(n), a(4, n) * k(n), sha.dy(c), a(3, c) * kc);
    g(4) = in_series(2.0, sha.dy(s), a(3, s) * k(s), sha.dy(c), a(4, c) * kc);
    g(5) = in_series(2.0, sha.dz(t), a(6, t) * k(t), sha.dz(c), a(5, c) * kc);
    g(6) = in_series(2.0, sha.dz(c), a(6, c) * kc, sha.dz(b), a(5, b) * k(b));
  } else if (keyword_is(sha.meshtype, "RADIAL")) {
    // Rings: r the ring's centre radius, rl the radius of its outer face, rm
    // the log-mean squared radius there, dy the sector angle.
    const auto& r = sha.r;
    const auto& rl = sha.rl;
    const auto& rm = sha.rm;
    g(1) = in_series(sha.dy(c), std::log(r(e) / rl(c)), sha.dz(e) * k(e), std::log(rl(c) / r(c)),
                     sha.dz(c) * kc);
    g(2) = in_series(sha.dy(c), std::log(rl(w) / r(w)), sha.dz(w) * k(w), std::log(r(c) / rl(w)),
                     sha.dz(c) * kc);
    const double twice_log_extent = 2.0 * std::log(rl(c) / rl(w));
    g(3) = in_series(twice_log_extent, sha.dy(n), sha.dz(n) * k(n), sha.dy(c), sha.dz(c) * kc);
    g(4) = in_series(twice_log_extent, sha.dy(s), sha.dz(s) * k(s), sha.dy(c), sha.dz(c) * kc);
    const double twice_ring_area = (rm(c) - rm(w)) * sha.dy(c);
    g(5) = in_series(twice_ring_area, sha.dz(t), k(t), sha.dz(c), kc);
    g(6) = in_series(twice_ring_area, sha.dz(b), k(b), sha.dz(c), kc);
  } else {
    // Corner-point meshes carry no conduction.
    g.fill(0.0);
  }
}

void htm_properties_faces() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  const int id = sha.id;
  for (int f = 1; f <= cmp.n_faces; ++f) {
    const int m = sha.idface(f);
    for (int p = 1; p <= cmp.numfluidphases; ++p) {
      const double potential = cmp.press_phase_k(p, m) - cmp.pressure(p) -
                               (sha.z(m) - sha.z(id)) * cmp.ph_grad_face(p, f);
      // Flow in (or a potential that is not a number) carries the
      // neighbour's enthalpy; flow out, or none, the block's own.
      htm.h_ph_face(p, f) = potential <= 0.0 ? htm.mol_ph_h(p) : htm.mol_ph_h_k(p, m);
    }
  }
}

void htm_flow_faces() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  for (int f = 1; f <= cmp.n_faces; ++f) {
    const int m = sha.idface(f);
    for (int p = 1; p <= cmp.numfluidphases; ++p) {
      htm.h_molflow_face(p, f) = htm.h_ph_face(p, f) * cmp.ph_flow_face(p, f);
    }
    htm.conduct_flow(f) = (cmp.temperature_k(m) - cmp.temperature) * htm.gt_face(f);
  }
}

void htm_fcnr(Array<double, 2>& flux, std::span<double> src, std::span<double> acc) {
  const auto& cmp = cmp_variables;
  const auto& htm = htm_variables;
  htm_properties_block();
  htm_geometric_factors();
  htm_properties_faces();
  htm_flow_faces();
  for (int f = 1; f <= cmp.n_faces; ++f) {
    double carried = 0.0;
    for (int p = 1; p <= cmp.numfluidphases; ++p) carried += htm.h_molflow_face(p, f);
    flux(1, f) = carried + htm.conduct_flow(f);
  }
  heat_loss_faces(flux);
  acc[0] = accumulation();
  src[0] = source();
}

}  // namespace fimres
