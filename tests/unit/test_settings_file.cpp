// The settings file: case-blind names, read-through, number parsing, write placement, line ends and refusals.
#include "UHourBias.h"
#include "USettingsFile.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

namespace {

struct TSettingsTest : testing::Test
{
    TTempFolder Folder;
    TSettingsFile Settings{Folder / "Orbilista.ini"};
    void Given(const std::string& text) { Folder.Write("Orbilista.ini", text); }
    std::string File() const { return Folder.Read("Orbilista.ini"); }
};

TEST_F(TSettingsTest, MissingFileSectionOrKeyGivesTheDefault)
{
    EXPECT_EQ(Settings.ReadString("Main", "Provider", "none"), "none");
    EXPECT_EQ(Settings.ReadInteger("Main", "wWidth", 796), 796);
    EXPECT_TRUE(Settings.ReadBool("Main", "pastevents", true));
    Given("[Other]\r\nProvider=x\r\n");
    EXPECT_EQ(Settings.ReadString("Main", "Provider", "none"), "none");
    EXPECT_EQ(Settings.ReadString("Other", "Missing", "d"), "d");
}

TEST_F(TSettingsTest, SectionAndKeyNamesIgnoreCase)
{
    Settings.WriteBool("MAIN", "onlyfav", true);
    EXPECT_TRUE(Settings.ReadBool("Main", "OnlyFav", false));
    Settings.WriteString("Prov1", "Name", "Demo");
    Settings.WriteString("prov1", "NAME", "Demo 2");
    EXPECT_EQ(Settings.ReadString("PROV1", "name", ""), "Demo 2");
    EXPECT_EQ(File(), "[MAIN]\r\nonlyfav=1\r\n[Prov1]\r\nName=Demo 2\r\n");
}

TEST_F(TSettingsTest, EveryReadSeesAnEditMadeByHand)
{
    Settings.WriteInteger("Main", "AutoScan", 2);
    EXPECT_EQ(Settings.ReadInteger("Main", "AutoScan", 0), 2);
    Given("[Main]\nAutoScan=5\n");
    EXPECT_EQ(Settings.ReadInteger("Main", "AutoScan", 0), 5);
}

TEST_F(TSettingsTest, IntegersBooleansAndTheirDefaults)
{
    struct TRow
    {
        const char* Value;
        std::int32_t Expected;
    };
    const TRow rows[] = {
        {"42", 42},
        {"-7", -7},
        {"+3", 3},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$FF", 255},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
        {" 12 ", 12},
        {"yes", 99},
        {"12a", 99},
        {"", 99},
        {"0x", 99},
        {"$123456789", 99},
        {"2147483647", 2147483647},
        {"2147483648", 99},
        {"-2147483648", -2147483647 - 1},
        {"1.5", 99},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Value);
        Given(std::string("[Main]\r\nKey=") + row.Value + "\r\n");
        EXPECT_EQ(Settings.ReadInteger("Main", "Key", 99), row.Expected);
    }
    Given("[Main]\r\nFontBold=yes\r\nnotify=0\r\npastevents=2\r\n");
    EXPECT_FALSE(Settings.ReadBool("Main", "FontBold", false));
    EXPECT_FALSE(Settings.ReadBool("Main", "notify", true));
    EXPECT_TRUE(Settings.ReadBool("Main", "pastevents", false));
    Settings.WriteBool("Main", "FontBold", true);
    EXPECT_EQ(Settings.ReadString("Main", "FontBold", ""), "1");
}

TEST_F(TSettingsTest, HourBiasOutsideTheMenuRangeCountsAsMissing)
{
    struct TRow
    {
        const char* Name;
        const char* Section;
        int Expected;
    };
    const TRow rows[] = {
        {"in range", "[Digital+]\r\nhoffset=5\r\n", 5},
        {"lowest item", "[Digital+]\r\nhoffset=-12\r\n", -12},
        {"highest item", "[digital+]\r\nHOFFSET=$C\r\n", 12},
        {"one past the highest", "[Digital+]\r\nhoffset=13\r\n", 0},
        {"one below the lowest", "[Digital+]\r\nhoffset=-13\r\n", 0},
        {"most negative integer", "[Digital+]\r\nhoffset=-2147483648\r\n", 0},
        {"largest integer", "[Digital+]\r\nhoffset=0x7FFFFFFF\r\n", 0},
        {"no number", "[Digital+]\r\nhoffset=two\r\n", 0},
        {"missing key", "[Digital+]\r\nn_f=0\r\n", 0},
        {"another provider's", "[Canal]\r\nhoffset=3\r\n", 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Given(row.Section);
        EXPECT_EQ(ReadHourBias(Settings, "Digital+"), row.Expected);
    }
}

TEST_F(TSettingsTest, WritesKeepTheRestOfTheFileAndPlaceNewEntriesLast)
{
    Given("; kept comment\n[Main]\nwWidth=800\nwHeight=400\n\n[lng1]\nName=English\n");
    Settings.WriteInteger("Main", "wHeight", 500);
    Settings.WriteInteger("Main", "chtwidth", 193);
    Settings.WriteString("Prov2", "Name", "Digital+");
    EXPECT_EQ(File(), "; kept comment\r\n[Main]\r\nwWidth=800\r\nwHeight=500\r\nchtwidth=193\r\n\r\n"
                      "[lng1]\r\nName=English\r\n[Prov2]\r\nName=Digital+\r\n");
}

TEST_F(TSettingsTest, ValuesAreSingleByteTextAndStayOnOneLine)
{
    const std::string latin1 = "Cin\xE9ma \xC9t\xE9";
    Settings.WriteString("Canal", "alias1", latin1);
    EXPECT_EQ(Settings.ReadString("canal", "ALIAS1", ""), latin1);
    Settings.WriteString("Canal", "alias2", "two\r\nn_f=99");
    EXPECT_EQ(Settings.ReadString("Canal", "alias2", ""), "two  n_f=99");
    EXPECT_EQ(Settings.ReadString("Canal", "n_f", "none"), "none");
}

TEST_F(TSettingsTest, EraseSectionRemovesItWithAllItsKeys)
{
    Given("[Main]\r\na=1\r\n[Canal]\r\nn_f=2\r\nname1=X\r\n[Other]\r\nb=2\r\n");
    Settings.EraseSection("CANAL");
    EXPECT_EQ(File(), "[Main]\r\na=1\r\n[Other]\r\nb=2\r\n");
    EXPECT_FALSE(Settings.SectionExists("Canal"));
    Settings.EraseSection("Missing");
    EXPECT_EQ(File(), "[Main]\r\na=1\r\n[Other]\r\nb=2\r\n");
}

TEST_F(TSettingsTest, SectionKeysComeInFileOrder)
{
    Given("[Replay]\n; a comment\n11881=a.ts\nRate=0\n10847 = b.ts\n");
    EXPECT_EQ(Settings.ReadSectionKeys("replay"), (std::vector<std::string>{"11881", "Rate", "10847"}));
    EXPECT_EQ(Settings.ReadString("Replay", "10847", ""), "b.ts");
}

TEST_F(TSettingsTest, ARefusedWriteNamesTheFileAndKeepsWhatWasWritten)
{
    Settings.WriteInteger("Main", "wWidth", 800);
    std::filesystem::permissions(Folder / "Orbilista.ini", std::filesystem::perms::owner_read);
    try {
        Settings.WriteInteger("Main", "wHeight", 500);
        FAIL() << "the write should have been refused";
    } catch (const TSettingsWriteError& error) {
        EXPECT_NE(std::string(error.what()).find("Orbilista.ini"), std::string::npos) << error.what();
    }
    EXPECT_EQ(Settings.ReadInteger("Main", "wWidth", 0), 800);
    EXPECT_EQ(Settings.ReadInteger("Main", "wHeight", 0), 0);

    TSettingsFile nowhere(Folder / "missing-folder" / "Orbilista.ini");
    EXPECT_THROW(nowhere.WriteBool("Main", "filterbox", false), TSettingsWriteError);
}

} // namespace
