// The Digital+ decoder: the channel, theme, event and summary tables with their checks, the start times and
// event keys, the end-of-carousel counts, and a whole three-phase scan through the section filter and the
// finalisation. Sections are built field by field (tests/support/UDplusFixture.h).
#include "UGetDplusEPG.h"
#include "UGetDplusEPGTables.h"

#include "UCaseFolding.h"
#include "UEpgDates.h"
#include "UGuideFinalisation.h"

#include "../support/UDplusFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace DplusFixture;

/// Groups as the broadcaster names them: capitals, accents included. The last group has no themes.
const std::vector<TThemeGroup> THEMES = {
    {"CINE", {"ACCI\xD3N", "COMEDIA"}},
    {"DEPORTES", {"F\xDATBOL"}},
    {"INFANTIL", {}},
};

// Gives each test a new store and a decoder that writes into it. The store is declared first
// because the decoder is constructed with it.
class DplusDecoderTest : public ::testing::Test
{
protected:
    void Feed(const TBytes& section) { decoder.OnSection(section); }

    // Event tests call this first, since an event's theme text is put together from these names.
    // The ASSERT leaves only this helper when it fails; the calling test goes on.
    void FeedThemes()
    {
        Feed(ThemeSection(THEMES));
        ASSERT_FALSE(store.ThemesWanted);
    }

    TEpgStore store;
    TDplusDecoder decoder{store};
};

/// The section without its CRC, changed by `change`, with a new CRC.
template <typename TChange> TBytes Resealed(TBytes section, TChange change)
{
    // Drops the four CRC bytes so that `change` sees only the content. The new CRC lets a damaged
    // section get past the CRC check and reach the code under test. The section is taken by value,
    // so the caller's copy stays whole.
    section.resize(section.size() - 4);
    change(section);
    return WithCrc(std::move(section));
}

// ---- channels -------------------------------------------------------------------------------------------------

TEST_F(DplusDecoderTest, ChannelTableGivesNamesOfTheirBroadcastLength)
{
    // Channels are stored from slot 1, so the first name lands in Channels[1]. The empty name in
    // the middle must still take a slot, or the third channel would move down to 2.
    Feed(ChannelSection({.Names = {"Canal+", "", "Fifteen chars!!"}}));
    EXPECT_FALSE(store.ChannelsWanted);
    ASSERT_EQ(store.ChannelCount, 3);
    EXPECT_EQ(store.Channels[1].ChannelName, "Canal+");
    EXPECT_EQ(store.Channels[2].ChannelName, "");
    EXPECT_EQ(store.Channels[3].ChannelName, "Fifteen chars!!");
    // Each channel's 6-byte record: network, transport stream and service id.
    EXPECT_EQ(store.Channels[3].NetworkId, 0x0001);
    EXPECT_EQ(store.Channels[3].TransportStreamId, 0x0402);
    EXPECT_EQ(store.Channels[3].ServiceId, 0x027F);

    Feed(ChannelSection({.Names = {"Other"}}));
    EXPECT_EQ(store.ChannelCount, 3) << "only the first channel table is taken";
    EXPECT_EQ(store.Channels[1].ChannelName, "Canal+");
}

TEST_F(DplusDecoderTest, ChannelTableThatDoesNotEndWithItsLastTextIsRejected)
{
    const TBytes valid = ChannelSection({.Names = {"Uno", "Dos"}});
    // Shows that the table is accepted before it is altered, so each row below is refused for its
    // own change and not for a fault they share.
    ASSERT_TRUE(IsValidDplusChannelTable(valid));
    struct TRow
    {
        const char* name;
        TBytes section;
    };
    TBytes longer = valid;
    longer.push_back(0x00);
    TBytes shorter = valid;
    shorter.resize(shorter.size() - 2);
    TBytes tooManyRecords = valid;
    // Byte 120 holds the number of channel records. 200 records of 6 bytes need 1200 bytes, far
    // more than this table has.
    tooManyRecords[120] = 200;
    TBytes textNotMarked = valid; // the first of the K texts, 0xC0 + 3, made a plain byte
    // Each of the two last texts takes four bytes, a mark and three letters, so the first one's
    // mark is eight bytes from the end. 0x03 keeps the length and loses only the mark.
    textNotMarked[textNotMarked.size() - 8] = 0x03;
    TBytes fewerTexts = valid; // the second of the K = 2 texts left off: the table ends after the first
    fewerTexts.resize(fewerTexts.size() - 4);
    const TRow rows[] = {
        {"a byte after the last text", longer},
        {"last text two bytes short", shorter},
        {"more channel records than the section holds", tooManyRecords},
        {"a text without its 0xC0 mark", textNotMarked},
        {"shorter than 122 bytes", TBytes(valid.begin(), valid.begin() + 121)},
        // Read as a zero byte past the end, the missing text's mark once let this table through.
        {"fewer texts than entries", fewerTexts},
    };
    // The rows share one store. A table wrongly taken would clear ChannelsWanted and make the
    // later rows fail too, so read the first failing row first.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(IsValidDplusChannelTable(row.section));
        Feed(row.section);
        EXPECT_TRUE(store.ChannelsWanted);
        EXPECT_EQ(store.ChannelCount, 0);
    }

    // The table's own length rule: a last text said to be one byte longer than what is left still ends it.
    TBytes lastTextOneShort = valid;
    // "Dos" claims three letters and two are left, which is accepted. In the shorter row above
    // only one is left, and that is refused.
    lastTextOneShort.pop_back();
    EXPECT_TRUE(IsValidDplusChannelTable(lastTextOneShort));
}

// ---- themes ---------------------------------------------------------------------------------------------------

TEST_F(DplusDecoderTest, ThemeTableGivesNamesInBroadcastOrderAndWhereEachGroupStarts)
{
    Feed(ThemeSection(THEMES));
    EXPECT_FALSE(store.ThemesWanted);
    const std::vector<std::string> names = {"CINE", "ACCI\xD3N", "COMEDIA", "DEPORTES", "F\xDATBOL", "INFANTIL"};
    EXPECT_EQ(store.ThemeNames, names);
    // A group's own name comes before its themes: CINE and two themes fill positions 0 to 2,
    // DEPORTES and one theme 3 and 4, so INFANTIL starts at 5.
    EXPECT_EQ(store.ThemeGroupStarts, (std::vector<int>{0, 3, 5}));
}

TEST_F(DplusDecoderTest, ThemeTableWhoseLastGroupHasThemesIsRejectedAsAWhole)
{
    // The last group has no following group to bound its themes, and the check accepts it only
    // without any. The second case adds one byte after an otherwise good table.
    const std::vector<TThemeGroup> lastWithThemes = {{"CINE", {"DRAMA"}}, {"DEPORTES", {"TENIS"}}};
    TBytes longer = ThemeSection(THEMES);
    longer.push_back(0x20);
    for (const TBytes& section : {ThemeSection(lastWithThemes), longer}) {
        EXPECT_FALSE(IsValidDplusThemeTable(section));
        Feed(section);
        // A refused table must leave the store asking for themes, so that a good one arriving
        // later is still taken.
        EXPECT_TRUE(store.ThemesWanted);
        EXPECT_TRUE(store.ThemeNames.empty());
        EXPECT_TRUE(store.ThemeGroupStarts.empty());
    }
}

TEST_F(DplusDecoderTest, ThemeNameOutsideTheSectionIsKeptEmptySoTheOthersKeepTheirPlaces)
{
    TBytes section = ThemeSection(THEMES);
    // Group 0's record starts at 5 + 2 * 3 = 11: 0xC2, then the offsets of its three names. Point its second
    // name (ACCIÓN) far beyond the section; only the last group is checked, so the table is still taken.
    section[11 + 3] = 0x0F;
    // Name offsets are two bytes, high byte first. After the 0xC2 mark and the first name's
    // offset, the second is at 11 + 3, and it now reads 0x0FF0, which is 4080.
    section[11 + 4] = 0xF0;
    ASSERT_TRUE(IsValidDplusThemeTable(section));
    Feed(section);
    ASSERT_EQ(store.ThemeNames.size(), 6u);
    EXPECT_EQ(store.ThemeNames[0], "CINE");
    // The empty entry holds the place: an event finds its theme at the group's start plus its
    // theme number, so leaving it out would give COMEDIA's events the wrong name.
    EXPECT_EQ(store.ThemeNames[1], "");
    EXPECT_EQ(store.ThemeNames[2], "COMEDIA");
}

TEST_F(DplusDecoderTest, GroupRecordOutsideTheSectionGivesItsGroupNoNames)
{
    TBytes section = ThemeSection(THEMES);
    // Group 1's record offset (bytes 7-8) made to point past the end; its high byte stays within the check.
    section[8] = static_cast<std::uint8_t>(section.size());
    ASSERT_TRUE(IsValidDplusThemeTable(section));
    Feed(section);
    EXPECT_FALSE(store.ThemesWanted);
    const std::vector<std::string> names = {"CINE", "ACCI\xD3N", "COMEDIA", "INFANTIL"};
    EXPECT_EQ(store.ThemeNames, names);
    // Group 1 keeps its entry though it added no names, so it starts at 3 like the group after it.
    // Without that entry INFANTIL would become group 1.
    EXPECT_EQ(store.ThemeGroupStarts, (std::vector<int>{0, 3, 3}));
}

// ---- events ---------------------------------------------------------------------------------------------------

TEST_F(DplusDecoderTest, EventStartTimeKeyAndFieldsFromTheRecord)
{
    // Channel byte 3, MJD 54466 (1 January 2008), 21:30 in BCD, duration bytes 0x05 0xA0.
    const TEvent event{.Channel = 3, .Title = "Noticias", .Theme = 1, .EventId = 0x1234};
    const TBytes section = EventSection(0, {event});
    // Event records begin at byte 18, with the duration in their bytes 8 and 9. This pins down the
    // raw bytes that must come out as the Duration of 90 below.
    ASSERT_EQ(section[18 + 8], 0x05);
    ASSERT_EQ(section[18 + 9], 0xA0);
    struct TRow
    {
        const char* name;
        int bias;
        double start;
        int day;
        std::uint32_t key;
    };
    // The key is the channel number followed by two digits each of day, hour and minute, all taken
    // after the bias: channel 4 on the 1st at 21:30 gives 4 01 21 30, and bias +3 makes it 4 02 00
    // 30. Day is the weekday: the Monday gives 1, the Tuesday 2 and the Wednesday 3.
    const TRow rows[] = {
        {"no bias", 0, EncodeDateTime(2008, 1, 1, 21, 30, 0, 0), 2, 4012130},
        {"bias +2", 2, EncodeDateTime(2008, 1, 1, 23, 30, 0, 0), 2, 4012330},
        {"bias +3 crosses midnight", 3, EncodeDateTime(2008, 1, 2, 0, 30, 0, 0), 3, 4020030},
        {"bias -22 goes back to the year before", -22, EncodeDateTime(2007, 12, 31, 23, 30, 0, 0), 1, 4312330},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A store for each row keeps the event in slot 1 and its key at position 0 of the list; in
        // a shared store every row would add another record.
        TEpgStore rowStore;
        TDplusDecoder rowDecoder(rowStore);
        rowDecoder.OnSection(ThemeSection(THEMES));
        // The bias has to be set before the section is fed, because start and key are worked out
        // while the section is decoded.
        rowDecoder.SetHourBias(row.bias);
        rowDecoder.OnSection(section);
        ASSERT_EQ(rowStore.ProgramCount, 1);
        const Tprogram& p = rowStore.Programs[1];
        // Channel byte 3 means channel 4, as stored channels are numbered from 1.
        EXPECT_EQ(p.ChannelIndex, 4);
        // Starts are floating-point days, so sums of hours and minutes may differ in the last
        // digits; the store's own tolerance for equal starts decides.
        EXPECT_NEAR(p.StartTime, row.start, TEpgStore::SAME_START);
        EXPECT_EQ(p.Day, row.day);
        EXPECT_EQ(p.Hour, 21) << "the broadcast hour, without the bias";
        EXPECT_EQ(p.Minute, 30);
        EXPECT_EQ(p.Duration, 90);
        EXPECT_EQ(p.Title, "Noticias");
        EXPECT_EQ(p.ThemeText, "cine acci\xF3n");
        EXPECT_EQ(p.ProgramId, 0x1234u) << "first id byte is the low byte";
        EXPECT_EQ(p.EventKey, row.key);
        EXPECT_EQ(p.ThemeIndex, 0);
        EXPECT_FALSE(p.SummaryFlag);
        EXPECT_EQ(rowStore.ProgramIdList.IndexOf(row.key), 0);
    }
}

TEST_F(DplusDecoderTest, HourBiasAtEitherEndOfIntIsAddedInFullWithoutOverflow)
{
    // No bias the window offers comes near these, but the decoder adds whatever it is given exactly, in a type
    // wide enough for the broadcast hour as well (the sanitizer build checks that nothing overflows).
    const TBytes section = EventSection(0, {{.Channel = 3}});
    // 21 added to the largest int does not fit an int. The expected value below is therefore
    // worked out from 21.0, in floating point, and the sum must be exact there too.
    for (const int bias : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        SCOPED_TRACE("bias " + std::to_string(bias));
        TEpgStore rowStore;
        TDplusDecoder rowDecoder(rowStore);
        rowDecoder.OnSection(ThemeSection(THEMES));
        rowDecoder.SetHourBias(bias);
        rowDecoder.OnSection(section);
        ASSERT_EQ(rowStore.ProgramCount, 1);
        const Tprogram& p = rowStore.Programs[1];
        EXPECT_DOUBLE_EQ(p.StartTime, DateOfMjd(54466) + (21.0 + bias) / 24.0 + 30.0 / 1440.0);
        EXPECT_EQ(p.Hour, 21);
        EXPECT_EQ(p.Day, 0) << "a start that far off has no calendar date";
        EXPECT_EQ(p.EventKey, 4'000'000u) << "the channel number, then zeros for the missing date";
    }
}

TEST_F(DplusDecoderTest, ChannelByte255GivesChannelZero)
{
    FeedThemes();
    // Channel numbers are the byte plus one, kept to a byte here: 255 + 1 wraps round to 0. The
    // event is still stored, under a key whose leading 0 vanishes.
    Feed(EventSection(0, {{.Channel = 255}}));
    ASSERT_EQ(store.ProgramCount, 1);
    EXPECT_EQ(store.Programs[1].ChannelIndex, 0);
    EXPECT_EQ(store.Programs[1].EventKey, 12130u) << "0 followed by 012130";
}

TEST_F(DplusDecoderTest, ThemeTextIsGroupBlankThemeInLowerCaseWithEmptyPartsForMissingNames)
{
    FeedThemes();
    struct TRow
    {
        const char* name;
        std::uint8_t group;
        std::uint8_t theme;
        const char* text;
    };
    // With group starts 0, 3 and 5, group 1 theme 1 reads position 4, and theme 0 reads the
    // group's name again. Group 2 theme 5 would be position 10 of six names, so only its theme
    // part is empty; for group 7 both parts are, which leaves the blank.
    const TRow rows[] = {
        {"group 0, theme 2", 0, 2, "cine comedia"},
        {"accented capital", 1, 1, "deportes f\xFAtbol"},
        {"theme 0 is the group's own name", 1, 0, "deportes deportes"},
        {"theme past the last name", 2, 5, "infantil "},
        {"group the theme table did not have", 7, 1, " "},
    };
    std::uint16_t id = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The row number is also the minute, so each event has its own start; with equal starts
        // the second row would be dropped as a duplicate. Up to 9 the number is the same in BCD.
        Feed(EventSection(row.group, {{.MinuteBcd = static_cast<std::uint8_t>(id), .Theme = row.theme}}));
        ASSERT_EQ(store.ProgramCount, id);
        EXPECT_EQ(store.Programs[id].ThemeText, row.text);
        ++id;
    }
}

TEST(DplusLowerCase, WesternSingleByteRules)
{
    // @ and [ stand just outside A to Z, and the backtick and { just outside a to z, so a range
    // one character too wide shows up here.
    EXPECT_EQ(FoldLatin1("ABC xyz 09 @[`{"), "abc xyz 09 @[`{");
    // Capitals from 0xC0 to 0xDE move up by 0x20, for example 0xC9 to 0xE9. The only exception in
    // that range is 0xD7, tested next.
    EXPECT_EQ(FoldLatin1("\xC0\xC9\xD1\xD6\xD8\xDE"), "\xE0\xE9\xF1\xF6\xF8\xFE");
    EXPECT_EQ(FoldLatin1("\xD7\xDF\xBF\xFF"), "\xD7\xDF\xBF\xFF") << "multiplication sign, sharp s, others stay";
}

TEST_F(DplusDecoderTest, GroupsStartingPast255NamesGetTheirOwnNames)
{
    // Ten groups of 30 themes, then the last group alone: group 9's name is at position 279.
    std::vector<TThemeGroup> groups;
    // Each group takes 31 names, its own and 30 themes, so group 9 starts at 9 * 31 = 279, more
    // than one byte can hold.
    for (int g = 0; g < 10; ++g) {
        groups.push_back({"G" + std::to_string(g), {}});
        for (int t = 1; t <= 30; ++t)
            groups.back().Themes.push_back("G" + std::to_string(g) + "T" + std::to_string(t));
    }
    groups.push_back({"LAST", {}});
    Feed(ThemeSection(groups));
    ASSERT_FALSE(store.ThemesWanted);
    ASSERT_EQ(store.ThemeGroupStarts.at(9), 279);
    Feed(EventSection(9, {{.Theme = 5}}));
    ASSERT_EQ(store.ProgramCount, 1);
    // Theme 5 of group 9 is position 284. A start cut to one byte would be 23, a name of group 0,
    // and the text would look plausible but be wrong.
    EXPECT_EQ(store.Programs[1].ThemeText, "g9 g9t5") << "not the names at 279 - 256";
}

TEST_F(DplusDecoderTest, EventSectionsThatFailTheirChecksAreIgnored)
{
    FeedThemes();
    const std::vector<TEvent> events = {{.Title = "Uno", .EventId = 1}, {.MinuteBcd = 0x45, .Title = "Dos"}};
    const TBytes valid = EventSection(0, events);
    ASSERT_TRUE(IsValidDplusEventSection(valid));
    struct TRow
    {
        const char* name;
        TBytes section;
    };
    TBytes lastByte = valid;
    lastByte.back() = 0xFE;
    TBytes strayEnd = valid;
    strayEnd.push_back(0xFF);
    TBytes emptyTitle = valid; // the second record's title length made 0: its fields shift onto the first's
    // The first record is 15 bytes plus the three letters of "Uno", so the second starts at 18 +
    // 18 = 36. Its title length is at byte 10 of the record, and 0xC0 is the mark with a length of
    // 0.
    emptyTitle[18 + 15 + 3 + 10] = 0xC0;
    TBytes firstEnd = valid;
    // Byte 35 is the last of the first record. The section's own final 0xFF stays, so only a check
    // made record by record can catch this.
    firstEnd[18 + 14 + 3] = 0x00;
    TBytes cut = valid;
    // Removes the byte before the last, so the section still ends in 0xFF and only its length is
    // wrong.
    cut.erase(cut.end() - 2);
    const TRow rows[] = {
        {"last byte not 0xFF", lastByte},    {"a 0xFF after the last record", strayEnd},
        {"a title of length 0", emptyTitle}, {"first record not ending in 0xFF", firstEnd},
        {"last record a byte short", cut},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Feed(row.section);
        EXPECT_EQ(store.ProgramCount, 0);
        EXPECT_TRUE(store.ProgramIdList.IsEmpty());
    }
    // The same events unaltered are taken at once, so the refused sections left nothing behind
    // that would make these look like duplicates.
    Feed(valid);
    EXPECT_EQ(store.ProgramCount, 2);
}

TEST_F(DplusDecoderTest, SameChannelAndStartInALaterPassIsADuplicate)
{
    FeedThemes();
    Feed(EventSection(0, {{.Title = "Uno", .EventId = 1}, {.MinuteBcd = 0x45, .Title = "Dos", .EventId = 2}}));
    // Title and id differ, but channel and start are those of "Dos". These two alone decide what a
    // duplicate is, and the record stored first wins.
    Feed(EventSection(0, {{.MinuteBcd = 0x45, .Title = "Dos, otra vez", .EventId = 9}}));
    ASSERT_EQ(store.ProgramCount, 2);
    EXPECT_EQ(store.Programs[2].Title, "Dos");
    EXPECT_EQ(store.Programs[2].ProgramId, 2u);
    EXPECT_EQ(store.ProgramIdList.Size(), 2u);
}

// The store leaves a slot as its last record left it; an event written into it must not keep any of that.
TEST_F(DplusDecoderTest, EventInAUsedSlotKeepsNothingOfTheRecordBefore)
{
    FeedThemes();
    // Slot 1 is where the next event goes, as ProgramCount is still 0. It is filled with leftovers
    // in fields that the event itself may not set.
    Tprogram& slot = store.Programs[1];
    slot = {.ChannelIndex = 9,
            .ThemeIndex = 7,
            .Day = 5,
            .SummaryFlag = true,
            .Title = "a long old title here",
            .EventKey = 1,
            .SummaryIndex = 3,
            .ThemeText = "an old theme text here",
            .BroadcastTitle = "old",
            .BroadcastTheme = "old"};
    const TBytes section = EventSection(0, {{.Channel = 3, .Title = "Noticias", .Theme = 1, .EventId = 0x1234}});
    Feed(section);
    ASSERT_EQ(store.ProgramCount, 1);

    // The same section decoded into an unused store gives the values to expect, so this test need
    // not repeat how the fields are worked out.
    TEpgStore fresh;
    TDplusDecoder freshDecoder(fresh);
    freshDecoder.OnSection(ThemeSection(THEMES));
    freshDecoder.OnSection(section);
    const Tprogram& expected = fresh.Programs[1];
    EXPECT_EQ(slot.ChannelIndex, expected.ChannelIndex);
    EXPECT_EQ(slot.ThemeIndex, 0);
    EXPECT_EQ(slot.Day, expected.Day);
    EXPECT_FALSE(slot.SummaryFlag);
    EXPECT_EQ(slot.Title, "Noticias");
    EXPECT_EQ(slot.EventKey, expected.EventKey);
    EXPECT_EQ(slot.SummaryIndex, 0);
    EXPECT_EQ(slot.ThemeText, expected.ThemeText);
    EXPECT_EQ(slot.BroadcastTitle, "");
    EXPECT_EQ(slot.BroadcastTheme, "");
}

TEST_F(DplusDecoderTest, FirstEventSeenTheThirdTimeEndsTheEvents)
{
    FeedThemes();
    const TBytes a = EventSection(0, {{.Title = "Uno"}, {.MinuteBcd = 0x45, .Title = "Dos"}});
    const TBytes b = EventSection(1, {{.HourBcd = 0x22, .Title = "Tres"}});
    // Opens with the event that began the carousel, then brings a new one at 21:50. Decoding must
    // stop at the first, so "Nuevo" never gets a record.
    const TBytes late = EventSection(0, {{.Title = "Uno"}, {.MinuteBcd = 0x50, .Title = "Nuevo"}});
    for (const TBytes* section : {&a, &b, &a, &b}) {
        Feed(*section);
        EXPECT_TRUE(store.EventsWanted);
    }
    // The count includes the first sighting: after a, b, a, b the event "Uno" has been seen twice,
    // and one more ends the phase.
    EXPECT_EQ(store.TitleRepeatCount, 2);
    Feed(late);
    EXPECT_FALSE(store.EventsWanted);
    EXPECT_EQ(store.TitleRepeatCount, 3);
    EXPECT_EQ(store.ProgramCount, 3) << "the rest of that section is not decoded";
    Feed(EventSection(0, {{.MinuteBcd = 0x55}}));
    EXPECT_EQ(store.ProgramCount, 3) << "nothing after the end";
}

TEST_F(DplusDecoderTest, FullStoreStillSeesTheEndOfTheCarousel)
{
    FeedThemes();
    const TBytes first = EventSection(0, {{}});
    Feed(first);
    store.ProgramCount = TEpgStore::MAX_RECORDS; // as if the store had filled up since
    Feed(first);
    Feed(EventSection(0, {{.MinuteBcd = 0x59}}));
    EXPECT_EQ(store.ProgramCount, TEpgStore::MAX_RECORDS);
    // Third sighting of the first event, after the two feeds above. Sightings must be counted
    // before the test for a full store, or a full store would wait for events without end.
    Feed(first);
    EXPECT_FALSE(store.EventsWanted);
}

// ---- summaries ------------------------------------------------------------------------------------------------

TEST_F(DplusDecoderTest, SummaryTextIsItsTextsJoinedByLineBreaks)
{
    struct TRow
    {
        const char* name;
        TBytes section;
        const char* text;
    };
    const TSummaryTexts example{.EventId = 7, .First = "Uno", .More = {"Dos"}, .Last = "Tres"};
    // The first text always ends in a line break and each further one begins with its own, hence
    // the blank line after the first and no break at the very end. Each row has its own event id,
    // because a repeated id adds no summary.
    const TRow rows[] = {
        {"first text only", SummarySection({.EventId = 1, .First = "Uno"}), "Uno\r\n"},
        // 0xF1 as the count (one more text), then 0xF1 as the mark of the last text.
        {"0xF1 count, one text, 0xF1 and the last text", SummarySection(example), "Uno\r\n\r\nDos\r\nTres"},
        {"two further texts", SummarySection({.EventId = 2, .First = "A", .More = {"B", "C"}}), "A\r\n\r\nB\r\nC"},
        {"count byte below 0xF0",
         Resealed(SummarySection({.EventId = 3, .First = "A", .More = {"B"}}), [](TBytes& s) { s[14] = 0x01; }),
         "A\r\n"},
        {"a text longer than the section keeps the texts before it",
         Resealed(SummarySection({.EventId = 4, .First = "A", .More = {"B", "C"}}), [](TBytes& s) { s[17] = 0xFF; }),
         "A\r\n\r\nB"},
        {"first text longer than the section", Resealed(SummarySection({.EventId = 5}), [](TBytes& s) { s[12] = 200; }),
         ""},
    };
    std::uint16_t number = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Feed(row.section);
        // Even the row whose first text does not fit takes a slot, with empty text, so the row
        // number stays equal to the summary number.
        ASSERT_EQ(store.SummaryCount, number);
        EXPECT_EQ(store.Summaries[number].Text, row.text);
        ++number;
    }
    EXPECT_EQ(store.Summaries[2].ProgramId, 7u);
    EXPECT_EQ(store.SummaryIdList.At(1), 7u) << "entry i - 1 belongs to summary i";
}

TEST_F(DplusDecoderTest, SummaryWithAWrongCrcIsDropped)
{
    TBytes section = SummarySection({.EventId = 0x0102, .First = "Texto"});
    // Flips one bit in a letter of the text. Id and lengths stay right, so nothing but the CRC can
    // give the damage away.
    section[14] ^= 0x10;
    Feed(section);
    EXPECT_EQ(store.SummaryCount, 0);
    EXPECT_TRUE(store.SummaryIdList.IsEmpty());
    EXPECT_EQ(store.SummaryRepeatCount, 0);
}

TEST_F(DplusDecoderTest, RepeatedSummaryIdAddsNothingAndTheFirstSummarySeenAgainEndsTheSummaries)
{
    const TBytes first = SummarySection({.EventId = 0x0201, .First = "Primero"});
    const TBytes second = SummarySection({.EventId = 0x0302, .First = "Segundo"});
    // Same id as the second summary with another text, to show that the stored text is not
    // replaced.
    const TBytes secondAgain = SummarySection({.EventId = 0x0302, .First = "Otro texto"});
    Feed(first);
    Feed(second);
    Feed(secondAgain);
    EXPECT_EQ(store.SummaryCount, 2);
    EXPECT_EQ(store.Summaries[2].Text, "Segundo\r\n");
    EXPECT_EQ(store.SummaryRepeatCount, 1) << "only the first summary's sightings count";
    EXPECT_TRUE(store.SummariesWanted);
    Feed(first);
    EXPECT_EQ(store.SummaryCount, 2);
    // Summaries end at the second sighting of the first one, where events need a third.
    EXPECT_EQ(store.SummaryRepeatCount, 2);
    EXPECT_FALSE(store.SummariesWanted);
    EXPECT_EQ(store.Summaries[1].ProgramId, 0x0201u) << "first id byte is the low byte";
}

// ---- the decoder object ---------------------------------------------------------------------------------------

TEST_F(DplusDecoderTest, SectionFilterIsSetUpForTheScanAndDataWithoutOneIsDropped)
{
    const TBytes payloads = Trailer(60);
    decoder.OnData(payloads.data(), static_cast<std::int32_t>(payloads.size()));
    EXPECT_EQ(decoder.SectionFilter(), nullptr);

    ASSERT_TRUE(decoder.SetUpSectionFilter(TDplusDecoder::EVENT_TABLE_IDS));
    const auto* filter = decoder.SectionFilter();
    ASSERT_NE(filter, nullptr);
    // The filter passes sections on without testing their CRC, so the decoder has to do it where
    // it matters, as it does for summaries.
    EXPECT_FALSE(filter->CrcCheck());
    // 4095 is the largest number that 12 bits can hold.
    EXPECT_EQ(filter->LargestSection(), 4095u);
    EXPECT_TRUE(std::ranges::equal(filter->TableIds(), TDplusDecoder::EVENT_TABLE_IDS));

    const std::vector<std::uint8_t> tooMany(65, 0xE6);
    EXPECT_FALSE(decoder.SetUpSectionFilter(tooMany));
    // A refused list leaves the filter in place but without table ids; the event ids set before do
    // not stay in force.
    EXPECT_TRUE(decoder.SectionFilter()->TableIds().empty());
    decoder.ReleaseSectionFilter();
    EXPECT_EQ(decoder.SectionFilter(), nullptr);
}

TEST_F(DplusDecoderTest, TablesOfOtherKindsAndShortSectionsAreIgnored)
{
    TBytes otherKind = ChannelSection({.Names = {"Uno"}});
    // Byte 3 tells the kinds of table apart, so a good channel table with another value there must
    // not be taken for one.
    otherKind[3] = 2;
    // The sections of three, one and no bytes end before byte 3, so the length has to be tested
    // before the kind is read.
    for (const TBytes& section : {otherKind, TBytes{0xC8, 0xB0, 0x00}, TBytes{0x96}, TBytes{}, FillerSection()})
        Feed(section);
    EXPECT_TRUE(store.ChannelsWanted);
    EXPECT_TRUE(store.ThemesWanted);
    EXPECT_EQ(store.SummaryCount, 0);
}

/// Payloads in deliveries of one to five units, as the capture library hands them over.
void Deliver(TDplusDecoder& decoder, const TBytes& stream, std::mt19937& rng)
{
    for (std::size_t at = 0; at < stream.size();) {
        // Deliveries end at payload boundaries without regard to sections, so a section may be
        // spread over several calls and the filter must keep its beginning. The minimum stops the
        // last delivery at the end of the stream.
        const std::size_t count = std::min<std::size_t>((1 + rng() % 5) * PAYLOAD, stream.size() - at);
        decoder.OnData(stream.data() + at, static_cast<std::int32_t>(count));
        at += count;
    }
}

TBytes Packed(const std::vector<TBytes>& sections, std::mt19937& rng)
{
    // The trailer goes on after packing, so the stream does not stop where the last section does.
    TBytes stream = Pack(sections, TPacking::Mixed, rng, 37);
    const TBytes trailer = Trailer();
    stream.insert(stream.end(), trailer.begin(), trailer.end());
    return stream;
}

TEST_F(DplusDecoderTest, ThreePhaseScanFillsTheStoreAndFinalisesWithSummaryLinks)
{
    // A fixed seed gives the same packing and the same deliveries on every run, so a failure can
    // be repeated.
    std::mt19937 rng(11);
    // Phase 1, PID 561: channels, themes and other tables of the listed ids.
    decoder.SetUpSectionFilter(TDplusDecoder::CHANNEL_TABLE_IDS);
    Deliver(decoder,
            Packed({FillerSection(1), ChannelSection({.Names = {"Uno", "Dos", "Tres"}}), FillerSection(2),
                    ThemeSection(THEMES)},
                   rng),
            rng);
    EXPECT_FALSE(store.ChannelsWanted);
    EXPECT_FALSE(store.ThemesWanted);
    EXPECT_EQ(store.ChannelCount, 3);

    // Phase 2, PID 564: 60 events in sections of up to 7, three passes of the carousel.
    decoder.ReleaseSectionFilter();
    // Each phase sets up a filter with its own table ids before any data is delivered; data that
    // arrives without a filter is dropped.
    decoder.SetUpSectionFilter(TDplusDecoder::EVENT_TABLE_IDS);
    decoder.SetHourBias(1);
    const std::uint8_t MINUTES[] = {0x00, 0x15, 0x30};
    std::vector<TBytes> carousel;
    std::vector<TEvent> events;
    // Three events share each hour, one for each channel and minute, so no two have the same
    // channel and start. The hour goes up to 59 / 3 = 19, so all fall on the first day.
    for (int i = 0; i < 60; ++i) {
        const auto hour = static_cast<std::uint8_t>(i / 3 % 24);
        events.push_back({.Channel = static_cast<std::uint8_t>(i % 3),
                          .Mjd = static_cast<std::uint16_t>(60000 + i / 72),
                          .HourBcd = static_cast<std::uint8_t>(hour / 10 << 4 | hour % 10),
                          .MinuteBcd = MINUTES[i % 3],
                          .Title = "Programa " + std::to_string(i),
                          .Theme = static_cast<std::uint8_t>(1 + i % 2),
                          .EventId = static_cast<std::uint16_t>(0x100 + i)});
        // 60 events make eight sections of seven and a last one of four, which the test for 59
        // sends off.
        if (events.size() == 7 || i == 59) {
            carousel.push_back(EventSection(0, events));
            events.clear();
        }
    }
    std::vector<TBytes> passes;
    // Three passes are needed because only the third sighting of the first event ends the phase.
    // The repeats must add nothing, hence 60 records and not 180.
    for (int pass = 0; pass < 3; ++pass)
        passes.insert(passes.end(), carousel.begin(), carousel.end());
    Deliver(decoder, Packed(passes, rng), rng);
    EXPECT_FALSE(store.EventsWanted);
    EXPECT_EQ(store.ProgramCount, 60);

    // Phase 3, PID 566: a summary for every other event, two passes.
    decoder.ReleaseSectionFilter();
    decoder.SetUpSectionFilter(TDplusDecoder::SUMMARY_TABLE_IDS);
    std::vector<TBytes> summaries;
    // Two passes are enough here, as the second sighting of the first summary ends the phase.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 60; i += 2) {
            summaries.push_back(SummarySection(
                {.EventId = static_cast<std::uint16_t>(0x100 + i), .First = "Resumen " + std::to_string(i)}));
        }
    }
    Deliver(decoder, Packed(summaries, rng), rng);
    decoder.ReleaseSectionFilter();
    EXPECT_FALSE(store.SummariesWanted);
    EXPECT_EQ(store.SummaryCount, 30);

    store.DigitalPlusMode = true;
    FinaliseGuide(store, 1);
    const Tprogram& p = store.Programs[3]; // event 2: channel 3, 00:30 on MJD 60000 (25 February 2023) + 1 hour
    EXPECT_EQ(p.ChannelIndex, 3);
    // Channel 3, then 25 01 30: the 25th at 01:30 with the bias included.
    EXPECT_EQ(p.ProgramId, 3250130u) << "the event key replaces the event id";
    // The summary carries the broadcast id 0x102, which the key has by now replaced in the
    // programme, so the link must be made from the id before it is lost.
    EXPECT_TRUE(p.SummaryFlag);
    EXPECT_EQ(store.Summaries[p.SummaryIndex].Text, "Resumen 2");
    // Slot 2 holds event 1, and only events with even numbers were given a summary.
    EXPECT_FALSE(store.Programs[2].SummaryFlag);
    EXPECT_EQ(store.EventCount(1) + store.EventCount(2) + store.EventCount(3), 60u);
}

TEST_F(DplusDecoderTest, DamagedStreamsAreDroppedWithoutHarm)
{
    // Every phase's stream, damaged at random: bytes changed, payloads lost, payloads of garbage put in, and a
    // run of payloads each holding one candidate section that claims the largest length. Each delivery goes
    // to every phase's filter. Nothing may crash, hang or read outside what was delivered (the sanitizer build
    // checks the last).
    std::mt19937 rng(5);
    std::vector<TBytes> sections = {ChannelSection({.Names = {"Uno", "Dos"}}), ThemeSection(THEMES)};
    for (std::uint16_t i = 0; i < 40; ++i) {
        // Group i % 4 reaches 3, which THEMES does not have, and some minutes, such as 0x0A, are
        // not valid BCD, so odd values occur even before any damage.
        sections.push_back(EventSection(static_cast<std::uint8_t>(i % 4),
                                        {{.MinuteBcd = static_cast<std::uint8_t>(i), .EventId = i}}));
        sections.push_back(SummarySection({.EventId = i, .First = "Resumen", .More = {"A"}, .Last = "B"}));
    }
    for (int round = 0; round < 20; ++round) {
        // Empties the store so that every table is wanted again; otherwise a phase ended in one
        // round would make the later rounds test nothing.
        store.Reset(0);
        TBytes stream = Pack(sections, TPacking::Mixed, rng, rng() % 100);
        for (int damage = 0; damage < 30; ++damage) {
            const std::size_t at = rng() % stream.size();
            switch (rng() % 4) {
            case 0:
                stream[at] = static_cast<std::uint8_t>(rng());
                break;
            case 1:
                // Rounds down to the start of a payload and removes exactly one. Since payloads
                // are also inserted whole, the others keep their boundaries.
                stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(at - at % PAYLOAD),
                             stream.begin() + static_cast<std::ptrdiff_t>(at - at % PAYLOAD + PAYLOAD));
                break;
            case 2: {
                TBytes garbage(PAYLOAD);
                for (auto& byte : garbage)
                    byte = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0xE6 : rng());
                stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(at - at % PAYLOAD), garbage.begin(),
                              garbage.end());
                break;
            }
            default: {
                // The low 12 bits of 0xBFFC are 4092, and with the three header bytes that makes
                // 4095, the largest section the filter accepts. The random first byte varies what
                // comes before it.
                TBytes claim = {static_cast<std::uint8_t>(rng() % PAYLOAD), 0x96, 0xBF, 0xFC};
                claim.resize(PAYLOAD, 0xFF);
                stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(at - at % PAYLOAD), claim.begin(),
                              claim.end());
                break;
            }
            }
            // Removing payloads can use up the stream, and the next round of damage would then
            // divide by its size of zero.
            if (stream.empty()) break;
        }
        const TBytes trailer = Trailer();
        stream.insert(stream.end(), trailer.begin(), trailer.end());
        // The ids are wrapped in spans to give the list one element type. The channel ids go
        // first, so themes that survived are there when events are decoded.
        for (const auto ids : {std::span<const std::uint8_t>(TDplusDecoder::CHANNEL_TABLE_IDS),
                               std::span<const std::uint8_t>(TDplusDecoder::EVENT_TABLE_IDS),
                               std::span<const std::uint8_t>(TDplusDecoder::SUMMARY_TABLE_IDS)}) {
            decoder.SetUpSectionFilter(ids);
            Deliver(decoder, stream, rng);
            decoder.ReleaseSectionFilter();
        }
    }
    // Covers the last round, as Reset empties the store before each. Every section holds one event
    // or one summary, 40 of each kind, so damage may lose records but must not add any.
    EXPECT_LE(store.ProgramCount, 40);
    EXPECT_LE(store.SummaryCount, 40);
}

} // namespace
