// Section PVTMODEL of the keyword case file, compositional route: the
// equation of state, then for each flow unit a heading, the component table
// (name and twelve numbers a row, ended by the first record that is not a
// complete row), the interaction coefficients, the water data and the
// pressure grid of the water tables. The units' data become the component
// arrays and water tables as the JSON reader makes them.
//
// The format has no record for the flash package's choices, the viscosity
// models or the volume shifts: a keyword case takes what a JSON case without
// those keys takes (version "1", water out of the flash, 6 K-value sets, the
// default flash tolerances, Lohrenz-Bray-Clark and the water pressure table),
// and zero volume shifts, Rackett factors, parachors, water interaction
// coefficients and water heat-capacity and boiling entries, which no
// formula of a version "1" run reads.
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_pvtmodel_cmp.hpp"
#include "keyword_case/keyword_reading.hpp"

namespace fimres::keyword {

namespace {

constexpr std::size_t name_width = 10;  // characters of a component name that are kept
// First pressure of every water table, in the work pressure unit (held as the
// single-precision constant).
constexpr double first_table_pressure = static_cast<double>(14.7f);

void check_value(Reading& reading, int line, const std::string& what, double value,
                 const ValueRange& range) {
  int err = 0;
  check_range(at_line(reading, line) + ": " + what, value, range, err);
  if (err != 0) reading.err = 1;
}

// The component rows of one unit: name and twelve numbers each.
void read_components(Reading& reading, int u, CmpUnitData& unit) {
  const std::string of_unit = " of flow unit " + std::to_string(u);
  struct Row {
    std::string name;
    std::array<double, 12> v{};
    int line = 0;
  };
  std::vector<Row> rows;
  while (true) {
    Row row;
    // Read wide enough for 10 characters of up to 4 bytes, then cut by
    // characters below.
    std::vector<Item> items = {Item::text(row.name, 4 * name_width, "a component name" + of_unit)};
    for (int c = 0; c < 12; ++c) {
      items.push_back(Item::real(
          row.v[c], "column " + std::to_string(c + 2) + " of the component table" + of_unit));
    }
    const ReadResult r = reading.file.try_read(items);
    if (r.status == ReadStatus::end_of_file) throw ReadError(r.message);
    if (r.status == ReadStatus::bad_value) break;
    row.line = r.last_line;
    rows.push_back(row);
  }
  const int n = static_cast<int>(rows.size());
  if (n == 0) {
    fault(reading, reading.file.lines_read(),
          "the component table" + of_unit + " has no rows before this record");
  }
  for (auto* column : {&unit.wc, &unit.pc, &unit.tc, &unit.mw, &unit.vc, &unit.vc2, &unit.teb,
                       &unit.s0, &unit.s1, &unit.zra, &unit.parachor}) {
    column->allocate(n);
  }
  for (auto& column : unit.cp) column.allocate(n);
  Array<double, 1>* columns[12] = {&unit.wc,    &unit.pc,    &unit.tc,    &unit.mw,
                                   &unit.vc,    &unit.vc2,   &unit.teb,   &unit.cp[0],
                                   &unit.cp[1], &unit.cp[2], &unit.cp[3], &unit.cp[4]};
  static const char* const heads[12] = {"acentric factor",
                                        "critical pressure",
                                        "critical temperature",
                                        "molecular weight",
                                        "critical volume",
                                        "viscosity critical volume",
                                        "boiling temperature",
                                        "CP1",
                                        "CP2",
                                        "CP3",
                                        "CP4",
                                        "CP5"};
  for (int c = 1; c <= n; ++c) {
    const Row& row = rows[c - 1];
    unit.names.push_back(fixed_characters(row.name, name_width));
    for (int k = 0; k < 12; ++k) {
      (*columns[k])(c) = row.v[k];
      // Critical pressures, temperatures and volumes and molecular weights
      // divide the equation of state's terms; boiling points are absolute
      // temperatures.
      const ValueRange& range = k >= 1 && k <= 5 ? value_range::positive
                                : k == 6         ? value_range::absolute_temperature
                                                 : value_range::finite;
      check_value(
          reading, row.line,
          "PVTMODEL unit " + std::to_string(u) + " component " + std::to_string(c) + " " + heads[k],
          row.v[k], range);
    }
  }
  int err = 0;
  check_component_names(
      unit.names,
      [&](int c) {
        return "PVTMODEL unit " + std::to_string(u) + " component " + std::to_string(c) + " (" +
               at_line(reading, rows[static_cast<std::size_t>(c - 1)].line) + ")";
      },
      err);
  if (err != 0) reading.err = 1;
  unit.kept = true;
}

// nnoc x nnoc numbers in one list, row after row. The file must hold them
// before the table is sized: a component table of thousands of rows with
// nothing after it would otherwise size a table of millions. A coefficient
// out of its range is reported once per unit, the first with its line and
// the count of the others, not one line per pair.
void read_interactions(Reading& reading, int u, int nnoc, CmpUnitData& unit) {
  const std::string of_unit = " of flow unit " + std::to_string(u);
  const std::size_t n = static_cast<std::size_t>(nnoc);
  const std::size_t count = n * n;
  const std::size_t found = reading.file.values_ahead(count);
  if (found < count) {
    throw ReadError(
        reading.file.file_name() + " ends after line " + std::to_string(reading.file.line_count()) +
        " where the interaction coefficients" + of_unit + " are expected: its " +
        std::to_string(n) + " components take " + std::to_string(n) + " x " + std::to_string(n) +
        " = " + std::to_string(count) + " coefficients, and the rest of the file holds " +
        std::to_string(found) + " values");
  }
  unit.kin.allocate(nnoc, nnoc);
  const auto pair = [&](std::size_t k) {
    return "(" + std::to_string(k / n + 1) + ", " + std::to_string(k % n + 1) + ")";
  };
  std::size_t faults = 0;
  std::string first_fault;
  int first_line = 0;
  const ReadResult r = reading.file.try_read_reals(
      count, [&](std::size_t k) { return "interaction coefficient " + pair(k) + of_unit; },
      [&](std::size_t k, double value, int line) {
        unit.kin(static_cast<int>(k / n) + 1, static_cast<int>(k % n) + 1) = value;
        const ValueRange& range = value_range::interaction_coefficient;
        if (range.holds(value)) return;
        if (faults++ == 0) {
          first_line = line;
          first_fault = "PVTMODEL unit " + std::to_string(u) + " interaction coefficient " +
                        pair(k) + " is " + case_number_text(value) + ": " +
                        std::string(range.broken_rule(value));
        }
      });
  if (!r.ok()) throw ReadError(r.message);
  if (faults > 1) {
    first_fault += " (and " + std::to_string(faults - 1) + " more coefficient" +
                   (faults > 2 ? "s" : "") + of_unit + " out of range)";
  }
  if (faults > 0) fault(reading, first_line, first_fault);
}

// The water records and the pressure grid of one unit.
void read_water(Reading& reading, int u, CmpUnitData& unit) {
  auto& sha = sha_variables;
  const std::string name = "PVTMODEL unit " + std::to_string(u);
  skip_words(reading, 2, "the water heading of flow unit " + std::to_string(u));
  using namespace value_range;
  struct Value {
    const char* key;
    double* value;
    ValueRange range;
    const char* label;
  };
  for (const Value& v :
       {Value{"rpw", &sha.rpw(u), positive, "RPW"}, Value{"bwo", &sha.bwo(u), positive, "BWO"},
        Value{"vwo", &sha.vwo(u), positive, "VWO"}, Value{"cbw", &sha.cbw(u), non_negative, "CBW"},
        Value{"cvw", &sha.cvw(u), finite, "CVW"}, Value{"dwsc", &sha.dwsc(u), positive, "DWSC"},
        Value{"water acentric factor", &unit.wc_water, finite, "WC"},
        Value{"water critical pressure", &unit.pc_water, positive, "PC"},
        Value{"water critical temperature", &unit.tc_water, positive, "TC"},
        Value{"water molecular weight", &unit.mw_water, positive, "MW"},
        Value{"water critical volume", &unit.vc_water, positive, "VC"}}) {
    const int line = read_labelled_real(
        reading, *v.value, std::string(v.key) + " of flow unit " + std::to_string(u), v.label);
    check_value(reading, line, name + " " + v.key, *v.value, v.range);
  }
  // The water tables run evenly from 14.7 to maxpress: two points and a span.
  const int points_line = read_labelled_integer(
      reading, unit.ppoints, "the grid points of flow unit " + std::to_string(u), "POINTS");
  const int max_line = read_labelled_real(reading, unit.maxpress,
                                          "maxpress of flow unit " + std::to_string(u), "MAXPRESS");
  bool usable = true;
  if (unit.ppoints < 2) {
    fault(reading, points_line,
          name + " has " + std::to_string(unit.ppoints) +
              " grid points: the water table needs at least 2 pressure points");
    usable = false;
  } else if (unit.ppoints > largest_water_table_points) {
    fault(reading, points_line,
          name + " has " + std::to_string(unit.ppoints) +
              " grid points: the water table holds at most " +
              std::to_string(largest_water_table_points) + " pressure points");
    usable = false;
  }
  if (!(unit.maxpress > first_table_pressure)) {
    fault(reading, max_line,
          name + " maxpress " + case_number_text(unit.maxpress) +
              " is not above the first table pressure 14.7");
    usable = false;
  }
  sha.npvt(u) = usable ? unit.ppoints : 0;
  sha.maxpress(u) = unit.maxpress;
}

}  // namespace

void read_compositional_pvt(Reading& reading) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;

  // The first package only: "SRK" needs the phase-equilibrium package, which a
  // keyword case cannot select.
  std::string eos;
  const ReadResult r = reading.file.read({Item::text(eos, switch_width, "the equation of state")});
  cmp.eosversion = fixed_text("1", switch_width);
  if (keyword_is(eos, "PR")) eos = "PENGROBINSON";
  cmp.eosmodel = std::string(trim_right(eos));
  if (keyword_is(eos, "SRK")) {
    fatal(reading, r.last_line,
          "the equation of state \"SRK\" needs the second equation-of-state package, which a "
          "keyword case does not select; PENGROBINSON (or PR) expected");
  }
  if (!keyword_is(eos, "PENGROBINSON")) {
    fatal(reading, r.last_line,
          "the equation of state \"" + std::string(trim_right(eos)) +
              "\" is not one of PENGROBINSON, PR");
  }
  // Version "1": no water in the flash, and the K-value count of the second
  // package left unset, as the JSON reader leaves it for that version.
  cmp.includewater = 0;
  cmp.freewater = 0;

  const int nfunit = sha.nfunit;
  for (auto* values :
       {&sha.rpw, &sha.bwo, &sha.vwo, &sha.cbw, &sha.cvw, &sha.dwsc, &sha.maxpress}) {
    values->allocate(nfunit);
  }
  sha.npvt.allocate(nfunit);

  std::vector<CmpUnitData> units(static_cast<std::size_t>(nfunit));
  for (int u = 1; u <= nfunit; ++u) {
    CmpUnitData& unit = units[u - 1];
    skip_words(reading, 4, "the heading of flow unit " + std::to_string(u));
    skip_words(reading, 6,
               "the column heads of the component table of flow unit " + std::to_string(u));
    const int heads_line = reading.file.lines_read();
    read_components(reading, u, unit);
    const int n = static_cast<int>(unit.names.size());
    // Every unit lists the same components: the arrays are sized once.
    if (u > 1 && n != static_cast<int>(units[0].names.size())) {
      fault(reading, heads_line + 1,
            "flow unit " + std::to_string(u) + " lists " + std::to_string(n) +
                " components where flow unit 1 lists " + std::to_string(units[0].names.size()));
    }
    if (u == 1 || n == static_cast<int>(units[0].names.size())) cmp.nnoc = n;
    read_interactions(reading, u, n, unit);
    read_water(reading, u, unit);
  }
  if (nfunit > 0) cmp.nnoc = static_cast<int>(units[0].names.size());

  store_water_tables();
  int err = 0;
  store_components(units, err);
  if (err != 0) reading.err = 1;
  default_viscosity_models();
}

}  // namespace fimres::keyword
