// The library instance driving a stand-in card whose DVR stream is a pipe: opening, the choice between replay
// and card, exact payloads per PID, the filter and close guarantees under load, a card that fails or is pulled
// out, the signal level and the recording of a card tuning.
#include "test_dvbcore_card_fake.h"

#include "UDVBCoreInstance.h"
#include "UTuningBlock.h"

#include "../support/UTempFolder.h"

#include "../support/UCaptureSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr std::uint16_t PID_A = 210;
constexpr std::uint16_t PID_B = 211;
constexpr std::uint16_t PID_OTHER = 18;
constexpr TDVBCardType CARD = 3;
constexpr std::int32_t REPLAY_MHZ = 11881;
constexpr std::int32_t CARD_MHZ = 12012;
using namespace CaptureTest;

/// A packet nobody filters, written after the last one of a stream: a packet comes only once the stream shows
/// where it ends.
std::string Follower()
{
    return Packet(PID_OTHER, 0);
}

template <typename TCondition> bool Eventually(TCondition condition)
{
    const auto deadline = TClock::now() + TIMEOUT;
    while (!condition()) {
        if (TClock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct TCardInstanceTest : testing::Test
{
    TTempFolder Folder;
    TFakeCard Fake;
    TSink SinkA, SinkA2, SinkB;
    // Declared last so that its reader thread is joined before the sinks and the card go.
    std::unique_ptr<TDVBCoreInstance> Core = std::make_unique<TDVBCoreInstance>(Fake);

    void SetUp() override { Core->SetProgramFolder(Folder.Folder().c_str()); }

    /// DVBCore.ini replaying one recording at REPLAY_MHZ, plus `more` lines.
    void Configure(const std::string& more = "")
    {
        std::filesystem::create_directories(Folder / "recordings");
        Folder.Write("recordings/a.ts", Packet(PID_A, 900) + Packet(PID_A, 901));
        Folder.Write("DVBCore.ini",
                     "[Replay]\r\n" + std::to_string(REPLAY_MHZ) + "=recordings/a.ts\r\nLoop=0\r\nLevel=77\r\n" + more);
    }
    std::int32_t Init(TDVBCardType card = CARD) const { return Core->Init(&card); }
    std::int32_t Tune(std::int32_t megahertz, std::int32_t diseqc = 0) const
    {
        const TTuningBlock block = MakeTuningBlock({.Freq = megahertz, .Pol = false, .Diseqc = diseqc}, 0).Block;
        return Core->Params(block.data());
    }
    std::uint32_t Filter(std::uint16_t pid, TSink& sink) const
    {
        return Core->AddFilter(pid, &TSink::Collect, sink.Argument());
    }
    std::uint16_t Level() const
    {
        TTunerInfo info{};
        Core->GetTunerInfo(info.data());
        return static_cast<std::uint16_t>(info[TUNER_INFO_LEVEL_OFFSET] | info[TUNER_INFO_LEVEL_OFFSET + 1] << 8);
    }
    /// Waits until the demux passes exactly `pids`: the reader has taken the filters up.
    bool DemuxPasses(const std::vector<std::uint16_t>& pids) const
    {
        return Eventually([&] { return Fake.DemuxPids() == pids; });
    }
    bool LogHas(const std::string& line) const
    {
        const auto log = Fake.Log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST_F(TCardInstanceTest, InitOpensTheCardOfTheCardTypeOrElseOnlyAReplay)
{
    struct TRow
    {
        const char* Name;
        TDVBCardType Card;
        bool Busy;
        bool Replay;
        bool Opens;
    };
    const TRow rows[] = {
        {"card there", CARD, false, false, true},     {"card there, replay too", CARD, false, true, true},
        {"adapter missing", 99, false, false, false}, {"adapter missing, replay configured", 99, false, true, true},
        {"card busy", CARD, true, false, false},      {"card busy, replay configured", CARD, true, true, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        std::filesystem::remove(Folder / "DVBCore.ini");
        if (row.Replay) Configure();
        Fake.Configure([&](TFakeCard::TConfig& config) { config.FrontendBusy = row.Busy; });
        EXPECT_EQ(Init(row.Card) == 0, row.Opens);
        const bool card = row.Card == CARD && !row.Busy;
        EXPECT_EQ(Fake.OpenDevices(), card ? 2 : 0);
        // A frequency without a recording is taken only by a card.
        EXPECT_EQ(Tune(CARD_MHZ) == 0, row.Opens && card);
        EXPECT_EQ(Core->Close(), 0);
        EXPECT_EQ(Fake.OpenDevices(), 0);
    }
}

TEST_F(TCardInstanceTest, DeliversExactlyEachPidsPayloadsFromTheCard)
{
    ASSERT_EQ(Init(), 0);
    ASSERT_NE(Filter(PID_A, SinkA), 0u);
    ASSERT_NE(Filter(PID_B, SinkB), 0u);
    ASSERT_NE(Filter(PID_A, SinkA2), 0u);
    ASSERT_EQ(Tune(CARD_MHZ, 22), 0);
    ASSERT_TRUE(DemuxPasses({PID_A, PID_B}));
    EXPECT_TRUE(LogHas("command e0 10 38 f7")); // port 2, 18 V, high band
    EXPECT_TRUE(LogHas("tune DVB-S 1412000 kHz 27500000"));

    // Garbage before the first packet, runs shorter and longer than five, a packet with the error bit, a PID
    // nobody filters (a demux lagging behind a removed filter), garbage in the middle, all in odd-sized writes.
    std::string stream = std::string("\x01\x47\x02", 3);
    std::string expectedA, expectedB;
    std::uint32_t a = 0, b = 0;
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < round % 8; ++i, ++a) {
            stream += Packet(PID_A, a);
            expectedA += Payload(PID_A, a);
        }
        stream += Packet(PID_A, 7777, true);
        stream += Packet(PID_OTHER, 1);
        for (int i = 0; i < (round * 5) % 7; ++i, ++b) {
            stream += Packet(PID_B, b);
            expectedB += Payload(PID_B, b);
        }
        if (round == 4) stream += "garbage";
    }
    stream += Follower();
    for (std::size_t at = 0; at < stream.size(); at += 301)
        ASSERT_TRUE(Fake.Stream(stream.substr(at, 301)));

    EXPECT_TRUE(SinkA.WaitFor(expectedA.size()));
    EXPECT_TRUE(SinkB.WaitFor(expectedB.size()));
    EXPECT_TRUE(SinkA2.WaitFor(expectedA.size()));
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(SinkA.Received() == expectedA);
    EXPECT_TRUE(SinkB.Received() == expectedB);
    EXPECT_TRUE(SinkA2.Received() == expectedA);
    EXPECT_TRUE(SinkA.WholePayloadCalls());
    EXPECT_TRUE(SinkB.WholePayloadCalls());
}

TEST_F(TCardInstanceTest, ARecordingIsPlayedForItsFrequencyAndTheCardForEveryOther)
{
    Configure();
    Fake.Configure([](TFakeCard::TConfig& config) { config.Strength = 0x8000; });
    ASSERT_EQ(Init(), 0);
    ASSERT_NE(Filter(PID_A, SinkA), 0u);

    ASSERT_EQ(Tune(REPLAY_MHZ), 0);
    ASSERT_TRUE(SinkA.WaitFor(2 * 184));
    EXPECT_EQ(SinkA.Received(), Payload(PID_A, 900) + Payload(PID_A, 901));
    EXPECT_EQ(Level(), 77);
    EXPECT_TRUE(Fake.Log().empty()); // the card was not touched
    EXPECT_TRUE(Fake.DemuxPids().empty());
    // Played once: the recording has ended, even though a card is there (it is not tuned to this frequency).
    EXPECT_TRUE(Eventually([&] { return Core->SourceState() == DVB_SOURCE_ENDED; }));

    ASSERT_EQ(Tune(CARD_MHZ), 0);
    EXPECT_EQ(Core->SourceState(), DVB_SOURCE_DELIVERING); // the card takes every other frequency
    ASSERT_TRUE(DemuxPasses({PID_A}));
    EXPECT_TRUE(LogHas("tune DVB-S 1412000 kHz 27500000"));
    EXPECT_TRUE(Eventually([&] { return Level() == 50; }));
    ASSERT_TRUE(Fake.Stream(Packet(PID_A, 5) + Packet(PID_A, 6) + Follower()));
    ASSERT_TRUE(SinkA.WaitFor(4 * 184));
    EXPECT_EQ(SinkA.Received().substr(2 * 184), Payload(PID_A, 5) + Payload(PID_A, 6));

    // Back to the recording: the card passes nothing any more.
    ASSERT_EQ(Tune(REPLAY_MHZ), 0);
    EXPECT_TRUE(DemuxPasses({}));
    EXPECT_TRUE(SinkA.WaitFor(6 * 184));
    EXPECT_EQ(Level(), 77);

    // A frequency below the oscillator is no tuning the card can take, and it has no recording: the card is there
    // but cannot deliver it.
    EXPECT_NE(Tune(9000), 0);
    EXPECT_EQ(Core->SourceState(), DVB_SOURCE_UNTUNABLE);
}

TEST_F(TCardInstanceTest, AnOverflowDropsThePacketItCutAndDeliveryGoesOn)
{
    ASSERT_EQ(Init(), 0);
    ASSERT_NE(Filter(PID_A, SinkA), 0u);
    ASSERT_EQ(Tune(CARD_MHZ), 0);
    ASSERT_TRUE(DemuxPasses({PID_A}));
    ASSERT_TRUE(Fake.Stream(Packet(PID_A, 1) + Packet(PID_A, 2)));
    ASSERT_TRUE(SinkA.WaitFor(184)); // packet 1; packet 2 comes with the next bytes
    const int reads = Fake.DataReads();
    ASSERT_TRUE(Fake.Stream(Packet(PID_A, 3).substr(0, 94))); // the first half of a packet, then bytes are lost
    ASSERT_TRUE(Eventually([&] { return Fake.DataReads() > reads; }));
    Fake.OverflowOnce();
    std::string after;
    for (std::uint32_t i = 10; i < 14; ++i)
        after += Packet(PID_A, i);
    after += Follower();
    ASSERT_TRUE(Fake.Stream(after));

    std::string expected = Payload(PID_A, 1) + Payload(PID_A, 2);
    for (std::uint32_t i = 10; i < 14; ++i)
        expected += Payload(PID_A, i);
    EXPECT_TRUE(SinkA.WaitFor(expected.size()));
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(SinkA.Received() == expected) << SinkA.Received().size() / 184 << " payloads";
}

TEST_F(TCardInstanceTest, NoCallbackRunsOrComesOnceDelFilterReturns)
{
    using TContext = TDelFilterProbe;
    const auto callback = &TDelFilterProbe::Callback;
    ASSERT_EQ(Init(), 0);
    ASSERT_NE(Filter(PID_B, SinkB), 0u); // keeps the PID set from emptying between the cycles
    ASSERT_EQ(Tune(CARD_MHZ), 0);
    ASSERT_TRUE(DemuxPasses({PID_B}));

    std::atomic<bool> writing{true};
    std::thread writer([&] {
        std::string chunk;
        for (std::uint32_t i = 0; i < 40; ++i)
            chunk += Packet(i % 2 ? PID_A : PID_B, i);
        while (writing)
            Fake.Stream(chunk);
    });

    std::atomic<int> faults{0};
    std::vector<std::unique_ptr<TContext>> contexts; // kept to the end, so a late call is counted, not a crash
    for (int cycle = 0; cycle < 200; ++cycle) {
        auto& context = *contexts.emplace_back(std::make_unique<TContext>());
        context.Faults = &faults;
        const std::uint32_t handle = Core->AddFilter(PID_A, callback, reinterpret_cast<std::intptr_t>(&context));
        ASSERT_NE(handle, 0u);
        if (cycle % 2 == 0) Eventually([&] { return context.Calls > 0; });
        ASSERT_EQ(Core->DelFilter(handle), 0);
        EXPECT_FALSE(context.InCall) << "cycle " << cycle;
        context.Removed = true;
    }
    std::this_thread::sleep_for(20ms);
    writing = false;
    writer.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_GT(contexts.front()->Calls.load(), 0);
    EXPECT_TRUE(SinkB.WholePayloadCalls());
}

TEST_F(TCardInstanceTest, ACardThatFailsEndsDeliveryCleanlyAndTheScanWaits)
{
    struct TRow
    {
        const char* Name;
        std::function<void(TFakeCard&)> Fail;
        bool Recovers; // a new tuning delivers again
    };
    const TRow rows[] = {
        {"read errors", [](TFakeCard& fake) { fake.FailReads(-EIO); }, true},
        {"card pulled out", [](TFakeCard& fake) { fake.Unplug(); }, false},
        {"stream ends", [](TFakeCard& fake) { fake.EndStream(); }, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TFakeCard fake;
        TSink sink;
        TDVBCoreInstance core(fake);
        const TTuningBlock block = MakeTuningBlock({.Freq = CARD_MHZ}, 0).Block;
        ASSERT_EQ(core.Init(&CARD), 0);
        ASSERT_NE(core.AddFilter(PID_A, &TSink::Collect, sink.Argument()), 0u);
        ASSERT_EQ(core.Params(block.data()), 0);
        ASSERT_TRUE(Eventually([&] { return fake.DemuxPids() == std::vector<std::uint16_t>{PID_A}; }));
        ASSERT_TRUE(fake.Stream(Packet(PID_A, 1) + Packet(PID_A, 2) + Follower()));
        ASSERT_TRUE(sink.WaitFor(2 * 184));

        row.Fail(fake);
        TTunerInfo info{};
        EXPECT_TRUE(Eventually([&] {
            core.GetTunerInfo(info.data());
            return info[TUNER_INFO_LEVEL_OFFSET] == 0 && fake.DemuxPids().empty();
        }));
        sink.Stopped = true;
        fake.Stream(Packet(PID_A, 3) + Packet(PID_A, 4) + Follower());
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(sink.LateCalls.load(), 0);
        // The card may come back with the next tuning: the scan is told nothing and waits.
        EXPECT_EQ(core.SourceState(), DVB_SOURCE_DELIVERING);

        if (row.Recovers) {
            fake.FailReads(0);
            sink.Stopped = false;
            ASSERT_EQ(core.Params(block.data()), 0); // the scan tunes again
            ASSERT_TRUE(Eventually([&] { return fake.DemuxPids() == std::vector<std::uint16_t>{PID_A}; }));
            ASSERT_TRUE(fake.Stream(Packet(PID_A, 5) + Packet(PID_A, 6) + Follower()));
            EXPECT_TRUE(sink.WaitFor(4 * 184));
            // What came while the card failed was left behind with that tuning.
            EXPECT_EQ(sink.Received(), Payload(PID_A, 1) + Payload(PID_A, 2) + Payload(PID_A, 5) + Payload(PID_A, 6));
        }
        const auto start = TClock::now();
        EXPECT_EQ(core.Close(), 0);
        EXPECT_LT(TClock::now() - start, 1s);
        EXPECT_EQ(fake.OpenDevices(), 0);
    }
}

TEST_F(TCardInstanceTest, CloseRemovesEveryFilterAndClosesTheCardAlsoFromACallback)
{
    struct TContext
    {
        TDVBCoreInstance* Core = nullptr;
        std::atomic<int> Calls{0};
    };
    const auto callback = [](const std::uint8_t*, std::int32_t, std::intptr_t argument) {
        auto& context = *reinterpret_cast<TContext*>(argument);
        if (context.Calls++ == 0) context.Core->Close();
    };
    ASSERT_EQ(Init(), 0);
    TContext context;
    context.Core = Core.get();
    ASSERT_NE(Core->AddFilter(PID_A, callback, reinterpret_cast<std::intptr_t>(&context)), 0u);
    ASSERT_NE(Filter(PID_B, SinkB), 0u);
    ASSERT_EQ(Tune(CARD_MHZ), 0);
    ASSERT_TRUE(DemuxPasses({PID_A, PID_B}));
    ASSERT_TRUE(Fake.Stream(Packet(PID_A, 1) + Packet(PID_B, 2) + Packet(PID_A, 3)));
    // The reader closes the card itself once the callback has returned.
    EXPECT_TRUE(Eventually([&] { return Fake.OpenDevices() == 0; }));
    EXPECT_EQ(context.Calls.load(), 1);
    EXPECT_EQ(SinkB.Received(), "");

    // The card opens again (nothing is left busy) and a plain DVBClose closes everything before it returns.
    ASSERT_EQ(Init(), 0);
    ASSERT_NE(Filter(PID_B, SinkB), 0u);
    ASSERT_EQ(Tune(CARD_MHZ), 0);
    ASSERT_TRUE(DemuxPasses({PID_B}));
    EXPECT_EQ(Core->Close(), 0);
    EXPECT_EQ(Fake.OpenDevices(), 0);
    EXPECT_EQ(Filter(PID_B, SinkB), 0u);
    EXPECT_EQ(Level(), 0);
}

TEST_F(TCardInstanceTest, TheLevelFollowsTheCardsSignal)
{
    Fake.Configure([](TFakeCard::TConfig& config) {
        config.StatScale = FE_SCALE_RELATIVE;
        config.StatValue = 65535;
    });
    EXPECT_EQ(Level(), 0); // not open
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(Level(), 0); // not tuned
    ASSERT_EQ(Tune(CARD_MHZ), 0);
    EXPECT_TRUE(Eventually([&] { return Level() == 100; }));
    Fake.Configure([](TFakeCard::TConfig& config) { config.StatValue = 6554; });
    EXPECT_TRUE(Eventually([&] { return Level() == 10; })); // read again while tuned, without any filter
    EXPECT_EQ(Tune(9000), 1);                               // below the oscillator: the card cannot take it
    EXPECT_EQ(Level(), 0);
}

TEST_F(TCardInstanceTest, ACardTuningIsRecordedForAReplayLater)
{
    Configure("[Card]\r\nRecord=recordings/card.ts\r\n");
    ASSERT_EQ(Init(), 0);
    ASSERT_NE(Filter(PID_A, SinkA), 0u);
    ASSERT_EQ(Tune(CARD_MHZ), 0);
    ASSERT_TRUE(DemuxPasses({PID_A}));
    const std::string stream = "xx" + Packet(PID_A, 1) + Packet(PID_OTHER, 2) + Packet(PID_A, 3, true) +
                               Packet(PID_A, 4) + Packet(PID_A, 5) + Follower();
    ASSERT_TRUE(Fake.Stream(stream));
    ASSERT_TRUE(SinkA.WaitFor(3 * 184));
    EXPECT_FALSE(std::filesystem::exists(Folder / "recordings/card.ts")); // finished with the tuning
    EXPECT_EQ(Core->Close(), 0);
    // Every whole packet of the filtered PID as it came, the one with the error bit included (a replay drops
    // it as the card source does); nothing of the PID nobody filtered.
    const std::string recorded = Folder.Read("recordings/card.ts");
    EXPECT_TRUE(recorded == Packet(PID_A, 1) + Packet(PID_A, 3, true) + Packet(PID_A, 4) + Packet(PID_A, 5))
        << recorded.size() << " bytes";

    // The recording replays: DVBCore.ini names it for a frequency.
    Folder.Write("DVBCore.ini",
                 "[Replay]\r\n12500=recordings/card.ts\r\nLoop=0\r\n[Card]\r\nRecord=recordings/card.ts\r\n");
    TSink replayed;
    ASSERT_EQ(Init(), 0);
    ASSERT_NE(Filter(PID_A, replayed), 0u);
    ASSERT_EQ(Tune(12500), 0);
    ASSERT_TRUE(replayed.WaitFor(3 * 184));
    EXPECT_EQ(replayed.Received(), Payload(PID_A, 1) + Payload(PID_A, 4) + Payload(PID_A, 5));

    // A card tuning never records over a recording that a frequency replays, nor does one that brought nothing.
    ASSERT_EQ(Tune(CARD_MHZ), 0);
    ASSERT_TRUE(DemuxPasses({PID_A}));
    ASSERT_TRUE(Fake.Stream(Packet(PID_A, 8) + Packet(PID_A, 9) + Follower()));
    ASSERT_TRUE(replayed.WaitFor(5 * 184));
    EXPECT_EQ(Core->Close(), 0);
    EXPECT_EQ(Folder.Read("recordings/card.ts"), recorded);
}

} // namespace
