// The letter-coded export: the bytes of both variants for a small guide, the start value, the texts kept on one
// line, the selection it takes, and a refused write.
#include "UVdrDataExport.h"

#include "UEpgDates.h"
#include "UEpgStore.h"

#include "../support/UStoreBuilder.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class VdrDataExport : public ::testing::Test
{
protected:
    TStoreBuilder guide;
    TEpgStore& store = guide.Store();
};

TEST_F(VdrDataExport, BothVariantsOfASmallGuide)
{
    // Channel 1 keeps the broadcast padding; its tree label is an alias. Its programmes are numbers 1 and 3,
    // channel 2's number 2: the numbers are the store's, unique but not consecutive per channel.
    const std::uint16_t canal = guide.Channel("Canal Uno   ");
    const std::uint16_t vacio = guide.Channel("Vacio");
    const std::uint16_t otro = guide.Channel("Otro");
    guide.Summary(guide.Programme(canal, EncodeDateTime(2005, 1, 1, 20, 0, 0, 0), 90, "Cine", "Drama"),
                  "Uno\r\ndos\nfin");
    guide.Programme(otro, EncodeDateTime(1969, 12, 31, 23, 0, 0, 0), 0, "Antes");
    guide.Summary(guide.Programme(canal, EncodeDateTime(2005, 1, 1, 21, 30, 0, 0), 45, "Noticias"), "");
    const std::vector<TSelectedChannel> channels = {{canal, "Mi canal"}, {vacio, "Vacio"}, {otro, "Otro"}};

    EXPECT_EQ(ComposeVdrData(store, channels, TVdrVariant::Vdr),
              "C 1 Canal Uno   \r\n"
              "E 1 1104609600 5400 0\r\nT Cine\r\nS Drama\r\nD Uno  dos fin\r\ne\r\n"
              "E 3 1104615000 2700 0\r\nT Noticias\r\nS \r\ne\r\n"
              "c\r\n"
              "C 2 Vacio\r\nc\r\n"
              "C 3 Otro\r\n"
              "E 2 -3600 0 0\r\nT Antes\r\nS \r\ne\r\n"
              "c\r\n");
    EXPECT_EQ(ComposeVdrData(store, channels, TVdrVariant::Mv),
              "C 1 Canal Uno   \r\n"
              "E\r\nT Cine\r\nX 1104609600\r\nL 90\r\nS Drama\r\nD Uno  dos fin\r\ne\r\n"
              "E\r\nT Noticias\r\nX 1104615000\r\nL 45\r\nS \r\ne\r\n"
              "c\r\n"
              "C 2 Vacio\r\nc\r\n"
              "C 3 Otro\r\n"
              "E\r\nT Antes\r\nX -3600\r\nL 0\r\nS \r\ne\r\n"
              "c\r\n");
}

TEST_F(VdrDataExport, OnlyTheSelectedChannelsInSelectionOrder)
{
    const std::uint16_t a = guide.Channel("A");
    const std::uint16_t b = guide.Channel("B");
    guide.Programme(a, 38353.0, 10, "a");
    guide.Programme(b, 38353.0, 10, "b");
    // The favourites-only view hands over only the favourites; a number without a channel slot is passed over.
    const std::vector<TSelectedChannel> channels = {{b, "B"}, {0, "none"}, {256, "none"}};
    EXPECT_EQ(ComposeVdrData(store, channels, TVdrVariant::Mv),
              "C 2 B\r\nE\r\nT b\r\nX 1104537600\r\nL 10\r\nS \r\ne\r\nc\r\n");
    EXPECT_EQ(ComposeVdrData(store, {}, TVdrVariant::Vdr), "");
}

TEST_F(VdrDataExport, LineBreaksInTitlesThemesAndNamesCannotOpenLinesOfTheirOwn)
{
    // A title ending in a line break and "c" would otherwise end the channel when read back.
    const std::uint16_t c = guide.Channel("Dos\r\nlineas");
    guide.Programme(c, 38353.0, 10, "Titulo\nc", "Tema\r\nE");
    EXPECT_EQ(ComposeVdrData(store, std::vector<TSelectedChannel>{{c, ""}}, TVdrVariant::Vdr),
              "C 1 Dos  lineas\r\nE 1 1104537600 600 0\r\nT Titulo c\r\nS Tema  E\r\ne\r\nc\r\n");
}

TEST(VdrStartSeconds, TheStoredLocalTimeReadAsUtcRoundedToTheSecond)
{
    const struct
    {
        const char* Name;
        double StartTime;
        std::int64_t Seconds;
    } rows[] = {
        {"the origin", UNIX_EPOCH_DATE, 0},
        {"20:00 on 1 January 2005", EncodeDateTime(2005, 1, 1, 20, 0, 0, 0), 1104609600},
        {"before 1970", EncodeDateTime(1969, 12, 31, 23, 59, 59, 0), -1},
        {"499 ms rounds down", EncodeDateTime(1970, 1, 1, 0, 0, 1, 499), 1},
        {"500 ms rounds up", EncodeDateTime(1970, 1, 1, 0, 0, 1, 500), 2},
        {"past 2038", EncodeDateTime(2040, 1, 1, 0, 0, 0, 0), 2208988800},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(VdrStartSeconds(row.StartTime), row.Seconds);
    }
}

TEST_F(VdrDataExport, WritesTheFileAtomicallyAndReportsARefusal)
{
    TTempFolder folder;
    const std::uint16_t c = guide.Channel("A");
    guide.Programme(c, 38353.0, 10, "a");
    const std::vector<TSelectedChannel> channels = {{c, "A"}};
    folder.Write("guide.vdr.data", "old");
    const TFileResult written = WriteVdrData(store, channels, TVdrVariant::Vdr, folder / "guide.vdr.data");
    ASSERT_TRUE(written.Ok) << written.Message;
    const std::string expected = ComposeVdrData(store, channels, TVdrVariant::Vdr);
    EXPECT_EQ(folder.Read("guide.vdr.data"), expected);
    EXPECT_EQ(written.Count, expected.size());

    // A folder in the file's place: nothing written, the message names the file.
    std::filesystem::create_directory(folder / "taken.mv.data");
    const TFileResult refused = WriteVdrData(store, channels, TVdrVariant::Mv, folder / "taken.mv.data");
    EXPECT_FALSE(refused.Ok);
    EXPECT_NE(refused.Message.find("taken.mv.data"), std::string::npos) << refused.Message;
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.mv.data"));
}

} // namespace
