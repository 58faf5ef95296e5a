// The Digital+ tables. Offsets derived from broadcast bytes are plain ints checked against the section length
// n before any read; ByteAt and U16At read zero past the end, so a check that needs a byte beyond the section
// sees a zero there instead of memory that is not the section's.
#include "UGetDplusEPGTables.h"

#include "UByteReader.h"
#include "UCaseFolding.h"
#include "UEpgDates.h"
#include "Unit_CRC32.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int CHANNEL_COUNT_OFFSET = 120;
constexpr int CHANNEL_RECORD_SIZE = 6;
constexpr std::uint8_t LONG_TEXT_BASE = 0xC0; ///< 0xC0 + length: channel texts, titles, counts, theme numbers

constexpr std::uint8_t THEME_TABLE = 1;
constexpr int THEME_OFFSET_BASE = 3; ///< a stored offset v designates section offset v + 3
constexpr std::uint8_t THEME_NAME_BASE = 0xE0;

constexpr int EVENT_GROUP_OFFSET = 7;
constexpr int FIRST_EVENT_RECORD = 18;
constexpr int EVENT_FIXED_SIZE = 15; ///< a record is 15 bytes besides its title
constexpr std::uint8_t RECORD_END = 0xFF;
constexpr std::uint8_t TITLE_SIGHTINGS_AT_END = 3; ///< two passes of the event carousel

constexpr std::size_t CRC_SIZE = 4;
constexpr std::uint8_t TEXT_COUNT_BASE = 0xF0;
constexpr std::uint8_t LAST_TEXT_MARK = 0xF1;
constexpr std::uint8_t SUMMARY_SIGHTINGS_AT_END = 2; ///< one pass of the summary carousel
constexpr const char* LINE_BREAK = "\r\n";

int Size(TDplusSection section)
{
    return static_cast<int>(section.size()); // at most 4096: the section filter's limit
}

int ByteAt(TDplusSection section, int q)
{
    return q >= 0 && q < Size(section) ? section[static_cast<std::size_t>(q)] : 0;
}

int U16At(TDplusSection section, int q)
{
    return ByteAt(section, q) << 8 | ByteAt(section, q + 1);
}

/// The bytes [from, from + count) when the section holds all of them; empty otherwise.
std::string TextAt(TDplusSection section, int from, int count)
{
    if (from < 0 || count <= 0 || from + count > Size(section)) return {};
    const auto bytes = section.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
    return std::string(bytes.begin(), bytes.end());
}

std::string TextOf(std::span<const std::uint8_t> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

/// Two BCD digits, tens in the high nibble.
std::uint8_t FromBcd(std::uint8_t value)
{
    return static_cast<std::uint8_t>((value >> 4) * 10 + (value & 0x0F));
}

const std::string* ThemeNameAt(const TEpgStore& store, std::optional<long long> position)
{
    if (!position || *position < 0 || static_cast<unsigned long long>(*position) >= store.ThemeNames.size())
        return nullptr;
    return &store.ThemeNames[static_cast<std::size_t>(*position)];
}

/// Group name, a blank and theme name, in lower case. A group or name the theme table did not give leaves its
/// part empty.
std::string ThemeText(const TEpgStore& store, std::optional<long long> groupStart, int theme)
{
    const std::string* group = ThemeNameAt(store, groupStart);
    const std::string* name = ThemeNameAt(store, groupStart ? std::optional(*groupStart + theme) : std::nullopt);
    std::string text = group ? *group : std::string();
    text += ' ';
    if (name) text += *name;
    return FoldLatin1(text);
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
    const int n = Size(section);
    if (n < CHANNEL_COUNT_OFFSET + 2) return false;
    const int channels = ByteAt(section, CHANNEL_COUNT_OFFSET);
    int q = CHANNEL_COUNT_OFFSET + 1 + CHANNEL_RECORD_SIZE * channels;
    if (q + 1 >= n) return false;
    // C names: a byte whose low nibble is the length, then the name.
    for (int i = 0; i < channels; ++i) {
        q += (ByteAt(section, q) & 0x0F) + 1;
        if (q + 1 >= n) break;
    }
    if (q + 1 >= n) return false;
    // K entries: 2 bytes, a length byte M, M bytes.
    const int entries = ByteAt(section, q);
    ++q;
    for (int i = 0; i < entries; ++i) {
        q += 2;
        if (q + 1 >= n) break;
        q += ByteAt(section, q) + 1;
    }
    if (q + 1 >= n) return false;
    // K texts: 0xC0 + length, then the text; the table ends with the last one.
    for (int i = 0; i < entries; ++i) {
        const int mark = ByteAt(section, q);
        if (mark < LONG_TEXT_BASE) break;
        q += mark - LONG_TEXT_BASE;
        if (q + 1 > n) break;
        ++q;
    }
    return q == n;
}

void DecodeDplusChannels(TEpgStore& store, TDplusSection section) noexcept
{
    if (!IsValidDplusChannelTable(section)) return;
    TByteReader r(section);
    r.Skip(CHANNEL_COUNT_OFFSET);           // 0-119: header, table kind, not used
    const std::size_t channels = r.U8();    // 120: number of channels
    r.Skip(CHANNEL_RECORD_SIZE * channels); // 121: one 6-byte record per channel, not used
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
    const int n = Size(section);
    if (n <= 5 || ByteAt(section, 3) != THEME_TABLE) return false;
    // The high bytes of the first three group offsets cannot point past the section.
    const int highest = n / 256;
    if (ByteAt(section, 5) > highest || ByteAt(section, 7) > highest || ByteAt(section, 9) > highest) return false;
    const int groups = ByteAt(section, 4);
    if (2 * groups + 4 >= n - 1) return false;
    // The last group: only its own name, and that name ends the section.
    const int group = U16At(section, 2 * groups + 3) + THEME_OFFSET_BASE;
    if (group + 1 >= n || ByteAt(section, group) != LONG_TEXT_BASE || group + 2 >= n) return false;
    const int name = U16At(section, group + 1) + THEME_OFFSET_BASE;
    if (name + 1 >= n) return false;
    return name + 1 + ByteAt(section, name) - THEME_NAME_BASE == n;
}

void DecodeDplusThemes(TEpgStore& store, TDplusSection section) noexcept
{
    if (!IsValidDplusThemeTable(section)) return;
    try {
        std::vector<std::string> names = store.ThemeNames;
        std::vector<int> groupStarts = store.ThemeGroupStarts;
        const int groups = ByteAt(section, 4);
        for (int g = 0; g < groups; ++g) {
            groupStarts.push_back(static_cast<int>(names.size()));
            // Group record: 0xC0 + m, then m + 1 name offsets (the group's own name, then its m themes).
            const int record = U16At(section, 5 + 2 * g) + THEME_OFFSET_BASE;
            const int themes = ByteAt(section, record) - LONG_TEXT_BASE;
            for (int t = 0; t <= themes; ++t) {
                // Name record: 0xE0 + L, then L bytes. One the section does not hold is kept as an empty name,
                // so the positions of the names after it stay right.
                const int name = U16At(section, record + 1 + 2 * t) + THEME_OFFSET_BASE;
                names.push_back(TextAt(section, name + 1, ByteAt(section, name) - THEME_NAME_BASE));
            }
        }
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
    const int n = Size(section);
    int s = FIRST_EVENT_RECORD;
    while (s < n - 1) {
        if (s + 11 >= n) return false;
        const int mark = ByteAt(section, s + 10);
        if (mark <= LONG_TEXT_BASE) return false; // a title of at least one byte
        const int length = mark - LONG_TEXT_BASE;
        if (s + EVENT_FIXED_SIZE + length > n || ByteAt(section, s + 14 + length) != RECORD_END) return false;
        s += EVENT_FIXED_SIZE + length;
    }
    return s == n;
}

void DecodeDplusEvents(TEpgStore& store, TDplusSection section, int hourBias) noexcept
{
    if (section.empty() || section.back() != RECORD_END || !IsValidDplusEventSection(section)) return;
    const auto groupStart = GroupStart(store, ByteAt(section, EVENT_GROUP_OFFSET) - LONG_TEXT_BASE);

    for (std::size_t at = FIRST_EVENT_RECORD; at + 1 < section.size();) {
        TByteReader r(section.subspan(at));
        const auto channel = r.U8();                                           // 0: channel byte
        r.Skip(2);                                                             // 1-2: not used
        const auto mjd = r.U16();                                              // 3-4: Modified Julian Date of the start
        const auto hour = FromBcd(r.U8());                                     // 5: start hour, BCD
        const auto minute = FromBcd(r.U8());                                   // 6: start minute, BCD
        r.Skip(1);                                                             // 7: not used
        const auto duration = static_cast<std::uint16_t>(r.U16() >> 4);        // 8-9: minutes in the upper 12 bits
        const auto length = static_cast<std::size_t>(r.U8() - LONG_TEXT_BASE); // 10: 0xC0 + L
        const auto title = r.Bytes(length);                                    // 11: title
        const int theme = r.U8() - LONG_TEXT_BASE;                             // 11+L: 0xC0 + theme within the group
        const auto idLow = r.U8();                                             // 12+L: event id, low byte first
        const auto idHigh = r.U8();
        r.Skip(1);              // 14+L: 0xFF
        if (r.Failed()) return; // cannot happen after the check above
        at += EVENT_FIXED_SIZE + length;

        Tprogram program;
        try {
            program.ChannelIndex = static_cast<std::uint8_t>(channel + 1); // channel byte 255 gives 0
            program.Hour = hour;
            program.Minute = minute;
            program.Duration = duration;
            program.Title = TextOf(title);
            program.StartTime = IncMinute(IncHour(DateOfMjd(mjd), hour + hourBias), minute);
            program.Day = static_cast<std::uint8_t>(IsoDayOfWeek(program.StartTime));
            program.ThemeText = ThemeText(store, groupStart, theme);
            program.ProgramId = static_cast<std::uint32_t>(idHigh << 8 | idLow);
            const TDateParts date = DecodeDate(program.StartTime);
            const TTimeParts time = DecodeTime(program.StartTime);
            // The channel number followed by day of month, hour and minute, two digits each.
            program.EventKey = program.ChannelIndex * 1'000'000u +
                               static_cast<std::uint32_t>(date.Day * 10'000 + time.Hour * 100 + time.Minute);
        } catch (...) {
            continue; // no memory for the texts: this record is lost, the carousel brings it again
        }

        // The carousel has come round twice when the first programme is seen for the third time; the very first
        // programme counts as its own first sighting.
        const bool isFirst = store.ProgramCount == 0 || program.EventKey == store.Programs[1].EventKey;
        if (isFirst && ++store.TitleRepeatCount == TITLE_SIGHTINGS_AT_END) {
            store.EventsWanted = false;
            return;
        }
        if (store.ProgramIdList.Contains(program.EventKey)) continue; // a later pass: stored already

        const std::uint16_t number = store.AppendProgram();
        if (number == 0) continue; // the store is full; the end of the carousel is still watched for
        const std::uint32_t key = program.EventKey;
        store.Programs[number] = std::move(program);
        try {
            store.ProgramIdList.Append(key);
        } catch (...) {
            store.DropLastProgram(); // a programme the duplicate test cannot see would come in twice
        }
    }
}

// ---- summaries ------------------------------------------------------------------------------------------------

void DecodeDplusSummary(TEpgStore& store, TDplusSection section) noexcept
{
    if (section.size() <= CRC_SIZE || Crc32(section) != 0) return;
    // The texts end where the CRC begins; a text that does not fit ends the summary there.
    TByteReader r(section.first(section.size() - CRC_SIZE));
    r.Skip(3);                 // 0-2: table id, flags and length
    const auto idLow = r.U8(); // 3-4: event id, low byte first
    const auto idHigh = r.U8();
    r.Skip(7); // 5-11: not used
    if (r.Failed()) return;
    const auto id = static_cast<std::uint32_t>(idHigh << 8 | idLow);

    if (!store.SummaryIdList.Contains(id)) {
        std::string text;
        try {
            const auto first = r.Bytes(r.U8()); // 12: L0, then the first text
            if (!r.Failed()) {
                text = TextOf(first) + LINE_BREAK;
                const auto count = r.U8(); // then 0xF0 + m, m texts of a length byte and that many bytes
                const int more = r.Failed() || count < TEXT_COUNT_BASE ? 0 : count - TEXT_COUNT_BASE;
                for (int i = 0; i < more && !r.Failed(); ++i) {
                    const auto next = r.Bytes(r.U8());
                    if (!r.Failed()) text += LINE_BREAK + TextOf(next);
                }
                if (count >= TEXT_COUNT_BASE && !r.Failed() && r.U8() == LAST_TEXT_MARK) { // 0xF1: one more
                    const auto last = r.Bytes(r.U8());
                    if (!r.Failed()) text += LINE_BREAK + TextOf(last);
                }
            }
        } catch (...) {
            return; // no memory for the text: the section is taken again when it comes round
        }
        const std::uint16_t number = store.AppendSummary();
        if (number != 0) {
            store.Summaries[number].ProgramId = id;
            store.Summaries[number].Text = std::move(text);
            try {
                store.SummaryIdList.Append(id); // entry number - 1 belongs to summary number
            } catch (...) {
                store.DropLastSummary();
            }
        }
    }

    // One pass of the carousel: the first summary's second sighting ends it (the first counts itself).
    if (store.SummaryCount > 0 && id == store.Summaries[1].ProgramId &&
        ++store.SummaryRepeatCount == SUMMARY_SIGHTINGS_AT_END)
        store.SummariesWanted = false;
}
