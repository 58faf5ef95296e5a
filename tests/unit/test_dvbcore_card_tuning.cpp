// Tuning the card: the frontend parameters of each DiSEqC code, band and polarisation, the order and pauses of
// the LNB and switch commands, the DVB-S2 fallback, the signal level, and which adapters open at all.
#include "test_dvbcore_card_fake.h"

#include "UCardSource.h"
#include "UCardTuner.h"
#include "UCardTuning.h"
#include "USignalLevel.h"
#include "UTuningBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TLog = std::vector<std::string>;

/// A pause that takes no time and writes itself into the card's log; consecutive pauses read as one line.
struct TLoggedPause
{
    // Pauses go into the same log as the card's commands, so one comparison checks both the
    // commands and where the waits fall between them.
    TFakeCard& Card;
    int CutAfter = -1; ///< the pause with this number (from 0) is cut short
    int Count = 0;

    // The returned function holds `this`, so this object has to outlive the tuning that uses it.
    // Returning false is how a pause says it was cut short, and the tuner must then stop.
    TPause Pause()
    {
        return [this](std::chrono::milliseconds duration) {
            // The number is compared before it is counted up: with CutAfter 1 the first pause (0)
            // is logged as a wait and the second (1) as "cut". The default of -1 matches no pause,
            // so nothing is cut.
            if (Count++ == CutAfter) {
                Card.Note("cut");
                return false;
            }
            Card.Note("wait " + std::to_string(duration.count()));
            return true;
        };
    }
};

/// The log with runs of waits summed: "wait 50" × 40 reads "wait 2000".
TLog Squeezed(const TLog& log)
{
    TLog squeezed;
    long pending = 0;
    for (const std::string& line : log) {
        // Five characters are the length of "wait ", so "wait 50" adds 50. A "cut" line does not
        // match and is kept as a line of its own.
        if (line.rfind("wait ", 0) == 0) {
            pending += std::stol(line.substr(5));
            continue;
        }
        // The sum is written before the command that ends the run, which keeps each wait between
        // the right two commands.
        if (pending) squeezed.push_back("wait " + std::to_string(pending));
        pending = 0;
        squeezed.push_back(line);
    }
    // A log may end in waits, as when a card without DVB-S2 gets no lock: without this the final
    // "wait 2000" would be lost.
    if (pending) squeezed.push_back("wait " + std::to_string(pending));
    return squeezed;
}

std::string Joined(const TLog& log)
{
    std::string text;
    for (const std::string& line : log)
        text += (text.empty() ? "" : " | ") + line;
    return text;
}

// Opens the fake's adapter 3 and drops what opening logged, so that a test sees only the tuning. A
// function that returns a value cannot use ASSERT_TRUE, so callers check the pointer themselves.
std::unique_ptr<TCardSource> OpenCard(TFakeCard& fake)
{
    int error = 0;
    auto card = TCardSource::Open(fake, 3, error);
    EXPECT_TRUE(card) << "errno " << error;
    fake.ClearLog();
    return card;
}

TEST(CardTuning, BlockGivesTheFrontendParametersOfEachSwitchBandAndPolarisation)
{
    using TCommand = std::array<std::uint8_t, 4>;
    struct TRow
    {
        const char* Name;
        TScanTuning Scan;
        std::uint32_t IntermediateKHz;
        bool Volts18;
        bool Tone;
        TSwitchKind Switch;
        std::uint8_t Port;
        TCommand Command;
    };
    // The frequency less the oscillator gives the intermediate one: 10788 - 9750 = 1038 MHz in the
    // low band, 12012 - 10600 = 1412 MHz in the high band. The last command byte is 0xF0 plus 4
    // for each port after the first, 2 for 18 V and 1 for the tone: port 2 with both gives 0xF0 +
    // 4 + 2 + 1 = 0xF7.
    const TRow rows[] = {
        {"no switch, low band, 13 V", {10788, 22000, true, 0}, 1038000, false, false, TSwitchKind::None, 0, {}},
        {"no switch, high band, 18 V", {12012, 27500, false, 0}, 1412000, true, true, TSwitchKind::None, 0, {}},
        {"11700 MHz is the high band", {11700, 27500, true, 0}, 1100000, false, true, TSwitchKind::None, 0, {}},
        {"11699 MHz is the low band", {11699, 27500, true, 0}, 1949000, false, false, TSwitchKind::None, 0, {}},
        {"tone burst A", {11881, 27500, true, 11}, 1281000, false, true, TSwitchKind::BurstA, 0, {}},
        {"tone burst B", {10788, 22000, false, 12}, 1038000, true, false, TSwitchKind::BurstB, 0, {}},
        {"committed port 1, low band, 13 V",
         {10788, 22000, true, 21},
         1038000,
         false,
         false,
         TSwitchKind::Committed,
         1,
         {0xE0, 0x10, 0x38, 0xF0}},
        {"committed port 2, high band, 18 V",
         {12012, 27500, false, 22},
         1412000,
         true,
         true,
         TSwitchKind::Committed,
         2,
         {0xE0, 0x10, 0x38, 0xF7}},
        {"committed port 3, low band, 18 V",
         {10788, 22000, false, 23},
         1038000,
         true,
         false,
         TSwitchKind::Committed,
         3,
         {0xE0, 0x10, 0x38, 0xFA}},
        {"committed port 4, high band, 13 V",
         {11881, 27500, true, 24},
         1281000,
         false,
         true,
         TSwitchKind::Committed,
         4,
         {0xE0, 0x10, 0x38, 0xFD}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::optional<TCardTuning> tuning = CardTuningOf(MakeTuningBlock(row.Scan, 0).Block);
        // Stops here on an empty result, since the checks below dereference it.
        ASSERT_TRUE(tuning);
        EXPECT_EQ(tuning->IntermediateKHz, row.IntermediateKHz);
        // The scan tuning holds the symbol rate in thousands, the card's parameters in single
        // symbols: 22000 becomes 22000000.
        EXPECT_EQ(tuning->SymbolRate, static_cast<std::uint32_t>(row.Scan.SR) * 1000);
        EXPECT_EQ(tuning->Volts18, row.Volts18);
        EXPECT_EQ(tuning->Tone, row.Tone);
        EXPECT_EQ(tuning->Switch, row.Switch);
        EXPECT_EQ(tuning->Port, row.Port);
        // The other rows leave Command empty only to fill the field, so what the tuning holds
        // there is not checked.
        if (row.Switch == TSwitchKind::Committed) {
            EXPECT_EQ(tuning->Command, row.Command);
        }
    }
}

TEST(CardTuning, BlocksNoSwitchOrCardCanTakeAreToldApart)
{
    // This block tunes as it stands, so a refusal below can come only from the one byte a row
    // changes.
    const TTuningBlock good = MakeTuningBlock({.Freq = 11881, .Diseqc = 0}, 0).Block;
    struct TRow
    {
        const char* Name;
        std::size_t Offset; // byte changed in a good block
        std::uint8_t Value;
        bool Tunes;
    };
    // These are raw bytes of the block, not the DiSEqC numbers of a scan tuning: 24 given to
    // MakeTuningBlock means committed port 4, while the byte 24 written here selects no switch.
    const TRow rows[] = {
        // DiSEqC codes the program never makes: sent as no switch at all rather than as a guess.
        {"code 24: switch 1 position 3", TUNING_DISEQC_OFFSET, 24, true},
        {"code 17: between positions", TUNING_DISEQC_OFFSET, 17, true},
        {"code 48: switch 3", TUNING_DISEQC_OFFSET, 48, true},
        {"voltage 0", TUNING_VOLTAGE_OFFSET, 0, false},
        {"voltage 14", TUNING_VOLTAGE_OFFSET, 14, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TTuningBlock block = good;
        block[row.Offset] = row.Value;
        const std::optional<TCardTuning> tuning = CardTuningOf(block);
        ASSERT_EQ(tuning.has_value(), row.Tunes);
        if (tuning) {
            EXPECT_EQ(tuning->Switch, TSwitchKind::None);
        }
    }
    // A frequency at or below the oscillator has no intermediate frequency (it would wrap to 4 GHz).
    EXPECT_FALSE(CardTuningOf(MakeTuningBlock({.Freq = 9750}, 0).Block));
    // 4000 MHz lies below the oscillator, so the difference would be negative, where 9750 MHz
    // gives exactly zero. Both must be refused.
    EXPECT_FALSE(CardTuningOf(MakeTuningBlock({.Freq = 4000}, 0).Block));
    // One MHz above the oscillator is the first whole frequency accepted, which pins the limit
    // from the other side.
    EXPECT_TRUE(CardTuningOf(MakeTuningBlock({.Freq = 9751}, 0).Block));
}

TEST(CardTuner, SendsLnbAndSwitchCommandsInOrderWithTheirPauses)
{
    struct TRow
    {
        const char* Name;
        TScanTuning Scan;
        TLog Expected;
    };
    // The tone goes off first because the burst and the DiSEqC commands are themselves sent with
    // the 22 kHz tone. The band's own tone is set after the switch has had its pause, and the
    // tuning comes last. Without a switch the second pause falls away, but the tone is still set
    // explicitly, even to off.
    const TRow rows[] = {
        {"no switch",
         {10788, 22000, true, 0},
         {"tone off", "13 V", "wait 15", "tone off", "tune DVB-S 1038000 kHz 22000000"}},
        {"burst A, high band",
         {11881, 27500, true, 11},
         {"tone off", "13 V", "wait 15", "burst A", "wait 15", "tone on", "tune DVB-S 1281000 kHz 27500000"}},
        {"burst B, 18 V",
         {10788, 22000, false, 12},
         {"tone off", "18 V", "wait 15", "burst B", "wait 15", "tone off", "tune DVB-S 1038000 kHz 22000000"}},
        {"committed port 3, high band, 18 V",
         {12012, 27500, false, 23},
         {"tone off", "18 V", "wait 15", "command e0 10 38 fb", "wait 50", "tone on",
          "tune DVB-S 1412000 kHz 27500000"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TFakeCard fake;
        const auto card = OpenCard(fake);
        ASSERT_TRUE(card);
        TLoggedPause pause{fake};
        const auto tuning = CardTuningOf(MakeTuningBlock(row.Scan, 0).Block);
        // The fake locks on DVB-S here, so the result comes without a wait and the tune command
        // stays the last line of the log.
        EXPECT_EQ(TuneCard(card->Frontend(), *tuning, pause.Pause()), TTuneResult::Locked);
        EXPECT_EQ(Squeezed(fake.Log()), row.Expected) << Joined(fake.Log());
    }
}

TEST(CardTuner, TriesDvbS2OnlyWhenTheCardHasItAndDvbSGetsNoLock)
{
    // Each row tunes the same frequency, so the two possible tune lines differ only in the
    // delivery system.
    const std::string s = "tune DVB-S 1281000 kHz 27500000";
    const std::string s2 = "tune DVB-S2 1281000 kHz 27500000";
    struct TRow
    {
        const char* Name;
        std::vector<std::uint8_t> Systems; // empty: an old driver, FE_GET_INFO only
        bool InfoCan2G;
        std::set<std::uint32_t> LocksOn;
        TTuneResult Result;
        TLog Expected; // after the switch commands
    };
    // Each system gets two seconds to lock. DVB-S2 is tried only after DVB-S has used up its time,
    // and if that fails too the card is put back on DVB-S without waiting again. With no list of
    // systems, the 2G flag of the frontend info decides instead.
    const TRow rows[] = {
        {"DVB-S locks", {SYS_DVBS, SYS_DVBS2}, false, {SYS_DVBS}, TTuneResult::Locked, {s}},
        {"only DVB-S2 locks", {SYS_DVBS, SYS_DVBS2}, false, {SYS_DVBS2}, TTuneResult::Locked, {s, "wait 2000", s2}},
        {"card without DVB-S2", {SYS_DVBS}, false, {SYS_DVBS2}, TTuneResult::NoLock, {s, "wait 2000"}},
        {"nothing locks: back on DVB-S",
         {SYS_DVBS, SYS_DVBS2},
         false,
         {},
         TTuneResult::NoLock,
         {s, "wait 2000", s2, "wait 2000", s}},
        {"old driver with 2G capability", {}, true, {SYS_DVBS2}, TTuneResult::Locked, {s, "wait 2000", s2}},
        {"old driver without it", {}, false, {SYS_DVBS2}, TTuneResult::NoLock, {s, "wait 2000"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TFakeCard fake({.DeliverySystems = row.Systems, .InfoCan2G = row.InfoCan2G, .LocksOn = row.LocksOn});
        const auto card = OpenCard(fake);
        ASSERT_TRUE(card);
        TLoggedPause pause{fake};
        const auto tuning = CardTuningOf(MakeTuningBlock({.Freq = 11881, .Pol = true}, 0).Block);
        EXPECT_EQ(TuneCard(card->Frontend(), *tuning, pause.Pause()), row.Result);
        TLog log = Squeezed(fake.Log());
        // These four lines are the same in each row because all of them tune 11881 MHz at 13 V
        // with no switch, which is the high band and so ends with the tone on.
        log.erase(log.begin(), log.begin() + 4); // tone off, 13 V, wait 15, tone on
        EXPECT_EQ(log, row.Expected) << Joined(fake.Log());
    }
}

TEST(CardTuner, SendsNothingMoreOnceAPauseIsCutShort)
{
    struct TRow
    {
        const char* Name;
        int CutAfter;
        TLog Expected;
    };
    // Pauses count from 0: the one after the voltage, the one after the command, then the 50 ms
    // steps of waiting for the lock. CutAfter 3 therefore lets one step of that wait pass and cuts
    // the second.
    const TRow rows[] = {
        {"after the voltage", 0, {"tone off", "18 V", "cut"}},
        {"after the switch command", 1, {"tone off", "18 V", "wait 15", "command e0 10 38 f3", "cut"}},
        {"while waiting for the lock",
         3,
         {"tone off", "18 V", "wait 15", "command e0 10 38 f3", "wait 50", "tone on", "tune DVB-S 1412000 kHz 27500000",
          "wait 50", "cut"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // With nothing to lock on, the wait for the lock lasts long enough to be cut.
        TFakeCard fake({.LocksOn = {}});
        const auto card = OpenCard(fake);
        ASSERT_TRUE(card);
        TLoggedPause pause{fake, row.CutAfter};
        const auto tuning = CardTuningOf(MakeTuningBlock({.Freq = 12012, .Pol = false, .Diseqc = 21}, 0).Block);
        EXPECT_EQ(TuneCard(card->Frontend(), *tuning, pause.Pause()), TTuneResult::Interrupted);
        // The log is compared unsqueezed, so each step of the wait counts, and "cut" must be the
        // last line: no command may follow it.
        EXPECT_EQ(fake.Log(), row.Expected) << Joined(fake.Log());
    }
}

TEST(SignalLevel, ScalesWhatTheDriverTellsToAPercentage)
{
    struct TRow
    {
        const char* Name;
        TSignalReadings Readings;
        std::uint16_t Level;
    };
    // The relative and strength values run from 0 to 65535: 6554 × 100 / 65535 is 10. For dBm, -90
    // is 0 and -20 is 100, so -55 gives 35 / 70, or 50. A reading of 0 still counts as told and
    // wins over the later sources.
    const TRow rows[] = {
        {"relative statistics, full", {.Relative = 65535}, 100},
        {"relative statistics, half", {.Relative = 32768}, 50},
        {"relative statistics come before the strength call", {.Relative = 0, .Strength = 65535}, 0},
        {"strength call", {.Strength = 6554}, 10},
        {"strength call before dBm", {.MilliDbm = -20000, .Strength = 0}, 0},
        {"dBm: -55 is half way", {.MilliDbm = -55000}, 50},
        {"dBm: weaker than -90 is 0", {.MilliDbm = -120000}, 0},
        {"dBm: stronger than -20 is 100", {.MilliDbm = 5000}, 100},
        {"nothing told, locked", {.Locked = true}, 100},
        {"nothing told, no lock", {}, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(SignalLevel(row.Readings), row.Level);
    }
}

TEST(CardSource, OpensOnlyAnAdapterThatIsThereFreeAndForSatellite)
{
    struct TRow
    {
        const char* Name;
        TFakeCard::TConfig Config;
        int Adapter;
        int Error; // 0: opens
    };
    // A driver that lists no delivery systems is judged by its frontend type, where FE_QPSK stands
    // for satellite. A card of the wrong kind gives ENODEV, unlike a missing one (ENOENT) or a
    // busy one (EBUSY).
    const TRow rows[] = {
        {"adapter 3", {}, 3, 0},
        {"another adapter number", {}, 0, ENOENT},
        {"no card", {.Present = false}, 3, ENOENT},
        {"frontend held by another program", {.FrontendBusy = true}, 3, EBUSY},
        {"DVR held by another program", {.DvrBusy = true}, 3, EBUSY},
        {"terrestrial card", {.DeliverySystems = {SYS_DVBT, SYS_DVBT2}}, 3, ENODEV},
        {"old driver, satellite", {.DeliverySystems = {}, .InfoType = FE_QPSK}, 3, 0},
        {"old driver, cable", {.DeliverySystems = {}, .InfoType = FE_QAM}, 3, ENODEV},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TFakeCard fake(row.Config);
        // Starts at a value no row expects, so a successful open has to set the error to 0 itself.
        int error = -1;
        const auto card = TCardSource::Open(fake, row.Adapter, error);
        EXPECT_EQ(card != nullptr, row.Error == 0);
        EXPECT_EQ(error, row.Error);
        // A card that did not open leaves nothing open behind it.
        EXPECT_EQ(fake.OpenDevices(), card ? 2 : 0);
        if (card) {
            EXPECT_EQ(fake.DvrBufferSize(), TCardSource::DVR_BUFFER_BYTES);
        }
    }
}

} // namespace
