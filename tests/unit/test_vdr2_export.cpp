// The VDR 2.6 event data: channel and event lines, UTC starts through the provider's zone, texts that stay on
// their line, event ids unique per channel, what is left out and what is refused; and the channel ids kept beside
// a scanned guide.
#include "UChannelIds.h"
#include "UVdr2Export.h"

#include "../support/UStoreBuilder.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The output settings shared by these tests. Source is left as the type sets it, which the
// expected lines show to be S19.2E.
TProviderOutput MadridOutput()
{
    TProviderOutput output;
    output.TimeZone = "Europe/Madrid";
    return output;
}

// The channel is the index that the builder returned, used directly in the store. The three
// numbers appear in the same order in the channel id: 1, 1024 and 37377 give
// "S19.2E-1-1024-37377".
void GiveIds(TEpgStore& store, std::uint16_t channel, std::uint16_t nid, std::uint16_t tsid, std::uint16_t sid)
{
    store.Channels[channel].NetworkId = nid;
    store.Channels[channel].TransportStreamId = tsid;
    store.Channels[channel].ServiceId = sid;
}

TEST(Vdr2Export, WritesChannelAndEventLinesWithUtcStarts)
{
    TStoreBuilder builder("Canal");
    TEpgStore& store = builder.Store();
    const std::uint16_t uno = builder.Channel(" Uno\nCanal ");
    const std::uint16_t dos = builder.Channel("Dos");
    // This channel never gets ids, so no channel line can be made for it. It is counted as one
    // channel left out, while its programme "Lost" is not added to the programme count.
    const std::uint16_t none = builder.Channel("Sin ids");
    GiveIds(store, uno, 1, 1024, 37377);
    GiveIds(store, dos, 1, 1025, 37380);
    // 20:00 in Madrid on a summer day is 18:00 UTC; on a winter day 19:00 UTC; the stored hour bias comes off.
    Tprogram& summer = builder.Programme(uno, EncodeDateTime(2025, 7, 15, 21, 0, 0, 0), 90, "Cine", "");
    // The upper and lower 16 bits are combined by exclusive or: 0x0001 with 0x0203 gives 0x0202,
    // the 514 of the expected E line.
    summer.ProgramId = 0x00010203;
    // In the D line a | stands for a line break, so CR LF becomes one. A | already in the text has
    // to turn into the broken bar, or it would be read as a break.
    builder.Summary(summer, "Una\r\nhistoria | dos");
    Tprogram& winter = builder.Programme(dos, EncodeDateTime(2025, 12, 9, 21, 0, 0, 0), 30, "Tele\ndiario", "News");
    winter.ProgramId = 7;
    builder.Programme(none, EncodeDateTime(2025, 12, 9, 21, 0, 0, 0), 30, "Lost");

    // The output follows the order of this list. The names given beside the channels do not reach
    // the file: "Mine" is passed, yet the line says "Uno Canal", the channel's own name with its
    // line break and outer blanks tidied.
    const std::vector<TSelectedChannel> channels = {{uno, "Mine"}, {none, "x"}, {dos, "Dos"}};
    const TVdr2Text text = ComposeVdr2Data(store, channels, MadridOutput(), 1, "Canal");
    ASSERT_TRUE(text.Ok) << text.Message;
    // An event line holds the id, the UTC start and the length in seconds, so 90 minutes become
    // 5400. The S line appears only with a theme and the D line only with a summary: the first
    // event has no S, the second no D.
    EXPECT_EQ(text.Text, "C S19.2E-1-1024-37377 Uno Canal\n"
                         "E 514 1752602400 5400 50 FF\nT Cine\nD Una|historia \xC2\xA6 dos\ne\n"
                         "c\n"
                         "C S19.2E-1-1025-37380 Dos\n"
                         "E 7 1765306800 1800 50 FF\nT Tele diario\nS News\ne\n"
                         "c\n");
    EXPECT_EQ(text.LeftOutChannels, 1U);
    EXPECT_EQ(text.LeftOutProgrammes, 0U);
}

TEST(Vdr2Export, TextsAreBroadcastBytesInUtf8)
{
    TStoreBuilder builder("Canal");
    TEpgStore& store = builder.Store();
    // The literal is split because the "a" after \xF1 would otherwise be read as one more hex
    // digit of the escape.
    const std::uint16_t c = builder.Channel("Espa\xF1"
                                            "a");
    GiveIds(store, c, 1, 2, 3);
    Tprogram& p = builder.Programme(c, EncodeDateTime(2025, 7, 15, 20, 0, 0, 0), 60, "Cleaned", "Theme");
    p.ProgramId = 1;
    // The broadcast title is used in place of "Cleaned". Byte 80 becomes the euro sign, as in
    // Windows-1252, and the & stays bare because this format is not XML.
    p.BroadcastTitle = "Ni\xF1o & \x80";
    builder.Summary(p, "cleaned");
    // The broadcast text wins over the summary set just above. Bytes 93 and 94 become curly
    // quotes, the control byte 01 disappears and the outer blanks are trimmed.
    store.Summaries[p.SummaryIndex].BroadcastText = "  \x93quoted\x94\x01 ";
    const std::vector<TSelectedChannel> channels = {{c, ""}};
    const TVdr2Text text = ComposeVdr2Data(store, channels, MadridOutput(), 0, "Canal");
    ASSERT_TRUE(text.Ok) << text.Message;
    EXPECT_EQ(text.Text, "C S19.2E-1-2-3 Espa\xC3\xB1"
                         "a\n"
                         "E 1 1752602400 3600 50 FF\nT Ni\xC3\xB1o & \xE2\x82\xAC\nS Theme\n"
                         "D \xE2\x80\x9Cquoted\xE2\x80\x9D\ne\nc\n");
}

/// The event ids of the E lines, in file order.
std::vector<std::string> EventIds(const TVdr2Text& text)
{
    EXPECT_TRUE(text.Ok) << text.Message;
    std::vector<std::string> ids;
    // The search includes the line break, so an "E " inside a text is not taken for an event; the
    // first event is still found because a C line comes before it. Adding 3 skips "\nE ", and the
    // id runs to the next blank: "\nE 514 1752602400" gives "514".
    for (std::size_t at = text.Text.find("\nE "); at != std::string::npos; at = text.Text.find("\nE ", at + 1))
        ids.push_back(text.Text.substr(at + 3, text.Text.find(' ', at + 3) - at - 3));
    return ids;
}

TEST(Vdr2Export, EventIdsAreStableAndUniquePerChannelId)
{
    // An id that fits in 16 bits stays, and a larger one is folded: 0x1234 xor 0x5678 is 0x444C,
    // 17484. A result of 0 becomes 65535. A taken id moves up by one and wraps from 65535 to 1.
    // For {65535, 0, 0xFFFF0000, 1} the first takes 65535, the second wraps to 1, the third passes
    // both to 2 and the last ends at 3.
    const struct
    {
        const char* Name;
        std::vector<std::uint32_t> ProgramIds;
        std::vector<std::string> EventIds;
    } rows[] = {
        {"low ids as they are", {1, 2, 65535}, {"1", "2", "65535"}},
        {"the halves combined", {0x00010000, 0x12345678}, {"1", "17484"}},
        {"0 and its folds become 65535", {0, 0x00010001}, {"65535", "1"}},
        {"a taken id counts up, past 65535 to 1", {65535, 0, 0xFFFF0000, 1}, {"65535", "1", "2", "3"}},
        {"the same programme id twice", {9, 9, 10}, {"9", "10", "11"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TStoreBuilder builder("Canal");
        TEpgStore& store = builder.Store();
        const std::uint16_t c = builder.Channel("A");
        GiveIds(store, c, 1, 2, 3);
        // Programmes start one minute apart in the order of the row. That order decides who keeps
        // an id and who has to move on.
        for (std::size_t i = 0; i < row.ProgramIds.size(); ++i)
            builder.Programme(c, EncodeDateTime(2025, 7, 15, 8, static_cast<int>(i), 0, 0), 1, "P").ProgramId =
                row.ProgramIds[i];
        const std::vector<TSelectedChannel> channels = {{c, ""}};
        EXPECT_EQ(EventIds(ComposeVdr2Data(store, channels, MadridOutput(), 0, "Canal")), row.EventIds);
    }

    // Two channels under one channel id share one schedule in VDR: their ids come from one pool; another channel
    // id has a pool of its own.
    TStoreBuilder builder("Canal");
    TEpgStore& store = builder.Store();
    const std::uint16_t first = builder.Channel("A");
    const std::uint16_t same = builder.Channel("A again");
    const std::uint16_t other = builder.Channel("B");
    GiveIds(store, first, 1, 2, 3);
    GiveIds(store, same, 1, 2, 3);
    GiveIds(store, other, 1, 2, 4);
    // All three programmes want id 5. The second channel shares its channel id with the first and
    // gets 6, while the third differs in its service id and may use 5 again.
    for (const std::uint16_t c : {first, same, other})
        builder.Programme(c, EncodeDateTime(2025, 7, 15, 8, 0, 0, 0), 1, "P").ProgramId = 5;
    const std::vector<TSelectedChannel> channels = {{first, ""}, {same, ""}, {other, ""}};
    EXPECT_EQ(EventIds(ComposeVdr2Data(store, channels, MadridOutput(), 0, "Canal")),
              (std::vector<std::string>{"5", "6", "5"}));
}

TEST(Vdr2Export, RefusesWhatVdrCannotTakeAndLeavesOutWhatHasNoInstant)
{
    EXPECT_TRUE(IsVdrSourceName("S19.2E"));
    EXPECT_TRUE(IsVdrSourceName("S5W"));
    EXPECT_TRUE(IsVdrSourceName("S180.0E"));
    EXPECT_TRUE(IsVdrSourceName("C"));
    // Near misses of the accepted form: the direction or the number missing, two decimals, a
    // comma, lower case, blanks, or a position beyond 180.0 degrees.
    for (const char* bad : {"", "S", "S19.2", "19.2E", "S19.25E", "S 19.2E", "S19.2E ", "s19.2e", "S180.1W", "S1234E",
                            "S.5E", "S19.E", "X", "S19,2E"}) {
        EXPECT_FALSE(IsVdrSourceName(bad)) << bad;
    }

    TStoreBuilder builder("Canal");
    TEpgStore& store = builder.Store();
    const std::uint16_t c = builder.Channel("A");
    GiveIds(store, c, 0, 5, 7); // a transport stream id alone is enough
    // A start before 1970 and a number that is no date give no usable instant. They are left out
    // and counted, and the channel goes on with the programme that has one.
    builder.Programme(c, EncodeDateTime(1960, 1, 1, 0, 0, 0, 0), 1, "Before 1970");
    builder.Programme(c, 1e12, 1, "No date");
    builder.Programme(c, EncodeDateTime(2025, 7, 15, 8, 0, 0, 0), 1, "Kept");
    const std::vector<TSelectedChannel> channels = {{c, ""}};

    TProviderOutput output = MadridOutput();
    const TVdr2Text kept = ComposeVdr2Data(store, channels, output, 0, "Canal");
    ASSERT_TRUE(kept.Ok);
    EXPECT_EQ(kept.LeftOutProgrammes, 2U);
    EXPECT_NE(kept.Text.find("C S19.2E-0-5-7 A\n"), std::string::npos);
    EXPECT_NE(kept.Text.find("T Kept\n"), std::string::npos);

    const TTempFolder folder;
    // Each row spoils one setting and keeps the other valid, so the message can be tied to its
    // key. The raw strings hold the quotes of the message without escapes.
    const struct
    {
        const char* Name;
        std::string Source;
        std::string Zone;
        std::string Words;
    } refused[] = {
        {"a source with a blank", "S19.2E x", "Europe/Madrid", R"(The key "Source" of [Canal] is "S19.2E x")"},
        {"an unknown zone", "S19.2E", "Europe/Atlantis", R"(The key "TimeZone" of [Canal] names no known time zone)"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.Name);
        // Both settings are assigned in every round, because output is shared and the bad source
        // of the first row would otherwise remain for the second.
        output.Source = row.Source;
        output.TimeZone = row.Zone;
        const TVdr2WriteResult result = WriteVdr2Data(store, channels, output, 0, "Canal", folder / "x.epg.data");
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find(row.Words), std::string::npos) << result.Message;
        EXPECT_NE(result.Message.find("x.epg.data"), std::string::npos) << result.Message;
        // A refusal must come before the file is created; an empty or partial file could be taken
        // for event data.
        EXPECT_FALSE(std::filesystem::exists(folder / "x.epg.data"));
    }
}

TEST(Vdr2Export, NamesWhatWasLeftOut)
{
    EXPECT_EQ(Vdr2LeftOutNotice(0, 0, "f"), "");
    // The first 31 characters reach just past the colon, which checks the singular wording and
    // that an explanation follows without fixing its text.
    EXPECT_EQ(Vdr2LeftOutNotice(1, 0, "f").substr(0, 31), "1 channel was left out of f: th");
    EXPECT_EQ(Vdr2LeftOutNotice(2, 3, "f").find("2 channels were left out of f"), 0U);
    EXPECT_NE(Vdr2LeftOutNotice(2, 3, "f").find("; 3 programmes were left out of f"), std::string::npos);
}

TEST(ChannelIds, GoBackToTheGuideTheyWereWrittenFor)
{
    TStoreBuilder builder("Canal");
    TEpgStore& store = builder.Store();
    GiveIds(store, builder.Channel("A"), 1, 1024, 37377);
    // A channel whose ids are all zero still gets its line, "2 0 0 0".
    GiveIds(store, builder.Channel("B"), 0, 0, 0);
    const std::string text = ComposeChannelIds(store, 1234);
    // The header holds the size of the guide in bytes. Each line after it gives the channel's
    // index, counted from 1, then its network, transport stream and service ids.
    EXPECT_EQ(text, "guide 1234\n1 1 1024 37377\n2 0 0 0\n");

    const struct
    {
        const char* Name;
        std::string Text;
        std::uint64_t GuideSize;
        std::size_t Applied;
        // The service id expected at the first channel after loading; 0 means that its line was
        // not applied.
        std::uint16_t FirstService;
    } rows[] = {
        {"the guide it was written for", text, 1234, 2, 37377},
        {"another guide (another size)", text, 1235, 0, 0},
        {"no header", "1 1 1024 37377\n", 1234, 0, 0},
        {"bad lines passed over", "guide 1234\n1 1 1024 99999\n2 1 2\n9 1 2 3\n2 1 2 3 4\nx\n2 1 2 3", 1234, 1, 0},
        {"empty", "", 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // A fresh store for each row, so ids applied by one row cannot make the next one pass.
        TStoreBuilder loaded("Canal");
        loaded.Channel("A");
        loaded.Channel("B");
        EXPECT_EQ(ApplyChannelIds(loaded.Store(), row.Text, row.GuideSize), row.Applied);
        EXPECT_EQ(loaded.Store().Channels[1].ServiceId, row.FirstService);
    }

    // From files: the guide's size on disk decides; a FIFO in the ids file's place is not waited on.
    const TTempFolder folder;
    // The content is no guide at all; its length of 1234 bytes is what ties it to the ids file.
    folder.Write("g.xml", std::string(1234, 'x'));
    ASSERT_TRUE(WriteChannelIds(store, 1234, ChannelIdsFileOf(folder / "g.xml")).Ok);
    TStoreBuilder loaded("Canal");
    loaded.Channel("A");
    // The ids file holds lines for two channels, but this store has only the first, so one is
    // applied and the other passed over.
    EXPECT_EQ(LoadChannelIds(loaded.Store(), folder / "g.xml"), 1U);
    EXPECT_EQ(loaded.Store().Channels[1].TransportStreamId, 1024);
    // One byte shorter is enough to make it another guide, and the ids file still in place no
    // longer applies to it.
    folder.Write("g.xml", std::string(1233, 'x'));
    EXPECT_EQ(LoadChannelIds(loaded.Store(), folder / "g.xml"), 0U);
    folder.Write("f.xml", std::string(10, 'x'));
    // The ids file is named after the guide with ".ids" added, so this FIFO sits exactly where the
    // load will look. Waiting for a writer would hang the test.
    ASSERT_EQ(mkfifo((folder / "f.xml.ids").c_str(), 0600), 0);
    EXPECT_EQ(LoadChannelIds(loaded.Store(), folder / "f.xml"), 0U);
    EXPECT_EQ(LoadChannelIds(loaded.Store(), folder / "missing.xml"), 0U);
}

} // namespace
