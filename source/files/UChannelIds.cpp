// A few lines of numbers, read with bounds: a file that is missing, too large or not the guide's is no error, the
// guide simply has no channel ids.
#include "UChannelIds.h"

#include "UAtomicFile.h"
#include "UEpgStore.h"
#include "URegularFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace {

// The text has two halves that must agree: a first line naming the guide's size, then a line of
// four numbers for each channel slot. WriteChannelIds stores what ComposeChannelIds builds;
// LoadChannelIds measures the guide, reads the file beside it and hands both to ApplyChannelIds,
// which touches the store only when the sizes match. Ids go to slots by number, so the guide's
// channels must be loaded into the store first.
constexpr std::string_view HEADER = "guide ";
/// A line per channel slot holds at most "255 65535 65535 65535\n".
constexpr std::size_t MAX_FILE_SIZE = std::size_t{16} * 1024;

/// The blank-separated numbers of a line, each of at most `limit`; false for anything else.
template <std::size_t N>
bool ParseNumbers(std::string_view line, std::array<std::uint64_t, N>& numbers, std::uint64_t limit)
{
    const char* at = line.data();
    const char* const end = line.data() + line.size();
    for (std::size_t i = 0; i < N; ++i) {
        if (i != 0) {
            if (at == end || *at != ' ') return false;
            ++at;
        }
        // from_chars skips no leading blank and, for an unsigned type, takes no sign, so a doubled
        // blank or "-1" fails here. A number too large for 64 bits comes back as an error instead
        // of wrapping.
        const auto [next, error] = std::from_chars(at, end, numbers[i]);
        if (error != std::errc() || numbers[i] > limit) return false;
        at = next;
    }
    // Anything left over refuses the line, such as a fifth number or a carriage return before the
    // line feed.
    return at == end;
}

} // namespace

std::filesystem::path ChannelIdsFileOf(const std::filesystem::path& guide)
{
    std::filesystem::path file = guide;
    file += ".ids";
    return file;
}

std::string ComposeChannelIds(const TEpgStore& store, std::uint64_t guideSize)
{
    std::string out(HEADER);
    out += std::to_string(guideSize);
    out += '\n';
    const std::size_t count = std::min<std::size_t>(store.ChannelCount, TEpgStore::MAX_CHANNELS);
    for (std::size_t i = 1; i <= count; ++i) {
        const TChannel& channel = store.Channels[i];
        out += std::to_string(i) + ' ' + std::to_string(channel.NetworkId) + ' ' +
               std::to_string(channel.TransportStreamId) + ' ' + std::to_string(channel.ServiceId) + '\n';
    }
    return out;
}

TFileResult WriteChannelIds(const TEpgStore& store, std::uint64_t guideSize, const std::filesystem::path& target)
{
    return WriteFileAtomically(target, ComposeChannelIds(store, guideSize));
}

std::size_t ApplyChannelIds(TEpgStore& store, std::string_view text, std::uint64_t guideSize)
{
    const std::size_t firstEnd = text.find('\n');
    if (firstEnd == std::string_view::npos || !text.starts_with(HEADER)) return 0;
    std::array<std::uint64_t, 1> size{};
    // The size may use all 64 bits, unlike the numbers of the channel lines, which stop at 65535.
    if (!ParseNumbers(text.substr(HEADER.size(), firstEnd - HEADER.size()), size, UINT64_MAX) || size[0] != guideSize)
        return 0;
    const std::size_t count = std::min<std::size_t>(store.ChannelCount, TEpgStore::MAX_CHANNELS);
    std::size_t applied = 0;
    for (std::size_t begin = firstEnd + 1; begin < text.size();) {
        // Without a last line feed, find gives npos and min turns it into the end of the text;
        // begin then lands one past the end and the loop stops.
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        std::array<std::uint64_t, 4> numbers{};
        if (ParseNumbers(text.substr(begin, end - begin), numbers, UINT16_MAX) && numbers[0] >= 1 &&
            numbers[0] <= count) {
            TChannel& channel = store.Channels[numbers[0]];
            channel.NetworkId = static_cast<std::uint16_t>(numbers[1]);
            channel.TransportStreamId = static_cast<std::uint16_t>(numbers[2]);
            channel.ServiceId = static_cast<std::uint16_t>(numbers[3]);
            // This counts lines, not distinct channels: a slot named twice keeps the later ids and
            // adds 2.
            ++applied;
        }
        begin = end + 1;
    }
    return applied;
}

std::size_t LoadChannelIds(TEpgStore& store, const std::filesystem::path& guide)
{
    const TFileIdentity identity = IdentityOf(guide);
    if (!identity.Known || !identity.Exists) return 0;
    const TFileRead read = ReadRegularFile(ChannelIdsFileOf(guide), MAX_FILE_SIZE);
    if (!read.Ok()) return 0;
    return ApplyChannelIds(store, read.Bytes, identity.Size);
}
