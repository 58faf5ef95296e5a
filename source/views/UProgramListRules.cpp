// Filling the programme list: the four modes and the admission of each row.
#include "UProgramListRules.h"

#include "UCaseFolding.h"
#include "UChannelTreeRules.h"
#include "UClock.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UProgramRowText.h"
#include "UProgramTimes.h"
#include "UViewState.h"
#include "UYearSearch.h"

#include <optional>
#include <string_view>

namespace {

// One slot for each value a 16-bit programme number can take, so a number indexes the bookmark set
// without a range check.
constexpr std::size_t PROGRAM_NUMBERS = 65536;
constexpr std::string_view THREE_BLANKS = "   ";

/// The part of a stored text a list cell shows.
std::string_view CellText(std::string_view text)
{
    // The result is a view into the caller's text, so it must be copied into a row before that
    // text goes away. A shorter text comes back whole.
    return text.substr(0, CELL_TEXT_LIMIT);
}

/// One fill: the filter taken apart once, the bookmarks as a set, and the rows added so far.
class TListFill
{
public:
    // The finder is built from m_filter.Text, so m_filter has to stay declared before
    // m_filterFinder: members are initialised in the order of their declaration. The fill keeps
    // references to the context, its store and its view, which must outlive it.
    TListFill(const TListContext& context, TListMode mode)
        : m_context(context), m_store(context.Store), m_view(context.View), m_mode(mode),
          m_filter(ParseListFilter(context.View.FilterText)), m_filterFinder(m_filter.Text)
    {
        if (!context.BookmarkList.empty()) {
            // Marking the numbers once makes the bookmark test of each row a single lookup instead
            // of a search through the list.
            m_bookmarked.assign(PROGRAM_NUMBERS, false);
            for (const std::uint16_t p : context.BookmarkList)
                m_bookmarked[p] = true;
        }
    }

    void ThemeView(const TSelectedNode* selected);
    void ChannelMode(std::uint16_t channel);
    void NowMode(std::uint16_t number);
    void BookmarksMode();
    void SearchMode();

    // Moves the rows out, so it is called once, after the mode's method has run.
    TProgramRows Take() { return std::move(m_result); }

private:
    /// Adds programme p when the admission rules let it through.
    void AddProgramRow(std::string_view prefix, std::uint16_t program);
    bool PassesFilter(const Tprogram& p, std::string_view summary, const std::optional<int>& year) const;
    std::string ChannelPrefix(std::uint16_t channel) const;

    const TListContext& m_context;
    const TEpgStore& m_store;
    const TViewState& m_view;
    TListMode m_mode;
    TListFilter m_filter;
    TNoCaseFinder m_filterFinder;
    std::vector<bool> m_bookmarked; ///< by programme number; empty without bookmarks
    TProgramRows m_result;
};

// A channel number beyond the store's slots gives the three blanks alone instead of reading past
// the array.
std::string TListFill::ChannelPrefix(std::uint16_t channel) const
{
    std::string prefix(THREE_BLANKS);
    if (channel < TEpgStore::CHANNEL_SLOTS) prefix += CellText(TrimRight(m_store.Channels[channel].ChannelName));
    return prefix;
}

bool TListFill::PassesFilter(const Tprogram& p, std::string_view summary, const std::optional<int>& year) const
{
    if (!m_filter.Active) return true;
    // A minimum year turns away a programme without a known year. With showyear off the caller
    // never looks for one, so each row then fails a filter that has a minimum.
    if (m_filter.MinYear && (!year || *year < *m_filter.MinYear)) return false;
    // A filter that holds only a minimum year has no text left to find, and the year test above
    // has decided.
    if (m_filterFinder.Empty()) return true;
    return m_filterFinder.FoundIn(summary) || m_filterFinder.FoundIn(p.Title) || m_filterFinder.FoundIn(p.ThemeText);
}

// The common end of all the modes: they choose candidates and a prefix, and this method alone
// decides on admission and writes the cells. A rejected candidate leaves the result untouched.
void TListFill::AddProgramRow(std::string_view prefix, std::uint16_t program)
{
    const Tprogram* p = ProgramAt(m_store, program);
    if (!p) return;
    // This is the clock's own time, even when the now mode picked the programme at another hour.
    // With pastevents off, asking in the afternoon for an early hour can therefore pick programmes
    // that are dropped here as ended.
    const std::int64_t now = ToMilliseconds(m_context.Clock.Now());
    const TProgramTimes times = TimesOf(*p);

    if (!m_view.pastevents && now > times.End) return;

    const std::string_view summary = SummaryText(m_store, *p);
    std::optional<int> year;
    std::string yearText;
    if (m_view.showyear) {
        year = FindSummaryYear(summary);
        if (year) yearText = "    " + std::to_string(*year);
    }

    if (!PassesFilter(*p, summary, year)) return;

    std::string timeText = StartTimeText(*p, m_view.TimeSeparator);
    // The now mode shows the time left whatever the view's switch says.
    if (m_view.viewtimeleft || m_mode == TListMode::Now)
        timeText += TimeLeftText(now, times.Start, m_view.TimeSeparator);

    TProgramRow row;
    row.Caption = DayText(*p, m_view.DayNames);
    row.Caption += prefix;
    row.SubItems.reserve(5);
    row.SubItems.push_back(std::move(timeText));
    // The year is added after the title is cut, so a title at the limit doesn't push it out of the
    // cell.
    row.SubItems.push_back(std::string(CellText(p->Title)) + yearText);
    row.SubItems.push_back(FormatDuration(p->Duration));
    row.SubItems.emplace_back(CellText(p->ThemeText));
    if (m_view.ColumnCount >= 6) row.SubItems.push_back(IdentifierText(*p));

    // The emptiness test guards the index, since the set has no slots without bookmarks. At the
    // exact start the programme still counts as ahead.
    if (!m_bookmarked.empty() && m_bookmarked[program])
        row.Image = now > times.Start ? IMAGE_BOOKMARK_STARTED : IMAGE_BOOKMARK_AHEAD;
    row.Program = program;

    // Taken before the row is added, so the current size is the index the row is about to get. A
    // later running row replaces an earlier one.
    if (times.IsRunningAt(now)) m_result.RunningRow = static_cast<int>(m_result.Rows.size());
    m_result.Rows.push_back(std::move(row));
}

void TListFill::ThemeView(const TSelectedNode* selected)
{
    if (!selected) return;
    // The count is read once and capped, so the loop keeps one bound within the store's channels.
    // Channel numbers begin at 1.
    const std::size_t channelCount = std::min<std::size_t>(m_store.ChannelCount.load(), TEpgStore::MAX_CHANNELS);
    for (std::size_t c = 1; c <= channelCount; ++c) {
        const auto channel = static_cast<std::uint16_t>(c);
        // Built at the channel's first match and reused for the others, so channels without the
        // theme cost no text.
        std::optional<std::string> prefix;
        for (const std::uint16_t program : m_store.Events(c)) {
            const Tprogram* p = ProgramAt(m_store, program);
            if (!p || p->ThemeText != selected->Label) continue;
            if (!prefix) prefix = ChannelPrefix(channel);
            AddProgramRow(*prefix, program);
        }
    }
}

void TListFill::ChannelMode(std::uint16_t channel)
{
    // The rows all belong to the one chosen channel, so they carry no channel name.
    for (const std::uint16_t program : m_store.Events(channel))
        AddProgramRow({}, program);
    // When nothing runs now, RunningRow is still 0 and the first row is the one selected.
    m_result.SelectRunning = !m_result.Rows.empty();
}

void TListFill::NowMode(std::uint16_t number)
{
    const double now = m_context.Clock.Now();
    // The reference time only picks the programmes: 20 at 14:35 looks for what runs today at
    // 20:00.
    const double reference = number <= 23 ? ReplaceTime(now, EncodeTime(number, 0, 0, 0)) : now;
    const std::int64_t t = ToMilliseconds(reference);
    for (const std::uint16_t channel : m_context.FirstRootChannels) {
        const auto events = m_store.Events(channel);
        for (std::size_t i = 0; i < events.size(); ++i) {
            const Tprogram* p = ProgramAt(m_store, events[i]);
            if (p == nullptr || !TimesOf(*p).IsRunningAt(t)) continue;
            AddProgramRow(ChannelPrefix(channel), events[i]);
            // The follower is the next entry in the channel's event order. Its empty prefix leaves
            // the channel name to the row of the running programme.
            if (i + 1 < events.size()) AddProgramRow({}, events[i + 1]);
            // One running programme per channel is enough, even if the times of several overlap.
            break;
        }
    }
}

void TListFill::BookmarksMode()
{
    for (const std::uint16_t program : m_context.BookmarkList) {
        const Tprogram* p = ProgramAt(m_store, program);
        // The programme is needed here for its channel, so an unknown number must be skipped
        // before AddProgramRow could do it.
        if (!p) continue;
        std::string prefix(THREE_BLANKS);
        prefix += CellText(m_store.Channels[p->ChannelIndex].ChannelName);
        AddProgramRow(prefix, program);
    }
}

void TListFill::SearchMode()
{
    const TNoCaseFinder finder(m_view.FindText);
    if (finder.Empty()) return;
    for (const std::uint16_t channel : m_context.FirstRootChannels) {
        std::optional<std::string> prefix;
        for (const std::uint16_t program : m_store.Events(channel)) {
            const Tprogram* p = ProgramAt(m_store, program);
            if (!p) continue;
            // The find text only chooses candidates. AddProgramRow still applies the past-events
            // rule and the filter, so a row has to satisfy both texts.
            if (!finder.FoundIn(SummaryText(m_store, *p)) && !finder.FoundIn(p->Title) && !finder.FoundIn(p->ThemeText))
                continue;
            if (!prefix) prefix = ChannelPrefix(channel);
            AddProgramRow(*prefix, program);
        }
    }
}

bool IsRootForChannelMode(const TListContext& context, std::uint16_t number)
{
    // In the theme view the number plays no part: the selected node itself tells whether it is a
    // root, and no selection counts as not a root.
    if (context.View.ThemeView) return context.Selected != nullptr && context.Selected->IsRoot;
    return number == PROVIDER_NODE_NUMBER || number == FAVOURITES_NODE_NUMBER;
}

} // namespace

TProgramRows FillProgramList(const TListContext& context, std::uint16_t number, TListMode mode)
{
    // The default result has Changed false, which tells the window to keep its rows. This differs
    // from a fill that finds nothing.
    if (mode == TListMode::Channel && (context.TreeEmpty || IsRootForChannelMode(context, number))) return {};

    TListFill fill(context, mode);
    // The theme view comes before the mode, so the switch is reached only outside it.
    if (context.View.ThemeView) {
        fill.ThemeView(context.Selected);
    } else {
        switch (mode) {
        case TListMode::Channel:
            fill.ChannelMode(number);
            break;
        case TListMode::Now:
            fill.NowMode(number);
            break;
        case TListMode::Bookmarks:
            fill.BookmarksMode();
            break;
        case TListMode::Search:
            fill.SearchMode();
            break;
        }
    }
    TProgramRows rows = fill.Take();
    // Set even when no row was admitted, so that the window empties its list.
    rows.Changed = true;
    return rows;
}
