// The four MediaHighway table decoders and the dispatch of complete sections to them. Each decoder reads its
// section through a bounded reader and drops what it cannot hold whole.
#include "UGetMHWEPG.h"

#include "UByteReader.h"

#include <algorithm>
#include <span>
#include <string>

namespace {

using TSection = std::span<const std::uint8_t>;

constexpr std::uint8_t TABLE_EVENTS = 0x90; ///< titles on PID 210, summaries on PID 211
constexpr std::uint8_t TABLE_CHANNELS = 0x91;
constexpr std::uint8_t TABLE_THEMES = 0x92;

constexpr std::size_t HEADER_SIZE = 3;
constexpr std::uint8_t EMPTY_TITLE = 0xFF; ///< channel byte of an unused title entry
constexpr std::size_t TITLE_SIZE = 23;
constexpr std::uint8_t TITLE_SIGHTINGS_AT_END = 3; ///< the first programme's third sighting ends the titles

constexpr std::size_t SUMMARY_MIN_SIZE = 12;
constexpr std::uint16_t SUMMARY_MARKER = 0xFFFF;
constexpr std::size_t SUMMARY_ENTRY_SIZE = 7;
constexpr std::uint8_t SUMMARY_SIGHTINGS_AT_END = 2; ///< the first summary's second sighting ends the summaries

constexpr std::uint8_t CHANNEL_TABLE_MARKER = 0xFF;
constexpr std::size_t CHANNEL_ENTRY_SIZE = 22;
constexpr std::size_t CHANNEL_NAME_SIZE = 16;
static_assert((TMHWAssemblerState::BUFFER_SIZE - HEADER_SIZE - 1) / CHANNEL_ENTRY_SIZE <= TEpgStore::MAX_CHANNELS);

constexpr std::size_t THEME_GROUPS = 16;
constexpr std::size_t THEMES_PER_GROUP = 16;
constexpr std::uint8_t NO_THEME_GROUP = 0xFF;

/// Single-byte text, every byte kept (padding included).
std::string TextOf(std::span<const std::uint8_t> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

/// A record dropped for want of memory does not count as a sighting of the carousel's first record.
void ForgetSighting(std::uint8_t& repeatCount, bool isFirst) noexcept
{
    if (isFirst) --repeatCount;
}

void DecodeTitle(TEpgStore& store, TSection section) noexcept
{
    TByteReader r(section);
    r.Skip(HEADER_SIZE);                         // bytes 0-2: table id, flags and length
    const auto channel = r.U8();                 // byte 3: channel number; 0xFF = empty entry
    const auto theme = r.U8();                   // byte 4: theme number, index into the theme table
    const auto dayHour = r.U8();                 // byte 5: bits 7-5 day code, bits 4-0 hour code
    const auto minuteFlags = r.U8();             // byte 6: bits 7-2 minute, bit 0 summary available
    r.Skip(2);                                   // bytes 7-8: not used
    const auto duration = r.Bytes(2);            // bytes 9-10: duration in minutes, big-endian
    const auto titleBytes = r.Bytes(TITLE_SIZE); // bytes 11-33: title, fixed width
    const auto eventKey = r.U32();               // bytes 34-37: second identifier of the programme
    const auto programId = r.U32();              // bytes 38-41: programme id; 42-45 not used
    if (r.Failed() || channel == EMPTY_TITLE) return;

    // The carousel has come round twice when the first programme stored is seen for the third time; the very
    // first programme counts as its own first sighting.
    const bool isFirst = store.ProgramCount == 0 || programId == store.Programs[1].ProgramId;
    if (isFirst && ++store.TitleRepeatCount == TITLE_SIGHTINGS_AT_END) {
        store.EventsWanted = false;
        return;
    }

    // Every programme is stored once: the id goes into the list first, in the same look-up that tests it, and
    // is taken back when the programme cannot be stored after all.
    try {
        if (!store.ProgramIdList.AppendIfNew(programId)) return;
    } catch (...) {
        ForgetSighting(store.TitleRepeatCount, isFirst); // no memory for the id: as if the title never came
        return;
    }
    const std::uint16_t number = store.AppendProgram();
    if (number == 0) { // the store is full
        store.ProgramIdList.DropLast();
        store.Refused.NoteProgram(programId);
        return;
    }
    auto& program = store.Programs[number];
    try {
        // Straight from the section buffer into the slot, whose string may keep its capacity from a dropped
        // record.
        program.Title.assign(reinterpret_cast<const char*>(titleBytes.data()), titleBytes.size());
    } catch (...) {
        store.DropLastProgram(); // no memory for the text: as if the title never came
        store.ProgramIdList.DropLast();
        ForgetSighting(store.TitleRepeatCount, isFirst);
        return;
    }
    program.ChannelIndex = channel;
    program.ThemeIndex = theme;
    program.Day = static_cast<std::uint8_t>(dayHour >> 5);
    program.Hour = static_cast<std::uint8_t>(dayHour & 0x1F);
    program.Minute = static_cast<std::uint8_t>(minuteFlags >> 2);
    program.SummaryFlag = (minuteFlags & 0x01) != 0;
    // Kept in broadcast byte order (byte 9 first in memory on the little-endian hosts we build for); the
    // finalisation swaps it into a plain number.
    program.Duration = static_cast<std::uint16_t>(duration[0] | duration[1] << 8);
    program.EventKey = eventKey;
    program.ProgramId = programId;
}

void DecodeSummary(TEpgStore& store, TSection section) noexcept
{
    if (section.size() < SUMMARY_MIN_SIZE) return;
    TByteReader r(section);
    r.Skip(HEADER_SIZE);                   // bytes 0-2: table id, flags and length
    const auto programId = r.U32();        // bytes 3-6: programme id of the titles it describes
    const auto marker = r.U16();           // bytes 7-8: 0xFF 0xFF
    r.Skip(1);                             // byte 9: not used
    const std::size_t entryCount = r.U8(); // byte 10: number of 7-byte entries before the text
    if (r.Failed() || marker != SUMMARY_MARKER) return;

    // 11 + 7n to the end of the section: the text. Entries that claim more than the section holds leave none.
    const std::size_t entryBytes = entryCount * SUMMARY_ENTRY_SIZE;
    std::span<const std::uint8_t> textBytes;
    if (entryBytes <= r.Remaining()) {
        r.Skip(entryBytes);
        textBytes = r.Rest();
    }

    // One pass of the carousel: the first summary's second sighting ends it. Summaries are not tested for
    // duplicates.
    const bool isFirst = store.SummaryCount == 0 || programId == store.Summaries[1].ProgramId;
    if (isFirst && ++store.SummaryRepeatCount == SUMMARY_SIGHTINGS_AT_END) {
        store.SummariesWanted = false;
        return;
    }

    const std::uint16_t number = store.AppendSummary();
    if (number == 0) { // the store is full
        store.Refused.NoteSummary(programId);
        return;
    }
    auto& summary = store.Summaries[number];
    try {
        summary.Text.assign(reinterpret_cast<const char*>(textBytes.data()), textBytes.size());
    } catch (...) {
        store.DropLastSummary(); // no memory for the text: as if the summary never came
        ForgetSighting(store.SummaryRepeatCount, isFirst);
        return;
    }
    summary.ProgramId = programId;
}

void DecodeChannels(TEpgStore& store, TSection section) noexcept
{
    TByteReader r(section);
    r.Skip(HEADER_SIZE);        // bytes 0-2: table id, flags and length
    const auto marker = r.U8(); // byte 3: 0xFF
    if (r.Failed() || marker != CHANNEL_TABLE_MARKER) return;

    // Entries of 22 bytes from offset 4; only those lying wholly in the section are channels.
    const std::size_t entryCount = r.Remaining() / CHANNEL_ENTRY_SIZE;
    std::uint16_t stored = 0;
    try {
        for (std::size_t i = 1; i <= entryCount; ++i) {
            const auto networkId = r.U16();               // entry 0-1: original network id
            const auto transportStreamId = r.U16();       // entry 2-3: transport stream id
            const auto serviceId = r.U16();               // entry 4-5: service id
            const auto name = r.Bytes(CHANNEL_NAME_SIZE); // entry 6-21: channel name, fixed width
            auto& channel = store.Channels[i];
            channel.ChannelName = TextOf(name);
            channel.NetworkId = networkId;
            channel.TransportStreamId = transportStreamId;
            channel.ServiceId = serviceId;
            stored = static_cast<std::uint16_t>(i);
        }
    } catch (...) {
        // no memory for a name: keep the channels before it
    }
    store.ChannelCount = stored;
    store.ChannelsWanted = false; // the first channel table is the only one used
}

void DecodeThemes(TEpgStore& store, TSection section) noexcept
{
    TByteReader r(section);
    r.Skip(HEADER_SIZE);                            // bytes 0-2: table id, flags and length
    const auto groupStarts = r.Bytes(THEME_GROUPS); // bytes 3-18: per group, ordinal of its first name; 0xFF = none
    if (r.Failed()) return;                         // too short to be a theme table: wait for a whole one

    // Name j (15 bytes at 19 + 15 j) gets theme number g * 16 + its position in group g. A group runs up to the
    // start of the next group, the last one up to the end of the section; names beyond the 16th of a group
    // would take the next group's numbers and are not stored. Names before the first group starts count from
    // theme 0, as group 0's would.
    if (groupStarts[0] != NO_THEME_GROUP) {
        std::size_t nextGroup = 0;
        std::size_t theme = 0;
        std::size_t inGroup = 0;
        for (std::size_t j = 0; r.Remaining() >= TEpgStore::THEME_NAME_SIZE; ++j) {
            const auto name = r.Bytes(TEpgStore::THEME_NAME_SIZE); // 19 + 15 j: name j, fixed width
            if (nextGroup < THEME_GROUPS && groupStarts[nextGroup] != NO_THEME_GROUP && j == groupStarts[nextGroup]) {
                theme = nextGroup * THEMES_PER_GROUP;
                inGroup = 0;
                ++nextGroup;
            }
            if (inGroup < THEMES_PER_GROUP && theme < TEpgStore::THEME_COUNT)
                std::copy(name.begin(), name.end(), store.ThemeTable[theme].begin());
            ++theme;
            ++inGroup;
        }
    }
    store.ThemesWanted = false; // the first theme table is the only one used
}

/// The title stream's sink: titles while they are wanted.
class TTitleSink
{
public:
    explicit TTitleSink(TEpgStore& store) noexcept : m_store(store) {}

    bool TitlesWanted() const noexcept { return m_store.EventsWanted; }

    void OnSection(TSection section) noexcept
    {
        if (section.front() == TABLE_EVENTS && m_store.EventsWanted) DecodeTitle(m_store, section);
    }

private:
    TEpgStore& m_store;
};

/// The summary stream's sink: summaries, the channel table and the theme table, each while it is wanted.
class TSummarySink
{
public:
    explicit TSummarySink(TEpgStore& store) noexcept : m_store(store) {}

    static bool TitlesWanted() noexcept { return false; } // not asked for this stream

    void OnSection(TSection section) noexcept
    {
        switch (section.front()) {
        case TABLE_EVENTS:
            if (m_store.SummariesWanted) DecodeSummary(m_store, section);
            break;
        case TABLE_CHANNELS:
            if (m_store.ChannelsWanted) DecodeChannels(m_store, section);
            break;
        case TABLE_THEMES:
            if (m_store.ThemesWanted) DecodeThemes(m_store, section);
            break;
        default:
            break;
        }
    }

private:
    TEpgStore& m_store;
};

std::span<const std::uint8_t> Delivery(const std::uint8_t* data, std::int32_t count) noexcept
{
    if (data == nullptr || count <= 0) return {};
    return {data, static_cast<std::size_t>(count)};
}

} // namespace

TMHWDecoder::TMHWDecoder(TEpgStore& store) noexcept : m_store(store) {}

void TMHWDecoder::OnTitleData(const std::uint8_t* data, std::int32_t count) noexcept
{
    TTitleSink sink(m_store);
    m_titleAssembler.Feed(Delivery(data, count), sink);
}

void TMHWDecoder::OnSummaryData(const std::uint8_t* data, std::int32_t count) noexcept
{
    TSummarySink sink(m_store);
    m_summaryAssembler.Feed(Delivery(data, count), sink);
}

void TMHWDecoder::ResetAssemblers() noexcept
{
    m_titleAssembler.Reset();
    m_summaryAssembler.Reset();
}
