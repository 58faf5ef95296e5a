// What the channel tree holds: the provider node with the channels that have programmes (or, in the theme view,
// the distinct themes) and the favourites node with the stored favourites, sorted by label. The window turns the
// nodes into tree items and keeps each node's number with its item.
#pragma once

#include "ULabelOrder.h"
#include "UStoredFavourites.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TEpgStore;
struct TViewState;

/// Root node numbers outside the theme view: channel nodes carry 1 to 255, theme nodes their theme's position.
inline constexpr std::uint16_t PROVIDER_NODE_NUMBER = 0;
inline constexpr std::uint16_t FAVOURITES_NODE_NUMBER = 65535;

struct TTreeNode
{
    std::string Label;
    std::uint16_t Number = 0; ///< channel number, theme position, or a root number above
    std::vector<TTreeNode> Children;
    bool Expanded = false;
};

struct TChannelTree
{
    /// The provider node (label ProviderName) unless the favourites-only view is on, then the favourites node
    /// (ProviderName + " favorites") unless the theme view is on.
    std::vector<TTreeNode> Roots;
    int ProviderRoot = -1;   ///< position in Roots, -1 when absent
    int FavouritesRoot = -1; ///< position in Roots, -1 when absent
    /// Entry i - 1: the name channel i is shown under (its trimmed name, or a favourite's alias). Passed on as
    /// the channel's name by bookmarks and reminders.
    std::vector<std::string> ChannelNameList;

    /// The node shown first: the first child of the first root; nullptr when that root has no child.
    const TTreeNode* FirstSelection() const noexcept;
};

/// Builds the tree for the view's OnlyFav and ThemeView options.
///
/// Channel views: a channel node per channel 1 to ChannelCount with a non-empty programme list (left out in the
/// favourites-only view), labelled with its trimmed name; then one node per favourite whose Name equals a
/// trimmed channel name without regard to case: the first such channel not yet taken by an earlier favourite,
/// labelled with the Alias, shown whether or not the channel has programmes. A favourite matching no channel is
/// skipped.
///
/// Theme view: store.ThemeNames becomes the distinct ThemeText values of programmes 1 to ProgramCount (compared
/// without regard to case, the first spelling kept), one node each numbered by its position; no favourites node.
/// The theme view always shows the provider node, whatever OnlyFav says.
///
/// In every view ChannelNameList is refilled with the trimmed names, favourites' entries replaced by their
/// aliases. The children of the first root are sorted with compare and that root is expanded; the favourites
/// node under a provider node is sorted the same way and stays collapsed.
TChannelTree BuildChannelTree(TEpgStore& store, const TViewState& view, std::span<const TFavourite> favourites,
                              const TLabelCompare& compare = CompareLabels);

/// The numbers of the first root's children in tree order: the channels the now and search modes walk.
std::vector<std::uint16_t> FirstRootNumbers(const TChannelTree& tree);

/// The name a programme of channel channelIndex (1-based) is shown under: its ChannelNameList entry, or an empty
/// name when the list has none for it.
inline const std::string& ShownChannelName(const std::vector<std::string>& channelNameList, int channelIndex)
{
    static const std::string NONE;
    if (channelIndex < 1 || static_cast<std::size_t>(channelIndex) > channelNameList.size()) return NONE;
    return channelNameList[static_cast<std::size_t>(channelIndex) - 1];
}
