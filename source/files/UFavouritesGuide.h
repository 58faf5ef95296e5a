// The favourites guide file of a provider: the favourite channels with their aliases and their programmes, in the
// data folder as ProviderName + ".xml.fav", which the combined favourites view merges for every provider.
#pragma once

#include "UChannelSelection.h"
#include "UFileResult.h"
#include "UXmlGuideWriter.h"

#include <span>
#include <string>

class TEpgStore;
class TFolders;

/// The data folder's file ProviderName + ".xml.fav".
std::string FavouritesGuidePath(const TFolders& folders, const std::string& providerName);

/// Replaces the favourites guide file of store.ProviderName with the favourites (channel number and alias, in tree
/// order), atomically. A provider name that is not a plain file name is refused, naming the file.
TXmlWriteResult SaveFavouritesGuide(const TEpgStore& store, std::span<const TSelectedChannel> favourites,
                                    const TFolders& folders, int hourBias);

/// Removes the provider's favourites guide file written by an earlier save. Nothing there is no failure; what is
/// neither a file nor a link to one (a folder of that name) is left alone.
/// A provider name that is not a plain file name is refused.
TFileResult RemoveFavouritesGuide(const TFolders& folders, const std::string& providerName);
