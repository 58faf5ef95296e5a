// What the tsgen tests of both carousels share: reading a fixture guide, comparing section lists down to the first
// differing byte, repeating a pass, cutting a recording into its packets, and running the command at a fixed time.
#pragma once

#include "UEpgDates.h"
#include "UGuideDescription.h"
#include "UMHWCarousel.h"
#include "UTsPackets.h"
#include "UTsgenCommand.h"

#include "UFixedClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace TsgenTest {

/// The guide of a description file that must read cleanly.
inline TGuideDescription ReadFixtureGuide(const std::filesystem::path& file)
{
    const TDescriptionResult read = ReadGuideDescription(file);
    EXPECT_TRUE(read.Ok) << read.Message;
    return read.Guide;
}

/// Up to `count` bytes from `from` as "0A 1B ...".
inline std::string HexDump(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t count = 16)
{
    std::string text;
    for (std::size_t i = from; i < std::min(bytes.size(), from + count); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X ", bytes[i]);
        text += byte;
    }
    return text;
}

/// Empty when equal; otherwise the first differing section and byte, with a dump of both at that offset.
inline std::string FirstDifference(const std::vector<TSection>& actual, const std::vector<TSection>& expected)
{
    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        if (actual[i] == expected[i]) continue;
        std::size_t at = 0;
        while (at < actual[i].size() && at < expected[i].size() && actual[i][at] == expected[i][at])
            ++at;
        return "section " + std::to_string(i) + " (sizes " + std::to_string(actual[i].size()) + " / " +
               std::to_string(expected[i].size()) + ") differs at offset " + std::to_string(at) + ": got " +
               HexDump(actual[i], at) + "wanted " + HexDump(expected[i], at);
    }
    if (actual.size() != expected.size())
        return "got " + std::to_string(actual.size()) + " sections, wanted " + std::to_string(expected.size());
    return {};
}

inline std::vector<TSection> Repeated(const std::vector<TSection>& sections, int times)
{
    std::vector<TSection> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), sections.begin(), sections.end());
    return all;
}

/// The recording's packets; its size must be a whole number of packets.
inline std::vector<TTsPacket> SplitPackets(const std::string& bytes)
{
    EXPECT_EQ(bytes.size() % TTsFormat::PACKET_SIZE, 0u);
    std::vector<TTsPacket> packets(bytes.size() / TTsFormat::PACKET_SIZE);
    for (std::size_t i = 0; i < packets.size(); ++i)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * TTsFormat::PACKET_SIZE), TTsFormat::PACKET_SIZE,
                    packets[i].begin());
    return packets;
}

struct TRun
{
    int Code = -1;
    std::string Out;
    std::string Err;
};

/// tsgen with the arguments, on a clock that says 21:10 on Wednesday 5 March 2025.
inline TRun Tsgen(const std::vector<std::string>& arguments)
{
    const TFixedClock clock(EncodeDateTime(2025, 3, 5, 21, 10, 0, 0));
    std::ostringstream out, err;
    TRun run;
    run.Code = RunTsgen(arguments, clock, out, err);
    run.Out = out.str();
    run.Err = err.str();
    return run;
}

} // namespace TsgenTest
