// TForm1's channel tree and programme list: the Qt-free rules decide the nodes and rows; this file turns them
// into tree and list items, keeps each item's number, and shows the selected programme's description and progress.
#include "UMain.h"

#include "UChannelTreeRules.h"
#include "ULabelOrder.h"
#include "UProgramDetails.h"
#include "UProgramListSort.h"
#include "UStoredFavourites.h"
#include "UTreeItems.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

void TForm1::ConnectTree()
{
    connect(&ChannelTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { ChannelTreeChange(current); });
    connect(&ProgramList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { ProgramListSelectItem(current); });
    connect(ProgramList.header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ProgramListColumnClick(column); });
}

namespace {

/// Sets the bar's value with one queued repaint of the bar alone. QProgressBar::setValue repaints at once, and a
/// synchronous repaint paints every dirty region of the window with it (the list and the description a click has
/// just changed), then again when the event loop comes round; with updates off it only marks the value, and
/// turning them on again queues the update that Qt coalesces with the others.
void ShowProgress(QProgressBar& bar, int value)
{
    if (bar.value() == value) return;
    bar.setUpdatesEnabled(false);
    bar.setValue(value);
    bar.setUpdatesEnabled(true);
}

} // namespace

QIcon MakeBallIcon(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shine(QPointF(6, 5), 8);
    shine.setColorAt(0, colour.lighter(170));
    shine.setColorAt(1, colour.darker(130));
    painter.setBrush(shine);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(2, 2, 12, 12));
    return QIcon(pixmap);
}

void TForm1::BuildChannelTree()
{
    // The view flags as the menu shows them; the tree and the list start empty.
    View.OnlyFav = OnlyFavorites1.isChecked();
    View.ThemeView = themelist1.isChecked();
    ProgramList.clear();
    m_rows.clear();
    ChannelTree.clear();
    // The nodes, sorted in the platform's order.
    const std::vector<TFavourite> favourites = ReadFavourites(m_settings, Store.ProviderName);
    const TChannelTree tree = ::BuildChannelTree(Store, View, favourites, UserLabelOrder());
    ChannelNameList = tree.ChannelNameList;
    for (const TTreeNode& root : tree.Roots) {
        QTreeWidgetItem* item = MakeNode(root, true).release(); // owned by the tree from here on
        ChannelTree.addTopLevelItem(item);
        item->setExpanded(root.Expanded);
    }
    // The first child of the first root is shown.
    QTreeWidgetItem* first = ChannelTree.topLevelItemCount() > 0 ? ChannelTree.topLevelItem(0) : nullptr;
    if (first && first->childCount() > 0) {
        {
            const QSignalBlocker quiet(&ChannelTree);
            ChannelTree.setCurrentItem(first->child(0), 0, QItemSelectionModel::ClearAndSelect);
        }
        ChannelTreeChange(first->child(0));
    }
}

void TForm1::ChannelTreeChange(QTreeWidgetItem* node)
{
    // The click or key that made the node current has selected it already, or, with Ctrl, left the selection to
    // the user: a Ctrl+click toggles the node, so selecting it here would undo the toggle.
    if (!node) return;
    FillProgramList(NodeNumber(*node), TListMode::Channel);
}

void TForm1::RefillSelectedNode()
{
    ChannelTreeChange(ChannelTree.currentItem());
}

void TForm1::FillProgramList(std::uint16_t number, TListMode mode)
{
    View.FilterText = Edit1.text().toLatin1().toStdString();
    std::vector<std::uint16_t> channels;
    for (const TSelectedChannel& channel : FirstRootChannels())
        channels.push_back(channel.Number);
    TSelectedNode selected;
    const QTreeWidgetItem* current = ChannelTree.currentItem();
    if (current) {
        selected.Number = NodeNumber(*current);
        selected.Label = NodeLabel(*current);
        selected.IsRoot = IsRootNode(*current);
    }
    const TListContext context{Store,
                               View,
                               m_services.Clock,
                               BookmarkList,
                               channels,
                               current ? &selected : nullptr,
                               ChannelTree.topLevelItemCount() == 0};
    TProgramRows rows = ::FillProgramList(context, number, mode);
    if (!rows.Changed) return;
    m_rows = std::move(rows.Rows);
    ShowRows();
    DescText.clear();
    if (rows.SelectRunning && !m_rows.empty()) {
        const int running = std::clamp(rows.RunningRow, 0, static_cast<int>(m_rows.size()) - 1);
        ProgramList.setCurrentItem(ProgramList.topLevelItem(running));
        // The running row stands on the second visible line.
        ProgramList.scrollToItem(ProgramList.topLevelItem(std::max(0, running - 1)), QAbstractItemView::PositionAtTop);
    }
}

void TForm1::ShowRows()
{
    const QSignalBlocker quiet(&ProgramList);
    ProgramList.clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(m_rows.size()));
    for (const TProgramRow& row : m_rows) {
        QStringList texts{QString::fromLatin1(row.Caption)};
        for (const std::string& text : row.SubItems)
            texts << QString::fromLatin1(text);
        auto item = std::make_unique<QTreeWidgetItem>(texts);
        item->setData(0, NUMBER_ROLE, row.Program);
        item->setTextAlignment(3, Qt::AlignCenter);
        if (row.Image >= 0) item->setIcon(0, ImageList1[static_cast<std::size_t>(row.Image)]);
        items << item.release(); // owned by the list from here on
    }
    ProgramList.addTopLevelItems(items);
}

void TForm1::ProgramListSelectItem(QTreeWidgetItem* row)
{
    if (!row) {
        DescText.clear();
        ShowProgress(ProgressBar1, 0);
        return;
    }
    const std::uint16_t program = RowProgram(*row);
    DescText.setPlainText(QString::fromLatin1(DescriptionText(Store, program)));
    ShowProgress(ProgressBar1, ProgressPercent(Store, program, m_services.Clock.Now()));
}

void TForm1::ProgramListColumnClick(int column)
{
    View.SortColumn = column;
    const auto* current = ProgramList.currentItem();
    const int program = current ? current->data(0, NUMBER_ROLE).toInt() : -1;
    SortRows(m_rows, column);
    ShowRows();
    for (int i = 0; i < ProgramList.topLevelItemCount(); ++i)
        if (ProgramList.topLevelItem(i)->data(0, NUMBER_ROLE).toInt() == program) {
            const QSignalBlocker quiet(&ProgramList);
            ProgramList.setCurrentItem(ProgramList.topLevelItem(i));
        }
}
