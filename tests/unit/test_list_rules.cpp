// The programme list: the four fill modes, row admission (past events, year, filter), the row texts, images and
// the running row, the selected row's description and progress, and the two column sorts.
#include "UProgramDetails.h"
#include "UProgramListRules.h"
#include "UProgramListSort.h"
#include "UProgramRowText.h"
#include "UViewState.h"
#include "UYearSearch.h"

#include "UClock.h"
#include "UEpgDates.h"
#include "UEpgStore.h"

#include "../support/UStoreBuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Hand-set clock shared by the fixture's tests. Now() returns whatever Value holds, so a test
// moves time by assigning to it between two fills, and SleepMs returns at once so nothing here
// waits in real time.
class TFakeClock final : public IClock
{
public:
    double Value = 0.0;
    double Now() const override { return Value; }
    void SleepMs(int) override {}
};

/// 5 March 2025 (a Wednesday) and the days around it.
double At(int day, int hour, int minute)
{
    // Year and month are fixed to March 2025, so only days 1 to 31 are valid. The result is a day
    // count with the time as its fraction, which is why tests below add seconds as parts of 86,400
    // and milliseconds as parts of 86,400,000.
    return EncodeDateTime(2025, 3, day, hour, minute, 0, 0);
}

// Common ground for the list tests. A test adds channels and programmes, sets the clock and view
// options, then calls Fill and checks the returned rows. GoogleTest builds a new fixture for each
// test, so options left changed at the end of one do not reach the next.
class ListRules : public ::testing::Test
{
protected:
    // The store is a reference to what the builder holds, so builder must be declared before
    // store: members are initialised in declaration order, whatever order this list has.
    ListRules() : builder("", At(5, 8, 0)), store(builder.Store()) {}

    std::uint16_t AddChannel(std::string name)
    {
        // New channels also join firstRoot, in the order they are added. Tests that need another
        // tree order, or a channel outside the tree, assign firstRoot afterwards.
        const std::uint16_t c = builder.Channel(std::move(name));
        firstRoot.push_back(c);
        return c;
    }

    /// A finalised programme at the end of its channel's list.
    std::uint16_t AddProgramme(std::uint16_t channel, double start, std::uint16_t duration, std::string title,
                               std::string theme = "Film", std::string summary = "")
    {
        // The returned reference points into the store's programme array. It is used at once and
        // not kept, since adding further programmes could move the elements; tests hold on to the
        // number instead.
        Tprogram& p = builder.Programme(channel, start, duration, std::move(title), std::move(theme));
        if (!summary.empty()) builder.Summary(p, std::move(summary));
        // The distance from the start of the array is the programme number. This holds only while
        // p still refers to an element of store.Programs.
        return static_cast<std::uint16_t>(&p - store.Programs.data());
    }

    TProgramRows Fill(std::uint16_t number, TListMode mode) const
    {
        // The context is built anew for each fill, so changes a test makes to the view, clock,
        // bookmarks or tree between two calls take effect. An empty selected is handed over as a
        // null pointer, meaning no node is selected.
        const TListContext context{store,    view, clock, bookmarks, firstRoot, selected ? &*selected : nullptr,
                                   treeEmpty};
        return FillProgramList(context, number, mode);
    }

    // Collects one sub-item from the rows so that order and content can be compared in one step.
    // Sub-item 0 is the time, 1 the title, 2 the duration, 3 the theme and 4 the identifier when
    // that column is on. The caption is not a sub-item.
    static std::vector<std::string> Column(const TProgramRows& rows, std::size_t subItem)
    {
        std::vector<std::string> texts;
        // A row without the sub-item yields a marker text instead of an out-of-range read, so a
        // missing column shows up as a plain mismatch.
        for (const auto& row : rows.Rows)
            texts.push_back(subItem < row.SubItems.size() ? row.SubItems[subItem] : "<none>");
        return texts;
    }

    TStoreBuilder builder;
    TEpgStore& store;
    TViewState view;
    TFakeClock clock;
    std::vector<std::uint16_t> bookmarks;
    std::vector<std::uint16_t> firstRoot;
    std::optional<TSelectedNode> selected;
    bool treeEmpty = false;
};

using Texts = std::vector<std::string>;

// --- the modes ---------------------------------------------------------------------------------------------------

TEST_F(ListRules, ThisEveningShowsWhatRunsAtTheHourAndWhatFollows)
{
    // The number 20 asks for 20:00 on the clock's day. A channel gives the programme running at
    // that hour and the one after it, and gives nothing when none is running. The channel name,
    // without its trailing blanks, stands only on the running programme's row.
    const auto one = AddChannel("Chan One        ");
    // 18:25 plus 95 minutes is exactly 20:00. A programme that ends at the asked hour no longer
    // counts as running, so News must be absent while Film, which starts then, is present.
    AddProgramme(one, At(5, 18, 25), 95, "News");
    const auto film = AddProgramme(one, At(5, 20, 0), 60, "Film"); // starts at T: counts as running
    AddProgramme(one, At(5, 21, 0), 60, "Late");
    // Second programme after the running one; its absence from the result shows that only one
    // following row is taken.
    AddProgramme(one, At(5, 22, 0), 60, "Night");
    const auto two = AddChannel("Two");
    AddProgramme(two, At(5, 21, 5), 30, "Not yet"); // nothing runs at 20:00
    const auto three = AddChannel("Three");
    AddProgramme(three, At(5, 19, 0), 120, "Last one"); // running, but the channel's last programme
    clock.Value = At(5, 17, 0);

    const auto rows = Fill(20, TListMode::Now);
    ASSERT_TRUE(rows.Changed);
    EXPECT_EQ(Column(rows, 1), (Texts{"Film", "Late", "Last one"}));
    EXPECT_EQ(rows.Rows[0].Caption, "05-03    Wed    Chan One");
    EXPECT_EQ(rows.Rows[1].Caption, "05-03    Wed ");
    EXPECT_EQ(rows.Rows[2].Caption, "05-03    Wed    Three");
    EXPECT_EQ(rows.Rows[0].Program, film);
    EXPECT_EQ(rows.Rows[0].SubItems[0], "20:00  < 3:00"); // the time left is counted from now, not from T
    EXPECT_FALSE(rows.SelectRunning);
}

TEST_F(ListRules, NowModeWalksTheFirstRootsChannelsInTreeOrder)
{
    const auto a = AddChannel("A");
    const auto b = AddChannel("B");
    AddProgramme(a, At(5, 20, 0), 60, "On A");
    AddProgramme(b, At(5, 20, 0), 60, "On B");
    clock.Value = At(5, 20, 30);

    // The reverse of the order in which the channels were added, so the expected rows can only
    // come from firstRoot and not from channel numbers.
    firstRoot = {b, a};
    EXPECT_EQ(Column(Fill(NOW_NUMBER, TListMode::Now), 1), (Texts{"On B", "On A"}));
    firstRoot = {a}; // the favourites-only view shows only what the first root holds
    EXPECT_EQ(Column(Fill(NOW_NUMBER, TListMode::Now), 1), (Texts{"On A"}));
}

// RunningRow is a zero-based row index. At 20:10 both Long and Overlap are on the air, and the
// later one in the list, row 2, is reported.
TEST_F(ListRules, ChannelModeSelectsTheLastRunningRow)
{
    const auto c = AddChannel("C");
    AddProgramme(c, At(5, 18, 0), 60, "Before");
    AddProgramme(c, At(5, 19, 0), 120, "Long");   // 19:00-21:00
    AddProgramme(c, At(5, 20, 0), 30, "Overlap"); // 20:00-20:30, later in the list: wins
    AddProgramme(c, At(5, 21, 0), 30, "After");

    clock.Value = At(5, 20, 10);
    auto rows = Fill(c, TListMode::Channel);
    EXPECT_EQ(rows.Rows.size(), 4u);
    EXPECT_EQ(rows.RunningRow, 2);
    EXPECT_TRUE(rows.SelectRunning);
    EXPECT_EQ(rows.Rows[0].Caption, "05-03    Wed "); // channel mode: no prefix
    EXPECT_EQ(rows.Rows[0].SubItems[0], "18:00");     // no time-left text outside the now mode

    clock.Value = At(6, 9, 0); // nothing runs: the first row is selected
    rows = Fill(c, TListMode::Channel);
    EXPECT_EQ(rows.RunningRow, 0);
    EXPECT_TRUE(rows.SelectRunning);

    // An empty channel differs from a root node: Changed is true with no rows, which tells the
    // caller to clear the list, whereas Changed false tells it to keep what it shows.
    const auto empty = AddChannel("Empty");
    rows = Fill(empty, TListMode::Channel);
    EXPECT_TRUE(rows.Changed); // the list is cleared
    EXPECT_TRUE(rows.Rows.empty());
    EXPECT_FALSE(rows.SelectRunning);
}

TEST_F(ListRules, RootNodesAndAnEmptyTreeLeaveTheListAsItIs)
{
    const auto c = AddChannel("C");
    AddProgramme(c, At(5, 20, 0), 60, "Film", "Film");

    EXPECT_FALSE(Fill(0, TListMode::Channel).Changed);
    EXPECT_FALSE(Fill(65535, TListMode::Channel).Changed);
    treeEmpty = true;
    EXPECT_FALSE(Fill(c, TListMode::Channel).Changed);
    EXPECT_TRUE(Fill(0, TListMode::Search).Changed); // only the channel mode stops at a root
    treeEmpty = false;

    view.ThemeView = true;
    // In the theme view the node's flag decides, not its number: both nodes used here have number
    // 0, yet only the one flagged as provider leaves the list unchanged.
    selected = TSelectedNode{0, "Demo", true}; // the provider node
    EXPECT_FALSE(Fill(0, TListMode::Channel).Changed);
    selected = TSelectedNode{0, "Film", false}; // the theme at position 0 lists like any other
    const auto rows = Fill(0, TListMode::Channel);
    EXPECT_TRUE(rows.Changed);
    EXPECT_EQ(Column(rows, 1), (Texts{"Film"}));
}

// With the theme view on, the selected theme replaces the usual choice of rows. The number 7
// belongs to no channel and firstRoot is empty, yet both channels contribute, in channel order and
// with their trimmed names in the captions.
TEST_F(ListRules, ThemeViewListsTheSelectedThemeOfEveryChannelInAnyMode)
{
    const auto one = AddChannel("One   ");
    const auto two = AddChannel("Two");
    AddProgramme(one, At(5, 18, 0), 60, "A", "Drama");
    AddProgramme(one, At(5, 19, 0), 60, "B", "drama"); // the theme must match exactly
    AddProgramme(two, At(5, 17, 0), 60, "C", "Drama");
    AddProgramme(two, At(5, 18, 0), 60, "D", "Sport");
    clock.Value = At(5, 12, 0);
    view.ThemeView = true;
    firstRoot = {};
    selected = TSelectedNode{0, "Drama", false};

    for (const auto mode : {TListMode::Channel, TListMode::Now}) {
        const auto rows = Fill(7, mode);
        EXPECT_EQ(Column(rows, 1), (Texts{"A", "C"}));
        // Stops the test here on a wrong count, because the lines after it index both rows
        // directly.
        ASSERT_EQ(rows.Rows.size(), 2u);
        EXPECT_EQ(rows.Rows[0].Caption, "05-03    Wed    One");
        EXPECT_EQ(rows.Rows[1].Caption, "05-03    Wed    Two");
        EXPECT_FALSE(rows.SelectRunning);
    }
    // Without a selected node there is no theme to match, so the theme view gives no rows.
    selected.reset();
    EXPECT_TRUE(Fill(7, TListMode::Now).Rows.empty());
}

// Rows follow the order of the bookmark list, not start times. The started image needs a start
// strictly before now: at 20:00 the 18:00 programme has it, though it ended at 19:00, while the
// one starting at 20:00 still counts as ahead.
TEST_F(ListRules, BookmarksModeKeepsListOrderAndShowsTheStartedState)
{
    const auto c = AddChannel("Chan One        ");
    const auto early = AddProgramme(c, At(5, 18, 0), 60, "Early");
    const auto atNow = AddProgramme(c, At(5, 20, 0), 60, "At now");
    const auto later = AddProgramme(c, At(5, 21, 0), 60, "Later");
    const auto plain = AddProgramme(c, At(5, 22, 0), 60, "Plain");
    clock.Value = At(5, 20, 0);
    bookmarks = {later, early, atNow, 0, 65535}; // numbers without a programme are skipped

    auto rows = Fill(0, TListMode::Bookmarks);
    EXPECT_EQ(Column(rows, 1), (Texts{"Later", "Early", "At now"}));
    EXPECT_EQ(rows.Rows[0].Caption, "05-03    Wed    Chan One        "); // the stored name, not trimmed
    std::vector<int> images;
    for (const auto& row : rows.Rows)
        images.push_back(row.Image);
    EXPECT_EQ(images, (std::vector<int>{IMAGE_BOOKMARK_AHEAD, IMAGE_BOOKMARK_STARTED, IMAGE_BOOKMARK_AHEAD}));

    // The bookmark images also appear in the channel mode, where rows return to the channel's own
    // order; only the programme that is not in bookmarks has no image.
    rows = Fill(c, TListMode::Channel);
    ASSERT_EQ(rows.Rows.size(), 4u);
    EXPECT_EQ(rows.Rows[3].Program, plain);
    EXPECT_EQ(rows.Rows[3].Image, IMAGE_NONE);
    EXPECT_EQ(rows.Rows[0].Image, IMAGE_BOOKMARK_STARTED);
}

// Search walks the channels of firstRoot in order and takes a programme when the text occurs in
// any of three fields. Here Quiet matches by summary, Starwars by title and Doc by theme.
TEST_F(ListRules, SearchFindsTheTextInSummaryTitleOrThemeInAnyCase)
{
    const auto one = AddChannel("One  ");
    const auto two = AddChannel("Two");
    const auto hidden = AddChannel("Not in the first root");
    AddProgramme(one, At(5, 18, 0), 60, "Quiet", "Film", "A story of WAR and peace");
    AddProgramme(one, At(5, 19, 0), 60, "Nothing", "Film", "Nothing here");
    AddProgramme(two, At(5, 20, 0), 60, "Starwars", "Film");
    AddProgramme(two, At(5, 21, 0), 60, "Doc", "war documentary");
    AddProgramme(hidden, At(5, 21, 0), 60, "War", "War");
    AddProgramme(one, At(5, 22, 0), 60, "\xC9t\xE9", "Film"); // "Été": Latin-1 letters fold too
    // Channel two comes first, which puts its rows ahead of the earlier programme on channel one.
    // The third channel is left out, so its War programme must not be found although title and
    // theme both match.
    firstRoot = {two, one};
    clock.Value = At(5, 12, 0);

    view.FindText = "wAr";
    auto rows = Fill(0, TListMode::Search);
    EXPECT_EQ(Column(rows, 1), (Texts{"Starwars", "Doc", "Quiet"}));
    EXPECT_EQ(rows.Rows[0].Caption, "05-03    Wed    Two");
    EXPECT_EQ(rows.Rows[2].Caption, "05-03    Wed    One");

    // Both accented letters have the opposite case from the stored title, so a match needs folding
    // beyond A-Z. The theme sort further down folds A-Z only.
    view.FindText = "\xE9T\xC9";
    EXPECT_EQ(Column(Fill(0, TListMode::Search), 1), (Texts{"\xC9t\xE9"}));
    // An empty search text finds nothing, rather than matching every programme.
    view.FindText = "";
    EXPECT_TRUE(Fill(0, TListMode::Search).Rows.empty());
}

// --- admission ---------------------------------------------------------------------------------------------------

TEST_F(ListRules, PastEventsOffHidesProgrammesThatHaveEnded)
{
    const auto c = AddChannel("C");
    AddProgramme(c, At(5, 20, 0), 60, "Film"); // ends 21:00
    struct Row
    {
        const char* name;
        bool pastevents;
        double now;
        bool shown;
    };
    // With the option off, a programme is hidden once now is later than its end. At exactly 21:00
    // it still shows, and one millisecond later it is gone, so the comparison must neither round
    // nor include the end itself.
    const Row rows[] = {
        {"ended a minute ago", false, At(5, 21, 1), false},
        {"ended a millisecond ago", false, At(5, 21, 0) + 1.0 / 86'400'000.0, false},
        {"ends exactly now", false, At(5, 21, 0), true},
        {"running", false, At(5, 20, 30), true},
        {"option on", true, At(6, 21, 0), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        view.pastevents = row.pastevents;
        clock.Value = row.now;
        EXPECT_EQ(Fill(c, TListMode::Channel).Rows.size(), row.shown ? 1u : 0u);
    }
}

// The search slides a four-character window over the text and takes the first one that reads as a
// year in range. The last window is left out, so a text of n characters has start positions 0 to n
// - 5.
TEST(SummaryYear, FirstFourDigitWindowInRangeBeforeTheLastWindow)
{
    struct Row
    {
        const char* summary;
        std::optional<int> year;
    };
    // In "Drama, 1999." the text has 12 characters, so 7 is the last start examined, and that is
    // where 1999 begins; without the full stop it would be missed. The range starts at 1920, as
    // 1919 is passed over for 1921, and 2035 lies above it.
    const Row rows[] = {
        {"Drama, 1999.", 1999},
        {"Born 1850, on screen in 2035.", std::nullopt},
        {"From 1919 to 1921 and 2020.", 1921},
        {"Films of 2020 and 2021.", 2020},
        {"1920s", 1920},
        {"A 19999 b", 1999},         // the first window that converts wins
        {"Year 1999", std::nullopt}, // the year forms the last four characters: not examined
        {"1999", std::nullopt},      // shorter than five characters
        {"x1999", std::nullopt},     // only the window "x199" is examined
        {" 1995 a", 1995},
        {"+199 -192 a", std::nullopt}, // a sign makes the window a three-digit number
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.summary);
        EXPECT_EQ(FindSummaryYear(row.summary), row.year);
    }
}

TEST_F(ListRules, YearTextFollowsTheTitleWhileTheYearOptionIsOn)
{
    const auto c = AddChannel("C");
    AddProgramme(c, At(5, 20, 0), 60, "Drama", "Film", "Drama, 1999.");
    AddProgramme(c, At(5, 21, 0), 60, "Old", "Film", "Born 1850, on screen in 2035.");
    // Built with a summary that would give 1999, so the bare title expected below shows that the
    // replaced index was rejected and not merely that the text held no year.
    const auto bad = AddProgramme(c, At(5, 22, 0), 60, "Bad index", "Film", "Drama, 1999.");
    store.Programs[bad].SummaryIndex = 40'000; // past the count: no summary
    clock.Value = At(5, 12, 0);

    view.showyear = true;
    EXPECT_EQ(Column(Fill(c, TListMode::Channel), 1), (Texts{"Drama    1999", "Old", "Bad index"}));
    view.showyear = false;
    EXPECT_EQ(Column(Fill(c, TListMode::Channel), 1), (Texts{"Drama", "Old", "Bad index"}));
}

// A year prefix is ">" plus four characters that must convert to a number. Without a valid number
// the whole text, ">" included, stays an ordinary search text with no year condition.
TEST(ListFilter, YearPrefixAndText)
{
    struct Row
    {
        const char* text;
        bool active;
        std::optional<int> minYear;
        const char* rest;
    };
    // In ">1995war" positions 1 to 4 give 1995, position 5 is skipped as if it were the separating
    // blank, and the rest starts at position 6, which leaves "ar". A bare ">1995" leaves an empty
    // text, so only the year condition applies.
    const Row rows[] = {
        {"", false, std::nullopt, ""},
        {"war", true, std::nullopt, "war"},
        {">1995 war", true, 1995, "war"},
        {">1995", true, 1995, ""},
        {"> 995 war", true, 995, "war"}, // leading blanks are allowed
        {">1995war", true, 1995, "ar"},  // the sixth character is always dropped
        {">19x5 war", true, std::nullopt, ">19x5 war"},
        {">", true, std::nullopt, ">"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const TListFilter filter = ParseListFilter(row.text);
        EXPECT_EQ(filter.Active, row.active);
        EXPECT_EQ(filter.MinYear, row.minYear);
        EXPECT_EQ(filter.Text, row.rest);
    }
}

// Both conditions must hold when a prefix is given, and the text may occur in summary, title or
// theme in any case. A programme without a year fails any year condition, even one as low as 995.
TEST_F(ListRules, FilterWithYearPrefixNeedsTheYearOptionAndTheText)
{
    const auto c = AddChannel("C");
    AddProgramme(c, At(5, 18, 0), 60, "Alpha", "Film", "A war story, 1995.");
    AddProgramme(c, At(5, 19, 0), 60, "Bravo", "Film", "A WAR story, 1990.");
    AddProgramme(c, At(5, 20, 0), 60, "Warhorse", "Film", "Peace, 2001.");
    AddProgramme(c, At(5, 21, 0), 60, "Delta", "War", "No year here");
    AddProgramme(c, At(5, 22, 0), 60, "Echo", "Comedy", "Comedy, 2005.");
    AddProgramme(c, At(5, 23, 0), 60, "Foxtrot", "Film"); // no summary
    clock.Value = At(5, 12, 0);

    struct Row
    {
        const char* filter;
        bool showyear;
        Texts titles;
    };
    // For ">1995 war" Alpha passes because the minimum year is inclusive, Bravo fails with 1990,
    // and Delta matches by theme but has no year. Titles carry the year suffix only in the cases
    // where showyear is on.
    const Row rows[] = {
        {">1995 war", true, {"Alpha    1995", "Warhorse    2001"}},
        {">1995 war", false, {}}, // no year is looked for, so none passes the year condition
        {">1995", true, {"Alpha    1995", "Warhorse    2001", "Echo    2005"}},
        {"war", false, {"Alpha", "Bravo", "Warhorse", "Delta"}},
        {"> 995 war", true, {"Alpha    1995", "Bravo    1990", "Warhorse    2001"}},
        {">19x5 war", true, {}},
        {"", false, {"Alpha", "Bravo", "Warhorse", "Delta", "Echo", "Foxtrot"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.filter);
        view.FilterText = row.filter;
        view.showyear = row.showyear;
        EXPECT_EQ(Column(Fill(c, TListMode::Channel), 1), row.titles);
    }
}

// --- row texts ---------------------------------------------------------------------------------------------------

TEST_F(ListRules, TimeLeftTextInNowModeOrWithViewTimeLeft)
{
    const auto c = AddChannel("C");
    AddProgramme(c, At(5, 18, 25), 160, "Running"); // 18:25-21:05
    AddProgramme(c, At(5, 21, 5), 60, "Next");
    // 20:30 to 06:29 is 9:59, the longest wait that is shown; at ten hours, one minute more, the
    // text is dropped. The count runs across midnight.
    AddProgramme(c, At(6, 6, 29), 60, "In 9:59");
    AddProgramme(c, At(6, 6, 30), 60, "In exactly 10 h");
    AddProgramme(c, At(6, 7, 0), 60, "Tomorrow morning");
    clock.Value = At(5, 20, 30);

    EXPECT_EQ(Column(Fill(NOW_NUMBER, TListMode::Now), 0), (Texts{"18:25  > 2:05", "21:05  < 0:35"}));
    EXPECT_EQ(Column(Fill(c, TListMode::Channel), 0), (Texts{"18:25", "21:05", "06:29", "06:30", "07:00"}));
    view.viewtimeleft = true;
    EXPECT_EQ(Column(Fill(c, TListMode::Channel), 0),
              (Texts{"18:25  > 2:05", "21:05  < 0:35", "06:29  < 9:59", "06:30", "07:00"}));
    // The separator is used both in the start time and in the time-left text.
    view.TimeSeparator = ".";
    EXPECT_EQ(Fill(c, TListMode::Channel).Rows[1].SubItems[0], "21.05  < 0.35");
}

// The caption is date, four blanks, day name and one blank. Without a day name the blanks remain,
// which leaves five after the date.
TEST_F(ListRules, RowTextsDayNamesAndIdentifierColumn)
{
    const auto c = AddChannel("C");
    const auto sunday = AddProgramme(c, At(9, 7, 5), 95, "Sunday", "Sport");
    // Identifier parts are written as eight hexadecimal digits each. The value 7 checks the
    // padding with zeros, and the other the upper-case letters.
    store.Programs[sunday].ProgramId = 0xABCDEF12;
    store.Programs[sunday].EventKey = 7;
    const auto noDay = AddProgramme(c, At(10, 8, 0), 0, "Day 0");
    store.Programs[noDay].Day = 0; // outside 1..7: no day name
    const auto badDay = AddProgramme(c, At(10, 9, 0), 0, "Day 9");
    store.Programs[badDay].Day = 9;
    clock.Value = At(5, 12, 0);

    auto rows = Fill(c, TListMode::Channel);
    ASSERT_EQ(rows.Rows.size(), 3u);
    EXPECT_EQ(rows.Rows[0].Caption, "09-03    Sun ");
    EXPECT_EQ(rows.Rows[0].SubItems, (Texts{"07:05", "Sunday", "01:35", "Sport"}));
    EXPECT_EQ(rows.Rows[1].Caption, "10-03     ");
    EXPECT_EQ(rows.Rows[2].Caption, "10-03     ");

    // The caption takes the first of the six columns, so a row then has five sub-items, the
    // identifier being the last.
    view.ColumnCount = 6;
    // The names run from Monday to Sunday. 9 March 2025 is a Sunday and so takes the seventh name.
    view.DayNames = {"Lu", "Ma", "Me", "Je", "Ve", "Sa", "Di"};
    rows = Fill(c, TListMode::Channel);
    EXPECT_EQ(rows.Rows[0].Caption, "09-03    Di ");
    EXPECT_EQ(rows.Rows[0].SubItems.back(), "ABCDEF12 - 00000007");
    EXPECT_EQ(rows.Rows[0].SubItems.size(), 5u);
}

// The title is cut before the year is appended, so the cell may exceed the limit by the year
// suffix. Cutting the joined text instead would lose the year.
TEST_F(ListRules, CellsShowAtMostTheCellLimitOfAStoredText)
{
    const std::string runaway(CELL_TEXT_LIMIT + 5000, 'x');
    const auto c = AddChannel(runaway);
    AddProgramme(c, At(5, 20, 0), 60, runaway, runaway, "Drama, 1999.");
    // Exactly at the limit, so nothing may be cut; together with the longer text above this fixes
    // the boundary.
    AddProgramme(c, At(5, 21, 0), 60, std::string(CELL_TEXT_LIMIT, 't'), std::string(CELL_TEXT_LIMIT, 'h'));
    clock.Value = At(5, 12, 0);
    view.showyear = true;

    const auto rows = Fill(c, TListMode::Channel);
    ASSERT_EQ(rows.Rows.size(), 2u);
    const std::string cut(CELL_TEXT_LIMIT, 'x');
    EXPECT_EQ(rows.Rows[0].SubItems[1], cut + "    1999"); // the year stays in sight
    EXPECT_EQ(rows.Rows[0].SubItems[3], cut);
    EXPECT_EQ(rows.Rows[1].SubItems[1], std::string(CELL_TEXT_LIMIT, 't'));
    EXPECT_EQ(rows.Rows[1].SubItems[3], std::string(CELL_TEXT_LIMIT, 'h'));
    // The channel name before the day in the modes that list several channels.
    const auto now = Fill(20, TListMode::Now); // this evening at 20:00
    ASSERT_FALSE(now.Rows.empty());
    // The date, the day name and two gaps of four blanks take 5 + 3 + 8 = 16 characters, so 20
    // leaves a little room beyond the cut channel name.
    EXPECT_LE(now.Rows[0].Caption.size(), CELL_TEXT_LIMIT + 20);
    EXPECT_NE(now.Rows[0].Caption.find(cut), std::string::npos);
}

// Hours are reduced to their last two digits, so long durations wrap: 6185 minutes are 103:05 and
// print as 03:05, and the largest 16-bit value, 1092:15, prints as 92:15.
TEST(DurationText, HoursAndMinutesKeepTheirLastTwoDigits)
{
    struct Row
    {
        std::uint16_t minutes;
        const char* text;
    };
    const Row rows[] = {{95, "01:35"},   {0, "00:00"},    {59, "00:59"},   {60, "01:00"},
                        {6000, "00:00"}, {6185, "03:05"}, {65535, "92:15"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.minutes);
        EXPECT_EQ(FormatDuration(row.minutes), row.text);
    }
}

TEST_F(ListRules, DurationTextOfAProgrammeNumber)
{
    const auto c = AddChannel("C");
    const auto p = AddProgramme(c, At(5, 20, 0), 95, "Film");
    EXPECT_EQ(DurationText(store, p), "01:35");
    EXPECT_EQ(DurationText(store, p + 1), "00:00"); // past the count
    EXPECT_EQ(DurationText(store, 0), "00:00");
}

// Unusable numbers may stand in a channel's programme list, in the tree, in the call itself or in
// a programme's channel field. Each fill must pass over them and still deliver the good programme.
TEST_F(ListRules, BadNumbersAreSkipped)
{
    const auto c = AddChannel("C");
    AddProgramme(c, At(5, 20, 0), 60, "Good");
    store.AddEvent(c, 40'000); // past the count
    store.AddEvent(c, 0);
    firstRoot = {c, 300, 0, 65535};
    view.FindText = "o";
    clock.Value = At(5, 20, 30);

    EXPECT_EQ(Column(Fill(c, TListMode::Channel), 1), (Texts{"Good"}));
    // The number of a channel that does not exist gives an empty list. It is not treated as a root
    // node, unlike 0 and 65535.
    EXPECT_TRUE(Fill(300, TListMode::Channel).Rows.empty());
    EXPECT_EQ(Column(Fill(NOW_NUMBER, TListMode::Now), 1), (Texts{"Good"}));
    EXPECT_EQ(Column(Fill(30, TListMode::Now), 1), (Texts{"Good"})); // no hour: now
    EXPECT_EQ(Column(Fill(0, TListMode::Search), 1), (Texts{"Good"}));
    // A programme whose channel cannot be found is still listed as a bookmark. Its caption keeps
    // the blanks before the name and has nothing after them.
    const auto orphan = AddProgramme(c, At(5, 21, 0), 60, "No channel");
    store.Programs[orphan].ChannelIndex = 0;
    bookmarks = {orphan};
    EXPECT_EQ(Fill(0, TListMode::Bookmarks).Rows.at(0).Caption, "05-03    Wed    ");
}

// --- the selected row --------------------------------------------------------------------------------------------

TEST_F(ListRules, DescriptionHasAFirstLineOfThreeBlanks)
{
    const auto c = AddChannel("C");
    // Mixes both line endings: CR LF must become one line feed, not two, and a lone CR must become
    // one as well.
    const auto with = AddProgramme(c, At(5, 20, 0), 60, "With", "Film", "Line one\r\nLine two\rLine three");
    const auto without = AddProgramme(c, At(5, 21, 0), 60, "Without");
    EXPECT_EQ(DescriptionText(store, with), "   \nLine one\nLine two\nLine three");
    EXPECT_EQ(DescriptionText(store, without), "   \n");
    EXPECT_EQ(DescriptionText(store, 999), "   \n");
}

// Progress is elapsed whole minutes over the duration, and is 0 outside the running time. At the
// end it falls back to 0 instead of reaching 100.
TEST_F(ListRules, ProgressIsTheShareOfTheDurationRoundedHalfToEven)
{
    const auto c = AddChannel("C");
    const auto film = AddProgramme(c, At(5, 20, 0), 120, "Film");
    const auto eight = AddProgramme(c, At(6, 20, 0), 8, "Eight minutes");
    const auto twoDays = AddProgramme(c, At(7, 0, 0), 3000, "Fifty hours");
    struct Row
    {
        const char* name;
        std::uint16_t program;
        double now;
        int percent;
    };
    // At 20:30:59 exact seconds would give 25.8 and so 26; whole minutes give 25. One, three and
    // five of eight minutes are 12.5, 37.5 and 62.5, and each half goes to the even neighbour: 12,
    // 38, 62.
    const Row rows[] = {
        {"30 of 120 minutes", film, At(5, 20, 30), 25},
        {"seconds do not count", film, At(5, 20, 30) + 59.0 / 86'400.0, 25},
        {"at the start", film, At(5, 20, 0), 0},
        {"at the end", film, At(5, 22, 0), 0},
        {"not started", film, At(5, 19, 0), 0},
        {"12.5 rounds to 12", eight, At(6, 20, 1), 12},
        {"37.5 rounds to 38", eight, At(6, 20, 3), 38},
        {"62.5 rounds to 62", eight, At(6, 20, 5), 62},
        {"more than a day in", twoDays, At(8, 1, 0), 50},
        {"no programme", 999, At(5, 20, 30), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProgressPercent(store, row.program, row.now), row.percent);
    }
}

// --- sorting -----------------------------------------------------------------------------------------------------

TProgramRow RowOf(std::string caption, std::string time, std::string theme)
{
    // Rows made here differ only in caption, time and theme. Title and duration are constant, so
    // they cannot influence a comparison. There are four sub-items, hence no identifier.
    return {std::move(caption), {std::move(time), "Title", "01:00", std::move(theme)}, IMAGE_NONE, 0};
}

// Sort tests read the resulting order from the theme texts, which also serve as row labels where
// the sort itself uses other columns.
std::vector<std::string> Themes(const std::vector<TProgramRow>& rows)
{
    std::vector<std::string> themes;
    for (const auto& row : rows)
        themes.push_back(row.SubItems[3]);
    return themes;
}

TEST(ListSort, ThemeHeaderSortsWithoutRegardToCase)
{
    std::vector<TProgramRow> rows{RowOf("01-01", "10:00", "drama"), RowOf("01-01", "10:00", "Comedy"),
                                  RowOf("01-01", "10:00", "action"), RowOf("01-01", "10:00", "\xE9t\xE9"),
                                  RowOf("01-01", "10:00", "Zoo")};
    // Column numbers count the caption as 0, so header 4 is the theme in sub-item 3.
    SortRows(rows, 4);
    // Only A-Z are folded: the e acute sorts by its code, after every ASCII letter.
    EXPECT_EQ(Themes(rows), (Texts{"action", "Comedy", "drama", "Zoo", "\xE9t\xE9"}));
    EXPECT_NE(CompareRows(RowOf("", "", "\xC9"), RowOf("", "", "\xE9"), 4), 0);
    EXPECT_EQ(CompareRows(RowOf("", "", "ABC"), RowOf("", "", "abc"), 4), 0);
}

// The key joins the caption's first five characters with the time, and keys compare as text. Since
// the day leads, 28 February sorts after 2 March: "02-0309:00", "02-0321:00", "28-0220:00".
TEST(ListSort, FirstHeaderSortsByDayOfMonthThenTime)
{
    std::vector<TProgramRow> rows{RowOf("28-02    Fri    One", "20:00", "a"), RowOf("02-03    Sun ", "21:00", "b"),
                                  RowOf("02-03    Sun    Two", "09:00", "c")};
    SortRows(rows, 0);
    EXPECT_EQ(Themes(rows), (Texts{"c", "b", "a"})); // the caption's prefix after "dd-mm" does not count
    // After the sort, index 0 holds the 2 March 09:00 row and index 2 the 28 February one, so the
    // direct comparison must agree with the sorted order.
    EXPECT_LT(CompareRows(rows[0], rows[2], 0), 0);
    EXPECT_EQ(SortKey(rows[0], 0), "02-0309:00");
    EXPECT_EQ(SortKey(rows[0], 5), ""); // no identifier sub-item
}

} // namespace
