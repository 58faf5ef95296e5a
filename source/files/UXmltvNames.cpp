// The names the XMLTV document carries besides the texts: the language tag and the provider slug of channel ids.
#include "UXmltvWriter.h"

#include <cstddef>

namespace {

// Plain range tests, independent of the locale: the bytes of a multi-byte UTF-8 character count as
// neither letter nor digit.
bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr std::size_t MAX_TAG_PART = 8;

} // namespace

bool IsLanguageTag(std::string_view tag)
{
    std::size_t partStart = 0;
    bool first = true;
    // Takes one part per pass, and the part without a following dash ends the loop. "en-GB" gives
    // "en" and "GB"; "es-" is refused for its empty last part.
    for (;;) {
        const std::size_t dash = tag.find('-', partStart);
        const std::string_view part =
            tag.substr(partStart, dash == std::string_view::npos ? std::string_view::npos : dash - partStart);
        if (part.empty() || part.size() > MAX_TAG_PART) return false;
        if (first && part.size() < 2) return false;
        for (const char c : part) {
            // Digits count only after the first part: "es-419" passes, "419" does not.
            if (!IsAsciiLetter(c) && (first || !IsAsciiDigit(c))) return false;
        }
        if (dash == std::string_view::npos) return true;
        partStart = dash + 1;
        first = false;
    }
}

std::string XmltvLanguage(std::string_view configured)
{
    return std::string(IsLanguageTag(configured) ? configured : DEFAULT_XMLTV_LANGUAGE);
}

std::string ProviderSlug(std::string_view providerName)
{
    std::string slug;
    bool pendingDash = false;
    for (const char c : providerName) {
        if (IsAsciiLetter(c) || IsAsciiDigit(c)) {
            // The dash waits for the next letter or digit, so a run of other characters gives one
            // dash and none lands at either end: "TV (Sur)" becomes "tv-sur".
            if (pendingDash && !slug.empty()) slug += '-';
            pendingDash = false;
            slug += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        } else {
            pendingDash = true;
        }
    }
    return slug.empty() ? std::string("provider") : slug;
}
