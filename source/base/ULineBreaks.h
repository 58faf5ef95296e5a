// Line breaks in text that must stay on one line of a file: a settings value, a title, a channel name. A CR or
// LF there would end the line early and let the rest pass for lines of the file's own.
#pragma once

#include <algorithm>
#include <string>

/// text with every CR and LF turned into a blank, so it stays one line.
inline std::string BlankLineBreaks(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}
