// Building the channel tree.
#include "UChannelTreeRules.h"

#include "UCaseFolding.h"
#include "UEpgStore.h"
#include "UTextCleaning.h"
#include "UViewState.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Builds the channel tree as plain nodes: children are gathered from the store's channels or
// themes and from the favourites, then each root is sorted by label, level by level. Channel
// numbers start at 1 and the name vectors at 0, so channel i has entry i - 1. Favourites are
// matched even in the theme view, because matching also writes the aliases into the shown names.
// Whichever view leaves out the provider node adds the favourites node, so a first root exists
// when the build reaches its end.
void SortChildren(TTreeNode& node, const TLabelCompare& compare)
{
    std::stable_sort(node.Children.begin(), node.Children.end(),
                     [&compare](const TTreeNode& a, const TTreeNode& b) { return compare(a.Label, b.Label) < 0; });
    for (auto& child : node.Children)
        SortChildren(child, compare);
}

std::vector<std::string> DistinctThemes(const TEpgStore& store)
{
    std::vector<std::string> themes;
    std::unordered_set<std::string> seen;
    // Must come before the subtraction below, which would wrap round to a huge count for an empty
    // vector. Entry 0 is no numbered programme, hence the size less one.
    if (store.Programs.empty()) return themes;
    const std::size_t count = std::min<std::size_t>(store.ProgramCount.load(), store.Programs.size() - 1);
    for (std::size_t k = 1; k <= count; ++k) {
        const std::string& theme = store.Programs[k].ThemeText;
        // The set holds folded texts while the list gets the original, so "News" followed by
        // "NEWS" leaves just "News".
        if (seen.insert(FoldLatin1(theme)).second) themes.push_back(theme);
    }
    return themes;
}

/// One node per matched favourite; each channel is taken at most once, so two channels of the same name can
/// both be favourites and an alias never captures another favourite's channel.
std::vector<TTreeNode> MatchFavourites(std::span<const TFavourite> favourites,
                                       const std::vector<std::string>& trimmedNames,
                                       std::vector<std::string>& channelNameList)
{
    std::vector<TTreeNode> nodes;
    std::vector<bool> taken(trimmedNames.size(), false);
    for (const TFavourite& favourite : favourites) {
        for (std::size_t p = 0; p < trimmedNames.size(); ++p) {
            // Compares with the trimmed names, not with the list being overwritten with aliases.
            // If channels 3 and 7 share a name, the first favourite of that name gets 3 and the
            // second gets 7.
            if (taken[p] || !EqualsNoCase(trimmedNames[p], favourite.Name)) continue;
            taken[p] = true;
            channelNameList[p] = favourite.Alias;
            nodes.push_back({favourite.Alias, static_cast<std::uint16_t>(p + 1), {}, false});
            break;
        }
    }
    return nodes;
}

} // namespace

const TTreeNode* TChannelTree::FirstSelection() const noexcept
{
    if (Roots.empty() || Roots.front().Children.empty()) return nullptr;
    return &Roots.front().Children.front();
}

TChannelTree BuildChannelTree(TEpgStore& store, const TViewState& view, std::span<const TFavourite> favourites,
                              const TLabelCompare& compare)
{
    TChannelTree tree;
    const bool withProvider = view.ThemeView || !view.OnlyFav;
    if (withProvider) {
        tree.ProviderRoot = 0;
        tree.Roots.push_back({store.ProviderName, PROVIDER_NODE_NUMBER, {}, false});
    }

    const std::size_t channelCount = std::min<std::size_t>(store.ChannelCount.load(), TEpgStore::MAX_CHANNELS);
    std::vector<std::string> trimmedNames;
    trimmedNames.reserve(channelCount);
    for (std::size_t i = 1; i <= channelCount; ++i)
        trimmedNames.push_back(TrimText(store.Channels[i].ChannelName));
    // A copy, since the untouched names are still needed for matching and for the provider's
    // labels.
    tree.ChannelNameList = trimmedNames;
    auto favouriteNodes = MatchFavourites(favourites, trimmedNames, tree.ChannelNameList);

    if (view.ThemeView) {
        // Replaces the store's own list, which the node numbers index; sorting later moves the
        // nodes, but each number still leads to its theme.
        store.ThemeNames = DistinctThemes(store);
        auto& provider = tree.Roots.front();
        for (std::size_t i = 0; i < store.ThemeNames.size(); ++i)
            provider.Children.push_back({store.ThemeNames[i], static_cast<std::uint16_t>(i), {}, false});
    } else {
        if (withProvider) {
            auto& provider = tree.Roots.front();
            for (std::size_t i = 1; i <= channelCount; ++i)
                if (store.EventCount(i) > 0)
                    provider.Children.push_back({trimmedNames[i - 1], static_cast<std::uint16_t>(i), {}, false});
        }
        // Taken before the push, so it is the new node's position: 1 after a provider node, 0 in
        // the favourites-only view.
        tree.FavouritesRoot = static_cast<int>(tree.Roots.size());
        tree.Roots.push_back(
            {store.ProviderName + " favorites", FAVOURITES_NODE_NUMBER, std::move(favouriteNodes), false});
    }

    // Only children are reordered. The roots keep their places, so ProviderRoot and FavouritesRoot
    // stay valid.
    for (auto& root : tree.Roots)
        SortChildren(root, compare);
    tree.Roots.front().Expanded = true;
    return tree;
}

// Follows the label order left by the sort, so the numbers need not ascend; in the theme view they
// are theme positions instead of channels.
std::vector<std::uint16_t> FirstRootNumbers(const TChannelTree& tree)
{
    std::vector<std::uint16_t> numbers;
    if (tree.Roots.empty()) return numbers;
    for (const auto& child : tree.Roots.front().Children)
        numbers.push_back(child.Number);
    return numbers;
}
