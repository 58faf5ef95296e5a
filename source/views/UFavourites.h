// The rules of the favourites node: which picked nodes a command adds, the order after an addition, and which
// favourites a removal takes away. The window reads its tree into these plain values and applies the result.
#pragma once

#include "ULabelOrder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// A favourite as its node shows it: the channel number and the label (its alias).
struct TFavouriteNode
{
    std::uint16_t Number = 0;
    std::string Label;
    bool operator==(const TFavouriteNode&) const = default;
};

/// Where a node of the channel tree stands.
enum class TNodePlace {
    Root,       ///< the provider node or the favourites node
    Provider,   ///< a child of the provider node: a channel, or a theme in the theme view
    Favourites, ///< a child of the favourites node: a favourite
};

/// A node of the tree as the commands see it.
struct TPickedNode
{
    TNodePlace Place = TNodePlace::Root;
    int Position = 0; ///< among its parent's children
    TFavouriteNode Node;
};

/// The view and the nodes a command works on.
struct TFavouritesPick
{
    bool OnlyFav = false;
    bool ThemeView = false;
    /// The tree's current node; nothing when there is none.
    std::optional<TNodePlace> Current;
    /// The selected nodes, in the order they were selected.
    std::vector<TPickedNode> Selected;
};

/// The favourites once the picked channels are added: every selected node that is not a root and whose channel no
/// favourite carries yet is appended with its label and number, then the whole list is sorted by label with
/// compare (a stable sort). Nothing (no change at all, not even the order) in the favourites-only or the theme
/// view, when the current node is a root or missing, or when every picked channel is a favourite already.
std::optional<std::vector<TFavouriteNode>>
AddFavourites(const TFavouritesPick& pick, std::span<const TFavouriteNode> favourites, const TLabelCompare& compare);

/// The positions under the favourites node of the selected favourites, highest first and each once, so that
/// removing them in this order leaves the positions still to come valid. Empty when the current node is missing,
/// a root, or not a favourite.
std::vector<int> FavouritesToRemove(const TFavouritesPick& pick);
