// A small synthetic reservoir model for the Jacobian assembly: a padded
// structured grid numbered as the grid set-up numbers it, `neq` >= 3
// unknowns per block, nonlinear two-point fluxes, an accumulation and a well
// term, with residual callbacks that keep the assembly's contract and the
// hand-derived Jacobian to compare with.
//
// Physics (x = a block's unknowns, x1 the potential):
//   flux of equation e through a face to an active neighbour m:
//       F_e = T_f · ½(μ_e(x) + μ_e(x_m)) · (x_m1 − x1)
//   accumulation  A_e = V · a_e(x)
//   well source, well with a bottom-hole pressure pw (unknown or given):
//       S_e = WI · μ_e(x) · (pw − x1)
//   well source, black-oil "BHFP" well with perforation rates r (unknowns):
//       producer S_e = −r_e (e = 1..3), injector S_1 = +r_1
//   well equation of a pressure well:   Σ_perforations WI·μ_1(x)·(x1 − pw) − target/np
//   perforation equations of a "BHFP" black-oil well:
//       producer r_e(1 + 0.1 r_e²) − WI·μ_e(x)·(x1 − pwf), injector r_1(1 + 0.1 r_1²) −
//       WI·μ_1(x)·(pwf − x1)
// with μ_1 = 1 + x2² + 0.01 x1, μ_2 = 0.5 + x2(1 + x3), μ_3 = exp(0.1 x3),
// μ_e = 1 + 0.1 x_e² (e > 3); a_1 = x1 + 0.5 x1 x2, a_2 = x2² + x3,
// a_3 = x3 (1 + 0.2 x1), a_e = x_e + 0.05 x1 x_e (e > 3).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "common/array.hpp"
#include "common/text.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres::synthetic {

// A padded grid of nx·ny·nz blocks. With `ring` the j sectors close into a
// ring as on a radial grid (with two sectors each is the other's north and
// south neighbour). `inactive` lists interior positions (i, j, k), 2-based as
// in the padded numbering, that hold no block.
struct Grid {
  int nx = 1, ny = 1, nz = 1;
  int ni = 0, nj = 0, nk = 0, nf = 0, nb = 0;
  Array<int, 1> idv, le, lw, ln, ls, lt, lb;
  Array<int, 1> block;  // (nf) block position of each cell, 0 for none
  Array<double, 1> vol;

  Grid(int nx_, int ny_, int nz_, bool ring = false,
       const std::vector<std::array<int, 3>>& inactive = {})
      : nx(nx_), ny(ny_), nz(nz_), ni(nx_ + 2), nj(ny_ + 2), nk(nz_ + 2) {
    nf = ni * nj * nk;
    auto cell = [&](int i, int j, int k) { return i + ni * (j - 1) + ni * nj * (k - 1); };
    for (auto* l : {&le, &lw, &ln, &ls, &lt, &lb}) l->allocate(nf);
    block.allocate(nf);
    vol.allocate(nf);
    std::vector<int> cells;
    for (int k = 2; k <= nk - 1; ++k) {
      for (int j = 2; j <= nj - 1; ++j) {
        for (int i = 2; i <= ni - 1; ++i) {
          const int c = cell(i, j, k);
          le(c) = cell(i + 1, j, k);
          lw(c) = cell(i - 1, j, k);
          ln(c) = cell(i, j + 1, k);
          ls(c) = cell(i, j - 1, k);
          lt(c) = cell(i, j, k + 1);
          lb(c) = cell(i, j, k - 1);
          if (ring && nj > 3) {
            if (j == 2) ls(c) = cell(i, nj - 1, k);
            if (j == nj - 1) ln(c) = cell(i, 2, k);
          }
          vol(c) = 1.0 + 0.1 * (c % 7);
          const bool off = std::find(inactive.begin(), inactive.end(),
                                     std::array<int, 3>{i, j, k}) != inactive.end();
          if (!off) cells.push_back(c);
        }
      }
    }
    nb = static_cast<int>(cells.size());
    idv.allocate(nb);
    for (int b = 1; b <= nb; ++b) {
      idv(b) = cells[b - 1];
      block(idv(b)) = b;
    }
  }
};

struct Well {
  std::string type = "PRODUCER";  // "PRODUCER" or "INJECTOR"
  std::string mode = "QOSC";      // "BHFP", "SHUT" or a rate mode
  std::vector<int> blocks;        // block position of each perforation
  double wi = 0.5;                // well index
  double pw = 8.0;                // bottom-hole pressure: given ("BHFP") or first iterate
  double target = 1.5;            // rate target of a pressure-unknown well
};

class Model {
 public:
  static constexpr double trans[7] = {0.0, 1.0, 1.0, 0.7, 0.7, 0.3, 0.3};  // by face

  Model(const Grid& grid, int neq, std::string flowmodel, std::vector<Well> wells)
      : g_(grid), neq_(neq), flowmodel_(std::move(flowmodel)), wells_(std::move(wells)) {
    x_.allocate(neq_, g_.nf);
    for (int b = 1; b <= g_.nb; ++b) {
      const int c = g_.idv(b);
      x_(1, c) = 10.0 + 2.0 * std::sin(1.3 * c);
      x_(2, c) = 0.3 + 0.1 * std::cos(0.7 * c);
      x_(3, c) = 0.4 * std::sin(1.7 * c);
      for (int e = 4; e <= neq_; ++e) x_(e, c) = 0.2 + 0.05 * e * std::cos(c);
    }
    idwb_.assign(g_.nb + 1, 0);
    rates_.resize(wells_.size());
    for (std::size_t w = 0; w < wells_.size(); ++w) {
      for (int a : wells_[w].blocks) idwb_[a] = static_cast<int>(w) + 1;
      for (std::size_t j = 0; j < wells_[w].blocks.size(); ++j) {
        rates_[w].push_back({2.0 + 0.3 * static_cast<double>(j), -0.5, 1.25});
      }
    }
  }

  // Hands the wells to the Jacobian module in its argument form.
  void install_wells() const {
    const int nw = static_cast<int>(wells_.size());
    int mp = 0;
    for (const auto& w : wells_) mp = std::max(mp, static_cast<int>(w.blocks.size()));
    Array<std::string, 1> typew(nw), wsop(nw);
    Array<int, 1> nbpw(nw);
    Array<int, 2> idbw(nw, mp);
    for (int i = 1; i <= nw; ++i) {
      const auto& w = wells_[i - 1];
      typew(i) = fixed_text(w.type, 8);
      wsop(i) = fixed_text(w.mode, 4);
      nbpw(i) = static_cast<int>(w.blocks.size());
      for (int j = 1; j <= nbpw(i); ++j) idbw(i, j) = w.blocks[j - 1];
    }
    fdjr_type::fdjr_well(nw, typew, wsop, nbpw, idbw);
  }

  // Writes the model's iterate into the unknowns of `jac` (the packing).
  void pack(fdjr_type::Mainjacobian& jac) const {
    for (int b = 1; b <= g_.nb; ++b) {
      for (int e = 1; e <= neq_; ++e) jac.yk(jac.ifirst(b) + e - 1) = x_(e, g_.idv(b));
    }
    for (int i = 1; i <= static_cast<int>(wells_.size()); ++i) {
      if (jac.nuw(i) == 0) continue;
      if (perforation_unknowns(i)) {
        for (int j = 1; j <= static_cast<int>(wells_[i - 1].blocks.size()); ++j) {
          for (int e = 0; e < jac.nup(i); ++e)
            jac.yk(jac.pfirst(i, j) + e) = rates_[i - 1][j - 1][e];
        }
      } else {
        jac.yk(jac.wfirst(i)) = wells_[i - 1].pw;
      }
    }
  }

  fdjr_type::BlockCallback block_callback() const {
    return [this](int, int neq, char mode, int id, int iw, std::span<const double> x,
                  std::span<double> flux, std::span<double> src, std::span<double> acc) {
      const double* xb = mode == 'R' ? x.data() : &x_(1, id);
      const int cells[6] = {g_.le(id), g_.lw(id), g_.ln(id), g_.ls(id), g_.lt(id), g_.lb(id)};
      for (int f = 1; f <= 6; ++f) {
        const int m = cells[f - 1];
        const bool open = m >= 1 && g_.block(m) != 0;
        for (int e = 1; e <= neq; ++e) {
          flux[(e - 1) + (f - 1) * neq] =
              open ? trans[f] * 0.5 * (mu(e, xb) + mu(e, &x_(1, m))) * (x_(1, m) - xb[0]) : 0.0;
        }
      }
      for (int e = 1; e <= neq; ++e) {
        acc[e - 1] = g_.vol(id) * accumulation(e, xb);
        src[e - 1] = 0.0;
      }
      if (iw == 0) return;
      const Well& w = wells_[iw - 1];
      if (keyword_is(w.mode, "SHUT") && !black_oil()) return;
      if (perforation_unknowns(iw)) {
        const double* r =
            mode == 'W' ? x.data() : rates_[iw - 1][perforation(iw, g_.block(id))].data();
        if (keyword_is(w.type, "PRODUCER")) {
          for (int e = 1; e <= 3; ++e) src[e - 1] = -r[e - 1];
        } else {
          src[0] = r[0];
        }
      } else {
        const double pw = mode == 'W' ? x[0] : w.pw;
        for (int e = 1; e <= neq; ++e) src[e - 1] = w.wi * mu(e, xb) * (pw - xb[0]);
      }
    };
  }

  fdjr_type::WellCallback well_callback() const {
    return [this](char mode, int id, int iw, std::span<const double> x, std::span<double> q1,
                  std::span<double> q2) {
      const Well& w = wells_[iw - 1];
      const double* xb = mode == 'R' ? x.data() : &x_(1, id);
      if (!black_oil() && (keyword_is(w.mode, "BHFP") || keyword_is(w.mode, "SHUT"))) {
        q1[0] = q2[0] = 0.0;
        return;
      }
      if (perforation_unknowns(iw)) {
        const double* r =
            mode == 'W' ? x.data() : rates_[iw - 1][perforation(iw, g_.block(id))].data();
        if (keyword_is(w.type, "PRODUCER")) {
          for (int e = 1; e <= 3; ++e) {
            q2[e - 1] = r[e - 1] * (1.0 + 0.1 * r[e - 1] * r[e - 1]);
            q1[e - 1] = w.wi * mu(e, xb) * (xb[0] - w.pw);
          }
        } else {
          q2[0] = r[0] * (1.0 + 0.1 * r[0] * r[0]);
          q1[0] = w.wi * mu(1, xb) * (w.pw - xb[0]);
        }
      } else {
        const double pw = mode == 'W' ? x[0] : w.pw;
        q2[0] = w.wi * mu(1, xb) * (xb[0] - pw);
        q1[0] = w.target / static_cast<double>(w.blocks.size());
      }
    };
  }

  // Hand-derived residual and Jacobian (dense, row-major n x n) at the
  // model's iterate, in the layout of `jac`.
  std::vector<double> residual(const fdjr_type::Mainjacobian& jac) const {
    std::vector<double> r(static_cast<std::size_t>(jac.n), 0.0);
    std::vector<double> flux(6 * neq_), src(neq_), acc(neq_), q1(3), q2(3);
    const auto fcnr = block_callback();
    const auto fcnw = well_callback();
    for (int b = 1; b <= g_.nb; ++b) {
      const int c = g_.idv(b);
      fcnr(1, neq_, 'N', c, idwb_[b], {}, flux, src, acc);
      for (int e = 1; e <= neq_; ++e) {
        double sum = src[e - 1] - acc[e - 1];
        for (int f = 0; f < 6; ++f) sum += flux[(e - 1) + f * neq_];
        r[jac.ifirst(b) + e - 2] = sum;
      }
    }
    for (int i = 1; i <= static_cast<int>(wells_.size()); ++i) {
      if (jac.nuw(i) == 0) continue;
      for (int j = 1; j <= static_cast<int>(wells_[i - 1].blocks.size()); ++j) {
        const int c = g_.idv(wells_[i - 1].blocks[j - 1]);
        const std::vector<double> xw =
            perforation_unknowns(i)
                ? std::vector<double>(rates_[i - 1][j - 1].begin(), rates_[i - 1][j - 1].end())
                : std::vector<double>{wells_[i - 1].pw};
        fcnw('W', c, i, xw, q1, q2);
        for (int e = 0; e < jac.nup(i); ++e) r[jac.pfirst(i, j) + e - 1] += q2[e] - q1[e];
      }
    }
    return r;
  }

  std::vector<double> jacobian(const fdjr_type::Mainjacobian& jac) const {
    const int n = jac.n;
    std::vector<double> m(static_cast<std::size_t>(n) * n, 0.0);
    auto at = [&](int row, int col) -> double& {
      return m[static_cast<std::size_t>(row - 1) * n + (col - 1)];
    };
    for (int b = 1; b <= g_.nb; ++b) {
      const int c = g_.idv(b);
      const double* xb = &x_(1, c);
      const int row0 = jac.ifirst(b) - 1;
      const int cells[6] = {g_.le(c), g_.lw(c), g_.ln(c), g_.ls(c), g_.lt(c), g_.lb(c)};
      for (int f = 1; f <= 6; ++f) {
        const int mc = cells[f - 1];
        if (mc < 1 || g_.block(mc) == 0) continue;
        const double* xm = &x_(1, mc);
        const int col_m = jac.ifirst(g_.block(mc)) - 1;
        const double delta = xm[0] - xb[0];
        for (int e = 1; e <= neq_; ++e) {
          const double lambda = 0.5 * (mu(e, xb) + mu(e, xm));
          for (int k = 1; k <= neq_; ++k) {
            const double dlam_b = 0.5 * dmu(e, k, xb);
            const double dlam_m = 0.5 * dmu(e, k, xm);
            at(row0 + e, row0 + k) += trans[f] * (dlam_b * delta - (k == 1 ? lambda : 0.0));
            at(row0 + e, col_m + k) += trans[f] * (dlam_m * delta + (k == 1 ? lambda : 0.0));
          }
        }
      }
      for (int e = 1; e <= neq_; ++e) {
        for (int k = 1; k <= neq_; ++k)
          at(row0 + e, row0 + k) -= g_.vol(c) * daccumulation(e, k, xb);
      }
      const int i = idwb_[b];
      if (i == 0) continue;
      const Well& w = wells_[i - 1];
      if (keyword_is(w.mode, "SHUT") && !black_oil()) continue;
      if (perforation_unknowns(i)) {
        const int p = jac.pfirst(i, perforation(i, b) + 1);
        if (keyword_is(w.type, "PRODUCER")) {
          for (int e = 1; e <= 3; ++e) at(row0 + e, p + e - 1) -= 1.0;
        } else {
          at(row0 + 1, p) += 1.0;
        }
      } else {
        for (int e = 1; e <= neq_; ++e) {
          for (int k = 1; k <= neq_; ++k) {
            at(row0 + e, row0 + k) +=
                w.wi * (dmu(e, k, xb) * (w.pw - xb[0]) - (k == 1 ? mu(e, xb) : 0.0));
          }
          if (jac.nuw(i) == 1) at(row0 + e, jac.wfirst(i)) += w.wi * mu(e, xb);
        }
      }
    }
    for (int i = 1; i <= static_cast<int>(wells_.size()); ++i) {
      if (jac.nuw(i) == 0) continue;
      const Well& w = wells_[i - 1];
      for (int j = 1; j <= static_cast<int>(w.blocks.size()); ++j) {
        const int a = w.blocks[j - 1];
        const double* xb = &x_(1, g_.idv(a));
        const int col0 = jac.ifirst(a) - 1;
        if (perforation_unknowns(i)) {
          const int p = jac.pfirst(i, j);
          const bool producer = keyword_is(w.type, "PRODUCER");
          for (int e = 1; e <= jac.nup(i); ++e) {
            const double r = rates_[i - 1][j - 1][e - 1];
            at(p + e - 1, p + e - 1) += 1.0 + 0.3 * r * r;
            for (int k = 1; k <= neq_; ++k) {
              const double dq1 =
                  producer ? w.wi * (dmu(e, k, xb) * (xb[0] - w.pw) + (k == 1 ? mu(e, xb) : 0.0))
                           : w.wi * (dmu(e, k, xb) * (w.pw - xb[0]) - (k == 1 ? mu(e, xb) : 0.0));
              at(p + e - 1, col0 + k) -= dq1;
            }
          }
        } else {
          const int q = jac.wfirst(i);
          for (int k = 1; k <= neq_; ++k) {
            at(q, col0 + k) += w.wi * (dmu(1, k, xb) * (xb[0] - w.pw) + (k == 1 ? mu(1, xb) : 0.0));
          }
          at(q, q) -= w.wi * mu(1, xb);
        }
      }
    }
    return m;
  }

  int neq() const { return neq_; }

 private:
  bool black_oil() const { return keyword_is(flowmodel_, "BOM"); }
  bool perforation_unknowns(int i) const {
    return black_oil() && keyword_is(wells_[i - 1].mode, "BHFP");
  }
  // 0-based index of the first perforation of well i in block a.
  int perforation(int i, int a) const {
    const auto& blocks = wells_[i - 1].blocks;
    return static_cast<int>(std::find(blocks.begin(), blocks.end(), a) - blocks.begin());
  }

  double mu(int e, const double* x) const {
    switch (e) {
      case 1:
        return 1.0 + x[1] * x[1] + 0.01 * x[0];
      case 2:
        return 0.5 + x[1] * (1.0 + x[2]);
      case 3:
        return std::exp(0.1 * x[2]);
      default:
        return 1.0 + 0.1 * x[e - 1] * x[e - 1];
    }
  }
  double dmu(int e, int k, const double* x) const {
    switch (e) {
      case 1:
        return k == 1 ? 0.01 : k == 2 ? 2.0 * x[1] : 0.0;
      case 2:
        return k == 2 ? 1.0 + x[2] : k == 3 ? x[1] : 0.0;
      case 3:
        return k == 3 ? 0.1 * std::exp(0.1 * x[2]) : 0.0;
      default:
        return k == e ? 0.2 * x[e - 1] : 0.0;
    }
  }
  double accumulation(int e, const double* x) const {
    switch (e) {
      case 1:
        return x[0] + 0.5 * x[0] * x[1];
      case 2:
        return x[1] * x[1] + x[2];
      case 3:
        return x[2] * (1.0 + 0.2 * x[0]);
      default:
        return x[e - 1] + 0.05 * x[0] * x[e - 1];
    }
  }
  double daccumulation(int e, int k, const double* x) const {
    switch (e) {
      case 1:
        return k == 1 ? 1.0 + 0.5 * x[1] : k == 2 ? 0.5 * x[0] : 0.0;
      case 2:
        return k == 2 ? 2.0 * x[1] : k == 3 ? 1.0 : 0.0;
      case 3:
        return k == 1 ? 0.2 * x[2] : k == 3 ? 1.0 + 0.2 * x[0] : 0.0;
      default:
        return k == 1 ? 0.05 * x[e - 1] : k == e ? 1.0 + 0.05 * x[0] : 0.0;
    }
  }

  const Grid& g_;
  int neq_;
  std::string flowmodel_;
  std::vector<Well> wells_;
  Array<double, 2> x_;                                     // (neq, nf) iterate of each cell
  std::vector<int> idwb_;                                  // (0..nb) well of each block
  std::vector<std::vector<std::array<double, 3>>> rates_;  // perforation rates per well
};

}  // namespace fimres::synthetic
