// Loading a guide file of 150 channels and 20 000 programmes back into the store, and, as a yardstick, a general
// XML library reading the same file into a tree that is walked and freed.
#include "UBenchGuideFile.h"
#include "UEpgStore.h"
#include "UXmlGuideReader.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace BenchGuideFile;

// Measures how fast one guide file is parsed, by LoadXmlGuide and, where ORBILISTA_HAVE_LIBXML2 is
// defined, by libxml2. The file object is made at the first call and shared until the program
// ends, so both readers get the same input and its making stays outside the timed loops. Each
// benchmark checks its result on every pass and gives up with an error if the read failed.
const TGuideFile& Guide()
{
    static const TGuideFile guide;
    return guide;
}

void BM_LoadXmlGuide(benchmark::State& state)
{
    const TGuideFile& guide = Guide();
    auto store = std::make_unique<TEpgStore>();
    std::vector<std::string> channelNames;
    for (auto _ : state) {
        // Emptying the store is kept out of the measured time, yet each load starts from a reset
        // store.
        state.PauseTiming();
        store->Reset(0);
        state.ResumeTiming();
        const TFileResult result = LoadXmlGuide(*store, guide.Path(), 0, HOUR_BIAS, channelNames);
        // A failed or partial load would otherwise pass for a fast one. The range-based loop does
        // not end by itself after SkipWithError, hence the break.
        if (!result.Ok || result.Count != PROGRAMMES) {
            state.SkipWithError(result.Ok ? "wrong programme count" : result.Message.c_str());
            break;
        }
        benchmark::DoNotOptimize(store->Programs[1].StartTime);
    }
    state.SetItemsProcessed(state.iterations() * PROGRAMMES);
    state.SetBytesProcessed(state.iterations() * guide.Size());
    state.counters["file_bytes"] = static_cast<double>(guide.Size());
}
BENCHMARK(BM_LoadXmlGuide)->Unit(benchmark::kMillisecond);

#ifdef ORBILISTA_HAVE_LIBXML2
void BM_LibXml2ReadFile(benchmark::State& state)
{
    const TGuideFile& guide = Guide();
    // Done before the loop so that the library's one-time setup is not timed.
    xmlInitParser();
    std::size_t elements = 0;
    for (auto _ : state) {
        const std::optional<TTreeCount> count = ReadWithLibXml2(guide.Path());
        if (!count) {
            state.SkipWithError("the guide file is not well-formed XML");
            break;
        }
        elements = count->Elements;
        benchmark::DoNotOptimize(count->TextBytes);
    }
    state.SetItemsProcessed(state.iterations() * PROGRAMMES);
    state.SetBytesProcessed(state.iterations() * guide.Size());
    state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_LibXml2ReadFile)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
