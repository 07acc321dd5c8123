// The section loop of the keyword case file Data/Input/Solver.dat: each
// record whose first value is a section keyword starts that section and hands
// the file to its reader; any other record between sections is free text and
// is skipped; the record "EOF" ends the file.
//
// Sections come once each and in an order that gives every reader what it
// needs: INITIALSET first (flow model, work units), RESERVOIR before every
// section that converts values or sizes arrays by the grid or the flow units,
// and in compositional cases PVTMODEL before INITCOND (the component count).
// A case gives INITIALSET, RESERVOIR, NUMCONT, PVTMODEL, ROCKFLUID, INITCOND
// and WELLCONS: a file without one of them is refused naming each missing
// one. Since a misspelt section keyword is free text, a free-text line whose
// first word is a section keyword in other letter case, or one letter away
// from one, is warned about: its section is then missing or misread.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "core/sha_variables.hpp"
#include "keyword_case/keyword_reading.hpp"
#include "keyword_case/kw_thermal.hpp"
#include "keyword_case/read_data.hpp"

namespace fimres {

namespace keyword {

namespace {

constexpr const char* case_file = "Data/Input/Solver.dat";

using SectionReader = void (*)(Reading&);

struct Section {
  std::string_view keyword;
  SectionReader reader;
  bool needs_reservoir;  // reads the grid, the flow units or the unit factors
};

const std::array<Section, 10> sections = {{
    {"INITIALSET", read_initialset, false},
    {"RESERVOIR", read_reservoir, false},
    {"NUMCONT", read_numcont, true},
    {"PVTMODEL", read_pvtmodel, true},
    {"PVTINJECT", read_pvtinjection, true},
    {"ROCKFLUID", read_rockfluid, true},
    {"INITCOND", read_initcond, true},
    {"THERMAL", htm_read_data, true},
    {"WELLCONS", read_wellcons, true},
    {"WELLCONSBASE", read_wellcons_base, true},
}};

// The sections every case gives.
constexpr std::array<std::string_view, 7> required_sections = {
    "INITIALSET", "RESERVOIR", "NUMCONT", "PVTMODEL", "ROCKFLUID", "INITCOND", "WELLCONS"};

// True when `a` becomes `b` by changing, adding or removing one letter.
bool one_letter_apart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  std::size_t k = 0;
  while (k < a.size() && a[k] == b[k]) ++k;
  if (k == a.size()) return a.size() != b.size();
  // The rest after the first difference: the same with one letter changed,
  // or with the longer word's letter skipped.
  const std::size_t skip = a.size() == b.size() ? 1 : 0;
  return a.substr(k + skip) == b.substr(k + 1);
}

// The section keyword (or "EOF") that a free-text word resembles: the same
// in other letter case, or, for a section, one letter away; empty for none.
std::string_view resembled_keyword(std::string_view word) {
  const std::string upper = upper_case(trim(word));
  if (upper.empty()) return {};
  if (upper == "EOF") return "EOF";
  for (const Section& section : sections) {
    if (upper == section.keyword || one_letter_apart(upper, section.keyword)) {
      return section.keyword;
    }
  }
  return {};
}

const Section* find_section(std::string_view keyword) {
  for (const Section& section : sections) {
    if (keyword_is(keyword, section.keyword)) return &section;
  }
  return nullptr;
}

// The section that must come before `section` and has not come yet, if any.
std::string_view missing_predecessor(const Section& section,
                                     const std::map<std::string, int>& seen) {
  const auto has = [&](std::string_view name) { return seen.count(std::string(name)) > 0; };
  if (section.keyword != "INITIALSET" && !has("INITIALSET")) return "INITIALSET";
  if (section.needs_reservoir && !has("RESERVOIR")) return "RESERVOIR";
  if (section.keyword == "INITCOND" && keyword_is(sha_variables.flowmodel, "CMP") &&
      !has("PVTMODEL")) {
    return "PVTMODEL";
  }
  return {};
}

// Reads the sections up to "EOF" and returns them. Faults are printed as
// they are met; a fault that ends the reading throws ReadError.
SectionLines read_sections(Reading& reading) {
  RecordReader& file = reading.file;
  SectionLines seen;
  while (true) {
    // Blank before every record, so that a record whose first value is a
    // null or a "/" reads as free text rather than as the last keyword again.
    std::string word;
    const ReadResult result = file.try_read({Item::text(word, switch_width, "a section keyword")});
    if (result.status == ReadStatus::end_of_file) {
      const int last = file.line_count();
      throw ReadError(case_file + std::string(" ends without the record EOF; its last line is ") +
                      (last > 0 ? std::to_string(last) + ": \"" + file.line_excerpt(last) + "\""
                                : "none (the file is empty)"));
    }
    if (!result.ok()) throw ReadError(result.message);
    const int line = result.last_line;
    sha_variables.string = word;

    if (keyword_is(word, "EOF")) return seen;
    const Section* section = find_section(word);
    if (section == nullptr) {  // free text between sections
      if (const std::string_view like = resembled_keyword(word); !like.empty()) {
        warn(reading, line,
             "\"" + excerpt(trim(word), 40) + "\" is free text, not the section keyword " +
                 std::string(like) + ", which it resembles (section keywords are written in " +
                 "upper case, letter for letter)");
      }
      continue;
    }

    const std::string name(section->keyword);
    if (const auto earlier = seen.find(name); earlier != seen.end()) {
      fatal(reading, line,
            "the section " + name + " is given a second time; it was given at line " +
                std::to_string(earlier->second));
    }
    if (const std::string_view before = missing_predecessor(*section, seen); !before.empty()) {
      fatal(reading, line,
            "the section " + name + " needs the section " + std::string(before) + " before it" +
                (before == "INITIALSET" ? " (INITIALSET is the first section of the file)" : ""));
    }
    seen.emplace(name, line);

    section->reader(reading);
    // The later sections read what these two set: after a fault in either
    // they would only add faults that follow from it.
    if (reading.err != 0 && (name == "INITIALSET" || name == "RESERVOIR")) return seen;
  }
}

}  // namespace

std::string at_line(const Reading& reading, int line) {
  return line > 0 ? reading.file.where(line) : reading.file.file_name();
}

// Every fault line goes out through printable(): the values a message
// quotes come from the file, and a damaged file may hold any byte.
void fault(Reading& reading, int line, std::string_view text) {
  ff::print_list({printable(at_line(reading, line) + ": " + std::string(text))});
  reading.err = 1;
}

void fatal(const Reading& reading, int line, std::string_view text) {
  throw ReadError(at_line(reading, line) + ": " + std::string(text));
}

void check_label(const Reading& reading, int line, std::string_view found,
                 std::string_view expected, std::string_view what) {
  const std::string expected_field = fixed_text(expected, label_width);
  if (upper_case(trim_right(found)) == upper_case(trim_right(expected_field))) return;
  ff::print_list(
      {printable(at_line(reading, line) + ": warning: the label \"" + excerpt(trim_right(found)) +
                 "\" is not the expected \"" + std::string(expected) +
                 "\"; the record is read as " + std::string(what))});
}

namespace {

// A label and one value item; the label is checked, the value's line returned.
int read_labelled(Reading& reading, const Item& value, const std::string& what,
                  std::string_view expected) {
  std::string label;
  const ReadResult r =
      reading.file.read({Item::text(label, label_width, "the label of " + what), value});
  check_label(reading, r.lines[0] != 0 ? r.lines[0] : r.first_line, label, expected, what);
  return r.lines[1] != 0 ? r.lines[1] : r.last_line;
}

}  // namespace

int read_labelled_text(Reading& reading, std::string& value, std::size_t width,
                       const std::string& what, std::string_view label) {
  return read_labelled(reading, Item::text(value, width, what), what, label);
}

int read_labelled_real(Reading& reading, double& value, const std::string& what,
                       std::string_view label) {
  return read_labelled(reading, Item::real(value, what), what, label);
}

int read_labelled_integer(Reading& reading, int& value, const std::string& what,
                          std::string_view label) {
  return read_labelled(reading, Item::integer(value, what), what, label);
}

std::string word_list(std::initializer_list<std::string_view> words) {
  std::string list;
  for (std::string_view w : words) {
    if (!list.empty()) list += ", ";
    list += std::string(w);
  }
  return list;
}

bool check_word(Reading& reading, int line, std::string_view what, std::string_view value,
                std::initializer_list<std::string_view> allowed) {
  for (std::string_view a : allowed) {
    if (keyword_is(value, a)) return true;
  }
  fault(reading, line,
        std::string(what) + " \"" + std::string(trim_right(value)) + "\" is not one of " +
            word_list(allowed));
  return false;
}

bool check_word(Reading& reading, int line, std::string_view what, std::string_view value,
                const CaseWords& words) {
  switch (judge_word(words, value)) {
    case WordVerdict::listed:
      return true;
    case WordVerdict::other:
      warn(reading, line, word_warning(words, what, value, /*quoted=*/false));
      return true;
    case WordVerdict::refused:
      break;
  }
  fault(reading, line, word_refusal(words, what, value, /*quoted=*/false));
  return false;
}

void warn(const Reading& reading, int line, std::string_view text) {
  ff::print_list({printable(at_line(reading, line) + ": warning: " + std::string(text))});
}

TableRows read_table_rows(Reading& reading, int columns, const std::string& what) {
  TableRows table;
  while (true) {
    std::vector<double> row(static_cast<std::size_t>(columns), 0.0);
    std::vector<Item> items;
    for (int c = 1; c <= columns; ++c) {
      items.push_back(Item::real(row[c - 1], "column " + std::to_string(c) + " of " + what));
    }
    const ReadResult r = reading.file.try_read(items);
    if (r.status == ReadStatus::end_of_file) throw ReadError(r.message);
    // A record whose first value is not a number ends the rows. Once a row
    // has begun with a number, every column must come from that record: a
    // value missing (a short line, a "/" or a null) would otherwise be taken
    // from the next row or left at 0.
    const bool none = std::all_of(r.lines.begin(), r.lines.end(), [](int l) { return l == 0; });
    if (none && r.status == ReadStatus::bad_value) return table;
    const int line =
        none ? r.first_line
             : *std::find_if(r.lines.begin(), r.lines.end(), [](int l) { return l != 0; });
    const auto found = std::count(r.lines.begin(), r.lines.end(), line);
    if (found < columns) {
      fatal(reading, line,
            "a row of " + what + " holds " + std::to_string(found) + " value" +
                (found == 1 ? "" : "s") + " where " + std::to_string(columns) +
                " are expected: \"" + reading.file.line_excerpt(line) + "\"");
    }
    table.rows.push_back(std::move(row));
    table.lines.push_back(r.last_line);
  }
}

void skip_words(Reading& reading, int count, const std::string& what) {
  std::vector<std::string> words(static_cast<std::size_t>(count));
  std::vector<Item> items;
  for (std::string& w : words) items.push_back(Item::text(w, label_width, what));
  reading.file.read(items);
}

SectionLines read_keyword_file(RecordReader& file) {
  Reading reading(file);
  SectionLines seen;
  try {
    seen = read_sections(reading);
  } catch (const ReadError& error) {
    // An empty message: the faults that end the reading are printed already.
    if (*error.what() != '\0') ff::print_list({printable(error.what())});
    stop_run(exit_case_error, "");
  }
  if (reading.err != 0) stop_run(exit_case_error, "");
  return seen;
}

void require_case_sections(const SectionLines& seen) {
  std::string every;
  for (std::string_view name : required_sections) {
    every += (every.empty() ? "" : name == required_sections.back() ? " and " : ", ") +
             std::string(name);
  }
  bool missing = false;
  for (std::string_view name : required_sections) {
    if (seen.count(std::string(name)) != 0) continue;
    ff::print_list({std::string(case_file) + ": the section " + std::string(name) +
                    " is missing; a case gives " + every + "."});
    missing = true;
  }
  if (missing) stop_run(exit_case_error, "");
}

}  // namespace keyword

void read_keyword_sections() {
  auto file = keyword::RecordReader::open(keyword::case_file, keyword::case_file);
  if (!file) stop_run(exit_case_error, std::string(keyword::case_file) + " cannot be read");
  keyword::require_case_sections(keyword::read_keyword_file(*file));
}

}  // namespace fimres
