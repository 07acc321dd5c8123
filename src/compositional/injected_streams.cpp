#include "compositional/injected_streams.hpp"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/array.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "compositional/cmp_eos.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"

namespace fimres {

namespace {

// A number as the messages show it: six significant digits.
std::string shown(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

// Oil 1, gas 2 for an oil or gas injector's phase; 0 for any other (water:
// a water injector's stream holds water, which always forms water there).
int hydrocarbon_phase(std::string_view injf) {
  if (keyword_is(injf, "OIL")) return 1;
  if (keyword_is(injf, "GAS")) return 2;
  return 0;
}

// The composition of record r: its nnoc + 1 mole fractions, water last.
Array<double, 1> composition_of(int r) {
  const int nc = cmp_variables.nnoc + 1;
  Array<double, 1> z(nc);
  for (int m = 1; m <= nc; ++m) z(m) = sha_variables.vvifc((r - 1) * nc + m);
  return z;
}

// "C1 0.5, C10 0.5": the components the stream holds.
std::string composition_text(const Array<double, 1>& z) {
  std::string text;
  for (int m = 1; m <= z.size(1); ++m) {
    if (!(z(m) > 0.0)) continue;
    if (!text.empty()) text += ", ";
    text += std::string(trim(cmp_variables.cm_name(m))) + " " + shown(z(m));
  }
  return text;
}

// The flow units of the blocks record r perforates, each once.
std::set<int> units_of(int r, int interval) {
  const auto& sha = sha_variables;
  int row = sha.anpt(interval);
  for (int q = sha.andt(interval); q < r; ++q) row += sha.vnbpw(q);
  std::set<int> units;
  for (int j = 0; j < sha.vnbpw(r); ++j, ++row) {
    units.insert(sha.lunit(sha.viw(row), sha.vjw(row), sha.vkw(row)));
  }
  return units;
}

// A hydrocarbon phase at standard conditions is a liquid (oil) when its
// compressibility factor lies below this, a gas otherwise. At one atmosphere
// a liquid's factor lies below 0.02 and a gas's above 0.9, whatever the
// flash calls a single phase (it names one by its pseudo-critical
// temperature, which makes carbon dioxide or propane a liquid there).
constexpr double liquid_factor_below = 0.3;

// What z forms flashed at standard conditions with the fluid of flow unit
// `unit`: oil (a hydrocarbon liquid), gas (a hydrocarbon vapour), water.
struct StandardSplit {
  bool converged = true;
  bool oil = false;
  bool gas = false;
  bool water = false;
};

StandardSplit standard_split(int unit, const Array<double, 1>& z) {
  const auto& cmp = cmp_variables;
  const int nfp = cmp.numfluidphases;
  Array<double, 2> x;
  Array<double, 1> fractions(nfp), factors(nfp), enthalpies(nfp);
  double t = cmp.t_sc;
  double h = 0.0;
  StandardSplit split;
  split.converged = cmp_eos(unit, cmp.p_sc, t, h, z, x, fractions, factors, enthalpies, "IST");
  for (int p = 1; p <= 2; ++p) {  // the hydrocarbon phases
    if (!(fractions(p) > 0.0)) continue;
    (factors(p) < liquid_factor_below ? split.oil : split.gas) = true;
  }
  split.water = fractions(3) > 0.0;
  return split;
}

// "gas alone", "oil and water": what a split forms.
std::string phases_formed(const StandardSplit& split) {
  std::vector<std::string> formed;
  if (split.oil) formed.emplace_back("oil");
  if (split.gas) formed.emplace_back("gas");
  if (split.water) formed.emplace_back("water");
  if (formed.empty()) return "no phase";
  if (formed.size() == 1) return formed.front() + " alone";
  std::string text = formed.front();
  for (std::size_t i = 1; i < formed.size(); ++i) {
    text += (i + 1 == formed.size() ? " and " : ", ") + formed[i];
  }
  return text;
}

// The keys that set an injector's stream, in the case file's own format.
std::string stream_keys() {
  std::error_code ec;
  if (std::filesystem::is_regular_file("Data/Input/Solver.json", ec)) {
    return "wellcons.schedule: the well's injf, indexcomp and vifc";
  }
  return "WELLCONS: the well's PHASE and COMPOSITION";
}

std::string fault_line(int r, int interval, int phase, const Array<double, 1>& z,
                       const StandardSplit& split) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const std::string word = phase == 1 ? "oil" : "gas";
  const std::string other = phase == 1 ? "GAS" : "OIL";
  const std::string column = "RATE_Sc_" + std::string(trim(cmp.ph_name(phase)));
  return " Well " + std::to_string(sha.vwell(r)) + " injects " + std::string(trim(sha.vinjf(r))) +
         " from time " + shown(sha.vtime(interval) / sha.timeconv) + " with the composition " +
         composition_text(z) + ": flashed at standard conditions (1.01325 bar, 288.7 K) it forms " +
         phases_formed(split) + ", no " + word + "; " + (phase == 1 ? "an " : "a ") + word +
         " injector's stream forms " + word + " there, the volume its rate and its " + column +
         " column count (inject it as " + other + ", or give a composition that forms " + word +
         ") (" + stream_keys() + ")";
}

}  // namespace

std::vector<std::string> injected_stream_faults() {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  std::vector<std::string> faults;
  if (!keyword_is(sha.flowmodel, "CMP") || keyword_is(cmp.eosmodel, "PCMP")) return faults;
  // The split at standard conditions fills the oil, gas and water phases.
  if (!sha.vvifc.allocated() || cmp.numfluidphases < 3) return faults;

  // A well's stream is judged once, from the first interval it is injected
  // in; the same stream in later intervals is not reported again.
  std::map<int, std::string> judged;  // per well number, its stream judged last
  for (int k = 1; k <= sha.ntime; ++k) {
    for (int r = sha.andt(k); r <= sha.bndt(k); ++r) {
      if (!keyword_is(sha.vtypew(r), "INJECTOR")) continue;
      const int phase = hydrocarbon_phase(sha.vinjf(r));
      if (phase == 0) continue;
      const Array<double, 1> z = composition_of(r);
      const std::string stream = std::string(trim(sha.vinjf(r))) + ": " + composition_text(z);
      std::string& last = judged[sha.vwell(r)];
      if (stream == last) continue;
      last = stream;
      for (const int unit : units_of(r, k)) {
        const StandardSplit split = standard_split(unit, z);
        // An unconverged split is no verdict: the run's own flashes report it.
        if (!split.converged || (phase == 1 ? split.oil : split.gas)) continue;
        faults.push_back(fault_line(r, k, phase, z, split));
        break;
      }
    }
  }
  return faults;
}

void check_injected_streams() {
  const std::vector<std::string> faults = injected_stream_faults();
  if (faults.empty()) return;
  std::string lines;
  for (const std::string& line : faults) lines += line + '\n';
  stop_run(exit_case_error,
           lines + " The injected streams are refused: " + std::to_string(faults.size()) +
               " fault(s) above, before the first time step.");
}

}  // namespace fimres
