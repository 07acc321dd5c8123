// The mutation test: the example cases changed one thing at a time, the way
// a new user gets a case wrong (a key deleted or misspelt, a value of the
// wrong kind, out of range or absurd, a misspelt name, a NaN token, report
// times out of order, a perforation outside the grid, a list of the wrong
// length), and each mutant run by the program. Whatever the mutant, the run
// must end with exit status 0, 1 or 2, never on a signal and never hang; a
// refused case (1) must print a line naming the key that was changed (for a
// NaN token, a syntax error of the file, naming its line will do); a
// completed run (0) must leave only finite numbers in its results.
//
// The mutants come from a seeded generator, so a run is repeatable. The
// environment chooses the sweep:
//   FIMRES_MUTANTS              mutants per example (40)
//   FIMRES_MUTATION_SEED        seed of the generator (1)
//   FIMRES_MUTATION_TIME_LIMIT  seconds allowed per run (60)
//   FIMRES_MUTATION_BINARY      program to run (the fimres of this build)
// Each test is one mutant, named after the example, its number, the kind of
// change and the key, so a failing mutant reads off the list of failed tests.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "run_helpers.hpp"

namespace fimres::testing_runs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

int env_int(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::atoi(text);
}

std::string env_text(const char* name, const std::string& fallback) {
  const char* text = std::getenv(name);
  return text == nullptr || *text == '\0' ? fallback : std::string(text);
}

// ---- The examples ---------------------------------------------------------------

const char* const examples[] = {"blackoil-waterflood", "compositional-gas-injection"};

// An example's case with shorter report times, so that a run takes about a
// second: the mutants test the reading and the first steps, not a year of
// production.
Json shortened_example(const std::string& name) {
  std::ifstream in(fs::path(FIMRES_SOURCE_DIR) / "cases" / name / "Data/Input/Solver.json");
  Json doc = Json::parse(in, nullptr, true, true);
  doc["wellcons"]["timeimp"] = Json::array({0.0, 2.0, 5.0});
  return doc;
}

// ---- Sites of the document ----------------------------------------------------

// One place of the document a mutation may change.
struct Site {
  Json::json_pointer pointer;
  std::string path;  // dotted, array elements as 1-based "(n)"
  bool member = true;  // an object member (false: an element of a number list)
};

void collect_sites(const Json& value, const Json::json_pointer& pointer, const std::string& path,
                   std::vector<Site>& sites) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      const std::string child = path.empty() ? it.key() : path + "." + it.key();
      sites.push_back({pointer / it.key(), child, true});
      collect_sites(it.value(), pointer / it.key(), child, sites);
    }
  } else if (value.is_array()) {
    for (std::size_t e = 0; e < value.size(); ++e) {
      const std::string child = path + "(" + std::to_string(e + 1) + ")";
      if (value[e].is_structured()) {
        collect_sites(value[e], pointer / e, child, sites);
      } else {
        sites.push_back({pointer / e, child, false});
      }
    }
  }
}

// The key a mutation of `site` changes: the member, or the list that holds
// the element.
std::string key_of(const Site& site) {
  if (site.member) return site.path;
  return site.path.substr(0, site.path.rfind('('));
}

// ---- The generator --------------------------------------------------------------

// A small generator of its own, so that a seed gives the same mutants with
// every standard library.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  std::size_t below(std::size_t n) { return n == 0 ? 0 : engine_() % n; }
  template <class T>
  const T& pick(const std::vector<T>& items) { return items[below(items.size())]; }

 private:
  std::mt19937 engine_;
};

struct Mutant {
  std::string example;
  int number = 0;
  std::string kind;
  std::string key;          // the key path the fault line has to name
  std::string description;  // what was changed, for the failure message
  std::string text;         // the mutated case file
  int token_line = 0;       // a NaN or infinity token: its line in the file
};

// Stands for a NaN or infinity token, which JSON values cannot hold: the
// dumped text has the placeholder replaced by the bare token.
const char* const token_mark = "@@TOKEN@@";

std::string dump_with_token(const Json& doc, const std::string& token) {
  std::string text = doc.dump(1);
  const std::string quoted = std::string("\"") + token_mark + "\"";
  const auto at = text.find(quoted);
  if (at != std::string::npos) text.replace(at, quoted.size(), token);
  return text;
}

std::string show(const Json& v) {
  std::string text = v.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

// Builds one mutant of `doc`; returns false when the drawn kind has no site
// in this document (the caller draws again).
bool mutate(const Json& original, Draw& draw, Mutant& m) {
  Json doc = original;
  std::vector<Site> sites;
  collect_sites(doc, Json::json_pointer(), "", sites);

  std::vector<Site> members, numbers, texts, perf_indices, time_lists;
  for (const Site& s : sites) {
    const Json& v = doc[s.pointer];
    if (s.member) members.push_back(s);
    if (v.is_number()) numbers.push_back(s);
    if (v.is_string()) texts.push_back(s);
    const std::string last = s.path.substr(s.path.rfind('.') + 1);
    if (s.member && s.path.find(".perf(") != std::string::npos &&
        (last == "i" || last == "j" || last == "k")) {
      perf_indices.push_back(s);
    }
    if (s.member && (s.path == "wellcons.timeimp" || s.path == "wellcons.timechange") &&
        v.is_array() && v.size() >= 2) {
      time_lists.push_back(s);
    }
  }

  // Kinds by weight: the sites of the times and the perforations are few, so
  // they come less often, which keeps the mutants of a small sweep varied.
  static const int kind_of_draw[] = {0, 0, 1, 1, 2, 2, 3, 3, 3, 4, 5, 5, 6, 7, 8};
  std::string token;
  switch (kind_of_draw[draw.below(std::size(kind_of_draw))]) {
    case 0: {  // a key deleted
      const Site& s = draw.pick(members);
      m.kind = "delete";
      m.key = s.path;
      m.description = "deleted " + s.path;
      doc[s.pointer.parent_pointer()].erase(s.pointer.back());
      break;
    }
    case 1: {  // a key misspelt: the reader finds the key missing
      const Site& s = draw.pick(members);
      Json& parent = doc[s.pointer.parent_pointer()];
      const std::string old_name = s.pointer.back();
      std::string new_name = old_name;
      switch (draw.below(3)) {
        case 0: new_name += "s"; break;
        case 1:
          std::transform(new_name.begin(), new_name.end(), new_name.begin(),
                         [](unsigned char c) { return std::islower(c) ? std::toupper(c) : std::tolower(c); });
          break;
        default: new_name = "_" + new_name; break;
      }
      if (new_name == old_name) return false;
      Json renamed = Json::object();
      for (auto it = parent.begin(); it != parent.end(); ++it) {
        renamed[it.key() == old_name ? new_name : it.key()] = it.value();
      }
      parent = renamed;
      m.kind = "rename";
      m.key = s.path;
      m.description = "renamed " + s.path + " to \"" + new_name + "\"";
      break;
    }
    case 2: {  // a value of the wrong kind
      const Site& s = draw.pick(members);
      Json& v = doc[s.pointer];
      Json replacement;
      if (v.is_number()) {
        replacement = "abc";
      } else if (v.is_string()) {
        replacement = Json::array({1, 2});
      } else if (v.is_array()) {
        replacement = Json::object({{"x", 1}});
      } else {
        replacement = 7;
      }
      m.kind = "kind";
      m.key = s.path;
      m.description = s.path + ": " + show(v) + " replaced by " + show(replacement);
      v = replacement;
      break;
    }
    case 3: {  // out of range or absurd
      if (numbers.empty()) return false;
      const Site& s = draw.pick(numbers);
      Json& v = doc[s.pointer];
      const double x = v.get<double>();
      // Times only go wrong downwards: a later end would only make a longer
      // run. Counts (grid sizes, iterations) are not blown up by factors
      // that would make a valid but huge case.
      const bool time = s.path.find("wellcons.time") == 0 || s.path.ends_with(".time");
      std::vector<double> choices = {-x, 0.0, -1.0, -1e30};
      if (!time) choices.push_back(1e30);
      if (!time && !v.is_number_integer()) {
        choices.push_back(x * 1e6);
        choices.push_back(x + 1e4);
      }
      const double y = draw.pick(choices);
      m.kind = "range";
      m.key = key_of(s);
      m.description = s.path + ": " + show(v) + " changed to " + show(Json(y));
      if (v.is_number_integer() && std::abs(y) < 2e9 && y == std::trunc(y)) {
        v = static_cast<long long>(y);
      } else {
        v = y;
      }
      break;
    }
    case 4: {  // a NaN or infinity token
      if (numbers.empty()) return false;
      const Site& s = draw.pick(numbers);
      const std::vector<std::string> tokens = {"NaN", "Infinity", "-Infinity", "nan"};
      token = draw.pick(tokens);
      m.kind = "token";
      m.key = key_of(s);
      m.description = s.path + ": " + show(doc[s.pointer]) + " replaced by the token " + token;
      doc[s.pointer] = token_mark;
      break;
    }
    case 5: {  // a misspelt name
      if (texts.empty()) return false;
      const Site& s = draw.pick(texts);
      Json& v = doc[s.pointer];
      const std::string old_text = v.get<std::string>();
      std::string new_text;
      switch (draw.below(4)) {
        case 0: new_text = old_text.empty() ? "X" : old_text.substr(0, old_text.size() - 1); break;
        case 1:
          new_text = old_text;
          std::transform(new_text.begin(), new_text.end(), new_text.begin(),
                         [](unsigned char c) { return std::tolower(c); });
          break;
        case 2: new_text = "BOGUS"; break;
        default: new_text = ""; break;
      }
      if (new_text == old_text) return false;
      m.kind = "name";
      m.key = key_of(s);
      m.description = s.path + ": \"" + old_text + "\" changed to \"" + new_text + "\"";
      v = new_text;
      break;
    }
    case 6: {  // report or change times out of order
      if (time_lists.empty()) return false;
      const Site& s = draw.pick(time_lists);
      Json& v = doc[s.pointer];
      const std::size_t e = 1 + draw.below(v.size() - 1);
      m.kind = "times";
      m.key = s.path;
      if (draw.below(2) == 0) {
        std::swap(v[e - 1], v[e]);
        m.description = s.path + ": entries " + std::to_string(e) + " and " +
                        std::to_string(e + 1) + " swapped";
      } else {
        v[e] = v[e - 1];
        m.description = s.path + ": entry " + std::to_string(e + 1) + " repeats entry " +
                        std::to_string(e);
      }
      if (doc[s.pointer] == original[s.pointer]) return false;
      break;
    }
    case 7: {  // a perforation outside the grid
      if (perf_indices.empty()) return false;
      const Site& s = draw.pick(perf_indices);
      const std::string last = s.path.substr(s.path.rfind('.') + 1);
      const int n = doc["reservoir"]["mesh"].value(last, 1);
      const std::vector<int> choices = {0, -1, n + 1, 1000};
      const int bad = draw.pick(choices);
      m.kind = "block";
      m.key = s.path;
      m.description = s.path + ": " + show(doc[s.pointer]) + " changed to " + std::to_string(bad);
      doc[s.pointer] = bad;
      break;
    }
    default: {  // a number list one too short or one too long
      std::vector<Site> lists;
      for (const Site& s : members) {
        const Json& v = doc[s.pointer];
        if (v.is_array() && !v.empty() && v.front().is_number()) lists.push_back(s);
      }
      if (lists.empty()) return false;
      const Site& s = draw.pick(lists);
      Json& v = doc[s.pointer];
      m.kind = "length";
      m.key = s.path;
      if (v.size() > 1 && draw.below(2) == 0) {
        v.erase(v.size() - 1);
        m.description = s.path + ": last entry dropped";
      } else {
        v.push_back(v.back());
        m.description = s.path + ": last entry repeated";
      }
      break;
    }
  }
  m.text = token.empty() ? doc.dump(1) : dump_with_token(doc, token);
  if (!token.empty()) {
    const std::string dumped = doc.dump(1);
    const auto at = dumped.find(token_mark);
    m.token_line = 1 + static_cast<int>(std::count(dumped.begin(), dumped.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  }
  return true;
}

std::vector<Mutant> make_mutants() {
  const int count = env_int("FIMRES_MUTANTS", 40);
  const auto seed = static_cast<std::uint32_t>(env_int("FIMRES_MUTATION_SEED", 1));
  std::vector<Mutant> mutants;
  for (std::size_t e = 0; e < std::size(examples); ++e) {
    const Json doc = shortened_example(examples[e]);
    Draw draw(seed * 7919u + static_cast<std::uint32_t>(e));
    std::set<std::string> seen;
    // Draws that give no new mutant are retried, within a bound, so that a
    // count larger than the distinct mutants still ends.
    for (int n = 1, draws = 0; n <= count && draws < 100 * count; ++draws) {
      Mutant m;
      m.example = examples[e];
      m.number = n;
      if (!mutate(doc, draw, m) || !seen.insert(m.text).second) continue;
      mutants.push_back(std::move(m));
      ++n;
    }
  }
  return mutants;
}

// ---- Running one mutant ---------------------------------------------------------

struct Outcome {
  bool started = false;
  bool timed_out = false;
  int signal = 0;   // the signal that ended the program, 0 if it exited
  int status = -1;  // exit status when it exited
  std::string output;
};

// Runs the program in `work` with standard output and error into one file,
// in a process group of its own that is killed whole when the time runs out.
Outcome run_program(const std::string& binary, const std::string& work, int time_limit) {
  Outcome out;
  const std::string log = work + "/run.log";
  const pid_t pid = ::fork();
  if (pid < 0) return out;
  if (pid == 0) {
    ::setpgid(0, 0);
    if (::chdir(work.c_str()) != 0) ::_exit(127);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) ::_exit(127);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    ::setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
    ::setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
    ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  out.started = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit);
  int raw = 0;
  while (true) {
    const pid_t done = ::waitpid(pid, &raw, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      out.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &raw, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Anything the program left behind in its group (helpers of the MPI
  // start-up) goes with it.
  ::kill(-pid, SIGKILL);
  if (!out.timed_out) {
    if (WIFEXITED(raw)) out.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) out.signal = WTERMSIG(raw);
  }
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  out.output = text.str();
  return out;
}

// ---- The checks -----------------------------------------------------------------

// Indices written "[n]" read as "(n)"; a leading "$." is dropped.
std::string normalised(std::string text) {
  text = std::regex_replace(text, std::regex(R"(\[\s*(\d+)\s*\])"), "($1)");
  text = std::regex_replace(text, std::regex(R"(\$\.)"), "");
  return text;
}

bool is_word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool has_word(const std::string& text, const std::string& word) {
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool left = at == 0 || !is_word_char(text[at - 1]);
    const std::size_t end = at + word.size();
    const bool right = end >= text.size() || !is_word_char(text[end]);
    if (left && right) return true;
  }
  return false;
}

// Whether the output names `key`: its whole path, or its last member when
// that says which value is meant (in any case: "DTMIN not found" names
// "dtmin"). Short or generic members ("i", "value", "type", a flow-unit
// number) say it only together with the member above them ("perf(1).k",
// "dk.value").
bool names_key(const std::string& output, const std::string& key) {
  const std::string text = normalised(output);
  if (text.find(key) != std::string::npos) return true;
  const auto dot = key.rfind('.');
  if (dot == std::string::npos) return has_word(text, key);
  const std::string last = key.substr(dot + 1);
  static const std::vector<std::string> generic = {"value", "type", "well", "perf", "comp", "sche"};
  const bool numbered = std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isdigit(c); });
  if (last.size() >= 3 && !numbered && std::find(generic.begin(), generic.end(), last) == generic.end()) {
    if (has_word(upper(text), upper(last))) return true;
  }
  const auto above = key.rfind('.', dot - 1);
  const std::string tail = key.substr(above == std::string::npos ? 0 : above + 1);
  return text.find(tail) != std::string::npos;
}

// Whether a line of a text result holds a number that is not finite: a
// NaN or infinity token as the program and the C++ streams print them
// ("NaN", "Inf", "Infinity", "nan", "inf", signed), beside other numbers, so
// that a column head such as "INF" is not taken for one.
bool line_with_non_finite(const std::string& line) {
  static const std::set<std::string> non_finite = {
      "NaN", "nan", "-nan", "+nan", "Inf", "-Inf", "+Inf", "Infinity", "-Infinity", "+Infinity",
      "inf", "-inf", "+inf"};
  std::istringstream words(line);
  bool bad = false;
  bool number = false;
  for (std::string w; words >> w;) {
    while (!w.empty() && (w.back() == ',' || w.back() == ']')) w.pop_back();
    while (!w.empty() && (w.front() == '[')) w.erase(0, 1);
    if (non_finite.count(w) != 0) {
      bad = true;
      continue;
    }
    char* end = nullptr;
    std::strtod(w.c_str(), &end);
    if (!w.empty() && end != w.c_str() && *end == '\0') number = true;
  }
  return bad && number;
}

// A NaN or infinity token is a syntax error of the file, which the parser
// reports by its place: a line naming the line of the token names the key.
bool names_line(const std::string& output, int line) {
  return has_word(output, "line " + std::to_string(line));
}

// Result files holding a number that is not finite: such a token in a text
// file, null in a JSON document (which cannot hold a NaN).
std::vector<std::string> files_with_non_finite(const std::string& results) {
  std::vector<std::string> found;
  if (!fs::exists(results)) return found;
  for (const auto& entry : fs::directory_iterator(results)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    const bool json = entry.path().extension() == ".json";
    bool faulty = false;
    for (std::string line; !faulty && std::getline(in, line);) {
      faulty = json ? line.find("null") != std::string::npos : line_with_non_finite(line);
    }
    if (faulty) found.push_back(entry.path().filename().string());
  }
  return found;
}

std::string tail_of(const std::string& output, std::size_t lines) {
  std::size_t at = output.size();
  for (std::size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n) {
    at = output.rfind('\n', at - 1);
  }
  return at == std::string::npos ? output : output.substr(at + 1);
}

// What a mutant changed, for gtest's listing of the parameter.
void PrintTo(const Mutant& m, std::ostream* out) {
  *out << m.example << " #" << m.number << ": " << m.description;
}

class Mutation : public ::testing::TestWithParam<Mutant> {};

TEST_P(Mutation, EndsCleanlyAndNamesTheKey) {
  const Mutant& m = GetParam();
  const std::string binary = env_text("FIMRES_MUTATION_BINARY", FIMRES_BINARY);
  const int time_limit = env_int("FIMRES_MUTATION_TIME_LIMIT", 60);
  const std::string work = make_work_folder("mutant");
  fs::create_directories(work + "/Data/Input");
  fs::create_directories(work + "/Data/Results");
  std::ofstream(work + "/Data/Input/Solver.json") << m.text;

  const Outcome out = run_program(binary, work, time_limit);
  const std::string where = "mutant " + m.example + " #" + std::to_string(m.number) + ": " +
                            m.description + "\n(case kept in " + work + ")\n--- last lines ---\n" +
                            tail_of(out.output, 15);
  ASSERT_TRUE(out.started) << where;
  bool ok = true;
  if (out.timed_out) {
    ADD_FAILURE() << "no end within " << time_limit << " s; " << where;
    ok = false;
  } else if (out.signal != 0) {
    ADD_FAILURE() << "ended on signal " << out.signal << " (" << strsignal(out.signal) << "); " << where;
    ok = false;
  } else if (out.status != 0 && out.status != 1 && out.status != 2) {
    ADD_FAILURE() << "exit status " << out.status << " (0, 1 or 2 expected); " << where;
    ok = false;
  } else if (out.status == 1 && !names_key(out.output, m.key) &&
             !(m.token_line > 0 && names_line(out.output, m.token_line))) {
    ADD_FAILURE() << "refused without a line naming " << m.key << "; " << where;
    ok = false;
  } else if (out.status == 0) {
    const auto faulty = files_with_non_finite(work + "/Data/Results");
    if (!faulty.empty()) {
      std::string names;
      for (const auto& f : faulty) names += " " + f;
      ADD_FAILURE() << "completed with numbers that are not finite in" << names << "; " << where;
      ok = false;
    }
  }
  if (ok) fs::remove_all(work);
}

std::string mutant_name(const ::testing::TestParamInfo<Mutant>& info) {
  const Mutant& m = info.param;
  std::string name = m.example.substr(0, m.example.find('-')) + "_" +
                     (m.number < 10 ? "0" : "") + std::to_string(m.number) + "_" + m.kind + "_" +
                     m.key;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, Mutation, ::testing::ValuesIn(make_mutants()), mutant_name);

}  // namespace
}  // namespace fimres::testing_runs
