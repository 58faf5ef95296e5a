// Cuts the sections of one PID into 188-byte transport-stream packets, and interleaves the packets of several
// PIDs with null packets and an unrelated PID into a recording.
//
// The packets keep the transport-stream rules, so any demuxer reads the sections back: a packet has
// payload_unit_start_indicator set exactly when a section starts in it, and its pointer field (the first payload
// byte) then gives the offset of that section's first byte; a packet in which no section starts (the continuation
// of a section, or stuffing only) has the flag clear and no pointer field; only stuffing (0xFF) follows the last
// section in a packet.
//
// The capture library hands a filter the payloads of its PID without their headers, one to five consecutive
// payloads in one call, so the receiver cannot see where sections start. Its section assembler takes the first
// byte of a call for a pointer field when a section is in progress and the rest of that section ends within the
// call, unless the call's last byte is stuffing (0xFF); the title assembler takes it for one whenever a section
// is in progress. With no section in progress it skips everything up to a table id. The packing keeps every call,
// however the payloads are grouped, decodable:
//
// - a section starts only in a packet that does not continue another section (that packet has a pointer field of
//   0, or of 1 before one stuffing byte, see below), and at most 181 bytes into the payload, so that its first
//   three bytes lie in one packet;
// - a packet in which a section continuing from earlier packets ends is stuffed to its end, and so are the four
//   packets after it (a call may run on into them); where no section fits into those packets, they carry
//   stuffing only, from their first byte;
// - a section that crosses packets, or lies in a packet owed stuffing, never ends exactly at the packet's end on
//   a byte other than 0xFF; a section that crosses packets starts one byte later instead (pointer field 1, one
//   stuffing byte);
// - with spanning off (the title PID), no section crosses a packet boundary at all.
#pragma once

#include "UTsPackets.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

enum class TPacking {
    Tight, ///< sections back to back wherever the rules allow
    Loose, ///< every section starts a new packet
    Mixed, ///< tight or loose, chosen section by section (from the seed)
};

/// Whether the next section goes in tight: always for Tight, never for Loose, and for Mixed as one draw decides.
bool PacksTight(TPacking packing, std::mt19937& random);

/// True for bytes that hold exactly one section: at least its three header bytes, at most `maxSize`, and as many
/// as its 12-bit length field says follow byte 2.
bool IsWholeSection(std::span<const std::uint8_t> section, std::size_t maxSize);

struct TPacketizerOptions
{
    TPacking Packing = TPacking::Tight;
    /// Off: every section lies within one packet (the title assembler cannot follow a title across packets).
    bool SectionsMaySpan = true;
    std::uint32_t Seed = 1;
};

class TTsPacketizer
{
public:
    explicit TTsPacketizer(std::uint16_t pid, const TPacketizerOptions& options = {});

    /// Appends a section. False, and nothing added, for a section that is not its length field + 3 bytes long, is
    /// longer than 4098 bytes, or (spanning off) does not fit in one packet.
    [[nodiscard]] bool Add(std::span<const std::uint8_t> section);
    /// Closes the open packet and stuffs the packets still owed after a section's end, so that the stream can be
    /// followed by anything (or by its own start, when a recording loops).
    void Finish();

    /// The packets emitted so far; the packet being filled comes with Finish.
    const std::vector<TTsPacket>& Packets() const { return m_packets.Packets(); }
    /// Finishes the stream and hands over its packets; the packetizer starts again empty, counters running on.
    std::vector<TTsPacket> TakePackets();

private:
    bool CanStartAt(std::size_t offset, std::span<const std::uint8_t> section) const;
    void OpenPacket(std::size_t pointer);
    void Place(std::span<const std::uint8_t> section);
    void ClosePacket();
    void EmitStuffing();
    void Emit(TTsPayload payload, bool unitStart);

    TPidPackets m_packets;
    TPacketizerOptions m_options;
    std::mt19937 m_random;
    std::array<std::uint8_t, TTsFormat::PAYLOAD_SIZE> m_payload{};
    bool m_open = false; ///< m_payload is a packet with a pointer field and a section start, not yet emitted
    std::size_t m_fill = 0;
    std::size_t m_stuffedOwed = 0; ///< packets still to end in stuffing after a section's end
};

struct TMultiplexOptions
{
    /// On average one null packet (PID 0x1FFF) in this many packets; 0 for none.
    unsigned NullPacketEvery = 23;
    /// A PID no filter asks for, carrying look-alike sections; 0 for none.
    std::uint16_t OtherPid = 0x0100;
    unsigned OtherPacketEvery = 37;
    std::uint32_t Seed = 1;
};

/// The streams' packets interleaved in proportion to their sizes, each stream's in its own order, with the null
/// and unrelated packets between them; the result is the recording's bytes.
std::string Multiplex(std::span<const std::vector<TTsPacket>> streams, const TMultiplexOptions& options = {});
