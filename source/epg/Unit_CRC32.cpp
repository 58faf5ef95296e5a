// One table look-up per byte; the table is built at compile time.
#include "Unit_CRC32.h"

std::uint32_t Crc32(const std::uint8_t* data, std::int64_t count) noexcept
{
    std::uint32_t reg = 0xFFFFFFFFu;
    if (data == nullptr) return reg;
    for (std::int64_t i = 0; i < count; ++i)
        reg = CRC32_TABLE[(reg >> 24) ^ data[i]] ^ (reg << 8);
    return reg;
}
