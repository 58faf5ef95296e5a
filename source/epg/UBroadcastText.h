// The texts of a guide as they were broadcast, for the outputs other programs read (XMLTV, VDR event data),
// beside the cleaned texts the window and the own guide files use. A scan keeps a broadcast text only where the
// cleaning changed more than its ends; everywhere else, and for a guide loaded from a file, the cleaned text is
// the broadcast one.
#pragma once

#include <string>
#include <string_view>

struct Tprogram;
struct TSummary;

/// What a record keeps beside its cleaned text: raw with its ends trimmed when that differs from cleaned, else ""
/// (nothing to keep).
std::string KeptBroadcastText(std::string raw, std::string_view cleaned);

/// The programme's title, theme text and the summary's text as broadcast: the kept text, or the cleaned one.
const std::string& BroadcastTitleOf(const Tprogram& program) noexcept;
const std::string& BroadcastThemeOf(const Tprogram& program) noexcept;
const std::string& BroadcastSummaryOf(const TSummary& summary) noexcept;
