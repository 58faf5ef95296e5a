// Reading back what the XMLTV tests need from a written document, by plain searches: the values of one attribute
// after a fixed opening (channel ids, programme times) and the text up to the element's end.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// The value of every `opening"VALUE"` in text, in order: for `<channel id="` the channel ids.
inline std::vector<std::string> ValuesAfter(std::string_view text, std::string_view opening)
{
    std::vector<std::string> values;
    for (std::size_t at = text.find(opening); at != std::string_view::npos; at = text.find(opening, at)) {
        at += opening.size();
        const std::size_t end = text.find('"', at);
        if (end == std::string_view::npos) break;
        values.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return values;
}

/// The text between `from` (searched from position at) and the next `to`; "" when either is missing. at moves past
/// the end.
inline std::string Between(std::string_view text, std::string_view from, std::string_view to, std::size_t& at)
{
    const std::size_t begin = text.find(from, at);
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find(to, begin + from.size());
    if (end == std::string_view::npos) return {};
    at = end + to.size();
    return std::string(text.substr(begin + from.size(), end - begin - from.size()));
}

/// An id of the form the format's validator asks for: parts of letters, digits and "-", at least two, joined by ".".
inline bool IsDottedId(std::string_view id)
{
    std::size_t parts = 1;
    bool partEmpty = true;
    for (const char c : id) {
        if (c == '.') {
            if (partEmpty) return false;
            ++parts;
            partEmpty = true;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') {
            partEmpty = false;
        } else {
            return false;
        }
    }
    return parts >= 2 && !partEmpty;
}
