// Text cleaning for broadcast texts and for the display names of guide files: markup characters, control codes
// and the unused codes 0x7F-0xBF become blanks, and blanks and control characters are trimmed from the ends.
#pragma once

#include "ULineBreaks.h"

#include <string>
#include <string_view>

/// True for the 101 single-byte codes that cleaning replaces by a blank: 0x00-0x08, 0x0B-0x0C, 0x0E-0x1F, the
/// quotation mark, "&", "<", ">", 0x7F-0xBF, 0xD7, 0xF7 and 0xFF. Tab, line feed and carriage return are kept.
bool IsCleanedCharacter(unsigned char c) noexcept;

/// Removes leading and trailing characters with codes up to 0x20 (blanks and control characters).
std::string TrimText(std::string text);
/// The part of text TrimText keeps, without a copy.
std::string_view TrimmedView(std::string_view text) noexcept;

/// Replaces every character of the cleaning set by a blank, then trims: " abc&def\x01 " gives "abc def".
std::string CleanText(std::string text);

/// CleanText for a text the guide file holds on one line (titles, themes): line breaks become blanks as well.
std::string CleanOneLineText(std::string text);
