// The Digital+ tables. Every read goes through a bounded reader: offsets taken from the broadcast bytes place a
// reader in the section, a read the section does not hold fails that reader, and the record it was reading is then
// judged as a whole (a table rejected, a name kept empty), never decoded from stand-in zeros.
#include "UGetDplusEPGTables.h"

#include "UByteReader.h"
#include "UCaseFolding.h"
#include "UEpgDates.h"
#include "Unit_CRC32.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t CHANNEL_COUNT_OFFSET = 120;
constexpr std::size_t CHANNEL_RECORD_SIZE = 6;
constexpr std::uint8_t LONG_TEXT_BASE = 0xC0; ///< 0xC0 + length: channel texts, titles, counts, theme numbers

constexpr std::uint8_t THEME_TABLE = 1;
constexpr std::size_t THEME_OFFSET_BASE = 3; ///< a stored offset v designates section offset v + 3
constexpr std::uint8_t THEME_NAME_BASE = 0xE0;

constexpr std::size_t EVENT_GROUP_OFFSET = 7;
constexpr std::size_t FIRST_EVENT_RECORD = 18;
constexpr std::size_t EVENT_FIXED_SIZE = 15; ///< a record is 15 bytes besides its title
constexpr std::uint8_t RECORD_END = 0xFF;
constexpr std::uint8_t TITLE_SIGHTINGS_AT_END = 3; ///< two passes of the event carousel

constexpr std::size_t CRC_SIZE = 4;
constexpr std::uint8_t TEXT_COUNT_BASE = 0xF0;
constexpr std::uint8_t LAST_TEXT_MARK = 0xF1;
constexpr std::uint8_t SUMMARY_SIGHTINGS_AT_END = 2; ///< one pass of the summary carousel
constexpr const char* LINE_BREAK = "\r\n";

/// A reader placed at offset; it has failed already when the section ends before offset.
TByteReader ReaderAt(TDplusSection section, std::size_t offset) noexcept
{
    TByteReader r(section);
    r.Skip(offset);
    return r;
}

/// The bytes as text, one Latin-1 character each.
std::string_view CharsOf(std::span<const std::uint8_t> bytes) noexcept
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string TextOf(std::span<const std::uint8_t> bytes)
{
    return std::string(CharsOf(bytes));
}

/// Two BCD digits, tens in the high nibble.
std::uint8_t FromBcd(std::uint8_t value)
{
    return static_cast<std::uint8_t>((value >> 4) * 10 + (value & 0x0F));
}

/// The theme name whose record is at section offset `at`: 0xE0 + L, then L bytes. Empty when the section does
/// not hold the whole record or its mark is below 0xE0.
std::string ThemeNameAt(TDplusSection section, std::size_t at)
{
    TByteReader r = ReaderAt(section, at);
    const auto mark = r.U8(); // byte 0: 0xE0 + L
    if (r.Failed() || mark < THEME_NAME_BASE) return {};
    const auto name = r.Bytes(mark - THEME_NAME_BASE); // byte 1: the name
    return r.Failed() ? std::string() : TextOf(name);
}

const std::string* StoredThemeName(const TEpgStore& store, std::optional<long long> position)
{
    if (!position || *position < 0 || static_cast<unsigned long long>(*position) >= store.ThemeNames.size())
        return nullptr;
    return &store.ThemeNames[static_cast<std::size_t>(*position)];
}

/// Group name, a blank and theme name, in lower case, written into `text` (one allocation at most). A group or
/// name the theme table did not give leaves its part empty. Throws only when out of memory.
void WriteThemeText(const TEpgStore& store, std::optional<long long> groupStart, int theme, std::string& text)
{
    const std::string* group = StoredThemeName(store, groupStart);
    const std::string* name = StoredThemeName(store, groupStart ? std::optional(*groupStart + theme) : std::nullopt);
    text.clear();
    text.reserve((group ? group->size() : 0) + 1 + (name ? name->size() : 0));
    if (group) text += *group;
    text += ' ';
    if (name) text += *name;
    for (auto& c : text)
        c = static_cast<char>(FoldLatin1(static_cast<unsigned char>(c)));
}

/// The position in ThemeNames of the name of theme group g, if the theme table had that group.
std::optional<long long> GroupStart(const TEpgStore& store, int group)
{
    if (group < 0 || static_cast<std::size_t>(group) >= store.ThemeGroupStarts.size()) return std::nullopt;
    return store.ThemeGroupStarts[static_cast<std::size_t>(group)];
}

} // namespace

// ---- channels -------------------------------------------------------------------------------------------------

bool IsValidDplusChannelTable(TDplusSection section) noexcept
{
    // Each part must leave at least two bytes for the parts after it; a read past the end rejects the table.
    constexpr std::size_t MORE_TO_COME = 2;
    if (section.size() < CHANNEL_COUNT_OFFSET + MORE_TO_COME) return false;
    TByteReader r(section);
    r.Skip(CHANNEL_COUNT_OFFSET);           // bytes 0-119: header, table kind, not used
    const std::size_t channels = r.U8();    // byte 120: C, number of channels
    r.Skip(CHANNEL_RECORD_SIZE * channels); // byte 121: one 6-byte record per channel: its ids
    if (r.Remaining() < MORE_TO_COME) return false;
    for (std::size_t i = 0; i < channels; ++i) {
        r.Skip(r.U8() & 0x0F); // then C names: a byte whose low nibble is the length L, then L bytes
        if (r.Remaining() < MORE_TO_COME) return false;
    }
    const std::size_t entries = r.U8(); // K, the count of the two lists that follow
    for (std::size_t i = 0; i < entries; ++i) {
        r.Skip(2); // K entries: 2 bytes, a length byte M, then M bytes
        if (r.Remaining() < MORE_TO_COME) return false;
        r.Skip(r.U8());
    }
    if (r.Remaining() < MORE_TO_COME) return false;
    for (std::size_t i = 0; i < entries; ++i) {
        const auto mark = r.U8(); // K texts: 0xC0 + length, then the text; fewer than K fail here
        if (r.Failed() || mark < LONG_TEXT_BASE) return false;
        const std::size_t length = mark - LONG_TEXT_BASE;
        // The table's own length rule: a text said to be one byte longer than the bytes left still ends the table
        // at the end of the section. Nothing of the texts is read, so no byte past the end is taken.
        if (length > r.Remaining()) return length == r.Remaining() + 1;
        r.Skip(length);
    }
    return !r.Failed() && r.Remaining() == 0;
}

void DecodeDplusChannels(TEpgStore& store, TDplusSection section) noexcept
{
    if (!IsValidDplusChannelTable(section)) return;
    TByteReader r(section);
    r.Skip(CHANNEL_COUNT_OFFSET);        // bytes 0-119: header, table kind, not used
    const std::size_t channels = r.U8(); // byte 120: number of channels
    // From byte 121 one 6-byte record per channel: network, transport stream and service id, 16 bits each, the
    // triplet the MediaHighway channel entries carry. Kept in the channel slots the names go to.
    for (std::size_t i = 1; i <= channels; ++i) {
        const std::uint16_t networkId = r.U16();
        const std::uint16_t transportStreamId = r.U16();
        const std::uint16_t serviceId = r.U16();
        if (i >= TEpgStore::CHANNEL_SLOTS) continue;
        TChannel& channel = store.Channels[i];
        channel.NetworkId = networkId;
        channel.TransportStreamId = transportStreamId;
        channel.ServiceId = serviceId;
    }
    std::uint16_t stored = 0;
    try {
        for (std::size_t i = 1; i <= channels && i < TEpgStore::CHANNEL_SLOTS; ++i) {
            const std::size_t length = r.U8() & 0x0F; // then per channel: low nibble = name length
            const auto name = r.Bytes(length);        // the name, 0 to 15 bytes
            if (r.Failed()) break;
            store.Channels[i].ChannelName = TextOf(name);
            stored = static_cast<std::uint16_t>(i);
        }
    } catch (...) {
        // no memory for a name: keep the channels before it
    }
    store.ChannelCount = stored;
    store.ChannelsWanted = false;
}

// ---- themes ---------------------------------------------------------------------------------------------------

bool IsValidDplusThemeTable(TDplusSection section) noexcept
{
    const std::size_t n = section.size();
    if (n <= 5) return false;
    TByteReader r(section);
    r.Skip(3);                         // bytes 0-2: table id, flags and length
    const auto kind = r.U8();          // byte 3: 1 = theme table
    const std::size_t groups = r.U8(); // byte 4: G, number of theme groups
    const auto firstHigh = r.U8();     // byte 5: high byte of group 0's record offset
    r.Skip(1);                         // byte 6: its low byte
    const auto secondHigh = r.U8();    // byte 7: high byte of group 1's record offset
    r.Skip(1);                         // byte 8: its low byte
    const auto thirdHigh = r.U8();     // byte 9: high byte of group 2's record offset
    if (r.Failed() || kind != THEME_TABLE) return false;
    // The high bytes of the first three group offsets cannot point past the section.
    const std::size_t highest = n / 256;
    if (firstHigh > highest || secondHigh > highest || thirdHigh > highest) return false;
    if (2 * groups + 4 >= n - 1) return false;

    // The last group: only its own name, and that name ends the section.
    TByteReader offsets = ReaderAt(section, 2 * groups + 3); // 3 + 2G: offset of the last group's record
    const std::size_t record = offsets.U16() + THEME_OFFSET_BASE;
    TByteReader group = ReaderAt(section, record);
    const auto count = group.U8();                              // record: 0xC0 + m, m = 0
    const std::size_t nameAt = group.U16() + THEME_OFFSET_BASE; // record + 1: offset of the group's name
    if (offsets.Failed() || group.Failed() || count != LONG_TEXT_BASE) return false;
    TByteReader name = ReaderAt(section, nameAt);
    const auto mark = name.U8(); // name: 0xE0 + L, L at least 1
    if (name.Failed() || mark <= THEME_NAME_BASE) return false;
    name.Skip(mark - THEME_NAME_BASE); // the name's L bytes, the last of the section
    return !name.Failed() && name.Remaining() == 0;
}

void DecodeDplusThemes(TEpgStore& store, TDplusSection section) noexcept
{
    if (!IsValidDplusThemeTable(section)) return;
    try {
        std::vector<std::string> names = store.ThemeNames;
        std::vector<int> groupStarts = store.ThemeGroupStarts;
        TByteReader r(section);
        r.Skip(4);                         // bytes 0-3: table id, flags, length, table kind
        const std::size_t groups = r.U8(); // byte 4: G, then the G offsets of the group records (inside: checked)
        for (std::size_t g = 0; g < groups; ++g) {
            groupStarts.push_back(static_cast<int>(names.size()));
            const std::size_t at = r.U16() + THEME_OFFSET_BASE; // 5 + 2g: offset of group g's record
            // Group record: 0xC0 + m, then m + 1 name offsets (the group's own name, then its m themes). A record
            // the section does not hold, or one not marked 0xC0 + m, gives its group no names.
            TByteReader record = ReaderAt(section, at);
            const auto count = record.U8();
            if (record.Failed() || count < LONG_TEXT_BASE) continue;
            for (std::size_t t = 0; t <= std::size_t{count} - LONG_TEXT_BASE; ++t) {
                // A name whose offset or record the section does not hold is kept as an empty name, so the
                // positions of the names after it stay right.
                const std::size_t nameAt = record.U16() + THEME_OFFSET_BASE; // 1 + 2t: offset of name t
                names.push_back(record.Failed() ? std::string() : ThemeNameAt(section, nameAt));
            }
        }
        if (r.Failed()) return; // cannot happen after the check above
        store.ThemeNames = std::move(names);
        store.ThemeGroupStarts = std::move(groupStarts);
    } catch (...) {
        return; // no memory: the table is taken again when it comes round
    }
    store.ThemesWanted = false;
}

// ---- events ---------------------------------------------------------------------------------------------------

bool IsValidDplusEventSection(TDplusSection section) noexcept
{
    TByteReader r(section);
    r.Skip(FIRST_EVENT_RECORD); // bytes 0-17: header and the section's theme group; the records follow to the end
    while (r.Remaining() > 1) {
        r.Skip(10);               // bytes 0-9: channel, date, start, duration
        const auto mark = r.U8(); // byte 10: 0xC0 + L, a title of at least one byte
        if (r.Failed() || mark <= LONG_TEXT_BASE) return false;
        r.Skip(mark - LONG_TEXT_BASE + 3); // byte 11: title; 11+L: theme; 12+L: event id
        const auto end = r.U8();           // byte 14+L: 0xFF
        if (r.Failed() || end != RECORD_END) return false;
    }
    return !r.Failed() && r.Remaining() == 0;
}

namespace {

/// The numbers of one event record, as the programme keeps them.
struct TEventFields
{
    std::uint8_t ChannelIndex = 0;
    std::uint8_t Day = 0;
    std::uint8_t Hour = 0;
    std::uint8_t Minute = 0;
    std::uint16_t Duration = 0;
    std::uint32_t EventKey = 0;
    std::uint32_t ProgramId = 0;
    double StartTime = 0.0;
};

/// Fills a programme slot as a fresh record with these values would be: every field is set, so nothing of the
/// record that used the slot before survives, and the texts are copied straight from the section. Throws only
/// when out of memory.
void FillProgram(Tprogram& slot, const TEventFields& fields, std::span<const std::uint8_t> title,
                 const TEpgStore& store, std::optional<long long> groupStart, int theme)
{
    slot.ChannelIndex = fields.ChannelIndex;
    slot.ThemeIndex = 0;
    slot.Day = fields.Day;
    slot.Hour = fields.Hour;
    slot.Minute = fields.Minute;
    slot.SummaryFlag = false;
    slot.Duration = fields.Duration;
    slot.EventKey = fields.EventKey;
    slot.ProgramId = fields.ProgramId;
    slot.SummaryIndex = 0;
    slot.StartTime = fields.StartTime;
    slot.BroadcastTitle.clear();
    slot.BroadcastTheme.clear();
    slot.Title.assign(CharsOf(title));
    WriteThemeText(store, groupStart, theme, slot.ThemeText);
}

} // namespace

void DecodeDplusEvents(TEpgStore& store, TDplusSection section, int hourBias) noexcept
{
    if (section.empty() || section.back() != RECORD_END || !IsValidDplusEventSection(section)) return;
    TByteReader header = ReaderAt(section, EVENT_GROUP_OFFSET);
    const auto groupMark = header.U8(); // byte 7: 0xC0 + theme group of every event of the section
    if (header.Failed()) return;        // cannot happen after the check above
    const auto groupStart = GroupStart(store, groupMark - LONG_TEXT_BASE);

    for (std::size_t at = FIRST_EVENT_RECORD; at + 1 < section.size();) {
        TByteReader r(section.subspan(at));
        const auto channel = r.U8();                                    // byte 0: channel byte
        r.Skip(2);                                                      // bytes 1-2: not used
        const auto mjd = r.U16();                                       // bytes 3-4: Modified Julian Date of the start
        const auto hour = FromBcd(r.U8());                              // byte 5: start hour, BCD
        const auto minute = FromBcd(r.U8());                            // byte 6: start minute, BCD
        r.Skip(1);                                                      // byte 7: not used
        const auto duration = static_cast<std::uint16_t>(r.U16() >> 4); // bytes 8-9: minutes in the upper 12 bits
        const auto length = static_cast<std::size_t>(r.U8() - LONG_TEXT_BASE); // byte 10: 0xC0 + L
        const auto title = r.Bytes(length);                                    // byte 11: title
        const int theme = r.U8() - LONG_TEXT_BASE; // byte 11+L: 0xC0 + theme within the group
        const auto idLow = r.U8();                 // byte 12+L: event id, low byte first
        const auto idHigh = r.U8();
        r.Skip(1);              // byte 14+L: 0xFF
        if (r.Failed()) return; // cannot happen after the check above
        at += EVENT_FIXED_SIZE + length;

        // The numbers first: a record a later pass brings again is recognised by its key before any text is copied.
        TEventFields fields;
        fields.ChannelIndex = static_cast<std::uint8_t>(channel + 1); // channel byte 255 gives 0
        fields.Hour = hour;
        fields.Minute = minute;
        fields.Duration = duration;
        // In 64 bits: a bias near either end of int must not overflow when the hour is added to it.
        fields.StartTime = IncMinute(IncHour(DateOfMjd(mjd), std::int64_t{hour} + hourBias), minute);
        const TDateTimeParts start = DecodeDateTime(fields.StartTime);
        fields.Day = static_cast<std::uint8_t>(start.IsoWeekday);
        fields.ProgramId = static_cast<std::uint32_t>(idHigh << 8 | idLow);
        // The channel number followed by day of month, hour and minute, two digits each.
        fields.EventKey =
            fields.ChannelIndex * 1'000'000u +
            static_cast<std::uint32_t>(start.Date.Day * 10'000 + start.Time.Hour * 100 + start.Time.Minute);
        const std::uint32_t key = fields.EventKey;

        // The carousel has come round twice when the first programme is seen for the third time; the very first
        // programme counts as its own first sighting.
        const bool isFirst = store.ProgramCount == 0 || key == store.Programs[1].EventKey;
        if (isFirst && ++store.TitleRepeatCount == TITLE_SIGHTINGS_AT_END) {
            store.EventsWanted = false;
            return;
        }
        // The key goes in first, in one look-up with the duplicate test, and comes out again when the record
        // is not stored: entry n - 1 of the list belongs to programme n.
        try {
            if (!store.ProgramIdList.AppendIfNew(key)) continue; // a later pass: stored already
        } catch (...) {
            continue; // no memory for the key: the record is lost, the carousel brings it again
        }
        const std::uint16_t number = store.AppendProgram();
        if (number == 0) { // the store is full; the end of the carousel is still watched for
            store.ProgramIdList.DropLast();
            store.Refused.NoteProgram(key);
            continue;
        }
        try {
            FillProgram(store.Programs[number], fields, title, store, groupStart, theme);
        } catch (...) {
            // No memory for the texts: the record is lost, the carousel brings it again. (Its key goes too, or
            // the duplicate test would keep it out when it comes round.)
            store.DropLastProgram();
            store.ProgramIdList.DropLast();
        }
    }
}

// ---- summaries ------------------------------------------------------------------------------------------------

namespace {

/// The texts of a summary, in order: the first, the m more after 0xF0 + m, and the one after 0xF1.
struct TSummaryTexts
{
    static constexpr std::size_t MOST = 1 + (0xFF - TEXT_COUNT_BASE) + 1;
    std::array<std::span<const std::uint8_t>, MOST> Texts{};
    std::size_t Count = 0;

    void Add(std::span<const std::uint8_t> text) noexcept { Texts[Count++] = text; }
};

/// The texts as far as the section holds them: a text that does not fit ends the summary there (and a first
/// text that does not fit leaves it without texts).
TSummaryTexts ReadSummaryTexts(TByteReader& r) noexcept
{
    TSummaryTexts texts;
    const auto first = r.Bytes(r.U8()); // byte 12: L0, then the first text
    if (r.Failed()) return texts;
    texts.Add(first);
    const auto count = r.U8(); // then 0xF0 + m, m texts of a length byte and that many bytes
    const int more = r.Failed() || count < TEXT_COUNT_BASE ? 0 : count - TEXT_COUNT_BASE;
    for (int i = 0; i < more && !r.Failed(); ++i) {
        const auto next = r.Bytes(r.U8());
        if (!r.Failed()) texts.Add(next);
    }
    if (count >= TEXT_COUNT_BASE && !r.Failed() && r.U8() == LAST_TEXT_MARK) { // 0xF1: one more
        const auto last = r.Bytes(r.U8());
        if (!r.Failed()) texts.Add(last);
    }
    return texts;
}

/// The summary text: the first text and a line break, then each further text after a line break of its own.
/// Written into `text` with one allocation at most; throws only when out of memory.
void JoinSummaryTexts(const TSummaryTexts& texts, std::string& text)
{
    const std::string_view lineBreak = LINE_BREAK;
    text.clear();
    if (texts.Count == 0) return;
    std::size_t size = lineBreak.size() * texts.Count;
    for (std::size_t i = 0; i < texts.Count; ++i)
        size += texts.Texts[i].size();
    text.reserve(size);
    text += CharsOf(texts.Texts[0]);
    text += lineBreak;
    for (std::size_t i = 1; i < texts.Count; ++i) {
        text += lineBreak;
        text += CharsOf(texts.Texts[i]);
    }
}

} // namespace

void DecodeDplusSummary(TEpgStore& store, TDplusSection section) noexcept
{
    if (section.size() <= CRC_SIZE) return;
    // The texts end where the CRC begins; a text that does not fit ends the summary there.
    TByteReader r(section.first(section.size() - CRC_SIZE));
    r.Skip(3);                 // bytes 0-2: table id, flags and length
    const auto idLow = r.U8(); // bytes 3-4: event id, low byte first
    const auto idHigh = r.U8();
    r.Skip(7); // bytes 5-11: not used
    if (r.Failed()) return;
    const auto id = static_cast<std::uint32_t>(idHigh << 8 | idLow);

    // A summary stored already changes nothing unless it is the first one coming round: the CRC is checked only
    // where the section can still count.
    // The id goes in with the duplicate test, in one look-up, and comes out again when the summary is not stored:
    // entry n - 1 of the list belongs to summary n.
    bool added = false;
    try {
        added = store.SummaryIdList.AppendIfNew(id);
    } catch (...) {
        return; // no memory: the section is taken again when it comes round
    }
    const bool known = !added;
    const bool mayEndPass = store.SummaryCount > 0 && id == store.Summaries[1].ProgramId;
    if (known && !mayEndPass) return;
    if (Crc32(section) != 0) {
        if (added) store.SummaryIdList.DropLast();
        return;
    }

    if (added) {
        const std::uint16_t number = store.AppendSummary();
        if (number == 0) {
            store.SummaryIdList.DropLast();
            store.Refused.NoteSummary(id);
        } else {
            TSummary& summary = store.Summaries[number];
            try {
                JoinSummaryTexts(ReadSummaryTexts(r), summary.Text);
            } catch (...) {
                store.DropLastSummary(); // no memory: the section is taken again when it comes round
                store.SummaryIdList.DropLast();
                return;
            }
            summary.ProgramId = id;
        }
    }

    // One pass of the carousel: the first summary's second sighting ends it (the first counts itself).
    if (store.SummaryCount > 0 && id == store.Summaries[1].ProgramId &&
        ++store.SummaryRepeatCount == SUMMARY_SIGHTINGS_AT_END)
        store.SummariesWanted = false;
}
