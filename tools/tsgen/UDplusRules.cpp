// The Digital+ rules of a guide description, checked after the common ones; the earliest line at fault wins.
#include "UDplusCarousel.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

using T = TDplusTables;

// A line of 0 or less stands for no known line, and the message then goes out without a prefix.
std::string AtLine(int line, const std::string& message)
{
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

class TFaults
{
public:
    // The starting fault is kept as it comes, without a line prefix from here; later ones must
    // beat its line.
    explicit TFaults(std::optional<TGuideFault> first) : m_fault(std::move(first)) {}
    void Add(int line, const std::string& message)
    {
        // Strictly less, so of two faults on the same line the one added first stays, and a fault
        // without a line (0) beats those on numbered lines.
        if (!m_fault || line < m_fault->Line) m_fault = TGuideFault{line, AtLine(line, message)};
    }
    const std::optional<TGuideFault>& Fault() const { return m_fault; }

private:
    std::optional<TGuideFault> m_fault;
};

// `digits` is a minimum width, not a limit: with 4, 0x1A becomes 0x001A while 0x12345 keeps its
// five digits.
std::string Hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string TooLarge(const char* what, std::size_t size, const char* remedy)
{
    return std::string(what) + " would be " + std::to_string(size) + " bytes long; at most " +
           std::to_string(T::MAX_SECTION_SIZE) + " fit one section (" + remedy + ")";
}

void CheckChannels(const TGuideDescription& guide, TFaults& faults)
{
    for (const TGuideChannel& channel : guide.Channels) {
        if (channel.Name.size() > T::CHANNEL_NAME_SIZE) {
            faults.Add(channel.Line, "channel name is " + std::to_string(channel.Name.size()) +
                                         " bytes long; at most " + std::to_string(T::CHANNEL_NAME_SIZE) +
                                         " fit a Digital+ channel table");
        }
    }
    const std::size_t size = DplusChannelTableSize(guide.Channels);
    // The size belongs to the table as a whole, so the last channel takes the blame. The test for
    // an empty list guards back().
    if (size > T::MAX_SECTION_SIZE && !guide.Channels.empty())
        faults.Add(guide.Channels.back().Line, TooLarge("the channel table", size, "fewer channels or shorter names"));
}

void CheckThemes(const TGuideDescription& guide, TFaults& faults)
{
    // By group: the group's name (position 0) and its first theme.
    std::map<int, const TGuideTheme*> names;
    std::map<int, const TGuideTheme*> firstTheme;
    int lastLine = 0;
    for (const TGuideTheme& theme : guide.Themes) {
        // A group seen for the first time gets a null slot, which the next line fills; after that
        // only an earlier line replaces it, so the order of the themes does not matter.
        auto& slot = theme.Position == 0 ? names[theme.Group] : firstTheme[theme.Group];
        if (!slot || theme.Line < slot->Line) slot = &theme;
        lastLine = std::max(lastLine, theme.Line);
    }
    // A group with only position 3, say, has an entry here but none in `names`, and is reported at
    // the earliest line of its themes.
    for (const auto& [group, theme] : firstTheme) {
        if (!names.contains(group)) {
            faults.Add(theme->Line, "theme group " + std::to_string(group) +
                                        " has themes but no name: a Digital+ group takes its name from position 0");
        }
    }
    // DplusThemeTableSize sizes its vectors by group and position, and a negative number cast to
    // size_t would ask for a huge one. Out-of-range themes must therefore stop the check before
    // the size is taken.
    const bool inRange = std::all_of(guide.Themes.begin(), guide.Themes.end(), [](const TGuideTheme& t) {
        return t.Group >= 0 && t.Group < TGuideLimits::THEME_GROUPS && t.Position >= 0 &&
               t.Position < TGuideLimits::THEMES_PER_GROUP;
    });
    if (!inRange) return; // reported by the common rules
    const std::size_t size = DplusThemeTableSize(guide.Themes);
    if (size > T::MAX_SECTION_SIZE) faults.Add(lastLine, TooLarge("the theme table", size, "fewer or shorter names"));
}

void CheckSummary(const TGuideProgramme& p, TFaults& faults)
{
    if (!p.HasSummary()) return;
    const std::vector<std::string> texts = SplitDplusSummary(p.Summary);
    // Returning here reports too many texts once, without a second fault about the size.
    if (texts.size() > T::MAX_SUMMARY_TEXTS) {
        faults.Add(p.Line, "the summary makes " + std::to_string(texts.size()) +
                               " texts (its lines, cut into pieces of up to 255 bytes); at most " +
                               std::to_string(T::MAX_SUMMARY_TEXTS) + " fit a Digital+ summary");
        return;
    }
    // Only a summary of 17 texts needs its last one apart, because the count after the first text
    // goes up to 15. The size still has to be checked: 17 full texts make 12 + 1 + 4 + 1 + 17 *
    // 256 = 4370 bytes, over the 4095 allowed.
    const std::size_t size = DplusSummarySectionSize(texts, texts.size() == T::MAX_SUMMARY_TEXTS);
    if (size > T::MAX_SECTION_SIZE) faults.Add(p.Line, TooLarge("the summary section", size, "a shorter summary"));
}

void CheckProgrammes(const TGuideDescription& guide, TFaults& faults)
{
    std::map<std::uint32_t, int> keys; // key a receiver makes -> line of its first programme
    for (const TGuideProgramme& p : guide.Programmes) {
        const std::string id = Hex(p.ProgramId, 4);
        if (p.Title.empty()) faults.Add(p.Line, "the title is empty; a Digital+ title has at least 1 byte");
        if (p.Duration > T::MAX_DURATION) {
            faults.Add(p.Line, "duration " + std::to_string(p.Duration) + " is more than the " +
                                   std::to_string(T::MAX_DURATION) + " minutes a Digital+ event carries");
        }
        if (p.ProgramId > 0xFFFF)
            faults.Add(p.Line, "programme id " + id + " does not fit the 16-bit Digital+ event id (0 to 0xFFFF)");
        CheckSummary(p, faults);
        // The key below is built from channel, day and time, so it is made only from values that
        // exist. The checks above do not depend on them and have already run.
        if (!IsValidDate(p.Date.Year, p.Date.Month, p.Date.Day) || !IsValidTime(p.Hour, p.Minute, 0, 0) ||
            p.Channel < 1)
            continue; // reported by the common rules
        // The date is known to exist by now, so an empty result can only mean that it is out of
        // range.
        if (!ModifiedJulianDate(p.Date)) {
            faults.Add(p.Line, "programme date " + FormatIsoDate(p.Date) +
                                   " lies outside the Modified Julian Dates of 16 bits (1858-11-17 to 2038-04-22)");
            continue;
        }
        // Channel 12 on the 5th at 09:07 gives 12050907. Month and year are not part of the key,
        // so the same slot on the 5th of the next month collides with it.
        const std::uint32_t key = DplusEventKey(p.Channel, p.Date.Day, p.Hour, p.Minute);
        if (p.EventKey != key) {
            faults.Add(p.Line, "event key " + Hex(p.EventKey, 8) +
                                   " is not the key a receiver makes from the channel "
                                   "and the start: " +
                                   std::to_string(key) + " (" + Hex(key, 8) + ")");
        }
        // Duplicates are sought by the computed key, not by the guide's own EventKey, so a wrong
        // EventKey hides no clash. A key already present keeps its first line, and a third
        // programme is compared with that one too.
        const auto [first, added] = keys.try_emplace(key, p.Line);
        if (!added) {
            const std::string where = first->second > 0 ? " of line " + std::to_string(first->second) : "";
            // The later of the two lines gets the blame, whichever programme comes first in the
            // list.
            faults.Add(std::max(p.Line, first->second),
                       "programme " + id + " gets the event key " + std::to_string(key) + where +
                           " (same channel, day of month and start); a receiver keeps only one of them");
        }
    }
}

} // namespace

// Returns a single fault, the earliest of the common rules and the Digital+ checks. The common
// fault goes in first and so wins a tie on the same line. The checks run even when there is one,
// which is why they must cope with values the common rules refuse.
std::optional<TGuideFault> FindDplusFault(const TGuideDescription& guide)
{
    TFaults faults(FindGuideFault(guide));
    CheckChannels(guide, faults);
    CheckThemes(guide, faults);
    CheckProgrammes(guide, faults);
    return faults.Fault();
}

// Tests only the dates against the scan; the common and Digital+ rules are not run here.
std::optional<TGuideFault> FindProgrammeOutsideWeek(const TGuideDescription& guide, const TDateParts& scanDate)
{
    const auto scan = TryEncodeDate(scanDate.Year, scanDate.Month, scanDate.Day);
    if (!scan) return TGuideFault{0, "the scan date " + FormatIsoDate(scanDate) + " does not exist"};
    TFaults faults(std::nullopt);
    for (const TGuideProgramme& p : guide.Programmes) {
        const auto day = TryEncodeDate(p.Date.Year, p.Date.Month, p.Date.Day);
        // The week is the scan day and the six days after it: a scan on the 10th accepts the 10th
        // to the 16th and refuses the 9th and the 17th. A programme date that cannot be encoded is
        // reported as well.
        if (day && *day - *scan >= 0 && *day - *scan <= 6) continue;
        faults.Add(p.Line, "programme " + Hex(p.ProgramId, 4) + " starts on " + FormatIsoDate(p.Date) +
                               ", outside the week of the scan (" + FormatIsoDate(scanDate) + " to " +
                               FormatIsoDate(DecodeDate(IncDay(*scan, 6))) + ")");
    }
    return faults.Fault();
}
