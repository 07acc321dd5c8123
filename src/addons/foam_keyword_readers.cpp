#include "addons/foam_keyword_readers.hpp"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "addons/foam_variables.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "keyword_case/record_reader.hpp"

namespace fimres {

using keyword::Item;

namespace {

constexpr std::size_t result_name_width = 10;

// "<file>, line <n>" of the last line, where a read that met the end of the
// file stopped.
std::string at_end(const keyword::RecordReader& in) {
  return in.line_count() > 0 ? in.where(in.line_count()) : in.file_name();
}

void banner(const char* title) {
  ff::print_list({std::string("                    - ") + title});
  ff::print_list({""});
}

// One comma-separated item of a result list, read as a list-directed name:
// blanks around it and the quotes of a quoted name dropped, cut to 10.
std::string list_item(std::string_view item) {
  std::string name(trim(item));
  if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') &&
      name.back() == name.front()) {
    name = name.substr(1, name.size() - 2);
  }
  return fixed_text(name, result_name_width);
}

// A record "(A13, A)": a label in columns 1..13, then the comma list.
void read_result_list(keyword::RecordReader& in, const char* what, Array<std::string, 1>& names,
                      int& count) {
  std::string line;
  int number = 0;
  if (!in.next_line(line, number)) {
    throw keyword::ReadError(at_end(in) + ": the file ends before the foam " + what +
                             " result list");
  }
  const std::string list = line.size() > 13 ? line.substr(13, 2000) : std::string();
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    items.push_back(list_item(std::string_view(list).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  count = static_cast<int>(items.size());
  names.allocate(count);
  for (int m = 1; m <= count; ++m) names(m) = items[std::size_t(m - 1)];
}

std::string number_text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The sign a foam parameter must have.
enum class Sign { any, not_negative, positive };

// One labelled parameter record. Generation and coalescence constants are
// rates and may not be negative; the reference foamer concentration and the
// surface tension divide in the model and must be positive; no parameter may
// be other than finite.
void read_parameter(keyword::RecordReader& in, const char* key, double& target, Sign sign) {
  std::string label;
  double value = 0.0;
  const keyword::ReadResult read =
      in.read({Item::text(label, 10, std::string("the label of the foam parameter ") + key),
               Item::real(value, std::string("the foam parameter ") + key)});
  const bool holds = std::isfinite(value) && std::fabs(value) < 1e30 &&
                     (sign == Sign::any || (sign == Sign::not_negative && value >= 0.0) ||
                      (sign == Sign::positive && value > 0.0));
  if (!holds) {
    const char* rule = sign == Sign::positive       ? "a finite number above 0"
                       : sign == Sign::not_negative ? "a finite number not below 0"
                                                    : "a finite number";
    throw keyword::ReadError(in.where(read.last_line) + ": the foam parameter " + key + " is " +
                             number_text(value) + "; it must be " + rule +
                             " (below 1e30 in magnitude)");
  }
  target = value;
}

}  // namespace

void foam_read_data(keyword::RecordReader& in) {
  for (;;) {
    std::string word;
    if (!in.try_read({Item::text(word, 20, "a foam section word")}).ok()) {
      throw keyword::ReadError(at_end(in) +
                               ": the file ends inside the foam section, before \"...\"");
    }
    if (keyword_is(word, "...")) return;
    if (keyword_is(word, "FOAMINITIALSET")) {
      foam_read_initialset(in);
    } else if (keyword_is(word, "FOAMPARA")) {
      foam_read_foampara(in);
    }
  }
}

// writes: foam.foammethod, foamoutres, foamnoutr, foamoutwell, foamnoutw
void foam_read_initialset(keyword::RecordReader& in) {
  auto& foam = foam_variables;
  banner("Foamer Simulator Settings");
  std::string skipped;
  int number = 0;
  if (!in.next_line(skipped, number)) {
    throw keyword::ReadError(at_end(in) + ": the file ends inside the foam settings");
  }
  in.read({Item::text(foam.foammethod, 10, "the foam method")});
  read_result_list(in, "reservoir", foam.foamoutres, foam.foamnoutr);
  read_result_list(in, "well", foam.foamoutwell, foam.foamnoutw);
}

// writes: foam.foammodel, the model's parameters, a_k, b_k, c_k
void foam_read_foampara(keyword::RecordReader& in) {
  auto& f = foam_variables;
  banner("Foamer Simulator Parameters");
  in.read({Item::text(f.foammodel, 10, "the foam model")});
  // The parameter records in file order; "KOV" leaves out the two marked
  // as "KAM"'s own.
  struct Record {
    const char* key;
    double foam_variables_t::*member;
    Sign sign;
    bool kam_only;
  };
  static constexpr Record records[] = {
      {"kg_k", &foam_variables_t::kg_k, Sign::not_negative, false},
      {"kc_k", &foam_variables_t::kc_k, Sign::not_negative, false},
      {"swc_k", &foam_variables_t::swc_k, Sign::any, true},
      {"alfa_k", &foam_variables_t::alfa_k, Sign::any, false},
      {"xt_max", &foam_variables_t::xt_max, Sign::any, false},
      {"beta_k", &foam_variables_t::beta_k, Sign::any, false},
      {"pccr_max", &foam_variables_t::pccr_max, Sign::any, false},
      {"ref_foamer", &foam_variables_t::ref_foamer, Sign::positive, false},
      {"foam_corey", &foam_variables_t::foam_corey, Sign::any, false},
      {"surten", &foam_variables_t::surten, Sign::positive, false},
      {"gradpo", &foam_variables_t::gradpo, Sign::any, true},
  };
  const bool kam = keyword_is(f.foammodel, "KAM");
  if (kam || keyword_is(f.foammodel, "KOV")) {
    for (const Record& r : records) {
      if (r.kam_only && !kam) continue;
      read_parameter(in, r.key, f.*r.member, r.sign);
    }
  } else if (!keyword_is(f.foammodel, "KAMROSSEN")) {
    return;
  }
  f.a_k = static_cast<double>(0.33f);
  f.b_k = 1.0;
  f.c_k = static_cast<double>(0.33f);
}

}  // namespace fimres
