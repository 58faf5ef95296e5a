// The XML guide file: its bytes for a small guide, the time fields, channel ids and numbers, the zone suffix,
// the scan save, the favourites guide file and what a refused write leaves behind.
#include "UFavouritesGuide.h"
#include "UXmlGuideWriter.h"

#include "UXmlGuideReader.h"

#include "UAtomicFile.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UFolders.h"
#include "UZoneSuffix.h"

#include "../support/UProcessFaults.h"
#include "../support/UTempFolder.h"

#include "../support/UZoneOverride.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One millisecond as a fraction of a day: date values count days, and a day has 24 * 60 * 60 *
// 1000 = 86,400,000 milliseconds.
constexpr double MS = 1.0 / 86'400'000.0;

// Fixture with an in-memory store that each test fills through the Add helpers and turns into
// guide text with Build. The helpers return slot numbers or references into the store, so a test
// can change a record after it has been listed.
class XmlGuideWriter : public ::testing::Test
{
protected:
    XmlGuideWriter() : m_storage(std::make_unique<TEpgStore>()), store(*m_storage)
    {
        // The provider name is set after Reset, and the file tests below depend on it: "Demo"
        // becomes the file name Demo.xml.
        store.Reset(EncodeDateTime(2005, 3, 12, 10, 0, 0, 0));
        store.ProviderName = "Demo";
    }

    // Returns the channel's number. After a Reset the first channel is number 1, which the tests
    // rely on when they pass a literal 1 to AddProgramme and expect the id 00000001.
    std::uint16_t AddChannel(std::string name)
    {
        const std::uint16_t c = store.AppendChannel();
        store.Channels[c].ChannelName = std::move(name);
        return c;
    }

    /// A finalised programme, added to its channel's list.
    Tprogram& AddProgramme(std::uint8_t channel, double start, std::uint16_t duration, std::string title)
    {
        // The channel's list receives the slot number k and not the record, so fields set later
        // through the returned reference still reach the guide. The fixed EventKey and ProgramId
        // come out as the ppv and id attributes; tests that compare those overwrite them.
        const std::uint16_t k = store.AppendProgram();
        Tprogram& p = store.Programs[k];
        p.ChannelIndex = channel;
        p.StartTime = start;
        p.Duration = duration;
        p.Title = std::move(title);
        p.EventKey = 1;
        p.ProgramId = 2;
        store.AddEvent(channel, k);
        return p;
    }

    // Stores the text under its own slot number and returns that number, ready to be assigned to a
    // programme's SummaryIndex.
    std::uint16_t AddSummary(std::string text)
    {
        const std::uint16_t s = store.AppendSummary();
        store.Summaries[s] = {s, std::move(text), {}};
        return s;
    }

    // Guide text for all channels of the store. The bias is in whole hours and is subtracted from
    // the times; the zone text is appended to them as it stands, so its leading blank belongs to
    // the argument.
    std::string Build(int bias = 0, std::string_view zone = " +0100") const
    {
        const auto channels = AllStoreChannels(store);
        return BuildXmlGuide(store, channels, bias, zone);
    }

    /// The first programme line of a file, without its line end.
    static std::string ProgrammeLine(const std::string& file)
    {
        // The trailing blank makes the search match an opening tag with attributes. The line end
        // is searched from there on, since earlier lines end in the same two characters. Without a
        // line end, substr would stop at the end of the text.
        const auto begin = file.find("<programme ");
        if (begin == std::string::npos) return {};
        return file.substr(begin, file.find("\r\n", begin) - begin);
    }

private:
    // Must stay declared before the reference below: members are initialised in declaration order,
    // and the reference is bound to *m_storage.
    std::unique_ptr<TEpgStore> m_storage;

protected:
    TEpgStore& store;
};

TEST_F(XmlGuideWriter, WritesTheFixedLayoutByteForByte)
{
    // Padded with blanks at the end; the expected display name has them trimmed.
    AddChannel("Canal Uno       ");
    AddChannel("a & b"); // no programmes
    // Holds markup characters, an entity and quotes, all of which the expected title repeats
    // unchanged. Only channel labels have &, < and > replaced by blanks, so "a & b" above becomes
    // "a", three blanks and "b".
    Tprogram& first = AddProgramme(1, EncodeDateTime(2005, 3, 12, 14, 30, 0, 0), 90, "Cine <b>&amp; \"x\"");
    first.ThemeText = "cine & <drama>";
    // The largest 32-bit unsigned value: a signed conversion on the way to the ppv attribute would
    // print -1.
    first.EventKey = 4'294'967'295u;
    first.ProgramId = 123;
    // The summary holds a line break and markup characters; both are expected unchanged in the
    // description.
    first.SummaryFlag = true;
    first.SummaryIndex = AddSummary("Line one\r\nLine two & <three>");
    // Starts when the first programme stops (14:30 + 90 minutes = 16:00). With duration 0 its stop
    // equals its start, and it is still written.
    Tprogram& second = AddProgramme(1, EncodeDateTime(2005, 3, 12, 16, 0, 0, 0), 0, "Sin resumen");
    second.EventKey = 0;
    second.ProgramId = 0;
    second.SummaryFlag = true; // a flag alone gives no description

    // Channel blocks come first, including the one for the channel without programmes, then the
    // programmes. A missing category gives an empty element, while a missing summary gives the
    // words "No description". Any change to this layout, blanks and line ends included, fails
    // here.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                 "\r\n"
                                 "<tv generator-info-name=\"ORBIlista - kelvo mod \">\r\n"
                                 "<channel id=\"00000001\">\r\n"
                                 "<display-name>Canal Uno</display-name>\r\n"
                                 "</channel>\r\n"
                                 "<channel id=\"00000002\">\r\n"
                                 "<display-name>a   b</display-name>\r\n"
                                 "</channel>\r\n"
                                 "<programme channel=\"00000001\" start=\"20050312143000 +0100\" "
                                 "stop=\"20050312160000 +0100\" ppv=\"4294967295\" id=\"123\">\r\n"
                                 "<title>Cine <b>&amp; \"x\"</title>\r\n"
                                 "<category>cine & <drama></category>\r\n"
                                 "<desc>Line one\r\nLine two & <three></desc>\r\n"
                                 "</programme>\r\n"
                                 "<programme channel=\"00000001\" start=\"20050312160000 +0100\" "
                                 "stop=\"20050312160000 +0100\" ppv=\"0\" id=\"0\">\r\n"
                                 "<title>Sin resumen</title>\r\n"
                                 "<category></category>\r\n"
                                 "<desc>No description</desc>\r\n"
                                 "</programme>\r\n"
                                 "</tv>\r\n";
    EXPECT_EQ(Build(), expected);
}

TEST_F(XmlGuideWriter, WritesStartAndStopWithoutTheHourBias)
{
    // One programme per row, with the start and stop digits expected for it.
    struct TRow
    {
        const char* name;
        double start;
        std::uint16_t duration;
        int bias;
        const char* startText;
        const char* stopText;
    };
    // The bias is taken off both times: 22:00 with bias 2 starts at 20:00 and, 30 minutes long,
    // stops at 20:30. The longest duration, 65535 minutes, is 45 days, 12 hours and 15 minutes, so
    // 12 March 14:30 ends on 27 April 02:45. The start 0.4 ms under 20:30 must round up; cutting
    // it off would print 20:29:59.
    const std::vector<TRow> rows = {
        {"bias +2", EncodeDateTime(2005, 5, 1, 22, 0, 0, 0), 30, 2, "20050501200000", "20050501203000"},
        {"bias -1 across the year end", EncodeDateTime(2005, 12, 31, 23, 30, 0, 0), 60, -1, "20060101003000",
         "20060101013000"},
        {"duration 0", EncodeDateTime(2005, 3, 12, 14, 30, 0, 0), 0, 0, "20050312143000", "20050312143000"},
        {"stop after midnight", EncodeDateTime(2005, 3, 12, 23, 0, 0, 0), 90, 0, "20050312230000", "20050313003000"},
        {"longest duration", EncodeDateTime(2005, 3, 12, 14, 30, 0, 0), 65535, 0, "20050312143000", "20050427024500"},
        {"just under a whole minute rounds to it", EncodeDateTime(2005, 3, 12, 20, 30, 0, 0) - 0.4 * MS, 15, 0,
         "20050312203000", "20050312204500"},
        {"seconds follow the value", EncodeDateTime(2005, 3, 12, 20, 30, 15, 0), 1, 0, "20050312203015",
         "20050312203115"},
        {"29 February", EncodeDateTime(2008, 2, 28, 23, 30, 0, 0), 60, 0, "20080228233000", "20080229003000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Emptied for each row, because ProgrammeLine looks only at the first programme of the
        // file.
        store.Reset(0);
        AddChannel("One");
        Tprogram& p = AddProgramme(1, row.start, row.duration, "T");
        p.EventKey = 7;
        p.ProgramId = 8;
        // The zone " -0330" is only appended: the expected digits come from the start, duration
        // and bias alone.
        EXPECT_EQ(ProgrammeLine(Build(row.bias, " -0330")), std::string("<programme channel=\"00000001\" start=\"") +
                                                                row.startText + " -0330\" stop=\"" + row.stopText +
                                                                " -0330\" ppv=\"7\" id=\"8\">");
    }
}

TEST_F(XmlGuideWriter, WritesASelectionInItsOrderWithItsNumbersAndLabels)
{
    // Twelve channels, so that the selection can name some of them out of numeric order and leave
    // the others out.
    for (int c = 1; c <= 12; ++c)
        AddChannel("Channel " + std::to_string(c));
    // The programme on channel 12 starts an hour after the one on channel 3, so selection order
    // and time order give different files.
    AddProgramme(12, EncodeDateTime(2005, 3, 12, 20, 0, 0, 0), 30, "On twelve").ProgramId = 1212;
    AddProgramme(3, EncodeDateTime(2005, 3, 12, 19, 0, 0, 0), 30, "On three").ProgramId = 33;
    // Number 65535 has no channel in the store: it still gets its block, but no programmes. In
    // "Doce & <alias>" the characters &, < and > each become a blank; the last one is then
    // trimmed, which leaves four blanks between the words.
    const std::vector<TSelectedChannel> selection = {
        {12, "Doce & <alias>"}, {3, "  Tres  "}, {65535, "No list"}, {5, "Cinco\r\nCanal\nDos"}};

    const std::string file = BuildXmlGuide(store, selection, 0, " +0000");

    const auto block12 = file.find("<channel id=\"00000012\">\r\n<display-name>Doce    alias</display-name>\r\n");
    const auto block3 = file.find("<channel id=\"00000003\">\r\n<display-name>Tres</display-name>\r\n");
    const auto block65535 = file.find("<channel id=\"00065535\">\r\n<display-name>No list</display-name>\r\n");
    const auto programme12 = file.find("<programme channel=\"00000012\" start=\"20050312200000 +0000\"");
    const auto programme3 = file.find("<programme channel=\"00000003\" start=\"20050312190000 +0000\"");
    // The first and last positions are checked against npos, the largest value. The chain of
    // less-than checks below then covers those between: a missing one would be npos and could not
    // be less than the next.
    ASSERT_NE(block12, std::string::npos);
    ASSERT_NE(programme3, std::string::npos);
    EXPECT_LT(block12, block3);
    EXPECT_LT(block3, block65535);
    EXPECT_LT(block65535, programme12);
    EXPECT_LT(programme12, programme3); // channel by channel, in selection order, not by start
    // Exactly two programmes, one for each selected channel that has any.
    EXPECT_EQ(file.find("<programme", programme3 + 1), std::string::npos);
    EXPECT_EQ(file.find("Channel "), std::string::npos); // labels, not store names
    // A label with line breaks (typed into the tree) stays on its line.
    EXPECT_NE(file.find("<display-name>Cinco  Canal Dos</display-name>\r\n"), std::string::npos);
}

TEST_F(XmlGuideWriter, SkipsListEntriesAndSummaryNumbersWithoutRecords)
{
    AddChannel("One");
    Tprogram& p = AddProgramme(1, EncodeDateTime(2005, 3, 12, 20, 0, 0, 0), 30, "Kept");
    // No summary has been added, so this number points at nothing and the description must fall
    // back to the fixed words.
    p.SummaryIndex = 5; // past SummaryCount
    // Slot 0 holds no programme, so a list entry of 0 must be passed over like one beyond the
    // count.
    store.AddEvent(1, 0);
    store.AddEvent(1, 4000); // a slot past ProgramCount

    const std::string file = Build();

    // Searching again one character after the first match proves that there is no second
    // programme. Closing tags do not match, as they have a slash after the bracket.
    EXPECT_EQ(file.find("<programme", file.find("<programme") + 1), std::string::npos);
    EXPECT_NE(file.find("<title>Kept</title>\r\n<category></category>\r\n<desc>No description</desc>\r\n"),
              std::string::npos);
}

TEST_F(XmlGuideWriter, ListsEveryStoreChannelWithItsName)
{
    AddChannel("Uno             ");
    AddChannel("");
    // The labels are the raw store names: padding is kept here and trimmed only when the guide
    // text is built. A channel with an empty name is listed too, so the numbers stay without gaps.
    const auto channels = AllStoreChannels(store);
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].Number, 1);
    EXPECT_EQ(channels[0].Label, "Uno             ");
    EXPECT_EQ(channels[1].Number, 2);
    EXPECT_EQ(channels[1].Label, "");
}

TEST_F(XmlGuideWriter, LeavesOutAndCountsProgrammesWhoseTimesNoDateCanHold)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double INF = std::numeric_limits<double>::infinity();
    constexpr int INT_LOWEST = std::numeric_limits<int>::min();
    constexpr int INT_HIGHEST = std::numeric_limits<int>::max();
    // The last and first minutes that can be written. Start and stop must both lie between the
    // years 1 and 9999, after the bias has been applied.
    const double lastMinute = EncodeDateTime(9999, 12, 31, 23, 59, 0, 0);
    const double firstMinute = EncodeDateTime(1, 1, 1, 0, 0, 0, 0);
    const double ordinary = EncodeDateTime(2005, 3, 12, 20, 0, 0, 0);
    struct TRow
    {
        const char* name;
        double start;
        std::uint16_t duration;
        int bias;
        const char* startText; ///< of the edge programme; nullptr: left out
        std::size_t leftOut;   ///< of the three programmes (the bias moves all of them)
    };
    // One minute more than 23:59 on the last day is already the year 10000, so the programme goes
    // although its start is valid. With bias 1 the first minute falls an hour before year 1, which
    // drops the programme although its stop is in range. The int limits push out the ordinary
    // programmes too, hence 3. A million hours is 41,666 days and 16 hours, which turns 20:00 into
    // 04:00 in 1891.
    const std::vector<TRow> rows = {
        {"last minute of 9999", lastMinute, 0, 0, "99991231235900", 0},
        {"stop past 9999", lastMinute, 1440, 0, nullptr, 1},
        {"stop one minute past 9999", lastMinute, 1, 0, nullptr, 1},
        {"first minute of year 1", firstMinute, 60, 0, "00010101000000", 0},
        {"bias takes the start before year 1", firstMinute, 60, 1, nullptr, 1},
        {"bias takes the start past 9999", lastMinute, 0, -1, nullptr, 1},
        {"NaN", NaN, 30, 0, nullptr, 1},
        {"infinity", INF, 30, 0, nullptr, 1},
        {"minus infinity", -INF, 30, 0, nullptr, 1},
        {"huge", 1.0e300, 30, 0, nullptr, 1},
        {"lowest int bias", ordinary, 30, INT_LOWEST, nullptr, 3},
        {"highest int bias", ordinary, 30, INT_HIGHEST, nullptr, 3},
        {"bias of a million hours is still a date", ordinary, 30, 1'000'000, "18910212040000", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        store.Reset(0);
        AddChannel("One");
        AddProgramme(1, ordinary, 30, "Kept"); // around it, so leaving one out keeps the file whole
        AddProgramme(1, row.start, row.duration, "Edge");
        AddProgramme(1, ordinary, 30, "Kept");

        const TXmlGuideText guide = ComposeXmlGuide(store, AllStoreChannels(store), row.bias, " +0000");

        const bool written = row.startText != nullptr;
        // Programmes counts those written and LeftOut the rest; together they make the three that
        // were added.
        EXPECT_EQ(guide.Programmes, 3 - row.leftOut);
        EXPECT_EQ(guide.LeftOut, row.leftOut);
        // A time that cannot be shown must drop its programme and not appear as a row of zeros.
        EXPECT_EQ(guide.Text.find("00000000000000"), std::string::npos);
        EXPECT_EQ(guide.Text.find("<title>Edge</title>") != std::string::npos, written);
        if (written) {
            EXPECT_NE(guide.Text.find(std::string("start=\"") + row.startText), std::string::npos) << guide.Text;
        }
        // BuildXmlGuide must give the same text as ComposeXmlGuide, which adds the two counts.
        EXPECT_EQ(BuildXmlGuide(store, AllStoreChannels(store), row.bias, " +0000"), guide.Text);
    }
}

TEST_F(XmlGuideWriter, WhatIsWrittenReadsBackWithEveryProgramme)
{
    // Starts from all over the range a double can hold, the edges of the years 1 and 9999 often, with every
    // duration and biases from the menu's and beyond it.
    std::mt19937_64 random(20'051'203);
    // Both are midnight at the start of the day, so lastDay + 1.0 is the first moment after the
    // year 9999.
    const double firstDay = EncodeDate(1, 1, 1);
    const double lastDay = EncodeDate(9999, 12, 31);
    const std::vector<double> specials = {std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(),
                                          std::numeric_limits<double>::max(),
                                          std::numeric_limits<double>::lowest(),
                                          std::numeric_limits<double>::denorm_min(),
                                          -4.0e6,
                                          4.0e6};
    // Picks one of five sources: a special value, a point within three days of either end of the
    // date range, a point across the whole range, or one from a span of 20 million days. The years
    // 1 to 9999 cover only about 3.65 million days, so most of that last span lies outside.
    const auto randomStart = [&]() -> double {
        std::uniform_real_distribution<double> near(-3.0, 3.0);
        switch (random() % 5) {
        case 0:
            return specials[random() % specials.size()];
        case 1:
            return firstDay + near(random);
        case 2:
            return lastDay + 1.0 + near(random);
        case 3:
            return std::uniform_real_distribution<double>(firstDay - 10.0, lastDay + 10.0)(random);
        default:
            return std::uniform_real_distribution<double>(-1.0e7, 1.0e7)(random);
        }
    };
    // The int limits are about 89 million days and leave no programme at all, so the reader must
    // also accept a guide with a channel and nothing else. 70,000,000 hours is nearly 8000 years,
    // so only starts late in the range survive it.
    const std::vector<int> biases = {
        0, -12, 12, 5, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1'000'000, 70'000'000};
    TTempFolder temp;
    for (const int bias : biases) {
        SCOPED_TRACE(bias);
        store.Reset(0);
        const std::uint16_t channel = AddChannel("One");
        constexpr std::size_t PROGRAMMES = 1500;
        // The cast keeps the low 16 bits, so a duration can be anything from 0 to 65535 minutes.
        for (std::size_t i = 0; i < PROGRAMMES; ++i)
            AddProgramme(channel, randomStart(), static_cast<std::uint16_t>(random()), "T");

        const TXmlGuideText guide = ComposeXmlGuide(store, AllStoreChannels(store), bias, " +0100");
        // A programme is either written or counted as left out; none may vanish unnoticed.
        EXPECT_EQ(guide.Programmes + guide.LeftOut, PROGRAMMES);
        temp.Write("guide.xml", guide.Text);
        TEpgStore read;
        read.Reset(0);
        std::vector<std::string> names;
        // The same bias is passed to the reader as to the writer. Its Count is the number of
        // programmes, whereas the writers below report bytes.
        const TFileResult result = LoadXmlGuide(read, temp / "guide.xml", 0, bias, names);
        ASSERT_TRUE(result.Ok) << result.Message;
        EXPECT_EQ(result.Count, guide.Programmes);
        EXPECT_EQ(read.Events(1).size(), guide.Programmes);
    }
}

// ---- zone suffix ----

TEST(ZoneSuffix, FollowsTheSignOfUtcEqualsLocalPlusBias)
{
    struct TRow
    {
        int bias;
        const char* suffix;
    };
    // The bias is in minutes and is UTC minus local time, so the sign turns round: -60 gives "
    // +0100" and 300 gives " -0500". Zero takes the plus sign. Under an hour the sign still shows,
    // as in " -0059", and 6000 minutes give 100 hours, written with three digits and not cut.
    const TRow rows[] = {{-60, " +0100"},  {-120, " +0200"}, {0, " +0000"},    {300, " -0500"},
                         {-330, " +0530"}, {210, " -0330"},  {-1, " +0001"},   {59, " -0059"},
                         {-840, " +1400"}, {720, " -1200"},  {-765, " +1245"}, {6000, " -10000"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bias);
        EXPECT_EQ(ZoneSuffixFromBias(row.bias), row.suffix);
    }
}

#ifndef _WIN32
TEST(ZoneSuffix, TakesTheOffsetInForceIncludingDaylightSaving)
{
    struct TRow
    {
        const char* zone;
        const char* suffix;
    };
    // POSIX zone strings count hours west of Greenwich as positive, so EST5 is five hours behind
    // UTC. Daylight time is one hour ahead of standard time unless stated: CET-1CEST gives +0200
    // and AAA3BBB gives -0200.
    const TRow rows[] = {
        {"UTC0", " +0000"},
        {"EST5", " -0500"},
        {"IST-5:30", " +0530"},
        {"NST3:30", " -0330"},
        // Daylight saving from the first to the last moment of every year, so the answer does not depend on
        // the day the test runs.
        {"CET-1CEST,J1/0,J365/25", " +0200"},
        {"AAA3BBB,J1/0,J365/25", " -0200"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.zone);
        // Named so that it lives until the suffix has been read; an unnamed temporary would be
        // destroyed at the end of its own statement.
        const TZoneOverride zone(row.zone);
        EXPECT_EQ(CurrentZoneSuffix(), row.suffix);
    }
}
#endif

// ---- files ----

class XmlGuideFiles : public XmlGuideWriter
{
protected:
    // Creates the data folder inside the temporary one, because a save into a missing data folder
    // fails. Channel 1 gets one programme at 20:00, so a save has something to write.
    XmlGuideFiles() : folders(temp.Folder())
    {
        fs::create_directory(folders.Data());
        AddChannel("Uno");
        AddProgramme(1, EncodeDateTime(2005, 3, 12, 20, 0, 0, 0), 30, "New guide");
    }

    // Declared before folders, which is initialised from its path.
    TTempFolder temp;
    TFolders folders;
};

TEST_F(XmlGuideFiles, ScanSaveWritesTheProviderFileInTheDataFolder)
{
    // Bias 1 moves the 20:00 programme to 19:00 in the file.
    const TScanSaveResult result = SaveScanGuide(store, folders, 1);

    ASSERT_TRUE(result.File.Ok) << result.File.Message;
    EXPECT_TRUE(result.Written);
    EXPECT_EQ(result.Path, folders.DataFile("Demo.xml"));
    const std::string written = temp.Read("orbilista/Demo.xml");
    // The save takes no zone argument and uses the zone in force, so the comparison text is built
    // with the same suffix.
    EXPECT_EQ(written, Build(1, CurrentZoneSuffix()));
    EXPECT_EQ(result.File.Count, written.size());
    EXPECT_NE(written.find("start=\"20050312190000"), std::string::npos);
}

TEST_F(XmlGuideFiles, WritersReportHowManyProgrammesWereLeftOut)
{
    // 23:00 plus 120 minutes ends at 01:00 in the year 10000, so the stop alone rules this
    // programme out. The one from the fixture remains, so a file is still written.
    AddProgramme(1, EncodeDateTime(9999, 12, 31, 23, 0, 0, 0), 120, "Past the last year");
    AddProgramme(1, std::numeric_limits<double>::quiet_NaN(), 30, "No time");

    const TScanSaveResult saved = SaveScanGuide(store, folders, 0);
    ASSERT_TRUE(saved.File.Ok) << saved.File.Message;
    EXPECT_EQ(saved.LeftOut, 2u);
    EXPECT_EQ(LeftOutNotice(saved.LeftOut, saved.Path),
              "2 programmes were left out of " + saved.Path +
                  ": the start or stop is not a date between the years 1 and 9999");

    const fs::path target = temp / "export.xml";
    const std::vector<TSelectedChannel> selection = {{1, "Uno"}};
    // An export to a freely chosen path with bias -1 must report the same two programmes, and its
    // Count is the size of the file in bytes.
    const TXmlWriteResult exported = WriteXmlGuide(store, selection, -1, " +0000", target);
    ASSERT_TRUE(exported.Ok) << exported.Message;
    EXPECT_EQ(exported.LeftOut, 2u);
    EXPECT_EQ(exported.Count, fs::file_size(target));
    // The wording changes between singular and plural, and a count of 0 gives no notice at all.
    EXPECT_EQ(LeftOutNotice(1, "x.xml"),
              "1 programme was left out of x.xml: the start or stop is not a date between the years 1 and 9999");
    EXPECT_EQ(LeftOutNotice(0, "x.xml"), "");
}

TEST_F(XmlGuideFiles, NoChannelWritesNoFileAndKeepsAnOldOne)
{
    temp.Write("orbilista/Demo.xml", "old guide");
    store.Reset(0);
    // The same name as before, so that the save would go to the old file just written.
    store.ProviderName = "Demo";

    // Having nothing to write counts as success, so Ok alone does not mean that a file exists;
    // Written tells the two cases apart.
    const TScanSaveResult result = SaveScanGuide(store, folders, 0);
    EXPECT_TRUE(result.File.Ok);
    EXPECT_FALSE(result.Written);
    EXPECT_EQ(temp.Read("orbilista/Demo.xml"), "old guide");

    const fs::path target = temp / "export.xml";
    EXPECT_TRUE(WriteXmlGuide(store, {}, 0, " +0000", target).Ok);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(XmlGuideFiles, RefusedWritesAreReportedWithTheFileAndKeepTheOldFile)
{
    struct TRow
    {
        const char* name;
        std::string provider;
        bool missingFolder;
        bool readOnlyOldFile;
    };
    // Each row makes the save fail for a different reason: no folder, a protected target, or a
    // name that is no plain file name.
    const std::vector<TRow> rows = {
        {"missing data folder", "Demo", true, false},
        {"read-only old file", "Demo", false, true},
        {"provider name with a separator", "../Demo", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        store.ProviderName = row.provider;
        const fs::path old = folders.DataFile("Demo.xml");
        if (row.readOnlyOldFile) {
            temp.Write("orbilista/Demo.xml", "old guide");
            // On POSIX systems a rename over a read-only file needs write access only to the
            // folder, so replacing by rename alone would not give the refusal expected here.
            fs::permissions(old, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        }
        // The folder "gone" is never created, so the target path has no parent.
        const TFolders target = row.missingFolder ? TFolders(temp.Folder() + "gone/") : folders;

        const TScanSaveResult result = SaveScanGuide(store, target, 0);

        EXPECT_FALSE(result.File.Ok);
        EXPECT_FALSE(result.Written);
        // Path is filled in even when the save fails, and the message must contain it.
        EXPECT_NE(result.File.Message.find(result.Path), std::string::npos) << result.File.Message;
        if (row.readOnlyOldFile) {
            EXPECT_EQ(temp.Read("orbilista/Demo.xml"), "old guide");
            // Write access comes back before the removal, as some systems do not delete read-only
            // files. The next row must start without an old file.
            fs::permissions(old, fs::perms::owner_write, fs::perm_options::add);
            fs::remove(old);
        }
        // This is where "../Demo" would lead: one level above the data folder.
        EXPECT_FALSE(fs::exists(temp / "Demo.xml"));
    }
}

TEST_F(XmlGuideFiles, AGuideOfManyPiecesIsWrittenWholeOrNotAtAll)
{
    // Far more than one piece of the sink: 3 000 programmes of about 600 bytes.
    for (int i = 0; i < 3000; ++i) {
        // A step of 1/48 day is 30 minutes, the length of each programme, so they follow one
        // another without gaps over 62.5 days.
        Tprogram& p =
            AddProgramme(1, EncodeDateTime(2005, 3, 13, 0, 0, 0, 0) + i / 48.0, 30, "Programme " + std::to_string(i));
        // A valid summary number is enough for a description; SummaryFlag is not set here. The
        // letter changes from programme to programme, so lost or swapped stretches show up in the
        // comparison.
        p.SummaryIndex = AddSummary(std::string(400, static_cast<char>('a' + i % 26)));
    }
    const std::string expected = Build(0, " +0000");
    // The descriptions alone make 3000 * 400 = 1,200,000 bytes, so this also fails if they are
    // missing.
    ASSERT_GT(expected.size(), 1'000'000u);
    const fs::path target = temp / "export.xml";
    const std::vector<TSelectedChannel> selection = AllStoreChannels(store);

    const TXmlWriteResult written = WriteXmlGuide(store, selection, 0, " +0000", target);
    ASSERT_TRUE(written.Ok) << written.Message;
    EXPECT_EQ(written.Count, expected.size());
    // Compared as a bool, so that a failure does not print more than a megabyte of text twice.
    EXPECT_TRUE(temp.Read("export.xml") == expected);

    // Cut short by the file size limit half-way: the file written before stays, with the one-shot write's message.
    temp.Write("export.xml", "old guide");
    // Declared outside the block so that the results outlive the size limit, which covers only the
    // two writes.
    TXmlWriteResult cut;
    TFileResult whole;
    {
        const TFileSizeLimit limit(expected.size() / 2);
        cut = WriteXmlGuide(store, selection, 0, " +0000", target);
        // The same text written in one call under the same limit sets the message and count that
        // the piecewise write must match.
        whole = WriteFileAtomically(target, expected);
    }
    EXPECT_FALSE(cut.Ok);
    EXPECT_EQ(cut.Message, whole.Message);
    EXPECT_EQ(cut.Count, whole.Count);
    EXPECT_EQ(temp.Read("export.xml"), "old guide");
    // The unfinished temporary file next to the target must be gone as well.
    EXPECT_FALSE(fs::exists(temp / ".export.xml.tmp"));
}

TEST_F(XmlGuideFiles, TheFavouritesGuideFileIsWrittenAndRemovedInTheDataFolderOnly)
{
    const std::vector<TSelectedChannel> favourites = {{1, "First & best"}};
    const TXmlWriteResult written = SaveFavouritesGuide(store, favourites, folders, 0);
    ASSERT_TRUE(written.Ok) << written.Message;
    // The suffix .fav keeps this file apart from the scan's Demo.xml in the same folder.
    EXPECT_EQ(FavouritesGuidePath(folders, "Demo"), folders.DataFile("Demo.xml.fav"));
    EXPECT_NE(temp.Read("orbilista/Demo.xml.fav").find("<display-name>First   best</display-name>"), std::string::npos);
    ASSERT_TRUE(RemoveFavouritesGuide(folders, "Demo").Ok);
    EXPECT_FALSE(fs::exists(folders.DataFile("Demo.xml.fav")));
    EXPECT_TRUE(RemoveFavouritesGuide(folders, "Demo").Ok) << "a missing file is no failure";

    // A link goes, not what it points to; a folder of that name stays.
    temp.Write("elsewhere.xml", "kept");
    fs::create_symlink(temp / "elsewhere.xml", folders.DataFile("Link.xml.fav"));
    EXPECT_TRUE(RemoveFavouritesGuide(folders, "Link").Ok);
    // symlink_status looks at the link itself. A plain exists would follow it and could not tell a
    // removed link from a removed target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folders.DataFile("Link.xml.fav"))));
    EXPECT_EQ(temp.Read("elsewhere.xml"), "kept");
    fs::create_directory(folders.DataFile("Folder.xml.fav"));
    // Reports success although the folder stays, so Ok does not promise that the path is free
    // afterwards.
    EXPECT_TRUE(RemoveFavouritesGuide(folders, "Folder").Ok);
    EXPECT_TRUE(fs::is_directory(folders.DataFile("Folder.xml.fav")));

    // A provider name that would leave the data folder is refused both ways, naming the file.
    temp.Write("outside.xml.fav", "kept");
    // The backslash is an ordinary file name character on POSIX systems but is refused all the
    // same. "sub/x" would stay below the data folder, yet it is not a plain file name either.
    for (const char* provider : {"../outside", "..\\outside", "sub/x"}) {
        SCOPED_TRACE(provider);
        store.ProviderName = provider;
        const std::string path = FavouritesGuidePath(folders, provider);
        const TXmlWriteResult refused = SaveFavouritesGuide(store, favourites, folders, 0);
        EXPECT_FALSE(refused.Ok);
        EXPECT_EQ(refused.Message, "Unable to write the file " + path + ": the provider name is not a plain file name");
        EXPECT_FALSE(RemoveFavouritesGuide(folders, provider).Ok);
    }
    // The file that "../outside" would reach must have been neither overwritten nor removed.
    EXPECT_EQ(temp.Read("outside.xml.fav"), "kept");
}

} // namespace
