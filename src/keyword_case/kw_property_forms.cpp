// The property-array forms of the RESERVOIR section. Every per-block quantity
// is given by a form record (a label and the form keyword) followed by the
// values its form asks for:
//   "CONS"  one value for every block;
//   "IVAR", "JVAR", "KVAR"  one value per column, row or layer;
//   "VAR"   one value per column of the first layer (its tops);
//   "ALL"   one value per block, i fastest, then j, then k;
//   "IJK"   (active flags) range records a:b c:d e:f of inactive blocks,
//           closed by a record of three words without a colon.
// Values land in the interior of the padded arrays (block (I, J, K) at
// (I + 1, J + 1, K + 1)); they stay in work units here.
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"
#include "keyword_case/keyword_reading.hpp"

namespace fimres::keyword {

namespace {

// Reads the form record; a form that is none of `allowed` ends the reading,
// since its value records would be taken for the next quantity's.
std::string read_form(Reading& reading, FormTarget& target,
                      std::initializer_list<std::string_view> allowed) {
  std::string label;
  std::string form;
  const ReadResult r =
      reading.file.read({Item::text(label, label_width, "the label of the " + target.name),
                         Item::text(form, label_width, "the form of the " + target.name)});
  target.line = r.lines[1] != 0 ? r.lines[1] : r.last_line;
  check_label(reading, r.lines[0] != 0 ? r.lines[0] : r.first_line, label, target.label,
              "the " + target.name);
  for (std::string_view a : allowed) {
    if (keyword_is(form, a)) return std::string(trim_right(form));
  }
  fatal(reading, target.line,
        "the form \"" + std::string(trim_right(form)) + "\" of the " + target.name +
            " is not one of " + word_list(allowed));
}

// One value on its own record (the value of "CONS").
double read_constant(Reading& reading, const FormTarget& target, const ValueRange& range) {
  const Values values = read_reals(reading, target, 1);
  check_no_more_values(reading, target, values, "CONS");
  check_values(reading, target, values, range);
  return values.v[0];
}

template <typename T, typename Value>
void fill_interior(Array<T, 3>& values, Value value) {
  const auto& sha = sha_variables;
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) values(i, j, k) = value(i, j, k);
    }
  }
}

}  // namespace

Values read_reals(Reading& reading, const FormTarget& target, int n) {
  Values values;
  values.v.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0);
  std::vector<Item> items;
  items.reserve(values.v.size());
  for (int m = 1; m <= n; ++m) {
    items.push_back(
        Item::real(values.v[m - 1], "value " + std::to_string(m) + " of the " + target.name));
  }
  const ReadResult r = reading.file.read(items);
  values.lines = r.lines;
  for (int& line : values.lines) {
    if (line == 0) line = r.last_line;
  }
  values.rest = r.rest;
  return values;
}

void check_no_more_values(Reading& reading, const FormTarget& target, const Values& values,
                          std::string_view form) {
  // The first item of the skipped text, as a list-directed read would take it.
  double next = 0.0;
  RecordReader rest("", values.rest);
  const ReadResult r = rest.try_read({Item::real(next, "a value")});
  if (!r.ok() || r.lines[0] == 0) return;  // no number: a note, a "/" or nothing
  const int line = values.lines.empty() ? target.line : values.lines.back();
  const std::size_t n = values.v.size();
  fault(reading, line,
        "the " + target.name + " (" + target.label + " " + std::string(form) + ") takes " +
            std::to_string(n) + (n == 1 ? " value" : " values") + ", but its line holds more: \"" +
            std::string(trim(reading.file.line_text(line))) + "\"");
}

bool check_values(Reading& reading, const FormTarget& target, const Values& values,
                  const ValueRange& range) {
  int bad = 0;
  std::size_t first = 0;
  for (std::size_t m = 0; m < values.v.size(); ++m) {
    if (range.holds(values.v[m])) continue;
    if (bad++ == 0) first = m;
  }
  if (bad == 0) return true;
  std::string text = "value " + std::to_string(first + 1) + " of the " + target.name + " is " +
                     case_number_text(values.v[first]) + ": " +
                     std::string(range.broken_rule(values.v[first]));
  if (bad > 1) text += " (" + std::to_string(bad) + " such values)";
  fault(reading, values.lines[first], text);
  return false;
}

void read_axis_sizes(Reading& reading, FormTarget& target, Array<double, 1>& sizes, int n,
                     std::string_view axis_form) {
  // Sizes of 0 or below give blocks without volume or turned inside out.
  const std::string form = read_form(reading, target, {"CONS", axis_form});
  if (form == "CONS") {
    const double v = read_constant(reading, target, value_range::positive);
    for (int m = 2; m <= n + 1; ++m) sizes(m) = v;
    return;
  }
  const Values values = read_reals(reading, target, n);
  check_values(reading, target, values, value_range::positive);
  for (int m = 1; m <= n; ++m) sizes(m + 1) = values.v[m - 1];
}

void read_first_layer_tops(Reading& reading, FormTarget& target) {
  auto& sha = sha_variables;
  const std::string form = read_form(reading, target, {"CONS", "VAR"});
  if (form == "CONS") {
    const double v = read_constant(reading, target, value_range::finite);
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) sha.ltop(i, j, 2) = v;
    }
    return;
  }
  const Values values = read_reals(reading, target, sha.nx * sha.ny);
  check_values(reading, target, values, value_range::finite);
  for (int j = 2; j <= sha.nj - 1; ++j) {
    for (int i = 2; i <= sha.ni - 1; ++i) {
      sha.ltop(i, j, 2) = values.v[(j - 2) * sha.nx + (i - 2)];
    }
  }
}

bool read_block_reals(Reading& reading, FormTarget& target, Array<double, 3>& values) {
  const auto& sha = sha_variables;
  const std::string form = read_form(reading, target, {"CONS", "IVAR", "JVAR", "KVAR", "ALL"});
  // Ranges are checked over the blocks once the activity is known.
  if (form == "CONS") {
    const Values one = read_reals(reading, target, 1);
    check_no_more_values(reading, target, one, form);
    const bool ok = check_values(reading, target, one, value_range::finite);
    fill_interior(values, [&](int, int, int) { return one.v[0]; });
    return ok;
  }
  const int n = form == "IVAR"   ? sha.nx
                : form == "JVAR" ? sha.ny
                : form == "KVAR" ? sha.nz
                                 : sha.nx * sha.ny * sha.nz;
  const Values list = read_reals(reading, target, n);
  const bool ok = check_values(reading, target, list, value_range::finite);
  fill_interior(values, [&](int i, int j, int k) {
    const int m = form == "IVAR"   ? i - 1
                  : form == "JVAR" ? j - 1
                  : form == "KVAR" ? k - 1
                                   : (k - 2) * sha.nx * sha.ny + (j - 2) * sha.nx + (i - 1);
    return list.v[m - 1];
  });
  return ok;
}

void read_active_flags(Reading& reading, FormTarget& target) {
  auto& sha = sha_variables;
  const std::string form = read_form(reading, target, {"CONS", "ALL", "IJK"});
  if (form == "CONS") {
    // The value is read and not used: "CONS" makes every block active.
    read_constant(reading, target, value_range::finite);
    fill_interior(sha.lib, [](int, int, int) { return 1; });
    return;
  }
  if (form == "ALL") {
    const int n = sha.nx * sha.ny * sha.nz;
    std::vector<int> flags(static_cast<std::size_t>(n), 0);
    std::vector<Item> items;
    items.reserve(flags.size());
    for (int m = 1; m <= n; ++m) {
      items.push_back(Item::integer(flags[m - 1], "active flag " + std::to_string(m)));
    }
    const ReadResult r = reading.file.read(items);
    int bad = 0;
    int first = 0;
    for (int m = 1; m <= n; ++m) {
      const int f = flags[m - 1];
      if (f != 0 && f != 1 && bad++ == 0) first = m;
    }
    fill_interior(sha.lib, [&](int i, int j, int k) {
      const int f = flags[(k - 2) * sha.nx * sha.ny + (j - 2) * sha.nx + (i - 2)];
      return f == 1 ? 1 : 0;
    });
    if (bad > 0) {
      std::string text = "active flag " + std::to_string(first) + " is " +
                         std::to_string(flags[first - 1]) + ", not 0 (inactive) or 1 (active)";
      if (bad > 1) text += " (" + std::to_string(bad) + " such values)";
      fault(reading, r.lines[first - 1] != 0 ? r.lines[first - 1] : r.last_line, text);
    }
    return;
  }

  // "IJK": every block active, then the ranges of inactive blocks.
  fill_interior(sha.lib, [](int, int, int) { return 1; });
  const std::array<const char*, 3> axes = {"i", "j", "k"};
  const std::array<int, 3> extent = {sha.nx, sha.ny, sha.nz};
  while (true) {
    std::array<std::string, 3> tokens;
    const ReadResult r = reading.file.read({Item::text(tokens[0], label_width, "an i range"),
                                            Item::text(tokens[1], label_width, "a j range"),
                                            Item::text(tokens[2], label_width, "a k range")});
    const int line = r.last_line;
    bool ranges = true;
    for (const std::string& t : tokens) ranges = ranges && t.find(':') != std::string::npos;
    if (!ranges) return;  // the closing record

    std::array<int, 3> low{};
    std::array<int, 3> high{};
    bool inside = true;
    for (int a = 0; a < 3; ++a) {
      const std::string token(trim_right(tokens[a]));
      const std::size_t colon = token.find(':');
      int values[2] = {0, 0};
      const std::string sides[2] = {token.substr(0, colon), token.substr(colon + 1)};
      for (int s = 0; s < 2; ++s) {
        RecordReader side("", sides[s]);
        const ReadResult v = side.try_read({Item::integer(values[s], "")});
        if (!v.ok() || sides[s].find_first_of(" ,/") != std::string::npos) {
          fatal(reading, line,
                "the " + std::string(axes[a]) + " range \"" + token +
                    "\" of the inactive blocks is not two whole numbers a:b");
        }
      }
      low[a] = values[0];
      high[a] = values[1];
      for (int v : values) {
        if (v < 1 || v > extent[a]) {
          inside = false;
          fault(reading, line,
                "the " + std::string(axes[a]) + " range \"" + token +
                    "\" of the inactive blocks leaves the grid (1 to " + std::to_string(extent[a]) +
                    ")");
          break;
        }
      }
    }
    if (!inside) continue;
    for (int K = low[2]; K <= high[2]; ++K) {
      for (int J = low[1]; J <= high[1]; ++J) {
        for (int I = low[0]; I <= high[0]; ++I) sha.lib(I + 1, J + 1, K + 1) = 0;
      }
    }
  }
}

void read_flow_unit_numbers(Reading& reading, FormTarget& target) {
  auto& sha = sha_variables;
  const std::string form = read_form(reading, target, {"CONS", "KVAR"});
  if (form == "CONS") {
    // The value is read and not used: "CONS" puts every block in unit 1.
    read_constant(reading, target, value_range::finite);
    fill_interior(sha.lunit, [](int, int, int) { return 1; });
    return;
  }
  const Values list = read_reals(reading, target, sha.nz);
  check_values(reading, target, list, value_range::finite);
  // The later sections index their per-unit tables by unit number, and the
  // grid numbers the blocks unit by unit, layer by layer: so the units of the
  // layers, from the top, start at 1 and never decrease or skip a number.
  std::vector<int> units;
  bool good = true;
  for (int layer = 1; layer <= sha.nz && good; ++layer) {
    const double t = std::trunc(list.v[layer - 1]);
    if (!std::isfinite(t)) {
      good = false;  // reported with the values
      break;
    }
    const int previous = units.empty() ? 0 : units.back();
    std::string rule;
    if (t < 1.0) {
      rule = "flow units are numbered from 1";
    } else if (t > sha.nz) {
      rule = "there are only " + std::to_string(sha.nz) + " layers to number";
    } else if (t < previous) {
      rule = "it lies under a layer of flow unit " + std::to_string(previous) +
             "; each flow unit takes consecutive layers, numbered from 1 at the top";
    } else if (t > previous + 1) {
      rule = "flow unit " + std::to_string(previous + 1) + " has no layer";
    }
    if (!rule.empty()) {
      fault(reading, list.lines[layer - 1],
            "the flow unit of layer " + std::to_string(layer) + " is " +
                case_number_text(list.v[layer - 1]) + ": " + rule);
      good = false;
      break;
    }
    units.push_back(static_cast<int>(t));
  }
  // Units are stored only when every layer's is sound, so that nothing is
  // sized by an arbitrary number; the case is rejected anyway.
  fill_interior(sha.lunit, [&](int, int, int k) { return good ? units[k - 2] : 0; });
}

}  // namespace fimres::keyword
