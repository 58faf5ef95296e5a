// The guide finalisation under libFuzzer: the input becomes a store as the decoders leave it (see
// UFuzzRawGuide.h), the store is finalised, and what every reader of a finalised store relies on is checked:
// - the counts stay; every summary text and title is cleaned: none of the cleaning set's bytes, no blank or
//   control character at either end; ProgramIdList gained each programme's id, in order;
// - every programme's weekday is that of its start, and its summary number is 0 or a stored summary;
// - MediaHighway: the category is the cleaned theme name, the duration in host order, the summary the first
//   with the programme's id (only when the programme says it has one); a programme with a time of day lies on
//   the weekday of its corrected day code within the week from the scan day, at its clock time plus the bias;
// - Digital+: start and duration stay, the summary is the first whose id is the low 16 bits of the programme's
//   id, and the id becomes the event key;
// - every channel list holds exactly the programmes of that channel that have a time of day, each once, sorted by
//   start.
// A broken invariant prints what differs and aborts, so libFuzzer keeps the input.
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UFuzzCoverage.h"
#include "UFuzzRawGuide.h"
#include "UFuzzStore.h"
#include "UGuideFinalisation.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

/// Where a check looks: a record kind and number, and an entry of it (the message is made only on failure).
struct TWhere
{
    const char* Kind = "store";
    std::size_t Number = 0;
    std::size_t Entry = 0;
};

NOT_COVERED void Require(bool holds, TWhere where, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "finalisation broken: %s %zu (entry %zu): %s\n", where.Kind, where.Number, where.Entry, what);
    std::abort();
}

/// The cleaning set, written out here rather than taken from the code under test.
NOT_COVERED bool InCleaningSet(unsigned char c)
{
    return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == '"' || c == '&' || c == '<' ||
           c == '>' || (c >= 0x7F && c <= 0xBF) || c == 0xD7 || c == 0xF7 || c == 0xFF;
}

NOT_COVERED void RequireCleaned(std::string_view text, TWhere where, const char* what)
{
    // A plain loop: an algorithm's instantiation would be traced for coverage again.
    for (const char c : text)
        Require(!InCleaningSet(static_cast<unsigned char>(c)), where, what);
    Require(text.empty() ||
                (static_cast<unsigned char>(text.front()) > 0x20 && static_cast<unsigned char>(text.back()) > 0x20),
            where, what);
}

/// The weekday (1 to 7) and clock hour a MediaHighway programme's day and hour codes stand for.
struct TCorrected
{
    int Day;
    int Hour;
};

NOT_COVERED TCorrected Corrected(const Tprogram& raw, bool smallHoursNextDay)
{
    int day = raw.Day;
    int hour = raw.Hour;
    if (hour <= 5) {
        if (smallHoursNextDay) ++day;
    } else if (hour >= 8 && hour <= 13) {
        hour -= 2;
    } else if (hour >= 16 && hour <= 27) {
        hour -= 4;
    }
    if (day == 0) day = 7;
    if (day > 7) day = 1;
    return {day, hour};
}

/// Whether the programme joins a list, and checks its fields against its raw state.
NOT_COVERED bool CheckProgramme(const TEpgStore& store, const Tprogram& raw, const Tprogram& p, int hourBias,
                                const std::unordered_map<std::uint32_t, std::size_t>& firstSummary, TWhere what)
{
    const std::size_t summaryCount = store.SummaryCount;
    RequireCleaned(p.Title, what, "title not cleaned");
    Require(p.ChannelIndex == raw.ChannelIndex, what, "channel");
    Require(p.Day >= 1 && p.Day <= 7 && p.Day == IsoDayOfWeek(p.StartTime), what, "weekday");
    Require(p.SummaryIndex <= summaryCount, what, "summary number past the summaries");

    if (store.DigitalPlusMode) {
        Require(p.StartTime == raw.StartTime && p.Duration == raw.Duration, what, "start or duration changed");
        Require(p.ProgramId == raw.EventKey, what, "id is not the event key");
        const auto found = firstSummary.find(raw.ProgramId & 0xFFFFu);
        if (found != firstSummary.end() && found->second < summaryCount) {
            Require(p.SummaryIndex == found->second + 1 && p.SummaryFlag, what, "not the first matching summary");
        } else {
            Require(p.SummaryIndex == 0 && p.SummaryFlag == raw.SummaryFlag, what, "a summary without a match");
        }
        return true;
    }

    const auto& theme = store.ThemeTable[raw.ThemeIndex];
    RequireCleaned(p.ThemeText, what, "category not cleaned");
    Require(p.ThemeText.size() <= theme.size(), what, "category longer than a theme name");
    Require(p.Duration == static_cast<std::uint16_t>(raw.Duration >> 8 | raw.Duration << 8), what, "duration");
    Require(p.ProgramId == raw.ProgramId, what, "id changed");
    std::uint16_t summary = 0;
    if (raw.SummaryFlag) {
        const auto found = firstSummary.find(raw.ProgramId);
        if (found != firstSummary.end()) summary = static_cast<std::uint16_t>(found->second + 1);
    }
    Require(p.SummaryIndex == summary, what, "not the first summary with its id");

    const TCorrected corrected = Corrected(raw, store.ProviderName != "SkyItalia");
    if (corrected.Hour > 23 || raw.Minute > 59) return false;
    const double local = IncHour(p.StartTime, -hourBias);
    Require(DecodeTime(local) == TTimeParts{corrected.Hour, raw.Minute, 0, 0}, what, "clock time");
    Require(IsoDayOfWeek(local) == corrected.Day, what, "not on its day code's weekday");
    const double daysAhead = std::floor(local) - std::floor(store.ScanStart);
    Require(daysAhead >= 0 && daysAhead <= 6, what, "not within the week from the scan day");
    return true;
}

/// What the checks need of the store before finalisation.
struct TRawState
{
    std::size_t ProgramCount;
    std::size_t SummaryCount;
    std::size_t ChannelCount;
    std::size_t IdsBefore;
    std::vector<Tprogram> Programs; ///< slots 0 to ProgramCount
    /// The first summary position of each id: MediaHighway looks in the summaries' ids, Digital+ in SummaryIdList.
    std::unordered_map<std::uint32_t, std::size_t> FirstSummary;
};

NOT_COVERED TRawState Snapshot(const TEpgStore& store)
{
    TRawState raw{store.ProgramCount,
                  store.SummaryCount,
                  store.ChannelCount,
                  store.ProgramIdList.Size(),
                  std::vector<Tprogram>(store.Programs.begin(), store.Programs.begin() + store.ProgramCount + 1),
                  {}};
    std::vector<std::uint32_t> summaryIds;
    if (store.DigitalPlusMode) {
        summaryIds.assign(store.SummaryIdList.Ids().begin(), store.SummaryIdList.Ids().end());
    } else {
        for (std::size_t s = 1; s <= raw.SummaryCount; ++s)
            summaryIds.push_back(store.Summaries[s].ProgramId);
    }
    for (std::size_t i = 0; i < summaryIds.size(); ++i)
        raw.FirstSummary.try_emplace(summaryIds[i], i);
    return raw;
}

NOT_COVERED void CheckFinalised(const TEpgStore& store, const TRawState& raw, int hourBias)
{
    const std::size_t programCount = raw.ProgramCount;
    Require(store.ProgramCount == programCount && store.SummaryCount == raw.SummaryCount &&
                store.ChannelCount == raw.ChannelCount,
            {}, "a count changed");
    for (std::size_t s = 1; s <= raw.SummaryCount; ++s)
        RequireCleaned(store.Summaries[s].Text, {"summary", s}, "text not cleaned");
    Require(store.ProgramIdList.Size() == raw.IdsBefore + programCount, {}, "programme id list length");

    std::vector<bool> listed(programCount + 1, false);
    std::size_t listedCount = 0;
    for (std::size_t k = 1; k <= programCount; ++k) {
        const TWhere what{"programme", k};
        const Tprogram& before = raw.Programs[k];
        Require(store.ProgramIdList.At(raw.IdsBefore + k - 1) == before.ProgramId, what, "programme id list");
        listed[k] = CheckProgramme(store, before, store.Programs[k], hourBias, raw.FirstSummary, what) &&
                    before.ChannelIndex != 0;
        if (listed[k]) ++listedCount;
    }

    Require(store.Events(0).empty(), {}, "slot 0 has a list");
    std::vector<bool> seen(programCount + 1, false);
    std::size_t entries = 0;
    for (std::size_t c = 1; c < TEpgStore::CHANNEL_SLOTS; ++c) {
        const auto events = store.Events(c);
        for (std::size_t n = 0; n < events.size(); ++n) {
            const std::uint16_t k = events[n];
            const TWhere what{"channel", c, n};
            Require(k >= 1 && k <= programCount, what, "no such programme");
            Require(listed[k] && store.Programs[k].ChannelIndex == c, what, "not a listed programme of the channel");
            Require(!seen[k], what, "listed twice");
            seen[k] = true;
            if (n > 0) Require(store.CompareStartTimes(events[n - 1], k) <= 0, what, "out of start order");
        }
        entries += events.size();
    }
    Require(entries == listedCount, {}, "a programme with a time of day is missing from its channel's list");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TEpgStore& store = FuzzStore();
    const int hourBias = FuzzRawGuide::Fill(std::span(data, size), store);
    const TRawState raw = Snapshot(store);
    FinaliseGuide(store, hourBias);
    CheckFinalised(store, raw, hourBias);
    return 0;
}
