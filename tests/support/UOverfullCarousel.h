// A MediaHighway carousel of more programmes than the store holds, for the tests that a full store keeps what
// fits and says what it dropped. A guide description stops at the store's limit, so the carousel is built from
// two halves, each a sound guide of its own, whose titles and summaries are sent one pass after the other.
#pragma once

#include "UEpgDates.h"
#include "UGuideDescription.h"
#include "UMHWCarousel.h"
#include "UTsPacketizer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OverfullCarousel {

constexpr int CHANNELS = 100;
constexpr int SLOT_MINUTES = 15; ///< each channel's programmes follow each other, 96 a day

/// Programmes `first` to `first + count - 1` of the whole carousel on the week from `scanDay`: short titles, one
/// theme, programme ids from 1; the half's first programme carries the one summary a scan of it needs.
inline TGuideDescription Half(std::size_t first, std::size_t count, const TDateParts& scanDay)
{
    TGuideDescription guide;
    guide.Provider = "Canal Demo";
    for (int channel = 1; channel <= CHANNELS; ++channel)
        guide.Channels.push_back({channel, 1, 1, static_cast<std::uint16_t>(channel), "C" + std::to_string(channel)});
    guide.Themes.push_back({0, 0, "Cine"});
    const double day0 = EncodeDate(scanDay.Year, scanDay.Month, scanDay.Day);
    constexpr int slotsPerDay = 24 * 60 / SLOT_MINUTES;
    for (std::size_t i = first; i < first + count; ++i) {
        const auto slot = static_cast<int>(i / CHANNELS);
        TGuideProgramme programme;
        programme.Channel = static_cast<int>(i % CHANNELS) + 1;
        programme.Date = DecodeDate(IncDay(day0, slot / slotsPerDay));
        programme.Hour = slot % slotsPerDay * SLOT_MINUTES / 60;
        programme.Minute = slot % slotsPerDay * SLOT_MINUTES % 60;
        programme.Duration = SLOT_MINUTES;
        programme.ProgramId = static_cast<std::uint32_t>(i + 1);
        programme.EventKey = static_cast<std::uint32_t>(i + 1);
        programme.Title = "P";
        if (i == first) programme.Summary = "S";
        guide.Programmes.push_back(programme);
    }
    return guide;
}

/// A recording of `passes` passes of a carousel of `programmes` programmes (at most twice the store's limit), for
/// a scan on `scanDay`; empty (with a test failure) when a half cannot be built.
inline std::string Recording(std::size_t programmes, const TDateParts& scanDay, int passes = 1)
{
    const std::size_t firstHalf = programmes / 2;
    TCarouselOptions options;
    options.EmptyTitleEntries = false;
    options.StrayTableIds = false;
    const TCarouselResult a = BuildCarouselPass(Half(0, firstHalf, scanDay), scanDay, options);
    const TCarouselResult b = BuildCarouselPass(Half(firstHalf, programmes - firstHalf, scanDay), scanDay, options);
    EXPECT_TRUE(a.Ok) << a.Message;
    EXPECT_TRUE(b.Ok) << b.Message;
    if (!a.Ok || !b.Ok) return {};
    // Both halves name the same channels and themes: the second half's tables (its first two sections) are left out.
    std::vector<TSection> titles = a.Pass.Titles;
    titles.insert(titles.end(), b.Pass.Titles.begin(), b.Pass.Titles.end());
    std::vector<TSection> summaries = a.Pass.Summaries;
    summaries.insert(summaries.end(), b.Pass.Summaries.begin() + 2, b.Pass.Summaries.end());

    TTsPacketizer titlePackets(TMHWTables::PID_TITLES, {TPacking::Tight, false, 1});
    TTsPacketizer summaryPackets(TMHWTables::PID_SUMMARIES, {TPacking::Tight, true, 2});
    for (int pass = 0; pass < passes; ++pass) {
        for (const TSection& section : titles)
            EXPECT_TRUE(titlePackets.Add(section));
        for (const TSection& section : summaries)
            EXPECT_TRUE(summaryPackets.Add(section));
    }
    const std::vector<TTsPacket> streams[] = {titlePackets.TakePackets(), summaryPackets.TakePackets()};
    return Multiplex(streams);
}

} // namespace OverfullCarousel
