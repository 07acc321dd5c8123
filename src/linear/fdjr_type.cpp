// Jacobian objects, the registry of systems and the block part of the
// forward-difference assembly. The step rule is stated in fdjr_type.hpp.
#include "linear/fdjr_type.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "linear/comm.hpp"
#include "linear/fdjr_assembly.hpp"
#include "linear/petsc_solver.hpp"

namespace fimres::fdjr_type {

namespace {

// The neighbours of one block as a perturbation of it reaches them.
struct Neighbour {
  int single = 0;  // the one face of the block it shares, 0 for several
  int faces = 0;   // bit k set for each face k of the block it shares
};

// The differences of one perturbation of a block, in the order of its
// entries: the block's own rows (fp, sp, ap perturbed against fb, sb, ab at
// the iterate, as Jacobian::own_change forms them), then each neighbour's
// rows, which change only through the faces it shares with the block: by
// the negative of the change of the block's flux there. That is the change
// of the shared face as the neighbour sees it when the two blocks' terms of
// a face are equal and opposite, as every flow model's are. Where a
// residual's two sides of a face differ at the iterate (the foam texture
// balance gives a block without gas no face terms, while its neighbour's
// gas carries foam towards it), replacing the neighbour's face by the
// negative of the block's would put that difference, divided by the step
// of about 2^-26, into the entry: no derivative, but some 7e7 times
// the face term, which wrecks the preconditioner. `Fixed` is the number of
// unknowns per block when known at compile time, else 0 and ne counts.
// Returns the end of the differences written from v.
template <int Fixed>
double* perturbation_changes(int ne, const double* fp, const double* sp, const double* ap,
                             const double* fb, const double* sb, const double* ab,
                             const Neighbour* neighbours, int count, double* v) {
  const int neq = Fixed > 0 ? Fixed : ne;
  for (int e = 0; e < neq; ++e) {
    double sum = 0.0;
    for (int f = 0; f < 6; ++f) sum += fp[e + f * neq] - fb[e + f * neq];
    *v++ = sum + (sp[e] - sb[e]) - (ap[e] - ab[e]);
  }
  for (int l = 0; l < count; ++l) {
    const Neighbour& a = neighbours[l];
    if (a.single != 0) {
      // The usual case: the two blocks share one face.
      const double* fpk = fp + (a.single - 1) * neq;
      const double* fbk = fb + (a.single - 1) * neq;
      for (int e = 0; e < neq; ++e) v[e] = -(fpk[e] - fbk[e]);
      v += neq;
      continue;
    }
    for (int e = 0; e < neq; ++e) {
      double sum = 0.0;
      for (int k = 1; k <= 6; ++k) {
        if ((a.faces >> k & 1) != 0)
          sum += -(fp[e + (k - 1) * neq] - fb[e + (k - 1) * neq]);
      }
      *v++ = sum;
    }
  }
  return v;
}

// Zeroes the scratch of one perturbed evaluation: the flux (neq, 6), the
// source and the accumulation (neq each). `Fixed` as for
// perturbation_changes.
template <int Fixed>
void clear_scratch(int ne, double* fp, double* sp, double* ap) {
  const int neq = Fixed > 0 ? Fixed : ne;
  std::fill_n(fp, 6 * neq, 0.0);
  std::fill_n(sp, neq, 0.0);
  std::fill_n(ap, neq, 0.0);
}

// Column f (0-based) of the matrix blocks of one block's stencil, at
// `places`, from the differences `values` of one perturbation, in stencil
// order, divided by the step d. `Fixed` as for perturbation_changes.
template <int Fixed>
void store_column(int ne, const BlockTarget& target, const std::int64_t* places, int nneighbours,
                  int f, const double* values, double d) {
  const int neq = Fixed > 0 ? Fixed : ne;
  for (int l = 0; l <= nneighbours; ++l) {
    if (places[l] == BlockTarget::none) continue;
    double* at = target.block(places[l]) + f * neq;
    const double* v = values + l * neq;
    for (int e = 0; e < neq; ++e) at[e] = 0.0 + v[e] / d;
  }
}

[[noreturn]] void internal_stop(const std::string& what) {
  stop_run(exit_run_failed, " Jacobian assembly: " + what);
}

std::uint64_t assemblies_begun = 0;  // incremental assemblies and keeping sweeps of this process
std::uint64_t layouts_made = 0;      // system layouts of this process (Jacobian::layout)
using detail::assembly_running;      // the one in progress, 0 for none
using detail::sweep_running;         // the keeping sweep in progress, 0 for none

// Numbers the outermost fdjbase of an incremental assembly for its duration
// (Mainjacobian::fdjbase runs the block part through Jacobian::fdjbase).
class AssemblyScope {
 public:
  AssemblyScope() : outer_(assembly_running == 0) {
    if (outer_ && !state.reference_assembly) assembly_running = ++assemblies_begun;
  }
  ~AssemblyScope() {
    if (outer_) assembly_running = 0;
  }
  AssemblyScope(const AssemblyScope&) = delete;
  AssemblyScope& operator=(const AssemblyScope&) = delete;

 private:
  bool outer_;
};

}  // namespace

KeptValuesSweep::KeptValuesSweep()
    : outer_(assembly_running == 0 && sweep_running == 0 && !state.reference_assembly) {
  if (outer_) sweep_running = ++assemblies_begun;
}

KeptValuesSweep::~KeptValuesSweep() {
  if (outer_) sweep_running = 0;
}

double fd_step(double x) {
  double s = std::fabs(x);
  if (!(s >= 1.0)) s = 1.0;  // below 1, or not a number
  return std::copysign(eps * s, x);
}

// ---- Module start-up ------------------------------------------------------

void fdjr_init(int neq, const Array<int, 1>& idv, const Array<int, 1>& le, const Array<int, 1>& lw,
               const Array<int, 1>& ln, const Array<int, 1>& ls, const Array<int, 1>& lt,
               const Array<int, 1>& lb, const std::string& flowmodel) {
  auto& s = state;
  if (s.definedjacobians > 0 || s.idv.allocated()) {
    internal_stop("fdjr_init was called a second time; the Jacobian module is already set up.");
  }
  if (neq < 1) internal_stop("fdjr_init needs at least one equation per block.");
  s.flowmodel =
      std::string(trim_right(flowmodel.substr(0, std::min<std::size_t>(3, flowmodel.size()))));
  s.nb = static_cast<int>(idv.size());
  s.nf = static_cast<int>(le.size());
  s.idv = idv;
  s.le = le;
  s.lw = lw;
  s.ln = ln;
  s.ls = ls;
  s.lt = lt;
  s.lb = lb;

  s.cellblock.allocate(s.nf);
  for (int b = 1; b <= s.nb; ++b) {
    const int c = s.idv(b);
    if (c < 1 || c > s.nf || s.cellblock(c) != 0) {
      internal_stop("block " + std::to_string(b) + " has the invalid or repeated cell number " +
                    std::to_string(c) + ".");
    }
    s.cellblock(c) = b;
  }

  // The block across each face, and the row stencil: the block itself, then
  // each neighbouring block once, in face order.
  const Array<int, 1>* lists[6] = {&s.le, &s.lw, &s.ln, &s.ls, &s.lt, &s.lb};
  s.nbface.allocate(6, s.nb);
  s.nfaces.allocate(s.nb);
  s.ifaces.allocate(s.nb, 7);
  for (int b = 1; b <= s.nb; ++b) {
    const int c = s.idv(b);
    s.nfaces(b) = 1;
    s.ifaces(b, 1) = b;
    for (int k = 1; k <= 6; ++k) {
      const int m = (*lists[k - 1])(c);
      const int a = (m >= 1 && m <= s.nf) ? s.cellblock(m) : 0;
      s.nbface(k, b) = a == b ? 0 : a;
      if (a == 0 || a == b) continue;
      bool listed = false;
      for (int l = 2; l <= s.nfaces(b); ++l) listed = listed || s.ifaces(b, l) == a;
      if (!listed) s.ifaces(b, ++s.nfaces(b)) = a;
    }
  }
  s.stencilfaces.allocate(s.nb, 7);
  s.stencilface.allocate(s.nb, 7);
  for (int b = 1; b <= s.nb; ++b) {
    for (int l = 2; l <= s.nfaces(b); ++l) {
      int shared = 0;
      for (int k = 1; k <= 6; ++k) {
        if (s.nbface(k, b) == s.ifaces(b, l)) {
          s.stencilfaces(b, l) |= 1 << k;
          s.stencilface(b, l) = ++shared == 1 ? k : 0;
        }
      }
    }
  }
  s.idwb.allocate(s.nb);
  s.mymain.fdj_initr(neq);
}

void fdjr(const BlockCallback& fcnr, const WellCallback& fcnw) {
  if (!state.mymain.ifirst.allocated()) internal_stop("fdjr was called before fdjr_init.");
  const AssemblyScope scope;  // the well part included
  state.mymain.fdjbase(fcnr, fcnw);
}

// ---- Set-up of one system --------------------------------------------------

void Jacobian::setup_blocks(int neq_) {
  const auto& s = state;
  if (ifirst.allocated()) {
    internal_stop("system " + std::to_string(ijac) + " was set up a second time.");
  }
  if (!s.idv.allocated()) internal_stop("a Jacobian was set up before fdjr_init.");
  if (neq_ < 1) internal_stop("a Jacobian needs at least one unknown per block.");
  neq = neq_;
  ifirst.allocate(s.nb);
  ilast.allocate(s.nb);
  for (int b = 1; b <= s.nb; ++b) {
    ifirst(b) = (b - 1) * neq + 1;
    ilast(b) = b * neq;
  }
  flux.allocate(neq, 6, s.nb);
  src.allocate(neq, s.nb);
  acc.allocate(neq, s.nb);
  fluxp.allocate(neq, 6);
  srcp.allocate(neq);
  accp.allocate(neq);
  wellpart = false;
}

int Jacobian::block_capacity() const {
  long long total = 0;
  for (int b = 1; b <= state.nb; ++b) total += static_cast<long long>(state.nfaces(b)) * neq * neq;
  if (total > INT_MAX) internal_stop("the system has more entries than a 32-bit index can count.");
  return static_cast<int>(total);
}

void Jacobian::size_system(int order, int capacity) {
  n = order;
  for (auto* v : {&rk, &yk, &dk, &rk0, &rk1, &rk2}) v->allocate(n);
  nnzmax = capacity;
  nnz = 0;
  for (auto* v : {&rowind, &colind}) *v = Array<int, 1>{};
  acoo = Array<double, 1>{};
  layout = ++layouts_made;
}

void Jacobian::allocate_list() {
  if (acoo.allocated() && static_cast<int>(acoo.size()) == nnzmax) return;
  rowind.allocate(nnzmax);
  colind.allocate(nnzmax);
  acoo.allocate(nnzmax);
}

void Jacobian::register_self() {
  auto& s = state;
  s.sequentialjacobians.push_back(Jacobian_p{this});
  s.definedjacobians = static_cast<int>(s.sequentialjacobians.size());
  ijac = s.definedjacobians;
}

void Jacobian::fdj_initr(int neq_) {
  setup_blocks(neq_);
  size_system(state.nb * neq, block_capacity());
  register_self();
}

// ---- Assembly --------------------------------------------------------------

namespace {

// The matrix a direct assembly of `jac` writes into, held from the start of
// the assembly to its end (also when a callback stops the run).
class DirectWrites {
 public:
  DirectWrites(Jacobian& jac, const BlockTarget*& target) : jac_(jac), target_(target) {
    target_ = state.direct_assembly ? begin_direct_assembly(jac_) : nullptr;
  }
  ~DirectWrites() {
    if (target_ == nullptr) return;
    target_ = nullptr;
    end_direct_assembly(jac_);
  }
  DirectWrites(const DirectWrites&) = delete;
  DirectWrites& operator=(const DirectWrites&) = delete;

 private:
  Jacobian& jac_;
  const BlockTarget*& target_;
};

}  // namespace

void Jacobian::fdjbase(const BlockCallback& fcnr, const WellCallback& fcnw) {
  const AssemblyScope scope;
  const DirectWrites writes(*this, target_);
  direct_assembled = target_ != nullptr;
  if (!direct_assembled) allocate_list();
  rk.fill(0.0);
  dk.fill(0.0);
  nnz = 0;
  resr(fcnr);
  jrr(fcnr);
  well_part(fcnr, fcnw);
}

void Jacobian::well_part(const BlockCallback& /*fcnr*/, const WellCallback& /*fcnw*/) {}

void Jacobian::add_to_matrix(int r, int c, double v) {
  double* at = target_->entry(r, c);
  if (at != nullptr) {
    *at += v;
  } else if (target_->owns(target_->unit_of(r))) {
    internal_stop("entry (" + std::to_string(r) + ", " + std::to_string(c) +
                  ") lies outside the structure of the solver's matrix.");
  }
}

void Jacobian::resr(const BlockCallback& fcnr) {
  const auto& s = state;
  const std::size_t nflux = static_cast<std::size_t>(6 * neq);
  for (int b = 1; b <= s.nb; ++b) {
    // A direct assembly evaluates the blocks whose columns reach its rows.
    if (target_ != nullptr && !target_->evaluates(b)) continue;
    double* fb = &flux(1, 1, b);
    double* sb = &src(1, b);
    double* ab = &acc(1, b);
    std::fill_n(fb, nflux, 0.0);
    std::fill_n(sb, neq, 0.0);
    std::fill_n(ab, neq, 0.0);
    fcnr(ijac, neq, 'N', s.idv(b), s.idwb(b),
         std::span<const double>(&yk(ifirst(b)), static_cast<std::size_t>(neq)),
         std::span<double>(fb, nflux), std::span<double>(sb, neq), std::span<double>(ab, neq));
    for (int e = 1; e <= neq; ++e) {
      double r = 0.0;
      for (int f = 1; f <= 6; ++f) r += flux(e, f, b);
      rk(ifirst(b) + e - 1) = r + src(e, b) - acc(e, b);
    }
  }
}

double Jacobian::own_change(int e, int b) const {
  // Face f of row e lies neq entries after face f - 1 in both flux arrays.
  const double* fp = &fluxp(e, 1);
  const double* fb = &flux(e, 1, b);
  double change = 0.0;
  for (int f = 0; f < 6; ++f) change += fp[f * neq] - fb[f * neq];
  return change + (srcp(e) - src(e, b)) - (accp(e) - acc(e, b));
}

void Jacobian::jrr(const BlockCallback& fcnr) {
  // The entry list, also when a caller runs this part on its own (fdjr_int).
  if (target_ == nullptr) allocate_list();
  const auto& s = state;
  const std::size_t nflux = static_cast<std::size_t>(6 * neq);
  const std::span<double> fp(fluxp.data(), nflux);
  const std::span<double> sp(srcp.data(), static_cast<std::size_t>(neq));
  const std::span<double> ap(accp.data(), static_cast<std::size_t>(neq));
  // The differences of one perturbation, in the order their entries are
  // appended (the block's own rows, then each neighbour's rows), and their
  // rows. All differences are formed first and divided by the step in one
  // loop, so the divisions do not wait for one another.
  std::vector<double> change(static_cast<std::size_t>(7 * neq));
  std::vector<int> change_row(static_cast<std::size_t>(7 * neq));
  // The neighbours of the block under perturbation, in stencil order.
  Neighbour neighbours[6];
  for (int b = 1; b <= s.nb; ++b) {
    if (target_ != nullptr && !target_->evaluates(b)) continue;
    const int c = s.idv(b);
    const std::span<const double> x(&yk(ifirst(b)), static_cast<std::size_t>(neq));
    // Rows of the entries of one column: fixed by the stencil.
    int count = 0;
    for (int e = 1; e <= neq; ++e) change_row[count++] = ifirst(b) + e - 1;
    const int nneighbours = s.nfaces(b) - 1;
    for (int l = 2; l <= s.nfaces(b); ++l) {
      const int a = s.ifaces(b, l);
      const int row = ifirst(a);
      for (int e = 0; e < neq; ++e) change_row[count++] = row + e;
      neighbours[l - 2] = Neighbour{s.stencilface(b, l), s.stencilfaces(b, l)};
    }
    if (target_ != nullptr) {
      // The matrix blocks this block's columns go into lie scattered over
      // the matrix, which is far larger than the caches: fetched now, they
      // arrive while the first perturbation is evaluated instead of
      // stalling its writes.
      const std::int64_t* places = target_->stencil + 7 * static_cast<std::size_t>(b - 1);
      const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(neq) * neq;
      for (int l = 0; l <= nneighbours; ++l) {
        if (places[l] == BlockTarget::none) continue;
        const char* at = reinterpret_cast<const char*>(target_->block(places[l]));
        for (std::size_t o = 0; o < bytes; o += 64) __builtin_prefetch(at + o, 1);
        __builtin_prefetch(at + bytes - 1, 1);
      }
    }
    // The block's own terms at the iterate.
    const double* fb = &flux(1, 1, b);
    const double* sb = &src(1, b);
    const double* ab = &acc(1, b);
    // The block's columns, with the count of unknowns per block fixed at
    // compile time where it is the usual 4: the scratch is then cleared and
    // each column's differences stored without calls to memset or loops
    // over a count read at run time.
    const auto columns = [&](auto fixed) {
      constexpr int Fixed = decltype(fixed)::value;
      for (int j = ifirst(b); j <= ilast(b); ++j) {
        // Perturb unknown j, evaluate the block into the scratch buffers and
        // put the unknown back exactly.
        const double saved = yk(j);
        yk(j) = saved + fd_step(saved) * step_factor;
        const double d = yk(j) - saved;
        clear_scratch<Fixed>(neq, fp.data(), sp.data(), ap.data());
        fcnr(ijac, neq, 'R', c, s.idwb(b), x, fp, sp, ap);
        yk(j) = saved;

        perturbation_changes<Fixed>(neq, fp.data(), sp.data(), ap.data(), fb, sb, ab, neighbours,
                                    nneighbours, change.data());
        double* values = change.data();
        if (target_ != nullptr) {
          // Column j of each stencil block, whole, into this process's rows.
          store_column<Fixed>(neq, *target_, target_->stencil + 7 * static_cast<std::size_t>(b - 1),
                              nneighbours, j - ifirst(b), values, d);
          continue;
        }
        for (int k = 0; k < count; ++k) values[k] /= d;
        // append's entry rule, with the list's places taken once per column.
        if (nnz + count > nnzmax) internal_stop("the entry list of the blocks overflows.");
        int* const rows_out = &rowind(1) - 1;
        int* const cols_out = &colind(1) - 1;
        double* const values_out = &acoo(1) - 1;
        int last = nnz;
        for (int k = 0; k < count; ++k) {
          const double v = values[k];
          const int r = change_row[k];
          if (v != 0.0 || v != v || r == j) {
            ++last;
            rows_out[last] = r;
            cols_out[last] = j;
            values_out[last] = v;
          }
        }
        nnz = last;
      }
    };
    if (neq == 4) {
      columns(std::integral_constant<int, 4>{});
    } else {
      columns(std::integral_constant<int, 0>{});
    }
  }
}

// ---- Matrix dump -------------------------------------------------------------

void Jacobian::print_matrix() const {
  if (comm::rank() != 0) return;  // every process holds the same lists; rank 0 writes them
  const std::string t = std::to_string(ijac);
  const std::string names[4] = {"ROW_" + t + ".txt", "COL_" + t + ".txt", "VAL_" + t + ".txt",
                                "RK_" + t + ".txt"};
  std::ofstream files[4];
  for (int f = 0; f < 4; ++f) {
    files[f].open(names[f], std::ios::out | std::ios::trunc);
    if (!files[f]) stop_run(exit_run_failed, " Error opening file " + names[f]);
  }
  for (int k = 1; k <= nnz; ++k) {
    files[0] << ff::edit_i(rowind(k), 6) << '\n';
    files[1] << ff::edit_i(colind(k), 6) << '\n';
    files[2] << ff::edit_es(acoo(k), 23, 15, 3) << '\n';
  }
  for (int i = 1; i <= n; ++i) files[3] << ff::edit_es(rk(i), 23, 15, 3) << '\n';
  for (int f = 0; f < 4; ++f) {
    files[f].close();
    if (!files[f]) stop_run(exit_run_failed, " Error writing file " + names[f]);
  }
}

}  // namespace fimres::fdjr_type
