// The MediaHighway decoder fed as the capture library feeds it: 184-byte payloads, one to five per call, cut from
// sections that the helpers below build field by field. A mismatch shows the bytes involved as a hex dump.
#include "UByteReader.h"
#include "UGetMHWEPG.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;
constexpr std::size_t PAYLOAD = 184;
constexpr std::uint8_t STUFFING = 0xFF;

// ---- byte helpers -------------------------------------------------------------------------------------------

/// Sixteen bytes a line, each line led by its offset.
std::string HexDump(std::span<const std::uint8_t> bytes)
{
    std::string text;
    char cell[24];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) {
            std::snprintf(cell, sizeof cell, "\n%04zx:", i);
            text += cell;
        }
        std::snprintf(cell, sizeof cell, " %02x", bytes[i]);
        text += cell;
    }
    return text;
}

void PutU16(TBytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

void PutU32(TBytes& bytes, std::uint32_t value)
{
    PutU16(bytes, static_cast<std::uint16_t>(value >> 16));
    PutU16(bytes, static_cast<std::uint16_t>(value));
}

/// Text of exactly width bytes, padded with blanks.
std::string Padded(std::string_view text, std::size_t width)
{
    std::string padded(text.substr(0, width));
    padded.resize(width, ' ');
    return padded;
}

void PutText(TBytes& bytes, std::string_view text, std::size_t width)
{
    for (const char c : Padded(text, width))
        bytes.push_back(static_cast<std::uint8_t>(c));
}

/// Table id, flags nibble and 12-bit length, then the body (the length counts the body).
TBytes Section(std::uint8_t tableId, const TBytes& body, std::uint8_t flags = 0x7)
{
    EXPECT_LE(body.size(), 4095u) << "a fixture too large for the length field";
    TBytes section{tableId, static_cast<std::uint8_t>(flags << 4 | (body.size() >> 8 & 0x0F)),
                   static_cast<std::uint8_t>(body.size())};
    section.insert(section.end(), body.begin(), body.end());
    return section;
}

// ---- the four tables ----------------------------------------------------------------------------------------

struct TTitleFields
{
    std::uint32_t ProgramId = 1;
    std::uint8_t Channel = 1;
    std::uint8_t Theme = 0;
    std::uint8_t DayCode = 0;
    std::uint8_t HourCode = 0;
    std::uint8_t Minute = 0;
    bool Summary = false;
    std::uint16_t Duration = 0;
    std::string Title = "Title";
    std::uint32_t EventKey = 0;
    std::uint16_t Length = 43;
};

TBytes TitleSection(const TTitleFields& f)
{
    TBytes body;
    body.push_back(f.Channel);                                                   // 3: channel, 0xFF = empty
    body.push_back(f.Theme);                                                     // 4: theme number
    body.push_back(static_cast<std::uint8_t>(f.DayCode << 5 | f.HourCode));      // 5: day code, hour code
    body.push_back(static_cast<std::uint8_t>(f.Minute << 2 | 0x02 | f.Summary)); // 6: minute, unused bit, summary
    PutU16(body, 0xABCD);                                                        // 7-8: not used
    PutU16(body, f.Duration);                                                    // 9-10: duration, big-endian
    PutText(body, f.Title, 23);                                                  // 11-33: title
    PutU32(body, f.EventKey);                                                    // 34-37: event key
    PutU32(body, f.ProgramId);                                                   // 38-41: programme id
    PutU32(body, 0xFFFFFFFF);                                                    // 42-45: not used
    body.resize(f.Length, 0);
    return Section(0x90, body);
}

TBytes Title(std::uint32_t programId)
{
    return TitleSection({.ProgramId = programId, .Title = "Programme " + std::to_string(programId)});
}

/// A summary whose text follows entryCount 7-byte entries; extra bytes may stand for entries the count claims.
TBytes SummarySection(std::uint32_t programId, std::string_view text, std::uint8_t entryCount = 0, bool marked = true)
{
    TBytes body;
    PutU32(body, programId);                           // 3-6: programme id
    PutU16(body, marked ? 0xFFFF : 0xFF00);            // 7-8: marker 0xFF 0xFF
    body.push_back(0x5A);                              // 9: not used
    body.push_back(entryCount);                        // 10: number of entries
    body.resize(body.size() + 7u * entryCount, 0xEE);  // 11 .. 11 + 7n - 1: entries, skipped
    body.insert(body.end(), text.begin(), text.end()); // 11 + 7n ..: text
    return Section(0x90, body);
}

std::uint16_t NetworkIdOf(std::size_t channel)
{
    return static_cast<std::uint16_t>(0x0100 + channel);
}
std::uint16_t StreamIdOf(std::size_t channel)
{
    return static_cast<std::uint16_t>(0x2200 + channel);
}
std::uint16_t ServiceIdOf(std::size_t channel)
{
    return static_cast<std::uint16_t>(0x3300 + channel);
}
std::string ChannelNameOf(std::size_t channel)
{
    return Padded("Channel " + std::to_string(channel), 16);
}

/// count whole channel entries, then trailing bytes of a part-entry.
TBytes ChannelSection(std::size_t count, std::size_t trailing = 0, std::uint8_t marker = 0xFF)
{
    TBytes body{marker}; // 3: marker 0xFF
    for (std::size_t i = 1; i <= count; ++i) {
        PutU16(body, NetworkIdOf(i));        // entry 0-1: network id
        PutU16(body, StreamIdOf(i));         // entry 2-3: transport stream id
        PutU16(body, ServiceIdOf(i));        // entry 4-5: service id
        PutText(body, ChannelNameOf(i), 16); // entry 6-21: name
    }
    body.resize(body.size() + trailing, 'x');
    return Section(0x91, body);
}

TEpgStore::TThemeName ThemeNameOf(std::size_t ordinal)
{
    TEpgStore::TThemeName name{};
    const std::string text = Padded("Name " + std::to_string(ordinal), name.size());
    std::copy(text.begin(), text.end(), name.begin());
    return name;
}

/// Group-start bytes (the rest 0xFF), then nameCount names, then trailing bytes of a part-name.
TBytes ThemeSection(const std::vector<std::uint8_t>& groupStarts, std::size_t nameCount, std::size_t trailing = 0)
{
    TBytes body(16, 0xFF); // 3-18: first name of each group
    std::copy(groupStarts.begin(), groupStarts.end(), body.begin());
    for (std::size_t j = 0; j < nameCount; ++j) { // 19 + 15 j: name j
        const auto name = ThemeNameOf(j);
        body.insert(body.end(), name.begin(), name.end());
    }
    body.resize(body.size() + trailing, 'y');
    return Section(0x92, body);
}

// ---- payloads -----------------------------------------------------------------------------------------------

/// The payloads a multiplexer makes of sections sent back to back: a payload in which a section begins starts
/// with a pointer field to it; the last payload ends in stuffing.
std::vector<TBytes> Packetise(const std::vector<TBytes>& sections)
{
    TBytes stream;
    std::vector<std::size_t> starts;
    for (const auto& section : sections) {
        starts.push_back(stream.size());
        stream.insert(stream.end(), section.begin(), section.end());
    }
    std::vector<TBytes> payloads;
    std::size_t next = 0; // first section start not yet passed
    for (std::size_t at = 0; at < stream.size();) {
        while (next < starts.size() && starts[next] < at)
            ++next;
        TBytes payload;
        payload.reserve(PAYLOAD);
        std::size_t room = PAYLOAD;
        if (next < starts.size() && starts[next] - at < PAYLOAD - 1) {
            payload.push_back(static_cast<std::uint8_t>(starts[next] - at)); // pointer field
            room = PAYLOAD - 1;
        } else if (next < starts.size() && starts[next] - at == PAYLOAD - 1) {
            room = PAYLOAD - 1; // a section may not begin at a last byte without a pointer: stuff one byte
        }
        const std::size_t take = std::min(room, stream.size() - at);
        payload.insert(payload.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                       stream.begin() + static_cast<std::ptrdiff_t>(at + take));
        payload.resize(PAYLOAD, STUFFING);
        payloads.push_back(std::move(payload));
        at += take;
    }
    return payloads;
}

TBytes Joined(const std::vector<TBytes>& parts)
{
    TBytes joined;
    for (const auto& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

/// A store (on the heap, it is large) with the decoder that fills it.
struct TScan
{
    std::unique_ptr<TEpgStore> Owned = std::make_unique<TEpgStore>();
    TEpgStore& Store = *Owned;
    TMHWDecoder Decoder{Store};

    void Titles(const TBytes& delivery)
    {
        Decoder.OnTitleData(delivery.data(), static_cast<std::int32_t>(delivery.size()));
    }
    void Summaries(const TBytes& delivery)
    {
        Decoder.OnSummaryData(delivery.data(), static_cast<std::int32_t>(delivery.size()));
    }
    /// The sections as payloads, perCall payloads to a call.
    void TitleSections(const std::vector<TBytes>& sections, std::size_t perCall = 1)
    {
        Deliver(sections, perCall, [this](const TBytes& b) { Titles(b); });
    }
    void SummarySections(const std::vector<TBytes>& sections, std::size_t perCall = 1)
    {
        Deliver(sections, perCall, [this](const TBytes& b) { Summaries(b); });
    }

    std::vector<std::uint32_t> ProgramIds() const
    {
        std::vector<std::uint32_t> ids;
        for (std::size_t k = 1; k <= Store.ProgramCount; ++k)
            ids.push_back(Store.Programs[k].ProgramId);
        return ids;
    }

private:
    template <typename TFeed> static void Deliver(const std::vector<TBytes>& sections, std::size_t perCall, TFeed feed)
    {
        const auto payloads = Packetise(sections);
        for (std::size_t i = 0; i < payloads.size(); i += perCall) {
            const auto last = std::min(payloads.size(), i + perCall);
            feed(Joined({payloads.begin() + static_cast<std::ptrdiff_t>(i),
                         payloads.begin() + static_cast<std::ptrdiff_t>(last)}));
        }
    }
};

/// Runs check for every row under the row's name; an ASSERT in check ends that row only.
template <typename TRow, std::size_t N, typename TCheck> void ForEachRow(const TRow (&rows)[N], TCheck check)
{
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        check(row);
    }
}

std::string TextOfLength(std::size_t length, char seed)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char>('a' + (seed + i) % 26);
    return text;
}

// ---- the bounded reader -------------------------------------------------------------------------------------

TEST(ByteReader, ReadsBigEndianAndFailsForGoodPastTheEnd)
{
    const TBytes bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
    TByteReader r(bytes);
    EXPECT_EQ(r.U8(), 0x12);
    EXPECT_EQ(r.U16(), 0x3456);
    EXPECT_EQ(r.Remaining(), 4u);
    EXPECT_EQ(r.U32(), 0x789ABCDEu);
    EXPECT_FALSE(r.Failed());

    EXPECT_EQ(r.U8(), 0);
    EXPECT_TRUE(r.Failed());

    TByteReader shortRead(bytes);
    shortRead.Skip(5);
    EXPECT_EQ(shortRead.U32(), 0u) << "a read that does not fit returns zero, not the bytes that are there";
    EXPECT_TRUE(shortRead.Bytes(0).empty());
    EXPECT_TRUE(shortRead.Rest().empty()) << "the failure is sticky";
    EXPECT_TRUE(shortRead.Failed());
    EXPECT_EQ(shortRead.Remaining(), 0u);

    TByteReader exact(bytes);
    EXPECT_EQ(exact.Bytes(7).size(), 7u);
    EXPECT_FALSE(exact.Failed()) << "reading up to the last byte is fine";
}

// ---- delivery and assembly ----------------------------------------------------------------------------------

TEST(MHWDelivery, IgnoresEmptyAndOversizedCalls)
{
    // Six payloads of one title each; the first five make a call of 920 bytes.
    std::vector<TBytes> payloads;
    for (std::uint32_t id = 1; id <= 6; ++id)
        payloads.push_back(Packetise({Title(id)})[0]);
    const TBytes five = Joined({payloads.begin(), payloads.begin() + 5});
    TBytes oversized = five;
    oversized.push_back(0x00);

    struct TRow
    {
        const char* Name;
        const std::uint8_t* Data;
        std::int32_t Count;
        std::uint16_t Programs;
    };
    const TRow rows[] = {
        {"920 bytes are taken", five.data(), 920, 5}, {"921 bytes are ignored", oversized.data(), 921, 0},
        {"0 bytes are ignored", five.data(), 0, 0},   {"a negative count is ignored", five.data(), -184, 0},
        {"no data is ignored", nullptr, 184, 0},
    };
    ForEachRow(rows, [&](const auto& row) {
        TScan scan;
        scan.Decoder.OnTitleData(row.Data, row.Count);
        EXPECT_EQ(scan.Store.ProgramCount, row.Programs);
        scan.Titles(payloads[5]); // the assembler is searching, not left in a section
        EXPECT_EQ(scan.Store.ProgramCount, row.Programs + 1);
    });
}

TEST(MHWAssembly, CutsSectionsAtEveryPayloadEdge)
{
    // Summary sections of 11 + text bytes, sent back to back. The first payload holds a pointer field and the
    // first 183 bytes, so a first section of 367 bytes ends at the second payload's last byte.
    struct TRow
    {
        const char* Name;
        std::vector<std::size_t> TextLengths;
        std::size_t PayloadsPerCall;
        bool FirstEndsIn0xFF;
    };
    const TRow rows[] = {
        {"one section in one payload", {20}, 1, false},
        {"several sections end in a payload that ends in stuffing", {200, 20, 30, 40}, 1, false},
        {"several sections in a payload that ends inside a section", {200, 20, 30, 40, 300}, 1, false},
        {"a section spans three payloads", {400, 10}, 1, false},
        {"a section ends at a payload's last byte", {356, 20, 30}, 1, false},
        {"a section ends one byte before a payload's end", {355, 20}, 1, false},
        {"a section begins at a payload's last byte (pointer field 182)", {354, 100, 20}, 1, false},
        {"a section begins at a last byte and runs through the next payload", {354, 400, 20}, 1, false},
        {"a header split after two bytes", {353, 100, 20}, 1, false},
        {"a section whose last byte is 0xFF ends before another", {189, 20}, 1, true},
        {"the largest section", {4087, 20}, 1, false},
        {"five payloads to a call", {200, 20, 30, 40, 356, 20, 354, 100, 20}, 5, false},
        {"two payloads to a call", {400, 10, 356, 20, 30}, 2, false},
    };
    ForEachRow(rows, [&](const auto& row) {
        std::vector<TBytes> sections;
        for (std::size_t i = 0; i < row.TextLengths.size(); ++i) {
            std::string text = TextOfLength(row.TextLengths[i], static_cast<char>(i));
            if (i == 0 && row.FirstEndsIn0xFF) text.back() = '\xFF';
            sections.push_back(SummarySection(static_cast<std::uint32_t>(100 + i), text));
        }
        TScan scan;
        scan.SummarySections(sections, row.PayloadsPerCall);

        ASSERT_EQ(scan.Store.SummaryCount, sections.size()) << HexDump(Joined(Packetise(sections)));
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const auto& summary = scan.Store.Summaries[i + 1];
            EXPECT_EQ(summary.ProgramId, 100 + i) << "section " << i;
            EXPECT_EQ(summary.Text.size(), row.TextLengths[i]) << "section " << i << HexDump(sections[i]);
            EXPECT_EQ(summary.Text, std::string(sections[i].begin() + 11, sections[i].end())) << "section " << i;
        }
    });
}

TEST(MHWAssembly, AbandonsBadHeadersAndSearchesOnAfterThem)
{
    // Bodies of zeros hold no table id, so the search after an abandoned header finds only the next section.
    struct TRow
    {
        const char* Name;
        bool Titles;
        TBytes Bad;
    };
    const TRow rows[] = {
        {"title length 44 while titles are wanted", true, TitleSection({.ProgramId = 9, .Length = 44})},
        {"title length 42 while titles are wanted", true, TitleSection({.ProgramId = 9, .Length = 42})},
        {"title flags not 0x7", true, Section(0x90, TBytes(43, 0), 0xB)},
        {"summary flags not 0x7", false, Section(0x90, TBytes(30, 0), 0xF)},
    };
    ForEachRow(rows, [&](const auto& row) {
        TScan scan;
        if (row.Titles) {
            scan.TitleSections({row.Bad, Title(5)});
            EXPECT_EQ(scan.ProgramIds(), std::vector<std::uint32_t>{5}) << HexDump(row.Bad);
        } else {
            scan.SummarySections({row.Bad, SummarySection(5, "Text")});
            ASSERT_EQ(scan.Store.SummaryCount, 1) << HexDump(row.Bad);
            EXPECT_EQ(scan.Store.Summaries[1].ProgramId, 5u);
        }
    });
}

TEST(MHWAssembly, ResetDropsTheSectionInProgress)
{
    TScan scan;
    const auto payloads = Packetise({SummarySection(7, TextOfLength(300, 0)), SummarySection(8, "Next")});
    ASSERT_EQ(payloads.size(), 2u);
    scan.Summaries(payloads[0]);
    scan.Decoder.ResetAssemblers();
    scan.Summaries(payloads[1]); // the first section's tail, then a whole one
    ASSERT_EQ(scan.Store.SummaryCount, 1);
    EXPECT_EQ(scan.Store.Summaries[1].ProgramId, 8u);
    EXPECT_EQ(scan.Store.Summaries[1].Text, "Next");
}

TEST(MHWAssembly, LengthZeroSectionsReachNoDecoderBody)
{
    // A long summary first leaves plausible bytes in the section buffer, and a decoder that read past the bytes
    // collected would find them: for a channel table the 0xFF marker at offset 3 (the top byte of programme id
    // 0xFF000000), for a theme table group 0 starting at offset 3 and name 0 at offset 19 (text offset 8).
    std::string themeText(8, '-');
    for (const auto c : ThemeNameOf(0))
        themeText += static_cast<char>(c);
    const TBytes staleChannels = SummarySection(0xFF000000, TextOfLength(200, 0));
    const TBytes staleThemes = SummarySection(0x00FFFFFF, themeText + TextOfLength(200, 0));
    struct TRow
    {
        const char* Name;
        const TBytes& Stale;
        TBytes Section;
    };
    const TRow rows[] = {
        {"channel table of length 0", staleChannels, Section(0x91, {})},
        {"theme table of length 0", staleThemes, Section(0x92, {})},
        {"theme table without all its group starts", staleThemes, Section(0x92, TBytes(15, 0))},
        {"summary of length 0", staleChannels, Section(0x90, {})},
        {"summary one byte too short", staleChannels, Section(0x90, {0, 0, 0, 1, 0xFF, 0xFF, 0, 0})},
    };
    ForEachRow(rows, [&](const auto& row) {
        TScan scan;
        scan.Store.ThemeTable[0] = ThemeNameOf(99);
        scan.SummarySections({row.Stale, row.Section, SummarySection(0x200, "After")});
        EXPECT_TRUE(scan.Store.ChannelsWanted);
        EXPECT_TRUE(scan.Store.ThemesWanted) << "a table too short to hold its group starts is not the theme table";
        EXPECT_EQ(scan.Store.ThemeTable[0], ThemeNameOf(99));
        EXPECT_EQ(scan.Store.ChannelCount, 0);
        ASSERT_EQ(scan.Store.SummaryCount, 2) << "the stale summary and the one after";
        EXPECT_EQ(scan.Store.Summaries[2].Text, "After");
    });

    TScan titles; // while titles are wanted, a title of length 0 is abandoned at its header
    titles.TitleSections({Section(0x90, {}), Title(3)});
    EXPECT_EQ(titles.ProgramIds(), std::vector<std::uint32_t>{3});
}

// ---- titles -------------------------------------------------------------------------------------------------

TEST(MHWTitles, StoresEveryFieldAsBroadcast)
{
    const TBytes section = TitleSection({.ProgramId = 0x89ABCDEF,
                                         .Channel = 17,
                                         .Theme = 0x23,
                                         .DayCode = 6,
                                         .HourCode = 21,
                                         .Minute = 45,
                                         .Summary = true,
                                         .Duration = 0x0102,
                                         .Title = "Evening news",
                                         .EventKey = 0x01234567});
    TScan scan;
    scan.TitleSections({section});
    SCOPED_TRACE(HexDump(section));
    ASSERT_EQ(scan.Store.ProgramCount, 1);
    const auto& p = scan.Store.Programs[1];
    EXPECT_EQ(p.ChannelIndex, 17); // offset 3
    EXPECT_EQ(p.ThemeIndex, 0x23); // offset 4
    EXPECT_EQ(p.Day, 6);           // offset 5, bits 7-5
    EXPECT_EQ(p.Hour, 21);         // offset 5, bits 4-0
    EXPECT_EQ(p.Minute, 45);       // offset 6, bits 7-2
    EXPECT_TRUE(p.SummaryFlag);    // offset 6, bit 0
    EXPECT_EQ(p.Duration, 0x0201); // offsets 9-10, still in broadcast byte order
    EXPECT_EQ(p.Title, Padded("Evening news", 23));
    EXPECT_EQ(p.Title.size(), 23u);      // offsets 11-33, padding kept
    EXPECT_EQ(p.EventKey, 0x01234567u);  // offsets 34-37
    EXPECT_EQ(p.ProgramId, 0x89ABCDEFu); // offsets 38-41
    EXPECT_EQ(scan.Store.ProgramIdList.Ids().size(), 1u);
}

TEST(MHWTitles, StoresEachProgrammeOnceUntilTheCarouselComesRoundTwice)
{
    struct TRow
    {
        const char* Name;
        std::vector<std::uint32_t> Sent;
        std::vector<std::uint32_t> Stored;
        bool EventsWanted;
        std::uint8_t Sightings;
    };
    const TRow rows[] = {
        {"distinct programmes", {1, 2, 3}, {1, 2, 3}, true, 1},
        {"a duplicate is not stored", {1, 2, 2, 3}, {1, 2, 3}, true, 1},
        {"the second sighting of the first id is a duplicate", {1, 2, 1, 3}, {1, 2, 3}, true, 2},
        {"the third sighting ends the titles", {1, 2, 3, 1, 2, 3, 1, 4}, {1, 2, 3}, false, 3},
    };
    ForEachRow(rows, [&](const auto& row) {
        std::vector<TBytes> sections;
        for (const auto id : row.Sent)
            sections.push_back(Title(id));
        TScan scan;
        scan.TitleSections(sections);
        EXPECT_EQ(scan.ProgramIds(), row.Stored);
        EXPECT_EQ(scan.Store.ProgramIdList.Ids().size(), row.Stored.size());
        EXPECT_EQ(scan.Store.EventsWanted, row.EventsWanted);
        EXPECT_EQ(scan.Store.TitleRepeatCount, row.Sightings);
        for (std::size_t k = 1; k <= row.Stored.size(); ++k)
            EXPECT_EQ(scan.Store.Programs[k].Title, Padded("Programme " + std::to_string(row.Stored[k - 1]), 23));
    });
}

TEST(MHWTitles, AFullStoreCountsEachRefusedProgrammeOnceAndKeepsItsIdOut)
{
    // Two programmes stored, then the store full: new ids are refused once each, however often they come, a
    // stored programme coming round again is no refusal, and no refused id lingers in the id list (where it
    // would shift every programme number found through it).
    TScan scan;
    scan.TitleSections({Title(1), Title(2)});
    scan.Store.ProgramCount = TEpgStore::MAX_RECORDS; // as if the store had filled up since
    scan.TitleSections({Title(7), Title(2), Title(8), Title(7), Title(8), Title(2)});
    EXPECT_EQ(scan.Store.Refused.Programs(), 2u);
    EXPECT_EQ(scan.Store.ProgramIdList.Size(), 2u);
    EXPECT_EQ(scan.Store.ProgramIdList.IndexOf(2), 1);
    EXPECT_EQ(scan.Store.ProgramIdList.IndexOf(7), -1);
    EXPECT_EQ(scan.Store.ProgramCount, TEpgStore::MAX_RECORDS);

    scan.Store.ProgramCount = 2; // room again: a refused programme is stored when it comes round
    scan.TitleSections({Title(8)});
    EXPECT_EQ(scan.Store.ProgramCount, 3);
    EXPECT_EQ(scan.Store.Programs[3].ProgramId, 8u);
    EXPECT_EQ(scan.Store.ProgramIdList.IndexOf(8), 2);
}

TEST(MHWTitles, SkipsEmptyEntries)
{
    TScan scan;
    scan.TitleSections({TitleSection({.ProgramId = 1, .Channel = 0xFF}), Title(2), Title(1), Title(2), Title(1)});
    EXPECT_EQ(scan.ProgramIds(), (std::vector<std::uint32_t>{2, 1})) << "the empty entry is no first programme";
    EXPECT_TRUE(scan.Store.EventsWanted);
}

TEST(MHWTitles, ContinuousStreamInBatchedPayloads)
{
    // 24 titles back to back: sections straddle payloads, and with several payloads to a call the pointer
    // fields of the later payloads sit inside the delivery. Titles end in 0xFF bytes, and the stream ends with a
    // payload that holds only the last title's last 6 bytes and stuffing.
    std::vector<TBytes> sections;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 1; id <= 24; ++id) {
        sections.push_back(TitleSection({.ProgramId = id, .Channel = 2, .EventKey = 0xFFFFFFFF}));
        ids.push_back(id);
    }
    for (const std::size_t perCall : {1u, 2u, 5u}) {
        SCOPED_TRACE(perCall);
        TScan scan;
        scan.TitleSections(sections, perCall);
        EXPECT_EQ(scan.ProgramIds(), ids) << HexDump(Joined(Packetise(sections)));
    }
}

TEST(MHWTitles, NothingIsTakenOnceTitlesAreNoLongerWanted)
{
    TScan scan;
    scan.Store.EventsWanted = false;
    scan.TitleSections({Title(1), TitleSection({.ProgramId = 2, .Length = 60}), Title(3)});
    EXPECT_EQ(scan.Store.ProgramCount, 0);
    EXPECT_EQ(scan.Store.TitleRepeatCount, 0);
}

// ---- summaries ----------------------------------------------------------------------------------------------

TEST(MHWSummaries, TextFollowsTheEntries)
{
    struct TRow
    {
        const char* Name;
        TBytes Section;
        bool Stored;
        std::string Text;
    };
    const TRow rows[] = {
        {"no entries: text at 11", SummarySection(1, "Plain"), true, "Plain"},
        {"two entries: text at 25", SummarySection(1, "After two", 2), true, "After two"},
        {"entries reach the end: empty text", SummarySection(1, "", 2), true, ""},
        {"entries claim more than the section", Section(0x90, {0, 0, 0, 1, 0xFF, 0xFF, 0, 3, 'a', 'b'}), true, ""},
        {"entry count 255 in a short section", Section(0x90, {0, 0, 0, 1, 0xFF, 0xFF, 0, 255, 'a'}), true, ""},
        {"twelve bytes: one character", Section(0x90, {0, 0, 0, 1, 0xFF, 0xFF, 0, 0, 'Z'}), true, "Z"},
        {"eleven bytes are too short", Section(0x90, {0, 0, 0, 1, 0xFF, 0xFF, 0, 0}), false, ""},
        {"no 0xFF 0xFF marker", SummarySection(1, "Unmarked", 0, false), false, ""},
        {"bytes kept as they are", SummarySection(1, std::string("\xE9t\xE9\0 ", 5)), true,
         std::string("\xE9t\xE9\0 ", 5)},
    };
    ForEachRow(rows, [&](const auto& row) {
        SCOPED_TRACE(HexDump(row.Section));
        TScan scan;
        scan.SummarySections({row.Section});
        ASSERT_EQ(scan.Store.SummaryCount, row.Stored ? 1 : 0);
        if (!row.Stored) return;
        EXPECT_EQ(scan.Store.Summaries[1].ProgramId, 1u);
        EXPECT_EQ(scan.Store.Summaries[1].Text, row.Text);
    });
}

TEST(MHWSummaries, SecondSightingOfTheFirstEndsTheSummaries)
{
    TScan scan;
    scan.SummarySections({SummarySection(10, "A"), SummarySection(11, "B"), SummarySection(11, "B again"),
                          SummarySection(10, "A again"), SummarySection(12, "C")});
    EXPECT_FALSE(scan.Store.SummariesWanted);
    EXPECT_EQ(scan.Store.SummaryRepeatCount, 2);
    ASSERT_EQ(scan.Store.SummaryCount, 3) << "summaries are not tested for duplicates";
    EXPECT_EQ(scan.Store.Summaries[3].Text, "B again");
}

// ---- channels -----------------------------------------------------------------------------------------------

TEST(MHWChannels, CountsOnlyWholeEntries)
{
    struct TRow
    {
        const char* Name;
        std::size_t Entries;
        std::size_t Trailing;
    };
    const TRow rows[] = {
        {"4 + 22 x 40 bytes", 40, 0},
        {"a part-entry of 17 bytes", 40, 17},
        {"a part-entry whose name would run past the end", 40, 18},
        {"a part-entry one byte short", 40, 21},
        {"no entries", 0, 0},
        {"only a part-entry", 0, 20},
        {"the largest table", 186, 2},
    };
    ForEachRow(rows, [&](const auto& row) {
        const TBytes section = ChannelSection(row.Entries, row.Trailing);
        TScan scan;
        scan.SummarySections({section});
        EXPECT_FALSE(scan.Store.ChannelsWanted);
        ASSERT_EQ(scan.Store.ChannelCount, row.Entries);
        for (std::size_t i = 1; i <= row.Entries; ++i) {
            const auto& channel = scan.Store.Channels[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(channel.NetworkId, NetworkIdOf(i));        // entry offsets 0-1
            EXPECT_EQ(channel.TransportStreamId, StreamIdOf(i)); // entry offsets 2-3
            EXPECT_EQ(channel.ServiceId, ServiceIdOf(i));        // entry offsets 4-5
            EXPECT_EQ(channel.ChannelName, ChannelNameOf(i));    // entry offsets 6-21, 16 characters
        }
        EXPECT_EQ(scan.Store.Channels[row.Entries + 1].ChannelName, "");
    });
}

TEST(MHWChannels, OnlyTheFirstMarkedTableIsUsed)
{
    TScan scan;
    scan.SummarySections({ChannelSection(3, 0, 0x00), ChannelSection(2), ChannelSection(5)});
    EXPECT_FALSE(scan.Store.ChannelsWanted);
    EXPECT_EQ(scan.Store.ChannelCount, 2) << "the unmarked table is skipped, the later one dropped";
}

// ---- themes -------------------------------------------------------------------------------------------------

/// Themes the decoder wrote, given a table filled beforehand with name 999.
std::vector<std::pair<std::size_t, std::size_t>> WrittenThemes(const TEpgStore& store)
{
    std::vector<std::pair<std::size_t, std::size_t>> written; // theme number, name ordinal
    for (std::size_t t = 0; t < store.ThemeTable.size(); ++t) {
        if (store.ThemeTable[t] == ThemeNameOf(999)) continue;
        std::size_t ordinal = 0;
        while (ordinal < 300 && store.ThemeTable[t] != ThemeNameOf(ordinal))
            ++ordinal;
        written.emplace_back(t, ordinal);
    }
    return written;
}

TEST(MHWThemes, GroupsRunToTheNextGroupAndTheLastToTheSectionEnd)
{
    using TWritten = std::vector<std::pair<std::size_t, std::size_t>>;
    const auto run = [](std::size_t firstTheme, std::size_t firstName, std::size_t count) {
        TWritten written;
        for (std::size_t i = 0; i < count; ++i)
            written.emplace_back(firstTheme + i, firstName + i);
        return written;
    };
    const auto join = [](TWritten a, const TWritten& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct TRow
    {
        const char* Name;
        TBytes Section;
        TWritten Written;
    };
    const TRow rows[] = {
        {"groups at 0 and 3: the last runs to the end", ThemeSection({0, 3}, 7), join(run(0, 0, 3), run(16, 3, 4))},
        {"a part-name at the end is not stored", ThemeSection({0, 3}, 5, 14), join(run(0, 0, 3), run(16, 3, 2))},
        {"an earlier group of 20 names keeps 16", ThemeSection({0, 20}, 23), join(run(0, 0, 16), run(16, 20, 3))},
        {"the last group of 20 names keeps 16", ThemeSection({0, 2}, 22), join(run(0, 0, 2), run(16, 2, 16))},
        {"group 15 stops at theme 255", ThemeSection({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 40),
         [&] {
             TWritten w;
             for (std::size_t g = 0; g < 15; ++g)
                 w.emplace_back(g * 16, g);
             return join(w, run(240, 15, 16));
         }()},
        {"no group", ThemeSection({}, 4), {}},
        {"no names", ThemeSection({0, 3}, 0), {}},
    };
    ForEachRow(rows, [&](const auto& row) {
        SCOPED_TRACE(HexDump(row.Section));
        TScan scan;
        scan.Store.ThemeTable.fill(ThemeNameOf(999));
        scan.SummarySections({row.Section});
        EXPECT_FALSE(scan.Store.ThemesWanted);
        EXPECT_EQ(WrittenThemes(scan.Store), row.Written);
    });
}

// ---- dispatch -----------------------------------------------------------------------------------------------

TEST(MHWDispatch, TablesNoLongerWantedAreDropped)
{
    const std::vector<TBytes> all{SummarySection(1, "Text"), ChannelSection(2), ThemeSection({0}, 1)};
    struct TRow
    {
        const char* Name;
        std::atomic<bool> TEpgStore::*Flag;
        std::uint16_t Summaries;
        std::uint16_t Channels;
        bool Themes;
    };
    const TRow rows[] = {
        {"summaries", &TEpgStore::SummariesWanted, 0, 2, true},
        {"channels", &TEpgStore::ChannelsWanted, 1, 0, true},
        {"themes", &TEpgStore::ThemesWanted, 1, 2, false},
    };
    ForEachRow(rows, [&](const auto& row) {
        TScan scan;
        scan.Store.ThemeTable.fill(ThemeNameOf(999));
        scan.Store.*row.Flag = false;
        scan.SummarySections(all);
        EXPECT_EQ(scan.Store.SummaryCount, row.Summaries);
        EXPECT_EQ(scan.Store.ChannelCount, row.Channels);
        EXPECT_EQ(scan.Store.ThemeTable[0] == ThemeNameOf(0), row.Themes);
    });

    // Title-sized channel and theme tables on PID 210 are not decoded there.
    TScan titlePid;
    titlePid.TitleSections({Section(0x91, TBytes(43, 0xFF)), Section(0x92, TBytes(43, 0)), Title(1)});
    EXPECT_TRUE(titlePid.Store.ChannelsWanted && titlePid.Store.ThemesWanted);
    EXPECT_EQ(titlePid.ProgramIds(), std::vector<std::uint32_t>{1});
}

} // namespace
