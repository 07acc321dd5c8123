#include "output/step_logs.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "blackoil/bom_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "core/version.hpp"
#include "output/output_steps.hpp"
#include "output/print_data.hpp"

namespace fimres {

namespace {

constexpr int banner_width = 139;
constexpr int frame_field = 124;  // between "==" and "==" of a framed line
constexpr int compositional_width = 141;

const std::string program_title = "FIMRES  Version " + std::string(program_version);

std::string blank_line() {
  return std::string(banner_width, ' ');
}
std::string rule_line() {
  return std::string(6, ' ') + std::string(128, '=') + std::string(5, ' ');
}

// A framed line: six blanks, "==", the 124-character field, "==", five blanks.
std::string framed(const std::string& field) {
  return std::string(6, ' ') + "==" + fixed_text(field, frame_field) + "==" + std::string(5, ' ');
}
std::string framed_after(int blanks, std::string_view text) {
  return framed(std::string(static_cast<std::size_t>(blanks), ' ') + std::string(text));
}
// Centred: half the free blanks before the text, the rest (the odd one
// included) after it.
std::string framed_centred(std::string_view text) {
  const int free = frame_field - static_cast<int>(text.size());
  return framed_after(free > 0 ? free / 2 : 0, text);
}

// Summary heads of the Solver log.
std::string summary_rule() {
  return "  " + std::string(137, '=');
}
std::string summary_title() {
  return "  ==" + std::string(59, ' ') + "SUMMARY" + std::string(67, ' ') + "==";
}
constexpr std::string_view black_oil_heads =
    "  ==     TIME      TIME         Dt       Cut   Newt   Solv      TOL          EBM          EBM"
    "          EBM         DPMAX     DSMAX       ==";
constexpr std::string_view black_oil_units =
    "  ==     STEP     [Days]      [Days]     [-]    It     It       [-]          OIL          GAS"
    "          WAT         [psi]      [-]        ==";
constexpr std::string_view compositional_heads =
    "  ==     TIME      TIME         Dt       Cut   Newt   Solv      TOL          IMB          IEB"
    "        DPMAX     DMOLMAX     DTEMPMAX       ==";
// The degree sign is written in UTF-8, so the line is 142 bytes.
constexpr std::string_view compositional_units =
    "   ==     STEP     [Days]      [Days]     [-]    It     It       [-]          [%]          [%]"
    "        [psi]       [-]         [\xC2\xB0"
    "F]         ==";
// DTEMPMAX is a change in kelvin outside "FIELD" (temperconv 1).
constexpr std::string_view compositional_units_kelvin =
    "   ==     STEP     [Days]      [Days]     [-]    It     It       [-]          [%]          [%]"
    "        [psi]       [-]          [K]         ==";

// Heads of the Tolerances log.
constexpr std::string_view tolerances_heads =
    "      == TIME      TIME         Dt         DX           ABS          INF          REL       "
    "  STOL          IU           RX         ==     ";
constexpr std::string_view tolerances_units =
    "      == STEP     [Days]      [Days]       [-]          [-]          [-]          [-]       "
    "   [-]          [-]          [-]        ==     ";

void line(std::ostream& out, std::string_view text) {
  out << text << '\n';
}

// A text right-aligned in a field of `width` bytes, as the "A" edit
// descriptor writes it: blanks in front of a shorter text, the first `width`
// bytes of a longer one.
void right_aligned(std::ostream& out, std::string_view text, int width) {
  line(out, ff::edit_a(text, width));
}

void banner(std::ostream& out, std::string_view title) {
  const auto& sha = sha_variables;
  line(out, blank_line());
  line(out, rule_line());
  line(out, rule_line());
  line(out, framed(""));
  line(out, framed_centred(program_title));
  line(out, framed_after(45, "Fully Implicit Reservoir Simulator"));
  line(out, framed(""));
  for (std::string_view group : {"Grupo de Investigacion Korvel", "en Flujo Subterraneo",
                                 "Instituto Veltrano de Ciencias", "Sede Arvoral"}) {
    line(out, framed_centred(group));
  }
  line(out, framed(""));
  line(out, framed_after(54, title));
  line(out, framed(""));
  line(out, rule_line());
  line(out, ff::format("( A43,'   ',i4,'-',i2.2,'-',i2.2,'     ',i2.2,':',i2.2,':',i2.2 )",
                       {"        Date and Time of Start of Run:", sha.yr, sha.mon, sha.day, sha.hr,
                        sha.min, sha.sec}));
  line(out, rule_line());
}

// The Tolerances heads; the opening header and the repeated blocks put blank
// lines in front of them.
void tolerances_block(std::ostream& out) {
  line(out, rule_line());
  line(out, framed_after(59, "TOLERANCES"));
  line(out, rule_line());
  line(out, tolerances_heads);
  line(out, tolerances_units);
  line(out, rule_line());
  line(out, blank_line());
}

// `v` as Fw.d, or as ESw.2E2 when it does not fit.
std::string fixed_or_exponent(double v, int w, int d) {
  const std::string fixed = ff::edit_f(v, w, d);
  return fixed.find('*') == std::string::npos ? fixed : ff::edit_es(v, w, 2, 2);
}

}  // namespace

std::string count_column(long long count, int blanks, int width) {
  const std::string digits = std::to_string(count);
  const int size = static_cast<int>(digits.size());
  // Right-aligned in the blanks and the field together, one blank always
  // in front; wider than both, the count whole after one blank.
  const int field = std::max(blanks + width, size + 1);
  std::string text(static_cast<std::size_t>(field - size), ' ');
  text += digits;
  return text;
}

std::vector<ff::Item> step_columns() {
  const auto& sha = sha_variables;
  return {count_column(sha.it, 7, 5), fixed_or_exponent(sha.time / sha.timeconv, 8, 2),
          fixed_or_exponent(sha.dt / sha.timeconv, 8, 4)};
}

std::vector<ff::Item> count_columns() {
  const auto& sha = sha_variables;
  return {count_column(sha.cuts, 4, 3), count_column(sha.iterstep, 4, 3),
          count_column(sha.itersol, 4, 3)};
}

std::string solver_log_name() {
  return result_file("Solver", ".log");
}
std::string tolerances_log_name() {
  return result_file("Tolerances", ".log");
}

void write_tolerances_opening(std::ostream& out) {
  banner(out, "Tolerances Summary");
  line(out, blank_line());
  tolerances_block(out);
}

void write_solver_opening(std::ostream& out) {
  banner(out, "Time Step Summary");
  line(out, blank_line());
}

void write_black_oil_heads(std::ostream& out) {
  line(out, summary_rule());
  line(out, summary_title());
  line(out, summary_rule());
  line(out, black_oil_heads);
  line(out, black_oil_units);
  line(out, summary_rule());
  line(out, blank_line());
}

void write_compositional_heads(std::ostream& out) {
  right_aligned(out, summary_rule(), compositional_width);
  right_aligned(out, summary_title(), compositional_width);
  right_aligned(out, summary_rule(), compositional_width);
  right_aligned(out, compositional_heads, compositional_width);
  right_aligned(out,
                keyword_is(sha_variables.workunits, "FIELD") ? compositional_units
                                                               : compositional_units_kelvin,
                compositional_width);
  right_aligned(out, summary_rule(), compositional_width);
  right_aligned(out, "", compositional_width);
}

void print_summary() {
  auto& sha = sha_variables;
  const auto& bo = bom_variables;
  sha.un = sha.unlog;
  const std::string name = solver_log_name();
  std::ofstream log = append_result(name);
  // The larger saturation change; a gas change that is not a number gives way
  // to the water change.
  const double dsmax = std::isnan(bo.maxsg) ? bo.maxsw : std::max(bo.maxsg, bo.maxsw);
  std::vector<ff::Item> items = step_columns();
  const std::vector<ff::Item> counts = count_columns();
  items.insert(items.end(), counts.begin(), counts.end());
  items.insert(items.end(), {sha.error, bo.ebmo, bo.ebmg, bo.ebmw, bo.maxpo * sha.presconv, dsmax});
  line(log, ff::format("(A,'    ',A8,'    ',A8,A,A,A,"
                       "'    ',E9.2E2,'    ',E9.2E2, '    ',E9.2E2,'    ',E9.2E2,'    ',F7.2 ,"
                       " '    ', F7.4  )",
                       items));
  if (sha.it % 30 == 0) {
    line(log, blank_line());
    line(log, blank_line());
    write_black_oil_heads(log);
  }
  close_result(log, name);
}

void print_tolsummary() {
  auto& sha = sha_variables;
  sha.un = sha.untol;
  const std::string name = tolerances_log_name();
  std::ofstream log = append_result(name);
  std::vector<ff::Item> items = step_columns();
  items.insert(items.end(), {sha.errordx, sha.errorabs, sha.errorinf, sha.errorrel, sha.errors,
                             sha.erroriu, sha.errorrx});
  // The format holds one exponent field more than there are values: the
  // blanks in front of it are still written, so every line ends in four.
  line(log, ff::format("(A,'    ',A8,'    ',A8,'    ',E9.2E2,'    ',E9.2E2,'    ',"
                       "E9.2E2,'    ',E9.2E2,'    ',E9.2E2, '    ',E9.2E2,'    ',E9.2E2,'    ',"
                       "E9.2E2 )",
                       items));
  if (sha.it % 30 == 0) {
    line(log, blank_line());
    line(log, blank_line());
    tolerances_block(log);
  }
  close_result(log, name);
}

}  // namespace fimres
