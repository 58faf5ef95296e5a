// The MediaHighway tables of one carousel pass, built from a guide description for a scan on a given date: the
// titles for PID 210; the channel table, the theme table and the summaries for PID 211.
#pragma once

#include "UGuideDescription.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// One complete section, from its table id to its last byte.
using TSection = std::vector<std::uint8_t>;

struct TMHWTables
{
    static constexpr std::uint16_t PID_TITLES = 210;
    static constexpr std::uint16_t PID_SUMMARIES = 211;
    static constexpr std::uint8_t TABLE_TITLE = 0x90;   ///< on PID 210
    static constexpr std::uint8_t TABLE_SUMMARY = 0x90; ///< on PID 211
    static constexpr std::uint8_t TABLE_CHANNELS = 0x91;
    static constexpr std::uint8_t TABLE_THEMES = 0x92;
    /// High nibble of byte 1 of every section; the receiver drops sections with other flags.
    static constexpr std::uint8_t SECTION_FLAGS = 0x70;
    static constexpr std::size_t HEADER_SIZE = 3;
    static constexpr std::size_t MAX_SECTION_SIZE = 4095 + HEADER_SIZE;
    static constexpr std::size_t TITLE_SECTION_SIZE = 46;
    static constexpr std::uint8_t EMPTY_TITLE_CHANNEL = 0xFF;
    static constexpr std::size_t SUMMARY_HEADER_SIZE = 11; ///< up to the first entry
    static constexpr std::size_t SUMMARY_ENTRY_SIZE = 7;
    static constexpr std::size_t CHANNEL_ENTRY_SIZE = 22;
    static constexpr std::size_t THEME_NAMES_OFFSET = 19;
};

/// The 3-bit day code and 5-bit hour code of a title (byte 5: day << 5 | hour).
struct TStartCode
{
    std::uint8_t Day = 0;
    std::uint8_t Hour = 0;
    bool operator==(const TStartCode&) const = default;
};

/// Sunday has two day codes; both are broadcast.
enum class TSundayCode { Seven, Zero };

/// True for the provider whose small-hours codes the program does not move to the following day.
bool SmallHoursKeepTheirDay(std::string_view provider);

/// The codes that make a scan on `scanDate` place a programme of `date` at `hour`: hours 6-11 are sent as hour + 2,
/// 12-23 as hour + 4, both with the weekday of the date; 0-5 as the hour itself with the weekday before (unless
/// `smallHoursKeepDay`). Nothing when the date lies outside the scan date and the six days after, or the hour is
/// not 0-23.
std::optional<TStartCode> EncodeStartCode(const TDateParts& scanDate, const TDateParts& date, int hour,
                                          bool smallHoursKeepDay, TSundayCode sunday = TSundayCode::Seven);

/// Channel table: 0xFF, then per channel network id, TS id, service id (16 bits each) and the name padded with
/// blanks to 16 bytes. At most 186 channels with names of up to 16 bytes (FindGuideFault checks both).
TSection ChannelSection(std::span<const TGuideChannel> channels);

/// Theme table: 16 group starts (0xFF = group absent), then 15-byte names. A receiver reads the groups in turn
/// from group 0 and stores each group's names up to the start of the next group, so the table carries blank names
/// where the guide leaves a position or a whole group empty, and a blank one-name group after the last group that
/// has more than one name. The themes must pass FindGuideFault.
TSection ThemeSection(std::span<const TGuideTheme> themes);

/// Title (always 46 bytes). `unused` fills the bytes the receiver skips (offsets 7-8 and 42-45).
TSection TitleSection(std::uint8_t channel, std::uint8_t theme, TStartCode code, int minute, bool hasSummary,
                      std::uint16_t duration, std::string_view title, std::uint32_t eventKey, std::uint32_t programId,
                      std::span<const std::uint8_t, 6> unused);

/// Summary: programme id, the 0xFF 0xFF marker, a not-used byte, the entry count, the entries, then the text up to
/// the end of the section. `entries` must hold a whole number of 7-byte entries (at most 255), and the section at
/// most 4098 bytes.
TSection SummarySection(std::uint32_t programId, std::span<const std::uint8_t> entries, std::string_view text,
                        std::uint8_t unused = 0x00);

struct TCarouselOptions
{
    /// An empty title entry (channel 0xFF) after the first title and then every 40 titles.
    bool EmptyTitleEntries = true;
    /// Table-id look-alikes (0x90-0x92) in the bytes a receiver skips: unused title bytes, summary entries.
    bool StrayTableIds = true;
    /// Varies the Sunday code, the number of summary entries and the stray bytes.
    std::uint32_t Seed = 1;
};

struct TCarouselPass
{
    std::vector<TSection> Titles;    ///< PID 210, the programmes by date, channel and time, with empty entries
    std::vector<TSection> Summaries; ///< PID 211: the channel table, the theme table, then the summaries
};

struct TCarouselResult
{
    bool Ok = false;
    std::string Message;
    TCarouselPass Pass;
};

/// The sections of one pass; every pass of a recording is the same. Refuses a guide that breaks the description
/// rules, a programme outside the week of the scan, and a guide a scan could never finish: one without programmes
/// or without any summary (a scan ends once the first title has come round twice more and the first summary once).
TCarouselResult BuildCarouselPass(const TGuideDescription& guide, const TDateParts& scanDate,
                                  const TCarouselOptions& options = {});
