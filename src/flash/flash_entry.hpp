// The package's isothermal flash entry for the compositional model (module
// flash, part flash_driver): checks the request, runs the isothermal flash
// driver on the package's fluid and result record
// (flash_variables::state.oilmixture, flashsolution) and returns per slot —
// 1 oil, 2 gas, 3 water — the phase fraction, Z and the mole fractions.
// Absent components (feed below tiny) are flashed at 1e-50 and reported as 0;
// absent phases get a usable composition and Z (the oil's, else the gas's,
// else the feed with Z = 1) with fraction 0.
//
// Invalid input (P or T not positive, a negative fraction, all fractions
// zero) is reported line by line, then "Invalid Input to flash routine"
// ends the run with status 1 on every rank. Results out of range (a fraction
// outside [0, 1], Z outside [0, 100], a mole fraction outside [0, 1], NaN)
// are returned as they are and counted in flash_problems: a case whose
// fluid fails in every block flashes many times per Newton iteration, so the
// compositional model reports the count and the worst result once per step
// attempt instead of a block of lines per flash. A non-finite value then
// fails the Newton iteration and the step is cut.
#pragma once

#include <string>

#include "common/array.hpp"
#include "flash/flash_variables.hpp"

namespace fimres::flash {

// Number of absent components of the last checked input.
inline int numberofnonpresentcomponents = 0;

// The flashes whose results failed the result check since the count was
// last taken, and the worst of them: the result furthest outside its range
// (a value that is not a number, or no phase at all, counts as infinitely
// far). Plain data, so that the processes can merge their counts.
struct FlashProblems {
  enum class Result { phase_fraction, z_factor, mole_fraction, no_phase };
  int count = 0;
  double excess = -1.0;  // how far the worst result lies outside its range
  int block = 0;         // grid cell of the worst flash (0: a flash of no cell)
  Result result = Result::no_phase;
  int slot = 0;             // 1 oil, 2 gas, 3 water (not for no_phase)
  int component = 0;        // for a mole fraction
  double value = 0.0;       // the worst result
  double p = 0.0, t = 0.0;  // the flash's pressure (bar) and temperature (K)

  // Takes another count into this one; the worst stays the first of the
  // worst (rank order), so every process keeps the same.
  void merge(const FlashProblems& other) {
    count += other.count;
    if (other.excess > excess) {
      const int total = count;
      *this = other;
      count = total;
    }
  }
  // The worst result in words: "gas phase fraction -0.25", "no phase".
  std::string worst_result() const;
};
inline FlashProblems flash_problems;

// The grid cell whose flash the compositional model asks for, for the count
// above; 0 for a flash of no cell (a well stream). Set for a scope by
// FlashOfCell.
inline int flash_cell = 0;
class FlashOfCell {
 public:
  explicit FlashOfCell(int cell) : saved_(flash_cell) { flash_cell = cell; }
  ~FlashOfCell() { flash_cell = saved_; }
  FlashOfCell(const FlashOfCell&) = delete;
  FlashOfCell& operator=(const FlashOfCell&) = delete;

 private:
  int saved_;
};

// The flash at p (bar), t (K) of the feed z (nc, water last with water in the
// flash) into x (nc, 3), beta (3) and z_phase (3), by slot. Returns false when
// a solve that gave the answer stopped on its pass limit (the answer is then
// still returned). id is not used.
bool cmp_isothermal(int id, double p, double t, const Array<double, 1>& z, Array<double, 2>& x,
                    Array<double, 1>& beta, Array<double, 1>& z_phase);

// The input check: flags absent components (absent(i) = 1), writes 1e-50
// into their entries of z, and reports an invalid P, z or (with
// check_temperature 1) T; error = 1 then, after the report
// "Invalid Input to flash routine" ends the run with status 1.
void checkinput(double t, double p, Array<double, 1>& z, int check_temperature,
                Array<int, 1>& absent, int& error);

// Gas = phase 1; phase 2 is the water slot when it is aqueous (water in the
// flash, and a molar mass within 10 % of 18.015 g/mol or more than 95 %
// water), else the oil slot; phase 3 takes the other.
void getfluidsfromsolution(const flash_variables::Flashresults& result,
                           flash_variables::Phaseresults& oil, flash_variables::Phaseresults& gas,
                           flash_variables::Phaseresults& water);

// Zeroes the absent components in every slot.
void resetnonpresentcomponents(Array<double, 2>& x, const Array<int, 1>& absent);

// Fills the composition and Z of absent slots (beta below tiny).
void dealwithnonpresentphases(const Array<double, 1>& z, const Array<double, 1>& beta,
                              Array<double, 2>& x, Array<double, 1>& z_phase);

// ok = 0 when a fraction, Z or mole fraction is out of range or NaN, or no
// slot holds a phase.
void checkresults(const Array<double, 2>& x, const Array<double, 1>& beta,
                  const Array<double, 1>& z_phase, int& ok);

// The problem report of a flash whose results failed the check (ok 0): the
// flash is counted in flash_problems, at flash_cell, and kept as the worst
// when its result lies further outside its range than the worst so far.
void writeproblems(double p, double t, const Array<double, 1>& z, const Array<double, 2>& x,
                   const Array<double, 1>& beta, const Array<double, 1>& z_phase, int ok);

}  // namespace fimres::flash
