// TForm1's menus at their fixed positions with their tags, and the pop-up menus of the list and the tree.
#include "UMain.h"

#include "UMenuTags.h"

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
    // Position 0: Provider — run-time provider items go on top, then N1, Favorites1, N2 and Hourbias1.
    MainMenu1.addMenu(&Providers1);
    Providers1.addAction(Separator(N1));
    Favorites1.setCheckable(true);
    Favorites1.setData(TAG_FAVOURITES_PROVIDER);
    Favorites1.setActionGroup(&ProviderGroup);
    Providers1.addAction(&Favorites1);
    Providers1.addAction(Separator(N2));
    Providers1.addMenu(&Hourbias1);
    // Position 1: Save to
    MainMenu1.addMenu(&Saveto1);
    VDR1.setData(TAG_EXPORT_VDR);
    MV1.setData(TAG_EXPORT_MV);
    VDR261.setData(TAG_EXPORT_VDR2);
    for (QAction* item : {&Html1, &XML1, &Csv1, &VDR1, &MV1, &VDR261})
        Saveto1.addAction(item);
    // Position 2: Language, filled at start-up.
    MainMenu1.addMenu(&Laguage1);
    // Position 3: Bookmark
    MainMenu1.addMenu(&Bookmark1);
    notification1.setCheckable(true);
    notification1.setChecked(true);
    for (QAction* item : {&Listbookmarks1, &Clearfile1, &notification1, &Clearscheduler1})
        Bookmark1.addAction(item);
    // Position 4: View
    MainMenu1.addMenu(&View1);
    OnlyFavorites1.setData(TAG_VIEW_FAVOURITES);
    themelist1.setData(TAG_VIEW_THEMES);
    Whatsnow1.setData(TAG_VIEW_NOW_NEXT);
    View1.addAction(&OnlyFavorites1);
    View1.addAction(&themelist1);
    View1.addAction(&Whatsnow1);
    View1.addMenu(&Whatsat13231);
    int hour = TAG_EVENING_FIRST_HOUR;
    for (QAction* item : {&N181, &N202, &N201, &N222, &N221}) {
        item->setData(hour++);
        Whatsat13231.addAction(item);
    }
    for (QAction* item : {&OnlyFavorites1, &themelist1, &Year1, &Filterbox1, &Pastevents1, &IDPPVID1})
        item->setCheckable(true);
    for (QAction* item : {&Year1, &Filterbox1, &Pastevents1, &IDPPVID1, &Orbilistaini1})
        View1.addAction(item);
    // Positions 5, 6 and 7: Search, Scan and Help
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

void TForm1::ConnectMenus()
{
    connect(&ProgramList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1.popup(ProgramList.viewport()->mapToGlobal(at)); });
    connect(&ChannelTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2.popup(ChannelTree.viewport()->mapToGlobal(at)); });
}
