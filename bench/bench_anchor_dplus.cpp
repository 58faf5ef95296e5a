// The Digital+ decode measured against a general demultiplexer on the same bytes: one tsgen recording of 150
// channels and 20 000 programmes with summaries (no null packets, no unrelated PID, so every byte is guide data),
// timed in interleaved rounds as libdvbpsi gathering the raw sections of PIDs 561, 564 and 566 from the full
// packets, and as TDplusDecoder fed the payloads of the same packets in calls of up to five, one PID at a time.
// Prints the medians and the median ratio (libdvbpsi's time over ours: above 1, ours is faster).
//
// The recording is measured twice: as tsgen writes it (every section with the syntax indicator set, so libdvbpsi
// also checks CRCs) and with that bit cleared, where libdvbpsi does nothing but gather.
//
//   bench_anchor_dplus [rounds] [ours]     (default 15 rounds; "ours": our side alone, for a profiler)
#include "UBenchMedian.h"
#include "UDplusCarousel.h"
#include "UDplusPacketizer.h"
#include "UDplusSections.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UGetDplusEPG.h"
#include "UGuideDescription.h"
#include "UTS184ToBitFilter.h"
#include "UTsPacketizer.h"
#include "Unit_CRC32.h"

#ifdef ORBILISTA_HAVE_DVBPSI
#include "UDvbpsiSections.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int CHANNELS = 150;
constexpr int PROGRAMMES = 20000;
constexpr int PASSES = 3; // the events end on the third sighting of the first programme
constexpr std::size_t PACKET = TTsFormat::PACKET_SIZE;
constexpr std::size_t PAYLOAD = TTsFormat::PAYLOAD_SIZE;
constexpr std::size_t PER_CALL = TTsFormat::PAYLOADS_PER_CALL;

TGuideDescription LargeGuide()
{
    TGuideDescription guide;
    guide.Provider = "Digital+";
    for (int c = 1; c <= CHANNELS; ++c)
        guide.Channels.push_back(
            {c, 1, static_cast<std::uint16_t>(c / 20), static_cast<std::uint16_t>(c), "Canal " + std::to_string(c), 0});
    // Position 0 of a group is the group's own name; themes 1 to 6 follow.
    for (int g = 0; g < 8; ++g) {
        guide.Themes.push_back({g, 0, "GRUPO " + std::to_string(g), 0});
        for (int p = 1; p <= 6; ++p)
            guide.Themes.push_back({g, p, "Tema " + std::to_string(g * 16 + p), 0});
    }
    const double first = EncodeDate(2025, 3, 10);
    const int perChannel = PROGRAMMES / CHANNELS + 1;
    const int minutes = 7 * 24 * 60 / perChannel;
    int made = 0;
    for (int c = 1; c <= CHANNELS && made < PROGRAMMES; ++c) {
        for (int i = 0; i < perChannel && made < PROGRAMMES; ++i, ++made) {
            const double start = IncMinute(first, std::int64_t{i} * minutes);
            const TTimeParts t = DecodeTime(start);
            TGuideProgramme programme;
            programme.Channel = c;
            programme.Date = DecodeDate(start);
            programme.Hour = t.Hour;
            programme.Minute = t.Minute;
            programme.Duration = minutes;
            programme.Theme = (made % 8) * 16 + 1 + made % 6;
            programme.ProgramId = static_cast<std::uint32_t>(made + 1);
            programme.EventKey = DplusEventKey(c, programme.Date.Day, t.Hour, t.Minute);
            programme.Title = "Programa " + std::to_string(made);
            programme.Summary = std::string(120 + made % 400, static_cast<char>('a' + made % 26));
            guide.Programmes.push_back(std::move(programme));
        }
    }
    return guide;
}

/// One PID of the recording: its full packets for libdvbpsi, its payloads in capture calls for our decoder.
struct TPidInput
{
    std::uint16_t Pid = 0;
    std::span<const std::uint8_t> TableIds;
    std::size_t SectionsWritten = 0;
    std::vector<std::uint8_t> Packets; ///< 188-byte packets, back to back
    std::vector<std::vector<std::uint8_t>> Calls;
};

/// The sections with the section syntax indicator (bit 7 of byte 1) cleared, CRCs made good again: a demultiplexer
/// then only gathers them and checks no CRC. The decoder reads neither the bit nor, outside summaries, the CRC.
std::vector<TSection> WithoutSyntaxIndicator(std::vector<TSection> sections)
{
    for (auto& section : sections) {
        section[1] = static_cast<std::uint8_t>(section[1] & 0x7F);
        if (section[0] != TDplusTables::TABLE_SUMMARY) continue;
        const std::size_t body = section.size() - TDplusTables::CRC_SIZE;
        const std::uint32_t crc = Crc32(section.data(), static_cast<std::int64_t>(body));
        for (std::size_t k = 0; k < TDplusTables::CRC_SIZE; ++k)
            section[body + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
    }
    return sections;
}

/// The passes packed as tsgen packs a recording, the three PIDs interleaved without null packets or another PID,
/// and split into what each side is fed.
std::vector<TPidInput> Recording(const TDplusPass& pass, bool syntaxIndicator, std::size_t& bytes)
{
    using T = TDplusTables;
    const std::array<std::pair<std::uint16_t, const std::vector<TSection>*>, 3> pids = {
        {{T::PID_TABLES, &pass.Tables}, {T::PID_EVENTS, &pass.Events}, {T::PID_SUMMARIES, &pass.Summaries}}};
    const std::array<std::span<const std::uint8_t>, 3> ids = {
        TDplusDecoder::CHANNEL_TABLE_IDS, TDplusDecoder::EVENT_TABLE_IDS, TDplusDecoder::SUMMARY_TABLE_IDS};
    std::vector<TPidInput> inputs(pids.size());
    std::array<std::vector<TTsPacket>, 3> streams;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        const std::vector<TSection> sections =
            syntaxIndicator ? *pids[i].second : WithoutSyntaxIndicator(*pids[i].second);
        TDplusPacketizer packetizer(pids[i].first, T::TABLE_OTHER, {TPacking::Tight, 1 + static_cast<unsigned>(i)});
        for (int n = 0; n < PASSES; ++n)
            for (const auto& section : sections)
                if (!packetizer.Add(section)) std::abort();
        streams[i] = packetizer.TakePackets();
        inputs[i].Pid = pids[i].first;
        inputs[i].TableIds = ids[i];
        inputs[i].SectionsWritten = packetizer.Sections().size();
    }
    TMultiplexOptions multiplex;
    multiplex.NullPacketEvery = 0;
    multiplex.OtherPid = 0;
    const std::string recording = Multiplex(streams, multiplex);
    bytes = recording.size();

    const auto* data = reinterpret_cast<const std::uint8_t*>(recording.data());
    for (std::size_t at = 0; at + PACKET <= recording.size(); at += PACKET) {
        const std::uint8_t* packet = data + at;
        const auto pid = static_cast<std::uint16_t>((packet[1] & 0x1F) << 8 | packet[2]);
        for (auto& input : inputs) {
            if (input.Pid != pid) continue;
            input.Packets.insert(input.Packets.end(), packet, packet + PACKET);
            if (input.Calls.empty() || input.Calls.back().size() == PER_CALL * PAYLOAD) input.Calls.emplace_back();
            input.Calls.back().insert(input.Calls.back().end(), packet + TTsFormat::HEADER_SIZE, packet + PACKET);
        }
    }
    return inputs;
}

using TClock = std::chrono::steady_clock;

double MillisecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

struct TOurResult
{
    std::uint16_t Channels = 0;
    std::uint16_t Programmes = 0;
    std::uint16_t Summaries = 0;
    bool AllIn = false;
    std::uint64_t Digest = 0;
};

/// FNV-1a over every field the decoder fills, so that two builds can be compared for byte-identical results.
std::uint64_t StoreDigest(const TEpgStore& store)
{
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ p[i]) * 1099511628211ull;
    };
    const auto text = [&mix](const std::string& s) {
        const std::size_t size = s.size();
        mix(&size, sizeof size);
        mix(s.data(), size);
    };
    for (std::size_t c = 1; c <= store.ChannelCount; ++c) {
        text(store.Channels[c].ChannelName);
        const std::array<std::uint16_t, 3> idsOf = {store.Channels[c].NetworkId, store.Channels[c].TransportStreamId,
                                                    store.Channels[c].ServiceId};
        mix(idsOf.data(), sizeof idsOf);
    }
    for (const auto& name : store.ThemeNames)
        text(name);
    for (std::size_t n = 1; n <= store.ProgramCount; ++n) {
        const Tprogram& p = store.Programs[n];
        const std::array<std::uint32_t, 9> fields = {p.ChannelIndex, p.ThemeIndex, p.Day,       p.Hour,        p.Minute,
                                                     p.Duration,     p.EventKey,   p.ProgramId, p.SummaryIndex};
        mix(fields.data(), sizeof fields);
        mix(&p.StartTime, sizeof p.StartTime);
        text(p.Title);
        text(p.ThemeText);
    }
    for (std::size_t n = 1; n <= store.SummaryCount; ++n) {
        mix(&store.Summaries[n].ProgramId, sizeof store.Summaries[n].ProgramId);
        text(store.Summaries[n].Text);
    }
    return hash;
}

double TimeOurs(const std::vector<TPidInput>& inputs, TEpgStore& store, TOurResult& result)
{
    store.Reset(0);
    // The allocator tidies what the reset freed at its next large request: let that happen before the clock runs.
    benchmark::DoNotOptimize(std::make_unique_for_overwrite<std::uint8_t[]>(64 * 1024).get());
    const auto start = TClock::now();
    TDplusDecoder decoder(store);
    for (const auto& input : inputs) {
        decoder.SetUpSectionFilter(input.TableIds);
        for (const auto& call : input.Calls)
            decoder.OnData(call.data(), static_cast<std::int32_t>(call.size()));
        decoder.ReleaseSectionFilter();
    }
    const double ms = MillisecondsSince(start);
    result = {store.ChannelCount, store.ProgramCount, store.SummaryCount,
              !store.ChannelsWanted && !store.ThemesWanted && !store.EventsWanted && !store.SummariesWanted, 0};
    return ms;
}

/// The section filter alone over the same calls, sections found and dropped.
double TimeFilterAlone(const std::vector<TPidInput>& inputs, std::size_t& sections)
{
    const auto start = TClock::now();
    sections = 0;
    for (const auto& input : inputs) {
        TTS184ToBitFilter filter;
        filter.SetLargestSection(TDplusDecoder::LARGEST_SECTION);
        filter.SetCrcCheck(false);
        filter.SetTableIds(input.TableIds);
        for (const auto& call : input.Calls) {
            filter.Push(call);
            while (filter.Next())
                ++sections;
        }
    }
    return MillisecondsSince(start);
}

#ifdef ORBILISTA_HAVE_DVBPSI
/// libdvbpsi over each PID's full packets, counting the sections it hands over per PID; its handles are made
/// before the clock starts.
double TimeLibdvbpsi(const std::vector<TPidInput>& inputs, std::vector<std::size_t>& gathered)
{
    std::vector<std::uint16_t> pids;
    for (const auto& input : inputs)
        pids.push_back(input.Pid);
    TDvbpsiSections gatherer(pids, TDvbpsiGathering::Count);
    const auto start = TClock::now();
    for (const auto& input : inputs)
        gatherer.PushRecording(input.Packets);
    const double milliseconds = MillisecondsSince(start);
    gathered.clear();
    for (const auto& input : inputs)
        gathered.push_back(gatherer.Count(input.Pid));
    return milliseconds;
}
#endif

/// Interleaved rounds over one recording; prints the medians and the ratio.
void Compare(const char* title, std::vector<TPidInput>& inputs, std::size_t recordingBytes, int rounds, bool oursAlone)
{
    const double megabytes = static_cast<double>(recordingBytes) / 1e6;
    std::printf("\n%s: %.2f MB, %zu packets\n", title, megabytes, recordingBytes / PACKET);
    TEpgStore store;
    std::vector<double> ours;
    std::vector<double> filter;
    std::vector<double> theirs;
    std::vector<double> ratios;
    TOurResult result;
    std::size_t filterSections = 0;
#ifdef ORBILISTA_HAVE_DVBPSI
    std::vector<std::size_t> gathered;
#endif
    for (int round = 0; round < rounds; ++round) {
        // Alternate the order so that neither side always runs on a warm cache.
        const bool oursFirst = round % 2 == 0;
        double oursMs = 0;
        if (oursFirst) oursMs = TimeOurs(inputs, store, result);
#ifdef ORBILISTA_HAVE_DVBPSI
        const double theirsMs = oursAlone ? 1.0 : TimeLibdvbpsi(inputs, gathered);
        theirs.push_back(theirsMs);
#endif
        if (!oursFirst) oursMs = TimeOurs(inputs, store, result);
        ours.push_back(oursMs);
        filter.push_back(TimeFilterAlone(inputs, filterSections));
#ifdef ORBILISTA_HAVE_DVBPSI
        ratios.push_back(theirsMs / oursMs);
#endif
    }
    result.Digest = StoreDigest(store);

    std::printf("  Digital+ filter + decode: median %.2f ms (%.0f MB/s)\n", Median(ours),
                megabytes / Median(ours) * 1e3);
    std::printf("    store: %u channels, %u programmes, %u summaries, every table in: %s, digest %016llx\n",
                unsigned{result.Channels}, unsigned{result.Programmes}, unsigned{result.Summaries},
                result.AllIn ? "yes" : "no", static_cast<unsigned long long>(result.Digest));
    std::printf("  section filter alone: median %.2f ms, %zu sections\n", Median(filter), filterSections);
#ifdef ORBILISTA_HAVE_DVBPSI
    if (oursAlone) return;
    std::printf("  libdvbpsi gathering sections: median %.2f ms (%.0f MB/s)\n", Median(theirs),
                megabytes / Median(theirs) * 1e3);
    for (std::size_t i = 0; i < inputs.size(); ++i)
        std::printf("    PID %u: libdvbpsi passed on %zu sections, tsgen wrote %zu\n", unsigned{inputs[i].Pid},
                    gathered[i], inputs[i].SectionsWritten);
    std::printf("  ratio (libdvbpsi time / ours), median of %d interleaved rounds: %.2fx\n", rounds, Median(ratios));
#else
    std::printf("  libdvbpsi is not installed: no ratio\n");
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const bool oursAlone = argc > 2 && std::string(argv[2]) == "ours";
    const TGuideDescription guide = LargeGuide();
    const TDplusCarouselResult pass = BuildDplusCarouselPass(guide);
    if (!pass.Ok) {
        std::fprintf(stderr, "bench_anchor_dplus: %s\n", pass.Message.c_str());
        return 1;
    }
    std::printf("%d channels, %zu programmes with summaries, %d carousel passes, tight packing\n", CHANNELS,
                guide.Programmes.size(), PASSES);
    // As tsgen writes them, every section has the syntax indicator set, so libdvbpsi checks each one's CRC (and
    // drops the channel, theme and event sections, which carry none). Without the bit it only gathers them.
    std::size_t bytes = 0;
    std::vector<TPidInput> asWritten = Recording(pass.Pass, true, bytes);
    Compare("sections as tsgen writes them (syntax indicator set)", asWritten, bytes, rounds, oursAlone);
    std::vector<TPidInput> plain = Recording(pass.Pass, false, bytes);
    Compare("the same sections, syntax indicator clear (libdvbpsi checks no CRC)", plain, bytes, rounds, oursAlone);
    return 0;
}
