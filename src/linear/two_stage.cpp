#include "linear/two_stage.hpp"

#include <petsc/private/petscimpl.h>  // PetscObjectStateGet, a developer call
#include <petscmat.h>
#include <petscvec.h>

#include <algorithm>
#include <vector>

#include "linear/petsc_check.hpp"

namespace fimres::solver {

namespace {

// The first column of every block of one sequential part of A (the
// diagonal part, or the off-diagonal part whose columns are the ghosts),
// in the part's own order: block row i holds blocks start[i] .. start[i+1],
// block j of column column[j] and values value[j·bs .. j·bs + bs).
struct FirstColumns {
  std::vector<PetscInt> start;
  std::vector<PetscInt> column;
  std::vector<PetscScalar> value;
};

struct TwoStage {
  PressureStage* stage = nullptr;
  PC second = nullptr;
  PetscInt bs = 1;
  FirstColumns own;
  FirstColumns others;
  Vec ghosts = nullptr;          // the pressure system's values of the off-diagonal part's columns
  VecScatter to_ghosts = nullptr;
  Vec r2 = nullptr;              // r − A·y1
  PetscObjectState values_of = -1;     // A's state when the columns were copied
  PetscObjectState structure_of = -1;  // A's non-zero state when their structure was made
};

// The structure of one part's first columns.
PetscErrorCode structure_of(Mat part, FirstColumns& f, PetscInt bs) {
  PetscFunctionBeginUser;
  PetscInt rows = 0;
  const PetscInt* start = nullptr;
  const PetscInt* column = nullptr;
  PetscBool done = PETSC_FALSE;
  PetscCall(MatGetRowIJ(part, 0, PETSC_FALSE, PETSC_TRUE, &rows, &start, &column, &done));
  PetscCheck(done == PETSC_TRUE, PETSC_COMM_SELF, PETSC_ERR_SUP, "the block rows of a matrix part are not available");
  f.start.assign(start, start + rows + 1);
  f.column.assign(column, column + start[rows]);
  f.value.assign(static_cast<std::size_t>(start[rows]) * bs, 0.0);
  PetscCall(MatRestoreRowIJ(part, 0, PETSC_FALSE, PETSC_TRUE, &rows, &start, &column, &done));
  PetscFunctionReturn(0);
}

PetscErrorCode copy_columns(Mat part, FirstColumns& f, PetscInt bs) {
  PetscFunctionBeginUser;
  PetscScalar* a = nullptr;
  PetscCall(MatSeqBAIJGetArray(part, &a));
  const std::size_t blocks = f.column.size();
  const std::size_t square = static_cast<std::size_t>(bs) * bs;
  for (std::size_t j = 0; j < blocks; ++j) std::copy_n(a + j * square, bs, f.value.data() + j * bs);
  PetscCall(MatSeqBAIJRestoreArray(part, &a));
  PetscFunctionReturn(0);
}

// The parts of A: its diagonal part, its off-diagonal part (nullptr on one
// process) and the global block column of each of the latter's columns.
PetscErrorCode parts(Mat a, Mat& own, Mat& others, const PetscInt*& ghost_columns) {
  PetscFunctionBeginUser;
  PetscBool distributed = PETSC_FALSE;
  PetscCall(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(a), MATMPIBAIJ, &distributed));
  own = a;
  others = nullptr;
  ghost_columns = nullptr;
  if (distributed == PETSC_TRUE) PetscCall(MatMPIBAIJGetSeqBAIJ(a, &own, &others, &ghost_columns));
  PetscFunctionReturn(0);
}

// The first columns' structure and the exchange of the ghosts' pressures,
// made again when A's pattern has changed; their values, copied again when
// A's values have.
PetscErrorCode refresh(TwoStage& t, Mat a) {
  PetscFunctionBeginUser;
  Mat own = nullptr;
  Mat others = nullptr;
  const PetscInt* ghost_columns = nullptr;
  PetscCall(parts(a, own, others, ghost_columns));
  PetscObjectState pattern = 0;
  PetscCall(MatGetNonzeroState(a, &pattern));
  if (pattern != t.structure_of) {
    PetscCall(VecScatterDestroy(&t.to_ghosts));
    PetscCall(VecDestroy(&t.ghosts));
    PetscCall(structure_of(own, t.own, t.bs));
    t.others = FirstColumns{};
    if (others != nullptr) {
      PetscCall(structure_of(others, t.others, t.bs));
      PetscInt columns = 0;
      PetscCall(MatGetSize(others, nullptr, &columns));
      columns /= t.bs;
      IS from = nullptr;
      PetscCall(ISCreateGeneral(PETSC_COMM_SELF, columns, ghost_columns, PETSC_COPY_VALUES, &from));
      PetscCall(VecCreateSeq(PETSC_COMM_SELF, columns, &t.ghosts));
      PetscCall(VecScatterCreate(t.stage->yp, from, t.ghosts, nullptr, &t.to_ghosts));
      PetscCall(ISDestroy(&from));
    }
    t.structure_of = pattern;
    t.values_of = -1;
  }
  PetscObjectState state = 0;
  PetscCall(PetscObjectStateGet(reinterpret_cast<PetscObject>(a), &state));
  if (state != t.values_of) {
    PetscCall(copy_columns(own, t.own, t.bs));
    if (others != nullptr) PetscCall(copy_columns(others, t.others, t.bs));
    // Reading the arrays may count as a change: the state after it is the one kept.
    PetscCall(PetscObjectStateGet(reinterpret_cast<PetscObject>(a), &t.values_of));
  }
  PetscFunctionReturn(0);
}

// r2 = r − A·y1 for block rows [0, rows), y1 being p in the first unknown
// of each block (p: this process's pressures; g: the ghosts'). `Fixed` is
// the block size when known at compile time, else 0.
template <int Fixed>
void residual_after_pressure(const TwoStage& t, PetscInt rows, const PetscScalar* r, const PetscScalar* p,
                             const PetscScalar* g, PetscScalar* r2) {
  const PetscInt bs = Fixed > 0 ? Fixed : t.bs;
  std::vector<PetscScalar> work(Fixed > 0 ? 0 : static_cast<std::size_t>(bs));
  PetscScalar fixed_sum[Fixed > 0 ? Fixed : 1];
  PetscScalar* sum = Fixed > 0 ? fixed_sum : work.data();
  const bool ghosts = !t.others.start.empty();
  for (PetscInt i = 0; i < rows; ++i) {
    for (PetscInt e = 0; e < bs; ++e) sum[e] = 0.0;
    for (PetscInt j = t.own.start[i]; j < t.own.start[i + 1]; ++j) {
      const PetscScalar x = p[t.own.column[j]];
      const PetscScalar* v = t.own.value.data() + j * bs;
      for (PetscInt e = 0; e < bs; ++e) sum[e] += v[e] * x;
    }
    if (ghosts) {
      for (PetscInt j = t.others.start[i]; j < t.others.start[i + 1]; ++j) {
        const PetscScalar x = g[t.others.column[j]];
        const PetscScalar* v = t.others.value.data() + j * bs;
        for (PetscInt e = 0; e < bs; ++e) sum[e] += v[e] * x;
      }
    }
    for (PetscInt e = 0; e < bs; ++e) r2[i * bs + e] = r[i * bs + e] - sum[e];
  }
}

// y = y1 + S(r − A·y1), y1 = P(r).
PetscErrorCode apply_two_stages(PC pc, Vec r, Vec y) {
  PetscFunctionBeginUser;
  void* context = nullptr;
  PetscCall(PCShellGetContext(pc, &context));
  TwoStage& t = *static_cast<TwoStage*>(context);
  Mat a = nullptr;
  PetscCall(PCGetOperators(pc, nullptr, &a));
  PetscCall(refresh(t, a));
  PetscBool reuse = PETSC_FALSE;
  PetscCall(PCGetReusePreconditioner(pc, &reuse));
  PetscCall(PCSetReusePreconditioner(t.second, reuse));

  PetscCall(solve_pressure_system(*t.stage, r));
  if (t.to_ghosts != nullptr) {
    PetscCall(VecScatterBegin(t.to_ghosts, t.stage->yp, t.ghosts, INSERT_VALUES, SCATTER_FORWARD));
    PetscCall(VecScatterEnd(t.to_ghosts, t.stage->yp, t.ghosts, INSERT_VALUES, SCATTER_FORWARD));
  }
  const PetscScalar* rr = nullptr;
  const PetscScalar* p = nullptr;
  const PetscScalar* g = nullptr;
  PetscScalar* r2 = nullptr;
  PetscCall(VecGetArrayRead(r, &rr));
  PetscCall(VecGetArrayRead(t.stage->yp, &p));
  if (t.ghosts != nullptr) PetscCall(VecGetArrayRead(t.ghosts, &g));
  PetscCall(VecGetArrayWrite(t.r2, &r2));
  const PetscInt rows = static_cast<PetscInt>(t.own.start.size()) - 1;
  if (t.bs == 3) {
    residual_after_pressure<3>(t, rows, rr, p, g, r2);
  } else if (t.bs == 4) {
    residual_after_pressure<4>(t, rows, rr, p, g, r2);
  } else {
    residual_after_pressure<0>(t, rows, rr, p, g, r2);
  }
  PetscCall(VecRestoreArrayWrite(t.r2, &r2));
  if (t.ghosts != nullptr) PetscCall(VecRestoreArrayRead(t.ghosts, &g));
  PetscCall(VecRestoreArrayRead(t.stage->yp, &p));
  PetscCall(VecRestoreArrayRead(r, &rr));

  // y = S(r2), then y1 added in: y1 is the pressure system's solution in
  // the first unknown of every block and well place, 0 elsewhere.
  PetscCall(PCApply(t.second, t.r2, y));
  PetscScalar* yy = nullptr;
  PetscCall(VecGetArray(y, &yy));
  PetscCall(VecGetArrayRead(t.stage->yp, &p));
  for_each_pressure_place(*t.stage, [&](PetscInt place, PetscInt k) { yy[place] += p[k]; });
  PetscCall(VecRestoreArrayRead(t.stage->yp, &p));
  PetscCall(VecRestoreArray(y, &yy));
  PetscFunctionReturn(0);
}

// The second stage works on the shell's operators, set up when its own
// apply finds them changed.
PetscErrorCode set_up_two_stages(PC pc) {
  PetscFunctionBeginUser;
  void* context = nullptr;
  PetscCall(PCShellGetContext(pc, &context));
  TwoStage& t = *static_cast<TwoStage*>(context);
  Mat amat = nullptr;
  Mat pmat = nullptr;
  PetscCall(PCGetOperators(pc, &amat, &pmat));
  PetscCall(PCSetOperators(t.second, amat, pmat));
  if (t.r2 == nullptr) PetscCall(MatCreateVecs(pmat, &t.r2, nullptr));
  PetscFunctionReturn(0);
}

PetscErrorCode view_two_stages(PC pc, PetscViewer viewer) {
  PetscFunctionBeginUser;
  void* context = nullptr;
  PetscCall(PCShellGetContext(pc, &context));
  const TwoStage& t = *static_cast<const TwoStage*>(context);
  PetscBool ascii = PETSC_FALSE;
  PetscCall(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(viewer), PETSCVIEWERASCII, &ascii));
  if (ascii != PETSC_TRUE) PetscFunctionReturn(0);
  PetscCall(PetscViewerASCIIPrintf(viewer, "second stage:\n"));
  PetscCall(PetscViewerASCIIPushTab(viewer));
  PetscCall(PCView(t.second, viewer));
  PetscCall(PetscViewerASCIIPopTab(viewer));
  PetscFunctionReturn(0);
}

PetscErrorCode destroy_two_stages(PC pc) {
  PetscFunctionBeginUser;
  void* context = nullptr;
  PetscCall(PCShellGetContext(pc, &context));
  auto* t = static_cast<TwoStage*>(context);
  PetscCall(PCDestroy(&t->second));
  PetscCall(VecScatterDestroy(&t->to_ghosts));
  for (Vec* v : {&t->ghosts, &t->r2}) PetscCall(VecDestroy(v));
  delete t;
  PetscFunctionReturn(0);
}

bool is_type(PetscObject object, const char* type) {
  PetscBool same = PETSC_FALSE;
  petsc_check(PetscObjectTypeCompare(object, type, &same), "PetscObjectTypeCompare");
  return same == PETSC_TRUE;
}

}  // namespace

bool install_two_stage(KSP ksp, PressureStage& stage) {
  PC pc = nullptr;
  petsc_check(KSPGetPC(ksp, &pc), "KSPGetPC");
  if (!is_type(reinterpret_cast<PetscObject>(pc), PCCOMPOSITE)) return false;
  PCCompositeType type = PC_COMPOSITE_ADDITIVE;
  petsc_check(PCCompositeGetType(pc, &type), "PCCompositeGetType");
  PetscInt members = 0;
  petsc_check(PCCompositeGetNumberPC(pc, &members), "PCCompositeGetNumberPC");
  PetscBool amat = PETSC_FALSE;
  petsc_check(PCGetUseAmat(pc, &amat), "PCGetUseAmat");
  if (type != PC_COMPOSITE_MULTIPLICATIVE || members != 2 || amat == PETSC_TRUE) return false;
  PC first = nullptr;
  PC second = nullptr;
  petsc_check(PCCompositeGetPC(pc, 0, &first), "PCCompositeGetPC");
  petsc_check(PCCompositeGetPC(pc, 1, &second), "PCCompositeGetPC");
  if (!is_type(reinterpret_cast<PetscObject>(first), PCSHELL) ||
      is_type(reinterpret_cast<PetscObject>(second), PCSHELL)) {
    return false;
  }
  // The block matrix, its block rows those of the pressure system.
  Mat a = nullptr;
  petsc_check(PCGetOperators(pc, nullptr, &a), "PCGetOperators");
  if (!is_type(reinterpret_cast<PetscObject>(a), MATSEQBAIJ) && !is_type(reinterpret_cast<PetscObject>(a), MATMPIBAIJ)) {
    return false;
  }
  PetscInt bs = 0;
  PetscInt local = 0;
  petsc_check(MatGetBlockSize(a, &bs), "MatGetBlockSize");
  petsc_check(MatGetLocalSize(a, &local, nullptr), "MatGetLocalSize");
  if (bs != stage.neq || stage.stride != stage.neq || local != (stage.local_blocks + stage.local_wells) * bs ||
      stage.ksp == nullptr || stage.yp == nullptr) {
    return false;
  }

  auto* t = new TwoStage;
  t->stage = &stage;
  t->bs = bs;
  t->second = second;
  petsc_check(PetscObjectReference(reinterpret_cast<PetscObject>(second)), "PetscObjectReference");
  // The composite goes (and with it its pressure-stage member); the second
  // member stays, held by the shell.
  petsc_check(PCSetType(pc, PCSHELL), "PCSetType");
  petsc_check(PCShellSetContext(pc, t), "PCShellSetContext");
  petsc_check(PCShellSetApply(pc, apply_two_stages), "PCShellSetApply");
  petsc_check(PCShellSetSetUp(pc, set_up_two_stages), "PCShellSetSetUp");
  petsc_check(PCShellSetView(pc, view_two_stages), "PCShellSetView");
  petsc_check(PCShellSetDestroy(pc, destroy_two_stages), "PCShellSetDestroy");
  petsc_check(PCShellSetName(pc, "two stages: the pressure stage (quasi-IMPES, multigrid), then the second stage "
                                 "on the residual it leaves"),
              "PCShellSetName");
  return true;
}

}  // namespace fimres::solver
