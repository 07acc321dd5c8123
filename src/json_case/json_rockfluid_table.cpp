// Reader of one rock-fluid description: gas-oil and water-oil tables per flow
// unit ("TAB"), or Corey parameters per flow unit ("COREY"), which are also
// tabulated so that every reader of the tables (the input check, the black-oil
// initial state) finds them whichever form the case used.
#include "json_case/json_rockfluid_table.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/rock_fluid.hpp"  // the Corey curves
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"

namespace fimres {

namespace {

// The four columns of one table of one unit, equally long.
struct TableColumns {
  std::vector<double> sat;  // saturation of the table's phase (gas or water)
  std::vector<double> kr;   // relative permeability of that phase
  std::vector<double> kro;  // oil relative permeability
  std::vector<double> pc;   // capillary pressure (work unit as read, bar once converted)

  std::size_t rows() const { return sat.size(); }
  void add(double s, double k, double ko, double p) {
    sat.push_back(s);
    kr.push_back(k);
    kro.push_back(ko);
    pc.push_back(p);
  }
};

// Keys of one side of a description.
struct TableSide {
  const char* table;                       // member of the flow unit: "ogtable", "owtable"
  std::array<const char*, 4> columns;      // saturation, kr, kro, pc columns ("TAB")
  const char* missing;                     // report of an incomplete table
  std::array<const char*, 10> parameters;  // Corey keys in the order of outparameters
};

constexpr TableSide gas_oil{
    "ogtable",
    {"sg", "krg", "kro", "pcgo"},
    "G - O Contact table element missing",
    {"sgr", "sgir", "sor", "soir", "kromax", "krgmax", "expg", "expo", "pcgomax", "exppc"}};
constexpr TableSide water_oil{
    "owtable",
    {"sw", "krw", "kro", "pcow"},
    "W - O Contact table element missing",
    {"swr", "swir", "sor", "soir", "kromax", "krwmax", "expw", "expo", "pcowmax", "exppc"}};

// Reads the four columns of one table at `path` ("...flowunits.1.ogtable").
// A missing column reports the side's message and gives no rows. Columns of
// different lengths are reported and cut to the shortest, so the table's rows
// are those that every column gives.
TableColumns read_table(JsonDocument& json, const std::string& path, const TableSide& side,
                        int& err) {
  std::array<Array<double, 1>, 4> column;
  bool complete = true;
  std::string first_missing;  // the key path the report names
  for (std::size_t c = 0; c < column.size(); ++c) {
    const std::string key = path + "." + side.columns[c];
    if (!json.get(key, column[c])) {
      if (first_missing.empty() && json.absent(key)) first_missing = key;
      complete = false;
    }
  }
  TableColumns table;
  if (!first_missing.empty()) {
    report_fault(std::string(side.missing) + " (" + first_missing + ")", err);
    return table;
  }
  if (!complete) {
    err = 1;  // a column of the wrong type, reported by its lookup
    return table;
  }
  if (column[0].size() == 0) {
    report_fault(path + "." + side.columns[0] + " holds no saturation: the table has no points",
                 err);
    return table;
  }

  std::size_t rows = column[0].size();
  bool equal = true;
  for (const auto& c : column) {
    if (c.size() != column[0].size()) equal = false;
    rows = std::min(rows, c.size());
  }
  if (!equal) {
    std::string line = path + ": columns";
    for (std::size_t c = 0; c < column.size(); ++c) {
      line += std::string(c == 0 ? " " : ", ") + side.columns[c];
    }
    line += " hold";
    for (std::size_t c = 0; c < column.size(); ++c) {
      line += (c == 0 ? " " : ", ") + std::to_string(column[c].size());
    }
    line += " values; they must be equally long";
    report_fault(line, err);
  }

  // Saturations and relative permeabilities are fractions, the saturations
  // strictly increasing (the abscissae of every lookup).
  bool valid = true;
  for (std::size_t c = 0; c < 3; ++c) {
    valid = check_list_range(path + "." + side.columns[c], column[c], value_range::fraction, err) &&
            valid;
  }
  valid =
      check_list_range(path + "." + side.columns[3], column[3], value_range::finite, err) && valid;
  for (std::size_t r = 2; r <= rows && valid; ++r) {
    const int i = static_cast<int>(r);
    if (column[0](i) > column[0](i - 1)) continue;
    report_fault(path + "." + side.columns[0] + "(" + std::to_string(i) + ") is " +
                     case_number_text(column[0](i)) + ": saturations must increase (" +
                     side.columns[0] + "(" + std::to_string(i - 1) + ") is " +
                     case_number_text(column[0](i - 1)) + ")",
                 err);
    valid = false;
  }
  if (!valid) return table;

  for (std::size_t r = 1; r <= rows; ++r) {
    const int i = static_cast<int>(r);
    table.add(column[0](i), column[1](i), column[2](i), column[3](i));
  }
  return table;
}

// Creates the outputs of one side from the units' tables: counts per unit and
// (unit, row) arrays as long as the longest table, rows past a unit's count 0.
void store_tables(const std::vector<TableColumns>& units, Array<int, 1>& count,
                  Array<double, 2>& sat, Array<double, 2>& kr, Array<double, 2>& kro,
                  Array<double, 2>& pc) {
  const int nunits = static_cast<int>(units.size());
  std::size_t longest = 0;
  for (const auto& t : units) longest = std::max(longest, t.rows());
  const int nrows = static_cast<int>(longest);
  for (Array<double, 2>* a : {&sat, &kr, &kro, &pc}) a->allocate(nunits, nrows);
  for (int u = 1; u <= nunits; ++u) {
    const TableColumns& t = units[static_cast<std::size_t>(u - 1)];
    count(u) = static_cast<int>(t.rows());
    for (int r = 1; r <= count(u); ++r) {
      const auto k = static_cast<std::size_t>(r - 1);
      sat(u, r) = t.sat[k];
      kr(u, r) = t.kr[k];
      kro(u, r) = t.kro[k];
      pc(u, r) = t.pc[k];
    }
  }
}

// Abscissae of a tabulated Corey curve: the span from the smallest to the
// largest end point, with a row at every end point and the intervals shared
// among the stretches between them by length (at least one each).
std::vector<double> corey_abscissae(std::vector<double> end_points) {
  std::sort(end_points.begin(), end_points.end());
  end_points.erase(std::unique(end_points.begin(), end_points.end()), end_points.end());
  const double span = end_points.back() - end_points.front();
  std::vector<double> x;
  for (std::size_t s = 0; s + 1 < end_points.size(); ++s) {
    const double a = end_points[s];
    const double b = end_points[s + 1];
    const long share = std::lround((b - a) / span * corey_table_intervals);
    const int n = static_cast<int>(std::max(1L, share));
    for (int j = 0; j < n; ++j) x.push_back(a + (b - a) * j / n);
  }
  x.push_back(end_points.back());
  return x;
}

// Parameters 1 to 6 are end-point saturations and relative permeabilities,
// 7, 8 and 10 exponents, 9 the largest capillary pressure.
const ValueRange& corey_parameter_range(int j) {
  static constexpr ValueRange exponent{0.0, true, value_range::inf, false, "must be positive"};
  static constexpr ValueRange pc_exponent{0.0, false, value_range::inf, false,
                                          "must not be negative"};
  if (j <= 6) return value_range::fraction;
  if (j == 9) return value_range::finite;
  if (j == 10) return pc_exponent;
  return exponent;
}

// Corey parameters of one side of one unit, in the order of the keys.
using CoreyParameters = std::array<double, 10>;

// The water-oil Corey curves tabulated against water saturation. The table
// runs from the irreducible water to one minus the irreducible oil, with rows
// at the residual water (krw = 0 up to it) and at one minus the residual oil
// (krow = 0 from it on). Empty, with a report, when an end-point combination
// leaves a curve without a range.
TableColumns corey_water_oil(const CoreyParameters& p, const std::string& path, int& err) {
  const double swr = p[0], swir = p[1], sor = p[2], soir = p[3];
  const double kromax = p[4], krwmax = p[5], expw = p[6], expo = p[7];
  const double pcmax = p[8], exppc = p[9];
  const double span_krw = 1.0 - swr - soir;
  const double span_krow = 1.0 - swir - sor;
  const double span_pc = 1.0 - swir - soir;
  TableColumns table;
  if (!(span_krw > 0.0 && span_krow > 0.0 && span_pc > 0.0)) {
    report_fault(path + ": the Corey end points leave no saturation range (1 - swr - soir, " +
                     "1 - swir - sor and 1 - swir - soir must be positive)",
                 err);
    return table;
  }
  const CoreyWaterOil curves{swr, swir, sor, soir, kromax, krwmax, expw, expo, pcmax, exppc};
  // krow is exactly 0 from one minus the residual oil on, whatever the
  // rounding of 1 - sw at that row.
  const double krow_zero = 1.0 - sor;
  for (const double sw : corey_abscissae({swir, swr, krow_zero, 1.0 - soir})) {
    const double krow = sw < krow_zero ? corey_krow(curves, sw) : 0.0;
    table.add(sw, corey_krw(curves, sw), krow, corey_pcow(curves, sw));
  }
  return table;
}

// The gas-oil Corey curves tabulated against gas saturation. The liquid end
// points hold the irreducible water of the water-oil side, as in the gas-
// liquid tables of a black-oil case: S_lr = sor + swir, S_lir = soir + swir.
// The table runs from the irreducible gas to 1 - S_lir, with rows at the
// residual gas (krg = 0 up to it) and at 1 - S_lr (krog = 0 from it on).
TableColumns corey_gas_oil(const CoreyParameters& p, double swir, const std::string& path,
                           int& err) {
  const double sgr = p[0], sgir = p[1], sor = p[2], soir = p[3];
  const double kromax = p[4], krgmax = p[5], expg = p[6], expo = p[7];
  const double pcmax = p[8], exppc = p[9];
  const double slr = sor + swir;
  const double slir = soir + swir;
  const double span_krg = 1.0 - sgr - slir;
  const double span_krog = 1.0 - sgir - slr;
  const double span_pc = 1.0 - sgir - slir;
  TableColumns table;
  if (!(span_krg > 0.0 && span_krog > 0.0 && span_pc > 0.0)) {
    report_fault(path +
                     ": the Corey end points leave no saturation range (1 - sgr - soir - swir, " +
                     "1 - sgir - sor - swir and 1 - sgir - soir - swir must be positive)",
                 err);
    return table;
  }
  const CoreyGasOil curves{sgr, sgir, slr, slir, kromax, krgmax, expg, expo, pcmax, exppc};
  const double krog_zero = 1.0 - slr;
  for (const double sg : corey_abscissae({sgir, sgr, krog_zero, 1.0 - slir})) {
    const double krog = sg < krog_zero ? corey_krog(curves, sg) : 0.0;
    table.add(sg, corey_krg(curves, sg), krog, corey_pcgo(curves, sg));
  }
  return table;
}

}  // namespace

void json_rockfluid(JsonDocument& json, std::string_view prefix, std::string& model,
                    Array<int, 1>& outnkrgo, Array<double, 2>& outvsg, Array<double, 2>& outvkrg,
                    Array<double, 2>& outvkrog, Array<double, 2>& outvpcgo, Array<int, 1>& outnkrwo,
                    Array<double, 2>& outvsw, Array<double, 2>& outvkrw, Array<double, 2>& outvkrow,
                    Array<double, 2>& outvpcow, Array<double, 3>& outparameters, int& err) {
  const auto& sha = sha_variables;
  const int nfunit = sha.nfunit;

  if (keyword_is(sha.consoleprint, "YES")) {
    ff::print_list({"                    - Rock Fluid Data"});
    ff::print_list({""});
  }

  // Counts start at 0, so a unit whose table is not read has none.
  outnkrgo.allocate(nfunit);
  outnkrwo.allocate(nfunit);
  outparameters.allocate(nfunit, 10, 2);

  const std::string base = std::string(trim_right(prefix)) + "rockfluid";
  if (!json.has_object(base)) {
    report_absent(json, base, std::string(trim_right(prefix)) + "ROCKFLUID not found", err);
    return;
  }

  // The kind is checked by the caller, which knows whether it is required.
  std::string type;
  json.get(base + ".type", type);
  model = fixed_text(type, 5);

  auto unit_path = [&](int u, const TableSide& side) {
    return base + ".flowunits." + std::to_string(u) + "." + side.table;
  };

  if (keyword_is(type, "TAB")) {
    std::vector<TableColumns> og(static_cast<std::size_t>(nfunit));
    std::vector<TableColumns> ow(static_cast<std::size_t>(nfunit));
    for (int u = 1; u <= nfunit; ++u) {
      og[static_cast<std::size_t>(u - 1)] = read_table(json, unit_path(u, gas_oil), gas_oil, err);
      ow[static_cast<std::size_t>(u - 1)] =
          read_table(json, unit_path(u, water_oil), water_oil, err);
    }
    store_tables(og, outnkrgo, outvsg, outvkrg, outvkrog, outvpcgo);
    store_tables(ow, outnkrwo, outvsw, outvkrw, outvkrow, outvpcow);
    // Capillary pressures are given in the work pressure unit.
    for (double& v : outvpcgo) v /= sha.presconv;
    for (double& v : outvpcow) v /= sha.presconv;
  } else if (keyword_is(type, "COREY")) {
    // Units with a missing or refused parameter are not tabulated.
    std::vector<bool> unit_valid(static_cast<std::size_t>(nfunit) + 1, true);
    for (int u = 1; u <= nfunit; ++u) {
      for (int side = 1; side <= 2; ++side) {
        const TableSide& keys = side == 1 ? gas_oil : water_oil;
        for (int j = 1; j <= 10; ++j) {
          // Every parameter is required: a missing one is not taken as 0.
          const std::string path =
              unit_path(u, keys) + "." + keys.parameters[static_cast<std::size_t>(j - 1)];
          if (!json.get(path, outparameters(u, j, side))) {
            report_missing_key(json, "Corey parameter missing", path, err);
            unit_valid[static_cast<std::size_t>(u)] = false;
          } else if (!check_range(path, outparameters(u, j, side), corey_parameter_range(j), err)) {
            unit_valid[static_cast<std::size_t>(u)] = false;
          }
        }
        outparameters(u, 9, side) /= sha.presconv;
      }
    }
    std::vector<TableColumns> og(static_cast<std::size_t>(nfunit));
    std::vector<TableColumns> ow(static_cast<std::size_t>(nfunit));
    for (int u = 1; u <= nfunit; ++u) {
      if (!unit_valid[static_cast<std::size_t>(u)]) continue;
      CoreyParameters pg{};
      CoreyParameters pw{};
      for (int j = 1; j <= 10; ++j) {
        pg[static_cast<std::size_t>(j - 1)] = outparameters(u, j, 1);
        pw[static_cast<std::size_t>(j - 1)] = outparameters(u, j, 2);
      }
      og[static_cast<std::size_t>(u - 1)] =
          corey_gas_oil(pg, /*swir=*/pw[1], unit_path(u, gas_oil), err);
      ow[static_cast<std::size_t>(u - 1)] = corey_water_oil(pw, unit_path(u, water_oil), err);
    }
    store_tables(og, outnkrgo, outvsg, outvkrg, outvkrog, outvpcgo);
    store_tables(ow, outnkrwo, outvsw, outvkrw, outvkrow, outvpcow);
  }
}

}  // namespace fimres
