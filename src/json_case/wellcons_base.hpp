// The base-case well schedule: the base twins of the schedule arrays in
// sha_variables, filled by the JSON section "wellconsbase" (and by the
// keyword reader's WELLCONSBASE), checked here for both readers, and swapped
// over the main schedule by base-case mode before its second pass.
#pragma once

#include <string>

#include "common/array.hpp"
#include "json_case/json_document.hpp"

namespace fimres::wellcons {

// Every schedule array of sha_variables that a wells reader lays out, with
// its counts: what the base twins replace and what the derived columns
// (compositions, qualities, temperatures at interval starts and ends) add.
struct ScheduleArrays {
  int nimp = 0, ntime = 0, nwsop = 0, nwells = 0;
  Array<double, 1> timp, vtime;
  Array<int, 1> andt, bndt, anpt, bnpt, vwell, vnbpw, viw, vjw, vkw;
  Array<std::string, 1> vtypew, vinjf, vwsop, vsche;
  Array<double, 1> vrwell, vskin, vvsop, vvsop1, vvsop2;
  Array<double, 1> vvifc, vvifc1, vvifc2;
  Array<double, 1> vqlty, vinjt, vvqlty1, vvqlty2, vvinjt1, vvinjt2;
};

// Moves the schedule of sha_variables out (leaving it empty), and back.
ScheduleArrays take_schedule();
void put_schedule(ScheduleArrays&& schedule);

// Reads the JSON section "wellconsbase" with the rules and checks of
// "wellcons" (times, wells, types, modes, fluids, radii, perforations in the
// grid, active and listed once, one well per block) and lays it into the
// main schedule arrays of sha_variables (json_wellcons.cpp).
void read_base_schedule_section(JsonDocument& json, int& err);

// Moves the main schedule arrays laid out by a wells reader into the base
// twins (vinjf cut to its 3 characters).
void store_schedule_as_base(ScheduleArrays&& laid_out);

// Checks the base twins for what base-case mode needs beyond the checks of
// the main schedule, for both readers: the base schedule gives no injected
// composition, so a compositional case's base schedule may not inject; a
// thermal case's base injectors need a steam quality and an injection
// temperature (vqltybase, vinjtbase: the keyword route). Each fault names
// the well; sets err to 1.
void check_base_schedule(int& err);

// Base-case mode: replaces the main schedule by copies of the base twins and
// derives what the twins do not carry: the black-oil phase indicators from
// the injected fluid, zero compositions for a compositional case (whose base
// schedule does not inject), and, where the twins give steam qualities and
// injection temperatures, their values at the interval starts and ends.
void install_base_schedule();

// Hands the installed schedule's well geometry to the VTK well writers
// (json_wellcons_schedule.cpp).
void draw_schedule_wells();

}  // namespace fimres::wellcons
