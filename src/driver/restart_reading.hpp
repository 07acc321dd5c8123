// Resuming a run from Data/Input/Restart.rst.
//
// The file is the one the restart writer produces (Data/Results/Restart.rst of
// an earlier run): line 1 the time in seconds, line 2 a layout tag, then the
// model blocks, one record of nb values per per-block array (each value in
// 25 columns, in idv order: one blank and "ES24.16E3" from layout 3 on, two
// blanks and "ES23.15E3" before). The tag says which
// flow model, sizes and switches wrote the file:
//
//   fimres-restart flowmodel=CMP eosmodel=PCMP nb=120 ncomp=3 thermal=0
//   heatloss=0 addons=1 species=2 phases=3 layout=4 wells=2
//   speciesnames=POLYMER,TRACER addonnames=FOAM dt=12.5   (one line, one leading blank)
//
// layout= (restart_file_layout, core/restart_record.hpp) says which records
// the file holds; a tag without it has layout 1. From layout 4 on the tag
// names what the records are of: wells= the number of wells (lines of the
// well record), speciesnames= the species in order and addonnames= the
// add-ons ("SURFACTANT", then "FOAM") whose blocks the file holds, each a
// list separated by "," (empty for none), a byte of a name other than a
// letter, a digit or "_.+-" written as %XX. A resumed case whose wells,
// species or add-ons are others is refused naming both.
//
// dt= (days) marks a file that ends with the well record (cumulatives, the
// last bottom-hole pressures and rates): on the compositional route always,
// in the black-oil equations from layout 2 on. A resumed run goes on with
// those and starts with that step length. A file without the record (a
// blank or an older tag line) resumes with cumulatives from zero, and the
// run says so. From layout 3 on every real of the file reads back to the
// same double (17 significant digits), and the step record follows the well
// record (driver/step_record.hpp): the exact step length, the step counter,
// and the current wells' modes and Newton unknowns.
//
// Every value is checked where it is read: reals finite and in decimal
// form, whole numbers within their type, every line of the layout present
// in its order, and the file ends with its last line (restart_end_line from
// layout 4 on, a blank line before), so a file cut short is refused. A
// resumed run within a control interval needs the step record to carry
// every well of that interval (in its scheduled mode, "BHFP" or "SHUT") and
// no other. A refusal names the file, the line and the value (exit status
// 1) before anything is simulated or written.
//
// The time on line 1 must lie in [0, last report time): a file outside that
// range is refused naming the file and the value.
//
// It is read before the grid is sized, because a black-oil case resumes on
// the pseudo-compositional route (file written with flowmodel=CMP) or in the
// black-oil equations (flowmodel=BOM, or a blank tag line of an older file),
// and those are sized differently. A tag that does not fit the case stops the
// run naming the field; so does a case asking for a restart without the file.
#pragma once

#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "common/array.hpp"
#include "core/restart_record.hpp"
#include "driver/model_setup.hpp"
#include "driver/step_record.hpp"

namespace fimres {

// The layout tag of line 2. `tagged` is false for a blank line.
struct RestartTag {
  bool tagged = false;
  std::string flowmodel;  // "CMP" or "BOM"
  std::string eosmodel;   // equation-of-state model of the writer, "NONE" for black oil
  int nb = 0;             // active blocks
  int ncomp = 0;          // components, nnoc + 1
  int thermal = 0;        // energy balance on
  int heatloss = 0;       // heat loss to over- and underburden on
  int addons = 0;         // add-on components on
  int species = 0;        // number of species
  int phases = 0;         // n_phases
  int layout = 1;         // record layout (restart_file_layout); 1 when not given
  // Layout 4 and later: the wells of the well record, and the species and
  // add-ons of the file's blocks as the tag writes them.
  int wells = 0;
  std::string species_names;
  std::string addon_names;
  bool well_record = false;  // the file ends with the well record (see above)
  double dt_days = 0.0;      // step length the writer would have taken next, days (0: none)
};

// What a resumed run carries over from its restart file into the time loop
// when it resumes within a control interval.
struct restart_continuation_t {
  double dt = 0.0;  // s, the first step of a resumed run (0: none, or already taken)
  // The wells' Newton unknowns start where the writer's last step ended
  // (continue_well_unknowns), once.
  bool wells = false;
  Array<double, 1> qok, qgk, qwk;  // (cell) black-oil perforation rates, layout 2 and later
  // The current wells of the step record (layout 3 and later): their modes
  // (continue_well_modes) and Newton unknowns; empty for older layouts,
  // which carry the last bottom-hole pressures of the well record instead.
  std::vector<CarriedWell> current_wells;
};
extern restart_continuation_t restart_continuation;

// The layout tag of the restart file's second line as this run writes it
// (one leading blank), ending with " dt=" and the step length in days that
// the run takes next: flowmodel=BOM (eosmodel=NONE, ncomp=3) in the black-oil
// equations, flowmodel=CMP otherwise.
std::string restart_layout_tag();

// Reads the tag from the text of line 2; a line that is neither blank nor a
// complete tag stops the run (exit status 1).
RestartTag parse_restart_tag(const std::string& line);

// Rank 0, after the case is read and before the grid is sized. With restart
// "YES": stops the run when Data/Input/Restart.rst is missing or its tag does
// not fit the case, and says how a black-oil case is to be sized. Without a
// restart, or for a compositional case, the answer is the pseudo-compositional
// sizing (which size_model_state uses only for "BOM").
BlackOilSizing restart_sizing();

// Initial state from Data/Input/Restart.rst (rank 0, restart "YES"): the time,
// then the model blocks of the active models and, when the file has it, the
// well record; unless the restart time starts a control interval (where an
// uninterrupted run starts afresh), sets restart_continuation to the file's
// step length and the wells' last unknowns.
void restart_data();

// At the start of the first control interval of a run resumed within it,
// as soon as the interval's wells are made current (before they reach the
// Jacobian and their start-up): every current well that the step record
// carries takes its type, mode and targets from it, so a well switched
// earlier in the interval (to "BHFP" at a pressure limit, or shut) stays switched.
// (restart_data has checked the carried wells against the interval.)
// Nothing otherwise.
// writes: sha.typew, sha.wsop, sha.vsop1, sha.vsop2 of the carried wells
void continue_well_modes();

// At the start of the first control interval of a run resumed within it
// (after the interval's wells are set up): the wells' Newton unknowns start
// where the writer's last step left them (from the step record; from the
// well record's last bottom-hole pressures and temperatures in older
// layouts) and, in the black-oil equations, from its perforation rates, as
// the uninterrupted run's next step starts from its last. Nothing otherwise.
// writes: cmp.pwfk, cmp.twfk, bom.qok/qgk/qwk of the wells' perforations
void continue_well_unknowns();

// Locates the control interval cd and the next report time cimp of the
// restart time (rank 0, at every interval start of a resumed run).
void restart_cd_inter();

}  // namespace fimres
