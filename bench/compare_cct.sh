#!/usr/bin/env bash
# kestrano-batch against PROJ's cct on the same random points:
#   1. wall time of each over N points (best of RUNS) and the ratio
#      (target: kestrano-batch at least 5x faster);
#   2. the largest difference between the two results on a sample
#      (kestrano-batch --full against cct -d 12);
#   3. peak memory (max RSS) of kestrano-batch for 10,000 and for N points
#      (target: the same within a few MB; it streams);
#   4. the exact geocentric translation: cct on PROJ's cart/helmert/cart
#      pipeline, beside kestrano-batch --method geocentric once the program
#      has that option (target: at least 5x faster).
#
# Usage: compare_cct.sh KESTRANO_BATCH GEN_POINTS [N]
# Environment: RUNS (default 3), SAMPLE (default 100000), SEED, KEEP=1 keeps
# the work directory. Needs cct (Debian: proj-bin) and /usr/bin/time (time).
set -euo pipefail

batch=${1:?usage: compare_cct.sh KESTRANO_BATCH GEN_POINTS [N]}
gen=${2:?usage: compare_cct.sh KESTRANO_BATCH GEN_POINTS [N]}
n=${3:-1000000}
runs=${RUNS:-3}
sample=${SAMPLE:-100000}
seed=${SEED:-20240611}

# The worked example's datums: A = 6378388 / 297, B = 6378137 / 298.
a_radius=6378388 a_invf=297 b_radius=6378137 b_invf=298
dx=-87 dy=-98 dz=-121

command -v cct >/dev/null || { echo "cct not found (apt-get install proj-bin)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time not found (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrano-bench.XXXXXX")
if [ "${KEEP:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; else echo "work directory: $work"; fi

# PROJ's standard Molodensky: source ellipsoid, then target minus source.
read -r da df < <(awk -v ar="$a_radius" -v ai="$a_invf" -v br="$b_radius" -v bi="$b_invf" \
    'BEGIN { printf "%.17g %.17g\n", br - ar, 1 / bi - 1 / ai }')
pipeline=(+proj=molodensky +a="$a_radius" +rf="$a_invf" +da="$da" +df="$df"
          +dx="$dx" +dy="$dy" +dz="$dz")
kestrano=(env LC_ALL=C "$batch" --a-radius "$a_radius" --a-invf "$a_invf"
          --b-radius "$b_radius" --b-invf "$b_invf" --dx "$dx" --dy "$dy" --dz "$dz")

echo "making $n random points (seed $seed)"
"$gen" "$n" "$seed" "$work/points.txt" "$work/cct.txt"

run_kestrano() { "${kestrano[@]}" "$work/points.txt" > "$work/kestrano.out"; }
run_cct() { cct -d 12 "${pipeline[@]}" "$work/cct.txt" > "$work/cct.out"; }

# Best wall time in seconds of `runs` runs of a function.
best_time() {
    local best="" start end t
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s.%N)
        "$1"
        end=$(date +%s.%N)
        t=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}

echo "timing, best of $runs runs each"
t_kestrano=$(best_time run_kestrano)
t_cct=$(best_time run_cct)
lines_k=$(wc -l < "$work/kestrano.out")
lines_c=$(wc -l < "$work/cct.out")
ratio=$(awk -v c="$t_cct" -v k="$t_kestrano" 'BEGIN { printf "%.2f", c / k }')
echo "kestrano-batch: ${t_kestrano} s for $lines_k points"
echo "cct:            ${t_cct} s for $lines_c points"
echo "ratio:          ${ratio}x ($(awk -v r="$ratio" 'BEGIN { print (r >= 5 ? "meets" : "MISSES") }') the 5x target)"

echo "accuracy on the first $sample points (kestrano-batch --full against cct -d 12)"
head -n "$sample" "$work/points.txt" | "${kestrano[@]}" --full > "$work/kestrano-full.out"
head -n "$sample" "$work/cct.out" | paste "$work/kestrano-full.out" - | awk '
    function abs(x) { return x < 0 ? -x : x }
    NF >= 6 {
        # kestrano: lat" lon" h | cct: lon° lat° h t
        d = abs($1 - $5 * 3600); if (d > dlat) { dlat = d; wlat = NR }
        d = abs($2 - $4 * 3600); if (d > dlon) { dlon = d; wlon = NR }
        d = abs($3 - $6);        if (d > dh)   { dh = d;   wh = NR }
        n++
    }
    END {
        printf "compared %d points\n", n
        printf "max |latitude difference|:  %.3g arc-seconds (%.3g mm on the meridian), point %d\n", dlat, dlat * 30.87 * 1000, wlat
        printf "max |longitude difference|: %.3g arc-seconds (at most %.3g mm), point %d\n", dlon, dlon * 30.92 * 1000, wlon
        printf "max |height difference|:    %.3g m, point %d\n", dh, wh
    }'

echo "peak memory of kestrano-batch"
head -n 10000 "$work/points.txt" > "$work/points-10k.txt"
rss() { /usr/bin/time -f %M "${kestrano[@]}" "$1" 2>&1 >/dev/null | tail -n 1; }
rss_small=$(rss "$work/points-10k.txt")
rss_large=$(rss "$work/points.txt")
echo "10,000 points:  ${rss_small} KB max RSS"
echo "$n points: ${rss_large} KB max RSS"
awk -v s="$rss_small" -v l="$rss_large" 'BEGIN {
    d = (l - s) / 1024
    printf "difference: %.2f MB (%s)\n", d, (d < 4 && d > -4 ? "flat: within a few MB" : "GROWS with the input")
}'

echo "geocentric translation (cart on A, helmert, cart on B inverted), best of $runs runs"
geocentric=(+proj=pipeline +step +proj=cart +a="$a_radius" +rf="$a_invf"
            +step +proj=helmert +x="$dx" +y="$dy" +z="$dz"
            +step +inv +proj=cart +a="$b_radius" +rf="$b_invf")
run_cct_geocentric() { cct -d 12 "${geocentric[@]}" "$work/cct.txt" > "$work/cct-geo.out"; }
run_kestrano_geocentric() { "${kestrano[@]}" --method geocentric "$work/points.txt" > "$work/kestrano-geo.out"; }
t_cct_geo=$(best_time run_cct_geocentric)
echo "cct:            ${t_cct_geo} s for $(wc -l < "$work/cct-geo.out") points"
if "${kestrano[@]}" --method geocentric < /dev/null > /dev/null 2>&1; then
    t_kestrano_geo=$(best_time run_kestrano_geocentric)
    ratio_geo=$(awk -v c="$t_cct_geo" -v k="$t_kestrano_geo" 'BEGIN { printf "%.2f", c / k }')
    echo "kestrano-batch: ${t_kestrano_geo} s for $(wc -l < "$work/kestrano-geo.out") points"
    echo "ratio:          ${ratio_geo}x ($(awk -v r="$ratio_geo" 'BEGIN { print (r >= 5 ? "meets" : "MISSES") }') the 5x target)"
else
    echo "kestrano-batch: no --method option yet, cct timed alone"
fi
