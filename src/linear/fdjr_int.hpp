// The module-level Jacobian: an older form of the main Jacobian kept beside
// the Jacobian objects of fdjr_type.hpp. It holds two equation systems as
// module arrays,
//   the main system: neq1 unknowns per active block, then the well unknowns
//     of the installed well set (numbered as in fdjr_well.cpp);
//   the second system: one unknown per active block and no well rows,
// and assembles them by forward differences of caller-supplied residual
// procedures with this module's own argument lists.
//
// The assembly runs on the engine of fdjr_type (one step rule, one
// shared-face rebuild of the neighbours' rows, one entry rule, one well
// part): the module keeps a private engine state (grid, stencil, well set,
// a Mainjacobian for the main system and a Jacobian for the second) and
// hands the engine adapters of its procedures. The differences of this
// module: the block residual of the unperturbed iterate is evaluated in
// mode 'R' with the block's unknowns, the second system's step is 100 times
// the main one's, and where one well lists a block twice the engine's single
// full derivative stands for the module's two partial ones (their sum).
//
// Base-case mode releases and sets the module up between its passes; the
// Newton iteration of every model works on the Jacobian objects instead.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "common/array.hpp"
#include "linear/fdjr_type.hpp"

namespace fimres::fdjr_int {

// Block residual procedure of the main system. For the block in padded cell
// `id`, with the well `iw` perforating it (mode 'R', 0 for none) or the well
// whose unknowns x holds (mode 'W'), it writes flux (neq1 x 6, column-major:
// flux[e + f·neq1] for the faces east, west, north, south, top, bottom), src
// and acc (neq1 each). x holds the block's neq1 unknowns in mode 'R' and the
// well's (or the perforation's) unknowns in mode 'W'.
using BlockProcedure =
    std::function<void(char mode, int id, int iw, std::span<const double> x, std::span<double> flux,
                       std::span<double> src, std::span<double> acc)>;

// Block residual procedure of the second system: as above with one unknown,
// and the block's entries of the six direction buffers qe_2 .. qb_2, which
// are the procedure's to use.
using BlockProcedure2 = std::function<void(
    char mode, int id, int iw, std::span<const double> x, std::span<double> qe,
    std::span<double> qw, std::span<double> qn, std::span<double> qs, std::span<double> qt,
    std::span<double> qb, std::span<double> flux, std::span<double> src, std::span<double> acc)>;

// Well residual procedure (the role of fcnw): the perforation of well `iw`
// in padded cell `id` writes q1 and q2 (3 entries each, the perforated
// cell's entries of qwl and qwm): entries 1..3 for a black-oil "BHFP"
// producer, entry 1 otherwise. Its contribution to its well equation(s) is
// q2 − q1.
using WellProcedure = fdjr_type::WellCallback;

// Module state (rank 0). Tests reset it with fdjr_int::reset().
struct sha_fdjr_t {
  // Sizes, switches and constants.
  int nb = 0;             // active blocks
  int nf = 0;             // padded cells
  int neq1 = 0;           // unknowns per block of the main system
  int neq2 = 0;           // 3: unknowns per perforation of the well buffers
  int neqcom2 = 0;        // 1: unknowns per block of the second system
  int max_faces = 0;      // 6
  int dmesh = 0;          // grid directions with more than one block
  int ncol = 0;           // stencil entries per row for the capacity estimate: 3, 5, 7
  std::string flowmodel;  // first 8 characters of the flow model ("BOM", "CMP")
  double eps = 0.0;       // relative step 2^-26
  int nqr = 0;            // per-cell buffer length of the main system: nf·neq1
  int nqr_2 = 0;          // of the second system: nf·neqcom2
  int nw = 0;             // wells of the installed well set
  int snw = 0;            // well unknowns of the main system
  int id_allocated = 0;   // 1 once a well set is installed
  int nnzmax = 0;         // capacity of the main system's coordinate lists
  int nnzmax_2 = 0;       // of the second system's

  // Grid copies.
  Array<int, 1> idv;                     // (nb) cell of each block
  Array<int, 1> le, lw, ln, ls, lt, lb;  // (nf) neighbour cells
  Array<int, 1> nfaces;                  // (nb) row stencil entries
  Array<int, 2> ifaces;                  // (nb, 7) row stencil
  Array<int, 1> invfaces;                // (6) opposite face: 2, 1, 4, 3, 6, 5

  // Row and entry maps.
  Array<int, 1> iba, ibb;      // (nb) first and last row of block b
  Array<int, 1> ibc, ibd;      // (nf) first and last per-cell buffer entry of cell c
  Array<int, 1> iba_2, ibb_2;  // second system
  Array<int, 1> ibc_2, ibd_2;
  Array<int, 1> idwb;  // (nb) well perforating block b, 0 for none

  // Per-cell buffers of the main system (entries ibc(c)..ibd(c) of cell c):
  // the terms of the unperturbed iterate after an assembly.
  Array<double, 1> qk, ac;                  // (nqr) source and accumulation
  Array<double, 2> qface;                   // (nqr, 6) flux through each face
  Array<double, 1> qe, qw, qn, qs, qt, qb;  // (nqr) direction buffers, unused by the main system
  // Well buffers, 3 entries per cell (iwc(c)..iwd(c)): the perforation's
  // terms q1 and q2 of the last well procedure call, its base contribution
  // and its contribution after a perturbation.
  Array<double, 1> qwl, qwm, rpw, rpw1;  // (nf·max(neq1, 3))
  Array<double, 1> q1k, a1c;             // (neq1) save buffers of one block
  Array<double, 2> q1face, q2face;       // (neq1, 6)

  // Second system's buffers.
  Array<double, 1> qk_2, ac_2;
  Array<double, 2> qface_2;
  Array<double, 1> qe_2, qw_2, qn_2, qs_2, qt_2, qb_2;
  Array<double, 1> qwl_2, qwm_2, rpw_2, rpw1_2;
  Array<double, 1> q1k_2, a1c_2;
  Array<double, 2> q1face_2, q2face_2;

  // Matrices (coordinate lists, 1-based global numbers).
  Array<int, 1> rowind, colind;  // (nnzmax)
  Array<double, 1> acoo;         // (nnzmax)
  Array<double, 1> rm1;          // (n)
  Array<int, 1> rowind_2, colind_2;
  Array<double, 1> acoo_2;
  Array<double, 1> rm1_2;

  // Installed well set.
  Array<std::string, 1> twell;  // (nw) type, text of 8
  Array<std::string, 1> wsop;   // (nw) mode, text of 4
  Array<int, 1> nbpw;           // (nw) perforations
  Array<int, 2> idbp;           // (nw, mp) block of each perforation
  Array<int, 1> neqw, neqp;     // (nw) unknowns of the well and per perforation
  Array<int, 1> iwa, iwb;       // (nw) first and last row of each well
  Array<int, 1> iwc, iwd;       // (nf) first and last well-buffer entry of each cell
  Array<int, 2> ipa, ips;       // (nw, mp) unknowns each perforation is evaluated with
  Array<int, 1> iwc_2, iwd_2;   // (nf) second system: one entry per cell

  // The engine the assembly runs on: its grid, stencil, well set and the
  // two systems (mymain: the main system; second: the second system).
  fdjr_type::fdjr_type_t engine;
  fdjr_type::Jacobian second;
  bool engine_ready = false;
};

extern sha_fdjr_t sha_fdjr;

// Vectors of the two systems (module fdjr_int).
struct fdjr_int_t {
  int n = 0;    // order of the main system: nb·neq1 + the well unknowns
  int n_2 = 0;  // of the second system: nb
  int nnz = 0;  // entries of the last main assembly
  int nnz_2 = 0;
  Array<double, 1> yk, dk, rk, rk0, rk1, rk2;              // (n)
  Array<double, 1> yk_2, dk_2, rk_2, rk0_2, rk1_2, rk2_2;  // (n_2)
};

extern fdjr_int_t vectors;

// Both modules back to their start (nothing allocated, scalars 0).
void reset();

// Copies the grid numbering, fixes the constants and sets up both systems'
// maps and buffers (fdj_init, fdj_init_2). `neq` may be 0: every block then
// has the empty row range. The module must be released (fdjr_deallocation)
// before it is set up again.
void fdjr_init(int neq, const Array<int, 1>& idv, const Array<int, 1>& le, const Array<int, 1>& lw,
               const Array<int, 1>& ln, const Array<int, 1>& ls, const Array<int, 1>& lt,
               const Array<int, 1>& lb, const Array<int, 1>& nfaces, const Array<int, 2>& ifaces,
               int dmesh, const std::string& flowmodel);
void fdj_init();
void fdj_init_2();
// Releases everything the set-up and the well set-up made, so that a new
// set-up can follow; on a module never set up it does nothing.
void fdjr_deallocation();

// Installs a well set: numbering of the well unknowns after the blocks,
// the block-to-well map, the sizes and vectors of both systems (rk0, rk1,
// rk2 start at 0; the unknowns must be packed into yk again). Stops the run
// for a flow model other than "BOM" and "CMP" and for a perforation outside
// the active blocks.
void fdjr_well(int nw, const Array<std::string, 1>& typew, const Array<std::string, 1>& wsop,
               const Array<int, 1>& nbpw, const Array<int, 2>& idbw);
void fdjw_init_2();

// Assembly of the main system at yk: rk (all rows), dk cleared, nnz entries.
void fdjr(const BlockProcedure& fcnr, const WellProcedure& fcnw);
void resr(const BlockProcedure& fcnr);
void jrr(const BlockProcedure& fcnr);
void resw(const WellProcedure& fcnw);
void jrw(const BlockProcedure& fcnr);
void jwr(const WellProcedure& fcnw);
void jww(const WellProcedure& fcnw);
// Assembly of the second system at yk_2 (no well rows).
void fdjr_2(const BlockProcedure2& fcnr2);
void resr_2(const BlockProcedure2& fcnr2);
void jrr_2(const BlockProcedure2& fcnr2);
// The second system has no well rows: nothing to compute.
void resw_2(const WellProcedure& fcnw);

// Dumps of both systems into the working directory: ROW.txt, COL.txt,
// VAL.txt, RK.txt, ROW2.txt, COL2.txt, VAL2.txt, RK2.txt (one value a line;
// integers in 6 characters, reals as ES23.15E3, VAL, VAL2 and RK2 followed
// by two blanks). Returns without waiting for the console.
void print_matriz();
// The occupancy pattern of the main system: Pattern.txt, one line per row
// of n digits each followed by two blanks, then a blank; then four lines of
// one blank.
void print_pattern();
// Does nothing.
void direct_sol();

}  // namespace fimres::fdjr_int
