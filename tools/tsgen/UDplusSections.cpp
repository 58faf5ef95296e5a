// Byte layouts of the Digital+ sections, written field by field in the order a receiver reads them.
#include "UDplusSections.h"

#include "Unit_CRC32.h"

#include <algorithm>
#include <cassert>

namespace {

using T = TDplusTables;

void Put16(TSection& section, std::uint16_t value)
{
    section.push_back(static_cast<std::uint8_t>(value >> 8));
    section.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void PutText(TSection& section, std::string_view text)
{
    section.insert(section.end(), text.begin(), text.end());
}

/// Stores a 16-bit value at `at`, the two bytes in broadcast (big-endian) order.
void Set16(TSection& section, std::size_t at, std::size_t value)
{
    assert(value <= 0xFFFF && at + 1 < section.size());
    section[at] = static_cast<std::uint8_t>(value >> 8);
    section[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

TSection Begin(std::uint8_t tableId)
{
    return TSection{tableId, T::SECTION_FLAGS, 0};
}

void SetLength(TSection& section)
{
    assert(section.size() >= T::HEADER_SIZE && section.size() <= T::MAX_SECTION_SIZE);
    const std::size_t length = section.size() - T::HEADER_SIZE;
    section[1] = static_cast<std::uint8_t>(T::SECTION_FLAGS | (length >> 8));
    section[2] = static_cast<std::uint8_t>(length & 0xFF);
}

/// A table-id look-alike followed by a length that makes a section of 4098 bytes, more than a receiver takes: a
/// receiver that wrongly looks inside a section drops it at once.
void PutRefusedLookAlike(TSection& section, std::uint8_t tableId)
{
    section.insert(section.end(), {tableId, 0x0F, 0xFF});
}

/// A complete 6-byte section of id 0xC0 inside data, followed by a refused look-alike of `next`, so that it looks
/// followed by a wanted section: only a receiver that wrongly looks inside sections takes it.
void PutNestedLookAlike(TSection& section, std::uint8_t next)
{
    section.insert(section.end(), {T::TABLE_OTHER, 0x70, 0x03, 0x00, 0x00, 0x00});
    PutRefusedLookAlike(section, next);
}

constexpr std::uint8_t PACKAGE_ENTRIES[][5] = {{0x00, 0x01, 2, 0x10, 0x01}, {0x00, 0x02, 2, 0x10, 0x02}};
constexpr std::string_view PACKAGE_TEXTS[] = {"Basic", "Premium"};

} // namespace

std::uint8_t ToBcd(int value)
{
    assert(value >= 0 && value <= 99);
    return static_cast<std::uint8_t>(value / 10 << 4 | value % 10);
}

std::optional<std::uint16_t> ModifiedJulianDate(const TDateParts& date)
{
    const auto value = TryEncodeDate(date.Year, date.Month, date.Day);
    if (!value) return std::nullopt;
    const double mjd = *value + MJD_OF_DATE_ZERO;
    if (mjd < 0 || mjd > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(mjd);
}

std::uint32_t DplusEventKey(int channel, int dayOfMonth, int hour, int minute)
{
    return static_cast<std::uint32_t>(channel) * 1000000u + static_cast<std::uint32_t>(dayOfMonth) * 10000u +
           static_cast<std::uint32_t>(hour) * 100u + static_cast<std::uint32_t>(minute);
}

TSection DplusEventSection(int group, std::span<const TDplusEventRecord> records, std::uint16_t number, bool stray)
{
    assert(group >= 0 && group <= 0x3F);
    TSection section = Begin(T::TABLE_EVENTS);
    Put16(section, number);                                              // bytes 3-4: section number
    section.insert(section.end(), {0xC1, 0x00});                         // bytes 5-6: always 0xC1 0x00
    section.push_back(static_cast<std::uint8_t>(T::COUNT_MARK + group)); // byte 7: 0xC0 + the theme group
    if (stray) {
        PutNestedLookAlike(section, T::TABLE_EVENTS); // bytes 8-16: a nested section look-alike
        section.push_back(0x00);
    } else {
        section.insert(section.end(), 10, 0x00); // bytes 8-17: not used
    }
    assert(section.size() == T::EVENT_RECORDS_OFFSET);
    for (const TDplusEventRecord& r : records) {
        assert(!r.Title.empty() && r.Title.size() <= T::MAX_TITLE_SIZE);
        assert(r.Duration >= 0 && r.Duration <= T::MAX_DURATION && r.Theme >= 0 && r.Theme <= T::MAX_THEME_POSITION);
        // Offsets from the record's start; L is the title length.
        section.push_back(r.ChannelByte); // byte 0: channel number less 1
        section.push_back(r.Unused[0]);   // bytes 1-2: not used
        section.push_back(r.Unused[1]);
        Put16(section, r.Mjd);              // bytes 3-4: start date (MJD)
        section.push_back(ToBcd(r.Hour));   // byte 5: start hour (BCD)
        section.push_back(ToBcd(r.Minute)); // byte 6: start minute (BCD)
        section.push_back(r.Unused[2]);     // byte 7: not used
        Put16(section, static_cast<std::uint16_t>(r.Duration << 4 | (r.DurationLowBits & 0x0F))); // bytes 8-9: duration
        section.push_back(static_cast<std::uint8_t>(T::COUNT_MARK + r.Title.size())); // byte 10: 0xC0 + title length L
        PutText(section, r.Title);                                                    // bytes 11 on: the title
        section.push_back(static_cast<std::uint8_t>(T::COUNT_MARK + r.Theme)); // byte 11 + L: 0xC0 + theme position
        // Bytes 12 + L and 13 + L: event id, low byte first.
        section.push_back(static_cast<std::uint8_t>(r.EventId & 0xFF));
        section.push_back(static_cast<std::uint8_t>(r.EventId >> 8));
        section.push_back(T::EVENT_END); // byte 14 + L: end of the record
    }
    SetLength(section);
    return section;
}

std::size_t DplusChannelTableSize(std::span<const TGuideChannel> channels)
{
    std::size_t size = T::CHANNEL_COUNT_OFFSET + 1 + channels.size() * T::CHANNEL_RECORD_SIZE + 1;
    for (const TGuideChannel& channel : channels)
        size += 1 + channel.Name.size();
    for (const auto& entry : PACKAGE_ENTRIES)
        size += sizeof entry;
    for (const std::string_view text : PACKAGE_TEXTS)
        size += 1 + text.size();
    return size;
}

TSection DplusChannelTable(std::span<const TGuideChannel> channels, bool stray)
{
    assert(channels.size() <= 0xFF);
    TSection section = Begin(T::TABLE_CHANNELS_THEMES);
    section.push_back(T::CHANNEL_TABLE); // byte 3: which of the two tables
    if (stray) {
        PutRefusedLookAlike(section, T::TABLE_CHANNELS_THEMES);
        PutNestedLookAlike(section, 0xF0);
        for (const std::uint8_t id : {0xE1, 0xFD, 0xFE})
            PutRefusedLookAlike(section, id);
    }
    section.resize(T::CHANNEL_COUNT_OFFSET, 0x00);                 // up to 119: not used
    section.push_back(static_cast<std::uint8_t>(channels.size())); // byte 120: channel count
    for (const TGuideChannel& channel : channels) {
        Put16(section, channel.NetworkId);
        Put16(section, channel.TransportStreamId);
        Put16(section, channel.ServiceId);
    }
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const std::string& name = channels[i].Name;
        assert(name.size() <= T::CHANNEL_NAME_SIZE);
        // The high nibble is not used; with stray bytes it varies, so that only the low nibble reads as the length.
        const std::uint8_t high = stray ? static_cast<std::uint8_t>((i * 5 + 3) % 16 << 4) : 0;
        section.push_back(static_cast<std::uint8_t>(high | name.size()));
        PutText(section, name);
    }
    section.push_back(static_cast<std::uint8_t>(std::size(PACKAGE_ENTRIES)));
    for (const auto& entry : PACKAGE_ENTRIES)
        section.insert(section.end(), std::begin(entry), std::end(entry));
    for (const std::string_view text : PACKAGE_TEXTS) {
        section.push_back(static_cast<std::uint8_t>(T::COUNT_MARK + text.size()));
        PutText(section, text);
    }
    assert(section.size() == DplusChannelTableSize(channels));
    SetLength(section);
    return section;
}

std::vector<std::vector<std::string>> DplusThemeGroups(std::span<const TGuideTheme> themes)
{
    std::vector<std::vector<std::string>> groups;
    for (const TGuideTheme& theme : themes) {
        assert(theme.Group >= 0 && theme.Position >= 0 && theme.Position <= T::MAX_THEME_POSITION);
        const auto g = static_cast<std::size_t>(theme.Group);
        const auto p = static_cast<std::size_t>(theme.Position);
        if (groups.size() <= g) groups.resize(g + 1);
        if (groups[g].size() <= p) groups[g].resize(p + 1);
        groups[g][p] = theme.Name;
    }
    for (auto& group : groups)
        group.resize(std::max<std::size_t>(group.size(), 1));
    if (groups.empty() || groups.back().size() > 1 || groups.back().front().empty()) groups.push_back({" "});
    return groups;
}

namespace {

/// Where the group records begin: after the group offsets, but never before byte 11, because a receiver checks
/// bytes 5, 7 and 9 as the high bytes of the first three offsets.
std::size_t ThemeRecordsStart(std::size_t groups)
{
    return std::max<std::size_t>(T::THEME_GROUPS_OFFSET + 1 + 2 * groups, 11);
}

} // namespace

std::size_t DplusThemeTableSize(std::span<const TGuideTheme> themes)
{
    const auto groups = DplusThemeGroups(themes);
    std::size_t size = ThemeRecordsStart(groups.size());
    for (const auto& group : groups) {
        size += 1 + 2 * group.size();
        for (const std::string& name : group)
            size += 1 + name.size();
    }
    return size;
}

TSection DplusThemeTable(std::span<const TGuideTheme> themes)
{
    const auto groups = DplusThemeGroups(themes);
    assert(groups.size() <= 0xFF);
    TSection section = Begin(T::TABLE_CHANNELS_THEMES);
    section.push_back(T::THEME_TABLE);                           // byte 3: which of the two tables
    section.push_back(static_cast<std::uint8_t>(groups.size())); // byte 4: group count
    section.resize(ThemeRecordsStart(groups.size()), 0x00);      // bytes 5 on: the group offsets, set below
    constexpr std::size_t BASE = 3;                              // offsets count from byte 3
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& names = groups[g];
        assert(names.size() - 1 <= 0x3F);
        Set16(section, T::THEME_GROUPS_OFFSET + 1 + 2 * g, section.size() - BASE);
        const std::size_t record = section.size();
        section.push_back(static_cast<std::uint8_t>(T::COUNT_MARK + names.size() - 1));
        section.resize(section.size() + 2 * names.size(), 0x00); // the name offsets, set below
        for (std::size_t t = 0; t < names.size(); ++t) {
            assert(names[t].size() < 0x20);
            Set16(section, record + 1 + 2 * t, section.size() - BASE);
            section.push_back(static_cast<std::uint8_t>(T::NAME_MARK + names[t].size()));
            PutText(section, names[t]);
        }
    }
    assert(section.size() == DplusThemeTableSize(themes));
    SetLength(section);
    return section;
}

std::vector<std::string> SplitDplusSummary(std::string_view summary)
{
    std::vector<std::string> texts;
    for (;;) {
        const std::size_t end = std::min(summary.find('\n'), summary.size());
        std::string_view line = summary.substr(0, end);
        while (line.size() > T::SUMMARY_TEXT_SIZE) {
            const std::size_t blank = line.substr(0, T::SUMMARY_TEXT_SIZE + 1).rfind(' ');
            const bool atBlank = blank != std::string_view::npos && blank > 0;
            const std::size_t cut = atBlank ? blank : T::SUMMARY_TEXT_SIZE;
            texts.emplace_back(line.substr(0, cut));
            line.remove_prefix(atBlank ? cut + 1 : cut);
        }
        texts.emplace_back(line);
        if (end == summary.size()) return texts;
        summary.remove_prefix(end + 1);
    }
}

std::string JoinDplusSummary(std::span<const std::string> texts)
{
    std::string text;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += texts[i];
        if (i == 0) text += "\r\n";
    }
    return text;
}

std::size_t DplusSummarySectionSize(std::span<const std::string> texts, bool lastApart)
{
    std::size_t size = T::SUMMARY_FIRST_TEXT_OFFSET + 1 /* 0xF0 + m */ + T::CRC_SIZE + (lastApart ? 1 : 0);
    for (const std::string& text : texts)
        size += 1 + text.size();
    return size;
}

TSection DplusSummarySection(std::uint16_t eventId, std::span<const std::string> texts, bool lastApart,
                             std::span<const std::uint8_t, TDplusTables::SUMMARY_UNUSED_SIZE> unused)
{
    assert(!texts.empty() && texts.size() <= T::MAX_SUMMARY_TEXTS && (!lastApart || texts.size() >= 2));
    const std::size_t more = texts.size() - 1 - (lastApart ? 1 : 0);
    assert(more <= T::MAX_MORE_TEXTS);
    TSection section = Begin(T::TABLE_SUMMARY);
    // Room for the whole section at once: no reallocation while appending, and GCC 12 at -O3 sees no false
    // -Wstringop-overflow in the inserts.
    section.reserve(DplusSummarySectionSize(texts, lastApart));
    section.push_back(static_cast<std::uint8_t>(eventId & 0xFF)); // bytes 3-4: event id, low byte first
    section.push_back(static_cast<std::uint8_t>(eventId >> 8));
    section.insert(section.end(), unused.begin(), unused.end()); // bytes 5-11: not used
    const auto putText = [&](const std::string& text) {
        assert(text.size() <= T::SUMMARY_TEXT_SIZE);
        section.push_back(static_cast<std::uint8_t>(text.size()));
        PutText(section, text);
    };
    putText(texts[0]); // byte 12: the first text, after its length byte
    section.push_back(static_cast<std::uint8_t>(T::SUMMARY_MORE_TEXTS + more));
    for (std::size_t i = 1; i <= more; ++i)
        putText(texts[i]);
    if (lastApart) {
        section.push_back(T::SUMMARY_LAST_TEXT);
        putText(texts.back());
    }
    section.resize(section.size() + T::CRC_SIZE, 0x00);
    assert(section.size() == DplusSummarySectionSize(texts, lastApart));
    SetLength(section);
    const std::size_t crcAt = section.size() - T::CRC_SIZE;
    // Changing one byte changes the CRC's first byte within a few tries; 256 tries cover every value of it.
    for (int tries = 0; tries < 256; ++tries) {
        const std::uint32_t crc = Crc32(std::span(section).first(crcAt));
        Set16(section, crcAt, crc >> 16);
        Set16(section, crcAt + 2, crc & 0xFFFF);
        if (lastApart || section[crcAt] != T::SUMMARY_LAST_TEXT) break;
        ++section[T::SUMMARY_FIRST_TEXT_OFFSET - 1];
    }
    return section;
}

TSection DplusOtherSection(std::uint8_t tableId, std::span<const std::uint8_t> body)
{
    TSection section = Begin(tableId);
    section.reserve(T::HEADER_SIZE + body.size()); // at once, as above
    section.insert(section.end(), body.begin(), body.end());
    SetLength(section);
    return section;
}
