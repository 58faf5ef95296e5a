// The View and Search menus on a real TForm1: favourites only and the theme list with their check marks, what
// runs now and this evening, Year, Past events, Enter in the filter box, the identifier column, the find dialog;
// and the Provider menu's checks after clicks that load nothing, during a scan and when a file has gone.
#include "UFakeCard.h"
#include "UGuideText.h"
#include "UWindowFixture.h"

#include "../support/UTempFolder.h"
#include "UDplusRecording.h"
#include "UGuideDescription.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

/// A programme on 9 December 2025, from start to stop ("HHMM", UTC).
std::string Programme(const char* channel, const char* start, const char* stop, const char* ppv, const char* id,
                      const char* title, const char* theme, const char* desc)
{
    return GuideProgramme(channel, std::string("20251209") + start, std::string("20251209") + stop, ppv, id, title,
                          theme, desc);
}

/// Channels "Uno" (1) and "dos" (2) on 9 December 2025; the fake clock stands at noon. In tree order "dos"
/// comes first: it runs "Running" now, "Uno" runs "Noticias"; at 20:00 only "Uno" runs something, "Cena" (its
/// "Tarde" ends at 20:00 exactly).
const std::string GUIDE = GuideHead({"Uno", "dos"}) +
                          Programme("00000001", "0800", "0900", "1", "101", "Early", "News", "Morning WAR report") +
                          Programme("00000001", "1130", "1230", "2", "102", "Noticias", "News", "") +
                          Programme("00000001", "1230", "2000", "3", "103", "Tarde", "Film", "Long afternoon") +
                          Programme("00000001", "2000", "2100", "4", "104", "Cena", "Film", "Evening show, 1995.") +
                          Programme("00000001", "2100", "2200", "5", "105", "Late", "Sport", "") +
                          Programme("00000002", "0900", "1100", "6", "201", "Before", "Film", "Ended at eleven.") +
                          Programme("00000002", "1100", "1300", "7", "202", "Running", "Film", "Drama, 1999.") +
                          Programme("00000002", "1300", "1400", "8", "150", "After", "Documental", "A war story.") +
                          GUIDE_END;

struct TViewTest : TWindowFixture
{
    TFakeCard Card;

    /// The guide as "Canal" shown at start, with the extra settings given.
    TForm1& StartWithGuide(const std::string& mainKeys = "", const std::string& sections = "")
    {
        Folder.Write("orbilista/Canal.xml", GUIDE);
        Folder.Write("Orbilista.ini", "[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n" + mainKeys + sections);
        return Start();
    }
    TForm1& Start() { return TWindowFixture::Start(TFakeCard::Table()); }
    TSettingsFile StoredSettings() const { return TSettingsFile(Folder / "Orbilista.ini"); }
    /// The titles of the list's rows (Short description column), in the order shown.
    QStringList Titles() const
    {
        QStringList titles;
        for (int i = 0; i < Form->ProgramList.topLevelItemCount(); ++i)
            titles << Form->ProgramList.topLevelItem(i)->text(2);
        return titles;
    }
    QStringList ChildLabels(int root) const
    {
        QStringList labels;
        const QTreeWidgetItem* node = Form->ChannelTree.topLevelItem(root);
        for (int i = 0; node && i < node->childCount(); ++i)
            labels << node->child(i)->text(0);
        return labels;
    }
    void Select(const QString& channel) const
    {
        const auto found = Form->ChannelTree.findItems(channel, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << channel.toStdString();
        Form->ChannelTree.setCurrentItem(found.first());
    }
    QAction* ProviderItem(const QString& caption) const
    {
        for (QAction* item : Form->Providers1.actions())
            if (item->text() == caption) return item;
        return nullptr;
    }
    QAction* Bias(int bias) const { return Form->Hourbias1.actions()[bias + 12]; }
};

TEST_F(TViewTest, ThemeListAndFavoritesExcludeEachOther)
{
    TForm1& form = StartWithGuide("OnlyFav=1\r\n");
    ASSERT_TRUE(form.OnlyFavorites1.isChecked());
    ASSERT_EQ(form.ChannelTree.topLevelItemCount(), 1);
    EXPECT_EQ(form.ChannelTree.topLevelItem(0)->text(0), QStringLiteral("Canal favorites"));

    // Theme list while Favorites is checked: Favorites is cleared, the provider node lists the themes, and the
    // menus that work on channels are greyed; the stored choice stays for the next start.
    form.themelist1.trigger();
    EXPECT_TRUE(form.themelist1.isChecked());
    EXPECT_FALSE(form.OnlyFavorites1.isChecked());
    EXPECT_TRUE(form.View.ThemeView);
    EXPECT_FALSE(form.View.OnlyFav);
    ASSERT_EQ(form.ChannelTree.topLevelItemCount(), 1);
    EXPECT_EQ(form.ChannelTree.topLevelItem(0)->text(0), QStringLiteral("Canal"));
    EXPECT_EQ(ChildLabels(0), (QStringList{"Documental", "Film", "News", "Sport"}));
    EXPECT_EQ(Titles(), QStringList{"After"});
    EXPECT_FALSE(form.Saveto1.menuAction()->isEnabled());
    EXPECT_FALSE(form.Search1.isEnabled());
    EXPECT_TRUE(StoredSettings().ReadBool("MAIN", "onlyfav", false));

    // Favorites while the theme view is on: Theme list is cleared and only the favourites node is shown.
    form.OnlyFavorites1.trigger();
    EXPECT_TRUE(form.OnlyFavorites1.isChecked());
    EXPECT_FALSE(form.themelist1.isChecked());
    EXPECT_FALSE(form.View.ThemeView);
    ASSERT_EQ(form.ChannelTree.topLevelItemCount(), 1);
    EXPECT_EQ(form.ChannelTree.topLevelItem(0)->text(0), QStringLiteral("Canal favorites"));
    EXPECT_TRUE(form.Saveto1.menuAction()->isEnabled());
    EXPECT_TRUE(form.Search1.isEnabled());

    // Favorites off writes the choice and brings the provider node back.
    form.OnlyFavorites1.trigger();
    EXPECT_FALSE(StoredSettings().ReadBool("MAIN", "onlyfav", true));
    EXPECT_EQ(form.ChannelTree.topLevelItemCount(), 2);
    EXPECT_EQ(ChildLabels(0), (QStringList{"dos", "Uno"}));

    // Theme list on and off again: the channel view comes back, nothing stored changes.
    form.themelist1.trigger();
    form.themelist1.trigger();
    EXPECT_FALSE(form.themelist1.isChecked());
    EXPECT_EQ(ChildLabels(0), (QStringList{"dos", "Uno"}));
    EXPECT_TRUE(form.Search1.isEnabled());
    EXPECT_FALSE(StoredSettings().ReadBool("MAIN", "onlyfav", true));
}

TEST_F(TViewTest, WithNothingLoadedTheViewSwitchesKeepTheirMarks)
{
    Folder.Write("Orbilista.ini", "[Main]\r\nOnlyFav=1\r\n");
    TForm1& form = Start();
    ASSERT_EQ(form.ChannelTree.topLevelItemCount(), 0);
    form.themelist1.trigger();
    EXPECT_FALSE(form.themelist1.isChecked());
    EXPECT_FALSE(form.View.ThemeView);
    form.OnlyFavorites1.trigger();
    EXPECT_TRUE(form.OnlyFavorites1.isChecked());
    EXPECT_TRUE(form.View.OnlyFav);
    EXPECT_TRUE(StoredSettings().ReadBool("MAIN", "onlyfav", false));
    // Search opens nothing either.
    form.Search1.trigger();
    EXPECT_TRUE(Dialogs.FindRequests.isEmpty());
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('|').toStdString();
}

TEST_F(TViewTest, NowAndTheEveningHoursListPerChannelWhatRunsAndWhatFollows)
{
    TForm1& form = StartWithGuide();
    struct TRow
    {
        const char* Name;
        QAction* Item;
        QStringList Titles;
    };
    const TRow rows[] = {
        {"now, 12:00", &form.Whatsnow1, {"Running", "After", "Noticias", "Tarde"}},
        {"19:00", &form.N181, {"Tarde", "Cena"}},
        {"20:00: a start at the hour runs, an end at the hour does not", &form.N202, {"Cena", "Late"}},
        {"21:00: the last programme has no next", &form.N201, {"Late"}},
        {"22:00: nothing runs", &form.N222, {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        row.Item->trigger();
        EXPECT_EQ(Titles(), row.Titles);
    }
    // The now mode shows the time since the start or until it.
    form.Whatsnow1.trigger();
    EXPECT_EQ(form.ProgramList.topLevelItem(0)->text(1), QStringLiteral("11:00  > 1:00"));
    EXPECT_EQ(form.ProgramList.topLevelItem(1)->text(1), QStringLiteral("13:00  < 1:00"));
    EXPECT_TRUE(form.ProgramList.topLevelItem(0)->text(0).endsWith(QStringLiteral("   dos")));
}

TEST_F(TViewTest, YearRefillsAtOnceAndPastEventsAtTheNextFill)
{
    TForm1& form = StartWithGuide();
    ASSERT_EQ(Titles(), (QStringList{"Before", "Running", "After"}));
    form.Year1.trigger();
    EXPECT_TRUE(form.View.showyear);
    EXPECT_TRUE(StoredSettings().ReadBool("MAIN", "showyear", false));
    EXPECT_EQ(Titles(), (QStringList{"Before", "Running    1999", "After"}));

    form.Pastevents1.trigger();
    EXPECT_FALSE(form.Pastevents1.isChecked());
    EXPECT_FALSE(StoredSettings().ReadBool("MAIN", "pastevents", true));
    EXPECT_EQ(Titles(), (QStringList{"Before", "Running    1999", "After"}));
    Select(QStringLiteral("Uno"));
    EXPECT_EQ(Titles(), (QStringList{"Noticias", "Tarde", "Cena    1995", "Late"}));

    form.Year1.trigger();
    form.Pastevents1.trigger();
    EXPECT_FALSE(StoredSettings().ReadBool("MAIN", "showyear", true));
    EXPECT_TRUE(StoredSettings().ReadBool("MAIN", "pastevents", false));
    EXPECT_EQ(Titles(), (QStringList{"Noticias", "Tarde", "Cena", "Late"}));
}

TEST_F(TViewTest, EnterInTheFilterBoxRefillsTheSelectedChannel)
{
    TForm1& form = StartWithGuide("filterbox=1\r\nshowyear=1\r\n");
    ASSERT_TRUE(form.Edit1.isVisibleTo(&form));
    // Typing alone does not refill.
    QTest::keyClicks(&form.Edit1, QStringLiteral("WAR"));
    EXPECT_EQ(Titles(), (QStringList{"Before", "Running    1999", "After"}));
    QTest::keyClick(&form.Edit1, Qt::Key_Return);
    EXPECT_EQ(Titles(), QStringList{"After"});
    // A year condition with a word after it; the filter stays in force when the box is hidden.
    form.Edit1.setText(QStringLiteral(">1995 film"));
    QTest::keyClick(&form.Edit1, Qt::Key_Enter);
    EXPECT_EQ(Titles(), QStringList{"Running    1999"});
    form.Filterbox1.trigger();
    EXPECT_FALSE(form.Edit1.isVisibleTo(&form));
    Select(QStringLiteral("Uno"));
    EXPECT_EQ(Titles(), QStringList{"Cena    1995"});
}

TEST_F(TViewTest, TheIdentifierColumnComesOnceAndGoesWithoutARefill)
{
    TForm1& form = StartWithGuide();
    ASSERT_EQ(form.ProgramList.columnCount(), 5);
    form.IDPPVID1.trigger();
    ASSERT_EQ(form.ProgramList.columnCount(), 6);
    EXPECT_EQ(form.View.ColumnCount, 6);
    EXPECT_EQ(form.ProgramList.headerItem()->text(5), QStringLiteral("ID - PPVID (HEX)"));
    EXPECT_EQ(form.ProgramList.columnWidth(5), 180);
    // Refilled at once: every row has its identifiers, the programme id then the pay-per-view id.
    EXPECT_EQ(form.ProgramList.topLevelItem(0)->text(5), QStringLiteral("000000C9 - 00000006"));
    for (int i = 0; i < form.ProgramList.topLevelItemCount(); ++i)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8} - [0-9A-F]{8}$"))
                        .match(form.ProgramList.topLevelItem(i)->text(5))
                        .hasMatch());
    // Its header sorts by the identifier text.
    form.ProgramListColumnClick(5);
    EXPECT_EQ(Titles(), (QStringList{"After", "Before", "Running"}));
    // A drag is held between 100 and 300.
    form.ProgramList.header()->resizeSection(5, 40);
    EXPECT_EQ(form.ProgramList.columnWidth(5), 100);
    form.ProgramList.header()->resizeSection(5, 900);
    EXPECT_EQ(form.ProgramList.columnWidth(5), 300);

    // Off: the column goes, the rows stay as they were filled.
    form.IDPPVID1.trigger();
    EXPECT_EQ(form.ProgramList.columnCount(), 5);
    EXPECT_EQ(form.View.ColumnCount, 5);
    EXPECT_EQ(Titles(), (QStringList{"After", "Before", "Running"}));
    EXPECT_EQ(form.Rows()[0].SubItems.size(), 5u);
    // On again: still exactly one identifier column, back at its width.
    form.IDPPVID1.trigger();
    ASSERT_EQ(form.ProgramList.columnCount(), 6);
    EXPECT_EQ(form.ProgramList.headerItem()->text(5), QStringLiteral("ID - PPVID (HEX)"));
    EXPECT_EQ(form.ProgramList.columnWidth(5), 180);

    // The stored column widths stay five keys.
    form.close();
    const TSettingsFile settings = StoredSettings();
    for (int column = 0; column < 5; ++column)
        EXPECT_NE(settings.ReadInteger("MAIN", "plcsize" + std::to_string(column), -1), -1) << column;
    EXPECT_EQ(settings.ReadInteger("MAIN", "plcsize5", -1), -1);
}

TEST_F(TViewTest, SearchListsWhatHoldsTheTextInTitleThemeOrSummaryInAnyCase)
{
    TForm1& form = StartWithGuide();
    struct TRow
    {
        const char* Name;
        QString Text;
        QStringList Titles;
    };
    const TRow rows[] = {
        {"summary", QStringLiteral("war"), {"After", "Early"}},
        {"theme", QStringLiteral("fILM"), {"Before", "Running", "Tarde", "Cena"}},
        {"title", QStringLiteral("NOTI"), {"Noticias"}},
        {"nothing", QStringLiteral("zzz"), {}},
        {"empty text finds nothing", QString(), {}},
    };
    QString previous;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        form.Search1.trigger();
        ASSERT_TRUE(Dialogs.FindOpen());
        // The dialog opens with the text of the search before.
        EXPECT_EQ(Dialogs.FindRequests.back(), previous);
        ASSERT_TRUE(Dialogs.PressFind(row.Text));
        EXPECT_FALSE(Dialogs.FindOpen());
        EXPECT_EQ(Titles(), row.Titles);
        previous = row.Text;
    }
    // Rows carry their channel after the day.
    form.Search1.trigger();
    Dialogs.PressFind(QStringLiteral("war"));
    EXPECT_TRUE(form.ProgramList.topLevelItem(0)->text(0).endsWith(QStringLiteral("   dos")));

    // A dialog left open while the theme view came on lists nothing when Find is pressed at last.
    form.Search1.trigger();
    form.themelist1.trigger();
    const QStringList themeRows = Titles();
    ASSERT_TRUE(Dialogs.PressFind(QStringLiteral("film")));
    EXPECT_EQ(Titles(), themeRows);
    EXPECT_EQ(form.View.FindText, "film");
}

TEST_F(TViewTest, AProviderWhoseFileHasGoneLeavesTheChecksWhereTheyWere)
{
    Folder.Write("orbilista/Gone.xml", GUIDE);
    TForm1& form = StartWithGuide("", "[Canal]\r\nhoffset=1\r\n");
    QAction* canal = ProviderItem(QStringLiteral("Canal"));
    QAction* gone = ProviderItem(QStringLiteral("Gone"));
    ASSERT_TRUE(canal && gone);
    ASSERT_TRUE(canal->isChecked());
    std::filesystem::remove(Data("Gone.xml"));
    gone->trigger();
    EXPECT_TRUE(canal->isChecked());
    EXPECT_FALSE(gone->isChecked());
    EXPECT_EQ(form.Store.ProviderName, "Canal");
    EXPECT_EQ(form.ProgramList.topLevelItemCount(), 3);
    // The favourites view's disabled Hour bias menu stays disabled after such a click.
    form.Favorites1.trigger();
    ASSERT_FALSE(form.Hourbias1.menuAction()->isEnabled());
    gone->trigger();
    EXPECT_TRUE(form.Favorites1.isChecked());
    EXPECT_FALSE(gone->isChecked());
    EXPECT_FALSE(form.Hourbias1.menuAction()->isEnabled());
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('|').toStdString();

    // With nothing shown, the clicked item is not left checked either.
    Folder.Write("orbilista/Gone.xml", GUIDE);
    Folder.Write("Orbilista.ini", "");
    TForm1& empty = Start();
    std::filesystem::remove(Data("Gone.xml"));
    QAction* goneAgain = ProviderItem(QStringLiteral("Gone"));
    ASSERT_TRUE(goneAgain);
    goneAgain->trigger();
    EXPECT_FALSE(goneAgain->isChecked());
    EXPECT_EQ(empty.ChannelTree.topLevelItemCount(), 0);
}

TEST_F(TViewTest, DuringAScanBiasAndProviderClicksAreRefusedAndTheGuideKeepsTheStartedBias)
{
    const auto read = ReadGuideDescription(std::string(ORBILISTA_TEST_SOURCE_DIR) + "/fixtures/dplus-small.guide");
    ASSERT_TRUE(read.Ok) << read.Message;
    const TDplusRecordingResult recording = BuildDplusRecording(read.Guide);
    ASSERT_TRUE(recording.Ok) << recording.Message;
    Folder.Write("orbilista/Other.xml", GUIDE);
    TForm1& form = StartWithGuide("", "[Canal]\r\nhoffset=2\r\n[prov1]\r\nName=Digital+\r\n");
    ASSERT_EQ(form.HourBias, 2);
    QAction* canal = ProviderItem(QStringLiteral("Canal"));
    QAction* other = ProviderItem(QStringLiteral("Other"));
    ASSERT_TRUE(canal && other && canal->isChecked());

    form.Scan1.actions()[0]->trigger();
    ASSERT_TRUE(form.CardOpen());
    Card.Deliver(recording.Bytes);
    form.Timer2Timer();
    const QString busy = QStringLiteral("A scan is running: the guide can be changed once it has ended.");
    // An hour-bias click: refused before the bias or its mark change.
    Bias(-5)->trigger();
    EXPECT_EQ(Dialogs.Messages, QStringList{busy});
    EXPECT_EQ(form.HourBias, 2);
    EXPECT_TRUE(Bias(2)->isChecked());
    EXPECT_FALSE(Bias(-5)->isChecked());
    // A provider click: refused, the check stays on the provider it was on.
    other->trigger();
    EXPECT_EQ(Dialogs.Messages, (QStringList{busy, busy}));
    EXPECT_TRUE(canal->isChecked());
    EXPECT_FALSE(other->isChecked());
    EXPECT_EQ(form.Store.ProviderName, "Digital+");

    // Whatever the window's bias does meanwhile, the scan is saved with the one it began with: the file holds
    // the broadcast times.
    form.HourBias = -5;
    Card.Deliver(recording.Bytes);
    form.Timer2Timer();
    Card.Deliver(recording.Bytes);
    form.Timer2Timer();
    ASSERT_FALSE(form.CardOpen());
    const std::string saved = Folder.Read("orbilista/Digital+.xml");
    EXPECT_NE(saved.find("start=\"20250328000000"), std::string::npos);
    EXPECT_NE(saved.find("start=\"20250328235900"), std::string::npos);
    EXPECT_EQ(Dialogs.Messages.size(), 2);
}

TEST(TQtFindDialog, OpensBesideTheWindowAndCallsBackOnFindOnly)
{
    QWidget window;
    TQtDialogs dialogs;
    dialogs.SetParent(&window);
    QStringList found;
    dialogs.OpenFind(QStringLiteral("abc"), [&](const QString& text) { found << text; });
    // It returns at once with the dialog shown; asking again brings the same one forward.
    auto* dialog = window.findChild<QDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    dialogs.OpenFind(QStringLiteral("other"), [&](const QString& text) { found << "second " + text; });
    EXPECT_EQ(window.findChildren<QDialog*>().size(), 1);
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
    field->setText(QStringLiteral("Drama"));
    dialog->findChild<QPushButton*>()->click();
    EXPECT_EQ(found, QStringList{"second Drama"});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<QDialog*>(), nullptr);

    // Closed without Find: nothing is called.
    dialogs.OpenFind(QString(), [&](const QString& text) { found << text; });
    ASSERT_NE(window.findChild<QDialog*>(), nullptr);
    window.findChild<QDialog*>()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<QDialog*>(), nullptr);
    EXPECT_EQ(found.size(), 1);
}

} // namespace
