#!/usr/bin/env bash
# Runs two commands in turn, A B A B ..., each N times as a whole process
# under /usr/bin/time -v, and prints for each the minimum, median and
# maximum of its wall time, processor time (user + system) and peak
# resident memory, then B's figures over A's, pair by pair (median, minimum
# to maximum). Used to set fimres beside the peer, or one build beside
# another, on a machine other work may share: pairs run back to back see
# the same load.
#
#   bench/pair_runs.sh N "COMMAND A" "COMMAND B"
#
# Each command is run by sh -c; its output goes where the command sends it.
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: bench/pair_runs.sh N \"COMMAND A\" \"COMMAND B\"" >&2; exit 2; }
n=$1; a=$2; b=$3
[ -x /usr/bin/time ] || { echo "bench/pair_runs.sh: /usr/bin/time missing (Debian package 'time')" >&2; exit 2; }
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
for i in $(seq 1 "$n"); do
  for side in a b; do
    cmd=$a; [ "$side" = b ] && cmd=$b
    /usr/bin/time -v -o "$log/$side.$i" sh -c "$cmd" || echo "bench/pair_runs.sh: run $i of $side exited with $?" >&2
  done
done
python3 - "$log" "$n" <<'PY'
import statistics, sys
log, n = sys.argv[1], int(sys.argv[2])
def figures(path):
    wall = cpu = peak = 0.0
    for line in open(path):
        key, _, value = line.strip().rpartition(": ")
        if key.startswith("Elapsed (wall clock) time"):
            parts = [float(p) for p in value.split(":")]
            wall = sum(p * 60 ** (len(parts) - 1 - k) for k, p in enumerate(parts))
        elif key in ("User time (seconds)", "System time (seconds)"):
            cpu += float(value)
        elif key == "Maximum resident set size (kbytes)":
            peak = float(value) / 1024
    return wall, cpu, peak
runs = {s: [figures(f"{log}/{s}.{i}") for i in range(1, n + 1)] for s in "ab"}
names = ("wall [s]", "CPU [s]", "peak [MiB]")
def row(values, digits=1):
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f} to {max(values):.{digits}f})"
for s, label in (("a", "A"), ("b", "B")):
    print(label + ": " + ", ".join(f"{names[k]} {row([r[k] for r in runs[s]])}" for k in range(3)))
ratios = [[runs["b"][i][k] / runs["a"][i][k] for i in range(n) if runs["a"][i][k] > 0] for k in range(3)]
print("B / A, pair by pair: " + ", ".join(f"{names[k].split(' ')[0]} {row(ratios[k], 2)}" for k in range(3) if ratios[k]))
PY
