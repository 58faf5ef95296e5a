// Cuts the sections of one Digital+ PID into 188-byte transport-stream packets for a receiver that never sees the
// packet headers. It gets the PID's payloads back to back and finds sections by structure: it takes the first
// byte of a payload for a pointer field unless a section in progress still misses more than 180 bytes or ends
// in that payload before nothing but stuffing, and it accepts a section only when another wanted section or
// stuffing up to the end of the payload follows it (after stuffing, the next payload must begin with a pointer
// field of 0 and a wanted table id). The packing keeps every section findable, and is plain MPEG-2 besides:
//
// - a section starts right after the previous one, or at byte 1 of a packet after a pointer field of 0; it starts
//   at most 181 bytes into the payload, so that its three header bytes lie in one packet;
// - a section that continues from earlier packets ends before its last packet's end; when more than 180 of its
//   bytes lie in that packet, nothing follows it there but stuffing;
// - no section ends exactly at the end of a payload, because a receiver then demands a complete section at the
//   start of the next one. Where the only free start would end a section so, a small section of the PID's filler
//   id (0xC0, wanted and not decoded) goes first.
#pragma once

#include "UMHWCarousel.h" // TSection
#include "UTsPacketizer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

struct TDplusPackingOptions
{
    TPacking Packing = TPacking::Tight;
    std::uint32_t Seed = 1;
};

class TDplusPacketizer
{
public:
    static constexpr std::size_t MAX_SECTION_SIZE = 4095;
    static constexpr std::size_t FILLER_SIZE = 8;

    TDplusPacketizer(std::uint16_t pid, std::uint8_t fillerTableId, const TDplusPackingOptions& options = {});

    /// Appends a section. False, and nothing added, for one that is not its length field + 3 bytes long (at least
    /// 3), is longer than 4095 bytes or has the table id 0xFF (stuffing).
    [[nodiscard]] bool Add(std::span<const std::uint8_t> section);
    /// Sends what is still held back: the open packet, or the end of a section whose packet could take another.
    void Finish();

    /// Finishes the stream and hands over its packets; the packetizer starts again empty, counters running on.
    std::vector<TTsPacket> TakePackets();
    /// Every section in the order the stream carries it, fillers included.
    const std::vector<TSection>& Sections() const { return m_sections; }
    std::size_t Fillers() const { return m_fillers; }

private:
    /// The payload offset at which the next section would start if it joined the packet being filled.
    std::optional<std::size_t> JoinOffset() const;
    static bool CanStartAt(std::size_t offset, std::size_t size);
    void OpenPacket();
    void JoinTail();
    void Place(std::span<const std::uint8_t> section);
    void ClosePacket();
    void Emit(bool unitStart);

    TPidPackets m_packets;
    std::uint8_t m_fillerTableId;
    TDplusPackingOptions m_options;
    std::mt19937 m_random;
    std::vector<TSection> m_sections;
    std::size_t m_fillers = 0;
    std::array<std::uint8_t, TTsFormat::PAYLOAD_SIZE> m_payload{};
    bool m_open = false; ///< m_payload is a packet with a pointer field, m_fill bytes used
    std::size_t m_fill = 0;
    /// The last bytes of a section that began in an earlier packet (at most 180), not yet sent because the next
    /// section may join them in their packet.
    std::vector<std::uint8_t> m_tail;
};
