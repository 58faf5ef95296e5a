// The guide store: what a reset leaves, the append rule and its limits, per-channel lists and their sort,
// and the first-match id lookup.
#include "UEpgStore.h"

#include "UEpgDates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr double MS = 1.0 / 86'400'000.0;
constexpr double MINUTE = 1.0 / 1440.0;

/// A store on the heap (it is large) with a previous scan's worth of contents in it.
std::unique_ptr<TEpgStore> UsedStore()
{
    auto store = std::make_unique<TEpgStore>();
    auto& s = *store;
    // Setting the count by hand saves 29'999 appends. The calls then return 30'000, 30'001 and
    // 30'002; the second needs a slot past the starting 30'001 (0 to 30'000) and grows the array
    // to 35'001.
    s.ProgramCount = 29'999;
    for (int i = 0; i < 3; ++i)
        s.AppendProgram(); // grows Programs past the initial size
    s.Programs[5].Title = "Old title";
    s.Programs[5].StartTime = 39'448.5;
    // This slot exists only after the growth above and lies past the starting size, so Reset cuts
    // it off. The reset test grows the array again to look for the old title.
    s.Programs[34'000].Title = "Old title in a grown slot";
    s.Summaries[2].Text = "Old summary";
    s.SummaryCount = 2;
    s.ChannelCount = 7;
    s.Channels[3].ChannelName = "Old channel     ";
    s.Channels[3].ServiceId = 1234;
    s.AddEvent(3, 5);
    s.ChannelsWanted = false;
    s.ThemesWanted = false;
    s.EventsWanted = false;
    s.SummariesWanted = false;
    s.TitleRepeatCount = 4;
    s.SummaryRepeatCount = 9;
    s.ScanStart = 39'000.0;
    s.ProgramIdList.Append(77);
    s.SummaryIdList.Append(88);
    s.ThemeNames = {"Cine", "Drama"};
    s.ThemeGroupStarts = {0};
    s.ThemeTable[17] = {'N', 'e', 'w', 's'};
    s.ProviderName = "Demo";
    s.DigitalPlusMode = true;
    return store;
}

TEST(EpgStoreReset, LeavesAnEmptyStoreOfTheStartingSize)
{
    auto store = UsedStore();
    auto& s = *store;
    const Tprogram* const programSlots = s.Programs.data();
    const TSummary* const summarySlots = s.Summaries.data();
    s.Reset(39'448.75);

    EXPECT_EQ(s.ChannelCount, 0);
    EXPECT_EQ(s.ProgramCount, 0);
    EXPECT_EQ(s.SummaryCount, 0);
    EXPECT_TRUE(s.ChannelsWanted && s.ThemesWanted && s.EventsWanted && s.SummariesWanted);
    EXPECT_EQ(s.TitleRepeatCount, 0);
    EXPECT_EQ(s.SummaryRepeatCount, 0);
    EXPECT_EQ(s.ScanStart, 39'448.75);
    EXPECT_EQ(s.Channels.size(), 256u);
    EXPECT_EQ(s.Programs.size(), 30'001u);
    EXPECT_EQ(s.Summaries.size(), 30'001u);

    // Channel numbers start at 1. Slot 0 has no list at all, the other slots have an empty one,
    // and the optional keeps the two cases apart.
    EXPECT_FALSE(s.Channels[0].EventList.has_value());
    for (std::size_t c = 1; c < 256; ++c) {
        ASSERT_TRUE(s.Channels[c].EventList.has_value()) << "channel " << c;
        EXPECT_TRUE(s.Channels[c].EventList->empty()) << "channel " << c;
    }
    EXPECT_EQ(s.Channels[3].ChannelName, "");
    EXPECT_EQ(s.Channels[3].ServiceId, 0);
    EXPECT_EQ(s.Programs[5].Title, "");
    EXPECT_EQ(s.Programs[5].StartTime, 0.0);
    EXPECT_EQ(s.Summaries[2].Text, "");
    // The slots are rebuilt in the arrays' own storage (no fresh pages per scan), and a slot the last scan grew
    // comes back zeroed when the array grows again.
    EXPECT_EQ(s.Programs.data(), programSlots);
    EXPECT_EQ(s.Summaries.data(), summarySlots);
    // Sets up one more growth: the next number, 30'001, is one past the last of the 30'001 slots.
    // The capacity left from the earlier growth must be enough, so the address stays the same.
    s.ProgramCount = 30'000;
    ASSERT_EQ(s.AppendProgram(), 30'001);
    EXPECT_EQ(s.Programs.data(), programSlots);
    EXPECT_EQ(s.Programs[34'000].Title, "");
    s.ProgramCount = 0;

    EXPECT_EQ(s.ProgramIdList.Size(), 0u);
    EXPECT_EQ(s.ProgramIdList.IndexOf(77), -1);
    EXPECT_EQ(s.SummaryIdList.IndexOf(88), -1);
    EXPECT_TRUE(s.ThemeNames.empty());
    EXPECT_TRUE(s.ThemeGroupStarts.empty());
}

TEST(EpgStoreReset, KeepsTheThemeTableAndWhatScanControlSet)
{
    auto store = UsedStore();
    auto& s = *store;
    s.Reset(1.0);
    const TEpgStore::TThemeName news = {'N', 'e', 'w', 's'};
    EXPECT_EQ(s.ThemeTable[17], news);
    EXPECT_EQ(s.ThemeTable[18], TEpgStore::TThemeName{});
    EXPECT_EQ(s.ProviderName, "Demo");
    EXPECT_TRUE(s.DigitalPlusMode);
}

TEST(EpgStoreReset, CallsEveryHookOnceAtEachStepInOrder)
{
    auto store = UsedStore();
    auto& s = *store;
    struct TCall
    {
        char Hook;
        TResetStep Step;
        std::size_t ProgramSlots; // shows whether the arrays were rebuilt yet
        double ScanStart;         // shows whether "now" was taken yet
        bool Cleared;             // counts 0, flags true, repeat counts as far as the step has come
    };
    std::vector<TCall> calls;
    auto record = [&](char hook) {
        // The hook letter is copied because the parameter is gone once record returns. The store
        // and the call list are held by reference, so they must outlive the last Reset that runs
        // the hooks.
        return [&, hook](TResetStep step) {
            calls.push_back({hook, step, s.Programs.size(), s.ScanStart,
                             s.ProgramCount == 0 && s.EventsWanted && s.ChannelsWanted});
        };
    };
    s.AddResetHook(record('W'));
    s.AddResetHook(record('S'));
    s.Reset(40'000.0);

    // The second number is the count of programme slots a hook should see. The first step still
    // sees the 35'001 that UsedStore grew; from Bookmarks on the array is back to 30'001.
    const std::pair<TResetStep, std::size_t> steps[] = {
        {TResetStep::SectionAssemblers, 35'001}, {TResetStep::Bookmarks, 30'001}, {TResetStep::StatusPanels, 30'001},
        {TResetStep::ScanControl, 30'001},       {TResetStep::Views, 30'001},
    };
    ASSERT_EQ(calls.size(), 10u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        // Both hooks run within a step before the next step starts, in the order they were added,
        // so call 5 belongs to steps[2] and hook S.
        const auto& [step, slots] = steps[i / 2];
        EXPECT_EQ(calls[i].Hook, i % 2 == 0 ? 'W' : 'S');
        EXPECT_EQ(calls[i].Step, step);
        EXPECT_EQ(calls[i].ProgramSlots, slots);
        EXPECT_TRUE(calls[i].Cleared);
        // The new start time must be in place when the ScanControl hooks run, while earlier steps
        // still read the old one. The comparison relies on the enumerators having values in step
        // order.
        EXPECT_EQ(calls[i].ScanStart, step >= TResetStep::ScanControl ? 40'000.0 : 39'000.0);
    }
    calls.clear();
    s.Reset(40'001.0);
    EXPECT_EQ(calls.size(), 10u) << "hooks stay registered for the next reset";
}

/// Programmes and summaries share the append rule; each row drives one of them.
struct TArrayRow
{
    const char* Name;
    // Member pointers let one test body drive either array. Length is a function instead, since
    // the arrays hold different types and no single member pointer type fits both.
    std::uint16_t (TEpgStore::*Append)() noexcept;
    void (TEpgStore::*DropLast)() noexcept;
    std::atomic<std::uint16_t> TEpgStore::*Count;
    std::size_t (*Length)(const TEpgStore&);
};

const TArrayRow ARRAYS[] = {
    {"Programs", &TEpgStore::AppendProgram, &TEpgStore::DropLastProgram, &TEpgStore::ProgramCount,
     [](const TEpgStore& s) { return s.Programs.size(); }},
    {"Summaries", &TEpgStore::AppendSummary, &TEpgStore::DropLastSummary, &TEpgStore::SummaryCount,
     [](const TEpgStore& s) { return s.Summaries.size(); }},
};

TEST(EpgStoreAppend, GrowsByFiveThousandWhenTheCountReachesTheLength)
{
    for (const auto& row : ARRAYS) {
        SCOPED_TRACE(row.Name);
        auto store = std::make_unique<TEpgStore>();
        auto& s = *store;
        // An append returns the new count, which is also the number of the slot to fill. Numbering
        // starts at 1, so 0 is free to mean refusal.
        for (std::uint16_t k = 1; k <= 30'000; ++k)
            ASSERT_EQ((s.*row.Append)(), k);
        EXPECT_EQ(row.Length(s), 30'001u) << "30 000 records fit the starting size";
        EXPECT_EQ((s.*row.Append)(), 30'001);
        EXPECT_EQ(row.Length(s), 35'001u) << "the 30 001st slot exists before it is filled";
        (s.*row.Count) = 35'000;
        EXPECT_EQ((s.*row.Append)(), 35'001);
        EXPECT_EQ(row.Length(s), 40'001u);
    }
}

TEST(EpgStoreAppend, StopsAtTheSixteenBitLimitAndNeverWritesOutside)
{
    for (const auto& row : ARRAYS) {
        SCOPED_TRACE(row.Name);
        auto store = std::make_unique<TEpgStore>();
        auto& s = *store;
        (s.*row.Count) = 65'534; // regression: a count set past the length must still get its slot
        // The array still has 30'001 slots here. One step of 5'000 would give 35'001, too few for
        // slot 65'535, so growth must go on until the returned slot exists.
        EXPECT_EQ((s.*row.Append)(), 65'535);
        EXPECT_GT(row.Length(s), 65'535u);
        const std::size_t length = row.Length(s);
        // One more would wrap a 16-bit count to 0. A refused append must leave both the count and
        // the length as they were.
        EXPECT_EQ((s.*row.Append)(), 0) << "no 65 536th record";
        EXPECT_EQ((s.*row.Count).load(), 65'535);
        EXPECT_EQ(row.Length(s), length);
    }
}

TEST(EpgStoreAppend, DropLastUndoesOneAppendAndNeverWrapsBelowZero)
{
    for (const auto& row : ARRAYS) {
        SCOPED_TRACE(row.Name);
        auto store = std::make_unique<TEpgStore>();
        auto& s = *store;
        (s.*row.DropLast)();
        EXPECT_EQ((s.*row.Count).load(), 0) << "regression: 0 - 1 must not become 65 535";
        (s.*row.Append)();
        (s.*row.Append)();
        (s.*row.DropLast)();
        EXPECT_EQ((s.*row.Count).load(), 1);
        EXPECT_EQ((s.*row.Append)(), 2) << "the dropped slot is the next one used";
    }
}

TEST(EpgStoreAppend, ARejectedProgrammeIsOverwrittenByTheNextOne)
{
    auto store = std::make_unique<TEpgStore>();
    auto& s = *store;
    const auto first = s.AppendProgram();
    s.Programs[first].Title = "Kept";
    s.Programs[first].ProgramId = 7;

    const auto duplicate = s.AppendProgram();
    ASSERT_EQ(duplicate, 2);
    s.Programs[duplicate].Title = "Duplicate";
    s.Programs[duplicate].ProgramId = 7;
    s.Programs[duplicate].ThemeText = "left behind";
    // Dropping lowers the count but does not clear the slot, so the next append hands out slot 2
    // again with its old contents. A writer must therefore set each field it later relies on;
    // ThemeText, which is not written again, shows the old text.
    s.DropLastProgram();
    EXPECT_EQ(s.ProgramCount, 1);

    const auto next = s.AppendProgram();
    ASSERT_EQ(next, 2);
    // The slot is handed back as it was; the writer overwrites the fields it owns.
    EXPECT_EQ(s.Programs[next].Title, "Duplicate");
    s.Programs[next].Title = "Next";
    s.Programs[next].ProgramId = 8;
    EXPECT_EQ(s.Programs[next].ThemeText, "left behind");
    EXPECT_EQ(s.Programs[1].Title, "Kept");
    EXPECT_EQ(s.ProgramCount, 2);
}

TEST(EpgStoreAppend, ChannelsNumberFromOneToTwoHundredFiftyFive)
{
    TEpgStore s;
    for (std::uint16_t c = 1; c <= 255; ++c)
        ASSERT_EQ(s.AppendChannel(), c);
    EXPECT_EQ(s.AppendChannel(), 0);
    EXPECT_EQ(s.ChannelCount, 255);
}

TEST(EpgStoreEvents, ChannelsWithoutAListIgnoreChangesAndReadEmpty)
{
    TEpgStore s;
    // 0 has a slot but no list, 256 is the first number past the slots, and size_t(-1) is the
    // largest value, where a bounds check that adds 1 would wrap to 0.
    for (const std::size_t channel : {std::size_t{0}, std::size_t{256}, std::size_t{100'000}, std::size_t(-1)}) {
        SCOPED_TRACE(channel);
        s.AddEvent(channel, 1);
        s.SortEvents(channel);
        s.ClearEvents(channel);
        EXPECT_EQ(s.EventCount(channel), 0u);
        EXPECT_EQ(s.EventAt(channel, 0), 0);
        EXPECT_TRUE(s.Events(channel).empty());
    }
    EXPECT_FALSE(s.Channels[0].EventList.has_value());

    s.AddEvent(255, 9);
    s.AddEvent(255, 4);
    EXPECT_EQ(s.EventCount(255), 2u);
    // Positions start at 0 and follow the order of adding until SortEvents is called, so 9 is at 0
    // and 4 is at 1.
    EXPECT_EQ(s.EventAt(255, 1), 4);
    EXPECT_EQ(s.EventAt(255, 2), 0) << "past the end";
    s.ClearEvents(255);
    EXPECT_EQ(s.EventCount(255), 0u);
}

TEST(EpgStoreEvents, CompareStartTimesTreatsLessThanAMillisecondAsTheSame)
{
    struct TRow
    {
        const char* Name;
        double Later; // start of programme 2; programme 1 starts at 20:30
        int Expected; // compare(1, 2)
    };
    const double start = 39'448.0 + 20.5 / 24.0;
    // Near 39'448 neighbouring doubles are about 0.0006 ms apart, so the rows at 0.9 and 1.1 ms
    // lie clearly on either side of the limit despite rounding.
    const TRow rows[] = {
        {"same value", start, 0},
        {"0.9 ms later", start + 0.9 * MS, 0},
        {"0.9 ms earlier", start - 0.9 * MS, 0},
        {"1.1 ms later", start + 1.1 * MS, -1},
        {"1.1 ms earlier", start - 1.1 * MS, +1},
        {"20:30 computed another way", EncodeDateTime(2008, 1, 1, 20, 30, 0, 0), 0},
        {"one minute later", start + MINUTE, -1},
        {"a day earlier", start - 1.0, +1},
    };
    TEpgStore s;
    s.Programs[1].StartTime = start;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        s.Programs[2].StartTime = row.Later;
        EXPECT_EQ(s.CompareStartTimes(1, 2), row.Expected);
        EXPECT_EQ(s.CompareStartTimes(2, 1), -row.Expected);
    }
    // 65'535 lies past the starting slots, so the comparison must not read one. It uses 0 instead,
    // and 20:30 on 1 January 2008 is later than that, hence +1.
    EXPECT_EQ(s.CompareStartTimes(1, 65'535), +1) << "a number without a slot starts at 0";
}

TEST(EpgStoreEvents, SortOrdersByStartAndKeepsProgrammesThatStartTogether)
{
    TEpgStore s;
    const double day = 39'448.0;
    const std::pair<std::uint16_t, double> programmes[] = {
        {1, day + 21 * 60 * MINUTE},            // 21:00
        {2, day + 20 * 60 * MINUTE},            // 20:00, added before its twin
        {3, day + 6 * 60 * MINUTE},             // 06:00
        {4, day + 20 * 60 * MINUTE + 0.4 * MS}, // 20:00, rounding noise later
        {5, day - 1 + 23 * 60 * MINUTE},        // 23:00 the day before
        {6, day + 20 * 60 * MINUTE},            // 20:00 again
    };
    for (const auto& [k, startTime] : programmes) {
        s.Programs[k].StartTime = startTime;
        s.AddEvent(12, k);
    }
    s.SortEvents(12);
    const std::vector<std::uint16_t> sorted(s.Events(12).begin(), s.Events(12).end());
    // 2, 4 and 6 keep the order they were added in, though 4 starts 0.4 ms after 6. Sorting on the
    // raw values would give 2, 6, 4.
    EXPECT_EQ(sorted, (std::vector<std::uint16_t>{5, 3, 2, 4, 6, 1}));
}

TEST(EpgStoreEvents, SortKeepsTheOrderOfEqualStartsInALongList)
{
    // Short lists are sorted by insertion, which keeps equal starts in order by accident; a long list
    // (a channel's whole week) shows whether the sort itself keeps them.
    TEpgStore s;
    const double evening = 39'448.0 + 20.0 / 24;
    std::vector<std::uint16_t> expectedEvening;
    std::vector<std::uint16_t> expectedMorning;
    for (std::uint16_t k = 1; k <= 200; ++k) {
        const bool isEvening = k % 3 != 0;
        // Multiples of three start at 08:00, the rest at 20:00. Odd evening numbers start 0.3 ms
        // later, which must count as equal; a sort on the raw values would move them behind the
        // even ones.
        s.Programs[k].StartTime = isEvening ? evening + (k % 2) * 0.3 * MS : evening - 0.5;
        (isEvening ? expectedEvening : expectedMorning).push_back(k);
        s.AddEvent(1, std::uint16_t(201 - k)); // added in reverse number order
    }
    // The numbers were collected upward, but the list was filled from 200 down to 1. A stable sort
    // therefore gives 198, 195 and so on to 3, followed by 200, 199, 197 and so on to 1.
    std::reverse(expectedEvening.begin(), expectedEvening.end());
    std::reverse(expectedMorning.begin(), expectedMorning.end());
    s.SortEvents(1);
    std::vector<std::uint16_t> expected = expectedMorning;
    expected.insert(expected.end(), expectedEvening.begin(), expectedEvening.end());
    const std::vector<std::uint16_t> sorted(s.Events(1).begin(), s.Events(1).end());
    EXPECT_EQ(sorted, expected);
}

TEST(IdList, IndexOfGivesTheFirstOfDuplicates)
{
    TIdList list;
    // 0 and 0xFFFF'FFFF lie at the ends of the 32-bit range and must be found like other ids, so
    // the lookup cannot treat either value as a missing entry.
    for (const std::uint32_t id : {5u, 7u, 5u, 0xFFFF'FFFFu, 7u, 0u})
        list.Append(id);
    EXPECT_EQ(list.Size(), 6u);
    EXPECT_EQ(list.IndexOf(5), 0);
    EXPECT_EQ(list.IndexOf(7), 1);
    EXPECT_EQ(list.IndexOf(0xFFFF'FFFF), 3);
    EXPECT_EQ(list.IndexOf(0), 5);
    EXPECT_EQ(list.IndexOf(6), -1);
    EXPECT_EQ(list.At(2), 5u) << "duplicates are kept in order";
    // 0 is also a valid id, so only Size tells a stored 0 from a position past the end.
    EXPECT_EQ(list.At(6), 0u) << "past the end";

    list.Clear();
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_EQ(list.IndexOf(5), -1) << "no position survives a clear";
    list.Append(7);
    EXPECT_EQ(list.IndexOf(7), 0);
}

TEST(IdList, AgreesWithALinearFirstMatchSearch)
{
    // Appends, appends of new ids only and take-backs of the last entry, mixed, over ids that crowd the table
    // (small ones and multiples of large powers of two), through several growths; after each step the list
    // answers as a search of the plain entries does.
    struct TRow
    {
        const char* Name;
        // Multiplies the drawn number. The largest product used, 901 * 2^22, is 3'779'067'904 and
        // still fits 32 bits, so different numbers stay different ids.
        std::uint32_t Step;
    };
    const TRow rows[] = {{"neighbouring ids", 1}, {"ids 2^16 apart", 1u << 16}, {"ids 2^22 apart", 1u << 22}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::mt19937 random(2008);
        std::uniform_int_distribution<std::uint32_t> ids(0, 900);
        TIdList list;
        std::vector<std::uint32_t> plain;
        auto indexOf = [&](std::uint32_t id) {
            const auto found = std::find(plain.begin(), plain.end(), id);
            return found == plain.end() ? std::ptrdiff_t{-1} : found - plain.begin();
        };
        for (int i = 0; i < 6000; ++i) {
            const std::uint32_t id = ids(random) * row.Step;
            // Two cases in five append and one in five drops, so the list grows on balance and
            // passes through its growths while entries are also being taken back.
            switch (random() % 5) {
            case 0:
                list.DropLast();
                // Calling pop_back on an empty vector is undefined, while the list's own DropLast
                // must accept an empty list.
                if (!plain.empty()) plain.pop_back();
                break;
            case 1:
            case 2: {
                const bool isNew = indexOf(id) < 0;
                ASSERT_EQ(list.AppendIfNew(id), isNew) << "id " << id;
                if (isNew) plain.push_back(id);
                break;
            }
            default:
                list.Append(id);
                plain.push_back(id);
                break;
            }
            // After a drop, an earlier duplicate must still be found: 5, 7, 5 without its last
            // entry still has 5 at position 0.
            ASSERT_EQ(list.IndexOf(id), indexOf(id)) << "id " << id << " at step " << i;
        }
        // 901 is never drawn, so at least one lookup is sure to miss.
        for (std::uint32_t k = 0; k <= 901; ++k)
            ASSERT_EQ(list.IndexOf(k * row.Step), indexOf(k * row.Step)) << "id " << k * row.Step;
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), list.Ids().begin(), list.Ids().end()));

        // Taken back to empty, past the growths that put the ids back in another order: the ids left are found
        // after every step (random ids, so that probe runs form).
        for (int k = 0; k < 2500; ++k)
            list.Append(static_cast<std::uint32_t>(random()) | 1u); // random ids collide; odd ones are never 0 * Step
        while (!list.IsEmpty()) {
            list.DropLast();
            plain.resize(std::min(plain.size(), list.Size()));
            // The stride limits the check to about 300 entries per pass. Only being found is
            // asserted, since an earlier duplicate gives a position lower than i.
            for (std::size_t i = 0; i < list.Size(); i += 1 + list.Size() / 300)
                ASSERT_GE(list.IndexOf(list.At(i)), 0) << "id " << list.At(i) << " with " << list.Size() << " left";
        }
        EXPECT_EQ(list.IndexOf(0), -1) << "nothing is found once every entry is taken back";
        list.DropLast(); // on an empty list: nothing
        // The id must count as new again. Traces left in the lookup after the drops would make
        // this append refuse it or report a wrong position.
        EXPECT_TRUE(list.AppendIfNew(row.Step));
        EXPECT_EQ(list.IndexOf(row.Step), 0);
    }
}

} // namespace
