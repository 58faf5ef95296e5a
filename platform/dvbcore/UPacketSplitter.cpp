// Synchronisation: while in step every packet must start with the sync byte. Out of step (at the start, after
// garbage) a sync byte only counts when another one follows a packet length later, so that a 0x47 inside
// garbage does not produce a packet made of garbage. In step, a packet whose successor does not start where it
// ends was either followed by garbage (it is good) or cut short by a gap in the stream (it holds the start of
// the next packet): it was cut short when a packet confirmed by its own successor starts inside it.
#include "UPacketSplitter.h"

#include <algorithm>

std::uint16_t PacketPid(TPacket packet)
{
    // Bytes 1-2: error, start and priority flags, then the 13-bit PID.
    return static_cast<std::uint16_t>(((packet[1] & 0x1F) << 8) | packet[2]);
}

bool PacketHasError(TPacket packet)
{
    return (packet[1] & 0x80) != 0;
}

std::span<const std::uint8_t> PacketPayload(TPacket packet)
{
    return packet.subspan(TS_HEADER_SIZE);
}

void TPacketSplitter::Feed(std::span<const std::uint8_t> bytes)
{
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_position));
    m_position = 0;
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

void TPacketSplitter::Reset()
{
    m_buffer.clear();
    m_position = 0;
    m_inSync = false;
    m_ended = false;
}

std::optional<TPacket> TPacketSplitter::Next()
{
    if (!m_inSync && !FindSync()) return std::nullopt;
    if (m_buffer.size() - m_position < TS_PACKET_SIZE) return std::nullopt;
    if (m_buffer[m_position] != TS_SYNC_BYTE) {
        m_inSync = false;
        if (!FindSync()) return std::nullopt;
    }
    for (;;) {
        const TCheck check = CheckFollower();
        if (check == TCheck::Wait) return std::nullopt;
        if (check == TCheck::Good) break;
        // Cut short: the packet starting inside it is confirmed, so the splitter stays in step there.
        if (m_buffer.size() - m_position < TS_PACKET_SIZE) return std::nullopt;
    }
    const TPacket packet(m_buffer.data() + m_position, TS_PACKET_SIZE);
    m_position += TS_PACKET_SIZE;
    return packet;
}

TPacketSplitter::TCheck TPacketSplitter::CheckFollower()
{
    const std::size_t next = m_position + TS_PACKET_SIZE;
    // Nothing follows yet: the next bytes decide, unless the stream ends here.
    if (next >= m_buffer.size()) return m_ended ? TCheck::Good : TCheck::Wait;
    if (m_buffer[next] == TS_SYNC_BYTE) return TCheck::Good;
    for (std::size_t start = m_position + 1; start < next; ++start) {
        if (m_buffer[start] != TS_SYNC_BYTE) continue;
        const std::size_t confirm = start + TS_PACKET_SIZE;
        if (confirm >= m_buffer.size()) {
            // Not decidable yet: the bytes that confirm or refute this start are still to come.
            if (!m_ended) return TCheck::Wait;
            if (confirm > m_buffer.size()) continue;
        } else if (m_buffer[confirm] != TS_SYNC_BYTE) {
            continue;
        }
        m_position = start;
        return TCheck::CutShort;
    }
    return TCheck::Good;
}

bool TPacketSplitter::FindSync()
{
    for (;;) {
        const auto begin = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_position);
        const auto sync = std::find(begin, m_buffer.end(), TS_SYNC_BYTE);
        m_position = static_cast<std::size_t>(sync - m_buffer.begin());
        const std::size_t confirm = m_position + TS_PACKET_SIZE;
        if (confirm > m_buffer.size()) return false; // no whole packet yet (or a truncated tail)
        if (confirm == m_buffer.size()) {
            // Nothing follows to confirm it: wait for more, or take it as the stream's last packet.
            if (!m_ended) return false;
            m_inSync = true;
            return true;
        }
        if (m_buffer[confirm] == TS_SYNC_BYTE) {
            m_inSync = true;
            return true;
        }
        ++m_position;
    }
}
