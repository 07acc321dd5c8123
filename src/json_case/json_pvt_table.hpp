// The black-oil PVT table of the case file ("pvttable": columns pr, rs, bo,
// bg, uo, ug and, for a condensate-gas table, rv), read and checked in one
// place for the reservoir's flow units (section "pvtmodel") and for the
// injected fluid (section "pvtinjection").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/array.hpp"
#include "json_case/json_document.hpp"

namespace fimres {

// One table as the case gives it, in the case's units.
struct PvtColumns {
  int rows = 0;  // rows kept: 0 for a table that is incomplete or refused
  Array<double, 1> pr, rs, bo, bg, uo, ug, rv;
};

// One row of a table in internal units and the forms every lookup expects.
struct PvtRow {
  double pressure = 0.0;  // bar
  double rs = 0.0;        // internal gas-oil ratio
  double rv = 0.0;        // internal oil-gas ratio; 0 unless condensate gas
  double inverse_bo = 0.0;
  double inverse_bg = 0.0;  // 1 / (Bg fvfgconv)
  double uo = 0.0;          // bar s
  double ug = 0.0;          // bar s
};

// Reads the columns "<table>.pr" ... ("pvtmodel.flowunits.1.pvttable"). A
// missing column prints `missing` with the column's path, a condensate-gas
// table (`condgas`) without "rv" prints `rv_missing` with its path. Every
// column must cover the pressures; pressures must increase; Rs and Rv are not
// negative; Bo, Bg and the viscosities are positive. Each fault is one line
// naming the key, its position and the value; a table with a fault keeps no
// rows.
void read_pvt_columns(JsonDocument& json, const std::string& table, bool condgas,
                      std::string_view missing, std::string_view rv_missing, PvtColumns& columns,
                      int& err);

// Row k of a table that kept its rows, converted with the shared factors.
PvtRow pvt_row(const PvtColumns& columns, int k);

// The black-oil tables of every flow unit (one table per unit, npvt rows
// kept, water properties and densities in the case's units) copied into the
// shared (unit, row) arrays, the water columns built on the table pressures,
// and every value converted to internal units, the molecular weights included.
void store_blackoil_tables(const std::vector<PvtColumns>& tables);

}  // namespace fimres
