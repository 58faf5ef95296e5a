// Builds the letter-coded file in one reserved string, then replaces the target through the atomic write.
#include "UVdrDataExport.h"

#include "UAtomicFile.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UProgramRowText.h"

#include <cstddef>

namespace {

constexpr std::string_view LINE_END = "\r\n";
constexpr int SECONDS_PER_MINUTE = 60;
/// Bytes of a programme block's letters, numbers and line ends, its texts aside (a bound, not exact).
constexpr std::size_t BLOCK_FIXED_SIZE = 80;

/// A channel selection entry names a channel slot of the store.
bool HasChannelSlot(std::uint16_t number)
{
    return number >= 1 && number <= TEpgStore::MAX_CHANNELS;
}

/// One line: the letter, and where data follows, a blank and the data with its line breaks made blanks.
void AppendLine(std::string& out, char letter, std::string_view data)
{
    out += letter;
    out += ' ';
    const std::size_t begin = out.size();
    out += data;
    for (std::size_t i = begin; i < out.size(); ++i) {
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
    }
    out += LINE_END;
}

void AppendBare(std::string& out, char letter)
{
    out += letter;
    out += LINE_END;
}

void AppendBlock(std::string& out, const TEpgStore& store, std::uint16_t number, const Tprogram& program,
                 TVdrVariant variant)
{
    const std::string start = std::to_string(VdrStartSeconds(program.StartTime));
    if (variant == TVdrVariant::Vdr) {
        const std::string seconds = std::to_string(static_cast<long>(program.Duration) * SECONDS_PER_MINUTE);
        AppendLine(out, 'E', std::to_string(number) + ' ' + start + ' ' + seconds + " 0");
        AppendLine(out, 'T', program.Title);
    } else {
        AppendBare(out, 'E');
        AppendLine(out, 'T', program.Title);
        AppendLine(out, 'X', start);
        AppendLine(out, 'L', std::to_string(program.Duration));
    }
    AppendLine(out, 'S', program.ThemeText);
    if (const std::string_view description = SummaryText(store, program); !description.empty())
        AppendLine(out, 'D', description);
    AppendBare(out, 'e');
}

std::size_t EstimatedSize(const TEpgStore& store, std::span<const TSelectedChannel> channels)
{
    std::size_t size = 0;
    for (const TSelectedChannel& channel : channels) {
        if (!HasChannelSlot(channel.Number)) continue;
        size += BLOCK_FIXED_SIZE + store.Channels[channel.Number].ChannelName.size();
        for (const std::uint16_t number : store.Events(channel.Number)) {
            const Tprogram* program = ProgramAt(store, number);
            if (program == nullptr) continue;
            size += BLOCK_FIXED_SIZE + program->Title.size() + program->ThemeText.size() +
                    SummaryText(store, *program).size();
        }
    }
    return size;
}

} // namespace

std::string_view VdrDataExtension(TVdrVariant variant)
{
    return variant == TVdrVariant::Vdr ? ".vdr.data" : ".mv.data";
}

std::int64_t VdrStartSeconds(double startTime)
{
    return ToUnixSeconds(startTime);
}

std::string ComposeVdrData(const TEpgStore& store, std::span<const TSelectedChannel> channels, TVdrVariant variant)
{
    std::string out;
    out.reserve(EstimatedSize(store, channels));
    for (const TSelectedChannel& channel : channels) {
        if (!HasChannelSlot(channel.Number)) continue;
        AppendLine(out, 'C', std::to_string(channel.Number) + ' ' + store.Channels[channel.Number].ChannelName);
        for (const std::uint16_t number : store.Events(channel.Number)) {
            // Programme numbers with no record behind them are skipped.
            if (const Tprogram* program = ProgramAt(store, number)) AppendBlock(out, store, number, *program, variant);
        }
        AppendBare(out, 'c');
    }
    return out;
}

TFileResult WriteVdrData(const TEpgStore& store, std::span<const TSelectedChannel> channels, TVdrVariant variant,
                         const std::filesystem::path& target)
{
    return WriteFileAtomically(target, ComposeVdrData(store, channels, variant));
}
