// What the XMLTV document holds before it is written: per listed channel its id, names and programmes with
// their instants, and the programmes' texts as the store holds them (views, converted to UTF-8 only as they are
// written). Shared by the document's two source files and the tests' reference writer.
#pragma once

#include "UXmltvWriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TZone;

struct TXmltvProgramme
{
    std::int64_t StartUtc = 0; ///< seconds since 1970 UTC
    std::int64_t StopUtc = 0;
    std::int32_t StartOffset = 0; ///< the zone's offset in force at the start, in seconds
    std::int32_t StopOffset = 0;
    // The texts as broadcast, views into the store the plan was made of (which must outlive it).
    std::string_view Title;       ///< written through XmltvOneLine, never empty then (the theme's when the title is)
    std::string_view Category;    ///< written through XmltvOneLine; empty = no category element
    std::string_view Description; ///< written through XmltvDescription; empty = no desc element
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
/// XmltvTimeText appended to out.
void AppendXmltvTime(std::string& out, std::int64_t utcSeconds, std::int32_t offsetSeconds);

/// A title, category or channel name as the document holds it: UTF-8 on one line, line breaks and tabs as blanks,
/// blanks off both ends. Converted into scratch; the view is of scratch.
std::string_view XmltvOneLine(std::string_view broadcast, TBroadcastCharset charset, std::string& scratch);
/// A description as the document holds it: UTF-8 with its line breaks, blanks off both ends; a view of scratch.
std::string_view XmltvDescription(std::string_view broadcast, TBroadcastCharset charset, std::string& scratch);
