// The data file reader: channels by name, programmes numbered as read, the lines of both variants and of event
// data files, the capacity of the store, the errors with file and line, and round trips with the export.
#include "UVdrDataReader.h"

#include "UVdrDataExport.h"

#include "UEpgDates.h"
#include "UEpgStore.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class VdrDataReader : public ::testing::Test
{
protected:
    VdrDataReader() : m_storage(std::make_unique<TEpgStore>()), store(*m_storage) { store.Reset(0); }

    TFileResult Load(const std::string& text, int hourBias = 0)
    {
        store.Reset(0);
        return LoadVdrDataText(store, text, "guide.vdr.data", hourBias, names);
    }

    const Tprogram& Programme(std::size_t channel, std::size_t n) const
    {
        return store.Programs[store.EventAt(channel, n)];
    }
    const std::string& SummaryOf(const Tprogram& p) const { return store.Summaries[p.SummaryIndex].Text; }

private:
    std::unique_ptr<TEpgStore> m_storage;

protected:
    TEpgStore& store;
    std::vector<std::string> names;
};

TEST_F(VdrDataReader, ChannelsAreKnownByTheirNameAndMerged)
{
    // Two blanks between the words, then one and another letter case: one channel, named with a leading blank.
    const TFileResult result = Load("C 1 Canal  Uno\r\nE\r\nT a\r\ne\r\nc\r\n"
                                    "C 2 Otro   \r\nc\r\n"
                                    "C 9 canal uno\r\nE\r\nT b\r\ne\r\nc\r\n"
                                    "C x\r\nE\r\nT c\r\ne\r\nc\r\n");
    ASSERT_TRUE(result.Ok) << result.Message;
    EXPECT_EQ(result.Count, 3u);
    ASSERT_EQ(store.ChannelCount.load(), 3);
    EXPECT_EQ(store.Channels[1].ChannelName, " Canal Uno");
    EXPECT_EQ(store.Channels[2].ChannelName, " Otro");
    EXPECT_EQ(store.Channels[3].ChannelName, ""); // a C line with fewer than three words
    EXPECT_EQ(names, (std::vector<std::string>{" Canal Uno", " Otro", ""}));
    ASSERT_EQ(store.EventCount(1), 2u);
    EXPECT_EQ(Programme(1, 1).Title, "b");
    EXPECT_EQ(store.EventCount(2), 0u);
    EXPECT_EQ(Programme(3, 0).ChannelIndex, 3);
}

TEST_F(VdrDataReader, WithoutChannelEndLinesTheFirstChannelTakesEverything)
{
    ASSERT_TRUE(Load("C 1 Uno\nE\nT a\ne\nC 2 Dos\nE\nT b\ne\n").Ok);
    EXPECT_EQ(store.ChannelCount.load(), 1);
    EXPECT_EQ(store.EventCount(1), 2u);
    // A "c" line inside a programme block ends the programme and the channel.
    ASSERT_TRUE(Load("C 1 Uno\nE\nT a\nc\nC 2 Dos\nE\nT b\n").Ok);
    EXPECT_EQ(store.ChannelCount.load(), 2);
    EXPECT_EQ(Programme(2, 0).Title, "b");
}

TEST_F(VdrDataReader, AnEventDataFileOfARecorder)
{
    // The channel id and the event id are not used; X lines there are stream components, V, G and R lines other
    // data; D lines keep their "|" line marks. Bias +1.
    const TFileResult result = Load("C S19.2E-1-1089-12003 Das Erste HD\n"
                                    "E 4711 1104609600 5400 4E 1F\n"
                                    "T Tatort\nS Kriminalfilm\nD Ein Fall.|Zweite Zeile\n"
                                    "G 10\nR 12\nX 2 03 deu stereo\nX 5 0B deu HD\nV 1104609600\ne\n"
                                    "E 4712 1104615000 119 4E 1F\nT Kurz\ne\nc\n",
                                    1);
    ASSERT_TRUE(result.Ok) << result.Message;
    ASSERT_EQ(store.ChannelCount.load(), 1);
    EXPECT_EQ(store.Channels[1].ChannelName, " Das Erste HD");
    const Tprogram& tatort = Programme(1, 0);
    EXPECT_DOUBLE_EQ(tatort.StartTime, EncodeDateTime(2005, 1, 1, 21, 0, 0, 0)); // not moved to 1970 by X
    EXPECT_EQ(tatort.Duration, 90);
    EXPECT_EQ(tatort.Title, "Tatort");
    EXPECT_EQ(tatort.ThemeText, "Kriminalfilm");
    EXPECT_EQ(SummaryOf(tatort), "Kriminalfilm\r\n\r\nEin Fall.|Zweite Zeile");
    EXPECT_EQ(tatort.ProgramId, 1u); // the reader's numbers, not 4711
    EXPECT_EQ(tatort.EventKey, 1u);
    EXPECT_EQ(Programme(1, 1).Duration, 1); // 119 seconds
}

TEST_F(VdrDataReader, TheLinesOfABlock)
{
    const struct
    {
        const char* Name;
        const char* Block; ///< the lines after "C 1 Uno"
        double Start;
        std::uint16_t Duration;
        const char* Theme;
        const char* Summary;
    } rows[] = {
        {"MV start and length, bias +2", "E\nT t\nX 1104609600\nL 90\nS Cine\ne\n",
         EncodeDateTime(2005, 1, 1, 22, 0, 0, 0), 90, "Cine", ""},
        {"D before S", "E\nD texto\nS Cine\ne\n", 0.0, 0, "Cine", "\r\n\r\ntexto"},
        {"a later D replaces an earlier one", "E\nS Cine\nD uno\nS Otro\nD dos\ne\n", 0.0, 0, "Otro",
         "Otro\r\n\r\ndos"},
        {"an empty theme and description", "E\nS \nD \ne\n", 0.0, 0, "", "\r\n\r\n"},
        {"an L line with blanks around its number", "E\nL  25 \ne\n", 0.0, 25, "", ""},
        {"E data and a later L", "E 9 1104609600 600 0\nL 30\ne\n", EncodeDateTime(2005, 1, 1, 22, 0, 0, 0), 30, "",
         ""},
        {"no start at all", "E\nT t\ne\n", 0.0, 0, "", ""},
        {"a start past 2038, beyond 32 bits", "E 1 2208988800 60 0\ne\n", EncodeDateTime(2040, 1, 1, 2, 0, 0, 0), 1, "",
         ""},
        {"a start before 1901", "E\nX -2208988800\ne\n", EncodeDateTime(1900, 1, 1, 2, 0, 0, 0), 0, "", ""},
        {"the file ends inside the block", "E\nX 0\nL 5", EncodeDateTime(1970, 1, 1, 2, 0, 0, 0), 5, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Bias +2 throughout: a programme without start keeps the reset's 0 all the same.
        const TFileResult result = Load(std::string("C 1 Uno\n") + row.Block, 2);
        ASSERT_TRUE(result.Ok) << result.Message;
        ASSERT_EQ(store.ProgramCount.load(), 1);
        const Tprogram& p = store.Programs[1];
        EXPECT_NEAR(p.StartTime, row.Start, 1e-9);
        EXPECT_EQ(p.Duration, row.Duration);
        EXPECT_EQ(p.ThemeText, row.Theme);
        EXPECT_EQ(SummaryOf(p), row.Summary);
        // Hour, minute and weekday follow the start as stored, bias included (30 December 1899 was a Saturday).
        const TTimeParts time = DecodeTime(p.StartTime);
        EXPECT_EQ(p.Hour, time.Hour);
        EXPECT_EQ(p.Minute, time.Minute);
        EXPECT_EQ(p.Day, IsoDayOfWeek(p.StartTime));
    }
    EXPECT_EQ(IsoDayOfWeek(0.0), 6);
}

TEST_F(VdrDataReader, ProgrammesAreNumberedAsReadAndSortedPerChannel)
{
    ASSERT_TRUE(Load("C 1 Uno\nE\nX 7200\ne\nE\nX 3600\ne\nc\nC 2 Dos\nE\nX 0\ne\nc\n").Ok);
    ASSERT_EQ(store.ProgramCount.load(), 3);
    EXPECT_EQ(store.SummaryCount.load(), 3);
    EXPECT_EQ(std::vector<std::uint16_t>(store.Events(1).begin(), store.Events(1).end()),
              (std::vector<std::uint16_t>{2, 1}));
    for (std::uint16_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const Tprogram& p = store.Programs[k];
        EXPECT_EQ(p.ProgramId, k);
        EXPECT_EQ(p.EventKey, k);
        EXPECT_EQ(p.SummaryIndex, k);
        EXPECT_TRUE(p.SummaryFlag);
        EXPECT_EQ(store.Summaries[k].ProgramId, k);
        EXPECT_EQ(store.ProgramIdList.At(k - 1), k);
    }
    EXPECT_EQ(store.Programs[3].ChannelIndex, 2);
}

TEST_F(VdrDataReader, ChannelsPastTheLastSlotAndProgrammesPastTheLastNumberAreIgnored)
{
    std::string text;
    for (int c = 1; c <= 256; ++c)
        text += "C " + std::to_string(c) + " Canal " + std::to_string(c) + "\nE\nT t\ne\nc\n";
    text += "C 1 Canal 255\nE\nT last\ne\nc\n";
    TFileResult result = Load(text);
    ASSERT_TRUE(result.Ok) << result.Message;
    EXPECT_EQ(store.ChannelCount.load(), 255);
    EXPECT_EQ(names.size(), 255u);
    EXPECT_EQ(store.ProgramCount.load(), 256); // the 256th name's programme is not stored
    EXPECT_EQ(store.EventCount(255), 2u);

    text = "C 1 Uno\n";
    for (int k = 0; k < 65'536; ++k)
        text += "E\nT t\ne\n";
    text += "E 1 x 60 0\n"; // still read, and still an error
    result = Load(text);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(store.ProgramCount.load(), 65'535);
    EXPECT_EQ(store.SummaryCount.load(), 65'535);
    EXPECT_EQ(store.EventCount(1), 65'535u);
}

TEST_F(VdrDataReader, ErrorsNameTheFileAndTheLineAndKeepWhatWasRead)
{
    const struct
    {
        const char* Name;
        const char* Third; ///< the line after "C 1 Uno" and a complete first programme
        const char* Words;
    } rows[] = {
        {"a start that is no number", "E 2 11046x9600 60 0", "line 6: '11046x9600' is not a valid start"},
        {"a length that is no number", "E 2 0 6O 0", "line 6: '6O' is not a valid length"},
        {"a negative length", "E 2 0 -60 0", "line 6: '-60' is not a valid length"},
        {"an E line without its length", "E 2 1104609600",
         "line 6: the event line 'E 2 1104609600' has no start and length"},
        {"blanks after a bare E", "E  ", "line 6: the event line 'E  ' has no start and length"},
        {"an L value that is no number", "E\nL 1,5", "line 7: '1,5' is not a valid length"},
        {"an L value past 16 bits", "E\nL 65536", "line 7: '65536' is not a valid length"},
        {"an X line without start", "E\nX", "line 7: the start line 'X' has no start"},
        {"a start past the year 9999", "E\nX 253402300800", "line 7: '253402300800' is not a valid start"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TFileResult result = Load(std::string("C 1 Uno\nE\nT a\nS b\ne\n") + row.Third + "\nT lost\ne\nc\n");
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Message, std::string("Unable to read the data file guide.vdr.data, ") + row.Words);
        // The programme before the failing block stays, complete; the failing one is not stored.
        EXPECT_EQ(result.Count, 1u);
        EXPECT_EQ(store.ProgramCount.load(), 1);
        EXPECT_EQ(store.Programs[1].ThemeText, "b");
    }
}

TEST_F(VdrDataReader, RefusesWhatCannotBeRead)
{
    TTempFolder folder;
    TFileResult result = LoadVdrData(store, folder / "missing.data", 0, names);
    EXPECT_EQ(result.Message,
              "Unable to read the data file " + (folder / "missing.data").string() + ": the file cannot be opened");
    std::filesystem::create_directory(folder / "folder.data");
    result = LoadVdrData(store, folder / "folder.data", 0, names);
    EXPECT_FALSE(result.Ok);
    EXPECT_NE(result.Message.find("folder.data"), std::string::npos) << result.Message;

    // A store that holds a guide already is refused before anything is read.
    folder.Write("a.data", "C 1 Uno\nE\nT a\ne\nc\n");
    ASSERT_TRUE(LoadVdrData(store, folder / "a.data", 0, names).Ok);
    result = LoadVdrData(store, folder / "a.data", 0, names);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(store.ProgramCount.load(), 1);
}

/// A guide of two channels whose names become one when read: "Canal  Uno" and "Canal Uno ".
class VdrRoundTrip : public VdrDataReader, public ::testing::WithParamInterface<TVdrVariant>
{
protected:
    void MakeGuide(TEpgStore& source)
    {
        source.Reset(0);
        for (const char* name : {"Canal  Uno", "Canal Uno ", "Dos"}) {
            const std::uint16_t c = source.AppendChannel();
            source.Channels[c].ChannelName = name;
        }
        struct
        {
            std::uint8_t Channel;
            int Hour;
            std::uint16_t Duration;
            const char* Title;
            const char* Theme;
            const char* Summary;
        } programmes[] = {
            {3, 6, 30, "Noticias", "", "Hoy\r\nen directo"},
            {1, 20, 90, "Cine", "Drama", "Una historia."},
            {2, 18, 15, "Corto", "Humor", nullptr},
        };
        for (const auto& row : programmes) {
            const std::uint16_t k = source.AppendProgram();
            Tprogram& p = source.Programs[k];
            p.ChannelIndex = row.Channel;
            p.StartTime = EncodeDateTime(2005, 1, 1, row.Hour, 0, 0, 0);
            p.Duration = row.Duration;
            p.Title = row.Title;
            p.ThemeText = row.Theme;
            p.ProgramId = 1000 + k;
            if (row.Summary) {
                const std::uint16_t s = source.AppendSummary();
                source.Summaries[s] = {s, row.Summary, {}};
                p.SummaryIndex = s;
            }
            source.AddEvent(row.Channel, k);
        }
    }
};

TEST_P(VdrRoundTrip, GivesTheGuideBackWithTheDocumentedDifferences)
{
    auto source = std::make_unique<TEpgStore>();
    MakeGuide(*source);
    const std::vector<TSelectedChannel> channels = {{3, "Dos"}, {1, "Uno"}, {2, "Uno bis"}};
    // The stored starts include the hour bias of 2 already; reading adds it once more.
    ASSERT_TRUE(Load(ComposeVdrData(*source, channels, GetParam()), 2).Ok);

    ASSERT_EQ(store.ChannelCount.load(), 2);
    EXPECT_EQ(store.Channels[1].ChannelName, " Dos");
    EXPECT_EQ(store.Channels[2].ChannelName, " Canal Uno"); // both spellings merged
    ASSERT_EQ(store.EventCount(1), 1u);
    ASSERT_EQ(store.EventCount(2), 2u);

    const Tprogram& news = Programme(1, 0);
    EXPECT_EQ(news.Title, "Noticias");
    EXPECT_EQ(news.ThemeText, "");
    EXPECT_EQ(SummaryOf(news), "\r\n\r\nHoy  en directo");
    EXPECT_DOUBLE_EQ(news.StartTime, EncodeDateTime(2005, 1, 1, 8, 0, 0, 0));
    EXPECT_EQ(news.Hour, 8);
    EXPECT_EQ(news.Duration, 30);
    EXPECT_EQ(news.ProgramId, 1u); // the reader's number, not 1001

    // Sorted by start: "Corto" at 18:00 + 2 before "Cine" at 20:00 + 2.
    const Tprogram& shortFilm = Programme(2, 0);
    EXPECT_EQ(shortFilm.Title, "Corto");
    EXPECT_EQ(SummaryOf(shortFilm), ""); // a programme without summary gets an empty one
    EXPECT_EQ(shortFilm.Hour, 20);
    const Tprogram& film = Programme(2, 1);
    EXPECT_EQ(film.Title, "Cine");
    EXPECT_EQ(SummaryOf(film), "Drama\r\n\r\nUna historia.");
    EXPECT_EQ(film.Duration, 90);
    EXPECT_DOUBLE_EQ(film.StartTime, EncodeDateTime(2005, 1, 1, 22, 0, 0, 0));
    EXPECT_EQ(film.Day, 6);
}

std::string VariantName(const ::testing::TestParamInfo<TVdrVariant>& variant)
{
    return variant.param == TVdrVariant::Vdr ? "Vdr" : "Mv";
}

INSTANTIATE_TEST_SUITE_P(BothVariants, VdrRoundTrip, ::testing::Values(TVdrVariant::Vdr, TVdrVariant::Mv), VariantName);

} // namespace
