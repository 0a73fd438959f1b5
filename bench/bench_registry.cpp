// Milliseconds of the start-up lookups: opening the registry (PROJ's database)
// and reading one operation or ellipsoid, as kestrano-batch does once before
// its first line; and the one-off listing of the operations between two CRSs.

#include <benchmark/benchmark.h>

#include "registry.h"

namespace {

void BM_OpenAndOperation(benchmark::State &state) {
    for (auto _ : state) {
        Registry registry;
        benchmark::DoNotOptimize(registry.Operation("EPSG:1133"));
    }
}
BENCHMARK(BM_OpenAndOperation)->Unit(benchmark::kMillisecond);

void BM_Operation(benchmark::State &state) {
    Registry registry;
    for (auto _ : state) benchmark::DoNotOptimize(registry.Operation("EPSG:1133"));
}
BENCHMARK(BM_Operation)->Unit(benchmark::kMillisecond);

void BM_Ellipsoid(benchmark::State &state) {
    Registry registry;
    for (auto _ : state) benchmark::DoNotOptimize(registry.Ellipsoid("EPSG:7022"));
}
BENCHMARK(BM_Ellipsoid)->Unit(benchmark::kMillisecond);

void BM_OperationsBetween(benchmark::State &state) {
    Registry registry;
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.OperationsBetween("EPSG:4230", "EPSG:4326"));
}
BENCHMARK(BM_OperationsBetween)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
