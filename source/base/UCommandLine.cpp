// Splitting a parameter template into arguments by the POSIX shell's and the Windows argv grouping rules.
#include "UCommandLine.h"

#include <cstddef>
#include <optional>
#include <utility>

namespace {

bool IsPosixBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool IsWindowsBlank(char c)
{
    return c == ' ' || c == '\t';
}

/// The word being built, started when it has none yet.
std::string& Current(std::optional<std::string>& word)
{
    if (!word) word.emplace();
    return *word;
}

/// Inside double quotes a backslash escapes only these; before anything else it stays.
bool EscapableInDoubleQuotes(char c)
{
    return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
}

} // namespace

std::vector<std::string> SplitPosixArguments(std::string_view text)
{
    std::vector<std::string> words;
    // A word exists once any of its characters or quotes has been seen, so '' makes an empty word.
    std::optional<std::string> word;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsPosixBlank(c)) {
            if (word) words.push_back(*std::exchange(word, std::nullopt));
            ++i;
        } else if (c == '\'') {
            const std::size_t close = text.find('\'', i + 1);
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            Current(word).append(text.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? text.size() : close + 1;
        } else if (c == '"') {
            std::string& w = Current(word);
            ++i;
            while (i < text.size() && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < text.size() && EscapableInDoubleQuotes(text[i + 1])) {
                    if (text[i + 1] != '\n') w += text[i + 1];
                    i += 2;
                } else {
                    w += text[i++];
                }
            }
            if (i < text.size()) ++i; // the closing quote
        } else if (c == '\\' && i + 1 < text.size()) {
            if (text[i + 1] != '\n') Current(word) += text[i + 1];
            i += 2;
        } else {
            Current(word) += c;
            ++i;
        }
    }
    if (word) words.push_back(std::move(*word));
    return words;
}

std::vector<std::string> SplitWindowsArguments(std::string_view text)
{
    std::vector<std::string> words;
    std::optional<std::string> word;
    bool quoted = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (!quoted && IsWindowsBlank(c)) {
            if (word) words.push_back(*std::exchange(word, std::nullopt));
            ++i;
            continue;
        }
        std::string& w = Current(word);
        if (c == '\\') {
            std::size_t run = 0;
            while (i + run < text.size() && text[i + run] == '\\')
                ++run;
            i += run;
            if (i < text.size() && text[i] == '"') {
                w.append(run / 2, '\\');
                if (run % 2 == 1) {
                    w += '"';
                    ++i;
                }
                // An even run leaves the quote to group on the next round.
            } else {
                w.append(run, '\\');
            }
        } else if (c == '"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                w += '"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else {
            w += c;
            ++i;
        }
    }
    if (word) words.push_back(std::move(*word));
    return words;
}

std::vector<std::string> SplitArguments(std::string_view text)
{
#ifdef _WIN32
    return SplitWindowsArguments(text);
#else
    return SplitPosixArguments(text);
#endif
}
