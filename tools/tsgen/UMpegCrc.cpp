// Table-driven, one byte per step; the table is built at compile time from the polynomial.
#include "UMpegCrc.h"

#include <array>

namespace {

constexpr std::uint32_t POLYNOMIAL = 0x04C11DB7;

constexpr std::array<std::uint32_t, 256> TABLE = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        std::uint32_t reg = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x80000000u) != 0 ? (reg << 1) ^ POLYNOMIAL : reg << 1;
        table[i] = reg;
    }
    return table;
}();

} // namespace

std::uint32_t MpegCrc32(std::span<const std::uint8_t> bytes) noexcept
{
    std::uint32_t reg = 0xFFFFFFFF;
    for (const std::uint8_t byte : bytes)
        reg = TABLE[(reg >> 24) ^ byte] ^ (reg << 8);
    return reg;
}
