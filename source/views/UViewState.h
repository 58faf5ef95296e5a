// The view state the tree and list rules read: the View menu's options, the filter and find texts, the list's
// layout and the texts the language and the locale supply. The window owns one and passes it to every rule.
#pragma once

#include "UProgramRowText.h"

#include <string>

class TSettingsFile;

struct TViewState
{
    bool OnlyFav = false;      ///< favourites-only view: the provider node is left out
    bool ThemeView = false;    ///< the provider node lists themes instead of channels; never stored
    bool showyear = false;     ///< look for a year in each summary and show it after the title
    bool pastevents = true;    ///< rows of programmes that have ended are shown
    bool viewtimeleft = false; ///< the Time column carries the time-left text in every list mode

    std::string FilterText; ///< the filter box's text; in force whether the box is shown or hidden
    std::string FindText;   ///< the find dialog's text, read by the search mode

    int SortColumn = 0; ///< the column whose header was clicked last
    /// Index 0 = Monday ... 6 = Sunday; the language captions "d1" to "d7" replace them.
    TDayNames DayNames = DEFAULT_DAY_NAMES;
    int ColumnCount = 5;             ///< 6 while the identifier column (ID-PPV) is shown
    std::string TimeSeparator = ":"; ///< the locale's time separator, used in "hh:nn" and "h:nn"
};

/// Reads the stored options of section "Main" into view: "OnlyFav" (default off), "showyear" (off), "pastevents"
/// (on) and "viewtimeleft" (off). The other fields are left as they are.
void ReadViewOptions(const TSettingsFile& settings, TViewState& view);
