// Reading the stored favourites.
#include "UStoredFavourites.h"

#include "USettingsFile.h"

#include <algorithm>

// Reads the numbered name and alias pairs in order. The stored count is clamped before it sizes
// the vector and bounds the loop, so -3 gives an empty list and 900 reads pairs 1 to 255.
std::vector<TFavourite> ReadFavourites(const TSettingsFile& settings, std::string_view providerName)
{
    const int count = std::clamp(settings.ReadInteger(providerName, "n_f", 0), 0, MAX_FAVOURITES);
    std::vector<TFavourite> favourites;
    favourites.reserve(static_cast<std::size_t>(count));
    for (int k = 1; k <= count; ++k) {
        const std::string number = std::to_string(k);
        favourites.push_back({settings.ReadString(providerName, "name" + number, ""),
                              settings.ReadString(providerName, "alias" + number, "")});
    }
    return favourites;
}
