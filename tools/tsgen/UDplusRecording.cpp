// Repeats the pass through one packetizer per PID, so that continuity counters and the packing run on across
// passes, and interleaves the three PIDs in proportion to their sizes.
#include "UDplusRecording.h"

#include <algorithm>

// Checks the options first, builds one carousel pass, sends each PID's sections through a
// packetizer as often as Passes asks, then multiplexes the three packet lists into Bytes. Each
// early return leaves Ok false with the reason in Message; Ok turns true only after the last step.
TDplusRecordingResult BuildDplusRecording(const TGuideDescription& guide, const TDplusRecordingOptions& options)
{
    TDplusRecordingResult result;
    if (options.Passes < 1 || options.Passes > TDplusRecordingOptions::MAX_PASSES) {
        result.Message = "the number of passes must be 1 to " + std::to_string(TDplusRecordingOptions::MAX_PASSES);
        return result;
    }
    if (options.ScanDate) {
        if (const auto fault = FindProgrammeOutsideWeek(guide, *options.ScanDate)) {
            result.Message = fault->Message;
            return result;
        }
    }
    TDplusCarouselOptions carousel;
    carousel.StrayTableIds = options.StrayTableIds;
    carousel.IgnoredSections = options.IgnoredSections;
    carousel.Seed = options.Seed;
    TDplusCarouselResult pass = BuildDplusCarouselPass(guide, carousel);
    if (!pass.Ok) {
        result.Message = std::move(pass.Message);
        return result;
    }

    using T = TDplusTables;
    // The order here fixes each PID's index in Streams and its packing seed. The entries point
    // into pass.Pass, so the pass may be moved into the result only after the loop.
    const std::pair<std::uint16_t, const std::vector<TSection>*> pids[] = {{T::PID_TABLES, &pass.Pass.Tables},
                                                                           {T::PID_EVENTS, &pass.Pass.Events},
                                                                           {T::PID_SUMMARIES, &pass.Pass.Summaries}};
    std::vector<TTsPacket> packets[std::size(pids)];
    for (std::size_t i = 0; i < std::size(pids); ++i) {
        const auto& [pid, sections] = pids[i];
        // Adding the index gives each PID its own seed: Seed 1 packs the three with 1, 2 and 3.
        TDplusPacketizer packetizer(pid, T::TABLE_OTHER, {options.Packing, options.Seed + static_cast<unsigned>(i)});
        for (int n = 0; n < options.Passes; ++n) {
            // Used for its side effect: Add runs on the sections in order, and the first one
            // refused ends the build.
            if (!std::all_of(sections->begin(), sections->end(), [&](const auto& s) { return packetizer.Add(s); })) {
                result.Message = "a section of the carousel does not fit the packets (a fault of tsgen)";
                return result;
            }
        }
        packets[i] = packetizer.TakePackets();
        result.Streams[i].Pid = pid;
        result.Streams[i].Sections = packetizer.Sections();
    }
    TMultiplexOptions multiplex;
    multiplex.Seed = options.Seed;
    result.Bytes = Multiplex(packets, multiplex);
    // The packets move out only after Multiplex has had them; moved earlier, they would leave it
    // empty lists.
    for (std::size_t i = 0; i < std::size(pids); ++i)
        result.Streams[i].Packets = std::move(packets[i]);
    result.Pass = std::move(pass.Pass);
    result.Ok = true;
    return result;
}
