// What the user's locale says about times and lists, read from the C library so that the window and the headless
// grab write the same bytes: the time separator, the list separator of delimited files, and which locale the
// environment names for a category.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct TLocaleFacts
{
    std::string TimeSeparator = ":"; ///< between hours and minutes ("hh:nn")
    std::string ListSeparator = ","; ///< between the fields of a delimited file
};

/// The facts of the named locale ("" = the one the environment names, category by category); nothing when the
/// C library does not know the name. On Windows "" reads the user's regional settings and only "C" is known
/// by name.
std::optional<TLocaleFacts> LocaleFactsOf(const std::string& localeName);
/// The user's facts; a category whose locale is not installed gives the C locale's fact.
TLocaleFacts UserLocaleFacts();

/// The separator a time format puts between hours and minutes: "%H:%M:%S" gives ":", "%H.%M" gives ".", "%T"
/// gives ":". A format without an hour, or with more than three bytes or nothing between hour and minute,
/// gives ":".
std::string TimeSeparatorFromFormat(std::string_view timeFormat);
/// ";" where the decimal separator is ",", so that numbers keep their commas; "," otherwise.
std::string ListSeparatorFromDecimal(std::string_view decimalPoint);

/// The locale the environment names for a category, as the C library resolves it: LC_ALL, then the category's
/// own variable ("LC_COLLATE"), then LANG, the first that is set and not empty; "C" when none is.
std::string UserLocaleName(const char* categoryVariable);
/// "C", "POSIX" and "C.<codeset>" ("C.UTF-8"): byte order, no language of their own.
bool IsCLocaleName(std::string_view name);
