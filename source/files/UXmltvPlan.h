// What the XMLTV document holds before it is written: per listed channel its id, names and programmes with
// their instants and texts in UTF-8. Shared by the document's two source files and the tests' reference writer.
#pragma once

#include "UXmltvWriter.h"

#include <cstdint>
#include <string>
#include <vector>

class TZone;

struct TXmltvProgramme
{
    std::int64_t StartUtc = 0; ///< seconds since 1970 UTC
    std::int64_t StopUtc = 0;
    std::int32_t StartOffset = 0; ///< the zone's offset in force at the start, in seconds
    std::int32_t StopOffset = 0;
    std::string Title;       ///< one line, never empty
    std::string Category;    ///< one line; empty = no category element
    std::string Description; ///< empty = no desc element
};

struct TXmltvChannel
{
    std::string Id;
    std::string Name; ///< the service name, one line; empty = only the number is a display name
    std::uint16_t Number = 0;
    std::vector<TXmltvProgramme> Programmes; ///< in the order of their starts, none overlapping the next
};

/// The channels of the selection that have a programme to write, with the counts filled in (Channels and
/// Programmes included).
std::vector<TXmltvChannel> PlanXmltvChannels(const TEpgStore& store, std::span<const TSelectedChannel> channels,
                                             const TXmltvOptions& options, const TZone& zone, TXmltvCounts& counts);

/// "YYYYMMDDhhmmss +hhmm": the local time at an instant with the offset in force there.
std::string XmltvTimeText(std::int64_t utcSeconds, std::int32_t offsetSeconds);
