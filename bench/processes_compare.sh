#!/usr/bin/env bash
# Runs a refinement of the black-oil example and of the compositional
# gas-injection example on 1, 2 and 4 processes, and the peer simulator OPM
# Flow (`flow`) on the black-oil refinement on the same process counts, one
# run each, and prints their figures side by side: wall and CPU time, the
# peak resident memory of the largest process, steps, cuts and Newton
# iterations, and CPU per Newton iteration.
#
#   bench/processes_compare.sh [--fimres PATH] [--grid "NI NJ NK"] [--days D] [--np "1 2 4"]
#
# Defaults: build/fimres (the Release build), 55 55 10 (30,250 blocks),
# 60 days. The cases are written by bench/scale_case.py, the peer's deck by
# bench/eclipse_deck.py from the same case file and refinement. Work
# folders stay in bench/runs/processes/. Run it on an otherwise quiet
# machine: the figures are wall times.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fimres="$root/build/fimres"
grid="55 55 10"
days=60
nps="1 2 4"
while [ $# -gt 0 ]; do
  case "$1" in
    --fimres) fimres="$(realpath "$2")"; shift ;;
    --grid) grid="$2"; shift ;;
    --days) days="$2"; shift ;;
    --np) nps="$2"; shift ;;
    *) echo "bench/processes_compare.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ -x "$fimres" ] || { echo "bench/processes_compare.sh: no program at $fimres (scripts/build)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench/processes_compare.sh: /usr/bin/time missing (Debian package 'time')" >&2; exit 1; }
have_flow=0
command -v flow >/dev/null 2>&1 && have_flow=1

read -r ni nj nk <<<"$grid"
name="${ni}x${nj}x${nk}"
runs="${PROCESSES_RUNS:-$root/bench/runs/processes}/$name"
rm -rf "$runs"; mkdir -p "$runs"
mpi=(mpirun --allow-run-as-root --oversubscribe)

# shellcheck source=bench/time_figures.sh
source "$root/bench/time_figures.sh"

rows=()
add_row() {  # case program np status time.txt steps cuts newton
  local wall cpu rss per
  read -r wall cpu rss < <(time_figures "$5" 0)
  per=$(awk -v c="$cpu" -v n="$8" 'BEGIN {if (n > 0) printf "%.3f", c / n; else print "?"}')
  rows+=("$1|$2|$3|$4|$wall|$cpu|$rss|$6|$7|$8|$per")
}

for example in blackoil-waterflood compositional-gas-injection; do
  src="$root/cases/$example/Data/Input/Solver.json"
  for np in $nps; do
    work="$runs/$example/fimres-$np"
    mkdir -p "$work/Data/Input" "$work/Data/Results"
    # shellcheck disable=SC2086
    python3 "$root/bench/scale_case.py" "$src" "$work/Data/Input/Solver.json" $ni $nj $nk $days >/dev/null || exit 1
    echo "bench: fimres, $example $name, $np processes" >&2
    (cd "$work" && /usr/bin/time -v -o time.txt "${mpi[@]}" -np "$np" "$fimres" >stdout.txt 2>stderr.txt)
    status=$?
    read -r steps newton cuts < <(awk '$1 ~ /^[0-9]+$/ && NF >= 10 {n++; it += $5; c += $4}
                                       END {print n + 0, it + 0, c + 0}' "$work/Data/Results/Solver.log" 2>/dev/null || echo "0 0 0")
    add_row "$example" fimres "$np" "$status" "$work/time.txt" "$steps" "$cuts" "$newton"
  done
  [ "$example" = blackoil-waterflood ] && [ "$have_flow" -eq 1 ] || continue
  for np in $nps; do
    work="$runs/$example/flow-$np"
    mkdir -p "$work"
    # shellcheck disable=SC2086
    python3 "$root/bench/eclipse_deck.py" "$src" "$work/CASE.DATA" $ni $nj $nk $days >/dev/null || exit 1
    echo "bench: flow, $example $name, $np processes" >&2
    (cd "$work" && OMP_NUM_THREADS=1 /usr/bin/time -v -o time.txt "${mpi[@]}" -np "$np" flow CASE.DATA \
        --output-dir=out --enable-tuning=true --threads-per-process=1 >stdout.txt 2>stderr.txt)
    status=$?
    log="$work/stdout.txt"
    steps=$(grep -c "Newton its=" "$log")
    cuts=$(grep -ci "chopped" "$log")
    newton=$(awk '/Overall Newton Iterations:/ {print $4}' "$log")
    add_row "$example" flow "$np" "$status" "$work/time.txt" "$steps" "$cuts" "${newton:-0}"
  done
done

printf '\n| case (%s, %s days) | program | processes | exit | wall [s] | CPU [s] | peak RSS [MB] | steps | cuts | Newton | CPU per Newton [s] |\n' "$name" "$days"
printf '|---|---|---|---|---|---|---|---|---|---|---|\n'
for row in "${rows[@]}"; do
  IFS='|' read -r c p np status wall cpu rss steps cuts newton per <<<"$row"
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' \
    "$c" "$p" "$np" "$status" "$wall" "$cpu" "$rss" "$steps" "$cuts" "$newton" "$per"
done
