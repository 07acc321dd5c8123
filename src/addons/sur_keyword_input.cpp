// The surfactant subsection of the keyword case file's component section,
// and the surfactant values of the well-schedule records that both case
// forms share. The readers read list-directed records from where the reader
// stands; a fault throws keyword::ReadError naming the file and the line.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "addons/sur_input.hpp"
#include "addons/sur_variables.hpp"
#include "common/allocate.hpp"
#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "keyword_case/record_reader.hpp"
#include "output/json/json_variables.hpp"

namespace fimres {

using keyword::Item;

namespace {

constexpr std::size_t name_width = 10;  // output names
constexpr int label_columns = 13;       // label of an output-name record

// "<file>, line <n>" of the last line, where a read that met the end of the
// file stopped.
std::string at_end(const keyword::RecordReader& in) {
  return in.line_count() > 0 ? in.where(in.line_count()) : in.file_name();
}

void title(const char* text) {
  ff::print_list({text});
  ff::print_list({""});
}

[[noreturn]] void fault(const keyword::RecordReader& in, int line, const std::string& what) {
  throw keyword::ReadError(in.where(line) + ": " + what);
}

// A physical value of the input must be a finite number not below zero.
void check_value(const keyword::RecordReader& in, int line, double value, const std::string& what) {
  if (!std::isfinite(value) || value < 0.0) {
    fault(in, line,
          what + " is" + ff::list_directed({value}) + "; it must be a number not below zero");
  }
}

// The names of a comma-separated list, each the first word of its part cut
// to 10 characters. An empty part, or a name that would leave the results
// folder as a file name, is a fault.
std::vector<std::string> split_names(const keyword::RecordReader& in, int line,
                                     std::string_view list) {
  std::vector<std::string> names;
  for (;;) {
    const std::size_t comma = list.find(',');
    std::string_view part = trim(list.substr(0, comma));
    part = part.substr(0, part.find_first_of(" \t"));
    if (part.empty())
      fault(in, line, "an output name is empty (two commas in a row or one at the end)");
    if (part.find('/') != std::string_view::npos || part.find("..") != std::string_view::npos) {
      fault(in, line,
            "the output name \"" + std::string(part) + "\" may not contain \"/\" or \"..\"");
    }
    names.push_back(fixed_text(part, name_width));
    if (comma == std::string_view::npos) break;
    list = list.substr(comma + 1);
  }
  return names;
}

// Reads one output-name record into `names` and its count, and appends the
// names to the run's result-name list.
void read_name_record(keyword::RecordReader& in, const char* what, Array<std::string, 1>& names,
                      int& count, Array<std::string, 1>& all, int& total) {
  std::string line;
  int number = 0;
  if (!in.next_line(line, number)) {
    throw keyword::ReadError(at_end(in) + ": the file ends before the " + what +
                             " of the surfactant output");
  }
  const std::string_view list =
      line.size() > label_columns ? std::string_view(line).substr(label_columns) : "";
  const std::vector<std::string> read = split_names(in, number, list);
  allocate_new(names, what, static_cast<int>(read.size()));
  for (std::size_t m = 0; m < read.size(); ++m) names(static_cast<int>(m) + 1) = read[m];
  count = static_cast<int>(read.size());

  Array<std::string, 1> grown(total + count);
  for (int m = 1; m <= total; ++m) grown(m) = all(m);
  for (const std::string& name : read) grown(++total) = name;
  all = std::move(grown);
}

// The first word of a record (blanks, tabs and commas separate words).
std::string first_word(std::string_view line) {
  std::string_view word = trim(line);
  return std::string(word.substr(0, word.find_first_of(" \t,")));
}

// True when the record holds a word and then an integer.
bool has_word_and_number(std::string_view line) {
  std::string_view rest = trim(line);
  const std::size_t end = rest.find_first_of(" \t,");
  if (end == std::string_view::npos) return false;
  rest = trim(rest.substr(end));
  if (!rest.empty() && rest.front() == ',') rest = trim(rest.substr(1));
  rest = rest.substr(0, rest.find_first_of(" \t,/"));
  if (rest.empty()) return false;
  std::size_t digits = rest.front() == '-' || rest.front() == '+' ? 1 : 0;
  if (digits == rest.size()) return false;
  for (; digits < rest.size(); ++digits) {
    if (rest[digits] < '0' || rest[digits] > '9') return false;
  }
  return true;
}

// A list ends at the first record that is not one of its rows; when that
// record is the end of the subsection or the next subsection's keyword, it
// is still read as such.
std::string ending_keyword(std::string_view word) {
  for (const char* key : {"...", "KINETICS", "SURINITIALSET", "SURTREATMENT", "SURWELLCONS"}) {
    if (word == key) return std::string(word);
  }
  return "";
}
std::string ending_word(const keyword::RecordReader& in, const keyword::ReadResult& read) {
  if (read.first_line == 0) return "";
  return ending_keyword(first_word(in.line_text(read.first_line)));
}

std::string kinetics_table(keyword::RecordReader& in);
std::string well_values(keyword::RecordReader& in);

}  // namespace

// reads: subsection keywords until "..."
void sur_read_data(keyword::RecordReader& in) {
  std::string word;  // a keyword that ended the last list, else empty
  for (;;) {
    if (word.empty()) {
      const keyword::ReadResult result =
          in.try_read({Item::text(word, 20, "a subsection keyword")});
      if (result.status == keyword::ReadStatus::end_of_file) {
        throw keyword::ReadError(at_end(in) +
                                 ": the file ends inside the surfactant subsection (no \"...\")");
      }
      if (!result.ok()) {
        word.clear();
        continue;  // not a word: the record is skipped
      }
    }
    std::string next;
    if (keyword_is(word, "...")) return;
    if (keyword_is(word, "KINETICS")) {
      next = kinetics_table(in);
    } else if (keyword_is(word, "SURINITIALSET")) {
      sur_read_initialset(in);
    } else if (keyword_is(word, "SURTREATMENT")) {
      sur_read_treatment(in);
    } else if (keyword_is(word, "SURWELLCONS")) {
      next = well_values(in);
    }
    word = next;
  }
}

// reads: the head record and the rows   writes: sur.nxs, sur.vxs, sur.vxsme, sur.vks
void read_surk(keyword::RecordReader& in) {
  kinetics_table(in);
}

// reads: "WELL" records and their value records
// writes: sur.vvlxs, sur.vvlxs1, sur.vvlxs2
void sur_read_wellcons(keyword::RecordReader& in) {
  well_values(in);
}

namespace {

// The kinetics table; returns the keyword that ended it, if any.
std::string kinetics_table(keyword::RecordReader& in) {
  auto& sur = sur_variables;
  title("                    - Surfactant kinetic");
  std::string head;
  in.read({Item::text(head, 20, "the first head of the kinetics table"),
           Item::text(head, 20, "the second head of the kinetics table"),
           Item::text(head, 20, "the third head of the kinetics table")});
  struct Row {
    double x, xsme, ks;
  };
  std::vector<Row> rows;
  std::string ending;
  for (;;) {
    Row row{};
    const keyword::ReadResult read =
        in.try_read({Item::real(row.x, "the concentration of a kinetics row"),
                     Item::real(row.xsme, "the adsorbed concentration of a kinetics row"),
                     Item::real(row.ks, "the rate constant of a kinetics row")});
    if (!read.ok()) {
      ending = ending_word(in, read);  // the record that ends the table is consumed
      break;
    }
    const std::string row_name = "kinetics row " + std::to_string(rows.size() + 1);
    check_value(in, read.last_line, row.x, "the concentration of " + row_name);
    check_value(in, read.last_line, row.xsme, "the adsorbed concentration of " + row_name);
    check_value(in, read.last_line, row.ks, "the rate constant of " + row_name);
    rows.push_back(row);
  }
  if (rows.empty()) {
    fault(in, in.lines_read(), "the KINETICS table of the surfactant has no rows");
  }
  const int n = static_cast<int>(rows.size());
  allocate_new(sur.vxs, "vxs", n);
  allocate_new(sur.vxsme, "vxsme", n);
  allocate_new(sur.vks, "vks", n);
  for (int r = 1; r <= n; ++r) {
    const Row& row = rows[static_cast<std::size_t>(r - 1)];
    sur.vxs(r) = row.x / 1000.0;
    sur.vxsme(r) = row.xsme;
    sur.vks(r) = row.ks / 100.0;
  }
  sur.nxs = n;
  return ending;
}

// The surfactant values of the schedule records; returns the keyword that
// ended the list, if any.
std::string well_values(keyword::RecordReader& in) {
  title("                    - Surfactant Well Constrains");
  std::vector<double> values;
  std::string ending;
  for (;;) {
    // The head of an entry: a word and a number on one record. Any other
    // record ends the list; it is read alone, so that the end of the
    // subsection that may follow stays in its place.
    std::string line;
    int number = 0;
    if (!in.next_line(line, number)) break;
    const std::string word = first_word(line);
    if (!has_word_and_number(line)) {
      ending = ending_keyword(word);
      break;
    }
    if (!keyword_is(fixed_text(word, 4), "WELL")) continue;
    std::string unused;
    double value = 0.0;
    const keyword::ReadResult read =
        in.read({Item::text(unused, 4, "the word before a surfactant value"),
                 Item::real(value, "the surfactant value of a schedule record")});
    if (!std::isfinite(value)) {
      fault(in, read.last_line,
            "the surfactant value of schedule record " + std::to_string(values.size() + 1) +
                " is not a number");
    }
    values.push_back(value);
  }
  const int nwsop = sha_variables.nwsop;
  if (static_cast<int>(values.size()) < nwsop) {
    fault(in, in.lines_read(),
          "SURWELLCONS gives " + std::to_string(values.size()) + " surfactant values for " +
              std::to_string(nwsop) + " well-schedule records; it needs one per record");
  }
  sur_schedule_values(values);
  return ending;
}

}  // namespace

// reads: a skipped record and two name records
// writes: sur.suroutres/surnoutr, sur.suroutwell/surnoutw, the run's result-name lists
void sur_read_initialset(keyword::RecordReader& in) {
  auto& sur = sur_variables;
  auto& out = json_variables;
  title("                    - Surfactant Simulator Settings");
  std::string skipped;
  int number = 0;
  if (!in.next_line(skipped, number)) {
    throw keyword::ReadError(at_end(in) + ": the file ends inside SURINITIALSET");
  }
  read_name_record(in, "suroutres", sur.suroutres, sur.surnoutr, out.all_out_res,
                   out.total_out_res);
  read_name_record(in, "suroutwell", sur.suroutwell, sur.surnoutw, out.all_out_well,
                   out.total_out_well);
}

// reads: three labelled records   writes: sur.spegravmic, sur.soptx, sur.emulthresxsc
void sur_read_treatment(keyword::RecordReader& in) {
  auto& sur = sur_variables;
  title("                    - Surfactant treatment properties");
  std::string label;
  auto read_value = [&](const char* what) {
    double value = 0.0;
    const keyword::ReadResult read = in.read(
        {Item::text(label, 12, std::string("the label of ") + what), Item::real(value, what)});
    check_value(in, read.last_line, value, what);
    return std::pair{value, read.last_line};
  };
  const auto [gravity, line] = read_value("the specific gravity of the surfactant");
  if (gravity == 0.0) fault(in, line, "the specific gravity of the surfactant must be positive");
  sur.spegravmic = gravity;
  sur.soptx = read_value("the optimum concentration").first / 1000.0;
  sur.emulthresxsc = read_value("the emulsion threshold").first / 1000.0;
}

// reads: sha.nwsop, sha.nwells, sha.vwell, sha.vwsop, sha.vvsop, sha.vsche,
//        sha.qlscconv, sha.timeconv, sur.spegravmic
// writes: sur.vvlxs, sur.vvlxs1, sur.vvlxs2
void sur_schedule_values(const std::vector<double>& raw) {
  const auto& sha = sha_variables;
  auto& sur = sur_variables;
  const int n = static_cast<int>(raw.size());
  allocate_new(sur.vvlxs, "vvlxs", n);
  for (int r = 1; r <= n; ++r)
    sur.vvlxs(r) = raw[static_cast<std::size_t>(r - 1)] * sha.qlscconv / sha.timeconv;

  // A rate-controlled record injects the surfactant mass rate (density
  // 1000 * spegravmic kg/m3) in its operating rate: a concentration. A
  // record with no rate injects none.
  for (int r = 1; r <= sha.nwsop; ++r) {
    if (keyword_is(sha.vwsop(r), "BHFP") || keyword_is(sha.vwsop(r), "SHUT")) continue;
    const double rate = sha.vvsop(r);
    sur.vvlxs(r) = rate != 0.0 ? sur.vvlxs(r) * sur.spegravmic * 1000.0 / rate : 0.0;
  }

  // Start and end values of each record's interval: an "INT" record moves to
  // the value of its well's next record; one without a next record, like a
  // "CON" record, holds its own.
  allocate_new(sur.vvlxs1, "vvlxs1", sha.nwsop);
  allocate_new(sur.vvlxs2, "vvlxs2", sha.nwsop);
  for (int r = 1; r <= sha.nwsop; ++r) {
    sur.vvlxs1(r) = sur.vvlxs(r);
    sur.vvlxs2(r) = sur.vvlxs(r);
    if (!keyword_is(sha.vsche(r), "INT")) continue;
    for (int next = r + 1; next <= sha.nwsop; ++next) {
      if (sha.vwell(next) == sha.vwell(r)) {
        sur.vvlxs2(r) = sur.vvlxs(next);
        break;
      }
    }
  }
}

}  // namespace fimres
