#include "compositional/cmp_restart.hpp"

#include <string>
#include <vector>

#include "common/fortran_fields.hpp"
#include "common/fortran_format.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/peng_robinson_flash.hpp"
#include "core/sha_variables.hpp"
#include "output/print_data.hpp"

namespace fimres {

void cmp_print_restart(std::ostream& out) {
  const auto& cmp = cmp_variables;
  print_cells(
      out, [&](int c) { return cmp.press_phase_k(1, c); }, 1.0);
  for (int i = 1; i <= cmp.nnoc + 1; ++i) {
    print_cells(
        out, [&](int c) { return cmp.mol_i_k(i, c); }, 1.0);
  }
  print_data(out, cmp.temperature_k, 1.0);
}

namespace {

// Visits the well record's values of well `w` in their order; `value` gets a
// reference to each, so one walk writes and the same walk reads.
template <typename Visit>
void walk_well_record(int w, Visit value) {
  auto& cmp = cmp_variables;
  const int nfp = cmp.numfluidphases;
  const int nc = cmp.nnoc + 1;
  value(cmp.bhfp(w));
  value(cmp.bhft(w));
  for (Array<double, 2>* a : {&cmp.ph_sc_well_rate, &cmp.ph_rc_well_rate, &cmp.ph_sc_well_ac,
                              &cmp.ph_rc_well_ac}) {
    for (int p = 1; p <= nfp; ++p) value((*a)(w, p));
  }
  for (Array<double, 2>* a : {&cmp.cm_well_rate, &cmp.cm_well_ac}) {
    for (int c = 1; c <= nc; ++c) value((*a)(w, c));
  }
  for (Array<double, 3>* a : {&cmp.cmperph_well_rate, &cmp.stream_comp}) {
    for (int p = 1; p <= nfp; ++p) {
      for (int c = 1; c <= nc; ++c) value((*a)(w, c, p));
    }
  }
  for (Array<double, 2>* a : {&cmp.api, &cmp.ph_visc_sc, &cmp.ph_massden_sc}) {
    for (int p = 1; p <= nfp; ++p) value((*a)(w, p));
  }
}

}  // namespace

int cmp_well_record_size() {
  const int nfp = cmp_variables.numfluidphases;
  const int nc = cmp_variables.nnoc + 1;
  return 2 + 7 * nfp + 2 * nc + 2 * nc * nfp;
}

void cmp_print_well_record(std::ostream& out) {
  for (int w = 1; w <= sha_variables.nwells; ++w) {
    std::string line;
    walk_well_record(w, [&line](double& v) {
      line += "  ";
      ff::append_es(line, v, 23, 15, 3);
    });
    out << line << '\n';
  }
}

void cmp_read_well_record(RestartUnit& unit) {
  for (int w = 1; w <= sha_variables.nwells; ++w) {
    const std::vector<double> values =
        read_record_values(unit, cmp_well_record_size(), "the well record of well " + std::to_string(w));
    std::size_t next = 0;
    walk_well_record(w, [&](double& v) { v = values[next++]; });
  }
}

void cmp_restart_data(RestartUnit& unit) {
  auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  // read_restart fills a one-dimensional array by cell; rows of the
  // (row, cell) arrays are filled from it at the active blocks.
  Array<double, 1> record(sha.nf);
  auto read_row = [&](Array<double, 2>& target, int row) {
    read_restart(unit, record);
    for (int b = 1; b <= sha.nb; ++b) {
      const int c = sha.idv(b);
      target(row, c) = record(c);
    }
  };
  read_row(cmp.press_phase_n, 1);
  for (int i = 1; i <= cmp.nnoc + 1; ++i) read_row(cmp.mol_i_n, i);
  read_restart(unit, cmp.temperature_n);

  eos_invariableproperties();

  cmp.press_phase_k = cmp.press_phase_n;
  cmp.mol_i_k = cmp.mol_i_n;
  cmp.temperature_k = cmp.temperature_n;
}

}  // namespace fimres
