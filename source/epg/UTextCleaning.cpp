// The cleaning set as a 256-entry table, so a text is cleaned in one pass without branches per range.
#include "UTextCleaning.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

constexpr std::array<bool, 256> MakeCleaningSet()
{
    std::array<bool, 256> set{};
    const auto mark = [&set](int first, int last) {
        // The counter is an int because an unsigned char could never pass a last value of 0xFF,
        // and the loop would not end.
        for (int c = first; c <= last; ++c)
            set[static_cast<std::size_t>(c)] = true;
    };
    mark(0x00, 0x08);
    mark(0x0B, 0x0C);
    mark(0x0E, 0x1F);
    mark(0x22, 0x22); // "
    mark(0x26, 0x26); // &
    mark(0x3C, 0x3C); // <
    mark(0x3E, 0x3E); // >
    mark(0x7F, 0xBF);
    mark(0xD7, 0xD7);
    mark(0xF7, 0xF7);
    mark(0xFF, 0xFF);
    return set;
}

constexpr std::array<bool, 256> CLEANING_SET = MakeCleaningSet();

bool IsTrimmed(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

} // namespace

bool IsCleanedCharacter(unsigned char c) noexcept
{
    return CLEANING_SET[c];
}

std::string_view TrimmedView(std::string_view text) noexcept
{
    // The end is trimmed first; a text of blanks only leaves end at 0, so the second loop stops at
    // once and the view is empty.
    std::size_t end = text.size();
    while (end > 0 && IsTrimmed(text[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && IsTrimmed(text[begin]))
        ++begin;
    return text.substr(begin, end - begin);
}

std::string TrimText(std::string text)
{
    const std::string_view kept = TrimmedView(text);
    // The offset is taken before any erasing, and the tail goes first because removing the front
    // would shift the position where the tail begins.
    const auto begin = static_cast<std::size_t>(kept.data() - text.data());
    text.erase(begin + kept.size());
    text.erase(0, begin);
    return text;
}

std::string CleanText(std::string text)
{
    for (char& c : text) {
        if (CLEANING_SET[static_cast<unsigned char>(c)]) c = ' ';
    }
    // Trimming comes last so that blanks just made at the ends go too: "<b>" becomes " b " and
    // then "b".
    return TrimText(std::move(text));
}

std::string CleanOneLineText(std::string text)
{
    // Line breaks are blanked first because the cleaning set leaves them inside a text.
    return CleanText(BlankLineBreaks(std::move(text)));
}
