// Section packing per PID under the rules in the header, and the proportional interleave of several PIDs.
#include "UTsPacketizer.h"

#include <algorithm>
#include <cassert>

namespace {

using F = TTsFormat;

constexpr std::size_t MAX_SECTION_SIZE = 4098;

void Append(std::string& out, const TTsPacket& packet)
{
    out.append(reinterpret_cast<const char*>(packet.data()), packet.size());
}

} // namespace

bool PacksTight(TPacking packing, std::mt19937& random)
{
    return packing == TPacking::Tight || (packing == TPacking::Mixed && (random() & 1) != 0);
}

bool IsWholeSection(std::span<const std::uint8_t> section, std::size_t maxSize)
{
    if (section.size() < 3 || section.size() > maxSize) return false;
    const std::size_t length = static_cast<std::size_t>(section[1] & 0x0F) << 8 | section[2];
    return length + 3 == section.size();
}

TTsPacketizer::TTsPacketizer(std::uint16_t pid, const TPacketizerOptions& options)
    : m_packets(pid), m_options(options), m_random(options.Seed)
{}

bool TTsPacketizer::Add(std::span<const std::uint8_t> section)
{
    if (!IsWholeSection(section, MAX_SECTION_SIZE)) return false;
    if (!m_options.SectionsMaySpan && section.size() > F::PAYLOAD_SIZE - 1) return false;

    const bool tight = PacksTight(m_options.Packing, m_random);
    if (m_open && tight && CanStartAt(m_fill, section)) {
        Place(section);
        return true;
    }
    ClosePacket(); // while packets are owed stuffing, this pays one of them off
    // A section that cannot go into a packet still owed stuffing (it would span, or end the packet on a byte
    // other than 0xFF) waits behind stuffing-only packets until none is owed.
    while (m_stuffedOwed > 0 && !CanStartAt(1, section))
        EmitStuffing();
    if (CanStartAt(1, section)) {
        OpenPacket(0);
    } else {
        // It would end exactly at the end of a packet with a byte that is not stuffing: one byte later.
        OpenPacket(1);
        assert(CanStartAt(2, section));
    }
    Place(section);
    return true;
}

void TTsPacketizer::Finish()
{
    ClosePacket();
    while (m_stuffedOwed > 0)
        EmitStuffing();
}

std::vector<TTsPacket> TTsPacketizer::TakePackets()
{
    Finish();
    return m_packets.Take();
}

bool TTsPacketizer::CanStartAt(std::size_t offset, std::span<const std::uint8_t> section) const
{
    if (offset > F::LAST_SECTION_START) return false;
    const std::size_t end = offset + section.size();
    const bool endsInStuffing = section.back() == F::STUFFING;
    if (end <= F::PAYLOAD_SIZE) return !(m_stuffedOwed > 0 && end == F::PAYLOAD_SIZE && !endsInStuffing);
    if (!m_options.SectionsMaySpan || m_stuffedOwed > 0) return false;
    return !(end % F::PAYLOAD_SIZE == 0 && !endsInStuffing);
}

void TTsPacketizer::OpenPacket(std::size_t pointer)
{
    m_payload.fill(F::STUFFING);
    m_payload[0] = static_cast<std::uint8_t>(pointer);
    m_fill = 1 + pointer;
    m_open = true;
}

void TTsPacketizer::Place(std::span<const std::uint8_t> section)
{
    assert(m_open && CanStartAt(m_fill, section));
    const std::size_t first = std::min(section.size(), F::PAYLOAD_SIZE - m_fill);
    std::copy_n(section.begin(), first, m_payload.begin() + static_cast<std::ptrdiff_t>(m_fill));
    m_fill += first;
    if (first == section.size()) {
        if (m_fill > F::LAST_SECTION_START) ClosePacket();
        return;
    }
    Emit(m_payload, true);
    m_open = false;
    std::span<const std::uint8_t> rest = section.subspan(first);
    while (rest.size() > F::PAYLOAD_SIZE) {
        std::copy_n(rest.begin(), F::PAYLOAD_SIZE, m_payload.begin());
        Emit(m_payload, false);
        rest = rest.subspan(F::PAYLOAD_SIZE);
    }
    m_payload.fill(F::STUFFING);
    std::copy(rest.begin(), rest.end(), m_payload.begin());
    Emit(m_payload, false);
    // A call that starts with this section's continuation may run on for four more payloads.
    m_stuffedOwed = F::PAYLOADS_PER_CALL - 1;
}

void TTsPacketizer::ClosePacket()
{
    if (!m_open) return;
    std::fill(m_payload.begin() + static_cast<std::ptrdiff_t>(m_fill), m_payload.end(), F::STUFFING);
    Emit(m_payload, true);
    m_open = false;
}

void TTsPacketizer::EmitStuffing()
{
    assert(!m_open);
    // No section starts here, so there is no unit start and no pointer field: stuffing from the first byte.
    m_payload.fill(F::STUFFING);
    Emit(m_payload, false);
}

void TTsPacketizer::Emit(TTsPayload payload, bool unitStart)
{
    if (m_stuffedOwed > 0) {
        assert(payload.back() == F::STUFFING);
        --m_stuffedOwed;
    }
    m_packets.Append(payload, unitStart);
}

std::string Multiplex(std::span<const std::vector<TTsPacket>> streams, const TMultiplexOptions& options)
{
    std::size_t total = 0;
    for (const auto& stream : streams)
        total += stream.size();
    std::string out;
    out.reserve(total * F::PACKET_SIZE * 21 / 20);

    std::array<std::uint8_t, F::PAYLOAD_SIZE> stuffing{};
    stuffing.fill(F::STUFFING);
    // The unrelated PID carries what looks like a title, to show up a filter that lets other PIDs through.
    std::array<std::uint8_t, F::PAYLOAD_SIZE> lookAlike = stuffing;
    const std::uint8_t title[] = {0x00, 0x90, 0x70, 0x2B, 0x01, 0x00, 0xF4, 0x00};
    std::copy(std::begin(title), std::end(title), lookAlike.begin());
    std::fill_n(lookAlike.begin() + sizeof title, 46 - (sizeof title - 1), std::uint8_t{0x20});

    std::mt19937 random(options.Seed);
    std::uint8_t otherContinuity = 0;
    std::vector<std::size_t> next(streams.size(), 0);
    for (std::size_t k = 0; k < total; ++k) {
        // The stream furthest behind its share goes next: (next + 1) / size smallest, compared without division.
        std::size_t best = streams.size();
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (next[i] >= streams[i].size()) continue;
            if (best == streams.size() || (next[i] + 1) * streams[best].size() < (next[best] + 1) * streams[i].size())
                best = i;
        }
        Append(out, streams[best][next[best]++]);
        if (options.NullPacketEvery > 0 && random() % options.NullPacketEvery == 0)
            Append(out, MakeTsPacket(F::PID_NULL, false, 0, stuffing));
        if (options.OtherPid != 0 && options.OtherPacketEvery > 0 && random() % options.OtherPacketEvery == 0) {
            Append(out, MakeTsPacket(options.OtherPid, true, otherContinuity, lookAlike));
            otherContinuity = static_cast<std::uint8_t>((otherContinuity + 1) & 0x0F);
        }
    }
    return out;
}
