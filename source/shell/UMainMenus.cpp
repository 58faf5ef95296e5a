// TForm1's menus at their fixed positions, and the wiring of the handlers this window already has.
#include "UMain.h"

#include <QHeaderView>

namespace {

QAction* Separator(QAction& action)
{
    action.setSeparator(true);
    return &action;
}

} // namespace

void TForm1::BuildMenus()
{
    // 0: Provider — run-time provider items go on top, then N1, Favorites1, N2 and Hourbias1.
    MainMenu1.addMenu(&Providers1);
    Providers1.addAction(Separator(N1));
    Favorites1.setCheckable(true);
    Favorites1.setData(499);
    Favorites1.setActionGroup(&ProviderGroup);
    Providers1.addAction(&Favorites1);
    Providers1.addAction(Separator(N2));
    Providers1.addMenu(&Hourbias1);
    // 1: Save to
    MainMenu1.addMenu(&Saveto1);
    VDR1.setData(0);
    MV1.setData(1);
    for (QAction* item : {&Html1, &XML1, &Csv1, &VDR1, &MV1})
        Saveto1.addAction(item);
    // 2: Language, filled at start-up.
    MainMenu1.addMenu(&Laguage1);
    // 3: Bookmark
    MainMenu1.addMenu(&Bookmark1);
    notification1.setCheckable(true);
    notification1.setChecked(true);
    for (QAction* item : {&Listbookmarks1, &Clearfile1, &notification1, &Clearscheduler1})
        Bookmark1.addAction(item);
    // 4: View
    MainMenu1.addMenu(&View1);
    OnlyFavorites1.setData(0);
    themelist1.setData(1);
    Whatsnow1.setData(100);
    View1.addAction(&OnlyFavorites1);
    View1.addAction(&themelist1);
    View1.addAction(&Whatsnow1);
    View1.addMenu(&Whatsat13231);
    int hour = 19;
    for (QAction* item : {&N181, &N202, &N201, &N222, &N221}) {
        item->setData(hour++);
        Whatsat13231.addAction(item);
    }
    for (QAction* item : {&OnlyFavorites1, &themelist1, &Year1, &Filterbox1, &Pastevents1, &IDPPVID1})
        item->setCheckable(true);
    for (QAction* item : {&Year1, &Filterbox1, &Pastevents1, &IDPPVID1, &Orbilistaini1})
        View1.addAction(item);
    // 5: Search, 6: Scan, 7: Help
    MainMenu1.addAction(&Search1);
    MainMenu1.addMenu(&Scan1);
    MainMenu1.addAction(&Help1);

    // Pop-up menus of the list and the tree.
    Addtobookmark1.setShortcut(QKeySequence(Qt::Key_Insert));
    DelBookmark.setShortcut(QKeySequence(Qt::Key_Delete));
    for (QAction* item : {&Addtobookmark1, &DelBookmark, &Font1, &Backgroundcolor1})
        PopupMenu1.addAction(item);
    AddtoFavorites1.setShortcut(QKeySequence(Qt::Key_Insert));
    Removefromfavorites1.setShortcut(QKeySequence(Qt::Key_Delete));
    for (QAction* item : {&AddtoFavorites1, &Removefromfavorites1})
        PopupMenu2.addAction(item);
    // The shortcuts act where the pop-up menus belong.
    for (QAction* item : {&Addtobookmark1, &DelBookmark}) {
        item->setShortcutContext(Qt::WidgetShortcut);
        ProgramList.addAction(item);
    }
    for (QAction* item : {&AddtoFavorites1, &Removefromfavorites1}) {
        item->setShortcutContext(Qt::WidgetShortcut);
        ChannelTree.addAction(item);
    }
}

void TForm1::ConnectHandlers()
{
    connect(&Font1, &QAction::triggered, this, [this] { Font1Click(); });
    connect(&Backgroundcolor1, &QAction::triggered, this, [this] { Backgroundcolor1Click(); });
    connect(&Orbilistaini1, &QAction::triggered, this, [this] { Orbilistaini1Click(); });
    connect(&Help1, &QAction::triggered, this, [this] { Help1Click(); });
    // The action flips its own check mark before the handler runs; the handler flips it as a click does.
    connect(&Filterbox1, &QAction::triggered, this, [this] {
        Filterbox1.setChecked(!Filterbox1.isChecked());
        Filterbox1Click();
    });
    connect(&Favorites1, &QAction::triggered, this, [this] { MainMenu1ChannelsClick(Favorites1); });
    connect(&XML1, &QAction::triggered, this, [this] { XML1Click(); });
    connect(&ChannelTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { ChannelTreeChange(current); });
    connect(&ProgramList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { ProgramListSelectItem(current); });
    connect(ProgramList.header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ProgramListColumnClick(column); });
    connect(&Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    connect(&ScanTimer, &QTimer::timeout, this, [this] { ScanTimerTimer(); });
    connect(&ProgramList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1.popup(ProgramList.viewport()->mapToGlobal(at)); });
    connect(&ChannelTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2.popup(ChannelTree.viewport()->mapToGlobal(at)); });
}
