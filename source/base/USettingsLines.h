// The line grammar of the settings file: "[name]" opens a section, "key=value" holds a value, ";" or "#" starts
// a comment. Names and values are trimmed of blanks; lines end in LF, a CR before it is not part of the line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using TSettingsLines = std::vector<std::string>;

/// Lines [first, last) of the first section with this name: first is the header line.
struct TSectionSpan
{
    std::size_t First = 0;
    std::size_t Last = 0;
};

/// The text without the blanks (spaces and tabs) at both ends.
inline std::string_view TrimBlanks(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// The section name of a "[name]" line, or nothing for any other line.
inline std::optional<std::string_view> SectionOf(std::string_view line)
{
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return TrimBlanks(line.substr(1, close - 1));
}

inline bool IsSettingsComment(std::string_view line)
{
    line = TrimBlanks(line);
    return !line.empty() && (line.front() == ';' || line.front() == '#');
}

/// The key of a "key=value" line (and where its value starts), or nothing.
inline std::optional<std::string_view> KeyOf(std::string_view line, std::size_t* valueStart = nullptr)
{
    if (IsSettingsComment(line) || SectionOf(line)) return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    if (valueStart) *valueStart = equals + 1;
    return TrimBlanks(line.substr(0, equals));
}

TSettingsLines SplitSettingsLines(const std::string& bytes);
/// Every line followed by CR LF.
std::string JoinSettingsLines(const TSettingsLines& lines);
