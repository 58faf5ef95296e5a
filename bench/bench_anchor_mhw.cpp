// The MediaHighway decode held against a fixed anchor: in one process, on the same recording, libdvbpsi gathering
// the raw sections of PIDs 210 and 211 from the full packets, and TMHWDecoder fed the payloads of the same packets
// in the calls the capture library makes (consecutive payloads of one PID, at most five). The recording has no
// null packets and no unrelated PID, so every byte timed belongs to the guide, and its stuffing-only packets start
// no section. Rounds alternate between the two sides; the medians and their ratio are printed.
//
// Usage: bench_anchor_mhw [rounds]   (default 9)
#include "UBenchMHWGuide.h"
#include "UBenchMedian.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UGetMHWEPG.h"
#include "UMHWCarousel.h"
#include "UTsPacketizer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef ORBILISTA_HAVE_DVBPSI
#include "UDvbpsiSections.h"
#endif

namespace {

constexpr std::size_t PACKET = 188;
constexpr std::size_t HEADER = 4;
constexpr std::size_t PAYLOAD = PACKET - HEADER;
constexpr std::size_t PER_CALL = 5;
constexpr int PASSES = 3;

using TClock = std::chrono::steady_clock;

std::uint16_t PidOf(const std::uint8_t* packet)
{
    return static_cast<std::uint16_t>((packet[1] & 0x1F) << 8 | packet[2]);
}

/// Three passes of the carousel, both PIDs interleaved and nothing else, as tsgen packs them.
std::string BuildRecording(const TDateParts& scanDay, std::string& error, std::size_t& written)
{
    TCarouselResult pass = BuildCarouselPass(LargeMHWGuide(scanDay), scanDay);
    if (!pass.Ok) {
        error = pass.Message;
        return {};
    }
    written = PASSES * (pass.Pass.Titles.size() + pass.Pass.Summaries.size());
    TTsPacketizer titles(TMHWTables::PID_TITLES, {TPacking::Tight, false, 1});
    TTsPacketizer summaries(TMHWTables::PID_SUMMARIES, {TPacking::Tight, true, 2});
    for (int i = 0; i < PASSES; ++i) {
        for (const auto& s : pass.Pass.Titles)
            if (!titles.Add(s)) error = "a title does not fit the packets";
        for (const auto& s : pass.Pass.Summaries)
            if (!summaries.Add(s)) error = "a summary does not fit the packets";
    }
    const std::vector<TTsPacket> streams[] = {titles.TakePackets(), summaries.TakePackets()};
    TMultiplexOptions multiplex;
    multiplex.NullPacketEvery = 0;
    multiplex.OtherPid = 0;
    return Multiplex(streams, multiplex);
}

/// One capture call: the PID and where its payload bytes lie in the call buffer.
struct TCall
{
    std::uint16_t Pid = 0;
    std::size_t Offset = 0;
    std::size_t Size = 0;
};

/// The payloads of the recording cut into capture calls, in stream order.
struct TCalls
{
    std::vector<std::uint8_t> Bytes;
    std::vector<TCall> Calls;
};

TCalls CutIntoCalls(const std::string& recording)
{
    TCalls out;
    for (std::size_t at = 0; at + PACKET <= recording.size(); at += PACKET) {
        const auto* packet = reinterpret_cast<const std::uint8_t*>(recording.data() + at);
        const std::uint16_t pid = PidOf(packet);
        if (out.Calls.empty() || out.Calls.back().Pid != pid || out.Calls.back().Size == PER_CALL * PAYLOAD)
            out.Calls.push_back({pid, out.Bytes.size(), 0});
        out.Bytes.insert(out.Bytes.end(), packet + HEADER, packet + PACKET);
        out.Calls.back().Size += PAYLOAD;
    }
    return out;
}

struct TDecodeResult
{
    double Seconds = 0;
    std::uint16_t Programmes = 0;
    std::uint16_t Summaries = 0;
    std::uint16_t Channels = 0;
};

TDecodeResult TimeDecoder(const TCalls& calls, TEpgStore& store, TMHWDecoder& decoder)
{
    store.Reset(0);
    decoder.ResetAssemblers();
    const auto start = TClock::now();
    for (const TCall& call : calls.Calls) {
        const std::uint8_t* data = calls.Bytes.data() + call.Offset;
        const auto count = static_cast<std::int32_t>(call.Size);
        if (call.Pid == TMHWDecoder::PID_TITLES)
            decoder.OnTitleData(data, count);
        else if (call.Pid == TMHWDecoder::PID_SUMMARIES)
            decoder.OnSummaryData(data, count);
    }
    const auto stop = TClock::now();
    return {std::chrono::duration<double>(stop - start).count(), store.ProgramCount.load(), store.SummaryCount.load(),
            store.ChannelCount.load()};
}

#ifdef ORBILISTA_HAVE_DVBPSI

struct TGatherResult
{
    double Seconds = 0;
    std::size_t Sections = 0;
};

/// libdvbpsi over each PID's full packets, counting the sections it hands over; its handles are made before the
/// clock starts.
TGatherResult TimeLibdvbpsi(const std::vector<std::vector<TTsPacket>>& packetsByPid)
{
    const std::uint16_t pids[] = {TMHWDecoder::PID_TITLES, TMHWDecoder::PID_SUMMARIES};
    TDvbpsiSections gatherer(pids, TDvbpsiGathering::Count);
    // The two PIDs are independent, so going through one and then the other gathers the same sections as the
    // interleaved order would.
    const auto start = TClock::now();
    for (const auto& packets : packetsByPid)
        for (const TTsPacket& packet : packets)
            gatherer.Push(packet);
    const auto stop = TClock::now();
    return {std::chrono::duration<double>(stop - start).count(),
            gatherer.Count(TMHWDecoder::PID_TITLES) + gatherer.Count(TMHWDecoder::PID_SUMMARIES)};
}

#endif

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const TDateParts today = DecodeDate(NowLocal());
    std::string error;
    std::size_t written = 0;
    const std::string recording = BuildRecording(today, error, written);
    if (!error.empty()) {
        std::fprintf(stderr, "bench_anchor_mhw: %s\n", error.c_str());
        return 1;
    }
    const TCalls calls = CutIntoCalls(recording);

    std::vector<std::vector<TTsPacket>> packetsByPid(2);
    for (std::size_t at = 0; at + PACKET <= recording.size(); at += PACKET) {
        TTsPacket packet{};
        std::copy_n(reinterpret_cast<const std::uint8_t*>(recording.data() + at), PACKET, packet.begin());
        const std::uint16_t pid = PidOf(packet.data());
        if (pid == TMHWDecoder::PID_TITLES) packetsByPid[0].push_back(packet);
        if (pid == TMHWDecoder::PID_SUMMARIES) packetsByPid[1].push_back(packet);
    }
    std::printf("recording: %zu packets (%.1f MB), PID 210: %zu, PID 211: %zu, %zu capture calls\n",
                recording.size() / PACKET, static_cast<double>(recording.size()) / 1e6, packetsByPid[0].size(),
                packetsByPid[1].size(), calls.Calls.size());

    auto store = std::make_unique<TEpgStore>();
    TMHWDecoder decoder(*store);
    std::vector<double> ours;
    std::vector<double> theirs;
    TDecodeResult decoded;
#ifdef ORBILISTA_HAVE_DVBPSI
    TGatherResult gathered;
#endif
    for (int r = 0; r < rounds; ++r) {
        decoded = TimeDecoder(calls, *store, decoder);
        ours.push_back(decoded.Seconds);
#ifdef ORBILISTA_HAVE_DVBPSI
        gathered = TimeLibdvbpsi(packetsByPid);
        theirs.push_back(gathered.Seconds);
#endif
    }

    const double mb = static_cast<double>(calls.Bytes.size()) / 1e6;
    const double oursMedian = Median(ours);
    std::printf("TMHWDecoder: %.2f ms median of %d (%.0f MB/s of payload); %u programmes, %u summaries, %u "
                "channels\n",
                oursMedian * 1e3, rounds, mb / oursMedian, decoded.Programmes, decoded.Summaries, decoded.Channels);
#ifdef ORBILISTA_HAVE_DVBPSI
    const double theirsMedian = Median(theirs);
    std::printf("libdvbpsi:   %.2f ms median of %d (%.0f MB/s of payload); %zu sections of the %zu written\n",
                theirsMedian * 1e3, rounds, mb / theirsMedian, gathered.Sections, written);
    std::printf("MediaHighway decode: %.2fx libdvbpsi\n", theirsMedian / oursMedian);
#else
    std::printf("libdvbpsi was not found at build time: no ratio\n");
#endif
    return 0;
}
