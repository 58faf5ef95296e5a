// tsgen for Digital+: the encodings (BCD, Modified Julian Dates, the event key), the CRC, the section layouts read
// back field by field as the wire rules lay them out, the description rules, one carousel pass against the
// description, the packing (checked by standard TS reassembly and by a model of a receiver that finds sections by
// structure in the bare payloads), whole recordings, the demo guide and the command line.
#include "UDplusCarousel.h"
#include "UDplusDemoGuide.h"
#include "UDplusPacketizer.h"
#include "UDplusRecording.h"
#include "UDplusSections.h"
#include "UTsgenCommand.h"
#include "Unit_CRC32.h"

#include "../support/UTempFolder.h"
#include "../support/UTsgenTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace TsgenTest;

using T = TDplusTables;
// A transport packet is 188 bytes with a 4-byte header, so this is 184. Payload positions below
// run from 0 to 183, and the receiver model relies on whole payloads to recognise a payload start
// by pos % UNIT == 0.
constexpr std::size_t UNIT = TTsFormat::PAYLOAD_SIZE;

// The folder comes from a compile-time macro, not from the working directory. The default is the
// guide that nearly all tests share; the command line test also asks for a MediaHighway one.
std::filesystem::path FixturePath(const char* name = "dplus-small.guide")
{
    return std::filesystem::path(ORBILISTA_TEST_SOURCE_DIR) / "fixtures" / name;
}

constexpr TDateParts FIXTURE_WEEK{2025, 3, 28};

// Reads the file again on each call, so a test may change its copy without touching what another
// test sees.
TGuideDescription FixtureGuide()
{
    return ReadFixtureGuide(FixturePath());
}

/// The packetizer's filler: a section of id 0xC0 with five zero bytes.
bool IsFiller(const TSection& s)
{
    return s == TSection{0xC0, 0xB0, 0x05, 0, 0, 0, 0, 0};
}

// The 12-bit length field counts the bytes behind the first three, so a whole section has Length +
// 3 bytes. The filler above has B0 05: length 5, eight bytes in all. At least three bytes must be
// present.
std::uint16_t Length(const TSection& s)
{
    return static_cast<std::uint16_t>((s[1] & 0x0F) << 8 | s[2]);
}

// Each half of the byte is one decimal digit: 0x21 gives 2 * 10 + 1 = 21. Digits above 9 are not
// refused, so a bad byte shows up as a wrong hour or minute in the comparison.
int FromBcd(std::uint8_t b)
{
    return (b >> 4) * 10 + (b & 0x0F);
}

// Event ids are stored low byte first, unlike the dates, durations and offsets: the bytes E6 96
// read as 0x96E6.
std::uint16_t LowFirst(const TSection& s, std::size_t at)
{
    return static_cast<std::uint16_t>(s[at] | s[at + 1] << 8);
}

// The usual order in the tables: the bytes D4 C2 read as 0xD4C2, which is 54466, the Modified
// Julian Date of 1 January 2008.
std::size_t HighFirst(const TSection& s, std::size_t at)
{
    return static_cast<std::size_t>(s[at] << 8 | s[at + 1]);
}

// ---------------------------------------------------------------------------------------------------------------
// Models of the receiving side, written from the wire rules, not from any decoder code.

/// Reassembles one PID's sections by the standard TS rules, strictly, and checks the packing's own rules: a
/// section starts at most 181 bytes into a payload and never ends exactly at a payload end.
struct TReassembly
{
    // Completed sections in stream order. One still open when the packets end is left out and
    // reported in Fault instead.
    std::vector<TSection> Sections;
    std::string Fault; ///< the first breach, naming the packet
};

// Walks the packets once, carrying an unfinished section from one payload to the next. A breach is
// noted but does not stop the walk, so a test can compare the sections as well as the fault. All
// packets must belong to one PID, since the continuity counter is followed across every one of
// them.
TReassembly Reassemble(std::span<const TTsPacket> packets)
{
    TReassembly result;
    TSection partial;
    bool inSection = false;
    // Empty until the first packet has been seen, so a stream may begin with any counter value.
    std::optional<std::uint8_t> continuity;
    // Later breaches are often consequences of the first, so only the first is kept.
    const auto fail = [&](std::size_t n, const std::string& what) {
        if (result.Fault.empty()) result.Fault = "packet " + std::to_string(n) + ": " + what;
    };
    for (std::size_t n = 0; n < packets.size(); ++n) {
        const TTsPacket& packet = packets[n];
        // The adaptation field bits must say "payload only". The code below depends on it: it
        // takes the payload to begin right behind the header and to fill the rest of the packet.
        if (packet[0] != TTsFormat::SYNC_BYTE || (packet[3] & 0x30) != 0x10) fail(n, "not a payload-only packet");
        // The counter has four bits and wraps: after 15 comes (15 + 1) & 0x0F = 0.
        if (continuity && TsPacketContinuity(packet) != ((*continuity + 1) & 0x0F)) fail(n, "the counter jumps");
        continuity = TsPacketContinuity(packet);
        const std::span<const std::uint8_t> payload(packet.data() + TTsFormat::HEADER_SIZE, UNIT);
        std::size_t pos = 0;
        // Moves bytes from the payload into the open section until that section is complete or pos
        // reaches the limit. False means the limit came first, and the section stays open for the
        // next packet.
        const auto take = [&](std::size_t limit) { // true once the section is complete
            while (pos < limit) {
                partial.push_back(payload[pos++]);
                // The length is readable only once three bytes are there, and they may be split
                // over two packets, so it is worked out again after each byte. A section of length
                // 0 completes on its third byte.
                if (partial.size() >= 3 && partial.size() == Length(partial) + 3u) {
                    if (pos == UNIT) fail(n, "a section ends exactly at the payload end");
                    result.Sections.push_back(std::move(partial));
                    // A moved-from vector has no guaranteed content, so it is emptied explicitly
                    // before the next section collects in it.
                    partial.clear();
                    inSection = false;
                    return true;
                }
            }
            return false;
        };
        if (TsPacketStartsUnit(packet)) {
            // The pointer field counts the bytes between itself and the first new section. Value 0
            // puts that section at byte 1; value 10 leaves bytes 1 to 10 to the old section and
            // starts the new one at byte 11.
            const std::size_t target = 1u + payload[0];
            pos = 1;
            if (!inSection && target != 1) fail(n, "a pointer field skips bytes outside a section");
            // The old section has to end exactly where the pointer field says. Both mismatches are
            // caught: take returns false when the section needs more bytes, and pos stays below
            // target when it ends early.
            if (inSection && (!take(target) || pos != target)) fail(n, "the pointer field does not end the section");
            pos = target;
            // Several sections may follow each other in one payload. The stuffing byte cannot be a
            // table id, so meeting it where a section would start means the payload holds no more.
            while (pos < UNIT && payload[pos] != TTsFormat::STUFFING) {
                // Starting at byte 181 still leaves room for the three bytes up to and including
                // the length (181, 182 and 183) in the same payload.
                if (pos > TTsFormat::LAST_SECTION_START) fail(n, "a section starts after byte 181");
                inSection = true;
                // The payload ran out inside this section. inSection stays true, and the next
                // packet continues it.
                if (!take(UNIT)) break;
            }
        } else if (inSection) {
            // Without a unit start no new section may begin here, so whatever lies behind the end
            // of this one has to be stuffing, which the loop below checks.
            take(UNIT);
        } else {
            fail(n, "a packet without a unit start outside a section");
        }
        // Runs only when no section is open. pos then stands right behind the last complete
        // section, or at the stuffing that ended the loop above.
        for (; !inSection && pos < UNIT; ++pos)
            if (payload[pos] != TTsFormat::STUFFING) fail(n, "bytes after the last section are not stuffing");
    }
    if (inSection) fail(packets.size(), "the stream ends inside a section");
    return result;
}

/// The receiver's section filter as the wire rules describe it: it sees the PID's payloads back to back, takes a
/// payload's first byte for a pointer field by its own guesses, and accepts a candidate section only when a wanted
/// section or stuffing follows it. Nothing within the last 8192 bytes is examined.
class TSectionFilterModel
{
public:
    // Copies the ids, so the span passed in need not outlive the filter.
    explicit TSectionFilterModel(std::span<const std::uint8_t> wanted) : m_wanted(wanted.begin(), wanted.end()) {}

    // Drops the headers and with them the unit start flag and the counter: the model has to find
    // sections from payload bytes alone. Packets of other PIDs must be filtered out beforehand.
    // Since whole payloads are appended, each one begins at a multiple of UNIT in the buffer.
    void Push(std::span<const TTsPacket> packets)
    {
        for (const TTsPacket& packet : packets)
            m_buffer.insert(m_buffer.end(), packet.begin() + TTsFormat::HEADER_SIZE, packet.end());
    }

    // Calls Next until it finds nothing more. Sections that start in the last 8192 bytes are not
    // returned, which is why ExpectFilterFinds pushes the stream twice.
    std::vector<TSection> All()
    {
        std::vector<TSection> sections;
        while (auto section = Next())
            sections.push_back(std::move(*section));
        return sections;
    }

private:
    // How many buffered bytes must lie beyond a position before it is examined. This leaves room
    // to read the largest section and the start of what follows it.
    static constexpr std::size_t LOOK_AHEAD = 8192;
    // Largest whole section accepted, with its first three bytes included, so the length field may
    // say at most 4092.
    static constexpr std::size_t LARGEST = 4095;

    // Searches on from where the last call stopped. A position that does not hold an acceptable
    // section is passed one byte at a time, so a wrong guess costs only a single step, while an
    // accepted section is skipped whole.
    std::optional<TSection> Next()
    {
        std::size_t pos = m_scan;
        while (pos < m_buffer.size()) {
            if (pos + LOOK_AHEAD >= m_buffer.size()) break;
            // The first byte of a payload is tried as a pointer field. If it leads to a wanted id
            // the search jumps there, otherwise it moves on by one byte. A 0 at position 184 with
            // a wanted id at 185 continues the search at 185.
            if (pos % UNIT == 0) {
                pos = Wanted(pos + m_buffer[pos] + 1) ? pos + m_buffer[pos] + 1 : pos + 1;
                continue;
            }
            // Declared inside the loop because a refused Take may already have put bytes into it.
            TSection section;
            std::size_t end = 0;
            if (m_buffer[pos] != 0xFF && Take(pos, section, end)) {
                // Resuming behind the section keeps its own bytes, which may look like table ids,
                // from being searched again.
                m_scan = end;
                return section;
            }
            ++pos;
        }
        // Everything before pos has been ruled out. A later call after another Push goes on from
        // here.
        m_scan = pos;
        return std::nullopt;
    }

    // Positions beyond the buffer count as not wanted, so callers may pass a computed position
    // without checking it first.
    bool Wanted(std::size_t q) const
    {
        return q < m_buffer.size() && std::find(m_wanted.begin(), m_wanted.end(), m_buffer[q]) != m_wanted.end();
    }

    // Counts the 0xFF bytes at the end of the payload that contains i. The payload's first byte is
    // left out, so the result is at most 183. A section whose own last byte is 0xFF raises the
    // count by one when stuffing follows, which is why callers compare with >= and not with ==.
    std::size_t Stuffing(std::size_t i) const
    {
        const std::size_t unit = i / UNIT * UNIT;
        std::size_t count = 0;
        for (std::size_t k = unit + UNIT - 1; k > unit && m_buffer[k] == 0xFF; --k)
            ++count;
        return count;
    }

    // Tries to read a section at i, stepping over pointer fields, and accepts it only if what
    // follows looks right. On success end is the position right behind it. The look-ahead test in
    // Next guarantees that the length bytes read here are in the buffer.
    bool Take(std::size_t i, TSection& section, std::size_t& end) const
    {
        const std::size_t total = ((m_buffer[i + 1] & 0x0Fu) << 8 | m_buffer[i + 2]) + 3;
        if (total > LARGEST || !Wanted(i)) return false;
        for (; i < m_buffer.size() && section.size() < total; ++i) {
            const std::size_t missing = total - section.size();
            // Decides at a payload start whether the byte is a pointer field. With more than 180
            // bytes missing no section could start at byte 181 or before, so there is none.
            // Otherwise the section ends in this payload: if the rest is all stuffing, nothing
            // starts here and the byte is data. With 40 bytes missing, 144 or more trailing 0xFF
            // mean data; fewer mean a pointer field, which is skipped.
            if (i % UNIT != 0 || missing > 180 || Stuffing(i) >= UNIT - missing) section.push_back(m_buffer[i]);
        }
        end = i;
        // The size test catches a section that ran into the end of the buffer.
        return section.size() == total && Follows(i);
    }

    // Confirms a candidate by what stands behind it, since a wanted id alone can occur by chance
    // inside other data. A mere 0xFF is not enough: after the stuffing a wanted id must come as
    // well.
    bool Follows(std::size_t i) const
    {
        if (i >= m_buffer.size()) return false;
        // The section ended exactly with its payload. The next payload must then open with a
        // pointer field of 0 and a wanted id, and that section must itself end plausibly.
        if (i % UNIT == 0) return m_buffer[i] == 0 && Wanted(i + 1) && Fits(i + 1);
        // Only stuffing is left in this payload, so the next section is expected at byte 1 of the
        // following one. With i at byte 150 of the first payload, 34 trailing 0xFF are needed and
        // i becomes 185.
        if (m_buffer[i] == 0xFF && Stuffing(i) >= UNIT - i % UNIT) i = (i / UNIT + 1) * UNIT + 1;
        return Wanted(i);
    }

    // Looks one section further: steps over the section at j without keeping its bytes and checks
    // that stuffing or a wanted id follows. Running out of buffer counts as a failure.
    bool Fits(std::size_t j) const
    {
        if (j + 4 >= m_buffer.size()) return false;
        const std::size_t length = (m_buffer[j + 1] & 0x0Fu) << 8 | m_buffer[j + 2];
        if (length + 3 > LARGEST) return false;
        std::size_t missing = length, k = j + 3;
        for (; missing > 0 && k < m_buffer.size(); ++k) {
            const std::size_t passed = length - missing;
            if (k % UNIT != 0 || passed > 180 || Stuffing(k) >= UNIT - passed) --missing;
        }
        if (k >= m_buffer.size()) return false;
        // When that section ends with its payload, the byte here is a pointer field. It must be 0,
        // and the table id to test is the one behind it.
        if (k % UNIT == 0) {
            if (m_buffer[k] != 0) return false;
            ++k;
        }
        return k < m_buffer.size() && (m_buffer[k] == 0xFF || Wanted(k));
    }

    std::vector<std::uint8_t> m_wanted;
    // All payloads pushed so far, back to back. Nothing is removed, so positions stay valid
    // between calls.
    std::vector<std::uint8_t> m_buffer;
    // Position in m_buffer where the next search begins; it moves forward only.
    std::size_t m_scan = 0;
};

/// What the filter finds in a stream that a replay loops: the stream, then its beginning again behind it, so that
/// the look-ahead reaches past the stream's end. The sections must be the stream's, then its first ones again.
std::string ExpectFilterFinds(std::span<const TTsPacket> packets, std::span<const std::uint8_t> wanted,
                              const std::vector<TSection>& expected)
{
    // Returns an empty text when all is well, otherwise the first difference. One copy of the
    // stream needs at least 8192 payload bytes for its last sections to come within the searched
    // range. The joint between the two copies is tested too, since a section at the end is
    // confirmed by the first one of the repeat.
    TSectionFilterModel filter(wanted);
    filter.Push(packets);
    filter.Push(packets);
    std::vector<TSection> found = filter.All();
    // Too few sections would make the split below run past the end of found, so this case is
    // reported at once.
    if (found.size() < expected.size()) return FirstDifference(found, expected);
    std::vector<TSection> again(found.begin() + static_cast<std::ptrdiff_t>(expected.size()), found.end());
    found.resize(expected.size());
    if (std::string difference = FirstDifference(found, expected); !difference.empty()) return difference;
    // The look-ahead cuts the second copy short, so only as many sections as were really found are
    // compared with the beginning of the stream.
    again.resize(std::min(again.size(), expected.size()));
    const std::vector<TSection> start(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(again.size()));
    if (std::string difference = FirstDifference(again, start); !difference.empty()) return "looped: " + difference;
    return {};
}

// ---------------------------------------------------------------------------------------------------------------
// Readers of the table layouts

struct TReadEvent
{
    // Counts from 1 like the channels of the description: the channel byte on the wire is one
    // less.
    int ChannelIndex = 0;
    TDateParts Date;
    int Hour = 0, Minute = 0, Duration = 0;
    std::string Title;
    int Group = 0, Position = 0;
    std::uint16_t Id = 0;
};

/// The records of an event section, walked as a receiver validates them; nothing when the walk fails.
std::optional<std::vector<TReadEvent>> ReadEvents(const TSection& s)
{
    // A record is 15 bytes plus its title: "Cine" makes 19. Within it come the channel byte, the
    // date at 3, hour and minute at 5 and 6, the duration at 8, 0xC0 + the title's length at 10
    // and the title at 11. Behind the title stand the theme position, the id and a closing 0xFF.
    const std::size_t n = s.size();
    if (s[0] != T::TABLE_EVENTS || n != Length(s) + 3u || n <= 26 || s.back() != 0xFF) return std::nullopt;
    std::vector<TReadEvent> events;
    std::size_t at = T::EVENT_RECORDS_OFFSET;
    while (at < n - 1) {
        // The title's length is checked before it is used: 0xC0 would be an empty title, and
        // anything lower would wrap around in the unsigned subtraction below.
        if (at + 11 >= n || s[at + 10] <= 0xC0) return std::nullopt;
        const std::size_t title = s[at + 10] - 0xC0u;
        // The whole record has to lie inside the section and close with 0xFF. This check makes the
        // reads of the title, position and id below stay in bounds.
        if (at + 15 + title > n || s[at + 14 + title] != 0xFF) return std::nullopt;
        TReadEvent e;
        e.ChannelIndex = s[at] + 1;
        e.Date = DecodeDate(DateOfMjd(static_cast<int>(HighFirst(s, at + 3))));
        e.Hour = FromBcd(s[at + 5]);
        e.Minute = FromBcd(s[at + 6]);
        // The duration takes the upper twelve bits of the pair; the lowest four carry something
        // else. 0x05A7 >> 4 = 0x5A, or 90 minutes.
        e.Duration = static_cast<int>(HighFirst(s, at + 8) >> 4);
        e.Title.assign(s.begin() + static_cast<std::ptrdiff_t>(at + 11),
                       s.begin() + static_cast<std::ptrdiff_t>(at + 11 + title));
        // The group stands once in the section header, so all records of a section share it and
        // differ only in the position within the group.
        e.Group = s[T::EVENT_GROUP_OFFSET] - 0xC0;
        e.Position = s[at + 11 + title] - 0xC0;
        e.Id = LowFirst(s, at + 12 + title);
        events.push_back(std::move(e));
        at += 15 + title;
    }
    // The last record has to end exactly with the section; a single byte left over also ends the
    // loop and is refused here.
    if (at != n) return std::nullopt;
    return events;
}

struct TReadChannels
{
    // In table order; the entry at an index belongs to the same channel as the entry of Ids at
    // that index.
    std::vector<std::string> Names;
    // Network, transport stream and service id, in this order.
    std::vector<std::array<std::uint16_t, 3>> Ids;
};

/// The channel table walked as a receiver validates it: the count, the records, the names, the package entries
/// and their texts, ending exactly at the section end; nothing when the walk fails.
std::optional<TReadChannels> ReadChannels(const TSection& s)
{
    // The parts have no offsets of their own: each begins where the one before it ended. One wrong
    // length therefore shifts all that follows, and the final comparison with n exposes it.
    const std::size_t n = s.size();
    if (s[0] != 0xC8 || s[3] != 0 || n != Length(s) + 3u || n < 122) return std::nullopt;
    const std::size_t count = s[120];
    // The six-byte records, three 16-bit ids for each channel, start at byte 121. For 12 channels
    // the names begin at 121 + 72 = 193.
    std::size_t q = 121 + 6 * count;
    if (q + 1 >= n) return std::nullopt;
    TReadChannels read;
    for (std::size_t i = 0; i < count; ++i)
        read.Ids.push_back({static_cast<std::uint16_t>(HighFirst(s, 121 + 6 * i)),
                            static_cast<std::uint16_t>(HighFirst(s, 123 + 6 * i)),
                            static_cast<std::uint16_t>(HighFirst(s, 125 + 6 * i))});
    for (std::size_t i = 0; i < count && q + 1 < n; ++i) {
        // Only the low four bits hold the size, which is why a channel name has at most 15 bytes.
        const std::size_t size = s[q] & 0x0Fu;
        // The end is clamped to the section, so a wrong size cannot read beyond it. q still
        // advances by the full size, and the check after the loop then refuses the table.
        read.Names.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(q + 1),
                                s.begin() + static_cast<std::ptrdiff_t>(std::min(n, q + 1 + size)));
        q += size + 1;
    }
    if (q + 1 >= n) return std::nullopt;
    const std::size_t packages = s[q++];
    for (std::size_t i = 0; i < packages; ++i) {
        q += 2;
        if (q + 1 >= n) break;
        // Behind its first two bytes each package entry has a count byte and that many bytes more.
        q += s[q] + 1u;
    }
    if (q + 1 >= n) return std::nullopt;
    for (std::size_t i = 0; i < packages; ++i) {
        if (s[q] < 0xC0) break;
        // The size of a package text is stored as 0xC0 + size, and the size byte itself is stepped
        // over separately below.
        q += s[q] - 0xC0u;
        if (q + 1 > n) break;
        ++q;
    }
    if (q != n || read.Names.size() != count) return std::nullopt;
    return read;
}

/// The theme table's groups by their offsets (counted from byte 3), after the checks a receiver makes; nothing
/// when a check fails.
std::optional<std::vector<std::vector<std::string>>> ReadThemes(const TSection& s)
{
    // Follows two levels of offsets: from the list at byte 5 to a group's record, and from there
    // to each name. All offsets count from byte 3, hence the + 3 wherever one is used.
    const std::size_t n = s.size();
    if (s[0] != 0xC8 || s[3] != 1 || n != Length(s) + 3u || n <= 11) return std::nullopt;
    // With three or more groups these are the high bytes of the first three offsets, which cannot
    // exceed the section's size. The test is made for smaller tables as well: with one group in a
    // section under 256 bytes, bytes 7 and 9 still have to be 0, although no offset stands there.
    if (s[5] > n / 256 || s[7] > n / 256 || s[9] > n / 256) return std::nullopt;
    const std::size_t groups = s[4];
    if (groups == 0 || 2 * groups + 4 >= n - 1) return std::nullopt;
    std::vector<std::vector<std::string>> read;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t record = HighFirst(s, 5 + 2 * g) + 3;
        if (record + 2 >= n || s[record] < 0xC0) return std::nullopt;
        // The count leaves out the group's own name. The name comes first, so the loop below runs
        // to t <= themes and the index of a name is its position in the group.
        const std::size_t themes = s[record] - 0xC0u;
        std::vector<std::string> names;
        for (std::size_t t = 0; t <= themes; ++t) {
            const std::size_t name = HighFirst(s, record + 1 + 2 * t) + 3;
            // The top three bits mark a name and the lower five are its size, up to 31 bytes.
            if (name >= n || (s[name] & 0xE0) != 0xE0) return std::nullopt;
            const std::size_t size = s[name] - 0xE0u;
            if (name + 1 + size > n) return std::nullopt;
            names.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(name + 1),
                               s.begin() + static_cast<std::ptrdiff_t>(name + 1 + size));
            // The last group must have nothing but a non-empty name, and that name must end the
            // section. This is why the writer has to add a group with the name " " when the
            // guide's own last group has themes or no name.
            if (g + 1 == groups && (themes != 0 || size == 0 || name + 1 + size != n)) return std::nullopt;
        }
        read.push_back(std::move(names));
    }
    return read;
}

struct TReadSummary
{
    std::uint16_t Id = 0;
    std::vector<std::string> Texts;
    // True when the last text stood behind the 0xF1 marker and was not part of the count after the
    // first text.
    bool LastApart = false;
};

/// A summary section's id and texts as a receiver reads them, after its CRC check; nothing when the CRC fails.
std::optional<TReadSummary> ReadSummary(const TSection& s)
{
    // A CRC taken over a section together with its own four CRC bytes comes out as 0, so the
    // stored value need not be cut off and compared.
    const std::size_t n = s.size();
    if (s[0] != T::TABLE_SUMMARY || n != Length(s) + 3u || Crc32(s) != 0) return std::nullopt;
    TReadSummary read;
    read.Id = LowFirst(s, 3);
    std::size_t at = T::SUMMARY_FIRST_TEXT_OFFSET;
    // A text is a length byte and that many bytes. The copy is clamped to the section, while at
    // moves by the full length, so an overrun is noticed at the end.
    const auto text = [&] {
        const std::size_t size = s[at];
        read.Texts.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                s.begin() + static_cast<std::ptrdiff_t>(std::min(n, at + 1 + size)));
        at += 1 + size;
    };
    text();
    // 0xF0 + the number of texts that follow directly. The loop also stops at the section end, in
    // case the number is too high.
    const std::size_t more = s[at++] - 0xF0u;
    for (std::size_t i = 0; i < more && at < n; ++i)
        text();
    // This test is also made when no text stands apart. at then points to the first byte of the
    // CRC, and a CRC beginning with 0xF1 would be mistaken for the marker. The section test tries
    // thousands of ids for this reason.
    if (at < n && s[at] == T::SUMMARY_LAST_TEXT) {
        ++at;
        text();
        read.LastApart = true;
    }
    if (at != n - T::CRC_SIZE) return std::nullopt; // a text overran, or bytes were left unread before the CRC
    return read;
}

/// "<group name> <theme name>", as a receiver builds the theme text before turning it to lower case.
std::string ThemeText(const std::vector<std::vector<std::string>>& groups, int group, int position)
{
    // at() throws on a group or position outside the table, so a wrong index fails the test
    // instead of reading stray memory. Position 0 is the group's own name, which then appears
    // twice.
    const auto& names = groups.at(static_cast<std::size_t>(group));
    return names.at(0) + " " + names.at(static_cast<std::size_t>(position));
}

// ---------------------------------------------------------------------------------------------------------------
// Encodings and the CRC

TEST(DplusEncoding, BcdTimesModifiedJulianDatesAndTheEventKey)
{
    // The values cover one and two digits and the largest minute. In hexadecimal the result looks
    // like the decimal number: 21 becomes 0x21, not 0x15.
    for (const auto& [value, bcd] : {std::pair(0, 0x00), std::pair(9, 0x09), std::pair(10, 0x10), std::pair(21, 0x21),
                                     std::pair(30, 0x30), std::pair(59, 0x59)})
        EXPECT_EQ(ToBcd(value), bcd) << value;

    // The edges of the 16-bit range: day 0 is 17 November 1858 and day 65535 is 22 April 2038. The
    // days just outside give no value, and neither does a 29 February in a year without one. 1
    // March 2000 checks the count behind a leap day.
    const std::pair<TDateParts, std::optional<std::uint16_t>> dates[] = {
        {{2008, 1, 1}, 54466},         {{1858, 11, 17}, 0},           {{2038, 4, 22}, 65535},
        {{2000, 3, 1}, 51604},         {{2038, 4, 23}, std::nullopt}, {{1858, 11, 16}, std::nullopt},
        {{2025, 2, 29}, std::nullopt},
    };
    for (const auto& [date, mjd] : dates)
        EXPECT_EQ(ModifiedJulianDate(date), mjd) << FormatIsoDate(date);

    // Channel 4 (channel byte 3) starting on 1 January 2008 at 21:30; the number is the digits side by side.
    EXPECT_EQ(DplusEventKey(4, 1, 21, 30), 4012130u);
    // Day, hour and minute take two digits each, so the key is channel * 1000000 + day * 10000 +
    // hour * 100 + minute: 186, 31, 23:59 gives 186312359. The month is not in it, which leads to
    // the clash rule tested further down.
    EXPECT_EQ(DplusEventKey(40, 1, 21, 30), 40012130u);
    EXPECT_EQ(DplusEventKey(186, 31, 23, 59), 186312359u);
    EXPECT_EQ(DplusEventKey(1, 1, 0, 0), 1010000u);
}

TEST(DplusCrc, KnownValuesAndEverySingleBitFlip)
{
    // The nine digits are the customary check input for CRC algorithms. The value below is the one
    // for the MPEG-2 variant, and an empty input returns the start value unchanged.
    const std::string digits = "123456789";
    EXPECT_EQ(Crc32(std::span(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size())), 0x0376E6E7u);
    EXPECT_EQ(Crc32({}), 0xFFFFFFFFu);

    const std::vector<std::string> texts = {"Un texto", "y otro"};
    const std::array<std::uint8_t, 7> unused{};
    TSection section = DplusSummarySection(0x1234, texts, true, unused);
    EXPECT_EQ(Crc32(section), 0u);
    // Flips one bit, checks that the CRC notices, and flips it back, so that exactly one bit is
    // wrong each time. The CRC's own bytes are covered too.
    for (std::size_t bit = 0; bit < section.size() * 8; ++bit) {
        section[bit / 8] ^= static_cast<std::uint8_t>(1u << bit % 8);
        EXPECT_NE(Crc32(section), 0u) << "bit " << bit;
        section[bit / 8] ^= static_cast<std::uint8_t>(1u << bit % 8);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Section layouts

TEST(DplusSections, EventSectionRecordsFieldByField)
{
    TDplusEventRecord first;
    first.ChannelByte = 3;
    first.Mjd = 54466;
    first.Hour = 21;
    first.Minute = 30;
    first.Duration = 90;
    // The four bits that share the last byte of the duration. 90 is 0x05A, so with 7 behind it the
    // two bytes become 05 A7.
    first.DurationLowBits = 0x7;
    first.Title = "Cine";
    first.Theme = 2;
    first.EventId = 0x96E6;
    // An unused byte that equals the table id of event sections. A reader that searches for ids
    // instead of walking the records would stumble over it.
    first.Unused[0] = 0xE6;
    // The second record takes the extremes: the lowest channel byte, a time just after midnight,
    // the longest duration (4095 = 0xFFF) and a title of one byte. Its id 0x00FF puts an 0xFF just
    // before the closing FF, where a careless reader would end the record early.
    TDplusEventRecord second = first;
    second.ChannelByte = 0;
    second.Hour = 0;
    second.Minute = 5;
    second.Duration = 4095;
    second.Title = "X";
    second.EventId = 0x00FF;
    const TDplusEventRecord records[] = {first, second};

    for (const bool stray : {false, true}) {
        SCOPED_TRACE(stray);
        const TSection s = DplusEventSection(3, records, 7, stray);
        // An 18-byte header, then 15 + 4 and 15 + 1 bytes of records: 53 in all. The second record
        // therefore begins at 18 + 19 = 37.
        ASSERT_EQ(s.size(), 18u + 15 + 4 + 15 + 1);
        EXPECT_EQ(s[0], 0xE6);
        EXPECT_EQ(Length(s) + 3u, s.size());
        EXPECT_EQ(s[7], 0xC3) << "0xC0 + the theme group";
        const std::uint8_t record[] = {0x03, 0xE6, 0x00, 0xD4, 0xC2, 0x21, 0x30, 0x00, 0x05, 0xA7,
                                       0xC4, 'C',  'i',  'n',  'e',  0xC2, 0xE6, 0x96, 0xFF};
        EXPECT_TRUE(std::equal(std::begin(record), std::end(record), s.begin() + 18)) << HexDump(s, 18, 19);
        const std::uint8_t next[] = {0x00, 0xE6, 0x00, 0xD4, 0xC2, 0x00, 0x05, 0x00,
                                     0xFF, 0xF7, 0xC1, 'X',  0xC2, 0xFF, 0x00, 0xFF};
        EXPECT_TRUE(std::equal(std::begin(next), std::end(next), s.begin() + 37)) << HexDump(s, 37, 16);
        // The bytes were compared with literals first; reading them back also tests ReadEvents, on
        // which the carousel test relies.
        const auto read = ReadEvents(s);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->size(), 2u);
        EXPECT_EQ((*read)[0].Date, (TDateParts{2008, 1, 1}));
        EXPECT_EQ((*read)[0].Duration, 90);
        EXPECT_EQ((*read)[1].Duration, 4095);
        if (stray) {
            // Look-alikes where a receiver reading from the section start never looks: header bytes 8-17.
            EXPECT_EQ(s[8], 0xC0);
            EXPECT_NE(std::find(s.begin() + 9, s.begin() + 18, 0xE6), s.begin() + 18);
        }
    }
}

TEST(DplusSections, ChannelTableWalksToItsEndWithEveryName)
{
    const TGuideDescription guide = FixtureGuide();
    for (const bool stray : {false, true}) {
        SCOPED_TRACE(stray);
        const TSection s = DplusChannelTable(guide.Channels, stray);
        // The size is calculated separately from the building, so the two have to be kept in step
        // whenever the layout changes.
        EXPECT_EQ(s.size(), DplusChannelTableSize(guide.Channels));
        EXPECT_EQ(s[120], guide.Channels.size());
        const auto read = ReadChannels(s);
        ASSERT_TRUE(read) << "the receiver's walk does not end at the section end";
        for (std::size_t i = 0; i < guide.Channels.size(); ++i) {
            const TGuideChannel& c = guide.Channels[i];
            EXPECT_EQ(read->Names[i], c.Name) << "channel " << c.Number;
            EXPECT_EQ(read->Ids[i], (std::array<std::uint16_t, 3>{c.NetworkId, c.TransportStreamId, c.ServiceId}));
        }
    }
    EXPECT_TRUE(ReadChannels(DplusChannelTable({}, true))) << "no channels";
}

TEST(DplusSections, ThemeTableGroupsEndWithANameOnlyGroup)
{
    // The last member, the line in the description, plays no part in the table and is left at 0.
    const auto theme = [](int group, int position, const char* name) { return TGuideTheme{group, position, name, 0}; };
    using TGroups = std::vector<std::vector<std::string>>;
    struct TRow
    {
        const char* Name;
        std::vector<TGuideTheme> Themes;
        TGroups Groups;
    };
    // Positions without a theme become empty names, so that the index of a name remains its
    // position.
    const std::vector<std::string> informacion = {
        "Informaci\xF3n", "Noticias", "", "", "", "", "", "", "", "", "", "", "", "", "", "Documental"};
    // Groups holds the expected result with its gaps filled and, where needed, the closing " "
    // group. A group that has only a name can close the table itself, as in the second row. The
    // literal with \xE9 is split because the letter d behind it would be read as another
    // hexadecimal digit.
    const TRow rows[] = {
        {"the fixture: a missing position and groups, a last group with themes",
         FixtureGuide().Themes,
         {{"Cine", "Drama", "",
           "Com\xE9"
           "die"},
          {""},
          {"DEPORTES", "F\xDATBOL", "Motor"},
          {""},
          informacion,
          {" "}}},
        {"one group with its name only", {theme(0, 0, "Cine")}, {{"Cine"}}},
        {"a last group without a name",
         {theme(0, 0, "Cine"), theme(0, 1, "Drama"), theme(1, 0, "")},
         {{"Cine", "Drama"}, {""}, {" "}}},
        {"no themes", {}, {{" "}}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(DplusThemeGroups(row.Themes), row.Groups);
        const TSection s = DplusThemeTable(row.Themes);
        EXPECT_EQ(s.size(), DplusThemeTableSize(row.Themes));
        EXPECT_EQ(ReadThemes(s), std::optional(row.Groups)) << "the receiver's checks or the offsets";
    }
}

TEST(DplusSections, SummaryTextsCutAtLinesAndBlanks)
{
    // 256 bytes in all, one more than a text can hold. The cut goes to the blank at 250, and the
    // blank itself is dropped.
    const std::string blankAt250 = std::string(250, 'a') + " " + std::string(5, 'b');
    const std::string noBlank(300, 'c');
    // Without a blank the text is cut hard at 255 bytes: 300 becomes 255 + 45. A blank directly
    // behind 255 bytes still counts as a place to cut. Line ends separate texts too, and empty
    // lines survive as empty texts, also at the beginning and the end.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"Corto.", {"Corto."}},
        {std::string(255, 'a'), {std::string(255, 'a')}},
        {blankAt250, {std::string(250, 'a'), "bbbbb"}},
        {std::string(255, 'a') + " b", {std::string(255, 'a'), "b"}},
        {noBlank, {std::string(255, 'c'), std::string(45, 'c')}},
        {"uno\n\ntres", {"uno", "", "tres"}},
        {"\nfin\n", {"", "fin", ""}},
    };
    for (const auto& [summary, texts] : cases)
        EXPECT_EQ(SplitDplusSummary(summary), texts) << summary.substr(0, 40);

    // The first text gets a line end of its own and each later one is preceded by another, so an
    // empty line appears after the first text only.
    EXPECT_EQ(JoinDplusSummary(std::vector<std::string>{"uno"}), "uno\r\n");
    EXPECT_EQ(JoinDplusSummary(std::vector<std::string>{"uno", "dos", "tres"}), "uno\r\n\r\ndos\r\ntres");
}

TEST(DplusSections, SummarySectionLayoutAndItsCrc)
{
    const std::vector<std::string> texts = {"Primero", "", "tercero", std::string(255, 'x')};
    // Filled with a table id, 0xFF and other awkward values, to show that a reader takes no notice
    // of them.
    const std::array<std::uint8_t, 7> unused = {0x96, 0x0F, 0xFF, 0xC0, 0x0F, 0xFF, 0x00};
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart);
        const TSection s = DplusSummarySection(0xC096, texts, apart, unused);
        EXPECT_EQ(s.size(), DplusSummarySectionSize(texts, apart));
        EXPECT_EQ(s[3], 0x96) << "the event id's low byte comes first";
        EXPECT_EQ(s[4], 0xC0);
        // Six of the seven bytes are compared. The last one, at byte 11, is left out because the
        // writer may change it to steer the CRC, as the loop below shows.
        EXPECT_TRUE(std::equal(unused.begin(), unused.end() - 1, s.begin() + 5));
        // "Primero" has 7 bytes, so with its length at byte 12 the number of further texts stands
        // at 12 + 1 + 7 = 20. Three follow; when the last one stands apart only two are counted.
        EXPECT_EQ(s[12], 7) << "the first text's length";
        EXPECT_EQ(s[20], apart ? 0xF2 : 0xF3) << "0xF0 + the texts that follow";
        const auto read = ReadSummary(s);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Id, 0xC096);
        EXPECT_EQ(read->Texts, texts);
        EXPECT_EQ(read->LastApart, apart);
    }

    // Without a text after 0xF1 the CRC stands where a receiver looks for 0xF1: it never begins with it.
    std::size_t moved = 0;
    for (std::uint32_t id = 0; id < 3000; ++id) {
        const std::vector<std::string> one = {"Texto " + std::to_string(id)};
        const TSection s = DplusSummarySection(static_cast<std::uint16_t>(id), one, false, unused);
        ASSERT_EQ(Crc32(s), 0u);
        ASSERT_NE(s[s.size() - 4], T::SUMMARY_LAST_TEXT) << id;
        // A changed byte 11 shows that the writer had to look for another CRC. By chance about one
        // section in 256 needs it, so 3000 ids should meet the case several times.
        moved += s[11] != unused[6];
    }
    EXPECT_GT(moved, 0u) << "no CRC began with 0xF1: the case was not met";
}

// ---------------------------------------------------------------------------------------------------------------
// The description rules

TEST(DplusRules, RefusesWhatTheTablesCannotCarryOnItsLine)
{
    const TGuideDescription fixture = FixtureGuide();
    // If the unchanged fixture had a fault of its own, each row below could report that one
    // instead of the fault it introduces.
    ASSERT_EQ(FindDplusFault(fixture), std::nullopt);
    // Lines of the fixture: channels 16-27, themes 29-37, programmes 40-50.
    struct TRow
    {
        const char* Name;
        std::function<void(TGuideDescription&)> Change;
        int Line;
        const char* Says;
    };
    const auto programme = [](TGuideDescription& g, std::size_t i) -> TGuideProgramme& { return g.Programmes[i]; };
    // Each row breaks one rule in a fresh copy. When a start is moved the event key is moved with
    // it, otherwise the key rule would answer first. 28 March and 28 April at 00:00 on channel 1
    // both make key 1280000, and the later line is the one reported. The 4087-byte summary splits
    // into 16 texts of 255 and one of 7, so the number of texts is allowed and only the section is
    // too large.
    const TRow rows[] = {
        {"a channel name of 16 bytes", [](auto& g) { g.Channels[2].Name += "x"; }, 18, "at most 15 fit"},
        {"an empty title", [&](auto& g) { programme(g, 3).Title.clear(); }, 43, "at least 1 byte"},
        {"a duration of 4096 minutes", [&](auto& g) { programme(g, 3).Duration = 4096; }, 43, "4095 minutes"},
        {"a 17-bit programme id", [&](auto& g) { programme(g, 4).ProgramId = 0x10000; }, 44, "16-bit"},
        {"an event key the receiver does not make", [&](auto& g) { programme(g, 0).EventKey = 1280001; }, 40,
         "1280000"},
        {"two programmes of a channel at one start",
         [&](auto& g) {
             programme(g, 1).Hour = 0;
             programme(g, 1).Minute = 0;
             programme(g, 1).EventKey = 1280000;
         },
         41, "keeps only one"},
        {"the same day of the next month",
         [&](auto& g) {
             programme(g, 3).Date = {2025, 4, 28};
             programme(g, 3).Hour = 0;
             programme(g, 3).Minute = 0;
             programme(g, 3).EventKey = 1280000;
         },
         43, "of line 40"},
        {"themes without a group name",
         [](auto& g) {
             g.Themes.push_back({5, 1, "Sin grupo", 38});
         },
         38, "no name"},
        {"18 texts", [&](auto& g) { programme(g, 8).Summary += "\nTexto 18"; }, 48, "at most 17"},
        {"a summary section beyond 4095 bytes", [&](auto& g) { programme(g, 8).Summary = std::string(4087, 'x'); }, 48,
         "summary section would be"},
        {"a date beyond the 16-bit Modified Julian Dates",
         [&](auto& g) {
             programme(g, 9).Date = {2038, 4, 23};
             programme(g, 9).EventKey = 12232030;
         },
         49, "Modified Julian"},
        {"a common rule", [](auto& g) { g.Channels[5].Number = 9; }, 21, "expected 6"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TGuideDescription guide = fixture;
        row.Change(guide);
        const auto fault = FindDplusFault(guide);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->Line, row.Line) << fault->Message;
        EXPECT_NE(fault->Message.find(row.Says), std::string::npos) << fault->Message;
        // The builder has to refuse the same guide, so nobody can obtain a pass by skipping the
        // check.
        EXPECT_FALSE(BuildDplusCarouselPass(guide).Ok);
    }

    // Names of allowed length can still add up to too much. 186 channels take 121 + 186 * (6 + 16)
    // = 4213 bytes, beyond 4095.
    TGuideDescription wide;
    wide.Provider = "Digital+";
    for (int n = 1; n <= 186; ++n)
        wide.Channels.push_back({n, 1, 1, static_cast<std::uint16_t>(n), std::string(15, 'c'), 0});
    for (int g = 0; g < 15; ++g)
        for (int p = 0; p < 16; ++p)
            wide.Themes.push_back({g, p, std::string(15, 't'), 0});
    const auto fault = FindDplusFault(wide);
    ASSERT_TRUE(fault);
    EXPECT_NE(fault->Message.find("table would be"), std::string::npos) << fault->Message;
    // 150 channels bring that part down to 3421 bytes, so the channel table fits. The theme table
    // is then the one refused: 240 names with their length and offset bytes need 240 * 18 = 4320.
    wide.Channels.resize(150);
    const auto themes = FindDplusFault(wide);
    ASSERT_TRUE(themes);
    EXPECT_NE(themes->Message.find("the theme table would be"), std::string::npos) << themes->Message;
}

TEST(DplusRules, AGuideAScanCouldNotFinishAndTheScanWeek)
{
    TGuideDescription guide = FixtureGuide();
    EXPECT_EQ(FindProgrammeOutsideWeek(guide, FIXTURE_WEEK), std::nullopt);
    const auto late = FindProgrammeOutsideWeek(guide, {2025, 3, 29});
    ASSERT_TRUE(late);
    EXPECT_EQ(late->Line, 40);
    EXPECT_NE(late->Message.find("outside the week of the scan (2025-03-29 to 2025-04-04)"), std::string::npos);

    // The summaries go first and the programmes second, because a guide without programmes has no
    // summaries either and each message has to be seen on its own.
    for (TGuideProgramme& p : guide.Programmes)
        p.Summary.clear();
    EXPECT_NE(BuildDplusCarouselPass(guide).Message.find("no summary"), std::string::npos);
    guide.Programmes.clear();
    EXPECT_NE(BuildDplusCarouselPass(guide).Message.find("no programme"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------------
// One carousel pass

bool IsIn(std::uint8_t id, std::span<const std::uint8_t> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(DplusCarousel, EveryProgrammeAndSummaryComesOnceAsDescribed)
{
    const TGuideDescription guide = FixtureGuide();
    std::map<int, std::string> themeNames; // theme number -> name
    for (const TGuideTheme& t : guide.Themes)
        themeNames[t.Number()] = t.Name;

    // Everything below has to hold with and without the extras and for different seeds. These may
    // change the order and the filler content, but not what a receiver reads.
    for (const bool extras : {true, false}) {
        for (const std::uint32_t seed : {1u, 2u, 77u}) {
            SCOPED_TRACE("stray bytes and ignored sections " + std::to_string(extras) + ", seed " +
                         std::to_string(seed));
            const TDplusCarouselResult result = BuildDplusCarouselPass(guide, {extras, extras, seed});
            ASSERT_TRUE(result.Ok) << result.Message;
            const TDplusPass& pass = result.Pass;

            // PID 561: both tables, as often as the pass repeats them, among other wanted ids only.
            std::optional<std::vector<std::vector<std::string>>> groups;
            int channelTables = 0, themeTables = 0;
            std::set<std::uint8_t> others;
            for (const TSection& s : pass.Tables) {
                ASSERT_LE(s.size(), T::MAX_SECTION_SIZE);
                ASSERT_TRUE(IsIn(s[0], T::WANTED_TABLES)) << HexDump(s, 0);
                if (s[0] == 0xC8 && s[3] == 0) {
                    ++channelTables;
                    EXPECT_TRUE(ReadChannels(s));
                } else if (s[0] == 0xC8 && s[3] == 1) {
                    ++themeTables;
                    // Later repeats overwrite earlier ones; the last theme table read supplies the
                    // names for the programmes below.
                    groups = ReadThemes(s);
                } else {
                    others.insert(s[0]);
                }
            }
            EXPECT_EQ(channelTables, DPLUS_TABLE_REPEATS);
            EXPECT_EQ(themeTables, DPLUS_TABLE_REPEATS);
            ASSERT_TRUE(groups);
            // 0xC8 appears here again because a section with that id whose byte 3 is neither 0 nor
            // 1 is neither of the two tables.
            const std::set<std::uint8_t> otherIds = {0xC0, 0xC8, 0xF0, 0xE1, 0xFD, 0xFE};
            EXPECT_EQ(others, extras ? otherIds : std::set<std::uint8_t>{});

            // PID 564: every programme once, each field as described; the group in the section header.
            std::map<std::uint16_t, TReadEvent> events;
            std::size_t shortEvents = 0, sizes = 0;
            for (const TSection& s : pass.Events) {
                ASSERT_LE(s.size(), T::MAX_SECTION_SIZE);
                ASSERT_TRUE(IsIn(s[0], T::WANTED_EVENTS));
                // Counted before the ids are sorted out, since ignored sections lengthen the
                // stream as well.
                sizes += s.size();
                if (s[0] != T::TABLE_EVENTS) continue;
                // Too short for a receiver to consider. With the extras the pass carries exactly
                // one of these, and it must not be handed to ReadEvents, which would refuse it.
                if (s.size() < T::MIN_EVENT_SECTION_SIZE) {
                    ++shortEvents;
                    continue;
                }
                const auto read = ReadEvents(s);
                ASSERT_TRUE(read) << "an event section the receiver's walk refuses";
                // emplace returns false when the id is already there, so a programme sent twice
                // fails here and a missing one fails in the size check.
                for (const TReadEvent& e : *read)
                    EXPECT_TRUE(events.emplace(e.Id, e).second) << "event " << e.Id << " twice";
            }
            EXPECT_EQ(shortEvents, extras ? 1u : 0u);
            EXPECT_EQ(events.size(), guide.Programmes.size());
            EXPECT_EQ(pass.EventRecords, guide.Programmes.size());
            if (extras) {
                EXPECT_GE(sizes, 16384u) << "the stream is long enough for the receiver's look-ahead";
            }

            // PID 566: a summary for every programme that has one, its texts joining back to what a scan shows.
            std::map<std::uint16_t, TReadSummary> summaries;
            for (const TSection& s : pass.Summaries) {
                ASSERT_TRUE(IsIn(s[0], T::WANTED_SUMMARIES));
                if (s[0] != T::TABLE_SUMMARY) continue;
                const auto read = ReadSummary(s);
                ASSERT_TRUE(read) << "a summary with a wrong CRC or layout";
                EXPECT_TRUE(summaries.emplace(read->Id, *read).second);
            }

            for (const TGuideProgramme& p : guide.Programmes) {
                SCOPED_TRACE("line " + std::to_string(p.Line));
                const auto e = events.find(static_cast<std::uint16_t>(p.ProgramId));
                ASSERT_NE(e, events.end());
                EXPECT_EQ(e->second.ChannelIndex, p.Channel);
                EXPECT_EQ(e->second.Date, p.Date);
                EXPECT_EQ(e->second.Hour, p.Hour);
                EXPECT_EQ(e->second.Minute, p.Minute);
                EXPECT_EQ(e->second.Duration, p.Duration);
                EXPECT_EQ(e->second.Title, p.Title);
                // The key is not sent. A receiver works it out from the channel and the start, so
                // it is rebuilt here from the fields as read and compared with the description.
                EXPECT_EQ(DplusEventKey(e->second.ChannelIndex, e->second.Date.Day, e->second.Hour, e->second.Minute),
                          p.EventKey);
                // A theme number is group * 16 + position, so rounding down to a multiple of 16
                // gives the number of the group's name: 37 / 16 * 16 = 32.
                EXPECT_EQ(ThemeText(*groups, e->second.Group, e->second.Position),
                          themeNames[p.Theme / 16 * 16] + " " + themeNames[p.Theme]);
                const auto s = summaries.find(static_cast<std::uint16_t>(p.ProgramId));
                // Compares both ways: a summary must be there when the description has one and
                // must not be there when it has none.
                ASSERT_EQ(s != summaries.end(), p.HasSummary());
                if (p.HasSummary()) {
                    EXPECT_EQ(JoinDplusSummary(s->second.Texts), JoinDplusSummary(SplitDplusSummary(p.Summary)));
                    // The count byte goes no higher than 0xFF, that is 15 texts behind the first.
                    // The 17th can therefore be carried only behind the marker.
                    if (s->second.Texts.size() == T::MAX_SUMMARY_TEXTS) {
                        EXPECT_TRUE(s->second.LastApart);
                    }
                }
            }
            EXPECT_EQ(summaries.size(), pass.SummarySections);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Packing into TS packets

TSection MakeSection(std::uint8_t tableId, std::size_t size, std::uint32_t seed, std::uint8_t last)
{
    // Bytes a receiver could misread: table ids, stuffing, a pointer field of 0 and the packet's
    // sync byte. About a third of the body is drawn from them.
    static constexpr std::uint8_t TRICKY[] = {0xC0, 0xC8, 0xE6, 0x96, 0xFF, 0x00, 0x47};
    std::mt19937 random(seed);
    TSection s(size);
    s[0] = tableId;
    // The length is the size less 3, and its upper bits share this byte with the flags. 4095 gives
    // 4092 = 0xFFC, so the bytes are BF FC.
    s[1] = static_cast<std::uint8_t>(0xB0 | (size - 3) >> 8);
    s[2] = static_cast<std::uint8_t>((size - 3) & 0xFF);
    for (std::size_t i = 3; i < size; ++i)
        s[i] = random() % 3 == 0 ? TRICKY[random() % std::size(TRICKY)] : static_cast<std::uint8_t>(random());
    // A section of three bytes has no body, and its last byte is the length, which must stay as it
    // is. The final byte is chosen by the caller because an 0xFF there runs into the stuffing
    // behind it.
    if (size > 3) s.back() = last;
    return s;
}

struct TPid
{
    std::uint16_t Pid;
    std::span<const std::uint8_t> Wanted;
};
// In the order of a recording's streams and of the parts of a pass; the recording test uses one
// index for all three.
constexpr TPid PIDS[] = {{561, T::WANTED_TABLES}, {564, T::WANTED_EVENTS}, {566, T::WANTED_SUMMARIES}};

/// Sizes at the payload edges, sections that would end exactly at a payload end from byte 1 (183 + 184k) right
/// after one whose last packet is too full to take another, the largest section, and random runs.
std::vector<TSection> EdgeSections(std::span<const std::uint8_t> wanted)
{
    std::vector<TSection> sections;
    std::uint32_t seed = 1;
    // The running seed picks the id as well as the content, so the wanted ids take turns.
    const auto add = [&](std::size_t size, std::uint8_t last) {
        sections.push_back(MakeSection(wanted[seed % wanted.size()], size, seed, last));
        ++seed;
    };
    for (const std::size_t size : {3,   4,   12,  178, 179, 180, 181, 182, 183, 184,  185,  186, 363,
                                   366, 367, 368, 369, 550, 551, 552, 735, 919, 1471, 4094, 4095})
        for (const std::uint8_t last : {0x41, 0xFF})
            add(size, last);
    for (const std::size_t before : {182 + 184, 183 + 184, 184 + 184, 181 + 184 * 2}) {
        add(before, 0x41); // leaves 181, 182, ... bytes in its last packet
        add(183, 0x41);
        add(367, 0xFF);
    }
    std::mt19937 sizes(11);
    // One in four is drawn from the full range, 3 to 3 + 4092 = 4095 bytes. The others stay below
    // 403, so that many sections begin and end at varied places in a payload.
    for (int i = 0; i < 300; ++i)
        add(sizes() % 4 == 0 ? 3 + sizes() % 4093 : 3 + sizes() % 400, static_cast<std::uint8_t>(sizes()));
    return sections;
}

TEST(DplusPacketizer, FillersTakeTheSyntaxIndicatorOfTheSectionTheyMoveOn)
{
    // A demultiplexer checks the CRC of a section with the indicator set: a filler that set it among sections
    // without it would be dropped there. 183 and 367 bytes would end at a payload end from byte 1.
    for (const std::uint8_t flags : {std::uint8_t{0xB0}, std::uint8_t{0x30}}) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        TDplusPacketizer packetizer(T::PID_SUMMARIES, T::TABLE_OTHER, {TPacking::Loose, 1});
        for (const std::size_t size : {183, 367, 40, 183}) {
            TSection section(size, 0x41);
            section[0] = 0x96;
            section[1] = static_cast<std::uint8_t>(flags | (size - 3) >> 8);
            section[2] = static_cast<std::uint8_t>(size - 3);
            ASSERT_TRUE(packetizer.Add(section));
        }
        // Without a filler the loop below would only look at the sections that were put in and
        // prove nothing.
        ASSERT_GT(packetizer.Fillers(), 0u);
        // The upper four bits hold the indicator. They are compared in all carried sections,
        // fillers included.
        for (const TSection& carried : packetizer.Sections())
            EXPECT_EQ(carried[1] & 0xF0, flags);
    }
}

TEST(DplusPacketizer, AReceiverFindingSectionsByStructureGetsEveryOneInEveryPacking)
{
    for (const TPid& pid : PIDS) {
        const std::vector<TSection> input = EdgeSections(pid.Wanted);
        for (const TPacking packing : {TPacking::Tight, TPacking::Loose, TPacking::Mixed}) {
            SCOPED_TRACE("PID " + std::to_string(pid.Pid) + ", packing " + std::to_string(static_cast<int>(packing)));
            // The second argument is the table id for the fillers. It is a wanted id on all three
            // PIDs, so the filter model returns the fillers too and they must be part of what is
            // expected.
            TDplusPacketizer packetizer(pid.Pid, T::TABLE_OTHER, {packing, 5});
            for (const TSection& section : input)
                ASSERT_TRUE(packetizer.Add(section));
            const std::vector<TTsPacket> packets = packetizer.TakePackets();
            const std::vector<TSection>& carried = packetizer.Sections();

            // The carried sections are the input with small 0xC0 fillers where an input section needed one.
            std::vector<TSection> unfilled;
            std::copy_if(carried.begin(), carried.end(), std::back_inserter(unfilled),
                         [](const TSection& s) { return !IsFiller(s); });
            EXPECT_EQ(FirstDifference(unfilled, input), "");
            EXPECT_EQ(carried.size() - unfilled.size(), packetizer.Fillers());
            if (packing == TPacking::Loose) {
                // The input has sections of 183 bytes. Starting at byte 1 they would end exactly
                // at the payload end, so without fillers the packing could not keep its rule.
                EXPECT_GT(packetizer.Fillers(), 0u);
            }

            for (const TTsPacket& packet : packets)
                ASSERT_EQ(TsPacketPid(packet), pid.Pid);
            // Two independent readers check the same packets: one follows the unit starts and
            // pointer fields, the other sees only the payload bytes. Both have to return exactly
            // the carried sections.
            const TReassembly standard = Reassemble(packets);
            EXPECT_EQ(standard.Fault, "");
            EXPECT_EQ(FirstDifference(standard.Sections, carried), "");
            EXPECT_EQ(ExpectFilterFinds(packets, pid.Wanted, carried), "");
        }
    }
}

TEST(DplusPacketizer, TightPackingSharesPacketsAndRefusesWhatIsNoSection)
{
    // The same sections go through both packings, so the number of packets shows the difference.
    TDplusPacketizer tight(564, T::TABLE_OTHER, {TPacking::Tight, 1}), loose(564, T::TABLE_OTHER, {TPacking::Loose, 1});
    for (std::uint32_t i = 0; i < 12; ++i) {
        ASSERT_TRUE(tight.Add(MakeSection(0xE6, 40, i, 0xFF)));
        ASSERT_TRUE(loose.Add(MakeSection(0xE6, 40, i, 0xFF)));
    }
    EXPECT_EQ(tight.TakePackets().size(), 3u); // four 40-byte sections after each pointer field
    EXPECT_EQ(loose.TakePackets().size(), 12u);

    TSection wrongLength = MakeSection(0xE6, 100, 1, 0);
    // The length bytes now announce 19 bytes in all, while the section has 100.
    wrongLength[2] = 0x10;
    TDplusPacketizer packetizer(564, T::TABLE_OTHER);
    // Two bytes do not even contain the length.
    EXPECT_FALSE(packetizer.Add(TSection{0xE6, 0xB0}));
    EXPECT_FALSE(packetizer.Add(wrongLength));
    EXPECT_FALSE(packetizer.Add(MakeSection(0xE6, 4096, 1, 0))) << "longer than a receiver takes";
    EXPECT_FALSE(packetizer.Add(MakeSection(0xFF, 20, 1, 0))) << "the stuffing byte as table id";
    // A refused section must leave no trace, neither a started packet nor an entry among the
    // carried sections.
    EXPECT_TRUE(packetizer.TakePackets().empty());
    EXPECT_TRUE(packetizer.Sections().empty());
}

// ---------------------------------------------------------------------------------------------------------------
// Whole recordings

TEST(DplusRecording, EachPidCarriesThePassesAndAReceiverFindsThemAll)
{
    const TGuideDescription guide = FixtureGuide();
    for (const TPacking packing : {TPacking::Tight, TPacking::Loose, TPacking::Mixed}) {
        SCOPED_TRACE(static_cast<int>(packing));
        TDplusRecordingOptions options;
        options.Packing = packing;
        options.Passes = 3;
        options.Seed = 3;
        const TDplusRecordingResult recording = BuildDplusRecording(guide, options);
        ASSERT_TRUE(recording.Ok) << recording.Message;
        // Built with the recording's seed and both extras on, as the recording is expected to do;
        // otherwise the sections could not be compared one by one.
        const TDplusPass expected = BuildDplusCarouselPass(guide, {true, true, 3}).Pass;
        const std::vector<TSection>* perPass[] = {&expected.Tables, &expected.Events, &expected.Summaries};

        // The PIDs are interleaved in the file. Sorting them apart keeps the order within each
        // PID, which the counters and the reassembly depend on.
        std::map<std::uint16_t, std::vector<TTsPacket>> byPid;
        for (const TTsPacket& packet : SplitPackets(recording.Bytes))
            byPid[TsPacketPid(packet)].push_back(packet);
        EXPECT_GT(byPid[TTsFormat::PID_NULL].size(), 0u);
        EXPECT_EQ(byPid.size(), 5u) << "the three PIDs, null packets and one unrelated PID";
        for (std::size_t i = 0; i < std::size(PIDS); ++i) {
            const TDplusStream& stream = recording.Streams[i];
            SCOPED_TRACE("PID " + std::to_string(stream.Pid));
            ASSERT_EQ(stream.Pid, PIDS[i].Pid);
            EXPECT_TRUE(byPid[stream.Pid] == stream.Packets);
            std::vector<TSection> unfilled;
            std::copy_if(stream.Sections.begin(), stream.Sections.end(), std::back_inserter(unfilled),
                         [](const TSection& s) { return !IsFiller(s); });
            // The passes are identical repeats. Only the fillers, removed above, may differ from
            // one to the next.
            EXPECT_EQ(FirstDifference(unfilled, Repeated(*perPass[i], 3)), "");
            const TReassembly standard = Reassemble(byPid[stream.Pid]);
            EXPECT_EQ(standard.Fault, "");
            EXPECT_EQ(FirstDifference(standard.Sections, stream.Sections), "");
            EXPECT_EQ(ExpectFilterFinds(byPid[stream.Pid], PIDS[i].Wanted, stream.Sections), "");
        }
    }
    // A recording without a single pass is refused and not written as an empty stream.
    TDplusRecordingOptions none;
    none.Passes = 0;
    EXPECT_FALSE(BuildDplusRecording(guide, none).Ok);
}

TEST(DplusDemoGuide, AWeekOfEveryChannelWithTheTextsAScanMustCarry)
{
    const TDateParts first{2025, 3, 5};
    const TGuideDescription demo = BuildDplusDemoGuide(first);
    EXPECT_EQ(demo.Provider, "Digital+");
    EXPECT_EQ(FindDplusFault(demo), std::nullopt);
    EXPECT_EQ(FindProgrammeOutsideWeek(demo, first), std::nullopt);
    EXPECT_EQ(demo.Channels.size(), 30u);

    // A set counts a channel's day once however many programmes it has, so 30 * 7 entries mean
    // that no channel has a day without any.
    std::set<std::pair<int, int>> days; // channel, day of the week
    std::size_t summaries = 0, accented = 0, severalTexts = 0, longest = 0, lookAlikes = 0;
    for (const TGuideProgramme& p : demo.Programmes) {
        days.emplace(p.Channel, static_cast<int>(EncodeDate(p.Date.Year, p.Date.Month, p.Date.Day) -
                                                 EncodeDate(first.Year, first.Month, first.Day)));
        summaries += p.HasSummary();
        // char may be signed, so the byte is converted before the comparison; otherwise the
        // accented letters would be negative and none would be counted.
        accented += std::any_of(p.Summary.begin(), p.Summary.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0xC0; });
        const std::size_t texts = p.HasSummary() ? SplitDplusSummary(p.Summary).size() : 0;
        severalTexts += texts >= 2;
        longest = std::max(longest, texts);
        // Titles with bytes that equal table ids put the receiver's search to the test in the demo
        // recording as well.
        lookAlikes += p.Title.find_first_of("\xC0\xE6") != std::string::npos;
    }
    EXPECT_EQ(days.size(), 30u * 7u);
    // More than 80 percent of the programmes have a summary, and more than half of the summaries
    // contain an accented letter. Multiplying both sides avoids fractions.
    EXPECT_GT(summaries * 10, demo.Programmes.size() * 8);
    EXPECT_GT(accented * 2, summaries);
    EXPECT_GT(severalTexts, 50u);
    EXPECT_GE(longest, 12u);
    EXPECT_GT(lookAlikes, 0u);
    EXPECT_TRUE(std::any_of(demo.Themes.begin(), demo.Themes.end(), [](const TGuideTheme& t) {
        return std::any_of(t.Name.begin(), t.Name.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            // The capital letters with accents in ISO 8859-1. 0xD7 lies in the middle of that
            // range but is the multiplication sign.
            return b >= 0xC0 && b <= 0xDE && b != 0xD7;
        });
    })) << "an accented capital in a theme name";
}

// ---------------------------------------------------------------------------------------------------------------
// The command line

TEST(DplusCommand, WritesTheDemoForTheWeekFromToday)
{
    TTempFolder folder;
    const std::string ts = (folder / "demo.ts").string(), guide = (folder / "demo.guide").string();
    // No --date is given, so the week has to begin on the day the helper runs the command with;
    // the expected output below depends on that day.
    const TRun run = Tsgen({"--demo-dplus", "-o", ts, "--describe", guide});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(run.Out.find("4 passes"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("for the week from 2025-03-05"), std::string::npos) << run.Out;
    const TGuideDescription demo = BuildDplusDemoGuide({2025, 3, 5});
    // Built with default options, so this also fails when the defaults of the command and those of
    // the library drift apart.
    EXPECT_EQ(folder.Read("demo.ts"), BuildDplusRecording(demo).Bytes);
    // The description written beside the recording has to read back as the same guide, so that it
    // can serve as the reference for a scan.
    const TDescriptionResult described = ReadGuideDescription(guide);
    ASSERT_TRUE(described.Ok) << described.Message;
    EXPECT_TRUE(described.Guide == demo);
}

TEST(DplusCommand, ADescriptionWithItsOptionsMakesTheSameRecordingEachTime)
{
    TTempFolder folder;
    const std::string fixture = FixturePath().string();
    // Uses EXPECT and not ASSERT for the exit code, because ASSERT returns without a value and
    // this lambda has to return the file's content.
    const auto make = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> arguments = {"--dplus", fixture, "-o", (folder / name).string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const TRun run = Tsgen(arguments);
        EXPECT_EQ(run.Code, 0) << run.Err;
        return folder.Read(name);
    };
    const std::vector<std::string> options = {"--date",    "2025-03-28", "--seed",   "9",
                                              "--packing", "mixed",      "--passes", "2"};
    const std::string first = make("a.ts", options);
    // The date is missing here on purpose: --date only checks that the programmes lie in the week
    // and does not change a byte of the recording.
    TDplusRecordingOptions same;
    same.Passes = 2;
    same.Packing = TPacking::Mixed;
    same.Seed = 9;
    EXPECT_EQ(first, BuildDplusRecording(FixtureGuide(), same).Bytes);
    EXPECT_EQ(make("b.ts", options), first);
    // Another seed has to show in the bytes; if it did not, the equal files above would say little
    // about --seed.
    EXPECT_NE(make("c.ts", {"--seed", "10", "--packing", "mixed", "--passes", "2"}), first);
}

TEST(DplusCommand, BadArgumentsOrADescriptionDigitalPlusCannotCarryFailWithOneLine)
{
    TTempFolder folder;
    // An existing file at the output path. A failing run has to leave it untouched, which is
    // checked after each row.
    folder.Write("old.ts", "old recording");
    const std::string out = (folder / "old.ts").string(), fixture = FixturePath().string();
    struct TRow
    {
        const char* Name;
        std::vector<std::string> Arguments;
        int Code;
        const char* Says;
    };
    // Wrong usage and input that cannot be turned into a recording have different exit codes. The
    // rows about a description also expect its name or line in the message, so the user can find
    // the place.
    const TRow rows[] = {
        {"two sources", {"--dplus", fixture, "--demo", "-o", out}, TTsgenExit::USAGE, "give either"},
        {"both demos", {"--demo-dplus", "--demo", "-o", out}, TTsgenExit::USAGE, "--dplus <file> or --demo-dplus"},
        {"MediaHighway and Digital+", {"--demo-dplus", "--mhw", fixture, "-o", out}, TTsgenExit::USAGE, "give either"},
        {"no file", {"--dplus"}, TTsgenExit::USAGE, "--dplus needs a value"},
        {"a file twice", {"--dplus", fixture, "--dplus", fixture, "-o", out}, TTsgenExit::USAGE, "given twice"},
        {"a MediaHighway description",
         {"--dplus", FixturePath("mhw-small.guide").string(), "-o", out},
         TTsgenExit::FAILED,
         "mhw-small.guide: line 12: channel name is 16 bytes long; at most 15"},
        {"a week that misses the programmes",
         {"--dplus", fixture, "--date", "2025-03-29", "-o", out},
         TTsgenExit::FAILED,
         "outside the week"},
        {"a missing description",
         {"--dplus", (folder / "none.guide").string(), "-o", out},
         TTsgenExit::FAILED,
         "none.guide"},
        {"a folder that does not exist",
         {"--demo-dplus", "-o", (folder / "nowhere" / "x.ts").string()},
         TTsgenExit::FAILED,
         "Unable to write"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TRun run = Tsgen(row.Arguments);
        EXPECT_EQ(run.Code, row.Code);
        // One line end means one line of error text, with no usage text or second message after
        // it.
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        EXPECT_NE(run.Err.find(row.Says), std::string::npos) << run.Err;
        EXPECT_EQ(folder.Read("old.ts"), "old recording");
    }
    const TRun help = Tsgen({"--help"});
    EXPECT_NE(help.Out.find("tsgen --demo-dplus"), std::string::npos);
}

} // namespace
