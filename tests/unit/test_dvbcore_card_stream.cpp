// The card's stream below the reader thread: packets found again whatever the read sizes, the error bit, what
// a DVR read result means, the filter and demux bookkeeping, emptying the DVR, and the recording file.
#include "test_dvbcore_card_fake.h"

#include "UCardRecorder.h"
#include "UCardSource.h"
#include "UDemuxFilters.h"
#include "UFilterTable.h"
#include "UPacketSplitter.h"

#include "../support/UTempFolder.h"

#include "../support/UCaptureSink.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using CaptureTest::Packet;

std::span<const std::uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

/// Every packet the splitter gives for `stream` fed in pieces of the given sizes (cycled), as one string.
std::string Split(const std::string& stream, const std::vector<std::size_t>& pieces)
{
    TPacketSplitter splitter;
    std::string packets;
    std::size_t at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        const std::size_t size = std::min(pieces[i % pieces.size()], stream.size() - at);
        splitter.Feed(Bytes(stream).subspan(at, size));
        at += size;
        while (const auto packet = splitter.Next())
            packets.append(reinterpret_cast<const char*>(packet->data()), packet->size());
    }
    return packets;
}

TEST(CardStream, PacketsAreFoundAgainWhateverTheReadSizes)
{
    // A live stream: garbage with a false sync byte before the first packet, garbage between packets, a packet
    // that lost its tail.
    std::string stream = std::string("\x47\x01\x02", 3);
    std::string expected;
    for (std::uint32_t i = 0; i < 12; ++i) {
        const std::string packet = Packet(static_cast<std::uint16_t>(200 + i % 3), i);
        stream += packet;
        expected += packet;
        if (i == 5) stream += "garbage";
        if (i == 8) stream += Packet(210, 99).substr(0, 120);
    }
    stream += Packet(210, 100);
    expected += Packet(210, 100);
    // The stream goes on: its last packet so far comes with the next bytes, once they show where it ends.
    stream += Packet(210, 101);

    std::mt19937 random(7);
    std::vector<std::size_t> randomPieces;
    for (int i = 0; i < 64; ++i)
        randomPieces.push_back(1 + random() % 400);
    const std::vector<std::vector<std::size_t>> piecings = {
        {stream.size()}, {1}, {7}, {187}, {188}, {189}, {376, 1}, randomPieces,
    };
    for (const auto& pieces : piecings) {
        SCOPED_TRACE("first piece " + std::to_string(pieces.front()) + " of " + std::to_string(pieces.size()));
        const std::string packets = Split(stream, pieces);
        EXPECT_EQ(packets.size() / 188, expected.size() / 188);
        EXPECT_TRUE(packets == expected);
    }
}

TEST(CardStream, ErrorBitAndPidAreReadFromTheHeader)
{
    const std::string good = Packet(0x1ABC & 0x1FFF, 1);
    const std::string bad = Packet(561, 1, true);
    const TPacket goodPacket(Bytes(good).first<188>());
    const TPacket badPacket(Bytes(bad).first<188>());
    EXPECT_FALSE(PacketHasError(goodPacket));
    EXPECT_TRUE(PacketHasError(badPacket));
    EXPECT_EQ(PacketPid(goodPacket), 0x1ABC);
    EXPECT_EQ(PacketPid(badPacket), 561); // the error bit is not part of the PID
}

TEST(CardStream, DvrReadResultsAreToldApart)
{
    struct TRow
    {
        const char* Name;
        std::ptrdiff_t Result;
        TDvrReadKind Kind;
    };
    const TRow rows[] = {
        {"bytes", 188, TDvrReadKind::Data},
        {"nothing yet", -EAGAIN, TDvrReadKind::Nothing},
        {"interrupted", -EINTR, TDvrReadKind::Nothing},
        {"buffer overflowed", -EOVERFLOW, TDvrReadKind::Overflow},
        {"end of the stream", 0, TDvrReadKind::Failed},
        {"card pulled out", -ENODEV, TDvrReadKind::Failed},
        {"I/O error", -EIO, TDvrReadKind::Failed},
        {"closed descriptor", -EBADF, TDvrReadKind::Failed},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(DvrReadKind(row.Result), row.Kind);
    }
}

void DVBCALL Ignore(const std::uint8_t*, std::int32_t, std::intptr_t) {}

TEST(CardFilters, HandlesArePerFilterAndPidsPerDemuxHandle)
{
    TFilterTable table;
    const std::uint32_t a = table.Add(211, Ignore, 1, 0);
    const std::uint32_t b = table.Add(210, Ignore, 2, 0);
    const std::uint32_t c = table.Add(211, Ignore, 3, 0);
    // The filter whose callback runs keeps its handle out of use, so a wait for it cannot mistake a new one.
    const std::uint32_t d = table.Add(564, Ignore, 4, c + 1);
    EXPECT_EQ(std::set<std::uint32_t>({0, a, b, c, d}).size(), 5u);
    EXPECT_NE(d, c + 1);
    EXPECT_EQ(table.Add(8192, Ignore, 0, 0), 0u);
    EXPECT_EQ(table.Add(210, nullptr, 0, 0), 0u);

    std::vector<std::uint16_t> pids;
    table.Pids(pids);
    EXPECT_EQ(pids, (std::vector<std::uint16_t>{210, 211, 564}));
    std::vector<std::uint32_t> handles;
    table.HandlesOf(211, handles);
    EXPECT_EQ(handles, (std::vector<std::uint32_t>{a, c}));

    EXPECT_TRUE(table.Remove(a));
    EXPECT_FALSE(table.Remove(a));
    table.Pids(pids);
    EXPECT_EQ(pids, (std::vector<std::uint16_t>{210, 211, 564})); // c still wants 211
    EXPECT_TRUE(table.Remove(c));
    table.Pids(pids);
    EXPECT_EQ(pids, (std::vector<std::uint16_t>{210, 564}));

    // The demux follows the PIDs with one handle each; a refused PID is not asked for again until cleared.
    TFakeCard fake({.RefusedPids = {564}});
    TDemuxFilters demux(fake, fake.Path("demux0"));
    demux.Set({210, 211, 564});
    EXPECT_EQ(fake.DemuxPids(), (std::vector<std::uint16_t>{210, 211}));
    EXPECT_EQ(demux.Pids(), fake.DemuxPids());
    const int opens = fake.DemuxOpens();
    demux.Set({210, 564});
    demux.Set({210, 564});
    EXPECT_EQ(fake.DemuxPids(), (std::vector<std::uint16_t>{210}));
    EXPECT_EQ(fake.DemuxOpens(), opens);
    demux.Clear();
    EXPECT_EQ(fake.OpenDevices(), 0);
    demux.Set({564});
    EXPECT_EQ(fake.DemuxOpens(), opens + 1);
}

TEST(CardSource, StoppingTheStreamRemovesThePidsAndEmptiesTheDvr)
{
    TFakeCard fake;
    int error = 0;
    const auto card = TCardSource::Open(fake, 3, error);
    ASSERT_TRUE(card);
    card->SetPids({210, 211});
    std::string old;
    for (std::uint32_t i = 0; i < 200; ++i)
        old += Packet(210, i);
    ASSERT_TRUE(fake.Stream(old));
    card->StopStream();
    EXPECT_TRUE(fake.DemuxPids().empty());
    EXPECT_EQ(card->Read(std::chrono::milliseconds(0)).Kind, TDvrReadKind::Nothing);

    const std::string fresh = Packet(211, 1);
    ASSERT_TRUE(fake.Stream(fresh));
    const TDvrRead read = card->Read(std::chrono::milliseconds(100));
    ASSERT_EQ(read.Kind, TDvrReadKind::Data);
    EXPECT_EQ(std::string(read.Bytes.begin(), read.Bytes.end()), fresh);
}

TEST(CardSource, AnErrorReportedWithNothingToReadEndsTheCard)
{
    TFakeCard fake;
    int error = 0;
    const auto card = TCardSource::Open(fake, 3, error);
    ASSERT_TRUE(card);
    // Poll reports an error at once while the read finds nothing: polling on would spin for ever.
    fake.FailReads(-EAGAIN);
    EXPECT_EQ(card->Read(std::chrono::milliseconds(1000)).Kind, TDvrReadKind::Failed);
}

TEST(CardRecorder, ARecordingReplacesTheOldOneOnlyOnceFinishedWithPackets)
{
    const TTempFolder folder;
    const std::filesystem::path path = folder / "card.ts";
    folder.Write("card.ts", "old recording");
    const std::string one = Packet(210, 1), two = Packet(211, 2);

    TCardRecorder recorder;
    recorder.Start(path);
    recorder.Write(TPacket(Bytes(one).first<188>()));
    recorder.Write(TPacket(Bytes(two).first<188>()));
    EXPECT_EQ(folder.Read("card.ts"), "old recording"); // still being written beside it
    recorder.Start(path);                               // the next tuning finishes this one
    EXPECT_EQ(folder.Read("card.ts"), one + two);

    recorder.Finish(); // a tuning that brought nothing
    EXPECT_EQ(folder.Read("card.ts"), one + two);
    EXPECT_FALSE(std::filesystem::exists(folder / "card.ts.part"));

    recorder.Start(folder / "missing-folder" / "card.ts"); // cannot be written: nothing, and no failure
    EXPECT_FALSE(recorder.IsRecording());
    recorder.Write(TPacket(Bytes(one).first<188>()));
    recorder.Finish();
}

} // namespace
