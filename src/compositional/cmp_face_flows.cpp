#include "compositional/cmp_face_flows.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_cell_properties.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "linear/fdjr_assembly.hpp"
#include "linear/fdjr_type.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// Position of face f (east .. bottom) of mesh block m among the mesh's faces,
// which come top, bottom, north, south, east, west: 6m - offset(f).
constexpr int mesh_face_offset[6] = {1, 0, 3, 2, 5, 4};

int mesh_face(int m, int f) {
  return 6 * m - mesh_face_offset[f - 1];
}

// Two half-cells in series: numerator / (len1 / cond1 + len2 / cond2), each
// conductance being permeability times area (or thickness). A side that
// conducts nothing, a ghost or inactive neighbour without permeability,
// closes the face: the factor is exactly 0, with no division by zero.
double in_series(double numerator, double len1, double cond1, double len2, double cond2) {
  if (!(cond1 > 0.0) || !(cond2 > 0.0)) return 0.0;
  return numerator / (len1 / cond1 + len2 / cond2);
}

void sync_neighbours(int id) {
  auto& sha = sha_variables;
  sha.ide = sha.idface(1) = sha.le(id);
  sha.idw = sha.idface(2) = sha.lw(id);
  sha.idn = sha.idface(3) = sha.ln(id);
  sha.ids = sha.idface(4) = sha.ls(id);
  sha.idt = sha.idface(5) = sha.lt(id);
  sha.idb = sha.idface(6) = sha.lb(id);
}

// Two-point harmonic factors, each half using its own cell's face area.
void box_factors() {
  auto& sha = sha_variables;
  const auto& bom = bom_variables;
  const int c = sha.id;
  const int e = sha.ide, w = sha.idw, n = sha.idn, s = sha.ids, t = sha.idt, b = sha.idb;
  auto& g = sha.g_face;
  g(1) = in_series(2.0, sha.dx(e), sha.area(2, e) * bom.kxk(e), sha.dx(c), sha.area(1, c) * bom.kx);
  g(2) = in_series(2.0, sha.dx(w), sha.area(1, w) * bom.kxk(w), sha.dx(c), sha.area(2, c) * bom.kx);
  g(3) = in_series(2.0, sha.dy(n), sha.area(4, n) * bom.kyk(n), sha.dy(c), sha.area(3, c) * bom.ky);
  g(4) = in_series(2.0, sha.dy(s), sha.area(3, s) * bom.kyk(s), sha.dy(c), sha.area(4, c) * bom.ky);
  g(5) = in_series(2.0, sha.dz(t), sha.area(6, t) * bom.kzk(t), sha.dz(c), sha.area(5, c) * bom.kz);
  g(6) = in_series(2.0, sha.dz(b), sha.area(5, b) * bom.kzk(b), sha.dz(c), sha.area(6, c) * bom.kz);
}

// Rings: r the ring's centre radius, rl the radius of its outer face, rm the
// log-mean squared radius there, dy the sector angle, dz the thickness.
void radial_factors() {
  auto& sha = sha_variables;
  const auto& bom = bom_variables;
  const int c = sha.id;
  const int e = sha.ide, w = sha.idw, n = sha.idn, s = sha.ids, t = sha.idt, b = sha.idb;
  const auto& r = sha.r;
  const auto& rl = sha.rl;
  const auto& rm = sha.rm;
  auto& g = sha.g_face;
  g(1) = in_series(sha.dy(c), std::log(r(e) / rl(c)), sha.dz(e) * bom.kxk(e),
                   std::log(rl(c) / r(c)), sha.dz(c) * bom.kx);
  g(2) = in_series(sha.dy(c), std::log(rl(w) / r(w)), sha.dz(w) * bom.kxk(w),
                   std::log(r(c) / rl(w)), sha.dz(c) * bom.kx);
  // Sector faces span the ring radially: twice the log ratio of its face radii.
  const double twice_log_extent = 2.0 * std::log(rl(c) / rl(w));
  g(3) =
      in_series(twice_log_extent, sha.dy(n), sha.dz(n) * bom.kyk(n), sha.dy(c), bom.ky * sha.dz(c));
  g(4) =
      in_series(twice_log_extent, sha.dy(s), sha.dz(s) * bom.kyk(s), sha.dy(c), bom.ky * sha.dz(c));
  const double twice_ring_area = (rm(c) - rm(w)) * sha.dy(c);
  g(5) = in_series(twice_ring_area, sha.dz(t), bom.kzk(t), sha.dz(c), bom.kz);
  g(6) = in_series(twice_ring_area, sha.dz(c), bom.kz, sha.dz(b), bom.kzk(b));
}

// The mesh's two-point factors already hold the permeabilities.
void cornerpoint_factors() {
  auto& sha = sha_variables;
  const int m = nomesh::mapping(sha.id);
  const auto& alpha = nomesh::alpha_f();
  for (int f = 1; f <= 6; ++f) sha.g_face(f) = alpha(mesh_face(m, f));
#ifdef FIMRES_CHECK_BOUNDS
  // Outward normals taken the wrong way round give negative factors, which
  // would drive fluid up the potential gradient; the mesh layer must not.
  for (int f = 1; f <= 6; ++f) {
    if (sha.g_face(f) < 0.0) {
      stop_run(exit_run_failed, "Negative geometric factor " + std::to_string(sha.g_face(f)) +
                                    " on face " + std::to_string(f) + " of cell " +
                                    std::to_string(sha.id) + " of the corner-point mesh");
    }
  }
#endif
}

// Phase potential difference across face f towards neighbour m: the
// neighbour's stored phase pressure against the cell's working one, less
// the gravity head between the two centres (depths positive downwards).
double potential_difference(int p, int f, int m) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  return cmp.press_phase_k(p, m) - cmp.pressure(p) -
         (sha.z(m) - sha.z(sha.id)) * cmp.ph_grad_face(p, f);
}

}  // namespace

void cmp_geometric_factors() {
  const auto& meshtype = sha_variables.meshtype;
  if (keyword_is(meshtype, "CART") || keyword_is(meshtype, "CORE")) {
    box_factors();
  } else if (keyword_is(meshtype, "RADIAL")) {
    radial_factors();
  } else if (keyword_is(meshtype, "CORNERPOINT")) {
    cornerpoint_factors();
  }
}

namespace {

// Potential difference of each phase across each face of the cell under
// evaluation, (phase, face), as the upwinding found it: the face flows and
// velocities that follow read it instead of computing it again.
Array<double, 2> face_potential;

void size_face_potential() {
  const int nfp = cmp_variables.numfluidphases;
  const int nfaces = cmp_variables.n_faces;
  if (!face_potential.allocated() || face_potential.size(1) != nfp ||
      face_potential.size(2) != nfaces) {
    face_potential.allocate(nfp, nfaces);
  }
}

// cmp_properties_faces; with `keep`, the potential differences go to
// face_potential.
void properties_faces(bool keep) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const int c = sha.id;
  const int ncomp = cmp.nnoc + 1;
  const double pore_c = sha.vb(c) * bom.fi;

  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    for (int f = 1; f <= cmp.n_faces; ++f) {
      const int m = sha.idface(f);
      // Gravity term: the pore-volume-weighted mean of the two gradients. A
      // neighbour without pore volume (a ghost cell) leaves the cell's own.
      const double pores = bom.fik(m) * sha.vb(m) + pore_c;
      cmp.ph_grad_face(p, f) = pores > 0.0 ? (cmp.phase_gradient_k(p, m) * sha.vb(m) * bom.fik(m) +
                                              cmp.phase_gradient(p) * sha.vb(c) * bom.fi) /
                                                 pores
                                           : cmp.phase_gradient(p);

      // Upwinding: flow out of the cell, or none, carries the cell's own
      // phase; flow in carries the neighbour's.
      const double delta = potential_difference(p, f, m);
      if (keep) face_potential(p, f) = delta;
      if (delta <= 0.0) {
        cmp.ph_mob_face(p, f) = cmp.mobility(p);
        cmp.ph_molden_face(p, f) = cmp.phase_mol_den(p);
        cmp.ph_sat_face(p, f) = cmp.saturation(p);
        for (int i = 1; i <= ncomp; ++i) cmp.molfrac_face(i, p, f) = cmp.mol_frac(i, p);
      } else {
        cmp.ph_mob_face(p, f) = cmp.phase_mobility_k(p, m);
        cmp.ph_molden_face(p, f) = cmp.phase_mol_den_k(p, m);
        cmp.ph_sat_face(p, f) = cmp.saturation_k(p, m);
        for (int i = 1; i <= ncomp; ++i) cmp.molfrac_face(i, p, f) = cmp.mol_frac_k(i, p, m);
      }
    }
  }
}

// cmp_flow_faces; with `kept`, the potential differences are read from
// face_potential.
void flow_faces(bool kept) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int ncomp = cmp.nnoc + 1;
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    for (int f = 1; f <= cmp.n_faces; ++f) {
      const double delta =
          kept ? face_potential(p, f) : potential_difference(p, f, sha.idface(f));
      cmp.ph_flow_face(p, f) =
          cmp.ph_molden_face(p, f) * sha.g_face(f) * cmp.ph_mob_face(p, f) * delta;
      for (int i = 1; i <= ncomp; ++i) {
        cmp.cm_flow_face(i, p, f) = cmp.ph_flow_face(p, f) * cmp.molfrac_face(i, p, f);
      }
    }
  }
}

// cmp_velocities; with `kept`, the potential differences are read from
// face_potential.
void velocities(char mode, bool kept) {
  if (mode != 'N') return;
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const int c = sha.id;
  sync_neighbours(c);
  const bool cornerpoint = keyword_is(sha.meshtype, "CORNERPOINT");
  const int m = cornerpoint ? nomesh::mapping(c) : 0;

  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    for (int f = 1; f <= cmp.n_faces; ++f) {
      // The structured grids carry their face areas; a corner-point mesh
      // keeps its own per mesh face.
      const double area = cornerpoint ? nomesh::face_area()(mesh_face(m, f)) : sha.area(f, c);
      const double delta =
          kept ? face_potential(p, f) : potential_difference(p, f, sha.idface(f));
      const double flow = delta * cmp.ph_mob_face(p, f) * sha.g_face(f);  // m3/s
      const double darcy = area > 0.0 ? flow / area : 0.0;
      const double sat = cmp.ph_sat_face(p, f);
      cmp.ph_vflow_face_k(p, f, c) = flow;
      cmp.cmp_darcy_velocity_k(p, f, c) = darcy;
      cmp.cmp_velocity(p, f, c) = sat != 0.0 ? darcy / (sat * bom.fik(c)) : 0.0;
      cmp.ph_flow_face_k(p, f, c) = cmp.ph_molden_face(p, f) * flow;
    }
  }

  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    cmp.mean_velocity(p, c) = 0.0;
    cmp.darcy_velocity(p, c) = 0.0;
    for (int f = 1; f <= cmp.n_faces; ++f) {
      if (std::isnan(cmp.cmp_velocity(p, f, c))) cmp.cmp_velocity(p, f, c) = 0.0;
    }
  }
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    double squares = 0.0;
    bool moving = false;
    for (int f = 1; f <= cmp.n_faces; ++f) {
      const double v = cmp.cmp_velocity(p, f, c);
      moving = moving || v != 0.0;
      squares += v * v;
    }
    cmp.mean_velocity(p, c) = moving ? std::sqrt(squares) : 0.0;
    cmp.darcy_velocity(p, c) = cmp.mean_velocity(p, c) * bom.fik(c);
  }
}

}  // namespace

void cmp_properties_faces() {
  properties_faces(false);
}

void cmp_flow_faces() {
  flow_faces(false);
}

void cmp_velocities(char mode) {
  velocities(mode, false);
}

void cmp_face_terms(char mode) {
  // The straightforward assembly keeps the three procedures as they are.
  const bool once = !fdjr_type::state.reference_assembly;
  if (!once) {
    cmp_properties_faces();
    cmp_flow_faces();
    cmp_velocities(mode);
    return;
  }
  size_face_potential();
  properties_faces(true);
  flow_faces(true);
  velocities(mode, true);
}

namespace {

// The face data of every padded cell, sized for the model.
void size_face_base() {
  const auto& cmp = cmp_variables;
  auto& base = cmp_face_base;
  const int nfp = cmp.numfluidphases;
  const int ncomp = cmp.nnoc + 1;
  const int nf = sha_variables.nf;
  if (base.valid.allocated() && base.valid.size(1) == nf && base.grad_pore.size(1) == nfp &&
      base.flow.size(1) == ncomp) {
    return;
  }
  base.valid.allocate(nf);
  base.kxyz.allocate(3, nf);
  base.g_face.allocate(6, nf);
  base.pore.allocate(6, nf);
  base.dz.allocate(6, nf);
  base.grad_pore.allocate(nfp, 6, nf);
  base.delta.allocate(nfp, 6, nf);
  base.flow.allocate(ncomp, 6, nf);
  base.shared.assign(static_cast<std::size_t>(nf) + 1, 0);
}

}  // namespace

void cmp_store_face_base() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  auto& base = cmp_face_base;
  const int c = sha.id;
  const int nfp = cmp.numfluidphases;
  size_face_base();
  base.kxyz(1, c) = bom.kx;
  base.kxyz(2, c) = bom.ky;
  base.kxyz(3, c) = bom.kz;
  for (int f = 1; f <= cmp.n_faces; ++f) {
    const int m = sha.idface(f);
    base.g_face(f, c) = sha.g_face(f);
    base.pore(f, c) = bom.fik(m) * sha.vb(m);
    base.dz(f, c) = sha.z(m) - sha.z(c);
    // Grouped as cmp_properties_faces groups the neighbour's term.
    for (int p = 1; p <= nfp; ++p) {
      base.grad_pore(p, f, c) = cmp.phase_gradient_k(p, m) * sha.vb(m) * bom.fik(m);
    }
  }
  base.valid(c) = 1;
}

void cmp_forget_face_base() {
  if (cmp_face_base.valid.allocated()) cmp_face_base.valid.fill(0);
}

bool cmp_iterate_face_flows_usable() {
  const auto& cmp = cmp_variables;
  return !fdjr_type::state.reference_assembly && htm_variables.active_thermal == 0 &&
         spc_variables.active_spc == 0 && cmp.n_faces <= 6 && cmp.numfluidphases >= 1 &&
         cmp.numfluidphases <= 3;
}

namespace {

// The face of a cell that is face f of its neighbour, seen from the cell.
constexpr int opposite_face[7] = {0, 2, 1, 4, 3, 6, 5};

// The neighbour of cell m across its face f.
int neighbour_across(int m, int f) {
  const auto& sha = sha_variables;
  switch (f) {
    case 1: return sha.le(m);
    case 2: return sha.lw(m);
    case 3: return sha.ln(m);
    case 4: return sha.ls(m);
    case 5: return sha.lt(m);
    default: return sha.lb(m);
  }
}

// A flow or potential difference seen from the other side of its face: the
// same number with the sign turned. A difference of two equal numbers is +0
// from either side, and so is a sum that starts at +0 and cancels, so a zero
// stays +0.
double seen_from_across(double v) {
  return v == 0.0 ? 0.0 : -v;
}

// cmp_iterate_face_flows with nfp phases and ncomp components known at
// compile time (0: read from the model), so the loops over them unroll; the
// same operations in the same order for any counts.
template <int FixedPhases, int FixedComponents>
void iterate_face_flows(Array<double, 2>& flux, bool share) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  auto& base = cmp_face_base;
  const int c = sha.id;
  const int ncomp = FixedComponents > 0 ? FixedComponents : cmp.nnoc + 1;
  const int nfp = FixedPhases > 0 ? FixedPhases : cmp.numfluidphases;
  const int nfaces = cmp.n_faces;
  const int nf = sha.nf;
  size_face_base();
  const std::uint64_t assembly = share ? fdjr_type::incremental_assembly() : 0;

  // The cell's own terms, grouped as cmp_properties_faces groups them.
  constexpr int kept_phases = 3;
  const double vb_c = sha.vb(c);
  const double pore_c = vb_c * bom.fi;
  const double z_c = sha.z(c);
  double own_grad_pore[kept_phases] = {};
  const double* own_grad = &cmp.phase_gradient(1);
  const double* own_pressure = &cmp.pressure(1);
  const double* own_mobility = &cmp.mobility(1);
  const double* own_molden = &cmp.phase_mol_den(1);
  const double* own_saturation = &cmp.saturation(1);
  for (int p = 0; p < nfp; ++p) own_grad_pore[p] = own_grad[p] * vb_c * bom.fi;

  base.kxyz(1, c) = bom.kx;
  base.kxyz(2, c) = bom.ky;
  base.kxyz(3, c) = bom.kz;
  // The upstream block of each phase and face: the cell itself, or not.
  bool own_upstream[6][kept_phases];
  for (int f = 1; f <= nfaces; ++f) {
    const int m = sha.idface(f);
    const double g = sha.g_face(f);
    const double vb_m = sha.vb(m);
    const double fi_m = bom.fik(m);
    const double* grad_m = &cmp.phase_gradient_k(1, m);
    double* grad_pore = &base.grad_pore(1, f, c);
    base.g_face(f, c) = g;
    base.pore(f, c) = fi_m * vb_m;
    base.dz(f, c) = sha.z(m) - z_c;
    for (int p = 0; p < nfp; ++p) grad_pore[p] = grad_m[p] * vb_m * fi_m;

    const double pores = base.pore(f, c) + pore_c;
    double* delta = &base.delta(1, f, c);
    double* flow = &base.flow(1, f, c);
    const int back = opposite_face[f];
    const bool across = assembly != 0 && m != c && m >= 1 && m <= nf && pores > 0.0 &&
                        base.shared[static_cast<std::size_t>(m)] == assembly &&
                        neighbour_across(m, back) == c && base.g_face(back, m) == g;
    if (across) {
      // The block across has computed this face: the same numbers, turned.
      const double* delta_m = &base.delta(1, back, m);
      const double* flow_m = &base.flow(1, back, m);
      for (int p = 0; p < nfp; ++p) delta[p] = seen_from_across(delta_m[p]);
      for (int i = 0; i < ncomp; ++i) flow[i] = seen_from_across(flow_m[i]);
    } else {
      // Gravity term, potential difference and upwinding as
      // cmp_properties_faces, flows as cmp_flow_faces summed over phases.
      const double* pressure_m = &cmp.press_phase_k(1, m);
      const double dz = base.dz(f, c);
      for (int p = 0; p < nfp; ++p) {
        const double grad = pores > 0.0 ? (grad_pore[p] + own_grad_pore[p]) / pores : own_grad[p];
        delta[p] = pressure_m[p] - own_pressure[p] - dz * grad;
      }
      // Each component's sum over phases starts at 0 (the first phase's
      // term is added to 0, as the sum over phases does).
      for (int p = 0; p < nfp; ++p) {
        const double d = delta[p];
        double phase_flow = 0.0;
        const double* x = nullptr;
        if (d <= 0.0) {
          phase_flow = own_molden[p] * g * own_mobility[p] * d;
          x = &cmp.mol_frac(1, p + 1);
        } else {
          phase_flow = cmp.phase_mol_den_k(p + 1, m) * g * cmp.phase_mobility_k(p + 1, m) * d;
          x = &cmp.mol_frac_k(1, p + 1, m);
        }
        if (p == 0) {
          for (int i = 0; i < ncomp; ++i) flow[i] = 0.0 + phase_flow * x[i];
        } else {
          for (int i = 0; i < ncomp; ++i) flow[i] += phase_flow * x[i];
        }
      }
    }
    for (int p = 0; p < nfp; ++p) own_upstream[f - 1][p] = delta[p] <= 0.0;
    for (int i = 0; i < ncomp; ++i) flux(i + 2, f) = flow[i];
  }
  base.valid(c) = 1;
  if (assembly != 0) base.shared[static_cast<std::size_t>(c)] = assembly;

  // Stored flows and velocities, as cmp_velocities('N'), for the foam model
  // that reads them; on this path no other model is on.
  if (com_variables.active_foam == 0) return;
  sync_neighbours(c);
  const bool cornerpoint = keyword_is(sha.meshtype, "CORNERPOINT");
  const int mesh_cell = cornerpoint ? nomesh::mapping(c) : 0;
  const double fi_c = bom.fik(c);
  for (int f = 1; f <= nfaces; ++f) {
    const int m = sha.idface(f);
    const double g = sha.g_face(f);
    const double area =
        cornerpoint ? nomesh::face_area()(mesh_face(mesh_cell, f)) : sha.area(f, c);
    const double* delta = &base.delta(1, f, c);
    double* vflow = &cmp.ph_vflow_face_k(1, f, c);
    double* darcy_k = &cmp.cmp_darcy_velocity_k(1, f, c);
    double* velocity = &cmp.cmp_velocity(1, f, c);
    double* molar_flow = &cmp.ph_flow_face_k(1, f, c);
    for (int p = 0; p < nfp; ++p) {
      const bool own = own_upstream[f - 1][p];
      const double mobility = own ? own_mobility[p] : cmp.phase_mobility_k(p + 1, m);
      const double molden = own ? own_molden[p] : cmp.phase_mol_den_k(p + 1, m);
      const double sat = own ? own_saturation[p] : cmp.saturation_k(p + 1, m);
      const double face_flow = delta[p] * mobility * g;  // m3/s
      const double darcy = area > 0.0 ? face_flow / area : 0.0;
      vflow[p] = face_flow;
      darcy_k[p] = darcy;
      velocity[p] = sat != 0.0 ? darcy / (sat * fi_c) : 0.0;
      molar_flow[p] = molden * face_flow;
    }
  }
  for (int p = 1; p <= nfp; ++p) {
    double squares = 0.0;
    bool moving = false;
    for (int f = 1; f <= nfaces; ++f) {
      double& v = cmp.cmp_velocity(p, f, c);
      if (std::isnan(v)) v = 0.0;
      moving = moving || v != 0.0;
      squares += v * v;
    }
    cmp.mean_velocity(p, c) = moving ? std::sqrt(squares) : 0.0;
    cmp.darcy_velocity(p, c) = cmp.mean_velocity(p, c) * fi_c;
  }
}

}  // namespace

void cmp_iterate_face_flows(Array<double, 2>& flux, bool share) {
  const auto& cmp = cmp_variables;
  if (cmp.numfluidphases == 3 && cmp.nnoc + 1 == 3) {
    iterate_face_flows<3, 3>(flux, share);
  } else {
    iterate_face_flows<0, 0>(flux, share);
  }
}

bool cmp_face_base_usable() {
  const auto& base = cmp_face_base;
  const int c = sha_variables.id;
  return !fdjr_type::state.reference_assembly && htm_variables.active_thermal == 0 &&
         spc_variables.active_spc == 0 && cmp_variables.n_faces <= 6 && base.valid.allocated() &&
         c >= 1 && c <= base.valid.size(1) && base.valid(c) == 1 &&
         base.grad_pore.size(1) == cmp_variables.numfluidphases;
}

namespace {

// cmp_perturbed_face_flows for any number of phases, by way of Array
// indexing throughout.
void perturbed_face_flows_general(Array<double, 2>& flux) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const auto& base = cmp_face_base;
  const int c = sha.id;
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;
  const int nfaces = cmp.n_faces;
  const double pore_c = sha.vb(c) * bom.fi;
  const double vb_c = sha.vb(c);
  for (int f = 1; f <= nfaces; ++f) {
    const int m = sha.idface(f);
    const double g = sha.g_face(f);
    const double pores = base.pore(f, c) + pore_c;
    for (int i = 1; i <= ncomp; ++i) flux(i + 1, f) = 0.0;
    for (int p = 1; p <= nfp; ++p) {
      const double own = cmp.phase_gradient(p) * vb_c * bom.fi;
      const double grad =
          pores > 0.0 ? (base.grad_pore(p, f, c) + own) / pores : cmp.phase_gradient(p);
      const double delta = cmp.press_phase_k(p, m) - cmp.pressure(p) - base.dz(f, c) * grad;
      if (delta <= 0.0) {
        const double flow = cmp.phase_mol_den(p) * g * cmp.mobility(p) * delta;
        for (int i = 1; i <= ncomp; ++i) flux(i + 1, f) += flow * cmp.mol_frac(i, p);
      } else {
        const double flow = cmp.phase_mol_den_k(p, m) * g * cmp.phase_mobility_k(p, m) * delta;
        for (int i = 1; i <= ncomp; ++i) flux(i + 1, f) += flow * cmp.mol_frac_k(i, p, m);
      }
    }
  }
}

}  // namespace

namespace {

// Entries (1, .., 1, m) of a stored per-cell table, m its last index, as
// pointers: the other indices of an entry are an offset from there.
template <int Rank>
class CellColumns {
 public:
  explicit CellColumns(const Array<double, Rank>& a)
      : array_(a),
        stride_(static_cast<std::ptrdiff_t>(a.size() / a.size(Rank))),
        lower_(a.lbound(Rank)),
        first_(a.data()) {}
  const double* at(int m) const {
#ifdef FIMRES_CHECK_BOUNDS
    if constexpr (Rank == 2) return &array_(1, m);
    if constexpr (Rank == 3) return &array_(1, 1, m);
#endif
    return first_ + (m - lower_) * stride_;
  }

 private:
  [[maybe_unused]] const Array<double, Rank>& array_;
  std::ptrdiff_t stride_;
  int lower_;
  const double* first_;
};

// The neighbours' side of the faces of the block under perturbation: what
// its perturbations read of the blocks across its faces, which none of them
// changes. Gathered from the stored tables at the first perturbation of a
// block in an assembly and read from here by the others (each a load from
// one small table in place of a place computed in four large ones); outside
// an incremental assembly gathered at every call. The same numbers.
struct NeighbourSide {
  static constexpr int most_phases = 3;
  static constexpr int most_faces = 6;
  std::uint64_t assembly = 0;  // the assembly they were gathered in, 0 for none
  int cell = 0;                // the block under perturbation
  double pressure[most_faces][most_phases] = {};
  double grad_pore[most_faces][most_phases] = {};
  double molden[most_faces][most_phases] = {};
  double mobility[most_faces][most_phases] = {};
  const double* x[most_faces][most_phases] = {};
};

NeighbourSide neighbour_side;

// Fills neighbour_side for cell c unless it holds c's faces of the
// assembly in progress.
template <int FixedPhases>
const NeighbourSide& gather_neighbour_side(int c, int nfp_given, int nfaces) {
  auto& side = neighbour_side;
  const std::uint64_t assembly = fdjr_type::incremental_assembly();
  if (assembly != 0 && side.assembly == assembly && side.cell == c) return side;
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& base = cmp_face_base;
  const int nfp = FixedPhases > 0 ? FixedPhases : nfp_given;
  const int* idface = &sha.idface(1);
  const double* grad_pore = &base.grad_pore(1, 1, c);
  const int grad_stride = base.grad_pore.size(1);
  const CellColumns<2> press_k(cmp.press_phase_k);
  const CellColumns<2> den_k(cmp.phase_mol_den_k);
  const CellColumns<2> mob_k(cmp.phase_mobility_k);
  const CellColumns<3> x_k(cmp.mol_frac_k);
  const int x_stride = cmp.mol_frac_k.size(1);
  for (int f = 0; f < nfaces; ++f) {
    const int m = idface[f];
    const double* pk = press_k.at(m);
    const double* dk = den_k.at(m);
    const double* mk = mob_k.at(m);
    const double* xk = x_k.at(m);
    const double* gp = grad_pore + f * grad_stride;
    for (int p = 0; p < nfp; ++p) {
      side.pressure[f][p] = pk[p];
      side.grad_pore[f][p] = gp[p];
      side.molden[f][p] = dk[p];
      side.mobility[f][p] = mk[p];
      side.x[f][p] = xk + p * x_stride;
    }
  }
  side.assembly = assembly;
  side.cell = c;
  return side;
}

// The face flows of cmp_perturbed_face_flows with nfp phases and ncomp
// components known at compile time (0: read from the arguments). Each
// component's flow through a face is summed over the phases in a local
// variable, in phase order from 0.0, as the arrays summed it.
template <int FixedPhases, int FixedComponents>
void own_side_flows(int nfp_given, int ncomp_given, int nfaces, double* out, int out_stride) {
  constexpr int most_phases = NeighbourSide::most_phases;
  constexpr int most_faces = NeighbourSide::most_faces;
  constexpr int most_components = 8;
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const auto& base = cmp_face_base;
  const int nfp = FixedPhases > 0 ? FixedPhases : nfp_given;
  const int ncomp = FixedComponents > 0 ? FixedComponents : ncomp_given;
  const int c = sha.id;
  const NeighbourSide& side = gather_neighbour_side<FixedPhases>(c, nfp, nfaces);

  const double fi = bom.fi;
  const double vb_c = sha.vb(c);
  const double pore_c = vb_c * fi;
  double own_grad_pore[most_phases];
  double own_grad[most_phases];
  double own_p[most_phases];
  double own_den[most_phases];
  double own_mob[most_phases];
  const double* own_x[most_phases];
  for (int p = 1; p <= nfp; ++p) {
    own_grad[p - 1] = cmp.phase_gradient(p);
    own_grad_pore[p - 1] = own_grad[p - 1] * vb_c * fi;
    own_p[p - 1] = cmp.pressure(p);
    own_den[p - 1] = cmp.phase_mol_den(p);
    own_mob[p - 1] = cmp.mobility(p);
    own_x[p - 1] = &cmp.mol_frac(1, p);
  }
  const double* g_face = &sha.g_face(1);
  const double* pore = &base.pore(1, c);
  const double* dz = &base.dz(1, c);

  // All potential differences first: their divisions then do not wait for
  // the upwinding of the face before. Grouped as cmp_properties_faces
  // groups them.
  double deltas[most_faces][most_phases];
  for (int f = 0; f < nfaces; ++f) {
    const double pores = pore[f] + pore_c;
    for (int p = 0; p < nfp; ++p) {
      const double grad =
          pores > 0.0 ? (side.grad_pore[f][p] + own_grad_pore[p]) / pores : own_grad[p];
      deltas[f][p] = side.pressure[f][p] - own_p[p] - dz[f] * grad;
    }
  }
  for (int f = 0; f < nfaces; ++f) {
    const double g = g_face[f];
    double sum[most_components];
    for (int i = 0; i < ncomp; ++i) sum[i] = 0.0;
    for (int p = 0; p < nfp; ++p) {
      const double delta = deltas[f][p];
      double flow;
      const double* x;
      if (delta <= 0.0) {
        flow = own_den[p] * g * own_mob[p] * delta;
        x = own_x[p];
      } else {
        flow = side.molden[f][p] * g * side.mobility[f][p] * delta;
        x = side.x[f][p];
      }
      for (int i = 0; i < ncomp; ++i) sum[i] += flow * x[i];
    }
    double* fl = out + f * out_stride + 1;
    for (int i = 0; i < ncomp; ++i) fl[i] = sum[i];
  }
}

}  // namespace

void cmp_perturbed_face_flows(Array<double, 2>& flux) {
  auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& bom = bom_variables;
  const auto& base = cmp_face_base;
  const int c = sha.id;
  const int ncomp = cmp.nnoc + 1;
  const int nfp = cmp.numfluidphases;
  const int nfaces = cmp.n_faces;

  // The factors depend on the cell only through its permeabilities, which a
  // perturbation changes only where they follow the pressure.
  if (bom.kx == base.kxyz(1, c) && bom.ky == base.kxyz(2, c) && bom.kz == base.kxyz(3, c)) {
    const double* kept = &base.g_face(1, c);
    for (int f = 1; f <= nfaces; ++f) sha.g_face(f) = kept[f - 1];
  } else {
    cmp_geometric_factors();
  }

  // The same operations as cmp_properties_faces, cmp_flow_faces and the
  // residual's sum over phases, in the same order; the cell's own gravity
  // term, the same on every face, is formed once per phase, and every array
  // is read through a pointer taken once per cell or face.
  if (nfp > 3 || nfaces > 6 || ncomp > 8 || flux.size(1) < ncomp + 1) {
    perturbed_face_flows_general(flux);
  } else if (nfp == 3 && ncomp == 3) {
    own_side_flows<3, 3>(nfp, ncomp, nfaces, flux.data(), flux.size(1));
  } else {
    own_side_flows<0, 0>(nfp, ncomp, nfaces, flux.data(), flux.size(1));
  }
}

void cmp_recalculate_velocities() {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  const int ncomp = cmp.nnoc + 1;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    sha.id = c;
    sync_neighbours(c);
    cmp.pressure(1) = cmp.press_phase_k(1, c);
    cmp.temperature = cmp.temperature_k(c);
    for (int i = 1; i <= ncomp; ++i) cmp.mol_i(i) = cmp.mol_i_k(i, c);
    cmp_properties_block();
    cmp_geometric_factors();
    cmp_properties_faces();
    cmp_velocities('N');
  }
}

}  // namespace fimres
