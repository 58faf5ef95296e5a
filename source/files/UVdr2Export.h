// The event data file VDR 2.6 loads at start-up (its epg.data) or takes through SVDRP PUTE: a C block per
// channel under the channel's real id ("S19.2E-1-1000-30001"), an E block per programme with a 16-bit event id and
// its start in UTC, and the texts as broadcast in UTF-8, each on one line. VDR stops reading at the first line it
// does not accept, so everything written here is something it takes.
#pragma once

#include "UChannelSelection.h"
#include "UFileResult.h"
#include "UProviderOutput.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

class TEpgStore;
struct TChannel;

/// ".epg.data": what the save dialog proposes; not ".data", which the Provider menu would offer to load.
inline constexpr std::string_view VDR2_EXTENSION = ".epg.data";

/// A source name as VDR writes it in its channel ids: "S" with an orbital position of at most 180.0 degrees, one
/// decimal at most, and "E" or "W" ("S19.2E", "S5W"); or the letter "C", "T" or "A" alone (cable, terrestrial,
/// ATSC). Nothing else, no blanks.
bool IsVdrSourceName(std::string_view source);

/// Whether VDR takes the channel's ids: a service id, and a network or transport stream id that is not 0.
bool HasVdrChannelId(const TChannel& channel) noexcept;

/// The event id VDR gets for a programme id: its two 16-bit halves combined, 1 to 65535 (0 becomes 65535).
std::uint16_t VdrEventIdOf(std::uint32_t programId) noexcept;

struct TVdr2Text
{
    bool Ok = true;
    std::string Message; ///< why nothing can be written (an unknown zone, a bad source, no channel with ids)
    std::string Text;
    std::size_t LeftOutChannels = 0;   ///< selected channels without a VDR channel id
    std::size_t LeftOutProgrammes = 0; ///< programmes whose start has no instant between 1970 and 2106
};

/// The file's text for the selection in selection order. Per channel with an id: "C <source>-<nid>-<tsid>-<sid>
/// <name>", per programme in list order "E <id> <start UTC> <seconds> 50 FF", "T" (title), "S" (theme), "D"
/// (summary, line breaks as "|", a "|" of the text as "¦"), each left out when empty, then "e"; "c" ends the
/// channel. Start times are the stored local times less hourBias, read in output.TimeZone. Event ids are unique
/// per channel id: a programme whose id is taken gets the next free one, counting up and wrapping past 65535 to 1.
/// A selection none of whose channels has ids gives no text but Ok false, so that no empty file replaces another.
TVdr2Text ComposeVdr2Data(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                          const TProviderOutput& output, int hourBias, std::string_view providerSection);

struct TVdr2WriteResult : TFileResult
{
    std::size_t LeftOutChannels = 0;
    std::size_t LeftOutProgrammes = 0;
};

/// Replaces target with ComposeVdr2Data atomically; a zone or source VDR cannot take fails with nothing written.
/// Count is the number of bytes written.
TVdr2WriteResult WriteVdr2Data(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                               const TProviderOutput& output, int hourBias, std::string_view providerSection,
                               const std::filesystem::path& target);

/// What the window and the headless grab say when channels or programmes were left out; empty for none.
std::string Vdr2LeftOutNotice(std::size_t channels, std::size_t programmes, const std::string& file);
