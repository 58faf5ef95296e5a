// Repeats the pass through one packetizer per PID, so that continuity counters and the packing run on across
// passes, and interleaves the two PIDs.
#include "UMHWRecording.h"

#include <algorithm>

// Fails early with Ok false, a message and empty Bytes; the sections are built once and the same
// ones are fed to the packetizers on each pass.
TRecordingResult BuildMHWRecording(const TGuideDescription& guide, const TDateParts& scanDate,
                                   const TRecordingOptions& options)
{
    TRecordingResult result;
    if (options.Passes < 1 || options.Passes > TRecordingOptions::MAX_PASSES) {
        result.Message = "the number of passes must be 1 to " + std::to_string(TRecordingOptions::MAX_PASSES);
        return result;
    }
    TCarouselOptions carousel;
    carousel.EmptyTitleEntries = options.EmptyTitleEntries;
    carousel.StrayTableIds = options.StrayTableIds;
    carousel.Seed = options.Seed;
    TCarouselResult pass = BuildCarouselPass(guide, scanDate, carousel);
    if (!pass.Ok) {
        result.Message = std::move(pass.Message);
        return result;
    }

    // Titles may not span packets: the pointer byte and three 46-byte titles take 139 of the 184
    // payload bytes, and a fourth would end at 185, so it opens a new packet.
    TTsPacketizer titles(TMHWTables::PID_TITLES, {options.Packing, false, options.Seed});
    // The shifted seed gives this PID its own tight-or-loose draws under Mixed packing; at the
    // largest seed it wraps to 0.
    TTsPacketizer summaries(TMHWTables::PID_SUMMARIES, {options.Packing, true, options.Seed + 1});
    for (int i = 0; i < options.Passes; ++i) {
        const bool added = std::all_of(pass.Pass.Titles.begin(), pass.Pass.Titles.end(),
                                       [&](const auto& s) { return titles.Add(s); }) &&
                           std::all_of(pass.Pass.Summaries.begin(), pass.Pass.Summaries.end(),
                                       [&](const auto& s) { return summaries.Add(s); });
        if (!added) {
            result.Message = "a section of the carousel does not fit the packets (a fault of tsgen)";
            return result;
        }
    }
    // Taken only after the last pass, because TakePackets closes the open packet and pays off owed
    // stuffing. On a tie Multiplex picks the earlier stream, here the titles.
    const std::vector<TTsPacket> streams[] = {titles.TakePackets(), summaries.TakePackets()};
    TMultiplexOptions multiplex;
    multiplex.Seed = options.Seed;
    result.Bytes = Multiplex(streams, multiplex);
    result.Titles = pass.Pass.Titles.size();
    // A successful pass begins with the channel and theme tables, so the subtraction cannot wrap.
    result.Summaries = pass.Pass.Summaries.size() - 2;
    result.Ok = true;
    return result;
}
