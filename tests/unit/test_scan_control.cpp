// Scan control through the real capture library: a scan whose source can deliver nothing more ends at once with
// what happened, and one whose recording holds every table completes even when the recording ends with it.
#include "UDVBCoreLoader.h"
#include "UDplusRecording.h"
#include "UEpgDates.h"
#include "UGuideDescription.h"
#include "UMHWRecording.h"
#include "UScanControl.h"

#include "../support/UFixedClock.h"
#include "../support/URecordingCuts.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using TSteady = std::chrono::steady_clock;

struct TScanControlTest : testing::Test
{
    TTempFolder Folder;
    TFixedClock Clock{EncodeDateTime(2025, 3, 5, 9, 0, 0, 0)};
    TGuideDescription Guide;
    std::unique_ptr<TDVBCoreLibrary> Library;

    void SetUp() override
    {
        const auto read = ReadGuideDescription(std::string(ORBILISTA_TEST_SOURCE_DIR) + "/fixtures/mhw-small.guide");
        ASSERT_TRUE(read.Ok) << read.Message;
        Guide = read.Guide;
        Library = std::make_unique<TDVBCoreLibrary>(std::filesystem::path(ORBILISTA_PROGRAM_DIR), Folder.Folder());
        ASSERT_TRUE(Library->Loaded()) << Library->Error();
    }

    std::string Recording(int passes) const
    {
        TRecordingOptions options;
        options.Passes = passes;
        const TRecordingResult recording = BuildMHWRecording(Guide, {2025, 3, 5}, options);
        EXPECT_TRUE(recording.Ok) << recording.Message;
        return recording.Bytes;
    }
    /// The settings of one scan section on `megahertz` and a replay of `recording` on 11881 MHz.
    /// The recording is paced to play in about 300 ms, so that both filters of the scan are in place before it
    /// has gone far (unpaced and played once, it could be over before the second filter comes).
    void Configure(int megahertz, const std::string& recording, const std::string& loop) const
    {
        Folder.Write("Orbilista.ini", "[Main]\r\ncardtype=99\r\n[prov1]\r\nName=Canal Demo\r\nFreq=" +
                                          std::to_string(megahertz) + "\r\n");
        const std::size_t rate = recording.size() * 8 * 10 / 3 + 1;
        Folder.Write("DVBCore.ini",
                     "[Replay]\r\n11881=rec.ts\r\nRate=" + std::to_string(rate) + "\r\n" + loop + "\r\n");
        Folder.Write("rec.ts", recording);
    }
    /// Polls as the hosts do until the scan completes or fails, or `limit` has passed.
    static TScanProgress PollUntilDone(TScanControl& scan, std::chrono::milliseconds limit)
    {
        const auto deadline = TSteady::now() + limit;
        TScanProgress progress = scan.Poll();
        while (!progress.Complete && progress.Failure.empty() && TSteady::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            progress = scan.Poll();
        }
        return progress;
    }
};

/// The real library behind a table that watches every filter the scan installs: the calls its callback gets once the
/// test has seen the scan complete, and whether it has been removed.
class TWatchedCapture
{
public:
    static constexpr std::size_t MOST_FILTERS = 8;

    explicit TWatchedCapture(const TDVBCoreTable& real) : m_real(real) { Current() = this; }
    ~TWatchedCapture() { Current() = nullptr; }
    TWatchedCapture(const TWatchedCapture&) = delete;
    TWatchedCapture& operator=(const TWatchedCapture&) = delete;

    TDVBCoreTable Table() const
    {
        TDVBCoreTable table = m_real;
        table.DVBAddFilter = [](std::int32_t pid, TDVBCallback callback, std::intptr_t argument, std::int32_t a,
                                std::int32_t b, std::int32_t c) -> std::uint32_t {
            TWatchedCapture& self = *Current();
            const std::size_t slot = self.m_added;
            if (slot == MOST_FILTERS) return 0;
            TWatched& watched = self.m_filters[slot];
            watched.Callback = callback;
            watched.Argument = argument;
            watched.Handle = self.m_real.DVBAddFilter(pid, &Relay, reinterpret_cast<std::intptr_t>(&watched), a, b, c);
            ++self.m_added;
            return watched.Handle;
        };
        table.DVBDelFilter = [](std::uint32_t handle) -> std::int32_t {
            TWatchedCapture& self = *Current();
            const std::int32_t result = self.m_real.DVBDelFilter(handle);
            for (std::size_t i = 0; i < self.m_added; ++i)
                if (self.m_filters[i].Handle == handle) self.m_filters[i].Removed = true;
            return result;
        };
        return table;
    }

    void SeeComplete() { m_complete = true; }
    std::size_t Added() const { return m_added; }
    bool AllRemoved() const
    {
        for (std::size_t i = 0; i < m_added; ++i)
            if (!m_filters[i].Removed) return false;
        return m_added != 0;
    }
    int CallsAfterComplete() const { return m_callsAfterComplete; }

private:
    struct TWatched
    {
        TDVBCallback Callback = nullptr;
        std::intptr_t Argument = 0;
        std::uint32_t Handle = 0;
        std::atomic<bool> Removed{false};
    };

    static TWatchedCapture*& Current()
    {
        static TWatchedCapture* capture = nullptr;
        return capture;
    }
    static void DVBCALL Relay(const std::uint8_t* data, std::int32_t length, std::intptr_t argument)
    {
        const TWatched& watched = *reinterpret_cast<const TWatched*>(argument);
        if (Current()->m_complete) ++Current()->m_callsAfterComplete;
        watched.Callback(data, length, watched.Argument);
    }

    TDVBCoreTable m_real;
    std::array<TWatched, MOST_FILTERS> m_filters{};
    std::atomic<std::size_t> m_added{0};
    std::atomic<bool> m_complete{false};
    std::atomic<int> m_callsAfterComplete{0};
};

TEST_F(TScanControlTest, AReplayStopsDeliveringOnceEveryTableIsIn)
{
    // Unpaced and looping, a replay used to play the carousel again and again after the last table, decoding it
    // for nothing until the host's next poll. Now each filter goes as soon as its PID has nothing more to give.
    TDplusRecordingOptions dplusOptions;
    dplusOptions.Passes = 1;
    const auto dplusGuide =
        ReadGuideDescription(std::string(ORBILISTA_TEST_SOURCE_DIR) + "/fixtures/dplus-small.guide");
    ASSERT_TRUE(dplusGuide.Ok) << dplusGuide.Message;
    const TDplusRecordingResult dplus = BuildDplusRecording(dplusGuide.Guide, dplusOptions);
    ASSERT_TRUE(dplus.Ok) << dplus.Message;
    struct TRow
    {
        const char* Name;
        std::string Provider;
        std::string Recording;
        std::size_t Filters; ///< the filters the scan installs from start to end
        std::size_t Programmes;
    };
    const TRow rows[] = {
        {"MediaHighway", "Canal Demo", Recording(1), 2, Guide.Programmes.size()},
        {"Digital+", "Digital+", dplus.Bytes, 3, dplusGuide.Guide.Programmes.size()},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Folder.Write("Orbilista.ini",
                     "[Main]\r\ncardtype=99\r\n[prov1]\r\nName=" + row.Provider + "\r\nFreq=11881\r\n");
        Folder.Write("DVBCore.ini", "[Replay]\r\n11881=rec.ts\r\nRate=0\r\nLoop=1\r\n");
        Folder.Write("rec.ts", row.Recording);
        std::filesystem::create_directories(Folder / "orbilista");
        TWatchedCapture capture(Library->Table());
        TEpgStore store;
        TSettingsFile settings(Folder / "Orbilista.ini");
        TScanControl scan(capture.Table(), store, settings, TFolders(Folder.Folder()), Clock);
        ASSERT_EQ(scan.BeginScan(1), TBeginResult::Started);
        TScanProgress progress = PollUntilDone(scan, 10s);
        ASSERT_TRUE(progress.Complete) << progress.Failure;
        capture.SeeComplete();
        // Every filter is gone before the host ends the scan: the last ones removed themselves from inside their
        // callbacks, so the replay has nothing to deliver. The wait is only a bound for a failure.
        const auto deadline = TSteady::now() + 5s;
        while (!capture.AllRemoved() && TSteady::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            progress = scan.Poll();
        }
        EXPECT_TRUE(capture.AllRemoved());
        EXPECT_EQ(capture.Added(), row.Filters);
        for (int poll = 0; poll < 5; ++poll) {
            std::this_thread::sleep_for(5ms);
            EXPECT_TRUE(scan.Poll().Complete);
        }
        EXPECT_EQ(capture.CallsAfterComplete(), 0);
        // The guide is the whole of it all the same.
        EXPECT_EQ(progress.Events, row.Programmes);
        const TScanEnd end = scan.EndScan();
        scan.FinishScan();
        EXPECT_TRUE(end.Written);
        EXPECT_TRUE(end.Save.Ok) << end.Save.Message;
    }
}

TEST_F(TScanControlTest, ASourceThatCanDeliverNothingMoreEndsTheScanWithWhatHappened)
{
    const std::string full = Recording(3);
    const std::string titles = OnlyPid(full, 210);
    const std::size_t programmes = Guide.Programmes.size();
    struct TRow
    {
        const char* Name;
        int Megahertz;
        std::string Recording;
        const char* Loop;
        std::string Failure;
    };
    const TRow rows[] = {
        {"no recording for the frequency and no card", 11882, full, "Loop=1", "no recording for 11882 MHz and no card"},
        {"empty recording", 11881, "", "Loop=1", "the recording is empty"},
        {"recording without a single packet", 11881, std::string(5000, '\x01'), "Loop=0", "the recording is empty"},
        {"recording played once without the summaries", 11881, titles, "Loop=0",
         "the recording ended before every table arrived (channels 0, events " + std::to_string(programmes) +
             ", descriptions 0)"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Configure(row.Megahertz, row.Recording, row.Loop);
        TEpgStore store;
        TSettingsFile settings(Folder / "Orbilista.ini");
        TScanControl scan(Library->Table(), store, settings, TFolders(Folder.Folder()), Clock);
        ASSERT_EQ(scan.BeginScan(1), TBeginResult::Started);
        const auto started = TSteady::now();
        const TScanProgress progress = PollUntilDone(scan, 5s);
        EXPECT_LT(TSteady::now() - started, 2s);
        EXPECT_FALSE(progress.Complete);
        EXPECT_EQ(progress.Failure, row.Failure);
        // Ended: the card is closed, nothing is written, and a new scan can start.
        EXPECT_FALSE(scan.CardOpen());
        EXPECT_EQ(scan.Phase(), TScanPhase::Idle);
        EXPECT_EQ(progress.Phase, TScanPhase::Idle);
        EXPECT_FALSE(std::filesystem::exists(Folder / "orbilista" / "Canal Demo.xml"));
        EXPECT_EQ(Folder.Read("Orbilista.ini").find("Provider="), std::string::npos);
        EXPECT_EQ(scan.BeginScan(1), TBeginResult::Started);
        scan.Shutdown();
    }
}

TEST_F(TScanControlTest, ARecordingThatEndsWithItsLastTableCompletesTheScan)
{
    // Played once, the recording ends right after the tables are in: the scan must see them, not the end.
    Configure(11881, Recording(3), "Loop=0");
    for (int scanNumber = 0; scanNumber < 5; ++scanNumber) {
        SCOPED_TRACE(scanNumber);
        TEpgStore store;
        TSettingsFile settings(Folder / "Orbilista.ini");
        TScanControl scan(Library->Table(), store, settings, TFolders(Folder.Folder()), Clock);
        ASSERT_EQ(scan.BeginScan(1), TBeginResult::Started);
        // Let the whole recording play before the first poll.
        std::this_thread::sleep_for(400ms);
        const TScanProgress progress = PollUntilDone(scan, 5s);
        EXPECT_TRUE(progress.Complete) << progress.Failure;
        EXPECT_EQ(progress.Failure, "");
        EXPECT_TRUE(scan.CardOpen());
        scan.Shutdown();
    }
}

TEST_F(TScanControlTest, ALibraryThatCannotTellTheSourceStateLeavesTheScanWaiting)
{
    Configure(11882, Recording(1), "Loop=0");
    TDVBCoreTable table = Library->Table();
    table.DVBGetSourceState = nullptr;
    TEpgStore store;
    TSettingsFile settings(Folder / "Orbilista.ini");
    TScanControl scan(table, store, settings, TFolders(Folder.Folder()), Clock);
    ASSERT_EQ(scan.BeginScan(1), TBeginResult::Started);
    const TScanProgress progress = PollUntilDone(scan, 300ms);
    EXPECT_FALSE(progress.Complete);
    EXPECT_EQ(progress.Failure, "");
    EXPECT_TRUE(scan.CardOpen());
    EXPECT_EQ(scan.Phase(), TScanPhase::MediaHighway);
}

} // namespace

TEST_F(TScanControlTest, TheScanEndWritesTheXmltvFileBesideTheGuideAndReportsItsFailureApart)
{
    Configure(11881, Recording(3), "Loop=1");
    const std::string settingsText = Folder.Read("Orbilista.ini");
    struct TCase
    {
        const char* Name;
        const char* ProviderSection; ///< appended to the settings
        bool FolderInPlace;          ///< a folder where the XMLTV file goes
        bool XmltvOk;
    };
    for (const TCase row : {TCase{"written", "[Canal Demo]\r\nTimeZone=Europe/Madrid\r\n", false, true},
                            TCase{"unknown zone", "[Canal Demo]\r\nTimeZone=Mars/Olympus\r\n", false, false},
                            TCase{"folder in its place", "", true, false}}) {
        SCOPED_TRACE(row.Name);
        std::filesystem::remove_all(Folder / "orbilista");
        std::filesystem::create_directories(Folder / "orbilista");
        if (row.FolderInPlace) std::filesystem::create_directory(Folder / "orbilista" / "Canal Demo.xmltv");
        Folder.Write("Orbilista.ini", settingsText + row.ProviderSection);
        TEpgStore store;
        TSettingsFile settings(Folder / "Orbilista.ini");
        TScanControl scan(Library->Table(), store, settings, TFolders(Folder.Folder()), Clock);
        ASSERT_EQ(scan.BeginScan(1), TBeginResult::Started);
        ASSERT_TRUE(PollUntilDone(scan, 5s).Complete);
        const TScanEnd end = scan.EndScan();
        scan.FinishScan();
        // The guide file is written whatever becomes of the XMLTV file.
        EXPECT_TRUE(end.Save.Ok) << end.Save.Message;
        EXPECT_TRUE(end.Written);
        const std::string xmltv = (Folder / "orbilista" / "Canal Demo.xmltv").string();
        EXPECT_EQ(end.XmltvPath, xmltv);
        EXPECT_EQ(end.Xmltv.Ok, row.XmltvOk) << end.Xmltv.Message;
        EXPECT_EQ(end.XmltvWritten, row.XmltvOk);
        if (row.XmltvOk) {
            EXPECT_NE(Folder.Read("orbilista/Canal Demo.xmltv").find(" +0100\" channel="), std::string::npos);
            EXPECT_GT(end.XmltvCounts.Programmes, 0u);
        } else {
            EXPECT_NE(end.Xmltv.Message.find(xmltv), std::string::npos) << end.Xmltv.Message;
        }
    }
}

TEST(RefusedNotice, SaysWhatWasDroppedWithTheLimitInOneSentence)
{
    struct TRow
    {
        const char* Name;
        std::size_t Programs;
        std::size_t Summaries;
        std::string Notice;
    };
    const TRow rows[] = {
        {"nothing dropped", 0, 0, ""},
        {"one programme", 1, 0, "1 programme dropped: the guide holds at most 65535 programmes"},
        {"programmes", 465, 0, "465 programmes dropped: the guide holds at most 65535 programmes"},
        {"one summary", 0, 1, "1 summary dropped: the guide holds at most 65535 summaries"},
        {"one of each", 1, 1, "1 programme and 1 summary dropped: the guide holds at most 65535 of each"},
        {"both", 1470, 12, "1470 programmes and 12 summaries dropped: the guide holds at most 65535 of each"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(RefusedNotice(row.Programs, row.Summaries), row.Notice);
    }
}
