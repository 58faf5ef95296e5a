// The capture library loaded for real from the program folder and replaying recordings written here: exact
// payloads per PID whatever garbage surrounds them, the filter and close guarantees, tuning, level and pacing.
#include "UDVBCoreLoader.h"
#include "UTuningBlock.h"

#include "../support/UTempFolder.h"

#include "../support/UCaptureSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr std::uint16_t PID_A = 210;
constexpr std::uint16_t PID_B = 211;
constexpr std::uint16_t PID_OTHER = 18;
using namespace CaptureTest;

/// Each call carries one to five whole payloads.
void ExpectWholePayloadCalls(TSink& sink)
{
    // The reader thread fills the sink while the test runs, so the lengths are read under the
    // sink's lock.
    const std::lock_guard lock(sink.Mutex);
    for (const std::int32_t length : sink.Lengths) {
        EXPECT_GT(length, 0);
        // A packet of 188 bytes has a 4-byte header, which leaves 184 bytes of payload, and five
        // of those make 920.
        EXPECT_LE(length, 920);
        EXPECT_EQ(length % 184, 0) << "length " << length;
    }
}

/// Where two payload streams first differ, as payload number and byte, for a readable failure.
std::string FirstDifference(const std::string& actual, const std::string& expected)
{
    // Stops at the end of the shorter stream, so when one is the beginning of the other the
    // difference is reported where the shorter one ends.
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    // A first difference at byte 400 reads as payload 2, byte 32, since 400 = 2 × 184 + 32.
    // Payloads count from 0.
    return "sizes " + std::to_string(actual.size()) + " / " + std::to_string(expected.size()) +
           ", first difference in payload " + std::to_string(i / 184) + " at byte " + std::to_string(i % 184);
}

// Each test gets a fresh folder, its own sinks and a newly loaded library. A test writes the
// recording and DVBCore.ini, opens with Init, adds its filters and then tunes. The order matters:
// DVBInit reads the configuration, filters are refused before it, and tuning starts the playing.
struct TReplayTest : testing::Test
{
    TTempFolder Folder;
    TSink SinkA, SinkA2, SinkB;
    // Declared last so that it is unloaded (its thread joined) before the sinks and the folder go.
    std::unique_ptr<TDVBCoreLibrary> Library;

    void SetUp() override
    {
        std::filesystem::create_directories(Folder / "recordings");
        // The library itself comes from the build's program folder, but it looks for DVBCore.ini
        // and relative recordings in the temporary folder.
        Library = std::make_unique<TDVBCoreLibrary>(std::filesystem::path(ORBILISTA_PROGRAM_DIR), Folder.Folder());
        ASSERT_TRUE(Library->Loaded()) << Library->Error();
    }
    const TDVBCoreTable& Core() const { return Library->Table(); }

    /// DVBCore.ini with one recording at 11881 MHz plus `more` lines of the replay section.
    void Configure(const std::string& recording, const std::string& more = "Loop=0\r\n")
    {
        // Rate=0 leaves playing unpaced, so tests do not wait for real time. A test that passes
        // `more` replaces the Loop=0 line and has to name Loop itself if it depends on it.
        Folder.Write("DVBCore.ini", "[Replay]\r\n; test recording\r\n11881=" + recording + "\r\nRate=0\r\n" + more);
    }
    void Record(const std::string& bytes, const std::string& name = "recordings/a.ts") { Folder.Write(name, bytes); }

    std::int32_t Init() const
    {
        // An adapter number no machine has, so that a card in the test machine never stands in for a replay.
        const TDVBCardType card = 99;
        return Core().DVBInit(&card);
    }
    void Tune(std::int32_t megahertz) const
    {
        const TTuningBlock block = MakeTuningBlock({.Freq = megahertz}, 0).Block;
        // The result is dropped on purpose: DVBParams reports failure for a frequency without a
        // recording, and some tests tune to one deliberately.
        Core().DVBParams(block.data(), DVBPARAMS_MODE);
    }
    std::uint32_t Filter(std::uint16_t pid, TSink& sink) const
    {
        // The sink travels as the callback's argument and must therefore stay alive until the
        // filter is removed or the library is closed.
        return Core().DVBAddFilter(pid, &TSink::Collect, sink.Argument(), 0, 0, 0);
    }
    std::uint16_t Level() const
    {
        TTunerInfo info;
        // Filling with 0xFF first means that a byte the library leaves unwritten shows up below as
        // a failure instead of passing as 0.
        info.fill(0xFF);
        EXPECT_EQ(Core().DVBGetTunerInfo(info.data()), 0);
        for (std::size_t i = 0; i < info.size(); ++i) {
            if (i != TUNER_INFO_LEVEL_OFFSET && i != TUNER_INFO_LEVEL_OFFSET + 1) {
                EXPECT_EQ(info[i], 0) << "byte " << i;
            }
        }
        // The level is stored with its low byte first: 77 comes as 77 and 0.
        return static_cast<std::uint16_t>(info[TUNER_INFO_LEVEL_OFFSET] | info[TUNER_INFO_LEVEL_OFFSET + 1] << 8);
    }
};

TEST(DVBCoreLoader, MissingLibraryIsReportedAndItsStandInsRefuseSafely)
{
    const TTempFolder empty;
    const TDVBCoreLibrary library(empty.Folder());
    EXPECT_FALSE(library.Loaded());
    // The message has to name the library file, so that a user can tell what is missing.
    EXPECT_NE(library.Error().find(TDVBCoreLibrary::FileName()), std::string::npos) << library.Error();
    const TDVBCoreTable& core = library.Table();
    EXPECT_NE(core.DVBGetCoreVer(0), DVBCORE_VERSION);
    const TDVBCardType card = 0;
    EXPECT_NE(core.DVBInit(&card), 0);
    EXPECT_EQ(core.DVBAddFilter(PID_A, &TSink::Collect, 0, 0, 0, 0), 0u);
    // Closing succeeds even here, so shutdown code can run without knowing whether the library
    // loaded.
    EXPECT_EQ(core.DVBClose(-1), 0);
}

TEST_F(TReplayTest, ReportsTheVersionTheProgramExpects)
{
    // The number is written out instead of using DVBCORE_VERSION, so changing that constant alone
    // does not change what is expected of the library.
    EXPECT_EQ(Core().DVBGetCoreVer(0), 196625);
}

TEST_F(TReplayTest, InitOpensOnlyAReplayWhoseRecordingOpens)
{
    // The recording is there for each row, so a row that fails to open does so because of its
    // DVBCore.ini.
    Record(Packet(PID_A, 0));
    struct TRow
    {
        const char* Name;
        const char* Ini; // nullptr: no DVBCore.ini at all
        bool Opens;
    };
    const std::string absolute = "[Replay]\r\n11881=" + (Folder / "recordings/a.ts").string() + "\r\n";
    // Opening needs at least one frequency whose recording can be opened as a file. Rate and Loop
    // are settings, not frequencies, and missing recordings beside a good one do no harm.
    const TRow rows[] = {
        {"no DVBCore.ini", nullptr, false},
        {"no replay section", "[Other]\r\n11881=recordings/a.ts\r\n", false},
        {"no recording, only play settings", "[Replay]\r\nRate=0\r\nLoop=1\r\n", false},
        {"recording that does not exist", "[Replay]\r\n11881=recordings/missing.ts\r\n", false},
        {"recording that is a folder", "[Replay]\r\n11881=recordings\r\n", false},
        {"empty recording path", "[Replay]\r\n11881=\r\n", false},
        {"relative recording, names in another case", "[REPLAY]\r\n11881=recordings/a.ts\r\nloop=0\r\n", true},
        {"absolute recording", absolute.c_str(), true},
        {"one good recording among missing ones", "[Replay]\r\n10700=x.ts\r\n11881=recordings/a.ts\r\n", true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Removes the previous row's file, without which the row that has no DVBCore.ini would
        // read an old one.
        std::filesystem::remove(Folder / "DVBCore.ini");
        if (row.Ini) Folder.Write("DVBCore.ini", row.Ini);
        EXPECT_EQ(Init() == 0, row.Opens);
        // A card that did not open takes no filter.
        const std::uint32_t handle = Filter(PID_A, SinkA);
        EXPECT_EQ(handle != 0, row.Opens);
        // Closes after each row, opened or not, so the next DVBInit starts from a closed card.
        EXPECT_EQ(Core().DVBClose(-1), 0);
    }
}

TEST_F(TReplayTest, InitWithoutAProgramFolderFails)
{
    // The configuration and the recording are both good, which leaves the empty folder as the only
    // reason to fail.
    Configure("recordings/a.ts");
    Record(Packet(PID_A, 0));
    const TDVBCoreLibrary second(std::filesystem::path(ORBILISTA_PROGRAM_DIR), "");
    ASSERT_TRUE(second.Loaded());
    // Init goes through the fixture's library, not through `second`. The test counts on both
    // objects reaching the same loaded library, where the empty folder given last replaces the
    // fixture's folder.
    EXPECT_NE(Init(), 0);
}

TEST_F(TReplayTest, RefusesFiltersItCannotServe)
{
    Configure("recordings/a.ts");
    Record(Packet(PID_A, 0));
    ASSERT_EQ(Init(), 0);
    // A PID has 13 bits, so 8191 is the highest and 8192 the first one out of range. The accepted
    // 8191 below checks the limit from the other side.
    EXPECT_EQ(Core().DVBAddFilter(8192, &TSink::Collect, 0, 0, 0, 0), 0u);
    EXPECT_EQ(Core().DVBAddFilter(-1, &TSink::Collect, 0, 0, 0, 0), 0u);
    EXPECT_EQ(Core().DVBAddFilter(PID_A, nullptr, 0, 0, 0, 0), 0u);
    EXPECT_NE(Core().DVBAddFilter(8191, &TSink::Collect, SinkA.Argument(), 0, 0, 0), 0u);
    // 0 is what DVBAddFilter returns on failure, so it must not be accepted as a handle here.
    EXPECT_NE(Core().DVBDelFilter(0), 0);
    EXPECT_NE(Core().DVBDelFilter(12345), 0);
}

TEST_F(TReplayTest, DeliversExactlyEachPidsPayloadsInOrder)
{
    // Two filtered PIDs in runs longer and shorter than five, an unfiltered PID between them, garbage (one
    // piece holding a false sync byte) at the start and in the middle, and a truncated last packet.
    std::string recording = std::string("\x01\x02\x47\x03", 4);
    // What each PID should deliver is built beside the recording, from the same running numbers,
    // so a lost, repeated or swapped payload shows in the comparison.
    std::string expectedA, expectedB;
    std::uint32_t a = 0, b = 0;
    for (int round = 0; round < 12; ++round) {
        // The run length goes 0, 1, 2 up to 7 and starts again at round 8, so there are runs
        // below, at and above the five payloads one call can carry.
        for (int i = 0; i < round % 8; ++i, ++a) {
            recording += Packet(PID_A, a);
            expectedA += Payload(PID_A, a);
        }
        recording += Packet(PID_OTHER, 9999);
        // Multiplying by 5 mixes the lengths: the rounds give 0, 5, 3, 1, 6, 4, 2 and then repeat,
        // so the runs of the two PIDs do not grow together.
        for (int i = 0; i < (round * 5) % 7; ++i, ++b) {
            recording += Packet(PID_B, b);
            expectedB += Payload(PID_B, b);
        }
        // The length is given because the text starts with a zero byte, which would otherwise end
        // it at once.
        if (round == 6) recording += std::string("\x00\x47\x11garbage", 10);
    }
    // Only 100 of the 188 bytes are there, and the payload is not added to what is expected, so
    // delivering it would fail the test.
    recording += Packet(PID_A, 5000).substr(0, 100);
    Record(recording);
    Configure("recordings/a.ts");

    ASSERT_EQ(Init(), 0);
    // Filters before tuning, so that the first packets are not played before anyone listens.
    ASSERT_NE(Filter(PID_A, SinkA), 0u);
    ASSERT_NE(Filter(PID_B, SinkB), 0u);
    // A second filter on the same PID has to receive the complete stream too, not share it with
    // the first.
    ASSERT_NE(Filter(PID_A, SinkA2), 0u);
    Tune(11881);

    EXPECT_TRUE(SinkA.WaitFor(expectedA.size()));
    EXPECT_TRUE(SinkB.WaitFor(expectedB.size()));
    EXPECT_TRUE(SinkA2.WaitFor(expectedA.size()));
    std::this_thread::sleep_for(50ms); // played once: nothing more may come
    const std::pair<TSink*, const std::string*> filters[] = {
        {&SinkA, &expectedA}, {&SinkB, &expectedB}, {&SinkA2, &expectedA}};
    for (const auto& [sink, expected] : filters) {
        const std::string received = sink->Received();
        // Compared inside EXPECT_TRUE so that a failure prints the place of the difference and not
        // kilobytes of binary data.
        EXPECT_TRUE(received == *expected) << FirstDifference(received, *expected);
        ExpectWholePayloadCalls(*sink);
    }
    // Runs of up to seven packets: some calls must have gathered several payloads.
    EXPECT_LT(SinkA.Calls.load(), static_cast<int>(a));
}

TEST_F(TReplayTest, ALongRecordingPlaysWholeOnEveryPass)
{
    // Megabytes, so that the file is read in many pieces: odd runs of garbage put the packets at every offset
    // against the pieces, and the loop must start each pass cleanly at the first byte again.
    std::string recording, expected;
    // 12,000 packets of 188 bytes make about 2.2 MB. Three of four carry PID_A, so one pass
    // delivers 9,000 payloads.
    for (std::uint32_t i = 0; i < 12'000; ++i) {
        // The garbage is 1 to 13 bytes long: at packet 350 it is 1 + 350 % 13 = 13 bytes. None of
        // these lengths is a multiple of 188, so each one shifts the packets that follow.
        if (i % 700 == 350) recording += std::string(1 + i % 13, '\x2A');
        recording += Packet(i % 4 ? PID_A : PID_OTHER, i);
        if (i % 4) expected += Payload(PID_A, i);
    }
    Record("\x01\x02" + recording);
    Configure("recordings/a.ts", "Loop=1\r\n");
    ASSERT_EQ(Init(), 0);
    ASSERT_NE(Filter(PID_A, SinkA), 0u);
    Tune(11881);
    ASSERT_TRUE(SinkA.WaitFor(2 * expected.size()));
    const std::string twice = expected + expected;
    // The loop goes on while the test compares, so a third pass may already have begun. Only the
    // first two are looked at.
    const std::string received = SinkA.Received().substr(0, twice.size());
    EXPECT_TRUE(received == twice) << FirstDifference(received, twice);
    ExpectWholePayloadCalls(SinkA);
}

TEST_F(TReplayTest, FindsPacketsAgainInBrokenRecordings)
{
    // p holds the packets and q the payloads belonging to them, under the same index, so the rows
    // can be read side by side.
    std::string p[5], q[5];
    for (std::uint32_t i = 0; i < 5; ++i) {
        p[i] = Packet(PID_A, i);
        q[i] = Payload(PID_A, i);
    }
    const std::string garbage = "xyz";
    struct TRow
    {
        const char* Name;
        std::string Recording;
        std::string Expected;
    };
    // Out of step, a sync byte counts only when another follows a packet later (or the file ends there).
    const TRow rows[] = {
        {"empty file", "", ""},
        {"garbage only", std::string(1000, '\x55'), ""},
        {"single packet", p[0], q[0]},
        {"garbage before the first packet", "junk" + p[0] + p[1] + p[2], q[0] + q[1] + q[2]},
        {"sync byte in garbage is no packet start", std::string("\x47zz", 3) + p[0] + p[1], q[0] + q[1]},
        {"garbage between packets", p[0] + p[1] + garbage + p[2] + p[3] + std::string(400, '\x01') + p[4],
         q[0] + q[1] + q[2] + q[3] + q[4]},
        {"a lone packet between garbage cannot be told from garbage", p[0] + p[1] + garbage + p[2] + garbage + p[3],
         q[0] + q[1] + q[3]},
        {"truncated last packet is dropped", p[0] + p[1] + p[2] + p[3].substr(0, 187), q[0] + q[1] + q[2]},
        {"only a truncated packet", p[0].substr(0, 100), ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Record(row.Recording);
        Configure("recordings/a.ts");
        ASSERT_EQ(Init(), 0);
        ASSERT_NE(Filter(PID_A, SinkA), 0u);
        Tune(11881);
        // The result is not checked: if too little arrives, the comparison below says where it
        // differs. The pause after it gives surplus payloads time to show up.
        SinkA.WaitFor(row.Expected.size());
        std::this_thread::sleep_for(30ms);
        const std::string received = SinkA.Received();
        EXPECT_TRUE(received == row.Expected) << FirstDifference(received, row.Expected);
        // The card is closed before the sink is reset and before the next row rewrites the
        // recording, so no callback of this row can reach the next one.
        EXPECT_EQ(Core().DVBClose(-1), 0);
        SinkA.Reset();
    }
}

TEST_F(TReplayTest, TuningSelectsTheRecordingOfTheFrequency)
{
    // The packet numbers tell the recordings apart: 1 and 2 are in a.ts, 30 and 31 in b.ts.
    Record(Packet(PID_A, 1) + Packet(PID_A, 2));
    Record(Packet(PID_A, 30) + Packet(PID_A, 31), "recordings/b.ts");
    // The second frequency goes in through `more`, which lands in the same [Replay] section.
    Configure("recordings/a.ts", "Loop=0\r\n12012=recordings/b.ts\r\n");
    ASSERT_EQ(Init(), 0);
    ASSERT_NE(Filter(PID_A, SinkA), 0u);

    Tune(10700); // no recording: nothing plays
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(SinkA.Calls.load(), 0);

    Tune(12012);
    ASSERT_TRUE(SinkA.WaitFor(2 * 184));
    Tune(11881);
    // The sink is not reset between tunings, so this waits for the total of both recordings, two
    // payloads each. The comparison then also checks that they came in the order tuned.
    ASSERT_TRUE(SinkA.WaitFor(4 * 184));
    EXPECT_EQ(SinkA.Received(), Payload(PID_A, 30) + Payload(PID_A, 31) + Payload(PID_A, 1) + Payload(PID_A, 2));
}

TEST_F(TReplayTest, LevelIsReportedWhileAReplayPlays)
{
    Record(Packet(PID_A, 0));
    Configure("recordings/a.ts", "Loop=0\r\nLevel=77\r\n");
    EXPECT_EQ(Level(), 0); // not open
    ASSERT_EQ(Init(), 0);
    Tune(11881);
    // Read straight after tuning, without a wait. The single packet may or may not have been
    // played by then, so the level must not depend on how far the reader has come.
    EXPECT_EQ(Level(), 77);
    Tune(10700); // a frequency without a recording has no signal
    EXPECT_EQ(Level(), 0);
    EXPECT_EQ(Core().DVBClose(-1), 0);
    EXPECT_EQ(Level(), 0);

    Configure("recordings/a.ts", "Level=250\r\n"); // out of range: the most there is
    ASSERT_EQ(Init(), 0);
    Tune(11881);
    // 250 is brought down to 100, not refused: the card opens and plays as usual.
    EXPECT_EQ(Level(), 100);
}

TEST_F(TReplayTest, TellsWhenTheTunedSourceCanDeliverNothingMore)
{
    ASSERT_NE(Core().DVBGetSourceState, nullptr);
    const auto state = [&] { return Core().DVBGetSourceState(0); };
    // The reader thread changes the state in its own time, so this polls until the wanted value
    // appears or the time is up. The state is read once more at the end, which decides the result.
    const auto eventually = [&](std::int32_t wanted) {
        const auto deadline = TClock::now() + TIMEOUT;
        while (state() != wanted && TClock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return state() == wanted;
    };
    std::string packets, payloads;
    // Two of three packets carry PID_A, so one pass delivers 20 payloads, or 3,680 bytes.
    for (std::uint32_t i = 0; i < 30; ++i) {
        packets += Packet(i % 3 ? PID_A : PID_OTHER, i);
        if (i % 3) payloads += Payload(PID_A, i);
    }
    struct TRow
    {
        const char* Name;
        std::string Recording;
        const char* Loop;
        std::int32_t State; // once the reader has read as far as it will
    };
    // ENDED and EMPTY differ in whether the recording held any packet at all. Packets of other
    // PIDs still count, so the last row ends instead of being empty, and looping does not help a
    // recording without packets.
    const TRow rows[] = {
        {"played once to its end", packets, "Loop=0", DVB_SOURCE_ENDED},
        {"looping never ends", packets, "Loop=1", DVB_SOURCE_DELIVERING},
        {"empty, played once", "", "Loop=0", DVB_SOURCE_EMPTY},
        {"empty, looping", "", "Loop=1", DVB_SOURCE_EMPTY},
        {"garbage only", std::string(1000, '\x55'), "Loop=1", DVB_SOURCE_EMPTY},
        {"none of the filtered PIDs, played once", Packet(PID_OTHER, 1), "Loop=0", DVB_SOURCE_ENDED},
    };
    EXPECT_EQ(state(), DVB_SOURCE_DELIVERING); // not open
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Only the rows that play `packets` carry the filtered PID, so the others must end without
        // a single payload.
        const std::string expected = row.Recording == packets ? payloads : "";
        Record(row.Recording);
        Configure("recordings/a.ts", std::string(row.Loop) + "\r\n");
        ASSERT_EQ(Init(), 0);
        EXPECT_EQ(state(), DVB_SOURCE_DELIVERING); // not tuned
        ASSERT_NE(Filter(PID_A, SinkA), 0u);
        Tune(11881);
        if (row.State == DVB_SOURCE_DELIVERING) {
            // Receiving twice the payloads proves that the end of the recording was passed at
            // least once, which is the moment when a wrong ENDED would show.
            ASSERT_TRUE(SinkA.WaitFor(2 * payloads.size())); // looped
            EXPECT_EQ(state(), DVB_SOURCE_DELIVERING);
        } else {
            ASSERT_TRUE(eventually(row.State));
            // Told only after the last callback: everything the recording held has been delivered.
            EXPECT_EQ(SinkA.Received(), expected);
        }
        // A frequency with no recording, and no card opened: known as soon as it is tuned.
        Tune(11882);
        // Checked without polling, because this state must already hold when DVBParams returns.
        EXPECT_EQ(state(), DVB_SOURCE_NONE);
        // Tuning the recording again plays it again.
        SinkA.Reset();
        Tune(11881);
        // Only a recording that ends can be compared as a whole. The looping one has no last
        // payload, and the empty ones have nothing to compare.
        if (row.State == DVB_SOURCE_ENDED) {
            EXPECT_TRUE(eventually(DVB_SOURCE_ENDED));
            EXPECT_EQ(SinkA.Received(), expected);
        }
        EXPECT_EQ(Core().DVBClose(-1), 0);
        // Closing forgets the tuned source, so the state is again the one of a card that was never
        // tuned.
        EXPECT_EQ(state(), DVB_SOURCE_DELIVERING);
        SinkA.Reset();
    }
}

TEST_F(TReplayTest, ARecordingGoneSinceInitCountsAsEnded)
{
    Record(Packet(PID_A, 0));
    Configure("recordings/a.ts", "Loop=1\r\n");
    ASSERT_EQ(Init(), 0);
    // The file goes only after DVBInit, which would have refused a recording it could not open.
    // The reader therefore meets the missing file when it is tuned.
    std::filesystem::remove(Folder / "recordings/a.ts");
    ASSERT_NE(Filter(PID_A, SinkA), 0u);
    Tune(11881);
    const auto deadline = TClock::now() + TIMEOUT;
    while (Core().DVBGetSourceState(0) == DVB_SOURCE_DELIVERING && TClock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // Loop=1 does not keep it waiting for the file to come back, and the state is ENDED, not
    // EMPTY, although nothing was delivered.
    EXPECT_EQ(Core().DVBGetSourceState(0), DVB_SOURCE_ENDED);
}

TEST_F(TReplayTest, NoCallbackRunsOrComesOnceDelFilterReturns)
{
    using TContext = TDelFilterProbe;
    const auto callback = &TDelFilterProbe::Callback;
    std::string recording;
    for (std::uint32_t i = 0; i < 40; ++i)
        recording += Packet(i % 2 ? PID_A : PID_B, i);
    Record(recording);
    Configure("recordings/a.ts", "Loop=1\r\n");
    ASSERT_EQ(Init(), 0);
    ASSERT_NE(Filter(PID_B, SinkB), 0u); // keeps the reader busy between the cycles
    Tune(11881);

    // One counter is shared by all 300 probes, so a fault in any cycle is still seen at the end.
    std::atomic<int> faults{0};
    std::vector<std::unique_ptr<TContext>> contexts; // kept until the end, so a late call is counted, not a crash
    for (int cycle = 0; cycle < 300; ++cycle) {
        auto& context = *contexts.emplace_back(std::make_unique<TContext>());
        context.Faults = &faults;
        const std::uint32_t handle =
            Core().DVBAddFilter(PID_A, callback, reinterpret_cast<std::intptr_t>(&context), 0, 0, 0);
        ASSERT_NE(handle, 0u);
        // Even cycles wait for a first callback, so the filter is removed while packets are
        // flowing. Odd cycles remove it at once, possibly before it was ever called.
        if (cycle % 2 == 0) {
            const auto deadline = TClock::now() + TIMEOUT;
            while (context.Calls == 0 && TClock::now() < deadline)
                std::this_thread::yield();
        }
        ASSERT_EQ(Core().DVBDelFilter(handle), 0);
        // DVBDelFilter has to wait for a callback that is already running on the reader thread, so
        // none may be in progress once it has returned.
        EXPECT_FALSE(context.InCall) << "cycle " << cycle;
        // Set only after the removal has returned: from here on the probe counts a call as a
        // fault.
        context.Removed = true;
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(faults.load(), 0);
    // The first probe belongs to cycle 0, which waited for a callback. Without this check the test
    // would also pass if no probe were ever called.
    EXPECT_GT(contexts.front()->Calls.load(), 0);
}

TEST_F(TReplayTest, DelFilterFromItsOwnCallbackStopsItWithoutWaiting)
{
    struct TContext
    {
        const TDVBCoreTable* Core = nullptr;
        // Written by the test and read on the reader thread, hence atomic.
        std::atomic<std::uint32_t> Handle{0};
        std::atomic<int> Calls{0};
    };
    const auto callback = [](const std::uint8_t*, std::int32_t, std::intptr_t argument) {
        auto& context = *reinterpret_cast<TContext*>(argument);
        // Runs on the reader thread, so waiting here for the running callback to finish would mean
        // waiting for itself.
        if (context.Calls++ == 0) context.Core->DVBDelFilter(context.Handle);
    };
    // PID_A comes twice in each pass, so a filter that went on for only the rest of the pass would
    // already be caught.
    Record(Packet(PID_A, 0) + Packet(PID_B, 1) + Packet(PID_A, 2));
    Configure("recordings/a.ts", "Loop=1\r\n");
    ASSERT_EQ(Init(), 0);
    TContext context;
    context.Core = &Core();
    // The handle is stored before tuning starts the packets, so the callback finds it set.
    context.Handle = Core().DVBAddFilter(PID_A, callback, reinterpret_cast<std::intptr_t>(&context), 0, 0, 0);
    ASSERT_NE(Filter(PID_B, SinkB), 0u);
    Tune(11881);
    // PID_B occurs once in a pass, so ten payloads mean ten passes, in which PID_A came up twenty
    // times. Only the first may have reached the callback.
    ASSERT_TRUE(SinkB.WaitFor(10 * 184)); // several loops played since
    EXPECT_EQ(context.Calls.load(), 1);
    // The context lives on this test's stack, so the reader has to be stopped before it goes.
    EXPECT_EQ(Core().DVBClose(-1), 0);
}

TEST_F(TReplayTest, CloseEndsDeliveryPromptlyAndCanBeRepeated)
{
    EXPECT_EQ(Core().DVBClose(-1), 0); // before any DVBInit
    std::string recording;
    for (std::uint32_t i = 0; i < 20; ++i)
        recording += Packet(PID_A, i);
    Record(recording);
    Configure("recordings/a.ts", "Loop=1\r\n");

    // The second opening shows that a close leaves nothing behind that hinders the next DVBInit.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        ASSERT_EQ(Init(), 0);
        ASSERT_NE(Filter(PID_A, SinkA), 0u);
        Tune(11881);
        // The recording has 20 packets, so 40 payloads are two full passes.
        ASSERT_TRUE(SinkA.WaitFor(40 * 184)); // looped at least once
        const auto start = TClock::now();
        EXPECT_EQ(Core().DVBClose(-1), 0);
        EXPECT_LT(TClock::now() - start, 1s);
        // Set only once DVBClose has returned, so a callback that comes later is counted in
        // LateCalls. The pause gives it time to come.
        SinkA.Stopped = true;
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(SinkA.LateCalls.load(), 0);
        EXPECT_EQ(Core().DVBClose(-1), 0);   // again: nothing left to close
        EXPECT_EQ(Filter(PID_A, SinkA), 0u); // closed: no filter until the next DVBInit
        ExpectWholePayloadCalls(SinkA);
        SinkA.Reset();
    }
}

TEST_F(TReplayTest, CloseFromACallbackStopsDeliveryWithoutDeadlock)
{
    struct TContext
    {
        const TDVBCoreTable* Core = nullptr;
        std::atomic<int> Calls{0};
    };
    const auto callback = [](const std::uint8_t*, std::int32_t, std::intptr_t argument) {
        auto& context = *reinterpret_cast<TContext*>(argument);
        // This close runs on the reader thread, which cannot join itself. It can only stop the
        // delivery, and the join is left to a later close from another thread.
        if (context.Calls++ == 0) context.Core->DVBClose(-1);
    };
    Record(Packet(PID_A, 0) + Packet(PID_OTHER, 1) + Packet(PID_A, 2));
    Configure("recordings/a.ts", "Loop=1\r\n");
    ASSERT_EQ(Init(), 0);
    TContext context;
    context.Core = &Core();
    ASSERT_NE(Core().DVBAddFilter(PID_A, callback, reinterpret_cast<std::intptr_t>(&context), 0, 0, 0), 0u);
    Tune(11881);
    const auto deadline = TClock::now() + TIMEOUT;
    while (context.Calls == 0 && TClock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(30ms);
    // The second PID_A packet of the pass must not arrive either, so delivery ends with the
    // callback that closed the card.
    EXPECT_EQ(context.Calls.load(), 1);
    EXPECT_EQ(Core().DVBClose(-1), 0); // joins the stopped reader
    ASSERT_EQ(Init(), 0);              // and the card opens again
    ASSERT_NE(Filter(PID_A, SinkA), 0u);
    Tune(11881);
    EXPECT_TRUE(SinkA.WaitFor(2 * 184));
}

TEST_F(TReplayTest, RatePacesTheWholeStream)
{
    // 40 packets of which half are filtered: 60 160 bits at 601 600 bit/s take 100 ms to play.
    std::string recording, expected;
    for (std::uint32_t i = 0; i < 40; ++i) {
        recording += Packet(i % 2 ? PID_A : PID_OTHER, i);
        if (i % 2) expected += Payload(PID_A, i);
    }
    Record(recording);
    // Written directly because Configure puts Rate=0 into the file.
    Folder.Write("DVBCore.ini", "[Replay]\r\n11881=recordings/a.ts\r\nRate=601600\r\nLoop=0\r\n");
    ASSERT_EQ(Init(), 0);
    ASSERT_NE(Filter(PID_A, SinkA), 0u);
    // Taken before tuning, since the playing starts there and a later start would make the
    // measured time too short.
    const auto start = TClock::now();
    Tune(11881);
    ASSERT_TRUE(SinkA.WaitFor(expected.size()));
    // The last packet is a filtered one, so the full 100 ms have to pass, less some tolerance.
    // Were only the filtered half counted, it would take 50 ms and fail. There is no upper limit,
    // so a slow machine does not matter.
    EXPECT_GE(TClock::now() - start, 80ms);
    EXPECT_EQ(SinkA.Received(), expected);
}

TEST_F(TReplayTest, ALoopWithNothingToDeliverDoesNotSpin)
{
    std::string recording;
    for (std::uint32_t i = 0; i < 20; ++i)
        recording += Packet(PID_OTHER, i);
    Record(recording);
    Configure("recordings/a.ts", "Loop=1\r\n");
    ASSERT_EQ(Init(), 0);
    Tune(11881);
    std::this_thread::sleep_for(20ms);   // no filter yet
    ASSERT_NE(Filter(PID_A, SinkA), 0u); // a PID the recording does not carry
    // std::clock counts processor time, not elapsed time, so the sleep below costs next to nothing
    // unless the reader thread is working.
    const std::clock_t cpuStart = std::clock();
    std::this_thread::sleep_for(200ms);
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    // 0.05 s is a quarter of the 200 ms slept. A reader looping without a pause would use up far
    // more than that.
    EXPECT_LT(cpuSeconds, 0.05) << "the reader thread kept re-reading the recording";
    EXPECT_EQ(SinkA.Calls.load(), 0);
}

} // namespace
