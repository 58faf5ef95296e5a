// The days a grab serves: local midnights in the machine's zone (days of 23 and 25 hours, a midnight the clocks
// skip), XMLTV start times as instants, and the guide cut to a window with its layout and texts intact.
#include "UTvGrabDays.h"

#include "UZoneTimes.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

/// Seconds since 1970 of a UTC date-time, through the C library rather than the code under test.
std::int64_t Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // Value-initialised so that the fields not set below are zero. A std::tm counts years from
    // 1900 and months from 0: March 2026 is tm_year 126 and tm_mon 2. The call to timegm reads the
    // parts as UTC whatever the zone of the machine.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&parts));
}

// Finds a zone by name or throws with the reason. GoogleTest reports the exception as a failure of
// the test, so a machine without zone data fails with words instead of dereferencing an empty
// optional.
TZone Zone(const char* name)
{
    std::string problem;
    const auto zone = TZone::Find(name, problem);
    if (!zone) throw std::runtime_error(problem);
    return *zone;
}

TEST(TvGrabDays, WindowRunsFromLocalMidnightToLocalMidnight)
{
    // Now, From and To are UTC instants, while Offset and Days count local days from the one that
    // holds Now. Days without a value asks for everything from the offset on, and To is then
    // without a value as well.
    struct TRow
    {
        const char* Name;
        const char* Zone;
        std::int64_t Now;
        int Offset;
        std::optional<int> Days;
        std::int64_t From;
        std::optional<std::int64_t> To;
    };
    // Madrid is one hour ahead of UTC in winter and two in summer, so 29 March runs from 28 March
    // 23:00 UTC to 29 March 22:00 UTC, 23 hours. In Santiago the clocks jump from 00:00 to 01:00
    // on 6 September: the day starts at 04:00 UTC and ends at 03:00 UTC the next day. In New York
    // 03:00 UTC on the 16th is still 22:00 on the 15th.
    const TRow rows[] = {
        {"a winter day", "Europe/Madrid", Utc(2026, 1, 15, 12), 0, 1, Utc(2026, 1, 14, 23), Utc(2026, 1, 15, 23)},
        {"a second before local midnight is still today", "Europe/Madrid", Utc(2026, 1, 15, 22, 59, 59), 0, 1,
         Utc(2026, 1, 14, 23), Utc(2026, 1, 15, 23)},
        {"local midnight is the next day", "Europe/Madrid", Utc(2026, 1, 15, 23), 0, 1, Utc(2026, 1, 15, 23),
         Utc(2026, 1, 16, 23)},
        {"the spring change: 23 hours", "Europe/Madrid", Utc(2026, 3, 29, 10), 0, 1, Utc(2026, 3, 28, 23),
         Utc(2026, 3, 29, 22)},
        {"the autumn change: 25 hours", "Europe/Madrid", Utc(2026, 10, 25, 10), 0, 1, Utc(2026, 10, 24, 22),
         Utc(2026, 10, 25, 23)},
        {"tomorrow is the change", "Europe/Madrid", Utc(2026, 3, 28, 12), 1, 1, Utc(2026, 3, 28, 23),
         Utc(2026, 3, 29, 22)},
        {"two days over the change", "Europe/Madrid", Utc(2026, 3, 28, 12), 0, 2, Utc(2026, 3, 27, 23),
         Utc(2026, 3, 29, 22)},
        {"yesterday", "Europe/Madrid", Utc(2026, 1, 15, 12), -1, 1, Utc(2026, 1, 13, 23), Utc(2026, 1, 14, 23)},
        {"every day from the offset on", "Europe/Madrid", Utc(2026, 1, 15, 12), 2, std::nullopt, Utc(2026, 1, 16, 23),
         std::nullopt},
        {"a skipped midnight: the day starts at 01:00", "America/Santiago", Utc(2026, 9, 6, 12), 0, 1,
         Utc(2026, 9, 6, 4), Utc(2026, 9, 7, 3)},
        {"over the end of the year", "UTC", Utc(2026, 12, 31, 23, 59, 59), 1, 1, Utc(2027, 1, 1), Utc(2027, 1, 2)},
        {"west of UTC, UTC already tomorrow", "America/New_York", Utc(2026, 1, 16, 3), 0, 1, Utc(2026, 1, 15, 5),
         Utc(2026, 1, 16, 5)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TDayWindow window = DayWindow(Zone(row.Zone), row.Now, row.Offset, row.Days);
        EXPECT_EQ(window.From, row.From);
        EXPECT_EQ(window.To, row.To);
    }
}

TEST(TvGrabDays, ConsecutiveRangesAddUpOverSummerTimeChanges)
{
    const TZone madrid = Zone("Europe/Madrid");
    // Both instants lie two days before a change, 29 March and 25 October. Offsets from -1 to 4
    // therefore put the day of 23 or 25 hours in the first range, in the second and in neither.
    for (const std::int64_t now : {Utc(2026, 3, 27, 12), Utc(2026, 10, 23, 12)}) {
        for (int offset = -1; offset <= 4; ++offset) {
            SCOPED_TRACE(std::to_string(now) + " offset " + std::to_string(offset));
            const TDayWindow first = DayWindow(madrid, now, offset, 1);
            const TDayWindow second = DayWindow(madrid, now, offset + 1, 1);
            const TDayWindow both = DayWindow(madrid, now, offset, 2);
            // The end of one day is the very instant the next begins. A gap would lose programmes
            // between two daily grabs, and an overlap would serve some of them twice.
            EXPECT_EQ(first.To, second.From);
            EXPECT_EQ(both.From, first.From);
            EXPECT_EQ(both.To, second.To);
        }
    }
}

TEST(TvGrabDays, XmltvTimesReadAsInstants)
{
    struct TRow
    {
        const char* Text;
        std::optional<std::int64_t> Expected;
    };
    // The offset is subtracted from the written time: 02:00 +0100 and 03:00 +0200 are both 01:00
    // UTC, and 00:30 -0330 is 04:00 UTC. Seconds may be missing, and a time without an offset is
    // read as UTC. Thirteen digits are neither form and are refused. The rows with a minus among
    // the digits have a plausible length, so they catch number parsing that would accept a sign
    // inside a field.
    const TRow rows[] = {
        {"20260329020000 +0100", Utc(2026, 3, 29, 1)},
        {"20260329030000 +0200", Utc(2026, 3, 29, 1)},
        {"20260101003000 -0330", Utc(2026, 1, 1, 4)},
        {"202603290200 +0100", Utc(2026, 3, 29, 1)},
        {"20260329020000", Utc(2026, 3, 29, 2)},
        {"20260329020000 UTC", Utc(2026, 3, 29, 2)},
        {"20240229120000 +0000", Utc(2024, 2, 29, 12)},
        {"", std::nullopt},
        {"2026032902", std::nullopt},
        {"2026032902000 +0100", std::nullopt},
        {"20261301000000 +0000", std::nullopt},
        {"20250229120000 +0000", std::nullopt},
        {"20260329250000 +0000", std::nullopt},
        {"2026o329020000 +0100", std::nullopt},
        {"20260329020000 +01", std::nullopt},
        {"20260329020000 +0160", std::nullopt},
        {"20260329020000 CEST", std::nullopt},
        {"-2026032902000 +0100", std::nullopt},
        {"20260329020000 +-100", std::nullopt},
        {"2026-3290200 +0100", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(ParseXmltvTime(row.Text), row.Expected);
    }
}

/// The day of the spring change in Madrid: 28 March 23:00 UTC to 29 March 22:00 UTC.
const TDayWindow SPRING_DAY{Utc(2026, 3, 28, 23), Utc(2026, 3, 29, 22)};

TEST(TvGrabDays, GuideKeepsWhatStartsInTheWindowAndTheChannelsOfIt)
{
    // The four readable starts sit on the edges of the window. In UTC they are 22:59:59 on the
    // 28th, one second early; 23:00:00, exactly From and kept; 21:59:59 on the 29th, the last
    // second kept; and 22:00:00, exactly To and left out. The fifth start cannot be read.
    const std::string guide = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                              "<tv source-info-name=\"S19.2E\" generator-info-name=\"Orbilista\">\n"
                              "  <channel id=\"a.x\">\n"
                              "    <display-name lang=\"es\">Cocina &amp; Hogar</display-name>\n"
                              "  </channel>\n"
                              "  <channel id=\"b.x\">\n"
                              "    <display-name>B</display-name>\n"
                              "  </channel>\n"
                              "  <!-- kept -->\n"
                              "  <programme start=\"20260328235959 +0100\" channel=\"b.x\"><title>before</title>"
                              "</programme>\n"
                              "  <programme start=\"20260329000000 +0100\" channel=\"a.x\">\n"
                              "    <title>at midnight</title>\n"
                              "  </programme>\n"
                              "  <programme start=\"bad\" channel=\"a.x\"><title>unreadable</title></programme>\n"
                              "  <programme start=\"20260329235959 +0200\" channel=\"a.x\"><title>last second</title>"
                              "</programme>\n"
                              "  <programme start=\"20260329220000 +0000\" channel=\"b.x\"><title>next day</title>"
                              "</programme>\n"
                              "</tv>\n";
    const TServedGuide served = SelectGuideDays(guide, SPRING_DAY);
    ASSERT_TRUE(served.Ok) << served.Error;
    // Channel b.x goes because both of its programmes fell outside the window. What stays is
    // compared byte for byte: the DOCTYPE, the comment, the indentation and &amp; are as they
    // were, and the removed elements leave no blank lines behind.
    EXPECT_EQ(served.Xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                          "<tv source-info-name=\"S19.2E\" generator-info-name=\"Orbilista\">\n"
                          "  <channel id=\"a.x\">\n"
                          "    <display-name lang=\"es\">Cocina &amp; Hogar</display-name>\n"
                          "  </channel>\n"
                          "  <!-- kept -->\n"
                          "  <programme start=\"20260329000000 +0100\" channel=\"a.x\">\n"
                          "    <title>at midnight</title>\n"
                          "  </programme>\n"
                          "  <programme start=\"20260329235959 +0200\" channel=\"a.x\"><title>last second</title>"
                          "</programme>\n"
                          "</tv>\n");
    EXPECT_EQ(served.Programmes, 2);
    // A programme with an unreadable start is dropped and counted apart, without making the whole
    // guide fail.
    EXPECT_EQ(served.UnreadableStarts, 1);
}

TEST(TvGrabDays, GuideComesOutInUtf8WithLineFeeds)
{
    // The literal is broken after \xF1 because a hex escape takes every hex digit that follows,
    // and the "a" would become part of it. "Ni\xF1os" needs no break, since "o" is no hex digit.
    const std::string guide = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                              "<tv>\r\n"
                              "  <channel id=\"a.x\"><display-name>Espa\xF1"
                              "a</display-name></channel>\r\n"
                              "  <programme start=\"20260329120000 +0200\" channel=\"a.x\"><title>Ni\xF1os</title>"
                              "</programme>\r\n"
                              "</tv>\r\n";
    const TServedGuide served = SelectGuideDays(guide, SPRING_DAY);
    ASSERT_TRUE(served.Ok) << served.Error;
    // The byte F1, ñ in ISO-8859-1, becomes the two bytes C3 B1. The declaration has to change
    // along with the texts, or a reader would decode the new bytes by the old encoding.
    EXPECT_EQ(served.Xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<tv>\n"
                          "  <channel id=\"a.x\"><display-name>Espa\xC3\xB1"
                          "a</display-name></channel>\n"
                          "  <programme start=\"20260329120000 +0200\" channel=\"a.x\"><title>Ni\xC3\xB1os</title>"
                          "</programme>\n"
                          "</tv>\n");
}

TEST(TvGrabDays, WhatIsNoXmltvGuideIsRefusedInWords)
{
    // An empty ErrorPart is found in any string, so for those rows the check that the error is not
    // empty is the one that counts.
    struct TRow
    {
        const char* Name;
        std::string Text;
        const char* ErrorPart;
    };
    // The binary row gives its length because the text starts with a NUL byte, at which a string
    // made from the bare literal would end. The html row is well-formed XML, so it is refused for
    // its root element and not by the parser.
    const TRow rows[] = {
        {"empty", "", ""},
        {"not XML", "folder=/p\n", "line 1"},
        {"cut short", "<tv>\n<programme start=\"20260329120000 +0200\" channel=\"a\">", "line 2"},
        {"another document", "<?xml version=\"1.0\"?><html/>", "no <tv>"},
        {"binary", std::string("\0\x01\xFF\xFE<tv/>", 8), ""},
        {"an undefined entity", "<tv><channel id=\"a.x\"><display-name>&nbsp;</display-name></channel></tv>", "nbsp"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TServedGuide served = SelectGuideDays(row.Text, SPRING_DAY);
        EXPECT_FALSE(served.Ok);
        EXPECT_FALSE(served.Error.empty());
        EXPECT_NE(served.Error.find(row.ErrorPart), std::string::npos) << served.Error;
    }
}

TEST(TvGrabDays, EntitiesAreNeitherFetchedNorMultiplied)
{
    const std::string external = "<?xml version=\"1.0\"?>\n"
                                 "<!DOCTYPE tv [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
                                 "<tv><channel id=\"a.x\"><display-name>&x;</display-name></channel>"
                                 "<programme start=\"20260329120000 +0200\" channel=\"a.x\"><title>t</title>"
                                 "</programme></tv>\n";
    const TServedGuide fromFile = SelectGuideDays(external, SPRING_DAY);
    ASSERT_TRUE(fromFile.Ok) << fromFile.Error;
    // The usual /etc/passwd begins with the entry of root, so "root:" in the output would mean
    // that the file had been read into the guide.
    EXPECT_EQ(fromFile.Xml.find("root:"), std::string::npos);
    // The reference is still there as written, neither replaced nor silently dropped.
    EXPECT_NE(fromFile.Xml.find("&x;"), std::string::npos);

    // Twelve levels of ten references each: a trillion copies of "lol" if they were ever expanded.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE tv [<!ENTITY l0 \"lol\">";
    // Each level refers ten times to the one below: l1 stands for 10 copies of "lol", l2 for 100
    // and l12 for 10 to the 12th. The document itself grows by only about one short line a level.
    for (int level = 1; level <= 12; ++level) {
        laughs += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += "&l" + std::to_string(level - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>\n<tv><channel id=\"a.x\"><display-name>&l12;</display-name></channel></tv>\n";
    const TServedGuide multiplied = SelectGuideDays(laughs, SPRING_DAY);
    // Both outcomes are accepted, a refusal or a guide that still holds the references. If the
    // guide is served, it must stay under ten times the size of the input, which rules out
    // expansion.
    if (multiplied.Ok) {
        EXPECT_LT(multiplied.Xml.size(), 10 * laughs.size());
    }
}

} // namespace
