// The watch's decisions without the window: the start of a bookmarked programme (run length, late start, margin,
// the timer's range, the start program's arguments and folder), the end program's launch, and bookmarks that
// name no programme.
#include "UNotifications.h"

#include "../support/UStoreBuilder.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using TWords = std::vector<std::string>;

// Times are doubles counted in days, so the rows can add 1 for a day and 1.0 / 24 for an hour.
const double START = EncodeDateTime(2005, 3, 7, 20, 0, 0, 0);

// Stays on the date of START, so the distance from the programme's start is just the difference in
// clock time.
double At(int hour, int minute, int second = 0)
{
    return EncodeDateTime(2005, 3, 7, hour, minute, second, 0);
}

// One case for the start launch. Duration and AddTime are in minutes, EndDelayMs in milliseconds;
// AddTime is signed because it may shorten the run as well as extend it.
struct TStartRow
{
    const char* Name;
    double Now;
    std::uint16_t Duration;
    std::int32_t AddTime;
    // In the template, 111 stands for the shown channel name and 222 for the run length in
    // minutes.
    std::string Template;
    std::string ShownName;
    TWords Arguments;
    int EndDelayMs;
};

// The run length is duration plus AddTime minus the whole minutes already missed, and the end
// delay is that length plus a 20 second margin. At 20:30 a 90 minute programme with AddTime 10
// gives 90 + 10 - 30 = 70 minutes, so 70 * 60000 + 20000 = 4220000 ms. Being 30 seconds early adds
// nothing: 19:59:30 still gives 100.
TEST(Notifications, AStartLaunchesWithTheRunLengthAndArmsTheEndRun)
{
    const int maxMs = std::numeric_limits<int>::max();
    // The template has to be split into words before the names go in, or a quote or blank in a
    // channel name would break up its argument. Replaced text must not be searched again either,
    // or "Canal 222" would turn into "Canal 100". The last two rows overflow an int: 65545 * 60000
    // is 3932700000 ms, above 2147483647, so the delay is capped while the argument keeps the full
    // minutes. The sum 2147483647 + 90 needs more than 32 signed bits itself.
    const std::vector<TStartRow> rows = {
        {"on time", At(19, 59, 30), 90, 10, "-c 111 -t 222", "Sport 5", {"-c", "Sport 5", "-t", "100"}, 6020000},
        {"30 minutes late", At(20, 30), 90, 10, "-c 111 -t 222", "Sport 5", {"-c", "Sport 5", "-t", "70"}, 4220000},
        {"late by part of a minute counts whole minutes", At(20, 30, 59), 90, 10, "-t 222", "X", {"-t", "70"}, 4220000},
        {"late by more than a day, the days count too",
         START + 1 + 1.0 / 24,
         3000,
         10,
         "-t 222",
         "X",
         {"-t", "1510"},
         1510 * 60000 + 20000},
        {"placeholders inside a word and more than once",
         At(19, 59, 30),
         90,
         10,
         "--ch=111/111 x222y",
         "A",
         {"--ch=A/A", "x100y"},
         6020000},
        {"a channel named with 222 keeps its name",
         At(19, 59, 30),
         90,
         10,
         "-c 111 -t 222",
         "Canal 222",
         {"-c", "Canal 222", "-t", "100"},
         6020000},
        {"a channel name with quotes, blanks and shell words stays one argument",
         At(19, 59, 30),
         90,
         10,
         "-c '111' -t 222",
         "O'Neil \"TV\"; rm -rf ~ $(id)",
         {"-c", "O'Neil \"TV\"; rm -rf ~ $(id)", "-t", "100"},
         6020000},
        {"a quoted template piece keeps its blanks",
         At(19, 59, 30),
         90,
         10,
         "--title \"on 111\" 222",
         "B",
         {"--title", "on B", "100"},
         6020000},
        {"an empty template: no arguments, the late start still counts", At(20, 30), 90, 10, "", "X", {}, 4220000},
        {"a channel without a shown name", At(19, 59, 30), 90, 10, "-c 111", "", {"-c", ""}, 6020000},
        {"addtime making L zero: the margin only", At(19, 59, 30), 90, -90, "-t 222", "X", {"-t", "0"}, 20000},
        {"addtime making L negative: 0 is passed, never an option-like word",
         At(20, 30),
         90,
         -80,
         "-t 222",
         "X",
         {"-t", "0"},
         20000},
        {"a very long programme is held to the timer's range",
         At(19, 59, 30),
         65535,
         10,
         "-t 222",
         "X",
         {"-t", "65545"},
         maxMs},
        {"a huge addtime is held to the timer's range",
         At(19, 59, 30),
         90,
         std::numeric_limits<std::int32_t>::max(),
         "-t 222",
         "X",
         {"-t", "2147483737"},
         maxMs},
    };
    for (const TStartRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // A fresh guide for each row makes its single programme number 1 again, which is what the
        // bookmark list relies on.
        TStoreBuilder guide;
        // The guide's name differs from every ShownName, so the expected arguments prove that the
        // shown name is used, even when it is empty.
        const std::uint16_t channel = guide.Channel("SPORT5   ");
        guide.Programme(channel, START, row.Duration, "Match");
        TNotifySettings settings;
        settings.AddTime = row.AddTime;
        // The blank in the path checks that the program is passed on whole and not split like the
        // template.
        settings.StartProgram = "/opt/rec tools/record";
        settings.StartTemplate = row.Template;
        const std::vector<std::uint16_t> bookmarks = {1};
        const TNotifyTick tick = NotifyTick(row.Now, guide.Store(), bookmarks, {row.ShownName}, settings, true, 2);
        EXPECT_EQ(tick.Removed, std::optional<std::uint16_t>(1));
        EXPECT_EQ(tick.ReminderCount, 0);
        // Must be an ASSERT: the lines below dereference Launch, which is undefined on an empty
        // optional.
        ASSERT_TRUE(tick.Launch);
        EXPECT_EQ(tick.Launch->Program, "/opt/rec tools/record");
        EXPECT_EQ(tick.Launch->Arguments, row.Arguments);
        EXPECT_EQ(tick.Launch->WorkingFolder, "/opt/rec tools/");
        EXPECT_EQ(tick.EndDelayMs, std::optional<int>(row.EndDelayMs));
    }
}

// The bookmark is dropped and the reminder text still produced, but neither a launch nor an end
// delay may follow. The row at 21:30 is the exact boundary: 20:00 plus 90 minutes already counts
// as ended.
TEST(Notifications, AStartWithoutAProgramOrAfterTheEndOnlyRemovesTheBookmark)
{
    struct TRow
    {
        const char* Name;
        std::string Program;
        double Now;
    };
    const std::vector<TRow> rows = {
        {"no start program", "", At(19, 59, 30)},
        {"the programme has ended", "record", At(21, 30)},
        {"long after the end", "record", At(23, 0)},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TStoreBuilder guide;
        guide.Programme(guide.Channel("A"), START, 90, "Match");
        TNotifySettings settings;
        settings.StartProgram = row.Program;
        settings.StartTemplate = "-t 222";
        const std::vector<std::uint16_t> bookmarks = {1};
        const TNotifyTick tick = NotifyTick(row.Now, guide.Store(), bookmarks, {"A"}, settings, true, 0);
        EXPECT_EQ(tick.Removed, std::optional<std::uint16_t>(1));
        EXPECT_EQ(tick.Reminders, TWords{" A : Match"});
        EXPECT_FALSE(tick.Launch);
        EXPECT_FALSE(tick.EndDelayMs);
    }
}

// Bookmarks count programmes from 1, so with one programme in the guide 0, 2 and 65535 match
// nothing. The valid one stands last to show that the search goes on past the others instead of
// stopping.
TEST(Notifications, BookmarksThatNameNoProgrammeArePassedOver)
{
    TStoreBuilder guide;
    guide.Programme(guide.Channel("A"), START, 90, "Match");
    TNotifySettings settings;
    settings.StartProgram = "record";
    const std::vector<std::uint16_t> bookmarks = {0, 2, 65535, 1};
    const TNotifyTick tick = NotifyTick(At(19, 59, 30), guide.Store(), bookmarks, {"A"}, settings, true, 0);
    EXPECT_EQ(tick.Removed, std::optional<std::uint16_t>(1));
    EXPECT_TRUE(tick.Launch);
    // An empty store (never reset) has no slots at all.
    const TEpgStore empty;
    EXPECT_FALSE(NotifyTick(At(19, 59, 30), empty, bookmarks, {}, settings, true, 0).Removed);
}

TEST(Notifications, TheEndProgramGetsItsParametersSplitAndItsFolder)
{
    struct TRow
    {
        const char* Name;
        std::string Program;
        std::string Parameters;
        std::optional<TLaunch> Expected;
    };
    // The working folder is the program path up to and including its last slash, and empty if
    // there is none. Unlike in the start template, 111 and 222 are ordinary words here.
    const std::vector<TRow> rows = {
        {"no end program", "", "-x", std::nullopt},
        {"split, placeholders left alone", "/usr/bin/stop", "--all 'a b' 111 222",
         TLaunch{"/usr/bin/stop", {"--all", "a b", "111", "222"}, "/usr/bin/"}},
        {"a bare name has no folder", "stop", "", TLaunch{"stop", {}, ""}},
        {"a folder with a trailing separator", "/tmp/dir/", "", TLaunch{"/tmp/dir/", {}, "/tmp/dir/"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TNotifySettings settings;
        settings.EndProgram = row.Program;
        settings.EndParameters = row.Parameters;
        const auto launch = EndLaunch(settings);
        // Stops the test on a mismatch, so that past the next line both optionals are known to
        // hold a value.
        ASSERT_EQ(launch.has_value(), row.Expected.has_value());
        if (!launch) continue;
        EXPECT_EQ(launch->Program, row.Expected->Program);
        EXPECT_EQ(launch->Arguments, row.Expected->Arguments);
        EXPECT_EQ(launch->WorkingFolder, row.Expected->WorkingFolder);
    }
}

TEST(Notifications, SettingsAreReadWithTheirDefaults)
{
    TTempFolder folder;
    // addtime is left out on purpose, so the 10 expected below can only come from the default.
    folder.Write("Orbilista.ini", "[main]\r\nsndnotify=/s/ding.wav\r\n[dvbappcmd]\r\nsprg=/a/rec\r\nsprm=-c 111\r\n"
                                  "eprg=/a/stop\r\neprm=-q\r\n");
    const TNotifySettings read = ReadNotifySettings(TSettingsFile(folder / "Orbilista.ini"));
    EXPECT_EQ(read.SoundFile, "/s/ding.wav");
    EXPECT_EQ(read.AddTime, 10);
    EXPECT_EQ(read.StartProgram, "/a/rec");
    EXPECT_EQ(read.StartTemplate, "-c 111");
    EXPECT_EQ(read.EndProgram, "/a/stop");
    EXPECT_EQ(read.EndParameters, "-q");
    // The section name is now in capitals: if its case mattered, AddTime would fall back to 10
    // instead of reading -5.
    folder.Write("Orbilista.ini", "[DVBAPPCMD]\r\naddtime=-5\r\n");
    EXPECT_EQ(ReadNotifySettings(TSettingsFile(folder / "Orbilista.ini")).AddTime, -5);
}

} // namespace
