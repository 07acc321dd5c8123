// Choice of the phase-equilibrium package's exchangeable steps (module
// numericalopts): the initial K-value sets and the trial-phase choice of the
// stability test, the two-phase and multiphase flashes, the warm start, the
// two-phase material balance and the isenthalpic objective. The fluid set-up
// points them once per run; callers reach them through the pointers of
// flash_variables::state.
#pragma once

#include <array>

#include "common/array.hpp"
#include "flash/flash_variables.hpp"
#include "flash/material_balance_2p.hpp"
#include "flash/stability.hpp"
#include "flash/two_phase_flash.hpp"

namespace fimres {

namespace numericalopts {

// Points the procedures and sets the two labels from the K-value set count,
// the maximum number of phases and the free-water switch of the set-up.
void setnumericalfunctions();

}  // namespace numericalopts

// The procedures of module flash the selection chooses from: the multiphase
// flashes and warm starts (isothermal_flash.cpp) and the isenthalpic
// objectives (isenthalpic_functions.cpp). The others are declared with their
// modules (stability, two_phase_flash, material_balance_2p).
namespace flash {
void solvemultiphaseflashfull(flash_variables::Fluid& fluid,
                              flash_variables::Stabilityresults& stability,
                              flash_variables::Flashresults& result);
void solvemultiphasefreewaterflash(flash_variables::Fluid& fluid,
                                   flash_variables::Stabilityresults& stability,
                                   flash_variables::Flashresults& result);
void makesimplifiedisothermalflash(flash_variables::Fluid& fluid,
                                   flash_variables::Flashresults& result);
void makesimplifiedfreewatertp(flash_variables::Fluid& fluid,
                               flash_variables::Flashresults& result);
double isenthalpicoffull(double temperature);
double isenthalpicoffreewater(double temperature);
}  // namespace flash

}  // namespace fimres
