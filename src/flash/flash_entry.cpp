#include "flash/flash_entry.hpp"

#include <fmt/format.h>

#include <cmath>
#include <iostream>
#include <string>

#include "common/stop.hpp"
#include "flash/fluid_setup.hpp"
#include "flash/isothermal_flash.hpp"

namespace fimres::flash {

namespace {

using flash_variables::Flashresults;
using flash_variables::Phaseresults;

constexpr double tiny = 2.2250738585072014e-300;
constexpr double absent_fraction = 1e-50;
constexpr double water_mw = 18.015;  // g/mol
constexpr double max_z = 100.0;

// Work of the entry, kept between flashes.
struct Work {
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

std::string column(const Array<double, 2>& x, int c) {
  std::string s;
  for (int i = 1; i <= x.size(1); ++i) s += fmt::format(" {}", x(i, c));
  return s;
}

void line(const std::string& s) { std::cout << s << '\n'; }

bool out_of_unit_range(double v) { return std::isnan(v) || v > 1.0 || v < -tiny; }

}  // namespace

void checkinput(double t, double p, Array<double, 1>& z, int check_temperature,
                Array<int, 1>& absent, int& error) {
  const int nc = z.size(1);
  error = 0;
  numberofnonpresentcomponents = 0;
  if (!absent.allocated() || absent.size(1) != nc) absent.allocate(nc);
  absent.fill(0);
  bool negative = false;
  for (int i = 1; i <= nc; ++i) {
    if (z(i) < tiny) absent(i) = 1;
  }
  for (int i = 1; i <= nc && !negative; ++i) negative = z(i) < 0.0;
  for (int i = 1; i <= nc; ++i) numberofnonpresentcomponents += absent(i);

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
  if (numberofnonpresentcomponents > 0) {
    for (int i = 1; i <= nc; ++i) {
      if (absent(i) == 1) z(i) = absent_fraction;
    }
  }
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

void resetnonpresentcomponents(Array<double, 2>& x, const Array<int, 1>& absent) {
  if (numberofnonpresentcomponents <= 0) return;
  for (int i = 1; i <= absent.size(1); ++i) {
    if (absent(i) != 1) continue;
    for (int s = 1; s <= 3; ++s) x(i, s) = 0.0;
  }
}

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
  if (oil_present) {
    if (!gas_present) copy_slot(gas, oil);
    if (!water_present) copy_slot(water, oil);
  } else if (gas_present) {
    copy_slot(oil, gas);
    if (!water_present) copy_slot(water, gas);
  } else {
    feed_slot(oil);
    feed_slot(gas);
    if (!water_present) feed_slot(water);
  }
}

void checkresults(const Array<double, 2>& x, const Array<double, 1>& beta,
                  const Array<double, 1>& z_phase, int& ok) {
  ok = 1;
  bool any_phase = false;
  for (int s = 1; s <= 3; ++s) {
    if (out_of_unit_range(beta(s))) ok = 0;
    if (std::isnan(z_phase(s)) || z_phase(s) > max_z || z_phase(s) < -tiny) ok = 0;
    if (beta(s) >= tiny) any_phase = true;
  }
  if (!any_phase) ok = 0;
  if (ok == 0) {
    line("Problems found in compressibility factor or phase fraction");
    line("");
    line("phaseFraction: ");
    line(values(beta));
    line("");
    line("compressibilityFactor: ");
    line(values(z_phase));
    line("");
    std::cout.flush();
    return;
  }
  for (int s = 1; s <= 3; ++s) {
    for (int i = 1; i <= x.size(1); ++i) {
      if (out_of_unit_range(x(i, s))) ok = 0;
    }
  }
  if (ok == 0) {
    line("Problems found in Mole Fraction");
    line("");
    std::cout.flush();
  }
}

void writeproblems(double p, double t, const Array<double, 1>& z, const Array<double, 2>& x,
                   const Array<double, 1>& beta, const Array<double, 1>& z_phase, int ok) {
  if (ok == 1) return;
  // The values go back to the caller as they are; nothing waits for the
  // operator (a run under MPI has no console to answer).
  line("Problems found in Flash calculations");
  line("");
  line("Input was");
  line("");
  line("Temperature: ");
  line(fmt::format(" {}", t));
  line("");
  line("Pressure: ");
  line(fmt::format(" {}", p));
  line("");
  line("Composition: ");
  line(values(z));
  line("");
  line("Results are: ");
  line("");
  line("Phase Fraction: ");
  line(values(beta));
  line("");
  line("Compressibility Factor: ");
  line(values(z_phase));
  line("");
  line("Oil Mole Fraction: ");
  line(column(x, 1));
  line("");
  line("Gas Mole Fraction: ");
  line(column(x, 2));
  line("");
  line("Water Mole Fraction: ");
  line(column(x, 3));
  line("");
  std::cout.flush();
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
  dealwithnonpresentphases(z, beta, x, z_phase);
  int ok = 1;
  checkresults(x, beta, z_phase, ok);
  writeproblems(p, t, work.z, x, beta, z_phase, ok);
  return result.converged;
}

}  // namespace fimres::flash
