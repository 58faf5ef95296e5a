// The checksum of broadcast sections (CRC-32/MPEG-2): polynomial 0x04C11DB7, most significant bit first, register
// starting at 0xFFFFFFFF, no final exclusive-or. A section that carries its own CRC sums to 0 when intact.
#pragma once

#include <array>
#include <cstdint>
#include <span>

inline constexpr std::uint32_t CRC32_POLYNOMIAL = 0x04C11DB7;

/// Entry i: the register after shifting i << 24 eight times through the polynomial.
inline constexpr std::array<std::uint32_t, 256> CRC32_TABLE = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        std::uint32_t reg = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x80000000u) != 0 ? (reg << 1) ^ CRC32_POLYNOMIAL : reg << 1;
        table[i] = reg;
    }
    return table;
}();

/// The register after the count bytes at data; 0xFFFFFFFF for a count of 0 or less (or no data).
std::uint32_t Crc32(const std::uint8_t* data, std::int64_t count) noexcept;

inline std::uint32_t Crc32(std::span<const std::uint8_t> bytes) noexcept
{
    return Crc32(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}
