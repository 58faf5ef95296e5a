// Composes the guide file into a text sink: into one reserved string for the callers that want the bytes, or
// piece by piece into the target's temporary, which the atomic write then puts in the target's place.
#include "UXmlGuideWriter.h"

#include "UAtomicFile.h"
#include "UChannelIds.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UFolders.h"
#include "UGuideDigits.h"
#include "UProgramRowText.h"
#include "UProviderFiles.h"
#include "UTextCleaning.h"
#include "UTextSink.h"
#include "UZoneSuffix.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

namespace {

constexpr std::string_view HEADER = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                    "\r\n"
                                    "<tv generator-info-name=\"ORBIlista - kelvo mod \">\r\n";
constexpr std::string_view FOOTER = "</tv>\r\n";
constexpr std::string_view NO_DESCRIPTION = "<desc>No description</desc>\r\n";
/// Bytes of a programme's fixed parts, the two zone suffixes and the variable texts aside (a bound, not exact).
constexpr std::size_t PROGRAMME_FIXED_SIZE = 200;
constexpr std::size_t CHANNEL_FIXED_SIZE = 64;
constexpr double HOURS_PER_DAY = 24.0;

/// The widest of the fixed-width numbers: 10 decimal digits of a 32-bit number, 14 of a time stamp.
constexpr std::size_t NUMBER_ROOM = 16;

void AppendUnsigned(TTextSink& out, std::uint32_t value)
{
    char digits[10];
    auto* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.Append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

/// A date-time the 14 digits can carry and the reader takes back: the date helpers decode it (years 1 to 9999
/// after rounding to the millisecond, a finite number); anything else decodes to year 0.
bool IsWritableDateTime(double dateTime)
{
    return DecodeDate(dateTime).Year != 0;
}

std::size_t EstimatedSize(const TEpgStore& store, std::span<const TSelectedChannel> channels, std::size_t zoneSize)
{
    std::size_t size = HEADER.size() + FOOTER.size();
    for (const TSelectedChannel& channel : channels) {
        size += CHANNEL_FIXED_SIZE + channel.Label.size();
        for (const std::uint16_t number : store.Events(channel.Number)) {
            // Programme numbers with no record behind them are skipped.
            const Tprogram* program = ProgramAt(store, number);
            if (program == nullptr) continue;
            size += PROGRAMME_FIXED_SIZE + 2 * zoneSize + program->Title.size() + program->ThemeText.size() +
                    SummaryText(store, *program).size();
        }
    }
    return size;
}

void AppendChannelBlock(TTextSink& out, const TSelectedChannel& channel)
{
    out.Append("<channel id=\"");
    AppendChannelId(out.Room(NUMBER_ROOM), channel.Number);
    out.Append("\">\r\n<display-name>");
    // A label the user typed in the tree is cleaned like a broadcast name, and kept on its line.
    out.Append(CleanOneLineText(channel.Label));
    out.Append("</display-name>\r\n</channel>\r\n");
}

/// Start and stop as written: the hour bias taken off in double arithmetic, so that no int bias can overflow.
struct TWrittenTimes
{
    double Start;
    double Stop;
};

TWrittenTimes WrittenTimes(const Tprogram& program, int hourBias)
{
    const double start = program.StartTime - static_cast<double>(hourBias) / HOURS_PER_DAY;
    return {start, IncMinute(start, program.Duration)};
}

bool IsWritable(TWrittenTimes times)
{
    return IsWritableDateTime(times.Start) && IsWritableDateTime(times.Stop);
}

void AppendProgramme(TTextSink& out, const TEpgStore& store, std::uint16_t channelNumber, const Tprogram& program,
                     TWrittenTimes times, std::string_view zoneSuffix)
{
    out.Append("<programme channel=\"");
    AppendChannelId(out.Room(NUMBER_ROOM), channelNumber);
    out.Append("\" start=\"");
    AppendTimestamp(out.Room(NUMBER_ROOM), times.Start);
    out.Append(zoneSuffix);
    out.Append("\" stop=\"");
    AppendTimestamp(out.Room(NUMBER_ROOM), times.Stop);
    out.Append(zoneSuffix);
    out.Append("\" ppv=\"");
    AppendUnsigned(out, program.EventKey);
    out.Append("\" id=\"");
    AppendUnsigned(out, program.ProgramId);
    out.Append("\">\r\n<title>");
    out.Append(program.Title);
    out.Append("</title>\r\n<category>");
    out.Append(program.ThemeText);
    out.Append("</category>\r\n");
    if (HasSummary(store, program)) {
        out.Append("<desc>");
        out.Append(SummaryText(store, program));
        out.Append("</desc>\r\n");
    } else {
        out.Append(NO_DESCRIPTION);
    }
    out.Append("</programme>\r\n");
}

struct TGuideCounts
{
    std::size_t Programmes = 0;
    std::size_t LeftOut = 0;
};

TGuideCounts ComposeInto(TTextSink& out, const TEpgStore& store, std::span<const TSelectedChannel> channels,
                         int hourBias, std::string_view zoneSuffix)
{
    TGuideCounts counts;
    out.Append(HEADER);
    for (const TSelectedChannel& channel : channels)
        AppendChannelBlock(out, channel);
    for (const TSelectedChannel& channel : channels) {
        for (const std::uint16_t number : store.Events(channel.Number)) {
            const Tprogram* stored = ProgramAt(store, number);
            if (stored == nullptr) continue;
            const Tprogram& program = *stored;
            const TWrittenTimes times = WrittenTimes(program, hourBias);
            if (!IsWritable(times)) {
                ++counts.LeftOut;
                continue;
            }
            AppendProgramme(out, store, channel.Number, program, times, zoneSuffix);
            ++counts.Programmes;
        }
    }
    out.Append(FOOTER);
    out.Flush();
    return counts;
}

} // namespace

std::vector<TSelectedChannel> AllStoreChannels(const TEpgStore& store)
{
    const std::size_t count = std::min<std::size_t>(store.ChannelCount, TEpgStore::MAX_CHANNELS);
    std::vector<TSelectedChannel> channels;
    channels.reserve(count);
    for (std::size_t i = 1; i <= count; ++i)
        channels.push_back({static_cast<std::uint16_t>(i), store.Channels[i].ChannelName});
    return channels;
}

TXmlGuideText ComposeXmlGuide(const TEpgStore& store, std::span<const TSelectedChannel> channels, int hourBias,
                              std::string_view zoneSuffix)
{
    TXmlGuideText guide;
    guide.Text.reserve(EstimatedSize(store, channels, zoneSuffix.size()));
    TTextSink out(guide.Text);
    const TGuideCounts counts = ComposeInto(out, store, channels, hourBias, zoneSuffix);
    guide.Programmes = counts.Programmes;
    guide.LeftOut = counts.LeftOut;
    return guide;
}

bool IsWritableProgramme(const Tprogram& program, int hourBias)
{
    return IsWritable(WrittenTimes(program, hourBias));
}

std::string BuildXmlGuide(const TEpgStore& store, std::span<const TSelectedChannel> channels, int hourBias,
                          std::string_view zoneSuffix)
{
    return ComposeXmlGuide(store, channels, hourBias, zoneSuffix).Text;
}

TXmlWriteResult WriteXmlGuide(const TEpgStore& store, std::span<const TSelectedChannel> channels, int hourBias,
                              std::string_view zoneSuffix, const std::filesystem::path& target)
{
    TXmlWriteResult result;
    if (channels.empty()) return result;
    // Written as it is composed: the file's text is never held whole.
    TAtomicWriter writer(target);
    if (!writer.Opened().Ok) {
        static_cast<TFileResult&>(result) = writer.Opened();
        return result;
    }
    TTextSink out(writer);
    const TGuideCounts counts = ComposeInto(out, store, channels, hourBias, zoneSuffix);
    static_cast<TFileResult&>(result) = writer.Commit();
    result.LeftOut = counts.LeftOut;
    return result;
}

std::string LeftOutNotice(std::size_t leftOut, const std::string& file)
{
    if (leftOut == 0) return {};
    return std::to_string(leftOut) + (leftOut == 1 ? " programme was" : " programmes were") + " left out of " + file +
           ": the start or stop is not a date between the years 1 and 9999";
}

TScanSaveResult SaveScanGuide(const TEpgStore& store, const TFolders& folders, int hourBias)
{
    TScanSaveResult result;
    result.Path = folders.DataFile(store.ProviderName + ".xml");
    const std::vector<TSelectedChannel> channels = AllStoreChannels(store);
    if (channels.empty()) return result;
    if (!IsPlainFileName(store.ProviderName)) {
        result.File = TFileResult::Failure("Unable to write the file " + result.Path +
                                           ": the provider name is not a plain file name");
        return result;
    }
    const TXmlWriteResult written = WriteXmlGuide(store, channels, hourBias, CurrentZoneSuffix(), result.Path);
    result.File = written;
    result.Written = written.Ok;
    result.LeftOut = written.Ok ? written.LeftOut : 0;
    // The channel ids beside the guide, for the exports that name channels by them; the guide stands without.
    if (written.Ok) {
        const TFileResult ids = WriteChannelIds(store, written.Count, ChannelIdsFileOf(result.Path));
        if (!ids.Ok) result.File.Warning = ids.Message;
    }
    return result;
}
