#!/usr/bin/env bash
# Whole-run benchmark: runs the example cases of cases/ (one per model
# family), scaled copies of the black-oil grid and of the tracer, thermal and
# corner-point cases, and prints, per case, wall time, processor time, peak
# memory, time steps, Newton iterations, linear iterations and, on the
# compositional route, the largest step material-balance miss (IMB).
#
#   bench/run_cases.sh [--no-build] [--large] [--np N] [--petsc "OPTIONS"] [--quick]
#                      [--only REGEX]
#
# --large adds the 60x60x20 grid (report times cut to 30 days, see bench/README.md).
# --petsc adds linear-solver options on top of the program's defaults (none by
# default: the program's own set, docs/linear-solver.md);
# --quick runs the two first examples only (a check of the script itself);
# --only runs the cases whose name matches the extended regular expression.
# The scaled corner-point case runs on the black-oil equations with the flux
# correction "FIRST_ORDER": its equilibrium restart file is written by
# build/fimres_bom_equilibrium (a test tool, built with the tests).
# -ksp_converged_reason is always added, the linear iterations are read from it.
# Work folders are left in bench/runs/<case>/ (Data/Results/, stdout, time.txt).
# A case that fails is reported with its exit status; the script goes on.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=1; large=0; np=1; quick=0; only=""
petsc=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0 ;;
    --large) large=1 ;;
    --quick) quick=1 ;;
    --only) only="$2"; shift ;;
    --np) np="$2"; shift ;;
    --petsc) read -r -a petsc <<<"$2"; shift ;;
    *) echo "bench/run_cases.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [ "$build" -eq 1 ]; then
  "$root/scripts/install-deps" || exit 1
  "$root/scripts/build" --target fimres --target fimres_bom_equilibrium || exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "bench/run_cases.sh: /usr/bin/time missing (Debian package 'time'; scripts/install-deps)" >&2
  exit 1
fi

petsc+=(-ksp_converged_reason)
bo="$root/cases/blackoil-waterflood"
runs="$root/bench/runs"
mkdir -p "$runs"

ex="$root/cases"
# name  source-folder  scale-arguments (empty: the case as it is)  numcont values
# ("KEY=VALUE ...", each KEY a path under numcont, set in the copy's Solver.json)
cases=(
  "blackoil-waterflood|$bo|"
  "compositional-gas-injection|$ex/compositional-gas-injection|"
)
if [ "$quick" -eq 0 ]; then
  cases+=(
    "blackoil-waterflood-keyword|$ex/blackoil-waterflood-keyword|"
    "thermal-hot-water-flood|$ex/thermal-hot-water-flood|"
    "tracer-line|$ex/tracer-line|"
    "polymer-flood|$ex/polymer-flood|"
    "foam-coinjection|$ex/foam-coinjection|"
    "compositional-eos-v2|$ex/compositional-eos-v2|"
    "compositional-eos-v2-tight|$ex/compositional-eos-v2||moltol.value=0.05 potol.value=0.01"
    "cornerpoint-waterflood|$ex/cornerpoint-waterflood|"
    "cornerpoint-sheared|$ex/cornerpoint-sheared|"
    "blackoil-route-waterflood|$ex/blackoil-route-waterflood|"
    "blackoil-30x30x10|$bo|30 30 10"
    "thermal-1000x1x1|$ex/thermal-hot-water-flood|1000 1 1"
    "tracer-500x1x1|$ex/tracer-line|500 1 1"
    "cornerpoint-first-order-30x30x10|$bo|30 30 10 --cornerpoint --correction FIRST_ORDER"
    "cornerpoint-none-30x30x10|$bo|30 30 10 --cornerpoint --correction NONE"
  )
fi
if [ "$large" -eq 1 ]; then
  cases+=("blackoil-60x60x20|$bo|60 60 20 30")
fi

summary=()
for entry in "${cases[@]}"; do
  IFS='|' read -r name src scale numcont <<<"$entry"
  if [ -n "$only" ] && ! [[ "$name" =~ $only ]]; then continue; fi
  work="$runs/$name"
  rm -rf "$work"; mkdir -p "$work"
  cp -R "$src"/. "$work"/
  mkdir -p "$work/Data/Results"
  if [ -n "$numcont" ]; then
    # shellcheck disable=SC2086
    python3 - "$work/Data/Input/Solver.json" $numcont <<'PY' || { summary+=("$name|numcont failed"); continue; }
import json, sys
path = sys.argv[1]
doc = json.load(open(path))
for setting in sys.argv[2:]:
    keys, value = setting.split("=", 1)
    node = doc["numcont"]
    *parents, last = keys.split(".")
    for k in parents:
        node = node[k]
    node[last] = json.loads(value)
json.dump(doc, open(path, "w"), indent=1)
PY
  fi
  if [ -n "$scale" ]; then
    # shellcheck disable=SC2086
    python3 "$root/bench/scale_case.py" "$src/Data/Input/Solver.json" \
      "$work/Data/Input/Solver.json" $scale || { summary+=("$name|scale failed"); continue; }
    if [[ "$scale" == *--correction* ]]; then
      # The black-oil equations start from a black-oil restart file: the equilibrium state.
      (cd "$work" && "$root/build/fimres_bom_equilibrium" >equilibrium.txt 2>&1) ||
        { summary+=("$name|no restart file (build/fimres_bom_equilibrium)"); continue; }
    fi
  fi
  echo "bench: running $name" >&2
  launch=("$root/build/fimres")
  if [ "$np" -gt 1 ]; then
    launch=(mpirun --allow-run-as-root --oversubscribe -np "$np" "$root/build/fimres")
  fi
  (cd "$work" && /usr/bin/time -v -o time.txt "${launch[@]}" "${petsc[@]}" >stdout.txt 2>stderr.txt)
  status=$?
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
  cpu=$(awk -F': ' '/User time|System time/ {t += $2} END {printf "%.2f", t}' "$work/time.txt")
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' "$work/time.txt")
  log="$work/Data/Results/Solver.log"
  # Solver.log: one line per accepted step: step, time, dt, cuts, Newton iterations, ...,
  # on the compositional route the step's material-balance miss IMB [%] eighth.
  read -r steps newton cuts imb < <(awk '/IMB/ {comp = 1}
                                         $1 ~ /^[0-9]+$/ && NF >= 10 {n++; it += $5; c += $4
                                           v = $8 < 0 ? -$8 : $8; if (v > m) m = v}
                                         END {print n + 0, it + 0, c + 0, (comp ? m + 0 : "-")}' \
                                     "$log" 2>/dev/null || echo "0 0 0 -")
  read -r solves linear < <(awk '/Linear solve (did not )?converge/ {s++; l += $NF}
                                 END {print s + 0, l + 0}' "$work/stdout.txt")
  per_newton=$(awk -v l="$linear" -v n="$newton" 'BEGIN {if (n > 0) printf "%.1f", l / n; else print "-"}')
  summary+=("$name|$status|$wall|$cpu|$rss|$steps|$cuts|$newton|$solves|$linear|$per_newton|$imb")
done

printf '\n%-32s %6s %10s %8s %9s %6s %5s %7s %7s %8s %9s %9s\n' case exit wall "CPU[s]" "RSS[MB]" steps cuts newton solves linear "lin/newt" "maxIMB[%]"
for row in "${summary[@]}"; do
  IFS='|' read -r name status wall cpu rss steps cuts newton solves linear per_newton imb <<<"$row"
  printf '%-32s %6s %10s %8s %9s %6s %5s %7s %7s %8s %9s %9s\n' "$name" "$status" "$wall" "$cpu" "$rss" "$steps" "$cuts" "$newton" "$solves" "$linear" "$per_newton" "$imb"
done
