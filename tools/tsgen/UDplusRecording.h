// A whole Digital+ recording: the carousel pass repeated, each of the three PIDs packed into packets, the PIDs
// interleaved with null packets and an unrelated PID.
#pragma once

#include "UDplusCarousel.h"
#include "UDplusPacketizer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TDplusRecordingOptions
{
    static constexpr int MAX_PASSES = 100;

    /// Carousel passes one after the other. A scan reads PID 561 until both tables are in, then the events until
    /// the first has come round twice more, then the summaries until the first comes round again: some four
    /// passes when the replay does not loop.
    int Passes = 4;
    TPacking Packing = TPacking::Tight;
    /// Varies the carousel's section sizes, layouts and unused bytes, the mixed packing and the interleave.
    std::uint32_t Seed = 1;
    bool StrayTableIds = true;
    bool IgnoredSections = true;
    /// When set, a programme outside the week of a scan on this day is refused.
    std::optional<TDateParts> ScanDate;
};

/// One PID of the recording.
struct TDplusStream
{
    std::uint16_t Pid = 0;
    std::vector<TSection> Sections; ///< every section in stream order, all passes, packing fillers included
    std::vector<TTsPacket> Packets;
};

struct TDplusRecordingResult
{
    bool Ok = false;
    std::string Message;
    std::string Bytes; ///< the TS recording, 188-byte packets
    /// PIDs 561, 564 and 566, as the recording carries them.
    std::array<TDplusStream, 3> Streams;
    TDplusPass Pass; ///< the sections of one pass, before packing
};

TDplusRecordingResult BuildDplusRecording(const TGuideDescription& guide, const TDplusRecordingOptions& options = {});
