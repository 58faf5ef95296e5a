// Splitting the file into lines and joining them back with CR LF.
#include "USettingsLines.h"

// "a\r\nb" and "a\r\nb\r\n" both give two lines: a final LF adds no empty one, so joining the
// result ends the text in CR LF either way.
TSettingsLines SplitSettingsLines(const std::string& bytes)
{
    TSettingsLines lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        auto end = bytes.find('\n', start);
        // Start then passes the size, which ends the loop.
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string JoinSettingsLines(const TSettingsLines& lines)
{
    std::string bytes;
    for (const auto& line : lines)
        bytes += line + "\r\n";
    return bytes;
}
