// Section ROCKFLUID of the keyword case file: the word "RPER" and the model,
// then for every flow unit a gas-oil and a water-oil table, given as tables
// ("TAB") or built on 20 rows from Corey ("COREY") or LET ("LET")
// parameters. Capillary pressures are converted to bar.
//
// The tables become the first rock-fluid tables of sha_variables and, as the
// format gives no other, the one rock-fluid system of kind "TAB" of the
// compositional model, with the end points the JSON reader derives from
// tables: the relative permeabilities of every case come from there.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/json_rockfluid_table.hpp"
#include "keyword_case/keyword_reading.hpp"

namespace fimres::keyword {

namespace {

constexpr std::size_t model_width = 5;
constexpr int built_rows = 20;

// One table of one unit: saturation, kr of gas (water), kr of oil, pc.
struct Table {
  std::vector<std::array<double, 4>> rows;
};

// Table side names in messages.
struct Side {
  const char* name;     // "gas-oil", "water-oil"
  const char* columns;  // heads
};
constexpr Side gas_oil{"gas-oil", "Sg, krg, krog, Pcgo"};
constexpr Side water_oil{"water-oil", "Sw, krw, krow, Pcow"};

// Saturations and relative permeabilities are fractions, the saturations
// strictly increasing (the abscissae of every lookup); pc finite.
bool check_table(Reading& reading, int u, const Side& side, const Table& table,
                 const std::vector<int>& lines) {
  static const char* const heads[4] = {"saturation", "k", "kro", "pc"};
  const std::string where = "ROCKFLUID unit " + std::to_string(u) + " " + side.name + " row ";
  bool valid = true;
  for (std::size_t k = 0; k < table.rows.size(); ++k) {
    const int line = lines.empty() ? 0 : lines[k];
    for (int c = 0; c < 4; ++c) {
      int err = 0;
      valid = check_range(
                  at_line(reading, line) + ": " + where + std::to_string(k + 1) + " " + heads[c],
                  table.rows[k][c], c < 3 ? value_range::fraction : value_range::finite, err) &&
              valid;
      if (err != 0) reading.err = 1;
    }
    if (k > 0 && valid && !(table.rows[k][0] > table.rows[k - 1][0])) {
      fault(reading, line,
            where + std::to_string(k + 1) + " saturation is " + case_number_text(table.rows[k][0]) +
                ": saturations must increase (row " + std::to_string(k) + " is " +
                case_number_text(table.rows[k - 1][0]) + ")");
      valid = false;
    }
  }
  return valid;
}

Table read_tab_side(Reading& reading, int u, const Side& side) {
  const std::string what =
      "the " + std::string(side.name) + " table of flow unit " + std::to_string(u);
  skip_words(reading, 4, "the column heads of " + what);
  const TableRows rows = read_table_rows(reading, 4, what);
  Table table;
  for (const auto& r : rows.rows) table.rows.push_back({r[0], r[1], r[2], r[3]});
  if (table.rows.empty()) {
    fault(reading, reading.file.lines_read(), what + " has no rows before this record");
  }
  if (!check_table(reading, u, side, table, rows.lines)) table.rows.clear();
  return table;
}

// The parameters of one table block, read one per record.
struct Parameters {
  double s1 = 0, s2 = 0, ko_end = 0, k_end = 0, pc_end = 0;
  double n_o = 0, n_k = 0, n_pc = 0;                            // COREY
  double l_o = 0, e_o = 0, t_o = 0, l_k = 0, e_k = 0, t_k = 0;  // LET
};

Parameters read_parameters(Reading& reading, int u, const Side& side, bool let) {
  Parameters p;
  const std::string of =
      " of the " + std::string(side.name) + " table of flow unit " + std::to_string(u);
  struct Entry {
    const char* name;
    double* value;
  };
  std::vector<Entry> entries = {{"s1", &p.s1},
                                {"s2", &p.s2},
                                {"ko_end", &p.ko_end},
                                {"k_end", &p.k_end},
                                {"pc_end", &p.pc_end}};
  if (let) {
    for (const Entry& e :
         {Entry{"L_o", &p.l_o}, Entry{"E_o", &p.e_o}, Entry{"T_o", &p.t_o}, Entry{"L_k", &p.l_k},
          Entry{"E_k", &p.e_k}, Entry{"T_k", &p.t_k}, Entry{"n_pc", &p.n_pc}}) {
      entries.push_back(e);
    }
  } else {
    for (const Entry& e : {Entry{"n_o", &p.n_o}, Entry{"n_k", &p.n_k}, Entry{"n_pc", &p.n_pc}}) {
      entries.push_back(e);
    }
  }
  int first_line = 0;
  for (const Entry& e : entries) {
    // The labels our files use: the parameter's name without underscores.
    std::string label = upper_case(e.name);
    label.erase(std::remove(label.begin(), label.end(), '_'), label.end());
    const int line = read_labelled_real(reading, *e.value, std::string(e.name) + of, label);
    if (first_line == 0) first_line = line;
    int err = 0;
    const std::string name = at_line(reading, line) + ": ROCKFLUID unit " + std::to_string(u) +
                             " " + side.name + " " + e.name;
    const std::string key(e.name);
    const ValueRange& range = key == "s1" || key == "s2" || key == "ko_end" || key == "k_end"
                                  ? value_range::fraction
                              : key == "pc_end" ? value_range::finite
                                                : value_range::non_negative;
    check_range(name, *e.value, range, err);
    if (err != 0) reading.err = 1;
  }
  // The saturations are normalised by 1 - s1 - s2.
  if (!(p.s1 + p.s2 < 1.0)) {
    fault(reading, first_line,
          "ROCKFLUID unit " + std::to_string(u) + " " + side.name + ": s1 + s2 is " +
              case_number_text(p.s1 + p.s2) + ": the table needs s1 + s2 below 1");
    p.s2 = 0.0;
    p.s1 = 0.0;
  }
  return p;
}

Table build_table(const Parameters& p, bool let) {
  const int n = built_rows;
  Table table;
  table.rows.resize(n);
  const double span = 1.0 - p.s1 - p.s2;
  const double ds = span / (n - 1);
  double s = p.s1;
  for (int i = 1; i <= n; ++i) {
    auto& row = table.rows[i - 1];
    if (i == 1) {
      row = {p.s1, 0.0, p.ko_end, p.pc_end};
      continue;
    }
    if (i == n) {
      row = {1.0 - p.s2, p.k_end, 0.0, 0.0};
      continue;
    }
    s += ds;  // accumulated row by row
    const double sn = (s - p.s1) / span;
    double k = 0.0;
    double ko = 0.0;
    if (let) {
      const double a = std::pow(sn, p.l_k);
      k = p.k_end * a / (a + p.e_k * std::pow(1.0 - sn, p.t_k));
      const double b = std::pow(1.0 - sn, p.l_o);
      ko = p.ko_end * b / (b + p.e_o * std::pow(sn, p.t_o));
    } else {
      k = p.k_end * std::pow(sn, p.n_k);
      ko = p.ko_end * std::pow(1.0 - sn, p.n_o);
    }
    row = {s, k, ko, p.pc_end * std::pow(1.0 - sn, p.n_pc)};
  }
  return table;
}

// The tables of every unit into the target arrays, sized by the largest
// table; capillary pressures to bar.
void store(const std::vector<Table>& gas, const std::vector<Table>& water,
           const RockFluidTables& t) {
  const auto& sha = sha_variables;
  const int nfunit = sha.nfunit;
  t.nkrgo.allocate(nfunit);
  t.nkrwo.allocate(nfunit);
  int ng = 0;
  int nw = 0;
  for (int u = 1; u <= nfunit; ++u) {
    t.nkrgo(u) = static_cast<int>(gas[u - 1].rows.size());
    t.nkrwo(u) = static_cast<int>(water[u - 1].rows.size());
    ng = std::max(ng, t.nkrgo(u));
    nw = std::max(nw, t.nkrwo(u));
  }
  for (auto* a : {&t.vsg, &t.vkrg, &t.vkrog, &t.vpcgo}) a->allocate(nfunit, ng);
  for (auto* a : {&t.vsw, &t.vkrw, &t.vkrow, &t.vpcow}) a->allocate(nfunit, nw);
  for (int u = 1; u <= nfunit; ++u) {
    for (int i = 1; i <= t.nkrgo(u); ++i) {
      const auto& r = gas[u - 1].rows[i - 1];
      t.vsg(u, i) = r[0];
      t.vkrg(u, i) = r[1];
      t.vkrog(u, i) = r[2];
      t.vpcgo(u, i) = r[3] / sha.presconv;
    }
    for (int i = 1; i <= t.nkrwo(u); ++i) {
      const auto& r = water[u - 1].rows[i - 1];
      t.vsw(u, i) = r[0];
      t.vkrw(u, i) = r[1];
      t.vkrow(u, i) = r[2];
      t.vpcow(u, i) = r[3] / sha.presconv;
    }
  }
}

}  // namespace

void read_rockfluid(Reading& reading) {
  auto& sha = sha_variables;
  read_rockfluid_tables(reading, {sha.model, sha.nkrgo1, sha.vsg1, sha.vkrg1, sha.vkrog1,
                                  sha.vpcgo1, sha.nkrwo1, sha.vsw1, sha.vkrw1, sha.vkrow1,
                                  sha.vpcow1});
  int err = 0;
  derive_single_tabular_system(err);
  if (err != 0) reading.err = 1;
}

void read_rockfluid_tables(Reading& reading, const RockFluidTables& tables) {
  const auto& sha = sha_variables;

  ff::print_list({"                    - Rock Fluid Data"});
  ff::print_list({""});

  std::string word;
  const ReadResult r =
      reading.file.read({Item::text(word, label_width, "the word RPER"),
                         Item::text(tables.model, model_width, "the rock-fluid model")});
  const int line = r.last_line;
  if (!keyword_is(word, "RPER")) {
    fatal(reading, line,
          "the first record of ROCKFLUID begins with \"" + std::string(trim_right(word)) +
              "\": RPER and the model (TAB, COREY or LET) expected");
  }
  const bool tab = keyword_is(tables.model, "TAB");
  const bool corey = keyword_is(tables.model, "COREY");
  const bool let = keyword_is(tables.model, "LET");
  if (!tab && !corey && !let) {
    fatal(reading, line,
          "the rock-fluid model \"" + std::string(trim_right(tables.model)) +
              "\" is not one of TAB, COREY, LET");
  }

  const int nfunit = sha.nfunit;
  std::vector<Table> gas(static_cast<std::size_t>(nfunit));
  std::vector<Table> water(static_cast<std::size_t>(nfunit));
  for (int u = 1; u <= nfunit; ++u) {
    if (tab) {
      skip_words(reading, 1, "the heading of flow unit " + std::to_string(u));
      gas[u - 1] = read_tab_side(reading, u, gas_oil);
      water[u - 1] = read_tab_side(reading, u, water_oil);
    } else {
      // Water-oil parameters first, then gas-oil.
      water[u - 1] = build_table(read_parameters(reading, u, water_oil, let), let);
      gas[u - 1] = build_table(read_parameters(reading, u, gas_oil, let), let);
    }
  }
  store(gas, water, tables);
}

}  // namespace fimres::keyword
