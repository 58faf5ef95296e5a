// Section layouts of the MediaHighway tables and the day and hour codes, the inverse of how the program turns
// them back into dates.
#include "UMHWCarousel.h"

#include "UCarouselGuide.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <random>
#include <set>

namespace {

using T = TMHWTables;

constexpr std::size_t EMPTY_ENTRY_EVERY = 40;
constexpr std::size_t MAX_SUMMARY_ENTRIES = 3;

void Put16(TSection& section, std::uint16_t value)
{
    section.push_back(static_cast<std::uint8_t>(value >> 8));
    section.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void Put32(TSection& section, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        section.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

void PutPadded(TSection& section, std::string_view text, std::size_t width)
{
    assert(text.size() <= width);
    section.insert(section.end(), text.begin(), text.end());
    section.insert(section.end(), width - text.size(), static_cast<std::uint8_t>(' '));
}

/// A section with its table id and flags, its length field still to be set by Finish.
TSection Begin(std::uint8_t tableId)
{
    return TSection{tableId, T::SECTION_FLAGS, 0};
}

TSection Finish(TSection section)
{
    assert(section.size() >= T::HEADER_SIZE && section.size() <= T::MAX_SECTION_SIZE);
    const std::size_t length = section.size() - T::HEADER_SIZE;
    section[1] = static_cast<std::uint8_t>(T::SECTION_FLAGS | (length >> 8));
    section[2] = static_cast<std::uint8_t>(length & 0xFF);
    return section;
}

std::string Hex32(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string AtLine(int line, const std::string& message)
{
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

/// Ids no programme uses, for the empty title entries.
class TSpareIds
{
public:
    explicit TSpareIds(const std::vector<TGuideProgramme>& programmes)
    {
        for (const TGuideProgramme& programme : programmes)
            m_used.insert(programme.ProgramId);
    }
    std::uint32_t Next()
    {
        while (m_used.contains(m_next))
            --m_next;
        return m_next--;
    }

private:
    std::set<std::uint32_t> m_used;
    std::uint32_t m_next = 0xFFFFFFF0;
};

/// Skipped bytes of a title: a table-id look-alike where the receiver must not look, never followed by a byte
/// 0x70-0x7F (which would make it pass for a section start when a receiver joins mid-section).
std::array<std::uint8_t, 6> UnusedTitleBytes(bool stray, std::uint32_t random)
{
    if (!stray) return {};
    const auto look = static_cast<std::uint8_t>(0x90 + random % 3);
    return {look, 0x00, 0x00, look, static_cast<std::uint8_t>(0x90 + (random >> 2) % 3), 0x00};
}

std::vector<std::uint8_t> SummaryEntries(std::size_t count, bool stray)
{
    std::vector<std::uint8_t> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t look = stray ? static_cast<std::uint8_t>(0x90 + i % 3) : 0x10;
        // The last byte of an entry is never a look-alike: the text after the entries may begin with 0x70-0x7F.
        const std::uint8_t entry[T::SUMMARY_ENTRY_SIZE] = {look,
                                                           0x00,
                                                           stray ? std::uint8_t{0x91} : std::uint8_t{0x11},
                                                           0x01,
                                                           stray ? std::uint8_t{0x92} : std::uint8_t{0x12},
                                                           static_cast<std::uint8_t>(i),
                                                           0x00};
        entries.insert(entries.end(), std::begin(entry), std::end(entry));
    }
    return entries;
}

} // namespace

bool SmallHoursKeepTheirDay(std::string_view provider)
{
    return provider == "SkyItalia";
}

std::optional<TStartCode> EncodeStartCode(const TDateParts& scanDate, const TDateParts& date, int hour,
                                          bool smallHoursKeepDay, TSundayCode sunday)
{
    const auto scan = TryEncodeDate(scanDate.Year, scanDate.Month, scanDate.Day);
    const auto day = TryEncodeDate(date.Year, date.Month, date.Day);
    if (!scan || !day || hour < 0 || hour > 23) return std::nullopt;
    const double offset = *day - *scan;
    if (offset < 0 || offset > 6) return std::nullopt;

    const int weekday = IsoDayOfWeek(*day);
    int dayCode = weekday;
    int hourCode = hour < 12 ? hour + 2 : hour + 4;
    if (hour < 6) {
        // The program moves small hours to the day after the code's day, so they carry the weekday before.
        hourCode = hour;
        if (!smallHoursKeepDay) dayCode = weekday == 1 ? 7 : weekday - 1;
    }
    if (dayCode == 7 && sunday == TSundayCode::Zero) dayCode = 0;
    return TStartCode{static_cast<std::uint8_t>(dayCode), static_cast<std::uint8_t>(hourCode)};
}

TSection ChannelSection(std::span<const TGuideChannel> channels)
{
    TSection section = Begin(T::TABLE_CHANNELS);
    section.push_back(0xFF);
    for (const TGuideChannel& channel : channels) {
        Put16(section, channel.NetworkId);
        Put16(section, channel.TransportStreamId);
        Put16(section, channel.ServiceId);
        PutPadded(section, channel.Name, TGuideLimits::CHANNEL_NAME_SIZE);
    }
    return Finish(std::move(section));
}

TSection ThemeSection(std::span<const TGuideTheme> themes)
{
    constexpr int GROUPS = TGuideLimits::THEME_GROUPS;
    // names[g][p]: the name at position p of group g; positions the guide leaves empty stay blank.
    std::vector<std::vector<std::string>> names(GROUPS);
    int lastGroup = -1;
    for (const TGuideTheme& theme : themes) {
        assert(theme.Group >= 0 && theme.Group < GROUPS && theme.Position >= 0 &&
               theme.Position < TGuideLimits::THEMES_PER_GROUP);
        auto& group = names[static_cast<std::size_t>(theme.Group)];
        if (group.size() <= static_cast<std::size_t>(theme.Position)) group.resize(theme.Position + 1u);
        group[static_cast<std::size_t>(theme.Position)] = theme.Name;
        lastGroup = std::max(lastGroup, theme.Group);
    }
    // Groups before the last one present get at least a blank name, or the receiver would stop at them; a last
    // group of several names is followed by a blank one-name group, as the receiver stores only the first name of
    // the last group.
    for (int g = 0; g < lastGroup; ++g)
        names[static_cast<std::size_t>(g)].resize(std::max<std::size_t>(names[static_cast<std::size_t>(g)].size(), 1));
    if (lastGroup >= 0 && lastGroup + 1 < GROUPS && names[static_cast<std::size_t>(lastGroup)].size() > 1)
        names[static_cast<std::size_t>(lastGroup) + 1].resize(1);

    TSection section = Begin(T::TABLE_THEMES);
    std::size_t ordinal = 0;
    for (const auto& group : names) {
        assert(ordinal < 0xFF);
        section.push_back(group.empty() ? std::uint8_t{0xFF} : static_cast<std::uint8_t>(ordinal));
        ordinal += group.size();
    }
    for (const auto& group : names)
        for (const std::string& name : group)
            PutPadded(section, name, TGuideLimits::THEME_NAME_SIZE);
    return Finish(std::move(section));
}

TSection TitleSection(std::uint8_t channel, std::uint8_t theme, TStartCode code, int minute, bool hasSummary,
                      std::uint16_t duration, std::string_view title, std::uint32_t eventKey, std::uint32_t programId,
                      std::span<const std::uint8_t, 6> unused)
{
    assert(code.Day < 8 && code.Hour < 32 && minute >= 0 && minute < 64);
    TSection section = Begin(T::TABLE_TITLE);
    section.push_back(channel);                                                       // byte 3: channel number
    section.push_back(theme);                                                         // byte 4: theme index
    section.push_back(static_cast<std::uint8_t>(code.Day << 5 | code.Hour));          // byte 5: day code, hour code
    section.push_back(static_cast<std::uint8_t>(minute << 2 | (hasSummary ? 1 : 0))); // byte 6: minute, summary bit
    section.push_back(unused[0]);                                                     // bytes 7-8: not used
    section.push_back(unused[1]);
    Put16(section, duration);                                        // bytes 9-10: duration in minutes
    PutPadded(section, title, TGuideLimits::TITLE_SIZE);             // bytes 11-33: title, padded
    Put32(section, eventKey);                                        // bytes 34-37: event key
    Put32(section, programId);                                       // bytes 38-41: programme id
    section.insert(section.end(), unused.begin() + 2, unused.end()); // bytes 42-45: not used
    assert(section.size() == T::TITLE_SECTION_SIZE);
    return Finish(std::move(section));
}

TSection SummarySection(std::uint32_t programId, std::span<const std::uint8_t> entries, std::string_view text,
                        std::uint8_t unused)
{
    assert(entries.size() % T::SUMMARY_ENTRY_SIZE == 0 && entries.size() / T::SUMMARY_ENTRY_SIZE <= 0xFF);
    TSection section = Begin(T::TABLE_SUMMARY);
    Put32(section, programId); // bytes 3-6: programme id
    section.push_back(0xFF);   // bytes 7-8: marker
    section.push_back(0xFF);
    section.push_back(unused); // byte 9: not used
    section.push_back(
        static_cast<std::uint8_t>(entries.size() / T::SUMMARY_ENTRY_SIZE)); // byte 10: number of entries that follow
    section.insert(section.end(), entries.begin(), entries.end());
    section.insert(section.end(), text.begin(), text.end());
    return Finish(std::move(section));
}

TCarouselResult BuildCarouselPass(const TGuideDescription& guide, const TDateParts& scanDate,
                                  const TCarouselOptions& options)
{
    TCarouselResult result;
    if (const auto fault = FindGuideFault(guide)) {
        result.Message = fault->Message;
        return result;
    }
    if (!IsValidDate(scanDate.Year, scanDate.Month, scanDate.Day)) {
        result.Message = "the scan date " + FormatIsoDate(scanDate) + " does not exist";
        return result;
    }
    if (auto endless = FindEndlessScan(guide, "titles")) {
        result.Message = std::move(*endless);
        return result;
    }

    std::mt19937 random(options.Seed);
    const bool keepDay = SmallHoursKeepTheirDay(guide.Provider);
    TSpareIds spareIds(guide.Programmes);
    std::vector<TSection> summaries;
    for (const std::size_t index : BroadcastOrder(guide.Programmes)) {
        const TGuideProgramme& p = guide.Programmes[index];
        const auto r = static_cast<std::uint32_t>(random());
        const auto code =
            EncodeStartCode(scanDate, p.Date, p.Hour, keepDay, (r & 1) != 0 ? TSundayCode::Zero : TSundayCode::Seven);
        if (!code) {
            const double scan = EncodeDate(scanDate.Year, scanDate.Month, scanDate.Day);
            result.Message = AtLine(p.Line, "programme " + Hex32(p.ProgramId) + " starts on " + FormatIsoDate(p.Date) +
                                                ", outside the week of the scan (" + FormatIsoDate(scanDate) + " to " +
                                                FormatIsoDate(DecodeDate(IncDay(scan, 6))) + ")");
            result.Pass = {};
            return result;
        }
        const auto unused = UnusedTitleBytes(options.StrayTableIds, r >> 1);
        result.Pass.Titles.push_back(TitleSection(
            static_cast<std::uint8_t>(p.Channel), static_cast<std::uint8_t>(p.Theme), *code, p.Minute, p.HasSummary(),
            static_cast<std::uint16_t>(p.Duration), p.Title, p.EventKey, p.ProgramId, unused));
        if (options.EmptyTitleEntries && result.Pass.Titles.size() % EMPTY_ENTRY_EVERY == 1) {
            // Skipped by the receiver before anything else, so its codes and id only have to look plausible.
            result.Pass.Titles.push_back(
                TitleSection(T::EMPTY_TITLE_CHANNEL, 0, *code, 0, false, 0, "", 0, spareIds.Next(), unused));
        }
        if (p.HasSummary()) {
            const std::size_t room = (TGuideLimits::MAX_SUMMARY_SIZE - p.Summary.size()) / T::SUMMARY_ENTRY_SIZE;
            const auto count = std::min<std::size_t>({(r >> 8) % (MAX_SUMMARY_ENTRIES + 1), room});
            summaries.push_back(SummarySection(p.ProgramId, SummaryEntries(count, options.StrayTableIds), p.Summary,
                                               options.StrayTableIds ? 0x92 : 0x00));
        }
    }
    result.Pass.Summaries.reserve(summaries.size() + 2);
    result.Pass.Summaries.push_back(ChannelSection(guide.Channels));
    result.Pass.Summaries.push_back(ThemeSection(guide.Themes));
    std::move(summaries.begin(), summaries.end(), std::back_inserter(result.Pass.Summaries));
    result.Ok = true;
    return result;
}
