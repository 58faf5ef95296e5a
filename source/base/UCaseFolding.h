// Letter case of the program's single-byte text, the one fold every layer uses: settings section and key names,
// guide file ids and attributes, Digital+ theme names, channel names against stored favourites, and the filter
// and find texts. Text is ISO-8859-1, so the capital letters A-Z and 0xC0-0xDE (not the multiplication sign
// 0xD7) fold to their small letters.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

/// The small letter of a Latin-1 capital; every other code unchanged.
constexpr unsigned char FoldLatin1(unsigned char c) noexcept
{
    const bool capital = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    return capital ? static_cast<unsigned char>(c + 0x20) : c;
}

std::string FoldLatin1(std::string_view text);

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept;

/// Finds one text in many without regard to case (Horspool's search on folded characters), so a search over
/// the whole guide folds the needle once.
class TNoCaseFinder
{
public:
    explicit TNoCaseFinder(std::string_view needle);

    bool Empty() const noexcept { return m_needle.empty(); }
    /// True when the needle occurs in text; an empty needle occurs in every text.
    bool FoundIn(std::string_view text) const noexcept;

private:
    std::string m_needle; ///< folded
    std::array<std::size_t, 256> m_shift{};
};
