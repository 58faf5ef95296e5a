// tsgen's recordings read back by libdvbpsi, a demuxer that shares no code with ours and sees the whole packets:
// it must find exactly the sections each recording was made of, PID by PID and in order, whatever the packing.
#include "UDemoGuide.h"
#include "UDplusDemoGuide.h"
#include "UDplusRecording.h"
#include "UMHWCarousel.h"
#include "UMHWRecording.h"
#include "UTsPacketizer.h"

#include "../support/UDvbpsiSections.h"
#include "../support/UTsgenTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace TsgenTest;

namespace {

const TDateParts SCAN_DATE{2025, 3, 5};

std::filesystem::path Fixture(const char* name)
{
    return std::filesystem::path(ORBILISTA_TEST_SOURCE_DIR) / "fixtures" / name;
}

using TExpected = std::vector<std::pair<std::uint16_t, std::vector<TSection>>>;

/// libdvbpsi's sections of each PID against the ones the recording was meant to carry, with nothing else
/// reported (no discontinuity, no section too long).
void ExpectSections(const std::string& recording, const TExpected& expected)
{
    std::vector<std::uint16_t> pids;
    for (const auto& [pid, sections] : expected)
        pids.push_back(pid);
    TDvbpsiSections gathered(pids);
    gathered.PushRecording({reinterpret_cast<const std::uint8_t*>(recording.data()), recording.size()});
    for (const auto& [pid, sections] : expected) {
        SCOPED_TRACE("PID " + std::to_string(pid));
        std::vector<TSection> found;
        for (const TDvbpsiSection& section : gathered.Sections(pid))
            found.push_back(section.Bytes);
        EXPECT_EQ(FirstDifference(found, sections), "");
        std::string messages;
        for (const std::string& message : gathered.Messages(pid))
            messages += message + "\n";
        EXPECT_EQ(messages, "");
    }
}

struct TRecordingCase
{
    const char* Name;
    const char* Fixture; ///< a description in tests/fixtures, or nullptr for the demo guide
    TPacking Packing;
    int Passes;
    std::uint32_t Seed;
};

} // namespace

TEST(IndependentDemuxer, FindsEverySectionOfEachMediaHighwayRecording)
{
    const TRecordingCase cases[] = {
        {"the demo as the demo folder gets it", nullptr, TPacking::Tight, 1, 1},
        {"the demo with tsgen's defaults", nullptr, TPacking::Tight, 3, 1},
        {"the fixture, tight", "mhw-small.guide", TPacking::Tight, 3, 3},
        {"the fixture, loose", "mhw-small.guide", TPacking::Loose, 3, 3},
        {"the fixture, mixed", "mhw-small.guide", TPacking::Mixed, 2, 5},
    };
    for (const TRecordingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TGuideDescription guide = c.Fixture ? ReadFixtureGuide(Fixture(c.Fixture)) : BuildDemoGuide(SCAN_DATE);
        TRecordingOptions options;
        options.Packing = c.Packing;
        options.Passes = c.Passes;
        options.Seed = c.Seed;
        const TRecordingResult recording = BuildMHWRecording(guide, SCAN_DATE, options);
        ASSERT_TRUE(recording.Ok) << recording.Message;
        TCarouselOptions carousel;
        carousel.Seed = c.Seed;
        const TCarouselPass pass = BuildCarouselPass(guide, SCAN_DATE, carousel).Pass;
        ExpectSections(recording.Bytes, {{TMHWTables::PID_TITLES, Repeated(pass.Titles, c.Passes)},
                                         {TMHWTables::PID_SUMMARIES, Repeated(pass.Summaries, c.Passes)}});
    }
}

TEST(IndependentDemuxer, FindsEverySectionOfEachDigitalPlusRecording)
{
    const TRecordingCase cases[] = {
        {"the demo as the demo folder gets it", nullptr, TPacking::Tight, 1, 1},
        {"the demo with tsgen's defaults", nullptr, TPacking::Tight, 4, 1},
        {"the fixture, tight", "dplus-small.guide", TPacking::Tight, 4, 3},
        {"the fixture, loose", "dplus-small.guide", TPacking::Loose, 2, 3},
        {"the fixture, mixed", "dplus-small.guide", TPacking::Mixed, 2, 5},
    };
    for (const TRecordingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TGuideDescription guide =
            c.Fixture ? ReadFixtureGuide(Fixture(c.Fixture)) : BuildDplusDemoGuide(SCAN_DATE);
        TDplusRecordingOptions options;
        options.Packing = c.Packing;
        options.Passes = c.Passes;
        options.Seed = c.Seed;
        const TDplusRecordingResult recording = BuildDplusRecording(guide, options);
        ASSERT_TRUE(recording.Ok) << recording.Message;
        TExpected expected;
        for (const TDplusStream& stream : recording.Streams)
            expected.emplace_back(stream.Pid, stream.Sections);
        ExpectSections(recording.Bytes, expected);
    }
}

// The packing's corners, which a guide meets only now and then: sections from 3 bytes to the 4098 a length field
// allows, sizes that end exactly at a payload's end, sections whose last bytes are 0xFF, and long sections right
// after long ones (the packets owed stuffing in between carry no section).
TEST(IndependentDemuxer, FindsEverySectionThePacketizerPacksInEveryPacking)
{
    std::mt19937 random(17);
    const auto section = [&](std::size_t size, bool endsInStuffing) {
        TSection bytes(size);
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        bytes[0] = 0x91;
        bytes[1] = static_cast<std::uint8_t>(0x70 | (size - 3) >> 8);
        bytes[2] = static_cast<std::uint8_t>((size - 3) & 0xFF);
        if (size > 3) bytes.back() = endsInStuffing ? 0xFF : 0x20;
        return bytes;
    };
    std::vector<TSection> sections;
    for (const std::size_t size : {3, 4, 181, 182, 183, 184, 185, 367, 368, 369, 552, 4097, 4098})
        for (const bool stuffed : {false, true})
            sections.push_back(section(size, stuffed));
    for (int i = 0; i < 300; ++i)
        sections.push_back(section(random() % 3 == 0 ? 3 + random() % 4096 : 3 + random() % 400, random() % 5 == 0));
    for (int i = 0; i < 6; ++i)
        sections.push_back(section(1000 + 184 * i, i % 2 == 0));

    for (const TPacking packing : {TPacking::Tight, TPacking::Loose, TPacking::Mixed}) {
        SCOPED_TRACE("packing " + std::to_string(static_cast<int>(packing)));
        TTsPacketizer packetizer(TMHWTables::PID_SUMMARIES, {packing, true, 9});
        for (const TSection& s : sections)
            ASSERT_TRUE(packetizer.Add(s));
        const std::vector<TTsPacket> streams[] = {packetizer.TakePackets()};
        ExpectSections(Multiplex(streams), {{TMHWTables::PID_SUMMARIES, sections}});
    }
}
