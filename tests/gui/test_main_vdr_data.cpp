// VDR and MV data files in the window: Save to > VDR and MV, the ".data" items of the Provider menu, and the
// headless export writing the same bytes as the window for the same guide and folder.
#include "UGrabCommand.h"
#include "UGrabExport.h"
#include "UGuideText.h"
#include "UVdrDataExport.h"
#include "UWindowFixture.h"

#include "../support/UTempFolder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace {

/// Channels "Uno" (1) and "dos" (2), three programmes on 9 December 2025, as the guide writer lays them out.
const std::string GUIDE =
    GuideHead({"Uno", "dos"}) +
    GuideProgramme("00000001", "202512090800", "202512090900", "1", "101", "Early", "News", "No description") +
    GuideProgramme("00000002", "202512090900", "202512091100", "2", "201", "Before", "Film", "Ended\r\nat eleven.") +
    GuideProgramme("00000002", "202512091100", "202512091300", "3", "202", "Running", "", "Drama, 1999.") + GUIDE_END;

/// The same guide as the VDR export writes it; the channel names keep the blanks the reader drops.
const char* const DATA = "C 1 Uno  Canal \r\n"
                         "E 1 1765267200 3600 0\r\nT Early\r\nS News\r\nD No description\r\ne\r\n"
                         "c\r\n"
                         "C 2 dos\r\n"
                         "E 2 1765270800 7200 0\r\nT Before\r\nS Film\r\nD Ended  at eleven.\r\ne\r\n"
                         "E 3 1765278000 7200 0\r\nT Running\r\nS \r\nD Drama, 1999.\r\ne\r\n"
                         "c\r\n";

// Both helpers look things up at the moment of the call, one in the menu of the fixture's current
// window and one in the settings file, so a test can use them before and after a click.
struct TVdrWindowTest : TWindowFixture
{
    QAction* ProviderItem(const QString& caption) const
    {
        // The caption has to match in full, so "Canal" does not find "Canal.vdr". A null result
        // means the menu has no such item.
        for (QAction* item : Form->Providers1.actions())
            if (item->text() == caption) return item;
        return nullptr;
    }
    std::string StoredProvider() const
    {
        // The settings file is opened anew here, so the answer is what was stored on disk and not
        // what the window holds in memory.
        return TSettingsFile(Folder / "Orbilista.ini").ReadString("Main", "Provider", "");
    }
};

// One window goes through four saves in a row: VDR, MV, a cancelled one and a refused one. Their
// order matters, because the counts of save requests (1, 2, 3) and the single message at the end
// add up over the whole test.
TEST_F(TVdrWindowTest, SaveToVdrAndMvWriteTheChannelsOfTheFirstRoot)
{
    Folder.Write("orbilista/Canal.xml", GUIDE);
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\nSavePath=" + Folder.Path().string() + "\r\n");
    TForm1& form = Start();
    // An alias on the tree's label: the file carries the store's name all the same.
    form.ChannelTree.topLevelItem(0)->child(1)->setText(0, QStringLiteral("Mine"));

    // The dialog is asked while the action is triggered, so its answer has to be in place
    // beforehand.
    Dialogs.SaveNames = {QString::fromStdString((Folder / "a.vdr.data").string())};
    form.VDR1.trigger();
    ASSERT_EQ(Dialogs.SaveRequests.size(), 1);
    // The folder comes from SavePath. The date in the name is the window's current day and not the
    // guide's: the VDR 2.6 test expects the same 20251209 for a guide of July 2025.
    EXPECT_EQ(Dialogs.SaveRequests[0], std::make_pair(QString::fromStdString(Folder.Path().string()),
                                                      QStringLiteral("Canal 20251209.vdr.data")));
    // Tree order: "dos" before "Uno".
    EXPECT_EQ(Folder.Read("a.vdr.data"), "C 2 dos\r\n"
                                         "E 2 1765270800 7200 0\r\nT Before\r\nS Film\r\nD Ended  at eleven.\r\ne\r\n"
                                         "E 3 1765278000 7200 0\r\nT Running\r\nS \r\nD Drama, 1999.\r\ne\r\n"
                                         "c\r\n"
                                         "C 1 Uno\r\n"
                                         "E 1 1765267200 3600 0\r\nT Early\r\nS News\r\nD No description\r\ne\r\n"
                                         "c\r\n");

    Dialogs.SaveNames = {QString::fromStdString((Folder / "a.mv.data").string())};
    form.MV1.trigger();
    ASSERT_EQ(Dialogs.SaveRequests.size(), 2);
    EXPECT_EQ(Dialogs.SaveRequests[1].second, QStringLiteral("Canal 20251209.mv.data"));
    // MV splits start and length into lines of their own and counts the length in minutes: the
    // 7200 seconds of the VDR file are 120 here.
    EXPECT_TRUE(
        Folder.Read("a.mv.data").starts_with("C 2 dos\r\nE\r\nT Before\r\nX 1765270800\r\nL 120\r\nS Film\r\n"));

    // Cancelled: nothing written, nothing said.
    form.VDR1.trigger();
    // The count still rises, so the dialog was shown. The one name in SaveNames had gone to the MV
    // save, which leaves this dialog without an answer.
    EXPECT_EQ(Dialogs.SaveRequests.size(), 3);
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('|').toStdString();

    // A refused write is reported with the file's name and leaves the old file as it was.
    std::filesystem::create_directory(Folder / "taken.vdr.data");
    // A folder already bears the chosen name, so the write has to fail whatever rights the test
    // runs with.
    Dialogs.SaveNames = {QString::fromStdString((Folder / "taken.vdr.data").string())};
    form.VDR1.trigger();
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages[0].contains(QStringLiteral("taken.vdr.data"))) << Dialogs.Messages[0].toStdString();
    EXPECT_TRUE(std::filesystem::is_directory(Folder / "taken.vdr.data"));
}

// Three windows, each started on other settings. The first two have no channel to save and stay
// silent; the third has rows in its tree, but of the wrong kind, and must say so.
TEST_F(TVdrWindowTest, SaveToVdrAsksNothingWithoutChannelsAndRefusesTheThemeView)
{
    // No guide shown: no tree, no dialog; the default folder would be the program folder.
    TForm1& empty = Start();
    empty.VDR1.trigger();
    EXPECT_TRUE(Dialogs.SaveRequests.isEmpty());

    // The favourites-only view without favourites: a first root without channel nodes.
    Folder.Write("orbilista/Canal.xml", GUIDE);
    // OnlyFav=1 with no [Canal] section: the favourites node is built but has nothing to list.
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\nOnlyFav=1\r\n");
    TForm1& favourites = Start();
    // Makes sure the root is there, so that the silence below comes from its lack of children and
    // not from a missing tree, which the first window covered.
    ASSERT_EQ(favourites.ChannelTree.topLevelItemCount(), 1);
    favourites.MV1.trigger();
    EXPECT_TRUE(Dialogs.SaveRequests.isEmpty());
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('|').toStdString();

    // The theme view's first root lists themes, whose positions are no channel numbers.
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n");
    TForm1& themes = Start();
    // setChecked does not emit triggered, unlike a click on the item, so the tree has to be
    // rebuilt by hand to list the themes.
    themes.themelist1.setChecked(true);
    themes.BuildChannelTree();
    // With children under the root, the save cannot end in the silent case of the favourites view
    // above.
    ASSERT_GT(themes.ChannelTree.topLevelItem(0)->childCount(), 0);
    // A name is ready although no dialog is expected: if one were opened after all, the save would
    // go ahead and the check for t.vdr.data would catch it.
    Dialogs.SaveNames = {QString::fromStdString((Folder / "t.vdr.data").string())};
    themes.VDR1.trigger();
    EXPECT_TRUE(Dialogs.SaveRequests.isEmpty());
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages[0].contains(QStringLiteral("themes, not channels")));
    EXPECT_FALSE(std::filesystem::exists(Folder / "t.vdr.data"));
}

TEST_F(TVdrWindowTest, ADataItemOfTheProviderMenuLoadsTheFileWithItsProvidersHourBias)
{
    Folder.Write("orbilista/Canal.xml", GUIDE);
    Folder.Write("orbilista/Canal.vdr.data", DATA);
    // The section is named after the file without ".data", so Canal.vdr.data takes its bias from
    // [Canal.vdr] and not from the [Canal] of the guide file.
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n[Canal.vdr]\r\nhoffset=1\r\n");
    TForm1& form = Start();
    QAction* item = ProviderItem(QStringLiteral("Canal.vdr"));
    ASSERT_NE(item, nullptr);
    item->trigger();

    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('|').toStdString();
    EXPECT_EQ(form.Store.ProviderName, "Canal.vdr");
    EXPECT_EQ(form.HourBias, 1);
    EXPECT_EQ(StoredProvider(), Data("Canal.vdr.data"));
    EXPECT_EQ(form.StatusBar1.Text(0), QStringLiteral("  Channels : 2"));
    EXPECT_EQ(form.StatusBar1.Text(1), QStringLiteral("  Events : 3"));
    // The file has "Uno  Canal " with two blanks inside and one at the end. The store keeps one
    // blank inside, none at the end and one in front, which the tree then trims.
    EXPECT_EQ(form.Store.Channels[1].ChannelName, " Uno Canal");
    // The tree shows trimmed names; the running programme 11:00-13:00 shows as 12:00 with the bias.
    const QTreeWidgetItem* provider = form.ChannelTree.topLevelItem(0);
    ASSERT_EQ(provider->childCount(), 2);
    EXPECT_EQ(provider->child(0)->text(0), QStringLiteral("dos"));
    EXPECT_EQ(provider->child(1)->text(0), QStringLiteral("Uno Canal"));
    ASSERT_EQ(form.ProgramList.topLevelItemCount(), 2);
    EXPECT_EQ(form.ProgramList.topLevelItem(1)->text(1).left(5), QStringLiteral("12:00"));
    EXPECT_TRUE(form.DescText.toPlainText().endsWith(QStringLiteral("\nDrama, 1999.")));
}

TEST_F(TVdrWindowTest, ABrokenDataFileIsReportedAndLeavesTheStoredProviderAlone)
{
    std::string broken = DATA;
    // The letter O takes the place of a zero in the start of the third programme. Its E line is
    // the 14th of the file: seven lines for channel 1, then the C line and the five lines of
    // programme 2.
    broken.replace(broken.find("1765278000"), 10, "17652780O0");
    Folder.Write("orbilista/Canal.xml", GUIDE);
    Folder.Write("orbilista/Bad.data", broken);
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n");
    TForm1& form = Start();
    // Two roots before the click, the provider and its favourites, give the empty tree at the end
    // its meaning.
    ASSERT_EQ(form.ChannelTree.topLevelItemCount(), 2);
    ProviderItem(QStringLiteral("Bad"))->trigger();

    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_EQ(Dialogs.Messages[0].toStdString(),
              "Unable to read the data file " + Data("Bad.data") + ", line 14: '17652780O0' is not a valid start");
    EXPECT_EQ(StoredProvider(), Data("Canal.xml"));
    // What was read before the bad block stays; the tree is not rebuilt.
    EXPECT_EQ(form.Store.ProgramCount.load(), 2);
    // The two roots are gone: the tree is emptied before the file has been read through, and a
    // failed read does not bring them back.
    EXPECT_EQ(form.ChannelTree.topLevelItemCount(), 0);
}

/// The headless export of the stored guide; its exit code, what it printed on standard output and error.
struct TExportRun
{
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// Runs the export inside the test process with string streams for its output, so nothing has to be
// redirected. Settings and guides are found through the program folder, the same one the window
// uses.
TExportRun Export(const std::string& programFolder, TExportFormat format, const std::string& target)
{
    std::ostringstream out;
    std::ostringstream err;
    TExportRun run;
    run.ExitCode = RunGrabExport(TGrabExportOptions{format, target, ""}, TFolders(programFolder), out, err);
    run.Out = out.str();
    run.Err = err.str();
    return run;
}

// Runs four guides through five formats. For each pair the window saves first, then the headless
// export writes under the same file name in another folder, and the two folders are compared.
TEST_F(TVdrWindowTest, TheHeadlessExportWritesTheWindowsBytes)
{
    Folder.Write("orbilista/Canal.xml", GUIDE);
    Folder.Write("orbilista/Canal.vdr.data", DATA);
    Folder.Write("orbilista/A.xml.fav", GUIDE);
    const struct
    {
        const char* Name;
        // The whole text of the settings file. Each guide has a bias other than zero, so a side
        // that handled it differently would write other bytes.
        std::string Settings;
    } guides[] = {
        {"a guide file, all channels", "[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n[Canal]\r\nhoffset=2\r\n"},
        {"a guide file, favourites only, with an alias",
         "[Main]\r\nProvider=" + Data("Canal.xml") +
             "\r\nOnlyFav=1\r\n[Canal]\r\nhoffset=-1\r\nn_f=1\r\nname1=Uno\r\nalias1=Mine\r\n"},
        {"a data file", "[Main]\r\nProvider=" + Data("Canal.vdr.data") + "\r\n[Canal.vdr]\r\nhoffset=3\r\n"},
        {"the favourites view", "[Main]\r\nProvider=Favorites\r\n[A]\r\nhoffset=1\r\n"},
    };
    const struct
    {
        TExportFormat Format;
        // A pointer to member, because each guide starts the window again and the action has to be
        // taken from the form of that round.
        QAction TForm1::*Item;
        const char* File;
    } formats[] = {
        {TExportFormat::Xml, &TForm1::XML1, "x.xml"},   {TExportFormat::Vdr, &TForm1::VDR1, "x.vdr.data"},
        {TExportFormat::Mv, &TForm1::MV1, "x.mv.data"}, {TExportFormat::Html, &TForm1::Html1, "x.htm"},
        {TExportFormat::Csv, &TForm1::Csv1, "x.csv"},
    };
    // Each side writes into a folder of its own: the HTML pages beside the index have the same names.
    std::filesystem::create_directory(Folder / "window");
    std::filesystem::create_directory(Folder / "grab");
    for (const auto& guide : guides) {
        // Written before Start, since the window reads it there; the headless export below then
        // works from the same settings.
        Settings(guide.Settings);
        TForm1& form = Start();
        ASSERT_GT(form.ChannelTree.topLevelItemCount(), 0) << guide.Name;
        for (const auto& format : formats) {
            SCOPED_TRACE(std::string(guide.Name) + ", " + format.File);
            Dialogs.SaveNames = {QString::fromStdString((Folder / "window" / format.File).string())};
            (form.*format.Item).trigger();
            const std::string target = (Folder / "grab" / format.File).string();
            const TExportRun run = Export(Folder.Folder(), format.Format, target);
            EXPECT_EQ(run.ExitCode, GRAB_OK) << run.Err;
            EXPECT_EQ(run.Out, target + "\n");
            EXPECT_EQ(run.Err, "");
            // Without this, two empty files would pass as equal.
            EXPECT_FALSE(Folder.Read("window/" + std::string(format.File)).empty());
            // Every file the window wrote (the HTML channel pages too), the same bytes from the grab.
            for (const auto& entry : std::filesystem::directory_iterator(Folder / "window")) {
                const std::string name = entry.path().filename().string();
                // Neither folder is cleared between rounds, so files of earlier rounds are
                // compared again. They still match, as both sides replace a file in the same
                // round.
                EXPECT_EQ(Folder.Read("grab/" + name), Folder.Read("window/" + name)) << name;
            }
        }
    }
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('|').toStdString();
}

TEST_F(TVdrWindowTest, TheHeadlessExportFailsWithTheReadersOrWritersWords)
{
    Folder.Write("orbilista/Canal.xml", GUIDE);
    std::string broken = DATA;
    broken.replace(broken.find("3600 0"), 4, "36x0");
    Folder.Write("orbilista/Bad.data", broken);
    const struct
    {
        const char* Name;
        std::string Settings;
        TExportFormat Format;
        std::string Target;
        // Compared in full, line end included. The last row differs from the window, which stays
        // silent when there is no channel: here the export explains itself and fails.
        std::string Err;
    } rows[] = {
        {"no stored provider", "[Main]\r\n", TExportFormat::Xml, "x",
         "orbilista-grab: no guide to export: no \"Provider\" in [Main] of " + Folder.Folder() +
             "Orbilista.ini; name one with --provider\n"},
        {"a broken data file", "[Main]\r\nProvider=" + Data("Bad.data") + "\r\n", TExportFormat::Vdr, "x",
         "Unable to read the data file " + Data("Bad.data") + ", line 2: '36x0' is not a valid length\n"},
        {"a guide file that is gone", "[Main]\r\nProvider=" + Data("Gone.xml") + "\r\n", TExportFormat::Xml, "x",
         "Unable to read the guide file " + Data("Gone.xml") + ": the file cannot be opened\n"},
        {"no channel in the first root", "[Main]\r\nProvider=" + Data("Canal.xml") + "\r\nOnlyFav=1\r\n",
         TExportFormat::Mv, "x",
         "orbilista-grab: " + Data("Canal.xml") + " shows no channel to export; nothing written\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Settings(row.Settings);
        const TExportRun run = Export(Folder.Folder(), row.Format, (Folder / row.Target).string());
        EXPECT_EQ(run.ExitCode, GRAB_FAILED);
        EXPECT_EQ(run.Err, row.Err);
        EXPECT_EQ(run.Out, "");
        // All rows share the target "x", so a file left by one would also fail the rows after it.
        EXPECT_FALSE(std::filesystem::exists(Folder / row.Target));
    }
    // A folder in the target's place: the writer's words.
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n");
    std::filesystem::create_directory(Folder / "taken");
    const TExportRun refused = Export(Folder.Folder(), TExportFormat::Vdr, (Folder / "taken").string());
    EXPECT_EQ(refused.ExitCode, GRAB_FAILED);
    // Only the name is looked for, as in the window's test with a folder in the way.
    EXPECT_NE(refused.Err.find("taken"), std::string::npos) << refused.Err;
}

} // namespace
