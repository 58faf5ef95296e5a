// Cuts MediaHighway sections out of the payload bytes of one PID. The capture library strips the packet headers,
// so whether a payload starts with a pointer field is inferred from the section in progress: how many of its
// bytes are still due and what follows them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

/// Which stream an assembler serves; the title stream takes only title-sized sections while titles are wanted.
enum class TMHWStream : std::uint8_t {
    Titles,    ///< PID 210: table 0x90, programme titles
    Summaries, ///< PID 211: tables 0x90 (summaries), 0x91 (channels), 0x92 (themes)
};

/// Where an assembler sends complete sections, and what it asks about the scan while assembling.
class IMHWSectionSink
{
public:
    virtual ~IMHWSectionSink() = default;
    /// Programme titles are still being collected (asked by the title stream only, for each section header).
    virtual bool TitlesWanted() const noexcept = 0;
    /// A complete section from its table id; valid only during the call.
    virtual void OnSection(std::span<const std::uint8_t> section) noexcept = 0;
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

    explicit TMHWSectionAssembler(TMHWStream stream) noexcept : m_stream(stream) {}

    /// Takes one delivery of payload bytes (one or more 184-byte payloads). An empty delivery or one of more
    /// than MAX_DELIVERY bytes is ignored. Complete sections go to the sink as they end.
    void Feed(std::span<const std::uint8_t> data, IMHWSectionSink& sink) noexcept;
    /// Back to searching: a section in progress is dropped (also how a bad header is abandoned).
    void Reset() noexcept;

    const TMHWAssemblerState& State() const noexcept { return m_state; }

private:
    void FeedPayload(std::span<const std::uint8_t> payload, IMHWSectionSink& sink) noexcept;
    bool StartsWithPointerField(std::span<const std::uint8_t> payload) const noexcept;
    bool PointerFieldFits(std::span<const std::uint8_t> payload) const noexcept;
    void Take(std::span<const std::uint8_t> payload, std::size_t position, IMHWSectionSink& sink) noexcept;

    TMHWStream m_stream;
    TMHWAssemblerState m_state;
};
