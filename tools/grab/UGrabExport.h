// The headless export: loads a guide file with the window's readers, shows it to itself as the window's channel
// tree would, and writes the first root's channels with the window's writers.
#pragma once

#include "UFolders.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

enum class TExportFormat { Xml, Vdr, Mv, Html, Csv, Vdr2, Xmltv };

/// The --out that sends the VDR 2.6 event data or the XMLTV document onto standard output instead of a file.
inline constexpr std::string_view STANDARD_OUTPUT = "-";

struct TGrabExportOptions
{
    TExportFormat Format = TExportFormat::Xml;
    std::string Out;      ///< the file written; for Vdr2 and Xmltv "-" is stdout
    std::string Provider; ///< a guide (".xml") or data (".data") file, or "Favorites"; empty = the stored "Provider"
};

/// "xml", "vdr", "mv", "vdr2", "html", "csv" or "xmltv" (exactly); nothing for anything else.
std::optional<TExportFormat> ParseExportFormat(std::string_view name);

/// Whether the export goes onto standard output: "vdr2" or "xmltv" with --out "-" (the other formats write a file
/// of that name).
bool WritesStandardOutput(const TGrabExportOptions& options);

/// Loads the provider of `folders` as the window loads it (its hour bias from its provider section; for
/// "Favorites" every favourites guide file of the data folder, each with its own bias), takes the channels of the
/// first root of the tree the window would show (stored favourites and the "OnlyFav" view option), writes them to
/// options.Out and prints that path on `out` (or writes the data itself there, see WritesStandardOutput). A reader's,
/// writer's or selection's failure goes to `err` as one line and gives GRAB_FAILED; a reader's warning (a guide cut
/// short) goes to `err` and the export goes on.
int RunGrabExport(const TGrabExportOptions& options, const TFolders& folders, std::ostream& out, std::ostream& err);
