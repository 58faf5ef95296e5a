// Builds the delimited file in one string, then replaces the target through the atomic write.
#include "UCsvExport.h"

#include "UAtomicFile.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UGuideDigits.h"
#include "UProgramRowText.h"
#include "UXmlGuideWriter.h"

#include <cstddef>

namespace {

// ComposeCsvExport walks the selected channels in order and each one's event list, and for each
// programme it finds either counts it as left out or has AppendProgramme add a line. The quoting
// helpers write no separators; AppendProgramme puts those between the fields, so the order of its
// calls must match these columns. WriteCsvExport passes the finished text to the atomic write and
// turns the count into a warning.
constexpr std::string_view COLUMNS[] = {"channel",  "channel_name", "start", "stop",
                                        "category", "title",        "desc",  "DaReg"};
constexpr std::string_view LINE_END = "\r\n";
constexpr std::string_view NO_DESCRIPTION = "No description";
constexpr std::string_view EMPTY_FIELD = "\"\"";

/// A value in double quotes, each double quote inside it doubled so that a spreadsheet reads it back whole.
void AppendQuoted(std::string& out, std::string_view value)
{
    out += '"';
    // Each round copies up to and including a quote, adds a second one and drops that part from
    // value. For a"b the loop writes a"" and leaves b for the append below.
    for (std::size_t quote = value.find('"'); quote != std::string_view::npos; quote = value.find('"')) {
        out.append(value.substr(0, quote + 1));
        out += '"';
        value.remove_prefix(quote + 1);
    }
    out.append(value);
    out += '"';
}

/// A quoted time with the zone suffix: "YYYYMMDDhhmmss +hhmm".
void AppendQuotedTime(std::string& out, double dateTime, std::string_view zoneSuffix)
{
    out += '"';
    AppendTimestamp(out, dateTime);
    // The suffix brings its own leading blank, so nothing is put before it; an empty one leaves
    // the bare timestamp.
    out.append(zoneSuffix);
    out += '"';
}

void AppendProgramme(std::string& out, const TEpgStore& store, std::uint16_t channel, std::string_view channelName,
                     const Tprogram& program, const TCsvExportOptions& options)
{
    const std::string& sep = options.ListSeparator;
    out += '"';
    AppendChannelId(out, channel);
    out += '"';
    out += sep;
    AppendQuoted(out, channelName);
    out += sep;
    AppendQuotedTime(out, program.StartTime, options.ZoneSuffix);
    out += sep;
    // The stop is worked out from start and duration: 23:30 with 45 minutes gives 00:15 on the
    // next day.
    AppendQuotedTime(out, IncMinute(program.StartTime, program.Duration), options.ZoneSuffix);
    out += sep;
    AppendQuoted(out, program.ThemeText);
    out += sep;
    AppendQuoted(out, program.Title);
    out += sep;
    if (HasSummary(store, program))
        AppendQuoted(out, SummaryText(store, program));
    else
        out += NO_DESCRIPTION;
    out += sep;
    // Holds the place of the last column, so that a programme line has as many fields as the
    // header.
    out += EMPTY_FIELD;
    out += LINE_END;
}

} // namespace

TCsvText ComposeCsvExport(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                          const TCsvExportOptions& options)
{
    TCsvText csv;
    std::string& out = csv.Text;
    for (std::size_t i = 0; i < std::size(COLUMNS); ++i) {
        if (i != 0) out += options.ListSeparator;
        AppendQuoted(out, COLUMNS[i]);
    }
    out += LINE_END;
    for (const TSelectedChannel& channel : channels) {
        // A number past the channel table gives an empty name instead of a read outside the table;
        // the events are still looked up by that number.
        const std::string_view name =
            channel.Number < store.Channels.size() ? store.Channels[channel.Number].ChannelName : std::string_view();
        for (const std::uint16_t number : store.Events(channel.Number)) {
            const Tprogram* program = ProgramAt(store, number);
            // A number that leads to no programme is passed over uncounted, so the later warning
            // speaks only of programmes that exist but were refused.
            if (program == nullptr) continue;
            // Start and stop are written as stored: the same test as the guide file's, without a bias to take off.
            if (!IsWritableProgramme(*program, 0)) {
                ++csv.LeftOut;
                continue;
            }
            AppendProgramme(out, store, channel.Number, name, *program, options);
        }
    }
    return csv;
}

TFileResult WriteCsvExport(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                           const std::filesystem::path& target, const TCsvExportOptions& options)
{
    const TCsvText csv = ComposeCsvExport(store, channels, options);
    TFileResult result = WriteFileAtomically(target, csv.Text);
    // Only a file that was written gets the notice; a failed write's result goes back unchanged.
    if (result.Ok) result.Warning = LeftOutNotice(csv.LeftOut, target.string());
    return result;
}
