// Eight bytes per step ("slicing by 8"): table k holds the register change of a byte followed by k zero bytes,
// so eight look-ups replace eight dependent byte steps. The result is the byte-wise algorithm's, bit for bit;
// the tail of fewer than eight bytes goes through CRC32_TABLE one byte at a time. Where the processor multiplies
// without carries (x86-64 PCLMULQDQ), longer runs are first folded 16 bytes per step into a 16-byte remainder
// with the same CRC, which the tables then finish.
#include "Unit_CRC32.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORBILISTA_CRC_FOLDING 1
#include <immintrin.h>
#endif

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

/// The register after count bytes, from the register `reg`, through the tables.
std::uint32_t SlicedCrc(std::uint32_t reg, const std::uint8_t* data, std::int64_t count) noexcept
{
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

#ifdef ORBILISTA_CRC_FOLDING
/// x^n modulo the polynomial (with its x^32 term), as the 32 low coefficients.
constexpr std::uint64_t PowerOfXModPolynomial(int n)
{
    std::uint64_t r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if ((r & 0x1'0000'0000u) != 0) r ^= 0x1'0000'0000u | CRC32_POLYNOMIAL;
    }
    return r;
}

/// Sixteen bytes as one 128-bit number, the first byte highest.
__attribute__((target("pclmul,ssse3"))) inline __m128i LoadBlock(const std::uint8_t* at, __m128i reverse) noexcept
{
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), reverse);
}

/// Folding needs two blocks at least; below that the tables are as fast.
constexpr std::int64_t SHORTEST_FOLDED = 64;

/// The register after count (at least SHORTEST_FOLDED) bytes from 0xFFFFFFFF. The bytes are read as one
/// polynomial, first byte highest; a 16-byte remainder R that is congruent to the bytes folded so far modulo the
/// polynomial gives the same CRC as they do when followed by the same bytes. Step: R = high(R) * x^192 +
/// low(R) * x^128 + next block, each product reduced in advance through the constants. The starting register
/// is the same as its four bytes exclusive-ored into the first four bytes.
__attribute__((target("pclmul,ssse3"))) std::uint32_t FoldedCrc(const std::uint8_t* data, std::int64_t count) noexcept
{
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i constants = _mm_set_epi64x(static_cast<long long>(PowerOfXModPolynomial(192)),
                                             static_cast<long long>(PowerOfXModPolynomial(128)));
    __m128i remainder = _mm_xor_si128(LoadBlock(data, reverse), _mm_set_epi32(-1, 0, 0, 0));
    std::int64_t at = 16;
    for (; at + 16 <= count; at += 16) {
        const __m128i high = _mm_clmulepi64_si128(remainder, constants, 0x11);
        const __m128i low = _mm_clmulepi64_si128(remainder, constants, 0x00);
        remainder = _mm_xor_si128(_mm_xor_si128(high, low), LoadBlock(data + at, reverse));
    }
    alignas(16) std::array<std::uint8_t, 16> bytes{};
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes.data()), _mm_shuffle_epi8(remainder, reverse));
    const std::uint32_t reg = SlicedCrc(0, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return SlicedCrc(reg, data + at, count - at);
}

bool CanFold() noexcept
{
    static const bool CAN_FOLD = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return CAN_FOLD;
}
#endif

} // namespace

std::uint32_t Crc32(const std::uint8_t* data, std::int64_t count) noexcept
{
    if (data == nullptr || count <= 0) return 0xFFFFFFFFu;
#ifdef ORBILISTA_CRC_FOLDING
    if (count >= SHORTEST_FOLDED && CanFold()) return FoldedCrc(data, count);
#endif
    return SlicedCrc(0xFFFFFFFFu, data, count);
}
