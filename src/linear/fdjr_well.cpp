// Well part of the main Jacobian: taking over the wells of a control
// interval, numbering their unknowns after the blocks, and the four groups of
// entries that couple wells and blocks. Same step rule as the block part
// (fdjr_type.hpp).
//
// Unknowns per well, by flow model:
//   "BOM" "BHFP" producer: oil, gas and water rate of each perforation (3 per perforation)
//   "BOM" "BHFP" injector: the injected fluid's rate of each perforation (1 per perforation)
//   "BOM" any other mode:  the bottom-hole pressure, shared by all perforations
//   "CMP" "BHFP", "SHUT":  none
//   "CMP" rate mode:       the bottom-hole pressure, shared by all perforations
#include <algorithm>
#include <climits>
#include <string>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres::fdjr_type {

namespace {

[[noreturn]] void well_stop(const std::string& what) {
  stop_run(exit_case_error, what);
}

}  // namespace

void fdjr_well(int nw, const Array<std::string, 1>& typew, const Array<std::string, 1>& wsop,
               const Array<int, 1>& nbpw, const Array<int, 2>& idbw) {
  auto& s = state;
  if (!s.mymain.ifirst.allocated()) {
    stop_run(exit_run_failed, " Jacobian assembly: fdjr_well was called before fdjr_init.");
  }
  int mp = 0;
  for (int i = 1; i <= nw; ++i) mp = std::max(mp, nbpw(i));

  // Check the well set before anything is replaced. Every perforation must
  // lie in an active block (its row exists), and one block may carry only
  // one well: the block's residual callback sees a single well.
  Array<int, 1> idwb(s.nb);
  for (int i = 1; i <= nw; ++i) {
    if (nbpw(i) < 0 || nbpw(i) > idbw.size(2)) {
      well_stop(" Well " + std::to_string(i) + " lists " + std::to_string(nbpw(i)) +
                " perforations but " + std::to_string(idbw.size(2)) + " are given.");
    }
    for (int j = 1; j <= nbpw(i); ++j) {
      const int a = idbw(i, j);
      if (a < 1 || a > s.nb) {
        well_stop(" Well " + std::to_string(i) + ": perforation " + std::to_string(j) +
                  " is not in an active block (block number " + std::to_string(a) +
                  "); a well can be perforated in active blocks only.");
      }
      if (idwb(a) != 0 && idwb(a) != i) {
        well_stop(" Wells " + std::to_string(idwb(a)) + " and " + std::to_string(i) +
                  " are both perforated in block " + std::to_string(a) +
                  "; one block can carry one well only.");
      }
      idwb(a) = i;
    }
  }

  s.nw = nw;
  s.twell.allocate(nw);
  s.wsop.allocate(nw);
  s.nbpw.allocate(nw);
  s.idbp.allocate(nw, mp);
  for (int i = 1; i <= nw; ++i) {
    s.twell(i) = typew(i);
    s.wsop(i) = wsop(i);
    s.nbpw(i) = nbpw(i);
    for (int j = 1; j <= nbpw(i); ++j) s.idbp(i, j) = idbw(i, j);
  }
  s.idwb = idwb;
  s.id_allocated = true;
  s.mymain.fdj_initw();
}

// ---- Set-up ----------------------------------------------------------------

void Mainjacobian::fdj_initr(int neq_) {
  setup_blocks(neq_);
  register_self();
  wq1.allocate(nslot);
  wq2.allocate(nslot);
  fdj_initw();
}

void Mainjacobian::fdj_initw() {
  const auto& s = state;
  const int nw = s.nw;
  const int mp = s.idbp.allocated() ? s.idbp.size(2) : 0;
  const bool black_oil = keyword_is(s.flowmodel, "BOM");

  nuw.allocate(nw);
  nup.allocate(nw);
  wfirst.allocate(nw);
  wlast.allocate(nw);
  perfunknowns.allocate(nw);
  pfirst.allocate(nw, mp);
  plast.allocate(nw, mp);
  pslot.allocate(nw, mp);
  prepeat.allocate(nw, mp);

  for (int i = 1; i <= nw; ++i) {
    const bool bhfp = keyword_is(s.wsop(i), "BHFP");
    const bool shut = keyword_is(s.wsop(i), "SHUT");
    if (black_oil && bhfp) {
      perfunknowns(i) = 1;
      nup(i) = keyword_is(s.twell(i), "PRODUCER") ? nslot : 1;
      nuw(i) = nup(i) * s.nbpw(i);
    } else if (black_oil || !(bhfp || shut)) {
      nup(i) = 1;
      nuw(i) = 1;
    }
  }

  const int base = s.nb * neq;
  int rows = 0;
  int slot = 0;
  for (int i = 1; i <= nw; ++i) {
    wfirst(i) = base + rows + 1;
    rows += nuw(i);
    wlast(i) = base + rows;
    for (int j = 1; j <= s.nbpw(i); ++j) {
      if (perfunknowns(i) != 0) {
        pfirst(i, j) = wfirst(i) + (j - 1) * nup(i);
        plast(i, j) = pfirst(i, j) + nup(i) - 1;
      } else {
        pfirst(i, j) = wfirst(i);
        plast(i, j) = wlast(i);
      }
      pslot(i, j) = ++slot;
      for (int jj = 1; jj < j; ++jj) {
        if (s.idbp(i, jj) == s.idbp(i, j)) prepeat(i, j) = 1;
      }
    }
  }
  wres0.allocate(slot);

  const long long capacity = static_cast<long long>(block_capacity()) + well_capacity();
  if (capacity > INT_MAX) {
    stop_run(exit_run_failed,
             " Jacobian assembly: the system has more entries than a 32-bit index can count.");
  }
  size_system(base + rows, static_cast<int>(capacity));
  wellpart = true;
}

// The most entries the three well groups can append: every derivative a
// perforation can produce, before zeros are dropped.
int Mainjacobian::well_capacity() const {
  const auto& s = state;
  long long total = 0;
  for (int i = 1; i <= s.nw; ++i) {
    if (nuw(i) == 0) continue;
    const long long np = s.nbpw(i);
    if (perfunknowns(i) != 0) {
      total += np * nup(i) * neq        // jrw: block rows by each perforation unknown
               + np * neq * nup(i)      // jwr: perforation rows by block unknowns
               + np * nup(i) * nup(i);  // jww: one nup x nup block per perforation
    } else {
      long long blocks = 0;
      for (int j = 1; j <= s.nbpw(i); ++j) blocks += prepeat(i, j) == 0 ? 1 : 0;
      total += blocks * neq  // jrw: rows of each perforated block by the well unknown
               + np * neq    // jwr: the well row by each perforation's block unknowns
               + 1;          // jww: the diagonal
    }
  }
  return static_cast<int>(std::min<long long>(total, INT_MAX));
}

// ---- Assembly --------------------------------------------------------------

void Mainjacobian::well_part(const BlockCallback& fcnr, const WellCallback& fcnw) {
  if (!wellpart) return;
  resw(fcnw);
  jrw(fcnr);
  jwr(fcnw);
  jww(fcnw);
}

bool Mainjacobian::own_rows(int q) const {
  return target_ == nullptr || target_->owns(target_->unit_of(q));
}

void Mainjacobian::call_fcnw(const WellCallback& fcnw, char mode, int c, int i, int first,
                             int count) {
  wq1.fill(0.0);
  wq2.fill(0.0);
  fcnw(mode, c, i, std::span<const double>(&yk(first), static_cast<std::size_t>(count)),
       std::span<double>(wq1.data(), nslot), std::span<double>(wq2.data(), nslot));
}

void Mainjacobian::resw(const WellCallback& fcnw) {
  const auto& s = state;
  for (int i = 1; i <= s.nw; ++i) {
    if (nuw(i) == 0) continue;
    if (perfunknowns(i) != 0) {
      for (int j = 1; j <= s.nbpw(i); ++j) {
        if (!own_rows(pfirst(i, j))) continue;
        call_fcnw(fcnw, 'W', s.idv(s.idbp(i, j)), i, pfirst(i, j), nup(i));
        for (int e = 0; e < nup(i); ++e) rk(pfirst(i, j) + e) = wq2(e + 1) - wq1(e + 1);
      }
    } else if (own_rows(wfirst(i))) {
      // The well equation sums its perforations' contributions; each is
      // kept as the base of that perforation's block derivatives.
      double sum = 0.0;
      for (int j = 1; j <= s.nbpw(i); ++j) {
        call_fcnw(fcnw, 'W', s.idv(s.idbp(i, j)), i, wfirst(i), 1);
        const double p = wq2(1) - wq1(1);
        wres0(pslot(i, j)) = p;
        sum += p;
      }
      rk(wfirst(i)) = sum;
    }
  }
}

void Mainjacobian::jrw(const BlockCallback& fcnr) {
  if (target_ == nullptr) allocate_list();
  const auto& s = state;
  const std::span<double> fp(fluxp.data(), static_cast<std::size_t>(6 * neq));
  const std::span<double> sp(srcp.data(), static_cast<std::size_t>(neq));
  const std::span<double> ap(accp.data(), static_cast<std::size_t>(neq));
  // Evaluates perforated block a with the well's unknowns from `first` on
  // (q perturbed) and appends the block rows of column q.
  auto block_rows = [&](int i, int a, int first, int count, int q, double d) {
    fluxp.fill(0.0);
    srcp.fill(0.0);
    accp.fill(0.0);
    fcnr(ijac, neq, 'W', s.idv(a), i,
         std::span<const double>(&yk(first), static_cast<std::size_t>(count)), fp, sp, ap);
    for (int e = 1; e <= neq; ++e) append(ifirst(a) + e - 1, q, own_change(e, a) / d);
  };
  // A direct assembly differentiates the rows of its own perforated blocks.
  auto own_block = [&](int a) { return target_ == nullptr || target_->owns(a - 1); };
  for (int i = 1; i <= s.nw; ++i) {
    if (nuw(i) == 0) continue;
    if (perfunknowns(i) != 0) {
      for (int j = 1; j <= s.nbpw(i); ++j) {
        if (!own_block(s.idbp(i, j))) continue;
        for (int q = pfirst(i, j); q <= plast(i, j); ++q) {
          const double saved = yk(q);
          yk(q) = saved + fd_step(saved);
          const double d = yk(q) - saved;
          block_rows(i, s.idbp(i, j), pfirst(i, j), nup(i), q, d);
          yk(q) = saved;
        }
      }
    } else {
      // One perturbation of the shared unknown; a block the well lists twice
      // is differentiated once, its rows holding one full derivative.
      const int q = wfirst(i);
      const double saved = yk(q);
      yk(q) = saved + fd_step(saved);
      const double d = yk(q) - saved;
      for (int j = 1; j <= s.nbpw(i); ++j) {
        if (prepeat(i, j) == 0 && own_block(s.idbp(i, j))) block_rows(i, s.idbp(i, j), q, 1, q, d);
      }
      yk(q) = saved;
    }
  }
}

void Mainjacobian::jwr(const WellCallback& fcnw) {
  if (target_ == nullptr) allocate_list();
  const auto& s = state;
  for (int i = 1; i <= s.nw; ++i) {
    if (nuw(i) == 0) continue;
    for (int j = 1; j <= s.nbpw(i); ++j) {
      if (!own_rows(pfirst(i, j))) continue;
      const int a = s.idbp(i, j);
      const int c = s.idv(a);
      for (int q = ifirst(a); q <= ilast(a); ++q) {
        const double saved = yk(q);
        yk(q) = saved + fd_step(saved);
        const double d = yk(q) - saved;
        call_fcnw(fcnw, 'R', c, i, ifirst(a), neq);
        yk(q) = saved;
        if (perfunknowns(i) != 0) {
          for (int e = 0; e < nup(i); ++e) {
            const int r = pfirst(i, j) + e;
            append(r, q, (wq2(e + 1) - wq1(e + 1) - rk(r)) / d);
          }
        } else {
          // Only this perforation of the well depends on block a: its own
          // contribution is the base. Two perforations in one block give two
          // partial terms of the same entry, which the solve adds.
          append(wfirst(i), q, (wq2(1) - wq1(1) - wres0(pslot(i, j))) / d);
        }
      }
    }
  }
}

void Mainjacobian::jww(const WellCallback& fcnw) {
  if (target_ == nullptr) allocate_list();
  const auto& s = state;
  for (int i = 1; i <= s.nw; ++i) {
    if (nuw(i) == 0) continue;
    if (perfunknowns(i) != 0) {
      // Each perforation's equations depend on its own unknowns only.
      for (int j = 1; j <= s.nbpw(i); ++j) {
        if (!own_rows(pfirst(i, j))) continue;
        const int c = s.idv(s.idbp(i, j));
        for (int q = pfirst(i, j); q <= plast(i, j); ++q) {
          const double saved = yk(q);
          yk(q) = saved + fd_step(saved);
          const double d = yk(q) - saved;
          call_fcnw(fcnw, 'W', c, i, pfirst(i, j), nup(i));
          yk(q) = saved;
          for (int e = 0; e < nup(i); ++e) {
            const int r = pfirst(i, j) + e;
            append(r, q, (wq2(e + 1) - wq1(e + 1) - rk(r)) / d);
          }
        }
      }
    } else if (own_rows(wfirst(i))) {
      // Sum of the perforations' changes: one diagonal entry, present even
      // when the well has no perforations.
      const int q = wfirst(i);
      const double saved = yk(q);
      yk(q) = saved + fd_step(saved);
      const double d = yk(q) - saved;
      double change = 0.0;
      for (int j = 1; j <= s.nbpw(i); ++j) {
        call_fcnw(fcnw, 'W', s.idv(s.idbp(i, j)), i, q, 1);
        change += (wq2(1) - wq1(1)) - wres0(pslot(i, j));
      }
      yk(q) = saved;
      append(q, q, change / d);
    }
  }
}

}  // namespace fimres::fdjr_type
