// Benchmarks of the fold sequence generator: the largest build against plain memory copies of the
// same size, and builds of orders 20 to 23 to show that the work grows with 2^N.
#include "engine/fold_sequence.h"

#include "app/program_state.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t largest_sequence_bytes = std::size_t{1} << largest_fold_count; // 8 MiB

std::uint8_t copy_source[largest_sequence_bytes];
std::uint8_t copy_target[largest_sequence_bytes];

// The baseline: five memcpy passes over 8 MiB, the size of the largest sequence.
void BM_five_memcpy_passes_over_8_MiB(benchmark::State& state) {
    std::memset(copy_source, 3, sizeof copy_source);
    std::memset(copy_target, 0, sizeof copy_target);
    for (auto _ : state) {
        for (int pass = 0; pass < 5; ++pass) {
            std::memcpy(copy_target, copy_source, largest_sequence_bytes);
            benchmark::ClobberMemory();
        }
    }
    benchmark::DoNotOptimize(copy_target[largest_sequence_bytes / 2]);
    state.SetBytesProcessed(state.iterations() * 5 * std::int64_t{largest_sequence_bytes});
}
BENCHMARK(BM_five_memcpy_passes_over_8_MiB)->Unit(benchmark::kMillisecond);

// One build of order state.range(0) in the given turn mode; the table is touched once before the
// timed loop so that the first build does not pay for mapping its pages.
void build_order(benchmark::State& state, std::int32_t alternating) {
    std::memset(turn_table, 0, sizeof turn_table);
    fold_count = static_cast<std::int32_t>(state.range(0));
    alternating_turns = alternating;
    first_dir_one_way = 4;
    first_dir_alternating = 3;
    for (auto _ : state) {
        build_fold_sequence();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(turn_table[range_last]);
    state.SetItemsProcessed(state.iterations() * (std::int64_t{1} << fold_count));
}

void BM_build_one_way(benchmark::State& state) {
    build_order(state, 0);
}
BENCHMARK(BM_build_one_way)->DenseRange(20, largest_fold_count)->Unit(benchmark::kMillisecond);

void BM_build_alternating(benchmark::State& state) {
    build_order(state, 1);
}
BENCHMARK(BM_build_alternating)->Arg(largest_fold_count)->Unit(benchmark::kMillisecond);

} // namespace
