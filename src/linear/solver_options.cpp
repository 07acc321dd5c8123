// The PETSc options of a run: tried before the case is read, looked over
// when the run has completed (petsc_solver.hpp).
//
// The trial solves a small system of three unknowns per block, two blocks
// per process, through the point matrix's own path: the matrix, the Krylov
// solver and its preconditioner set from the options, the pressure stage
// when the options ask for one, and one solve, whose set-up makes the
// preconditioner's parts (the ILU of block Jacobi, BoomerAMG) read their
// options too. It reads petscsolver's own options as well. It works on a
// copy of the options database, pushed as PETSc's default for the while,
// so the run's database keeps its record of what the run itself reads.
// Options that print (monitors, views, converged reasons, help) are left
// out of the copy: the trial's system is no business of the user's.
// A PETSc call that fails during the trial throws PetscCallFailed
// (petsc_check.hpp); an error handler keeps PETSc's own words for the
// error ("Unable to find requested KSP type foo") and prints nothing.
//
// When the options are refused, the trial is run again from the defaults,
// adding the given options one at a time in their order: the first whose
// addition is refused is the one named.
#include <petscsys.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "common/array.hpp"
#include "common/text.hpp"
#include "linear/comm.hpp"
#include "linear/petsc_check.hpp"
#include "linear/petsc_solver.hpp"
#include "linear/solver_common.hpp"

namespace fimres {

namespace {

// One option of a database; the name without its leading "-".
struct Option {
  std::string name;
  std::string value;
  bool has_value = false;

  std::string text() const { return "-" + name + (has_value ? " " + value : ""); }
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The options `text` sets, in their order, as PETSc reads them.
std::vector<Option> options_in(const std::string& text) {
  PetscOptions parsed = nullptr;
  petsc_check(PetscOptionsCreate(&parsed), "PetscOptionsCreate");
  petsc_check(PetscOptionsInsertString(parsed, text.c_str()), "PetscOptionsInsertString");
  // Nothing has read the fresh database: every option of it is left.
  PetscInt count = 0;
  char** names = nullptr;
  char** values = nullptr;
  petsc_check(PetscOptionsLeftGet(parsed, &count, &names, &values), "PetscOptionsLeftGet");
  std::vector<Option> options;
  for (PetscInt i = 0; i < count; ++i) {
    Option option;
    option.name = names[i];
    option.has_value = values[i] != nullptr;
    if (option.has_value) option.value = values[i];
    options.push_back(option);
  }
  petsc_check(PetscOptionsLeftRestore(parsed, &count, &names, &values), "PetscOptionsLeftRestore");
  petsc_check(PetscOptionsDestroy(&parsed), "PetscOptionsDestroy");
  return options;
}

const Option* find(const std::vector<Option>& options, const std::string& name) {
  const std::string wanted = lower(name);
  for (const Option& option : options) {
    if (lower(option.name) == wanted) return &option;
  }
  return nullptr;
}

// The options of the default database that the defaults do not hold with
// the same value.
std::vector<Option> given_options() {
  const std::vector<Option> defaults = options_in(linear_solver_defaults());
  std::vector<Option> given;
  for (const Option& option : options_in(solver::options_now())) {
    const Option* standard = find(defaults, option.name);
    if (standard == nullptr || standard->has_value != option.has_value ||
        standard->value != option.value) {
      given.push_back(option);
    }
  }
  return given;
}

// An option whose effect is to print: kept out of the trial.
bool prints(const Option& option) {
  const std::string name = lower(option.name);
  for (const char* part : {"monitor", "view", "converged_reason", "help"}) {
    if (name.find(part) != std::string::npos) return true;
  }
  return false;
}

// Keeps the first message PETSc gives for an error and prints nothing.
PetscErrorCode keep_first_message(MPI_Comm, int, const char*, const char*, PetscErrorCode code,
                                  PetscErrorType type, const char* message, void* kept) {
  std::string& text = *static_cast<std::string*>(kept);
  if (text.empty() && type == PETSC_ERROR_INITIAL && message != nullptr) {
    text = std::string(trim(message));
  }
  return code;
}

// The key of the trial's system among the point systems kept between calls
// (the Jacobians' keys are 0 and up).
constexpr int trial_key = -1;

// Every process: one trial of the options of the default database. Empty
// when PETSc takes them, else PETSc's words for the refusal.
std::string trial() {
  // Two blocks of three unknowns per process, each block coupled to its
  // own unknowns and, through the pressure, to the next block.
  constexpr int neq = 3;
  solver::Shape shape = solver::plain_shape(2 * comm::size());
  shape.neq = neq;
  int n = shape.nb * neq;
  std::vector<int> rows;
  std::vector<int> columns;
  std::vector<double> values;
  auto add = [&](int r, int c, double v) {
    rows.push_back(r);
    columns.push_back(c);
    values.push_back(v);
  };
  for (int b = 0; b < shape.nb; ++b) {
    for (int e = 1; e <= neq; ++e) {
      for (int f = 1; f <= neq; ++f) add(b * neq + e, b * neq + f, e == f ? 4.0 : 1.0);
    }
    if (b + 1 < shape.nb) {
      add(b * neq + 1, (b + 1) * neq + 1, -1.0);
      add((b + 1) * neq + 1, b * neq + 1, -1.0);
    }
  }
  int nnz = static_cast<int>(values.size());
  Array<int, 1> rowind;
  Array<int, 1> colind;
  Array<double, 1> acoo;
  Array<double, 1> rk;
  Array<double, 1> dk;
  rowind.allocate(nnz);
  colind.allocate(nnz);
  acoo.allocate(nnz);
  rk.allocate(n);
  dk.allocate(n);
  for (int k = 1; k <= nnz; ++k) {
    rowind(k) = rows[k - 1];
    colind(k) = columns[k - 1];
    acoo(k) = values[k - 1];
  }
  rk.fill(1.0);

  std::string refusal;
  petsc_check(PetscPushErrorHandler(keep_first_message, &refusal), "PetscPushErrorHandler");
  petsc_trial_running() = true;
  try {
    solver::program_options();
    double seconds = 0.0;
    solver::solve_point(trial_key, &shape, n, nnz, rowind, colind, acoo, rk, dk, seconds);
  } catch (const PetscCallFailed& failed) {
    if (refusal.empty()) {
      const char* text = nullptr;
      PetscErrorMessage(failed.code, &text, nullptr);
      refusal = text != nullptr ? text : "error code " + std::to_string(failed.code);
    }
    refusal += " (in " + failed.call + ")";
  }
  try {
    solver::release_point_system(trial_key);
  } catch (const PetscCallFailed&) {
    // What a refused set-up left may not come apart cleanly; the trial's
    // verdict stands.
  }
  petsc_trial_running() = false;
  petsc_check(PetscPopErrorHandler(), "PetscPopErrorHandler");
  return refusal;
}

// Sets `option` in `options` as it stands, or clears it.
void set(PetscOptions options, const Option& option) {
  const std::string name = "-" + option.name;
  petsc_check(PetscOptionsSetValue(options, name.c_str(),
                                   option.has_value ? option.value.c_str() : nullptr),
              "PetscOptionsSetValue");
}
void clear(PetscOptions options, const std::string& name) {
  petsc_check(PetscOptionsClearValue(options, ("-" + name).c_str()), "PetscOptionsClearValue");
}

}  // namespace

std::string refused_solver_option() {
  if (!comm::active()) return "";
  const std::vector<Option> defaults = options_in(linear_solver_defaults());
  std::vector<Option> given = given_options();
  std::erase_if(given, prints);

  // The copy the trial works on, the printing options left out.
  PetscOptions copy = nullptr;
  petsc_check(PetscOptionsCreate(&copy), "PetscOptionsCreate");
  petsc_check(PetscOptionsInsertString(copy, solver::options_now().c_str()),
              "PetscOptionsInsertString");
  for (const Option& option : options_in(solver::options_now())) {
    if (prints(option)) clear(copy, option.name);
  }
  petsc_check(PetscOptionsPush(copy), "PetscOptionsPush");

  std::string refusal = trial();
  std::string named;
  if (!refusal.empty()) {
    // From the defaults alone, the given options one by one.
    for (const Option& option : given) {
      const Option* standard = find(defaults, option.name);
      if (standard != nullptr) {
        set(copy, *standard);
      } else {
        clear(copy, option.name);
      }
    }
    const std::string with_defaults = trial();
    if (with_defaults.empty()) {
      for (const Option& option : given) {
        set(copy, option);
        const std::string with_option = trial();
        if (!with_option.empty()) {
          named = option.text();
          refusal = with_option;
          break;
        }
      }
    } else {
      refusal = with_defaults;
    }
  }

  petsc_check(PetscOptionsPop(), "PetscOptionsPop");
  petsc_check(PetscOptionsDestroy(&copy), "PetscOptionsDestroy");
  if (refusal.empty()) return "";
  const std::string what = named.empty() ? "the linear-solver options" : "the option " + named;
  return " PETSc refuses " + what + ": " + refusal + ". Nothing was simulated.";
}

void warn_unused_solver_options() {
  if (!comm::active() || comm::rank() != 0) return;
  // The options PETSc itself reads only as it ends are read here first.
  for (const char* at_end : {"-options_left", "-options_view", "-citations"}) {
    PetscBool present = PETSC_FALSE;
    petsc_check(PetscOptionsHasName(nullptr, nullptr, at_end, &present), "PetscOptionsHasName");
  }
  PetscInt count = 0;
  char** names = nullptr;
  char** values = nullptr;
  petsc_check(PetscOptionsLeftGet(nullptr, &count, &names, &values), "PetscOptionsLeftGet");
  std::vector<std::string> unused(names, names + count);
  petsc_check(PetscOptionsLeftRestore(nullptr, &count, &names, &values), "PetscOptionsLeftRestore");
  std::string listed;
  for (const Option& option : given_options()) {
    const bool read = std::none_of(unused.begin(), unused.end(), [&](const std::string& name) {
      return lower(name) == lower(option.name);
    });
    if (read) continue;
    listed += (listed.empty() ? "" : ", ") + option.text();
  }
  if (listed.empty()) return;
  std::cout << " Warning: PETSc option(s) given but not read by this run: " << listed
            << " (a misspelt name, or an option of a solver part the run does not use)"
            << std::endl;
}

}  // namespace fimres
