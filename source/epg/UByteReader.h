// A bounded reader over received broadcast bytes. Every read is checked against the end: a read past it returns
// zero or an empty span and sets a sticky failure, so a decoder reads a whole record and decides once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class TByteReader
{
public:
    constexpr explicit TByteReader(std::span<const std::uint8_t> bytes) noexcept : m_bytes(bytes) {}

    constexpr std::uint8_t U8() noexcept
    {
        const auto bytes = Bytes(1);
        return bytes.empty() ? 0 : bytes[0];
    }

    /// Big-endian, as every multi-byte number of the broadcast tables.
    constexpr std::uint16_t U16() noexcept
    {
        const auto bytes = Bytes(2);
        return bytes.empty() ? 0 : static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    }

    /// Big-endian.
    constexpr std::uint32_t U32() noexcept
    {
        const auto bytes = Bytes(4);
        if (bytes.empty()) return 0;
        return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
               std::uint32_t{bytes[3]};
    }

    /// The next count bytes; empty (and Failed) when fewer are left.
    constexpr std::span<const std::uint8_t> Bytes(std::size_t count) noexcept
    {
        if (m_failed || count > Remaining()) {
            Fail();
            return {};
        }
        const auto bytes = m_bytes.subspan(m_offset, count);
        m_offset += count;
        return bytes;
    }

    constexpr void Skip(std::size_t count) noexcept { Bytes(count); }

    /// Everything not read yet (empty after a failure); the reader is at the end afterwards.
    constexpr std::span<const std::uint8_t> Rest() noexcept { return Bytes(Remaining()); }

    constexpr std::size_t Offset() const noexcept { return m_offset; }
    /// Bytes left to read; 0 once a read has failed.
    constexpr std::size_t Remaining() const noexcept { return m_bytes.size() - m_offset; }
    constexpr bool Failed() const noexcept { return m_failed; }

private:
    constexpr void Fail() noexcept
    {
        m_failed = true;
        m_offset = m_bytes.size();
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset = 0;
    bool m_failed = false;
};
