// The year of a programme as its summary names it, and the filter box's text with its optional ">" year prefix.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Ordinary decimal conversion: leading blanks, an optional sign, then only digits (at most 9). nullopt for
/// anything else, the empty text included.
std::optional<int> ParseDecimal(std::string_view text) noexcept;

/// Years a summary can name.
inline constexpr int FIRST_YEAR = 1920;
inline constexpr int LAST_YEAR = 2020;

/// The first four-character window of summary, starting at positions 1 to length - 4 (1-based), that converts
/// to a year from FIRST_YEAR to LAST_YEAR. The window that ends the text is not examined, so a summary shorter
/// than five characters names no year.
std::optional<int> FindSummaryYear(std::string_view summary) noexcept;

/// The filter box's text, taken apart once per fill.
struct TListFilter
{
    bool Active = false;        ///< the text was not empty
    std::optional<int> MinYear; ///< ">" prefix: only programmes whose summary names this year or a later one
    std::string Text;           ///< to be found in the summary, title or theme; empty = no text condition
};

/// ">1995 war" gives MinYear 1995 and Text "war": characters 2 to 5 are the year (leading blanks allowed) and
/// the first six characters (">", four digits and one separator) are dropped. A ">" text whose characters 2 to 5
/// are no number is an ordinary filter text.
TListFilter ParseListFilter(std::string_view filterText);
