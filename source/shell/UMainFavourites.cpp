// TForm1's favourites: the tree's Ins, Del and double click add and remove favourites under the rules of
// UFavourites, labels edited in place become aliases, and SaveProviderSection stores them with the hour bias and
// the bookmarks in the provider section and in the provider's favourites guide file.
#include "UMain.h"

#include "UFavourites.h"
#include "UFavouritesGuide.h"
#include "ULabelOrder.h"
#include "UProviderSection.h"
#include "UStoredFavourites.h"
#include "UTreeItems.h"

#include <algorithm>

namespace {

std::vector<TFavouriteNode> ChildNodes(const QTreeWidgetItem& parent)
{
    std::vector<TFavouriteNode> nodes;
    nodes.reserve(static_cast<std::size_t>(parent.childCount()));
    for (int i = 0; i < parent.childCount(); ++i)
        nodes.push_back({NodeNumber(*parent.child(i)), NodeLabel(*parent.child(i))});
    return nodes;
}

TNodePlace PlaceOf(const QTreeWidgetItem& item, const QTreeWidgetItem& favouritesNode)
{
    if (IsRootNode(item) || !item.parent()) return TNodePlace::Root;
    return item.parent() == &favouritesNode ? TNodePlace::Favourites : TNodePlace::Provider;
}

/// The view, the current node and the selection as the favourites rules take them.
TFavouritesPick Pick(const QTreeWidget& tree, const TViewState& view, const QTreeWidgetItem& favouritesNode)
{
    TFavouritesPick pick;
    pick.OnlyFav = view.OnlyFav;
    pick.ThemeView = view.ThemeView;
    if (const QTreeWidgetItem* current = tree.currentItem()) pick.Current = PlaceOf(*current, favouritesNode);
    for (QTreeWidgetItem* item : tree.selectedItems()) {
        const QTreeWidgetItem* parent = item->parent();
        pick.Selected.push_back({PlaceOf(*item, favouritesNode),
                                 parent ? parent->indexOfChild(item) : 0,
                                 {NodeNumber(*item), NodeLabel(*item)}});
    }
    return pick;
}

} // namespace

void TForm1::ConnectFavourites()
{
    connect(&AddtoFavorites1, &QAction::triggered, this, [this] { AddtoFavorites1Click(); });
    connect(&Removefromfavorites1, &QAction::triggered, this, [this] { Removefromfavorites1Click(); });
    // A double click adds a favourite; labels are edited with F2 or a second, slower click on a selected label
    // (the tree's edit triggers), which a double click does not start.
    connect(&ChannelTree, &QTreeWidget::itemDoubleClicked, this, [this] { AddtoFavorites1Click(); });
}

QTreeWidgetItem* TForm1::FavouritesNode() const
{
    if (View.ThemeView) return nullptr;
    QTreeWidgetItem* node = ChannelTree.topLevelItem(View.OnlyFav ? 0 : 1);
    if (!node || !IsRootNode(*node) || NodeNumber(*node) != FAVOURITES_NODE_NUMBER) return nullptr;
    return node;
}

void TForm1::AddtoFavorites1Click()
{
    QTreeWidgetItem* favouritesNode = FavouritesNode();
    if (!favouritesNode) return;
    const auto favourites =
        AddFavourites(Pick(ChannelTree, View, *favouritesNode), ChildNodes(*favouritesNode), UserLabelOrder());
    if (!favourites) return;
    // The children are made afresh in the new order; selected favourites stay selected, the current one current.
    const QTreeWidgetItem* current = ChannelTree.currentItem();
    const bool currentIsFavourite = current != nullptr && current->parent() == favouritesNode;
    const std::uint16_t currentNumber = current ? NodeNumber(*current) : 0;
    std::vector<std::uint16_t> selected;
    for (int i = 0; i < favouritesNode->childCount(); ++i)
        if (favouritesNode->child(i)->isSelected()) selected.push_back(NodeNumber(*favouritesNode->child(i)));
    const QSignalBlocker quiet(&ChannelTree);
    for (QTreeWidgetItem* old : favouritesNode->takeChildren())
        const std::unique_ptr<QTreeWidgetItem> gone(old);
    for (const TFavouriteNode& favourite : *favourites) {
        QTreeWidgetItem* item = MakeNode({favourite.Label, favourite.Number, {}, false}, false).release();
        favouritesNode->addChild(item); // owned by the tree from here on
        if (currentIsFavourite && favourite.Number == currentNumber)
            ChannelTree.setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        if (std::find(selected.begin(), selected.end(), favourite.Number) != selected.end()) item->setSelected(true);
    }
}

// Not const: it takes nodes out of the window's tree, which the tree's const accessors hand out.
void TForm1::Removefromfavorites1Click() // NOLINT(readability-make-member-function-const)
{
    QTreeWidgetItem* favouritesNode = FavouritesNode();
    if (!favouritesNode) return;
    for (const int position : FavouritesToRemove(Pick(ChannelTree, View, *favouritesNode)))
        const std::unique_ptr<QTreeWidgetItem> gone(favouritesNode->takeChild(position));
}

void TForm1::SaveProviderSection()
{
    const std::string& name = Store.ProviderName;
    if (!IsProviderSectionSaved(name, CardOpen(), ChannelTree.topLevelItemCount() == 0)) return;
    // The theme view has no favourites node: the stored favourites stay as they are.
    const QTreeWidgetItem* favouritesNode = FavouritesNode();
    const std::vector<TFavouriteNode> nodes =
        favouritesNode ? ChildNodes(*favouritesNode) : std::vector<TFavouriteNode>();
    const std::vector<TFavourite> favourites =
        View.ThemeView ? ReadFavourites(m_settings, name) : TreeFavourites(Store, nodes);
    try {
        m_settings.ReplaceSection(name, ProviderSectionEntries(HourBias, BookmarkIds(Store, BookmarkList), favourites,
                                                               KeptProviderEntries(m_settings, name)));
    } catch (const TSettingsWriteError& error) {
        ReportWriteError(error);
        return;
    }
    switch (FavouritesGuideStep(name, View.ThemeView, !favourites.empty())) {
    case TFavouritesGuideStep::Write: {
        std::vector<TSelectedChannel> channels;
        channels.reserve(nodes.size());
        for (const TFavouriteNode& node : nodes)
            channels.push_back({node.Number, node.Label});
        const TXmlWriteResult result = SaveFavouritesGuide(Store, channels, Folders(), HourBias);
        if (!result.Ok) m_services.Dialogs.ShowMessage(QString::fromLatin1(result.Message));
        if (result.Ok && result.LeftOut != 0)
            m_services.Dialogs.ShowMessage(
                QString::fromLatin1(LeftOutNotice(result.LeftOut, FavouritesGuidePath(Folders(), Store.ProviderName))));
        break;
    }
    case TFavouritesGuideStep::Remove: {
        const TFileResult result = RemoveFavouritesGuide(Folders(), name);
        if (!result.Ok) m_services.Dialogs.ShowMessage(QString::fromLatin1(result.Message));
        break;
    }
    case TFavouritesGuideStep::Keep:
        break;
    }
}
