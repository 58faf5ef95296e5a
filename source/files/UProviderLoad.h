// Loading a provider's guide into the store as the Provider menu does, for the window and the headless export:
// one provider file by its extension, or every favourites guide file merged, each with its own provider's bias.
#pragma once

#include "UFileResult.h"

#include <functional>
#include <string>
#include <vector>

class TEpgStore;
class TFolders;
class TSettingsFile;

/// Reads path into the store (a ".data" file with the data file reader, any other with the guide file reader,
/// channel offset 0) after setting ProviderName to the file name without folder and extension and hourBias to
/// that provider's "hoffset" (default 0).
TFileResult LoadProviderFile(TEpgStore& store, const std::string& path, const TSettingsFile& settings, int& hourBias,
                             std::vector<std::string>& channelNameList);

/// Sets ProviderName to the combined view's name and reads every favourites guide file of the data folder, in
/// listing order, each with hourBias set to its own provider's "hoffset" and its channels after those read
/// before. afterEach sees each file's result and returns false to stop there; the load also stops at a file
/// that cannot be read. Returns the last file's result (success when there is none).
TFileResult LoadFavouritesGuides(TEpgStore& store, const TFolders& folders, const TSettingsFile& settings,
                                 int& hourBias, std::vector<std::string>& channelNameList,
                                 const std::function<bool(const TFileResult&)>& afterEach);
