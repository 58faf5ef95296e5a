// The Digital+ capture callback and the dispatch of complete sections to the table decoders.
#include "UGetDplusEPG.h"

#include "UGetDplusEPGTables.h"

namespace {

constexpr std::uint8_t TABLE_CHANNELS_THEMES = 0xC8; ///< byte 3 tells the two apart
constexpr std::uint8_t KIND_CHANNELS = 0;
constexpr std::uint8_t KIND_THEMES = 1;
constexpr std::uint8_t TABLE_EVENT_SECTION = 0xE6;
constexpr std::size_t SHORTEST_EVENT_SECTION = 27;
constexpr std::uint8_t TABLE_SUMMARY = 0x96;

} // namespace

// On refusal m_tables stays 0 although m_filter already exists, so IsAnyTableWanted is false and
// OnData ignores every buffer.
bool TDplusDecoder::SetUpSectionFilter(std::span<const std::uint8_t> tableIds) noexcept
{
    // Replaces any earlier filter, so a repeated set-up does not inherit its settings.
    auto& filter = m_filter.emplace();
    filter.SetMode(TSectionFilterMode::Sections);
    filter.SetLargestSection(LARGEST_SECTION);
    filter.SetCrcCheck(false);
    m_tables = 0;
    if (!filter.SetTableIds(tableIds)) return false;
    for (const std::uint8_t id : tableIds) {
        // One table id sets two bits, since only byte 3 of a section tells channels from themes.
        if (id == TABLE_CHANNELS_THEMES) m_tables |= CARRIES_CHANNELS | CARRIES_THEMES;
        if (id == TABLE_EVENT_SECTION) m_tables |= CARRIES_EVENTS;
        if (id == TABLE_SUMMARY) m_tables |= CARRIES_SUMMARIES;
    }
    return true;
}

// A store flag counts only when this filter carries its table: set up for 0x96 alone, it gives
// false once SummariesWanted drops, even while EventsWanted is still true.
bool TDplusDecoder::IsAnyTableWanted() const noexcept
{
    return ((m_tables & CARRIES_CHANNELS) != 0 && m_store.ChannelsWanted) ||
           ((m_tables & CARRIES_THEMES) != 0 && m_store.ThemesWanted) ||
           ((m_tables & CARRIES_EVENTS) != 0 && m_store.EventsWanted) ||
           ((m_tables & CARRIES_SUMMARIES) != 0 && m_store.SummariesWanted);
}

void TDplusDecoder::OnData(const std::uint8_t* data, std::int32_t count) noexcept
{
    // Testing the flags before Push spares the assembly work once the carried tables are complete;
    // count must be positive before its cast to size_t.
    if (!m_filter || data == nullptr || count <= 0 || !IsAnyTableWanted()) return;
    m_filter->Push({data, static_cast<std::size_t>(count)});
    // One buffer may complete several sections or none. OnSection tests the flags again because a
    // decoder can clear one between two sections.
    while (m_filter->Next())
        OnSection(m_filter->Section());
}

void TDplusDecoder::OnSection(std::span<const std::uint8_t> section) noexcept
{
    if (section.empty()) return;
    switch (section[0]) {
    case TABLE_CHANNELS_THEMES:
        // Byte 3 is read next, so four bytes must be present.
        if (section.size() < 4) return;
        if (section[3] == KIND_CHANNELS && m_store.ChannelsWanted) {
            DecodeDplusChannels(m_store, section);
        } else if (section[3] == KIND_THEMES && m_store.ThemesWanted) {
            DecodeDplusThemes(m_store, section);
        }
        break;
    case TABLE_EVENT_SECTION:
        if (section.size() >= SHORTEST_EVENT_SECTION && m_store.EventsWanted)
            DecodeDplusEvents(m_store, section, HourBias());
        break;
    case TABLE_SUMMARY:
        // Unlike the event case, this sets no minimum length: the section may be a single byte.
        if (m_store.SummariesWanted) DecodeDplusSummary(m_store, section);
        break;
    default:
        break;
    }
}
