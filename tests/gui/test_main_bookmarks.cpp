// Bookmarks on a real TForm1: Ins, Del and double clicks on the list's rows, the overlap questions, the host
// scheduler file beside the host's module, the bookmarks found again after a reload, "Delete all", and emptying
// the scheduler file.
#include "UEpgDates.h"
#include "UGuideText.h"
#include "UWindowFixture.h"

#include "../support/UProcessFaults.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

/// A "Sport" programme on 7 March 2005, from start to stop ("HHMM", UTC), with the ppv 1 and no description.
std::string Programme(const char* channel, const char* start, const char* stop, const char* id, const char* title)
{
    return GuideProgramme(channel, std::string("20050307") + start, std::string("20050307") + stop, "1", id, title,
                          "Sport", "No description");
}

/// Three channels on 7 March 2005: Football 20:00-21:00 (id 11) and News 21:00-22:00 (id 12) on "Sport 5",
/// Film 20:30-21:00 (id 21) on "Cine", Short 20:15-20:45 (id 31) on "Extra".
const std::string GUIDE =
    GuideHead({"Sport 5", "Cine", "Extra"}) + Programme("00000001", "2000", "2100", "11", "Football") +
    Programme("00000001", "2100", "2200", "12", "News") + Programme("00000002", "2030", "2100", "21", "Film") +
    Programme("00000003", "2015", "2045", "31", "Short") + GUIDE_END;

const char* const COMMANDS = "[DVBAPPCMD]\r\ncmds1=CH\r\ncmds2=REC\r\ncmde1=STOP\r\n";

struct TBookmarksTest : TWindowFixture
{
    void SetUp() override
    {
        TWindowFixture::SetUp();
        Folder.Write("orbilista/Canal.xml", GUIDE);
        Clock.Moment = EncodeDateTime(2005, 3, 7, 12, 0, 0, 0);
    }
    void HostModule() const
    {
        fs::create_directories(Folder / "modules");
        Folder.Write("modules/Scheduler.Module", "");
    }
    /// The window on Canal with these lines after the commands, shown and active so that Ins and Del reach the list.
    TForm1& Shown(const std::string& more = "")
    {
        Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n" + COMMANDS + more);
        TForm1& form = Start();
        form.View.TimeSeparator = ":";
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        return form;
    }
    /// Shows the channel's programmes and makes the row of the title current, with the focus in the list.
    QTreeWidgetItem* Pick(const QString& channel, const QString& title) const
    {
        const QTreeWidgetItem* root = Form->ChannelTree.topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0) == channel) Form->ChannelTree.setCurrentItem(root->child(i));
        Form->ProgramList.setFocus();
        for (int i = 0; i < Form->ProgramList.topLevelItemCount(); ++i)
            if (QTreeWidgetItem* row = Form->ProgramList.topLevelItem(i); row->text(2) == title) {
                Form->ProgramList.setCurrentItem(row);
                return row;
            }
        ADD_FAILURE() << "no row " << title.toStdString() << " on " << channel.toStdString();
        return nullptr;
    }
    /// The row's image: IMAGE_NONE, or the position of its icon in ImageList1.
    int Image(const QTreeWidgetItem* row) const
    {
        const QIcon icon = row->icon(0);
        if (icon.isNull()) return IMAGE_NONE;
        for (std::size_t i = 0; i < Form->ImageList1.size(); ++i)
            if (icon.cacheKey() == Form->ImageList1[i].cacheKey()) return static_cast<int>(i);
        return -2;
    }
    /// The programme number of the title in the store.
    std::uint16_t Number(const std::string& title) const
    {
        for (std::uint16_t p = 1; p <= Form->Store.ProgramCount.load(); ++p)
            if (Form->Store.Programs[p].Title == title) return p;
        ADD_FAILURE() << "no programme " << title;
        return 0;
    }
    std::vector<std::uint16_t> Numbers(std::initializer_list<const char*> titles) const
    {
        std::vector<std::uint16_t> numbers;
        for (const char* title : titles)
            numbers.push_back(Number(title));
        return numbers;
    }
    void Key(Qt::Key key) const { QTest::keyClick(&Form->ProgramList, key); }
    void DoubleClick(QTreeWidgetItem* row) const
    {
        QWidget* viewport = Form->ProgramList.viewport();
        const QPoint at = Form->ProgramList.visualItemRect(row).center();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    }
};

TEST_F(TBookmarksTest, InsWritesTheBookmarksEventsIntoANewSchedulerFile)
{
    HostModule();
    TForm1& form = Shown();
    QTreeWidgetItem* row = Pick("Sport 5", "Football");
    Key(Qt::Key_Insert);
    EXPECT_EQ(Folder.Read("modules/scheduler.ini"), "[Global]\r\nCount=3\r\n"
                                                    "[Event_0]\r\nCommand=CH\r\nParam=~Sport 5~\r\n"
                                                    "Time=2005.3.7-19:59:26\r\n"
                                                    "[Event_1]\r\nCommand=REC\r\nParam=\r\nTime=2005.3.7-19:59:27\r\n"
                                                    "[Event_2]\r\nCommand=STOP\r\nParam=\r\nTime=2005.3.7-21:10:1\r\n");
    EXPECT_EQ(form.BookmarkList, Numbers({"Football"}));
    EXPECT_EQ(Image(row), IMAGE_BOOKMARK_AHEAD);
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join("; ").toStdString();
    // The image stays when the list is sorted by a column, and a second Ins adds nothing.
    form.ProgramListColumnClick(2);
    EXPECT_EQ(Image(Pick("Sport 5", "Football")), IMAGE_BOOKMARK_AHEAD);
    Key(Qt::Key_Insert);
    EXPECT_EQ(form.BookmarkList.size(), 1u);
    EXPECT_NE(Folder.Read("modules/scheduler.ini").find("Count=3\r\n"), std::string::npos);
}

TEST_F(TBookmarksTest, AnOverlapAsksOncePerBookmarkAndNoAddsNothing)
{
    HostModule();
    TForm1& form = Shown();
    Pick("Sport 5", "Football");
    form.Addtobookmark1Click();
    // Starting exactly when Football ends is no overlap; the list keeps start-time order.
    Pick("Sport 5", "News");
    form.Addtobookmark1Click();
    EXPECT_TRUE(Dialogs.Questions.isEmpty());
    Pick("Cine", "Film");
    form.Addtobookmark1Click();
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_EQ(form.BookmarkList, Numbers({"Football", "Film", "News"}));
    const std::string scheduler = Folder.Read("modules/scheduler.ini");

    // Short overlaps Football and Film: the second question's No ends the command.
    Dialogs.Questions.clear();
    Dialogs.YesNoAnswers = {true, false};
    QTreeWidgetItem* shortRow = Pick("Extra", "Short");
    form.Addtobookmark1Click();
    const std::pair<QString, QString> question{"Bookmark exists at the same time", "Add bookmark?"};
    EXPECT_EQ(Dialogs.Questions, (QList<std::pair<QString, QString>>{question, question}));
    EXPECT_EQ(form.BookmarkList, Numbers({"Football", "Film", "News"}));
    EXPECT_EQ(Image(shortRow), IMAGE_NONE);
    EXPECT_EQ(Folder.Read("modules/scheduler.ini"), scheduler);
}

TEST_F(TBookmarksTest, WithoutTheHostModuleOnlyTheListAndTheImageChange)
{
    // The host's file without its module is not the program's to write.
    fs::create_directories(Folder / "modules");
    Folder.Write("modules/scheduler.ini", "[Global]\r\nCount=7\r\n");
    Clock.Moment = EncodeDateTime(2005, 3, 7, 20, 30, 0, 0);
    TForm1& form = Shown();
    QTreeWidgetItem* row = Pick("Sport 5", "Football");
    Key(Qt::Key_Insert);
    EXPECT_EQ(form.BookmarkList, Numbers({"Football"}));
    EXPECT_EQ(Image(row), IMAGE_BOOKMARK_STARTED);
    EXPECT_EQ(Folder.Read("modules/scheduler.ini"), "[Global]\r\nCount=7\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder / "modules"), {}), 1);
}

TEST_F(TBookmarksTest, BookmarksComeBackAfterAReloadByTheirIds)
{
    // News (id 12 = C) is in the guide; a value that is not hexadecimal and an id the guide lacks are skipped.
    TForm1& form = Shown("[Canal]\r\nn_b=3\r\nbkm1=0000000C\r\nbkm2=not hex\r\nbkm3=000000FF\r\n");
    EXPECT_EQ(form.BookmarkList, Numbers({"News"}));
    EXPECT_EQ(Image(Pick("Sport 5", "News")), IMAGE_BOOKMARK_AHEAD);
    Pick("Sport 5", "Football");
    form.Addtobookmark1Click();

    // The Provider item loads the guide again: the section saved before it brings both back.
    form.ProviderItems.front()->trigger();
    EXPECT_EQ(form.BookmarkList, Numbers({"Football", "News"}));
    EXPECT_EQ(Image(Pick("Sport 5", "Football")), IMAGE_BOOKMARK_AHEAD);
    form.Listbookmarks1.trigger();
    ASSERT_EQ(form.ProgramList.topLevelItemCount(), 2);
    EXPECT_EQ(form.ProgramList.topLevelItem(0)->text(2), "Football");
    EXPECT_TRUE(form.ProgramList.topLevelItem(1)->text(0).endsWith("   Sport 5"));
}

TEST_F(TBookmarksTest, DeleteAllEmptiesTheListAndTheBookmarksButNotTheSchedulerFile)
{
    HostModule();
    TForm1& form = Shown();
    Pick("Sport 5", "Football");
    form.Addtobookmark1Click();
    const std::string scheduler = Folder.Read("modules/scheduler.ini");
    form.Clearfile1.trigger();
    EXPECT_EQ(form.ProgramList.topLevelItemCount(), 0);
    EXPECT_TRUE(form.Rows().empty());
    EXPECT_TRUE(form.BookmarkList.empty());
    EXPECT_EQ(Folder.Read("modules/scheduler.ini"), scheduler);
}

TEST_F(TBookmarksTest, ClearSchedulerEmptiesTheFileInAnySpellingAndReportsARefusal)
{
    for (const char* name : {"Scheduler.ini", "scheduler.ini", "SCHEDULER.INI"}) {
        SCOPED_TRACE(name);
        fs::remove_all(Folder / "modules");
        fs::create_directories(Folder / "modules");
        Folder.Write(std::string("modules/") + name, "[Global]\r\nCount=3\r\n");
        TForm1& form = Shown("[Canal]\r\nn_b=1\r\nbkm1=B\r\n");
        form.Clearscheduler1.trigger();
        EXPECT_EQ(fs::file_size(Folder / "modules" / name), 0u);
        EXPECT_EQ(std::distance(fs::directory_iterator(Folder / "modules"), {}), 1);
        EXPECT_EQ(form.BookmarkList, Numbers({"Football"}));
    }
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join("; ").toStdString();

    // Nothing to empty: nothing is created.
    fs::remove_all(Folder / "modules");
    Form->Clearscheduler1.trigger();
    EXPECT_FALSE(fs::exists(Folder / "modules"));
    // A folder in the file's place cannot be emptied, and the message names it.
    fs::create_directories(Folder / "modules" / "Scheduler.ini" / "kept");
    Form->Clearscheduler1.trigger();
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages[0].contains(QString::fromStdString((Folder / "modules" / "Scheduler.ini").string())))
        << Dialogs.Messages[0].toStdString();
    EXPECT_TRUE(fs::exists(Folder / "modules" / "Scheduler.ini" / "kept"));
}

TEST_F(TBookmarksTest, ARefusedSchedulerWriteLeavesTheFileAndTheBookmarksAsTheyWere)
{
    HostModule();
    const std::string before = "[Global]\r\nCount=7\r\n";
    Folder.Write("modules/Scheduler.ini", before);
    TForm1& form = Shown();
    QTreeWidgetItem* row = Pick("Sport 5", "Football");
    {
        // Room for one event section, not for all three.
        const TFileSizeLimit limit(before.size() + 60);
        form.Addtobookmark1Click();
    }
    EXPECT_EQ(Folder.Read("modules/Scheduler.ini"), before);
    EXPECT_TRUE(form.BookmarkList.empty());
    EXPECT_EQ(Image(row), IMAGE_NONE);
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages[0].contains(QString::fromStdString((Folder / "modules" / "Scheduler.ini").string())))
        << Dialogs.Messages[0].toStdString();
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder / "modules"), {}), 2);
}

TEST_F(TBookmarksTest, DoubleClicksToggleAndDelRemoves)
{
    TForm1& form = Shown();
    QTreeWidgetItem* row = Pick("Sport 5", "News");
    DoubleClick(row);
    EXPECT_EQ(form.BookmarkList, Numbers({"News"}));
    EXPECT_EQ(Image(row), IMAGE_BOOKMARK_AHEAD);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(form.BookmarkList.empty());
    EXPECT_EQ(Image(row), IMAGE_NONE);
    DoubleClick(row);
    EXPECT_EQ(form.BookmarkList, Numbers({"News"}));
    DoubleClick(row);
    EXPECT_TRUE(form.BookmarkList.empty());
    EXPECT_EQ(Image(row), IMAGE_NONE);
    // Without a current row the commands do nothing.
    form.ProgramList.setCurrentItem(nullptr);
    form.ProgramListDblClick();
    form.Addtobookmark1Click();
    EXPECT_TRUE(form.BookmarkList.empty());
}

} // namespace
