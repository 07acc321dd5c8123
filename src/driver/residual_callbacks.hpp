// The residual callbacks that the Jacobian assembly (linear/fdjr_type.hpp)
// calls once per evaluation of a block or a well. They set the shared
// evaluation indices (id, iw, the neighbours and idface) and hand the
// evaluation to the active models, each model writing its own rows of the
// block's equations: flow model, then thermal, then coupled species
// (compositional); flow model, then add-ons (black oil). Rank 0 only; not
// reentrant, since the models read the evaluation through shared scalars.
#pragma once

#include <span>

namespace fimres {

// Block evaluation of the main system (fdjr_type::BlockCallback).
void fcnr(int ijac, int neq_j, char mode, int id, int iw, std::span<const double> x,
          std::span<double> flux, std::span<double> src, std::span<double> acc);

// Block evaluation of sequential system ijac: a species or the foam system.
void fcnr_seq(int ijac, int neq_j, char mode, int id, int iw, std::span<const double> x,
              std::span<double> flux, std::span<double> src, std::span<double> acc);

// Well evaluation at the perforation of well iw in block id
// (fdjr_type::WellCallback). A well held at a bottom-hole pressure limit
// (core/pwf_limit.hpp) has its rate equation replaced by the pressure
// equation pwf = that limit.
void fcnw(char mode, int id, int iw, std::span<const double> x, std::span<double> out1,
          std::span<double> out2);

// How much more than its target rate well iw delivers at bottom-hole
// pressure `pwf` (bar) and the current iterate's blocks, in the measure of
// its rate equation: positive when it delivers more than the target there,
// negative when it falls short. At a producer's lower limit (an injector's
// upper one) a positive value means that the well meets its target within
// the limits. In the black-oil equations the rate its mode counts against
// the target itself (the perforation rates of a well held at a limit are
// what it delivers, not the target's shares); on the compositional routes
// the residual of its own rate equation, whose shares carry the target.
double well_rate_excess(int iw, double pwf);

}  // namespace fimres
