// The numbers the window's menu items carry as their data: items are found by these tags (and fixed positions),
// never by their captions, which change with the language.
#pragma once

#include "UHourBias.h"

/// Provider > Favorites: load the favourites guide files merged.
inline constexpr int TAG_FAVOURITES_PROVIDER = 499;
/// Provider > Hour bias items carry bias + this (HOUR_BIAS_MIN..HOUR_BIAS_MAX, -12..12, gives 988..1012).
inline constexpr int TAG_HOUR_BIAS_BASE = 1000;
/// Language items carry the language section number + this.
inline constexpr int TAG_LANGUAGE_BASE = 100;
/// Save to > VDR and MV: the two variants of the letter-coded export.
inline constexpr int TAG_EXPORT_VDR = 0;
inline constexpr int TAG_EXPORT_MV = 1;
/// Save to > VDR 2.6: the event data VDR 2.6 loads (real channel ids, UTC starts), after MV.
inline constexpr int TAG_EXPORT_VDR2 = 2;
/// View > Favorites, Theme list and Whats now/next: the list modes they select.
inline constexpr int TAG_VIEW_FAVOURITES = 0;
inline constexpr int TAG_VIEW_THEMES = 1;
inline constexpr int TAG_VIEW_NOW_NEXT = 100;
/// View > This evening: the items carry their hour, from this one on.
inline constexpr int TAG_EVENING_FIRST_HOUR = 19;
