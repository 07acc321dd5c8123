// Section NUMCONT of the keyword case file: time-step limits and targets,
// Newton iteration limits, step cuts and the tolerance records of the
// pressure and component-moles unknowns. The records follow the flow model:
// "CMP" reads maxmol and maxsat, "BOM" maxsat only.
//
// What the format cannot give is set as a JSON case without those keys gets
// it: the error threshold 0, the linear-solver tolerances, the flash warm
// start off (countertosaveflashdata = itmax + 1), the saturation tolerance
// "DXTOL" 1e-3; a black-oil case takes maxmol = maxsat, since the
// compositional step control, which every black-oil case runs through, limits
// the mole-fraction change of a step by maxmol.
#include <string>
#include <string_view>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "json_case/json_generic_error.hpp"
#include "json_case/numcont_shared.hpp"
#include "keyword_case/keyword_reading.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres::keyword {

namespace {

constexpr double default_absolute_tolerance = 1e-10;
constexpr double default_zero_tolerance = 1e-12;
constexpr double saturation_tolerance = 1e-3;  // a saturation change, "DXTOL"

constexpr ValueRange at_least_one{1.0, false, value_range::inf, false, "must be at least 1"};

// A value read from `line` outside `range`: "<file>, line n: <key> is v: <rule>".
void check_value(Reading& reading, int line, std::string_view key, double value,
                 const ValueRange& range) {
  int err = 0;
  check_range(at_line(reading, line) + ": " + std::string(key), value, range, err);
  if (err != 0) reading.err = 1;
}

struct Value {
  double v = 0.0;
  int line = 0;
};

// Two values that must keep an order (dtmin <= dtstart), in work units.
void check_order(Reading& reading, std::string_view low_key, const Value& low,
                 std::string_view high_key, const Value& high) {
  if (low.v <= high.v) return;
  fault(reading, low.line,
        std::string(low_key) + " is " + case_number_text(low.v) + ": it may not exceed " +
            std::string(high_key) + " (" + case_number_text(high.v) + ", line " +
            std::to_string(high.line) + ")");
}

// A heading word, then the kind (10 characters) and value of one group.
void read_tolerance(Reading& reading, ToleranceInput& group, std::string_view name,
                    const IterationMessages& messages) {
  std::string heading;
  reading.file.read({Item::text(heading, label_width, "the heading of the " + std::string(name))});
  const ReadResult r = reading.file.read(
      {Item::text(group.given, label_width, "the kind of the " + std::string(name)),
       Item::real(group.value, "the " + std::string(name))});
  group.kind = fixed_text(group.given, label_width);
  group.has_kind = true;
  group.kind_path = at_line(reading, r.lines[0] != 0 ? r.lines[0] : r.last_line) +
                    ": the kind of the " + std::string(name);
  int err = 0;
  check_kind(group, err);
  check_iterations(group, messages, err);
  if (err != 0) reading.err = 1;
  check_value(reading, r.last_line, name, group.value, value_range::positive);
}

}  // namespace

void read_numcont(Reading& reading) {
  auto& sha = sha_variables;
  auto& cmp = cmp_variables;

  ff::print_list({"                    - Numerical Control"});
  ff::print_list({""});

  using value_range::positive;
  Value dtmax;
  Value dtmin;
  Value dtstart;
  dtmax.line = read_labelled_real(reading, dtmax.v, "dtmax", "DTMAX");
  dtmin.line = read_labelled_real(reading, dtmin.v, "dtmin", "DTMIN");
  dtstart.line = read_labelled_real(reading, dtstart.v, "dtstart", "DTSTART");
  const int maxpre_line = read_labelled_real(reading, sha.maxpre, "maxpre", "MAXPRE");
  const bool compositional = keyword_is(sha.flowmodel, "CMP");
  int maxmol_line = 0;
  if (compositional) maxmol_line = read_labelled_real(reading, cmp.maxmol, "maxmol", "MAXMOL");
  const int maxsat_line = read_labelled_real(reading, sha.maxsat, "maxsat", "MAXSAT");
  const int fdt_line = read_labelled_real(reading, sha.fdt, "fdt", "FDT");
  Value itmax;
  Value itmin;
  itmax.line = read_labelled_integer(reading, sha.itmax, "itmax", "ITMAX");
  itmin.line = read_labelled_integer(reading, sha.itmin, "itmin", "ITMIN");
  itmax.v = sha.itmax;
  itmin.v = sha.itmin;
  const int ncuts_line = read_labelled_integer(reading, sha.ncuts, "ncuts", "NCUTS");

  // Iteration limits, 1 <= itmin <= itmax, and step lengths,
  // 0 < dtmin <= dtstart <= dtmax: a step outside them could never be taken
  // or never be cut far enough. Targets are positive; the growth factor is above 1.
  const bool itmax_valid = value_range::iteration_limit.holds(itmax.v);
  check_value(reading, itmax.line, "itmax", itmax.v, value_range::iteration_limit);
  check_value(reading, itmin.line, "itmin", itmin.v, at_least_one);
  check_order(reading, "itmin", itmin, "itmax", itmax);
  check_value(reading, dtmax.line, "dtmax", dtmax.v, positive);
  check_value(reading, dtmin.line, "dtmin", dtmin.v, positive);
  check_value(reading, dtstart.line, "dtstart", dtstart.v, positive);
  check_order(reading, "dtmin", dtmin, "dtstart", dtstart);
  check_order(reading, "dtstart", dtstart, "dtmax", dtmax);
  check_value(reading, maxpre_line, "maxpre", sha.maxpre, positive);
  if (compositional) check_value(reading, maxmol_line, "maxmol", cmp.maxmol, positive);
  check_value(reading, maxsat_line, "maxsat", sha.maxsat, positive);
  check_value(reading, fdt_line, "fdt", sha.fdt, value_range::growth_factor);
  check_value(reading, ncuts_line, "ncuts", sha.ncuts, value_range::non_negative);

  ToleranceInput pressure("potol");
  ToleranceInput moles("moltol");
  read_tolerance(reading, pressure, "pressure tolerance", pressure_messages);
  read_tolerance(reading, moles, "moles tolerance", moles_messages);

  // Values the format has no record for.
  cmp.errorthreshold = 0.0;
  fdjr_type::state.absolute_tolerance = default_absolute_tolerance;
  fdjr_type::state.zero_tolerance = default_zero_tolerance;
  if (compositional) {
    // (A refused itmax, reported, may be the largest int.)
    cmp.countertosaveflashdata = itmax_valid ? sha.itmax + 1 : 1;
    cmp.saveflashdata = sha.itmax >= cmp.countertosaveflashdata;
  } else {
    cmp.maxmol = sha.maxsat;
  }

  sha.dtmax = dtmax.v * sha.timeconv;
  sha.dtmin = dtmin.v * sha.timeconv;
  sha.dtstart = dtstart.v * sha.timeconv;
  sha.maxpre /= sha.presconv;

  // A "DXTOL" pressure tolerance is a pressure change in the work unit; the
  // bottom-hole pressures are tested like the block pressures.
  sha.poerror = record_of(pressure, pressure_tolerance(pressure));
  sha.pwferror = sha.poerror;
  sha.cmerror = record_of(moles, moles.value);
  ToleranceInput saturation("sattol");
  saturation.kind = fixed_text("DXTOL", label_width);
  sha.saterror = record_of(saturation, saturation_tolerance);
}

}  // namespace fimres::keyword
