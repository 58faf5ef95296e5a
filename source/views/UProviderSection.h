// The provider section of the settings file as one save writes it: the hour bias, the bookmarks and the
// favourites, in the order the program reads them back, and what becomes of the provider's favourites guide file.
#pragma once

#include "UFavourites.h"
#include "USettingsFile.h"
#include "USettingsNames.h"
#include "UStoredFavourites.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class TEpgStore;

/// Whether a save writes anything: not for an empty or unnamed provider, not while a scan runs (the store is
/// being filled), and not for an empty tree (nothing is shown whose favourites could be saved).
bool IsProviderSectionSaved(std::string_view providerName, bool scanRunning, bool treeEmpty);

/// The ProgramId of each bookmarked programme number, in list order; a number with no programme is left out.
std::vector<std::uint32_t> BookmarkIds(const TEpgStore& store, std::span<const std::uint16_t> bookmarks);

/// The favourites node's children as the section stores them: Name = the ChannelName of the node's channel as the
/// store holds it, Alias = the node's label. A node whose number is no channel of the store is left out.
std::vector<TFavourite> TreeFavourites(const TEpgStore& store, std::span<const TFavouriteNode> nodes);

/// The keys of PROVIDER_OUTPUT_KEYS the section holds, with their stored values, in that order: what a save
/// writes back so that the hand-written output settings survive it.
std::vector<TSettingsEntry> KeptProviderEntries(const TSettingsFile& settings, std::string_view providerSection);

/// The section's entries in order: "hoffset", "n_b", "bkm1".."bkm<n_b>" (8 upper-case hexadecimal digits), then,
/// only when there are favourites, "n_f" and "name<k>", "alias<k>" alternating from k = 1, then the kept entries.
/// Keys are numbered in decimal without leading zeros.
std::vector<TSettingsEntry> ProviderSectionEntries(int hourBias, std::span<const std::uint32_t> bookmarkIds,
                                                   std::span<const TFavourite> favourites,
                                                   std::span<const TSettingsEntry> kept = {});

/// What a save does with the favourites guide file (data folder, ProviderName + ".xml.fav").
enum class TFavouritesGuideStep {
    Keep,   ///< left as it is
    Write,  ///< written with the favourites
    Remove, ///< removed: the provider has no favourites any more, so the combined view must not show old ones
};

/// Write when there are favourites, Remove when there are none. Keep in the theme view, which saves the stored
/// favourites unchanged, and always for the combined view: its favourites are channels of the guide files it
/// merges, and a file of its own would bring them in a second time.
TFavouritesGuideStep FavouritesGuideStep(std::string_view providerName, bool themeView, bool hasFavourites);
