// The XMLTV document byte for byte as libxml2's text writer has always written it: guides that reach every
// escape of texts and attribute values, bytes that are no UTF-8, and the demo scans of both broadcast formats,
// each composed by the program and by the reference writer over the same plan.
#include "UDVBCoreLoader.h"
#include "UDemoGuide.h"
#include "UDplusDemoGuide.h"
#include "UDplusRecording.h"
#include "UEpgDates.h"
#include "UMHWRecording.h"
#include "UScanControl.h"
#include "USettingsFile.h"
#include "UXmlGuideWriter.h"
#include "UXmltvWriter.h"

#include "../support/UFixedClock.h"
#include "../support/UStoreBuilder.h"
#include "../support/UTempFolder.h"
#include "../support/UXmltvReference.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The zone and generator are fixed so that the cases differ just in provider, charset and
// language. Both writers are handed the same options object, so a difference in bytes can't come
// from the settings.
TXmltvOptions Options(std::string provider, TBroadcastCharset charset, std::string language = "es")
{
    TXmltvOptions options;
    options.ProviderName = std::move(provider);
    options.Generator = "orbilista/9.9";
    options.Output.Charset = charset;
    options.Output.TimeZone = "Europe/Madrid";
    options.Output.Language = std::move(language);
    return options;
}

/// The first byte where the two documents part, with a little of each around it.
std::string FirstDifference(const std::string& ours, const std::string& reference)
{
    std::size_t at = 0;
    // If one document is a prefix of the other, the loop stops at the shorter one's end and that
    // length is the reported position.
    while (at < ours.size() && at < reference.size() && ours[at] == reference[at])
        ++at;
    // Clamped because the unsigned subtraction would wrap: a difference at byte 25 shows from 0,
    // one at byte 100 shows bytes 60 to 139. The start never passes the end of either text, so
    // substr cannot throw.
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + ":\n ours: " + ours.substr(from, 80) +
           "\n reference: " + reference.substr(from, 80);
}

// Composes the store twice over one channel list, once by each writer, and compares the results
// whole. A failed ASSERT leaves just this function, so the caller's loop goes on to its next case.
void ExpectSameBytes(const TEpgStore& store, const TXmltvOptions& options)
{
    const std::vector<TSelectedChannel> channels = AllStoreChannels(store);
    const TXmltvText ours = ComposeXmltv(store, channels, options);
    const std::optional<std::string> reference = XmltvReference::Compose(store, channels, options);
    ASSERT_EQ(ours.Problem, "");
    ASSERT_TRUE(reference.has_value());
    // The comparison sits inside EXPECT_TRUE because EXPECT_EQ would print both documents in full;
    // the message shows the bytes around the first difference instead.
    EXPECT_TRUE(ours.Text == *reference) << FirstDifference(ours.Text, *reference);
}

// One guide's texts as raw broadcast bytes. They are std::string, not const char*, because one row
// carries NUL bytes inside its texts. Rows that leave out the charset are read as UTF-8.
struct TTextCase
{
    const char* Name;
    std::string Provider;
    std::string ChannelName;
    std::string Title;
    std::string Theme;
    std::string Summary;
    TBroadcastCharset Charset = TBroadcastCharset::Utf8;
};

TEST(XmltvBytes, EveryEscapeOfTextsAndAttributesIsTheReferenceWritersOwn)
{
    // Includes an entity that is already escaped, a CDATA end mark and both a lone CR and a CR LF
    // pair, so the writers must agree on these in attributes as well as in element text.
    const std::string everything = "& < > \" ' &amp; ]]> \t\r\n x\r\ny";
    // Some literals are split after a hex escape because the escape swallows the hex digits that
    // follow: "\xF1a" would be read as one number too big for a char. Texts with a NUL give their
    // length, as the constructor would otherwise stop there: 5 + 1 + 5 + 2 + 1 bytes make the 14.
    const TTextCase cases[] = {
        {"markup characters everywhere", "A & B <\"C\"> 'D'", "Uno & <Dos> \"3\" '4'", "Tom & Jerry <en> \"vivo\" 'ya'",
         "cine & \"drama\" <b>", "Resumen: a < b > c & d \"e\" 'f'"},
        {"line breaks and tabs", "Canal\tDemo\r\nDos", "Canal\tUno", "T\ttulo\r\ncon salto", "tema\r\n",
         "l\xC3\xADnea 1\r\nl\xC3\xADnea 2\n\tsangr\xC3\xAD"
         "a\r"},
        {"every text at once", everything, everything, everything, everything, everything},
        {"non-ASCII UTF-8", "Canal \xC3\xA9 \xC2\xBF \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC2\xBFQu\xC3\xA9?",
         "\xE2\x82\xAC \xF0\x9F\x98\x80 caf\xC3\xA9", "f\xC3\xBAtbol", "\xC2\xA1Ol\xC3\xA9! 50 \xE2\x82\xAC"},
        {"Latin-1 broadcast texts",
         "Espa\xF1"
         "a",
         "Ca\xF1"
         "al \xBF?",
         "\xBFQu\xE9 \xA4?", "\xE9xito",
         "Se\xF1or \xAB"
         "a\xBB",
         TBroadcastCharset::Latin1},
        {"Latin-9 broadcast texts", "Canal \xA4", "Euro \xA4", "\xA4 \xBD \xBE", "tema", "\xA6\xA8",
         TBroadcastCharset::Latin9},
        {"bytes that are no UTF-8", "Canal \xC3", "Uno \xC3\x41 \xC0\x80 \xFF", "T\xC3\x41 \xE9 \xED\xA0\x80",
         "\xF8\x80\x80", "end \xE2\x82", TBroadcastCharset::Utf8},
        {"a channel without a name, no theme, no summary", "Demo", "", "Solo el t\xC3\xADtulo", "", ""},
        {"a title left empty takes the theme", "Demo", "Uno", "", "tema & <otro>", "resumen"},
        {"a control character and a NUL", "Demo\x01", "Uno", std::string("antes\0despu\xC3\xA9s", 14), "te\x1Fma",
         std::string("a\0b", 3)},
    };
    for (const TTextCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TStoreBuilder guide(row.Provider);
        const std::uint16_t channel = guide.Channel(row.ChannelName);
        Tprogram& programme =
            guide.Programme(channel, EncodeDateTime(2005, 3, 12, 21, 0, 0, 0), 90, row.Title, row.Theme);
        // An empty summary is not passed on at all, so those rows test a programme that never had
        // one. The reference is used before the next programme is added and need not outlive that
        // call.
        if (!row.Summary.empty()) guide.Summary(programme, row.Summary);
        // Starts at 22:30, just as the 90 minutes from 21:00 run out, so no stop needs trimming in
        // these cases.
        guide.Programme(channel, EncodeDateTime(2005, 3, 12, 22, 30, 0, 0), 30, "Noticias");
        ExpectSameBytes(guide.Store(), Options(row.Provider, row.Charset));
    }
}

TEST(XmltvBytes, EmptyAndLargeGuidesAndEveryLanguageForm)
{
    {
        SCOPED_TRACE("no channel at all: the root element closes on itself");
        TStoreBuilder guide("Vac\xC3\xADo");
        ExpectSameBytes(guide.Store(), Options("Vac\xC3\xADo", TBroadcastCharset::Utf8));
    }
    {
        SCOPED_TRACE("channels without programmes are not listed");
        TStoreBuilder guide;
        guide.Channel("Uno");
        guide.Channel("Dos");
        ExpectSameBytes(guide.Store(), Options("Demo", TBroadcastCharset::Latin1));
    }
    // Many channels and programmes, some of them sharing a name, so that ids gain their ".2" and stops are trimmed.
    TStoreBuilder guide("Canal & Co");
    // Channels 0, 7, 14, 21, 28 and 35 share the name "Mismo"; the others get their number between
    // angle brackets, which need escaping.
    for (int c = 0; c < 40; ++c) {
        const std::uint16_t channel = guide.Channel(c % 7 == 0 ? "Mismo" : "Canal <" + std::to_string(c) + ">");
        for (int k = 0; k < 60; ++k) {
            // Dates count in days, hence the division by 1440 minutes. Starts lie 50 minutes apart
            // and programmes last 60, so each runs 10 minutes into the next; channel 5's third
            // programme starts 105 minutes after 06:00, at 07:45. Programmes 0 and 33 have neither
            // title nor theme, while 11, 22, 44 and 55 have a theme to stand in for the title.
            Tprogram& programme = guide.Programme(
                channel, EncodeDateTime(2005, 3, 12, 6, 0, 0, 0) + (k * 50 + c) / 1440.0, 60,
                k % 11 == 0 ? "" : "Programa \"" + std::to_string(k) + "\" & m\xE1s", k % 3 == 0 ? "" : "cine > drama");
            if (k % 2 == 0) guide.Summary(programme, "Resumen\r\n" + std::to_string(k) + " <b>\xBF?</b>");
        }
    }
    // One store is composed four times with just the language changing. The last two values are no
    // usable tags, so both writers must settle on the same replacement.
    for (const char* language : {"es", "en-GB", "not a tag", ""}) {
        SCOPED_TRACE(language);
        ExpectSameBytes(guide.Store(), Options("Canal & Co", TBroadcastCharset::Latin1, language));
    }
}

/// The demo recordings of both formats scanned through the real capture library, as a user's scan leaves them.
struct TDemoScan : testing::Test
{
    TTempFolder Folder;
    // Stands on the same day the demo guides are built for, 5 March 2025, so the scan sees a guide
    // that is current.
    TFixedClock Clock{EncodeDateTime(2025, 3, 5, 9, 0, 0, 0)};

    // Replays a recording through the library into the store, then compares the file the scan
    // wrote with the reference document for that store. It can run again in the same folder,
    // because the settings and the recording are written anew each time.
    void Scan(const std::string& provider, const std::string& recording, TEpgStore& store)
    {
        Folder.Write("Orbilista.ini", "[Main]\r\ncardtype=99\r\n[prov1]\r\nName=" + provider + "\r\nFreq=11881\r\n[" +
                                          provider + "]\r\nTimeZone=Europe/Madrid\r\n");
        // The key 11881 must equal the provider's Freq in the settings above: that is what ties
        // the tuned frequency to rec.ts.
        Folder.Write("DVBCore.ini", "[Replay]\r\n11881=rec.ts\r\nRate=0\r\nLoop=1\r\n");
        Folder.Write("rec.ts", recording);
        std::filesystem::create_directories(Folder / "orbilista");
        // Declared before the scan control, which works through its table, so it is destroyed
        // after it.
        TDVBCoreLibrary library(std::filesystem::path(ORBILISTA_PROGRAM_DIR), Folder.Folder());
        ASSERT_TRUE(library.Loaded()) << library.Error();
        TSettingsFile settings(Folder / "Orbilista.ini");
        TScanControl scan(library.Table(), store, settings, TFolders(Folder.Folder()), Clock);
        ASSERT_EQ(scan.BeginScan(1), TBeginResult::Started);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        TScanProgress progress = scan.Poll();
        // Ends on completion, on a reported failure or after 30 seconds of real time; the fixed
        // clock plays no part here. A timeout shows as Complete still false with an empty failure
        // text.
        while (!progress.Complete && progress.Failure.empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            progress = scan.Poll();
        }
        ASSERT_TRUE(progress.Complete) << progress.Failure;
        const TScanEnd end = scan.EndScan();
        scan.FinishScan();
        ASSERT_TRUE(end.XmltvWritten) << end.Xmltv.Message;
        // The file the scan wrote is the document the reference writer makes of the guide the scan left.
        const std::vector<TSelectedChannel> channels = AllStoreChannels(store);
        const std::optional<std::string> reference =
            XmltvReference::Compose(store, channels, XmltvOptionsFor(store, settings, 0));
        ASSERT_TRUE(reference.has_value());
        const std::string written = Folder.Read("orbilista/" + provider + ".xmltv");
        // Guards against two nearly empty documents passing as equal.
        EXPECT_GT(written.size(), 100'000u);
        EXPECT_TRUE(written == *reference) << FirstDifference(written, *reference);
    }
};

TEST_F(TDemoScan, BothFormatsWriteTheReferenceWritersBytes)
{
    const TGuideDescription mediaHighway = BuildDemoGuide({2025, 3, 5});
    TRecordingOptions options;
    options.Passes = 1;
    const TRecordingResult mhw = BuildMHWRecording(mediaHighway, {2025, 3, 5}, options);
    ASSERT_TRUE(mhw.Ok) << mhw.Message;
    TDplusRecordingOptions dplusOptions;
    dplusOptions.Passes = 1;
    const TDplusRecordingResult dplus = BuildDplusRecording(BuildDplusDemoGuide({2025, 3, 5}), dplusOptions);
    ASSERT_TRUE(dplus.Ok) << dplus.Message;
    // The rows only refer to the provider name and the recordings, so the guide and both results
    // must stay alive until the loop ends.
    struct TRow
    {
        const char* Provider;
        const std::string& Recording;
    };
    for (const TRow& row : {TRow{mediaHighway.Provider.c_str(), mhw.Bytes}, TRow{"Digital+", dplus.Bytes}}) {
        SCOPED_TRACE(row.Provider);
        // A new store for each format, so that the second guide is not mixed with what the first
        // scan left.
        auto store = std::make_unique<TEpgStore>();
        Scan(row.Provider, row.Recording, *store);
    }
}

} // namespace
