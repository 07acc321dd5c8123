// The wellbore column of one well, from which the heads of its perforations
// come; the same rule on every flow route.
//
// The head of a perforation is the weight of the column between the well's
// reference depth and the perforation (bar, positive below the reference,
// negative above it). The reference depth is the centre of the well's first
// listed perforation's block: the bottom-hole pressure (target, limit and
// result) is the wellbore pressure there, whose head is 0.
//
// Between two perforation depths each segment of the column holds what flows
// through it. In a producer that is the mixture of the streams entering at
// the perforations below the segment, in proportion to their rates; in an
// injector the injected fluid (the flow model passes the injected fluid as
// every perforation's stream). A segment through which nothing flows holds
// what it would hold at the onset of flow: the mixture the perforations below
// it would deliver at a small drawdown, each in proportion to its inflow per
// bar, so that the head changes continuously as a perforation starts or stops
// flowing. Where no perforation below could deliver anything the segment holds
// what the whole well would deliver at onset.
//
// The flow models build the column once per time step, from the last
// accepted state, and hold its heads over the step's Newton iterations: the
// heads a state is solved with do not change under Newton, and every accepted
// state obeys the direction rule (core/well_direction.hpp) with them.
#pragma once

#include <functional>
#include <span>
#include <vector>

namespace fimres {

// One perforation of the column, as the flow model describes it. The amounts
// are per component of the flow model's own choice (surface volumes of oil,
// gas and water; moles of each component), the same for every perforation of
// the well, and never negative.
struct ColumnPerforation {
  double depth = 0.0;          // m, centre of the perforated block, positive downwards
  std::vector<double> flow;    // what the perforation delivers, per second
  std::vector<double> onset;   // what it would deliver per bar of drawdown at the onset of flow
};

// Density (kg/m3) of the mixture `amounts` at wellbore pressure `pressure`
// (bar), in the segment whose lower end is the perforation `lower` (its
// position in the well's list, from 0): the flow model evaluates it with that
// perforation's fluid description.
using ColumnDensity =
    std::function<double(std::span<const double> amounts, double pressure, int lower)>;

// The heads (bar) of the perforations, in list order, of a column whose
// wellbore pressure at the reference depth is `pwf` (bar); `gravity` in m/s2.
// A segment's density is taken at the wellbore pressure halfway down it
// (estimated from the density at its end nearer the reference). A density
// that is not a finite number, or is negative, counts as 0.
std::vector<double> wellbore_heads(std::span<const ColumnPerforation> perforations, double pwf,
                                   double gravity, const ColumnDensity& density);

}  // namespace fimres
