// The store under the load of a full carousel: appends with the duplicate test, a reset, a channel's sort.
#include "UEpgStore.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

/// Every programme of a carousel seen twice, as the title decoder sees a repeat.
void BM_AppendCarouselWithDuplicateTest(benchmark::State& state)
{
    auto store = std::make_unique<TEpgStore>();
    const auto programmes = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        store->Reset(0.0);
        for (int pass = 0; pass < 2; ++pass) {
            for (std::uint32_t id = 1; id <= programmes; ++id) {
                const auto k = store->AppendProgram();
                if (k == 0) break;
                store->Programs[k].ProgramId = id * 7919u;
                if (store->ProgramIdList.Contains(id * 7919u))
                    store->DropLastProgram();
                else
                    store->ProgramIdList.Append(id * 7919u);
            }
        }
        benchmark::DoNotOptimize(store->ProgramCount.load());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_AppendCarouselWithDuplicateTest)->Arg(30'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

void BM_Reset(benchmark::State& state)
{
    auto store = std::make_unique<TEpgStore>();
    for (auto _ : state)
        store->Reset(0.0);
}
BENCHMARK(BM_Reset)->Unit(benchmark::kMillisecond);

/// One channel's week, added out of order.
void BM_SortChannel(benchmark::State& state)
{
    auto store = std::make_unique<TEpgStore>();
    const auto count = static_cast<std::uint16_t>(state.range(0));
    for (std::uint16_t k = 1; k <= count; ++k)
        store->Programs[k].StartTime = 39'448.0 + ((k * 37) % count) / 96.0;
    for (auto _ : state) {
        state.PauseTiming();
        store->ClearEvents(1);
        for (std::uint16_t k = 1; k <= count; ++k)
            store->AddEvent(1, k);
        state.ResumeTiming();
        store->SortEvents(1);
    }
}
BENCHMARK(BM_SortChannel)->Arg(700)->Arg(5000);

} // namespace

BENCHMARK_MAIN();
