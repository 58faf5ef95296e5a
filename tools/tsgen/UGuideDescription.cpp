// The guide records, the rules a guide must satisfy to fit the broadcast tables, and the printed form.
#include "UGuideDescription.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>

namespace {

std::string AtLine(int line, const std::string& message)
{
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

/// Keeps the fault of the earliest line among those found (records built in code all have line 0).
class TFaultFinder
{
public:
    // The comparison is strict, so among faults with equal lines the one added first stays. In a
    // guide built in code every line is 0, and there the order of the checks alone decides which
    // fault is reported.
    void Add(int line, const std::string& message)
    {
        if (!m_fault || line < m_fault->Line) m_fault = TGuideFault{line, AtLine(line, message)};
    }
    const std::optional<TGuideFault>& Fault() const { return m_fault; }

private:
    std::optional<TGuideFault> m_fault;
};

std::string TooLong(const char* what, std::size_t size, std::size_t limit)
{
    return std::string(what) + " is " + std::to_string(size) + " bytes long; at most " + std::to_string(limit) + " fit";
}

// Walks the list beside the number each entry must have, so a gap, a repeat and a wrong order all
// show up as a mismatch: 1, 2, 4 stops at 4 with 3 expected. CheckProgramme relies on this
// numbering.
void CheckChannels(const TGuideDescription& guide, TFaultFinder& faults)
{
    int expected = 1;
    for (const TGuideChannel& channel : guide.Channels) {
        if (channel.Number != expected) {
            faults.Add(channel.Line, "channel " + std::to_string(channel.Number) +
                                         ": channels are numbered 1, 2, 3... in order; expected " +
                                         std::to_string(expected));
            return; // the numbers after a gap would all be reported against the first fault
        }
        // The number has just matched its place in the list, so this test also limits the count:
        // the first channel to fail it is the 187th.
        if (channel.Number > TGuideLimits::MAX_CHANNELS)
            faults.Add(channel.Line, "channel " + std::to_string(channel.Number) + ": at most " +
                                         std::to_string(TGuideLimits::MAX_CHANNELS) +
                                         " channels fit the channel table");
        if (channel.Name.size() > TGuideLimits::CHANNEL_NAME_SIZE)
            faults.Add(channel.Line, TooLong("channel name", channel.Name.size(), TGuideLimits::CHANNEL_NAME_SIZE));
        ++expected;
    }
}

void CheckThemes(const TGuideDescription& guide, TFaultFinder& faults)
{
    // Takes in only numbers whose group and position passed the range tests. Outside those ranges
    // two different themes could share a number: group 1 position 16 and group 2 position 0 both
    // give 32.
    std::set<int> numbers;
    for (const TGuideTheme& theme : guide.Themes) {
        if (theme.Group < 0 || theme.Group >= TGuideLimits::THEME_GROUPS)
            faults.Add(theme.Line, "theme group " + std::to_string(theme.Group) + " is not 0 to 15");
        else if (theme.Position < 0 || theme.Position >= TGuideLimits::THEMES_PER_GROUP)
            faults.Add(theme.Line, "theme position " + std::to_string(theme.Position) + " is not 0 to 15");
        else if (theme.Group == TGuideLimits::THEME_GROUPS - 1 && theme.Position > 0)
            faults.Add(theme.Line, "theme group 15 can hold only position 0: a receiver stops reading the theme "
                                   "table once that group begins");
        else if (!numbers.insert(theme.Number()).second)
            faults.Add(theme.Line, "theme " + std::to_string(theme.Group) + " " + std::to_string(theme.Position) +
                                       " is described twice");
        // Tested apart from the chain above, so one theme can add two faults. Both carry the same
        // line, and the one about its number stays because it was added first.
        if (theme.Name.size() > TGuideLimits::THEME_NAME_SIZE)
            faults.Add(theme.Line, TooLong("theme name", theme.Name.size(), TGuideLimits::THEME_NAME_SIZE));
    }
}

void CheckProgramme(const TGuideProgramme& p, const TGuideDescription& guide, const std::set<int>& themes,
                    TFaultFinder& faults)
{
    // Channels are numbered from 1 without gaps, so comparing with their count is enough: with
    // three described, 1 to 3 pass and 4 fails.
    if (p.Channel < 1 || p.Channel > static_cast<int>(guide.Channels.size()))
        faults.Add(p.Line, "programme on channel " + std::to_string(p.Channel) + ", which is not described");
    // The programme refers to the combined theme number, not to a group: group 2, position 3 is
    // theme 35.
    if (!themes.contains(p.Theme))
        faults.Add(p.Line, "programme of theme " + std::to_string(p.Theme) + ", which is not described");
    // The parser has already refused bad dates and times while reading, so this test and the next
    // one matter for guides built in code.
    if (!IsValidDate(p.Date.Year, p.Date.Month, p.Date.Day))
        faults.Add(p.Line, "programme date " + FormatIsoDate(p.Date) + " does not exist");
    if (!IsValidTime(p.Hour, p.Minute, 0, 0))
        faults.Add(p.Line, "programme time " + std::to_string(p.Hour) + ":" + std::to_string(p.Minute) +
                               " is not 00:00 to 23:59");
    if (p.Duration < 0 || p.Duration > 65535)
        faults.Add(p.Line, "duration " + std::to_string(p.Duration) + " is not 0 to 65535 minutes");
    if (p.Title.size() > TGuideLimits::TITLE_SIZE)
        faults.Add(p.Line, TooLong("title", p.Title.size(), TGuideLimits::TITLE_SIZE));
    if (p.Summary.size() > TGuideLimits::MAX_SUMMARY_SIZE)
        faults.Add(p.Line, TooLong("summary", p.Summary.size(), TGuideLimits::MAX_SUMMARY_SIZE));
}

void CheckProgrammes(const TGuideDescription& guide, TFaultFinder& faults)
{
    if (guide.Programmes.size() > TGuideLimits::MAX_PROGRAMMES) {
        // Index 65535 is the first programme over the limit, and the size test above guarantees
        // that it exists.
        faults.Add(guide.Programmes[TGuideLimits::MAX_PROGRAMMES].Line,
                   "more than " + std::to_string(TGuideLimits::MAX_PROGRAMMES) + " programmes");
    }
    std::set<int> themes;
    for (const TGuideTheme& theme : guide.Themes)
        themes.insert(theme.Number());
    std::vector<std::pair<std::uint32_t, int>> ids; // id, line of its first use
    ids.reserve(guide.Programmes.size());
    for (const TGuideProgramme& programme : guide.Programmes) {
        CheckProgramme(programme, guide, themes, faults);
        ids.emplace_back(programme.ProgramId, programme.Line);
    }
    std::stable_sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < ids.size(); ++i) {
        if (ids[i].first != ids[i - 1].first) continue;
        char id[16];
        std::snprintf(id, sizeof id, "0x%08X", static_cast<unsigned>(ids[i].first));
        const std::string first = ids[i - 1].second > 0 ? " on line " + std::to_string(ids[i - 1].second) : "";
        faults.Add(ids[i].second, std::string("programme id ") + id + " is already used" + first);
    }
}

// The counterpart of ReadQuoted in the parser: whatever is escaped here must be an escape known
// there, or a printed guide could not be read back.
void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        // Plain char may be signed, and then an accented letter such as 0xE9 would be negative and
        // pass for a control byte below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            // A carriage return takes this path and prints as \x0D. The escape has exactly two
            // digits, so a digit that follows in the text is not drawn into it: byte 1 and then
            // "2" print as \x012 and read back as the same two bytes.
            out += "\\t";
        } else if (byte < 0x20 || (byte >= 0x7F && byte <= 0x9F)) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

// The digits are a minimum width filled with zeros: 0x401 with 4 digits prints as 0x0401.
std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

} // namespace

// The fields are listed by hand in this and the next two operators, so a field added to a record
// takes no part in comparisons until it is added to both sides.
bool operator==(const TGuideChannel& a, const TGuideChannel& b)
{
    return std::tie(a.Number, a.NetworkId, a.TransportStreamId, a.ServiceId, a.Name) ==
           std::tie(b.Number, b.NetworkId, b.TransportStreamId, b.ServiceId, b.Name);
}

bool operator==(const TGuideTheme& a, const TGuideTheme& b)
{
    return std::tie(a.Group, a.Position, a.Name) == std::tie(b.Group, b.Position, b.Name);
}

bool operator==(const TGuideProgramme& a, const TGuideProgramme& b)
{
    return std::tie(a.Channel, a.Date, a.Hour, a.Minute, a.Duration, a.Theme, a.ProgramId, a.EventKey, a.Title,
                    a.Summary) == std::tie(b.Channel, b.Date, b.Hour, b.Minute, b.Duration, b.Theme, b.ProgramId,
                                           b.EventKey, b.Title, b.Summary);
}

double TGuideProgramme::StartTime() const
{
    return EncodeDateTime(Date.Year, Date.Month, Date.Day, Hour, Minute, 0, 0);
}

std::optional<TGuideFault> FindGuideFault(const TGuideDescription& guide)
{
    TFaultFinder faults;
    CheckChannels(guide, faults);
    CheckThemes(guide, faults);
    CheckProgrammes(guide, faults);
    return faults.Fault();
}

// Prints without checking, so a guide that FindGuideFault refuses is printed too, but cannot be
// read back. Channels go out in list order, which must already be their number order.
std::string FormatGuideDescription(const TGuideDescription& guide)
{
    std::string out = "# Guide description: channel <number> <network-id> <ts-id> <service-id> \"<name>\",\n"
                      "# theme <group> <position> \"<name>\", programme <channel> <date> <time> <duration> <theme>\n"
                      "# <programme-id> <event-key> \"<title>\" \"<summary>\" (\"\" = no summary).\n";
    // Printed even when the name is empty, since the parser insists on a provider line and accepts
    // "" as its name.
    out += "provider ";
    AppendQuoted(out, guide.Provider);
    out += '\n';
    for (const TGuideChannel& c : guide.Channels) {
        out += "channel " + std::to_string(c.Number) + ' ' + std::to_string(c.NetworkId) + ' ' +
               Hex(c.TransportStreamId, 4) + ' ' + Hex(c.ServiceId, 4) + ' ';
        AppendQuoted(out, c.Name);
        out += '\n';
    }
    for (const TGuideTheme& t : guide.Themes) {
        out += "theme " + std::to_string(t.Group) + ' ' + std::to_string(t.Position) + ' ';
        AppendQuoted(out, t.Name);
        out += '\n';
    }
    for (const TGuideProgramme& p : guide.Programmes) {
        char time[32];
        // Both parts need two digits because the parser takes a time of exactly five characters: 9
        // and 5 give 09:05.
        std::snprintf(time, sizeof time, "%02d:%02d", p.Hour, p.Minute);
        out += "programme " + std::to_string(p.Channel) + ' ' + FormatIsoDate(p.Date) + ' ' + time + ' ' +
               std::to_string(p.Duration) + ' ' + std::to_string(p.Theme) + ' ' + Hex(p.ProgramId, 8) + ' ' +
               Hex(p.EventKey, 8) + ' ';
        AppendQuoted(out, p.Title);
        out += ' ';
        // An empty summary still prints as "", which keeps the nine fields that the parser counts.
        AppendQuoted(out, p.Summary);
        out += '\n';
    }
    return out;
}

std::optional<TDateParts> ParseIsoDate(std::string_view text)
{
    // The length is tested first, which keeps every later index inside the text. It also refuses
    // unpadded dates such as 2025-3-03.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Accepts digits alone, so a sign or a blank inside a part makes the whole date fail.
    const auto number = [&](std::size_t from, std::size_t count) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto year = number(0, 4);
    const auto month = number(5, 2);
    const auto day = number(8, 2);
    // The parts are tested before they are dereferenced for the calendar check, which turns down
    // well-formed dates such as 2025-02-30.
    if (!year || !month || !day || !IsValidDate(*year, *month, *day)) return std::nullopt;
    return TDateParts{*year, *month, *day};
}

// Does not require an existing date: CheckProgramme uses it to show a wrong one, such as
// 2025-13-01, in its message.
std::string FormatIsoDate(const TDateParts& date)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
    return text;
}
