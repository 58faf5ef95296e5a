// Digital+ sections built field by field, and a packer that lays sections out in 184-byte payloads the way a
// multiplexer does: a pointer field in every payload where a section starts, stuffing after the last section of
// a payload. Used by the unit tests, the benchmark and the fuzzing seeds.
#pragma once

#include "Unit_CRC32.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace DplusFixture {

using TBytes = std::vector<std::uint8_t>;

inline constexpr std::size_t PAYLOAD = 184;
inline constexpr std::uint8_t STUFFING = 0xFF;

inline void PutBytes(TBytes& bytes, std::string_view text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

/// Table id, flags nibble and the 12-bit length of what follows byte 2, then the body.
inline TBytes Section(std::uint8_t tableId, std::span<const std::uint8_t> body)
{
    TBytes section{tableId, static_cast<std::uint8_t>(0xB0 | (body.size() >> 8 & 0x0F)),
                   static_cast<std::uint8_t>(body.size())};
    // Room for the whole section at once: no reallocation while appending, and GCC 12 at -O3 sees no false
    // -Warray-bounds in the insert.
    section.reserve(section.size() + body.size());
    section.insert(section.end(), body.begin(), body.end());
    return section;
}

/// The section with its CRC-32 appended (the length field counts the four CRC bytes).
inline TBytes WithCrc(TBytes section)
{
    const std::size_t length = section.size() - 3 + 4;
    section[1] = static_cast<std::uint8_t>((section[1] & 0xF0) | (length >> 8 & 0x0F));
    section[2] = static_cast<std::uint8_t>(length);
    const std::uint32_t crc = Crc32(section);
    for (int shift = 24; shift >= 0; shift -= 8)
        section.push_back(static_cast<std::uint8_t>(crc >> shift));
    return section;
}

// ---- the four tables ----------------------------------------------------------------------------------------

struct TChannelTable
{
    std::vector<std::string> Names{};                 ///< 0 to 15 bytes each
    std::vector<std::string> Extras = {"spa", "eng"}; ///< K: one entry and one 0xC0 text each
};

inline TBytes ChannelSection(const TChannelTable& table)
{
    TBytes body;
    body.push_back(0);                    // 3: 0 = channel table
    for (std::size_t i = 4; i < 120; ++i) // 4-119: not used
        body.push_back(static_cast<std::uint8_t>(i));
    body.push_back(static_cast<std::uint8_t>(table.Names.size())); // 120: C
    for (std::size_t c = 0; c < table.Names.size(); ++c) // 121: network 1, transport stream 0x0402, service 0xc7F
        body.insert(body.end(), {0x00, 0x01, 0x04, 0x02, static_cast<std::uint8_t>(c), 0x7F});
    for (const auto& name : table.Names) { // names: length in the low nibble, high nibble not used
        body.push_back(static_cast<std::uint8_t>(0x50 | (name.size() & 0x0F)));
        PutBytes(body, name);
    }
    body.push_back(static_cast<std::uint8_t>(table.Extras.size())); // K
    for (const auto& extra : table.Extras) {                        // K entries: 2 bytes, M, M bytes
        body.insert(body.end(), {0x12, 0x34, static_cast<std::uint8_t>(extra.size())});
        PutBytes(body, extra);
    }
    for (const auto& extra : table.Extras) { // K texts: 0xC0 + length, the text; the section ends here
        body.push_back(static_cast<std::uint8_t>(0xC0 + extra.size()));
        PutBytes(body, extra);
    }
    return Section(0xC8, body);
}

struct TThemeGroup
{
    std::string Name;
    std::vector<std::string> Themes{}; ///< the last group of a valid table has none
};

/// Group offsets, then every group record, then every name in order; offsets are stored as section offset - 3.
inline TBytes ThemeSection(const std::vector<TThemeGroup>& groups)
{
    const std::size_t g = groups.size();
    std::size_t recordsAt = 5 + 2 * g;
    std::size_t namesAt = recordsAt;
    for (const auto& group : groups)
        namesAt += 1 + 2 * (group.Themes.size() + 1);

    TBytes section(namesAt, 0);
    section[0] = 0xC8;
    section[3] = 1;                            // 3: 1 = theme table
    section[4] = static_cast<std::uint8_t>(g); // 4: G
    auto putOffset = [&section](std::size_t at, std::size_t offset) {
        section[at] = static_cast<std::uint8_t>((offset - 3) >> 8);
        section[at + 1] = static_cast<std::uint8_t>(offset - 3);
    };
    std::size_t record = recordsAt;
    for (std::size_t i = 0; i < g; ++i) {
        putOffset(5 + 2 * i, record); // 5 + 2g: offset of group g's record
        section[record] = static_cast<std::uint8_t>(0xC0 + groups[i].Themes.size()); // 0xC0 + m
        std::vector<std::string> names{groups[i].Name};
        names.insert(names.end(), groups[i].Themes.begin(), groups[i].Themes.end());
        for (std::size_t t = 0; t < names.size(); ++t) {
            putOffset(record + 1 + 2 * t, section.size());                        // offset of name t
            section.push_back(static_cast<std::uint8_t>(0xE0 + names[t].size())); // 0xE0 + L, then the name
            PutBytes(section, names[t]);
        }
        record += 1 + 2 * names.size();
    }
    const std::size_t length = section.size() - 3;
    section[1] = static_cast<std::uint8_t>(0xB0 | (length >> 8 & 0x0F));
    section[2] = static_cast<std::uint8_t>(length);
    return section;
}

struct TEvent
{
    std::uint8_t Channel = 0;  ///< broadcast byte: channel number - 1
    std::uint16_t Mjd = 54466; ///< 1 January 2008
    std::uint8_t HourBcd = 0x21;
    std::uint8_t MinuteBcd = 0x30;
    std::uint16_t Duration = 90; ///< minutes, stored in the upper 12 bits
    std::string Title = "Title";
    std::uint8_t Theme = 1; ///< theme within the section's group
    std::uint16_t EventId = 1;
};

inline void PutEvent(TBytes& bytes, const TEvent& e)
{
    bytes.push_back(e.Channel);                             // 0: channel byte
    bytes.insert(bytes.end(), {0x00, 0x00});                // 1-2: not used
    bytes.push_back(static_cast<std::uint8_t>(e.Mjd >> 8)); // 3-4: MJD
    bytes.push_back(static_cast<std::uint8_t>(e.Mjd));
    bytes.push_back(e.HourBcd);                                  // 5: hour, BCD
    bytes.push_back(e.MinuteBcd);                                // 6: minute, BCD
    bytes.push_back(0x00);                                       // 7: not used
    bytes.push_back(static_cast<std::uint8_t>(e.Duration >> 4)); // 8-9: duration << 4
    bytes.push_back(static_cast<std::uint8_t>(e.Duration << 4));
    bytes.push_back(static_cast<std::uint8_t>(0xC0 + e.Title.size())); // 10: 0xC0 + L
    PutBytes(bytes, e.Title);                                          // 11: title
    bytes.push_back(static_cast<std::uint8_t>(0xC0 + e.Theme));        // 11+L: 0xC0 + theme
    bytes.push_back(static_cast<std::uint8_t>(e.EventId));             // 12+L: event id, low byte first
    bytes.push_back(static_cast<std::uint8_t>(e.EventId >> 8));
    bytes.push_back(0xFF); // 14+L: end of record
}

inline TBytes EventSection(std::uint8_t group, const std::vector<TEvent>& events)
{
    TBytes body{0x00, 0x01, 0x02, 0x03};                     // 3-6: not used
    body.push_back(static_cast<std::uint8_t>(0xC0 + group)); // 7: 0xC0 + theme group
    for (std::uint8_t i = 8; i < 18; ++i)                    // 8-17: not used
        body.push_back(i);
    for (const auto& e : events) // 18: records to the end
        PutEvent(body, e);
    return Section(0xE6, body);
}

/// An event record's size in a section: 15 bytes besides the title.
inline std::size_t EventSize(const TEvent& e)
{
    return 15 + e.Title.size();
}

struct TSummaryTexts
{
    std::uint16_t EventId = 1;
    std::string First = "First";
    std::vector<std::string> More{};   ///< 0xF0 + m, then m texts
    std::optional<std::string> Last{}; ///< 0xF1, then one more text
};

inline TBytes SummarySection(const TSummaryTexts& s)
{
    // 3-4: the event id, low byte first; 5-11: not used
    TBytes body{static_cast<std::uint8_t>(s.EventId), static_cast<std::uint8_t>(s.EventId >> 8), 0, 1, 2, 3, 4, 5, 6};
    body.push_back(static_cast<std::uint8_t>(s.First.size())); // 12: L0, then the first text
    PutBytes(body, s.First);
    body.push_back(static_cast<std::uint8_t>(0xF0 + s.More.size())); // 0xF0 + m
    for (const auto& text : s.More) {
        body.push_back(static_cast<std::uint8_t>(text.size()));
        PutBytes(body, text);
    }
    if (s.Last) {
        body.push_back(0xF1);
        body.push_back(static_cast<std::uint8_t>(s.Last->size()));
        PutBytes(body, *s.Last);
    }
    return WithCrc(Section(0x96, body));
}

/// A short table of an id every Digital+ filter takes (0xC0), as the carousel sends between the others.
inline TBytes FillerSection(std::uint8_t serial = 0)
{
    const TBytes body{0x00, serial, 0xC1, 0x00, 0x00};
    return WithCrc(Section(0xC0, body));
}

// ---- payloads -------------------------------------------------------------------------------------------------

enum class TPacking {
    BackToBack, ///< a section starts right after the previous one whenever its header fits in the payload
    OnePerUnit, ///< every section starts a payload; stuffing fills the rest of its last payload
    Mixed,      ///< either, chosen at random for each section
};

/// Lays the sections out in whole 184-byte payloads. leadingTail bytes of a section whose start was missed
/// come first (the first payload's pointer field skips them). A section never starts in the last two bytes of
/// a payload: a multiplexer puts stuffing there, and the filter relies on it.
inline TBytes Pack(const std::vector<TBytes>& sections, TPacking packing, std::mt19937& rng,
                   std::size_t leadingTail = 0)
{
    TBytes stream;
    TBytes unit;
    std::size_t index = 0;
    std::size_t offset = 0; // bytes of sections[index] already placed
    bool first = true;
    auto startHere = [&](std::size_t room) {
        if (room < 3 || index >= sections.size()) return false;
        switch (packing) {
        case TPacking::BackToBack:
            return true;
        case TPacking::OnePerUnit:
            return false;
        case TPacking::Mixed:
            return std::bernoulli_distribution(0.5)(rng);
        }
        return false;
    };
    // Places sections from the current unit position until the unit is full, stuffing the rest when the next
    // section is not to start in it. Only a payload with a pointer field may have a section start in it.
    auto fill = [&](bool hasPointer) {
        while (unit.size() < PAYLOAD && index < sections.size()) {
            const auto& section = sections[index];
            const std::size_t take = std::min(section.size() - offset, PAYLOAD - unit.size());
            unit.insert(unit.end(), section.begin() + static_cast<std::ptrdiff_t>(offset),
                        section.begin() + static_cast<std::ptrdiff_t>(offset + take));
            offset += take;
            if (offset < section.size()) break; // the unit is full
            ++index;
            offset = 0;
            if (!hasPointer || !startHere(PAYLOAD - unit.size())) break;
        }
        unit.resize(PAYLOAD, STUFFING);
        stream.insert(stream.end(), unit.begin(), unit.end());
        unit.clear();
    };

    while (index < sections.size()) {
        bool hasPointer = true;
        if (first && leadingTail > 0) {
            // A payload carrying the end of a section we never saw the start of, then our first section.
            const std::size_t tail = std::min<std::size_t>(leadingTail, PAYLOAD - 4);
            unit.push_back(static_cast<std::uint8_t>(tail));
            for (std::size_t i = 0; i < tail; ++i)
                unit.push_back(static_cast<std::uint8_t>(rng()));
        } else if (offset == 0) {
            unit.push_back(0); // a section starts the payload: pointer field 0
        } else {
            const std::size_t remaining = sections[index].size() - offset;
            // The end of a section, then another section in the same payload: the pointer field says where.
            if (remaining + 1 < PAYLOAD && index + 1 < sections.size() && startHere(PAYLOAD - 1 - remaining)) {
                unit.push_back(static_cast<std::uint8_t>(remaining));
                const auto& section = sections[index];
                unit.insert(unit.end(), section.begin() + static_cast<std::ptrdiff_t>(offset), section.end());
                ++index;
                offset = 0;
            } else {
                hasPointer = false;
            }
        }
        first = false;
        fill(hasPointer);
    }
    return stream;
}

/// Payloads that end a test stream: filler sections of id 0xC0, enough of them to push every section before
/// them past the section filter's look-ahead.
inline TBytes Trailer(std::size_t units = 48)
{
    TBytes stream;
    for (std::size_t u = 0; u < units; ++u) {
        TBytes unit{0x00};
        const TBytes filler = FillerSection(static_cast<std::uint8_t>(u));
        unit.insert(unit.end(), filler.begin(), filler.end());
        unit.resize(PAYLOAD, STUFFING);
        stream.insert(stream.end(), unit.begin(), unit.end());
    }
    return stream;
}

} // namespace DplusFixture
