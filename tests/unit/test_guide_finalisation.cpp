// Guide finalisation: the cleaning set, the MediaHighway hour, day and date rules, codes that give no time of day,
// summary links of both formats, and the per-channel lists.
#include "UBroadcastText.h"
#include "UGuideFinalisation.h"

#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UTextCleaning.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- cleaning ----

/// The cleaning set written out as its ranges, independently of the table in the code.
bool InCleaningSet(int c)
{
    const std::pair<int, int> ranges[] = {{0x00, 0x08}, {0x0B, 0x0C}, {0x0E, 0x1F}, {0x22, 0x22},
                                          {0x26, 0x26}, {0x3C, 0x3C}, {0x3E, 0x3E}, {0x7F, 0xBF},
                                          {0xD7, 0xD7}, {0xF7, 0xF7}, {0xFF, 0xFF}};
    for (const auto& [first, last] : ranges) {
        if (c >= first && c <= last) return true;
    }
    return false;
}

TEST(TextCleaning, ReplacesExactlyTheCleaningSetInsideAText)
{
    int cleaned = 0;
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE("code " + std::to_string(c));
        const std::string text = std::string("a") + static_cast<char>(c) + "b";
        EXPECT_EQ(IsCleanedCharacter(static_cast<unsigned char>(c)), InCleaningSet(c));
        EXPECT_EQ(CleanText(text), InCleaningSet(c) ? "a b" : text);
        cleaned += IsCleanedCharacter(static_cast<unsigned char>(c)) ? 1 : 0;
    }
    EXPECT_EQ(cleaned, 101);
}

TEST(TextCleaning, TrimsBlanksAndControlCharactersFromBothEnds)
{
    struct TRow
    {
        const char* name;
        std::string input;
        std::string cleaned;
        std::string trimmed;
    };
    const std::vector<TRow> rows = {
        {"example summary", " abc&def\x01 ", "abc def", "abc&def"},
        {"padded title", "News" + std::string(19, ' '), "News", "News"},
        {"tab, CR and LF kept inside, trimmed at the ends", "\t\r\na\tb\r\nc \n", "a\tb\r\nc", "a\tb\r\nc"},
        {"0xA0 is cleaned, then trimmed, but is no trim character itself", "\xA0x\xA0", "x", "\xA0x\xA0"},
        {"accented capitals and small letters stay", " \xC0\xD6\xD8\xE9\xFE ", "\xC0\xD6\xD8\xE9\xFE",
         "\xC0\xD6\xD8\xE9\xFE"},
        {"only blanks and controls", std::string(" \x01\x20\t", 4), "", ""},
        {"embedded zero bytes", std::string("\0ab\0c\0", 6), "ab c", std::string("ab\0c", 4)},
        {"empty", "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CleanText(row.input), row.cleaned);
        EXPECT_EQ(TrimText(row.input), row.trimmed);
    }
}

// ---- finalisation ----

constexpr double MINUTE = 1.0 / 1440.0;
constexpr double MS = 1.0 / 86'400'000.0;

/// Wednesday 9 March 2005, 14:00: every MediaHighway date below is placed relative to this scan.
const double SCAN_START = EncodeDateTime(2005, 3, 9, 14, 0, 0, 0);

/// Broadcast (big-endian) order of a duration, as the MediaHighway decoder leaves it.
std::uint16_t Broadcast(std::uint16_t minutes)
{
    return static_cast<std::uint16_t>((minutes >> 8) | (minutes << 8));
}

class GuideFinalisation : public ::testing::Test
{
protected:
    GuideFinalisation() : m_storage(std::make_unique<TEpgStore>()), store(*m_storage)
    {
        store.Reset(SCAN_START);
        store.ProviderName = "Demo";
        store.ChannelCount = 3;
    }

    /// Appends a programme with the raw values of a MediaHighway title section.
    Tprogram& AddRaw(std::uint8_t channel, std::uint8_t dayCode, std::uint8_t hourCode, std::uint8_t minute,
                     std::uint32_t programId = 0)
    {
        const std::uint16_t k = store.AppendProgram();
        Tprogram& p = store.Programs[k];
        p.ChannelIndex = channel;
        p.Day = dayCode;
        p.Hour = hourCode;
        p.Minute = minute;
        p.Duration = Broadcast(30);
        p.Title = "Title " + std::to_string(k) + std::string(10, ' ');
        p.ProgramId = programId != 0 ? programId : 1000 + k;
        p.EventKey = 5000 + k;
        return p;
    }

    std::uint16_t AddSummary(std::uint32_t id, std::string text)
    {
        const std::uint16_t s = store.AppendSummary();
        store.Summaries[s] = {id, std::move(text), {}};
        return s;
    }

    std::vector<std::uint16_t> List(std::size_t channel) const
    {
        const auto events = store.Events(channel);
        return {events.begin(), events.end()};
    }

    std::size_t ListedTotal() const
    {
        std::size_t total = 0;
        for (std::size_t c = 1; c < TEpgStore::CHANNEL_SLOTS; ++c)
            total += store.EventCount(c);
        return total;
    }

private:
    std::unique_ptr<TEpgStore> m_storage;

protected:
    TEpgStore& store;
};

TEST_F(GuideFinalisation, PlacesMediaHighwayCodesOnDatesAndHours)
{
    struct TRow
    {
        const char* name;
        const char* provider;
        int bias;
        std::uint8_t dayCode;
        std::uint8_t hourCode;
        std::uint8_t minute;
        int hour;        // Hour after finalisation
        int day;         // Day after finalisation (ISO weekday of the start)
        TDateParts date; // date of StartTime
        int startHour;   // hour and minute of StartTime
        int startMinute;
    };
    const std::vector<TRow> rows = {
        {"hour code 3 falls on the day after the day code", "Demo", 0, 5, 3, 15, 3, 6, {2005, 3, 12}, 3, 15},
        {"hour code 5, the last small hour", "Demo", 0, 5, 5, 0, 5, 6, {2005, 3, 12}, 5, 0},
        {"SkyItalia keeps the day code for hour code 3", "SkyItalia", 0, 5, 3, 15, 3, 5, {2005, 3, 11}, 3, 15},
        {"provider name must match exactly", "skyitalia", 0, 5, 3, 15, 3, 6, {2005, 3, 12}, 3, 15},
        {"hour code 6 stays", "Demo", 0, 4, 6, 0, 6, 4, {2005, 3, 10}, 6, 0},
        {"hour code 7 stays", "Demo", 0, 4, 7, 0, 7, 4, {2005, 3, 10}, 7, 0},
        {"hour code 8 is 6", "Demo", 0, 4, 8, 0, 6, 4, {2005, 3, 10}, 6, 0},
        {"hour code 10 is 8", "Demo", 0, 4, 10, 0, 8, 4, {2005, 3, 10}, 8, 0},
        {"hour code 13 is 11", "Demo", 0, 4, 13, 0, 11, 4, {2005, 3, 10}, 11, 0},
        {"hour code 14 stays", "Demo", 0, 4, 14, 0, 14, 4, {2005, 3, 10}, 14, 0},
        {"hour code 15 stays", "Demo", 0, 4, 15, 0, 15, 4, {2005, 3, 10}, 15, 0},
        {"hour code 16 is 12", "Demo", 0, 4, 16, 0, 12, 4, {2005, 3, 10}, 12, 0},
        {"hour code 20 is 16", "Demo", 0, 4, 20, 45, 16, 4, {2005, 3, 10}, 16, 45},
        {"hour code 27 is 23", "Demo", 0, 4, 27, 59, 23, 4, {2005, 3, 10}, 23, 59},
        {"day code of the scan day is the scan day", "Demo", 0, 3, 20, 0, 16, 3, {2005, 3, 9}, 16, 0},
        {"day code 0 is Sunday", "Demo", 0, 0, 20, 0, 16, 7, {2005, 3, 13}, 16, 0},
        {"day code 7 in the small hours becomes Monday", "Demo", 0, 7, 2, 0, 2, 1, {2005, 3, 14}, 2, 0},
        {"Monday after a Wednesday scan is five days later", "Demo", 0, 1, 20, 0, 16, 1, {2005, 3, 14}, 16, 0},
        {"Tuesday is the last day ahead", "Demo", 0, 2, 20, 0, 16, 2, {2005, 3, 15}, 16, 0},
        {"bias +2 moves 23:30 to 01:30 the next day", "Demo", 2, 3, 27, 30, 23, 4, {2005, 3, 10}, 1, 30},
        {"bias -1 moves 00:30 to the evening before", "Demo", -1, 4, 0, 30, 0, 4, {2005, 3, 10}, 23, 30},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        store.Reset(SCAN_START);
        store.ChannelCount = 1;
        store.ProviderName = row.provider;
        AddRaw(1, row.dayCode, row.hourCode, row.minute);

        FinaliseGuide(store, row.bias);

        const Tprogram& p = store.Programs[1];
        EXPECT_EQ(p.Hour, row.hour);
        EXPECT_EQ(p.Minute, row.minute);
        EXPECT_EQ(p.Day, row.day);
        EXPECT_EQ(DecodeDate(p.StartTime), row.date);
        EXPECT_EQ(DecodeTime(p.StartTime), (TTimeParts{row.startHour, row.startMinute, 0, 0}));
        EXPECT_EQ(List(1), std::vector<std::uint16_t>{1});
    }
}

TEST_F(GuideFinalisation, HourBiasAtEitherEndOfIntIsAddedInFull)
{
    // Far beyond the biases the window offers; the start simply leaves the calendar, nothing overflows (the
    // sanitizer build checks that).
    for (const int bias : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        SCOPED_TRACE("bias " + std::to_string(bias));
        store.Reset(SCAN_START);
        store.ChannelCount = 1;
        AddRaw(1, 3, 20, 0); // 16:00 on the scan day

        FinaliseGuide(store, bias);

        const Tprogram& p = store.Programs[1];
        EXPECT_DOUBLE_EQ(p.StartTime, EncodeDateTime(2005, 3, 9, 16, 0, 0, 0) + bias / 24.0);
        EXPECT_EQ(p.Hour, 16);
        EXPECT_EQ(p.Day, 0) << "a start that far off has no calendar date";
        EXPECT_EQ(List(1), std::vector<std::uint16_t>{1});
    }
}

TEST_F(GuideFinalisation, SwapsDurationsAndCleansTitlesAndThemes)
{
    const std::string theme = "Cine & \"Drama\"";
    std::copy(theme.begin(), theme.end(), store.ThemeTable[17].begin()); // the rest stays zero bytes
    Tprogram& first = AddRaw(1, 3, 20, 0);
    first.Duration = 0x5A00; // 90 minutes as broadcast
    first.ThemeIndex = 17;
    first.Title = "  A <b> & c" + std::string(12, ' ');
    Tprogram& second = AddRaw(1, 3, 21, 0);
    second.Duration = 0x0102;
    second.ThemeIndex = 200; // never written: all zero bytes

    FinaliseGuide(store, 0);

    EXPECT_EQ(store.Programs[1].Duration, 90);
    EXPECT_EQ(store.Programs[2].Duration, 0x0201);
    EXPECT_EQ(store.Programs[1].Title, "A  b    c");
    EXPECT_EQ(store.Programs[1].ThemeText, "Cine    Drama");
    EXPECT_EQ(store.Programs[2].ThemeText, "");
    // The broadcast texts stay beside the cleaned ones, trimmed, where the cleaning changed more than the ends.
    EXPECT_EQ(BroadcastTitleOf(store.Programs[1]), "A <b> & c");
    EXPECT_EQ(BroadcastThemeOf(store.Programs[1]), "Cine & \"Drama\"");
    EXPECT_EQ(store.Programs[2].BroadcastTheme, "") << "nothing kept where the cleaning changed nothing";
}

TEST_F(GuideFinalisation, KeepsTheBroadcastTextOnlyWhereTheCleaningChangedMoreThanItsEnds)
{
    struct TCase
    {
        std::string Raw;
        std::string Kept;        ///< "" = nothing kept: the cleaned text is the broadcast one
        std::string KeptSummary; ///< summaries keep their line breaks, so a break alone changes nothing
    };
    const std::vector<TCase> cases = {
        {"  Plain title  ", "", ""},
        {"Cocina & Hogar", "Cocina & Hogar", "Cocina & Hogar"},
        {"\xBFQu\xE9 pasa?\xA1 ", "\xBFQu\xE9 pasa?\xA1", "\xBFQu\xE9 pasa?\xA1"},
        {"Two\r\nlines", "Two\r\nlines", ""},
        {"&", "&", "&"},
        {"", "", ""},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        Tprogram& p = AddRaw(1, 3, 20, static_cast<std::uint8_t>(k));
        p.Title = cases[k].Raw;
        const std::uint16_t s = store.AppendSummary();
        store.Summaries[s] = {p.ProgramId, cases[k].Raw, "stale"};
    }
    FinaliseGuide(store, 0);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Tprogram& p = store.Programs[k + 1];
        EXPECT_EQ(p.BroadcastTitle, cases[k].Kept) << k;
        EXPECT_EQ(store.Summaries[k + 1].BroadcastText, cases[k].KeptSummary) << k;
        EXPECT_EQ(BroadcastTitleOf(p), cases[k].Kept.empty() ? p.Title : cases[k].Kept) << k;
    }
}

TEST_F(GuideFinalisation, KeepsCodesWithoutATimeOfDayOutOfEveryListAndFinishesTheRest)
{
    AddRaw(1, 3, 21, 0);  // 1: 17:00
    AddRaw(1, 3, 29, 0);  // 2: hour code 29
    AddRaw(2, 3, 20, 61); // 3: minute 61
    AddRaw(1, 3, 20, 0);  // 4: 16:00
    AddRaw(1, 3, 28, 0);  // 5: the edges of the two ranges
    AddRaw(2, 3, 31, 0);  // 6: hour code 31
    AddRaw(2, 3, 20, 60); // 7: minute 60
    AddRaw(2, 3, 20, 63); // 8: minute 63
    AddRaw(2, 3, 27, 59); // 9: 23:59, the last valid time
    AddRaw(0, 3, 20, 0);  // 10: channel 0 has no list
    AddRaw(3, 3, 20, 0);  // 11: after channel 0, still listed

    FinaliseGuide(store, 1);

    EXPECT_EQ(List(1), (std::vector<std::uint16_t>{4, 1}));
    EXPECT_EQ(List(2), std::vector<std::uint16_t>{9});
    EXPECT_EQ(List(3), std::vector<std::uint16_t>{11});
    EXPECT_EQ(ListedTotal(), 4u);
    for (const std::uint16_t k : {2, 3, 5, 6, 7, 8, 10}) {
        SCOPED_TRACE("programme " + std::to_string(k));
        const Tprogram& p = store.Programs[k];
        EXPECT_EQ(p.Duration, 30);
        EXPECT_EQ(p.Title, "Title " + std::to_string(k));
        EXPECT_EQ(p.Day, 3);
    }
    // An unlisted programme is dated at midnight of its day, plus the bias.
    EXPECT_EQ(DecodeTime(store.Programs[2].StartTime), (TTimeParts{1, 0, 0, 0}));
    EXPECT_EQ(DecodeDate(store.Programs[10].StartTime), (TDateParts{2005, 3, 9}));
    EXPECT_EQ(DecodeTime(store.Programs[10].StartTime), (TTimeParts{17, 0, 0, 0}));
    // Every programme's id is appended once more, listed or not.
    EXPECT_EQ(store.ProgramIdList.Size(), 11u);
    EXPECT_EQ(store.ProgramIdList.At(1), 1002u);
}

TEST_F(GuideFinalisation, SortsEachListByStartAndKeepsEqualStarts)
{
    store.ChannelCount = 1;
    AddRaw(1, 4, 20, 0); // Thursday 16:00
    AddRaw(1, 3, 22, 0); // Wednesday 18:00
    AddRaw(1, 4, 20, 0); // the same start as the first
    AddRaw(1, 4, 2, 0);  // Friday 02:00
    AddRaw(5, 3, 22, 0); // a channel past ChannelCount gets a sorted list too
    AddRaw(5, 3, 20, 0);

    FinaliseGuide(store, 0);

    const auto list = List(1);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], 2);
    EXPECT_TRUE((list[1] == 1 && list[2] == 3) || (list[1] == 3 && list[2] == 1));
    EXPECT_EQ(list[3], 4);
    EXPECT_EQ(List(5), (std::vector<std::uint16_t>{6, 5}));
}

TEST_F(GuideFinalisation, RebuildsListsThatHeldStaleEntries)
{
    store.AddEvent(1, 1);
    store.AddEvent(7, 1);
    AddRaw(1, 3, 20, 0);

    FinaliseGuide(store, 0);

    EXPECT_EQ(List(1), std::vector<std::uint16_t>{1});
    EXPECT_EQ(ListedTotal(), 1u);
}

TEST_F(GuideFinalisation, LinksMediaHighwaySummariesByFirstMatchingIdWhenFlagged)
{
    AddSummary(100, " abc&def\x01 ");
    AddSummary(200, "Second");
    AddSummary(100, "Same id again");
    Tprogram& flagged = AddRaw(1, 3, 20, 0, 100);
    flagged.SummaryFlag = true;
    flagged.SummaryIndex = 9; // left in the slot by an earlier scan
    Tprogram& unflagged = AddRaw(1, 3, 20, 0, 200);
    unflagged.SummaryIndex = 2;
    Tprogram& missing = AddRaw(1, 3, 20, 0, 300);
    missing.SummaryFlag = true;
    Tprogram& second = AddRaw(1, 3, 20, 0, 200);
    second.SummaryFlag = true;

    FinaliseGuide(store, 0);

    EXPECT_EQ(store.Summaries[1].Text, "abc def");
    EXPECT_EQ(store.Programs[1].SummaryIndex, 1);
    EXPECT_EQ(store.Programs[2].SummaryIndex, 0);
    EXPECT_FALSE(store.Programs[2].SummaryFlag);
    EXPECT_EQ(store.Programs[3].SummaryIndex, 0);
    EXPECT_TRUE(store.Programs[3].SummaryFlag); // kept as broadcast
    EXPECT_EQ(store.Programs[4].SummaryIndex, 2);
}

TEST_F(GuideFinalisation, DigitalPlusLinksByLow16BitsAndTakesTheEventKeyAsId)
{
    store.DigitalPlusMode = true;
    for (const std::uint32_t id : {10u, 20u, 30u}) {
        store.SummaryIdList.Append(id);
        AddSummary(id, "Summary " + std::to_string(id) + " ");
    }
    store.SummaryIdList.Append(40); // an id without a stored summary behind it

    const double start = EncodeDateTime(2005, 3, 12, 20, 30, 0, 0);
    const auto add = [&](std::uint32_t eventId) -> Tprogram& {
        const std::uint16_t k = store.AppendProgram();
        Tprogram& p = store.Programs[k];
        p.ChannelIndex = 1;
        p.Hour = 20;
        p.Minute = 30;
        p.Duration = 45; // host order already
        p.Title = " Partido ";
        p.ProgramId = eventId;
        p.EventKey = 1122030 + k;
        p.StartTime = start + k * MINUTE;
        p.ThemeText = "deportes futbol";
        return p;
    };
    add(0x0005'001E); // low 16 bits: 30, the third summary
    add(99);
    add(40);

    FinaliseGuide(store, 2); // the bias is already in Digital+ starts

    const Tprogram& linked = store.Programs[1];
    EXPECT_TRUE(linked.SummaryFlag);
    EXPECT_EQ(linked.SummaryIndex, 3);
    EXPECT_EQ(linked.ProgramId, 1122031u);
    EXPECT_EQ(linked.Duration, 45);
    EXPECT_EQ(linked.Title, "Partido");
    EXPECT_EQ(linked.Hour, 20);
    EXPECT_NEAR(linked.StartTime, start + MINUTE, MS);
    EXPECT_EQ(linked.Day, 6); // Saturday
    EXPECT_EQ(store.Summaries[3].Text, "Summary 30");

    EXPECT_FALSE(store.Programs[2].SummaryFlag);
    EXPECT_EQ(store.Programs[2].SummaryIndex, 0);
    EXPECT_EQ(store.Programs[3].SummaryIndex, 0); // never a number past SummaryCount
    EXPECT_EQ(List(1), (std::vector<std::uint16_t>{1, 2, 3}));
    // The ids appended are those the programmes had before taking their event keys.
    EXPECT_EQ(store.ProgramIdList.At(0), 0x0005'001Eu);
}

} // namespace
