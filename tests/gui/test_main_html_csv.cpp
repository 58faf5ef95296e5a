// Save to > Html and Save to > CSV on a real TForm1: the save dialog's folder and proposed name, the files written,
// the folders remembered, the language's day names and the hour bias in what is written, and the refusals.
#include "UGuideText.h"
#include "USettingsNames.h"
#include "UWindowFixture.h"

#include "../support/UEnvOverride.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

/// Channels "Uno" (1) and "dos" (2) on Tuesday 9 December 2025, written with bias 0; the provider's hoffset is 1.
const std::string GUIDE =
    GuideHead({"Uno", "dos"}) +
    GuideProgramme("00000001", "202512090800", "202512090900", "1", "101", "Say \"hi\" & bye", "News",
                   "No description") +
    GuideProgramme("00000002", "202512091100", "202512091300", "3", "202", "Running", "Film", "Drama, 1999.") +
    GUIDE_END;

struct TExportTest : TWindowFixture
{
    void SetUp() override
    {
        TWindowFixture::SetUp();
        fs::create_directory(Folder / "web");
        Folder.Write("orbilista/Canal.xml", GUIDE);
        Folder.Write("Orbilista.ini", "[Main]\r\nProvider=" + (Folder / "orbilista" / "Canal.xml").string() +
                                          "\r\nSelectedLng=2\r\n[Canal]\r\nhoffset=1\r\n[lng2]\r\nd2=Martes\r\n");
        Start();
    }
    /// The answer of the next save dialog; one without an answer is cancelled.
    void Answer(const fs::path& file) { Dialogs.SaveNames = {QString::fromStdString(file.string())}; }
    std::string Stored(const char* key) { return Form->Settings().ReadString(SECTION_MAIN, key, "none"); }
};

TEST_F(TExportTest, SaveToHtmlWritesTheIndexAndAPagePerChannelAndRemembersTheFolder)
{
    Answer(Folder / "web" / "guide.htm");
    Form->Html1.trigger();
    ASSERT_EQ(Dialogs.SaveRequests.size(), 1);
    EXPECT_EQ(Dialogs.SaveRequests[0].first, QString::fromStdString(Folder.Folder()));
    EXPECT_EQ(Dialogs.SaveRequests[0].second, QStringLiteral("Canal 20251209.htm"));
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('\n').toStdString();
    EXPECT_EQ(Stored("SavePath"), (Folder / "web").string() + "/");

    // The index lists the tree's channels in tree order; each page shows the language's day names.
    const std::string index = Folder.Read("web/guide.htm");
    EXPECT_LT(index.find("Canal002.html\"><font face=Verdana color=#000000 size=2><b>dos<"),
              index.find("Canal001.html\"><font face=Verdana color=#000000 size=2><b>Uno<"));
    const std::string uno = Folder.Read("web/Canal001.html");
    EXPECT_NE(uno.find("(09-12)  09:00  Martes  -  Say &quot;hi&quot; &amp; bye  (01:00)    News"), std::string::npos)
        << uno;
    EXPECT_NE(uno.find("<a href=\"Canal002.html\">"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(Folder / "web" / "Canal002.html"));

    // Cancelled: the dialog starts in the stored folder, nothing changes.
    Form->Html1.trigger();
    ASSERT_EQ(Dialogs.SaveRequests.size(), 2);
    EXPECT_EQ(Dialogs.SaveRequests[1].first, QString::fromStdString((Folder / "web").string() + "/"));
    EXPECT_EQ(Stored("SavePath"), (Folder / "web").string() + "/");

    // A page that cannot be written is named in a message; the others are written.
    fs::create_directory(Folder / "other");
    fs::create_directory(Folder / "other" / "Canal001.html");
    Answer(Folder / "other" / "guide.htm");
    Form->Html1.trigger();
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages[0].contains(QStringLiteral("Canal001.html"))) << Dialogs.Messages[0].toStdString();
    EXPECT_TRUE(fs::is_regular_file(Folder / "other" / "Canal002.html"));
}

TEST_F(TExportTest, SaveToCsvWritesTheProgrammesAndRemembersItsOwnFolder)
{
    // The C locale's list separator, whatever the locale of the run.
    TEnvOverride env;
    env.Set("LC_ALL", "C");
    Answer(Folder / "web" / "guide.csv");
    Form->Csv1.trigger();
    ASSERT_EQ(Dialogs.SaveRequests.size(), 1);
    EXPECT_EQ(Dialogs.SaveRequests[0].second, QStringLiteral("Canal 20251209.csv"));
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('\n').toStdString();
    EXPECT_EQ(Stored("SavePathCSV"), (Folder / "web").string() + "/");
    EXPECT_EQ(Stored("SavePath"), "none");

    // Tree order, the bias kept in the times (08:00 in the guide file, 09:00 shown), quotes doubled.
    const std::string csv = Folder.Read("web/guide.csv");
    const std::string header = "\"channel\",\"channel_name\",\"start\",\"stop\",\"category\",\"title\",\"desc\","
                               "\"DaReg\"\r\n";
    ASSERT_EQ(csv.substr(0, header.size()), header);
    const auto dos = csv.find("\"00000002\",\"dos\",\"20251209120000 ");
    const auto uno = csv.find("\"00000001\",\"Uno\",\"20251209090000 ");
    ASSERT_NE(dos, std::string::npos) << csv;
    EXPECT_LT(dos, uno);
    // A loaded guide gives every programme a summary: "No description" came from the file and is quoted.
    EXPECT_NE(csv.find(",\"News\",\"Say \"\"hi\"\" & bye\",\"No description\",\"\"\r\n"), std::string::npos) << csv;
}

TEST_F(TExportTest, TheThemeViewRefusesBothExportsWithAMessage)
{
    Form->themelist1.setChecked(true);
    Form->BuildChannelTree();
    Form->Html1.trigger();
    Form->Csv1.trigger();
    EXPECT_TRUE(Dialogs.SaveRequests.isEmpty());
    ASSERT_EQ(Dialogs.Messages.size(), 2);
    EXPECT_TRUE(Dialogs.Messages[0].contains(QStringLiteral("theme view"))) << Dialogs.Messages[0].toStdString();
    EXPECT_EQ(Stored("SavePath"), "none");
    EXPECT_EQ(Stored("SavePathCSV"), "none");
}

} // namespace
