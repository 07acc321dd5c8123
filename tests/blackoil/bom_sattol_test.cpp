// The saturation tolerance of the black-oil convergence test, numcont.sattol:
// a saturation change of 1e-3 without the key, the key's kind and value with
// it (not converted: saturations have no unit), an unknown kind refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../json_case/section_harness.hpp"
#include "common/text.hpp"
#include "compositional/cmp_dim_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/convergence_measures.hpp"
#include "core/conversion_factors.hpp"
#include "core/sha_variables.hpp"
#include "json_case/sections.hpp"
#include "thermal/htm_input.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {
namespace {

// Builds the section with everything but sattol fixed, so a difference in outcome between cases
// comes from that key alone. The argument is JSON text, not a bare kind name, and must parse;
// nullptr leaves the key out.
nlohmann::ordered_json numcont(const char* sattol) {
  auto doc = nlohmann::ordered_json::parse(R"({"numcont": {
      "itmax": 12, "itmin": 3, "dtmax": 30.0, "dtmin": 0.001, "dtstart": 0.5,
      "maxpre": 500.0, "maxmol": 0.05, "maxsat": 0.05, "fdt": 2.0, "ncuts": 10,
      "potol": {"type": "DXTOL", "value": 0.1},
      "moltol": {"type": "DXTOL", "value": 0.5}}})");
  if (sattol != nullptr) doc["numcont"]["sattol"] = nlohmann::ordered_json::parse(sattol);
  return doc;
}

TEST(BomSattol, DefaultGivenAndRefused) {
  // A null kind marks a row whose section must be refused; its value is then never compared.
  const struct {
    const char* sattol;
    int err;
    const char* kind;
    double value;
  } cases[] = {
      {nullptr, 0, "DXTOL", 1e-3},
      {R"({"type": "INFTOL", "value": 1e-6})", 0, "INFTOL", 1e-6},
      {R"({"type": "DXTOL", "value": 5e-4})", 0, "DXTOL", 5e-4},
      {R"({"type": "NOSUCH", "value": 1e-3})", 1, nullptr, 0.0},
  };
  for (const auto& c : cases) {
    // Cleared for every row, so a tolerance stored by one case cannot satisfy the next. This has
    // to come before the settings below, which it would wipe.
    sha_variables = {};
    cmp_variables = {};
    htm_variables = {};
    sha_variables.flowmodel = fixed_text("BOM", 20);
    sha_variables.consoleprint = fixed_text("NOT", 20);
    sha_variables.workunits = fixed_text("FIELD", 20);
    conversion_factors();
    cmp_conversion_factors();
    htm_conversion_factors();
    const auto outcome = section_harness::read_section(json_numcont, numcont(c.sattol));
    EXPECT_EQ(outcome.err != 0, c.err != 0) << (c.sattol ? c.sattol : "no key");
    // Also keeps the null kind away from fixed_text and measure_of_kind.
    if (c.kind == nullptr) continue;
    EXPECT_EQ(sha_variables.saterror.kind, fixed_text(c.kind, 20));
    // Exact equality is intended: 5e-4 must come back as the same double under FIELD units, so
    // even a rounding-sized change fails.
    EXPECT_EQ(sha_variables.saterror.value, c.value);
    EXPECT_EQ(sha_variables.saterror.measure, measure_of_kind(c.kind));
  }
  sha_variables = {};
}

}  // namespace
}  // namespace fimres
