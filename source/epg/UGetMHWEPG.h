// The MediaHighway guide decoder: programme titles from PID 210, summaries, the channel table and the theme
// table from PID 211, appended to the store as the capture callbacks deliver them.
#pragma once

#include "UEpgStore.h"
#include "UMHWSectionAssembler.h"

#include <cstdint>

class TMHWDecoder
{
public:
    static constexpr std::uint16_t PID_TITLES = 210;
    static constexpr std::uint16_t PID_SUMMARIES = 211;

    explicit TMHWDecoder(TEpgStore& store) noexcept;

    // The bodies of the two capture callbacks. They may run on two threads at once: the title side writes only
    // Programs, ProgramCount, ProgramIdList, TitleRepeatCount and EventsWanted; the summary side only
    // Summaries, SummaryCount, Channels, ChannelCount, ThemeTable, SummaryRepeatCount, SummariesWanted,
    // ChannelsWanted and ThemesWanted. A call with no data or more than 920 bytes is ignored.

    /// PID 210: table 0x90, programme titles.
    void OnTitleData(const std::uint8_t* data, std::int32_t count) noexcept;
    /// PID 211: tables 0x90 (summaries), 0x91 (channels) and 0x92 (themes).
    void OnSummaryData(const std::uint8_t* data, std::int32_t count) noexcept;

    /// Both assemblers back to searching; for the store's reset, when no capture filter is installed.
    void ResetAssemblers() noexcept;

private:
    TEpgStore& m_store;
    TMHWSectionAssembler m_titleAssembler{TMHWStream::Titles};
    TMHWSectionAssembler m_summaryAssembler{TMHWStream::Summaries};
};
