// Builds VDR's event data in one string: channel ids from the decoders' ids, event ids folded from the programme
// ids, start instants through the provider's zone, texts through the broadcast character set.
#include "UVdr2Export.h"

#include "UAtomicFile.h"
#include "UBroadcastText.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UProgramRowText.h"
#include "UZoneTimes.h"

#include <array>
#include <bitset>
#include <map>
#include <memory>
#include <optional>

namespace {

constexpr std::int64_t SECONDS_PER_MINUTE = 60;
/// The last start VDR takes on every platform: its start field is read as an unsigned 32-bit count.
constexpr std::int64_t LAST_START = 0xFFFF'FFFFLL;
constexpr std::uint16_t LAST_EVENT_ID = 0xFFFF;
/// VDR reads a '|' of a description as a line break; the text's own bar becomes the broken bar U+00A6.
constexpr std::string_view BROKEN_BAR = "\xC2\xA6";

bool HasChannelSlot(std::uint16_t number)
{
    return number >= 1 && number <= TEpgStore::MAX_CHANNELS;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// Blanks and tabs off both ends: VDR drops the leading ones itself, so a text compares equal after a round trip.
std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

/// A text for D: line breaks become '|', the one line break VDR knows there; the text's own '|' the broken bar.
std::string DescriptionLine(std::string_view bytes, TBroadcastCharset charset)
{
    const std::string text = BroadcastToUtf8(bytes, charset);
    std::string line;
    line.reserve(text.size());
    for (const char c : Trimmed(text)) {
        if (c == '\n') {
            line += '|';
        } else if (c == '|') {
            line += BROKEN_BAR;
        } else {
            line += c;
        }
    }
    return line;
}

void AppendText(std::string& out, char letter, const std::string& text)
{
    if (text.empty()) return;
    out += letter;
    out += ' ';
    out += text;
    out += '\n';
}

std::string ChannelId(const std::string& source, const TChannel& channel)
{
    return source + '-' + std::to_string(channel.NetworkId) + '-' + std::to_string(channel.TransportStreamId) + '-' +
           std::to_string(channel.ServiceId);
}

/// The event ids given so far under one channel id.
using TUsedIds = std::bitset<LAST_EVENT_ID + 1>;

/// The programme's folded id, or the next one not yet used on this channel. A channel holds fewer programmes than
/// there are ids (the store's records are numbered in 16 bits), so a free one is always found.
std::uint16_t TakeEventId(TUsedIds& used, std::uint32_t programId)
{
    std::uint16_t id = VdrEventIdOf(programId);
    for (std::size_t tries = 0; used.test(id) && tries < LAST_EVENT_ID; ++tries)
        id = id == LAST_EVENT_ID ? 1 : static_cast<std::uint16_t>(id + 1);
    used.set(id);
    return id;
}

struct TComposer
{
    const TEpgStore& Store;
    const TProviderOutput& Output;
    const TZone& Zone;
    int HourBias;
    TVdr2Text& Result;
    std::map<std::string, std::unique_ptr<TUsedIds>> UsedByChannel;

    void AppendChannel(const TSelectedChannel& selected)
    {
        const TChannel& channel = Store.Channels[selected.Number];
        if (!HasVdrChannelId(channel)) {
            ++Result.LeftOutChannels;
            return;
        }
        const std::string id = ChannelId(Output.Source, channel);
        std::unique_ptr<TUsedIds>& used = UsedByChannel[id];
        if (!used) used = std::make_unique<TUsedIds>();
        std::string& out = Result.Text;
        out += "C ";
        out += id;
        if (const std::string name = BroadcastOneLine(channel.ChannelName, Output.Charset); !name.empty()) {
            out += ' ';
            out += name;
        }
        out += '\n';
        for (const std::uint16_t number : Store.Events(selected.Number)) {
            if (const Tprogram* program = ProgramAt(Store, number)) AppendEvent(*used, *program);
        }
        out += "c\n";
    }

    void AppendEvent(TUsedIds& used, const Tprogram& program)
    {
        const std::optional<TZoneInstant> start = Zone.FromLocal(IncHour(program.StartTime, -HourBias));
        if (!start || start->UtcSeconds < 0 || start->UtcSeconds > LAST_START) {
            ++Result.LeftOutProgrammes;
            return;
        }
        std::string& out = Result.Text;
        out += "E ";
        out += std::to_string(TakeEventId(used, program.ProgramId));
        out += ' ';
        out += std::to_string(start->UtcSeconds);
        out += ' ';
        out += std::to_string(static_cast<std::int64_t>(program.Duration) * SECONDS_PER_MINUTE);
        out += " 50 FF\n";
        AppendText(out, 'T', BroadcastOneLine(BroadcastTitleOf(program), Output.Charset));
        AppendText(out, 'S', BroadcastOneLine(BroadcastThemeOf(program), Output.Charset));
        if (HasSummary(Store, program)) {
            const TSummary& summary = Store.Summaries[program.SummaryIndex];
            AppendText(out, 'D', DescriptionLine(BroadcastSummaryOf(summary), Output.Charset));
        }
        out += "e\n";
    }
};

} // namespace

bool IsVdrSourceName(std::string_view source)
{
    if (source == "C" || source == "T" || source == "A") return true;
    if (source.size() < 3 || source.front() != 'S' || (source.back() != 'E' && source.back() != 'W')) return false;
    const std::string_view position = source.substr(1, source.size() - 2);
    const std::size_t dot = position.find('.');
    const std::string_view degrees = position.substr(0, dot);
    const std::string_view tenths = dot == std::string_view::npos ? std::string_view() : position.substr(dot + 1);
    if (degrees.empty() || degrees.size() > 3 || (dot != std::string_view::npos && tenths.size() != 1)) return false;
    int value = 0;
    for (const char c : degrees) {
        if (!IsDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    if (!tenths.empty() && !IsDigit(tenths.front())) return false;
    const int tenthsValue = tenths.empty() ? 0 : tenths.front() - '0';
    return value * 10 + tenthsValue <= 1800;
}

bool HasVdrChannelId(const TChannel& channel) noexcept
{
    return channel.ServiceId != 0 && (channel.NetworkId != 0 || channel.TransportStreamId != 0);
}

std::uint16_t VdrEventIdOf(std::uint32_t programId) noexcept
{
    const auto folded = static_cast<std::uint16_t>((programId & 0xFFFFU) ^ (programId >> 16));
    return folded == 0 ? LAST_EVENT_ID : folded;
}

TVdr2Text ComposeVdr2Data(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                          const TProviderOutput& output, int hourBias, std::string_view providerSection)
{
    TVdr2Text result;
    if (!IsVdrSourceName(output.Source)) {
        result.Ok = false;
        result.Message = R"(The key "Source" of [)" + std::string(providerSection) + R"(] is ")" + output.Source +
                         R"(", which is no VDR source name (such as "S19.2E"); nothing written)";
        return result;
    }
    std::string problem;
    const std::optional<TZone> zone = TZone::Find(output.TimeZone, problem);
    if (!zone) {
        result.Ok = false;
        result.Message = "The key \"TimeZone\" of [" + std::string(providerSection) + "] names no known time zone (" +
                         problem + "); nothing written";
        return result;
    }
    TComposer composer{store, output, *zone, hourBias, result, {}};
    for (const TSelectedChannel& channel : channels) {
        if (HasChannelSlot(channel.Number)) composer.AppendChannel(channel);
    }
    // A file without a channel would load nothing into VDR and, written, replace a good export with nothing.
    if (result.Text.empty() && result.LeftOutChannels != 0) {
        result.Ok = false;
        result.Message = "none of the " + std::to_string(result.LeftOutChannels) +
                         " channels has the network, transport stream and service id VDR needs (a guide read back "
                         "from a file made elsewhere has none); nothing written";
        result.Text.clear();
    }
    return result;
}

TVdr2WriteResult WriteVdr2Data(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                               const TProviderOutput& output, int hourBias, std::string_view providerSection,
                               const std::filesystem::path& target)
{
    TVdr2WriteResult result;
    const TVdr2Text composed = ComposeVdr2Data(store, channels, output, hourBias, providerSection);
    if (!composed.Ok) {
        static_cast<TFileResult&>(result) =
            TFileResult::Failure("Unable to write the file " + target.string() + ": " + composed.Message);
        return result;
    }
    static_cast<TFileResult&>(result) = WriteFileAtomically(target, composed.Text);
    if (result.Ok) {
        result.LeftOutChannels = composed.LeftOutChannels;
        result.LeftOutProgrammes = composed.LeftOutProgrammes;
    }
    return result;
}

std::string Vdr2LeftOutNotice(std::size_t channels, std::size_t programmes, const std::string& file)
{
    std::string notice;
    if (channels != 0) {
        notice = std::to_string(channels) + (channels == 1 ? " channel was" : " channels were") + " left out of " +
                 file + ": the guide holds no network, transport stream and service id for " +
                 (channels == 1 ? "it" : "them") + " (a guide read back from a file made elsewhere has none)";
    }
    if (programmes != 0) {
        if (!notice.empty()) notice += "; ";
        notice += std::to_string(programmes) + (programmes == 1 ? " programme was" : " programmes were") +
                  " left out of " + file + ": its start is no instant between 1970 and 2106";
    }
    return notice;
}
