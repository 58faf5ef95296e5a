// Section assembly for the two MediaHighway streams: constant work per byte, one copy into a fixed buffer.
#include "UMHWSectionAssembler.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace {

constexpr std::uint8_t STUFFING = 0xFF;
constexpr std::uint8_t SECTION_FLAGS = 0x7; ///< high nibble of header byte 1 in every section we take
constexpr std::uint16_t HEADER_SIZE = 3;

constexpr bool IsMHWTableId(std::uint8_t byte)
{
    return byte == 0x90 || byte == 0x91 || byte == 0x92;
}

/// Stuffing from position on. Two bytes are looked at where there are two: after a pointer field, the byte at
/// position may be a section's last byte, but the one after it is then a table id, which is never 0xFF.
bool IsStuffingAt(std::span<const std::uint8_t> payload, std::size_t position)
{
    if (payload[position] != STUFFING) return false;
    return position + 1 == payload.size() || payload[position + 1] == STUFFING;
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
        if (StartsWithPointerField(payload)) position = 1;
    }
    for (; position < payload.size(); ++position)
        Take(payload, position, sink);
}

bool TMHWSectionAssembler::StartsWithPointerField(std::span<const std::uint8_t> payload) const noexcept
{
    const auto& s = m_state;
    if (s.Collected < HEADER_SIZE) return PointerFieldFits(payload);

    // BytesSeen - 1 bytes of this and earlier payloads follow the header, against SectionLength due. Unless more
    // than that arrived, the section runs to this payload's last byte or beyond: no section begins here, so
    // there is no pointer field.
    if (s.BytesSeen <= s.SectionLength + 1) return false;

    // The section ends inside the payload. Stuffing after its end means nothing else begins here; anything else
    // is a new section, and a payload in which a section begins starts with a pointer field. The bytes right
    // after the end decide, not the payload's last byte: a payload may end in stuffing after a new section, and
    // a section's own last byte may be 0xFF (titles' unused bytes are).
    const std::size_t end = std::size_t{s.SectionLength} + HEADER_SIZE - s.Collected;
    return end < payload.size() && !IsStuffingAt(payload, end);
}

bool TMHWSectionAssembler::PointerFieldFits(std::span<const std::uint8_t> payload) const noexcept
{
    // The section's header is not complete, so its length depends on where its bytes resume: at byte 1 after a
    // pointer field. The pointer field is taken as present when it holds exactly the number of bytes the section
    // then still needs and a section header follows them.
    const auto& s = m_state;
    std::array<std::uint8_t, HEADER_SIZE> header{};
    std::size_t next = 1;
    for (std::size_t k = 0; k < HEADER_SIZE; ++k) {
        if (k < s.Collected)
            header[k] = s.SectionBuffer[k];
        else if (next < payload.size())
            header[k] = payload[next++];
        else
            return false;
    }
    if ((header[1] >> 4) != SECTION_FLAGS) return false;
    const std::size_t due = std::size_t((header[1] & 0x0F) << 8 | header[2]) + HEADER_SIZE - s.Collected;
    return due + 1 < payload.size() && payload[0] == due && IsMHWTableId(payload[due + 1]);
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
