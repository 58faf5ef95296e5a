// One Digital+ carousel pass: the programmes in broadcast order grouped into event sections of varied sizes (one
// theme group per section), their summaries, the two tables, and the sections of other ids a receiver passes over.
#include "UDplusCarousel.h"

#include "UCarouselGuide.h"

#include <array>
#include <optional>
#include <random>
#include <utility>

namespace {

using T = TDplusTables;

/// Each PID carries at least this much per pass (with ignored sections on), so that a receiver that looks 8192
/// bytes ahead before it takes a section is not kept waiting for several passes of a small guide.
constexpr std::size_t MIN_STREAM_BYTES = 16384;
/// On average one section of another id among this many sections of PIDs 564 and 566.
constexpr unsigned OTHER_SECTION_EVERY = 16;
constexpr std::size_t MAX_RECORDS_SIZE = T::MAX_SECTION_SIZE - T::EVENT_RECORDS_OFFSET;

class TSectionMaker
{
public:
    explicit TSectionMaker(std::uint32_t seed) : m_random(seed) {}

    unsigned Below(unsigned limit) { return static_cast<unsigned>(m_random() % limit); }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(m_random()); }

    /// A section of another id with a body of `min` to `max` bytes; `kind`, when given, is its first body byte.
    TSection Other(std::uint8_t tableId, std::size_t min, std::size_t max, std::optional<std::uint8_t> kind = {})
    {
        std::vector<std::uint8_t> body(min + Below(static_cast<unsigned>(max - min + 1)));
        for (std::uint8_t& byte : body)
            byte = Byte();
        if (kind && !body.empty()) body[0] = *kind;
        return DplusOtherSection(tableId, body);
    }

    /// Event section sizes: a quarter with one programme each, half of up to 800 bytes, a quarter of up to 4095.
    std::size_t EventTarget()
    {
        switch (Below(4)) {
        case 0:
            return 0;
        case 3:
            return 700 + Below(static_cast<unsigned>(MAX_RECORDS_SIZE - 700 + 1));
        default:
            return 100 + Below(700);
        }
    }

private:
    std::mt19937 m_random;
};

std::size_t TotalSize(const std::vector<TSection>& sections)
{
    std::size_t total = 0;
    for (const TSection& section : sections)
        total += section.size();
    return total;
}

/// Inserts a 0xC0 section now and then among `sections`, and more, spread evenly, while the stream is shorter than
/// MIN_STREAM_BYTES.
void AddOtherSections(std::vector<TSection>& sections, TSectionMaker& maker)
{
    std::vector<TSection> mixed;
    mixed.reserve(sections.size() + sections.size() / OTHER_SECTION_EVERY + 16);
    for (TSection& section : sections) {
        if (maker.Below(OTHER_SECTION_EVERY) == 0) mixed.push_back(maker.Other(T::TABLE_OTHER, 2, 600));
        mixed.push_back(std::move(section));
    }
    std::vector<TSection> padding;
    for (std::size_t total = TotalSize(mixed); total < MIN_STREAM_BYTES; total += padding.back().size())
        padding.push_back(maker.Other(T::TABLE_OTHER, 400, 1600));
    sections.clear();
    const std::size_t step = mixed.size() / (padding.size() + 1) + 1;
    for (std::size_t i = 0, next = 0; i < mixed.size() || next < padding.size(); ++i) {
        if (i < mixed.size()) sections.push_back(std::move(mixed[i]));
        if (next < padding.size() && (i + 1) % step == 0) sections.push_back(std::move(padding[next++]));
    }
}

std::vector<TSection> TableSections(const TGuideDescription& guide, bool ignored, bool stray, TSectionMaker& maker)
{
    const TSection channels = DplusChannelTable(guide.Channels, stray);
    const TSection themes = DplusThemeTable(guide.Themes);
    std::vector<TSection> sections;
    for (int i = 0; i < DPLUS_TABLE_REPEATS; ++i) {
        if (ignored) sections.push_back(maker.Other(T::TABLE_OTHER, 4, 40));
        sections.push_back(channels);
        if (ignored) sections.push_back(maker.Other(0xF0, 1500, 3500));
        if (ignored && i == 0) // a table of the channel tables' id that is neither of them
            sections.push_back(maker.Other(T::TABLE_CHANNELS_THEMES, 40, 80, std::uint8_t{2}));
        sections.push_back(themes);
        if (ignored) {
            sections.push_back(maker.Other(0xE1, 500, 1500));
            sections.push_back(maker.Other(0xFD, 30, 120));
            sections.push_back(maker.Other(0xFE, 100, 300));
        }
    }
    return sections;
}

TDplusEventRecord EventRecord(const TGuideProgramme& p, bool stray, TSectionMaker& maker)
{
    TDplusEventRecord record;
    record.ChannelByte = static_cast<std::uint8_t>(p.Channel - 1);
    record.Mjd = *ModifiedJulianDate(p.Date);
    record.Hour = p.Hour;
    record.Minute = p.Minute;
    record.Duration = p.Duration;
    record.Title = p.Title;
    record.Theme = p.Theme % TGuideLimits::THEMES_PER_GROUP;
    record.EventId = static_cast<std::uint16_t>(p.ProgramId);
    if (stray) {
        record.DurationLowBits = static_cast<std::uint8_t>(maker.Below(16));
        for (std::uint8_t& byte : record.Unused)
            byte = maker.Byte();
    }
    return record;
}

struct TEventSections
{
    std::vector<TSection> Sections;
    std::size_t Records = 0;
};

TEventSections EventSections(const TGuideDescription& guide, const std::vector<std::size_t>& order, bool stray,
                             TSectionMaker& maker)
{
    TEventSections result;
    std::vector<TDplusEventRecord> records;
    int group = -1;
    std::size_t size = 0;
    std::size_t target = maker.EventTarget();
    const auto flush = [&] {
        if (records.empty()) return;
        result.Sections.push_back(
            DplusEventSection(group, records, static_cast<std::uint16_t>(result.Sections.size()), stray));
        result.Records += records.size();
        records.clear();
        size = 0;
        target = maker.EventTarget();
    };
    for (const std::size_t index : order) {
        const TGuideProgramme& p = guide.Programmes[index];
        const int theirGroup = p.Theme / TGuideLimits::THEMES_PER_GROUP;
        const std::size_t recordSize = T::EVENT_RECORD_SIZE + p.Title.size();
        if (theirGroup != group || size + recordSize > target) flush();
        group = theirGroup;
        records.push_back(EventRecord(p, stray, maker));
        size += recordSize;
    }
    flush();
    return result;
}

std::vector<TSection> SummarySections(const TGuideDescription& guide, const std::vector<std::size_t>& order, bool stray,
                                      TSectionMaker& maker)
{
    std::array<std::uint8_t, T::SUMMARY_UNUSED_SIZE> unused{};
    if (stray) unused = {T::TABLE_SUMMARY, 0x0F, 0xFF, T::TABLE_OTHER, 0x0F, 0xFF, 0x00};
    std::vector<TSection> sections;
    for (const std::size_t index : order) {
        const TGuideProgramme& p = guide.Programmes[index];
        if (!p.HasSummary()) continue;
        const std::vector<std::string> texts = SplitDplusSummary(p.Summary);
        // The last of several texts goes after 0xF1 when 15 more texts are full, and otherwise now and then.
        const bool roomApart = DplusSummarySectionSize(texts, true) <= T::MAX_SECTION_SIZE;
        const bool lastApart =
            texts.size() == T::MAX_SUMMARY_TEXTS || (texts.size() >= 2 && roomApart && maker.Below(2) == 0);
        sections.push_back(DplusSummarySection(static_cast<std::uint16_t>(p.ProgramId), texts, lastApart, unused));
    }
    return sections;
}

} // namespace

TDplusCarouselResult BuildDplusCarouselPass(const TGuideDescription& guide, const TDplusCarouselOptions& options)
{
    TDplusCarouselResult result;
    if (const auto fault = FindDplusFault(guide)) {
        result.Message = fault->Message;
        return result;
    }
    if (auto endless = FindEndlessScan(guide, "events")) {
        result.Message = std::move(*endless);
        return result;
    }

    TSectionMaker maker(options.Seed);
    const std::vector<std::size_t> order = BroadcastOrder(guide.Programmes);
    TDplusPass& pass = result.Pass;
    pass.Tables = TableSections(guide, options.IgnoredSections, options.StrayTableIds, maker);
    TEventSections events = EventSections(guide, order, options.StrayTableIds, maker);
    pass.Events = std::move(events.Sections);
    pass.EventRecords = events.Records;
    pass.EventSections = pass.Events.size();
    pass.Summaries = SummarySections(guide, order, options.StrayTableIds, maker);
    pass.SummarySections = pass.Summaries.size();
    if (options.IgnoredSections) {
        // A header-only event section ending in 0xFF: a receiver passes event sections this short over.
        TSection shortEvents = DplusEventSection(0, {}, 0xFFFF, false);
        shortEvents.back() = T::EVENT_END;
        pass.Events.insert(pass.Events.begin() + static_cast<std::ptrdiff_t>(pass.Events.size() / 2),
                           std::move(shortEvents));
        AddOtherSections(pass.Events, maker);
        AddOtherSections(pass.Summaries, maker);
    }
    result.Ok = true;
    return result;
}
