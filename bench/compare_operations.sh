#!/usr/bin/env bash
# kestrano-batch's operations beyond the translation against PROJ's tools on
# the same points, whole commands timed side by side (best of RUNS), with the
# ratios and the targets:
#   1. seven-parameter Helmert (ED50 to WGS 84 (23) typed in) against cct on
#      cart/helmert/cart: at least 12x faster;
#   2. the NTv2 grid BETA2007 against cct with hgridshift: at least 8x;
#   3. an operation PROJ runs for the program (a time-dependent Helmert,
#      ESRI:108501 at epoch 2020.5) against cct on the same operation: no
#      slower;
#   4. --from EPSG:4230 --to EPSG:4326 on points spread over Spain, the North
#      Sea, Denmark and Cyprus against cs2cs EPSG:4230 EPSG:4326, both writing
#      to a file: at least 10x faster, and within 1.3x of a single --op run on
#      the same points (the ratio to cs2cs writing to /dev/null is shown too);
#   5. peak memory: a Helmert run on 10,000 and on N points (flat), and a grid
#      run against a translation run (at most the grid's size more).
#
# Usage: compare_operations.sh KESTRANO_BATCH [N]
# Environment: RUNS (default 3), SEED, KEEP=1 keeps the work directory.
# Needs cct and cs2cs (Debian: proj-bin), proj-data's BETA2007.gsb and
# /usr/bin/time.
set -euo pipefail

batch=${1:?usage: compare_operations.sh KESTRANO_BATCH [N]}
n=${2:-1000000}
runs=${RUNS:-3}
. "$(dirname "$0")/timing.sh"
seed=${SEED:-20261215}
grid=/usr/share/proj/BETA2007.gsb

for tool in cct cs2cs; do
    command -v "$tool" >/dev/null || { echo "$tool not found (apt-get install proj-bin)" >&2; exit 2; }
done
[ -r "$grid" ] || { echo "$grid not found (apt-get install proj-data)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time not found (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrano-ops.XXXXXX")
if [ "${KEEP:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; else echo "work directory: $work"; fi

# N random points in boxes (degrees): "lat lon h" for kestrano-batch and
# cs2cs, "lon lat h" for cct. Arguments: file stem, then boxes as
# "south north west east" (the points are spread over them in turn).
make_points() {
    local stem=$1
    shift
    awk -v n="$n" -v seed="$seed" -v boxes="$*" -v out="$work/$stem.txt" \
        -v cct="$work/$stem-cct.txt" 'BEGIN {
        srand(seed); k = split(boxes, b, " ") / 4
        for (i = 0; i < n; i++) {
            j = (i % k) * 4
            lat = b[j + 1] + rand() * (b[j + 2] - b[j + 1])
            lon = b[j + 3] + rand() * (b[j + 4] - b[j + 3])
            h = rand() * 1000
            printf "%.8f %.8f %.3f\n", lat, lon, h > out
            printf "%.8f %.8f %.3f\n", lon, lat, h > cct
        }
    }'
}


k() { env LC_ALL=C "$batch" "$@"; }
deg=(--angles deg)

echo "making $n points per case (seed $seed); $(nproc) processors, best of $runs runs"
make_points norway 62 70 0 10
make_points germany 47.5 54.5 6 14.5
make_points world 30 60 -10 30
make_points regions 36 43 -9 3  55.5 61 1 4  54.6 57.7 8.1 12.6  34.6 35.6 32.3 34.5

echo "1. seven-parameter Helmert (EPSG:1612's parameters and ellipsoids typed in, as cct takes them)"
helmert=(--dx -116.641 --dy -56.931 --dz -110.559 --rx 0.893 --ry 0.921 --rz -0.917 --ds -3.52
         --convention position-vector --a-radius 6378388 --a-invf 297 --b-invf 298.257223563)
t_k=$(best_time k "${helmert[@]}" "${deg[@]}" "$work/norway.txt")
t_c=$(best_time cct -d 9 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad \
    +step +proj=cart +ellps=intl +step +proj=helmert +x=-116.641 +y=-56.931 +z=-110.559 \
    +rx=0.893 +ry=0.921 +rz=-0.917 +s=-3.52 +convention=position_vector \
    +step +inv +proj=cart +ellps=WGS84 +step +proj=unitconvert +xy_in=rad +xy_out=deg \
    "$work/norway-cct.txt")
r=$(ratio "$t_c" "$t_k")
echo "   kestrano-batch ${t_k} s, cct ${t_c} s: ${r}x ($(verdict "$r" 12) the 12x target)"

echo "2. NTv2 grid BETA2007"
t_k=$(best_time k --grid "$grid" "${deg[@]}" "$work/germany.txt")
t_c=$(best_time cct -d 9 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad \
    +step +proj=hgridshift +grids=BETA2007.gsb +step +proj=unitconvert +xy_in=rad +xy_out=deg \
    "$work/germany-cct.txt")
r=$(ratio "$t_c" "$t_k")
echo "   kestrano-batch ${t_k} s, cct ${t_c} s: ${r}x ($(verdict "$r" 8) the 8x target)"

echo "3. an operation run through PROJ (ESRI:108501, time-dependent, at 2020.5)"
awk '{ print $2, $1, $3, 2020.5 }' "$work/world-cct.txt" > "$work/world-cct-t.txt"
t_k=$(best_time k --op ESRI:108501 --epoch 2020.5 "${deg[@]}" "$work/world.txt")
t_c=$(best_time cct -d 9 urn:ogc:def:coordinateOperation:ESRI::108501 "$work/world-cct-t.txt")
r=$(ratio "$t_c" "$t_k")
echo "   kestrano-batch ${t_k} s, cct ${t_c} s: ${r}x ($(verdict "$r" 1) no slower)"

echo "4. --from EPSG:4230 --to EPSG:4326, points in Spain, the North Sea, Denmark and Cyprus"
# cs2cs makes a system call for every line it writes, so where its output
# goes moves its time by a third: the runs write to a file, as a user's run
# does, and to /dev/null, where a write costs least. The runs take turns.
from_file() { k --from EPSG:4230 --to EPSG:4326 "${deg[@]}" "$work/regions.txt" > "$work/out.txt" 2>/dev/null; }
op_file() { k --op EPSG:1633 "${deg[@]}" "$work/regions.txt" > "$work/out.txt" 2>/dev/null; }
cs2cs_file() { cs2cs -d 9 EPSG:4230 EPSG:4326 "$work/regions.txt" > "$work/out.txt"; }
from_null() { k --from EPSG:4230 --to EPSG:4326 "${deg[@]}" "$work/regions.txt" > /dev/null 2>&1; }
cs2cs_null() { cs2cs -d 9 EPSG:4230 EPSG:4326 "$work/regions.txt" > /dev/null; }
time_all from_file op_file cs2cs_file from_null cs2cs_null
r=$(ratio "${best[cs2cs_file]}" "${best[from_file]}")
ro=$(ratio "${best[from_file]}" "${best[op_file]}")
rn=$(ratio "${best[cs2cs_null]}" "${best[from_null]}")
echo "   to a file: kestrano-batch --from/--to ${best[from_file]} s, cs2cs ${best[cs2cs_file]} s:" \
     "${r}x ($(verdict "$r" 10) the 10x target)"
echo "   to /dev/null: kestrano-batch ${best[from_null]} s, cs2cs ${best[cs2cs_null]} s: ${rn}x"
echo "   a single --op EPSG:1633 ${best[op_file]} s: --from/--to takes ${ro}x" \
     "($(verdict "$ro" 1.3 1) the 1.3x limit)"
k --from EPSG:4230 --to EPSG:4326 "${deg[@]}" --show-op "$work/regions.txt" 2>&1 >/dev/null |
    grep -v warning | sed 's/^/   /'

echo "5. peak memory (max RSS)"
rss() { /usr/bin/time -f %M env LC_ALL=C "$batch" "$@" 2>&1 >/dev/null | tail -n 1; }
head -n 10000 "$work/norway.txt" > "$work/norway-10k.txt"
small=$(rss "${helmert[@]}" "${deg[@]}" "$work/norway-10k.txt")
large=$(rss "${helmert[@]}" "${deg[@]}" "$work/norway.txt")
echo "   Helmert, 10,000 points ${small} KB, $n points ${large} KB"
translation=$(rss --dx 582 --dy 105 --dz 414 "${deg[@]}" "$work/germany.txt")
gridrun=$(rss --grid "$grid" "${deg[@]}" "$work/germany.txt")
size=$(( $(stat -c %s "$grid") / 1024 ))
more=$(( gridrun - translation ))
if [ "$more" -le $(( size + 1024 )) ]; then within="within the grid's size"; else within="MORE than the grid"; fi
echo "   translation ${translation} KB, BETA2007 grid ${gridrun} KB (the file ${size} KB):" \
     "${more} KB more (${within})"
