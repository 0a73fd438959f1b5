#!/usr/bin/env bash
# Start-up of a registry run against cs2cs: one point, whole commands timed
# side by side (the runs taking turns, medians of RUNS), for three pairs of
# CRSs:
#   --from/--to        the usual run, the candidates kept by an earlier run
#                      (target: no slower than cs2cs on the same pair);
#   --from/--to, first the first run on this machine, its candidates not
#                      yet kept (PROJ's search for them runs);
#   --op               the operation --from/--to chooses for the point,
#                      given by its code;
#   cs2cs              PROJ's cs2cs with the same pair.
#
# Usage: compare_startup.sh KESTRANO_BATCH
# Environment: RUNS (default 21). Needs cs2cs (Debian: proj-bin).
set -euo pipefail

batch=${1:?usage: compare_startup.sh KESTRANO_BATCH}
runs=${RUNS:-21}
command -v cs2cs >/dev/null || { echo "cs2cs not found (apt-get install proj-bin)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrano-startup.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/kept" "$work/first"

# Seconds since the epoch with microseconds, without starting a process.
now() { echo "${EPOCHREALTIME/,/.}"; }

# Median in milliseconds of the spans (start and end seconds) on standard input.
median() { awk '{ print $2 - $1 }' | sort -g | awk '{ v[NR] = $1 } END { printf "%.1f", (v[int((NR + 1) / 2)] + v[int((NR + 2) / 2)]) / 2 * 1000 }'; }

k() { env LC_ALL=C PROJ_USER_WRITABLE_DIRECTORY="$work/kept" "$batch" "$@"; }
first() { rm -rf "$work/first/kestrano"; env LC_ALL=C PROJ_USER_WRITABLE_DIRECTORY="$work/first" "$batch" "$@"; }

echo "one point each, medians of $runs runs taking turns, milliseconds; $(nproc) processors"
printf '%-22s %8s %8s %8s %8s %8s\n' "pair" "kept" "first" "--op" "cs2cs" "kept/cs2cs"
worst=0
for pair in "EPSG:4230 EPSG:4326 40.4 -3.7 700" "EPSG:4277 EPSG:4326 51.5 -0.12 10" \
    "EPSG:4202 EPSG:4283 -33.9 151.2 0"; do
    read -r from to lat lon h <<< "$pair"
    echo "$lat $lon $h" > "$work/point.txt"
    # The operation the choice takes for the point, for --op; this run also
    # keeps the candidates.
    op=$(k --from "$from" --to "$to" --angles deg --show-op "$work/point.txt" 2>/dev/null | cut -f4)
    [ -n "$op" ] || { echo "no operation for $pair" >&2; exit 1; }
    : > "$work/kept.t"; : > "$work/first.t"; : > "$work/op.t"; : > "$work/cs2cs.t"
    for ((i = 0; i < runs; i++)); do
        s=$(now); k --from "$from" --to "$to" --angles deg "$work/point.txt" > /dev/null 2>&1; e=$(now)
        echo "$s $e" >> "$work/kept.t"
        s=$(now); first --from "$from" --to "$to" --angles deg "$work/point.txt" > /dev/null 2>&1; e=$(now)
        echo "$s $e" >> "$work/first.t"
        s=$(now); k --op "$op" --angles deg "$work/point.txt" > /dev/null 2>&1; e=$(now)
        echo "$s $e" >> "$work/op.t"
        s=$(now); env LC_ALL=C cs2cs "$from" "$to" "$work/point.txt" > /dev/null 2>&1; e=$(now)
        echo "$s $e" >> "$work/cs2cs.t"
    done
    kept=$(median < "$work/kept.t"); firstrun=$(median < "$work/first.t")
    byop=$(median < "$work/op.t"); cs=$(median < "$work/cs2cs.t")
    r=$(awk -v a="$kept" -v b="$cs" 'BEGIN { printf "%.2f", a / b }')
    worst=$(awk -v a="$r" -v b="$worst" 'BEGIN { print (a > b ? a : b) }')
    printf '%-22s %8s %8s %8s %8s %8s\n' "$from $to" "$kept" "$firstrun" "$byop" "$cs" "$r"
done
verdict=$(awk -v r="$worst" 'BEGIN { print (r <= 1 ? "meets" : "MISSES") }')
echo "target: a one-point --from/--to run no slower than cs2cs (kept/cs2cs <= 1): worst $worst, $verdict"
