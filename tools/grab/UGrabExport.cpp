// The provider loading of the window without its widgets, then one writer chosen by the format.
#include "UGrabExport.h"

#include "UChannelTreeRules.h"
#include "UCsvExport.h"
#include "UDayNames.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UFolders.h"
#include "UGrabCommand.h"
#include "UHtmlExport.h"
#include "ULabelOrder.h"
#include "ULocaleFacts.h"
#include "UProviderLoad.h"
#include "UProviderOutput.h"
#include "USettingsFile.h"
#include "USettingsNames.h"
#include "UStoredFavourites.h"
#include "UVdr2Export.h"
#include "UVdrDataExport.h"
#include "UViewState.h"
#include "UXmlGuideWriter.h"
#include "UXmltvWriter.h"
#include "UZoneSuffix.h"

#include <ostream>
#include <vector>

namespace {

// Turns a stored guide into one export without a window. RunGrabExport picks the provider, fills a
// TEpgStore through LoadProvider, takes the channels under the first tree root with
// FirstRootChannels and passes both to WriteExport, which calls the writer of the chosen format.
// The hour bias found while loading travels beside the store in TLoadedGuide, because several
// writers need it to take the shift off again. Loading and writing report through TFileResult, and
// RunGrabExport turns a failure into text on err and GRAB_FAILED. The order is fixed: the tree is
// built from the filled store, so channels can only be chosen after the load.
struct TLoadedGuide
{
    TFileResult Result;
    int HourBias = 0; ///< the bias the window holds after the load, which its writers take off again
};

/// The guide into a freshly reset store, as the window's Provider menu loads it; warnings go to err at once.
TLoadedGuide LoadProvider(TEpgStore& store, const std::string& provider, const TFolders& folders,
                          const TSettingsFile& settings, std::ostream& err)
{
    TLoadedGuide loaded;
    // Both loaders require this list as an argument; its content is dropped on return.
    std::vector<std::string> names;
    // Prints the warning of a successful result only. A failed result is not printed here, since
    // RunGrabExport prints the message of the result finally returned. The returned flag matters
    // to LoadFavouritesGuides, which takes this as a callback; the single-file branch ignores it.
    const auto warn = [&err](const TFileResult& result) {
        if (result.Ok && !result.Warning.empty()) err << result.Warning << "\n";
        return result.Ok;
    };
    // The combined name stands for several guide files, so warn is handed down to the loader. A
    // single file has one result, which goes to warn afterwards. Both branches set loaded.HourBias
    // through a reference.
    if (provider == COMBINED_FAVOURITES_PROVIDER) {
        loaded.Result = LoadFavouritesGuides(store, folders, settings, loaded.HourBias, names, warn);
    } else {
        loaded.Result = LoadProviderFile(store, provider, settings, loaded.HourBias, names);
        warn(loaded.Result);
    }
    return loaded;
}

/// The channel nodes under the first root of the tree the window shows for this guide, with their labels.
std::vector<TSelectedChannel> FirstRootChannels(TEpgStore& store, const TSettingsFile& settings)
{
    TViewState view;
    // Has to come before ThemeView is set, so that the fixed value below has the last word.
    ReadViewOptions(settings, view);
    view.ThemeView = false; // never stored: the window starts in a channel view
    // The favourites are looked up under the name the store holds at this moment, so the guide
    // must already be loaded.
    const std::vector<TFavourite> favourites = ReadFavourites(settings, store.ProviderName);
    const TChannelTree tree = BuildChannelTree(store, view, favourites, UserLabelOrder());
    std::vector<TSelectedChannel> channels;
    // front() needs at least one root. The empty list returned here makes RunGrabExport stop
    // before a writer is called.
    if (tree.Roots.empty()) return channels;
    for (const TTreeNode& node : tree.Roots.front().Children)
        channels.push_back({node.Number, node.Label});
    return channels;
}

/// The XMLTV document on `out` in place of a file ("--out -"); nothing is printed after it.
TFileResult PrintXmltv(const TEpgStore& store, const std::vector<TSelectedChannel>& channels, int hourBias,
                       const TSettingsFile& settings, std::ostream& out, std::ostream& err)
{
    // The whole document is composed in memory first, so a problem is found before a single byte
    // reaches standard output.
    const TXmltvText document = ComposeXmltv(store, channels, XmltvOptionsFor(store, settings, hourBias));
    if (!document.Problem.empty())
        return TFileResult::Failure("orbilista-grab: no XMLTV document: " + document.Problem);
    // The flush pushes buffered bytes out now, so that a full disk or closed pipe shows up in the
    // stream check below and not after success was reported.
    out << document.Text << std::flush;
    if (!out) return TFileResult::Failure("orbilista-grab: the XMLTV document could not be written to stdout");
    for (const std::string& notice : XmltvNotices(document.Counts, "the document"))
        err << notice << "\n";
    return TFileResult::Success(document.Text.size());
}

/// The VDR 2.6 event data of the provider, into the file or, for "-", onto standard output; channels or
/// programmes left out are named on err.
TFileResult WriteVdr2Export(const TEpgStore& store, const std::vector<TSelectedChannel>& channels, int hourBias,
                            const TSettingsFile& settings, const std::string& target, std::ostream& out,
                            std::ostream& err)
{
    const TProviderOutput output = ReadProviderOutput(settings, store.ProviderName);
    // Handled here because WriteVdr2Data takes the target as a file path. Composing before
    // printing keeps standard output empty when composing fails, and the notice goes to err so
    // that it never mixes with the data.
    if (target == STANDARD_OUTPUT) {
        const TVdr2Text composed = ComposeVdr2Data(store, channels, output, hourBias, store.ProviderName);
        if (!composed.Ok) return TFileResult::Failure("orbilista-grab: " + composed.Message);
        out << composed.Text << std::flush;
        if (!out) return TFileResult::Failure("orbilista-grab: the standard output refused the event data");
        const std::string notice =
            Vdr2LeftOutNotice(composed.LeftOutChannels, composed.LeftOutProgrammes, "the standard output");
        if (!notice.empty()) err << notice << "\n";
        return TFileResult::Success(composed.Text.size());
    }
    TVdr2WriteResult result = WriteVdr2Data(store, channels, output, hourBias, store.ProviderName, target);
    const std::string notice = Vdr2LeftOutNotice(result.LeftOutChannels, result.LeftOutProgrammes, target);
    if (result.Ok && !notice.empty()) err << notice << "\n";
    return result;
}

/// The one place where a format meets its writer, with what the window hands each writer: the selected
/// language's day names, the user's locale separators, the zone offset in force now.
TFileResult WriteExport(TExportFormat format, const TEpgStore& store, const std::vector<TSelectedChannel>& channels,
                        int hourBias, const TSettingsFile& settings, const std::string& target, std::ostream& out,
                        std::ostream& err)
{
    switch (format) {
    case TExportFormat::Xml: {
        const TXmlWriteResult result = WriteXmlGuide(store, channels, hourBias, CurrentZoneSuffix(), target);
        if (result.Ok && result.LeftOut != 0) err << LeftOutNotice(result.LeftOut, target) << "\n";
        // Returns only the TFileResult part. The LeftOut count is lost by this conversion, which
        // is why its notice is printed first.
        return static_cast<const TFileResult&>(result);
    }
    case TExportFormat::Vdr:
        // Vdr and Mv share one writer and differ only in the variant passed. Neither is given the
        // hour bias.
        return WriteVdrData(store, channels, TVdrVariant::Vdr, target);
    case TExportFormat::Mv:
        return WriteVdrData(store, channels, TVdrVariant::Mv, target);
    case TExportFormat::Vdr2:
        return WriteVdr2Export(store, channels, hourBias, settings, target, out, err);
    case TExportFormat::Html: {
        THtmlExportOptions options;
        options.ChannelsRows = settings.ReadInteger(SECTION_MAIN, "ChannelsRows", 3);
        const auto language = static_cast<std::uint8_t>(settings.ReadInteger(SECTION_MAIN, "SelectedLng", 1));
        options.DayNames = ReadDayNames(settings, language, DEFAULT_DAY_NAMES);
        options.TimeSeparator = UserLocaleFacts().TimeSeparator;
        return WriteHtmlExport(store, channels, target, options);
    }
    case TExportFormat::Csv: {
        TCsvExportOptions options;
        options.ListSeparator = UserLocaleFacts().ListSeparator;
        options.ZoneSuffix = CurrentZoneSuffix();
        return WriteCsvExport(store, channels, target, options);
    }
    case TExportFormat::Xmltv: {
        if (target == STANDARD_OUTPUT) return PrintXmltv(store, channels, hourBias, settings, out, err);
        const TXmltvWriteResult result =
            WriteXmltv(store, channels, XmltvOptionsFor(store, settings, hourBias), target);
        // After a failure the counts are not reported; the caller prints the failure message
        // alone.
        if (result.Ok) {
            for (const std::string& notice : XmltvNotices(result.Counts, target))
                err << notice << "\n";
        }
        return static_cast<const TFileResult&>(result);
    }
    }
    // Reached only when format holds a value outside the enumerators, since each case above
    // returns.
    return TFileResult::Failure("orbilista-grab: unknown export format");
}

} // namespace

std::optional<TExportFormat> ParseExportFormat(std::string_view name)
{
    // The comparison is case-sensitive and takes no surrounding blanks: "XML" or "xml " falls
    // through to nullopt.
    if (name == "xml") return TExportFormat::Xml;
    if (name == "vdr") return TExportFormat::Vdr;
    if (name == "mv") return TExportFormat::Mv;
    if (name == "vdr2") return TExportFormat::Vdr2;
    if (name == "html") return TExportFormat::Html;
    if (name == "csv") return TExportFormat::Csv;
    if (name == "xmltv") return TExportFormat::Xmltv;
    return std::nullopt;
}

bool WritesStandardOutput(const TGrabExportOptions& options)
{
    // For the other formats "-" is an ordinary file name, so "csv" with "-" gives false and
    // RunGrabExport still prints the path.
    return (options.Format == TExportFormat::Vdr2 || options.Format == TExportFormat::Xmltv) &&
           options.Out == STANDARD_OUTPUT;
}

int RunGrabExport(const TGrabExportOptions& options, const TFolders& folders, std::ostream& out, std::ostream& err)
{
    const TSettingsFile settings(folders.SettingsFile());
    const std::string provider =
        options.Provider.empty() ? settings.ReadString(SECTION_MAIN, "Provider", "") : options.Provider;
    // Tested before the empty-provider check, so that a settings file that cannot be read is
    // reported as such and not as a missing "Provider". It also applies when --provider names the
    // guide, because loading, favourites and writer options use the same settings.
    if (const std::string problem = settings.LastReadProblem(); !problem.empty()) {
        err << problem << "\n";
        return GRAB_FAILED;
    }
    if (provider.empty()) {
        err << "orbilista-grab: no guide to export: no \"Provider\" in [Main] of " << folders.SettingsFile()
            << "; name one with --provider\n";
        return GRAB_FAILED;
    }

    TEpgStore store;
    store.Reset(NowLocal());
    const TLoadedGuide loaded = LoadProvider(store, provider, folders, settings, err);
    if (!loaded.Result.Ok) {
        err << loaded.Result.Message << "\n";
        return GRAB_FAILED;
    }
    const std::vector<TSelectedChannel> channels = FirstRootChannels(store, settings);
    // Stopping before WriteExport leaves an existing file at options.Out untouched.
    if (channels.empty()) {
        err << "orbilista-grab: " << provider << " shows no channel to export; nothing written\n";
        return GRAB_FAILED;
    }
    const TFileResult written =
        WriteExport(options.Format, store, channels, loaded.HourBias, settings, options.Out, out, err);
    if (!written.Ok) {
        err << written.Message << "\n";
        return GRAB_FAILED;
    }
    // A writer's warning does not change the exit code: the export counts as done and the path is
    // still printed.
    if (!written.Warning.empty()) err << written.Warning << "\n";
    // Data written onto standard output is not followed by a path.
    if (!WritesStandardOutput(options)) out << options.Out << "\n";
    return GRAB_OK;
}
