#include "compositional/cmp_residual.hpp"

#include "blackoil/bom_variables.hpp"
#include "common/text.hpp"
#include "compositional/cmp_cell_properties.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_face_flows.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/cmp_well_index.hpp"
#include "compositional/cmp_wellbore.hpp"
#include "core/sha_variables.hpp"
#include "flash/water_saturation.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// Volume balance: the fluid phases fill the pore space. Its residual is the
// porosity minus the fluid volume per unit bulk volume.
void volume_balance(Array<double, 2>& flux, std::span<double> src, std::span<double> acc) {
  const auto& cmp = cmp_variables;
  double fluid_volume = 0.0;
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    fluid_volume += cmp.phase_mol(p) / cmp.phase_mol_den(p);
  }
  acc[0] = fluid_volume - bom_variables.fi;
  if (cmp.n_faces > 0) {
    double* row = &flux(1, 1);  // row 1 of every face, a column's length apart
    const int apart = flux.size(1);
    for (int f = 0; f < cmp.n_faces; ++f) row[f * apart] = 0.0;
  }
  src[0] = 0.0;
}

// Storage: the change of each component's amount in place over the step.
void component_accumulation(std::span<double> acc) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const int id = sha.id;
  for (int i = 1; i <= cmp.nnoc + 1; ++i) {
    acc[static_cast<std::size_t>(i)] = (cmp.mol_i(i) - cmp.mol_i_n(i, id)) * sha.vb(id) / sha.dt;
  }
}

// Face terms: what every phase carries of each component through each face.
void component_face_flows(Array<double, 2>& flux) {
  const auto& cmp = cmp_variables;
  for (int i = 1; i <= cmp.nnoc + 1; ++i) {
    for (int f = 1; f <= cmp.n_faces; ++f) {
      double flow = 0.0;
      for (int p = 1; p <= cmp.numfluidphases; ++p) flow += cmp.cm_flow_face(i, p, f);
      flux(i + 1, f) = flow;
    }
  }
}

// A producer takes the cell's own phases, each with its own mobility,
// density and composition.
void producer_source(double drawdown, std::span<double> src) {
  auto& cmp = cmp_variables;
  const double gwl = bom_variables.gwl;
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    const double q = -cmp.mobility(p) * gwl * drawdown * cmp.phase_mol_den(p);  // mol/s
    cmp.phase_mol_rate(p) = q;
    for (int i = 1; i <= cmp.nnoc + 1; ++i) {
      src[static_cast<std::size_t>(i)] += q * cmp.mol_frac(i, p);
    }
  }
}

// An injector's stream enters with the cell's total mobility, split by the
// volume fractions of its phases, with their densities and compositions at
// the perforation for the bottom-hole pressure of this evaluation (the
// stream flashed at that pressure, Newton's well derivative included); with
// the thermal model its phase enthalpies are what the energy balance brings
// in.
void injector_source(double drawdown, std::span<double> src) {
  auto& cmp = cmp_variables;
  auto& htm = htm_variables;
  const int id = sha_variables.id;
  const double gwl = bom_variables.gwl;
  const InjectedStream& stream = cmp_perforation_stream(sha_variables.iw, id, bom_variables.pwf);
  double total_mobility = 0.0;
  for (int p = 1; p <= cmp.numfluidphases; ++p) total_mobility += cmp.mobility(p);
  for (int p = 1; p <= cmp.numfluidphases; ++p) {
    const auto i = static_cast<std::size_t>(p - 1);
    const double q =
        -stream.vol_frac[i] * drawdown * total_mobility * gwl * stream.molden[i];  // mol/s
    cmp.phase_mol_rate(p) = q;
    if (htm.active_thermal != 0) htm.mol_ph_h_inj(p) = stream.enthalpy[i];
    for (int k = 1; k <= cmp.nnoc + 1; ++k) {
      src[static_cast<std::size_t>(k)] += q * stream.x(k, p);
    }
  }
}

// Well source of a perforated cell. The drawdown uses the oil pressure for
// every phase and follows the direction rule of the wellbore (a perforation
// flows only in its well's direction unless the well is stalled), the rule
// that the well equation and the perforation rates share. A shut well ("SHUT",
// or a rate well at a target of 0) gives its cells nothing.
void well_source(std::span<double> src) {
  const auto& sha = sha_variables;
  auto& cmp = cmp_variables;
  auto& bom = bom_variables;
  for (auto& s : src) s = 0.0;
  cmp.phase_mol_rate = 0.0;
  const int iw = sha.iw;
  const int id = sha.id;
  if (iw == 0 || cmp_well_shut(iw)) return;

  cmp_well_model(iw, id, bom.kx, bom.ky, bom.gwl);
  const double drawdown = cmp_perforation_drawdown(iw, cmp.pressure(1) - bom.pwf - bom.hwk(id));
  if (keyword_is(sha.typew(iw), "PRODUCER")) {
    producer_source(drawdown, src);
  } else if (keyword_is(sha.typew(iw), "INJECTOR")) {
    injector_source(drawdown, src);
  }
}

// Generation by species reactions (zero while the species model is off).
void generation_source(std::span<double> src) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  for (int i = 1; i <= cmp.nnoc + 1; ++i) {
    src[static_cast<std::size_t>(i)] += cmp.gen_comp_rate(i) * sha.vb(sha.id);
  }
}

}  // namespace

void cmp_fcnr(char mode, Array<double, 2>& flux, std::span<double> src, std::span<double> acc) {
  // At the stored iterate the pseudo-compositional properties are those the
  // sweep over the iterate has just computed.
  const bool from_sweep = mode == 'N' && cmp_iterate_properties_block();
  if (!from_sweep) cmp_properties_block();
  // A perturbed cell recomputes only its own side of its faces. At the
  // iterate, a face whose other block was evaluated before takes that
  // block's flows when every block's properties are its stored iterate
  // (both sides then compute the same numbers).
  const bool own_side_only = mode == 'R' && cmp_face_base_usable();
  const bool iterate_faces = mode == 'N' && cmp_iterate_face_flows_usable();
  if (own_side_only) {
    cmp_perturbed_face_flows(flux);
  } else if (iterate_faces) {
    cmp_geometric_factors();
    cmp_iterate_face_flows(flux, from_sweep);
  } else {
    cmp_geometric_factors();
    cmp_face_terms(mode);
    if (mode == 'N') cmp_store_face_base();
  }

  volume_balance(flux, src, acc);
  component_accumulation(acc);
  if (!own_side_only && !iterate_faces) component_face_flows(flux);
  well_source(src);
  generation_source(src);
}

}  // namespace fimres
