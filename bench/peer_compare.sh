#!/usr/bin/env bash
# Runs fimres and the open peer simulator OPM Flow (`flow`, Debian package
# libopm-simulators-bin) on the same black-oil grids, one process each, and
# prints their figures side by side: wall and CPU time, peak memory, time
# steps, step cuts, Newton and linear iterations. Then it compares what the
# runs produce: the black-oil example as shipped on its two routes
# (cases/blackoil-waterflood, pseudo-compositional, and
# cases/blackoil-route-waterflood, the black-oil equations) against the
# peer's 10x10x3 run, report by report (bench/production_compare.py).
#
#   bench/peer_compare.sh [--no-build] [--large] [--fimres PATH] [--petsc "OPTIONS"]
#
# Grids: the black-oil example (10x10x3, 365 days) and its 30x30x10
# refinement (365 days); --large adds 100x100x10 with the report times cut
# to 60 days. fimres runs the case written by bench/scale_case.py, flow the
# deck written by bench/eclipse_deck.py from the same case file and the same
# refinement. The peer is a benchmark, not a dependency of fimres: it is
# installed here when apt-get can, and skipped (fimres alone) otherwise.
# Work folders stay in bench/runs/peer/<grid>/{fimres,flow}/.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=1; large=0
fimres="$root/build/fimres"
# The program's own linear-solver defaults; --petsc adds options on top.
petsc=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0 ;;
    --large) large=1 ;;
    --fimres) fimres="$(realpath "$2")"; build=0; shift ;;
    --petsc) read -r -a petsc <<<"$2"; shift ;;
    *) echo "bench/peer_compare.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [ "$build" -eq 1 ]; then
  "$root/scripts/install-deps" || exit 1
  "$root/scripts/build" || exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "bench/peer_compare.sh: /usr/bin/time missing (Debian package 'time')" >&2
  exit 1
fi
if ! command -v flow >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1 && sudo="sudo"
  if command -v apt-get >/dev/null 2>&1 && { [ "$(id -u)" -eq 0 ] || [ -n "$sudo" ]; }; then
    echo "bench: installing the peer (libopm-simulators-bin)" >&2
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y libopm-simulators-bin >/dev/null 2>&1 ||
      echo "bench: the peer could not be installed; running fimres alone" >&2
  fi
fi
have_flow=0
command -v flow >/dev/null 2>&1 && have_flow=1

petsc+=(-ksp_converged_reason)
src="$root/cases/blackoil-waterflood/Data/Input/Solver.json"
runs="${PEER_RUNS:-$root/bench/runs/peer}"
mkdir -p "$runs"

grids=("10 10 3" "30 30 10")
[ "$large" -eq 1 ] && grids+=("100 100 10 60")

# shellcheck source=bench/time_figures.sh
source "$root/bench/time_figures.sh"

rows=()
for grid in "${grids[@]}"; do
  read -r ni nj nk last <<<"$grid"
  name="${ni}x${nj}x${nk}"
  work="$runs/$name"
  rm -rf "$work"; mkdir -p "$work/fimres/Data/Input" "$work/fimres/Data/Results" "$work/flow"
  # shellcheck disable=SC2086
  python3 "$root/bench/scale_case.py" "$src" "$work/fimres/Data/Input/Solver.json" $ni $nj $nk $last ||
    { echo "bench: scale_case failed for $name" >&2; continue; }
  # shellcheck disable=SC2086
  python3 "$root/bench/eclipse_deck.py" "$src" "$work/flow/CASE.DATA" $ni $nj $nk $last ||
    { echo "bench: eclipse_deck failed for $name" >&2; continue; }

  echo "bench: fimres on $name" >&2
  (cd "$work/fimres" && /usr/bin/time -v -o time.txt "$fimres" "${petsc[@]}" >stdout.txt 2>stderr.txt)
  status=$?
  read -r wall cpu rss < <(time_figures "$work/fimres/time.txt")
  read -r steps newton cuts < <(awk '$1 ~ /^[0-9]+$/ && NF >= 10 {n++; it += $5; c += $4}
                                     END {print n + 0, it + 0, c + 0}' "$work/fimres/Data/Results/Solver.log" 2>/dev/null || echo "0 0 0")
  linear=$(awk '/Linear solve (did not )?converge/ {l += $NF} END {print l + 0}' "$work/fimres/stdout.txt")
  rows+=("$name|fimres|$status|$wall|$cpu|$rss|$steps|$cuts|$newton|$linear")

  if [ "$have_flow" -eq 1 ]; then
    echo "bench: flow on $name" >&2
    # One process, one thread; the deck's TUNING (first step, largest step)
    # is honoured so both programs start and cap their steps alike.
    (cd "$work/flow" && OMP_NUM_THREADS=1 /usr/bin/time -v -o time.txt flow CASE.DATA \
        --output-dir=out --enable-tuning=true --threads-per-process=1 >stdout.txt 2>stderr.txt)
    status=$?
    read -r wall cpu rss < <(time_figures "$work/flow/time.txt")
    log="$work/flow/stdout.txt"
    steps=$(grep -c "Newton its=" "$log")
    cuts=$(grep -ci "chopped" "$log")
    newton=$(awk '/Overall Newton Iterations:/ {print $4}' "$log")
    linear=$(awk '/Overall Linear Iterations:/ {print $4}' "$log")
    rows+=("$name|flow|$status|$wall|$cpu|$rss|$steps|$cuts|${newton:-?}|${linear:-?}")
  fi
done

printf '\n| grid | program | exit | wall [s] | CPU [s] | peak RSS [MB] | steps | cuts | Newton | linear its |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
for row in "${rows[@]}"; do
  IFS='|' read -r name prog status wall cpu rss steps cuts newton linear <<<"$row"
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' \
    "$name" "$prog" "$status" "$wall" "$cpu" "$rss" "$steps" "$cuts" "$newton" "$linear"
done

# Production and pressures: the example on its two routes, as a user runs
# them, against the peer's run of the same grid.
production="$runs/production"
rm -rf "$production"; mkdir -p "$production"
for name in blackoil-waterflood blackoil-route-waterflood; do
  cp -r "$root/cases/$name" "$production/$name"
  mkdir -p "$production/$name/Data/Results"
  echo "bench: fimres on cases/$name" >&2
  (cd "$production/$name" && "$fimres" "${petsc[@]}" >stdout.txt 2>stderr.txt) ||
    echo "bench: fimres failed on cases/$name" >&2
done
peer_output=()
[ "$have_flow" -eq 1 ] && [ -d "$runs/10x10x3/flow/out" ] && peer_output=("$runs/10x10x3/flow/out")
/usr/bin/python3 "$root/bench/production_compare.py" "$src" \
  "$production/blackoil-waterflood/Data/Results" \
  "$production/blackoil-route-waterflood/Data/Results" "${peer_output[@]}" ||
  echo "bench: the production comparison failed" >&2
