// CRC-32/MPEG-2: the check value, the empty range, and the rule the decoders rely on: a section that carries its
// own CRC sums to zero, and any single changed bit breaks that.
#include "Unit_CRC32.h"

#include "../support/UDplusFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string_view>

namespace {

using namespace DplusFixture;

std::uint32_t CrcOf(std::string_view text)
{
    return Crc32(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::int64_t>(text.size()));
}

TEST(Crc32, KnownValues)
{
    struct TRow
    {
        const char* name;
        std::string_view bytes;
        std::uint32_t crc;
    };
    const TRow rows[] = {
        {"check value of CRC-32/MPEG-2", "123456789", 0x0376E6E7},
        {"empty range", "", 0xFFFFFFFF},
        {"one zero byte", std::string_view("\0", 1), 0x4E08BFB4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CrcOf(row.bytes), row.crc);
    }
}

TEST(Crc32, CountOfZeroOrLessOrNoDataGivesTheInitialRegister)
{
    const std::uint8_t byte = 0x31;
    EXPECT_EQ(Crc32(&byte, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32(&byte, -5), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32(nullptr, 10), 0xFFFFFFFFu);
}

TEST(Crc32, TableIsThePolynomialShiftedThroughEachByte)
{
    EXPECT_EQ(CRC32_TABLE[0], 0u);
    EXPECT_EQ(CRC32_TABLE[1], 0x04C11DB7u);
    EXPECT_EQ(CRC32_TABLE[0x80], 0x690CE0EEu);
    EXPECT_EQ(CRC32_TABLE[255], 0xB1F740B4u);
}

/// The register shifted bit by bit through the polynomial, the definition itself.
std::uint32_t BitwiseCrc(std::span<const std::uint8_t> bytes)
{
    std::uint32_t reg = 0xFFFFFFFF;
    for (const std::uint8_t byte : bytes) {
        reg ^= std::uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x80000000u) != 0 ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
    }
    return reg;
}

TEST(Crc32, AgreesWithTheBitwiseDefinitionForEveryLengthAndAlignment)
{
    std::mt19937 rng(3);
    TBytes bytes(300);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(rng());
    for (std::size_t start = 0; start < 8; ++start) {
        for (std::size_t length = 0; start + length <= 140; ++length) {
            const auto range = std::span(bytes).subspan(start, length);
            ASSERT_EQ(Crc32(range), BitwiseCrc(range)) << "start " << start << ", length " << length;
        }
    }
    EXPECT_EQ(Crc32(bytes), BitwiseCrc(bytes));
}

// Long runs are folded 16 bytes at a time where the processor allows: every remainder of 16, the smallest folded
// lengths and sections of the largest size, from unaligned starts, in bytes of every kind.
TEST(Crc32, AgreesWithTheBitwiseDefinitionOverLongRuns)
{
    std::mt19937 rng(5);
    TBytes random(4200);
    for (auto& byte : random)
        byte = static_cast<std::uint8_t>(rng());
    const struct
    {
        const char* name;
        TBytes bytes;
    } fills[] = {{"random", random}, {"all ones", TBytes(4200, 0xFF)}, {"all zeros", TBytes(4200, 0x00)}};
    for (const auto& fill : fills) {
        SCOPED_TRACE(fill.name);
        for (const std::size_t start : {0u, 1u, 15u}) {
            for (std::size_t length = 40; length <= 4098; length += length < 300 ? 1 : 97) {
                const auto range = std::span(fill.bytes).subspan(start, length);
                ASSERT_EQ(Crc32(range), BitwiseCrc(range)) << "start " << start << ", length " << length;
            }
        }
    }
}

TEST(Crc32, SectionWithItsCrcSumsToZeroAndEveryFlippedBitIsSeen)
{
    const TBytes section = SummarySection({.EventId = 0x1234,
                                           .First = "Una pel\xED"
                                                    "cula",
                                           .More = {"Drama"},
                                           .Last = {}});
    ASSERT_EQ(Crc32(section), 0u);
    for (std::size_t i = 0; i < section.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            TBytes damaged = section;
            damaged[i] ^= static_cast<std::uint8_t>(1 << bit);
            ASSERT_NE(Crc32(damaged), 0u) << "byte " << i << " bit " << bit;
        }
    }
}

} // namespace
