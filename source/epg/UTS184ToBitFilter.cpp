// The section filter's three steps: Push keeps the payloads (compacting in place, growing in large steps), Next
// walks the stream byte by byte, and Take, Follows and Fits decide whether a candidate is a whole section.
#include "UTS184ToBitFilter.h"

#include "Unit_CRC32.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ORBILISTA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORBILISTA_ASAN 1
#endif
#endif
#ifdef ORBILISTA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Under AddressSanitizer the buffer beyond the write position is poisoned, so a read there (whatever a pointer
// or length field says) stops a test or a fuzzer at once instead of reading stale bytes.
void MarkUnwritten([[maybe_unused]] std::uint8_t* from, [[maybe_unused]] std::size_t count) noexcept
{
#ifdef ORBILISTA_ASAN
    ASAN_POISON_MEMORY_REGION(from, count);
#endif
}

void MarkWritable([[maybe_unused]] std::uint8_t* from, [[maybe_unused]] std::size_t count) noexcept
{
#ifdef ORBILISTA_ASAN
    ASAN_UNPOISON_MEMORY_REGION(from, count);
#endif
}

constexpr std::uint8_t STUFFING = 0xFF;
constexpr std::uint32_t HEADER_SIZE = 3; ///< table id, then flags and the 12-bit section length
/// With more of a section still due than this, a unit start inside it is always section data: a pointer field
/// would leave no room in the unit for the header of another section.
constexpr std::uint32_t MOST_MISSING_WITH_POINTER = 180;
/// Compaction waits until more than this is buffered, so small buffers are never shuffled.
constexpr std::uint32_t COMPACT_ABOVE = 368;

} // namespace

void TTS184ToBitFilter::SetLargestSection(std::uint32_t bytes) noexcept
{
    m_largestSection = std::min(bytes, SECTION_CAPACITY);
}

bool TTS184ToBitFilter::SetTableIds(std::span<const std::uint8_t> tableIds) noexcept
{
    if (tableIds.size() > MAX_TABLE_IDS) return false;
    m_wanted.fill(false);
    std::copy(tableIds.begin(), tableIds.end(), m_tableIds.begin());
    m_tableIdCount = static_cast<std::int32_t>(tableIds.size());
    for (const std::uint8_t id : tableIds)
        m_wanted[id] = true;
    return true;
}

TTS184ToBitFilter::~TTS184ToBitFilter()
{
    if (m_buffer) MarkWritable(m_buffer.get(), m_capacity);
}

// ---- Push -------------------------------------------------------------------------------------------------

void TTS184ToBitFilter::Compact() noexcept
{
    // Positions keep their place within a unit, so unit starts stay multiples of 184.
    const std::uint32_t keep = m_scan % PAYLOAD_SIZE;
    if (m_scan == keep) return;
    std::memmove(m_buffer.get() + keep, m_buffer.get() + m_scan, m_write - m_scan);
    const std::uint32_t write = m_write - m_scan + keep;
    MarkUnwritten(m_buffer.get() + write, m_write - write);
    m_write = write;
    m_scan = keep;
}

bool TTS184ToBitFilter::Grow(std::uint32_t capacity) noexcept
{
    std::unique_ptr<std::uint8_t[]> grown;
    try {
        grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    } catch (const std::bad_alloc&) {
        return false; // the delivery is dropped; what is buffered stays
    }
    if (m_write > 0) std::memcpy(grown.get(), m_buffer.get(), m_write);
    MarkUnwritten(grown.get() + m_write, capacity - m_write);
    if (m_buffer) MarkWritable(m_buffer.get(), m_capacity);
    m_buffer = std::move(grown);
    m_capacity = capacity;
    return true;
}

bool TTS184ToBitFilter::Push(std::span<const std::uint8_t> payloads) noexcept
{
    if (payloads.data() == nullptr || payloads.size() > MAX_BUFFERED) return payloads.empty();
    const auto count = static_cast<std::uint32_t>(payloads.size() - payloads.size() % PAYLOAD_SIZE);
    const bool whole = count == payloads.size();
    if (count == 0) return whole;

    if (std::uint64_t{m_write} + count + PAYLOAD_SIZE >= m_capacity && m_write > COMPACT_ABOVE) Compact();
    if (std::uint64_t{m_write} + count > MAX_BUFFERED) return false; // nobody is reading: drop, stay bounded
    if (m_write + count >= m_capacity && !Grow(m_write + count + GROWTH)) return false;

    MarkWritable(m_buffer.get() + m_write, count);
    std::memcpy(m_buffer.get() + m_write, payloads.data(), count);
    m_write += count;
    return whole;
}

// ---- Next and its tests -------------------------------------------------------------------------------------

std::uint32_t TTS184ToBitFilter::StuffingCount(std::uint32_t q) const noexcept
{
    const std::uint32_t first = q - q % PAYLOAD_SIZE;
    const std::uint32_t last = first + PAYLOAD_SIZE - 1;
    if (last >= m_write) return 0; // pushes are whole units, so this only guards the reads
    std::uint32_t count = 0;
    for (std::uint32_t p = last; p > first && m_buffer[p] == STUFFING; --p)
        ++count;
    return count;
}

bool TTS184ToBitFilter::IsSectionData(std::uint32_t unitStart, std::uint32_t missing) const noexcept
{
    // The section can end in this unit without a pointer field only when the rest of the unit is stuffing.
    return missing > MOST_MISSING_WITH_POINTER || StuffingCount(unitStart) >= PAYLOAD_SIZE - missing;
}

std::uint32_t TTS184ToBitFilter::LengthField(std::uint32_t q) const noexcept
{
    return std::uint32_t{m_buffer[q + 1] & 0x0Fu} << 8 | m_buffer[q + 2];
}

bool TTS184ToBitFilter::Next() noexcept
{
    std::uint32_t pos = m_scan;
    while (pos < m_write) {
        if (std::int64_t{pos} >= std::int64_t{m_write} - LOOK_AHEAD) {
            m_scan = pos;
            m_sectionLength = 0;
            return false;
        }
        if (IsUnitStart(pos)) {
            // Taken as a pointer field: jump to the section it points at when that starts with a wanted id.
            const std::uint32_t target = pos + m_buffer[pos] + 1;
            pos = IsWanted(target) ? target : pos + 1;
            continue;
        }
        std::uint32_t end = 0;
        if (m_buffer[pos] != STUFFING && Take(pos, end)) {
            m_scan = end;
            return true;
        }
        ++pos;
    }
    m_scan = pos;
    m_sectionLength = 0;
    return false;
}

bool TTS184ToBitFilter::Take(std::uint32_t i, std::uint32_t& end) noexcept
{
    if (!m_crcCheck && !IsWanted(i)) return false;
    if (std::uint64_t{i} + 2 >= m_write) return false;
    const std::uint32_t total = LengthField(i) + HEADER_SIZE;
    if (total > m_largestSection) return false;

    m_sectionLength = 0;
    while (i < m_write && m_sectionLength < total) {
        if (IsUnitStart(i)) {
            if (IsSectionData(i, total - m_sectionLength)) m_section[m_sectionLength++] = m_buffer[i];
            ++i;
            continue;
        }
        // Every byte up to the next unit start is section data: copy them at once.
        const std::uint32_t run = std::min({NextUnitStart(i) - i, total - m_sectionLength, m_write - i});
        std::memcpy(m_section.data() + m_sectionLength, m_buffer.get() + i, run);
        m_sectionLength += run;
        i += run;
    }
    const bool whole = m_sectionLength == total;
    const bool accepted = whole && (m_crcCheck ? Crc32(m_section.data(), total) == 0 : Follows(i));
    if (!accepted) {
        m_sectionLength = 0;
        return false;
    }
    end = i;
    return true;
}

bool TTS184ToBitFilter::Follows(std::uint32_t i) const noexcept
{
    if (i >= m_write) return false;
    if (IsUnitStart(i)) return m_buffer[i] == 0 && IsWanted(i + 1) && Fits(i + 1);
    // Stuffing to the end of the unit: the next section starts after the next unit's pointer field.
    if (m_buffer[i] == STUFFING && StuffingCount(i) >= PAYLOAD_SIZE - i % PAYLOAD_SIZE) i = NextUnitStart(i) + 1;
    return IsWanted(i);
}

bool TTS184ToBitFilter::Fits(std::uint32_t j) const noexcept
{
    if (std::uint64_t{j} + 4 >= m_write) return false;
    const std::uint32_t length = LengthField(j);
    if (length + HEADER_SIZE > m_largestSection) return false;

    // The same walk as Take's, judging each unit start by the bytes still missing. (Judging it by the bytes
    // already passed would take the pointer field of a section's second unit for data whenever that unit ends
    // in stuffing, and so reject the section before it.)
    std::uint32_t missing = length;
    std::uint32_t k = j + HEADER_SIZE;
    while (missing > 0 && k < m_write) {
        if (IsUnitStart(k)) {
            if (IsSectionData(k, missing)) --missing;
            ++k;
            continue;
        }
        const std::uint32_t run = std::min({NextUnitStart(k) - k, missing, m_write - k});
        missing -= run;
        k += run;
    }
    if (k >= m_write) return false;
    if (IsUnitStart(k)) {
        if (m_buffer[k] != 0) return false;
        ++k;
        if (k >= m_write) return false;
    }
    return m_buffer[k] == STUFFING || IsWanted(k);
}
