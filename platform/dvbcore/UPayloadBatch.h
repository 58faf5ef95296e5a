// Gathers consecutive payloads of one PID into a single capture call of at most five payloads.
#pragma once

#include "DVBCore.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <span>

class TPayloadBatch
{
public:
    bool Empty() const { return m_count == 0; }
    std::uint16_t Pid() const { return m_pid; }
    /// False when the payload belongs in the next call: another PID, or this call is full.
    bool Accepts(std::uint16_t pid) const { return m_count == 0 || (pid == m_pid && m_count < MAX_PAYLOADS_PER_CALL); }

    void Add(std::uint16_t pid, std::span<const std::uint8_t> payload)
    {
        assert(Accepts(pid) && payload.size() == PAYLOAD_SIZE);
        m_pid = pid;
        std::copy(payload.begin(), payload.end(),
                  m_bytes.begin() + static_cast<std::ptrdiff_t>(m_count * PAYLOAD_SIZE));
        ++m_count;
    }

    std::span<const std::uint8_t> Bytes() const { return {m_bytes.data(), m_count * PAYLOAD_SIZE}; }
    void Clear() { m_count = 0; }

private:
    std::array<std::uint8_t, MAX_PAYLOADS_PER_CALL * PAYLOAD_SIZE> m_bytes{};
    std::size_t m_count = 0;
    std::uint16_t m_pid = 0;
};
