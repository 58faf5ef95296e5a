// Building the provider section's entries.
#include "UProviderSection.h"

#include "UCaseFolding.h"
#include "UEpgStore.h"
#include "UProgramRowText.h"

#include <algorithm>
#include <string>

// One failing condition is enough to leave the section unsaved: no name, the unnamed scan's name,
// a scan in progress or an empty tree.
bool IsProviderSectionSaved(std::string_view providerName, bool scanRunning, bool treeEmpty)
{
    return !providerName.empty() && providerName != UNNAMED_SCAN_PROVIDER && !scanRunning && !treeEmpty;
}

// Numbers that name no programme are dropped, so the result can be shorter than the list, and the
// order of the rest is kept.
std::vector<std::uint32_t> BookmarkIds(const TEpgStore& store, std::span<const std::uint16_t> bookmarks)
{
    std::vector<std::uint32_t> ids;
    ids.reserve(bookmarks.size());
    for (const std::uint16_t program : bookmarks)
        if (const Tprogram* p = ProgramAt(store, program)) ids.push_back(p->ProgramId);
    return ids;
}

std::vector<TFavourite> TreeFavourites(const TEpgStore& store, std::span<const TFavouriteNode> nodes)
{
    std::vector<TFavourite> favourites;
    favourites.reserve(nodes.size());
    // Slot 0 is no favourite's channel, so the highest usable number is the array's size less one.
    // The cap keeps the index below inside the array even if the count were larger.
    const std::size_t count = std::min<std::size_t>(store.ChannelCount.load(), store.Channels.size() - 1);
    for (const TFavouriteNode& node : nodes)
        if (node.Number >= 1 && node.Number <= count)
            favourites.push_back({store.Channels[node.Number].ChannelName, node.Label});
    return favourites;
}

// Rescues the output keys already stored for this provider, so that ProviderSectionEntries can put
// them back among the new entries.
std::vector<TSettingsEntry> KeptProviderEntries(const TSettingsFile& settings, std::string_view providerSection)
{
    const std::vector<std::string> stored = settings.ReadSectionKeys(providerSection);
    std::vector<TSettingsEntry> kept;
    for (const std::string_view key : PROVIDER_OUTPUT_KEYS) {
        // Presence is tested apart from the value, so a key stored with an empty value is kept,
        // while an absent key isn't created. The kept entry takes the spelling of
        // PROVIDER_OUTPUT_KEYS.
        const bool present = std::any_of(stored.begin(), stored.end(),
                                         [key](const std::string& name) { return EqualsNoCase(name, key); });
        if (present) kept.push_back({std::string(key), settings.ReadString(providerSection, key, "")});
    }
    return kept;
}

std::vector<TSettingsEntry> ProviderSectionEntries(int hourBias, std::span<const std::uint32_t> bookmarkIds,
                                                   std::span<const TFavourite> favourites,
                                                   std::span<const TSettingsEntry> kept)
{
    std::vector<TSettingsEntry> entries;
    // Room for hoffset and n_b, the bookmarks, n_f, two entries per favourite and the kept ones: 3
    // bookmarks, 2 favourites and 1 kept entry reserve 2 + 3 + 1 + 4 + 1 = 11.
    entries.reserve(2 + bookmarkIds.size() + 1 + 2 * favourites.size() + kept.size());
    entries.push_back({"hoffset", std::to_string(hourBias)});
    // Written even when it is 0, unlike n_f, which is left out without favourites.
    entries.push_back({"n_b", std::to_string(bookmarkIds.size())});
    for (std::size_t k = 0; k < bookmarkIds.size(); ++k)
        entries.push_back({"bkm" + std::to_string(k + 1), Hex8(bookmarkIds[k])});
    if (!favourites.empty()) {
        entries.push_back({"n_f", std::to_string(favourites.size())});
        for (std::size_t k = 0; k < favourites.size(); ++k) {
            // Keys count from 1, and the same number ties a favourite's name to its alias.
            const std::string number = std::to_string(k + 1);
            entries.push_back({"name" + number, favourites[k].Name});
            entries.push_back({"alias" + number, favourites[k].Alias});
        }
    }
    entries.insert(entries.end(), kept.begin(), kept.end());
    return entries;
}

TFavouritesGuideStep FavouritesGuideStep(std::string_view providerName, bool themeView, bool hasFavourites)
{
    // Tested first, so in the theme view or for the combined provider hasFavourites has no effect
    // and a guide is neither written nor removed.
    if (themeView || providerName == COMBINED_FAVOURITES_PROVIDER) return TFavouritesGuideStep::Keep;
    return hasFavourites ? TFavouritesGuideStep::Write : TFavouritesGuideStep::Remove;
}
