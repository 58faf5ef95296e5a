// Year search and the filter prefix.
#include "UYearSearch.h"

#include <cstddef>

std::optional<int> ParseDecimal(std::string_view text) noexcept
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t digits = text.size() - i;
    if (digits == 0 || digits > 9) return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::optional<int> FindSummaryYear(std::string_view summary) noexcept
{
    constexpr std::size_t WIDTH = 4;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // A window with a blank or a sign converts to three digits at most, so only four digits can name a year in
    // range; looking for those directly keeps the search cheap on long summaries.
    // 0-based starts 0 to length - 5: the 1-based positions 1 to length - 4.
    for (std::size_t start = 0; start + WIDTH < summary.size(); ++start) {
        const char first = summary[start];
        if (first != '1' && first != '2') continue;
        int value = 0;
        std::size_t i = 0;
        for (; i < WIDTH && isDigit(summary[start + i]); ++i)
            value = value * 10 + (summary[start + i] - '0');
        if (i == WIDTH && value >= FIRST_YEAR && value <= LAST_YEAR) return value;
    }
    return std::nullopt;
}

TListFilter ParseListFilter(std::string_view filterText)
{
    TListFilter filter;
    filter.Active = !filterText.empty();
    if (!filter.Active) return filter;
    if (filterText.front() == '>') {
        if (const auto year = ParseDecimal(filterText.substr(1, 4))) {
            constexpr std::size_t PREFIX = 6;
            filter.MinYear = year;
            filter.Text = filterText.size() > PREFIX ? std::string(filterText.substr(PREFIX)) : std::string();
            return filter;
        }
    }
    filter.Text = std::string(filterText);
    return filter;
}
