// The CSV file: header and lines with the locale's separator, quoting (quotes doubled), "No description", the
// stored times with their zone suffix, the store's channel names, and a refused write.
#include "UCsvExport.h"

#include "UXmlGuideWriter.h"

#include "../support/UStoreBuilder.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Splits at each CR LF pair, including one inside a quoted value, so a description with a line
// break counts as two lines here. Text after the last pair is not returned but fails the check
// below; empty text gives no lines and passes.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", begin)) {
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 2;
    }
    EXPECT_EQ(begin, text.size()) << "the file ends with a line end";
    return lines;
}

class CsvExport : public ::testing::Test
{
protected:
    // Must stay declared before Uno and Dos: members are initialised in order, and both of those
    // call the builder.
    TStoreBuilder Guide{"Demo"};
    std::uint16_t Uno = Guide.Channel("Canal Uno");
    std::uint16_t Dos = Guide.Channel("Canal Dos"); // no programmes
};

TEST_F(CsvExport, WritesHeaderAndLinesWithTheSeparatorAndZoneSuffix)
{
    Tprogram& film = Guide.Programme(Uno, EncodeDateTime(2005, 3, 12, 21, 0, 0, 0), 90, "Cine", "Film");
    Guide.Summary(film, "Two\r\nlines; with a separator");
    // 45 minutes from 23:30 ends at 00:15, so the stop must also move on to the next date,
    // 20050313. It has no summary, which gives the unquoted No description.
    Guide.Programme(Uno, EncodeDateTime(2005, 3, 12, 23, 30, 0, 0), 45, "Late", "News");
    // "Alias" differs from the stored name on purpose: the expected lines carry "Canal Uno", so a
    // selection's own label must not reach the file. Dos has no programmes and so adds no line.
    const std::vector<TSelectedChannel> channels = {{Uno, "Alias"}, {Dos, "Dos"}};

    const TCsvText csv = ComposeCsvExport(Guide.Store(), channels, {";", " +0100"});

    EXPECT_EQ(csv.Text, "\"channel\";\"channel_name\";\"start\";\"stop\";\"category\";\"title\";\"desc\";\"DaReg\"\r\n"
                        "\"00000001\";\"Canal Uno\";\"20050312210000 +0100\";\"20050312223000 +0100\";\"Film\";"
                        "\"Cine\";\"Two\r\nlines; with a separator\";\"\"\r\n"
                        "\"00000001\";\"Canal Uno\";\"20050312233000 +0100\";\"20050313001500 +0100\";\"News\";"
                        "\"Late\";No description;\"\"\r\n");
    EXPECT_EQ(csv.LeftOut, 0u);
    // The same programmes with the comma of other locales.
    const std::vector<std::string> lines = Lines(ComposeCsvExport(Guide.Store(), channels, {",", " -0500"}).Text);
    ASSERT_EQ(lines.size(), 4u); // the description's line break is inside its quotes
    // 25 characters cover the first two names with their quotes and commas: 10 for the first and
    // 15 for the second.
    EXPECT_EQ(lines[0].substr(0, 25), "\"channel\",\"channel_name\",");
    EXPECT_EQ(lines[3], "\"00000001\",\"Canal Uno\",\"20050312233000 -0500\",\"20050313001500 -0500\",\"News\","
                        "\"Late\",No description,\"\"");
}

TEST_F(CsvExport, StartsKeepTheHourBiasTheGuideFileTakesOff)
{
    // A programme broadcast at 20:00 shown with bias +1 is stored at 21:00.
    Guide.Programme(Uno, EncodeDateTime(2005, 3, 12, 21, 0, 0, 0), 60, "Biased");
    const std::vector<TSelectedChannel> channels = {{Uno, "Uno"}};
    const std::string csv = ComposeCsvExport(Guide.Store(), channels, {";", " +0000"}).Text;
    // The bias of 1 goes to the XML guide alone, which turns the stored 21:00 back into 20:00. The
    // CSV export takes no bias, so 21:00 stays.
    const std::string xml = BuildXmlGuide(Guide.Store(), channels, 1, " +0000");
    EXPECT_NE(csv.find("\"20050312210000 +0000\";\"20050312220000 +0000\""), std::string::npos) << csv;
    EXPECT_NE(xml.find("start=\"20050312200000 +0000\""), std::string::npos);
}

TEST_F(CsvExport, QuotesInsideValuesAreDoubled)
{
    // The category is a single quote character. Doubled and put inside its own quotes it becomes
    // four in a row, the shortest case where a missed doubling shows.
    Tprogram& p = Guide.Programme(Uno, EncodeDateTime(2005, 3, 12, 21, 0, 0, 0), 60, "Say \"hi\"", "\"");
    Guide.Summary(p, "\"quoted\" end");
    Guide.Store().Channels[Uno].ChannelName = "The \"One\"";
    const std::vector<TSelectedChannel> channels = {{Uno, "Uno"}};
    // With an empty suffix the times are just their 14 digits, without a trailing blank.
    const std::vector<std::string> lines = Lines(ComposeCsvExport(Guide.Store(), channels, {",", ""}).Text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "\"00000001\",\"The \"\"One\"\"\",\"20050312210000\",\"20050312220000\",\"\"\"\",\"Say "
                        "\"\"hi\"\"\",\"\"\"quoted\"\" end\",\"\"");
}

TEST_F(CsvExport, TakesTheSelectionInOrderAndSkipsWhatHasNoRecordOrNoDate)
{
    const auto tres = Guide.Channel("Tres");
    Guide.Programme(tres, EncodeDateTime(2005, 3, 12, 8, 0, 0, 0), 10, "First on three");
    // Earlier in the day than the programme on Tres, yet expected after it: lines follow the order
    // of the selection, not the start times.
    Guide.Programme(Uno, EncodeDateTime(2005, 3, 12, 6, 0, 0, 0), 10, "On one");
    Guide.Programme(Uno, 1e12, 10, "No date"); // past the year 9999
    Guide.Store().AddEvent(Uno, 60000);        // a list entry without a programme
    // Dos has no programmes and 65535 has no channel record, so neither gives a line or an error.
    const std::vector<TSelectedChannel> channels = {{tres, "3"}, {Dos, "2"}, {Uno, "1"}, {65535, "none"}};
    const TCsvText csv = ComposeCsvExport(Guide.Store(), channels, {";", ""});
    const std::vector<std::string> lines = Lines(csv.Text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("First on three"), std::string::npos);
    EXPECT_NE(lines[2].find("On one"), std::string::npos);
    // Only the programme without a usable date counts as left out; the list entry without a
    // programme and the unknown channel are passed over uncounted.
    EXPECT_EQ(csv.LeftOut, 1u);
    // An empty selection writes the header alone.
    EXPECT_EQ(Lines(ComposeCsvExport(Guide.Store(), {}, {";", ""}).Text).size(), 1u);
}

TEST_F(CsvExport, WritesTheFileAndReportsARefusedWriteKeepingTheOldFile)
{
    TTempFolder folder;
    Guide.Programme(Uno, EncodeDateTime(2005, 3, 12, 21, 0, 0, 0), 60, "T");
    // A start that far back has no date, so the write succeeds with one programme fewer and says
    // so in Warning; Ok stays true.
    Guide.Programme(Uno, -1e12, 10, "No date");
    const std::vector<TSelectedChannel> channels = {{Uno, "Uno"}};
    const TFileResult written = WriteCsvExport(Guide.Store(), channels, folder / "guide.csv", {";", " +0100"});
    ASSERT_TRUE(written.Ok) << written.Message;
    EXPECT_EQ(written.Count, folder.Read("guide.csv").size());
    EXPECT_EQ(folder.Read("guide.csv"), ComposeCsvExport(Guide.Store(), channels, {";", " +0100"}).Text);
    EXPECT_NE(written.Warning.find("1 programme was left out of"), std::string::npos) << written.Warning;

    // A directory that already has the target's name cannot be opened as a file, which forces the
    // write to fail.
    fs::create_directory(folder / "taken.csv");
    const TFileResult refused = WriteCsvExport(Guide.Store(), channels, folder / "taken.csv", {";", ""});
    EXPECT_FALSE(refused.Ok);
    EXPECT_NE(refused.Message.find("taken.csv"), std::string::npos) << refused.Message;

    fs::permissions(folder / "guide.csv", fs::perms::owner_write, fs::perm_options::remove);
    const std::string before = folder.Read("guide.csv");
    // The new programme and the empty suffix make the next export differ from the file on disk, so
    // an overwrite could not go unnoticed in the comparison below.
    Guide.Programme(Uno, EncodeDateTime(2005, 3, 13, 21, 0, 0, 0), 60, "More");
    EXPECT_FALSE(WriteCsvExport(Guide.Store(), channels, folder / "guide.csv", {";", ""}).Ok);
    EXPECT_EQ(folder.Read("guide.csv"), before);
}

} // namespace
