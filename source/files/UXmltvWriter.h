// The guide as an XMLTV document, the standard file TV back-ends and media centres read: UTF-8, true instants
// with their offsets, channel ids of the form the format's validator asks for. A second output beside the
// program's own guide file, which stays as it is.
#pragma once

#include "UChannelSelection.h"
#include "UFileResult.h"
#include "UProviderOutput.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TEpgStore;
class TFolders;
class TSettingsFile;

/// The language written when the provider section's "Language" is not a language tag: the two broadcast formats
/// the program reads carry Spanish texts.
inline constexpr std::string_view DEFAULT_XMLTV_LANGUAGE = "es";

struct TXmltvOptions
{
    std::string ProviderName; ///< source-info-name, and the channel ids' suffix (as a slug)
    std::string Generator;    ///< generator-info-name ("orbilista/0.1.0")
    TProviderOutput Output;   ///< charset, time zone and language of the provider section
    int HourBias = 0;         ///< whole hours the stored start times carry; taken off before the zone is applied
};

/// What went into a document and what did not.
struct TXmltvCounts
{
    std::size_t Channels = 0;       ///< channel elements: the selected channels with at least one programme
    std::size_t Programmes = 0;     ///< programme elements
    std::size_t Trimmed = 0;        ///< stops moved back to the start of the channel's next programme
    std::size_t TitleFromTheme = 0; ///< programmes whose title was empty and that carry the theme as title
    std::size_t Untitled = 0;       ///< left out: neither a title nor a theme
    std::size_t SameStart = 0;      ///< left out: the channel's next programme starts at the same instant
    std::size_t BadTime = 0;        ///< left out: the start or stop is no date of the years 1 to 9999
};

struct TXmltvText
{
    std::string Text;    ///< the document; empty when Problem is set
    std::string Problem; ///< why no document could be made (an unknown time zone); empty on success
    TXmltvCounts Counts;
};

/// The options for a guide of the store: the provider section [ProviderName] of settings for charset, zone and
/// language, the program's generator name, and the hour bias the guide's times carry.
TXmltvOptions XmltvOptionsFor(const TEpgStore& store, const TSettingsFile& settings, int hourBias);

/// A valid language tag ("es", "en-GB", "ca-valencia"): letters and digits in parts of 1 to 8 joined by "-", the
/// first part 2 to 8 letters.
bool IsLanguageTag(std::string_view tag);
/// The language the document's lang attributes carry: the provider's "Language" when it is a tag, else
/// DEFAULT_XMLTV_LANGUAGE.
std::string XmltvLanguage(std::string_view configured);
/// The provider name as the last part of a channel id: lower-case ASCII letters and digits, every other run of
/// characters one "-", none at the ends; "provider" when nothing is left.
std::string ProviderSlug(std::string_view providerName);

/// The document of the selection. Per channel in selection order, its programmes in the order of their instants:
/// the stored local date-time less the hour bias, read in the provider's zone (TimeZone; "" = the system's zone),
/// written with the offset in force at that instant; stop = start + duration, moved back to the next programme's
/// start where it would overlap it. Texts as broadcast, converted from the provider's charset; titles and
/// categories on one line, descriptions keep their line breaks; a programme without a title takes its theme. A
/// channel is listed when it has a programme; its id is "SID-TSID-NID.slug" from its service ids, or
/// "N.slug" from its channel number N when all three are 0, made unique within the document by ".2", ".3"...
/// An unknown time zone gives Problem, naming the key and the provider section.
TXmltvText ComposeXmltv(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                        const TXmltvOptions& options);

struct TXmltvWriteResult : TFileResult
{
    TXmltvCounts Counts;
};

/// Replaces target with the document, atomically, so a failed write keeps the old file. Problems of the document
/// fail it naming the file, and nothing is written.
TXmltvWriteResult WriteXmltv(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                             const TXmltvOptions& options, const std::filesystem::path& target);

/// What the headless grab says when programmes were left out of a document; empty for none.
std::string XmltvLeftOutNotice(const TXmltvCounts& counts, const std::string& file);
/// What it says when written programmes were changed: stops trimmed to the next start, empty titles that took the
/// theme; empty for none.
std::string XmltvAdjustedNotice(const TXmltvCounts& counts, const std::string& file);
/// Both notices that are not empty, left out first: the lines the headless grab prints on stderr.
std::vector<std::string> XmltvNotices(const TXmltvCounts& counts, const std::string& file);

struct TScanXmltvResult
{
    TFileResult File;     ///< a failure names the file; the old file is kept
    bool Written = false; ///< the file was replaced
    std::string Path;     ///< data folder/ProviderName.xmltv
    TXmltvCounts Counts;
};

/// The XMLTV file written after a scan beside the own guide file: every channel of the store to data
/// folder/ProviderName.xmltv, with the provider section [ProviderName] of settings for charset, zone and
/// language, and the program's generator name. A provider name that would reach outside the data folder is
/// refused.
TScanXmltvResult SaveScanXmltv(const TEpgStore& store, const TFolders& folders, const TSettingsFile& settings,
                               int hourBias);
