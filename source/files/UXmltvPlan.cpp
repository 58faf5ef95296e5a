// The programmes of each channel as instants: the stored local date-time less the hour bias, read in the
// provider's zone; then ordered by instant so that a stop can be held to the next start.
#include "UXmltvPlan.h"

#include "UBroadcastText.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UGuideDigits.h"
#include "UProgramRowText.h"
#include "UTextCleaning.h"
#include "UZoneTimes.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace {

constexpr std::int64_t SECONDS_PER_MINUTE = 60;

// Tests the date at the local offset, since that is the date written: an instant near either end
// of the range can pass in UTC and fail once shifted. A decoded year of 0 means no date.
bool IsWritableInstant(std::int64_t utcSeconds, std::int32_t offsetSeconds)
{
    return DecodeDate(FromUnixSeconds(utcSeconds + offsetSeconds)).Year != 0;
}

/// "SID-TSID-NID.slug" from the channel's service ids, "N.slug" when it has none; a repeated id gets ".2", ".3"...
std::vector<std::string> ChannelIds(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                                    const std::string& slug)
{
    std::vector<std::string> ids;
    ids.reserve(channels.size());
    std::unordered_set<std::string> used;
    for (const TSelectedChannel& selected : channels) {
        std::string base;
        // The selection's number is checked before it indexes Channels; a number past the slots
        // falls through to the "N.slug" form.
        if (selected.Number < TEpgStore::CHANNEL_SLOTS) {
            const TChannel& channel = store.Channels[selected.Number];
            if (channel.ServiceId != 0 || channel.TransportStreamId != 0 || channel.NetworkId != 0)
                base = std::to_string(channel.ServiceId) + "-" + std::to_string(channel.TransportStreamId) + "-" +
                       std::to_string(channel.NetworkId);
        }
        if (base.empty()) base = std::to_string(selected.Number);
        base += "." + slug;
        std::string id = base;
        // Tries suffixes until the id is unused, so three channels with the base "1-2-3.tv" get
        // "1-2-3.tv", "1-2-3.tv.2" and "1-2-3.tv.3".
        for (unsigned repeat = 2; used.contains(id); ++repeat)
            id = base + "." + std::to_string(repeat);
        used.insert(id);
        ids.push_back(std::move(id));
    }
    return ids;
}

/// The programme with its instants and texts, or nothing (counted) when it cannot be written.
bool PlanProgramme(const TEpgStore& store, const Tprogram& program, const TXmltvOptions& options, const TZone& zone,
                   TXmltvCounts& counts, TXmltvProgramme& planned)
{
    // The bias comes off the local time before the zone is applied: with a bias of 1, a stored
    // 21:00 is read as 20:00 in the zone.
    const std::optional<TZoneInstant> start = zone.FromLocal(IncHour(program.StartTime, -options.HourBias));
    if (!start) {
        ++counts.BadTime;
        return false;
    }
    planned.StartUtc = start->UtcSeconds;
    planned.StartOffset = start->OffsetSeconds;
    // The duration is added to the instant, not to the local time, so a clock change leaves the
    // length intact. The stop then needs its own offset: 60 minutes from 01:30 +0100 across a
    // spring change at 02:00 end at 03:30 +0200.
    planned.StopUtc = start->UtcSeconds + static_cast<std::int64_t>(program.Duration) * SECONDS_PER_MINUTE;
    planned.StopOffset = zone.OffsetAt(planned.StopUtc);
    if (!IsWritableInstant(planned.StartUtc, planned.StartOffset) ||
        !IsWritableInstant(planned.StopUtc, planned.StopOffset)) {
        ++counts.BadTime;
        return false;
    }
    // Only whether each text is empty once converted is decided here; the conversion itself waits for the write.
    const TBroadcastCharset charset = options.Output.Charset;
    // Held by reference because the plan keeps views of these texts; views of local copies would
    // dangle once this method returns.
    const std::string& title = BroadcastTitleOf(program);
    const std::string& theme = BroadcastThemeOf(program);
    // The theme is settled before the title, which falls back on Category. That fallback leaves
    // Category set, so the theme is then written as both title and category.
    if (HasVisibleText(theme, charset)) planned.Category = theme;
    if (HasVisibleText(title, charset)) {
        planned.Title = title;
    } else {
        if (planned.Category.empty()) {
            ++counts.Untitled;
            return false;
        }
        planned.Title = planned.Category;
        ++counts.TitleFromTheme;
    }
    // SummaryIndex is used only after HasSummary has accepted the programme.
    if (HasSummary(store, program)) {
        const std::string& summary = BroadcastSummaryOf(store.Summaries[program.SummaryIndex]);
        if (HasVisibleText(summary, charset)) planned.Description = summary;
    }
    return true;
}

/// Orders by start instant, keeps the first of programmes that start at the same instant, and moves each stop
/// back to the next start where it reaches past it.
void OrderAndTrim(std::vector<TXmltvProgramme>& programmes, const TZone& zone, TXmltvCounts& counts)
{
    // The sort must be stable: programmes with equal starts stay in list order, and std::unique
    // below keeps the first of them.
    std::stable_sort(programmes.begin(), programmes.end(),
                     [](const TXmltvProgramme& a, const TXmltvProgramme& b) { return a.StartUtc < b.StartUtc; });
    const auto sameStart = [](const TXmltvProgramme& a, const TXmltvProgramme& b) { return a.StartUtc == b.StartUtc; };
    const auto kept = std::unique(programmes.begin(), programmes.end(), sameStart);
    counts.SameStart += static_cast<std::size_t>(programmes.end() - kept);
    programmes.erase(kept, programmes.end());
    // Starts are now strictly ascending, so looking at the immediate successor is enough. With
    // 20:00 to 21:10 followed by a start at 21:00, the stop becomes 21:00 and takes the offset in
    // force there; a gap before the next start is left alone.
    for (std::size_t i = 0; i + 1 < programmes.size(); ++i) {
        TXmltvProgramme& programme = programmes[i];
        const std::int64_t nextStart = programmes[i + 1].StartUtc;
        if (programme.StopUtc <= nextStart) continue;
        programme.StopUtc = nextStart;
        programme.StopOffset = zone.OffsetAt(nextStart);
        ++counts.Trimmed;
    }
}

} // namespace

std::vector<TXmltvChannel> PlanXmltvChannels(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                                             const TXmltvOptions& options, const TZone& zone, TXmltvCounts& counts)
{
    // Ids are made for the whole selection, so ids[c] matches channels[c] and a channel skipped
    // below still uses up its id. If the first of two channels with equal service ids has no
    // programmes, the second still gets ".2".
    const std::vector<std::string> ids = ChannelIds(store, channels, ProviderSlug(options.ProviderName));
    std::vector<TXmltvChannel> planned;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const TSelectedChannel& selected = channels[c];
        TXmltvChannel channel;
        for (const std::uint16_t number : store.Events(selected.Number)) {
            const Tprogram* program = ProgramAt(store, number);
            // An event number that leads to no programme is passed over without being counted.
            if (program == nullptr) continue;
            TXmltvProgramme programme;
            if (PlanProgramme(store, *program, options, zone, counts, programme))
                channel.Programmes.push_back(programme);
        }
        // Tested before OrderAndTrim, which cannot empty a list: it keeps one programme of each
        // start.
        if (channel.Programmes.empty()) continue;
        OrderAndTrim(channel.Programmes, zone, counts);
        channel.Id = ids[c];
        channel.Number = selected.Number;
        if (selected.Number < TEpgStore::CHANNEL_SLOTS) {
            std::string scratch;
            // Name owns its characters, so the view is copied before scratch goes out of scope.
            channel.Name = XmltvOneLine(store.Channels[selected.Number].ChannelName, options.Output.Charset, scratch);
        }
        // Added after OrderAndTrim, so programmes dropped for an equal start are not counted as
        // written.
        counts.Programmes += channel.Programmes.size();
        ++counts.Channels;
        planned.push_back(std::move(channel));
    }
    return planned;
}

std::string XmltvTimeText(std::int64_t utcSeconds, std::int32_t offsetSeconds)
{
    std::string text;
    AppendXmltvTime(text, utcSeconds, offsetSeconds);
    return text;
}

void AppendXmltvTime(std::string& out, std::int64_t utcSeconds, std::int32_t offsetSeconds)
{
    // The offset is added first so that the digits show local time: instant 0 with offset 3600
    // gives "19700101010000 +0100".
    AppendTimestamp(out, FromUnixSeconds(utcSeconds + offsetSeconds));
    out += ' ';
    out += OffsetText(offsetSeconds);
}

std::string_view XmltvOneLine(std::string_view broadcast, TBroadcastCharset charset, std::string& scratch)
{
    // Clearing first means that each call overwrites the text behind the view returned before it
    // from the same scratch; use that view before converting another text.
    scratch.clear();
    AppendBroadcastUtf8(scratch, broadcast, charset);
    // Done before trimming, so a line break at either end becomes a blank and is taken off with
    // the others.
    std::replace_if(
        scratch.begin(), scratch.end(), [](char c) { return c == '\n' || c == '\t'; }, ' ');
    return TrimmedView(scratch);
}

std::string_view XmltvDescription(std::string_view broadcast, TBroadcastCharset charset, std::string& scratch)
{
    // As in XmltvOneLine, the result lasts only until scratch is next changed; here the line
    // breaks inside the text stay.
    scratch.clear();
    AppendBroadcastUtf8(scratch, broadcast, charset);
    return TrimmedView(scratch);
}
