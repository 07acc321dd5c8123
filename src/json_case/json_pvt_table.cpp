/*
 * Turns one black-oil table of the case into columns that are either fully checked or refused,
 * then hands out converted rows. The reader works in stages: look up the columns, compare their
 * lengths with the pressures, check ranges, and check that pressures rise. Values stay in the
 * case's units throughout. The row count is the verdict, so callers must look at it before asking
 * for a row, because the conversion repeats none of the checks.
 */
#include "json_case/json_pvt_table.hpp"

#include <string>
#include <string_view>

#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"

namespace fimres {

namespace {

// A column that was never allocated counts as empty, so it can be compared with the row count
// without touching its extent.
int length(const Array<double, 1>& values) {
  return values.allocated() ? values.size(1) : 0;
}

// Every column is read row by row against the pressure column: a shorter one
// would leave rows without values, a longer one would lose its last values
// without a word.
bool covers_pressures(const std::string& table, std::string_view key,
                      const Array<double, 1>& column, int rows, int& err) {
  if (length(column) == rows) return true;
  report_fault(table + "." + std::string(key) + " has " + std::to_string(length(column)) +
                   " values: it must have one per pressure of " + table + ".pr (" +
                   std::to_string(rows) + ")",
               err);
  return false;
}

// The first `rows` values of a column within `range`.
bool column_in_range(const std::string& table, std::string_view key, const Array<double, 1>& column,
                     int rows, const ValueRange& range, int& err) {
  Array<double, 1> used(rows);
  for (int k = 1; k <= rows; ++k) used(k) = column(k);
  return check_list_range(table + "." + std::string(key), used, range, err);
}

}  // namespace

void read_pvt_columns(JsonDocument& json, const std::string& table, bool condgas,
                      std::string_view missing, std::string_view rv_missing, PvtColumns& columns,
                      int& err) {
  // Cleared first, so that each early return below leaves the table refused, even if some columns
  // were already filled.
  columns.rows = 0;
  struct Column {
    const char* key;
    Array<double, 1>* values;
  };
  // This order decides which key is reported: with both "bo" and "pr" absent, the line names "bo".
  const Column read_order[] = {{"rs", &columns.rs}, {"bo", &columns.bo}, {"bg", &columns.bg},
                               {"pr", &columns.pr}, {"uo", &columns.uo}, {"ug", &columns.ug}};
  std::string absent;
  bool complete = true;
  for (const Column& column : read_order) {
    const std::string path = table + "." + column.key;
    if (json.get(path, *column.values)) continue;
    complete = false;
    if (absent.empty() && json.absent(path)) absent = path;
  }
  if (!absent.empty()) {
    report_missing_key(json, missing, absent, err);
    return;
  }
  if (!complete) {
    err = 1;  // a column of the wrong type, reported by its lookup
    return;
  }

  const int rows = length(columns.pr);
  if (rows == 0) {
    report_fault(table + ".pr holds no pressure: the table has no rows", err);
    return;
  }
  bool full = true;
  for (const Column& column : read_order) {
    // The call stands left of && so that a column is still checked, and its fault reported, after
    // an earlier one failed.
    full = covers_pressures(table, column.key, *column.values, rows, err) && full;
  }
  if (!full) return;

  // Vaporised oil only for condensate-gas tables; 0 on every row otherwise.
  if (condgas) {
    if (!json.get(table + ".rv", columns.rv)) {
      report_missing_key(json, rv_missing, table + ".rv", err);
      return;
    }
    if (!covers_pressures(table, "rv", columns.rv, rows, err)) return;
  }
  // The row conversion reads rv whatever the table kind, so the column needs an entry for each row
  // even when the case gives none.
  if (length(columns.rv) < rows) columns.rv.allocate(rows);

  using namespace value_range;
  bool valid = column_in_range(table, "pr", columns.pr, rows, positive, err);
  valid = column_in_range(table, "rs", columns.rs, rows, non_negative, err) && valid;
  valid = column_in_range(table, "rv", columns.rv, rows, non_negative, err) && valid;
  valid = column_in_range(table, "bo", columns.bo, rows, positive, err) && valid;
  valid = column_in_range(table, "bg", columns.bg, rows, positive, err) && valid;
  valid = column_in_range(table, "uo", columns.uo, rows, positive, err) && valid;
  valid = column_in_range(table, "ug", columns.ug, rows, positive, err) && valid;
  // The lookups interpolate against pressure: the abscissae must increase.
  for (int k = 2; k <= rows; ++k) {
    // Equal neighbours fail too: pressures 100, 200, 200, 150 stop at row 3, and the drop at row 4
    // is not reported.
    if (columns.pr(k) > columns.pr(k - 1)) continue;
    report_fault(table + ".pr(" + std::to_string(k) + ") is " + case_number_text(columns.pr(k)) +
                     ": pressures must increase (" + table + ".pr(" + std::to_string(k - 1) +
                     ") is " + case_number_text(columns.pr(k - 1)) + ")",
                 err);
    valid = false;
    break;
  }
  if (valid) columns.rows = rows;
}

PvtRow pvt_row(const PvtColumns& columns, int k) {
  const auto& sha = sha_variables;
  PvtRow row;
  row.pressure = columns.pr(k) / sha.presconv;
  row.rs = columns.rs(k) * sha.gorconv;
  row.rv = columns.rv(k) * sha.ogrconv;
  // The reader accepted only positive Bo and Bg, which keeps both divisions defined; a Bo of 1.25
  // gives 0.8.
  row.inverse_bo = 1.0 / columns.bo(k);
  row.inverse_bg = 1.0 / (columns.bg(k) * sha.fvfgconv);
  row.uo = columns.uo(k) * sha.viscconv;
  row.ug = columns.ug(k) * sha.viscconv;
  return row;
}

}  // namespace fimres
