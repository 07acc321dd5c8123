#include "core/message.hpp"

#include <cmath>
#include <iostream>
#include <string>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres {

namespace {

constexpr std::string_view error_header =
    "============================== ERROR =================================";  // 70
constexpr std::string_view warning_header =
    "============================== WARNING =================================";  // 72

// Formats of the message lines.
constexpr std::string_view frame_format = "( A74 )";
// A well is named by its number, an integer, whatever the record carries it
// as.
constexpr std::string_view well_format = "(10X,A,I0)";
constexpr std::string_view well_text_format = "(10X,A,I0,A)";
constexpr std::string_view value_format = "(10X,A,ES15.6E3,2XA)";
constexpr std::string_view text_format = "(10X,A)";

// Unit labels of the work unit system, texts of 10 characters. A system
// outside the four gets blank labels.
struct UnitLabels {
  std::string pressure;
  std::string liquid_rate;
  std::string gas_rate;
};

UnitLabels labels_of(std::string_view workunits) {
  std::string_view pressure, liquid, gas;
  if (keyword_is(workunits, "FIELD")) {
    pressure = "psi", liquid = "bbl/day", gas = "MMScf/day";
  } else if (keyword_is(workunits, "SI")) {
    pressure = "kPa", liquid = gas = "m3/day";
  } else if (keyword_is(workunits, "LAB")) {
    pressure = "atm", liquid = gas = "cm3/s";
  } else if (keyword_is(workunits, "LABUN")) {
    pressure = "psi", liquid = gas = "cm3/min";
  }
  return {fixed_text(pressure, 10), fixed_text(liquid, 10), fixed_text(gas, 10)};
}

// a / b, or 0 when the factor b is 0 (a unit system outside the four).
double ratio(double a, double b) {
  return b != 0.0 ? a / b : 0.0;
}

void put(std::string_view fmt, std::initializer_list<ff::Item> items) {
  std::cout << ff::format(fmt, items) << '\n';
}

// A list-directed record (PRINT *): one leading blank, then the items.
void put_list(std::initializer_list<ff::Item> items) {
  std::cout << ff::list_directed(items) << '\n';
}

// PRINT * with no items writes an empty record.
void put_empty() {
  std::cout << '\n';
}

// "ERROR_NCUTS": the report of a time step whose cut limit was exceeded.
void report_ncuts(std::string_view text) {
  const auto& sha = sha_variables;
  const bool cmp = keyword_is(sha.flowmodel, "CMP");
  const bool bom = keyword_is(sha.flowmodel, "BOM");
  if (!cmp && !bom) return;

  put_empty();
  put_list({"    ================================ ERROR ==============================="});
  put_empty();
  put_list({"        The allowed number of cut has been exceeded!                      "});
  put_empty();
  put_list({"        Tolerance =", sha.error});
  if (cmp) {
    if (!is_blank(text)) put_list({"        " + std::string(trim_right(text))});
    put_empty();
    put_empty();
  } else {
    // Changes of the block at which the black-oil step check stopped: the
    // Newton step of the main system for that block starts after offset t.
    // Entries outside dk print as 0.
    const auto& dk = fdjr_type::state.mymain.dk;
    auto step = [&](int n) {
      const int idx = sha.t + n;
      if (!dk.allocated() || idx < dk.lbound(1) || idx > dk.ubound(1)) return 0.0;
      return std::abs(dk(idx));
    };
    put_empty();
    put_list({"        MAXPR =", static_cast<float>(step(1) * sha.presconv)});
    put_list({"        MAXSG =", static_cast<float>(step(2))});
    put_list({"        MAXSW =", static_cast<float>(step(3))});
    put_empty();
  }
  put_list({"        Dt [days] =", static_cast<float>(ratio(sha.dt, sha.timeconv))});
  put_empty();
  put_list({"    ======================================================================"});
}

}  // namespace

void message(std::string_view key, const std::array<double, 4>& well, std::string_view text) {
  const auto& sha = sha_variables;

  if (keyword_is(key, "ERROR_NCUTS")) {
    report_ncuts(text);
    // The run cannot go on: end it with a failure status (DECISIONS 1).
    stop_run(exit_run_failed, "");
  }

  const bool warnings = keyword_is(sha.consoleprint, "YES");
  const UnitLabels labels = labels_of(sha.workunits);

  // Values in work units. A gas rate (phase flag 0) is converted with the gas
  // volume factor so that it matches its label (MMScf/day in FIELD).
  const int number = static_cast<int>(std::lround(well[0]));
  const double pressure = well[1] * sha.presconv;
  const bool gas = well[3] == 0.0;
  const double rate = ratio(well[2] * sha.timeconv, gas ? sha.qgscconv : sha.qlscconv);
  const std::string& rate_label = gas ? labels.gas_rate : labels.liquid_rate;
  const double pwf_limit = sha.min_pwf * sha.presconv;
  const double pwf_upper_limit = sha.max_pwf * sha.presconv;

  auto open_box = [](std::string_view header) { put(frame_format, {header}); };
  auto close_box = [](std::size_t width) { put(frame_format, {std::string(width, '=')}); };
  auto text_line = [](std::string_view line) { put(text_format, {line}); };

  if (keyword_is(key, "ERROR_INITIAL_PWF")) {
    // A rate producer whose starting estimate lies below the lowest
    // bottom-hole pressure: it starts there, and the run goes on (a warning:
    // the well is switched to that pressure, with its own warning, only if a
    // converged step cannot deliver the rate above it).
    if (!warnings) return;
    open_box(warning_header);
    put(well_format, {"The initial condition for Pwf of the well ", number});
    put(value_format, {"has a value of :", pressure, labels.pressure});
    text_line("below the lowest Pwf: the well may not operate with the");
    put(value_format, {"indicated rate of :", rate, rate_label});
    put(value_format, {"It starts at a Pwf of :", pwf_limit, labels.pressure});
    text_line("and its operative condition will be changed to constant pressure");
    text_line("there if a converged time step cannot deliver the rate above it");
    close_box(warning_header.size());
  } else if (keyword_is(key, "ERROR_INITIAL_PWF_INJ")) {
    open_box(error_header);
    put(well_format, {"The initial condition for Pwf of the well ", number});
    put(value_format, {"has a value of :", pressure, labels.pressure});
    text_line("which is lower than the pressure of any perforated block");
    text_line("The well can not inject fluid with the indicated rate");
    put(value_format, {"of :", rate, rate_label});
    close_box(error_header.size());
  } else if (keyword_is(key, "ERROR_INITIAL_RATE")) {
    open_box(error_header);
    put(well_format, {"The indicated condition for pwf of the well ", number});
    put(value_format, {"has a value of :", pressure, labels.pressure});
    text_line("which is greater than the pressure of any perforated block");
    text_line("The well is not PRODUCER under the imposed conditions");
    close_box(error_header.size());
  } else if (keyword_is(key, "ERROR_INITIAL_RATE_INJ")) {
    open_box(error_header);
    put(well_format, {"The indicated condition for pwf of the well ", number});
    put(value_format, {"has a value of :", pressure, labels.pressure});
    text_line("which is lower than the pressure of any perforated block");
    text_line("The well is not INJECTOR under the imposed conditions");
    close_box(error_header.size());
  } else if (keyword_is(key, "INSUFFICIENT_PWF_INJ")) {
    if (!warnings) return;
    open_box(warning_header);
    put(well_text_format, {"The pwf of the well ", number, " is not enough"});
    text_line("to inject fluids. The well is going to set shutted");
    close_box(warning_header.size());
  } else if (keyword_is(key, "INSUFFICIENT_PWF_PROD")) {
    if (!warnings) return;
    open_box(warning_header);
    put(well_text_format, {"The pwf of the well ", number, " has the same"});
    text_line("value as the pressure of the block. The well is going to");
    text_line("set shutted");
    close_box(warning_header.size());
  } else if (keyword_is(key, "MAXIMUM_PWF_INJ") || keyword_is(key, "NEGATIVE_PWF_PROD")) {
    // A rate well that cannot deliver its rate within a bottom-hole pressure
    // limit: an injector below the upper one, a producer above the lower.
    if (!warnings) return;
    const bool upper = keyword_is(key, "MAXIMUM_PWF_INJ");
    const double limit = upper ? pwf_upper_limit : pwf_limit;
    open_box(warning_header);
    put(well_text_format, {"The pwf of the well ", number, " has reached"});
    put(value_format,
        {upper ? "a value higher than " : "a value lower than ", limit, labels.pressure});
    text_line("the operative condition of the well will be changed to constant");
    put(value_format, {"pressure with a value of: ", limit, labels.pressure});
    close_box(warning_header.size());
  } else if (keyword_is(key, "RATE_RESTORED")) {
    // A well at a bottom-hole pressure limit that can deliver its rate again
    // within it goes back to that rate.
    if (!warnings) return;
    const bool upper = std::abs(well[1] - sha.max_pwf) < std::abs(well[1] - sha.min_pwf);
    open_box(warning_header);
    put(well_text_format, {"The well ", number, " can deliver its rate again"});
    put(value_format, {"of : ", rate, rate_label});
    put(value_format,
        {upper ? "with a pwf lower than " : "with a pwf higher than ", pressure, labels.pressure});
    text_line("the operative condition of the well will be changed back");
    text_line("to that rate");
    close_box(warning_header.size());
  }
}

}  // namespace fimres
