#!/usr/bin/env bash
# Builds everything and runs every test: the core suites under
# AddressSanitizer and UndefinedBehaviorSanitizer, a bounded run of the
# number-reader fuzzer, then the full build with the unit, widget and process
# tests and the smoke test of the desktop program under Xvfb (last, so its
# summary closes the output).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${KESTRANO_FUZZ_SECONDS:-60}

echo "== sanitizers (ASan + UBSan)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANO_SANITIZE=ON \
  -DKESTRANO_BUILD_GUI=OFF > /dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

echo "== fuzzing the number reader for ${fuzz_seconds} s"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRANO_FUZZ=ON -DKESTRANO_BUILD_GUI=OFF -DKESTRANO_BUILD_TESTS=OFF > /dev/null
cmake --build build-fuzz -j"$jobs" --target parse_number_fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp fuzz/corpus/* "$corpus"/
if ! build-fuzz/fuzz/parse_number_fuzz -max_total_time="$fuzz_seconds" -max_len=512 \
  "$corpus" > build-fuzz/fuzz.log 2>&1; then
  cat build-fuzz/fuzz.log
  exit 1
fi
tail -n 1 build-fuzz/fuzz.log

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKESTRANO_BUILD_BENCH=ON > /dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
