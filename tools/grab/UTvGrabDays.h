// The days a grab serves: from local midnight of today plus the offset to local midnight that many days later, in
// the machine's zone, and the guide cut to the programmes that start in them. Each day ends at the next day's
// midnight, so consecutive ranges add up to the whole without a programme twice, and a day of a summer-time
// change is 23 or 25 hours long.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TZone;

/// Instants in seconds since 1970 UTC; a programme is in when From <= start < To.
struct TDayWindow
{
    std::int64_t From = 0;
    std::optional<std::int64_t> To; ///< nothing: no end
};

/// The window of `days` days (nothing: all) from the day `offset` days after the local day of `nowUtc`.
TDayWindow DayWindow(const TZone& zone, std::int64_t nowUtc, int offset, std::optional<int> days);

/// The instant of an XMLTV time "YYYYMMDDhhmm[ss] [+HHMM|-HHMM|UTC|GMT|Z]" (no zone: UTC), or nothing.
std::optional<std::int64_t> ParseXmltvTime(std::string_view text);

struct TServedGuide
{
    bool Ok = false;
    std::string Xml;          ///< UTF-8 with LF line ends, when Ok
    std::string Error;        ///< why the guide could not be read, when not Ok
    int Programmes = 0;       ///< programmes kept
    int UnreadableStarts = 0; ///< programmes left out because their start could not be read
};

/// The guide cut to the window: the declaration, the document type, the <tv> attributes and everything else as
/// they are, the programmes that start in the window, and the channels they are on (a channel without a programme
/// in the window is left out, as readers of the guide take that for an error).
TServedGuide SelectGuideDays(std::string_view xml, const TDayWindow& window);
