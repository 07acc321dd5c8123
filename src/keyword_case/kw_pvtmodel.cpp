// Section PVTMODEL of the keyword case file, black-oil route: for each flow
// unit a heading, the table kind ("BLACKOIL" six columns, "CONDGAS" seven),
// the column heads, the rows (ended by the first record that is not a
// complete row, which is consumed), two coefficients that no step uses, the
// water properties and the standard-condition densities (gas, oil, water).
// The tables are stored, converted and inverted as the JSON reader stores
// them.
//
// The format has no molecular weights of the black-oil pseudo-components:
// oil 144, gas 23 and water 18.015 g/mol, entered in the work unit like read
// values. The pseudo-compositional route divides the surface densities by
// them; pressures, saturations and surface rates do not depend on them.
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_pvt_table.hpp"
#include "keyword_case/keyword_reading.hpp"

namespace fimres::keyword {

namespace {

constexpr double oil_molecular_weight = 144.0;
constexpr double gas_molecular_weight = 23.0;
constexpr double water_molecular_weight = 18.015;

// A value of `table` ("PVTMODEL unit 1") outside `range`:
// "<file>, line n: <table> <what> is v: <rule>".
bool check_table_value(Reading& reading, int line, const std::string& table,
                       const std::string& what, double value, const ValueRange& range) {
  int err = 0;
  const bool ok =
      check_range(at_line(reading, line) + ": " + table + " " + what, value, range, err);
  if (err != 0) reading.err = 1;
  return ok;
}

// The rows of `name` into `table`; a table with a fault keeps no rows.
void take_rows(Reading& reading, const std::string& name, bool condgas, const TableRows& rows,
               PvtColumns& table) {
  const int n = static_cast<int>(rows.rows.size());
  for (auto* column :
       {&table.pr, &table.rs, &table.rv, &table.bo, &table.bg, &table.uo, &table.ug}) {
    column->allocate(n);
  }
  struct Column {
    const char* name;
    Array<double, 1>* values;
    ValueRange range;
  };
  using namespace value_range;
  std::vector<Column> columns = {{"pressure", &table.pr, positive},
                                 {"Rs", &table.rs, non_negative}};
  if (condgas) columns.push_back({"Rv", &table.rv, non_negative});
  for (const Column& c : std::vector<Column>{{"Bo", &table.bo, positive},
                                             {"Bg", &table.bg, positive},
                                             {"oil viscosity", &table.uo, positive},
                                             {"gas viscosity", &table.ug, positive}}) {
    columns.push_back(c);
  }

  bool valid = true;
  for (int k = 1; k <= n; ++k) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const double v = rows.rows[k - 1][c];
      (*columns[c].values)(k) = v;
      valid = check_table_value(reading, rows.lines[k - 1], name,
                                "row " + std::to_string(k) + " " + columns[c].name, v,
                                columns[c].range) &&
              valid;
    }
    // The lookups interpolate against pressure: the abscissae must increase.
    if (k > 1 && valid && !(table.pr(k) > table.pr(k - 1))) {
      fault(reading, rows.lines[k - 1],
            name + " row " + std::to_string(k) + " pressure is " + case_number_text(table.pr(k)) +
                ": pressures must increase (row " + std::to_string(k - 1) + " is " +
                case_number_text(table.pr(k - 1)) + ")");
      valid = false;
    }
  }
  table.rows = valid ? n : 0;
}

void read_blackoil_unit(Reading& reading, int u, PvtColumns& table) {
  auto& sha = sha_variables;
  const std::string unit = "flow unit " + std::to_string(u);
  skip_words(reading, 1, "the heading of " + unit);
  std::string kind;
  const ReadResult r =
      reading.file.read({Item::text(kind, switch_width, "the PVT kind of " + unit)});
  sha.pvtmodel(u) = kind;
  const bool condgas = keyword_is(kind, "CONDGAS");
  if (!condgas && !keyword_is(kind, "BLACKOIL")) {
    // Without a kind there is no telling how many columns the rows hold.
    fatal(reading, r.last_line,
          "the PVT kind \"" + std::string(trim_right(kind)) + "\" of " + unit +
              " is not one of BLACKOIL, CONDGAS");
  }
  const int columns = condgas ? 7 : 6;
  skip_words(reading, columns, "the column heads of the PVT table of " + unit);
  const TableRows rows = read_table_rows(reading, columns, "the PVT table of " + unit);
  if (rows.rows.empty()) {
    // No lookup can be made in a table without rows.
    fault(reading, reading.file.lines_read(),
          "the PVT table of " + unit + " has no rows before this record");
  }
  take_rows(reading, "PVTMODEL unit " + std::to_string(u), condgas, rows, table);
  sha.npvt(u) = table.rows;

  // CB and CV (oil compressibility and viscosibility above the bubble
  // point) are read and not used; they are held to the bound every number
  // of a case keeps.
  using namespace value_range;
  double cb = 0.0;
  double cv = 0.0;
  const int cb_line = read_labelled_real(reading, cb, "cb of " + unit, "CB");
  check_table_value(reading, cb_line, "PVTMODEL unit " + std::to_string(u), "cb", cb, finite);
  const int cv_line = read_labelled_real(reading, cv, "cv of " + unit, "CV");
  check_table_value(reading, cv_line, "PVTMODEL unit " + std::to_string(u), "cv", cv, finite);
  skip_words(reading, 1, "the water heading of " + unit);
  struct Value {
    const char* name;
    double* value;
    ValueRange range;
  };
  for (const Value& v :
       {Value{"rpw", &sha.rpw(u), positive}, Value{"bwo", &sha.bwo(u), positive},
        Value{"vwo", &sha.vwo(u), positive}, Value{"cbw", &sha.cbw(u), non_negative},
        Value{"cvw", &sha.cvw(u), finite}, Value{"dgsc", &sha.dgsc(u), positive},
        Value{"dosc", &sha.dosc(u), positive}, Value{"dwsc", &sha.dwsc(u), positive}}) {
    const int line = read_labelled_real(reading, *v.value, std::string(v.name) + " of " + unit,
                                        upper_case(v.name));
    check_table_value(reading, line, "PVTMODEL unit " + std::to_string(u), v.name, *v.value,
                      v.range);
  }
}

}  // namespace

void read_pvtmodel(Reading& reading) {
  auto& sha = sha_variables;

  ff::print_list({"                    - PVT Model"});
  ff::print_list({""});

  if (keyword_is(sha.flowmodel, "CMP")) {
    read_compositional_pvt(reading);
    return;
  }

  const int nfunit = sha.nfunit;
  sha.pvtmodel.allocate(nfunit);
  sha.npvt.allocate(nfunit);
  for (auto* values :
       {&sha.rpw, &sha.bwo, &sha.vwo, &sha.cbw, &sha.cvw, &sha.dgsc, &sha.dosc, &sha.dwsc}) {
    values->allocate(nfunit);
  }
  std::vector<PvtColumns> tables(static_cast<std::size_t>(nfunit));
  for (int u = 1; u <= nfunit; ++u) read_blackoil_unit(reading, u, tables[u - 1]);

  sha.mw_oil = oil_molecular_weight;
  sha.mw_gas = gas_molecular_weight;
  sha.mw_wat = water_molecular_weight;
  store_blackoil_tables(tables);
}

void read_pvtinjection(Reading& reading) {
  auto& sha = sha_variables;

  if (keyword_is(sha.consoleprint, "YES")) {
    ff::print_list({"                    - PVT Injection model"});
    ff::print_list({""});
  }

  const ReadResult r =
      reading.file.read({Item::text(sha.pvtmodelw, switch_width, "the PVT kind of PVTINJECT")});
  const bool condgas = keyword_is(sha.pvtmodelw, "CONDGAS");
  if (!condgas && !keyword_is(sha.pvtmodelw, "BLACKOIL")) {
    fatal(reading, r.last_line,
          "the PVT kind \"" + std::string(trim_right(sha.pvtmodelw)) +
              "\" of PVTINJECT is not one of BLACKOIL, CONDGAS");
  }
  const int columns = condgas ? 7 : 6;
  skip_words(reading, columns, "the column heads of the PVTINJECT table");
  const TableRows rows = read_table_rows(reading, columns, "the PVTINJECT table");
  if (rows.rows.empty()) {
    fault(reading, reading.file.lines_read(), "the PVTINJECT table has no rows before this record");
  }
  PvtColumns table;
  take_rows(reading, "PVTINJECT", condgas, rows, table);

  std::string fluid;
  double density = 0.0;
  const ReadResult d = reading.file.read({Item::text(fluid, label_width, "the injected fluid"),
                                          Item::real(density, "the injected fluid's density")});
  check_table_value(reading, d.last_line, "PVTINJECT", "density", density, value_range::positive);

  sha.npvtw = table.rows;
  for (auto* column :
       {&sha.vprw, &sha.vrsw, &sha.vrvw, &sha.vbow, &sha.vbgw, &sha.vuow, &sha.vugw}) {
    column->allocate(sha.npvtw);
  }
  for (int k = 1; k <= sha.npvtw; ++k) {
    const PvtRow row = pvt_row(table, k);
    sha.vprw(k) = row.pressure;
    sha.vrsw(k) = row.rs;
    sha.vrvw(k) = row.rv;
    sha.vbow(k) = row.inverse_bo;
    sha.vbgw(k) = row.inverse_bg;
    sha.vuow(k) = row.uo;
    sha.vugw(k) = row.ug;
  }
  // "OIL" declares oil; "GAS", or any other word ("oil" included) with a
  // warning, gas.
  check_word(reading, d.lines[0] != 0 ? d.lines[0] : d.first_line,
             "the injected fluid of PVTINJECT", fluid, case_words::injected_fluid);
  const bool oil = listed_word(case_words::injected_fluid, fluid) == "OIL";
  sha.doscw = oil ? density * sha.densconv : 0.0;
  sha.dgscw = oil ? 0.0 : density * sha.densconv;
}

}  // namespace fimres::keyword
