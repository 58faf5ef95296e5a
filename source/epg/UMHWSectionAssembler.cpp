// Section assembly for the two MediaHighway streams: constant work per byte, one copy into a fixed buffer.
#include "UMHWSectionAssembler.h"

#include <algorithm>
#include <cassert>

namespace {

constexpr std::uint8_t STUFFING = 0xFF;
constexpr std::uint8_t SECTION_FLAGS = 0x7; ///< high nibble of header byte 1 in every section we take
constexpr std::uint16_t HEADER_SIZE = 3;

constexpr bool IsMHWTableId(std::uint8_t byte)
{
    return byte == 0x90 || byte == 0x91 || byte == 0x92;
}

} // namespace

void TMHWSectionAssembler::Feed(std::span<const std::uint8_t> data, IMHWSectionSink& sink) noexcept
{
    if (data.empty() || data.size() > MAX_DELIVERY) return;
    // A delivery may hold several payloads, each of which may begin with a pointer field, so the guess is made
    // for every payload and not once for the whole delivery.
    for (std::size_t start = 0; start < data.size(); start += PAYLOAD_SIZE)
        FeedPayload(data.subspan(start, std::min(PAYLOAD_SIZE, data.size() - start)), sink);
}

void TMHWSectionAssembler::Reset() noexcept
{
    m_state.SectionActive = false;
    m_state.SectionTableId = 0;
}

void TMHWSectionAssembler::FeedPayload(std::span<const std::uint8_t> payload, IMHWSectionSink& sink) noexcept
{
    std::size_t position = 0;
    if (m_state.SectionActive) {
        m_state.BytesSeen = static_cast<std::uint16_t>(m_state.BytesSeen + payload.size());
        if (StartsWithPointerField(payload, sink)) position = 1;
    }
    for (; position < payload.size(); ++position)
        Take(payload, position, sink);
}

bool TMHWSectionAssembler::StartsWithPointerField(std::span<const std::uint8_t> payload,
                                                  const IMHWSectionSink& sink) const noexcept
{
    const auto& s = m_state;
    // BytesSeen - 1 bytes of this and earlier payloads follow the header, against SectionLength due. When more
    // than that arrived, the section ends inside this payload and something follows it; unless the payload ends
    // in stuffing, that is a new section, and a payload in which a section begins carries a pointer field.
    // A section that fills the payload to its last byte leaves no room for one.
    const bool sectionEndsBeforeLastByte = s.BytesSeen > s.SectionLength + 1;
    if (sectionEndsBeforeLastByte && payload.back() != STUFFING) return true;

    // A payload may also end in stuffing after a new section. Its pointer field then holds the number of bytes
    // still due, and a table id follows them; without a pointer field that byte would be stuffing or the second
    // header byte of a section, neither of which looks like a table id.
    if (s.Collected >= HEADER_SIZE) {
        const std::size_t due = std::size_t{s.SectionLength} + HEADER_SIZE - s.Collected;
        if (due + 1 < payload.size() && payload[0] == due && IsMHWTableId(payload[due + 1])) return true;
    }

    // Title payloads are packed with sections back to back and carry a pointer field whenever titles are wanted;
    // the stuffing test cannot tell, because a title's unused last bytes may be 0xFF.
    return m_stream == TMHWStream::Titles && sink.TitlesWanted();
}

void TMHWSectionAssembler::Take(std::span<const std::uint8_t> payload, std::size_t position,
                                IMHWSectionSink& sink) noexcept
{
    auto& s = m_state;
    const std::uint8_t byte = payload[position];
    if (!s.SectionActive) {
        if (!IsMHWTableId(byte)) return;
        s.SectionActive = true;
        s.Collected = 0;
        s.SectionLength = 0;
        s.SectionTableId = byte;
        s.BytesSeen = 0;
    }

    // Collected never passes SectionLength + 3 <= 4098: the length field has 12 bits.
    assert(s.Collected < s.SectionBuffer.size());
    s.SectionBuffer[s.Collected++] = byte;

    if (s.Collected == HEADER_SIZE) {
        s.SectionLength = static_cast<std::uint16_t>((s.SectionBuffer[1] & 0x0F) << 8 | s.SectionBuffer[2]);
        s.BytesSeen = static_cast<std::uint16_t>(payload.size() - position);
        const bool badFlags = (s.SectionBuffer[1] >> 4) != SECTION_FLAGS;
        const bool badTitle =
            m_stream == TMHWStream::Titles && s.SectionLength != TITLE_SECTION_LENGTH && sink.TitlesWanted();
        if (badFlags || badTitle) {
            // The search goes on after this byte; the two header bytes taken are not looked at again.
            Reset();
            return;
        }
    }

    if (s.Collected == s.SectionLength + HEADER_SIZE) {
        s.SectionActive = false;
        sink.OnSection(std::span<const std::uint8_t>(s.SectionBuffer.data(), s.Collected));
    }
}
