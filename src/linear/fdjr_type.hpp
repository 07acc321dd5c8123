// Jacobian objects of the Newton iteration and their assembly by forward
// differences of the models' residual callbacks.
//
// Every Newton iteration solves J·dk = −rk. rk and J are built here: the
// main system `mymain` (flow model, thermal and coupled species equations of
// every active block, then the well equations) and the sequentially solved
// systems of the species and foam models, which register their own smaller
// Jacobians. The matrix is produced as a list of (row, column, value) entries,
// rows and columns numbered from 1; where two entries name the same position
// (two perforations' terms in one well row) the solve adds them. With
// state.direct_assembly the entries go instead straight into the block matrix
// the solve works on, where it offers one (petsc_solver.hpp): the same values
// at the same positions, added in the same order, without the list. Then
// every process assembles only its own rows (its blocks' and its wells'),
// evaluating its blocks and their neighbours; the residual rows of the
// others reach it through the solve.
//
// Numbering: block b = 1..nb (in the order of idv) owns rows and columns
// (b−1)·neq+1 .. b·neq; the well unknowns of a Mainjacobian follow all blocks
// in well order (fdjr_well.cpp).
//
// Step rule of the forward differences (fd_step): an unknown x is moved by
//   h = eps·max(|x|, 1) with the sign of x (+0 up, −0 down; NaN counts as 0),
//   eps = 2^−26 ≈ 1.49e−8, about the square root of the double precision,
// and every difference quotient divides by the step actually represented,
// d = (x + h) − x. The unknown is saved before and written back exactly after
// each perturbation; the base terms of all blocks stay untouched while one
// block is perturbed, because perturbed evaluations go to scratch buffers.
// A neighbour is not evaluated: its row changes by the negative of the
// change of the block's flux through the face they share.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/array.hpp"
#include "linear/block_target.hpp"

namespace fimres::fdjr_type {

// Block residual callback (the driver's fcnr for the main system, fcnr_seq
// for a sequential one). For the block in padded cell `id` it writes every
// value of its `neq` equations e = 0..neq−1:
//   flux[e + f·neq], f = 0..5: flow into the block through the faces east,
//       west, north, south, top, bottom (antisymmetric for the flow models:
//       the neighbour's flux through the same face is its negative);
//   src[e]: source term (wells, generation); acc[e]: accumulation term.
// The residual of equation e is Σ_f flux + src − acc. `mode`:
//   'N' the model's current iterate; x = the block's neq unknowns;
//   'R' the block's unknowns taken from x (one of them perturbed);
//   'W' the block's current iterate with the unknowns of well `iw` from x.
// `iw` is the well perforating the block in 'N' and 'R' (0 for none) and the
// well whose unknown is perturbed in 'W'. `ijac` is the system's number.
using BlockCallback =
    std::function<void(int ijac, int neq, char mode, int id, int iw, std::span<const double> x,
                       std::span<double> flux, std::span<double> src, std::span<double> acc)>;

// Well callback (the driver's fcnw). For perforation of well `iw` in padded
// cell `id`: 'W' takes the well's (or the perforation's) unknowns from x,
// 'R' the perforated block's neq unknowns from x. It writes one value to
// q1 and q2, or three for a perforation of a black-oil "BHFP" producer; the
// perforation's contribution to its well equation(s) is q2 − q1.
using WellCallback = std::function<void(char mode, int id, int iw, std::span<const double> x,
                                        std::span<double> q1, std::span<double> q2)>;

// Relative perturbation 2^−26.
inline constexpr double eps = 1.4901161193847656e-08;

// Step of the forward difference for an unknown of value x (see the top).
double fd_step(double x);

// One equation system: unknowns, residual, Newton step and the matrix in
// coordinate form. A plain Jacobian is a sequential system (block part
// only); Mainjacobian adds the wells.
class Jacobian {
 public:
  Jacobian() = default;
  Jacobian(const Jacobian&) = delete;  // the registry points at the object
  Jacobian& operator=(const Jacobian&) = delete;
  Jacobian(Jacobian&&) = default;
  Jacobian& operator=(Jacobian&&) = default;
  virtual ~Jacobian() = default;

  // Assembles rk and the entries for the current yk. `fcnw` is used only by
  // a Mainjacobian.
  virtual void fdjbase(const BlockCallback& fcnr, const WellCallback& fcnw);
  // Sets the object up for `neq` unknowns per block and registers it; its
  // number `ijac` is handed out consecutively from 1 (mymain).
  virtual void fdj_initr(int neq);
  // Writes "ROW_", "COL_", "VAL_" and "RK_" + ijac + ".txt" in the working
  // directory: the entries of the last assembly and the residual.
  virtual void print_matrix() const;
  // Block residual and block-by-block entries; called by fdjbase.
  virtual void resr(const BlockCallback& fcnr);
  virtual void jrr(const BlockCallback& fcnr);

  // Base state of every active block after resr, by block position b:
  Array<double, 3> flux;  // (neq, 6, nb) flow into the block through each face
  Array<double, 2> src;   // (neq, nb) source terms
  Array<double, 2> acc;   // (neq, nb) accumulation terms
  // Scratch of one perturbed evaluation (the base above is never overwritten):
  Array<double, 2> fluxp;  // (neq, 6)
  Array<double, 1> srcp;   // (neq)
  Array<double, 1> accp;   // (neq)

  int ijac = 0;           // number in the registry (1 = mymain)
  // Changes whenever the system's order or its couplings change (a new
  // well set): the solver's matrix structure is made for one layout.
  std::uint64_t layout = 0;
  // The last assembly wrote its entries straight into the solver's matrix;
  // the entry list is empty (nnz = 0).
  bool direct_assembled = false;
  double step_factor = 1.0;  // jrr moves an unknown x by fd_step(x)·step_factor
  int nnzmax = 0;         // the most entries an assembly makes (the coordinate arrays' size, once listed)
  bool wellpart = false;  // the well part of a Mainjacobian exists
  Array<int, 1> ifirst;   // (nb) first row of block b: (b−1)·neq+1
  Array<int, 1> ilast;    // (nb) last row of block b: b·neq
  Array<int, 1> rowind;   // (nnzmax) row of each entry, 1-based
  Array<int, 1> colind;   // (nnzmax) column of each entry, 1-based
  Array<double, 1> acoo;  // (nnzmax) value of each entry
  int n = 0;              // order of the system
  int nnz = 0;            // entries of the last assembly
  int neq = 0;            // equations (and unknowns) per block
  Array<double, 1> rk;    // (n) residual at the current iterate
  Array<double, 1> yk;    // (n) unknowns of the current Newton iterate
  Array<double, 1> dk;    // (n) Newton step, written by the solve
  Array<double, 1> rk0;   // (n) residual of the first iteration of the step (driver)
  Array<double, 1> rk1;   // (n) residual of the previous iteration (driver)
  Array<double, 1> rk2;   // (n) residual of two iterations back (driver)

 protected:
  // The well rows and columns of a Mainjacobian, after the block part.
  virtual void well_part(const BlockCallback& fcnr, const WellCallback& fcnw);
  // Buffers and row maps common to every system.
  void setup_blocks(int neq);
  // Entries of the block part: neq² per block and member of its stencil.
  int block_capacity() const;
  // (Re)allocates the n-sized vectors and sets the capacity of the
  // coordinate arrays, which the first listed assembly allocates.
  void size_system(int order, int capacity);
  void allocate_list();
  void register_self();

  // Own block's residual change Σ_f Δflux + Δsrc − Δacc of equation e
  // (1-based) between the scratch and the base state of block b.
  double own_change(int e, int b) const;

  // Entry rule: a value is kept when it is not 0 or not a number; a zero on
  // the diagonal is kept as 0; other zeros are dropped. In a direct
  // assembly the value is added to its place in the matrix (a dropped zero
  // leaves the place as it is).
  void append(int r, int c, double v) {
    if (target_ != nullptr) {
      add_to_matrix(r, c, v);
      return;
    }
    if (v != 0.0 || v != v || r == c) {
      ++nnz;
      rowind(nnz) = r;
      colind(nnz) = c;
      acoo(nnz) = v;
    }
  }
  void add_to_matrix(int r, int c, double v);

  const BlockTarget* target_ = nullptr;  // the matrix a direct assembly writes into
};

// The main system: the blocks of Jacobian, then the wells of the current
// control interval (fdjr_well.cpp).
class Mainjacobian : public Jacobian {
 public:
  // Sets up the block part, registers, and installs the module's well set
  // (none until the first fdjr_well), so the system can be assembled at once.
  void fdj_initr(int neq) override;

  // Builds the well part from the module's well set.
  virtual void fdj_initw();
  virtual void jwr(const WellCallback& fcnw);   // well rows by block unknowns
  virtual void jrw(const BlockCallback& fcnr);  // block rows by well unknowns
  virtual void jww(const WellCallback& fcnw);   // well rows by well unknowns
  virtual void resw(const WellCallback& fcnw);  // well residual

  static constexpr int nslot = 3;  // most unknowns per perforation (oil, gas and water rates)

  Array<int, 1> nuw;     // (nw) unknowns of each well
  Array<int, 1> nup;     // (nw) unknowns per perforation of each well
  Array<int, 1> wfirst;  // (nw) first row of each well's unknowns
  Array<int, 1> wlast;   // (nw) last row (wfirst − 1 for a well without unknowns)
  Array<int, 2> pfirst;  // (nw, mp) first row of the unknowns perforation j is evaluated with
  Array<int, 2> plast;   // (nw, mp) last row of those unknowns
  Array<int, 2> pslot;   // (nw, mp) running number of each perforation over all wells
  // (nw, mp) 1 for a perforation whose block an earlier perforation of the
  // same well already lists: the block's rows are differentiated once.
  Array<int, 2> prepeat;
  // (nw) 1 for a well whose perforations carry unknowns of their own (a
  // black-oil "BHFP" well), 0 for a well whose perforations share its
  // single unknown or that has none.
  Array<int, 1> perfunknowns;
  Array<double, 1> wres0;  // (perforations) base contribution q2 − q1 of a shared-unknown well
  Array<double, 1> wq1;    // (nslot) output q1 of the last well callback
  Array<double, 1> wq2;    // (nslot) output q2 of the last well callback

 protected:
  void well_part(const BlockCallback& fcnr, const WellCallback& fcnw) override;

 private:
  int well_capacity() const;
  // True unless a direct assembly of another process writes the rows of
  // the well unknown q (each sits with its perforation's first block).
  bool own_rows(int q) const;
  void call_fcnw(const WellCallback& fcnw, char mode, int c, int i, int first, int count);
};

// Non-owning handle of a registered system.
struct Jacobian_p {
  Jacobian* pjac = nullptr;
};

// Module state (every process). Tests reset it with `fdjr_type::state = {};`.
struct fdjr_type_t {
  int nb = 0;                            // active blocks
  int nf = 0;                            // padded cells
  Array<int, 1> idv;                     // (nb) cell number of each block, in block order
  Array<int, 1> le, lw, ln, ls, lt, lb;  // (nf) neighbour cells E, W, N, S, top, bottom
  Array<int, 1> cellblock;               // (nf) block position of each cell, 0 for none
  Array<int, 2> nbface;  // (6, nb) block position across each face of block b, 0 for none
  // Row stencil of block b: b itself, then each active block across one of
  // its faces, east to bottom, every block listed once (a two-sector ring's
  // neighbour meets b through two faces and is still one stencil entry).
  Array<int, 1> nfaces;   // (nb) entries of the stencil, 1..7
  Array<int, 2> ifaces;   // (nb, 7) block positions of the stencil
  Array<int, 2> stencilfaces;  // (nb, 7) bit k set: stencil entry l meets block b through face k
  Array<int, 2> stencilface;   // (nb, 7) that face k when it is the only one, else 0
  std::string flowmodel;  // "CMP" or "BOM", first three characters of the run's switch

  // Current well set (fdjr_well).
  int nw = 0;
  Array<std::string, 1> twell;  // (nw) "PRODUCER" or "INJECTOR"
  Array<std::string, 1> wsop;   // (nw) "BHFP", "SHUT" or a rate mode
  Array<int, 1> nbpw;           // (nw) perforations of each well
  Array<int, 2> idbp;           // (nw, mp) block position of perforation j of well i
  bool id_allocated = false;    // a well set is held
  Array<int, 1> idwb;           // (nb) well perforating each block, 0 for none

  Mainjacobian mymain;                          // system 1
  std::vector<Jacobian_p> sequentialjacobians;  // every registered system, by number − 1
  int definedjacobians = 0;                     // registered systems

  // true: every evaluation of a perturbed block recomputes its whole
  // residual, both sides of its faces included (the straightforward
  // assembly the incremental one is checked against); false: the models
  // keep what a perturbation cannot change from the block's evaluation at
  // the iterate. Both give the same entries.
  bool reference_assembly = false;

  // true: assemblies write straight into the solver's matrix where it
  // offers one (the program, unless it dumps the entry lists); false: every
  // assembly lists its entries.
  bool direct_assembly = false;

  double absolute_tolerance = 1e-10;  // "numcont.linear_solver.abstol" (stored, not applied)
  double zero_tolerance = 1e-12;      // "numcont.linear_solver.zerotol" (stored, not applied)
};

extern fdjr_type_t state;

// Copies the numbering and sets up mymain as system 1 (rank 0, once, after
// the equation count `neq` is fixed). A second call stops the run.
void fdjr_init(int neq, const Array<int, 1>& idv, const Array<int, 1>& le, const Array<int, 1>& lw,
               const Array<int, 1>& ln, const Array<int, 1>& ls, const Array<int, 1>& lt,
               const Array<int, 1>& lb, const std::string& flowmodel);

// Assembles mymain for the current iterate.
void fdjr(const BlockCallback& fcnr, const WellCallback& fcnw);

// Installs the wells of a control interval in mymain: `idbw`(i, j) is the
// block position of perforation j of well i. mymain's vectors are resized
// and zeroed, so the unknowns must be packed again. Stops the run for a
// perforation outside the active blocks and for two wells in one block.
void fdjr_well(int nw, const Array<std::string, 1>& typew, const Array<std::string, 1>& wsop,
               const Array<int, 1>& nbpw, const Array<int, 2>& idbw);

}  // namespace fimres::fdjr_type
