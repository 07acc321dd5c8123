// Two runs of one case on different process counts, each at the case's own
// tolerances (the program's own Krylov tolerance, 1e-3 of each Newton
// iteration's residual). What a loose solve leaves depends on how the
// preconditioner splits over the processes, so the runs agree within the
// case's convergence tolerances, not to rounding (DECISIONS 69): the same
// report times, every reported field and well series within 1e-2 of its
// range, and the same wells switching within the same report interval; step
// lengths, cuts and Newton iterations may differ. A series' range is taken
// no smaller than 1e-3 of its largest magnitude, so a series held at its
// target (a rate, an injected fraction) is compared at 1e-5 of its value, not
// at rounding, and no smaller than 1e-10, so a series that holds nothing but
// traces (a chemical not yet produced, 1e-27) is not compared at its noise.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace fimres::testing_runs {

namespace agreement_detail {

// Every number of a JSON value, in document order.
inline void numbers_of(const nlohmann::json& value, std::vector<double>& numbers) {
  if (value.is_number()) {
    numbers.push_back(value.get<double>());
  } else if (value.is_array() || value.is_object()) {
    for (const auto& item : value) numbers_of(item, numbers);
  }
}

inline nlohmann::json read_json(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  return in.good() ? nlohmann::json::parse(in) : nlohmann::json::array();
}

// b within 1e-2 of a's range (floored at 1e-3 of a's largest magnitude).
inline void expect_within_range(const std::vector<double>& a, const std::vector<double>& b,
                                const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  if (a.empty()) return;
  const auto [low, high] = std::minmax_element(a.begin(), a.end());
  double largest = 0.0;
  for (const double v : a) largest = std::max(largest, std::abs(v));
  const double range = std::max({*high - *low, 1e-3 * largest, 1e-10});
  double worst = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  EXPECT_LE(worst, 1e-2 * range) << what << ": apart by " << worst << " over a range of " << range;
}

// A well's series: an array holds one entry per report (a number, or an
// array of one value per phase or component, each position of which over
// the reports is one series); an object holds series by name (phases).
inline void expect_series_within_range(const nlohmann::json& a, const nlohmann::json& b,
                                       const std::string& what) {
  if (a.is_object()) {
    for (const auto& item : a.items()) {
      ASSERT_TRUE(b.contains(item.key())) << what << " " << item.key();
      expect_series_within_range(item.value(), b.at(item.key()), what + " " + item.key());
    }
    return;
  }
  ASSERT_TRUE(a.is_array() && b.is_array() && a.size() == b.size()) << what;
  std::vector<std::vector<double>> x, y;
  for (std::size_t t = 0; t < a.size(); ++t) {
    std::vector<double> at_a, at_b;
    numbers_of(a[t], at_a);
    numbers_of(b[t], at_b);
    ASSERT_EQ(at_a.size(), at_b.size()) << what << " report " << t;
    x.resize(std::max(x.size(), at_a.size()));
    y.resize(x.size());
    for (std::size_t j = 0; j < at_a.size(); ++j) {
      x[j].push_back(at_a[j]);
      y[j].push_back(at_b[j]);
    }
  }
  for (std::size_t j = 0; j < x.size(); ++j) {
    expect_within_range(x[j], y[j], what + (x.size() > 1 ? "[" + std::to_string(j) + "]" : ""));
  }
}

// The console's well switches, each as "<message> <well> in report interval
// <k>" (k counts the report times at or before the start of the switching
// step), sorted.
inline std::vector<std::string> switches_by_interval(const std::string& output,
                                                     const std::vector<double>& reports) {
  static const char* const messages[] = {"has reached", "is not enough", "has the same",
                                         "can deliver its rate again"};
  std::vector<std::string> switches;
  double step_start = 0.0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const auto interval = line.find("Simulating interval [");
    if (interval != std::string::npos) step_start = std::atof(line.c_str() + interval + 21);
    for (const char* message : messages) {
      if (line.find(message) == std::string::npos) continue;
      const auto well = line.find("well ");
      const std::size_t k = static_cast<std::size_t>(
          std::count_if(reports.begin(), reports.end(), [&](double t) { return t <= step_start; }));
      switches.push_back(std::string(message) + " " +
                         (well == std::string::npos ? "?" : std::to_string(std::atoi(line.c_str() + well + 5))) +
                         " in report interval " + std::to_string(k));
    }
  }
  std::sort(switches.begin(), switches.end());
  return switches;
}

}  // namespace agreement_detail

// The runs in working folders `one` and `other`, whose console outputs are
// `one_output` and `other_output`, agree as above: output.json's report
// times and fields (each field over every report), wells.json's series
// (each value of each well over the reports) and the well switches.
inline void expect_agreement_within_case_tolerances(const std::string& one, const std::string& one_output,
                                                    const std::string& other,
                                                    const std::string& other_output) {
  using namespace agreement_detail;
  const nlohmann::json fields_a = read_json(one + "/Data/Results/output.json");
  const nlohmann::json fields_b = read_json(other + "/Data/Results/output.json");
  ASSERT_EQ(fields_a.size(), fields_b.size()) << "reports";
  std::vector<double> reports;
  for (std::size_t t = 0; t < fields_a.size(); ++t) {
    reports.push_back(fields_a[t].at("TIME").get<double>());
    EXPECT_EQ(fields_b[t].at("TIME").get<double>(), reports.back()) << "report " << t;
  }
  if (!fields_a.empty()) {
    for (const auto& item : fields_a[0].items()) {
      const std::string& key = item.key();
      if (key == "TIME") continue;
      std::vector<double> a, b;
      for (std::size_t t = 0; t < fields_a.size(); ++t) {
        numbers_of(fields_a[t].at(key), a);
        ASSERT_TRUE(fields_b[t].contains(key)) << key;
        numbers_of(fields_b[t].at(key), b);
      }
      expect_within_range(a, b, "field " + key);
    }
  }

  const nlohmann::json wells_a = read_json(one + "/Data/Results/wells.json");
  const nlohmann::json wells_b = read_json(other + "/Data/Results/wells.json");
  ASSERT_EQ(wells_a.size(), wells_b.size()) << "wells";
  for (std::size_t w = 0; w < wells_a.size(); ++w) {
    expect_series_within_range(wells_a[w], wells_b[w], "well " + std::to_string(w + 1));
  }

  EXPECT_EQ(switches_by_interval(other_output, reports), switches_by_interval(one_output, reports));
}

}  // namespace fimres::testing_runs
