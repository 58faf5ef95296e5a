// The grabber run as its callers run it: xmltv-util's tv_validate_grabber over a program folder whose guide
// holds programmes from yesterday to three days ahead (made relative to now, so the test works on any day), the
// standard refusal of a grab before --configure, an unknown option, and a scan of the demo recording served as
// XMLTV. A machine without xmltv-util skips the tests that need it; CI installs it.
#include "UEpgDates.h"
#include "UZoneTimes.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

const std::string GRABBER = std::string(ORBILISTA_PROGRAM_DIR) + "/tv_grab_zz_orbilista";
const std::string DTD = "/usr/share/xmltv/xmltv.dtd";

bool Installed(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

struct TRun
{
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

/// Runs a shell command in `folder` with stdin from /dev/null, its output and errors kept.
TRun RunIn(const TTempFolder& folder, const std::string& command)
{
    const std::string line = "cd '" + folder.Path().string() + "' && " + command + " </dev/null >'" +
                             (folder / "run.out").string() + "' 2>'" + (folder / "run.err").string() + "'";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder.Read("run.out"), folder.Read("run.err")};
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

/// "YYYYMMDDhhmmss +HHMM" of a local date-time of the machine's zone.
std::string XmltvTime(const TZone& zone, double local)
{
    const auto instant = zone.FromLocal(local);
    const TDateParts d = DecodeDate(local);
    const TTimeParts t = DecodeTime(local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d %s", d.Year, d.Month, d.Day, t.Hour, t.Minute, t.Second,
                  OffsetText(instant ? instant->OffsetSeconds : 0).c_str());
    return text;
}

/// A valid XMLTV guide of two channels with a programme every three hours from yesterday to three days ahead.
std::string GuideAroundToday()
{
    std::string problem;
    const TZone zone = *TZone::Find("", problem);
    const TDateParts today = DecodeDate(NowLocal());
    const double midnight = EncodeDate(today.Year, today.Month, today.Day);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                      "<tv source-info-name=\"S19.2E\" generator-info-name=\"Orbilista\">\n"
                      "  <channel id=\"1.canal-demo.orbilista\">\n"
                      "    <display-name lang=\"es\">Cocina &amp; Hogar</display-name>\n"
                      "  </channel>\n"
                      "  <channel id=\"2.canal-demo.orbilista\">\n"
                      "    <display-name lang=\"es\">Ni\xC3\xB1os</display-name>\n"
                      "  </channel>\n";
    for (int slot = -8; slot < 32; ++slot) {
        for (const char* channel : {"1", "2"}) {
            xml += "  <programme start=\"" + XmltvTime(zone, midnight + slot / 8.0) + "\" stop=\"" +
                   XmltvTime(zone, midnight + (slot + 1) / 8.0) + "\" channel=\"" + channel +
                   ".canal-demo.orbilista\">\n" + "    <title lang=\"es\">Programa " + std::to_string(slot) +
                   " \xC2\xBFy ma\xC3\xB1" + "ana?</title>\n  </programme>\n";
        }
    }
    return xml + "</tv>\n";
}

/// A program folder naming the provider "Canal Demo" in section 1, with `guide` as its last scan's XMLTV guide
/// and a copy of the grabber, so that the folder it configures by default is this one.
struct TServedFolder
{
    TTempFolder Temp;

    explicit TServedFolder(const std::string& guide)
    {
        Temp.Write("Orbilista.ini", "[Main]\r\n[prov1]\r\nName=Canal Demo\r\n");
        fs::create_directory(Temp / "orbilista");
        Temp.Write("orbilista/Canal Demo.xmltv", guide);
        fs::copy_file(GRABBER, Temp / "tv_grab_zz_orbilista");
    }
};

TEST(TvGrabE2e, ValidatorAcceptsTheGrabberConfiguredWithItsDefaults)
{
    if (!Installed("tv_validate_grabber") || !fs::exists(DTD)) GTEST_SKIP() << "xmltv-util is not installed";
    TServedFolder folder(GuideAroundToday());
    const TRun guideValid = RunIn(folder.Temp, "tv_validate_file --dtd-file " + DTD + " " +
                                                   Quoted(folder.Temp / "orbilista/Canal Demo.xmltv"));
    ASSERT_EQ(guideValid.ExitCode, 0) << "the fixture itself: " << guideValid.Out << guideValid.Err;

    const TRun configured = RunIn(folder.Temp, "./tv_grab_zz_orbilista --configure --config-file grab.conf");
    ASSERT_EQ(configured.ExitCode, 0) << configured.Err;
    EXPECT_NE(folder.Temp.Read("grab.conf").find("folder=" + folder.Temp.Folder() + "\n"), std::string::npos)
        << folder.Temp.Read("grab.conf");

    const TRun validated =
        RunIn(folder.Temp, "tv_validate_grabber --dtd-file " + DTD + " --config-file grab.conf ./tv_grab_zz_orbilista");
    EXPECT_EQ(validated.ExitCode, 0) << validated.Out << validated.Err;
    EXPECT_NE(validated.Out.find("Grabber validated ok."), std::string::npos) << validated.Out << validated.Err;

    // Two days from today: valid, every text as the guide has it.
    const TRun twoDays = RunIn(folder.Temp, "./tv_grab_zz_orbilista --config-file grab.conf --days 2 --output two.xml");
    ASSERT_EQ(twoDays.ExitCode, 0) << twoDays.Err;
    const TRun twoValid = RunIn(folder.Temp, "tv_validate_file --dtd-file " + DTD + " two.xml");
    EXPECT_EQ(twoValid.ExitCode, 0) << twoValid.Out << twoValid.Err;
    const std::string served = folder.Temp.Read("two.xml");
    EXPECT_NE(served.find("Cocina &amp; Hogar"), std::string::npos);
    EXPECT_NE(served.find("\xC2\xBFy ma\xC3\xB1"
                          "ana?"),
              std::string::npos);
    EXPECT_EQ(served.find("Programa -1 "), std::string::npos) << "yesterday is out";
    EXPECT_NE(served.find("Programa 0 "), std::string::npos) << "today's midnight is in";
    EXPECT_NE(served.find("Programa 15 "), std::string::npos);
    EXPECT_EQ(served.find("Programa 16 "), std::string::npos) << "the third day is out";
}

TEST(TvGrabE2e, RefusesToGrabBeforeItIsConfiguredAndRefusesUnknownOptions)
{
    TServedFolder folder(GuideAroundToday());
    fs::create_directory(folder.Temp / "home");
    const std::string home = "HOME=" + Quoted(folder.Temp / "home") + " ";
    struct TRow
    {
        const char* Name;
        std::string Command;
        const char* ErrHolds;
    };
    const TRow rows[] = {
        {"no configuration file named", home + "./tv_grab_zz_orbilista --days 1",
         "You need to configure the grabber by running it with --configure\n"},
        {"a configuration file not there", "./tv_grab_zz_orbilista --config-file none.conf --quiet",
         "You need to configure the grabber by running it with --configure\n"},
        {"an unknown option", "./tv_grab_zz_orbilista --ahdmegkeja", "unknown option --ahdmegkeja"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TRun run = RunIn(folder.Temp, row.Command);
        EXPECT_NE(run.ExitCode, 0);
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find(row.ErrHolds), std::string::npos) << run.Err;
    }
    // --configure without a file named writes the default one in the home folder, which a grab then reads.
    ASSERT_EQ(RunIn(folder.Temp, home + "./tv_grab_zz_orbilista --configure").ExitCode, 0);
    EXPECT_TRUE(fs::is_regular_file(folder.Temp / "home/.xmltv/tv_grab_zz_orbilista.conf"));
    const TRun grab = RunIn(folder.Temp, home + "./tv_grab_zz_orbilista --days 1 --quiet");
    EXPECT_EQ(grab.ExitCode, 0) << grab.Err;
    EXPECT_EQ(grab.Err, "");
    EXPECT_NE(grab.Out.find("Cocina &amp; Hogar"), std::string::npos);
}

TEST(TvGrabE2e, InformationalOptionsAnswerAtOnce)
{
    TTempFolder temp;
    const TRun description = RunIn(temp, Quoted(GRABBER) + " --description");
    EXPECT_EQ(description.ExitCode, 0);
    ASSERT_FALSE(description.Out.empty());
    EXPECT_EQ(description.Out.find('\n'), description.Out.size() - 1) << "one line: " << description.Out;
    const TRun method = RunIn(temp, Quoted(GRABBER) + " --preferredmethod");
    EXPECT_EQ(method.ExitCode, 0);
    EXPECT_EQ(method.Out, "allatonce\n");
}

TEST(TvGrabE2e, ScanOfTheDemoRecordingIsServedAsValidXmltv)
{
    const fs::path recording = fs::path(ORBILISTA_PROGRAM_DIR) / "recordings/canal-demo.ts";
    if (!fs::exists(recording)) GTEST_SKIP() << "no demo recording (make demo)";
    if (!Installed("tv_validate_file") || !fs::exists(DTD)) GTEST_SKIP() << "xmltv-util is not installed";
    TTempFolder temp;
    temp.Write("Orbilista.ini", "[Main]\r\ncardtype=99\r\n[prov1]\r\nName=Canal Demo\r\nFreq=11881\r\n[Canal Demo]\r\n"
                                "TimeZone=Europe/Madrid\r\nLanguage=es\r\n");
    temp.Write("DVBCore.ini", "[Replay]\r\n11881=" + recording.string() + "\r\nRate=0\r\nLoop=1\r\nLevel=90\r\n");
    temp.Write("grab.conf", "folder=" + temp.Folder() + "\nsection=1\nscan=1\n");
    // The grabber beside the capture library: the scan loads it from the grabber's own folder.
    const TRun grab = RunIn(temp, "timeout -s KILL 300 " + Quoted(GRABBER) +
                                      " --config-file grab.conf --days 2 --quiet "
                                      "--output guide.xml");
    ASSERT_EQ(grab.ExitCode, 0) << grab.Err;
    EXPECT_EQ(grab.Err, "");
    const TRun valid = RunIn(temp, "tv_validate_file --dtd-file " + DTD + " guide.xml");
    EXPECT_EQ(valid.ExitCode, 0) << valid.Out << valid.Err;
    EXPECT_NE(temp.Read("guide.xml").find("Cocina &amp; Hogar"), std::string::npos);
}

} // namespace
