// Section packing for one Digital+ PID under the rules in the header.
#include "UDplusPacketizer.h"

#include <algorithm>
#include <cassert>

namespace {

using F = TTsFormat;

/// The most bytes of a continuing section that may precede a pointer field's target in its last packet: with more,
/// the receiver takes that packet's first byte for section data.
constexpr std::size_t MAX_TAIL_BEFORE_SECTION = 180;
constexpr std::uint8_t SYNTAX_INDICATOR = 0x80; ///< bit 7 of a section's second byte

} // namespace

TDplusPacketizer::TDplusPacketizer(std::uint16_t pid, std::uint8_t fillerTableId, const TDplusPackingOptions& options)
    : m_packets(pid), m_fillerTableId(fillerTableId), m_options(options), m_random(options.Seed)
{}

bool TDplusPacketizer::Add(std::span<const std::uint8_t> section)
{
    if (!IsWholeSection(section, MAX_SECTION_SIZE) || section[0] == F::STUFFING) return false;

    const bool tight = PacksTight(m_options.Packing, m_random);
    const std::optional<std::size_t> join = JoinOffset();
    const bool canJoin = join && CanStartAt(*join, section.size());
    const bool canOpen = CanStartAt(1, section.size());
    if (canJoin && (tight || !canOpen)) {
        JoinTail();
        Place(section);
        return true;
    }
    ClosePacket();
    OpenPacket();
    if (!canOpen) {
        // It would end exactly at a payload end from byte 1: a small section first moves it on.
        TSection filler(FILLER_SIZE, 0x00);
        filler[0] = m_fillerTableId;
        // Flags as the section it moves on has them: with that section's syntax indicator, and so with a CRC
        // exactly when a demultiplexer looks for one (these eight bytes carry none, so the bit is set only when the
        // stream's own sections set it).
        filler[1] = static_cast<std::uint8_t>((section[1] & SYNTAX_INDICATOR) | 0x30);
        filler[2] = static_cast<std::uint8_t>(FILLER_SIZE - 3);
        Place(filler);
        ++m_fillers;
        assert(m_open && CanStartAt(m_fill, section.size()));
    }
    Place(section);
    return true;
}

void TDplusPacketizer::Finish()
{
    ClosePacket();
}

std::vector<TTsPacket> TDplusPacketizer::TakePackets()
{
    Finish();
    return m_packets.Take();
}

std::optional<std::size_t> TDplusPacketizer::JoinOffset() const
{
    if (!m_tail.empty()) return 1 + m_tail.size();
    if (m_open) return m_fill;
    return std::nullopt;
}

bool TDplusPacketizer::CanStartAt(std::size_t offset, std::size_t size)
{
    return offset >= 1 && offset <= F::LAST_SECTION_START && (offset + size) % F::PAYLOAD_SIZE != 0;
}

void TDplusPacketizer::OpenPacket()
{
    m_payload.fill(F::STUFFING);
    m_payload[0] = 0;
    m_fill = 1;
    m_open = true;
}

void TDplusPacketizer::JoinTail()
{
    if (m_tail.empty()) return;
    assert(!m_open && m_tail.size() <= MAX_TAIL_BEFORE_SECTION);
    m_payload.fill(F::STUFFING);
    m_payload[0] = static_cast<std::uint8_t>(m_tail.size()); // the pointer field skips the tail
    std::copy(m_tail.begin(), m_tail.end(), m_payload.begin() + 1);
    m_fill = 1 + m_tail.size();
    m_open = true;
    m_tail.clear();
}

void TDplusPacketizer::Place(std::span<const std::uint8_t> section)
{
    assert(m_open && CanStartAt(m_fill, section.size()));
    m_sections.emplace_back(section.begin(), section.end());
    const std::size_t first = std::min(section.size(), F::PAYLOAD_SIZE - m_fill);
    std::copy_n(section.begin(), first, m_payload.begin() + static_cast<std::ptrdiff_t>(m_fill));
    m_fill += first;
    if (first == section.size()) {
        if (m_fill > F::LAST_SECTION_START) ClosePacket();
        return;
    }
    Emit(true);
    m_open = false;
    std::span<const std::uint8_t> rest = section.subspan(first);
    while (rest.size() > F::PAYLOAD_SIZE) {
        std::copy_n(rest.begin(), F::PAYLOAD_SIZE, m_payload.begin());
        Emit(false);
        rest = rest.subspan(F::PAYLOAD_SIZE);
    }
    assert(!rest.empty() && rest.size() < F::PAYLOAD_SIZE);
    if (rest.size() <= MAX_TAIL_BEFORE_SECTION) {
        m_tail.assign(rest.begin(), rest.end());
        return;
    }
    m_payload.fill(F::STUFFING);
    std::copy(rest.begin(), rest.end(), m_payload.begin());
    Emit(false);
}

void TDplusPacketizer::ClosePacket()
{
    if (m_open) {
        Emit(true);
        m_open = false;
    } else if (!m_tail.empty()) {
        m_payload.fill(F::STUFFING);
        std::copy(m_tail.begin(), m_tail.end(), m_payload.begin());
        m_tail.clear();
        Emit(false);
    }
}

void TDplusPacketizer::Emit(bool unitStart)
{
    m_packets.Append(m_payload, unitStart);
}
