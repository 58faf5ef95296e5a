// Kept texts are stored only where they differ, so a guide whose texts need no cleaning costs no second copy.
#include "UBroadcastText.h"

#include "UEpgStore.h"
#include "UTextCleaning.h"

#include <cstddef>
#include <utility>

namespace {

bool IsTrimmed(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view TrimmedView(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && IsTrimmed(text[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && IsTrimmed(text[begin]))
        ++begin;
    return text.substr(begin, end - begin);
}

const std::string& KeptOr(const std::string& kept, const std::string& cleaned) noexcept
{
    return kept.empty() ? cleaned : kept;
}

} // namespace

std::string KeptBroadcastText(std::string raw, std::string_view cleaned)
{
    if (TrimmedView(raw) == cleaned) return {};
    return TrimText(std::move(raw));
}

const std::string& BroadcastTitleOf(const Tprogram& program) noexcept
{
    return KeptOr(program.BroadcastTitle, program.Title);
}

const std::string& BroadcastThemeOf(const Tprogram& program) noexcept
{
    return KeptOr(program.BroadcastTheme, program.ThemeText);
}

const std::string& BroadcastSummaryOf(const TSummary& summary) noexcept
{
    return KeptOr(summary.BroadcastText, summary.Text);
}
