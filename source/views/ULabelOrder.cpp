// Label and sort-key orders.
#include "ULabelOrder.h"

#include "UCaseFolding.h"

#include <cstddef>

namespace {

constexpr unsigned char FoldAscii(unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 0x20) : c;
}

template <typename TFold> int CompareFolded(std::string_view a, std::string_view b, TFold fold) noexcept
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = fold(static_cast<unsigned char>(a[i]));
        const unsigned char y = fold(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

int CompareLabels(std::string_view a, std::string_view b) noexcept
{
    const auto fold = [](unsigned char c) { return FoldLatin1(c); };
    if (const int primary = CompareFolded(a, b, fold); primary != 0) return primary;
    // Same letters, same length: the first position where the case differs decides, small letter first.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        const bool aSmall = FoldLatin1(static_cast<unsigned char>(a[i])) == static_cast<unsigned char>(a[i]);
        return aSmall ? -1 : 1;
    }
    return 0;
}

int CompareAsciiNoCase(std::string_view a, std::string_view b) noexcept
{
    return CompareFolded(a, b, FoldAscii);
}
