// The texts a language section gives the window: the caption table (key, English default, what receives the
// text) and the day names, read without Qt; the window applies them to its menus, columns and pop-up items.
#pragma once

#include "UProgramRowText.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TSettingsFile;

/// What receives a caption. Several rows may share a key: "Favorites", "Time", "Theme" and "Bookmark" each
/// reach more than one control.
enum class TCaptionTarget {
    ProviderMenu,           ///< main menu 0
    ProviderFavorites,      ///< Provider > Favorites (the merged favourites guide)
    ProviderHourBias,       ///< Provider > the hour-bias submenu
    SaveMenu,               ///< main menu 1
    LanguageMenu,           ///< main menu 2
    BookmarkMenu,           ///< main menu 3
    BookmarkList,           ///< Bookmark > the list
    BookmarkDeleteAll,      ///< Bookmark > delete all
    BookmarkNotification,   ///< Bookmark > notification
    BookmarkClearScheduler, ///< Bookmark > clear the scheduler file
    ViewMenu,               ///< main menu 4
    ViewFavorites,          ///< View > favourites only
    ViewThemes,             ///< View > the theme list
    ViewWhatsNow,           ///< View > what runs now and next
    ViewThisEvening,        ///< View > the evening submenu
    ViewYear,               ///< View > year
    ViewFilterBox,          ///< View > filter box
    ViewPastEvents,         ///< View > past events
    SearchMenu,             ///< main menu 5
    ScanMenu,               ///< main menu 6
    ColumnStartTime,        ///< programme list column 0
    ColumnTime,             ///< programme list column 1
    ColumnShortDescription, ///< programme list column 2
    ColumnDuration,         ///< programme list column 3
    ColumnTheme,            ///< programme list column 4
    ListBookmarkItems,      ///< the list's pop-up: add and remove a bookmark
    ListFont,               ///< the list's pop-up: font
    ListBackgroundColor,    ///< the list's pop-up: background colour
    TreeFavoritesItems,     ///< the tree's pop-up: add and remove a favourite
};

struct TCaptionRow
{
    std::string_view Key;
    std::string_view Default; ///< the English text, also what a missing key gives
    TCaptionTarget Target;
};

/// Every caption a language section sets, in the order they are applied.
inline constexpr std::array<TCaptionRow, 29> LANGUAGE_CAPTIONS{{
    {"Provider", "Provider", TCaptionTarget::ProviderMenu},
    {"Favorites", "Favorites", TCaptionTarget::ProviderFavorites},
    {"Time", "Time", TCaptionTarget::ProviderHourBias},
    {"Save", "Save", TCaptionTarget::SaveMenu},
    {"Language", "Language", TCaptionTarget::LanguageMenu},
    {"Bookmark", "Bookmark", TCaptionTarget::BookmarkMenu},
    {"BookmarkList", "Bookmark List", TCaptionTarget::BookmarkList},
    {"Deleteall", "Delete all", TCaptionTarget::BookmarkDeleteAll},
    {"Notification", "Notification", TCaptionTarget::BookmarkNotification},
    {"clrsch", "Clear scheduler.ini", TCaptionTarget::BookmarkClearScheduler},
    {"View", "View", TCaptionTarget::ViewMenu},
    {"Favorites", "Favorites", TCaptionTarget::ViewFavorites},
    {"Theme", "Theme", TCaptionTarget::ViewThemes},
    {"Whatsnow", "Whats now/next", TCaptionTarget::ViewWhatsNow},
    {"ThisEvening", "This evening", TCaptionTarget::ViewThisEvening},
    {"Year", "Year", TCaptionTarget::ViewYear},
    {"FilterBox", "Filter box", TCaptionTarget::ViewFilterBox},
    {"PastEvents", "Past events", TCaptionTarget::ViewPastEvents},
    {"Search", "Search", TCaptionTarget::SearchMenu},
    {"Scan", "Scan", TCaptionTarget::ScanMenu},
    {"StartTime", "Start time", TCaptionTarget::ColumnStartTime},
    {"Time", "Time", TCaptionTarget::ColumnTime},
    {"ShDesc", "Short description", TCaptionTarget::ColumnShortDescription},
    {"Duration", "Duration", TCaptionTarget::ColumnDuration},
    {"Theme", "Theme", TCaptionTarget::ColumnTheme},
    {"Bookmark", "Bookmark", TCaptionTarget::ListBookmarkItems},
    {"Font", "Font", TCaptionTarget::ListFont},
    {"BckColor", "Background color", TCaptionTarget::ListBackgroundColor},
    {"Favorites", "Favorites", TCaptionTarget::TreeFavoritesItems},
}};

struct TCaption
{
    TCaptionTarget Target;
    std::string Text; ///< Latin-1, as stored; may be empty
};

struct TLanguageTexts
{
    TDayNames DayNames;
    /// One per row of LANGUAGE_CAPTIONS, in its order.
    std::vector<TCaption> Captions;
};

/// The texts of language section "lng" + selectedLng: a missing key gives the row's default (the day name held
/// in current for "d1".."d7"), a key present with an empty value an empty text. A number outside the language
/// sections (1..LANGUAGE_SECTION_COUNT) reads nothing: every caption is its default, the day names stay current.
TLanguageTexts ReadLanguageTexts(const TSettingsFile& settings, std::uint8_t selectedLng, const TDayNames& current);
