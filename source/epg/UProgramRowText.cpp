// Programme texts of the list and the exports.
#include "UProgramRowText.h"

#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UProgramTimes.h"

#include <cstdio>

namespace {

/// "0" + the number, last two characters kept.
std::string TwoDigits(unsigned value)
{
    // The added "0" guarantees two characters, so size() - 2 cannot wrap below zero: 7 gives "07",
    // 95 goes through "095" to "95", and 100 through "0100" to "00".
    const std::string text = "0" + std::to_string(value);
    return text.substr(text.size() - 2);
}

} // namespace

std::string Hex8(std::uint32_t value)
{
    // Eight digits plus the terminating null that snprintf writes; a smaller array would cut off
    // the last digit.
    std::array<char, 9> text{};
    std::snprintf(text.data(), text.size(), "%08X", static_cast<unsigned>(value));
    return text.data();
}

const Tprogram* ProgramAt(const TEpgStore& store, std::uint16_t program) noexcept
{
    // Numbers count from 1, so the count itself is a valid number and slot 0 is refused. The size
    // test still bounds the access if the count exceeds the slots.
    if (program == 0 || program > store.ProgramCount.load() || program >= store.Programs.size()) return nullptr;
    return &store.Programs[program];
}

bool HasSummary(const TEpgStore& store, const Tprogram& program) noexcept
{
    const std::uint16_t index = program.SummaryIndex;
    return index != 0 && index <= store.SummaryCount.load() && index < store.Summaries.size();
}

std::string_view SummaryText(const TEpgStore& store, const Tprogram& program) noexcept
{
    if (!HasSummary(store, program)) return {};
    return store.Summaries[program.SummaryIndex].Text;
}

std::string FormatDuration(std::uint16_t minutes)
{
    // The largest input, 65535 minutes, is 1092 h 15 min and gives "92:15".
    return TwoDigits(minutes / 60u) + ":" + TwoDigits(minutes % 60u);
}

std::string DurationText(const TEpgStore& store, std::uint16_t program)
{
    const Tprogram* p = ProgramAt(store, program);
    return FormatDuration(p ? p->Duration : 0);
}

std::string DayText(const Tprogram& program, const TDayNames& dayNames)
{
    const TDateParts date = DecodeDate(program.StartTime);
    std::string text = TwoDigits(static_cast<unsigned>(date.Day)) + "-" + TwoDigits(static_cast<unsigned>(date.Month));
    text += "    ";
    // The name follows the stored Day, not the date decoded from StartTime, so the two agree only
    // if the record does.
    if (program.Day >= 1 && program.Day <= dayNames.size()) text += dayNames[program.Day - 1];
    text += ' ';
    return text;
}

std::string StartTimeText(const Tprogram& program, std::string_view separator)
{
    const TTimeParts time = DecodeTime(program.StartTime);
    std::string text = TwoDigits(static_cast<unsigned>(time.Hour));
    text += separator;
    text += TwoDigits(static_cast<unsigned>(time.Minute));
    return text;
}

std::string TimeLeftText(std::int64_t nowMs, std::int64_t startMs, std::string_view separator)
{
    constexpr std::int64_t LIMIT = 10 * MS_PER_HOUR;
    const std::int64_t d = nowMs - startMs;
    const std::int64_t magnitude = d < 0 ? -d : d;
    // Below this limit the hours are a single digit, so they need no padding.
    if (magnitude >= LIMIT) return {};
    std::string text = d >= 0 ? "  > " : "  < ";
    text += std::to_string(magnitude / MS_PER_HOUR);
    text += separator;
    // Started seconds are dropped: 5,430,000 ms before the start gives "  < 1:30".
    text += TwoDigits(static_cast<unsigned>(magnitude / MS_PER_MINUTE % 60));
    return text;
}

std::string IdentifierText(const Tprogram& program)
{
    return Hex8(program.ProgramId) + " - " + Hex8(program.EventKey);
}

std::string_view TrimRight(std::string_view text) noexcept
{
    // Where char is signed, bytes from 0x80 up would compare as negative and be trimmed as blanks
    // without the cast.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}
