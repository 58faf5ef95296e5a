// The tuning block: every field at its offset for the settings that change it, the DiSEqC codes and the band
// edge, and zero everywhere else.
#include "UTuningBlock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Runs MakeTuningBlock on table rows and compares the block it returns with literal numbers. The
// DiSEqC code that comes back beside the block can be passed into the next call, so an
// unrecognised setting keeps the earlier code. Get32 reads the four-byte fields lowest byte first,
// whatever the host's byte order, and widens each byte before shifting so that a top byte of 0xFF
// does not land in a sign bit. HexDump supplies the whole block for failure messages.
std::uint32_t Get32(const TTuningBlock& block, std::size_t offset)
{
    return static_cast<std::uint32_t>(block[offset]) | static_cast<std::uint32_t>(block[offset + 1]) << 8 |
           static_cast<std::uint32_t>(block[offset + 2]) << 16 | static_cast<std::uint32_t>(block[offset + 3]) << 24;
}

// Sixteen bytes go on a row, with the line break placed before a row's first byte so the dump
// starts on a line of its own. A cell needs four characters: separator, two digits and the
// terminator.
std::string HexDump(const TTuningBlock& block)
{
    std::string text;
    for (std::size_t i = 0; i < block.size(); ++i) {
        char cell[8];
        std::snprintf(cell, sizeof cell, "%s%02X", i % 16 == 0 ? "\n" : " ", block[i]);
        text += cell;
    }
    return text;
}

// Previous is the code handed in from an earlier call; it survives into Expected only when the low
// 8 bits of Setting match no known position.
struct TDiseqcRow
{
    const char* Name;
    std::int32_t Setting;
    std::uint8_t Previous;
    std::uint8_t Expected;
};

TEST(TuningBlock, DiseqcSettingGivesItsCodeOrKeepsThePreviousOne)
{
    // Zero counts as a known setting: it clears a previous 44 rather than keeping it. Codes step
    // by 4 within a switch, from 16 on switch 1 and from 32 on switch 2.
    const TDiseqcRow rows[] = {
        {"none", 0, 44, 0},
        {"switch 1 position 1", 11, 0, 16},
        {"switch 1 position 2", 12, 0, 20},
        {"switch 2 position 1", 21, 0, 32},
        {"switch 2 position 2", 22, 0, 36},
        {"switch 2 position 3", 23, 0, 40},
        {"switch 2 position 4", 24, 0, 44},
        {"unknown 13 keeps previous", 13, 36, 36},
        {"only the low 8 bits count: 267 is 11", 267, 20, 16},
        {"unknown at first gives 0", 13, 0, 0},
        {"low 8 bits of -11 are 245: unknown", -11, 32, 32},
        {"256 is 0: no switch", 256, 32, 0},
    };
    for (const TDiseqcRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TTuning tuning = MakeTuningBlock({.Diseqc = row.Setting}, row.Previous);
        EXPECT_EQ(tuning.DiseqcCode, row.Expected);
        EXPECT_EQ(tuning.Block[TUNING_DISEQC_OFFSET], row.Expected);
    }
}

TEST(TuningBlock, CodeIsCarriedFromScanToScan)
{
    const TTuning first = MakeTuningBlock({.Diseqc = 21}, 0);
    // Setting 13 is unknown, so the 32 that 21 produced has to come in through the second
    // argument; passing 0 here would give 0.
    const TTuning second = MakeTuningBlock({.Diseqc = 13}, first.DiseqcCode);
    EXPECT_EQ(second.Block[TUNING_DISEQC_OFFSET], 32);
}

// The expected rate and frequency are a thousand times the settings: 11699 becomes 11699000.
// Oscillator and Tone change together when Freq reaches 11700. In the wrapping row, 5000000 * 1000
// less 2^32 leaves 705032704.
struct TFieldRow
{
    const char* Name;
    TScanTuning Tuning;
    std::uint32_t SymbolRate;
    std::uint32_t Frequency;
    std::uint32_t Voltage;
    std::uint32_t Oscillator;
    std::uint32_t Tone;
};

TEST(TuningBlock, FieldsFollowFrequencyRateAndPolarisation)
{
    const TFieldRow rows[] = {
        {"last low-band MHz", {.Freq = 11699, .SR = 27500, .Pol = true}, 27500000, 11699000, 13, 9750000, 0},
        {"first high-band MHz",
         {.Freq = 11700, .SR = 27500, .Pol = true},
         27500000,
         11700000,
         13,
         10600000,
         0xFFFFFFFF},
        {"18 V for Pol false",
         {.Freq = 11881, .SR = 22000, .Pol = false},
         22000000,
         11881000,
         18,
         10600000,
         0xFFFFFFFF},
        {"low band 18 V", {.Freq = 10847, .SR = 29700, .Pol = false}, 29700000, 10847000, 18, 9750000, 0},
        {"absurd frequency wraps, no overflow",
         {.Freq = 5000000, .SR = 0, .Pol = true},
         0,
         705032704,
         13,
         10600000,
         0xFFFFFFFF},
    };
    for (const TFieldRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TTuningBlock block = MakeTuningBlock(row.Tuning, 0).Block;
        SCOPED_TRACE(HexDump(block));
        EXPECT_EQ(block[TUNING_MARKER_OFFSET], 255);
        EXPECT_EQ(Get32(block, TUNING_SYMBOL_RATE_OFFSET), row.SymbolRate);
        EXPECT_EQ(Get32(block, TUNING_FREQUENCY_OFFSET), row.Frequency);
        EXPECT_EQ(Get32(block, TUNING_VOLTAGE_OFFSET), row.Voltage);
        EXPECT_EQ(Get32(block, TUNING_CONSTANT_OFFSET), 2u);
        EXPECT_EQ(Get32(block, TUNING_OSCILLATOR_OFFSET), row.Oscillator);
        EXPECT_EQ(Get32(block, TUNING_TONE_OFFSET), row.Tone);
        EXPECT_EQ(Get32(block, TUNING_RESERVED_OFFSET), 0u);
    }
}

TEST(TuningBlock, EveryOtherByteIsZero)
{
    // All fields non-zero at once, with bytes that would show a field written one place off.
    const TTuningBlock block = MakeTuningBlock({.Freq = 12345, .SR = 27500, .Pol = false, .Diseqc = 24}, 0).Block;
    // Four-byte fields are listed by their first byte, and the inner loop adds the three that
    // follow. The reserved field is excluded here because the test above already checks it for
    // zero.
    std::set<std::size_t> fieldBytes = {TUNING_DISEQC_OFFSET, TUNING_MARKER_OFFSET};
    for (const std::size_t offset :
         {TUNING_SYMBOL_RATE_OFFSET, TUNING_FREQUENCY_OFFSET, TUNING_VOLTAGE_OFFSET, TUNING_CONSTANT_OFFSET,
          TUNING_OSCILLATOR_OFFSET, TUNING_TONE_OFFSET, TUNING_RESERVED_OFFSET})
        for (std::size_t i = 0; i < 4; ++i)
            fieldBytes.insert(offset + i);
    SCOPED_TRACE(HexDump(block));
    for (std::size_t i = 0; i < block.size(); ++i)
        if (!fieldBytes.contains(i)) {
            EXPECT_EQ(block[i], 0) << "byte " << i;
        }
    // Literal offsets pin the layout itself: the checks through the TUNING_ constants would still
    // pass if a constant and the code that writes the field moved together.
    EXPECT_EQ(Get32(block, 44), 27500000u);
    EXPECT_EQ(Get32(block, 48), 12345000u);
    EXPECT_EQ(block[10], 44);
    EXPECT_EQ(block[42], 255);
}

} // namespace
