#include "compositional/cmp_restart.hpp"

#include <string>

#include "blackoil/bom_variables.hpp"
#include "compositional/cmp_variables.hpp"
#include "compositional/peng_robinson_flash.hpp"
#include "core/sha_variables.hpp"
#include "output/print_data.hpp"

namespace fimres {

void cmp_print_restart(std::ostream& out) {
  const auto& cmp = cmp_variables;
  print_restart_cells(out, [&](int c) { return cmp.press_phase_k(1, c); });
  for (int i = 1; i <= cmp.nnoc + 1; ++i) {
    print_restart_cells(out, [&](int c) { return cmp.mol_i_k(i, c); });
  }
  print_restart_data(out, cmp.temperature_k);
  // The heads the state was solved with (bar, 0 where no well opens a
  // block): the next step's wellbore columns start from the flows at them.
  const auto& hwk = bom_variables.hwk;
  print_restart_cells(out, [&](int c) { return hwk.allocated() ? hwk(c) : 0.0; });
}

// reads and writes (through the references): cmp.bhfp, cmp.bhft, the
// per-well rates, cumulatives, streams and standard-condition properties
void cmp_well_record_values(int w, WellRecordValues& values) {
  auto& cmp = cmp_variables;
  const int nfp = cmp.numfluidphases;
  const int nc = cmp.nnoc + 1;
  values.push_back(&cmp.bhfp(w));
  values.push_back(&cmp.bhft(w));
  for (Array<double, 2>* a : {&cmp.ph_sc_well_rate, &cmp.ph_rc_well_rate, &cmp.ph_sc_well_ac,
                              &cmp.ph_rc_well_ac}) {
    for (int p = 1; p <= nfp; ++p) values.push_back(&(*a)(w, p));
  }
  for (Array<double, 2>* a : {&cmp.cm_well_rate, &cmp.cm_well_ac}) {
    for (int c = 1; c <= nc; ++c) values.push_back(&(*a)(w, c));
  }
  for (Array<double, 3>* a : {&cmp.cmperph_well_rate, &cmp.stream_comp}) {
    for (int p = 1; p <= nfp; ++p) {
      for (int c = 1; c <= nc; ++c) values.push_back(&(*a)(w, c, p));
    }
  }
  for (Array<double, 2>* a : {&cmp.api, &cmp.ph_visc_sc, &cmp.ph_massden_sc}) {
    for (int p = 1; p <= nfp; ++p) values.push_back(&(*a)(w, p));
  }
}

void cmp_restart_data(RestartUnit& unit) {
  auto& cmp = cmp_variables;
  const auto& sha = sha_variables;
  // read_restart fills a one-dimensional array by cell; rows of the
  // (row, cell) arrays are filled from it at the active blocks.
  Array<double, 1> record(sha.nf);
  auto read_row = [&](Array<double, 2>& target, int row, const std::string& name) {
    read_restart(unit, record, name);
    for (int b = 1; b <= sha.nb; ++b) {
      const int c = sha.idv(b);
      target(row, c) = record(c);
    }
  };
  read_row(cmp.press_phase_n, 1, "the oil pressures");
  for (int i = 1; i <= cmp.nnoc + 1; ++i) {
    read_row(cmp.mol_i_n, i, "the moles of component " + std::to_string(i));
  }
  read_restart(unit, cmp.temperature_n, "the temperatures");
  if (unit.layout >= 5) {
    // The heads go to the wells' arrays where the well state is sized.
    auto& hwk = bom_variables.hwk;
    if (hwk.allocated()) {
      read_restart(unit, hwk, "the wellbore heads");
    } else {
      read_restart(unit, record, "the wellbore heads");
    }
  }

  eos_invariableproperties();

  cmp.press_phase_k = cmp.press_phase_n;
  cmp.mol_i_k = cmp.mol_i_n;
  cmp.temperature_k = cmp.temperature_n;
}

}  // namespace fimres
