// A grabber run in a program folder of its own: when it scans, what it serves, what reaches stderr (nothing with
// --quiet unless it fails), and the refusals of a configuration or guide it cannot use.
#include "UTvGrab.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

/// 10 March 2026, 12:00 UTC: the guide's programmes are at noon UTC of that day and the next, inside the local
/// day of every zone but the farthest from UTC.
constexpr std::int64_t NOW = 1773144000;

// One programme lies on the day of NOW and one on the day after, so the titles in the output tell
// which days were served. The two blanks before "<programme" matter: a test below searches for
// that exact text to cut the guide short.
const std::string GUIDE = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<tv>\n"
                          "  <channel id=\"1.demo\"><display-name>Cocina &amp; Hogar</display-name></channel>\n"
                          "  <programme start=\"20260310120000 +0000\" channel=\"1.demo\"><title>Today</title>"
                          "</programme>\n"
                          "  <programme start=\"20260311120000 +0000\" channel=\"1.demo\"><title>Tomorrow</title>"
                          "</programme>\n"
                          "</tv>\n";

// WritesNothing still returns success, which separates a scan that fails from one that ends well
// but leaves no guide.
enum class TScanDoes { WritesGuide, WritesNothing, Fails };

/// A program folder with a provider "Canal Demo" in section 1, a configuration file naming it, and a scan that
/// does what it is told.
struct TGrabberFolder
{
    TTempFolder Temp;
    std::istringstream In;
    std::ostringstream Out;
    std::ostringstream Err;
    TScanDoes ScanDoes = TScanDoes::WritesGuide;
    int Scans = 0;
    // The quiet flag of the latest scan. It means something only when Scans is not zero.
    bool ScanQuiet = false;

    // Leaves a folder that can be used but has no guide yet. A test that wants one served without
    // a scan calls WriteGuide() first.
    TGrabberFolder()
    {
        Temp.Write("Orbilista.ini", "[Main]\r\n[prov1]\r\nName=Canal Demo\r\n");
        // The folder has to exist before WriteGuide() puts the provider's guide into it.
        fs::create_directory(Temp / "orbilista");
        WriteConfig("");
    }
    // The text in more follows the folder line as it is, so it must bring its own line breaks, as
    // in "scan=1\n".
    void WriteConfig(const std::string& more) const { Temp.Write("c.conf", "folder=" + Temp.Folder() + "\n" + more); }
    // The file carries the Name of the provider in the settings, "Canal Demo". This is the path
    // where the grabber looks for the guide of section 1.
    void WriteGuide(const std::string& text = GUIDE) const { Temp.Write("orbilista/Canal Demo.xmltv", text); }

    // Runs with command line arguments, put through the real parser first. Arguments it refuses
    // throw, so a mistyped option in a test cannot pass for the failing exit code the test
    // expects.
    int Run(std::vector<std::string> arguments)
    {
        // The folder's own configuration file goes in front, so that a --config-file given by a
        // test comes later and wins; the --configure test depends on that order.
        arguments.insert(arguments.begin(), {"--config-file", (Temp / "c.conf").string()});
        std::string error;
        const auto options = ParseTvGrabArguments(arguments, error);
        if (!options) throw std::runtime_error(error);
        return Run(*options);
    }
    // Takes options that are already parsed, for the test that needs no configuration file named
    // at all; the other overload would add one.
    int Run(const TTvGrabOptions& options)
    {
        TTvGrabEnvironment environment;
        environment.DefaultFolder = "/default/";
        // A fixed clock keeps "today" on the day the guide was written for, whenever the tests
        // run.
        environment.NowUtc = NOW;
        environment.In = &In;
        environment.Out = &Out;
        environment.Err = &Err;
        // Counts its calls and records the quiet flag, then acts as ScanDoes says. It checks the
        // folder and section it is given, so any test that scans also verifies that the
        // configuration reached the scan.
        environment.Scan = [this](const TFolders& folders, int section, bool quiet, std::ostream& err) {
            ++Scans;
            ScanQuiet = quiet;
            EXPECT_EQ(fs::path(folders.Program()), fs::path(Temp.Folder()));
            EXPECT_EQ(section, 1);
            // Written even when quiet is set. The rows that expect an empty stderr with --quiet
            // therefore prove that the grabber itself holds back the output of a scan that went
            // well.
            err << "Canal Demo: 2 of 2 tables\n";
            if (ScanDoes == TScanDoes::Fails) {
                err << "No signal on 11881 MHz\n";
                return 1;
            }
            if (ScanDoes == TScanDoes::WritesGuide) WriteGuide();
            return 0;
        };
        return RunTvGrab(options, environment);
    }
};

TEST(TvGrabRun, ScansOnlyWhenAskedOrWithoutAGuide)
{
    struct TRow
    {
        const char* Name;
        bool GuideThere;
        std::string ConfigMore;
        std::vector<std::string> Arguments;
        TScanDoes ScanDoes;
        int ExitCode;
        int Scans;
        std::vector<std::string> OutHolds; ///< empty: nothing on stdout
        const char* ErrHolds;              ///< nullptr: nothing on stderr
    };
    // Rows that must not scan are set to Fails, so an unwanted scan shows in the exit code as well
    // as in the count. The failing --scan row has a guide in place and still expects an empty
    // stdout: old data is not passed off as the result of a new scan.
    const TRow rows[] = {
        {"the last guide served",
         true,
         "",
         {},
         TScanDoes::Fails,
         0,
         0,
         {"Today", "Tomorrow", "Cocina &amp; Hogar"},
         "2 programmes served"},
        {"quiet: nothing on stderr", true, "", {"--quiet"}, TScanDoes::Fails, 0, 0, {"Today"}, nullptr},
        {"tomorrow only",
         true,
         "",
         {"--offset", "1", "--days", "1"},
         TScanDoes::Fails,
         0,
         0,
         {"Tomorrow"},
         "1 programmes served"},
        {"--scan scans first", true, "", {"--scan"}, TScanDoes::WritesGuide, 0, 1, {"Today"}, "Canal Demo: 2 of 2"},
        {"scan=1 scans first", true, "scan=1\n", {"--quiet"}, TScanDoes::WritesGuide, 0, 1, {"Today"}, nullptr},
        {"no guide yet: a scan", false, "", {"--quiet"}, TScanDoes::WritesGuide, 0, 1, {"Today"}, nullptr},
        {"a failed scan speaks also when quiet",
         false,
         "",
         {"--quiet"},
         TScanDoes::Fails,
         1,
         1,
         {},
         "No signal on 11881 MHz"},
        {"a failed scan serves no older guide", true, "", {"--scan"}, TScanDoes::Fails, 1, 1, {}, "The scan failed"},
        {"a scan without an XMLTV guide",
         false,
         "",
         {},
         TScanDoes::WritesNothing,
         1,
         1,
         {},
         "The scan wrote no XMLTV guide"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TGrabberFolder folder;
        folder.WriteConfig(row.ConfigMore);
        // The guide there before a scan has no programmes: those served come from the guide the scan wrote.
        if (row.GuideThere) {
            // Cuts GUIDE before its first programme and closes it again, which gives a valid guide
            // with a channel and no programmes. If "Today" then appears in the output, it can only
            // come from the guide the scan wrote.
            folder.WriteGuide(row.Scans == 0 ? GUIDE : GUIDE.substr(0, GUIDE.find("  <programme")) + "</tv>\n");
        }
        folder.ScanDoes = row.ScanDoes;
        EXPECT_EQ(folder.Run(row.Arguments), row.ExitCode) << folder.Err.str();
        EXPECT_EQ(folder.Scans, row.Scans);
        const std::string out = folder.Out.str();
        EXPECT_EQ(out.empty(), row.OutHolds.empty()) << out;
        for (const auto& part : row.OutHolds)
            EXPECT_NE(out.find(part), std::string::npos) << part << " in " << out;
        // Compared with the empty string rather than searched, because a search could not prove
        // that nothing was written.
        if (row.ErrHolds == nullptr) {
            EXPECT_EQ(folder.Err.str(), "");
        } else {
            EXPECT_NE(folder.Err.str().find(row.ErrHolds), std::string::npos) << folder.Err.str();
        }
        // Without a scan ScanQuiet still has its initial false, which says nothing, so it is
        // checked only where one took place.
        if (row.Scans != 0) {
            EXPECT_EQ(folder.ScanQuiet, std::ranges::count(row.Arguments, std::string("--quiet")) == 1);
        }
    }
    // The days outside the window are out, not only the ones asked for in.
    TGrabberFolder folder;
    folder.WriteGuide();
    ASSERT_EQ(folder.Run({"--offset", "1", "--days", "1"}), 0);
    EXPECT_EQ(folder.Out.str().find("Today"), std::string::npos);
}

TEST(TvGrabRun, RefusesWhatItCannotServeInWords)
{
    // Prepare is a plain function pointer, which works because the lambdas in the rows capture
    // nothing and get the folder as their argument.
    struct TRow
    {
        const char* Name;
        void (*Prepare)(TGrabberFolder&);
        const char* ErrHolds;
    };
    // Each row breaks one thing in a folder that would otherwise serve its guide. The last two put
    // something other than a regular file in the guide's place: a FIFO, on which an ordinary open
    // could wait for ever, and a folder.
    const TRow rows[] = {
        {"no configuration file", [](TGrabberFolder& f) { fs::remove(f.Temp / "c.conf"); },
         "You need to configure the grabber by running it with --configure\n"},
        {"a malformed configuration", [](TGrabberFolder& f) { f.Temp.Write("c.conf", "folder /p\n"); },
         "not usable: line 1"},
        {"no settings file", [](TGrabberFolder& f) { fs::remove(f.Temp / "Orbilista.ini"); }, "No settings file"},
        {"no such scan section", [](TGrabberFolder& f) { f.WriteConfig("section=2\n"); }, "No scan section 2"},
        {"a guide that is no XML",
         [](TGrabberFolder& f) { f.WriteGuide("<tv><programme start=\"20260310120000 +0000\""); },
         "is not a readable XMLTV guide: line 1"},
        {"a FIFO for the guide",
         [](TGrabberFolder& f) {
             fs::remove(f.Temp / "orbilista/Canal Demo.xmltv");
             mkfifo((f.Temp / "orbilista/Canal Demo.xmltv").c_str(), 0600);
         },
         "not a regular file"},
        {"a folder for the guide",
         [](TGrabberFolder& f) {
             fs::remove(f.Temp / "orbilista/Canal Demo.xmltv");
             fs::create_directory(f.Temp / "orbilista/Canal Demo.xmltv");
         },
         "Canal Demo.xmltv"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TGrabberFolder folder;
        folder.WriteGuide();
        row.Prepare(folder);
        // With a scan count of 0 expected, this also pins down that a guide which is there but
        // cannot be used is reported, and not replaced by scanning again.
        folder.ScanDoes = TScanDoes::Fails;
        EXPECT_EQ(folder.Run({"--quiet"}), TV_GRAB_FAILED);
        EXPECT_EQ(folder.Out.str(), "");
        EXPECT_NE(folder.Err.str().find(row.ErrHolds), std::string::npos) << folder.Err.str();
        EXPECT_EQ(folder.Scans, 0);
    }
}

TEST(TvGrabRun, WithoutAHomeFolderTheConfigurationMustBeNamed)
{
    TGrabberFolder folder;
    // The options name no configuration file and the environment is given no home folder, so no
    // default path can be formed. The message has to point to the option that helps.
    EXPECT_EQ(folder.Run(TTvGrabOptions{}), TV_GRAB_FAILED);
    EXPECT_NE(folder.Err.str().find("--config-file"), std::string::npos) << folder.Err.str();
}

TEST(TvGrabRun, OutputFileIsWholeOrNotThere)
{
    TGrabberFolder folder;
    folder.WriteGuide();
    // With --output the guide goes to the file alone, and stdout stays empty.
    ASSERT_EQ(folder.Run({"--quiet", "--output", (folder.Temp / "out.xml").string()}), 0) << folder.Err.str();
    EXPECT_EQ(folder.Out.str(), "");
    EXPECT_NE(folder.Temp.Read("out.xml").find("Tomorrow"), std::string::npos);

    // Refused targets: a file where the output's folder should be, a folder in the output's place.
    folder.Temp.Write("file", "");
    fs::create_directory(folder.Temp / "folder");
    // In the first target a regular file stands where a folder is needed; the second is itself an
    // existing folder, which must still be there afterwards.
    for (const char* target : {"file/out.xml", "folder"}) {
        SCOPED_TRACE(target);
        // Emptied before each target, or the message of the previous round could satisfy the
        // search.
        folder.Err.str("");
        EXPECT_EQ(folder.Run({"--quiet", "--output", (folder.Temp / target).string()}), TV_GRAB_FAILED);
        EXPECT_NE(folder.Err.str().find(target), std::string::npos) << folder.Err.str();
    }
    EXPECT_TRUE(fs::is_directory(folder.Temp / "folder"));
    EXPECT_EQ(folder.Out.str(), "");

    // The served guide itself, by its name or through a link: kept whole, the other days in it.
    fs::create_symlink(folder.Temp / "orbilista/Canal Demo.xmltv", folder.Temp / "link.xml");
    // With --days 1 only "Today" would be written, so overwriting the source would lose "Tomorrow"
    // for good. The link has a different name, which shows that comparing path texts is not enough
    // to recognise the same file.
    for (const char* target : {"orbilista/Canal Demo.xmltv", "link.xml"}) {
        SCOPED_TRACE(target);
        folder.Err.str("");
        EXPECT_EQ(folder.Run({"--quiet", "--days", "1", "--output", (folder.Temp / target).string()}), TV_GRAB_FAILED);
        EXPECT_NE(folder.Err.str().find("is the guide served"), std::string::npos) << folder.Err.str();
        EXPECT_EQ(folder.Temp.Read("orbilista/Canal Demo.xmltv"), GUIDE);
    }
}

TEST(TvGrabRun, ConfigureWritesTheDefaultsWithoutATerminalAndKeepsAConfigurationThere)
{
    TGrabberFolder folder;
    // The file in the main folder goes, so the result can only come from "sub/c.conf". That folder
    // does not exist yet and has to be made by --configure.
    fs::remove(folder.Temp / "c.conf");
    const std::string file = (folder.Temp / "sub/c.conf").string();
    ASSERT_EQ(folder.Run({"--configure", "--config-file", file}), 0) << folder.Err.str();
    // Compares from "folder=" on, so that text ahead of the keys does not matter. If the key is
    // missing, find gives npos and substr throws, which also fails the test. The folder is the
    // DefaultFolder set in Run().
    EXPECT_EQ(folder.Temp.Read("sub/c.conf").substr(folder.Temp.Read("sub/c.conf").find("folder=")),
              "folder=/default/\nsection=1\nscan=0\n");

    // All three values differ from the defaults written above. Running --configure again without a
    // terminal must start from what the file holds, or it would reset a user's settings.
    folder.Temp.Write("sub/c.conf", "folder=/mine\nsection=3\nscan=1\n");
    ASSERT_EQ(folder.Run({"--configure", "--config-file", file}), 0) << folder.Err.str();
    EXPECT_NE(folder.Temp.Read("sub/c.conf").find("folder=/mine\nsection=3\nscan=1\n"), std::string::npos);

    folder.Temp.Write("file", "");
    EXPECT_EQ(folder.Run({"--configure", "--config-file", (folder.Temp / "file/c.conf").string()}), TV_GRAB_FAILED);
    EXPECT_FALSE(folder.Err.str().empty());
}

} // namespace
