// Lines, tokens, element content and values of the guide file, each found with one pass over the bytes.
#include "UXmlGuideReaderText.h"

#include "UEpgDates.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace {

constexpr char CTRL_Z = '\x1a';
constexpr std::size_t STAMP_DIGITS = 12;

} // namespace

// Without a Ctrl-Z, find gives npos and substr keeps the whole text.
TGuideLines::TGuideLines(std::string_view text) noexcept : m_text(text.substr(0, text.find(CTRL_Z))) {}

std::string_view TGuideLines::Next()
{
    if (!HasMore()) return {};
    ++m_lineNumber;
    const std::string_view rest = m_text.substr(m_pos);
    const std::size_t lf = rest.find('\n');
    const std::string_view line = lf == std::string_view::npos ? rest : rest.substr(0, lf);
    // Steps past the LF too, so a text that ends in LF yields no extra empty line after it.
    m_pos += lf == std::string_view::npos ? rest.size() : lf + 1;

    const std::size_t cr = line.find('\r');
    if (cr == std::string_view::npos) return line;
    if (cr + 1 == line.size()) return line.substr(0, cr); // the usual CR LF ending
    // Only a line with a CR before its last byte is copied; other lines are views into the text.
    // The next such line overwrites the buffer, which is why a returned view expires.
    m_buffer.assign(line.substr(0, cr));
    for (const char c : line.substr(cr + 1)) {
        if (c != '\r') m_buffer.push_back(c);
    }
    return m_buffer;
}

void SplitTokens(std::string_view line, std::vector<std::string_view>& tokens)
{
    tokens.clear();
    const std::size_t size = line.size();
    std::size_t i = 0;
    while (i < size && IsTokenSeparator(line[i]))
        ++i;
    bool quoteOpened = false;
    // The quoteOpened test grants one more pass when a quote is the last character, which pushes
    // the empty last token. For example, `id="5">` gives "id=", "5" and ">". A line that starts
    // with a quote gets an empty first token.
    while (i < size || quoteOpened) {
        const std::size_t begin = i;
        while (i < size && line[i] != '"' && !IsTokenSeparator(line[i]))
            ++i;
        tokens.push_back(line.substr(begin, i - begin));
        while (i < size && IsTokenSeparator(line[i]))
            ++i;
        quoteOpened = i < size && line[i] == '"';
        if (quoteOpened) {
            ++i;
            while (i < size && IsTokenSeparator(line[i]))
                ++i;
        }
    }
}

std::string_view FirstToken(std::string_view line) noexcept
{
    std::size_t i = 0;
    while (i < line.size() && IsTokenSeparator(line[i]))
        ++i;
    const std::size_t begin = i;
    while (i < line.size() && line[i] != '"' && !IsTokenSeparator(line[i]))
        ++i;
    return line.substr(begin, i - begin);
}

std::string_view ElementContent(std::string_view line) noexcept
{
    const std::size_t open = line.find('>');
    // `<title>News</title>` gives "News".
    const std::string_view rest = open == std::string_view::npos ? line : line.substr(open + 1);
    return rest.substr(0, rest.find('<'));
}

std::size_t TFoldedHash::operator()(std::string_view text) const noexcept
{
    // FNV-1a over the folded bytes: ids that differ only in letter case hash alike.
    std::uint64_t hash = 14'695'981'039'346'656'037ull;
    for (const char c : text) {
        // The folding here has to agree with EqualsNoCase: ids that compare equal but hash
        // differently would be missed by a map lookup.
        hash ^= FoldLatin1(static_cast<unsigned char>(c));
        hash *= 1'099'511'628'211ull;
    }
    return static_cast<std::size_t>(hash);
}

TStampStatus ReadStamp(std::string_view token, int hourBias, TStamp& stamp)
{
    // The five widths add up to STAMP_DIGITS, so this check keeps every token[at] below in range.
    if (token.size() < STAMP_DIGITS) return TStampStatus::NotDigits;
    int fields[5] = {};
    constexpr std::size_t WIDTHS[5] = {4, 2, 2, 2, 2}; // year, month, day, hour, minute
    std::size_t at = 0;
    for (std::size_t f = 0; f < 5; ++f) {
        for (std::size_t i = 0; i < WIDTHS[f]; ++i, ++at) {
            const char c = token[at];
            if (c < '0' || c > '9') return TStampStatus::NotDigits;
            fields[f] = fields[f] * 10 + (c - '0');
        }
    }
    const auto value = TryEncodeDateTime(fields[0], fields[1], fields[2], fields[3], fields[4], 0, 0);
    if (!value) return TStampStatus::NoSuchDateTime;
    // Only Value carries the bias: 202403312330 with a bias of 2 becomes 01:30 on 1 April, while
    // Hour and Minute stay 23 and 30. On the failure returns stamp is left untouched.
    stamp = {IncHour(*value, hourBias), static_cast<std::uint8_t>(fields[3]), static_cast<std::uint8_t>(fields[4])};
    return TStampStatus::Ok;
}

std::optional<std::int64_t> ReadInt64(std::string_view token)
{
    // from_chars takes a minus sign but no plus sign.
    if (token.size() >= 2 && token[0] == '+' && token[1] != '-') token.remove_prefix(1);
    std::int64_t value = 0;
    const char* end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, value);
    // An empty token or an overflow sets error; "12a" parses as 12 but stops before the end, so it
    // is refused too.
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> ReadLow32(std::string_view token)
{
    const auto value = ReadInt64(token);
    if (!value) return std::nullopt;
    // The conversion wraps modulo 2^32: -1 becomes 4294967295 and 4294967297 becomes 1.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*value));
}

std::string Quoted(std::string_view text)
{
    // Exactly 60 bytes still pass uncut; a cut text comes to 65 bytes with its quotes and dots.
    if (text.size() <= QUOTE_LIMIT) return "'" + std::string(text) + "'";
    return "'" + std::string(text.substr(0, QUOTE_LIMIT)) + "...'";
}
