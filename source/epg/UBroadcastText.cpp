// Kept texts are stored only where they differ, so a guide whose texts need no cleaning costs no second copy.
#include "UBroadcastText.h"

#include "UEpgStore.h"
#include "UTextCleaning.h"

#include <utility>

namespace {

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
