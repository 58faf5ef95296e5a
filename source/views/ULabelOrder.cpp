// Label and sort-key orders; the locale's collation through the C library (wcscoll_l on a collation-only locale
// object, so the process-wide locale is neither read nor changed), CompareStringW on Windows.
#include "ULabelOrder.h"

#include "UCaseFolding.h"
#include "ULocaleFacts.h"
#include "UWindowsApi.h"

#include <cstddef>
#include <memory>

#ifndef _WIN32
#include <clocale>
#include <cwchar>
#endif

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

/// Latin-1 bytes are the first 256 code points, so each byte widens to its character whatever the locale's codeset.
std::wstring Widened(std::string_view label)
{
    std::wstring wide;
    wide.reserve(label.size());
    for (const char c : label)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

/// Labels the collation counts as equal but that differ still get an order, so that a sort is the same each time.
int Decided(int collated, std::string_view a, std::string_view b)
{
    if (collated != 0) return collated < 0 ? -1 : 1;
    return CompareLabels(a, b);
}

#ifndef _WIN32
/// A collation-only locale, freed when the last comparison that holds it goes.
struct TCollation
{
    explicit TCollation(locale_t handle) : Handle(handle) {}
    ~TCollation() { freelocale(Handle); }
    TCollation(const TCollation&) = delete;
    TCollation& operator=(const TCollation&) = delete;
    locale_t Handle;
};
#endif

} // namespace

TLabelCompare LabelOrderOf(const std::string& localeName)
{
#ifdef _WIN32
    // Windows names no collation in the environment: the user's regional settings decide, "C" keeps the program's.
    if (IsCLocaleName(localeName)) return CompareLabels;
    return [](std::string_view a, std::string_view b) {
        const std::wstring x = Widened(a);
        const std::wstring y = Widened(b);
        const int collated = CompareStringW(LOCALE_USER_DEFAULT, 0, x.c_str(), static_cast<int>(x.size()), y.c_str(),
                                            static_cast<int>(y.size()));
        if (collated == 0) return CompareLabels(a, b);
        return Decided(collated - CSTR_EQUAL, a, b);
    };
#else
    if (IsCLocaleName(localeName)) return CompareLabels;
    const locale_t handle = newlocale(LC_COLLATE_MASK, localeName.c_str(), locale_t{});
    if (handle == locale_t{}) return CompareLabels;
    auto collation = std::make_shared<const TCollation>(handle);
    return [collation](std::string_view a, std::string_view b) {
        return Decided(wcscoll_l(Widened(a).c_str(), Widened(b).c_str(), collation->Handle), a, b);
    };
#endif
}

TLabelCompare UserLabelOrder()
{
#ifdef _WIN32
    return LabelOrderOf("");
#else
    return LabelOrderOf(UserLocaleName("LC_COLLATE"));
#endif
}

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
