// Decoding a large MediaHighway carousel as a scan sees it: 150 channels, 20 000 programmes with summaries,
// three passes of the title PID and one of the summary PID, handed over in calls of five payloads.
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UGetMHWEPG.h"
#include "UGuideDescription.h"
#include "UMHWRecording.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

constexpr int CHANNELS = 150;
constexpr int PROGRAMMES = 20000;
constexpr std::size_t PAYLOAD = 184;
constexpr std::size_t PER_CALL = 5;

TGuideDescription LargeGuide(const TDateParts& scanDay)
{
    TGuideDescription guide;
    guide.Provider = "Canal Bench";
    for (int c = 1; c <= CHANNELS; ++c)
        guide.Channels.push_back({c, 1, static_cast<std::uint16_t>(c / 20), static_cast<std::uint16_t>(c),
                                  "Channel " + std::to_string(c), 0});
    for (int g = 0; g < 8; ++g)
        for (int p = 0; p < 6; ++p)
            guide.Themes.push_back({g, p, "Theme " + std::to_string(g * 16 + p), 0});
    const double first = EncodeDate(scanDay.Year, scanDay.Month, scanDay.Day);
    const int perChannel = PROGRAMMES / CHANNELS + 1;
    const int minutes = 7 * 24 * 60 / perChannel;
    int made = 0;
    for (int c = 1; c <= CHANNELS && made < PROGRAMMES; ++c) {
        for (int i = 0; i < perChannel && made < PROGRAMMES; ++i, ++made) {
            const double start = IncMinute(first, i * minutes);
            const TTimeParts t = DecodeTime(start);
            TGuideProgramme programme;
            programme.Channel = c;
            programme.Date = DecodeDate(start);
            programme.Hour = t.Hour;
            programme.Minute = t.Minute;
            programme.Duration = minutes;
            programme.Theme = (made % 8) * 16 + made % 6;
            programme.ProgramId = 0x01000000u + static_cast<std::uint32_t>(made);
            programme.EventKey = static_cast<std::uint32_t>(made);
            programme.Title = "Programme " + std::to_string(made);
            programme.Summary = std::string(120 + made % 400, 'a');
            guide.Programmes.push_back(std::move(programme));
        }
    }
    return guide;
}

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

void MhwDecodeLargeCarousel(benchmark::State& state)
{
    const TDateParts today = DecodeDate(NowLocal());
    TRecordingOptions options;
    options.Passes = 3;
    const TRecordingResult recording = BuildMHWRecording(LargeGuide(today), today, options);
    if (!recording.Ok) {
        state.SkipWithError(recording.Message.c_str());
        return;
    }
    const auto calls = Calls(recording.Bytes);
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

} // namespace

BENCHMARK_MAIN();
