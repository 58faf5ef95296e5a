// Finds the complete sections of wanted table ids in the payload stream of one PID. The capture library hands
// over the 184-byte payloads without their packet headers, so which payload begins a section is inferred from
// structure: every payload may start with a pointer field, any byte may be a table id, and a candidate section
// counts only when what follows it looks like another wanted section or like stuffing (or, in CRC mode, when
// its CRC holds).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

/// Only whole sections are cut out of the stream; the type leaves room for no other mode by design.
enum class TSectionFilterMode : std::uint8_t {
    Sections = 0,
};

class TTS184ToBitFilter
{
public:
    static constexpr std::uint32_t PAYLOAD_SIZE = 184; ///< one unit; buffer positions 0 mod 184 start one
    static constexpr std::int32_t LOOK_AHEAD = 8192;   ///< bytes buffered beyond a position before it is examined
    static constexpr std::size_t MAX_TABLE_IDS = 64;
    static constexpr std::uint32_t SECTION_CAPACITY = 4096; ///< room for the section found
    static constexpr std::uint32_t DEFAULT_LARGEST_SECTION = 4095;
    static constexpr std::uint32_t GROWTH = 184000; ///< spare room added when the buffer grows
    /// The buffer never holds more: a consumer that stops calling Next makes pushes drop their data instead.
    static constexpr std::uint32_t MAX_BUFFERED = 8u << 20;

    /// Empty (nothing allocated before the first push), no table ids, largest section 4095, CRC check on.
    TTS184ToBitFilter() noexcept = default;
    ~TTS184ToBitFilter();
    TTS184ToBitFilter(const TTS184ToBitFilter&) = delete;
    TTS184ToBitFilter& operator=(const TTS184ToBitFilter&) = delete;

    void SetMode(TSectionFilterMode mode) noexcept { m_mode = mode; }
    /// Largest accepted section, header included; at most SECTION_CAPACITY.
    void SetLargestSection(std::uint32_t bytes) noexcept;
    /// On: a candidate counts when its CRC-32 holds, whatever its table id. Off: by table id and what follows.
    void SetCrcCheck(bool on) noexcept;
    /// Replaces the wanted table ids; a list of more than MAX_TABLE_IDS is ignored (result false).
    bool SetTableIds(std::span<const std::uint8_t> tableIds) noexcept;

    /// Appends delivered payloads, a whole number of 184-byte units. A trailing partial unit is dropped, so unit
    /// starts stay where they are; so is a delivery that cannot be held (no memory, or MAX_BUFFERED reached).
    /// True when every byte was taken.
    bool Push(std::span<const std::uint8_t> payloads) noexcept;
    /// Looks for the next section from the scan position. True when one was found; it stays available through
    /// Section() until the next call of Next or Push. Nothing closer than LOOK_AHEAD bytes to the end of the data
    /// is examined. A unit's first byte above 183 is no pointer field (a payload has no room for its target).
    bool Next() noexcept;
    /// The section found by the last successful Next, from its table id to its last byte; empty otherwise. It may
    /// lie in the filter's buffer: valid until the next call of Next or Push.
    std::span<const std::uint8_t> Section() const noexcept { return {m_sectionData, m_sectionLength}; }

    // The buffer's bookkeeping, for tests and the debug view.
    std::uint32_t WritePosition() const noexcept { return m_write; }
    std::uint32_t ScanPosition() const noexcept { return m_scan; }
    std::uint32_t Capacity() const noexcept { return m_capacity; }
    std::span<const std::uint8_t> TableIds() const noexcept
    {
        return {m_tableIds.data(), static_cast<std::size_t>(m_tableIdCount)};
    }
    TSectionFilterMode Mode() const noexcept { return m_mode; }
    std::uint32_t LargestSection() const noexcept { return m_largestSection; }
    bool CrcCheck() const noexcept { return m_crcCheck; }

private:
    static constexpr std::array<bool, 256> AllButStuffing() noexcept
    {
        std::array<bool, 256> all{};
        all.fill(true);
        all[0xFF] = false;
        return all;
    }
    void UpdateCandidates() noexcept;
    static bool IsUnitStart(std::uint32_t q) noexcept { return q % PAYLOAD_SIZE == 0; }
    static std::uint32_t NextUnitStart(std::uint32_t q) noexcept { return q - q % PAYLOAD_SIZE + PAYLOAD_SIZE; }
    /// False at or beyond the write position.
    bool IsWanted(std::uint32_t q) const noexcept { return q < m_write && m_wanted[m_buffer[q]]; }
    /// Whether every byte from q (not a unit start) to the end of its unit is stuffing; false for a unit not
    /// wholly buffered.
    bool IsStuffingToUnitEnd(std::uint32_t q) const noexcept;
    /// The first position from q on, below stop (at most the end of q's unit), holding a byte Take may accept as
    /// a table id; stop when there is none.
    std::uint32_t NextCandidate(std::uint32_t q, std::uint32_t stop) const noexcept;
    /// At a unit start with `missing` bytes of a section still due: whether the byte there is section data
    /// (the section goes on without a pointer field) rather than a pointer field.
    bool IsSectionData(std::uint32_t unitStart, std::uint32_t missing) const noexcept;
    /// Section length field of the candidate at q (bytes after its 3-byte header); q + 2 must be buffered.
    std::uint32_t LengthField(std::uint32_t q) const noexcept;

    void Compact() noexcept;
    bool Grow(std::uint32_t capacity) noexcept;
    /// Whether a section starts at i, a candidate byte that is no unit start; if so it is made available and end
    /// is the position after it.
    bool Take(std::uint32_t i, std::uint32_t& end) noexcept;
    /// Take with the CRC check: the section is gathered into m_section first, as the buffer must stay as it is
    /// when the CRC fails.
    bool TakeChecked(std::uint32_t i, std::uint32_t total, std::uint32_t& end) noexcept;
    bool Follows(std::uint32_t i) const noexcept;
    bool Fits(std::uint32_t j) const noexcept;

    std::unique_ptr<std::uint8_t[]> m_buffer; ///< position 0 is a unit start
    std::uint32_t m_capacity = 0;
    std::uint32_t m_write = 0; ///< end of the pushed data
    std::uint32_t m_scan = 0;  ///< first position not yet examined
    std::array<std::uint8_t, SECTION_CAPACITY> m_section{};
    const std::uint8_t* m_sectionData = m_section.data(); ///< into m_section or the buffer
    std::uint32_t m_sectionLength = 0;
    std::array<std::uint8_t, MAX_TABLE_IDS> m_tableIds{};
    std::int32_t m_tableIdCount = 0;
    std::array<bool, 256> m_wanted{}; ///< the table ids as a look-up by byte value
    /// The bytes Take may accept as a table id: the wanted ids (every byte in CRC mode) but stuffing.
    std::array<bool, 256> m_candidate = AllButStuffing();
    TSectionFilterMode m_mode = TSectionFilterMode::Sections;
    std::uint32_t m_largestSection = DEFAULT_LARGEST_SECTION;
    bool m_crcCheck = true;
};
