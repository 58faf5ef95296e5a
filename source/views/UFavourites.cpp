// The add and remove rules of the favourites node.
#include "UFavourites.h"

#include <algorithm>
#include <functional>

// Works out changes to the favourites without touching its inputs: an addition returns the
// complete new list, a removal the positions to delete. Both check the current node first and then
// filter the selection by place, so a mixed selection contributes only the nodes that suit the
// command.
std::optional<std::vector<TFavouriteNode>>
AddFavourites(const TFavouritesPick& pick, std::span<const TFavouriteNode> favourites, const TLabelCompare& compare)
{
    if (pick.OnlyFav || pick.ThemeView || !pick.Current || *pick.Current == TNodePlace::Root) return std::nullopt;
    std::vector<TFavouriteNode> result(favourites.begin(), favourites.end());
    const std::size_t before = result.size();
    for (const TPickedNode& picked : pick.Selected) {
        if (picked.Place == TNodePlace::Root) continue;
        // Searches the growing result, not the original favourites, so a channel selected twice is
        // added once.
        const bool present = std::any_of(result.begin(), result.end(), [&picked](const TFavouriteNode& favourite) {
            return favourite.Number == picked.Node.Number;
        });
        if (!present) result.push_back(picked.Node);
    }
    if (result.size() == before) return std::nullopt;
    std::stable_sort(result.begin(), result.end(), [&compare](const TFavouriteNode& a, const TFavouriteNode& b) {
        return compare(a.Label, b.Label) < 0;
    });
    return result;
}

std::vector<int> FavouritesToRemove(const TFavouritesPick& pick)
{
    std::vector<int> positions;
    if (!pick.Current || *pick.Current != TNodePlace::Favourites) return positions;
    for (const TPickedNode& picked : pick.Selected)
        if (picked.Place == TNodePlace::Favourites) positions.push_back(picked.Position);
    // Sorting puts equal positions side by side, which unique relies on: 1, 3, 1 becomes 3, 1, 1
    // and then 3, 1.
    std::sort(positions.begin(), positions.end(), std::greater<>());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}
