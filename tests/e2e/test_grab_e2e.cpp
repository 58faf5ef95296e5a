// A guide description becomes a recording, the capture library replays it, orbilista-grab scans it, and the guide
// file it writes must hold exactly what the description says: every channel, every programme on its intended
// date and time, its theme, its summary.
#include "UDemoGuide.h"
#include "UDplusDemoGuide.h"
#include "UDplusRecording.h"
#include "UDplusSections.h"
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UGuideDescription.h"
#include "UMHWRecording.h"
#include "UTextCleaning.h"
#include "UVdrDataReader.h"
#include "UZoneSuffix.h"

#include "UCarouselGuide.h"

#include "../support/UOverfullCarousel.h"
#include "../support/URecordingCuts.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Runs the grabber as a child process in a temporary program folder and compares what it leaves
// there with text worked out separately from the guide description. A description is turned into
// recording bytes, TProgramFolder stores them beside the two settings files, Grab runs the program
// through the shell, and ExpectSameFile sets the written guide against ExpectedGuideFile. The
// expected text depends on the format, so a TGuideForm carries the theme texts, the choice of id
// and the summary treatment. MediaHighway guides have to start today, because Recording builds
// them with today as the scan day. Settings may be rewritten or removed after the folder is built,
// but only before Grab is called.
struct TGrabRun
{
    // Stays -1 for a run that did not end by itself, so a test expecting 0, 1 or 2 also fails on a
    // crash or a kill.
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

/// A program folder with the settings of one scan section and a replay of `recording` on its frequency.
struct TProgramFolder
{
    TTempFolder Folder;

    // The provider name ties the scan entry to the section holding its hour bias, and the
    // frequency 11881 ties the scan entry to rec.ts in the replay settings. An empty `recording`
    // still creates the file, which the failure tests rely on.
    TProgramFolder(const std::string& provider, const std::string& recording, int hourBias = 0)
    {
        Folder.Write("Orbilista.ini", "[Main]\r\ncardtype=99\r\n[prov1]\r\nName=" + provider + "\r\nFreq=11881\r\n[" +
                                          provider + "]\r\nhoffset=" + std::to_string(hourBias) + "\r\n");
        // With Loop=1 the replay starts over at its end, so a scan that lacks a table goes on
        // until its timeout. The test of a replay played once writes this file again with Loop=0.
        Folder.Write("DVBCore.ini", "[Replay]\r\n11881=rec.ts\r\nRate=0\r\nLoop=1\r\nLevel=90\r\n");
        Folder.Write("rec.ts", recording);
    }

    /// Runs the grab; one still running after `killAfterSeconds` (when not 0) is killed and exits with -1.
    TGrabRun Grab(const std::string& arguments, int killAfterSeconds = 0) const
    {
        const std::string limit =
            killAfterSeconds > 0 ? "timeout -s KILL " + std::to_string(killAfterSeconds) + " " : std::string();
        // The paths are quoted because provider names such as "Canal Demo" put spaces in them.
        // `arguments` goes in as it is, so callers quote their own paths. Both output files are
        // overwritten by each run in the same folder.
        const std::string command = limit + "'" + ORBILISTA_PROGRAM_DIR + "/orbilista-grab' --folder '" +
                                    Folder.Path().string() + "' " + arguments + " >'" + (Folder / "out").string() +
                                    "' 2>'" + (Folder / "err").string() + "'";
        const int status = std::system(command.c_str());
        TGrabRun run;
        // When `timeout` kills with SIGKILL, the shell reports 128 + 9 = 137, or the status is no
        // normal exit at all; both become -1. Other codes pass unchanged, so a usage error stays
        // 2.
        run.ExitCode = WIFEXITED(status) && WEXITSTATUS(status) != 128 + SIGKILL ? WEXITSTATUS(status) : -1;
        run.Out = Folder.Read("out");
        run.Err = Folder.Read("err");
        return run;
    }
};

TDateParts Today()
{
    return DecodeDate(NowLocal());
}

/// The guide moved so that its first day (the scan day it was written for) is today.
TGuideDescription MovedToToday(TGuideDescription guide, const TDateParts& scanDay)
{
    const TDateParts today = Today();
    // Counting in encoded days carries the shift over month ends and leap years. With a scan day
    // of 5 March and today 10 March the shift is 5, and a programme of 30 March moves to 4 April.
    // Times of day are left alone.
    const int shift = static_cast<int>(EncodeDate(today.Year, today.Month, today.Day) -
                                       EncodeDate(scanDay.Year, scanDay.Month, scanDay.Day));
    for (auto& programme : guide.Programmes)
        programme.Date =
            DecodeDate(IncDay(EncodeDate(programme.Date.Year, programme.Date.Month, programme.Date.Day), shift));
    return guide;
}

// Fourteen digits, date first and zero-padded: 5 March 2025 at 21:30 gives 20250305213000. The
// zone is not part of it; ExpectedGuideFile appends that.
std::string Stamp(double dateTime)
{
    const TDateParts d = DecodeDate(dateTime);
    const TTimeParts t = DecodeTime(dateTime);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", d.Year, d.Month, d.Day, t.Hour, t.Minute, t.Second);
    return text;
}

// Pads with zeros on the left, so channel 7 becomes 00000007. A longer number is not cut, and the
// buffer has room for any 32-bit int.
std::string EightDigits(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08d", number);
    return text;
}

/// What a scan makes of the description's texts, per format.
struct TGuideForm
{
    // A programme whose theme number is not in here gets an empty category in the expected file,
    // not an error.
    std::map<int, std::string> Themes; ///< theme number → category text
    bool IdIsEventKey = false;         ///< Digital+ programmes are identified by their event key
    // Has to be set before ExpectedGuideFile meets a programme with a summary, since it is called
    // there without a check for null. Being a plain function pointer, it takes only lambdas that
    // capture nothing.
    std::string (*Summary)(const std::string&) = nullptr;
};

// IdIsEventKey stays false, so the id attribute is the programme's ProgramId while ppv still
// carries its event key.
TGuideForm MediaHighwayForm(const TGuideDescription& guide)
{
    TGuideForm form;
    for (const auto& theme : guide.Themes)
        form.Themes[theme.Number()] = CleanText(theme.Name);
    form.Summary = [](const std::string& summary) { return CleanText(summary); };
    return form;
}

std::string LowerLatin1(std::string text)
{
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        // In Latin-1 a capital lies 32 below its small letter, in ASCII and in the accented range
        // alike: 0xD1 (Ñ) becomes 0xF1 (ñ). 0xD7 is the multiplication sign and would turn into
        // the division sign, so it is left out. The unsigned copy matters because accented letters
        // are negative where char is signed.
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) c = static_cast<char>(u + 32);
    }
    return text;
}

TGuideForm DigitalPlusForm(const TGuideDescription& guide)
{
    TGuideForm form;
    const auto groups = DplusThemeGroups(guide.Themes);
    for (const auto& theme : guide.Themes) {
        // A category is the group's first name, a space and the name at the theme's position, all
        // in lower case: position 2 of a group joins names 0 and 2. The `at` calls throw on a
        // group or position outside the lists, so a faulty description ends the test and does not
        // yield a wrong expectation.
        const auto& names = groups.at(static_cast<std::size_t>(theme.Group));
        form.Themes[theme.Number()] =
            LowerLatin1(names.at(0) + " " + names.at(static_cast<std::size_t>(theme.Position)));
    }
    form.IdIsEventKey = true;
    // The text goes through the same split and join as Digital+ summaries before it is cleaned, so
    // whatever that round trip changes is expected in the guide file too.
    form.Summary = [](const std::string& summary) { return CleanText(JoinDplusSummary(SplitDplusSummary(summary))); };
    return form;
}

/// The guide file a scan of `guide` must write, derived from the description alone.
std::string ExpectedGuideFile(const TGuideDescription& guide, const TGuideForm& form)
{
    const std::string zone = CurrentZoneSuffix();
    // A copy, because the lookup by theme number below uses operator[], which inserts missing keys
    // and cannot be used on the const form.
    auto themes = form.Themes;
    std::string file = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n\r\n"
                       "<tv generator-info-name=\"ORBIlista - kelvo mod \">\r\n";
    // All channels come first, in the order of the description, including those without
    // programmes. Lines end in CR LF throughout, and the comparison is byte for byte.
    for (const auto& channel : guide.Channels)
        file += "<channel id=\"" + EightDigits(channel.Number) + "\">\r\n<display-name>" + CleanText(channel.Name) +
                "</display-name>\r\n</channel>\r\n";
    for (const auto& channel : guide.Channels) {
        std::vector<const TGuideProgramme*> programmes;
        for (const auto& programme : guide.Programmes)
            if (programme.Channel == channel.Number) programmes.push_back(&programme);
        // Within a channel the file is ordered by start time. The sort is stable, so two
        // programmes starting at the same minute keep the order of the description. A programme
        // whose channel is not described is never picked up and so is not expected.
        std::stable_sort(programmes.begin(), programmes.end(),
                         [](const auto* a, const auto* b) { return a->StartTime() < b->StartTime(); });
        for (const TGuideProgramme* p : programmes) {
            const double start = p->StartTime();
            // The stop time is the start plus the duration in minutes, so 90 minutes from 23:30
            // end at 01:00 on the next date. No hour bias enters here, which is how the tests with
            // a bias check that it stays out of the file.
            file += "<programme channel=\"" + EightDigits(channel.Number) + "\" start=\"" + Stamp(start) + zone +
                    "\" stop=\"" + Stamp(IncMinute(start, p->Duration)) + zone + "\" ppv=\"" +
                    std::to_string(p->EventKey) + "\" id=\"" +
                    std::to_string(form.IdIsEventKey ? p->EventKey : p->ProgramId) + "\">\r\n";
            file += "<title>" + CleanText(p->Title) + "</title>\r\n<category>" + themes[p->Theme] + "</category>\r\n";
            file += p->HasSummary() ? "<desc>" + form.Summary(p->Summary) + "</desc>\r\n"
                                    : "<desc>No description</desc>\r\n";
            file += "</programme>\r\n";
        }
    }
    return file + "</tv>\r\n";
}

// Reports only the first difference, since whole guides would be unreadable in a test log. The
// failure is not fatal, so the checks after the call still run.
void ExpectSameFile(const std::string& actual, const std::string& expected)
{
    if (actual == expected) return;
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // Up to 60 bytes before the difference are shown for context: at byte 1000 the excerpt starts
    // at 940, at byte 20 it starts at 0. The start never passes the end of the shorter text, so
    // substr cannot throw even when one file is just the beginning of the other.
    const std::size_t from = at < 60 ? 0 : at - 60;
    const auto shown = [&](const std::string& text) {
        std::string part = text.substr(from, 120);
        std::string escaped;
        // Carriage returns and line feeds are spelled out, as a difference in line ends would
        // otherwise be invisible.
        for (const char c : part)
            escaped += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
        return escaped;
    };
    ADD_FAILURE() << "guide files differ at byte " << at << " (sizes " << actual.size() << " and " << expected.size()
                  << ")\nexpected: " << shown(expected) << "\nactual:   " << shown(actual);
}

TGuideDescription SmallGuide()
{
    const auto read = ReadGuideDescription(std::string(ORBILISTA_TEST_SOURCE_DIR) + "/fixtures/mhw-small.guide");
    EXPECT_TRUE(read.Ok) << read.Message;
    // The date given is the scan day the fixture was written for. Without the move its programmes
    // would lie days away from the scan day that Recording uses.
    return MovedToToday(read.Guide, {2025, 3, 5});
}

// One pass is enough because the default replay loops. `seed` goes to the recording options and
// makes the stream repeatable. The check is an EXPECT since gtest's ASSERT cannot be used in a
// function that returns a value; a failed build is reported and the bytes are returned anyway.
std::string Recording(const TGuideDescription& guide, TPacking packing, std::uint32_t seed = 1)
{
    TRecordingOptions options;
    options.Passes = 1;
    options.Packing = packing;
    options.Seed = seed;
    const TRecordingResult recording = BuildMHWRecording(guide, Today(), options);
    EXPECT_TRUE(recording.Ok) << recording.Message;
    return recording.Bytes;
}

TEST(GrabEndToEnd, ScansTheSmallGuideInEveryPacking)
{
    const TGuideDescription guide = SmallGuide();
    for (const TPacking packing : {TPacking::Tight, TPacking::Loose, TPacking::Mixed}) {
        SCOPED_TRACE(static_cast<int>(packing));
        // An hour bias moves the start times in the store; the file is written without it.
        const TProgramFolder program(guide.Provider, Recording(guide, packing, 7), 2);
        // The last argument is the number of the scan section, here [prov1]. With --quiet a
        // successful grab prints the guide's path and nothing on stderr, as the next checks
        // require.
        const TGrabRun run = program.Grab("--timeout 60 --quiet 1");
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::string path = (program.Folder / "orbilista" / (guide.Provider + ".xml")).string();
        EXPECT_EQ(run.Out, path + "\n");
        EXPECT_EQ(run.Err, "");
        ExpectSameFile(program.Folder.Read("orbilista/" + guide.Provider + ".xml"),
                       ExpectedGuideFile(guide, MediaHighwayForm(guide)));
        // The grab also records the path of the new guide in the settings file; the export test
        // depends on this when it names no guide.
        const std::string settings = program.Folder.Read("Orbilista.ini");
        EXPECT_NE(settings.find("Provider=" + path + "\r\n"), std::string::npos) << settings;
    }
}

TEST(GrabEndToEnd, TheScannedGuideIsExportedWithoutACaptureLibrary)
{
    const TGuideDescription guide = SmallGuide();
    const TProgramFolder program(guide.Provider, Recording(guide, TPacking::Tight), 2);
    ASSERT_EQ(program.Grab("--timeout 60 --quiet 1").ExitCode, 0);
    // The export needs no capture settings: it reads and writes files only.
    std::filesystem::remove(program.Folder / "DVBCore.ini");

    const std::string vdr = (program.Folder / "export.vdr.data").string();
    TGrabRun run = program.Grab("--export vdr --out '" + vdr + "'");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, vdr + "\n");
    EXPECT_EQ(run.Err, "");
    // Read back without bias: every programme of a channel with programmes, at its start with the bias of 2 the
    // export keeps in.
    TEpgStore store;
    store.Reset(0);
    std::vector<std::string> names;
    const TFileResult read = LoadVdrData(store, vdr, 0, names);
    ASSERT_TRUE(read.Ok) << read.Message;
    // Keyed by title, so the order of channels and programmes in the export does not matter.
    // Programmes sharing a title stay in the order they were inserted and are compared in that
    // order.
    std::multimap<std::string, double> expected;
    std::multimap<std::string, double> actual;
    // The scan ran with a bias of 2, so a programme described for 20:00 must come back at 22:00.
    for (const auto& programme : guide.Programmes)
        expected.emplace(CleanText(programme.Title), IncHour(programme.StartTime(), 2));
    // Programmes in the store are numbered from 1, and ProgramCount is itself the last valid
    // index.
    for (std::uint16_t k = 1; k <= store.ProgramCount; ++k)
        actual.emplace(store.Programs[k].Title, store.Programs[k].StartTime);
    ASSERT_EQ(actual.size(), expected.size());
    for (auto a = actual.begin(), e = expected.begin(); a != actual.end(); ++a, ++e) {
        EXPECT_EQ(a->first, e->first);
        // Times are fractions of a day, so this tolerance is about 0.09 seconds: enough for
        // rounding, too little to hide a wrong minute.
        EXPECT_NEAR(a->second, e->second, 1e-6) << a->first;
    }

    // Another guide named with --provider, by its extension: the data file just written.
    const std::string mv = (program.Folder / "export.mv.data").string();
    run = program.Grab("--export mv --provider '" + vdr + "' --out '" + mv + "'");
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(std::filesystem::exists(mv));

    const std::string csv = (program.Folder / "export.csv").string();
    run = program.Grab("--export csv --out '" + csv + "'");
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, csv + "\n");
    // Exit code 2 marks a mistake in the command line: first an unknown format, then an export
    // without an output file. Failures of the work itself exit with 1.
    EXPECT_EQ(program.Grab("--export pdf --out x").ExitCode, 2);
    EXPECT_EQ(program.Grab("--export vdr").ExitCode, 2);
}

TEST(GrabEndToEnd, AStoredHourBiasOutsideTheMenuCountsAsMissing)
{
    // Such a bias is never applied, so the file is the one of bias 0 (a huge one used to wrap the Digital+ start
    // hours and leave every programme out of the file).
    const TGuideDescription mediaHighway = SmallGuide();
    const auto dplus = ReadGuideDescription(std::string(ORBILISTA_TEST_SOURCE_DIR) + "/fixtures/dplus-small.guide");
    ASSERT_TRUE(dplus.Ok) << dplus.Message;
    TDplusRecordingOptions options;
    options.Passes = 1;
    // Unlike the MediaHighway builder, this one takes no scan day, so the fixture keeps its own
    // dates and one recording serves every bias.
    const TDplusRecordingResult dplusRecording = BuildDplusRecording(dplus.Guide, options);
    ASSERT_TRUE(dplusRecording.Ok) << dplusRecording.Message;
    // The limits of int provoke overflow in any hour arithmetic, while 13 and -13 are small enough
    // to pass for real offsets.
    for (const int hourBias : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 13, -13}) {
        SCOPED_TRACE(hourBias);
        const TProgramFolder program(mediaHighway.Provider, Recording(mediaHighway, TPacking::Tight, 7), hourBias);
        const TGrabRun run = program.Grab("--timeout 60 --quiet 1");
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        ExpectSameFile(program.Folder.Read("orbilista/" + mediaHighway.Provider + ".xml"),
                       ExpectedGuideFile(mediaHighway, MediaHighwayForm(mediaHighway)));

        const TProgramFolder dplusProgram("Digital+", dplusRecording.Bytes, hourBias);
        const TGrabRun dplusRun = dplusProgram.Grab("--timeout 60 --quiet 1");
        ASSERT_EQ(dplusRun.ExitCode, 0) << dplusRun.Err;
        EXPECT_EQ(dplusRun.Err, "");
        ExpectSameFile(dplusProgram.Folder.Read("orbilista/Digital+.xml"),
                       ExpectedGuideFile(dplus.Guide, DigitalPlusForm(dplus.Guide)));
    }
}

TEST(GrabEndToEnd, ScansTheDemoGuide)
{
    const TGuideDescription guide = BuildDemoGuide(Today());
    const TProgramFolder program(guide.Provider, Recording(guide, TPacking::Tight));
    const TGrabRun run = program.Grab("--verbose 1");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Err.find("channels " + std::to_string(guide.Channels.size())), std::string::npos) << run.Err;
    // After the progress, the times of the scan, of finalising and saving, and of the whole grab: compared in
    // shape, every run of digits standing as one 9.
    const std::string progressEnd = "PIDs 210/211\n";
    // The last progress line is searched for, because progress may be printed many times and only
    // what follows the final one is the timing report.
    const std::size_t tail = run.Err.rfind(progressEnd);
    ASSERT_NE(tail, std::string::npos) << run.Err;
    std::string shape;
    // A digit is dropped when the shape already ends in 9, so "12.34 s" and "0.05 s" both become
    // "9.9 s" and the comparison does not depend on the machine's speed.
    for (const char c : run.Err.substr(tail + progressEnd.size()))
        if (!(std::isdigit(static_cast<unsigned char>(c)) && !shape.empty() && shape.back() == '9'))
            shape += std::isdigit(static_cast<unsigned char>(c)) ? '9' : c;
    const std::string times = "CPU 9.9 s (user 9.9 s, system 9.9 s), wall 9.9 s\n";
    EXPECT_EQ(shape, "Scan: " + times + "Finalise and save: " + times + "Grab: " + times) << run.Err;
    ExpectSameFile(program.Folder.Read("orbilista/" + guide.Provider + ".xml"),
                   ExpectedGuideFile(guide, MediaHighwayForm(guide)));
}

TEST(GrabEndToEnd, ScansDigitalPlusThroughItsThreePhases)
{
    const auto read = ReadGuideDescription(std::string(ORBILISTA_TEST_SOURCE_DIR) + "/fixtures/dplus-small.guide");
    ASSERT_TRUE(read.Ok) << read.Message;
    for (const TGuideDescription& guide : {read.Guide, BuildDplusDemoGuide(Today())}) {
        for (const TPacking packing : {TPacking::Tight, TPacking::Mixed}) {
            // The number of programmes tells in a failure message which of the two guides was
            // being scanned.
            SCOPED_TRACE(guide.Programmes.size());
            TDplusRecordingOptions options;
            options.Passes = 1;
            options.Packing = packing;
            const TDplusRecordingResult recording = BuildDplusRecording(guide, options);
            ASSERT_TRUE(recording.Ok) << recording.Message;
            const TProgramFolder program("Digital+", recording.Bytes);
            const TGrabRun run = program.Grab("--timeout 60 --quiet 1");
            ASSERT_EQ(run.ExitCode, 0) << run.Err;
            ExpectSameFile(program.Folder.Read("orbilista/Digital+.xml"),
                           ExpectedGuideFile(guide, DigitalPlusForm(guide)));
        }
    }
}

TEST(GrabEndToEnd, AGuideFullerThanTheStoreKeepsWhatFitsAndSaysHowManyWereDropped)
{
    // 465 programmes more than the store holds: the last ones the carousel sends find no room.
    constexpr std::size_t programmes = TEpgStore::MAX_RECORDS + 465;
    constexpr std::size_t firstHalf = programmes / 2;
    const TProgramFolder program("Canal Demo", OverfullCarousel::Recording(programmes, Today()));
    // What fits: the first half whole, then the second in the order the carousel sends it.
    TGuideDescription kept = OverfullCarousel::Half(0, firstHalf, Today());
    const TGuideDescription second = OverfullCarousel::Half(firstHalf, programmes - firstHalf, Today());
    const std::vector<std::size_t> order = BroadcastOrder(second.Programmes);
    // Stops when the store would be full. The second half is longer than the room left, so `order`
    // is not overrun.
    for (std::size_t i = 0; kept.Programmes.size() < TEpgStore::MAX_RECORDS; ++i)
        kept.Programmes.push_back(second.Programmes[order[i]]);
    const std::string expected = ExpectedGuideFile(kept, MediaHighwayForm(kept));
    const std::string notice = "465 programmes dropped: the guide holds at most 65535 programmes\n";
    // The notice about dropped programmes must appear with --quiet too, and the loss does not make
    // the grab fail. The second run writes over the guide of the first and has to give the same
    // bytes.
    for (const char* arguments : {"--timeout 60 1", "--timeout 60 --quiet 1"}) {
        SCOPED_TRACE(arguments);
        const TGrabRun run = program.Grab(arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Out, (program.Folder / "orbilista" / "Canal Demo.xml").string() + "\n");
        EXPECT_NE(run.Err.find(notice), std::string::npos) << run.Err;
        ExpectSameFile(program.Folder.Read("orbilista/Canal Demo.xml"), expected);
    }
}

TEST(GrabEndToEnd, FailuresExitWithAMessageAndWriteNothing)
{
    const TGuideDescription guide = SmallGuide();
    {
        SCOPED_TRACE("a recording that never completes");
        // Keeping a single PID leaves the summaries out of the stream, and the looping replay
        // never ends, so only the timeout can stop this scan.
        const TProgramFolder program(guide.Provider, OnlyPid(Recording(guide, TPacking::Tight), 210));
        const TGrabRun run = program.Grab("--timeout 2 --quiet 1");
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Err.find("Timeout after 2 s"), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("descriptions 0"), std::string::npos) << run.Err;
        EXPECT_FALSE(std::filesystem::exists(program.Folder / "orbilista" / (guide.Provider + ".xml")));
        EXPECT_EQ(program.Folder.Read("Orbilista.ini").find("Provider="), std::string::npos);
    }
    {
        SCOPED_TRACE("no capture settings");
        // An empty recording will do here and in the cases below, as each of them fails before any
        // table would be needed.
        const TProgramFolder program(guide.Provider, "");
        std::filesystem::remove(program.Folder / "DVBCore.ini");
        const TGrabRun run = program.Grab("--quiet 1");
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "Unable to start dvb card\n");
    }
    {
        SCOPED_TRACE("no such scan section");
        const TProgramFolder program(guide.Provider, "");
        const TGrabRun run = program.Grab("3");
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Err.find("No scan section 3"), std::string::npos) << run.Err;
    }
    {
        SCOPED_TRACE("no settings file");
        const TProgramFolder program(guide.Provider, "");
        std::filesystem::remove(program.Folder / "Orbilista.ini");
        const TGrabRun run = program.Grab("1");
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "no settings file " + (program.Folder / "Orbilista.ini").string() + "\n");
        // A grab that finds no settings must not create the file as a side effect.
        EXPECT_FALSE(std::filesystem::exists(program.Folder / "Orbilista.ini"));
    }
    {
        SCOPED_TRACE("a folder in the settings file's place");
        const TProgramFolder program(guide.Provider, "");
        std::filesystem::remove(program.Folder / "Orbilista.ini");
        std::filesystem::create_directory(program.Folder / "Orbilista.ini");
        const TGrabRun run = program.Grab("1");
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, (program.Folder / "Orbilista.ini").string() + " is a folder\n");
    }
    {
        SCOPED_TRACE("usage");
        const TProgramFolder program(guide.Provider, "");
        EXPECT_EQ(program.Grab("--bogus 1").ExitCode, 2);
    }
}

TEST(GrabEndToEnd, ASourceThatCanDeliverNothingMoreFailsAtOnceWithWhatHappened)
{
    const TGuideDescription guide = SmallGuide();
    const std::string full = Recording(guide, TPacking::Tight);
    struct TRow
    {
        const char* Name;
        std::string Recording;
        const char* Replay; // the replay section's lines after the recording
        int Megahertz;      // the scan section's "Freq"
        std::string Message;
    };
    // The first row scans 11882 while the replay offers only 11881. In the last one all events
    // arrive but no channels or summaries, so the event count in the message equals the number of
    // programmes described.
    const TRow rows[] = {
        {"no recording for the frequency and no card", full, "Loop=1", 11882, "no recording for 11882 MHz and no card"},
        {"an empty recording", "", "Loop=1", 11881, "the recording is empty"},
        {"a replay played once that lacks the summaries", OnlyPid(full, 210), "Loop=0", 11881,
         "the recording ended before every table arrived (channels 0, events " +
             std::to_string(guide.Programmes.size()) + ", descriptions 0)"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TProgramFolder program(guide.Provider, row.Recording);
        // Replaces the settings the constructor wrote, so that each row has its own frequency and
        // loop setting. The provider section with the hour bias is gone here.
        program.Folder.Write("Orbilista.ini", "[Main]\r\ncardtype=99\r\n[prov1]\r\nName=" + guide.Provider +
                                                  "\r\nFreq=" + std::to_string(row.Megahertz) + "\r\n");
        program.Folder.Write("DVBCore.ini",
                             "[Replay]\r\n11881=rec.ts\r\nRate=0\r\n" + std::string(row.Replay) + "\r\n");
        const auto started = std::chrono::steady_clock::now();
        const TGrabRun run = program.Grab("--quiet 1"); // the default timeout: 900 s
        EXPECT_LT(std::chrono::steady_clock::now() - started,
                  std::chrono::seconds(60)); // "at once": far below the timeout, with room for a loaded machine
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, row.Message + "\n");
        EXPECT_EQ(run.Out, "");
        EXPECT_FALSE(std::filesystem::exists(program.Folder / "orbilista" / (guide.Provider + ".xml")));
        EXPECT_EQ(program.Folder.Read("Orbilista.ini").find("Provider="), std::string::npos);
    }
}

TEST(GrabEndToEnd, AGuideWrittenWhoseProviderCannotBeStoredIsNamedAndFails)
{
    const TGuideDescription guide = SmallGuide();
    const TProgramFolder program(guide.Provider, Recording(guide, TPacking::Tight));
    // The owner's write permission off: the settings file counts as read-only, also for root.
    const std::filesystem::path settings = program.Folder / "Orbilista.ini";
    ASSERT_EQ(chmod(settings.c_str(), 0444), 0);
    const std::string before = program.Folder.Read("Orbilista.ini");
    const TGrabRun run = program.Grab("--timeout 60 --quiet 1");
    EXPECT_EQ(run.ExitCode, 1);
    const std::string path = (program.Folder / "orbilista" / (guide.Provider + ".xml")).string();
    // The guide is written before its path is stored in the settings, so the path is still printed
    // and the file is complete although the exit code is 1.
    EXPECT_EQ(run.Out, path + "\n");
    // rfind with position 0 can only match at the very start, so this checks that the message
    // begins with these words.
    EXPECT_EQ(run.Err.rfind("\"Provider\" could not be stored: ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find(settings.string()), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("read-only"), std::string::npos) << run.Err;
    ExpectSameFile(program.Folder.Read("orbilista/" + guide.Provider + ".xml"),
                   ExpectedGuideFile(guide, MediaHighwayForm(guide)));
    EXPECT_EQ(program.Folder.Read("Orbilista.ini"), before);
}

TEST(GrabEndToEnd, ChannelIdsThatCannotBeWrittenBesideTheGuideAreSaid)
{
    const TGuideDescription guide = SmallGuide();
    const TProgramFolder program(guide.Provider, Recording(guide, TPacking::Tight));
    // A folder in the place of the ids file: the guide is written and named, the lost ids are said on stderr.
    const std::filesystem::path ids = program.Folder / "orbilista" / (guide.Provider + ".xml.ids");
    // Also creates the "orbilista" folder ahead of the grab, which therefore has to cope with one
    // that exists already.
    std::filesystem::create_directories(ids);
    const TGrabRun run = program.Grab("--timeout 60 --quiet 1");
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, (program.Folder / "orbilista" / (guide.Provider + ".xml")).string() + "\n");
    EXPECT_EQ(run.Err.rfind("Unable to write the file " + ids.string(), 0), 0U) << run.Err;
    ExpectSameFile(program.Folder.Read("orbilista/" + guide.Provider + ".xml"),
                   ExpectedGuideFile(guide, MediaHighwayForm(guide)));
}

TEST(GrabEndToEnd, AFifoAsASettingsFileEndsTheGrabAtOnce)
{
    struct TRow
    {
        const char* File;
        std::string Err;
    };
    const TRow rows[] = {
        {"Orbilista.ini", ": not a regular file\n"},
        {"DVBCore.ini", "Unable to start dvb card\n"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.File);
        const TProgramFolder program("MHW", "");
        std::filesystem::remove(program.Folder / row.File);
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here. A grab that simply opened its settings would hang before its own timeout could
        // count.
        ASSERT_EQ(mkfifo((program.Folder / row.File).c_str(), 0600), 0);
        const auto started = std::chrono::steady_clock::now();
        // The limits are staggered: a good run ends within 10 seconds, a hanging one is killed
        // after 20 and shows as exit code -1, and the grab's own timeout of 30 cannot be what
        // ended it.
        const TGrabRun run = program.Grab("--timeout 30 --quiet 1", 20);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Err.ends_with(row.Err)) << run.Err;
        // The FIFO must still be there afterwards, neither removed nor replaced by a fresh
        // settings file.
        EXPECT_TRUE(std::filesystem::is_fifo(program.Folder / row.File));
    }
}

} // namespace
