// Reading fimres result files back in whole-run tests. The text results are
// tables with one line of tab-separated column heads followed by rows of
// tab-separated numbers (read here as blank-separated words); Solver.log holds its step table under two
// framed head lines; Restart.rst holds a time line, a layout line and one
// line of numbers per record (the well record: one line per well, last).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fimres::testing_runs {

// A result table: column heads and rows of numbers, each row as long as the
// numbers its line held.
struct ResultTable {
  std::vector<std::string> heads;
  std::vector<std::vector<double>> rows;

  // Position of the first column whose head is `head`; throws if none.
  std::size_t index_of(const std::string& head) const {
    for (std::size_t c = 0; c < heads.size(); ++c) {
      if (heads[c] == head) return c;
    }
    throw std::runtime_error("no column \"" + head + "\"");
  }

  // Every row's value in the column headed `head`.
  std::vector<double> column(const std::string& head) const {
    const std::size_t c = index_of(head);
    std::vector<double> values;
    for (const auto& row : rows) values.push_back(row.at(c));
    return values;
  }
};

namespace results_detail {

inline std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

inline std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The numbers of a line, or an empty vector if any word is not a number.
inline std::vector<double> numbers(const std::string& line) {
  std::vector<double> values;
  for (const auto& w : words(line)) {
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    if (end == w.c_str() || *end != '\0') return {};
    values.push_back(v);
  }
  return values;
}

inline std::ifstream open(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  return in;
}

}  // namespace results_detail

// A text result file (Well_<n>.txt, PRES.txt, SAT<phase>.txt, ...): heads
// from the first line split at tabs, then every non-blank line of numbers.
inline ResultTable read_result_table(const std::string& path) {
  auto in = results_detail::open(path);
  ResultTable table;
  std::string line;
  std::getline(in, line);
  std::istringstream heads(line);
  for (std::string head; std::getline(heads, head, '\t');) {
    head = results_detail::trimmed(head);
    if (!head.empty()) table.heads.push_back(head);
  }
  while (std::getline(in, line)) {
    auto row = results_detail::numbers(line);
    if (!row.empty()) table.rows.push_back(std::move(row));
  }
  return table;
}

// The step table of Solver.log. Its heads are two framed lines ("TIME TIME Dt
// Cut Newt ..." over "STEP [Days] [Days] [-] It ..."); each column is named by
// its two words joined by a blank ("TIME STEP", "TIME [Days]", "Newt It",
// "IMB [%]"). Rows are the lines holding exactly one number per column; a
// field of asterisks (a value its format cannot hold, such as a step's
// largest temperature change of 100 K and more) is read as not a number.
inline ResultTable read_solver_log(const std::string& path) {
  auto in = results_detail::open(path);
  ResultTable table;
  std::string line;
  auto unframed = [](const std::string& text) {
    std::vector<std::string> out;
    for (const auto& w : results_detail::words(text)) {
      if (w.find_first_not_of('=') != std::string::npos) out.push_back(w);
    }
    return out;
  };
  while (table.heads.empty() && std::getline(in, line)) {
    const auto first = unframed(line);
    if (first.size() < 2 || first[0] != "TIME" || first[1] != "TIME") continue;
    std::string next;
    std::getline(in, next);
    const auto second = unframed(next);
    for (std::size_t c = 0; c < first.size(); ++c) {
      table.heads.push_back(c < second.size() ? first[c] + " " + second[c] : first[c]);
    }
  }
  while (std::getline(in, line)) {
    std::string text = line;
    for (const auto& w : results_detail::words(line)) {
      if (w.find_first_not_of('*') != std::string::npos) continue;
      text.replace(text.find(w), w.size(), "nan");
    }
    auto row = results_detail::numbers(text);
    if (!row.empty() && row.size() == table.heads.size()) table.rows.push_back(std::move(row));
  }
  return table;
}

// Restart.rst: the time on its first line, its layout line, and one vector
// per record line.
struct RestartFile {
  double time = 0.0;
  std::string layout;
  std::vector<std::vector<double>> records;

  // The layout line's dt= (days), or 0 when the line has none.
  double step_days() const {
    const auto at = layout.find(" dt=");
    return at == std::string::npos ? 0.0 : std::strtod(layout.c_str() + at + 4, nullptr);
  }
  // The layout line without its dt=, a converted value that runs compare
  // numerically.
  std::string layout_fields() const { return layout.substr(0, layout.find(" dt=")); }
};

inline RestartFile read_restart(const std::string& path) {
  auto in = results_detail::open(path);
  RestartFile file;
  std::string line;
  std::getline(in, line);
  file.time = std::strtod(line.c_str(), nullptr);
  std::getline(in, file.layout);
  while (std::getline(in, line)) {
    auto record = results_detail::numbers(line);
    if (!record.empty()) file.records.push_back(std::move(record));
  }
  return file;
}

}  // namespace fimres::testing_runs
