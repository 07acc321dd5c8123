// Thermal results: the reservoir fields of the report keys "TENTH" (molar
// enthalpy of the block's fluid), "PHENTH" (phase molar enthalpies, one file
// per fluid phase) and "HEATLOSS" (heat-loss rate), in the text results and
// the VTK files; and the thermal block of the restart file.
//
// Restart block, after the compositional records: the energy unknown (the
// temperature for "ISTH", the total enthalpy per bulk volume for "ISH"),
// then, with heat loss on, five records of the heat-loss state: started flag,
// profile coefficients p and q, start time and surroundings' temperature.
#include <cmath>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/restart_record.hpp"
#include "core/sha_variables.hpp"
#include "output/print_data.hpp"
#include "thermal/htm_steam_table.hpp"
#include "thermal/htm_steps.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

using CellValue = std::function<double(int cell)>;

// One thermal field: its values, output factor, own file and VTK name.
struct ThermalField {
  CellValue value;
  double factor = 1.0;
  std::string file;  // base name of the field's own file
  std::string vtk;   // VTK field name
};

std::string phase_name(int p) {
  return std::string(trim_right(cmp_variables.ph_name(p)));
}

// The fields of one report key, in the order they are written; none for a
// key that is not the thermal model's.
std::vector<ThermalField> thermal_fields(std::string_view key) {
  const auto& htm = htm_variables;
  const auto& sha = sha_variables;
  std::vector<ThermalField> fields;
  if (keyword_is(key, "TENTH")) {
    fields.push_back({[](int c) { return htm_variables.total_molar_enth_k(c); }, 1.0 / htm.enthconv,
                      "TENTH", "Total_Molar_Enthalpy"});
  } else if (keyword_is(key, "PHENTH")) {
    for (int p = 1; p <= cmp_variables.numfluidphases; ++p) {
      fields.push_back({[p](int c) { return htm_variables.mol_ph_h_k(p, c); }, 1.0 / htm.enthconv,
                        "PHENTH" + phase_name(p), phase_name(p) + "Enthalpy"});
    }
  } else if (keyword_is(key, "HEATLOSS")) {
    // W to working energy units per working time unit.
    fields.push_back({[](int c) { return htm_variables.heat_loss_ob_k(c); },
                      sha.timeconv / htm.energyconv, "HEATLOSS", "Heat_Loss_Rate"});
  }
  return fields;
}

bool formulation_is(std::string_view form) {
  return keyword_is(sha_variables.model_form, form);
}

// The heat-loss state as restart records, in file order.
template <typename Visit>
void heat_loss_records(Visit&& record) {
  auto& htm = htm_variables;
  record(htm.ob_p_k, htm.ob_p_n);
  record(htm.ob_q_k, htm.ob_q_n);
  record(htm.ob_starttime, htm.ob_starttime);
  record(htm.ob_temperature_ini, htm.ob_temperature_ini);
}

}  // namespace

void htm_print_reservoir(std::ostream& output, int& unit) {
  auto& sha = sha_variables;
  if (htm_variables.active_thermal == 0) return;
  sha.numimp = 0;
  for (int n = 1; n <= sha.noutr; ++n) {
    for (const ThermalField& field : thermal_fields(sha.voutres(n))) {
      print_cells(output, field.value, field.factor);
      const std::string name = result_file(field.file, ".txt");
      std::ofstream file = append_result(name);
      file << table_row(sha.time / sha.timeconv, field.value, field.factor);
      close_result(file, name);
      unit += 1;
    }
  }
}

void htm_vtk(const HtmFieldWriter& write_scalar) {
  const auto& sha = sha_variables;
  if (htm_variables.active_thermal == 0) return;
  Array<double, 1> values(sha.nf);
  for (int n = 1; n <= sha.noutr; ++n) {
    for (const ThermalField& field : thermal_fields(sha.voutres(n))) {
      for (int c = 1; c <= sha.nf; ++c) values(c) = field.value(c);
      write_scalar(field.vtk, values, field.factor);
    }
  }
}

void htm_print_restart(std::ostream& out) {
  const auto& htm = htm_variables;
  if (htm.active_thermal == 0) return;
  if (formulation_is("ISH")) {
    print_restart_data(out, htm.total_h_k);
  } else if (formulation_is("ISTH")) {
    print_restart_data(out, cmp_variables.temperature_k);
  }
  if (htm.heat_losses == 0) return;
  print_restart_cells(out,
                      [](int c) { return static_cast<double>(htm_variables.ob_lossing_k(c)); });
  heat_loss_records(
      [&out](const Array<double, 1>& k, const Array<double, 1>&) { print_restart_data(out, k); });
}

void htm_restart_data(RestartUnit& unit) {
  auto& htm = htm_variables;
  auto& cmp = cmp_variables;
  // The phase enthalpies of the first flash read the steam table.
  htm_steam_properties_initialization();
  if (formulation_is("ISH")) {
    read_restart(unit, htm.total_h_n);
  } else if (formulation_is("ISTH")) {
    read_restart(unit, cmp.temperature_n);
  }
  htm.total_h_k = htm.total_h_n;
  cmp.temperature_k = cmp.temperature_n;

  // Heat loss starts afresh, measured from the restart temperatures, unless
  // the file carries the heat-loss state (htm_restart_heat_loss).
  htm.ob_lossing_n.fill(0);
  htm.ob_lossing_k = htm.ob_lossing_n;
  htm.ob_temperature_ini = cmp.temperature_n;
  htm.ob_p_n.fill(0.0);
  htm.ob_q_n.fill(0.0);
  htm.ob_starttime.fill(0.0);
}

void htm_restart_heat_loss(RestartUnit& unit) {
  const auto& sha = sha_variables;
  auto& htm = htm_variables;
  if (htm.active_thermal == 0 || htm.heat_losses == 0) return;
  Array<double, 1> record(sha.nf);
  read_restart(unit, record);
  for (int b = 1; b <= sha.nb; ++b) {
    const int c = sha.idv(b);
    // Whether the block's heat loss has started: 0 or 1.
    if (record(c) != 0.0 && record(c) != 1.0) {
      restart_record::fail_at_line(unit, "value " + std::to_string(b) +
                                             " of the heat-loss record is" +
                                             ff::list_directed({record(c)}) +
                                             ", where 0 (not started) or 1 (started) is expected.");
    }
    htm.ob_lossing_n(c) = record(c) != 0.0 ? 1 : 0;
  }
  htm.ob_lossing_k = htm.ob_lossing_n;
  heat_loss_records([&unit](Array<double, 1>& k, Array<double, 1>& n) {
    read_restart(unit, n);
    if (&k != &n) k = n;
  });
}

}  // namespace fimres
