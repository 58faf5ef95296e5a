// TForm1's bookmarks: finding the stored bookmarks again after a load or a scan, adding one with its overlap
// questions and its events in the host scheduler file, removing one, listing them, deleting them all, and
// emptying the host scheduler file. The rules live in UBookmarks and USchedulerFile.
#include "UMain.h"

#include "UBookmarks.h"
#include "UChannelTreeRules.h"
#include "UProgramRowText.h"
#include "UProgramTimes.h"
#include "USchedulerFile.h"
#include "UTreeItems.h"

#include <algorithm>

void TForm1::ConnectBookmarks()
{
    connect(&Listbookmarks1, &QAction::triggered, this, [this] { Listbookmarks1Click(); });
    connect(&Clearfile1, &QAction::triggered, this, [this] { Clearfile1Click(); });
    connect(&Clearscheduler1, &QAction::triggered, this, [this] { Clearscheduler1Click(); });
    connect(&Addtobookmark1, &QAction::triggered, this, [this] { Addtobookmark1Click(); });
    connect(&DelBookmark, &QAction::triggered, this, [this] { DelBookmarkClick(); });
    connect(&ProgramList, &QTreeWidget::itemDoubleClicked, this, [this] { ProgramListDblClick(); });
}

void TForm1::MarkBookmarks()
{
    BookmarkList = StoredBookmarks(Store, m_settings, Store.ProviderName);
}

void TForm1::SetRowImage(QTreeWidgetItem& row, int image)
{
    row.setIcon(0, image >= 0 ? ImageList1[static_cast<std::size_t>(image)] : QIcon());
    // The rows keep the image too, so that sorting the list by a column shows it again.
    const int position = ProgramList.indexOfTopLevelItem(&row);
    if (position >= 0 && static_cast<std::size_t>(position) < m_rows.size())
        m_rows[static_cast<std::size_t>(position)].Image = image;
}

void TForm1::Addtobookmark1Click()
{
    QTreeWidgetItem* row = ProgramList.currentItem();
    if (!row) return;
    const std::uint16_t program = RowProgram(*row);
    const Tprogram* p = ProgramAt(Store, program);
    if (p == nullptr || std::find(BookmarkList.begin(), BookmarkList.end(), program) != BookmarkList.end()) return;
    // One question per bookmark running at the same time; a No adds nothing.
    for (std::size_t n = OverlappingBookmarks(Store, BookmarkList, program).size(); n > 0; --n)
        if (!m_services.Dialogs.AskYesNo(QStringLiteral("Bookmark exists at the same time"),
                                         QStringLiteral("Add bookmark?")))
            return;
    // Every event of the bookmark goes into the host's file in one write; a refused write adds no bookmark.
    if (HasSchedulerModule(Folders())) {
        const auto events = SchedulerEvents(m_settings, *p, ShownChannelName(ChannelNameList, p->ChannelIndex));
        const TFileResult written = AddSchedulerEvents(SchedulerFilePath(Folders()), events, View.TimeSeparator);
        if (!written.Ok) {
            m_services.Dialogs.ShowMessage(QString::fromLatin1(written.Message));
            return;
        }
    }
    const TProgramTimes times = TimesOf(*p);
    SetRowImage(*row,
                ToMilliseconds(m_services.Clock.Now()) > times.Start ? IMAGE_BOOKMARK_STARTED : IMAGE_BOOKMARK_AHEAD);
    BookmarkList.insert(BookmarkList.begin() +
                            static_cast<std::ptrdiff_t>(BookmarkInsertPosition(Store, BookmarkList, program)),
                        program);
}

void TForm1::DelBookmarkClick()
{
    QTreeWidgetItem* row = ProgramList.currentItem();
    if (!row) return;
    const std::uint16_t program = RowProgram(*row);
    SetRowImage(*row, IMAGE_NONE);
    std::erase(BookmarkList, program);
}

void TForm1::ProgramListDblClick()
{
    const QTreeWidgetItem* row = ProgramList.currentItem();
    if (!row) return;
    if (row->icon(0).isNull())
        Addtobookmark1Click();
    else
        DelBookmarkClick();
}

void TForm1::Listbookmarks1Click()
{
    FillProgramList(0, TListMode::Bookmarks);
}

void TForm1::Clearfile1Click()
{
    ProgramList.clear();
    m_rows.clear();
    BookmarkList.clear();
}

void TForm1::Clearscheduler1Click()
{
    const TFileResult cleared = ClearSchedulerFile(Folders());
    if (!cleared.Ok) m_services.Dialogs.ShowMessage(QString::fromLatin1(cleared.Message));
}
