// One pass over the bytes: each byte or UTF-8 sequence becomes a code point, which is kept, mapped or dropped,
// then appended in UTF-8.
#include "UBroadcastCharset.h"

#include "UCaseFolding.h"
#include "UTextCleaning.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

/// windows-1252 for 0x80-0x9F; 0 where it assigns no character.
constexpr std::array<char32_t, 32> WINDOWS_1252_HIGH = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

/// A single byte as a code point: ISO-8859-1 (or -15) with 0x80-0x9F as windows-1252; 0 for no character.
char32_t SingleByte(unsigned char c, TBroadcastCharset charset)
{
    if (c >= 0x80 && c <= 0x9F) return WINDOWS_1252_HIGH[c - 0x80];
    if (charset == TBroadcastCharset::Latin9) {
        switch (c) {
        case 0xA4:
            return 0x20AC;
        case 0xA6:
            return 0x0160;
        case 0xA8:
            return 0x0161;
        case 0xB4:
            return 0x017D;
        case 0xB8:
            return 0x017E;
        case 0xBC:
            return 0x0152;
        case 0xBD:
            return 0x0153;
        case 0xBE:
            return 0x0178;
        default:
            break;
        }
    }
    return c;
}

/// True for the characters the output keeps: TAB, LF and everything XML 1.0 allows but the controls.
bool IsKept(char32_t c)
{
    if (c == U'\t' || c == U'\n') return true;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c == 0xFFFE || c == 0xFFFF) return false;
    return c <= 0x10FFFF;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

/// The length of the valid UTF-8 sequence at bytes[i] and its code point; 0 when none starts there (overlong
/// forms, surrogates and code points past U+10FFFF are no valid sequence).
std::size_t Utf8Sequence(std::string_view bytes, std::size_t i, char32_t& code)
{
    const auto byte = [&bytes](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

} // namespace

TBroadcastCharset ParseBroadcastCharset(std::string_view value)
{
    const std::string name = FoldLatin1(value);
    if (name == "iso-8859-15" || name == "iso8859-15" || name == "iso885915" || name == "latin9" || name == "latin-9")
        return TBroadcastCharset::Latin9;
    if (name == "utf-8" || name == "utf8") return TBroadcastCharset::Utf8;
    return TBroadcastCharset::Latin1;
}

std::string BroadcastToUtf8(std::string_view bytes, TBroadcastCharset charset)
{
    std::string out;
    AppendBroadcastUtf8(out, bytes, charset);
    return out;
}

void AppendBroadcastUtf8(std::string& out, std::string_view bytes, TBroadcastCharset charset)
{
    out.reserve(out.size() + bytes.size() + bytes.size() / 8);
    for (std::size_t i = 0; i < bytes.size();) {
        // Printable ASCII stands for itself in every character set and is always kept: a run of it is copied
        // whole, which is most of any text.
        std::size_t plain = i;
        while (plain < bytes.size() && bytes[plain] >= 0x20 && bytes[plain] < 0x7F)
            ++plain;
        if (plain > i) {
            out.append(bytes.substr(i, plain - i));
            i = plain;
            continue;
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') {
            out += '\n';
            i += i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        char32_t code = c;
        std::size_t length = 1;
        if (c >= 0x80) {
            length = charset == TBroadcastCharset::Utf8 ? Utf8Sequence(bytes, i, code) : 0;
            if (length == 0) {
                length = 1;
                code = SingleByte(c, charset);
            }
        }
        if (IsKept(code)) AppendUtf8(out, code);
        i += length;
    }
}

bool HasVisibleText(std::string_view bytes, TBroadcastCharset charset)
{
    // A printable ASCII byte other than the blank is kept in every character set and no UTF-8 sequence takes it
    // in: almost every text answers here, without a conversion.
    for (const char c : bytes) {
        if (c > 0x20 && c < 0x7F) return true;
    }
    const std::string text = BroadcastToUtf8(bytes, charset);
    return !TrimmedView(text).empty();
}

std::string BroadcastOneLine(std::string_view bytes, TBroadcastCharset charset)
{
    std::string text = BroadcastToUtf8(bytes, charset);
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    // What is left at or below 0x20 after the conversion is blanks and tabs.
    return TrimText(std::move(text));
}
