// The guide description: a readable text saying which channels, themes and programmes a recording carries.
// tsgen makes MediaHighway recordings from it, and tests compare what a scan of such a recording yields with it.
//
// The text is ISO-8859-1, one record per line (LF or CR LF). Blank lines and lines whose first non-blank character
// is '#' are ignored. Fields are separated by blanks or tabs:
//
//   provider "<name>"
//   channel <number> <network-id> <ts-id> <service-id> "<name>"
//   theme <group> <position> "<name>"
//   programme <channel> <yyyy-mm-dd> <hh:mm> <duration> <theme> <programme-id> <event-key> "<title>" "<summary>"
//
// for example
//
//   provider "Canal Demo"
//   channel 1 1 0x0401 0x9101 "Canal Uno"
//   theme 1 0 "Deportes"
//   programme 1 2025-03-03 20:30 95 16 0x00910001 7 "Rock & Roll" "Un d\xE9fil\xE9 <en direct>"
//
// Numbers are decimal, or hexadecimal after 0x. Text fields stand between double quotes and hold every byte as it
// stands (accented letters, '&', '<', blanks) except the backslash, which introduces \" (a quote), \\ (a backslash),
// \n (line feed), \t (tab) or \xHH (the byte with that hexadecimal value). An empty summary "" means the programme
// has no summary. Records may come in any order; what they must satisfy is what the broadcast tables can carry:
//
// - exactly one provider line;
// - channels numbered 1, 2, 3... in the order of their lines, at most 186; ids 0 to 65535; names up to 16 bytes;
// - themes: group 0 to 15, position 0 to 15, each theme number (group x 16 + position) once, names up to 15 bytes;
//   group 15 can hold only position 0, because a receiver stops reading the theme table after that group begins;
// - programmes: a described channel and theme number, a real date, hh:mm from 00:00 to 23:59, a duration of 0 to
//   65535 minutes, programme ids unique, a title of up to 23 bytes and a summary of up to 4087 bytes; at most
//   65535 programmes.
//
// A byte 0x90, 0x91 or 0x92 directly followed by a byte 0x70 to 0x7F in a text looks like the start of a table to
// a receiver that joins the stream in the middle of a section; such pairs are allowed but best avoided.
#pragma once

#include "UEpgDates.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Limits of the broadcast tables that a description has to respect.
struct TGuideLimits
{
    static constexpr int MAX_CHANNELS = 186; ///< channel entries that fit one channel section
    static constexpr std::size_t CHANNEL_NAME_SIZE = 16;
    static constexpr std::size_t THEME_NAME_SIZE = 15;
    static constexpr int THEME_GROUPS = 16;
    static constexpr int THEMES_PER_GROUP = 16;
    static constexpr std::size_t TITLE_SIZE = 23;
    static constexpr std::size_t MAX_SUMMARY_SIZE = 4087; ///< largest section body (4095) less the summary header
    static constexpr std::size_t MAX_PROGRAMMES = 65535;  ///< the receiver's programme count is 16 bits
};

struct TGuideChannel
{
    int Number = 0; ///< 1 to 186, the channel byte of its titles
    std::uint16_t NetworkId = 0;
    std::uint16_t TransportStreamId = 0;
    std::uint16_t ServiceId = 0;
    std::string Name;
    int Line = 0; ///< line of the description it came from; 0 when built in code

    friend bool operator==(const TGuideChannel& a, const TGuideChannel& b);
};

struct TGuideTheme
{
    int Group = 0;
    int Position = 0;
    std::string Name;
    int Line = 0;

    /// The theme byte of the titles: group x 16 + position.
    int Number() const { return Group * TGuideLimits::THEMES_PER_GROUP + Position; }
    friend bool operator==(const TGuideTheme& a, const TGuideTheme& b);
};

struct TGuideProgramme
{
    int Channel = 0;
    TDateParts Date;
    int Hour = 0;
    int Minute = 0;
    int Duration = 0; ///< minutes
    int Theme = 0;    ///< theme number
    std::uint32_t ProgramId = 0;
    std::uint32_t EventKey = 0;
    std::string Title;
    std::string Summary; ///< empty: the programme has no summary
    int Line = 0;

    bool HasSummary() const { return !Summary.empty(); }
    /// The intended start as a date-time (days since 30 December 1899), before any hour bias.
    double StartTime() const;
    friend bool operator==(const TGuideProgramme& a, const TGuideProgramme& b);
};

/// Records compare without their line numbers, so a guide read back from its printed text equals the original.
struct TGuideDescription
{
    std::string Provider;
    std::vector<TGuideChannel> Channels; ///< in channel number order
    std::vector<TGuideTheme> Themes;
    std::vector<TGuideProgramme> Programmes;

    bool operator==(const TGuideDescription&) const = default;
};

struct TDescriptionResult
{
    bool Ok = false;
    TGuideDescription Guide;
    std::string Message; ///< "line 12: ..." (or without a line when the fault has none); empty when Ok
    int Line = 0;        ///< the line at fault, 0 when there is none
};

/// Reads a description from its text.
TDescriptionResult ParseGuideDescription(std::string_view text);
/// Reads a description file; a file that cannot be read is reported like a malformed one, naming the file.
TDescriptionResult ReadGuideDescription(const std::filesystem::path& file);

struct TGuideFault
{
    int Line = 0;        ///< line of the record at fault, 0 when it has none
    std::string Message; ///< begins with "line N: " when Line is not 0
};

/// Checks a guide (read or built in code) against the rules above and reports the fault on the earliest line.
/// Returns nothing when the guide is sound.
std::optional<TGuideFault> FindGuideFault(const TGuideDescription& guide);

/// Prints a guide in the description format; ParseGuideDescription reads it back to an equal guide.
std::string FormatGuideDescription(const TGuideDescription& guide);

/// "yyyy-mm-dd" of an existing date; nothing otherwise.
std::optional<TDateParts> ParseIsoDate(std::string_view text);
std::string FormatIsoDate(const TDateParts& date);
