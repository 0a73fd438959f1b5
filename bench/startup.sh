#!/usr/bin/env bash
# Start-up benchmark of the desktop program: the time from the start of the
# process until its window is mapped, and its peak memory (max RSS), beside
# a minimal Qt Widgets program with one empty window (and, for reference, the
# same window with a label and an edit), on a private X server,
# taking turns, several runs each; medians and their ratios.
#
#   bench/startup.sh <kestrano> <minimal window program> <startup probe>
#
# (cmake --build <dir> --target bench_startup passes all three; configure
# with -DKESTRANO_BUILD_BENCH=ON.) RUNS=<n> sets the runs per program
# (default 15). Target: both medians within 1.25 x the minimal program's.
set -euo pipefail

kestrano=$1
minimal=$2
probe=$3
runs=${RUNS:-15}
settle_ms=500
target=1.25

source "$(dirname "$0")/../scripts/lib/private-x.sh"
start_private_x 1280x1024x24

# One start of each first, not counted: fills the page cache and the
# font cache, as any start after the first on a desktop finds them.
"$probe" 100 "$kestrano" >/dev/null
"$probe" 100 "$minimal" >/dev/null
"$probe" 100 "$minimal" text >/dev/null

for i in $(seq "$runs"); do
    "$probe" "$settle_ms" "$kestrano" >>"$work/kestrano.txt"
    "$probe" "$settle_ms" "$minimal" >>"$work/minimal.txt"
    "$probe" "$settle_ms" "$minimal" text >>"$work/text.txt"
done

# median <file> <field>: the median of one field over all runs.
median() {
    sed -n "s/.*$2=\([0-9.]*\).*/\1/p" "$1" | sort -g |
        awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

k_ms=$(median "$work/kestrano.txt" map_ms)
m_ms=$(median "$work/minimal.txt" map_ms)
k_kb=$(median "$work/kestrano.txt" maxrss_kb)
m_kb=$(median "$work/minimal.txt" maxrss_kb)
t_ms=$(median "$work/text.txt" map_ms)
t_kb=$(median "$work/text.txt" maxrss_kb)

awk -v runs="$runs" -v km="$k_ms" -v mm="$m_ms" -v tm="$t_ms" -v kk="$k_kb" -v mk="$m_kb" -v tk="$t_kb" -v t="$target" 'BEGIN {
    printf "start-up benchmark, median of %d runs each\n", runs
    printf "%-34s %12s %14s\n", "", "window mapped", "peak memory"
    printf "%-34s %9.1f ms %11d kB\n", "kestrano", km, kk
    printf "%-34s %9.1f ms %11d kB\n", "minimal: one empty window", mm, mk
    printf "%-34s %9.1f ms %11d kB\n", "minimal with a label and an edit", tm, tk
    rt = km / mm; rm = kk / mk
    printf "%-34s %11.2f x %12.2f x   (target: at most %.2f x)\n", "kestrano / empty window", rt, rm, t
    printf "%-34s %11.2f x %12.2f x\n", "kestrano / window with text", km / tm, kk / tk
    printf "%s\n", (rt <= t && rm <= t) ? "target met" : "target MISSED"
}'
