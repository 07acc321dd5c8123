/*
 * Turns lookups that gave nothing and values outside their limits into printed lines plus an error
 * flag. A section reader does a lookup first, then calls a report function if nothing came back or
 * a check function on the value it got. The checks hand their text to report_fault, while
 * ValueRange decides which rule a number breaks and supplies the wording. In these functions err
 * is only ever set to 1 and never reset, so a reader can run many checks in a row and test it once
 * at the end.
 */
#include "json_case/json_generic_error.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/text.hpp"

namespace fimres {

void report_fault(std::string_view line, int& err) {
  ff::print_list({line});
  err = 1;
}

// A pending document error must be handled first: while it stands every lookup finds nothing, so
// absent() could not be relied on. Printing clears it, and later lookups work again.
void report_absent(JsonDocument& json, std::string_view path, std::string_view missing, int& err) {
  if (json.failed()) {
    json.print_error();
    err = 1;
  } else if (json.absent(path)) {
    // The line names the key: its path follows a message that does not.
    const std::string key(trim_right(path));
    // "Foam surten object not found" does not contain "com.foam.parameters.surten", so the path is
    // appended; a message that already holds the full path stays as it is.
    report_fault(std::string(missing).find(key) == std::string::npos
                     ? std::string(missing) + " (" + key + ")"
                     : std::string(missing),
                 err);
  } else {
    // The value is there but of the wrong type, and the lookup has already printed its line.
    err = 1;
  }
}

void report_missing_key(JsonDocument& json, std::string_view message, std::string_view path,
                        int& err) {
  // With the path already in the text, report_absent does not append it a second time.
  report_absent(json, path, std::string(message) + " (" + std::string(path) + ")", err);
}

namespace {

// The range itself, without the bound on the magnitude.
bool within(const ValueRange& range, double value) {
  // Needed because a closed infinite bound would accept infinity itself.
  if (!std::isfinite(value)) return false;
  if (range.low_open ? !(value > range.low) : !(value >= range.low)) return false;
  if (range.high_open ? !(value < range.high) : !(value <= range.high)) return false;
  return true;
}

}  // namespace

bool ValueRange::holds(double value) const {
  return broken_rule(value).empty();
}

std::string_view ValueRange::broken_rule(double value) const {
  // The interval's own rule wins over the magnitude limit: against "positive", -1e+40 gives "must
  // be positive", while 1e+40 passes the interval and gets the text below.
  if (!within(*this, value)) return rule;
  if (!(std::abs(value) < largest_case_value)) {
    return "must lie below 1e+30 in magnitude (larger values overflow the arithmetic)";
  }
  return {};
}

std::string case_number_text(double value) {
  // The shortest form of a double takes at most 24 characters. to_chars writes no terminating
  // zero, so the length comes from result.ptr.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool check_range(std::string_view path, double value, const ValueRange& range, int& err) {
  const std::string_view broken = range.broken_rule(value);
  if (broken.empty()) return true;
  report_fault(std::string(path) + " is " + case_number_text(value) + ": " + std::string(broken),
               err);
  return false;
}

bool check_list_range(std::string_view path, const Array<double, 1>& values,
                      const ValueRange& range, int& err) {
  // A list that was never allocated passes without setting err, so true does not mean the list was
  // found.
  if (!values.allocated()) return true;
  int bad = 0;
  int first = 0;
  for (int m = values.lbound(1); m < values.lbound(1) + values.size(1); ++m) {
    if (range.holds(values(m))) continue;
    // For 1, -2, -3 against "non_negative", first stays 2 and bad ends at 2, giving "(2) is -2:
    // must not be negative (2 such values)".
    if (bad++ == 0) first = m;
  }
  if (bad == 0) return true;
  std::string line = std::string(path) + "(" + std::to_string(first) + ") is " +
                     case_number_text(values(first)) + ": " +
                     std::string(range.broken_rule(values(first)));
  if (bad > 1) line += " (" + std::to_string(bad) + " such values)";
  report_fault(line, err);
  return false;
}

bool check_keyword(std::string_view path, std::string_view value,
                   std::initializer_list<std::string_view> allowed, int& err) {
  for (const std::string_view name : allowed) {
    if (keyword_is(value, name)) return true;
  }
  std::string names;
  for (const std::string_view name : allowed) {
    names += (names.empty() ? "\"" : ", \"") + std::string(name) + "\"";
  }
  report_fault(
      std::string(path) + " \"" + std::string(trim_right(value)) + "\" is not one of " + names,
      err);
  return false;
}

void json_reading_error(JsonDocument& json, bool failed, int& err, bool required, bool found,
                        std::string_view name, std::string_view path) {
  // A document error sets err even for an optional value; an optional value that is merely not
  // found passes silently.
  if (failed) {
    json.print_error();
    err = 1;
  } else if (required && !found) {
    ff::print_list({std::string(name) + " object not Found" +
                    (path.empty() ? "" : " (" + std::string(path) + ")")});
    err = 1;
  }
}

void spc_json_pol_error(const Array<double, 1>& values, int expected, std::string_view name,
                        int& err, std::string_view path, std::string_view reference) {
  // An array that was never read counts as empty.
  const int n = values.allocated() ? values.size(1) : 0;
  // With n = 0 the loops below never touch an unallocated array.
  const int first = values.allocated() ? values.lbound(1) : 1;
  // The place of a fault: nothing without the key paths.
  const auto at = [&](const std::string& what) {
    return path.empty() ? std::string() : " (" + what + ")";
  };
  // Positions are printed counting from 1, whatever the array's lower bound.
  const auto element = [&](int i) {
    return std::string(path) + "(" + std::to_string(i - first + 1) + ") is " +
           case_number_text(values(i));
  };

  if (n != expected) {
    // The described text names the list counted against by its last key.
    const std::size_t dot = reference.rfind('.');
    // Without a dot in the reference, npos + 1 wraps to 0 and the whole text is taken.
    const std::string counted = reference.empty() ? "reference_concentration_Ref_Conc"
                                                  : std::string(reference.substr(dot + 1));
    ff::print_list({"Polymer " + std::string(name) + " object size not consistent with " +
                    counted + " object size" +
                    at(std::string(path) + " holds " + std::to_string(n) + " values, " +
                       std::string(reference) + " " + std::to_string(expected))});
    err = 1;
  }

  if (keyword_is(name, "flow behavior index")) {
    for (int i = first; i < first + n; ++i) {
      if (values(i) >= 1.0) {
        ff::print_list(
            {"Error: The polymer flow behavior index values cannot be greater than or "
             "equal to 1" +
             at(element(i))});
        err = 1;
        break;
      }
    }
  } else if (keyword_is(name, "reference concentration") && n >= 2) {
    for (int i = first + 1; i < first + n; ++i) {
      // Equal neighbours are refused too: 0, 0.5, 0.5 reports element 3 as "0.5 after 0.5".
      if (!(values(i) > values(i - 1))) {
        ff::print_list(
            {"Error: The polymer concentration values must be ordered in an increasing order" +
             at(element(i) + " after " + case_number_text(values(i - 1)))});
        err = 1;
        break;
      }
    }
  }
}

}  // namespace fimres
