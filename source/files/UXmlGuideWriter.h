// The program's own guide file: a fixed line layout with the element names of the common XML TV-guide format,
// which the guide reader depends on line by line.
// Writes the channels of a selection and their programmes, and the guide file saved at the end of a scan.
#pragma once

#include "UChannelSelection.h"
#include "UFileResult.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TEpgStore;
struct Tprogram;
class TFolders;

/// Every channel of the store, numbers 1 to ChannelCount, labelled with its ChannelName.
std::vector<TSelectedChannel> AllStoreChannels(const TEpgStore& store);

/// The guide file's bytes and what went into them.
struct TXmlGuideText
{
    std::string Text;
    std::size_t Programmes = 0; ///< programme elements written
    std::size_t LeftOut = 0;    ///< programmes not written: their start or stop is no date the file can hold
};

/// The file's bytes: header, one block per channel in selection order, then each channel's programmes in the
/// order of its list. Start and stop lose the hour bias (whole hours, any int) and carry zoneSuffix (" +0100").
/// A programme whose start or stop falls outside the years 1 to 9999 (or is no number) is left out and counted,
/// so every file written reads back. Titles, categories and descriptions are written as the store holds them;
/// display names are cleaned.
TXmlGuideText ComposeXmlGuide(const TEpgStore& store, std::span<const TSelectedChannel> channels, int hourBias,
                              std::string_view zoneSuffix);
/// True when the programme's start and stop, the hour bias taken off, are dates the file can hold: the writer
/// writes exactly these programmes and leaves the others out.
bool IsWritableProgramme(const Tprogram& program, int hourBias);
/// The bytes of ComposeXmlGuide alone.
std::string BuildXmlGuide(const TEpgStore& store, std::span<const TSelectedChannel> channels, int hourBias,
                          std::string_view zoneSuffix);

struct TXmlWriteResult : TFileResult
{
    std::size_t LeftOut = 0; ///< programmes left out of the file (ComposeXmlGuide)
};

/// Replaces target with the guide of the selection, atomically, so a failed write keeps the old file. An empty
/// selection writes nothing and succeeds with Count 0.
TXmlWriteResult WriteXmlGuide(const TEpgStore& store, std::span<const TSelectedChannel> channels, int hourBias,
                              std::string_view zoneSuffix, const std::filesystem::path& target);

/// What the window and the headless grab say when programmes were left out of a written file; empty for none.
std::string LeftOutNotice(std::size_t leftOut, const std::string& file);

struct TScanSaveResult
{
    TFileResult File;        ///< a failure names the file; Warning names an ids file that could not be written
    bool Written = false;    ///< the file was replaced
    std::size_t LeftOut = 0; ///< programmes left out of the written file
    std::string Path;        ///< the provider's guide file in the data folder
};

/// The guide file written after a scan: every channel of the store to data folder/ProviderName.xml, with the zone
/// offset in force now, then the channels' ids beside it (ChannelIdsFileOf). A store without channels writes nothing
/// (Written false, File ok). A provider name that would reach outside the data folder is refused.
TScanSaveResult SaveScanGuide(const TEpgStore& store, const TFolders& folders, int hourBias);
