// The two text orders of the views: the order of tree labels and the order of a list column's sort keys.
#pragma once

#include <functional>
#include <string_view>

/// A label order: negative when a comes before b, 0 when equal, positive after. The window passes the
/// platform's locale-aware collation.
using TLabelCompare = std::function<int(std::string_view, std::string_view)>;

/// The tree's default label order, for the headless side and tests: alphabetical without regard to case
/// (Latin-1 letters folded, then by code), and of two labels that differ only in case, the one with the small
/// letter at the first differing position comes first ("bbc" < "BBC" < "cnn").
int CompareLabels(std::string_view a, std::string_view b) noexcept;

/// The list's key order: only A-Z and a-z are folded, every other character compares by its code.
int CompareAsciiNoCase(std::string_view a, std::string_view b) noexcept;
