// The XMLTV file of real scans, read by the format's own validator (tv_validate_file, run offline against the
// installed DTD): the demo guides of both broadcast formats, a guide full of what breaks careless writers, a week
// across the end of summer time scanned on a UTC machine, and the headless export of the stored guide. A machine
// without the validator skips these tests; CI installs it.
#include "UDemoGuide.h"
#include "UDplusDemoGuide.h"
#include "UDplusRecording.h"
#include "UEpgDates.h"
#include "UGuideDescription.h"
#include "UMHWRecording.h"

#include "../support/UTempFolder.h"
#include "../support/UXmltvText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr const char* DTD = "/usr/share/xmltv/xmltv.dtd";

bool ValidatorInstalled()
{
    return std::system("command -v tv_validate_file >/dev/null 2>&1") == 0 &&
           std::system((std::string("test -f ") + DTD).c_str()) == 0;
}

int ExitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A program folder with one scan section of `provider` in zone Europe/Madrid and a replay of `recording`.
struct TProgramFolder
{
    TTempFolder Folder;
    std::string Provider;

    TProgramFolder(std::string provider, const std::string& recording) : Provider(std::move(provider))
    {
        Folder.Write("Orbilista.ini", "[Main]\r\ncardtype=99\r\n[prov1]\r\nName=" + Provider + "\r\nFreq=11881\r\n[" +
                                          Provider + "]\r\nTimeZone=Europe/Madrid\r\nLanguage=es\r\n");
        Folder.Write("DVBCore.ini", "[Replay]\r\n11881=rec.ts\r\nRate=0\r\nLoop=1\r\nLevel=90\r\n");
        Folder.Write("rec.ts", recording);
    }

    /// orbilista-grab with `arguments` on a machine whose zone is UTC; its stdout into file "out".
    int Grab(const std::string& arguments) const
    {
        const std::string command = "TZ=UTC '" + std::string(ORBILISTA_PROGRAM_DIR) + "/orbilista-grab' --folder '" +
                                    Folder.Path().string() + "' " + arguments + " >'" + (Folder / "out").string() +
                                    "' 2>'" + (Folder / "err").string() + "'";
        return ExitCode(std::system(command.c_str()));
    }
    std::string XmltvName() const { return "orbilista/" + Provider + ".xmltv"; }
    std::string Xmltv() const { return Folder.Read(XmltvName()); }

    /// The validator's verdict on a file of the folder; its output in the failure message.
    void ExpectValid(const std::string& name) const
    {
        const std::string command = "tv_validate_file --dtd-file " + std::string(DTD) + " '" +
                                    (Folder / name).string() + "' >'" + (Folder / "validation").string() + "' 2>&1";
        EXPECT_EQ(ExitCode(std::system(command.c_str())), 0) << name << ": " << Folder.Read("validation");
    }
};

TDateParts Today()
{
    return DecodeDate(NowLocal());
}

std::string MediaHighwayRecording(const TGuideDescription& guide, TPacking packing)
{
    TRecordingOptions options;
    options.Passes = 1;
    options.Packing = packing;
    const TRecordingResult recording = BuildMHWRecording(guide, Today(), options);
    EXPECT_TRUE(recording.Ok) << recording.Message;
    return recording.Bytes;
}

std::string DigitalPlusRecording(const TGuideDescription& guide)
{
    TDplusRecordingOptions options;
    options.Passes = 1;
    const TDplusRecordingResult recording = BuildDplusRecording(guide, options);
    EXPECT_TRUE(recording.Ok) << recording.Message;
    return recording.Bytes;
}

std::vector<std::string> ChannelIds(const std::string& text)
{
    return ValuesAfter(text, "<channel id=\"");
}

/// The start and stop attributes of the programme titled `title`; empty when there is none.
std::string TimesOf(const std::string& text, const std::string& title)
{
    for (std::size_t at = 0;;) {
        const std::string times = Between(text, "<programme ", " channel=", at);
        if (times.empty()) return {};
        if (Between(text, "<title lang=\"es\">", "</title>", at) == title) return times;
    }
}

/// A Digital+ week across the last Sunday of October 2026 (the 25th, 03:00 summer time back to 02:00), with
/// texts holding markup, quotes, "¿", control bytes and a title that is only a blank.
TGuideDescription AutumnGuide()
{
    TGuideDescription guide;
    guide.Provider = "Digital+";
    guide.Channels = {{1, 1, 0x0420, 0x7701, "Cocina & Hogar", 0}, {2, 1, 0x0420, 0x7702, "Cin\xE9 <\"24\">", 0}};
    guide.Themes = {{0, 0, "Cine", 0}, {0, 1, "Cocina", 0}};
    const auto add = [&guide](int channel, int day, int hour, int minute, int duration, int theme, std::string title,
                              std::string summary) {
        TGuideProgramme p;
        p.Channel = channel;
        p.Date = {2026, 10, day};
        p.Hour = hour;
        p.Minute = minute;
        p.Duration = duration;
        p.Theme = theme;
        p.ProgramId = static_cast<std::uint32_t>(guide.Programmes.size() + 1);
        p.EventKey = static_cast<std::uint32_t>(channel * 1000000 + day * 10000 + hour * 100 + minute);
        p.Title = std::move(title);
        p.Summary = std::move(summary);
        guide.Programmes.push_back(std::move(p));
    };
    add(1, 24, 21, 0, 60, 1, "Sabado", "Antes del cambio");
    add(1, 25, 1, 30, 30, 1, "Madrugada", "");
    add(1, 25, 4, 0, 60, 1, "Domingo", "Despu\xE9s del cambio");
    add(2, 24, 20, 0, 90, 0, "Rock & Roll <\"en vivo\">", "\xBFQui\xE9n? \"Cita\" & <m\xE1s>\x01\x02 fin");
    add(2, 24, 22, 0, 30, 0, " ", "Un t\xEDtulo vac\xEDo");
    add(2, 26, 10, 0, 30, 0, "\xBFQu\xE9 pasa?\x07", "Controles\x1B aparte");
    return guide;
}

} // namespace

TEST(XmltvEndToEnd, TheDemoScansOfBothFormatsValidateWithStableIds)
{
    if (!ValidatorInstalled()) GTEST_SKIP() << "tv_validate_file or its DTD is not installed";
    const TGuideDescription mediaHighway = BuildDemoGuide(Today());
    const TProgramFolder first(mediaHighway.Provider, MediaHighwayRecording(mediaHighway, TPacking::Tight));
    ASSERT_EQ(first.Grab("--timeout 60 --quiet 1"), 0) << first.Folder.Read("err");
    first.ExpectValid(first.XmltvName());
    const std::string text = first.Xmltv();
    EXPECT_NE(text.find("<display-name>Cocina &amp; Hogar</display-name>"), std::string::npos);
    // Another scan of the same guide, packed otherwise, names every channel alike.
    const TProgramFolder second(mediaHighway.Provider, MediaHighwayRecording(mediaHighway, TPacking::Mixed));
    ASSERT_EQ(second.Grab("--timeout 60 --quiet 1"), 0) << second.Folder.Read("err");
    EXPECT_EQ(ChannelIds(second.Xmltv()), ChannelIds(text));
    EXPECT_EQ(ChannelIds(text).size(), mediaHighway.Channels.size());

    const TProgramFolder dplus("Digital+", DigitalPlusRecording(BuildDplusDemoGuide(Today())));
    ASSERT_EQ(dplus.Grab("--timeout 60 --quiet 1"), 0) << dplus.Folder.Read("err");
    dplus.ExpectValid(dplus.XmltvName());
}

TEST(XmltvEndToEnd, AnAutumnWeekOnAUtcMachineKeepsTextsAndBothOffsets)
{
    if (!ValidatorInstalled()) GTEST_SKIP() << "tv_validate_file or its DTD is not installed";
    const TProgramFolder program("Digital+", DigitalPlusRecording(AutumnGuide()));
    ASSERT_EQ(program.Grab("--timeout 60 --quiet 1"), 0) << program.Folder.Read("err");
    program.ExpectValid(program.XmltvName());
    const std::string text = program.Xmltv();
    EXPECT_EQ(TimesOf(text, "Sabado"), "start=\"20261024210000 +0200\" stop=\"20261024220000 +0200\"") << text;
    EXPECT_EQ(TimesOf(text, "Madrugada"), "start=\"20261025013000 +0200\" stop=\"20261025020000 +0200\"");
    EXPECT_EQ(TimesOf(text, "Domingo"), "start=\"20261025040000 +0100\" stop=\"20261025050000 +0100\"");
    // The texts as broadcast, escaped by the XML writer; control bytes dropped; the blank title takes the theme.
    EXPECT_NE(text.find(">Rock &amp; Roll &lt;&quot;en vivo&quot;&gt;</title>"), std::string::npos) << text;
    EXPECT_NE(text.find(">\xC2\xBFQui\xC3\xA9n? &quot;Cita&quot; &amp; &lt;m\xC3\xA1s&gt; fin</desc>"),
              std::string::npos);
    EXPECT_NE(text.find(">\xC2\xBFQu\xC3\xA9 pasa?</title>"), std::string::npos);
    EXPECT_NE(text.find("<title lang=\"es\">cine cine</title>\n    <desc lang=\"es\">Un t\xC3\xADtulo"),
              std::string::npos);
    EXPECT_NE(text.find("<display-name>Cin\xC3\xA9 &lt;&quot;24&quot;&gt;</display-name>"), std::string::npos);

    // The headless export of the stored guide to stdout: only the document there, the same instants, the service
    // ids the scan kept beside the guide file, the channels in the tree's label order.
    ASSERT_EQ(program.Grab("--export xmltv --out -"), 0) << program.Folder.Read("err");
    program.ExpectValid("out");
    const std::string exported = program.Folder.Read("out");
    EXPECT_EQ(exported.rfind("<?xml", 0), 0u);
    EXPECT_EQ(TimesOf(exported, "Domingo"), TimesOf(text, "Domingo"));
    EXPECT_EQ(ChannelIds(exported), (std::vector<std::string>{"30466-1056-1.digital", "30465-1056-1.digital"}));
}

TEST(XmltvEndToEnd, AFailedXmltvWriteFailsTheGrabButKeepsTheGuideFile)
{
    const TGuideDescription guide = BuildDemoGuide(Today());
    const TProgramFolder program(guide.Provider, MediaHighwayRecording(guide, TPacking::Tight));
    std::filesystem::create_directories(program.Folder / program.XmltvName());
    EXPECT_EQ(program.Grab("--timeout 60 --quiet 1"), 1);
    const std::string guideFile = (program.Folder / ("orbilista/" + guide.Provider + ".xml")).string();
    EXPECT_EQ(program.Folder.Read("out"), guideFile + "\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(guideFile));
    const std::string err = program.Folder.Read("err");
    EXPECT_NE(err.find((program.Folder / program.XmltvName()).string()), std::string::npos) << err;
}
