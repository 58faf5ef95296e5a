// How a fuzz input's first byte cuts the rest into deliveries: below 128, whole payloads (one to five, as the
// capture library hands them over); from 128 on, any size from 1 to 920 bytes, drawn from a small generator
// seeded by that byte. The harnesses and the seed maker share it.
#pragma once

#include <cstddef>
#include <cstdint>

class TFuzzSplit
{
public:
    static constexpr std::size_t PAYLOAD = 184;
    static constexpr std::size_t MAX_DELIVERY = 920;

    explicit TFuzzSplit(std::uint8_t selector) noexcept : m_selector(selector), m_state(selector * 2654435761u + 1) {}

    /// The size of the next delivery.
    std::size_t Next() noexcept
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        if (m_selector < 128) return PAYLOAD * (1 + (m_selector + m_count++) % 5);
        return 1 + m_state % MAX_DELIVERY;
    }

private:
    std::uint8_t m_selector;
    std::uint32_t m_state;
    std::uint32_t m_count = 0;
};
