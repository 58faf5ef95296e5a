// The section filter against its plain model (tests/support/UReferenceSectionFilter): both get the same seeded
// streams, well packed, corrupted or random, in the same deliveries of random size (partial units and pushes far
// beyond the look-ahead included, and stretches where nobody calls Next), and must answer every call alike: each
// Push's result, each Next's result, every section byte for byte, and the buffer's positions.
#include "UReferenceSectionFilter.h"
#include "UTS184ToBitFilter.h"

#include "../support/UDplusFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace DplusFixture;

constexpr std::size_t UNIT = TTS184ToBitFilter::PAYLOAD_SIZE;

/// Random sections of the given ids, short ones mostly; bodies rich in stuffing bytes and in the ids themselves,
/// so that false candidates abound.
std::vector<TBytes> RandomSections(std::mt19937& rng, std::span<const std::uint8_t> ids, bool withCrc)
{
    std::vector<TBytes> sections;
    const std::size_t count = 1 + rng() % 60;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t roll = rng() % 10;
        std::size_t total = roll < 6 ? 3 + rng() % 200 : roll < 9 ? 3 + rng() % 1500 : 3 + rng() % 4094;
        if (withCrc) total = std::max<std::size_t>(total, 8) - 4;
        TBytes body(total - 3);
        for (auto& byte : body) {
            const std::uint32_t pick = rng() % 8;
            byte = pick == 0 ? STUFFING : pick == 1 ? ids[rng() % ids.size()] : static_cast<std::uint8_t>(rng());
        }
        TBytes section = Section(ids[rng() % ids.size()], body);
        sections.push_back(withCrc ? WithCrc(std::move(section)) : std::move(section));
    }
    return sections;
}

/// Damage of the kinds a bad signal leaves: flipped bytes, runs of stuffing or zeros, unit starts with any value,
/// units lost or repeated.
void Corrupt(TBytes& stream, std::mt19937& rng)
{
    const std::size_t units = stream.size() / UNIT;
    if (units == 0) return;
    const std::size_t harms = 1 + rng() % 12;
    for (std::size_t h = 0; h < harms; ++h) {
        const std::size_t unit = rng() % (stream.size() / UNIT);
        const std::size_t at = unit * UNIT + rng() % UNIT;
        switch (rng() % 6) {
        case 0:
            stream[at] ^= static_cast<std::uint8_t>(1u << rng() % 8);
            break;
        case 1:
            stream[unit * UNIT] = static_cast<std::uint8_t>(rng());
            break;
        case 2:
            std::fill_n(stream.begin() + static_cast<std::ptrdiff_t>(at), (unit + 1) * UNIT - at, STUFFING);
            break;
        case 3:
            std::fill_n(stream.begin() + static_cast<std::ptrdiff_t>(at), (unit + 1) * UNIT - at, 0x00);
            break;
        case 4:
            if (stream.size() > UNIT)
                stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(unit * UNIT),
                             stream.begin() + static_cast<std::ptrdiff_t>((unit + 1) * UNIT));
            break;
        default: {
            const TBytes copy(stream.begin() + static_cast<std::ptrdiff_t>(unit * UNIT),
                              stream.begin() + static_cast<std::ptrdiff_t>((unit + 1) * UNIT));
            stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(unit * UNIT), copy.begin(), copy.end());
        }
        }
    }
}

/// Bytes with no structure but a bias to what the filter looks at: ids, stuffing, small pointer values.
TBytes RandomBytes(std::mt19937& rng, std::span<const std::uint8_t> ids, std::size_t size)
{
    TBytes bytes(size);
    for (auto& byte : bytes) {
        const std::uint32_t pick = rng() % 6;
        byte = pick == 0   ? STUFFING
               : pick == 1 ? ids[rng() % ids.size()]
               : pick == 2 ? static_cast<std::uint8_t>(rng() % 4)
                           : static_cast<std::uint8_t>(rng());
    }
    return bytes;
}

struct TSetUp
{
    const char* Name;
    std::vector<std::uint8_t> Ids;
    bool Crc;
    std::uint32_t Largest;
};

const std::vector<TSetUp>& SetUps()
{
    static const std::vector<TSetUp> setUps = {
        {"event ids", {0xE6, 0xC0}, false, 4095},
        {"six channel PID ids", {0xC0, 0xC8, 0xFD, 0xFE, 0xF0, 0xE1}, false, 4095},
        {"stuffing and zero as ids", {0xFF, 0x00, 0xE6}, false, 4095},
        {"largest section 4096", {0xE6, 0xC0}, false, 4096},
        {"largest section 300", {0xE6, 0xC0}, false, 300},
        {"largest section 3", {0xE6}, false, 3},
        {"CRC mode", {0xE6, 0xC0}, true, 4095},
        {"CRC mode, no ids", {}, true, 4095},
    };
    return setUps;
}

/// Pushes the stream to both filters in deliveries of random size and compares every answer.
void ExpectSameAnswers(const TSetUp& setUp, const TBytes& stream, std::mt19937& rng)
{
    TTS184ToBitFilter filter;
    TReferenceSectionFilter model;
    filter.SetLargestSection(setUp.Largest);
    model.SetLargestSection(setUp.Largest);
    filter.SetCrcCheck(setUp.Crc);
    model.SetCrcCheck(setUp.Crc);
    ASSERT_TRUE(filter.SetTableIds(setUp.Ids));
    ASSERT_TRUE(model.SetTableIds(setUp.Ids));

    std::size_t calls = 0;
    for (std::size_t at = 0; at < stream.size();) {
        const std::uint32_t roll = rng() % 20;
        std::size_t count = roll < 14   ? (1 + rng() % 5) * UNIT                 // as the capture library batches
                            : roll < 16 ? rng() % (3 * UNIT)                     // partial units, or nothing
                            : roll < 19 ? (1 + rng() % 120) * UNIT               // far beyond the look-ahead
                                        : (1 + rng() % 3) * UNIT + rng() % UNIT; // whole units and a piece
        count = std::min(count, stream.size() - at);
        const std::span<const std::uint8_t> delivery(stream.data() + at, count);
        at += count;
        ++calls;
        ASSERT_EQ(filter.Push(delivery), model.Push(delivery)) << "push " << calls;
        // Now and then nobody reads for a while, or reads one section only.
        const std::uint32_t reading = rng() % 16;
        const std::size_t most = reading == 0 ? 0 : reading == 1 ? 1 : SIZE_MAX;
        for (std::size_t n = 0; n < most; ++n) {
            const bool found = filter.Next();
            ASSERT_EQ(found, model.Next()) << "push " << calls << ", next " << n;
            const auto ours = filter.Section();
            const auto theirs = model.Section();
            ASSERT_TRUE(std::equal(ours.begin(), ours.end(), theirs.begin(), theirs.end()))
                << "push " << calls << ", next " << n << ": sections of " << ours.size() << " and " << theirs.size()
                << " bytes";
            ASSERT_EQ(filter.ScanPosition(), model.ScanPosition()) << "push " << calls << ", next " << n;
            if (!found) break;
        }
        ASSERT_EQ(filter.WritePosition(), model.WritePosition()) << "push " << calls;
        ASSERT_EQ(filter.Capacity(), model.Capacity()) << "push " << calls;
    }
}

TEST(SectionFilterModel, PackedStreamsGiveTheModelsAnswers)
{
    const TPacking packings[] = {TPacking::BackToBack, TPacking::OnePerUnit, TPacking::Mixed};
    for (const auto& setUp : SetUps()) {
        for (std::uint32_t seed = 1; seed <= 80; ++seed) {
            std::mt19937 rng(seed);
            const std::vector<std::uint8_t> ids = setUp.Ids.empty() ? std::vector<std::uint8_t>{0x4E} : setUp.Ids;
            const auto sections = RandomSections(rng, ids, setUp.Crc);
            TBytes stream = Pack(sections, packings[seed % 3], rng, seed % 4 == 0 ? rng() % 150 : 0);
            const TBytes trailer = Trailer();
            stream.insert(stream.end(), trailer.begin(), trailer.end());
            SCOPED_TRACE(std::string(setUp.Name) + ", seed " + std::to_string(seed));
            ExpectSameAnswers(setUp, stream, rng);
        }
    }
}

TEST(SectionFilterModel, CorruptedStreamsGiveTheModelsAnswers)
{
    const TPacking packings[] = {TPacking::BackToBack, TPacking::OnePerUnit, TPacking::Mixed};
    for (const auto& setUp : SetUps()) {
        for (std::uint32_t seed = 1; seed <= 80; ++seed) {
            std::mt19937 rng(seed * 7919);
            const std::vector<std::uint8_t> ids = setUp.Ids.empty() ? std::vector<std::uint8_t>{0x4E} : setUp.Ids;
            TBytes stream = Pack(RandomSections(rng, ids, setUp.Crc), packings[seed % 3], rng, rng() % 150);
            Corrupt(stream, rng);
            const TBytes trailer = Trailer(1 + rng() % 60);
            stream.insert(stream.end(), trailer.begin(), trailer.end());
            SCOPED_TRACE(std::string(setUp.Name) + ", seed " + std::to_string(seed));
            ExpectSameAnswers(setUp, stream, rng);
        }
    }
}

TEST(SectionFilterModel, RandomBytesGiveTheModelsAnswers)
{
    for (const auto& setUp : SetUps()) {
        for (std::uint32_t seed = 1; seed <= 25; ++seed) {
            std::mt19937 rng(seed * 104729);
            const std::vector<std::uint8_t> ids = setUp.Ids.empty() ? std::vector<std::uint8_t>{0x4E} : setUp.Ids;
            const TBytes stream = RandomBytes(rng, ids, 1000 + rng() % 60000);
            SCOPED_TRACE(std::string(setUp.Name) + ", seed " + std::to_string(seed));
            ExpectSameAnswers(setUp, stream, rng);
        }
    }
}

} // namespace
