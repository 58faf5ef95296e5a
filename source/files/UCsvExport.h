// The programmes of a channel selection as one delimited text file for spreadsheets: a header line and one line
// per programme, fields separated by the list separator of the user's locale.
#pragma once

#include "UChannelSelection.h"
#include "UFileResult.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

class TEpgStore;

struct TCsvExportOptions
{
    std::string ListSeparator = ","; ///< the locale's (ULocaleFacts): ";" where decimals take a comma
    std::string ZoneSuffix;          ///< after every start and stop (" +0100", UZoneSuffix), computed once per file
};

/// The file's bytes: the header, then for each selected channel in order the programmes of its list. Start and
/// stop are written as stored, hour bias included. Quoted values have their double quotes doubled; a programme
/// without summary has "No description", unquoted, in its desc field; the last field (DaReg) is always empty.
/// channel_name is the store's channel name, not the tree's label (which may be an alias). A programme whose start
/// or stop is no date between the years 1 and 9999 is left out and counted.
struct TCsvText
{
    std::string Text;
    std::size_t LeftOut = 0;
};
TCsvText ComposeCsvExport(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                          const TCsvExportOptions& options);

/// Replaces target with ComposeCsvExport atomically; a failure names the file and keeps the old one. Count is the
/// bytes written; programmes left out give a Warning naming the file. An empty selection writes the header alone.
TFileResult WriteCsvExport(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                           const std::filesystem::path& target, const TCsvExportOptions& options);
