// Decoding a large MediaHighway carousel as a scan sees it: 150 channels, 20 000 programmes with summaries,
// three passes of the title PID and one of the summary PID, handed over in calls of five payloads; then the end
// of such a scan on the store the decode leaves, as orbilista-grab runs it on a recording of the same guide: the
// guide file and the XMLTV file written for real, through the functions the grab's scan end calls.
#include "UBenchMHWGuide.h"
#include "UBenchScratchFolder.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UFolders.h"
#include "UGetMHWEPG.h"
#include "UGuideFinalisation.h"
#include "UMHWRecording.h"
#include "UXmlGuideWriter.h"
#include "UXmltvWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace {

constexpr std::size_t PAYLOAD = 184;
constexpr std::size_t PER_CALL = 5;

/// The payloads of each PID in stream order, cut into calls the way the capture library hands them over.
std::map<int, std::vector<std::string>> Calls(const std::string& recording)
{
    std::map<int, std::vector<std::string>> calls;
    std::map<int, std::string> pending;
    for (std::size_t at = 0; at + 188 <= recording.size(); at += 188) {
        const auto* packet = reinterpret_cast<const unsigned char*>(recording.data() + at);
        const int pid = (packet[1] & 0x1F) << 8 | packet[2];
        pending[pid].append(recording, at + 4, PAYLOAD);
        if (pending[pid].size() == PER_CALL * PAYLOAD)
            calls[pid].push_back(std::move(pending[pid])), pending[pid].clear();
    }
    for (auto& [pid, bytes] : pending)
        if (!bytes.empty()) calls[pid].push_back(std::move(bytes));
    return calls;
}

/// The capture calls of three passes of the large carousel for a scan on `now`'s day; empty, and the benchmark
/// skipped, when the recording cannot be made.
std::map<int, std::vector<std::string>> LargeCarouselCalls(benchmark::State& state, double now)
{
    const TDateParts today = DecodeDate(now);
    TRecordingOptions options;
    options.Passes = 3;
    const TRecordingResult recording = BuildMHWRecording(LargeMHWGuide(today), today, options);
    if (!recording.Ok) {
        state.SkipWithError(recording.Message.c_str());
        return {};
    }
    return Calls(recording.Bytes);
}

void MhwDecodeLargeCarousel(benchmark::State& state)
{
    const auto calls = LargeCarouselCalls(state, NowLocal());
    if (calls.empty()) return;
    std::size_t bytes = 0;
    TEpgStore store;
    TMHWDecoder decoder(store);
    for (auto _ : state) {
        state.PauseTiming();
        store.Reset(0);
        decoder.ResetAssemblers();
        state.ResumeTiming();
        bytes = 0;
        for (const auto& call : calls.at(210)) {
            decoder.OnTitleData(reinterpret_cast<const std::uint8_t*>(call.data()),
                                static_cast<std::int32_t>(call.size()));
            bytes += call.size();
        }
        for (const auto& call : calls.at(211)) {
            decoder.OnSummaryData(reinterpret_cast<const std::uint8_t*>(call.data()),
                                  static_cast<std::int32_t>(call.size()));
            bytes += call.size();
        }
        benchmark::DoNotOptimize(store.ProgramCount.load());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["programmes"] = store.ProgramCount.load();
    state.counters["summaries"] = store.SummaryCount.load();
    state.counters["channels"] = store.ChannelCount.load();
}
BENCHMARK(MhwDecodeLargeCarousel)->Unit(benchmark::kMillisecond);

/// The end of the scan the decode above makes: finalisation, the guide file's text and the XMLTV document, each
/// timed on its own (the counters, in milliseconds per round) and together (the benchmark's time). The store is
/// decoded again, untimed, before each round.
void MhwScanEndLargeCarousel(benchmark::State& state)
{
    const double now = NowLocal();
    const auto calls = LargeCarouselCalls(state, now);
    if (calls.empty()) return;
    TXmltvOptions xmltv;
    xmltv.ProviderName = "Canal Bench";
    xmltv.Generator = "orbilista/bench";
    xmltv.Output.TimeZone = "Europe/Madrid";
    const TBenchScratchFolder scratch;
    const std::optional<TFolders> made = scratch.ProgramFoldersOrSkip(state);
    if (!made) return;
    const TFolders& folders = *made;
    auto store = std::make_unique<TEpgStore>();
    TMHWDecoder decoder(*store);
    double finalise = 0;
    double guide = 0;
    double document = 0;
    const auto since = [](auto start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        store->Reset(now);
        store->ProviderName = xmltv.ProviderName;
        decoder.ResetAssemblers();
        for (const int pid : {210, 211})
            for (const auto& call : calls.at(pid)) {
                const auto* data = reinterpret_cast<const std::uint8_t*>(call.data());
                const auto count = static_cast<std::int32_t>(call.size());
                pid == 210 ? decoder.OnTitleData(data, count) : decoder.OnSummaryData(data, count);
            }
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        FinaliseGuide(*store, 0);
        finalise += since(start);
        start = std::chrono::steady_clock::now();
        // Both times include what the grab pays for a file: the write into the page cache and the fsync.
        const TScanSaveResult file = SaveScanGuide(*store, folders, 0);
        guide += since(start);
        start = std::chrono::steady_clock::now();
        const TXmltvWriteResult text =
            WriteXmltv(*store, AllStoreChannels(*store), xmltv, folders.DataFile(store->ProviderName + ".xmltv"));
        document += since(start);
        if (!file.Written || !text.Ok) {
            state.SkipWithError((file.File.Message + text.Message).c_str());
            break;
        }
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["finalise_ms"] = finalise / rounds;
    state.counters["guide_ms"] = guide / rounds;
    state.counters["xmltv_ms"] = document / rounds;
}
BENCHMARK(MhwScanEndLargeCarousel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
