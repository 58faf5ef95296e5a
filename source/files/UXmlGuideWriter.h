// The program's own guide file: a fixed line layout with the element names of the common XML TV-guide format,
// which the guide reader depends on line by line.
// Writes the channels of a selection and their programmes, and the guide file saved at the end of a scan.
#pragma once

#include "UChannelSelection.h"
#include "UFileResult.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TEpgStore;
class TFolders;

/// Every channel of the store, numbers 1 to ChannelCount, labelled with its ChannelName.
std::vector<TSelectedChannel> AllStoreChannels(const TEpgStore& store);

/// The file's bytes: header, one block per channel in selection order, then each channel's programmes in the
/// order of its list. Start and stop lose the hour bias (whole hours) and carry zoneSuffix (" +0100"). Titles,
/// categories and descriptions are written as the store holds them; display names are cleaned.
std::string BuildXmlGuide(const TEpgStore& store, std::span<const TSelectedChannel> channels, int hourBias,
                          std::string_view zoneSuffix);

/// Replaces target with the guide of the selection, atomically, so a failed write keeps the old file. An empty
/// selection writes nothing and succeeds with Count 0.
TFileResult WriteXmlGuide(const TEpgStore& store, std::span<const TSelectedChannel> channels, int hourBias,
                          std::string_view zoneSuffix, const std::filesystem::path& target);

struct TScanSaveResult
{
    TFileResult File;     ///< a failure names the file
    bool Written = false; ///< the file was replaced
    std::string Path;     ///< the provider's guide file in the data folder
};

/// The guide file written after a scan: every channel of the store to data folder/ProviderName.xml, with the zone
/// offset in force now. A store without channels writes nothing (Written false, File ok). A provider name that
/// would reach outside the data folder is refused.
TScanSaveResult SaveScanGuide(const TEpgStore& store, const TFolders& folders, int hourBias);
