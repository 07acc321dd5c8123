# Sourced by the bench scripts: time_figures FILE [RSS_DECIMALS] reads the
# output of /usr/bin/time -v and prints "wall cpu rss_MB" (wall and CPU in
# seconds, the peak resident memory in MB with RSS_DECIMALS decimals, 1 by
# default).
time_figures() {
  awk -F': ' -v digits="${2:-1}" \
      '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); w = 0; for (i = 1; i <= n; i++) w = w * 60 + t[i]}
       /User time/ {u = $2} /System time/ {s = $2}
       /Maximum resident set size/ {r = $2 / 1024}
       END {printf "%.2f %.2f %." digits "f\n", w, u + s, r}' "$1"
}
