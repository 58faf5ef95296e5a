// The favourites a provider section holds: "n_f", then "name" + k and "alias" + k for k = 1 to n_f.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TSettingsFile;

struct TFavourite
{
    std::string Name;  ///< the channel's name as the store held it when saved
    std::string Alias; ///< the label of the favourite's node
};

/// At most one favourite per channel can exist, so no more than 255 entries are read whatever "n_f" says.
inline constexpr int MAX_FAVOURITES = 255;

/// The entries of section providerName in key order; a missing name or alias reads as empty.
std::vector<TFavourite> ReadFavourites(const TSettingsFile& settings, std::string_view providerName);
