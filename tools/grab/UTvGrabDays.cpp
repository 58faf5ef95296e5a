// The day window in the machine's zone and the guide cut to it, read and written through libxml2.
#include "UTvGrabDays.h"

#include "UEpgDates.h"
#include "UZoneTimes.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <climits>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86400;

// Rounds down where C++ division rounds towards zero. For -1 / 86400 the quotient is 0 and the
// remainder negative, so the result is -1: the second before 1970 belongs to the day before it.
// The divisor must be positive.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

/// The instant local midnight begins the day `day` days after 1 January 1970 (a midnight the clocks skip: the
/// first instant of that day).
std::int64_t MidnightOf(const TZone& zone, std::int64_t day)
{
    // FromLocal takes a date number, so the day count is moved to that scale first. When it yields
    // no instant, midnight UTC of the day stands in.
    const auto instant = zone.FromLocal(UNIX_EPOCH_DATE + static_cast<double>(day));
    return instant ? instant->UtcSeconds : day * SECONDS_PER_DAY;
}

/// Only the digits 0-9: no sign, no blank.
bool Digits(std::string_view text, int& value)
{
    // The check for digits comes first because from_chars would accept a leading minus. A number
    // too large for an int is caught by the error code below.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && at == text.data() + text.size();
}

// These deleters let SelectGuideDays return early at each failure without freeing libxml2 objects
// by hand.
struct TDocFree
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct TContextFree
{
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct TXmlFree
{
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using TXmlText = std::unique_ptr<xmlChar, TXmlFree>;

// The type is checked first because text and comment nodes sit among the same children and are not
// elements to be matched.
bool NameIs(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// xmlGetProp returns a copy the caller must free, hence the TXmlText. A missing attribute and an
// empty one both come back as an empty string.
std::string Attribute(xmlNode* node, const char* name)
{
    const TXmlText value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
    return value ? std::string(reinterpret_cast<const char*>(value.get())) : std::string();
}

/// Takes an element out of the document with the blanks that indented it, so the lines left keep their layout.
void Remove(xmlNode* node)
{
    // Only the blanks before the element go; those after it indent whatever follows. Removing the
    // last programme thus leaves the line break in front of "</tv>" in place.
    if (xmlNode* before = node->prev; before != nullptr && xmlIsBlankNode(before) != 0) {
        xmlUnlinkNode(before);
        xmlFreeNode(before);
    }
    // xmlFreeNode does not detach a node, so without the unlinking its neighbours would still
    // point at freed memory.
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// The error belongs to the context, so its text is copied while the context lives. libxml2 ends
// its messages with a line break, which is cut to keep the result on one line.
std::string ParseError(xmlParserCtxt* context)
{
    const xmlError* error = xmlCtxtGetLastError(context);
    if (error == nullptr || error->message == nullptr) return "not well-formed XML";
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return "line " + std::to_string(error->line) + ": " + message;
}

} // namespace

// Both ends are found as local midnights instead of adding 86400 seconds a day, which would drift
// over a clock change. At 23:30 UTC with an offset of 3600 seconds, the sum is already past
// midnight and "today" is the next day. An offset of 1 with 2 days runs from the midnight of today
// + 1 to that of today + 3; 0 days gives an empty window.
TDayWindow DayWindow(const TZone& zone, std::int64_t nowUtc, int offset, std::optional<int> days)
{
    const std::int64_t today = FloorDiv(nowUtc + zone.OffsetAt(nowUtc), SECONDS_PER_DAY);
    TDayWindow window;
    window.From = MidnightOf(zone, today + offset);
    if (days) window.To = MidnightOf(zone, today + offset + *days);
    return window;
}

std::optional<std::int64_t> ParseXmltvTime(std::string_view text)
{
    const auto space = text.find_first_of(" \t");
    const std::string_view stamp = text.substr(0, space);
    std::string_view zone = space == std::string_view::npos ? std::string_view() : text.substr(space);
    // With no zone, or only blanks, find_first_not_of gives npos; the minimum turns that into the
    // whole length, since removing more than the view holds is undefined.
    zone.remove_prefix(std::min(zone.size(), zone.find_first_not_of(" \t")));
    if (stamp.size() != 12 && stamp.size() != 14) return std::nullopt;
    // Year, month, day, hour, minute and the optional second, each at its place in the stamp.
    int parts[6] = {};
    constexpr std::size_t AT[6] = {0, 4, 6, 8, 10, 12};
    constexpr std::size_t WIDTH[6] = {4, 2, 2, 2, 2, 2};
    // In a stamp of 12 digits the seconds would start at 12, which is not below the size, so they
    // are skipped and stay 0.
    for (std::size_t i = 0; i < 6; ++i)
        if (AT[i] < stamp.size() && !Digits(stamp.substr(AT[i], WIDTH[i]), parts[i])) return std::nullopt;
    int offsetSeconds = 0;
    if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-')) {
        int hours = 0;
        int minutes = 0;
        if (!Digits(zone.substr(1, 2), hours) || !Digits(zone.substr(3, 2), minutes) || minutes > 59)
            return std::nullopt;
        // The sign covers hours and minutes alike: "-0330" is -(3 * 60 + 30) * 60 = -12600
        // seconds.
        offsetSeconds = (hours * 60 + minutes) * 60 * (zone[0] == '-' ? -1 : 1);
    } else if (!zone.empty() && zone != "UTC" && zone != "GMT" && zone != "Z") {
        return std::nullopt;
    }
    const auto local = TryEncodeDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], 0);
    if (!local) return std::nullopt;
    // The stamp is converted as if it were UTC and the offset then taken off: "20250301203000
    // +0100" is 20:30 less 3600 seconds, 19:30 UTC.
    return ToUnixSeconds(*local) - offsetSeconds;
}

TServedGuide SelectGuideDays(std::string_view xml, const TDayWindow& window)
{
    TServedGuide served;
    // xmlCtxtReadMemory takes the size as an int, so a larger guide could not be passed on whole.
    if (xml.size() > static_cast<std::size_t>(INT_MAX)) {
        served.Error = "the guide is too large";
        return served;
    }
    const std::unique_ptr<xmlParserCtxt, TContextFree> context(xmlNewParserCtxt());
    if (!context) {
        served.Error = "out of memory";
        return served;
    }
    // No network, no external document type, no entity replaced: the guide is read as the text it is.
    const std::unique_ptr<xmlDoc, TDocFree> doc(
        xmlCtxtReadMemory(context.get(), xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        served.Error = ParseError(context.get());
        return served;
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || !NameIs(root, "tv")) {
        served.Error = "not an XMLTV guide (no <tv> element at the top)";
        return served;
    }

    // The programmes are judged first, since only they tell which channels are still needed. Nodes
    // to drop are collected and removed after both loops, because each loop steps on through
    // node->next, which a freed node no longer has.
    std::set<std::string> channelsUsed;
    std::vector<xmlNode*> programmesOut;
    for (xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (!NameIs(node, "programme")) continue;
        const auto start = ParseXmltvTime(Attribute(node, "start"));
        if (!start) ++served.UnreadableStarts;
        // Only the start counts: a programme already running at From is left out, and one starting
        // exactly at To belongs to the next window. An unreadable start falls to the other branch
        // as well.
        if (start && *start >= window.From && (!window.To || *start < *window.To)) {
            channelsUsed.insert(Attribute(node, "channel"));
            ++served.Programmes;
        } else {
            programmesOut.push_back(node);
        }
    }
    std::vector<xmlNode*> channelsOut;
    for (xmlNode* node = root->children; node != nullptr; node = node->next)
        if (NameIs(node, "channel") && !channelsUsed.contains(Attribute(node, "id"))) channelsOut.push_back(node);
    for (xmlNode* node : programmesOut)
        Remove(node);
    for (xmlNode* node : channelsOut)
        Remove(node);

    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &bytes, &size, "UTF-8");
    // The dump allocates the buffer and leaves it to the caller; it is owned from here on, so the
    // failure path frees it too. A null pointer means that the dump failed.
    const TXmlText owned(bytes);
    if (!owned || size <= 0) {
        served.Error = "out of memory";
        return served;
    }
    served.Xml.assign(reinterpret_cast<const char*>(owned.get()), static_cast<std::size_t>(size));
    served.Ok = true;
    return served;
}
