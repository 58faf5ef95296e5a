// The section filter's three steps: Push keeps the payloads (compacting in place, growing in large steps), Next
// walks the stream from candidate to candidate (unit starts and wanted table ids, passing stuffing a word at a
// time), and Take, Follows and Fits decide whether a candidate is a whole section.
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

void TTS184ToBitFilter::SetCrcCheck(bool on) noexcept
{
    m_crcCheck = on;
    UpdateCandidates();
}

bool TTS184ToBitFilter::SetTableIds(std::span<const std::uint8_t> tableIds) noexcept
{
    if (tableIds.size() > MAX_TABLE_IDS) return false;
    m_wanted.fill(false);
    std::copy(tableIds.begin(), tableIds.end(), m_tableIds.begin());
    m_tableIdCount = static_cast<std::int32_t>(tableIds.size());
    for (const std::uint8_t id : tableIds)
        m_wanted[id] = true;
    UpdateCandidates();
    return true;
}

void TTS184ToBitFilter::UpdateCandidates() noexcept
{
    m_candidate = m_crcCheck ? AllButStuffing() : m_wanted;
    m_candidate[STUFFING] = false;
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

namespace {

/// Asks for every cache line of a delivery at once, just before it is copied. The caller's bytes usually come
/// from memory rather than a cache, and the copy alone waits for them a few lines at a time; requested together,
/// their waits overlap.
void RequestLines(std::span<const std::uint8_t> bytes) noexcept
{
    constexpr std::size_t CACHE_LINE = 64;
    for (std::size_t at = 0; at < bytes.size(); at += CACHE_LINE)
        __builtin_prefetch(bytes.data() + at);
    __builtin_prefetch(bytes.data() + bytes.size() - 1); // the last line, when the span starts inside a line
}

} // namespace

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
    RequestLines(payloads.first(count));
    if (m_sectionData != m_section.data()) { // a section in the buffer may move now
        m_sectionData = m_section.data();
        m_sectionLength = 0;
    }

    if (std::uint64_t{m_write} + count + PAYLOAD_SIZE >= m_capacity && m_write > COMPACT_ABOVE) Compact();
    if (std::uint64_t{m_write} + count > MAX_BUFFERED) return false; // nobody is reading: drop, stay bounded
    if (m_write + count >= m_capacity && !Grow(m_write + count + GROWTH)) return false;

    MarkWritable(m_buffer.get() + m_write, count);
    std::memcpy(m_buffer.get() + m_write, payloads.data(), count);
    m_write += count;
    return whole;
}

// ---- Next and its tests -------------------------------------------------------------------------------------
//
// Pushes are whole units and compaction keeps positions within their unit, so the write position is always a
// unit start: a unit that begins below it is wholly buffered. The walks below rely on that.

namespace {

/// Whether every byte of [from, to) is stuffing, read from the end backwards: where a section or data ends a
/// unit, the first byte read decides.
bool IsStuffing(const std::uint8_t* from, const std::uint8_t* to) noexcept
{
    while (to != from)
        if (*--to != STUFFING) return false;
    return true;
}

} // namespace

bool TTS184ToBitFilter::IsStuffingToUnitEnd(std::uint32_t q) const noexcept
{
    const std::uint32_t end = q - q % PAYLOAD_SIZE + PAYLOAD_SIZE;
    if (end > m_write) return false;
    return IsStuffing(m_buffer.get() + q, m_buffer.get() + end);
}

bool TTS184ToBitFilter::IsSectionData(std::uint32_t unitStart, std::uint32_t missing) const noexcept
{
    // The section can end in this unit without a pointer field only when the rest of the unit is stuffing.
    return missing > MOST_MISSING_WITH_POINTER || IsStuffingToUnitEnd(unitStart + missing);
}

std::uint32_t TTS184ToBitFilter::LengthField(std::uint32_t q) const noexcept
{
    return std::uint32_t{m_buffer[q + 1] & 0x0Fu} << 8 | m_buffer[q + 2];
}

std::uint32_t TTS184ToBitFilter::NextCandidate(std::uint32_t q, std::uint32_t stop) const noexcept
{
    const std::uint8_t* bytes = m_buffer.get();
    std::uint32_t p = q;
    while (p < stop) {
        if (bytes[p] == STUFFING) {
            // Stuffing comes in runs to the end of a unit: pass it eight bytes at a time.
            constexpr std::uint64_t ALL_STUFFING = ~std::uint64_t{0};
            std::uint64_t word = 0;
            while (p + sizeof word <= stop && (std::memcpy(&word, bytes + p, sizeof word), word == ALL_STUFFING))
                p += sizeof word;
            while (p < stop && bytes[p] == STUFFING)
                ++p;
            continue;
        }
        if (m_candidate[bytes[p]]) return p;
        ++p;
    }
    return stop;
}

bool TTS184ToBitFilter::Next() noexcept
{
    m_sectionData = m_section.data();
    m_sectionLength = 0;
    const std::uint32_t limit = m_write > std::uint32_t{LOOK_AHEAD} ? m_write - std::uint32_t{LOOK_AHEAD} : 0;
    std::uint32_t pos = m_scan;
    while (pos < limit) {
        const std::uint32_t offset = pos % PAYLOAD_SIZE;
        if (offset == 0) {
            // Taken as a pointer field: jump to the section it points at when that starts with a wanted id. A
            // value above 183 points past the unit, so it is no pointer field and the scan goes on byte by byte
            // (a jump would pass over the next unit's own pointer field).
            const std::uint32_t pointer = m_buffer[pos];
            const std::uint32_t target = pos + pointer + 1;
            pos = pointer < PAYLOAD_SIZE && IsWanted(target) ? target : pos + 1;
            continue;
        }
        // Within the unit: the next byte that may be a table id, or the next unit start.
        const std::uint32_t unitEnd = pos - offset + PAYLOAD_SIZE;
        pos = NextCandidate(pos, std::min(limit, unitEnd));
        if (pos >= limit || pos == unitEnd) continue;
        std::uint32_t end = 0;
        if (Take(pos, end)) {
            m_scan = end;
            return true;
        }
        ++pos;
    }
    m_scan = pos;
    return false;
}

bool TTS184ToBitFilter::Take(std::uint32_t i, std::uint32_t& end) noexcept
{
    // Next calls this at a candidate byte that is no unit start, so the bytes to the end of its unit are
    // buffered.
    if (std::uint64_t{i} + 2 >= m_write) return false;
    const std::uint32_t total = LengthField(i) + HEADER_SIZE;
    if (total > m_largestSection) return false;
    if (m_crcCheck) return TakeChecked(i, total, end);

    // The section's layout in the buffer: its bytes run on across unit starts that are section data; a unit
    // start taken for a pointer field is left out. That happens at most once, in the unit where the section
    // ends (with more than 180 bytes missing a unit start is always data, and with fewer the section ends in
    // that unit).
    constexpr std::uint32_t NONE = ~std::uint32_t{0};
    std::uint32_t pointerAt = NONE;
    std::uint32_t got = std::min(PAYLOAD_SIZE - i % PAYLOAD_SIZE, total);
    std::uint32_t k = i + got; // from here on, k is a unit start until the section is complete
    while (got < total && k < m_write) {
        const std::uint32_t missing = total - got;
        if (missing > MOST_MISSING_WITH_POINTER) {
            const std::uint32_t run = std::min(PAYLOAD_SIZE, missing);
            got += run;
            k += run;
            continue;
        }
        if (IsStuffing(m_buffer.get() + k + missing, m_buffer.get() + k + PAYLOAD_SIZE)) {
            k += missing; // the unit start is data too
        } else {
            pointerAt = k;
            k += missing + 1;
        }
        got = total;
    }
    if (got != total || !Follows(k)) return false;

    // The section is handed out where it lies. A pointer field inside it is closed up by moving the shorter
    // side of it by one byte, the head forwards or the tail back: those bytes lie before the new scan position,
    // so nothing reads them again.
    std::uint8_t* bytes = m_buffer.get();
    if (pointerAt != NONE) {
        const std::uint32_t head = pointerAt - i;
        const std::uint32_t tail = k - pointerAt - 1;
        if (head < tail) {
            std::memmove(bytes + i + 1, bytes + i, head);
            ++i;
        } else {
            std::memmove(bytes + pointerAt, bytes + pointerAt + 1, tail);
        }
    }
    m_sectionData = bytes + i;
    m_sectionLength = total;
    end = k;
    return true;
}

bool TTS184ToBitFilter::TakeChecked(std::uint32_t i, std::uint32_t total, std::uint32_t& end) noexcept
{
    std::uint32_t length = 0;
    while (i < m_write && length < total) {
        if (IsUnitStart(i)) {
            if (IsSectionData(i, total - length)) m_section[length++] = m_buffer[i];
            ++i;
            continue;
        }
        // Every byte up to the next unit start is section data: copy them at once.
        const std::uint32_t run = std::min({NextUnitStart(i) - i, total - length, m_write - i});
        std::memcpy(m_section.data() + length, m_buffer.get() + i, run);
        length += run;
        i += run;
    }
    if (length != total || Crc32(m_section.data(), total) != 0) return false;
    m_sectionLength = total;
    end = i;
    return true;
}

bool TTS184ToBitFilter::Follows(std::uint32_t i) const noexcept
{
    if (i >= m_write) return false;
    if (IsUnitStart(i)) return m_buffer[i] == 0 && IsWanted(i + 1) && Fits(i + 1);
    // Stuffing to the end of the unit: the next section starts after the next unit's pointer field.
    if (m_buffer[i] == STUFFING && IsStuffingToUnitEnd(i)) i = NextUnitStart(i) + 1;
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
