// The texts of a programme: day, start time, time left, duration and identifiers, as the list and the exports
// show them, and bounded access to the programme and its summary, so that a programme number or summary index
// from bad input reads as nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TEpgStore;
struct Tprogram;

/// Programme p when 1 <= p <= ProgramCount and its slot exists; nullptr otherwise.
const Tprogram* ProgramAt(const TEpgStore& store, std::uint16_t program) noexcept;

/// The text of the programme's summary; empty without a summary or for an index past the count.
std::string_view SummaryText(const TEpgStore& store, const Tprogram& program) noexcept;
/// Whether the programme points to a stored summary; the exports write "No description" when not.
bool HasSummary(const TEpgStore& store, const Tprogram& program) noexcept;

/// Exactly 8 upper-case hexadecimal digits: how programme identifiers are shown and stored ("0000BEEF").
std::string Hex8(std::uint32_t value);

/// "hh:mm" from minutes: each part gets a leading "0" and keeps its last two characters (95 gives "01:35",
/// 6000 gives "00:00", the hours of 100 h and more keep their last two digits).
std::string FormatDuration(std::uint16_t minutes);
/// The Duration column of programme p ("00:00" for a number without a programme).
std::string DurationText(const TEpgStore& store, std::uint16_t program);

/// The day names before a language gives its own ("d1".."d7"): index 0 = Monday ... 6 = Sunday.
using TDayNames = std::array<std::string, 7>;
inline const TDayNames DEFAULT_DAY_NAMES{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

/// "dd-mm    " + the day name of Day (1 = Monday; a Day outside 1 to 7 has no name) + " ".
std::string DayText(const Tprogram& program, const TDayNames& dayNames);
/// "hh" + separator + "nn" of the start.
std::string StartTimeText(const Tprogram& program, std::string_view separator);
/// "  > h:nn" since the start when now >= start, "  < h:nn" until it otherwise; empty when start and now are
/// 10 hours or more apart. Times in milliseconds (see UProgramTimes.h).
std::string TimeLeftText(std::int64_t nowMs, std::int64_t startMs, std::string_view separator);
/// ProgramId and EventKey as 8 upper-case hexadecimal digits each, joined by " - ".
std::string IdentifierText(const Tprogram& program);

/// text without trailing blanks and control characters.
std::string_view TrimRight(std::string_view text) noexcept;
