// The Digital+ path over a large carousel: 150 channels, 20 000 events (three passes of PID 564) and 20 000
// summaries (PID 566, one pass and the start of the next), handed over in calls of five payloads. Measured:
// the section filter alone, a plain copy of the same bytes in the same call pattern (the ceiling that memory
// bandwidth sets), and the whole decode into the store.
#include "UEpgStore.h"
#include "UGetDplusEPG.h"
#include "UTS184ToBitFilter.h"

#include "../tests/support/UDplusFixture.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace DplusFixture;

constexpr int CHANNELS = 150;
constexpr int EVENTS = 20000;
constexpr std::size_t PER_CALL = 5 * PAYLOAD;
constexpr std::uint16_t FIRST_MJD = 60739; // 10 March 2025

// The ids are only viewed, not owned, so they must outlive the phase; LargeCarousel points them at
// the decoder's own tables. The payloads belong to the phase.
struct TPhase
{
    std::span<const std::uint8_t> TableIds;
    TBytes Payloads;
};

// One decimal digit per four bits, tens on top: 37 gives 3 << 4 | 7, which is 0x37. Holds for 0 to
// 99; the callers pass hours below 24 and minutes below 60.
std::uint8_t Bcd(int value)
{
    return static_cast<std::uint8_t>(value / 10 << 4 | value % 10);
}

// Each call draws from the caller's generator and moves it on, so the bytes of one stream depend
// on the streams packed before it.
TBytes Packed(const std::vector<TBytes>& sections, std::mt19937& rng)
{
    TBytes stream = Pack(sections, TPacking::Mixed, rng, 50);
    const TBytes trailer = Trailer();
    stream.insert(stream.end(), trailer.begin(), trailer.end());
    return stream;
}

/// The three PIDs' payload streams of the large carousel.
std::vector<TPhase> LargeCarousel()
{
    // A fixed seed gives the same packing on every run, which keeps the timings comparable.
    std::mt19937 rng(2025);
    std::vector<TThemeGroup> themes;
    for (int g = 0; g < 8; ++g) {
        themes.push_back({"GRUPO " + std::to_string(g), {}});
        for (int t = 1; t <= 6; ++t)
            themes.back().Themes.push_back("TEMA " + std::to_string(g * 16 + t));
    }
    themes.push_back({"OTROS", {}});
    TChannelTable channels;
    for (int c = 1; c <= CHANNELS; ++c)
        channels.Names.push_back("Canal " + std::to_string(c));

    // Events: a channel's programmes follow one another through the week; sections of up to 3900 bytes.
    const int perChannel = EVENTS / CHANNELS + 1;
    // With 134 programmes to a channel, 10 080 minutes a week give 75 minutes each. The last one
    // then starts at minute 9975, on the seventh day at 22:15, so no channel runs past its week.
    const int minutes = 7 * 24 * 60 / perChannel;
    std::vector<TBytes> eventSections;
    std::vector<TEvent> records;
    std::size_t size = 18;
    for (int i = 0; i < EVENTS; ++i) {
        // Counts from 0. The rounding up to 134 per channel keeps the last event, 19 999, in
        // channel 149; with 133 it would land in a channel 150 that the table of names does not
        // have.
        const int channel = i / perChannel;
        const int start = i % perChannel * minutes;
        TEvent event{.Channel = static_cast<std::uint8_t>(channel),
                     .Mjd = static_cast<std::uint16_t>(FIRST_MJD + start / 1440),
                     .HourBcd = Bcd(start / 60 % 24),
                     .MinuteBcd = Bcd(start % 60),
                     .Duration = static_cast<std::uint16_t>(minutes),
                     .Title = "Programa " + std::to_string(i),
                     .Theme = static_cast<std::uint8_t>(1 + i % 6),
                     .EventId = static_cast<std::uint16_t>(i + 1)};
        // The section is closed before the event that would overflow it, and that event then opens
        // the next one. The section's first argument cycles through 0 to 7.
        if (size + EventSize(event) > 3900) {
            eventSections.push_back(EventSection(static_cast<std::uint8_t>(eventSections.size() % 8), records));
            records.clear();
            size = 18;
        }
        // The size is taken before the event is moved into the list, because the move may leave
        // its title empty.
        size += EventSize(event);
        records.push_back(std::move(event));
    }
    // The loop adds an event after every flush, so this last section always holds at least one.
    eventSections.push_back(EventSection(static_cast<std::uint8_t>(eventSections.size() % 8), records));
    std::vector<TBytes> eventPasses;
    for (int pass = 0; pass < 3; ++pass)
        eventPasses.insert(eventPasses.end(), eventSections.begin(), eventSections.end());
    // The first section once more, as the beginning of a fourth pass.
    eventPasses.push_back(eventSections.front());

    // Summaries of 120 to 519 bytes, in texts of at most 200 bytes.
    std::vector<TBytes> summaries;
    for (int i = 0; i < EVENTS; ++i) {
        const std::string text(120 + i % 400, static_cast<char>('a' + i % 26));
        // The same id as event i carries, so each summary has its event. A text of 519 bytes is
        // split into 200, 200 and 119; one of 200 or less leaves More empty.
        TSummaryTexts summary{.EventId = static_cast<std::uint16_t>(i + 1), .First = text.substr(0, 200)};
        for (std::size_t at = 200; at < text.size(); at += 200)
            summary.More.push_back(text.substr(at, 200));
        summaries.push_back(SummarySection(summary));
    }
    summaries.push_back(summaries.front());

    // Braces evaluate their items from left to right, so the three streams draw from the generator
    // in a fixed order.
    return {{TDplusDecoder::CHANNEL_TABLE_IDS,
             Packed({FillerSection(1), ChannelSection(channels), FillerSection(2), ThemeSection(themes)}, rng)},
            {TDplusDecoder::EVENT_TABLE_IDS, Packed(eventPasses, rng)},
            {TDplusDecoder::SUMMARY_TABLE_IDS, Packed(summaries, rng)}};
}

const std::vector<TPhase>& Carousel()
{
    // Built on the first call and kept, so all the benchmarks here read the same bytes.
    static const std::vector<TPhase> phases = LargeCarousel();
    return phases;
}

std::size_t PayloadBytes()
{
    std::size_t bytes = 0;
    for (const auto& phase : Carousel())
        bytes += phase.Payloads.size();
    return bytes;
}

void SectionFilterLargeCarousel(benchmark::State& state)
{
    std::size_t sections = 0;
    for (auto _ : state) {
        sections = 0;
        for (const auto& phase : Carousel()) {
            // A new filter for each phase, so an unfinished section at the end of one stream
            // cannot run into the next.
            TTS184ToBitFilter filter;
            filter.SetCrcCheck(false);
            filter.SetTableIds(phase.TableIds);
            const TBytes& payloads = phase.Payloads;
            for (std::size_t at = 0; at < payloads.size(); at += PER_CALL) {
                // The last call may be shorter, since subspan must not reach past the end of the
                // payloads.
                filter.Push(std::span(payloads).subspan(at, std::min(PER_CALL, payloads.size() - at)));
                // Drained after each push, as one call can complete several sections or none.
                while (filter.Next())
                    ++sections;
            }
        }
        benchmark::DoNotOptimize(sections);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PayloadBytes()));
    state.counters["sections"] = static_cast<double>(sections);
    state.counters["payload_MB"] = static_cast<double>(PayloadBytes()) / 1e6;
}
BENCHMARK(SectionFilterLargeCarousel)->Unit(benchmark::kMillisecond);

/// The same bytes copied in the same calls into a buffer of the filter's size: what memory bandwidth allows.
void MemcpySameBytes(benchmark::State& state)
{
    std::vector<std::uint8_t> target(TTS184ToBitFilter::GROWTH + PER_CALL);
    for (auto _ : state) {
        std::size_t to = 0;
        for (const auto& phase : Carousel()) {
            const TBytes& payloads = phase.Payloads;
            for (std::size_t at = 0; at < payloads.size(); at += PER_CALL) {
                const std::size_t count = std::min(PER_CALL, payloads.size() - at);
                // Starts over when the next block would not fit. A block is at most PER_CALL
                // bytes, less than the whole buffer, so it fits after the wrap.
                if (to + count > target.size()) to = 0;
                std::memcpy(target.data() + to, payloads.data() + at, count);
                to += count;
            }
        }
        benchmark::DoNotOptimize(target.data());
        // Makes the compiler treat the copied bytes as read; otherwise it could drop the copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PayloadBytes()));
}
BENCHMARK(MemcpySameBytes)->Unit(benchmark::kMillisecond);

/// The scan's three phases: payloads through the Digital+ callback into the store.
void DplusDecodeLargeCarousel(benchmark::State& state)
{
    TEpgStore store;
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed, and needed each round so that the decode starts from an empty store instead of
        // one already holding the carousel.
        store.Reset(0);
        state.ResumeTiming();
        TDplusDecoder decoder(store);
        for (const auto& phase : Carousel()) {
            // Set up with the phase's own table ids and released after its last payload, so each
            // phase is filtered for its own tables.
            decoder.SetUpSectionFilter(phase.TableIds);
            const TBytes& payloads = phase.Payloads;
            for (std::size_t at = 0; at < payloads.size(); at += PER_CALL)
                decoder.OnData(payloads.data() + at,
                               static_cast<std::int32_t>(std::min(PER_CALL, payloads.size() - at)));
            decoder.ReleaseSectionFilter();
        }
        benchmark::DoNotOptimize(store.ProgramCount.load());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PayloadBytes()));
    // The store is reset at the start of a round, not at its end, so these counters show what the
    // last round decoded.
    state.counters["channels"] = store.ChannelCount.load();
    state.counters["events"] = store.ProgramCount.load();
    state.counters["summaries"] = store.SummaryCount.load();
    // 1 when the store no longer wants channels, themes, events or summaries, 0 if even one is
    // still wanted; it tells whether the timed decode was a complete one.
    state.counters["all_in"] =
        !store.ChannelsWanted && !store.ThemesWanted && !store.EventsWanted && !store.SummariesWanted;
}
BENCHMARK(DplusDecodeLargeCarousel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
