// The Provider menu and the views on a real TForm1: which files become items, loading at start-up, the hour
// bias, the favourites view, and a loaded guide shown as tree, rows, description and progress.
#include "UEpgDates.h"
#include "UGuideText.h"
#include "UWindowFixture.h"
#include "UXmlGuideReader.h"

#include "../support/UTempFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>

namespace {

/// A guide file as the writer lays it out: channels "Uno" (1) and "dos" (2), three programmes on 9 December 2025.
const std::string GUIDE =
    GuideHead({"Uno", "dos"}) +
    GuideProgramme("00000001", "202512090800", "202512090900", "1", "101", "Early", "News", "No description") +
    GuideProgramme("00000002", "202512090900", "202512091100", "2", "201", "Before", "Film", "Ended at eleven.") +
    GuideProgramme("00000002", "202512091100", "202512091300", "3", "202", "Running", "Film", "Drama, 1999.") +
    GUIDE_END;

struct TProviderTest : TWindowFixture
{
    QStringList ProviderCaptions() const
    {
        QStringList captions;
        const auto items = Form->Providers1.actions();
        for (int i = 0; i + 4 < items.size(); ++i)
            captions << items[i]->iconText(); // the caption as shown, without mnemonic marks
        captions.sort();
        return captions;
    }
    QAction* Bias(int bias) const { return Form->Hourbias1.actions()[bias + 12]; }
};

TEST_F(TProviderTest, OnlyXmlAndDataFilesBecomeItems)
{
    for (const char* name : {"a.xml", "b.data", "c.XML", "d.xml.fav", "e.xml.bak", "R&B.xml"})
        Folder.Write(std::string("orbilista/") + name, GUIDE);
    std::filesystem::create_directory(Folder / "other");
    Folder.Write("other/a.xml", GUIDE);
    Settings("[Main]\r\nspath1=" + (Folder / "other").string() + "/\r\n");
    TForm1& form = Start();
    EXPECT_EQ(ProviderCaptions(), (QStringList{"R&B", "a", "a", "b"}));
    EXPECT_EQ(form.ProviderPaths.size(), 4u);
    // The last folder searched comes first.
    EXPECT_EQ(form.Providers1.actions().first()->data().toInt(), 3);
    EXPECT_EQ(form.ProviderPaths[3], (Folder / "other").string() + "/a.xml");
    EXPECT_TRUE(form.Store.ProviderName.empty());
}

TEST_F(TProviderTest, TheStoredProviderIsLoadedAndShown)
{
    Folder.Write("orbilista/Canal.xml", GUIDE);
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n");
    TForm1& form = Start();
    EXPECT_EQ(form.Store.ProviderName, "Canal");
    EXPECT_TRUE(form.Providers1.actions().first()->isChecked());
    EXPECT_EQ(form.StatusBar1.Text(0), QStringLiteral("  Channels : 2"));
    EXPECT_EQ(form.StatusBar1.Text(1), QStringLiteral("  Events : 3"));
    // The tree: the provider node with its channels sorted, then the favourites node.
    ASSERT_EQ(form.ChannelTree.topLevelItemCount(), 2);
    const QTreeWidgetItem* provider = form.ChannelTree.topLevelItem(0);
    ASSERT_EQ(provider->childCount(), 2);
    EXPECT_EQ(provider->child(0)->text(0), QStringLiteral("dos"));
    EXPECT_EQ(provider->child(1)->text(0), QStringLiteral("Uno"));
    EXPECT_EQ(form.ChannelTree.currentItem(), provider->child(0));
    // The first channel's rows, with the running one selected, its description and its progress.
    ASSERT_EQ(form.ProgramList.topLevelItemCount(), 2);
    EXPECT_EQ(form.ProgramList.currentItem(), form.ProgramList.topLevelItem(1));
    EXPECT_EQ(form.ProgramList.topLevelItem(1)->text(2), QStringLiteral("Running"));
    EXPECT_EQ(form.ProgramList.topLevelItem(1)->text(3), QStringLiteral("02:00"));
    EXPECT_EQ(form.DescText.toPlainText(), QStringLiteral("   \nDrama, 1999."));
    EXPECT_EQ(form.ProgressBar1.value(), 50);

    // Another channel, another list; a row without a running programme shows no progress.
    form.ChannelTree.setCurrentItem(provider->child(1));
    ASSERT_EQ(form.ProgramList.topLevelItemCount(), 1);
    EXPECT_EQ(form.ProgramList.topLevelItem(0)->text(2), QStringLiteral("Early"));
    EXPECT_EQ(form.ProgressBar1.value(), 0);

    // A column click sorts by that column; the next fill shows the fill's order again.
    form.ChannelTree.setCurrentItem(provider->child(0));
    form.ProgramListColumnClick(2);
    EXPECT_EQ(form.ProgramList.topLevelItem(0)->text(2), QStringLiteral("Before"));
}

/// Counts the paint events of every widget while it is installed on the application.
struct TPaintCounter : QObject
{
    std::map<const QObject*, int> Paints;
    TPaintCounter() { QApplication::instance()->installEventFilter(this); }
    ~TPaintCounter() override { QApplication::instance()->removeEventFilter(this); }
    TPaintCounter(const TPaintCounter&) = delete;
    TPaintCounter& operator=(const TPaintCounter&) = delete;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++Paints[object];
        return false;
    }
    int Total() const
    {
        int total = 0;
        for (const auto& [object, count] : Paints)
            total += count;
        return total;
    }
};

TEST_F(TProviderTest, AClickPaintsNothingAtOnceAndTheNextPaintShowsTheNewProgress)
{
    // A shown window: a synchronous repaint in a click would paint every region the click has made dirty there and
    // then, the whole list and description with it, and once more when the event loop comes round.
    Folder.Write("orbilista/Canal.xml", GUIDE);
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n");
    TForm1& form = Start();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();
    const QTreeWidgetItem* provider = form.ChannelTree.topLevelItem(0);
    ASSERT_EQ(form.ProgressBar1.value(), 50);
    struct TClick
    {
        const char* Name;
        std::function<void()> Click;
        int Progress;
    };
    const TClick clicks[] = {
        {"a channel without a running programme", [&] { form.ChannelTree.setCurrentItem(provider->child(1)); }, 0},
        {"the channel with the running programme", [&] { form.ChannelTree.setCurrentItem(provider->child(0)); }, 50},
        {"an ended row", [&] { form.ProgramList.setCurrentItem(form.ProgramList.topLevelItem(0)); }, 0},
        {"the running row", [&] { form.ProgramList.setCurrentItem(form.ProgramList.topLevelItem(1)); }, 50},
    };
    for (const TClick& click : clicks) {
        SCOPED_TRACE(click.Name);
        TPaintCounter counter;
        click.Click();
        EXPECT_EQ(counter.Total(), 0);
        EXPECT_EQ(form.ProgressBar1.value(), click.Progress);
        QApplication::processEvents();
        EXPECT_EQ(counter.Paints[&form.ProgressBar1], 1);
        EXPECT_EQ(counter.Paints[form.ProgramList.viewport()], 1);
    }
}

TEST_F(TProviderTest, AnHourBiasItemReloadsTheProviderShifted)
{
    Folder.Write("orbilista/Canal.xml", GUIDE);
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n[Canal]\r\nhoffset=0\r\n");
    TForm1& form = Start();
    const double before = form.Store.Programs[1].StartTime;
    Bias(2)->trigger();
    EXPECT_EQ(form.HourBias, 2);
    EXPECT_TRUE(Bias(2)->isChecked());
    EXPECT_NEAR(form.Store.Programs[1].StartTime - before, 2.0 / 24, 1e-9);
    EXPECT_EQ(TSettingsFile(Folder / "Orbilista.ini").ReadInteger("Canal", "hoffset", 99), 2);
    EXPECT_EQ(form.ProgramList.topLevelItem(0)->text(1).left(5), QStringLiteral("11:00"));
}

TEST_F(TProviderTest, AnHourBiasItemWithNothingShownOnlyMovesTheCheckMark)
{
    Folder.Write("orbilista/Canal.xml", GUIDE);
    TForm1& form = Start();
    Bias(-3)->trigger();
    EXPECT_TRUE(Bias(-3)->isChecked());
    EXPECT_EQ(form.HourBias, -3);
    EXPECT_EQ(form.Store.ProgramCount.load(), 0);
    EXPECT_EQ(form.ChannelTree.topLevelItemCount(), 0);
}

TEST_F(TProviderTest, TheFavouritesViewMergesEveryFavouritesFile)
{
    Folder.Write("orbilista/A.xml.fav", GUIDE);
    Folder.Write("orbilista/B.xml.fav", GUIDE);
    Folder.Write("orbilista/Canal.xml", GUIDE);
    Settings("[Main]\r\nProvider=Favorites\r\n[B]\r\nhoffset=1\r\n");
    TForm1& form = Start();
    EXPECT_EQ(form.Store.ProviderName, "Favorites");
    EXPECT_TRUE(form.Favorites1.isChecked());
    EXPECT_FALSE(form.Hourbias1.menuAction()->isEnabled());
    EXPECT_EQ(form.Store.ChannelCount.load(), 4);
    EXPECT_EQ(form.Store.ProgramCount.load(), 6);
    EXPECT_EQ(form.StatusBar1.Text(0), QStringLiteral("  Channels : 4"));
    for (QAction* item : form.Providers1.actions()) {
        if (item != &form.Favorites1) {
            EXPECT_FALSE(item->isChecked()) << item->text().toStdString();
        }
    }
}

TEST_F(TProviderTest, AStoredHourBiasOutsideTheMenuCountsAsMissing)
{
    const double eight = EncodeDateTime(2025, 12, 9, 8, 0, 0, 0);
    for (const char* value : {"-2147483648", "2147483647", "13", "-13"}) {
        SCOPED_TRACE(value);
        Folder.Write("orbilista/Canal.xml", GUIDE);
        Folder.Write("orbilista/A.xml.fav", GUIDE);
        Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n[Canal]\r\nhoffset=" + value +
                 "\r\n[A]\r\nhoffset=" + value + "\r\n");
        TForm1& form = Start();
        EXPECT_EQ(form.HourBias, 0);
        EXPECT_TRUE(Bias(0)->isChecked());
        EXPECT_DOUBLE_EQ(form.Store.Programs[1].StartTime, eight);
        ASSERT_GT(form.ProgramList.topLevelItemCount(), 0);
        EXPECT_EQ(form.ProgramList.topLevelItem(0)->text(1).left(5), QStringLiteral("09:00"));

        // The favourites view reads each provider's bias by the same rule.
        form.Favorites1.trigger();
        EXPECT_EQ(form.Store.ProgramCount.load(), 3);
        EXPECT_DOUBLE_EQ(form.Store.Programs[1].StartTime, eight);
        // Leaving the provider stored the bias in force.
        EXPECT_EQ(TSettingsFile(Folder / "Orbilista.ini").ReadInteger("Canal", "hoffset", 99), 0);
        EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('|').toStdString();
    }
}

TEST_F(TProviderTest, SaveToXmlSaysHowManyProgrammesWereLeftOut)
{
    // A programme in the last hours of the year 9999 whose stop the file read back cannot hold once written.
    std::string guide = GUIDE;
    guide.replace(guide.find("start=\"20251209080000"), 21, "start=\"99991231230000");
    guide.replace(guide.find("stop=\"20251209090000"), 20, "stop=\"99991231010000");
    Folder.Write("orbilista/Canal.xml", guide);
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n");
    TForm1& form = Start();
    ASSERT_EQ(form.Store.ProgramCount.load(), 3);
    Dialogs.SaveNames = {QString::fromStdString((Folder / "export.xml").string())};
    form.XML1.trigger();
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages[0].startsWith(QStringLiteral("1 programme was left out of ")))
        << Dialogs.Messages[0].toStdString();
    TEpgStore read;
    read.Reset(0);
    std::vector<std::string> names;
    const TFileResult back = LoadXmlGuide(read, Folder / "export.xml", 0, 0, names);
    ASSERT_TRUE(back.Ok) << back.Message;
    EXPECT_EQ(back.Count, 2u);
}

TEST_F(TProviderTest, AHugeTitleIsCutAndShownAtOnce)
{
    // A 10 MB title and a 10 MB category on the running programme of channel "dos".
    const std::string huge(10'000'000, 'x');
    std::string guide = GUIDE;
    guide.replace(guide.find("<title>Running</title>"), 22, "<title>" + huge + "</title>");
    guide.replace(guide.rfind("<category>Film</category>"), 25, "<category>" + huge + "</category>");
    Folder.Write("orbilista/Canal.xml", guide);
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n");

    QElapsedTimer clock;
    clock.start();
    TForm1& form = Start();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Start-up shows the first channel, "dos", with the running row selected.
    ASSERT_EQ(form.ProgramList.topLevelItemCount(), 2);
    QApplication::processEvents();
    const qint64 elapsed = clock.elapsed();
    RecordProperty("load_and_show_ms", static_cast<int>(elapsed));
    std::cout << "[ measured ] a guide with a 10 MB title loaded and shown in " << elapsed << " ms\n";

    EXPECT_EQ(form.Store.Programs[3].Title, std::string(1000, 'x'));
    EXPECT_EQ(form.Store.Programs[3].ThemeText.size(), 10'000'000u); // categories are not cut when read
    for (int column = 0; column < form.ProgramList.columnCount(); ++column) {
        EXPECT_LE(form.ProgramList.topLevelItem(1)->text(column).size(), 1000) << column;
    }
    EXPECT_TRUE(form.ProgramList.topLevelItem(1)->text(2).startsWith(QStringLiteral("xxx")));
}

TEST_F(TProviderTest, ABrokenGuideStopsTheLoadWithAMessage)
{
    std::string broken = GUIDE;
    broken.replace(broken.find("start=\"20251209090000"), 20, "start=\"2025x209090000");
    Folder.Write("orbilista/Canal.xml", broken);
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n");
    TForm1& form = Start();
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages[0].contains(QStringLiteral("Canal.xml"))) << Dialogs.Messages[0].toStdString();
    // What was read before the bad line stays; the tree is not rebuilt.
    EXPECT_EQ(form.Store.ProgramCount.load(), 1);
    EXPECT_EQ(form.ChannelTree.topLevelItemCount(), 0);
}

TEST_F(TProviderTest, AGuideCutShortIsShownAndTheStatusBarSaysItIsIncomplete)
{
    const std::string guide = GUIDE;
    // Cut inside the last programme: the first two are there, the closing line is not.
    Folder.Write("orbilista/Canal.xml", guide.substr(0, guide.find("<title>Running")));
    Folder.Write("orbilista/Whole.xml", guide);
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n");
    TForm1& form = Start();
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('|').toStdString();
    EXPECT_EQ(form.Store.ProgramCount.load(), 3);
    EXPECT_EQ(form.ChannelTree.topLevelItemCount(), 2);
    EXPECT_EQ(form.StatusBar1.Text(1), QStringLiteral("  Events : 3"));
    const QString incomplete = QString::fromLatin1("The guide file " + Data("Canal.xml") + " is incomplete");
    EXPECT_EQ(form.StatusBar1.Text(2), incomplete);
    // The reminder tick leaves it standing.
    form.Timer1Timer();
    EXPECT_EQ(form.StatusBar1.Text(2), incomplete);

    // A whole guide loaded next clears it, for the ticks after it too.
    for (QAction* item : form.Providers1.actions())
        if (item->text() == QStringLiteral("Whole")) item->trigger();
    EXPECT_EQ(form.Store.ProviderName, "Whole");
    EXPECT_EQ(form.StatusBar1.Text(2), QString());
    form.Timer1Timer();
    EXPECT_EQ(form.StatusBar1.Text(2), QString());
}

TEST_F(TProviderTest, SaveToXmlWritesTheChannelsOfTheFirstRoot)
{
    Folder.Write("orbilista/Canal.xml", GUIDE);
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\nSavePath=" + Folder.Path().string() + "\r\n");
    TForm1& form = Start();
    form.ChannelTree.topLevelItem(0)->child(1)->setText(0, QStringLiteral("One & only"));
    Dialogs.SaveNames = {QString::fromStdString((Folder / "export.xml").string())};
    form.XML1.trigger();
    ASSERT_EQ(Dialogs.SaveRequests.size(), 1);
    EXPECT_EQ(Dialogs.SaveRequests[0].second, QStringLiteral("Canal 20251209.xml"));
    const std::string written = Folder.Read("export.xml");
    EXPECT_NE(written.find("<channel id=\"00000002\">\r\n<display-name>dos</display-name>"), std::string::npos);
    EXPECT_NE(written.find("<channel id=\"00000001\">\r\n<display-name>One   only</display-name>"), std::string::npos);
    EXPECT_NE(written.find("start=\"20251209110000"), std::string::npos);

    // A refused write is reported and writes nothing.
    Dialogs.SaveNames = {QString::fromStdString((Folder / "missing" / "x.xml").string())};
    form.XML1.trigger();
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages[0].contains(QStringLiteral("x.xml")));
}

} // namespace
