// The MediaHighway section assembler on its own: the word-at-a-time search for a section start, sections handed
// over straight from a payload, and runs copied across payloads, checked against a plain byte-at-a-time model
// of the same rules (the pointer-field guess per payload included) and on hand-made payloads.
#include "UMHWSectionAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;
constexpr std::size_t PAYLOAD = TMHWSectionAssembler::PAYLOAD_SIZE;
constexpr std::uint8_t STUFFING = 0xFF;

/// Records every section and answers the title question from a script.
struct TRecordingSink
{
    bool Wanted = true;
    std::vector<TBytes> Sections;

    bool TitlesWanted() const noexcept { return Wanted; }
    void OnSection(std::span<const std::uint8_t> section) noexcept
    {
        Sections.emplace_back(section.begin(), section.end());
    }
};

/// The assembler's rules one byte at a time, written as plainly as possible: the oracle for the fast one.
class TByteModel
{
public:
    explicit TByteModel(TMHWStream stream) : m_stream(stream) {}

    void Feed(std::span<const std::uint8_t> data, TRecordingSink& sink)
    {
        if (data.empty() || data.size() > TMHWSectionAssembler::MAX_DELIVERY) return;
        for (std::size_t start = 0; start < data.size(); start += PAYLOAD)
            FeedPayload(data.subspan(start, std::min(PAYLOAD, data.size() - start)), sink);
    }

    TMHWAssemblerState S;

private:
    static bool IsTableId(std::uint8_t b) { return b >= 0x90 && b <= 0x92; }

    void FeedPayload(std::span<const std::uint8_t> payload, TRecordingSink& sink)
    {
        std::size_t position = 0;
        if (S.SectionActive) {
            S.BytesSeen = static_cast<std::uint16_t>(S.BytesSeen + payload.size());
            if (PointerField(payload)) position = 1;
        }
        for (; position < payload.size(); ++position)
            Take(payload, position, sink);
    }

    bool PointerField(std::span<const std::uint8_t> payload) const
    {
        if (S.Collected < 3) {
            std::array<std::uint8_t, 3> header{};
            std::size_t next = 1;
            for (std::size_t k = 0; k < 3; ++k) {
                if (k < S.Collected)
                    header[k] = S.SectionBuffer[k];
                else if (next < payload.size())
                    header[k] = payload[next++];
                else
                    return false;
            }
            if ((header[1] >> 4) != 0x7) return false;
            const std::size_t due = std::size_t((header[1] & 0x0F) << 8 | header[2]) + 3 - S.Collected;
            return due + 1 < payload.size() && payload[0] == due && IsTableId(payload[due + 1]);
        }
        if (S.BytesSeen <= S.SectionLength + 1) return false;
        const std::size_t end = std::size_t{S.SectionLength} + 3 - S.Collected;
        if (end >= payload.size()) return false;
        const bool stuffing = payload[end] == STUFFING && (end + 1 == payload.size() || payload[end + 1] == STUFFING);
        return !stuffing;
    }

    void Take(std::span<const std::uint8_t> payload, std::size_t position, TRecordingSink& sink)
    {
        const std::uint8_t byte = payload[position];
        if (!S.SectionActive) {
            if (!IsTableId(byte)) return;
            S.SectionActive = true;
            S.Collected = 0;
            S.SectionLength = 0;
            S.SectionTableId = byte;
            S.BytesSeen = 0;
        }
        S.SectionBuffer[S.Collected++] = byte;
        if (S.Collected == 3) {
            S.SectionLength = static_cast<std::uint16_t>((S.SectionBuffer[1] & 0x0F) << 8 | S.SectionBuffer[2]);
            S.BytesSeen = static_cast<std::uint16_t>(payload.size() - position);
            const bool badFlags = (S.SectionBuffer[1] >> 4) != 0x7;
            const bool badTitle = m_stream == TMHWStream::Titles && S.SectionLength != 43 && sink.TitlesWanted();
            if (badFlags || badTitle) {
                S.SectionActive = false;
                S.SectionTableId = 0;
                return;
            }
        }
        if (S.Collected == S.SectionLength + 3) {
            S.SectionActive = false;
            sink.OnSection(std::span<const std::uint8_t>(S.SectionBuffer.data(), S.Collected));
        }
    }

    TMHWStream m_stream;
};

/// A stream of sections, stuffing, look-alike bytes and pointer-field-like bytes at random places, with section
/// lengths chosen around the payload edges.
TBytes RandomStream(std::mt19937& random, std::size_t size)
{
    static constexpr std::uint16_t LENGTHS[] = {0,   1,   2,   8,   43,  43,  43,  100, 178, 179,  180, 181,
                                                182, 183, 184, 185, 363, 364, 365, 366, 367, 1000, 4095};
    static constexpr std::uint8_t BODY[] = {0x00, 0x01, 0x2A, 0x70, 0x7F, 0x8F, 0x90, 0x91, 0x92, 0x93, 0xFE, 0xFF};
    auto pick = [&](auto& list) { return list[random() % std::size(list)]; };
    TBytes stream;
    while (stream.size() < size) {
        switch (random() % 6) {
        case 0:
        case 1:
        case 2: { // a section, flags good nine times in ten
            const std::uint16_t length = pick(LENGTHS);
            const std::uint8_t flags = random() % 10 == 0 ? 0xB : 0x7;
            stream.push_back(static_cast<std::uint8_t>(0x90 + random() % 3));
            stream.push_back(static_cast<std::uint8_t>(flags << 4 | length >> 8));
            stream.push_back(static_cast<std::uint8_t>(length));
            for (std::uint16_t i = 0; i < length; ++i)
                stream.push_back(random() % 4 == 0 ? pick(BODY) : static_cast<std::uint8_t>('a' + random() % 26));
            break;
        }
        case 3: // stuffing, often to beyond a payload's end
            stream.insert(stream.end(), random() % 400, STUFFING);
            break;
        case 4: // a byte that may pass for a pointer field or a table id
            stream.push_back(pick(BODY));
            break;
        default: // stuffing up to the next payload edge
            stream.insert(stream.end(), PAYLOAD - stream.size() % PAYLOAD, STUFFING);
            break;
        }
    }
    stream.resize(size);
    return stream;
}

void ExpectSameState(const TMHWAssemblerState& fast, const TMHWAssemblerState& model)
{
    EXPECT_EQ(fast.SectionActive, model.SectionActive);
    EXPECT_EQ(fast.SectionTableId, model.SectionTableId);
    EXPECT_EQ(fast.SectionLength, model.SectionLength);
    EXPECT_EQ(fast.BytesSeen, model.BytesSeen);
    EXPECT_EQ(fast.Collected, model.Collected);
}

TEST(MHWAssemblerModel, CutsTheSameSectionsAsTheByteAtATimeRules)
{
    // Deliveries of one to five payloads, and now and then one of any size (a short last payload), for both
    // streams; the title question turns false part of the way through.
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        const TBytes stream = RandomStream(random, 30'000);
        for (const TMHWStream kind : {TMHWStream::Titles, TMHWStream::Summaries}) {
            TMHWSectionAssembler fast(kind);
            TByteModel model(kind);
            TRecordingSink fastSink;
            TRecordingSink modelSink;
            for (std::size_t at = 0; at < stream.size();) {
                const std::size_t size = random() % 8 == 0 ? 1 + random() % TMHWSectionAssembler::MAX_DELIVERY
                                                           : PAYLOAD * (1 + random() % 5);
                const auto delivery = std::span(stream).subspan(at, std::min(size, stream.size() - at));
                fastSink.Wanted = modelSink.Wanted = at < stream.size() / 2;
                fast.Feed(delivery, fastSink);
                model.Feed(delivery, modelSink);
                at += delivery.size();
                ASSERT_EQ(fastSink.Sections.size(), modelSink.Sections.size()) << "after byte " << at;
            }
            EXPECT_EQ(fastSink.Sections, modelSink.Sections);
            ExpectSameState(fast.State(), model.S);
        }
    }
}

/// Payloads from pieces; the last payload is padded with stuffing to its full size unless short is asked for.
TBytes Payload(std::initializer_list<TBytes> pieces, std::size_t size = PAYLOAD)
{
    TBytes payload;
    for (const auto& piece : pieces)
        payload.insert(payload.end(), piece.begin(), piece.end());
    payload.resize(size, STUFFING);
    return payload;
}

TBytes Summary(std::uint16_t bodySize, std::uint8_t fill)
{
    // Sized first and then headed: GCC 12 at -O3 misreads an insert after a three-byte list as out of bounds.
    TBytes section(std::size_t{3} + bodySize, fill);
    section[0] = 0x90;
    section[1] = static_cast<std::uint8_t>(0x70 | bodySize >> 8);
    section[2] = static_cast<std::uint8_t>(bodySize);
    return section;
}

TBytes Stuffing(std::size_t n)
{
    return TBytes(n, STUFFING);
}

TBytes Slice(const TBytes& bytes, std::size_t from, std::size_t count)
{
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), from + count))};
}

TEST(MHWAssemblerSearch, FindsSectionStartsWhereverTheyLieInADelivery)
{
    const TBytes a = Summary(20, 0x41);
    const TBytes b = Summary(30, 0x42);
    const TBytes longOne = Summary(300, 0x43); // 303 bytes: runs into a second payload
    struct TRow
    {
        const char* Name;
        TBytes Delivery;
        std::vector<TBytes> Expected;
    };
    const TRow rows[] = {
        {"a start after whole words of stuffing", Payload({Stuffing(40), a}), {a}},
        {"a start after stuffing not ending on a word", Payload({Stuffing(13), a}), {a}},
        {"a start in the payload's last bytes", Payload({Stuffing(PAYLOAD - 3), Summary(0, 0)}), {Summary(0, 0)}},
        {"two sections back to back after stuffing", Payload({Stuffing(16), a, b}), {a, b}},
        {"stuffing, then a section in the second payload of a call",
         [&] {
             TBytes d = Payload({Stuffing(PAYLOAD)});
             const TBytes second = Payload({Stuffing(9), a});
             d.insert(d.end(), second.begin(), second.end());
             return d;
         }(),
         {a}},
        {"a section that ends in a short last payload", Payload({Stuffing(8), a}, 8 + a.size()), {a}},
        {"a section running across payloads, then stuffing",
         [&] {
             TBytes d = Payload({Stuffing(8), Slice(longOne, 0, PAYLOAD - 8)});
             const TBytes second = Payload({Slice(longOne, PAYLOAD - 8, 400)});
             d.insert(d.end(), second.begin(), second.end());
             return d;
         }(),
         {longOne}},
        {"a header split over two payloads, the next led by its pointer field",
         [&] {
             TBytes d = Payload({Stuffing(PAYLOAD - 1), Slice(a, 0, 1)});
             // 22 bytes still due after the pointer field, then a new section
             const TBytes second = Payload({{22}, Slice(a, 1, 100), b});
             d.insert(d.end(), second.begin(), second.end());
             return d;
         }(),
         {a, b}},
        {"nothing in a delivery of stuffing", Payload({Stuffing(PAYLOAD)}), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        for (const TMHWStream kind : {TMHWStream::Summaries, TMHWStream::Titles}) {
            TMHWSectionAssembler assembler(kind);
            TRecordingSink sink;
            sink.Wanted = false; // the title stream takes any length once titles are no longer wanted
            assembler.Feed(row.Delivery, sink);
            EXPECT_EQ(sink.Sections, row.Expected);
            EXPECT_FALSE(assembler.State().SectionActive);
        }
    }
}

TEST(MHWAssemblerSearch, FindSectionStartAgreesWithAPlainSearch)
{
    // Every table id at every position of lengths around the word size, in stuffing and in other bytes.
    for (const std::uint8_t background : {STUFFING, std::uint8_t{0x00}, std::uint8_t{0x8F}, std::uint8_t{0x93}}) {
        for (std::size_t size = 0; size <= 40; ++size) {
            for (std::size_t at = 0; at <= size; ++at) {
                for (const std::uint8_t id : {std::uint8_t{0x90}, std::uint8_t{0x91}, std::uint8_t{0x92}}) {
                    TBytes bytes(size, background);
                    if (at < size) bytes[at] = id;
                    for (std::size_t from = 0; from <= size; from += 3) {
                        const std::size_t expected = at < size && at >= from ? at : size;
                        ASSERT_EQ(TMHWSectionAssembler::FindSectionStart(bytes, from), expected)
                            << "size " << size << " id at " << at << " from " << from << " in " << int{background};
                    }
                }
            }
        }
    }
}

} // namespace
