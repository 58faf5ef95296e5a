// What the programme list shows: the rows of one fill in one of four modes, each admitted by the same rules
// (past events, year, filter) and written the same way. The window clears its list and adds the rows in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class IClock;
class TEpgStore;
struct TViewState;

enum class TListMode : std::uint8_t {
    Channel = 0,   ///< the programmes of the channel with the given number
    Now = 1,       ///< per channel of the first root: what runs at the reference time and what follows
    Bookmarks = 2, ///< the bookmarked programmes in list order
    Search = 3,    ///< the programmes of the first root's channels that contain the find text
};

/// The now mode's number for "now"; the numbers 0 to 23 stand for today at that full hour.
inline constexpr std::uint16_t NOW_NUMBER = 100;

/// The most bytes of a stored text (title, theme, channel name) a list cell shows: a cell is one line, and
/// laying out a text of megabytes keeps the window busy for seconds each time the list is filled. The guide file
/// reader already cuts titles to this length when it reads them.
inline constexpr std::size_t CELL_TEXT_LIMIT = 1000;

/// Row images: a bookmarked programme that has not started, and one that has.
inline constexpr int IMAGE_NONE = -1;
inline constexpr int IMAGE_BOOKMARK_AHEAD = 0;
inline constexpr int IMAGE_BOOKMARK_STARTED = 1;

struct TProgramRow
{
    std::string Caption;               ///< Day column
    std::vector<std::string> SubItems; ///< Time, Short description, Duration, Theme[, identifiers]
    int Image = IMAGE_NONE;
    std::uint16_t Program = 0; ///< the row's data word
};

struct TProgramRows
{
    std::vector<TProgramRow> Rows;
    /// The last row whose programme runs now; 0 when none does.
    int RunningRow = 0;
    /// False when the fill does nothing and the list keeps its rows (a root node, an empty tree).
    bool Changed = false;
    /// Channel mode with rows: select row RunningRow (which shows its description) and scroll the list by
    /// (RunningRow - 1) row heights, so the running row stands on the second visible line.
    bool SelectRunning = false;
};

/// The node of the tree a fill is made for, as the window holds it at the time of the fill (labels can have
/// been edited in place).
struct TSelectedNode
{
    std::uint16_t Number = 0;
    std::string Label;
    bool IsRoot = false;
};

/// Everything a fill reads besides its number and mode.
struct TListContext
{
    const TEpgStore& Store;
    const TViewState& View;
    const IClock& Clock;
    std::span<const std::uint16_t> BookmarkList;      ///< programme numbers in start-time order
    std::span<const std::uint16_t> FirstRootChannels; ///< numbers of the first root's children, in tree order
    const TSelectedNode* Selected = nullptr;          ///< nullptr when no node is selected
    bool TreeEmpty = false;
};

/// One fill of the list. Channel mode does nothing (Changed false) when the tree is empty or the node is a root:
/// numbers 0 and 65535 outside the theme view, Selected->IsRoot in it. The theme view lists, in every mode, the
/// programmes of all channels whose ThemeText equals the selected node's label exactly (none without a
/// selection). The now mode's reference time is now for NOW_NUMBER, today at number:00 for 0 to 23, and now for
/// any other number. An empty find text finds nothing.
///
/// A row is admitted when pastevents is on or the programme has not ended (end = now still counts), and while
/// the filter text is not empty, when the summary names a year of at least the ">" prefix's year (looked for
/// only with showyear on) and the summary, title or theme contains the rest of the text, in any case. "Now" is
/// read once per admitted candidate, so the tests of one row agree; times compare to the millisecond.
TProgramRows FillProgramList(const TListContext& context, std::uint16_t number, TListMode mode);
