// The MediaHighway decode held against a fixed anchor: in one process, on the same recording, libdvbpsi gathering
// the raw sections of PIDs 210 and 211 from the full packets, and TMHWDecoder fed the payloads of the same packets
// in the calls the capture library makes (consecutive payloads of one PID, at most five). The recording has no
// null packets and no unrelated PID, so every byte timed belongs to the guide, and its stuffing-only packets start
// no section. Rounds alternate between the two
// sides; the medians and their ratio are printed.
//
// Usage: bench_anchor_mhw [rounds]   (default 9)
#include "UBenchMHWGuide.h"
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
extern "C" {
#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/psi.h>
}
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

/// A packet of nothing but stuffing starts no section, so it has payload_unit_start clear and no pointer field, as
/// a valid stream has it (a pointer field of 0 before stuffing would point a demuxer at 0xFF as a table id). Both
/// sides of the comparison get the packet as it is after this.
void ClearStuffingUnitStart(TTsPacket& packet)
{
    constexpr std::uint8_t UNIT_START = 0x40;
    const bool unitStart = (packet[1] & UNIT_START) != 0;
    if (!unitStart || packet[HEADER] != 0) return;
    if (!std::all_of(packet.begin() + HEADER + 1, packet.end(), [](std::uint8_t b) { return b == 0xFF; })) return;
    packet[1] = static_cast<std::uint8_t>(packet[1] & ~UNIT_START);
    packet[HEADER] = 0xFF;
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
    std::vector<TTsPacket> streams[] = {titles.TakePackets(), summaries.TakePackets()};
    for (auto& stream : streams)
        for (auto& packet : stream)
            ClearStuffingUnitStart(packet);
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

/// A libdvbpsi decoder that only gathers: every complete section is counted and freed.
struct TGatherDecoder
{
    DVBPSI_DECODER_COMMON
    std::size_t Sections;
    std::size_t SectionBytes;
};

void Gather(dvbpsi_t* handle, dvbpsi_psi_section_t* section)
{
    auto* decoder = reinterpret_cast<TGatherDecoder*>(handle->p_decoder);
    for (auto* s = section; s != nullptr; s = s->p_next) {
        ++decoder->Sections;
        decoder->SectionBytes += std::size_t{s->i_length} + 3;
    }
    dvbpsi_DeletePSISections(section);
}

struct TGatherResult
{
    double Seconds = 0;
    std::size_t Sections = 0;
    std::size_t SectionBytes = 0;
};

TGatherResult TimeLibdvbpsi(const std::vector<std::vector<TTsPacket>>& packetsByPid)
{
    std::vector<dvbpsi_t*> handles;
    for (std::size_t i = 0; i < packetsByPid.size(); ++i) {
        dvbpsi_t* handle = dvbpsi_new(nullptr, DVBPSI_MSG_NONE);
        auto* decoder = static_cast<TGatherDecoder*>(dvbpsi_decoder_new(&Gather, 4096, true, sizeof(TGatherDecoder)));
        decoder->Sections = 0;
        decoder->SectionBytes = 0;
        handle->p_decoder = DVBPSI_DECODER(decoder);
        handles.push_back(handle);
    }
    // The packets of each PID are pushed in their order; the two PIDs are independent, so going through one and
    // then the other gathers the same sections as the interleaved order would.
    const auto start = TClock::now();
    for (std::size_t i = 0; i < packetsByPid.size(); ++i)
        for (const TTsPacket& packet : packetsByPid[i])
            dvbpsi_packet_push(handles[i], const_cast<std::uint8_t*>(packet.data()));
    const auto stop = TClock::now();
    TGatherResult result{std::chrono::duration<double>(stop - start).count(), 0, 0};
    for (dvbpsi_t* handle : handles) {
        auto* decoder = reinterpret_cast<TGatherDecoder*>(handle->p_decoder);
        result.Sections += decoder->Sections;
        result.SectionBytes += decoder->SectionBytes;
        dvbpsi_decoder_delete(handle->p_decoder);
        handle->p_decoder = nullptr;
        dvbpsi_delete(handle);
    }
    return result;
}

#endif

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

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
    std::printf("libdvbpsi:   %.2f ms median of %d (%.0f MB/s of payload); %zu sections of the %zu written, %zu "
                "section bytes\n",
                theirsMedian * 1e3, rounds, mb / theirsMedian, gathered.Sections, written, gathered.SectionBytes);
    std::printf("MediaHighway decode: %.2fx libdvbpsi\n", theirsMedian / oursMedian);
#else
    std::printf("libdvbpsi was not found at build time: no ratio\n");
#endif
    return 0;
}
