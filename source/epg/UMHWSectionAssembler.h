// Cuts MediaHighway sections out of the payload bytes of one PID. The capture library strips the packet headers,
// so whether a payload starts with a pointer field is inferred from the section in progress: how many of its
// bytes are still due and what follows them.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

/// Which stream an assembler serves; the title stream takes only title-sized sections while titles are wanted.
enum class TMHWStream : std::uint8_t {
    Titles,    ///< PID 210: table 0x90, programme titles
    Summaries, ///< PID 211: tables 0x90 (summaries), 0x91 (channels), 0x92 (themes)
};

/// Where an assembler sends complete sections, and what it asks about the scan while assembling. A plain type,
/// called directly: the assembler is compiled for each sink.
template <typename TSink>
concept IMHWSectionSink = requires(TSink& sink, const TSink& constSink, std::span<const std::uint8_t> section)
{
    /// Programme titles are still being collected (asked by the title stream only, for a header of another size).
    {
        constSink.TitlesWanted()
    }
    noexcept->std::same_as<bool>;
    /// A complete section from its table id; valid only during the call.
    {
        sink.OnSection(section)
    }
    noexcept;
};

/// Everything an assembler knows about the section in progress, in one record a test or a debugger can read.
struct TMHWAssemblerState
{
    static constexpr std::size_t BUFFER_SIZE = 4098; ///< largest section: length 4095 + 3 header bytes

    bool SectionActive = false;
    std::uint8_t SectionTableId = 0;
    std::uint16_t SectionLength = 0; ///< the 12-bit length field: bytes after the header
    std::uint16_t BytesSeen = 0;     ///< bytes delivered since the section's third byte, that byte included
    std::uint16_t Collected = 0;     ///< bytes of the section in SectionBuffer
    std::array<std::uint8_t, BUFFER_SIZE> SectionBuffer{};
};

class TMHWSectionAssembler
{
public:
    static constexpr std::size_t PAYLOAD_SIZE = 184;
    static constexpr std::size_t MAX_DELIVERY = 920; ///< five payloads; a larger delivery is ignored
    static constexpr std::uint16_t TITLE_SECTION_LENGTH = 43;
    static constexpr std::uint16_t HEADER_SIZE = 3;
    static constexpr std::uint8_t SECTION_FLAGS = 0x7; ///< high nibble of header byte 1 in every section we take

    explicit TMHWSectionAssembler(TMHWStream stream) noexcept : m_stream(stream) {}

    /// Takes one delivery of payload bytes (one or more 184-byte payloads). An empty delivery or one of more
    /// than MAX_DELIVERY bytes is ignored. Complete sections go to the sink as they end.
    template <IMHWSectionSink TSink> void Feed(std::span<const std::uint8_t> data, TSink& sink) noexcept
    {
        if (data.empty() || data.size() > MAX_DELIVERY) return;
        // A delivery may hold several payloads, each of which may begin with a pointer field, so the guess is
        // made for every payload and not once for the whole delivery.
        for (std::size_t start = 0; start < data.size(); start += PAYLOAD_SIZE)
            FeedPayload(data.subspan(start, std::min(PAYLOAD_SIZE, data.size() - start)), sink);
    }

    /// Back to searching: a section in progress is dropped (also how a bad header is abandoned).
    void Reset() noexcept;

    const TMHWAssemblerState& State() const noexcept { return m_state; }

    /// Position of the first table id (0x90-0x92) at or after position, or bytes.size() when there is none.
    static std::size_t FindSectionStart(std::span<const std::uint8_t> bytes, std::size_t position) noexcept;

private:
    template <IMHWSectionSink TSink> void FeedPayload(std::span<const std::uint8_t> payload, TSink& sink) noexcept;
    bool StartsWithPointerField(std::span<const std::uint8_t> payload) const noexcept;
    bool PointerFieldFits(std::span<const std::uint8_t> payload) const noexcept;
    void Begin(std::uint8_t tableId) noexcept;
    /// A section whose header lies wholly in the payload from position: a bad header is abandoned, a section
    /// that ends in the payload goes to the sink straight from it (no copy), and one that runs on is begun with its
    /// header. False, and nothing done, when the header itself runs on into the next payload.
    template <IMHWSectionSink TSink>
    bool TakeHeaderInPayload(std::span<const std::uint8_t> payload, std::size_t& position, TSink& sink) noexcept;
    /// The header is complete: its length is read, and false when the section is to be abandoned.
    template <IMHWSectionSink TSink> bool HeaderAccepted(std::size_t bytesFromThirdByte, const TSink& sink) noexcept;

    TMHWStream m_stream;
    TMHWAssemblerState m_state;
};

template <IMHWSectionSink TSink>
void TMHWSectionAssembler::FeedPayload(std::span<const std::uint8_t> payload, TSink& sink) noexcept
{
    auto& s = m_state;
    const std::size_t size = payload.size();
    std::size_t position = 0;
    if (s.SectionActive) {
        s.BytesSeen = static_cast<std::uint16_t>(s.BytesSeen + size);
        if (StartsWithPointerField(payload)) position = 1;
    }
    while (position < size) {
        if (!s.SectionActive) {
            position = FindSectionStart(payload, position);
            if (position == size) return;
            if (TakeHeaderInPayload(payload, position, sink)) continue;
            Begin(payload[position]);
        }
        if (s.Collected < HEADER_SIZE) {
            // The header byte by byte: its third byte decides whether the section is taken at all.
            s.SectionBuffer[s.Collected++] = payload[position++];
            if (s.Collected < HEADER_SIZE) continue;
            if (!HeaderAccepted(size - position + 1, sink)) {
                // The search goes on after this byte; the two header bytes taken are not looked at again.
                Reset();
                continue;
            }
        } else {
            // The body in one run: as much of what the section still needs as this payload holds. Collected
            // never passes SectionLength + 3 <= 4098: the length field has 12 bits.
            const std::size_t due = std::size_t{s.SectionLength} + HEADER_SIZE - s.Collected;
            const std::size_t run = std::min(due, size - position);
            assert(s.Collected + run <= s.SectionBuffer.size());
            std::memcpy(s.SectionBuffer.data() + s.Collected, payload.data() + position, run);
            s.Collected = static_cast<std::uint16_t>(s.Collected + run);
            position += run;
        }
        if (s.Collected == s.SectionLength + HEADER_SIZE) {
            s.SectionActive = false;
            sink.OnSection(std::span<const std::uint8_t>(s.SectionBuffer.data(), s.Collected));
        }
    }
}

template <IMHWSectionSink TSink>
bool TMHWSectionAssembler::HeaderAccepted(std::size_t bytesFromThirdByte, const TSink& sink) noexcept
{
    auto& s = m_state;
    s.SectionLength = static_cast<std::uint16_t>((s.SectionBuffer[1] & 0x0F) << 8 | s.SectionBuffer[2]);
    s.BytesSeen = static_cast<std::uint16_t>(bytesFromThirdByte);
    const bool badFlags = (s.SectionBuffer[1] >> 4) != SECTION_FLAGS;
    const bool badTitle =
        m_stream == TMHWStream::Titles && s.SectionLength != TITLE_SECTION_LENGTH && sink.TitlesWanted();
    return !badFlags && !badTitle;
}

template <IMHWSectionSink TSink>
bool TMHWSectionAssembler::TakeHeaderInPayload(std::span<const std::uint8_t> payload, std::size_t& position,
                                               TSink& sink) noexcept
{
    auto& s = m_state;
    const std::size_t left = payload.size() - position;
    if (left < HEADER_SIZE) return false;
    const std::uint8_t* start = payload.data() + position;
    Begin(start[0]);
    std::memcpy(s.SectionBuffer.data(), start, HEADER_SIZE);
    s.Collected = HEADER_SIZE;
    position += HEADER_SIZE;
    if (!HeaderAccepted(left - HEADER_SIZE + 1, sink)) {
        Reset(); // the search goes on after the header
        return true;
    }
    const std::size_t sectionSize = std::size_t{s.SectionLength} + HEADER_SIZE;
    if (sectionSize <= left) {
        s.SectionActive = false;
        s.Collected = static_cast<std::uint16_t>(sectionSize);
        position += sectionSize - HEADER_SIZE;
        sink.OnSection(std::span<const std::uint8_t>(start, sectionSize));
    }
    return true;
}
