// Finalisation: the summaries first (cleaned, and for MediaHighway indexed by id), then every programme in order,
// then one sort per channel list.
#include "UGuideFinalisation.h"

#include "UBroadcastText.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UTextCleaning.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace {

/// MediaHighway providers whose hour codes 0 to 5 already belong to the day code.
constexpr std::string_view SMALL_HOURS_ON_DAY_CODE = "SkyItalia";

/// The clock hour of a MediaHighway hour code: 8-13 stand for 6-11 and 16-27 for 12-23; the others stay.
int ClockHour(int code)
{
    if (code >= 8 && code <= 13) return code - 2;
    if (code >= 16 && code <= 27) return code - 4;
    return code;
}

std::uint16_t SwapBytes(std::uint16_t value)
{
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

/// Summary number for a 0-based position in an id list, or 0 when there is no such summary.
std::uint16_t SummaryNumber(std::ptrdiff_t position, std::size_t summaryCount)
{
    if (position < 0 || static_cast<std::size_t>(position) >= summaryCount) return 0;
    return static_cast<std::uint16_t>(position + 1);
}

/// The count, limited to the numbers that have a slot (slot 0 is never used).
std::size_t RecordCount(std::size_t count, std::size_t slots)
{
    return std::min(count, slots > 0 ? slots - 1 : 0);
}

struct TMediaHighwayContext
{
    const TEpgStore& Store;
    const TIdList& SummaryIds; ///< position s-1 holds the id of summary s
    std::size_t SummaryCount;
    int ScanWeekday;        ///< ISO weekday of ScanStart
    bool SmallHoursNextDay; ///< hour codes 0-5 fall on the day after the day code
    int HourBias;
};

/// Builds the start of a MediaHighway programme from its day and hour codes. False when the codes give no time
/// of day; the programme then starts at midnight of its day.
bool FinaliseMediaHighway(Tprogram& program, const TMediaHighwayContext& context)
{
    const auto& theme = context.Store.ThemeTable[program.ThemeIndex];
    std::string broadcast(theme.begin(), theme.end());
    program.ThemeText = CleanOneLineText(broadcast);
    program.BroadcastTheme = KeptBroadcastText(std::move(broadcast), program.ThemeText);

    if (program.Hour <= 5) {
        if (context.SmallHoursNextDay) ++program.Day;
    } else {
        program.Hour = static_cast<std::uint8_t>(ClockHour(program.Hour));
    }

    if (program.Day == 0) {
        program.Day = 7;
    } else if (program.Day > 7) {
        program.Day = 1;
    }

    // The programme's weekday on or after the scan day: within the six days after the scan or on the scan day.
    int daysAhead = program.Day - context.ScanWeekday;
    if (daysAhead < 0) daysAhead += 7;
    const double day = IncDay(context.Store.ScanStart, daysAhead);
    const auto timeOfDay = TryEncodeTime(program.Hour, program.Minute, 0, 0);
    program.StartTime = IncHour(ReplaceTime(day, timeOfDay.value_or(0.0)), context.HourBias);

    program.Duration = SwapBytes(program.Duration); // broadcast order to host order

    if (program.SummaryFlag) {
        program.SummaryIndex = SummaryNumber(context.SummaryIds.IndexOf(program.ProgramId), context.SummaryCount);
    }
    return timeOfDay.has_value();
}

void FinaliseDigitalPlus(Tprogram& program, const TEpgStore& store, std::size_t summaryCount)
{
    // The decoder joined the broadcast group and theme names as they came; they are cleaned like MediaHighway's.
    std::string broadcast = std::move(program.ThemeText);
    program.ThemeText = CleanOneLineText(broadcast);
    program.BroadcastTheme = KeptBroadcastText(std::move(broadcast), program.ThemeText);
    // Summaries are keyed by the 16-bit event id the decoder kept in ProgramId.
    const std::uint16_t summary = SummaryNumber(store.SummaryIdList.IndexOf(program.ProgramId & 0xFFFFu), summaryCount);
    if (summary != 0) {
        program.SummaryFlag = true;
        program.SummaryIndex = summary;
    }
    program.ProgramId = program.EventKey;
}

} // namespace

void FinaliseGuide(TEpgStore& store, int hourBias)
{
    const std::size_t summaryCount = RecordCount(store.SummaryCount, store.Summaries.size());
    const std::size_t programCount = RecordCount(store.ProgramCount, store.Programs.size());
    const bool digitalPlus = store.DigitalPlusMode;

    // Hashed first-match index of the MediaHighway summary ids, so each programme's lookup costs no scan.
    TIdList summaryIds;
    for (std::size_t s = 1; s <= summaryCount; ++s) {
        TSummary& summary = store.Summaries[s];
        if (!digitalPlus) summaryIds.Append(summary.ProgramId);
        std::string broadcast = std::move(summary.Text);
        summary.Text = CleanText(broadcast);
        summary.BroadcastText = KeptBroadcastText(std::move(broadcast), summary.Text);
    }

    // Every list is rebuilt, not only those up to ChannelCount, so each programme is in its channel's list once.
    // A channel name is written on one line of the guide file; the writer cleans the rest of it.
    for (std::size_t channel = 1; channel < TEpgStore::CHANNEL_SLOTS; ++channel) {
        store.ClearEvents(channel);
        store.Channels[channel].ChannelName = BlankLineBreaks(std::move(store.Channels[channel].ChannelName));
    }

    const TMediaHighwayContext mediaHighway{.Store = store,
                                            .SummaryIds = summaryIds,
                                            .SummaryCount = summaryCount,
                                            .ScanWeekday = IsoDayOfWeek(store.ScanStart),
                                            .SmallHoursNextDay = store.ProviderName != SMALL_HOURS_ON_DAY_CODE,
                                            .HourBias = hourBias};

    for (std::size_t k = 1; k <= programCount; ++k) {
        Tprogram& program = store.Programs[k];
        std::string broadcast = std::move(program.Title);
        program.Title = CleanOneLineText(broadcast);
        program.BroadcastTitle = KeptBroadcastText(std::move(broadcast), program.Title);
        store.ProgramIdList.Append(program.ProgramId);
        program.SummaryIndex = 0;

        bool listed = true;
        if (digitalPlus) {
            FinaliseDigitalPlus(program, store, summaryCount);
        } else {
            listed = FinaliseMediaHighway(program, mediaHighway);
        }
        program.Day = static_cast<std::uint8_t>(IsoDayOfWeek(program.StartTime));

        // Channel 0 has no list; AddEvent ignores it.
        if (listed) store.AddEvent(program.ChannelIndex, static_cast<std::uint16_t>(k));
    }

    for (std::size_t channel = 1; channel < TEpgStore::CHANNEL_SLOTS; ++channel)
        store.SortEvents(channel);
}
