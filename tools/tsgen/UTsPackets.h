// The 188-byte transport-stream packet as the recordings carry it: payload only, no adaptation field. One PID's
// packets are made in order, each with the PID's next continuity count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct TTsFormat
{
    static constexpr std::size_t PACKET_SIZE = 188;
    static constexpr std::size_t HEADER_SIZE = 4;
    static constexpr std::size_t PAYLOAD_SIZE = 184;
    static constexpr std::uint8_t SYNC_BYTE = 0x47;
    static constexpr std::uint16_t PID_NULL = 0x1FFF;
    static constexpr std::uint8_t STUFFING = 0xFF;
    /// Payloads the capture library gathers into one call at most.
    static constexpr std::size_t PAYLOADS_PER_CALL = 5;
    /// Largest offset in a payload at which a section may start: its three header bytes stay in that payload.
    static constexpr std::size_t LAST_SECTION_START = PAYLOAD_SIZE - 3;
};

using TTsPacket = std::array<std::uint8_t, TTsFormat::PACKET_SIZE>;
using TTsPayload = std::span<const std::uint8_t, TTsFormat::PAYLOAD_SIZE>;

/// A payload-only packet of the PID (its low 13 bits) with the given unit start flag and continuity counter (its
/// low 4 bits).
TTsPacket MakeTsPacket(std::uint16_t pid, bool unitStart, std::uint8_t continuity, TTsPayload payload);

/// The packets of one PID, in the order their payloads come; the continuity counter runs on across Take.
class TPidPackets
{
public:
    explicit TPidPackets(std::uint16_t pid);

    void Append(TTsPayload payload, bool unitStart);
    const std::vector<TTsPacket>& Packets() const { return m_packets; }
    /// Hands over the packets made so far and starts again empty.
    std::vector<TTsPacket> Take();

private:
    std::uint16_t m_pid;
    std::uint8_t m_continuity = 0;
    std::vector<TTsPacket> m_packets;
};

/// A packet's PID, payload_unit_start_indicator and continuity counter.
inline std::uint16_t TsPacketPid(const TTsPacket& packet)
{
    return static_cast<std::uint16_t>((packet[1] & 0x1F) << 8 | packet[2]);
}
inline bool TsPacketStartsUnit(const TTsPacket& packet)
{
    return (packet[1] & 0x40) != 0;
}
inline std::uint8_t TsPacketContinuity(const TTsPacket& packet)
{
    return packet[3] & 0x0F;
}
