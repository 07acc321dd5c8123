// Energy balance of a converged step: the change of the energy in place
// against what entered and left through the wells, the rock around the
// reservoir and the upgrading reactions during the step. Level n still holds
// the state at the start of the step, level k the converged state.
#include "thermal/htm_energy_balance.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// Energy of the fluids and the rock in the active blocks, J, from phase
// amounts and internal energies of one level.
double energy_in_place(const Array<double, 2>& phase_mol, const Array<double, 2>& u) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const int rock = cmp.numfluidphases + 1;
  double energy = 0.0;
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    double block = 0.0;
    for (int p = 1; p <= cmp.numfluidphases; ++p) block += phase_mol(p, c) * u(p, c);
    if (rock <= cmp.n_phases) block += u(rock, c) * sha.mol_rock(c);
    energy += sha.vb(c) * block;
  }
  return energy;
}

void print_table(const EnergyBalance& balance) {
  const auto& htm = htm_variables;
  const bool percentage = balance.label == EnergyBalance::Label::percentage;
  const bool field = keyword_is(sha_variables.workunits, "FIELD");
  // A report on a step already accepted: a warning, the run goes on.
  ff::print_list({""});
  ff::print_list({"    =============================== WARNING =============================="});
  ff::print_list({""});
  ff::print_list({std::string("        The accepted step's energy balance misses by more than ") +
                  (percentage ? "5 %;" : "1 J;")});
  ff::print_list({"        the step is kept and the run goes on:"});
  ff::print_list({""});
  ff::print_list(
      {percentage ? "    ==  ENERGY BALANCE      CUMULA      TOTAL_PRD/INJ      HEAT LOSSES  =="
                  : "    ==  ENERGY BALANCE      CUMULA      SOURCES/SINKS      HEAT LOSSES  =="});
  if (percentage) {
    ff::print_list(
        {field ? "    ==       [%]           [KBTU]           [KBTU]            [KBTU]    =="
               : "    ==       [%]            [KJ]            [KJ]                [KJ]    =="});
  } else {
    ff::print_list(
        {field ? "    ==       [BTU]           [KBTU]           [KBTU]          [KBTU]    =="
               : "    ==       [J]            [KJ]            [KJ]                [KJ]    =="});
  }
  ff::print_list({""});
  const double thousands = 0.001 / htm.energyconv;
  ff::print(
      "('       ', F10.3,'          ',F10.3,'    ', F10.3,'         ', F10.3,'  ' )",
      {percentage ? 100.0 * balance.error : balance.error / htm.energyconv,
       balance.change * thousands, balance.sources * thousands, balance.heat_loss * thousands});
  ff::print_list({"    ======================================================================"});
}

}  // namespace

EnergyBalance htm_step_energy_balance() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& htm = htm_variables;
  EnergyBalance balance;
  const double e1 = energy_in_place(cmp.phase_mol_k, htm.mol_ph_u_k);
  const double e0 = energy_in_place(cmp.phase_mol_n, htm.mol_ph_u_n);

  double in = 0.0, out = 0.0;
  auto count = [&](double energy) {
    if (energy > 0.0) {
      in += energy;
    } else {
      out += energy;
    }
  };
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    // Wells, by the sign of the block's net molar rate.
    double net = 0.0, enthalpy = 0.0;
    for (int p = 1; p <= cmp.numfluidphases; ++p) {
      net += cmp.phase_mol_rate_k(p, c);
      enthalpy += htm.phase_enthalpy_rate_k(p, c);
    }
    if (net > 0.0) {
      in += sha.dt * enthalpy;
    } else if (net < 0.0) {
      out += sha.dt * enthalpy;
    }
    count(sha.dt * htm.heat_loss_ob_k(c));
    balance.heat_loss += sha.dt * htm.heat_loss_ob_k(c);
    // Heat of the upgrading reactions.
    if (htm.htm_rxn_heat_k.allocated()) count(sha.dt * htm.htm_rxn_heat_k(c) * sha.vb(c));
  }

  balance.change = e1 - e0;
  balance.sources = in + out;
  balance.in = in;
  balance.out = out;
  balance.in_place = e1;
  const double de = balance.change;
  const double s = balance.sources;
  using Label = EnergyBalance::Label;
  if (std::abs(s) < 0.001) {
    if (e0 != 0.0) {
      balance.label = Label::percentage;
      balance.error = std::abs(de / e0);
    } else {
      balance.label = Label::energy;
      balance.error = std::abs(e1);
    }
  } else if (std::abs(de) >= 0.001) {
    if (std::abs(de - s) < 1.0) {
      balance.label = Label::energy;
      balance.error = std::abs(de - s);
    } else {
      // Signed: a change opposite to the sources is an error of about 200 %.
      balance.label = Label::percentage;
      balance.error = std::abs(1.0 - de / s);
    }
  } else if (std::abs(out) >= 0.001) {
    balance.label = Label::percentage;
    balance.error = std::abs(s / out);
  } else {
    balance.label = Label::energy;
    balance.error = std::abs(in);
  }
  balance.relative = balance.label == Label::percentage
                         ? balance.error
                         : std::abs(de - s) / std::max({std::abs(de), std::abs(s), 1.0});
  return balance;
}

BalanceVerdict htm_balance_test() {
  const EnergyBalance energy = htm_step_energy_balance();
  StepBalance balance;
  balance.in = energy.in;
  balance.out = energy.out;
  balance.change = energy.change;
  balance.in_place = energy.in_place;
  balance.floor = 1e-3;  // J: the energy balance's own "none"
  BalanceVerdict verdict;
  judge_balance(verdict, "energy", balance);
  return verdict;
}

void htm_energy_balance() {
  auto& htm = htm_variables;
  const EnergyBalance balance = htm_step_energy_balance();
  htm.ieb = balance.relative;
  const bool percentage = balance.label == EnergyBalance::Label::percentage;
  // A measure that is not a number is reported too.
  const double limit = percentage ? 0.05 : 1.0;
  if (!(balance.error <= limit)) print_table(balance);
}

}  // namespace fimres
