// CRC-32/MPEG-2: the check value, the empty range, and the rule the decoders rely on: a section that carries its
// own CRC sums to zero, and any single changed bit breaks that.
#include "Unit_CRC32.h"

#include "../support/UDplusSections.h"

#include <gtest/gtest.h>

#include <cstdint>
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
