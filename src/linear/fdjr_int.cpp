// The module-level Jacobian: set-up, release, well set-up and assembly on
// the engine of fdjr_type (see fdjr_int.hpp).
#include "linear/fdjr_int.hpp"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "common/stop.hpp"
#include "common/text.hpp"

namespace fimres::fdjr_int {

namespace {

// It does not return, so a check can end with it and the code below it may rely on the checked
// condition.
[[noreturn]] void module_stop(const std::string& what) {
  stop_run(exit_run_failed, " Module-level Jacobian: " + what);
}

// The engine works on fdjr_type::state: while one of this module's
// operations runs, the module's engine state takes that place (and the
// program's Jacobian module waits in the module's slot).
class EngineScope {
 public:
  // Entering and leaving are the same swap, so scopes must not nest: a second one inside the first
  // would put the program's state back while the module's operation still runs. The destructor
  // also restores it when an operation throws.
  EngineScope() { std::swap(fdjr_type::state, sha_fdjr.engine); }
  ~EngineScope() { std::swap(fdjr_type::state, sha_fdjr.engine); }
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;
};

bool black_oil() {
  return keyword_is(sha_fdjr.flowmodel, "BOM");
}
bool compositional() {
  return keyword_is(sha_fdjr.flowmodel, "CMP");
}

// Capacity from the stencil estimate, raised to what the engine can append.
int capacity(long long estimate, int engine_capacity) {
  // Both figures are compared in 64 bits, and the result is narrowed only after the check against
  // INT_MAX, because the entry arrays are indexed with int.
  const long long c = std::max<long long>(estimate, engine_capacity);
  if (c > INT_MAX) module_stop("the system has more entries than a 32-bit index can count.");
  return static_cast<int>(c);
}

// The callback holds fcnr by reference, so it must not outlive the procedure; resr, jrr and jrw
// build it and use it up within one call.
fdjr_type::BlockCallback main_block(const BlockProcedure& fcnr) {
  return [&fcnr](int, int, char mode, int id, int iw, std::span<const double> x,
                 std::span<double> flux, std::span<double> src, std::span<double> acc) {
    // The unperturbed iterate is evaluated like a perturbed one, from x.
    fcnr(mode == 'N' ? 'R' : mode, id, iw, x, flux, src, acc);
  };
}

// Besides the engine's own spans, the procedure gets the cell's entry in each of the six
// directional flux buffers. The callback refers to fcnr2 and must not outlive it.
fdjr_type::BlockCallback second_block(const BlockProcedure2& fcnr2) {
  return [&fcnr2](int, int, char mode, int id, int iw, std::span<const double> x,
                  std::span<double> flux, std::span<double> src, std::span<double> acc) {
    auto& s = sha_fdjr;
    const int e = s.ibc_2(id);
    // A length of 1 covers all of a cell's entries only because neqcom2 is 1; with more unknowns
    // per block these spans would have to grow with it.
    auto one = [e](Array<double, 1>& buffer) { return std::span<double>(&buffer(e), 1); };
    fcnr2(mode == 'N' ? 'R' : mode, id, iw, x, one(s.qe_2), one(s.qw_2), one(s.qn_2), one(s.qs_2),
          one(s.qt_2), one(s.qb_2), flux, src, acc);
  };
}

// The well procedure writes the perforated cell's entries of qwl and qwm;
// the engine reads them from there.
WellProcedure main_well(const WellProcedure& fcnw) {
  // Unlike the block callbacks, the mode is passed on unchanged. Cell id owns neq2 = 3 consecutive
  // entries from iwc(id): cell 4 starts at (4 − 1)·3 + 1 = 10 and uses 10 to 12.
  return [&fcnw](char mode, int id, int iw, std::span<const double> x, std::span<double> q1,
                 std::span<double> q2) {
    auto& s = sha_fdjr;
    const int e1 = s.iwc(id);
    const std::size_t width = static_cast<std::size_t>(s.neq2);
    // Cleared before each call, so that an entry the procedure leaves unwritten reads as zero and
    // not as the value of an earlier perturbation.
    std::fill_n(&s.qwl(e1), width, 0.0);
    std::fill_n(&s.qwm(e1), width, 0.0);
    fcnw(mode, id, iw, x, std::span<double>(&s.qwl(e1), width),
         std::span<double>(&s.qwm(e1), width));
    // The engine may ask for fewer values than the 3 kept per cell, for example one, and then only
    // the first is handed over. The count is taken from q1 alone, so q2 must be at least as long.
    const std::size_t n = std::min(width, q1.size());
    std::copy_n(&s.qwl(e1), n, q1.begin());
    std::copy_n(&s.qwm(e1), n, q2.begin());
  };
}

// Both flags are needed: id_allocated is set at the end of the main part of fdjr_well, while
// engine_ready also requires at least one active block.
void require_main_assembly() {
  const auto& s = sha_fdjr;
  if (s.neq1 < 1) module_stop("the main system has no unknowns per block; nothing to assemble.");
  if (s.id_allocated == 0 || !s.engine_ready) {
    module_stop("the main system is assembled before a well set is installed (fdjr_well).");
  }
}

// Runs one engine operation on the main system: the unknowns, the residual
// and the entries so far go to the engine, and come back with its results.
template <typename Operation>
void on_main(Operation operation) {
  require_main_assembly();
  auto& s = sha_fdjr;
  auto& v = vectors;
  fdjr_type::Mainjacobian& jac = s.engine.mymain;
  std::copy(v.yk.begin(), v.yk.end(), jac.yk.begin());
  std::copy(v.rk.begin(), v.rk.end(), jac.rk.begin());
  // Only the count goes in, not the entries: those of earlier operations are still in the engine's
  // own arrays, and new ones are appended behind them.
  jac.nnz = v.nnz;
  {
    // Inside the scope, jac names the slot that now holds the program's state, so the operation
    // must be given fdjr_type::state.mymain. After the scope, jac is the module's system again and
    // its results can be read.
    EngineScope scope;
    operation(fdjr_type::state.mymain);
  }
  std::copy(jac.rk.begin(), jac.rk.end(), v.rk.begin());
  // Only the entries this operation added are copied. With 100 before and 130 after, places 101 to
  // 130 are taken; an operation that adds none leaves the loop empty.
  for (int k = v.nnz + 1; k <= jac.nnz; ++k) {
    s.rowind(k) = jac.rowind(k);
    s.colind(k) = jac.colind(k);
    s.acoo(k) = jac.acoo(k);
  }
  v.nnz = jac.nnz;
}

// The counterpart of on_main for the second system, which lives in sha_fdjr.second, outside the
// swapped engine state. It therefore stays in place during the scope and jac can be passed
// directly. No check on neq1 is made, so this system can be assembled when the main one has no
// unknowns.
template <typename Operation>
void on_second(Operation operation) {
  auto& s = sha_fdjr;
  auto& v = vectors;
  if (!s.engine_ready || s.id_allocated == 0) {
    module_stop("the second system is assembled before a well set is installed (fdjr_well).");
  }
  fdjr_type::Jacobian& jac = s.second;
  std::copy(v.yk_2.begin(), v.yk_2.end(), jac.yk.begin());
  std::copy(v.rk_2.begin(), v.rk_2.end(), jac.rk.begin());
  jac.nnz = v.nnz_2;
  {
    EngineScope scope;
    operation(jac);
  }
  std::copy(jac.rk.begin(), jac.rk.end(), v.rk_2.begin());
  for (int k = v.nnz_2 + 1; k <= jac.nnz; ++k) {
    s.rowind_2(k) = jac.rowind(k);
    s.colind_2(k) = jac.colind(k);
    s.acoo_2(k) = jac.acoo(k);
  }
  v.nnz_2 = jac.nnz;
}

// The per-cell buffers take the terms of the unperturbed iterate.
void keep_base_terms(const fdjr_type::Jacobian& jac, int neq, Array<double, 2>& qface,
                     Array<double, 1>& qk, Array<double, 1>& ac, const Array<int, 1>& ibc) {
  // Blocks are numbered over active cells and the buffers over all cells, with idv leading from
  // one to the other. With neq = 2, a block in cell 5 fills entries 9 and 10; cells without a
  // block are not touched.
  const auto& s = sha_fdjr;
  for (int b = 1; b <= s.nb; ++b) {
    const int e1 = ibc(s.idv(b));
    for (int e = 1; e <= neq; ++e) {
      for (int f = 1; f <= 6; ++f) qface(e1 + e - 1, f) = jac.flux(e, f, b);
      qk(e1 + e - 1) = jac.src(e, b);
      ac(e1 + e - 1) = jac.acc(e, b);
    }
  }
}

}  // namespace

void reset() {
  sha_fdjr = {};
  vectors = {};
}

// ---- Set-up ------------------------------------------------------------------

void fdjr_init(int neq, const Array<int, 1>& idv, const Array<int, 1>& le, const Array<int, 1>& lw,
               const Array<int, 1>& ln, const Array<int, 1>& ls, const Array<int, 1>& lt,
               const Array<int, 1>& lb, const Array<int, 1>& nfaces, const Array<int, 2>& ifaces,
               int dmesh, const std::string& flowmodel) {
  auto& s = sha_fdjr;
  // An allocated idv marks the module as set up. The reset in fdjr_deallocation clears it, after
  // which a new set-up is accepted.
  if (s.idv.allocated()) {
    module_stop("fdjr_init is called while the module is set up; release it first.");
  }
  // Zero is allowed: the main system then has no block unknowns and only the second system can be
  // assembled.
  if (neq < 0)
    module_stop("a negative number of unknowns per block (" + std::to_string(neq) + ").");
  s.neq2 = 3;
  s.neqcom2 = 1;
  s.max_faces = 6;
  s.neq1 = neq;
  s.dmesh = dmesh;
  s.nb = static_cast<int>(idv.size());
  // Held as exactly 8 characters, cut or blank-padded: "BOM" becomes "BOM" and five blanks.
  s.flowmodel = flowmodel.substr(0, std::min<std::size_t>(8, flowmodel.size()));
  s.flowmodel.resize(8, ' ');
  s.nf = static_cast<int>(le.size());
  s.idv = idv;
  s.le = le;
  s.lw = lw;
  s.ln = ln;
  s.ls = ls;
  s.lt = lt;
  s.lb = lb;
  s.nfaces = nfaces;
  s.ifaces = ifaces;
  s.eps = fdjr_type::eps;
  // Blocks in a stencil row: the block itself and two neighbours per dimension. For another dmesh,
  // ncol keeps its former value, which fdjr_deallocation carries over from the previous set-up.
  if (dmesh == 1) s.ncol = 3;
  if (dmesh == 2) s.ncol = 5;
  if (dmesh == 3) s.ncol = 7;
  fdj_init();
  fdj_init_2();
}

void fdj_init() {
  auto& s = sha_fdjr;
  s.iba.allocate(s.nb);
  s.ibb.allocate(s.nb);
  s.idwb.allocate(s.nb);
  s.ibc.allocate(s.nf);
  s.ibd.allocate(s.nf);
  // First and last unknown of each block, 1-based: with neq1 = 2, block 3 has 5 to 6. With neq1 =
  // 0 the last lies before the first, an empty range.
  for (int b = 1; b <= s.nb; ++b) {
    s.iba(b) = (b - 1) * s.neq1 + 1;
    s.ibb(b) = b * s.neq1;
  }
  for (int c = 1; c <= s.nf; ++c) {
    s.ibc(c) = (c - 1) * s.neq1 + 1;
    s.ibd(c) = c * s.neq1;
  }
  s.nqr = s.nf * s.neq1;
  for (auto* a : {&s.qe, &s.qw, &s.qn, &s.qs, &s.qt, &s.qb, &s.qk, &s.ac}) a->allocate(s.nqr);
  s.qface.allocate(s.nqr, s.max_faces);
  s.q1face.allocate(s.neq1, s.max_faces);
  s.q2face.allocate(s.neq1, s.max_faces);
  s.invfaces.allocate(s.max_faces);
  // Faces are numbered in opposite pairs (1 and 2, 3 and 4, 5 and 6), so applying invfaces twice
  // gives back the same face.
  const int opposite[6] = {2, 1, 4, 3, 6, 5};
  for (int f = 1; f <= s.max_faces; ++f) s.invfaces(f) = opposite[f - 1];
  // The well part addresses these with 3 entries per cell, whatever neq1.
  const int well_entries = s.nf * std::max(s.neq1, s.neq2);
  for (auto* a : {&s.qwl, &s.qwm, &s.rpw, &s.rpw1}) a->allocate(well_entries);
  s.q1k.allocate(s.neq1);
  s.a1c.allocate(s.neq1);
}

void fdj_init_2() {
  auto& s = sha_fdjr;
  s.iba_2.allocate(s.nb);
  s.ibb_2.allocate(s.nb);
  s.ibc_2.allocate(s.nf);
  s.ibd_2.allocate(s.nf);
  for (int b = 1; b <= s.nb; ++b) {
    s.iba_2(b) = (b - 1) * s.neqcom2 + 1;
    s.ibb_2(b) = b * s.neqcom2;
  }
  for (int c = 1; c <= s.nf; ++c) {
    s.ibc_2(c) = (c - 1) * s.neqcom2 + 1;
    s.ibd_2(c) = c * s.neqcom2;
  }
  s.nqr_2 = s.nf * s.neqcom2;
  for (auto* a : {&s.qe_2, &s.qw_2, &s.qn_2, &s.qs_2, &s.qt_2, &s.qb_2, &s.qk_2, &s.ac_2, &s.qwl_2,
                  &s.qwm_2, &s.rpw_2, &s.rpw1_2}) {
    a->allocate(s.nqr_2);
  }
  s.qface_2.allocate(s.nqr_2, s.max_faces);
  s.q1face_2.allocate(s.neqcom2, s.max_faces);
  s.q2face_2.allocate(s.neqcom2, s.max_faces);
  s.q1k_2.allocate(s.neqcom2);
  s.a1c_2.allocate(s.neqcom2);
}

void fdjr_deallocation() {
  // The engine's systems hold no registry of the program's: dropping them
  // touches nothing outside this module. ncol keeps its value, as the
  // capacity rule of a single-block grid expects.
  const int ncol = sha_fdjr.ncol;
  reset();
  sha_fdjr.ncol = ncol;
}

// ---- Well set-up ---------------------------------------------------------------

void fdjr_well(int nw, const Array<std::string, 1>& typew, const Array<std::string, 1>& wsop,
               const Array<int, 1>& nbpw, const Array<int, 2>& idbw) {
  auto& s = sha_fdjr;
  auto& v = vectors;
  if (!s.iba.allocated()) module_stop("fdjr_well is called before fdjr_init.");
  if (!black_oil() && !compositional()) {
    module_stop("the flow model \"" + std::string(trim_right(s.flowmodel)) +
                "\" has no well unknowns; only \"BOM\" and \"CMP\" can be assembled.");
  }
  int mp = 0;
  for (int i = 1; i <= nw; ++i) mp = std::max(mp, nbpw(i));
  // Checked before any of the well set is stored, since the perforated blocks later serve as
  // indices into idwb and idv.
  for (int i = 1; i <= nw; ++i) {
    if (nbpw(i) < 0 || nbpw(i) > idbw.size(2)) {
      module_stop("well " + std::to_string(i) + " lists " + std::to_string(nbpw(i)) +
                  " perforations but " + std::to_string(idbw.size(2)) + " are given.");
    }
    for (int j = 1; j <= nbpw(i); ++j) {
      if (idbw(i, j) < 1 || idbw(i, j) > s.nb) {
        module_stop("perforation " + std::to_string(j) + " of well " + std::to_string(i) +
                    " is in block " + std::to_string(idbw(i, j)) +
                    ", which is not an active block (1 to " + std::to_string(s.nb) + ").");
      }
    }
  }

  // The engine's grid and its two systems, made with the first well set
  // (a module that is only set up costs no engine). Without block unknowns
  // the engine's main system is a placeholder of one unknown that is never
  // assembled.
  if (!s.engine_ready && s.nb >= 1) {
    EngineScope scope;
    fdjr_type::fdjr_init(std::max(s.neq1, 1), s.idv, s.le, s.lw, s.ln, s.ls, s.lt, s.lb,
                         s.flowmodel);
    s.second.fdj_initr(s.neqcom2);
    s.second.step_factor = 100.0;
    // Later well sets reuse this engine and only pass through its well set-up below.
    s.engine_ready = true;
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
  for (auto* a : {&s.neqw, &s.neqp, &s.iwa, &s.iwb}) a->allocate(nw);
  for (auto* a : {&s.iwc, &s.iwd, &s.iwc_2, &s.iwd_2}) a->allocate(s.nf);
  s.ipa.allocate(nw, mp);
  s.ips.allocate(nw, mp);

  // Unknowns per well and per perforation.
  for (int i = 1; i <= nw; ++i) {
    // A BOM producer on BHFP with 4 perforations gets 3 unknowns at each, 12 in all; another BOM
    // well on BHFP gets 1 at each, 4 in all. Any other BOM well, and a CMP well on neither BHFP
    // nor SHUT, has one unknown for the whole well.
    const bool bhfp = keyword_is(s.wsop(i), "BHFP");
    const bool shut = keyword_is(s.wsop(i), "SHUT");
    if (black_oil() && bhfp) {
      s.neqp(i) = keyword_is(s.twell(i), "PRODUCER") ? s.neq2 : 1;
      s.neqw(i) = s.neqp(i) * s.nbpw(i);
    } else if (black_oil() || !(bhfp || shut)) {
      s.neqp(i) = 1;
      s.neqw(i) = 1;
    }
  }
  const int base = s.nb * s.neq1;
  int rows = 0;
  for (int i = 1; i <= nw; ++i) {
    // Well unknowns follow all block unknowns. With 10 blocks of 3, wells of 12 and 1 unknowns
    // take 31 to 42 and 43; a well with none gets an empty range.
    s.iwa(i) = base + rows + 1;
    rows += s.neqw(i);
    s.iwb(i) = base + rows;
  }
  int t = 0;
  int mu = 0;
  for (int i = 1; i <= nw; ++i) {
    const bool bhfp = keyword_is(s.wsop(i), "BHFP");
    for (int j = 1; j <= s.nbpw(i); ++j) {
      // On BHFP each perforation has its own range, so t advances inside the loop: with 3 unknowns
      // each, 31 to 33, then 34 to 36. Otherwise all perforations of the well share one range and
      // t advances once, after the loop.
      s.ipa(i, j) = base + t + 1;
      s.ips(i, j) = base + t + s.neqp(i);
      if (bhfp) t += s.neqp(i);
    }
    if (!bhfp) t += s.neqp(i);
    mu = std::max(mu, s.neqw(i));
  }
  s.snw = t;
  for (int c = 1; c <= s.nf; ++c) {
    s.iwc(c) = (c - 1) * s.neq2 + 1;
    s.iwd(c) = c * s.neq2;
  }
  // 0 marks a block without a perforation. Where several wells perforate one block, the last of
  // them is recorded.
  s.idwb.fill(0);
  for (int i = 1; i <= nw; ++i) {
    for (int j = 1; j <= s.nbpw(i); ++j) s.idwb(s.idbp(i, j)) = i;
  }

  v.n = base + rows;
  int engine_capacity = 0;
  if (s.engine_ready && s.neq1 >= 1) {
    {
      EngineScope scope;
      fdjr_type::fdjr_well(nw, typew, wsop, nbpw, idbw);
    }
    // Read after the scope has closed, because inside it s.engine holds the program's state and
    // would give that system's capacity.
    engine_capacity = s.engine.mymain.nnzmax;
  }
  // With 10 blocks, neq1 = 3 and ncol = 7 the stencil part is 630; one well with 4 perforations
  // and 12 unknowns adds 2·1·4·12·3 = 288, in all 918. The products are formed in 64 bits so that
  // capacity can detect an excess.
  const long long estimate = static_cast<long long>(s.nb) * s.neq1 * s.neq1 * s.ncol +
                             (nw > 0 ? 2LL * nw * mp * mu * s.neq2 : 0LL);
  s.nnzmax = capacity(estimate, engine_capacity);
  s.rowind.allocate(s.nnzmax);
  s.colind.allocate(s.nnzmax);
  s.acoo.allocate(s.nnzmax);
  // The vectors take the length of the new system, so the iterate belongs in yk after this call
  // and before fdjr.
  for (auto* a : {&v.rk, &v.rk0, &v.rk1, &v.rk2, &v.yk, &v.dk, &s.rm1}) a->allocate(v.n);
  v.nnz = 0;
  s.id_allocated = 1;
  fdjw_init_2();
}

// The second system has one unknown per block and no well rows.
void fdjw_init_2() {
  auto& s = sha_fdjr;
  auto& v = vectors;
  v.n_2 = s.neqcom2 * s.nb;
  for (int c = 1; c <= s.nf; ++c) {
    s.iwc_2(c) = (c - 1) * s.neqcom2 + 1;
    s.iwd_2(c) = c * s.neqcom2;
  }
  // With neqcom2 = 1 this is one entry per block and stencil place: 10 blocks with ncol = 7 give
  // 70.
  const long long estimate = static_cast<long long>(s.neqcom2) * s.neqcom2 * s.nb * s.ncol;
  s.nnzmax_2 = capacity(estimate, s.engine_ready ? s.second.nnzmax : 0);
  s.rowind_2.allocate(s.nnzmax_2);
  s.colind_2.allocate(s.nnzmax_2);
  s.acoo_2.allocate(s.nnzmax_2);
  for (auto* a : {&v.rk_2, &v.rk0_2, &v.rk1_2, &v.rk2_2, &v.yk_2, &v.dk_2, &s.rm1_2}) {
    a->allocate(v.n_2);
  }
  v.nnz_2 = 0;
}

// ---- Assembly ------------------------------------------------------------------

void fdjr(const BlockProcedure& fcnr, const WellProcedure& fcnw) {
  require_main_assembly();
  auto& s = sha_fdjr;
  auto& v = vectors;
  v.rk.fill(0.0);
  v.dk.fill(0.0);
  for (auto* a : {&s.qe, &s.qw, &s.qn, &s.qs, &s.qt, &s.qb, &s.qk, &s.ac}) a->fill(0.0);
  s.qface.fill(0.0);
  resr(fcnr);
  resw(fcnw);
  // Reset after the residual and before the first Jacobian part: the four parts append to one list
  // in turn, and without the reset they would continue behind the entries of the previous
  // assembly.
  v.nnz = 0;
  jrr(fcnr);
  jrw(fcnr);
  jwr(fcnw);
  jww(fcnw);
}

void resr(const BlockProcedure& fcnr) {
  const auto block = main_block(fcnr);
  on_main([&](fdjr_type::Mainjacobian& jac) { jac.resr(block); });
  auto& s = sha_fdjr;
  // Reads the module's engine directly, which is correct only because on_main has already swapped
  // it back.
  keep_base_terms(s.engine.mymain, s.neq1, s.qface, s.qk, s.ac, s.ibc);
}

void jrr(const BlockProcedure& fcnr) {
  const auto block = main_block(fcnr);
  on_main([&](fdjr_type::Mainjacobian& jac) { jac.jrr(block); });
}

void resw(const WellProcedure& fcnw) {
  const auto well = main_well(fcnw);
  on_main([&](fdjr_type::Mainjacobian& jac) { jac.resw(well); });
  // Each perforation's base contribution, at its cell's first well entry.
  auto& s = sha_fdjr;
  const auto& jac = s.engine.mymain;
  for (int i = 1; i <= s.nw; ++i) {
    // Only wells whose perforations have no unknowns of their own are recorded here; wells without
    // unknowns are passed over as well.
    if (jac.nuw(i) == 0 || jac.perfunknowns(i) != 0) continue;
    for (int j = 1; j <= s.nbpw(i); ++j) {
      // The perforation leads to its block, the block to its cell, and the cell to its first well
      // entry: a perforation in cell 4 writes entry 10.
      s.rpw(s.iwc(s.idv(s.idbp(i, j)))) = jac.wres0(jac.pslot(i, j));
    }
  }
}

void jrw(const BlockProcedure& fcnr) {
  const auto block = main_block(fcnr);
  on_main([&](fdjr_type::Mainjacobian& jac) { jac.jrw(block); });
}

void jwr(const WellProcedure& fcnw) {
  const auto well = main_well(fcnw);
  on_main([&](fdjr_type::Mainjacobian& jac) { jac.jwr(well); });
}

void jww(const WellProcedure& fcnw) {
  const auto well = main_well(fcnw);
  on_main([&](fdjr_type::Mainjacobian& jac) { jac.jww(well); });
}

void fdjr_2(const BlockProcedure2& fcnr2) {
  // Requires an earlier fdjr_well, though its well set may be empty (nw = 0). As in fdjr, the
  // entry count is cleared between the residual and the Jacobian.
  resr_2(fcnr2);
  vectors.nnz_2 = 0;
  jrr_2(fcnr2);
}

void resr_2(const BlockProcedure2& fcnr2) {
  const auto block = second_block(fcnr2);
  on_second([&](fdjr_type::Jacobian& jac) { jac.resr(block); });
  auto& s = sha_fdjr;
  keep_base_terms(s.second, s.neqcom2, s.qface_2, s.qk_2, s.ac_2, s.ibc_2);
}

void jrr_2(const BlockProcedure2& fcnr2) {
  const auto block = second_block(fcnr2);
  on_second([&](fdjr_type::Jacobian& jac) { jac.jrr(block); });
}

// Adds nothing, as no residual of the second system belongs to a well.
void resw_2(const WellProcedure& /*fcnw*/) {}

void direct_sol() {}

}  // namespace fimres::fdjr_int
