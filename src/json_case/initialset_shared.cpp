/*
 * Gathers the start of a run: the tables of result names, the phase words, the clock, the banner,
 * and the check of names that become parts of result file names. The banner prints the date and
 * time fields of sha_variables as they stand, so they must be set before it is called. The name
 * check works in two steps, a scan that finds the first bad character and a caller that turns it
 * into a fault through `err`.
 */
#include "json_case/initialset_shared.hpp"

#include <algorithm>
#include <string>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "core/run_clock.hpp"
#include "core/sha_variables.hpp"
#include "core/version.hpp"
#include "json_case/json_generic_error.hpp"

namespace fimres {

namespace {

// With the 4 blanks and the two "==" this makes 4 + 2 + 66 + 2 = 74 characters, the width of the
// A74 format and of rule_line; change them together.
constexpr int frame_width = 66;  // text field between the "==" of a framed line

const std::string rule_line = "    " + std::string(70, '=');

void print_a74(std::string_view text) {
  ff::print("( A74 )", {text});
}

// 4 blanks, "==", the text centred in 66 characters (the odd blank after it), "==".
std::string framed(std::string_view text) {
  // Cutting first keeps both blank counts from going negative, which as a string length would
  // become a huge number. A text of 29 characters gets 18 blanks before it and 19 after.
  const std::string_view cut = text.substr(0, std::min<std::size_t>(text.size(), frame_width));
  const int before = (frame_width - static_cast<int>(cut.size())) / 2;
  const int after = frame_width - static_cast<int>(cut.size()) - before;
  return "    ==" + std::string(before, ' ') + std::string(cut) + std::string(after, ' ') + "==";
}

}  // namespace

// Built at the first call and kept to the end of the program, so callers may hold the reference.
// Since `other` is set, an unlisted name is judged as other and not refused.
const CaseWords& reservoir_results() {
  static const CaseWords words{
      {"PRES", "SO", "SG", "SW", "SAT", "MOLARFRAC", "MOLES", "TEMP", "DENS", "MOLW", "VISC",
       "PERMI", "POR", "TENTH", "PHENTH", "HEATLOSS"},
      10,
      case_words::no_result};
  return words;
}

const CaseWords& well_results() {
  static const CaseWords words{
      {"BHFP", "BHFT", "API", "CMAC", "CMPHRATE", "CMRATE", "GLOBALZ", "PHRCAC", "PHRCRATE",
       "PHSCAC", "PHSCRATE", "VISC", "QOSC", "QGSC", "QWSC", "QOAC", "QGAC", "QWAC"},
      10,
      case_words::no_result};
  return words;
}

// Unlike the CaseWords tables, this ignores case and blanks at both ends, so " wat" gives 3. The
// whole word must match; an empty or unknown one gives 0 with no message, which the caller has to
// handle.
int fluid_phase_word(std::string_view name) {
  const std::string word = upper_case(trim(name));
  if (word == "OIL") return 1;
  if (word == "GAS") return 2;
  if (word == "WAT" || word == "WATER") return 3;
  return 0;
}

void start_clock() {
  sha_variables.time_begin = processor_seconds();
  query_date_and_time();
}

void print_start_banner() {
  const std::string frame = framed("");
  print_a74("");
  print_a74(rule_line);
  print_a74(rule_line);
  print_a74(frame);
  print_a74(framed("fimres " + std::string(program_version)));
  print_a74(framed("Fully Implicit Reservoir Simulator"));
  print_a74(frame);
  print_a74(framed("Grupo de Investigacion Korvel"));
  print_a74(framed("en Flujo Subterraneo"));
  print_a74(framed("Instituto Veltrano de Ciencias"));
  print_a74(framed("Sede Arvoral"));
  print_a74(frame);
  print_a74(rule_line);
  const auto& sha = sha_variables;
  // I2.2 pads with zeros, so month 5 and day 3 print as 05-03. The label fills the 38 characters
  // of A38 exactly.
  ff::print("( A38,'   ',I4,'-',I2.2,'-',I2.2,'     ',I2.2,':',I2.2,':',I2.2 )",
            {"        Date and Time of Start of Run:", sha.yr, sha.mon, sha.day, sha.hr, sha.min,
             sha.sec});
  print_a74(rule_line);
  print_a74("");
}

std::optional<NameCharacterFault> file_name_character_fault(std::string_view name) {
  std::size_t position = 0;
  for (std::size_t k = 0; k < name.size(); ++k) {
    // Continuation bytes are passed over so that `position` counts characters from 1, not bytes:
    // in "ñ/" the slash is the third byte but is reported at character 2.
    if (is_utf8_continuation(name[k])) continue;
    ++position;
    const auto byte = static_cast<unsigned char>(name[k]);
    // C1 controls, U+0080 to U+009F, are the two bytes C2 80 to C2 9F.
    const bool c1 =
        byte == 0xC2 && k + 1 < name.size() && static_cast<unsigned char>(name[k + 1]) <= 0x9F;
    // Tested ahead of the control range, which includes zero and would otherwise give it the less
    // exact wording.
    if (byte == 0) return NameCharacterFault{position, "a zero character"};
    if (byte < 0x20 || byte == 0x7F || c1) {
      return NameCharacterFault{position, "a control character"};
    }
    if (byte == '/' || byte == '\\') {
      return NameCharacterFault{position,
                                joined({"the path separator \"", name.substr(k, 1), "\""})};
    }
  }
  return std::nullopt;
}

void check_file_name_part(std::string_view what, std::string_view where, std::string_view name,
                          int& err) {
  const std::string shown = joined({what, " \"", excerpt(trim_right(name)), "\" of ", where});
  // The scan sees the whole name, while the quoted form drops trailing blanks. A name gets at most
  // one fault line: "a/../b" is reported for its first slash only.
  if (const auto fault = file_name_character_fault(name)) {
    report_fault(shown + " holds " + fault->what + " at character " +
                     std::to_string(fault->position) +
                     ": a name that names result files may hold no zero or control character "
                     "and no \"/\" or \"\\\"",
                 err);
    return;
  }
  // Two dots in a row are refused anywhere, as in "run..1", while single dots such as "v1.2" pass.
  // An empty name passes both checks.
  if (name.find("..") == std::string_view::npos) return;
  report_fault(shown + " may not contain \"/\" or \"..\"", err);
}

}  // namespace fimres
