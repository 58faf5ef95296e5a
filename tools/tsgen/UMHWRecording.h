// A whole MediaHighway recording: the carousel pass repeated, each PID packed into packets, the PIDs interleaved.
#pragma once

#include "UMHWCarousel.h"
#include "UTsPacketizer.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct TRecordingOptions
{
    static constexpr int MAX_PASSES = 100;

    /// Carousel passes one after the other; a scan needs two and a bit, more when the replay does not loop.
    int Passes = 3;
    TPacking Packing = TPacking::Tight;
    /// Varies the carousel's codes and stray bytes, the mixed packing and the interleave.
    std::uint32_t Seed = 1;
    bool EmptyTitleEntries = true;
    bool StrayTableIds = true;
};

struct TRecordingResult
{
    bool Ok = false;
    std::string Message;
    std::string Bytes;         ///< the TS recording, 188-byte packets
    std::size_t Titles = 0;    ///< title sections of one pass, empty entries included
    std::size_t Summaries = 0; ///< summary sections of one pass
};

TRecordingResult BuildMHWRecording(const TGuideDescription& guide, const TDateParts& scanDate,
                                   const TRecordingOptions& options = {});
