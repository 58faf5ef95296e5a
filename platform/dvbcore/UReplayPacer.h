// Paces a replay to a bit rate: when a block of the stream is due, counted from the start of playing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

class TReplayPacer
{
public:
    using TClock = std::chrono::steady_clock;

    /// `rate` in bits per second of the whole stream; 0 = unpaced.
    void Start(std::int64_t rate)
    {
        m_rate = rate;
        Restart();
    }
    /// Counts from now again, after a pause in playing (so that a pause is not caught up at full speed).
    void Restart()
    {
        m_start = TClock::now();
        m_bits = 0;
    }
    /// Counts `bytes` more as played; the time they are due, or nothing when unpaced.
    std::optional<TClock::time_point> Due(std::size_t bytes)
    {
        m_bits += std::uint64_t{bytes} * 8;
        if (m_rate <= 0) return std::nullopt;
        const std::chrono::duration<double> elapsed(static_cast<double>(m_bits) / static_cast<double>(m_rate));
        return m_start + std::chrono::duration_cast<TClock::duration>(elapsed);
    }

private:
    std::int64_t m_rate = 0;
    TClock::time_point m_start = TClock::now();
    std::uint64_t m_bits = 0;
};
