// Eight bytes per step ("slicing by 8"): table k holds the register change of a byte followed by k zero bytes,
// so eight look-ups replace eight dependent byte steps. The result is the byte-wise algorithm's, bit for bit;
// the tail of fewer than eight bytes goes through CRC32_TABLE one byte at a time.
#include "Unit_CRC32.h"

#include <array>

namespace {

using TSliceTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr TSliceTables SLICE_TABLES = [] {
    TSliceTables tables{};
    tables[0] = CRC32_TABLE;
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables[k - 1][i];
            tables[k][i] = (previous << 8) ^ CRC32_TABLE[previous >> 24];
        }
    }
    return tables;
}();

} // namespace

std::uint32_t Crc32(const std::uint8_t* data, std::int64_t count) noexcept
{
    std::uint32_t reg = 0xFFFFFFFFu;
    if (data == nullptr || count <= 0) return reg;
    const auto& t = SLICE_TABLES;
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint8_t* b = data + i;
        reg ^= std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
        reg = t[7][reg >> 24] ^ t[6][reg >> 16 & 0xFF] ^ t[5][reg >> 8 & 0xFF] ^ t[4][reg & 0xFF] ^ t[3][b[4]] ^
              t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]];
    }
    for (; i < count; ++i)
        reg = CRC32_TABLE[(reg >> 24) ^ data[i]] ^ (reg << 8);
    return reg;
}
