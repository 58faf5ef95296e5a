// Save to > VDR 2.6 in the window: its place and tag, the proposed name, the file with the channel ids kept beside
// the guide, the message naming the channels left out, a refused zone; and the headless export writing the same.
#include "UChannelIds.h"
#include "UGrabCommand.h"
#include "UGrabExport.h"
#include "UGuideText.h"
#include "UMenuTags.h"
#include "UWindowFixture.h"

#include "../support/UTempFolder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace {

/// Channels "Uno" (1) and "dos" (2); a summer evening in Madrid (the file holds local wall-clock times).
const std::string GUIDE =
    GuideHead({"Uno", "dos"}) +
    GuideProgramme("00000001", "202507152000", "202507152130", "1", "101", "Cine", "Drama", "Una\r\nhistoria") +
    GuideProgramme("00000002", "202507152000", "202507152030", "2", "201", "Noticias", "", "No description") +
    GUIDE_END;

/// The channel ids a scan keeps beside the guide: only "Uno" has them.
std::string IdsFor(const std::string& guide)
{
    return "guide " + std::to_string(guide.size()) + "\n1 1 1024 37377\n2 0 0 0\n";
}

const std::string EXPECTED = "C S19.2E-1-1024-37377 Uno\n"
                             "E 101 1752602400 5400 50 FF\nT Cine\nS Drama\nD Una|historia\ne\n"
                             "c\n";

struct TVdr2WindowTest : TWindowFixture
{
    void Guide(const std::string& providerKeys)
    {
        Folder.Write("orbilista/Canal.xml", GUIDE);
        Folder.Write("orbilista/Canal.xml.ids", IdsFor(GUIDE));
        Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\nSavePath=" + Folder.Path().string() +
                 "\r\n[Canal]\r\n" + providerKeys);
    }
};

TEST_F(TVdr2WindowTest, TheItemFollowsMvWithItsOwnTag)
{
    TForm1& form = Start();
    const QList<QAction*> items = form.Saveto1.actions();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[3], &form.VDR1);
    EXPECT_EQ(items[4], &form.MV1);
    EXPECT_EQ(items[5], &form.VDR261);
    EXPECT_EQ(form.VDR1.data().toInt(), TAG_EXPORT_VDR);
    EXPECT_EQ(form.MV1.data().toInt(), TAG_EXPORT_MV);
    EXPECT_EQ(form.VDR261.data().toInt(), 2);
}

TEST_F(TVdr2WindowTest, WritesTheEventDataAndNamesTheChannelsLeftOut)
{
    Guide("TimeZone=Europe/Madrid\r\n");
    TForm1& form = Start();
    // Tree order: "dos" (no ids) before "Uno".
    Dialogs.SaveNames = {QString::fromStdString((Folder / "a.epg.data").string())};
    form.VDR261.trigger();
    ASSERT_EQ(Dialogs.SaveRequests.size(), 1);
    EXPECT_EQ(Dialogs.SaveRequests[0].second, QStringLiteral("Canal 20251209.epg.data"));
    EXPECT_EQ(Folder.Read("a.epg.data"), EXPECTED);
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages[0].startsWith(QStringLiteral("1 channel was left out of ")))
        << Dialogs.Messages[0].toStdString();

    // The headless export: the same bytes into a file, or onto standard output with no path after them.
    const struct
    {
        const char* Name;
        std::string Target;
    } targets[] = {{"a file", (Folder / "b.epg.data").string()}, {"standard output", "-"}};
    for (const auto& target : targets) {
        SCOPED_TRACE(target.Name);
        std::ostringstream out;
        std::ostringstream err;
        const int exit = RunGrabExport(TGrabExportOptions{TExportFormat::Vdr2, target.Target, ""},
                                       TFolders(Folder.Folder()), out, err);
        EXPECT_EQ(exit, GRAB_OK) << err.str();
        EXPECT_TRUE(err.str().starts_with("1 channel was left out of ")) << err.str();
        if (target.Target == "-") {
            EXPECT_EQ(out.str(), EXPECTED);
        } else {
            EXPECT_EQ(out.str(), target.Target + "\n");
            EXPECT_EQ(Folder.Read("b.epg.data"), EXPECTED);
        }
    }
}

TEST_F(TVdr2WindowTest, AZoneOrSourceVdrCannotTakeIsRefusedAndNothingWritten)
{
    const struct
    {
        const char* Name;
        std::string Keys;
        QString Words;
    } rows[] = {
        {"an unknown zone", "TimeZone=Mars/Olympus\r\n", QStringLiteral("\"TimeZone\" of [Canal]")},
        {"a source that is no VDR source", "TimeZone=Europe/Madrid\r\nSource=Astra 19.2\r\n",
         QStringLiteral("\"Source\" of [Canal] is \"Astra 19.2\"")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Guide(row.Keys);
        TForm1& form = Start();
        Dialogs.Messages.clear();
        Dialogs.SaveNames = {QString::fromStdString((Folder / "r.epg.data").string())};
        form.VDR261.trigger();
        ASSERT_EQ(Dialogs.Messages.size(), 1);
        EXPECT_TRUE(Dialogs.Messages[0].contains(row.Words)) << Dialogs.Messages[0].toStdString();
        EXPECT_FALSE(std::filesystem::exists(Folder / "r.epg.data"));

        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunGrabExport(TGrabExportOptions{TExportFormat::Vdr2, "-", ""}, TFolders(Folder.Folder()), out, err),
                  GRAB_FAILED);
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find(row.Words.toStdString()), std::string::npos) << err.str();
    }
}

TEST_F(TVdr2WindowTest, IdsOfAnotherGuideAreNotTaken)
{
    // The guide was rewritten after the scan (its size differs): its channels have no ids, all are left out, and
    // an earlier export of that name is not replaced by a file that would load nothing.
    Guide("TimeZone=Europe/Madrid\r\n");
    Folder.Write("orbilista/Canal.xml.ids", IdsFor(GUIDE + " "));
    Folder.Write("a.epg.data", "C S19.2E-1-2-3 earlier export\nc\n");
    TForm1& form = Start();
    Dialogs.SaveNames = {QString::fromStdString((Folder / "a.epg.data").string())};
    form.VDR261.trigger();
    EXPECT_EQ(Folder.Read("a.epg.data"), "C S19.2E-1-2-3 earlier export\nc\n");
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_NE(Dialogs.Messages[0].indexOf(QStringLiteral("none of the 2 channels has the network")), -1)
        << Dialogs.Messages[0].toStdString();
}

} // namespace
