// Section assembly for the two MediaHighway streams: the search for a section start runs a word at a time, the
// body is copied in whole runs into a fixed buffer, and the pointer-field guess is made once per payload.
#include "UMHWSectionAssembler.h"

#include <array>

namespace {

constexpr std::uint8_t STUFFING = 0xFF;
constexpr std::uint8_t FIRST_TABLE_ID = 0x90;
constexpr std::uint8_t TABLE_ID_COUNT = 3; ///< 0x90, 0x91 and 0x92

constexpr bool IsMHWTableId(std::uint8_t byte)
{
    return static_cast<std::uint8_t>(byte - FIRST_TABLE_ID) < TABLE_ID_COUNT;
}

/// True when some byte of the word is a table id. With the ids moved to 0-2 by the xor, a byte below 3 is found
/// by the borrow its subtraction leaves in the top bit, for all eight bytes at once. The test never misses one;
/// where it fires, the bytes are looked at one by one.
constexpr bool MayHoldTableId(std::uint64_t word)
{
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;
    const std::uint64_t moved = word ^ (ONES * FIRST_TABLE_ID);
    return ((moved - ONES * TABLE_ID_COUNT) & ~moved & HIGH_BITS) != 0;
}

/// A run of stuffing as long as a payload, to compare payload bytes with.
constexpr auto STUFFING_RUN = [] {
    std::array<std::uint8_t, TMHWSectionAssembler::PAYLOAD_SIZE> run{};
    run.fill(STUFFING);
    return run;
}();

bool IsAllStuffing(std::span<const std::uint8_t> bytes)
{
    for (std::size_t at = 0; at < bytes.size(); at += STUFFING_RUN.size()) {
        const std::size_t count = std::min(STUFFING_RUN.size(), bytes.size() - at);
        if (std::memcmp(bytes.data() + at, STUFFING_RUN.data(), count) != 0) return false;
    }
    return true;
}

/// Stuffing from position on. Two bytes are looked at where there are two: after a pointer field, the byte at
/// position may be a section's last byte, but the one after it is then a table id, which is never 0xFF.
bool IsStuffingAt(std::span<const std::uint8_t> payload, std::size_t position)
{
    if (payload[position] != STUFFING) return false;
    return position + 1 == payload.size() || payload[position + 1] == STUFFING;
}

} // namespace

std::size_t TMHWSectionAssembler::FindSectionStart(std::span<const std::uint8_t> bytes, std::size_t position) noexcept
{
    constexpr std::size_t WORD = sizeof(std::uint64_t);
    constexpr std::uint64_t ALL_STUFFING = ~std::uint64_t{0};
    const std::size_t size = bytes.size();
    const std::uint8_t* data = bytes.data();
    // Most of what lies between sections is stuffing to the payload's end: once a word of it comes, one
    // comparison with the library's memcmp settles whether the rest is all stuffing. Other bytes get the
    // table-id test a word at a time.
    bool restCompared = false;
    for (; position + WORD <= size; position += WORD) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + position, WORD);
        if (word == ALL_STUFFING) {
            if (!restCompared && IsAllStuffing(bytes.subspan(position))) return size;
            restCompared = true;
            continue;
        }
        if (MayHoldTableId(word)) break;
    }
    for (; position < size; ++position)
        if (IsMHWTableId(data[position])) return position;
    return size;
}

void TMHWSectionAssembler::Reset() noexcept
{
    m_state.SectionActive = false;
    m_state.SectionTableId = 0;
}

void TMHWSectionAssembler::Begin(std::uint8_t tableId) noexcept
{
    auto& s = m_state;
    s.SectionActive = true;
    s.Collected = 0;
    s.SectionLength = 0;
    s.SectionTableId = tableId;
    s.BytesSeen = 0;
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
