// Second half of the "wellcons" reader: the record table laid into the
// schedule arrays of sha_variables, the well geometry handed to the VTK well
// writers, the conversion to internal units, and the values at the start and
// end of every record's interval that the driver interpolates between.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/text.hpp"
#include "compositional/cmp_variables.hpp"
#include "core/sha_variables.hpp"
#include "grid/cpmesh/nomesh.hpp"
#include "json_case/json_wellcons_internal.hpp"
#include "json_case/wellcons_base.hpp"
#include "output/vtk/vtk_writer.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres::wellcons {

namespace {

constexpr int black_oil_phases = 3;  // oil, gas, water

constexpr std::string_view gas_rate_modes[] = {"QGSC", "QGRC"};
constexpr std::string_view liquid_rate_modes[] = {"QOSC", "QWSC", "QLSC", "QTSC",
                                                  "QORC", "QWRC", "QLRC", "QTRC"};

// Modes are compared as exactly 4 characters.
template <std::size_t N>
bool mode_in(const std::string& mode, const std::string_view (&modes)[N]) {
  const std::string field = fixed_text(mode, 4);
  return std::find(std::begin(modes), std::end(modes), field) != std::end(modes);
}

// Composition slots per record: the black-oil phase indicators, or the
// compositional components with water last.
int composition_slots() {
  return keyword_is(sha_variables.flowmodel, "BOM") ? black_oil_phases : cmp_variables.nnoc + 1;
}

void copy_records(const RecordTable& table) {
  auto& sha = sha_variables;
  const int nwsop = sha.nwsop;
  sha.vwell.allocate(nwsop);
  sha.vtypew.allocate(nwsop);
  sha.vinjf.allocate(nwsop);
  sha.vrwell.allocate(nwsop);
  sha.vskin.allocate(nwsop);
  sha.vwsop.allocate(nwsop);
  sha.vsche.allocate(nwsop);
  sha.vvsop.allocate(nwsop);
  sha.vnbpw.allocate(nwsop);
  for (int r = 1; r <= nwsop; ++r) {
    const WellRecord& record = table.records[static_cast<std::size_t>(r - 1)];
    sha.vwell(r) = record.well;
    sha.vtypew(r) = fixed_text(record.type, 8);
    sha.vinjf(r) = fixed_text(record.injf, 4);  // the 3 characters of injf and a blank
    sha.vrwell(r) = record.radw;
    sha.vskin(r) = record.skin;
    sha.vwsop(r) = fixed_text(record.wsop, 4);
    sha.vsche(r) = fixed_text(record.sche, 3);
    sha.vvsop(r) = record.vlsp;
    sha.vnbpw(r) = record.nperf;
  }

  const int nrows = static_cast<int>(table.rows.size());
  sha.viw.allocate(nrows);
  sha.vjw.allocate(nrows);
  sha.vkw.allocate(nrows);
  for (int q = 1; q <= nrows; ++q) {
    const Block& block = table.rows[static_cast<std::size_t>(q - 1)];
    sha.viw(q) = block.i;
    sha.vjw(q) = block.j;
    sha.vkw(q) = block.k;
  }
}

// vvifc: the composition column in compositional cases; in black-oil cases
// the phase an injector injects, (1,0,0) oil, (0,1,0) gas, (0,0,1) any other
// phase, and zeros for a producer.
void fill_compositions(const RecordTable& table) {
  auto& sha = sha_variables;
  const int slots = composition_slots();
  sha.vvifc.allocate(slots * sha.nwsop);
  const bool compositional = keyword_is(sha.flowmodel, "CMP");
  const bool black_oil = keyword_is(sha.flowmodel, "BOM");
  for (int r = 1; r <= sha.nwsop; ++r) {
    const WellRecord& record = table.records[static_cast<std::size_t>(r - 1)];
    const int base = (r - 1) * slots;
    if (compositional) {
      const int n = std::min(slots, static_cast<int>(record.composition.size()));
      for (int c = 1; c <= n; ++c) {
        sha.vvifc(base + c) = record.composition[static_cast<std::size_t>(c - 1)];
      }
    } else if (black_oil && record.type == "INJECTOR") {
      if (keyword_is(record.injf, "OIL")) {
        sha.vvifc(base + 1) = 1.0;
      } else if (keyword_is(record.injf, "GAS")) {
        sha.vvifc(base + 2) = 1.0;
      } else {
        sha.vvifc(base + 3) = 1.0;
      }
    }
  }
}

void fill_thermal_columns(const RecordTable& table) {
  auto& sha = sha_variables;
  sha.vqlty.allocate(sha.nwsop);
  sha.vinjt.allocate(sha.nwsop);
  for (int r = 1; r <= sha.nwsop; ++r) {
    const WellRecord& record = table.records[static_cast<std::size_t>(r - 1)];
    sha.vqlty(r) = record.qlty;
    sha.vinjt(r) = record.injt;
  }
}

void fill_interval_bounds(const RecordTable& table) {
  auto& sha = sha_variables;
  sha.andt.allocate(sha.ntime);
  sha.bndt.allocate(sha.ntime);
  sha.anpt.allocate(sha.ntime);
  sha.bnpt.allocate(sha.ntime);
  for (int k = 1; k <= sha.ntime; ++k) {
    sha.bndt(k) = table.last_record[static_cast<std::size_t>(k - 1)];
    sha.bnpt(k) = table.last_row[static_cast<std::size_t>(k - 1)];
    sha.andt(k) = k == 1 ? 1 : sha.bndt(k - 1) + 1;
    sha.anpt(k) = k == 1 ? 1 : sha.bnpt(k - 1) + 1;
  }
}

// The geometry of the VTK well prisms: block centres, depths and layer
// thicknesses in the work length unit, and a drawing radius per record that
// gives the widest well the smallest block size (the inner radius of a radial
// grid), taken as stored in metres; the wellbore radii are still in the work
// unit here, but only their ratios enter.
void hand_wells_to_vtk() {
  const auto& sha = sha_variables;
  const double lengconv = sha.lengconv;
  const bool radial = keyword_is(sha.meshtype, "RADIAL");

  auto in_work_unit = [lengconv](auto values) {
    for (double& v : values) v /= lengconv;
    return values;
  };
  Array<double, 1> xs;
  Array<double, 1> ys;
  // A corner-point mesh gives no grid lines: wells are drawn at the mean
  // cell centroids of their i- and j-lines, as thick as the mean layer.
  const bool cornerpoint = keyword_is(sha.meshtype, "CORNERPOINT");
  Array<double, 1> mesh_dz;
  double mesh_spacing = 0.0;
  if (cornerpoint) {
    nomesh::layer().well_drawing_lines(xs, ys, mesh_dz, mesh_spacing);
    xs = in_work_unit(xs);
    ys = in_work_unit(ys);
  } else if (radial) {
    xs.allocate(static_cast<int>(sha.lcz.size()));
    ys.allocate(static_cast<int>(sha.lcz.size()));
  } else {
    xs = in_work_unit(sha.lcx);
    ys = in_work_unit(sha.lcy);
  }
  const Array<double, 3> zs = in_work_unit(sha.lcz);
  const Array<double, 1> dzs = in_work_unit(cornerpoint ? mesh_dz : sha.ldz);

  double span = 0.0;
  if (cornerpoint) {
    span = mesh_spacing;
  } else if (radial) {
    span = sha.ri;
  } else {
    std::vector<double> sizes;
    if (sha.ldx.size() > 0) sizes.push_back(*std::min_element(sha.ldx.begin(), sha.ldx.end()));
    if (sha.ldy.size() > 0) sizes.push_back(*std::min_element(sha.ldy.begin(), sha.ldy.end()));
    if (!sizes.empty()) span = *std::min_element(sizes.begin(), sizes.end());
  }
  const double widest =
      sha.nwsop > 0 ? *std::max_element(sha.vrwell.begin(), sha.vrwell.end()) : 0.0;
  Array<double, 1> radii(sha.nwsop);
  if (widest > 0.0) {
    for (int r = 1; r <= sha.nwsop; ++r) radii(r) = span * sha.vrwell(r) / widest;
  }

  setwells(sha.vwell, sha.vnbpw, sha.viw, sha.vjw, sha.vkw, xs, ys, zs, dzs, radii);
}

void convert_units() {
  auto& sha = sha_variables;
  for (double& t : sha.timp) t *= sha.timeconv;
  for (double& t : sha.vtime) t *= sha.timeconv;
  for (double& r : sha.vrwell) r *= sha.lengconv;
  for (int r = 1; r <= sha.nwsop; ++r) {
    if (mode_in(sha.vwsop(r), gas_rate_modes)) {
      sha.vvsop(r) = sha.vvsop(r) * sha.qgscconv / sha.timeconv;
    } else if (mode_in(sha.vwsop(r), liquid_rate_modes)) {
      sha.vvsop(r) = sha.vvsop(r) * sha.qlscconv / sha.timeconv;
    } else if (fixed_text(sha.vwsop(r), 4) == "BHFP") {
      sha.vvsop(r) = sha.vvsop(r) / sha.presconv;
    }
  }
  if (htm_variables.active_thermal != 0) {
    for (double& t : sha.vinjt) t *= cmp_variables.temperconv;
  }
}

// For each record, the record of the same well in the next interval, or 0
// in the last interval.
std::vector<int> next_records() {
  const auto& sha = sha_variables;
  std::vector<int> next(static_cast<std::size_t>(sha.nwsop) + 1, 0);
  std::vector<int> later(static_cast<std::size_t>(std::max(sha.nwells, 0)) + 1, 0);
  for (int r = sha.nwsop; r >= 1; --r) {
    const int w = sha.vwell(r);
    if (w < 1 || w > sha.nwells) continue;
    next[static_cast<std::size_t>(r)] = later[static_cast<std::size_t>(w)];
    later[static_cast<std::size_t>(w)] = r;
  }
  return next;
}

// The value at the start and at the end of each record's interval: a "CON"
// record holds its own value through the interval; an "INT" record runs to
// the value of the same well's record in the next interval, except in the
// last interval, which has no next record and so is held constant ("CON").
// A rate that runs toward "SHUT" runs to 0; a ramp toward another mode is
// refused by the readers, and is held constant here. Compositions hold over
// the interval in both kinds.
void fill_interval_end_values() {
  auto& sha = sha_variables;
  const bool thermal = htm_variables.active_thermal != 0;
  const bool flow_model_known =
      keyword_is(sha.flowmodel, "BOM") || keyword_is(sha.flowmodel, "CMP");
  const int slots = composition_slots();
  const std::vector<int> next = next_records();

  if (flow_model_known) {
    sha.vvsop1.allocate(sha.nwsop);
    sha.vvsop2.allocate(sha.nwsop);
    sha.vvifc1.allocate(slots * sha.nwsop);
    sha.vvifc2.allocate(slots * sha.nwsop);
  }
  if (thermal) {
    sha.vvqlty1.allocate(sha.nwsop);
    sha.vvqlty2.allocate(sha.nwsop);
    sha.vvinjt1.allocate(sha.nwsop);
    sha.vvinjt2.allocate(sha.nwsop);
  }

  for (int r = 1; r <= sha.nwsop; ++r) {
    const int w = sha.vwell(r);
    if (w < 1 || w > sha.nwells) continue;
    int end = next[static_cast<std::size_t>(r)];
    if (keyword_is(sha.vsche(r), "INT") && end == 0) sha.vsche(r) = fixed_text("CON", 3);
    if (keyword_is(sha.vsche(r), "CON")) {
      end = r;
    } else if (!keyword_is(sha.vsche(r), "INT")) {
      continue;
    } else if (!ramp_keeps_mode(sha.vwsop(r), sha.vwsop(end))) {
      end = r;
    }
    const bool toward_shut =
        end != r && !keyword_is(sha.vwsop(r), "SHUT") && keyword_is(sha.vwsop(end), "SHUT");
    if (flow_model_known) {
      sha.vvsop1(r) = sha.vvsop(r);
      sha.vvsop2(r) = toward_shut ? 0.0 : sha.vvsop(end);
      for (int c = (r - 1) * slots + 1; c <= r * slots; ++c) {
        sha.vvifc1(c) = sha.vvifc(c);
        sha.vvifc2(c) = sha.vvifc(c);
      }
    }
    if (thermal) {
      sha.vvqlty1(r) = sha.vqlty(r);
      sha.vvqlty2(r) = sha.vqlty(end);
      sha.vvinjt1(r) = sha.vinjt(r);
      sha.vvinjt2(r) = sha.vinjt(end);
    }
  }
}

// Lays the table into the schedule arrays (Interface: lay_out_schedule).
void lay_out(const RecordTable& table, bool to_vtk) {
  auto& sha = sha_variables;
  sha.ntime = static_cast<int>(table.last_record.size());
  sha.nwsop = static_cast<int>(table.records.size());

  copy_records(table);
  fill_compositions(table);
  if (htm_variables.active_thermal != 0) fill_thermal_columns(table);
  fill_interval_bounds(table);

  // A case without wells has nwells = 0.
  sha.nwells = 0;
  for (const int w : sha.vwell) sha.nwells = std::max(sha.nwells, w);

  // Perforation blocks in the numbering with the ghost layer.
  for (int& i : sha.viw) ++i;
  for (int& j : sha.vjw) ++j;
  for (int& k : sha.vkw) ++k;

  if (to_vtk) hand_wells_to_vtk();
  convert_units();
  fill_interval_end_values();
}

}  // namespace

void lay_out_schedule(const RecordTable& table, bool case_faulty) {
  // A refused case never runs, and its blocks or grid may be the refused
  // values: the VTK well writers are not set up from them.
  lay_out(table, !case_faulty);
}

void lay_out_base_schedule(const RecordTable& table, const Array<double, 1>& report_times,
                           const Array<double, 1>& start_times) {
  auto& sha = sha_variables;
  ScheduleArrays main = take_schedule();
  sha.timp = report_times;
  sha.nimp = static_cast<int>(report_times.size());
  sha.vtime = start_times;
  lay_out(table, /*to_vtk=*/false);
  store_schedule_as_base(take_schedule());
  // The base-case pass copies these into the injection columns, which hold
  // kelvin: converted whatever the model, like the main schedule's.
  sha.vqltybase.allocate(sha.nwsopbase);
  sha.vinjtbase.allocate(sha.nwsopbase);
  for (int r = 1; r <= sha.nwsopbase; ++r) {
    const WellRecord& record = table.records[static_cast<std::size_t>(r - 1)];
    sha.vqltybase(r) = record.qlty;
    sha.vinjtbase(r) = record.injt * cmp_variables.temperconv;
  }
  put_schedule(std::move(main));
}

void draw_schedule_wells() {
  hand_wells_to_vtk();
}

}  // namespace fimres::wellcons
