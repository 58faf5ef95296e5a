// The two text orders of the views: the order of tree labels and the order of a list column's sort keys.
#pragma once

#include <functional>
#include <string>
#include <string_view>

/// A label order: negative when a comes before b, 0 when equal, positive after.
using TLabelCompare = std::function<int(std::string_view, std::string_view)>;

/// The tree's order in the user's locale (the collation the environment names: LC_ALL, LC_COLLATE, LANG), which
/// the window and the headless grab both use. Labels are Latin-1. The C and POSIX locales, and a locale that is
/// not installed, give CompareLabels.
TLabelCompare UserLabelOrder();
/// The same for a locale named by the caller.
TLabelCompare LabelOrderOf(const std::string& localeName);

/// The tree's default label order, for the headless side and tests: alphabetical without regard to case
/// (Latin-1 letters folded, then by code), and of two labels that differ only in case, the one with the small
/// letter at the first differing position comes first ("bbc" < "BBC" < "cnn").
int CompareLabels(std::string_view a, std::string_view b) noexcept;

/// The list's key order: only A-Z and a-z are folded, every other character compares by its code.
int CompareAsciiNoCase(std::string_view a, std::string_view b) noexcept;
