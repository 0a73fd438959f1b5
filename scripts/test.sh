#!/usr/bin/env bash
# Builds everything and runs every test: the core suites under
# AddressSanitizer and UndefinedBehaviorSanitizer, the batch program's process
# tests under ThreadSanitizer, a bounded run of the number-reader, DMS-reader,
# grid-file, CSV and geoid-grid fuzzers, then the full build with the unit,
# widget and process tests and the smoke test of the desktop program under
# Xvfb (last, so its summary closes the output).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${KESTRANO_FUZZ_SECONDS:-60}

# Where the minutes go: each stage's time, as it ends.
stage_start=$SECONDS
took() {
    echo "   ($1 took $((SECONDS - stage_start)) s)"
    stage_start=$SECONDS
}

echo "== sanitizers (ASan + UBSan)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANO_SANITIZE=ON \
  -DKESTRANO_BUILD_GUI=OFF > /dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# kestrano-batch shifts on worker threads: its process tests once more with
# the program under ThreadSanitizer (not the peak-memory ones: the
# sanitizer's own shadow memory is counted there).
took "sanitizers"
echo "== threads (ThreadSanitizer): kestrano-batch's process tests"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANO_TSAN=ON \
  -DKESTRANO_BUILD_GUI=OFF > /dev/null
cmake --build build-tsan -j"$jobs" --target kestrano-batch kestrano_batch_process_tests \
  kestrano_batch_realdata_tests kestrano_batch_operations_tests kestrano_batch_pointfile_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
  -R '^(Batch(Process|RealData|Threads|Operations)|PointFileProcess)\.' -E 'Memory'

took "threads"
# The budget is shared by the five fuzzers, a fifth each.
echo "== fuzzing the number and DMS readers, the grid files, CSV records and geoid grids for ${fuzz_seconds} s"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRANO_FUZZ=ON -DKESTRANO_BUILD_GUI=OFF -DKESTRANO_BUILD_TESTS=OFF > /dev/null
cmake --build build-fuzz -j"$jobs" --target parse_number_fuzz dms_fuzz ntv2_fuzz csv_fuzz geoid_fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
mkdir "$corpus"/number "$corpus"/dms "$corpus"/ntv2 "$corpus"/csv "$corpus"/geoid
cp fuzz/corpus/* "$corpus"/number/
cp fuzz/corpus-dms/* "$corpus"/dms/
cp fuzz/corpus-ntv2/* "$corpus"/ntv2/
cp fuzz/corpus-csv/* "$corpus"/csv/
cp fuzz/corpus-geoid/* "$corpus"/geoid/
fifth=$(( (fuzz_seconds + 4) / 5 ))
for run in "parse_number_fuzz 512 number" "dms_fuzz 256 dms" "ntv2_fuzz 4096 ntv2" \
  "csv_fuzz 4096 csv" "geoid_fuzz 4096 geoid"; do
  read -r target max_len dir <<< "$run"
  if ! build-fuzz/fuzz/"$target" -max_total_time="$fifth" -max_len="$max_len" \
    "$corpus/$dir" > build-fuzz/"$target".log 2>&1; then
    cat build-fuzz/"$target".log
    exit 1
  fi
  echo "$target: $(tail -n 1 build-fuzz/"$target".log)"
done

took "fuzzing"
echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKESTRANO_BUILD_BENCH=ON > /dev/null
cmake --build build -j"$jobs"
took "the full build"
ctest --test-dir build --output-on-failure -j"$jobs"
