// JSON result documents: set-up of a pass (json_output_file), recording of
// one report (json_add_results) and the three files written at the end of
// the pass (json_print).
//
// Reservoir arrays hold one value per grid position (i = 2..ni-1, j, k
// likewise; i fastest, then j, then k), inactive positions included, in the
// work units of the case. The well value store keeps one slot per recording
// of the pass: recording t (the initial state is recording 1, each report
// time the next) writes slot t, so slot t of every well lines up with the
// t-th time level of the output document.
#include "output/json/json_results.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/stop.hpp"
#include "common/stop_writer.hpp"
#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "output/json/json_variables.hpp"
#include "output/print_data.hpp"
#include "output/report_tables.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

std::string trimmed(std::string_view s) {
  return std::string(trim_right(s));
}

// Output and well names are matched exactly, case significant, with
// trailing blanks ignored.
bool named(std::string_view name, std::string_view keyword) {
  return keyword_is(name, keyword);
}

bool compositional() {
  return keyword_is(sha_variables.flowmodel, "CMP");
}

bool black_oil() {
  return keyword_is(sha_variables.flowmodel, "BOM");
}

bool thermal_on() {
  return htm_variables.active_thermal == 1;
}

int fluid_phases() {
  return cmp_variables.numfluidphases;
}

int components() {
  return cmp_variables.nnoc + 1;
}

std::string phase_name(int p) {
  return trimmed(cmp_variables.ph_name(p));
}

std::string component_name(int c) {
  return trimmed(cmp_variables.cm_name(c));
}

// Value columns of one OUTWELL name in the compositional layout.
int compositional_columns(std::string_view name) {
  const int nph = fluid_phases();
  const int nc = components();
  if (named(name, "BHFP") || named(name, "BHFT")) return 1;
  for (const char* per_phase : {"API", "VISC", "PHSCRATE", "PHRCRATE", "PHSCAC", "PHRCAC"}) {
    if (named(name, per_phase)) return nph;
  }
  if (named(name, "CMRATE") || named(name, "CMAC")) return nc;
  if (named(name, "CMPHRATE") || named(name, "GLOBALZ")) return nph * nc;
  return 0;
}

// One value per grid position, value(cell) taken from the cell idm(i, j, k).
template <typename Value>
JsonNode position_array(Value value) {
  const auto& sha = sha_variables;
  JsonNode values = JsonNode::array();
  values.get_ref<JsonNode::array_t&>().reserve(
      static_cast<std::size_t>(std::max(sha.ni - 2, 0)) *
      static_cast<std::size_t>(std::max(sha.nj - 2, 0)) *
      static_cast<std::size_t>(std::max(sha.nk - 2, 0)));
  for (int k = 2; k <= sha.nk - 1; ++k) {
    for (int j = 2; j <= sha.nj - 1; ++j) {
      for (int i = 2; i <= sha.ni - 1; ++i) values.push_back(value(sha.idm(i, j, k)));
    }
  }
  return values;
}

// Column `column` of well `well` over the slots recorded in the pass.
JsonNode well_series(int well, int column) {
  const auto& out = json_variables;
  JsonNode values = JsonNode::array();
  for (int t = 1; t <= out.recorded; ++t) values.push_back(out.wells_data(well, column, t));
  return values;
}

void write_document(const JsonNode& document, const std::string& path) {
  if (!result_files_written()) return;
  replace_result(path, [&document](std::ostream& out) { write_json_text(out, document); });
}

// Puts the recorded report levels in root aside as their text, so that a
// run of many reports holds one report's arrays as values (16 bytes a
// number) rather than all of them. Called before a new level is recorded,
// when the hooks that add to the last one are done with it. Where no
// temporary file can be had, or a write to it fails, the levels stay in
// root and the document is written from both as before.
void hold_recorded_levels() {
  auto& out = json_variables;
  if (out.hold_failed || out.root.empty()) return;
  if (!out.held_levels) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
      out.hold_failed = true;
      return;
    }
    out.held_levels.reset(file, std::fclose);
  }
  std::ostringstream text;
  for (const JsonNode& level : out.root) {
    if (out.held_count > 0 || &level != &out.root.front()) text << ",\n";
    write_json_element(text, level);
  }
  const std::string bytes = std::move(text).str();
  std::FILE* file = out.held_levels.get();
  if (std::fseek(file, out.held_bytes, SEEK_SET) != 0 ||
      std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    out.hold_failed = true;
    return;
  }
  out.held_bytes += static_cast<long>(bytes.size());
  out.held_count += static_cast<int>(out.root.size());
  out.root = JsonNode::array();
}

// The output document: the levels held aside, then those in root, as
// write_json_text writes one array holding them all. A held text that
// cannot be read back fails the stream, so the file is reported as not
// written.
void write_output_document(const std::string& path) {
  if (!result_files_written()) return;
  const auto& out = json_variables;
  if (out.held_count == 0) {
    write_document(out.root, path);
    return;
  }
  replace_result(path, [&out](std::ostream& file) {
    file << "[\n";
    std::FILE* held = out.held_levels.get();
    std::vector<char> buffer(1 << 16);
    long left = out.held_bytes;
    if (std::fflush(held) != 0 || std::fseek(held, 0, SEEK_SET) != 0) left = -1;
    while (left > 0) {
      const std::size_t want = std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(left));
      const std::size_t got = std::fread(buffer.data(), 1, want, held);
      if (got != want) break;
      file.write(buffer.data(), static_cast<std::streamsize>(got));
      left -= static_cast<long>(got);
    }
    if (left != 0) {
      errno = EIO;
      file.setstate(std::ios::badbit);
      return;
    }
    for (const JsonNode& level : out.root) {
      file << ",\n";
      write_json_element(file, level);
    }
    file << "\n]\n";
  });
}

std::string result_path(std::string_view base) {
  return "Data/Results/" + std::string(base) + trimmed(sha_variables.simulation_output) + ".json";
}

// ---- Recording: reservoir members --------------------------------------------

void add_compositional_reservoir(JsonNode& level) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const auto& htm = htm_variables;
  const auto& bom = bom_variables;
  auto& out = json_variables;
  const int nph = fluid_phases();
  const int nc = components();
  const double volume = sha.lengconv * sha.lengconv * sha.lengconv;  // m3 per work volume

  level["TIME"] = sha.time / sha.timeconv;
  for (int n = 1; n <= sha.noutr; ++n) {
    const std::string& name = sha.voutres(n);
    if (named(name, "PRES")) {
      level["PRES"] = position_array([&](int c) { return cmp.press_phase_k(1, c) * sha.presconv; });
    } else if (named(name, "SAT")) {
      for (int p = 1; p <= nph; ++p) {
        level["SAT" + phase_name(p)] =
            position_array([&](int c) { return cmp.saturation_k(p, c); });
      }
    } else if (named(name, "MOLARFRAC")) {
      JsonNode molarfrac = JsonNode::object();
      for (int p = 1; p <= nph; ++p) {
        JsonNode phase = JsonNode::object();
        for (int m = 1; m <= nc; ++m) {
          phase[component_name(m)] = position_array([&](int c) { return cmp.mol_frac_k(m, p, c); });
        }
        molarfrac[phase_name(p)] = std::move(phase);
      }
      level["molarfrac"] = std::move(molarfrac);
    } else if (named(name, "MOLES")) {
      // mol per m3 of bulk volume to mol per work volume
      JsonNode moles = JsonNode::object();
      for (int m = 1; m <= nc; ++m) {
        moles[component_name(m)] =
            position_array([&](int c) { return cmp.mol_i_k(m, c) * volume; });
      }
      level["moles"] = std::move(moles);
    } else if (named(name, "TEMP")) {
      level["TEMP"] = position_array([&](int c) { return cmp.temperature_k(c) / cmp.temperconv; });
    } else if (named(name, "DENS")) {
      for (int p = 1; p <= nph; ++p) {
        level["DENS" + phase_name(p)] =
            position_array([&](int c) { return cmp.phase_density_k(p, c) / sha.densconv; });
      }
    } else if (named(name, "MOLW")) {
      for (int p = 1; p <= nph; ++p) {
        level["MOLW" + phase_name(p)] =
            position_array([&](int c) { return cmp.phase_mw_k(p, c) / cmp.mwconv; });
      }
    } else if (named(name, "VISC")) {
      for (int p = 1; p <= nph; ++p) {
        level["VISC" + phase_name(p)] =
            position_array([&](int c) { return cmp.phase_visc_k(p, c) / sha.viscconv; });
      }
    } else if (named(name, "PERMI")) {
      level["PERMI"] = position_array([&](int c) { return bom.kxk(c) / sha.kabsconv; });
    } else if (named(name, "POR")) {
      level["POR"] = position_array([&](int c) { return bom.fik(c); });
    } else if (named(name, "TENTH") && thermal_on()) {
      level["TENTH"] =
          position_array([&](int c) { return htm.total_molar_enth_k(c) / htm.enthconv; });
    } else if (named(name, "PHENTH") && thermal_on()) {
      for (int p = 1; p <= nph; ++p) {
        level["PHENTH" + phase_name(p)] =
            position_array([&](int c) { return htm.mol_ph_h_k(p, c) / htm.enthconv; });
      }
    } else if (named(name, "HEATLOSS") && thermal_on()) {
      level["HEATLOSS"] = position_array(
          [&](int c) { return htm.heat_loss_ob_k(c) / htm.energyconv * sha.timeconv; });
    }
  }
  // The report's objects, for the hooks that add to them.
  out.molarfrac = level.contains("molarfrac") ? &level["molarfrac"] : nullptr;
  out.current_mol = level.contains("moles") ? &level["moles"] : nullptr;
  out.current_ph = nullptr;
}

// The time level carries its report time as the compositional one does: a
// reader of a run without wells could not otherwise tell the levels apart.
void add_black_oil_reservoir(JsonNode& level) {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  level["TIME"] = sha.time / sha.timeconv;
  for (int n = 1; n <= sha.noutr; ++n) {
    const std::string& name = sha.voutres(n);
    if (named(name, "PRES")) {
      level["PRES"] = position_array([&](int c) { return bom.pok(c) * sha.presconv; });
    } else if (named(name, "SO")) {
      level["SO"] = position_array([&](int c) { return bom.sok(c); });
    } else if (named(name, "SG")) {
      level["SG"] = position_array([&](int c) { return bom_free_gas(bom.sgk(c)); });
    } else if (named(name, "SW")) {
      level["SW"] = position_array([&](int c) { return bom.swk(c); });
    }
  }
}

// ---- Recording: well values ----------------------------------------------------

// Stores `value` at the next column of well `well` in slot t.
void store(int well, int t, double value) {
  auto& out = json_variables;
  out.wells_data(well, out.counter_out_well, t) = value;
  out.counter_out_well += 1;
}

void add_compositional_wells(int t) {
  const auto& sha = sha_variables;
  const auto& cmp = cmp_variables;
  const int nph = fluid_phases();
  const int nc = components();
  // Phase volumes per work liquid unit; gas per work gas unit times 10^6.
  auto volume = [&](int p, double v) { return p == 2 ? v / sha.qgscconv * 1e6 : v / sha.qlscconv; };
  for (int i = 1; i <= sha.nwells; ++i) {
    json_variables.wells_data(i, 1, t) = sha.time / sha.timeconv;
    json_variables.counter_out_well = 2;
    for (int n = 1; n <= sha.noutw; ++n) {
      const std::string& name = sha.voutwell(n);
      if (named(name, "BHFP")) {
        store(i, t, cmp.bhfp(i) * sha.presconv);
      } else if (named(name, "BHFT")) {
        store(i, t, cmp.bhft(i) / cmp.temperconv);
      } else if (named(name, "PHSCRATE")) {
        for (int p = 1; p <= nph; ++p)
          store(i, t, volume(p, cmp.ph_sc_well_rate(i, p) * sha.timeconv));
      } else if (named(name, "PHRCRATE")) {
        for (int p = 1; p <= nph; ++p)
          store(i, t, volume(p, cmp.ph_rc_well_rate(i, p) * sha.timeconv));
      } else if (named(name, "PHSCAC")) {
        for (int p = 1; p <= nph; ++p) store(i, t, volume(p, cmp.ph_sc_well_ac(i, p)));
      } else if (named(name, "PHRCAC")) {
        for (int p = 1; p <= nph; ++p) store(i, t, volume(p, cmp.ph_rc_well_ac(i, p)));
      } else if (named(name, "CMRATE")) {
        for (int c = 1; c <= nc; ++c) store(i, t, cmp.cm_well_rate(i, c) * sha.timeconv);
      } else if (named(name, "CMPHRATE")) {
        for (int p = 1; p <= nph; ++p) {
          for (int c = 1; c <= nc; ++c) store(i, t, cmp.cmperph_well_rate(i, c, p) * sha.timeconv);
        }
      } else if (named(name, "GLOBALZ")) {
        for (int p = 1; p <= nph; ++p) {
          for (int c = 1; c <= nc; ++c) store(i, t, cmp.stream_comp(i, c, p));
        }
      } else if (named(name, "CMAC")) {
        for (int c = 1; c <= nc; ++c) store(i, t, cmp.cm_well_ac(i, c));
      } else if (named(name, "API")) {
        for (int p = 1; p <= nph; ++p) store(i, t, cmp.api(i, p));
      } else if (named(name, "VISC")) {
        for (int p = 1; p <= nph; ++p) store(i, t, cmp.ph_visc_sc(i, p) / sha.viscconv);
      }
    }
    if (spc_variables.active_spc != 0) spc_json_add_wells(i, t);
  }
}

// Black-oil layout: the j-th OUTWELL name owns column j + 1, so the columns
// that json_print reads by name position are the ones written here.
void add_black_oil_wells(int t) {
  const auto& sha = sha_variables;
  const auto& bom = bom_variables;
  auto& out = json_variables;
  for (int i = 1; i <= sha.nwells; ++i) {
    out.wells_data(i, 1, t) = sha.time / sha.timeconv;
    for (int n = 1; n <= sha.noutw; ++n) {
      const std::string& name = sha.voutwell(n);
      double& slot = out.wells_data(i, n + 1, t);
      if (named(name, "BHFP")) {
        slot = cmp_variables.bhfp(i) * sha.presconv;
      } else if (named(name, "QOSC")) {
        slot = bom.qosc(i) * sha.timeconv / sha.qlscconv;
      } else if (named(name, "QGSC")) {
        slot = bom.qgsc(i) * sha.timeconv / sha.qgscconv;
      } else if (named(name, "QWSC")) {
        slot = bom.qwsc(i) * sha.timeconv / sha.qlscconv;
      } else if (named(name, "QOAC")) {
        slot = bom.qoac(i) / sha.qlscconv;
      } else if (named(name, "QGAC")) {
        slot = bom.qgac(i) / sha.qgscconv;
      } else if (named(name, "QWAC")) {
        slot = bom.qwac(i) / sha.qlscconv;
      }
    }
    out.counter_out_well = sha.noutw + 2;
    if (com_variables.active_com != 0) json_com_add_wells(i);
  }
}

// ---- Printing: well objects --------------------------------------------------

// One array per fluid phase, named by the phase, each taking the next column.
JsonNode per_phase(int well, int& column) {
  JsonNode group = JsonNode::object();
  for (int p = 1; p <= fluid_phases(); ++p) group[phase_name(p)] = well_series(well, column++);
  return group;
}

JsonNode per_component(int well, int& column) {
  JsonNode group = JsonNode::object();
  for (int c = 1; c <= components(); ++c) group[component_name(c)] = well_series(well, column++);
  return group;
}

// One object per fluid phase, each holding one array per component.
JsonNode per_phase_and_component(int well, int& column) {
  auto& out = json_variables;
  JsonNode group = JsonNode::object();
  for (int p = 1; p <= fluid_phases(); ++p) {
    JsonNode& phase = group[phase_name(p)];
    phase = JsonNode::object();
    out.current_ph = &phase;
    for (int c = 1; c <= components(); ++c) phase[component_name(c)] = well_series(well, column++);
  }
  out.current_ph = nullptr;
  return group;
}

void add_compositional_well(JsonNode& block, int well) {
  const auto& sha = sha_variables;
  int column = 2;
  for (int n = 1; n <= sha.noutw; ++n) {
    const std::string& name = sha.voutwell(n);
    if (named(name, "BHFP")) {
      block["BHFP"] = well_series(well, column++);
    } else if (named(name, "BHFT")) {
      block["BHFT"] = well_series(well, column++);
    } else if (named(name, "API")) {
      block["api"] = per_phase(well, column);
    } else if (named(name, "VISC")) {
      block["visc"] = per_phase(well, column);
    } else if (named(name, "PHSCRATE")) {
      block["phscrate"] = per_phase(well, column);
    } else if (named(name, "PHRCRATE")) {
      block["phrcrate"] = per_phase(well, column);
    } else if (named(name, "PHSCAC")) {
      block["phscac"] = per_phase(well, column);
    } else if (named(name, "PHRCAC")) {
      block["phrcac"] = per_phase(well, column);
    } else if (named(name, "CMRATE")) {
      block["cmrate"] = per_component(well, column);
    } else if (named(name, "CMAC")) {
      block["cmac"] = per_component(well, column);
    } else if (named(name, "CMPHRATE")) {
      block["cmphrate"] = per_phase_and_component(well, column);
    } else if (named(name, "GLOBALZ")) {
      block["GLOBALZ"] = per_phase_and_component(well, column);
    }
  }
  json_variables.counter_out_well = column;
  if (spc_variables.active_spc != 0) spc_json_print_wells(well);
}

// Only the names the black-oil rows hold get a series: any other name's
// column stays at the zeros of set-up, which are no value of the well.
void add_black_oil_well(JsonNode& block, int well) {
  const auto& sha = sha_variables;
  for (int n = 1; n <= sha.noutw; ++n) {
    if (black_oil_well_result(sha.voutwell(n))) {
      block[trimmed(sha.voutwell(n))] = well_series(well, n + 1);
    }
  }
  json_variables.counter_out_well = sha.noutw + 2;
  if (com_variables.active_com != 0) json_com_print_wells(well);
}

}  // namespace

void json_output_file() {
  const auto& sha = sha_variables;
  auto& out = json_variables;
  out.root = JsonNode::array();
  out.emulsion_json = JsonNode::array();
  out.time_level = out.molarfrac = out.current_ph = out.current_mol = out.well_block = nullptr;
  out.recorded = 0;
  out.held_levels.reset();
  out.held_bytes = 0;
  out.held_count = 0;
  out.hold_failed = false;

  // Columns behind the time column: the flow model's, then one per add-on
  // well output name (the names behind the case's own OUTWELL list).
  const int addon_columns = out.total_out_well - sha.noutw;
  int flow_columns = sha.noutw;
  if (compositional()) {
    flow_columns = 0;
    for (int n = 1; n <= sha.noutw; ++n) flow_columns += compositional_columns(sha.voutwell(n));
  }
  out.well_columns = flow_columns + addon_columns;

  // One slot per recording: the initial state and every later report time.
  // A second pass (base case) starts a fresh store sized for its schedule.
  out.wells_data.allocate(std::max(sha.nwells, 0), out.well_columns + 1, sha.nimp);
  out.wells_data.fill(0.0);

  // From here on a stop that ends the run writes the documents it has.
  out.pass_open = true;
  set_stop_writer(json_print_on_stop);
}

void json_print_on_stop() {
  if (json_variables.pass_open) json_print();
}

void json_add_results() {
  const auto& sha = sha_variables;
  auto& out = json_variables;

  // The reservoir members are recorded on the process that writes the
  // documents; every process counts the recordings and keeps the well
  // values, as the well records and the wells document read them.
  const bool written = result_files_written();
  if (written) hold_recorded_levels();
  if (written) out.root.push_back(JsonNode::object());
  out.time_level = written ? &out.root.back() : nullptr;
  out.molarfrac = out.current_mol = out.current_ph = nullptr;

  out.recorded += 1;
  const int t = out.recorded;
  const bool store_wells = sha.nwells > 0 && (compositional() || black_oil());
  if (store_wells && t > out.wells_data.size(3)) {
    stop_run(exit_run_failed, "More JSON recordings than report times: recording " +
                                  std::to_string(t) + " of " + std::to_string(sha.nimp));
  }

  if (written && black_oil()) {
    add_black_oil_reservoir(*out.time_level);
  } else if (written && compositional()) {
    add_compositional_reservoir(*out.time_level);
    if (spc_variables.active_spc != 0) spc_json_add_reservoir();
  }

  if (black_oil()) {
    add_black_oil_wells(t);
  } else if (compositional()) {
    add_compositional_wells(t);
  }
}

void json_print() {
  const auto& sha = sha_variables;
  auto& out = json_variables;
  out.pass_open = false;

  write_output_document(result_path("output"));
  out.held_levels.reset();
  out.held_bytes = 0;
  out.held_count = 0;
  out.hold_failed = false;
  write_document(out.emulsion_json, result_path("emulsion"));

  // The wells document: one object per well number, well 1 first.
  out.root = JsonNode::array();
  out.time_level = out.molarfrac = out.current_ph = out.current_mol = nullptr;
  if (compositional() || black_oil()) {
    for (int i = 1; i <= sha.nwells; ++i) {
      out.root.push_back(JsonNode::object());
      out.well_block = &out.root.back();
      (*out.well_block)["TIME"] = well_series(i, 1);
      if (compositional()) {
        add_compositional_well(*out.well_block, i);
      } else {
        add_black_oil_well(*out.well_block, i);
      }
    }
  }
  out.well_block = nullptr;
  write_document(out.root, result_path("wells"));
  out.root = JsonNode::array();
  out.emulsion_json = JsonNode::array();
}

}  // namespace fimres
