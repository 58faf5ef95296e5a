// The oracle's three steps, as plain as they were written first: Push keeps the payloads, Next walks the stream
// from candidate to candidate, and Take, Follows and Fits decide whether a candidate is a whole section.
#include "UReferenceSectionFilter.h"

#include "Unit_CRC32.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr std::uint8_t STUFFING = 0xFF;
constexpr std::uint32_t HEADER_SIZE = 3; ///< table id, then flags and the 12-bit section length
/// With more of a section still due than this, a unit start inside it is always section data: a pointer field
/// would leave no room in the unit for the header of another section.
constexpr std::uint32_t MOST_MISSING_WITH_POINTER = 180;
/// Compaction waits until more than this is buffered, so small buffers are never shuffled.
constexpr std::uint32_t COMPACT_ABOVE = 368;

} // namespace

void TReferenceSectionFilter::SetLargestSection(std::uint32_t bytes) noexcept
{
    m_largestSection = std::min(bytes, SECTION_CAPACITY);
}

void TReferenceSectionFilter::SetCrcCheck(bool on) noexcept
{
    m_crcCheck = on;
    UpdateCandidates();
}

bool TReferenceSectionFilter::SetTableIds(std::span<const std::uint8_t> tableIds) noexcept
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

void TReferenceSectionFilter::UpdateCandidates() noexcept
{
    m_candidate = m_crcCheck ? AllButStuffing() : m_wanted;
    m_candidate[STUFFING] = false;
}

TReferenceSectionFilter::~TReferenceSectionFilter() = default;

// ---- Push -------------------------------------------------------------------------------------------------

void TReferenceSectionFilter::Compact() noexcept
{
    // Positions keep their place within a unit, so unit starts stay multiples of 184.
    const std::uint32_t keep = m_scan % PAYLOAD_SIZE;
    if (m_scan == keep) return;
    std::memmove(m_buffer.get() + keep, m_buffer.get() + m_scan, m_write - m_scan);
    const std::uint32_t write = m_write - m_scan + keep;
    m_write = write;
    m_scan = keep;
}

bool TReferenceSectionFilter::Grow(std::uint32_t capacity) noexcept
{
    std::unique_ptr<std::uint8_t[]> grown;
    try {
        grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    } catch (const std::bad_alloc&) {
        return false; // the delivery is dropped; what is buffered stays
    }
    if (m_write > 0) std::memcpy(grown.get(), m_buffer.get(), m_write);
    m_buffer = std::move(grown);
    m_capacity = capacity;
    return true;
}

bool TReferenceSectionFilter::Push(std::span<const std::uint8_t> payloads) noexcept
{
    if (payloads.data() == nullptr || payloads.size() > MAX_BUFFERED) return payloads.empty();
    const auto count = static_cast<std::uint32_t>(payloads.size() - payloads.size() % PAYLOAD_SIZE);
    const bool whole = count == payloads.size();
    if (count == 0) return whole;
    if (m_sectionData != m_section.data()) { // a section in the buffer may move now
        m_sectionData = m_section.data();
        m_sectionLength = 0;
    }

    if (std::uint64_t{m_write} + count + PAYLOAD_SIZE >= m_capacity && m_write > COMPACT_ABOVE) Compact();
    if (std::uint64_t{m_write} + count > MAX_BUFFERED) return false; // nobody is reading: drop, stay bounded
    if (m_write + count >= m_capacity && !Grow(m_write + count + GROWTH)) return false;

    std::memcpy(m_buffer.get() + m_write, payloads.data(), count);
    m_write += count;
    return whole;
}

// ---- Next and its tests -------------------------------------------------------------------------------------

bool TReferenceSectionFilter::IsStuffingToUnitEnd(std::uint32_t q) const noexcept
{
    const std::uint32_t last = q - q % PAYLOAD_SIZE + PAYLOAD_SIZE - 1;
    if (last >= m_write) return false; // pushes are whole units, so this only guards the reads
    // From the unit's end backwards: where a section or data ends the unit, the first byte read decides.
    for (std::uint32_t p = last; p >= q; --p)
        if (m_buffer[p] != STUFFING) return false;
    return true;
}

bool TReferenceSectionFilter::IsSectionData(std::uint32_t unitStart, std::uint32_t missing) const noexcept
{
    // The section can end in this unit without a pointer field only when the rest of the unit is stuffing.
    return missing > MOST_MISSING_WITH_POINTER || IsStuffingToUnitEnd(unitStart + missing);
}

std::uint32_t TReferenceSectionFilter::LengthField(std::uint32_t q) const noexcept
{
    return std::uint32_t{m_buffer[q + 1] & 0x0Fu} << 8 | m_buffer[q + 2];
}

std::uint32_t TReferenceSectionFilter::NextCandidate(std::uint32_t q, std::uint32_t limit) const noexcept
{
    const std::uint32_t stop = std::min(limit, NextUnitStart(q));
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

bool TReferenceSectionFilter::Next() noexcept
{
    m_sectionData = m_section.data();
    m_sectionLength = 0;
    const std::uint32_t limit = m_write > std::uint32_t{LOOK_AHEAD} ? m_write - std::uint32_t{LOOK_AHEAD} : 0;
    std::uint32_t pos = m_scan;
    while (pos < limit) {
        if (IsUnitStart(pos)) {
            // Taken as a pointer field: jump to the section it points at when that starts with a wanted id. A
            // value above 183 points past the unit, so it is no pointer field and the scan goes on byte by byte
            // (a jump would pass over the next unit's own pointer field).
            const std::uint32_t pointer = m_buffer[pos];
            const std::uint32_t target = pos + pointer + 1;
            pos = pointer < PAYLOAD_SIZE && IsWanted(target) ? target : pos + 1;
            continue;
        }
        pos = NextCandidate(pos, limit);
        if (pos >= limit || IsUnitStart(pos)) continue;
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

bool TReferenceSectionFilter::Take(std::uint32_t i, std::uint32_t& end) noexcept
{
    if (!m_candidate[m_buffer[i]]) return false;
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
    std::uint32_t got = 0;
    std::uint32_t k = i;
    while (k < m_write && got < total) {
        if (IsUnitStart(k)) {
            if (IsSectionData(k, total - got))
                ++got;
            else
                pointerAt = k;
            ++k;
            continue;
        }
        const std::uint32_t run = std::min({NextUnitStart(k) - k, total - got, m_write - k});
        got += run;
        k += run;
    }
    if (got != total || !Follows(k)) return false;

    // The section is handed out where it lies. A pointer field inside it is closed up by moving the tail after
    // it back by one byte: those bytes lie before the new scan position, so nothing reads them again.
    if (pointerAt != NONE) std::memmove(m_buffer.get() + pointerAt, m_buffer.get() + pointerAt + 1, k - pointerAt - 1);
    m_sectionData = m_buffer.get() + i;
    m_sectionLength = total;
    end = k;
    return true;
}

bool TReferenceSectionFilter::TakeChecked(std::uint32_t i, std::uint32_t total, std::uint32_t& end) noexcept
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

bool TReferenceSectionFilter::Follows(std::uint32_t i) const noexcept
{
    if (i >= m_write) return false;
    if (IsUnitStart(i)) return m_buffer[i] == 0 && IsWanted(i + 1) && Fits(i + 1);
    // Stuffing to the end of the unit: the next section starts after the next unit's pointer field.
    if (m_buffer[i] == STUFFING && IsStuffingToUnitEnd(i)) i = NextUnitStart(i) + 1;
    return IsWanted(i);
}

bool TReferenceSectionFilter::Fits(std::uint32_t j) const noexcept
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
