// Cuts a byte stream into 188-byte transport-stream packets, finding the packet boundaries again after garbage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

constexpr std::size_t TS_PACKET_SIZE = 188;
constexpr std::size_t TS_HEADER_SIZE = 4;
constexpr std::uint8_t TS_SYNC_BYTE = 0x47;
constexpr std::uint16_t TS_PID_COUNT = 8192;

using TPacket = std::span<const std::uint8_t, TS_PACKET_SIZE>;

/// The 13-bit packet identifier of a packet.
std::uint16_t PacketPid(TPacket packet);
/// The transport-error bit: the demodulator could not correct the packet, so none of its bytes can be trusted.
bool PacketHasError(TPacket packet);
/// The bytes after the packet's 4-byte header.
std::span<const std::uint8_t> PacketPayload(TPacket packet);

class TPacketSplitter
{
public:
    /// Appends bytes read from the stream. Packets returned by Next() before are no longer valid.
    void Feed(std::span<const std::uint8_t> bytes);
    /// No more bytes follow: a packet at the very end is taken without a following sync byte to confirm it,
    /// and a shorter remainder is dropped.
    void EndOfStream() { m_ended = true; }
    /// Starts again on a new stream.
    void Reset();

    /// The next whole packet, or nothing until more bytes are fed. A packet comes once the first byte after it
    /// shows where it ends (or the stream has ended), so a packet cut short by a gap never comes glued to the
    /// start of the next one. The packet is valid until the next Feed().
    std::optional<TPacket> Next();

private:
    enum class TCheck {
        Good,     ///< the packet at the position is whole (or nothing tells otherwise)
        CutShort, ///< it was cut short; the position moved to the packet that starts inside it
        Wait,     ///< more bytes are needed to tell
    };

    /// In step: whether the packet at the position is whole, judged by what follows it.
    TCheck CheckFollower();
    bool FindSync();

    std::vector<std::uint8_t> m_buffer;
    std::size_t m_position = 0;
    bool m_inSync = false;
    bool m_ended = false;
};
