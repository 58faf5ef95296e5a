// The transport-stream section filter: what it examines and when, the pointer-field jump, the size limit, the
// tests of what must follow a section, unit starts inside a section, the buffer's compaction and bounds, the CRC
// mode, and a property test over streams packed in many ways. A mismatch prints the bytes as a hex dump.
#include "UTS184ToBitFilter.h"

#include "../support/UDplusFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace DplusFixture;

constexpr std::size_t UNIT = TTS184ToBitFilter::PAYLOAD_SIZE;
constexpr std::array<std::uint8_t, 2> EVENT_IDS = {0xE6, 0xC0};
constexpr std::uint8_t UNWANTED = 0x42;

std::string HexDump(std::span<const std::uint8_t> bytes, std::size_t limit = 256)
{
    std::string text;
    char cell[24];
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        if (i % 16 == 0) {
            std::snprintf(cell, sizeof cell, "\n%04zx:", i);
            text += cell;
        }
        std::snprintf(cell, sizeof cell, " %02x", bytes[i]);
        text += cell;
    }
    if (bytes.size() > limit) text += "\n... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

/// A filter as the Digital+ scan sets it up: CRC check off, largest section 4095.
std::unique_ptr<TTS184ToBitFilter> ScanFilter(std::span<const std::uint8_t> ids = EVENT_IDS)
{
    auto filter = std::make_unique<TTS184ToBitFilter>();
    filter->SetMode(TSectionFilterMode::Sections);
    filter->SetLargestSection(4095);
    filter->SetCrcCheck(false);
    filter->SetTableIds(ids);
    return filter;
}

/// Pushes the stream in deliveries of unitsPerPush payloads, taking every section after each push.
std::vector<TBytes> Drain(TTS184ToBitFilter& filter, const TBytes& stream, std::size_t unitsPerPush = 5)
{
    std::vector<TBytes> found;
    for (std::size_t at = 0; at < stream.size(); at += unitsPerPush * UNIT) {
        const std::size_t count = std::min(unitsPerPush * UNIT, stream.size() - at);
        EXPECT_TRUE(filter.Push(std::span(stream).subspan(at, count)));
        while (filter.Next()) {
            const auto section = filter.Section();
            found.emplace_back(section.begin(), section.end());
        }
    }
    return found;
}

/// A section of `total` bytes, header included; the body is `fill` bytes.
TBytes RawSection(std::uint8_t tableId, std::size_t total, std::uint8_t fill = 0x00)
{
    return Section(tableId, TBytes(total - 3, fill));
}

/// Units from raw bytes: each unit given in full (184 bytes), the stream then ends with the trailer.
TBytes Stream(std::initializer_list<TBytes> units)
{
    TBytes stream;
    for (const auto& unit : units) {
        EXPECT_EQ(unit.size(), UNIT) << "a fixture unit of the wrong size";
        stream.insert(stream.end(), unit.begin(), unit.end());
    }
    const TBytes trailer = Trailer();
    stream.insert(stream.end(), trailer.begin(), trailer.end());
    return stream;
}

/// One unit: the given bytes, then stuffing.
TBytes Unit(std::initializer_list<TBytes> parts)
{
    TBytes unit;
    for (const auto& part : parts)
        unit.insert(unit.end(), part.begin(), part.end());
    EXPECT_LE(unit.size(), UNIT) << "a fixture unit too long";
    unit.resize(UNIT, STUFFING);
    return unit;
}

/// The section from offset 1 of a unit with pointer field 0, carried on without pointer fields; the unit where
/// it ends has a pointer field over its tail, and `after` follows the tail at once.
std::vector<TBytes> SpanningUnits(const TBytes& section, const TBytes& after)
{
    std::vector<TBytes> units;
    TBytes unit{0x00};
    for (std::size_t at = 0; at < section.size();) {
        const std::size_t rest = section.size() - at;
        if (unit.empty() && rest < UNIT) unit.push_back(static_cast<std::uint8_t>(rest));
        const std::size_t take = std::min(rest, UNIT - unit.size());
        unit.insert(unit.end(), section.begin() + static_cast<std::ptrdiff_t>(at),
                    section.begin() + static_cast<std::ptrdiff_t>(at + take));
        at += take;
        if (at == section.size()) {
            unit.insert(unit.end(), after.begin(), after.end());
            EXPECT_LE(unit.size(), UNIT) << "a fixture whose last unit has no room for the section after";
            unit.resize(UNIT, STUFFING);
        }
        if (unit.size() == UNIT) {
            units.push_back(unit);
            unit.clear();
        }
    }
    return units;
}

bool Contains(const std::vector<TBytes>& found, const TBytes& section)
{
    return std::find(found.begin(), found.end(), section) != found.end();
}

// ---- set-up ---------------------------------------------------------------------------------------------------

TEST(SectionFilter, NewFilterHasTheDocumentedDefaults)
{
    const TTS184ToBitFilter filter;
    EXPECT_EQ(filter.Capacity(), 0u) << "nothing is allocated before the first push";
    EXPECT_EQ(filter.WritePosition(), 0u);
    EXPECT_EQ(filter.ScanPosition(), 0u);
    EXPECT_TRUE(filter.TableIds().empty());
    EXPECT_EQ(filter.LargestSection(), 4095u);
    EXPECT_TRUE(filter.CrcCheck());
    EXPECT_TRUE(filter.Section().empty());
}

TEST(SectionFilter, TableIdListOfMoreThan64IsIgnored)
{
    TTS184ToBitFilter filter;
    ASSERT_TRUE(filter.SetTableIds(EVENT_IDS));
    const std::vector<std::uint8_t> tooMany(65, 0x10);
    EXPECT_FALSE(filter.SetTableIds(tooMany));
    EXPECT_TRUE(std::ranges::equal(filter.TableIds(), EVENT_IDS)) << "the previous list stays";
    const std::vector<std::uint8_t> most(64, 0x11);
    EXPECT_TRUE(filter.SetTableIds(most));
    EXPECT_EQ(filter.TableIds().size(), 64u);
}

TEST(SectionFilter, LargestSectionIsLimitedToTheSectionBuffer)
{
    TTS184ToBitFilter filter;
    filter.SetLargestSection(5000);
    EXPECT_EQ(filter.LargestSection(), TTS184ToBitFilter::SECTION_CAPACITY);
}

// ---- the look-ahead and the pointer field ---------------------------------------------------------------------

TEST(SectionFilter, NothingIsExaminedUntilMoreThan8192BytesLieBeyond)
{
    auto filter = ScanFilter();
    const TBytes stream = Stream({Unit({{0x00}, RawSection(0xE6, 20)})});
    // 44 units (8096 bytes): even the first section, at offset 1, has too little after it.
    ASSERT_TRUE(filter->Push(std::span(stream).first(44 * UNIT)));
    EXPECT_FALSE(filter->Next());
    EXPECT_EQ(filter->ScanPosition(), 0u) << "nothing examined";
    EXPECT_TRUE(filter->Section().empty());
    // The 45th unit puts 8279 bytes beyond offset 1.
    ASSERT_TRUE(filter->Push(std::span(stream).subspan(44 * UNIT, UNIT)));
    ASSERT_TRUE(filter->Next());
    EXPECT_EQ(TBytes(filter->Section().begin(), filter->Section().end()), RawSection(0xE6, 20));
}

TEST(SectionFilter, PointerFieldJumpsToAWantedTableId)
{
    // Offsets 1-5 hold a complete 5-byte section, followed at offset 6 by a wanted id, so the filter finds it
    // unless the pointer field makes it jump past.
    const TBytes small = {0xE6, 0xB0, 0x02, 0xAA, 0xBB};
    const TBytes large = RawSection(0xE6, 40, 0x11);
    struct TRow
    {
        const char* name;
        std::uint8_t pointer;
        TBytes first;
    };
    const TRow rows[] = {
        {"pointer 0: the section at offset 1 comes first", 0, small},
        {"pointer 5 with a wanted id at offset 6: the scan jumps to offset 6", 5, large},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto filter = ScanFilter();
        const auto found = Drain(*filter, Stream({Unit({{row.pointer}, small, large})}));
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front(), row.first) << HexDump(found.front());
    }
}

TEST(SectionFilter, SectionsOfMoreThan4095BytesAreRejected)
{
    struct TRow
    {
        const char* name;
        std::size_t total;
        bool found;
    };
    const TRow rows[] = {{"total 4095", 4095, true}, {"total 4096", 4096, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<TBytes> sections = {RawSection(0xE6, row.total)};
        std::mt19937 rng(1);
        TBytes stream = Pack(sections, TPacking::OnePerUnit, rng);
        const TBytes trailer = Trailer();
        stream.insert(stream.end(), trailer.begin(), trailer.end());
        auto filter = ScanFilter();
        const auto found = Drain(*filter, stream);
        EXPECT_EQ(Contains(found, sections[0]), row.found);
        EXPECT_TRUE(std::ranges::none_of(found, [](const TBytes& s) { return s.size() > 4095; }));
    }
}

TEST(SectionFilter, UnitStartAbove183IsNoPointerField)
{
    // Unit 0 starts with a byte that, as a pointer field, would point into unit 1 at a wanted id inside the
    // section there; the scan must still take unit 1's own pointer field.
    TBytes body(97, 0x00);
    body[13] = 0xE6; // section offset 16: unit 1 offset 17, where 200 points
    body[68] = 0xE6; // section offset 71: unit 1 offset 72, where 255 points
    const TBytes section = Section(0xE6, body);
    for (const std::uint8_t first : {std::uint8_t{200}, std::uint8_t{255}}) {
        SCOPED_TRACE("first byte " + std::to_string(first));
        TBytes unit0(UNIT, STUFFING);
        unit0[0] = first;
        const auto found = Drain(*ScanFilter(), Stream({unit0, Unit({{0x00}, section})}));
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front(), section) << HexDump(found.front());
    }
}

TEST(SectionFilter, SectionsAreHandedOutWholeWhereAUnitStartInsideThemIsAPointerField)
{
    // The section handed out may lie in the buffer, its last unit's pointer field closed up: what follows must
    // still be found, and stay intact, whatever the delivery size.
    const TBytes first = RawSection(0xE6, 300, 0x5A);
    const TBytes second = RawSection(0xC0, 60, 0x6B);
    const TBytes third = RawSection(0xE6, 250, 0x7C);
    TBytes stream;
    for (const auto& units : {SpanningUnits(first, second), SpanningUnits(third, RawSection(0xC0, 8))})
        for (const auto& unit : units)
            stream.insert(stream.end(), unit.begin(), unit.end());
    const TBytes trailer = Trailer();
    stream.insert(stream.end(), trailer.begin(), trailer.end());
    for (const std::size_t unitsPerPush : {1u, 2u, 5u, 64u}) {
        SCOPED_TRACE("units per push " + std::to_string(unitsPerPush));
        auto filter = ScanFilter();
        const auto found = Drain(*filter, stream, unitsPerPush);
        ASSERT_GE(found.size(), 3u);
        EXPECT_EQ(found[0], first) << HexDump(found[0]);
        EXPECT_EQ(found[1], second) << HexDump(found[1]);
        EXPECT_EQ(found[2], third) << HexDump(found[2]);
    }
}

// ---- what must follow a section -------------------------------------------------------------------------------

TEST(SectionFilter, SectionFollowedByStuffingToTheUnitEndNeedsAWantedIdAfterTheNextPointerField)
{
    const TBytes section = RawSection(0xE6, 173); // offsets 1-173, then ten bytes of stuffing
    struct TRow
    {
        const char* name;
        TBytes next;
        bool accepted;
    };
    const TRow rows[] = {
        {"next unit: pointer 0, wanted id", Unit({{0x00}, RawSection(0xE6, 30)}), true},
        {"next unit: pointer 0, the other wanted id", Unit({{0x00}, RawSection(0xC0, 30)}), true},
        {"next unit: pointer 0, an id not wanted", Unit({{0x00}, RawSection(UNWANTED, 30)}), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TBytes first = Unit({{0x00}, section});
        ASSERT_EQ(std::count(first.end() - 10, first.end(), STUFFING), 10);
        auto filter = ScanFilter();
        EXPECT_EQ(Contains(Drain(*filter, Stream({first, row.next})), section), row.accepted);
    }
}

TEST(SectionFilter, SectionEndingExactlyAtAUnitEndNeedsACompleteWantedSectionAfterPointerZero)
{
    const TBytes section = RawSection(0xE6, 183, 0x22); // fills unit 0 after its pointer field
    const TBytes exact = RawSection(0xE6, 183, 0x33);   // a following section that also fills its unit
    struct TRow
    {
        const char* name;
        std::vector<TBytes> next;
        bool accepted;
    };
    const std::vector<TRow> rows = {
        {"pointer 0, wanted section, stuffing", {Unit({{0x00}, RawSection(0xE6, 30)})}, true},
        {"pointer 0, wanted section, another wanted section",
         {Unit({{0x00}, RawSection(0xE6, 30), RawSection(0xC0, 8)})},
         true},
        {"pointer 1 before the wanted section", {Unit({{0x01}, {0x00}, RawSection(0xE6, 30)})}, false},
        {"pointer 0, an id not wanted", {Unit({{0x00}, RawSection(UNWANTED, 30)})}, false},
        {"pointer 0, wanted section, then an id not wanted",
         {Unit({{0x00}, RawSection(0xE6, 30), RawSection(UNWANTED, 8)})},
         false},
        {"following section ends at a unit end too, then pointer 0 and a wanted id",
         {Unit({{0x00}, exact}), Unit({{0x00}, RawSection(0xC0, 8)})},
         true},
        // The following section's second unit is all section data: 180 of its bytes have passed there and
        // 420 are still due, so that unit start is data, not a pointer field.
        {"following section spans three units, then another wanted section",
         SpanningUnits(RawSection(0xE6, 603, 0x44), RawSection(0xC0, 8)), true},
        // The following section ends 50 bytes into its second unit, whose pointer field says so; a short
        // section and stuffing fill the rest of that unit.
        {"following section ends in its second unit, then a short wanted section and stuffing",
         SpanningUnits(RawSection(0xE6, 233, 0x44), RawSection(0xC0, 20)), true},
        {"following section ends at a unit end too, then pointer 3",
         {Unit({{0x00}, exact}), Unit({{0x03}, {0, 0, 0}, RawSection(0xC0, 8)})},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TBytes stream = Unit({{0x00}, section});
        for (const auto& unit : row.next)
            stream.insert(stream.end(), unit.begin(), unit.end());
        const TBytes trailer = Trailer();
        stream.insert(stream.end(), trailer.begin(), trailer.end());
        auto filter = ScanFilter();
        EXPECT_EQ(Contains(Drain(*filter, stream), section), row.accepted);
    }
}

// ---- unit starts inside a section -----------------------------------------------------------------------------

TEST(SectionFilter, UnitStartInsideASectionIsDataOrPointerFieldByWhatIsMissing)
{
    // The section starts at offset 1 of unit 0, which holds its first 183 bytes.
    struct TRow
    {
        const char* name;
        std::size_t total;
        bool pointerInUnit1;
    };
    const TRow rows[] = {
        // 217 bytes missing at unit 1: its first byte (0x00 here, like a pointer field) is section data.
        {"more than 180 missing: data", 400, false},
        {"exactly 180 missing, a section follows: pointer field", 363, true},
        {"117 missing, stuffing to the unit end: data", 300, false},
        {"117 missing, a section follows: pointer field", 300, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TBytes section = RawSection(0xE6, row.total, 0x00);
        const std::size_t rest = row.total - 183;
        TBytes stream = Unit({{0x00}, TBytes(section.begin(), section.begin() + 183)});
        const TBytes tail(section.begin() + 183, section.end());
        const TBytes next = RawSection(0xC0, 3); // the shortest section: header only
        if (rest > UNIT) {
            stream.insert(stream.end(), tail.begin(), tail.begin() + UNIT);
            stream.insert(stream.end(), tail.begin() + UNIT, tail.end());
            stream.resize(3 * UNIT, STUFFING);
        } else if (row.pointerInUnit1) {
            const TBytes unit = Unit({{static_cast<std::uint8_t>(rest)}, tail, next});
            stream.insert(stream.end(), unit.begin(), unit.end());
        } else {
            const TBytes unit = Unit({tail});
            stream.insert(stream.end(), unit.begin(), unit.end());
        }
        const TBytes trailer = Trailer();
        stream.insert(stream.end(), trailer.begin(), trailer.end());
        auto filter = ScanFilter();
        const auto found = Drain(*filter, stream);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front(), section) << HexDump(found.front());
        if (row.pointerInUnit1) {
            EXPECT_EQ(found.at(1), next);
        }
    }
}

// ---- the buffer -----------------------------------------------------------------------------------------------

TEST(SectionFilter, BufferStaysBoundedWhileTheConsumerKeepsUp)
{
    std::mt19937 rng(7);
    std::vector<TBytes> sections;
    for (int i = 0; i < 3000; ++i)
        sections.push_back(RawSection(i % 2 ? 0xE6 : 0xC0, 40 + rng() % 900, static_cast<std::uint8_t>(i)));
    TBytes stream = Pack(sections, TPacking::Mixed, rng);
    const TBytes trailer = Trailer();
    stream.insert(stream.end(), trailer.begin(), trailer.end());
    ASSERT_GT(stream.size(), 5 * std::size_t{TTS184ToBitFilter::GROWTH});

    auto filter = ScanFilter();
    std::size_t found = 0;
    std::uint32_t capacity = 0;
    for (std::size_t at = 0; at < stream.size(); at += UNIT) {
        ASSERT_TRUE(filter->Push(std::span(stream).subspan(at, UNIT)));
        if (capacity == 0) capacity = filter->Capacity();
        ASSERT_EQ(filter->Capacity(), capacity) << "grew at " << at;
        for (; filter->Next(); ++found) {
            if (found < sections.size()) {
                ASSERT_EQ(TBytes(filter->Section().begin(), filter->Section().end()), sections[found]);
            }
        }
    }
    EXPECT_GT(found, sections.size()) << "every section, then some of the trailer's";
    EXPECT_LT(filter->WritePosition(), capacity);
}

TEST(SectionFilter, PushTakesWholeUnitsOnly)
{
    auto filter = ScanFilter();
    const TBytes bytes(2 * UNIT + 16, 0xFF);
    EXPECT_TRUE(filter->Push(std::span(bytes).first(0)));
    EXPECT_EQ(filter->WritePosition(), 0u);
    EXPECT_FALSE(filter->Push(bytes)) << "a partial unit is reported";
    EXPECT_EQ(filter->WritePosition(), 2 * UNIT) << "the whole units are kept, unit starts stay aligned";
    EXPECT_FALSE(filter->Push(std::span(bytes).first(100)));
    EXPECT_EQ(filter->WritePosition(), 2 * UNIT);
}

TEST(SectionFilter, ConsumerThatNeverCallsNextCannotGrowTheBufferWithoutBound)
{
    auto filter = ScanFilter();
    const TBytes chunk(5699 * UNIT, 0xFF); // about 1 MiB
    int taken = 0;
    while (filter->Push(chunk) && taken < 100)
        ++taken;
    EXPECT_LT(taken, 100);
    EXPECT_LE(filter->WritePosition(), TTS184ToBitFilter::MAX_BUFFERED);
    EXPECT_FALSE(filter->Next());
}

// ---- CRC mode -------------------------------------------------------------------------------------------------

TEST(SectionFilter, CrcModeTakesSectionsWhoseCrcHoldsWhateverTheirTableId)
{
    const TBytes good = WithCrc(RawSection(UNWANTED, 60, 0x44));
    TBytes bad = WithCrc(RawSection(0xE6, 60, 0x55));
    bad[20] ^= 0x01;
    const TBytes other = WithCrc(RawSection(0xE6, 30, 0x66));
    TTS184ToBitFilter filter; // CRC check on from creation, no table ids
    const auto found = Drain(filter, Stream({Unit({{0x00}, good}), Unit({{0x00}, bad}), Unit({{0x00}, other})}));
    EXPECT_TRUE(Contains(found, good));
    EXPECT_FALSE(Contains(found, bad));
    EXPECT_TRUE(Contains(found, other));
}

// ---- property: every section put in comes out, in order -------------------------------------------------------

/// Random sections of the wanted ids: mostly short, some up to the largest size.
std::vector<TBytes> RandomSections(std::mt19937& rng, std::span<const std::uint8_t> ids, bool withCrc)
{
    std::vector<TBytes> sections;
    const std::size_t count = 1 + rng() % 40;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t roll = rng() % 10;
        std::size_t total = roll < 6 ? 3 + rng() % 200 : roll < 9 ? 3 + rng() % 1500 : 3 + rng() % 4093;
        if (withCrc) total = std::max<std::size_t>(total, 8) - 4;
        TBytes body(total - 3);
        for (auto& byte : body)
            byte = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0xFF : rng());
        TBytes section = Section(ids[rng() % ids.size()], body);
        sections.push_back(withCrc ? WithCrc(std::move(section)) : std::move(section));
    }
    return sections;
}

void ExpectSectionsComeOutInOrder(std::span<const std::uint8_t> ids, bool withCrc, int seeds)
{
    const TPacking packings[] = {TPacking::BackToBack, TPacking::OnePerUnit, TPacking::Mixed};
    for (int seed = 1; seed <= seeds; ++seed) {
        std::mt19937 rng(static_cast<std::uint32_t>(seed));
        const auto packing = packings[seed % 3];
        const auto sections = RandomSections(rng, ids, withCrc);
        const std::size_t leadingTail = seed % 4 == 0 ? rng() % 150 : 0;
        TBytes stream = Pack(sections, packing, rng, leadingTail);
        const TBytes trailer = Trailer();
        stream.insert(stream.end(), trailer.begin(), trailer.end());

        auto filter = ScanFilter(ids);
        filter->SetCrcCheck(withCrc);
        const auto found = Drain(*filter, stream, 1 + rng() % 5);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", packing " + std::to_string(static_cast<int>(packing)) +
                     ", leading tail " + std::to_string(leadingTail));
        ASSERT_GE(found.size(), sections.size());
        for (std::size_t i = 0; i < sections.size(); ++i) {
            ASSERT_EQ(found[i], sections[i]) << "section " << i << " of " << sections.size() << ", expected"
                                             << HexDump(sections[i], 64) << "\nfound" << HexDump(found[i], 64);
        }
        for (std::size_t i = sections.size(); i < found.size(); ++i)
            ASSERT_EQ(found[i][0], 0xC0) << "only the trailer's sections after the input";
    }
}

TEST(SectionFilterProperty, EverySectionComesOutInOrderWhateverThePacking)
{
    ExpectSectionsComeOutInOrder(EVENT_IDS, false, 2000);
}

TEST(SectionFilterProperty, EverySectionComesOutInOrderWithTheSixChannelPidIds)
{
    const std::array<std::uint8_t, 6> ids = {0xC0, 0xC8, 0xFD, 0xFE, 0xF0, 0xE1};
    ExpectSectionsComeOutInOrder(ids, false, 100);
}

TEST(SectionFilterProperty, EverySectionComesOutInOrderInCrcMode)
{
    ExpectSectionsComeOutInOrder(EVENT_IDS, true, 100);
}

} // namespace
