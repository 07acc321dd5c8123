// Readers of the top-level sections of the JSON case file.
//
// Each reader takes the loaded document and the reading's error flag. It
// reads its section's values into the shared state, prints one line for each
// required value it cannot find, and sets the flag to 1 on any fault; it never
// clears the flag and never stops the run, so that one reading lists every
// fault of the case file. json_read() calls them in the order of the case file's
// section table.
#pragma once

#include "json_case/json_document.hpp"

namespace fimres {

// Section "initialset": flow model, simulation kind, console switch, work units.
void json_initialset(JsonDocument& json, int& err);
// Section "reservoir": mesh, rock properties, flow units, conversion factors.
void json_reservoir(JsonDocument& json, int& err);
// Section "pvtmodel": black-oil tables or the equation-of-state description.
void json_pvtmodel(JsonDocument& json, int& err);
// The "pvtmodel" section of a compositional case (called by json_pvtmodel):
// equation of state, flash controls, components and water tables.
void json_cmp_pvt(JsonDocument& json, int& err);
// Section "pvtinjection": the black-oil table and kind of the injected fluid.
void json_pvtinjection(JsonDocument& json, int& err);
// Section "rockfluid", read in place by json_read() after the lookup.
void json_rockfluid_section(JsonDocument& json, int& err);
// Section "initcond": initial pressure, saturations and compositions.
void json_initcond(JsonDocument& json, int& err);
// Section "numcont": numerical controls, tolerances, report times.
void json_numcont(JsonDocument& json, int& err);
// Section "wellcons": wells, perforations and their schedule.
void json_wellcons(JsonDocument& json, int& err);
// Section "wellconsbase": the base-case wells of a "BASECASE" simulation.
void json_wellcons_base_case(JsonDocument& json, int& err);
// Optional section "thermal": the heat-transport model (sets active_thermal).
void json_heat_transport(JsonDocument& json, int& err);
// Optional section "com": the add-ons (sets active_com).
void json_com(JsonDocument& json, int& err);
// Optional section "species": the chemical species model (sets active_spc).
void spc_json(JsonDocument& json, int& err);

}  // namespace fimres
