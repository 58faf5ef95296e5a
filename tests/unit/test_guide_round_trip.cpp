// A finalised guide written by the guide writer and read back by the guide reader: broadcast texts, however
// hostile, stay inside their own element and line, so every programme comes back once with its own texts.
#include "UGetDplusEPG.h"
#include "UGuideFinalisation.h"

#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UXmlGuideReader.h"
#include "UXmlGuideWriter.h"

#include "../support/UDplusFixture.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace DplusFixture;

/// Writes the finalised store as a guide file and reads it into a fresh store.
std::unique_ptr<TEpgStore> WrittenAndReadBack(const TEpgStore& store, std::string* guide = nullptr)
{
    const TTempFolder folder;
    const std::string text = BuildXmlGuide(store, AllStoreChannels(store), 0, " +0100");
    if (guide) *guide = text;
    folder.Write("guide.xml", text);
    auto back = std::make_unique<TEpgStore>();
    back->Reset(0.0);
    std::vector<std::string> channelIds;
    const TFileResult result = LoadXmlGuide(*back, folder / "guide.xml", 0, 0, channelIds);
    // EXPECT rather than ASSERT, because the fatal gtest macros can be used only in functions
    // returning void. After a failed load the caller still gets a store, so callers assert
    // ProgramCount before they index into it.
    EXPECT_TRUE(result.Ok) << result.Message;
    return back;
}

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Each name fits the 31 bytes a theme name can have. Read back unchanged, they would close the programme they
// stand in, open one of their own and leave the rest of the real programme's lines to it.
const std::string HOSTILE_GROUP = "\r\n</programme>\r\n<programme";
// This continues the group name above. The theme text joins group and theme with one blank, so the
// two together would spell a complete opening tag, <programme channel="00000001">, followed by a
// title. Neither name does this alone.
const std::string HOSTILE_THEME = "channel=\"00000001\">\r\n<title>x";

TEST(GuideRoundTrip, DigitalPlusThemeNamesCannotPlantProgrammesInTheGuideFile)
{
    // The names are 26 and 29 bytes long. A name above 31 bytes could not arrive whole in a theme
    // section, so the test would no longer show what a real broadcast can do.
    ASSERT_LE(HOSTILE_GROUP.size(), 31u);
    ASSERT_LE(HOSTILE_THEME.size(), 31u);
    auto storage = std::make_unique<TEpgStore>();
    TEpgStore& store = *storage;
    store.Reset(EncodeDateTime(2008, 1, 1, 6, 0, 0, 0));
    TDplusDecoder decoder(store);
    decoder.OnSection(ChannelSection({.Names = {"Uno", "Dos", "Tres"}}));
    decoder.OnSection(ThemeSection({{HOSTILE_GROUP, {HOSTILE_THEME}}, {"A & B <C>", {"D \"E\""}}, {"LAST", {}}}));
    ASSERT_FALSE(store.ThemesWanted);

    // 240 programmes: three channels, half-hour slots over several days, every other one in the hostile group.
    constexpr int PROGRAMMES = 240;
    // Three programmes, one per channel, share each half-hour slot, so 240 programmes fill 80
    // slots: 1 January 00:00 to 2 January 15:30. For example i = 100 gives channel 1, slot 33,
    // hour 16, HourBcd 0x16, MinuteBcd 0x30 and Mjd 54466, which is 1 January 2008.
    for (int i = 0; i < PROGRAMMES; ++i) {
        const int slot = i / 3;
        const int hour = slot % 48 / 2;
        const auto id = static_cast<std::uint16_t>(0x100 + i);
        decoder.OnSection(EventSection(static_cast<std::uint8_t>(i % 2),
                                       {{.Channel = static_cast<std::uint8_t>(i % 3),
                                         .Mjd = static_cast<std::uint16_t>(54466 + slot / 48),
                                         .HourBcd = static_cast<std::uint8_t>(hour / 10 << 4 | hour % 10),
                                         .MinuteBcd = static_cast<std::uint8_t>(slot % 2 == 0 ? 0x00 : 0x30),
                                         .Duration = 30,
                                         .Title = "Programa " + std::to_string(i),
                                         .Theme = 1,
                                         .EventId = id}}));
        // The summary carries the same EventId as the programme just decoded, which is what
        // finalisation later links them by. The ids run from 0x100 to 0x1EF without repeats, so
        // each programme has exactly one candidate.
        decoder.OnSection(SummarySection({.EventId = id, .First = "Resumen " + std::to_string(i)}));
    }
    ASSERT_EQ(store.ProgramCount, PROGRAMMES);
    ASSERT_EQ(store.SummaryCount, PROGRAMMES);
    // Must be set before finalising. In this mode summaries are linked through the event ids and
    // durations are taken as already in host order; in the other mode the 30 minutes would be
    // byte-swapped to 0x1E00, or 7680.
    store.DigitalPlusMode = true;
    FinaliseGuide(store, 0);

    // Programme 2 is i = 1, so it uses group 1, "A & B <C>", and that group's first theme, D "E".
    // Joined by a blank and in small letters, each markup character then becomes one blank: "c>"
    // plus the joining blank gives the two blanks before "d", and the closing quote is trimmed
    // off.
    EXPECT_EQ(store.Programs[2].ThemeText, "a   b  c  d  e") << "the plain theme, cleaned like every other text";
    for (const char* markup : {"<", ">", "\"", "&", "\r", "\n"})
        EXPECT_EQ(store.Programs[1].ThemeText.find(markup), std::string::npos) << store.Programs[1].ThemeText;

    std::string guide;
    const auto back = WrittenAndReadBack(store, &guide);
    // The trailing blank matters: a group name that came through raw would end in "<programme" and
    // be followed by the joining blank, so each planted tag would raise this count above 240.
    EXPECT_EQ(Occurrences(guide, "<programme "), static_cast<std::size_t>(PROGRAMMES));
    ASSERT_EQ(back->ProgramCount, PROGRAMMES);
    for (std::uint16_t k = 1; k <= PROGRAMMES; ++k) {
        SCOPED_TRACE("programme " + std::to_string(k));
        const Tprogram& read = back->Programs[k];
        EXPECT_EQ(DecodeDate(read.StartTime).Year, 2008) << "no programme of the 1 January 2000 default";
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix. The number is not compared, because the file groups programmes by channel
        // and k is therefore not the decoding order.
        EXPECT_EQ(read.Title.rfind("Programa ", 0), 0u) << read.Title;
        EXPECT_EQ(back->Summaries[read.SummaryIndex].Text.rfind("Resumen ", 0), 0u);
        EXPECT_FALSE(read.ThemeText.empty());
    }
    // The file lists each channel's programmes in start order; the first two of channel 1 are decoded 1 and 4.
    EXPECT_EQ(back->Programs[1].ThemeText, store.Programs[1].ThemeText);
    // Decoded 1 is i = 0, channel 0 at 00:00 in the hostile group; decoded 4 is i = 3, channel 0
    // at 00:30 in the plain group. The two checks together cover one theme of each kind.
    EXPECT_EQ(back->Programs[2].ThemeText, store.Programs[4].ThemeText);
}

// The first four texts go into the store and the last four are what the reader must give back, in
// the same order. Rows are filled by position, so a new field has to be added to every row as
// well.
struct TOneLineRow
{
    const char* name;
    std::string title, channelName, theme, summary;
    std::string readTitle, readChannelName, readTheme, readSummary;
};

TEST(GuideRoundTrip, LineBreaksInOneLineFieldsBecomeBlanksAndDescriptionsKeepTheirs)
{
    // CR and LF are replaced one by one, so a CR LF inside a title leaves two blanks, while one at
    // the end is trimmed away. In a description the breaks survive, but a lone LF comes back as CR
    // LF.
    const std::vector<TOneLineRow> rows = {
        {"title with LF", "Line1\nLine2", "Canal", "cine", "Texto", "Line1 Line2", "Canal", "cine", "Texto"},
        {"title with CR", "Line1\rLine2", "Canal", "cine", "Texto", "Line1 Line2", "Canal", "cine", "Texto"},
        {"title with CR LF", "Line1\r\nLine2", "Canal", "cine", "Texto", "Line1  Line2", "Canal", "cine", "Texto"},
        {"title ending in CR LF", "Titulo\r\n", "Canal", "cine", "Texto", "Titulo", "Canal", "cine", "Texto"},
        {"channel name with LF", "Titulo", "Canal\nUno", "cine", "Texto", "Titulo", "Canal Uno", "cine", "Texto"},
        {"theme with CR", "Titulo", "Canal", "cine\rdrama", "Texto", "Titulo", "Canal", "cine drama", "Texto"},
        {"description keeps its line breaks", "Titulo", "Canal", "cine", "Uno\nDos\r\nTres", "Titulo", "Canal", "cine",
         "Uno\r\nDos\r\nTres"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto storage = std::make_unique<TEpgStore>();
        TEpgStore& store = *storage;
        store.Reset(EncodeDateTime(2008, 1, 1, 6, 0, 0, 0));
        store.DigitalPlusMode = true;
        store.ChannelCount = 1;
        store.Channels[1].ChannelName = row.channelName;
        const std::uint16_t s = store.AppendSummary();
        store.Summaries[s] = {7, row.summary, {}};
        // The position in this list gives the number of the summary, so ids must be appended in
        // step with the summaries. Id 7 is the first entry and therefore leads to summary 1.
        store.SummaryIdList.Append(7);
        const std::uint16_t k = store.AppendProgram();
        Tprogram& p = store.Programs[k];
        p.ChannelIndex = 1;
        p.StartTime = EncodeDateTime(2008, 1, 1, 21, 30, 0, 0);
        p.Hour = 21;
        p.Minute = 30;
        p.Duration = 60;
        p.Title = row.title;
        p.ThemeText = row.theme;
        p.ProgramId = 7;
        // Finalisation links the summary through ProgramId 7 first and then replaces that id with
        // this key.
        p.EventKey = 1012130;

        FinaliseGuide(store, 0);
        const auto back = WrittenAndReadBack(store);

        ASSERT_EQ(back->ProgramCount, 1);
        ASSERT_EQ(back->ChannelCount, 1);
        const Tprogram& read = back->Programs[1];
        EXPECT_EQ(read.Title, row.readTitle);
        EXPECT_EQ(read.ThemeText, row.readTheme);
        EXPECT_EQ(back->Channels[1].ChannelName, row.readChannelName);
        EXPECT_EQ(back->Summaries[read.SummaryIndex].Text, row.readSummary);
        EXPECT_EQ(read.ChannelIndex, 1);
        EXPECT_EQ(DecodeTime(read.StartTime), (TTimeParts{21, 30, 0, 0}));
    }
}

TEST(GuideRoundTrip, MediaHighwayThemeWithALineBreakStaysOnItsLine)
{
    auto storage = std::make_unique<TEpgStore>();
    TEpgStore& store = *storage;
    store.Reset(EncodeDateTime(2005, 3, 9, 14, 0, 0, 0)); // a Wednesday
    store.ProviderName = "Demo";
    store.ChannelCount = 1;
    store.Channels[1].ChannelName = "Canal\r";
    const std::string theme = "Cine\r\nDrama";
    // Only the text is copied; the rest of the slot stays zero bytes, which cleaning turns into
    // blanks and trims. The slot number has to match the ThemeIndex set below.
    std::copy(theme.begin(), theme.end(), store.ThemeTable[3].begin());
    const std::uint16_t k = store.AppendProgram();
    Tprogram& p = store.Programs[k];
    p.ChannelIndex = 1;
    p.ThemeIndex = 3;
    p.Day = 3;   // Wednesday
    p.Hour = 20; // 16:00
    // In broadcast byte order: swapped, 0x1E00 becomes 0x001E, which is 30 minutes.
    p.Duration = 0x1E00;
    p.Title = "Titulo\n" + std::string(10, ' ');
    p.ProgramId = 42;

    FinaliseGuide(store, 0);
    const auto back = WrittenAndReadBack(store);

    ASSERT_EQ(back->ProgramCount, 1);
    EXPECT_EQ(back->Programs[1].ThemeText, "Cine  Drama");
    EXPECT_EQ(back->Programs[1].Title, "Titulo");
    EXPECT_EQ(back->Channels[1].ChannelName, "Canal");
}

} // namespace
