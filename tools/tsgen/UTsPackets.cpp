// Packet headers and the continuity counter of one PID.
#include "UTsPackets.h"

#include <algorithm>
#include <utility>

// Builds each packet as four header bytes and the 184-byte payload, which together fill its 188
// bytes; TPidPackets supplies the PID and count and collects the results.
TTsPacket MakeTsPacket(std::uint16_t pid, bool unitStart, std::uint8_t continuity, TTsPayload payload)
{
    TTsPacket packet{};
    packet[0] = TTsFormat::SYNC_BYTE;
    // PID 561 (0x231) with a unit start gives 0x42 here and 0x31 below.
    packet[1] = static_cast<std::uint8_t>((unitStart ? 0x40 : 0x00) | ((pid >> 8) & 0x1F));
    packet[2] = static_cast<std::uint8_t>(pid & 0xFF);
    packet[3] = static_cast<std::uint8_t>(0x10 | (continuity & 0x0F)); // payload only, no adaptation field
    std::copy(payload.begin(), payload.end(), packet.begin() + TTsFormat::HEADER_SIZE);
    return packet;
}

TPidPackets::TPidPackets(std::uint16_t pid) : m_pid(static_cast<std::uint16_t>(pid & 0x1FFF)) {}

void TPidPackets::Append(TTsPayload payload, bool unitStart)
{
    m_packets.push_back(MakeTsPacket(m_pid, unitStart, m_continuity, payload));
    m_continuity = static_cast<std::uint8_t>((m_continuity + 1) & 0x0F);
}

std::vector<TTsPacket> TPidPackets::Take()
{
    // exchange leaves m_packets definitely empty, ready for the next Append.
    return std::exchange(m_packets, {});
}
