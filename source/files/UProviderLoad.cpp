/*
 * Loads guides into the store, taking the provider name from each file's name and the hour bias
 * from that provider's settings. The bias is looked up before each read because the reader needs
 * it, and the caller gets back the last one used.
 */
#include "UProviderLoad.h"

#include "UChannelIds.h"
#include "UEpgStore.h"
#include "UFolders.h"
#include "UHourBias.h"
#include "UProviderFiles.h"
#include "USettingsNames.h"
#include "UVdrDataReader.h"
#include "UXmlGuideReader.h"

TFileResult LoadProviderFile(TEpgStore& store, const std::string& path, const TSettingsFile& settings, int& hourBias,
                             std::vector<std::string>& channelNameList)
{
    const std::string name = FileNameOf(path);
    store.ProviderName = WithoutExtension(name);
    hourBias = ReadHourBias(settings, store.ProviderName);
    if (ExtensionOf(name) == ".data") return LoadVdrData(store, path, hourBias, channelNameList);
    TFileResult result = LoadXmlGuide(store, path, 0, hourBias, channelNameList);
    // Channel ids are added only to a guide that was read successfully.
    if (result.Ok) LoadChannelIds(store, path);
    return result;
}

TFileResult LoadFavouritesGuides(TEpgStore& store, const TFolders& folders, const TSettingsFile& settings,
                                 int& hourBias, std::vector<std::string>& channelNameList,
                                 const std::function<bool(const TFileResult&)>& afterEach)
{
    store.ProviderName = COMBINED_FAVOURITES_PROVIDER;
    TFileResult result = TFileResult::Success();
    for (const std::string& name : ListFavouritesFiles(folders.Data())) {
        hourBias = ReadHourBias(settings, FavouritesProvider(name));
        // ChannelCount is read afresh for each file, as the offset for its channels.
        result = LoadXmlGuide(store, folders.DataFile(name), store.ChannelCount, hourBias, channelNameList);
        // afterEach runs first, so it also sees the failed result that ends the loop.
        if (!afterEach(result) || !result.Ok) break;
    }
    return result;
}
