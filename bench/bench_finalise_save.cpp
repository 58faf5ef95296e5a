// The end of a scan on a large guide: finalisation of the raw store, then the guide file's text, and the guide file
// saved as a scan saves it, for a guide of 150 channels and 20 000 programmes, most of them with a summary.
#include "UBenchScratchFolder.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UFolders.h"
#include "UGuideFinalisation.h"
#include "UXmlGuideWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int CHANNELS = 150;
constexpr int PROGRAMMES = 20'000;
constexpr int HOUR_BIAS = 1;
constexpr std::string_view ZONE = " +0100";

/// Fills the store as a MediaHighway (or Digital+) scan leaves it: raw codes, padded texts, three summaries in four.
void FillRawGuide(TEpgStore& store, bool digitalPlus)
{
    store.Reset(EncodeDateTime(2005, 3, 9, 14, 0, 0, 0));
    store.ProviderName = digitalPlus ? "Digital+" : "Demo";
    store.DigitalPlusMode = digitalPlus;
    for (int c = 1; c <= CHANNELS; ++c) {
        const auto number = store.AppendChannel();
        store.Channels[number].ChannelName = "Channel " + std::to_string(c) + "       ";
    }
    for (std::size_t t = 0; t < TEpgStore::THEME_COUNT; ++t) {
        const std::string name = "Theme & " + std::to_string(t);
        std::copy(name.begin(), name.end(), store.ThemeTable[t].begin());
    }
    const std::string text = "A summary of the programme with \"quotes\" & <marks>, long enough to be a real one, "
                             "spanning a couple of sentences about who is in it and what happens. ";
    for (int k = 1; k <= PROGRAMMES; ++k) {
        const auto number = store.AppendProgram();
        Tprogram& p = store.Programs[number];
        p.ChannelIndex = static_cast<std::uint8_t>(1 + (k * 7) % CHANNELS);
        p.ThemeIndex = static_cast<std::uint8_t>(k % 256);
        p.Day = static_cast<std::uint8_t>(k % 8);
        p.Hour = static_cast<std::uint8_t>((k * 13) % 28);
        p.Minute = static_cast<std::uint8_t>((k * 17) % 60);
        p.Duration = digitalPlus ? 45 : 0x2D00;
        p.Title = "Programme " + std::to_string(k) + "           ";
        p.ProgramId = static_cast<std::uint32_t>(k) * 2654435761u;
        p.EventKey = static_cast<std::uint32_t>(k) + 1'000'000u;
        p.StartTime = store.ScanStart + (k % 7) + (k % 96) / 96.0;
        p.SummaryFlag = k % 4 != 0;
        if (digitalPlus) p.ProgramId &= 0xFFFFu;
        if (!p.SummaryFlag) continue;
        const auto s = store.AppendSummary();
        store.Summaries[s] = {p.ProgramId, " " + text + std::to_string(k) + " ", {}};
        if (digitalPlus) store.SummaryIdList.Append(p.ProgramId);
    }
}

void BM_FinaliseGuide(benchmark::State& state)
{
    auto store = std::make_unique<TEpgStore>();
    const bool digitalPlus = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillRawGuide(*store, digitalPlus);
        state.ResumeTiming();
        FinaliseGuide(*store, HOUR_BIAS);
        benchmark::DoNotOptimize(store->Programs[1].StartTime);
    }
    state.SetItemsProcessed(state.iterations() * PROGRAMMES);
    state.SetLabel(digitalPlus ? "Digital+" : "MediaHighway");
}
BENCHMARK(BM_FinaliseGuide)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BuildXmlGuide(benchmark::State& state)
{
    auto store = std::make_unique<TEpgStore>();
    FillRawGuide(*store, false);
    FinaliseGuide(*store, HOUR_BIAS);
    const auto channels = AllStoreChannels(*store);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string file = BuildXmlGuide(*store, channels, HOUR_BIAS, ZONE);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.SetItemsProcessed(state.iterations() * PROGRAMMES);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildXmlGuide)->Unit(benchmark::kMillisecond);

/// What the end of a scan costs before the file is handed to the disk.
void BM_FinaliseAndBuild(benchmark::State& state)
{
    auto store = std::make_unique<TEpgStore>();
    for (auto _ : state) {
        state.PauseTiming();
        FillRawGuide(*store, false);
        state.ResumeTiming();
        FinaliseGuide(*store, HOUR_BIAS);
        const std::string file = BuildXmlGuide(*store, AllStoreChannels(*store), HOUR_BIAS, ZONE);
        benchmark::DoNotOptimize(file.data());
    }
    state.SetItemsProcessed(state.iterations() * PROGRAMMES);
}
BENCHMARK(BM_FinaliseAndBuild)->Unit(benchmark::kMillisecond);

/// The end of a scan with the guide file saved as the scan saves it, into a scratch folder: the time includes the
/// write into the page cache and the fsync the program pays.
void BM_FinaliseAndSave(benchmark::State& state)
{
    const TBenchScratchFolder scratch;
    const std::optional<TFolders> made = scratch.ProgramFoldersOrSkip(state);
    if (!made) return;
    const TFolders& folders = *made;
    auto store = std::make_unique<TEpgStore>();
    for (auto _ : state) {
        state.PauseTiming();
        FillRawGuide(*store, false);
        state.ResumeTiming();
        FinaliseGuide(*store, HOUR_BIAS);
        const TScanSaveResult saved = SaveScanGuide(*store, folders, HOUR_BIAS);
        if (!saved.Written) {
            state.SkipWithError(saved.File.Message.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * PROGRAMMES);
}
BENCHMARK(BM_FinaliseAndSave)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
