/*
 * Runs one isothermal flash and returns its phases in fixed oil, gas and water slots.
 * cmp_isothermal checks a copy of the feed, calls the solver, assigns the solved phases to slots,
 * and then fills in absent components and phases before the range check. Invalid input goes to
 * stop_run, whereas results out of range are merged into flash_problems and still returned
 * unchanged. The work buffers and the count of absent components are shared between calls, so only
 * one flash may be in progress at a time.
 */
#include "flash/flash_entry.hpp"

#include <fmt/format.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <string>

#include "common/stop.hpp"
#include "flash/fluid_setup.hpp"
#include "flash/isothermal_flash.hpp"

namespace fimres::flash {

namespace {

using flash_variables::Flashresults;
using flash_variables::Phaseresults;

constexpr double tiny = 2.2250738585072014e-300;
// Written over the mole fraction of a missing component: it vanishes beside 1 in double precision,
// yet lies far above tiny.
constexpr double absent_fraction = 1e-50;
constexpr double water_mw = 18.015;  // g/mol
constexpr double max_z = 100.0;

// Work of the entry, kept between flashes.
struct Work {
  // Copy of the feed that checkinput may alter, so the caller's composition stays as given.
  Array<double, 1> z;
  Array<int, 1> absent;
  Phaseresults oil, gas, water;
};
Work work;

// Values in a free, full-precision format, blank-separated.
std::string values(const Array<double, 1>& v) {
  std::string s;
  for (int i = 1; i <= v.size(1); ++i) s += fmt::format(" {}", v(i));
  return s;
}

void line(const std::string& s) { std::cout << s << '\n'; }

}  // namespace

void checkinput(double t, double p, Array<double, 1>& z, int check_temperature,
                Array<int, 1>& absent, int& error) {
  const int nc = z.size(1);
  error = 0;
  // Shared with resetnonpresentcomponents, which relies on the count of the latest check.
  numberofnonpresentcomponents = 0;
  if (!absent.allocated() || absent.size(1) != nc) absent.allocate(nc);
  absent.fill(0);
  bool negative = false;
  for (int i = 1; i <= nc; ++i) {
    // A negative fraction is marked absent as well, so the sign is tested separately before any
    // value is replaced.
    if (z(i) < tiny) absent(i) = 1;
  }
  for (int i = 1; i <= nc && !negative; ++i) negative = z(i) < 0.0;
  for (int i = 1; i <= nc; ++i) numberofnonpresentcomponents += absent(i);

  // Only the first failure of this chain is reported, pressure before composition.
  if (p < tiny) {
    line(fmt::format("Negative or zero pressure: {}", p));
    line(fmt::format("Temperature: {}", t));
    line("Composition:" + values(z));
    error = 1;
  } else if (negative) {
    line(fmt::format("Pressure: {}", p));
    line(fmt::format("Temperature: {}", t));
    line("Negative composition:" + values(z));
    error = 1;
  } else if (numberofnonpresentcomponents == nc) {
    line(fmt::format("Pressure: {}", p));
    line(fmt::format("Temperature: {}", t));
    line("All components have z = 0" + values(z));
    error = 1;
  }
  // Replacing comes after the tests and messages above, which therefore see the feed as given. The
  // fractions are not normalised again.
  if (numberofnonpresentcomponents > 0) {
    for (int i = 1; i <= nc; ++i) {
      if (absent(i) == 1) z(i) = absent_fraction;
    }
  }
  // Stands apart from the chain above, so a bad temperature is reported in addition to another
  // fault.
  if (check_temperature == 1 && t < tiny) {
    line(fmt::format("Pressure: {}", p));
    line(fmt::format("Negative or zero temperature: {}", t));
    line("Composition:" + values(z));
    error = 1;
  }
  if (error == 1) {
    std::cout.flush();
    stop_run(exit_case_error, "Invalid Input to flash routine");
  }
}

void getfluidsfromsolution(const Flashresults& result, Phaseresults& oil, Phaseresults& gas,
                           Phaseresults& water) {
  const auto& fv = flash_variables::state;
  gas = result.phase(1);
  // The second phase decides the assignment. It is water when its molar mass is within 10 % of
  // water's, about 16.2 to 19.8 g/mol, or when its last component exceeds 0.95; the third phase is
  // then oil. Otherwise the second is oil and the third water.
  const Phaseresults& second = result.phase(2);
  const int nc = second.x.allocated() ? second.x.size(1) : 0;
  // Without water in the flash the last component is a hydrocarbon and no
  // phase is aqueous.
  const bool aqueous =
      fv.includewater != 0 && (std::abs(second.mw - water_mw) / water_mw < 0.1 ||
                               (nc > 0 && second.x(nc) > 0.95));
  if (aqueous) {
    water = second;
    oil = result.phase(3);
  } else {
    oil = second;
    water = result.phase(3);
  }
}

// Puts exact zeros back where the flash worked with absent_fraction.
void resetnonpresentcomponents(Array<double, 2>& x, const Array<int, 1>& absent) {
  if (numberofnonpresentcomponents <= 0) return;
  for (int i = 1; i <= absent.size(1); ++i) {
    if (absent(i) != 1) continue;
    for (int s = 1; s <= 3; ++s) x(i, s) = 0.0;
  }
}

// Gives each absent phase a composition and Z copied from a present one, or from the feed, so that
// no slot is left at zero. beta is not changed and still tells which phases exist.
void dealwithnonpresentphases(const Array<double, 1>& z, const Array<double, 1>& beta,
                              Array<double, 2>& x, Array<double, 1>& z_phase) {
  const int nc = x.size(1);
  constexpr int oil = 1, gas = 2, water = 3;
  auto copy_slot = [&](int to, int from) {
    for (int i = 1; i <= nc; ++i) x(i, to) = x(i, from);
    z_phase(to) = z_phase(from);
  };
  auto feed_slot = [&](int to) {
    for (int i = 1; i <= nc; ++i) x(i, to) = z(i);
    z_phase(to) = 1.0;
  };
  const bool oil_present = beta(oil) >= tiny;
  const bool gas_present = beta(gas) >= tiny;
  const bool water_present = beta(water) >= tiny;
  // Oil is the preferred source and gas the next. With gas alone, both other slots receive the gas
  // values.
  if (oil_present) {
    if (!gas_present) copy_slot(gas, oil);
    if (!water_present) copy_slot(water, oil);
  } else if (gas_present) {
    copy_slot(oil, gas);
    if (!water_present) copy_slot(water, gas);
  } else {
    // Water is never copied to the hydrocarbon slots: they take the feed with Z = 1 even when
    // water is present.
    feed_slot(oil);
    feed_slot(gas);
    if (!water_present) feed_slot(water);
  }
}

namespace {

// The result of the check furthest outside its range, or none (excess -1).
// Fractions and Z come first; the mole fractions are looked at only when
// those pass, as the check has always done.
FlashProblems worst_fault(const Array<double, 2>& x, const Array<double, 1>& beta,
                          const Array<double, 1>& z_phase) {
  using Result = FlashProblems::Result;
  constexpr double inf = std::numeric_limits<double>::infinity();
  FlashProblems worst;
  auto consider = [&](Result result, int slot, int component, double value, double low,
                      double high) {
    // A negative excess means within range. A value of 1.2 against a limit of 1 gives 0.2, a value
    // of -0.02 gives 0.02, and NaN outranks every finite fault.
    double excess = -1.0;
    if (std::isnan(value)) {
      excess = inf;
    } else if (value > high) {
      excess = value - high;
    } else if (value < low) {
      excess = -value;
    }
    // Of equal faults the first one found is kept.
    if (excess <= worst.excess) return;
    worst.excess = excess;
    worst.result = result;
    worst.slot = slot;
    worst.component = component;
    worst.value = value;
  };
  bool any_phase = false;
  for (int s = 1; s <= 3; ++s) {
    consider(Result::phase_fraction, s, 0, beta(s), -tiny, 1.0);
    consider(Result::z_factor, s, 0, z_phase(s), -tiny, max_z);
    if (beta(s) >= tiny) any_phase = true;
  }
  // Reached only when the fractions and Z-factors are all in range yet no phase reaches the
  // threshold.
  if (!any_phase && worst.excess < 0.0) {
    worst.excess = inf;
    worst.result = Result::no_phase;
  }
  if (worst.excess >= 0.0) return worst;
  for (int s = 1; s <= 3; ++s) {
    for (int i = 1; i <= x.size(1); ++i) consider(Result::mole_fraction, s, i, x(i, s), -tiny, 1.0);
  }
  return worst;
}

}  // namespace

std::string FlashProblems::worst_result() const {
  static constexpr const char* slots[] = {"oil", "gas", "water"};
  // A slot outside 1..3 gives an empty name instead of reading past the table.
  const std::string phase = slot >= 1 && slot <= 3 ? slots[slot - 1] : "";
  switch (result) {
    case Result::phase_fraction:
      return fmt::format("{} phase fraction {}", phase, value);
    case Result::z_factor:
      return fmt::format("{} Z-factor {}", phase, value);
    case Result::mole_fraction:
      return fmt::format("{} mole fraction of component {} {}", phase, component, value);
    case Result::no_phase:
      break;
  }
  return "no phase";
}

void checkresults(const Array<double, 2>& x, const Array<double, 1>& beta,
                  const Array<double, 1>& z_phase, int& ok) {
  ok = worst_fault(x, beta, z_phase).excess >= 0.0 ? 0 : 1;
}

void writeproblems(double p, double t, const Array<double, 1>& /*z*/, const Array<double, 2>& x,
                   const Array<double, 1>& beta, const Array<double, 1>& z_phase, int ok) {
  if (ok == 1) return;
  // Counted, not printed: the values go back to the caller as they are, and
  // the compositional model reports the count once per step attempt.
  FlashProblems flash = worst_fault(x, beta, z_phase);
  flash.count = 1;
  flash.block = flash_cell;
  flash.p = p;
  flash.t = t;
  flash_problems.merge(flash);
}

bool cmp_isothermal(int /*id*/, double p, double t, const Array<double, 1>& z,
                    Array<double, 2>& x, Array<double, 1>& beta, Array<double, 1>& z_phase) {
  auto& fv = flash_variables::state;
  const int nc = fv.nc;
  work.z = z;
  int error = 0;
  checkinput(t, p, work.z, 1, work.absent, error);
  beta.fill(0.0);
  z_phase.fill(0.0);
  x.fill(0.0);
  Flashresults& result = fv.flashsolution;
  flash_variables::initializeflashresults(result, nc);
  isothermalflash(t, p, work.z, fv.oilmixture, result);

  getfluidsfromsolution(result, work.oil, work.gas, work.water);
  const Phaseresults* slots[3] = {&work.oil, &work.gas, &work.water};
  for (int s = 1; s <= 3; ++s) {
    const Phaseresults& ph = *slots[s - 1];
    beta(s) = ph.beta;
    z_phase(s) = ph.z;
    for (int i = 1; i <= nc; ++i) x(i, s) = ph.x(i);
  }
  resetnonpresentcomponents(x, work.absent);
  // Takes the caller's z, not work.z, so a slot filled from the feed keeps the original fractions
  // instead of absent_fraction.
  dealwithnonpresentphases(z, beta, x, z_phase);
  int ok = 1;
  checkresults(x, beta, z_phase, ok);
  writeproblems(p, t, work.z, x, beta, z_phase, ok);
  // Reports the solver's convergence alone; a result out of range does not turn it false.
  return result.converged;
}

}  // namespace fimres::flash
