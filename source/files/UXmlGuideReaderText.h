// The text layer of the guide file reader: the file's lines, the tokens of a programme or channel line, the
// element content of a tag line, the start, stop and number values, and letter case folding for channel ids.
// Everything works on 8-bit text.
#pragma once

#include "UCaseFolding.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The lines of a guide file held in memory. A line ends at LF; every CR is dropped (the one before the LF and
/// any other); the byte 26 (Ctrl-Z) ends the file. The text must outlive the reader.
class TGuideLines
{
public:
    explicit TGuideLines(std::string_view text) noexcept;

    bool HasMore() const noexcept { return m_pos < m_text.size(); }
    /// The next line; empty once the file has no more lines. The view is valid until the next call.
    std::string_view Next();
    /// The 1-based number of the line Next returned last; 0 before the first.
    std::size_t LineNumber() const noexcept { return m_lineNumber; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_lineNumber = 0;
    std::string m_buffer; ///< a line that had CRs inside it, without them
};

/// Blanks and control characters that separate tokens: codes 1 to 32 (NUL is not one).
constexpr bool IsTokenSeparator(char c) noexcept
{
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

/// Splits a line into tokens: runs of characters that are neither a double quote nor a separator. A double quote
/// after a token (separators around it skipped) opens the next one, so `a="" b` gives "a=", "", "b" and a double
/// quote at the end of the line gives an empty last token. A line of separators has no tokens.
void SplitTokens(std::string_view line, std::vector<std::string_view>& tokens);

/// The first token of a line, the same as SplitTokens would give; empty when there is none.
std::string_view FirstToken(std::string_view line) noexcept;

/// The text between the first ">" and the first "<" after it; to the end of the line when no "<" follows. A line
/// without ">" is read as if the tag ended just before its first character.
std::string_view ElementContent(std::string_view line) noexcept;

/// Hash and equality that ignore letter case, so a map of channel ids answers a lookup in constant time.
struct TFoldedHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept;
};

struct TFoldedEqual
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return EqualsNoCase(a, b); }
};

/// A start or stop value: the date-time with the hour bias added, and the hour and minute as written.
struct TStamp
{
    double Value = 0.0;
    std::uint8_t Hour = 0;
    std::uint8_t Minute = 0;
};

enum class TStampStatus { Ok, NotDigits, NoSuchDateTime };

/// Reads the first 12 characters, YYYYMMDDhhmm, each field in decimal; what follows (seconds, zone) is ignored.
/// NotDigits when there are fewer than 12 or one is not a digit; NoSuchDateTime for month 13, hour 24 and the like.
TStampStatus ReadStamp(std::string_view token, int hourBias, TStamp& stamp);

/// A signed 64-bit decimal number (an optional sign, then digits only); nullopt when the token is not one or does
/// not fit in 64 bits.
std::optional<std::int64_t> ReadInt64(std::string_view token);

/// ReadInt64, of which the low 32 bits are kept.
std::optional<std::uint32_t> ReadLow32(std::string_view token);

/// Offending text quoted in a reader's message is cut here, so a runaway line cannot flood the message box.
constexpr std::size_t QUOTE_LIMIT = 60;

/// text in single quotes for a message, cut to QUOTE_LIMIT bytes and "..." when longer.
std::string Quoted(std::string_view text);
