// Broadcast bytes to UTF-8 for XML readers: the three character sets, windows-1252 punctuation in 0x80-0x9F,
// line ends, controls, and invalid UTF-8.
#include "UBroadcastCharset.h"

#include <gtest/gtest.h>

#include <string>

TEST(BroadcastCharset, NamesInAnyCase)
{
    EXPECT_EQ(ParseBroadcastCharset("ISO-8859-15"), TBroadcastCharset::Latin9);
    EXPECT_EQ(ParseBroadcastCharset("latin9"), TBroadcastCharset::Latin9);
    EXPECT_EQ(ParseBroadcastCharset("utf-8"), TBroadcastCharset::Utf8);
    EXPECT_EQ(ParseBroadcastCharset("UTF8"), TBroadcastCharset::Utf8);
    EXPECT_EQ(ParseBroadcastCharset("ISO-8859-1"), TBroadcastCharset::Latin1);
    EXPECT_EQ(ParseBroadcastCharset(""), TBroadcastCharset::Latin1);
    EXPECT_EQ(ParseBroadcastCharset("EBCDIC"), TBroadcastCharset::Latin1);
}

TEST(BroadcastCharset, BytesToUtf8)
{
    using C = TBroadcastCharset;
    struct TCase
    {
        std::string Bytes;
        C Charset;
        std::string Utf8;
    };
    const TCase cases[] = {
        {"Cocina & Hogar", C::Latin1, "Cocina & Hogar"},
        {"\xBFQu\xE9? \xA1S\xED! \xAB"
         "a\xBB 1\xBA 2\xAA",
         C::Latin1, "¿Qué? ¡Sí! «a» 1º 2ª"},
        {"\x80 \x85 \x92 \x96 \x97 \x99", C::Latin1, "€ … ’ – — ™"},
        {"a\x81"
         "b\x8D"
         "c\x8F"
         "d\x90"
         "e\x9D",
         C::Latin1, "abcde"}, // unassigned in windows-1252: dropped
        {"\xA4 \xBD \xA6", C::Latin1, "¤ ½ ¦"},
        {"\xA4 \xBD \xA6", C::Latin9, "€ œ Š"},
        {"one\r\ntwo\rthree\nfour", C::Latin1, "one\ntwo\nthree\nfour"},
        {std::string("t\ta\x01\x07\x1F\x7F"
                     "b\0c",
                     11),
         C::Latin1, "t\tabc"},
        {"caf\xC3\xA9 \xE2\x82\xAC", C::Utf8, "café €"},
        {"caf\xE9 ok", C::Utf8, "café ok"}, // a Latin-1 byte in UTF-8 text
        // An overlong form, a surrogate and a code past U+10FFFF: each byte read alone (no-break space, €, and
        // 0x90 dropped).
        {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80", C::Utf8, "À¯ í\u00A0€ ô€€"},
        {"\xC2\x85 \xEF\xBF\xBE \xC3", C::Utf8, "  Ã"}, // C1 control, U+FFFE, cut sequence
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BroadcastToUtf8(c.Bytes, c.Charset), c.Utf8) << c.Bytes;
}
