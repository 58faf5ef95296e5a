// Section layouts of the Digital+ tables and the encodings they use: BCD times, Modified Julian Dates, 16-bit event
// ids with their low byte first, the key a receiver derives from channel and start, and summaries cut into the
// length-prefixed texts a summary section carries.
//
// PID 561 carries the channel table and the theme table (both table 0xC8) among sections of other ids; PID 564
// the event sections (0xE6); PID 566 the summary sections (0x96), each closed by its CRC. Sections are at most
// 4095 bytes, header included, because the receiver refuses longer ones.
#pragma once

#include "UGuideDescription.h"
#include "UMHWCarousel.h" // TSection

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TDplusTables
{
    static constexpr std::uint16_t PID_TABLES = 561;
    static constexpr std::uint16_t PID_EVENTS = 564;
    static constexpr std::uint16_t PID_SUMMARIES = 566;
    static constexpr std::uint8_t TABLE_CHANNELS_THEMES = 0xC8; ///< byte 3 tells the two tables apart
    static constexpr std::uint8_t CHANNEL_TABLE = 0;
    static constexpr std::uint8_t THEME_TABLE = 1;
    static constexpr std::uint8_t TABLE_EVENTS = 0xE6;
    static constexpr std::uint8_t TABLE_SUMMARY = 0x96;
    /// Not decoded, but wanted on all three PIDs: a receiver accepts a section only when a wanted one follows.
    static constexpr std::uint8_t TABLE_OTHER = 0xC0;
    /// The table ids a receiver looks for on each PID.
    static constexpr std::array<std::uint8_t, 6> WANTED_TABLES = {0xC0, 0xC8, 0xFD, 0xFE, 0xF0, 0xE1};
    static constexpr std::array<std::uint8_t, 2> WANTED_EVENTS = {0xE6, 0xC0};
    static constexpr std::array<std::uint8_t, 2> WANTED_SUMMARIES = {0x96, 0xC0};

    /// High nibble of byte 1 (the low nibble holds the top of the length).
    static constexpr std::uint8_t SECTION_FLAGS = 0xB0;
    static constexpr std::size_t HEADER_SIZE = 3;
    static constexpr std::size_t MAX_SECTION_SIZE = 4095;
    static constexpr std::size_t CRC_SIZE = 4;

    static constexpr std::size_t CHANNEL_COUNT_OFFSET = 120; ///< bytes 4-119 are not used
    static constexpr std::size_t CHANNEL_RECORD_SIZE = 6;    ///< network id, TS id, service id
    static constexpr std::size_t THEME_GROUPS_OFFSET = 4;
    /// Theme and group names: 0xE0 + length, then the name.
    static constexpr std::uint8_t NAME_MARK = 0xE0;
    static constexpr std::uint8_t COUNT_MARK = 0xC0;

    static constexpr std::size_t EVENT_GROUP_OFFSET = 7;
    static constexpr std::size_t EVENT_RECORDS_OFFSET = 18;
    static constexpr std::size_t EVENT_RECORD_SIZE = 15; ///< plus the title
    static constexpr std::uint8_t EVENT_END = 0xFF;
    /// The receiver passes event sections of up to this size over.
    static constexpr std::size_t MIN_EVENT_SECTION_SIZE = 27;

    static constexpr std::size_t SUMMARY_FIRST_TEXT_OFFSET = 12; ///< bytes 5-11 are not used
    static constexpr std::size_t SUMMARY_UNUSED_SIZE = 7;
    static constexpr std::uint8_t SUMMARY_MORE_TEXTS = 0xF0; ///< + the number of texts that follow
    static constexpr std::uint8_t SUMMARY_LAST_TEXT = 0xF1;
    static constexpr std::size_t SUMMARY_TEXT_SIZE = 255;
    static constexpr std::size_t MAX_MORE_TEXTS = 15;
    static constexpr std::size_t MAX_SUMMARY_TEXTS = 1 + MAX_MORE_TEXTS + 1;

    static constexpr std::size_t CHANNEL_NAME_SIZE = 15; ///< a 4-bit length
    static constexpr int MAX_CHANNEL_NUMBER = 255;       ///< channel byte 0-254
    static constexpr std::size_t MAX_TITLE_SIZE = 63;    ///< 0xC0 + length, at least 1
    static constexpr int MAX_DURATION = 4095;            ///< 12 bits
    static constexpr int MAX_THEME_POSITION = 63;        ///< 0xC0 + position
};

/// Two BCD digits, tens in the high nibble: 21 gives 0x21. `value` must be 0-99.
std::uint8_t ToBcd(int value);

/// The Modified Julian Date of an existing date from 17 November 1858 (MJD 0) to 22 April 2038 (MJD 65535);
/// nothing for any other date.
std::optional<std::uint16_t> ModifiedJulianDate(const TDateParts& date);

/// The key a receiver gives a programme: the decimal number written as the channel number followed by the day of
/// month, hour and minute of its start, two digits each. Channel 4 on the 1st at 21:30 gives 4012130.
std::uint32_t DplusEventKey(int channel, int dayOfMonth, int hour, int minute);

/// One event record: 15 bytes and the title.
struct TDplusEventRecord
{
    std::uint8_t ChannelByte = 0; ///< the receiver's channel number less 1
    std::uint16_t Mjd = 0;
    int Hour = 0;           ///< 0-23, sent in BCD
    int Minute = 0;         ///< 0-59, sent in BCD
    int Duration = 0;       ///< 0-4095 minutes, in the upper 12 bits of a 16-bit field
    std::string_view Title; ///< 1-63 bytes
    int Theme = 0;          ///< position within the section's theme group, 0-63
    std::uint16_t EventId = 0;
    std::uint8_t DurationLowBits = 0; ///< the 4 bits under the duration, not used
    std::uint8_t Unused[3] = {};      ///< bytes 1, 2 and 7 of the record, not used
};

/// Event section: 18 header bytes, byte 7 being 0xC0 + the theme group of every record, then the records back to
/// back, each ending in 0xFF. `number` fills header bytes 3-4; with `stray`, other unused header bytes hold
/// table-id look-alikes (none of which a receiver reading from a section start ever meets). The records must
/// keep the section within 4095 bytes.
TSection DplusEventSection(int group, std::span<const TDplusEventRecord> records, std::uint16_t number, bool stray);

/// Channel table: byte 3 = 0, 116 unused bytes, the channel count, one 6-byte record per channel (network id,
/// TS id, service id), the names (a byte whose low nibble is the length, then the name), and two package entries
/// with their texts. The channels are numbered 1, 2, 3... and their names have at most 15 bytes.
TSection DplusChannelTable(std::span<const TGuideChannel> channels, bool stray);
std::size_t DplusChannelTableSize(std::span<const TGuideChannel> channels);

/// The theme table's groups in order, each as its own name and then its themes by position: a group takes its
/// name from position 0 of the guide's themes. Groups and positions the guide leaves out are sent with empty
/// names, so that group g is the g-th group and theme p the p-th name of its group. As a receiver reads only the
/// name of the last group, a one-blank group is added after a last group that has themes or no name.
std::vector<std::vector<std::string>> DplusThemeGroups(std::span<const TGuideTheme> themes);

/// Theme table: byte 3 = 1, the group count, the offsets of the group records, then per group a record (0xC0 + its
/// number of themes, the offsets of its names) and its names (0xE0 + length, then the name). Offsets count from
/// byte 3. The section ends with the name of the last group.
TSection DplusThemeTable(std::span<const TGuideTheme> themes);
std::size_t DplusThemeTableSize(std::span<const TGuideTheme> themes);

/// The texts a summary is sent as: its lines (cut at line feeds, which are dropped), each line longer than 255
/// bytes cut at its last blank within the first 256 bytes (the blank dropped), or after 255 bytes when it has no
/// such blank.
std::vector<std::string> SplitDplusSummary(std::string_view summary);

/// The text a receiver makes of a summary's texts: the first, "\r\n", then "\r\n" and the text for each further
/// one. A one-line summary comes out as its line and a line break, which the guide's cleaning trims.
std::string JoinDplusSummary(std::span<const std::string> texts);

/// Summary section: the event id (low byte first), 7 unused bytes, the first text after its length byte, 0xF0 +
/// the number of texts that follow, those texts after their length bytes, with `lastApart` the last text after
/// 0xF1 instead, and the CRC. 1 to 17 texts of up to 255 bytes (with `lastApart` at least 2, else at most 16).
/// Without a text after 0xF1 the CRC comes right after the texts, where a receiver looks for 0xF1: the last
/// unused byte is changed, when needed, so that the CRC does not begin with 0xF1.
TSection DplusSummarySection(std::uint16_t eventId, std::span<const std::string> texts, bool lastApart,
                             std::span<const std::uint8_t, TDplusTables::SUMMARY_UNUSED_SIZE> unused);
std::size_t DplusSummarySectionSize(std::span<const std::string> texts, bool lastApart);

/// A section of a table the receiver does not decode: the table id, the length and `body`, at most 4092 bytes.
TSection DplusOtherSection(std::uint8_t tableId, std::span<const std::uint8_t> body);
