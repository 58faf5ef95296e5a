// The window's companions on a real TForm1, offscreen: the tray icon with minimising and restoring, the about box,
// the debug log object, and what a screen reader is told about the controls.
#include "UGuideText.h"
#include "UHelp.h"
#include "UWindowFixture.h"
#include "UnitDebug.h"

#include "../support/UTempFolder.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QFontInfo>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

/// One channel "Uno" with one programme running at noon on 9 December 2025 (the fake clock's moment).
const std::string GUIDE =
    GuideHead({"Uno"}) +
    GuideProgramme("00000001", "202512091100", "202512091300", "3", "202", "Running", "Film", "Drama, 1999.") +
    GUIDE_END;

struct TTrayTest : TWindowFixture
{
    TForm1& StartShown()
    {
        Start().show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        return *Form;
    }
    /// Minimises the window and lets the minimise hook run.
    static void Minimise(TForm1& form)
    {
        form.setWindowState(form.windowState() | Qt::WindowMinimized);
        QTest::qWait(20);
    }
};

TEST_F(TTrayTest, TheIconIsAddedAtStartUpAndRemovedAtClose)
{
    TForm1& form = StartShown();
    EXPECT_EQ(Tray.Adds, 1);
    EXPECT_TRUE(Tray.Shown());
    EXPECT_EQ(Tray.Tip, QStringLiteral("Orbilista"));
    ASSERT_FALSE(form.windowIcon().isNull());
    EXPECT_EQ(Tray.Icon.cacheKey(), form.windowIcon().cacheKey());
    form.close();
    EXPECT_EQ(Tray.Removes, 1);
    EXPECT_FALSE(Tray.Shown());
    // The window that goes after its close removes nothing more; one that goes without a close takes its icon.
    Form.reset();
    EXPECT_EQ(Tray.Removes, 1);
    Start();
    Form.reset();
    EXPECT_FALSE(Tray.Shown());
}

TEST_F(TTrayTest, MinimisingHidesIntoTheTrayAndOnlyALeftClickBringsItBack)
{
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised before" : "normal before");
        TForm1& form = StartShown();
        if (maximised) form.setWindowState(Qt::WindowMaximized);
        Minimise(form);
        ASSERT_TRUE(QTest::qWaitFor([&form] { return form.isHidden(); }, 2000));
        for (const auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick,
                                  QSystemTrayIcon::Unknown}) {
            ASSERT_TRUE(Tray.Click(reason));
            QTest::qWait(10);
            EXPECT_TRUE(form.isHidden()) << "reason " << reason;
        }
        // Another window has the focus meanwhile; the click brings the window in front of it.
        form.Help1Click();
        ASSERT_TRUE(QTest::qWaitFor([&form] { return form.AboutBox().isActiveWindow(); }, 2000));
        ASSERT_TRUE(Tray.Click(QSystemTrayIcon::Trigger));
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.isMinimized());
        EXPECT_EQ(form.isMaximized(), maximised);
        EXPECT_TRUE(QTest::qWaitFor([&form] { return form.isActiveWindow(); }, 2000));
        // Shown again, the window stays shown: the hook that hid it has nothing left to do.
        QTest::qWait(20);
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(TTrayTest, WithoutATrayMinimisingLeavesTheWindowInTheTaskBar)
{
    struct TRow
    {
        const char* Name;
        bool HasTrayService;
    };
    for (const TRow& row : {TRow{"no notification area", true}, TRow{"no tray at all", false}}) {
        SCOPED_TRACE(row.Name);
        Form.reset();
        Tray = TFakeTray();
        Tray.Available = false;
        Form = std::make_unique<TForm1>(TFormServices{TFolders(Folder.Folder()), Dialogs, Desktop, Clock,
                                                      TFakeCapture::Table(), row.HasTrayService ? &Tray : nullptr});
        TForm1& form = *Form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        Minimise(form);
        EXPECT_TRUE(form.isMinimized());
        EXPECT_TRUE(form.isVisible());
        // A tray that turns up later: a click on a window that is not hidden does nothing.
        Tray.Available = true;
        Tray.Click(QSystemTrayIcon::Trigger);
        EXPECT_TRUE(form.isMinimized());
        EXPECT_TRUE(form.isVisible());
        form.setWindowState(Qt::WindowNoState);
        QTest::qWait(10);
        Tray.Click(QSystemTrayIcon::Trigger);
        EXPECT_FALSE(form.isMinimized());
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(TTrayTest, AfterCloseMinimisingNoLongerHides)
{
    TForm1& form = StartShown();
    form.FormClose();
    Minimise(form);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(TTrayTest, HelpTwiceThenOk)
{
    TForm1& form = StartShown();
    TAboutBox& box = form.AboutBox();
    EXPECT_FALSE(box.isVisible());
    form.Help1.trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_TRUE(box.isVisible());
    form.Help1.trigger();
    EXPECT_TRUE(box.isVisible());
    // Not modal: the main window stays usable.
    EXPECT_FALSE(box.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Centred on the screen when first shown.
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    EXPECT_LE((box.frameGeometry().center() - screenCentre).manhattanLength(), 2);

    // The box's face: a tool window without caption text, fixed client size, always on top.
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(box.windowTitle().trimmed().isEmpty());
    EXPECT_EQ(box.size(), QSize(307, 241));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_EQ(box.palette().color(QPalette::Window), box.palette().color(QPalette::Button));
    EXPECT_EQ(QFontInfo(box.font()).pixelSize(), 11);
    EXPECT_EQ(QFontInfo(box.font()).family(), QStringLiteral("Liberation Sans"));
    // The three controls at their design places.
    EXPECT_EQ(box.Panel1.geometry(), QRect(8, 8, 289, 201));
    EXPECT_EQ(box.Panel1.frameShape(), QFrame::Panel);
    EXPECT_EQ(box.Panel1.frameShadow(), QFrame::Raised);
    EXPECT_EQ(box.Memo1.geometry(), QRect(24, 24, 257, 169));
    EXPECT_FALSE(box.Memo1.isReadOnly());
    EXPECT_EQ(box.OKButton.geometry(), QRect(111, 212, 75, 25));
    EXPECT_EQ(box.OKButton.text(), QStringLiteral("OK"));
    EXPECT_TRUE(box.OKButton.isDefault());
    // The memo's eleven lines, blanks and all; the degree sign is the Latin-1 0xBA.
    const QStringList lines = {
        "",
        "   Astra 19.2\u00BA E:",
        "",
        "       France         12363   -   V -  27500  ",
        "       Spain           10847   -   V -  22000  ",
        "       Holland        11355   -   V -  27500  ",
        "",
        "  Hotbird 13\u00BA E:",
        "",
        "      Italy              11366   -   V -  27500  ",
        "      Poland         10719   -   V -  27500 ",
    };
    EXPECT_EQ(box.Memo1.toPlainText().split(QLatin1Char('\n')), lines);

    QTest::mouseClick(&box.OKButton, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    // Shown again, it keeps its place.
    const QPoint place = box.pos();
    form.Help1.trigger();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.pos(), place);
}

QString AccessibleText(QObject* object, QAccessible::Text kind)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face != nullptr ? face->text(kind) : QStringLiteral("<no interface>");
}

/// Every item of the menu and of its submenus, as a screen reader meets them: "<menu> > <item>" for each item
/// without a name.
void CollectUnnamedItems(QMenu& menu, QStringList& unnamed)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->childCount(), menu.actions().size());
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* item = face->child(i);
        if (item->role() == QAccessible::Separator) continue;
        if (item->text(QAccessible::Name).isEmpty()) unnamed << menu.title() + " > " + QString::number(i);
    }
    for (QAction* action : menu.actions())
        if (QMenu* sub = action->menu()) CollectUnnamedItems(*sub, unnamed);
}

TEST_F(TTrayTest, AScreenReaderFindsEveryControlByName)
{
    Folder.Write("orbilista/Canal.xml", GUIDE);
    Settings("[Main]\r\nProvider=" + Data("Canal.xml") + "\r\n[lng1]\r\nName=English\r\n[Prov1]\r\nName=Canal\r\n");
    TForm1& form = StartShown();
    form.Help1.trigger();
    TAboutBox& box = form.AboutBox();

    const std::pair<QObject*, const char*> named[] = {
        {&form, "Orbilista"},
        {&form.MainMenu1, "MainMenu1"},
        {&form.ChannelTree, "ChannelTree"},
        {&form.ProgramList, "ProgramList"},
        {&form.DescText, "DescText"},
        {&form.Edit1, "Edit1"},
        {&form.ProgressBar1, "ProgressBar1"},
        {&form.StatusBar1, "StatusBar1"},
        {&form.PopupMenu1, "PopupMenu1"},
        {&form.PopupMenu2, "PopupMenu2"},
        {&box, "AboutBox"},
        {&box.Panel1, "Panel1"},
        {&box.Memo1, "Memo1"},
        {&box.OKButton, "OK"},
    };
    for (const auto& [object, name] : named)
        EXPECT_EQ(AccessibleText(object, QAccessible::Name), QString::fromLatin1(name));
    const QList<QLabel*> panels = form.StatusBar1.findChildren<QLabel*>();
    ASSERT_EQ(panels.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(AccessibleText(panels[i], QAccessible::Name), QStringLiteral("StatusBar1 panel %1").arg(i + 1));
        // The panel's text follows what the window shows.
        EXPECT_EQ(AccessibleText(panels[i], QAccessible::Description), form.StatusBar1.Text(i));
    }
    EXPECT_EQ(AccessibleText(panels[0], QAccessible::Description), QStringLiteral("  Channels : 1"));
    form.StatusBar1.SetText(2, QStringLiteral("Done"));
    EXPECT_EQ(AccessibleText(panels[2], QAccessible::Description), QStringLiteral("Done"));

    // Every menu item, in the menu bar, its menus and the pop-up menus, carries its caption.
    QStringList unnamed;
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&form.MainMenu1);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->childCount(), 8);
    for (int i = 0; i < bar->childCount(); ++i)
        if (bar->child(i)->text(QAccessible::Name).isEmpty()) unnamed << "menu bar > " + QString::number(i);
    for (QMenu* menu : {&form.Providers1, &form.Saveto1, &form.Laguage1, &form.Bookmark1, &form.View1, &form.Scan1,
                        &form.PopupMenu1, &form.PopupMenu2})
        CollectUnnamedItems(*menu, unnamed);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();

    // The progress bar's value, and the list's rows cell by cell.
    QAccessibleInterface* progress = QAccessible::queryAccessibleInterface(&form.ProgressBar1);
    ASSERT_NE(progress->valueInterface(), nullptr);
    EXPECT_EQ(form.ProgressBar1.value(), 50);
    EXPECT_EQ(progress->valueInterface()->currentValue().toInt(), 50);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&form.ProgramList);
    ASSERT_NE(list->tableInterface(), nullptr);
    ASSERT_EQ(form.ProgramList.topLevelItemCount(), 1);
    EXPECT_EQ(list->tableInterface()->rowCount(), 1);
    const QTreeWidgetItem* row = form.ProgramList.topLevelItem(0);
    EXPECT_EQ(row->text(2), QStringLiteral("Running"));
    for (int column = 0; column < form.ProgramList.columnCount(); ++column) {
        QAccessibleInterface* cell = list->tableInterface()->cellAt(0, column);
        ASSERT_NE(cell, nullptr) << "column " << column;
        EXPECT_EQ(cell->text(QAccessible::Name), row->text(column)) << "column " << column;
    }
    // The description's text.
    QAccessibleInterface* desc = QAccessible::queryAccessibleInterface(&form.DescText);
    ASSERT_NE(desc->textInterface(), nullptr);
    EXPECT_EQ(desc->textInterface()->text(0, desc->textInterface()->characterCount()), form.DescText.toPlainText());
}

TEST(TDebugTest, TheDebugLogWritesNothing)
{
    TTempFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Folder());
    {
        const TDebug debug;
        EXPECT_EQ(debug.FileName(), "log.log");
        EXPECT_FALSE(debug.HasWriter());
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.Folder()));
    std::filesystem::current_path(before);
}

} // namespace
