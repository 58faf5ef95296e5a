// A real TForm1, offscreen: first start, stored layout, pane dragging, menus, commands and refused writes.
#include "UAnchors.h"
#include "UFakeServices.h"
#include "UHelp.h"

#include "../support/UTempFolder.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives a test its own temporary folder and fake dialogs, desktop and clock, so a real form can
// run without touching the user's settings or waiting for an answer. The usual order is
// GivenSettings, then Start or StartShown, then commands on the form, then close(), which writes
// the state back for Main and Settings to read. Form is declared last, so it is destroyed before
// the fakes and the folder it was built on.
struct TWindowTest : testing::Test
{
    TTempFolder Folder;
    TFakeDialogs Dialogs;
    TFakeDesktop Desktop;
    TFakeClock Clock;
    std::unique_ptr<TForm1> Form;

    void GivenSettings(const std::string& text) { Folder.Write("Orbilista.ini", text); }

    // Settings have to be written before this call, because the constructor reads them. A second
    // call builds the new form before the old one is destroyed, and a reference returned earlier
    // is dangling afterwards.
    TForm1& Start(TDVBCoreTable capture = TFakeCapture::Table())
    {
        Form = std::make_unique<TForm1>(TFormServices{TFolders(Folder.Folder()), Dialogs, Desktop, Clock, capture});
        return *Form;
    }
    // show() merely asks for the window. Waiting for exposure lets the size, position and
    // visibility checks run against a window that is really on screen.
    TForm1& StartShown(TDVBCoreTable capture = TFakeCapture::Table())
    {
        Start(capture).show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        return *Form;
    }
    // Builds a new reader from the path on each call, so a check made after a command or a close
    // does not see values read earlier.
    TSettingsFile Settings() const { return TSettingsFile(Folder / "Orbilista.ini"); }
    // The fallback is a number no check expects, so a key that was not written fails its
    // comparison instead of passing as 0.
    int Main(const char* key) const { return Settings().ReadInteger("Main", key, -99999); }
};

TEST_F(TWindowTest, TheTitleNamesTheFolderInUseUnlessItIsTheProgramFolder)
{
    // With a single folder for everything the title is the bare name.
    EXPECT_EQ(Start().windowTitle(), QStringLiteral("Orbilista"));
    // The per-user layout: the settings folder plays the program folder's part, the guides have a folder of their own.
    const std::string settings = (Folder / "config").string();
    const std::string data = (Folder / "share" / "orbilista").string();
    // Just the parent is created here. The guide folder below it has to be made by start-up, which
    // is checked further down.
    std::filesystem::create_directories(Folder / "share");
    Form = std::make_unique<TForm1>(
        TFormServices{TFolders(settings, data), Dialogs, Desktop, Clock, TFakeCapture::Table(), nullptr, settings});
    EXPECT_EQ(Form->windowTitle().toStdString(), "Orbilista - " + settings);
    EXPECT_TRUE(std::filesystem::is_directory(data));
    // With a separate data folder, the guide folder must not also appear beside the settings, as
    // it does when one folder serves both.
    EXPECT_FALSE(std::filesystem::exists(Folder / "config" / "orbilista"));
}

TEST_F(TWindowTest, FirstStartWithoutASettingsFile)
{
    TForm1& form = StartShown();
    EXPECT_EQ(form.size(), QSize(796, 445));
    const QRect area = form.screen()->availableGeometry();
    // No position is stored, so the window is centred in the usable screen area. The area's own
    // origin counts, since a panel can push it away from 0.
    EXPECT_EQ(form.pos(), QPoint(area.x() + (area.width() - 796) / 2, area.y() + (area.height() - 445) / 2));
    EXPECT_EQ(form.ChannelTree.width(), 193);
    EXPECT_EQ(form.DescText.height(), 142);
    // The list starts one pixel after the 193 wide tree, and its width is what remains: 796 - 193
    // - 6 = 597.
    EXPECT_EQ(form.ProgramList.x(), 194);
    EXPECT_EQ(form.ProgramList.width(), 597);
    EXPECT_EQ(form.DescText.y() + form.DescText.height(), form.ProgressBar1.y());
    EXPECT_EQ(form.ProgramList.height(), form.DescText.y() - 1);
    // The panes are cast to QWidget* because a braced list in a range-for needs one common element
    // type.
    for (QWidget* pane : {static_cast<QWidget*>(&form.ChannelTree), static_cast<QWidget*>(&form.ProgramList),
                          static_cast<QWidget*>(&form.DescText)}) {
        EXPECT_EQ(pane->palette().color(QPalette::Base), QColor(Qt::black));
        EXPECT_EQ(pane->palette().color(QPalette::Text), QColor(Qt::white));
        EXPECT_EQ(pane->font().family(), QStringLiteral("Arial"));
    }
    EXPECT_TRUE(form.Laguage1.actions().isEmpty());
    EXPECT_TRUE(form.Scan1.actions().isEmpty());
    // The scan menu is empty because there are no provider sections, yet it stays enabled: the
    // capture library was accepted.
    EXPECT_TRUE(form.Scan1.isEnabled());
    EXPECT_FALSE(form.OnlyFavorites1.isChecked());
    EXPECT_FALSE(form.Year1.isChecked());
    EXPECT_TRUE(form.Pastevents1.isChecked());
    EXPECT_TRUE(form.notification1.isChecked());
    EXPECT_FALSE(form.Filterbox1.isChecked());
    EXPECT_FALSE(form.Edit1.isVisible());
    EXPECT_FALSE(form.ScanTimer.isActive());
    EXPECT_TRUE(form.Timer1.isActive());
    EXPECT_EQ(form.Timer1.interval(), 30000);
    EXPECT_FALSE(form.Timer2.isActive());
    EXPECT_EQ(form.Store.ProgramCount.load(), 0);
    // The start time comes from the injected clock, so it can be compared exactly.
    EXPECT_EQ(form.Store.ScanStart, Clock.Moment);
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join('|').toStdString();
    EXPECT_TRUE(std::filesystem::is_directory(Folder / "orbilista"));
    // Start-up already wrote the filter box state.
    EXPECT_EQ(Folder.Read("Orbilista.ini"), "[Main]\r\nfilterbox=0\r\n");

    // Closing stores the layout. The checks below also prove that defaults are written out in
    // full, not just values the user changed.
    form.close();
    EXPECT_EQ(Main("wWidth"), 796);
    EXPECT_EQ(Main("wHeight"), 445);
    EXPECT_EQ(Main("wLeft"), form.pos().x());
    EXPECT_EQ(Main("wMax"), 0);
    EXPECT_EQ(Main("chtwidth"), 193);
    EXPECT_EQ(Main("descheight"), 142);
    EXPECT_EQ(Main("BckColor"), 0);
    // White as one number: 255 + 255 * 256 + 255 * 65536 = 16777215.
    EXPECT_EQ(Main("FontColor"), 16777215);
    EXPECT_EQ(Main("FontBold"), 0);
    EXPECT_EQ(Main("plcsize0"), 150);
    EXPECT_EQ(Main("plcsize4"), 125);
    // The file was written with "[Main]" and is read here as "MAIN", so section names must match
    // without regard to case.
    EXPECT_EQ(Settings().ReadString("MAIN", "FontName", ""), "Arial");
}

TEST_F(TWindowTest, MenusSitAtTheirFixedPositions)
{
    TForm1& form = Start();
    const auto top = form.MainMenu1.actions();
    ASSERT_EQ(top.size(), 8);
    EXPECT_EQ(top[0]->menu(), &form.Providers1);
    EXPECT_EQ(top[5], &form.Search1);
    EXPECT_EQ(top[6]->menu(), &form.Scan1);
    EXPECT_EQ(top[7], &form.Help1);
    const auto provider = form.Providers1.actions();
    // The last four entries are counted from the end, so the check holds whatever number of
    // entries comes before them.
    const auto count = provider.size();
    EXPECT_TRUE(provider[count - 4]->isSeparator());
    EXPECT_EQ(provider[count - 3], &form.Favorites1);
    EXPECT_EQ(form.Favorites1.data().toInt(), 499);
    EXPECT_TRUE(provider[count - 2]->isSeparator());
    EXPECT_EQ(provider[count - 1]->menu(), &form.Hourbias1);
    const auto bias = form.Hourbias1.actions();
    ASSERT_EQ(bias.size(), 25);
    // An item's index is the bias plus 12 and its data the bias plus 1000: -12 sits at index 0
    // with 988, and 12 at index 24 with 1012. Without stored settings the zero bias is the checked
    // one.
    for (int b = -12; b <= 12; ++b) {
        EXPECT_EQ(bias[b + 12]->text(), QString::number(b));
        EXPECT_EQ(bias[b + 12]->data().toInt(), b + 1000);
        EXPECT_EQ(bias[b + 12]->isChecked(), b == 0);
    }
    EXPECT_EQ(form.View1.actions().size(), 9);
    EXPECT_EQ(form.View1.actions()[8], &form.Orbilistaini1);
    EXPECT_EQ(form.Whatsat13231.actions()[4]->data().toInt(), 23);
}

TEST_F(TWindowTest, LanguageAndScanItemsComeFromTheirSections)
{
    // Four cases in one file: a section name in capitals still counts, number 3 is absent, number
    // 4 has a blank name and gets no item, and one name holds a Latin-1 byte above ASCII. Two
    // languages remain.
    GivenSettings("[Main]\r\nSelectedLng=2\r\n[lng1]\r\nName=English\r\n[LNG2]\r\nName=Espa\xF1ol\r\n"
                  "[lng4]\r\nName=\r\n[Prov1]\r\nName=Canal demo\r\n[prov3]\r\nName=Cine & Series\r\n");
    TForm1& form = Start();
    const auto languages = form.Laguage1.actions();
    ASSERT_EQ(languages.size(), 2);
    EXPECT_EQ(languages[1]->text(), QString::fromLatin1("Espa\xF1ol"));
    // Language data is 100 plus the section number, so LNG2 gives 102 and matches SelectedLng=2.
    EXPECT_EQ(languages[1]->data().toInt(), 102);
    EXPECT_TRUE(languages[1]->isChecked());
    EXPECT_FALSE(languages[0]->isChecked());
    const auto scans = form.Scan1.actions();
    ASSERT_EQ(scans.size(), 2);
    EXPECT_EQ(scans[0]->text(), QStringLiteral("Canal demo"));
    // Scan data is the section number itself, not the position: the second item stands for prov3
    // because prov2 does not exist.
    EXPECT_EQ(scans[1]->data().toInt(), 3);
    EXPECT_EQ(scans[1]->iconText(), QStringLiteral("Cine & Series")); // an "&" is no mnemonic mark
}

TEST_F(TWindowTest, StoredValuesShapeTheWindow)
{
    // Mixes the number forms a settings file may hold: plain decimal, hexadecimal after a dollar
    // sign, and the word "yes", which is no number and so leaves bold off.
    GivenSettings("[MAIN]\r\nchtwidth=50\r\nAutoScan=2\r\nOnlyFav=1\r\nshowyear=1\r\npastevents=0\r\nnotify=0\r\n"
                  "filterbox=1\r\nBckColor=255\r\nFontColor=$00FF00\r\nFontBold=yes\r\nplcsize2=333\r\n");
    TForm1& form = StartShown();
    // A stored width of 50 is accepted although dragging stops at 100, so the two lower limits
    // differ.
    EXPECT_EQ(form.ChannelTree.width(), 50);
    EXPECT_EQ(form.ProgramList.x(), 51);
    EXPECT_EQ(form.ProgramList.width(), 796 - 50 - 6);
    EXPECT_TRUE(form.ScanTimer.isActive());
    // AutoScan counts hours and the timer milliseconds: 2 * 3600000 = 7200000.
    EXPECT_EQ(form.ScanTimer.interval(), 7200000);
    EXPECT_TRUE(form.OnlyFavorites1.isChecked());
    EXPECT_TRUE(form.Year1.isChecked());
    EXPECT_FALSE(form.Pastevents1.isChecked());
    EXPECT_FALSE(form.notification1.isChecked());
    EXPECT_TRUE(form.Filterbox1.isChecked());
    EXPECT_TRUE(form.Edit1.isVisible());
    // With the filter box shown, the progress bar gives up room on its left and starts at the
    // box's right edge, while its right end stays at the window's edge.
    EXPECT_EQ(form.ProgressBar1.x(), form.Edit1.x() + form.Edit1.width());
    EXPECT_EQ(form.ProgressBar1.x() + form.ProgressBar1.width(), form.width());
    // Stored colours keep red in the lowest byte, so 255 is pure red, and $00FF00 has its middle
    // byte set, which is green.
    EXPECT_EQ(form.ProgramList.palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(form.DescText.palette().color(QPalette::Text), QColor(0, 255, 0));
    EXPECT_FALSE(form.ProgramList.font().bold());
    EXPECT_EQ(form.ProgramList.columnWidth(2), 333);
}

TEST_F(TWindowTest, AutomaticScanIntervalRule)
{
    struct TRow
    {
        const char* Value;
        bool Active;
        int Interval;
    };
    // Zero, negative and non-numeric values leave the timer off. 100000 hours would be
    // 360000000000 ms, more than an int holds, so the interval is capped at 2147483647. The 0 in
    // the inactive rows is not compared.
    for (const TRow& row : {TRow{"0", false, 0}, TRow{"2", true, 7200000}, TRow{"-3", false, 0}, TRow{"abc", false, 0},
                            TRow{"100000", true, 2147483647}}) {
        SCOPED_TRACE(row.Value);
        GivenSettings(std::string("[Main]\r\nAutoScan=") + row.Value + "\r\n");
        TForm1& form = Start();
        EXPECT_EQ(form.ScanTimer.isActive(), row.Active);
        if (row.Active) {
            EXPECT_EQ(form.ScanTimer.interval(), row.Interval);
        }
    }
}

TEST_F(TWindowTest, MaximisedWindowKeepsItsRestoredRectangle)
{
    GivenSettings("[Main]\r\nwMax=1\r\nwWidth=700\r\nwHeight=400\r\n");
    TForm1& form = StartShown();
    EXPECT_TRUE(form.isMaximized());
    // Taken while the form is still open, to work out where the restored window would be centred.
    const QRect area = form.screen()->availableGeometry();
    form.close();
    EXPECT_EQ(Main("wMax"), 1);
    // The stored size must be that of the restored window. Saving the maximised size instead would
    // lose the user's 700 by 400 on the next start.
    EXPECT_EQ(Main("wWidth"), 700);
    EXPECT_EQ(Main("wHeight"), 400);
    EXPECT_EQ(Main("wLeft"), area.x() + (area.width() - 700) / 2);
}

TEST_F(TWindowTest, BadValuesNeverStopStartUp)
{
    // Each value is unusable in its own way: text for a number, negative or huge sizes, an empty
    // font name, a colour below zero and raw control bytes. The test is about surviving both the
    // load and the save on close.
    GivenSettings("[Main]\r\nFontSize=abc\r\nwWidth=-5\r\nwHeight=999999\r\ndescheight=99999\r\nchtwidth=-40\r\n"
                  "plcsize0=-1\r\nSelectedLng=900\r\nFontName=\r\nBckColor=-2147483000\r\nProvider=\x01\xFF\r\n");
    TForm1& form = StartShown();
    EXPECT_GE(form.width(), 660);
    form.close();
    SUCCEED();
}

TEST_F(TWindowTest, StoredPaneSizesAreHeldToTheWindow)
{
    struct TRow
    {
        const char* Name;
        const char* Settings;
    };
    // Rows go from the ends of the int range to plain zero, since a sum or difference taken before
    // a limit is applied could overflow on the extreme ones.
    const TRow rows[] = {
        {"largest integers", "descheight=2147483647\r\nchtwidth=2147483647\r\nplcsize0=2147483647\r\n"
                             "plcsize1=2147483647\r\nplcsize2=2147483647\r\nplcsize3=2147483647\r\n"
                             "plcsize4=2147483647\r\n"},
        {"most negative integers", "descheight=-2147483648\r\nchtwidth=-2147483648\r\nplcsize0=-2147483648\r\n"
                                   "plcsize4=-2147483648\r\n"},
        {"wider than the window", "chtwidth=5000\r\ndescheight=5000\r\nplcsize2=50000\r\n"},
        {"negative", "chtwidth=-100\r\ndescheight=-100\r\nplcsize1=-100\r\n"},
        {"zero", "chtwidth=0\r\ndescheight=0\r\nplcsize3=0\r\n"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        GivenSettings(std::string("[Main]\r\n") + row.Settings);
        TForm1& form = StartShown();
        // Upper limit for a column: the width of all screens together, but at least the default
        // window width of 796.
        const int screenWidth = std::max(form.screen()->availableVirtualGeometry().width(), 796);
        // Every pane is on the window with room to show something, and the gaps between them can be dragged.
        for (QWidget* pane : {static_cast<QWidget*>(&form.ChannelTree), static_cast<QWidget*>(&form.ProgramList),
                              static_cast<QWidget*>(&form.DescText)}) {
            EXPECT_TRUE(form.Surface.rect().contains(pane->geometry()))
                << pane->geometry().x() << "," << pane->geometry().y() << " " << pane->width() << "x" << pane->height();
            EXPECT_GE(pane->width(), 50);
            EXPECT_GE(pane->height(), 50);
        }
        EXPECT_GE(form.ProgramList.height(), 80);
        // The same 125 pixels that dragging leaves below the list must remain for the description
        // and the bottom row.
        EXPECT_GE(form.height() - form.ProgramList.height(), 125);
        EXPECT_EQ(form.DescText.y() + form.DescText.height(), form.ProgressBar1.y());
        EXPECT_LE(form.ChannelTree.width(), 350);
        // Each column has its own minimum, listed in column order.
        const int minimums[] = {80, 60, 100, 50, 120};
        for (int column = 0; column < 5; ++column) {
            EXPECT_GE(form.ProgramList.columnWidth(column), minimums[column]) << column;
            EXPECT_LE(form.ProgramList.columnWidth(column), screenWidth) << column;
        }
        // What goes back at exit is what was shown.
        const int tree = form.ChannelTree.width();
        const int desc = form.DescText.height();
        const int column2 = form.ProgramList.columnWidth(2);
        form.close();
        EXPECT_EQ(Main("chtwidth"), tree);
        EXPECT_EQ(Main("descheight"), desc);
        EXPECT_EQ(Main("plcsize2"), column2);
        // Destroys the form now, so it is gone before the next row writes its settings and starts
        // another.
        Form.reset();
    }
}

// Works on bare widgets without a form, so the layout can be given rectangles that the window
// itself would never accept.
TEST(AnchoredLayout, GapsAtTheEndsOfTheIntRangeDoNotOverflow)
{
    QWidget parent;
    QWidget stretched(&parent);
    QWidget corner(&parent);
    TAnchoredLayout layout;
    layout.Add(&stretched, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom, {0, 0, 100, 100}, {400, 300});
    layout.Add(&corner, AnchorRight | AnchorBottom, {300, 200, 50, 50}, {400, 300});
    layout.ParentResized({400, 300});
    // Far edges more than the int range away from the parent's.
    layout.SetBounds(&stretched, QRect(0, 0, 100, -2147483600));
    // Both rectangles push the gap to the parent's far edge past the int range. For the stretched
    // widget the bottom gap is 300 + 2147483600 = 2147483900, above the int maximum of 2147483647.
    layout.SetBounds(&corner, QRect(-2147483600, -2147483600, 50, 50));
    layout.ParentResized({500, 400});
    // The computed height would be negative and is held at 0. The corner widget is not stretched,
    // so it keeps its size however far off it lies.
    EXPECT_EQ(stretched.height(), 0);
    EXPECT_EQ(corner.size(), QSize(50, 50));
    // Sane bounds again: the anchors follow them as before.
    layout.SetBounds(&stretched, {10, 10, 100, 100});
    layout.SetBounds(&corner, {400, 300, 50, 50});
    // Gaps are taken against the current 500 by 400 parent. The stretched widget has 390 to the
    // right and 290 below, so it becomes 600 - 10 - 390 = 200 wide and 500 - 10 - 290 = 200 high.
    // The corner keeps its 50 pixel gaps and moves to 500, 400.
    layout.ParentResized({600, 500});
    EXPECT_EQ(stretched.geometry(), QRect(10, 10, 200, 200));
    EXPECT_EQ(corner.geometry(), QRect(500, 400, 50, 50));
}

TEST_F(TWindowTest, DraggingTheGapsStopsAtTheLimits)
{
    TForm1& form = StartShown();
    // One press drives both directions: x then sets the tree width and y the list height. Later
    // moves need no new press.
    form.FormMouseDown(196, 100);
    form.FormMouseMove(Qt::LeftButton, Qt::NoModifier, -500, 100);
    EXPECT_EQ(form.ChannelTree.width(), 100);
    EXPECT_EQ(form.ProgramList.x(), 101);
    // The description follows the tree's edge like the list does: 796 - 100 - 6 = 690.
    EXPECT_EQ(form.DescText.width(), 796 - 100 - 6);
    form.FormMouseMove(Qt::LeftButton, Qt::NoModifier, 2000, 100);
    EXPECT_EQ(form.ChannelTree.width(), 350);
    form.FormMouseMove(Qt::LeftButton, Qt::NoModifier, 2000, -1000);
    EXPECT_EQ(form.ProgramList.height(), 80);
    EXPECT_EQ(form.DescText.y(), 81);
    EXPECT_EQ(form.DescText.y() + form.DescText.height(), form.ProgressBar1.y());
    form.FormMouseMove(Qt::LeftButton, Qt::NoModifier, 2000, 3000);
    // The lower stop leaves 125 pixels under the list: 445 - 125 = 320.
    EXPECT_EQ(form.ProgramList.height(), form.height() - 125);
    // Anything but the left button alone moves nothing.
    form.FormMouseMove(Qt::LeftButton, Qt::ShiftModifier, 0, 0);
    // Had either move counted, x = 0 would have pulled the tree from 350 down to its minimum of
    // 100.
    form.FormMouseMove(Qt::LeftButton | Qt::RightButton, Qt::NoModifier, 0, 0);
    EXPECT_EQ(form.ChannelTree.width(), 350);

    // A real press and drag on the gap between the tree and the list.
    const QPoint gap(form.ChannelTree.width(), 50);
    QTest::mousePress(&form.Surface, Qt::LeftButton, Qt::NoModifier, gap);
    // A move event names no button of its own; the held left button is passed in the set of
    // pressed buttons. Going 50 pixels left takes the tree from 350 to 300.
    QMouseEvent move(QEvent::MouseMove, QPointF(gap - QPoint(50, 0)),
                     form.Surface.mapToGlobal(QPointF(gap - QPoint(50, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&form.Surface, &move);
    EXPECT_EQ(form.ChannelTree.width(), 300);
}

TEST_F(TWindowTest, ResizingTheWindowFollowsTheAnchors)
{
    TForm1& form = StartShown();
    const int listRightGap = form.Surface.width() - (form.ProgramList.x() + form.ProgramList.width());
    const int barBottomGap = form.Surface.height() - (form.ProgressBar1.y() + form.ProgressBar1.height());
    const int descHeight = form.DescText.height();
    form.resize(1000, 600);
    // A window system may apply a resize later, so the check retries until the surface has the new
    // width.
    QTRY_COMPARE(form.Surface.width(), 1000);
    EXPECT_EQ(form.Surface.width() - (form.ProgramList.x() + form.ProgramList.width()), listRightGap);
    EXPECT_EQ(form.Surface.height() - (form.ProgressBar1.y() + form.ProgressBar1.height()), barBottomGap);
    EXPECT_EQ(form.DescText.height(), descHeight);
    EXPECT_EQ(form.ChannelTree.width(), 193);
    EXPECT_EQ(form.StatusBar1.width(), 513);
}

TEST_F(TWindowTest, WrongOrMissingCaptureLibraryDisablesScanning)
{
    // Two kinds of failure share one result: a library that reports the wrong version and a table
    // with no entries at all.
    for (const TDVBCoreTable& table : {TFakeCapture::Table(false), TDVBCoreTable{}}) {
        // The fake dialogs outlive the loop pass, so the message of the previous table has to go
        // before the exact comparison.
        Dialogs.Messages.clear();
        GivenSettings("[Prov1]\r\nName=Canal demo\r\n");
        TForm1& form = Start(table);
        EXPECT_EQ(Dialogs.Messages, QStringList{QStringLiteral("Wrong version of DVBCore, scan disabled")});
        // menuAction() is the entry in the menu bar, so the whole scan menu is greyed out while
        // the neighbouring one stays usable.
        EXPECT_FALSE(form.Scan1.menuAction()->isEnabled());
        EXPECT_TRUE(form.ScanDisabled);
        EXPECT_TRUE(form.Saveto1.menuAction()->isEnabled());
    }
}

TEST_F(TWindowTest, FontAndBackgroundCommands)
{
    TForm1& form = Start();
    QFont chosen(QStringLiteral("DejaVu Sans"), 14);
    // The fake hands out these answers in order, and an empty optional plays a cancelled dialog.
    Dialogs.Fonts = {chosen, std::nullopt};
    form.Font1Click();
    EXPECT_EQ(form.ProgramList.font().pointSize(), 14);
    EXPECT_EQ(form.ChannelTree.font().pointSize(), 14);
    EXPECT_EQ(form.DescText.font().family(), chosen.family());
    form.Font1Click(); // cancelled
    EXPECT_EQ(form.ProgramList.font().pointSize(), 14);

    Dialogs.Colours = {QColor(10, 20, 30), std::nullopt};
    form.Backgroundcolor1Click();
    EXPECT_EQ(form.ChannelTree.palette().color(QPalette::Base), QColor(10, 20, 30));
    form.Backgroundcolor1Click(); // cancelled: the panes keep their colour
    EXPECT_EQ(form.DescText.palette().color(QPalette::Base), QColor(10, 20, 30));
    // The dialog is offered the current background each time: black at first, then the colour
    // picked before.
    EXPECT_EQ(Dialogs.ColoursOffered, (QList<QColor>{QColor(Qt::black), QColor(10, 20, 30)}));
    form.close();
    // Red is the lowest byte: 10 + 20 * 256 + 30 * 65536 = 1971210.
    EXPECT_EQ(Main("BckColor"), 10 | (20 << 8) | (30 << 16));
    EXPECT_EQ(Main("FontSize"), 14);
}

TEST_F(TWindowTest, SettingsCommandOpensTheSettingsFile)
{
    TForm1& form = Start();
    form.Orbilistaini1.trigger();
    // The fake desktop records the path, so the test starts no editor.
    EXPECT_EQ(Desktop.Opened, QStringList{QString::fromStdString((Folder / "Orbilista.ini").string())});
}

TEST_F(TWindowTest, FilterBoxCommandFlipsAndStores)
{
    TForm1& form = StartShown();
    form.Filterbox1.trigger();
    EXPECT_TRUE(form.Filterbox1.isChecked());
    EXPECT_TRUE(form.Edit1.isVisible());
    // Read while the form is still open: this setting is stored by the command itself and does not
    // wait for close.
    EXPECT_EQ(Main("filterbox"), 1);
    form.Filterbox1.trigger();
    EXPECT_FALSE(form.Edit1.isVisible());
    // With the box hidden, the bar moves left to fill its place and starts right after the status
    // bar.
    EXPECT_EQ(form.ProgressBar1.x(), form.StatusBar1.x() + form.StatusBar1.width());
    EXPECT_EQ(Main("filterbox"), 0);
}

TEST_F(TWindowTest, ARefusedSettingsWriteIsReportedAndStartUpGoesOn)
{
    GivenSettings("[Main]\r\nchtwidth=210\r\n");
    // The file stays readable, so the stored width still applies, while start-up's write of the
    // filter box state is refused.
    std::filesystem::permissions(Folder / "Orbilista.ini", std::filesystem::perms::owner_read);
    TForm1& form = StartShown();
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages[0].contains(QStringLiteral("Orbilista.ini"))) << Dialogs.Messages[0].toStdString();
    EXPECT_EQ(form.ChannelTree.width(), 210);
    form.close();
    // Closing tries to save again and reports its own refusal, so there are two messages, and the
    // file keeps its bytes.
    EXPECT_EQ(Dialogs.Messages.size(), 2);
    EXPECT_EQ(Folder.Read("Orbilista.ini"), "[Main]\r\nchtwidth=210\r\n");
}

TEST_F(TWindowTest, ASettingsFileThatIsAFifoStartsWithDefaultsAndIsReported)
{
    // An ordinary open of a FIFO for reading waits until something opens it for writing, so
    // start-up would hang if it did not look at the file type first.
    ASSERT_EQ(mkfifo((Folder / "Orbilista.ini").c_str(), 0600), 0);
    TForm1& form = StartShown();
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages[0].endsWith(QStringLiteral("Orbilista.ini: not a regular file")))
        << Dialogs.Messages[0].toStdString();
    EXPECT_EQ(form.size(), QSize(796, 445));
    form.close();
    EXPECT_EQ(Dialogs.Messages.size(), 2);
    // Neither start-up nor the save on close may replace the FIFO with a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(Folder / "Orbilista.ini"));
}

TEST_F(TWindowTest, HelpShowsTheAboutBoxWithoutBlocking)
{
    TForm1& form = StartShown();
    EXPECT_FALSE(form.AboutBox().isVisible());
    form.Help1.trigger();
    // Reaching this line shows that the command returned with the box still open, so it runs no
    // event loop of its own.
    EXPECT_TRUE(form.AboutBox().isVisible());
    EXPECT_FALSE(form.AboutBox().isModal());
}

} // namespace
