#include "driver/residual_callbacks.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "addons/com_steps.hpp"
#include "addons/com_variables.hpp"
#include "blackoil/bom_model.hpp"
#include "blackoil/bom_variables.hpp"
#include "common/array.hpp"
#include "common/text.hpp"
#include "compositional/cmp_steps.hpp"
#include "compositional/cmp_variables.hpp"
#include "driver/dispatchers.hpp"
#include "driver/driver_variables.hpp"
#include "driver/model_steps.hpp"
#include "core/pwf_limit.hpp"
#include "core/sha_variables.hpp"
#include "species/spc_steps.hpp"
#include "species/spc_variables.hpp"
#include "thermal/htm_variables.hpp"

namespace fimres {

namespace {

// Rows first..first+rows-1 of the callback's flux (neq rows by n_faces
// columns, column-major), handed to the model as a contiguous (rows, n_faces)
// array and copied back after it wrote them. The buffer is kept between
// calls, so the assembly loop allocates nothing once the sizes are known.
// writes: driver.model_rows
template <typename Model>
void with_flux_rows(std::span<double> flux, int neq, int first, int rows, Model&& model) {
  auto& model_rows = driver_variables.model_rows;
  const int faces = neq > 0 ? static_cast<int>(flux.size()) / neq : 0;
  if (!model_rows.allocated() || model_rows.size(1) != rows || model_rows.size(2) != faces) {
    model_rows.allocate(rows, faces);
  }
  // All rows of the flux: the two layouts are the same.
  const bool whole = first == 1 && rows == neq;
  const auto count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(faces);
  if (whole) {
    std::copy_n(flux.begin(), count, model_rows.data());
  } else {
    for (int f = 1; f <= faces; ++f) {
      for (int r = 1; r <= rows; ++r) model_rows(r, f) = flux[(first + r - 2) + (f - 1) * neq];
    }
  }
  model(model_rows);
  if (whole) {
    std::copy_n(model_rows.data(), count, flux.begin());
    return;
  }
  for (int f = 1; f <= faces; ++f) {
    for (int r = 1; r <= rows; ++r) flux[(first + r - 2) + (f - 1) * neq] = model_rows(r, f);
  }
}

// Entries first.. (1-based) of a vector, `count` of them; empty where the
// vector is shorter (a well evaluation's x holds only the well's unknowns).
template <typename T>
std::span<T> from(std::span<T> v, int first, int count) {
  const auto offset = static_cast<std::size_t>(first - 1);
  if (offset >= v.size() || count <= 0) return {};
  return v.subspan(offset, std::min(static_cast<std::size_t>(count), v.size() - offset));
}
template <typename T>
std::span<T> from(std::span<T> v, int first) {
  const auto offset = static_cast<std::size_t>(first - 1);
  if (offset >= v.size()) return {};
  return v.subspan(offset);
}

// writes: sha.id, sha.iw, sha.idface
void set_evaluation(int id, int iw) {
  auto& sha = sha_variables;
  sha.id = id;
  sha.iw = iw;
  sha.idface(1) = sha.le(id);
  sha.idface(2) = sha.lw(id);
  sha.idface(3) = sha.ln(id);
  sha.idface(4) = sha.ls(id);
  sha.idface(5) = sha.lt(id);
  sha.idface(6) = sha.lb(id);
}

}  // namespace

// reads: sha.flowmodel, sha.neq, the model switches and equation counts
// writes: sha.id, sha.iw, sha.ide .. sha.idb, sha.idface, the models' working values
void fcnr(int /*ijac*/, int /*neq_j*/, char mode, int id, int iw, std::span<const double> x,
          std::span<double> flux, std::span<double> src, std::span<double> acc) {
  auto& sha = sha_variables;
  auto& m = models();
  set_evaluation(id, iw);
  sha.ide = sha.idface(1);
  sha.idw = sha.idface(2);
  sha.idn = sha.idface(3);
  sha.ids = sha.idface(4);
  sha.idt = sha.idface(5);
  sha.idb = sha.idface(6);

  const int neq = sha.neq;
  switch (flow_model()) {
    case FlowModel::black_oil: {
      const int nbo = bom_variables.neqbom;
      const bool addons = com_variables.active_com != 0 && com_variables.neqcom > 0;
      m.bom.variable_selection(x, iw, id, mode);
      if (addons) m.com.variable_selection(from(x, nbo + 1), iw, id, mode);
      with_flux_rows(flux, neq, 1, nbo, [&](Array<double, 2>& rows) {
        m.bom.fcnr(rows, from(src, 1, nbo), from(acc, 1, nbo));
      });
      if (addons) {
        with_flux_rows(flux, neq, nbo + 1, neq - nbo, [&](Array<double, 2>& rows) {
          m.com.fcnr(rows, from(src, nbo + 1), from(acc, nbo + 1));
        });
      }
      break;
    }
    case FlowModel::compositional: {
      const int ncm = cmp_variables.neqcmp;
      const bool thermal = htm_variables.active_thermal != 0;
      const int nht = thermal ? htm_variables.neqhtm : 0;
      const bool species = spc_variables.active_spc != 0 && spc_variables.neqspc > 0;
      m.cmp.variable_selection(x, iw, id, mode);
      if (thermal) m.htm.variable_selection(x, iw, id, mode);
      if (species) {
        m.spc.variable_selection(0, spc_variables.neqspc, from(x, ncm + nht + 1), iw, id, mode, 0);
      }
      with_flux_rows(flux, neq, 1, ncm, [&](Array<double, 2>& rows) {
        m.cmp.fcnr(mode, rows, from(src, 1, ncm), from(acc, 1, ncm));
      });
      if (thermal) {
        with_flux_rows(flux, neq, ncm + 1, nht, [&](Array<double, 2>& rows) {
          m.htm.fcnr(rows, from(src, ncm + 1, nht), from(acc, ncm + 1, nht));
        });
      }
      if (species) {
        with_flux_rows(flux, neq, ncm + nht + 1, neq - ncm - nht, [&](Array<double, 2>& rows) {
          m.spc.fcnr(rows, from(src, ncm + nht + 1), from(acc, ncm + nht + 1));
        });
      }
      break;
    }
    case FlowModel::none:
      break;
  }
}

// reads: numerical_control.jacmaptospc, .n_spc, .neqperspc, foam.neqfoam_2, the switches
// writes: sha.id, sha.iw, sha.idface, the models' working values
void fcnr_seq(int ijac, int neq_j, char mode, int id, int iw, std::span<const double> x,
              std::span<double> flux, std::span<double> src, std::span<double> acc) {
  auto& m = models();
  const auto& nc = numerical_control;
  set_evaluation(id, iw);
  const int s = nc.jacmaptospc(ijac);
  if (s <= nc.n_spc) {
    if (spc_variables.active_spc == 0) return;
    const int rows = nc.neqperspc(s);
    m.spc.variable_selection(s, rows, x, iw, id, mode, 1);
    with_flux_rows(flux, neq_j, 1, rows, [&](Array<double, 2>& flux_rows) {
      m.spc.fcnr_seq(s, flux_rows, from(src, 1, rows), from(acc, 1, rows));
    });
  } else if (com_variables.active_foam != 0) {
    const int rows = foam_variables.neqfoam_2;
    m.com.variable_selection_2(x, iw, id, mode);
    with_flux_rows(flux, neq_j, 1, rows, [&](Array<double, 2>& flux_rows) {
      m.com.fcnr_2(flux_rows, from(src, 1, rows), from(acc, 1, rows));
    });
  }
}

namespace {

// The well's own equation at one perforation, as its model writes it.
// reads: sha.flowmodel, sha.wsop, sha.typew, sha.injf, bom.pok/sgk/swk/qok/qgk/qwk, cmp.pwfk
// writes: sha.id, sha.iw, bom.po/sg/sw/pwf/qwo/qwg/qww, the models' working values
void well_terms(char mode, int id, int iw, std::span<const double> x, std::span<double> out1,
                std::span<double> out2) {
  auto& sha = sha_variables;
  auto& m = models();
  sha.id = id;
  sha.iw = iw;
  switch (flow_model()) {
    case FlowModel::black_oil: {
      auto& bo = bom_variables;
      const auto& pwfk = cmp_variables.pwfk;
      if (mode == 'R') {
        bo.po = x[0];
        bo.sg = x[1];
        bo.sw = x[2];
        bo.qwo = bo.qok(id);
        bo.qwg = bo.qgk(id);
        bo.qww = bo.qwk(id);
        bo.pwf = pwfk(iw);
      } else if (mode == 'W') {
        bo.po = bo.pok(id);
        bo.sg = bo.sgk(id);
        bo.sw = bo.swk(id);
        if (keyword_is(sha.wsop(iw), "BHFP")) {
          // The unknowns of a "BHFP" well are its perforation rates: the
          // injected fluid's rate for an injector, all three for a producer.
          bo.pwf = pwfk(iw);
          bo.qwo = bo.qok(id);
          bo.qwg = bo.qgk(id);
          bo.qww = bo.qwk(id);
          const auto& fluid = sha.injf(iw);
          if (!keyword_is(sha.typew(iw), "INJECTOR")) {
            bo.qwo = x[0];
            bo.qwg = x[1];
            bo.qww = x[2];
          } else if (keyword_is(fluid, "OIL")) {
            bo.qwo = x[0];
          } else if (keyword_is(fluid, "GAS")) {
            bo.qwg = x[0];
          } else if (keyword_is(fluid, "WAT")) {
            bo.qww = x[0];
          }
        } else {
          bo.pwf = x[0];
          bo.qwo = bo.qok(id);
          bo.qwg = bo.qgk(id);
          bo.qww = bo.qwk(id);
        }
      }
      m.bom.fcnw(out1, out2);
      break;
    }
    case FlowModel::compositional:
      m.cmp.variable_selection(x, iw, id, mode);
      if (htm_variables.active_thermal != 0) m.htm.variable_selection(x, iw, id, mode);
      if (keyword_is(sha.wsop(iw), "BHFP") || keyword_is(sha.wsop(iw), "SHUT")) {
        // Such a well has no rate equation of its own.
        out1[0] = 0.0;
        out2[0] = 0.0;
      } else {
        m.cmp.fcnw(out1, out2);
      }
      break;
    case FlowModel::none:
      break;
  }
}

}  // namespace

// reads: as well_terms, sha.pwf_held, sha.min_pwf, sha.max_pwf, sha.nbpw
// writes: as well_terms
void fcnw(char mode, int id, int iw, std::span<const double> x, std::span<double> out1,
          std::span<double> out2) {
  well_terms(mode, id, iw, x, out1, out2);
  if (!pwf_is_held(iw)) return;
  // A well held at a limit: its row pins the bottom-hole pressure (the sum
  // over the perforations is pwf - limit), so that the blocks are solved
  // with the well at the limit instead of with a rate it cannot deliver
  // there.
  const auto& sha = sha_variables;
  out1[0] = 0.0;
  out2[0] = (bom_variables.pwf - pwf_held_value(iw)) / std::max(1, sha.nbpw(iw));
}

double well_rate_excess(int iw, double pwf_at) {
  const auto& sha = sha_variables;
  if (flow_model() == FlowModel::black_oil) {
    return bom_controlled_rate(iw, sha.wsop(iw), pwf_at) - sha.vsop(iw);
  }
  // The residual is the model rate (negative for production) minus the
  // target's share: the inflow beyond the target for an injector, short of
  // it for a producer.
  std::array<double, 3> out1{}, out2{};
  const std::array<double, 1> pwf{pwf_at};
  double sum = 0.0;
  for (int j = 1; j <= sha.nbpw(iw); ++j) {
    out1.fill(0.0);
    out2.fill(0.0);
    well_terms('W', sha.idbp(iw, j), iw, pwf, out1, out2);
    sum += out2[0] - out1[0];
  }
  return keyword_is(sha.typew(iw), "INJECTOR") ? sum : -sum;
}

}  // namespace fimres
