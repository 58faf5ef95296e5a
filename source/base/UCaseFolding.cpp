// Case folding and the case-blind search.
#include "UCaseFolding.h"

#include <algorithm>

std::string FoldLatin1(std::string_view text)
{
    std::string folded(text);
    for (auto& c : folded)
        c = static_cast<char>(FoldLatin1(static_cast<unsigned char>(c)));
    return folded;
}

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept
{
    // The four-iterator form also compares lengths, so texts of different size are unequal and
    // neither is read past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return FoldLatin1(static_cast<unsigned char>(x)) == FoldLatin1(static_cast<unsigned char>(y));
    });
}

TNoCaseFinder::TNoCaseFinder(std::string_view needle) : m_needle(FoldLatin1(needle))
{
    const std::size_t m = m_needle.size();
    m_shift.fill(m == 0 ? 1 : m);
    // The last character is left out, so no shift is ever 0 and the search always advances. For
    // "abca" the shifts are a 3, b 2, c 1 and 4 for the rest.
    for (std::size_t i = 0; i + 1 < m; ++i)
        m_shift[static_cast<unsigned char>(m_needle[i])] = m - 1 - i;
}

bool TNoCaseFinder::FoundIn(std::string_view text) const noexcept
{
    const std::size_t m = m_needle.size();
    if (m == 0) return true;
    const std::size_t n = text.size();
    const auto folded = [&text](std::size_t i) { return FoldLatin1(static_cast<unsigned char>(text[i])); };
    for (std::size_t pos = 0; pos + m <= n;) {
        std::size_t j = m;
        while (j > 0 && folded(pos + j - 1) == static_cast<unsigned char>(m_needle[j - 1]))
            --j;
        if (j == 0) return true;
        // The text character under the needle's last place picks the shift, wherever the mismatch
        // was.
        pos += m_shift[folded(pos + m - 1)];
    }
    return false;
}
