// The XMLTV document: instants and offsets across the Madrid summer-time change, the machine's zone not mattering,
// the hour bias taken off, overlaps trimmed, titles falling back to the theme, escapes and charsets, channel ids
// and their uniqueness, and failed writes.
#include "UAtomicFile.h"
#include "UEpgDates.h"
#include "UXmlGuideWriter.h"
#include "UXmltvWriter.h"

#include "../support/UProcessFaults.h"
#include "../support/UStoreBuilder.h"
#include "../support/UTempFolder.h"
#include "../support/UXmltvText.h"
#include "../support/UZoneOverride.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The result counts in days, which is why tests can add i / 48.0 for half-hours. It is plain wall
// time and carries no offset.
double At(int year, int month, int day, int hour, int minute)
{
    return EncodeDateTime(year, month, day, hour, minute, 0, 0);
}

// The language must stay "es" for the helpers and tests here that search for lang="es" in the
// document. The bias is in hours, and zero means the store holds the provider's own local time.
TXmltvOptions Options(std::string zone = "Europe/Madrid", int hourBias = 0)
{
    TXmltvOptions options;
    options.ProviderName = "Canal Demo";
    options.Generator = "orbilista/9.9";
    options.Output.TimeZone = std::move(zone);
    options.Output.Language = "es";
    options.HourBias = hourBias;
    return options;
}

// For guides that should compose without trouble: it takes all the store's channels, expects no
// problem and has libxml2 parse the result. Tests of a failing composition call ComposeXmltv
// directly.
TXmltvText Compose(TStoreBuilder& guide, const TXmltvOptions& options = Options())
{
    TXmltvText text = ComposeXmltv(guide.Store(), AllStoreChannels(guide.Store()), options);
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function must return
    // the text.
    EXPECT_EQ(text.Problem, "");
    // Every document is well-formed XML.
    xmlDoc* document =
        xmlReadMemory(text.Text.data(), static_cast<int>(text.Text.size()), "x.xmltv", nullptr, XML_PARSE_NONET);
    EXPECT_NE(document, nullptr) << text.Text;
    // xmlFreeDoc accepts null, so a failed parse needs no branch of its own.
    xmlFreeDoc(document);
    return text;
}

// The attribute values exactly as written, so that a time is compared together with its offset, as
// in "20261024200000 +0200".
struct TWrittenProgramme
{
    std::string Start;
    std::string Stop;
    std::string Channel;
};

/// The programmes of a document by title.
std::map<std::string, TWrittenProgramme> ProgrammesByTitle(const std::string& text)
{
    std::map<std::string, TWrittenProgramme> found;
    // One position is carried through all the searches, so they must follow the order in which the
    // document writes things: start, stop, channel, then title. Looking for them in another order
    // would skip into the next programme.
    for (std::size_t at = 0;;) {
        TWrittenProgramme programme;
        programme.Start = Between(text, "<programme start=\"", "\"", at);
        // No further start attribute means that the last programme has been read.
        if (programme.Start.empty()) break;
        programme.Stop = Between(text, "stop=\"", "\"", at);
        programme.Channel = Between(text, "channel=\"", "\"", at);
        // The key is the title as it stands in the document, escapes included. A repeated title
        // would replace the earlier entry, so tests that use this map give their written
        // programmes different titles.
        found[Between(text, "<title lang=\"es\">", "</title>", at)] = programme;
    }
    return found;
}

std::vector<std::string> ChannelIds(const std::string& text)
{
    // The search text includes the element name, so the channel attributes of programmes are not
    // taken for ids. The ids come in document order.
    return ValuesAfter(text, "<channel id=\"");
}

/// One channel per programme, so that no stop is trimmed: the times alone.
struct TTimeCase
{
    // Serves as channel name, programme title and trace label, which lets the test find a row's
    // programme again by its name.
    const char* Name;
    // Provider's wall time before any hour bias is added; the duration is in minutes.
    double LocalStart;
    int Duration;
    const char* Start;
    const char* Stop;
};

// Madrid's clocks change at 01:00 UTC. Across the autumn change, 02:00 +0200 is 00:00 UTC, and 120
// minutes later it is 02:00 UTC, written 03:00 +0100. In spring, the skipped 02:30 counts as
// +0100, which is 01:30 UTC and therefore 03:30 +0200. The winter row lasts zero minutes, so its
// stop equals its start.
const TTimeCase MADRID_AUTUMN_2026[] = {
    {"summer evening", At(2026, 10, 24, 20, 0), 60, "20261024200000 +0200", "20261024210000 +0200"},
    {"before the change", At(2026, 10, 25, 1, 30), 20, "20261025013000 +0200", "20261025015000 +0200"},
    {"doubled hour is the first", At(2026, 10, 25, 2, 30), 10, "20261025023000 +0200", "20261025024000 +0200"},
    {"across the change", At(2026, 10, 25, 2, 0), 120, "20261025020000 +0200", "20261025030000 +0100"},
    {"after the change", At(2026, 10, 25, 3, 30), 30, "20261025033000 +0100", "20261025040000 +0100"},
    {"winter", At(2026, 10, 26, 9, 0), 0, "20261026090000 +0100", "20261026090000 +0100"},
    // A time the clocks skip counts with the offset before the change, and is written as that instant's local time.
    {"spring skipped hour", At(2026, 3, 29, 2, 30), 60, "20260329033000 +0200", "20260329043000 +0200"},
};

// Shifts the stored times by the bias the writer is told to remove, so the expected texts hold for
// any bias. With -5, 03:30 on 25 October is stored as 22:30 on the 24th, where +0200 is still in
// force; applying the zone before removing the bias would give the wrong offset.
void AddTimeCases(TStoreBuilder& guide, int hourBias)
{
    for (const TTimeCase& row : MADRID_AUTUMN_2026) {
        const std::uint16_t channel = guide.Channel(row.Name);
        guide.Programme(channel, IncHour(row.LocalStart, hourBias), static_cast<std::uint16_t>(row.Duration), row.Name);
    }
}

} // namespace

TEST(XmltvWriter, InstantsCarryTheOffsetInForceOnEachSideOfTheChange)
{
    // The machine's zone plays no part once the provider's is named; with none named it is the one used. The
    // hour bias the store carries is taken off before the zone applies.
    struct TRun
    {
        const char* Name;
        const char* MachineZone;
        const char* ProviderZone;
        int HourBias;
    };
    // All five runs expect the same texts. The second puts the machine in a zone far from the
    // provider's, and the third names no provider zone, so the machine's own must supply Madrid.
    for (const TRun run :
         {TRun{"UTC machine", "UTC", "Europe/Madrid", 0}, TRun{"other machine", "America/New_York", "Europe/Madrid", 0},
          TRun{"machine zone", "Europe/Madrid", "", 0}, TRun{"hour bias", "UTC", "Europe/Madrid", 3},
          TRun{"negative bias", "UTC", "Europe/Madrid", -5}}) {
        SCOPED_TRACE(run.Name);
        // Has to be a named object: the override must still be in force when the document is
        // composed, and it ends with this pass of the loop.
        const TZoneOverride machine(run.MachineZone);
        TStoreBuilder guide("Canal Demo");
        AddTimeCases(guide, run.HourBias);
        const TXmltvText text = Compose(guide, Options(run.ProviderZone, run.HourBias));
        const auto programmes = ProgrammesByTitle(text.Text);
        for (const TTimeCase& row : MADRID_AUTUMN_2026) {
            SCOPED_TRACE(row.Name);
            // Stops here if the programme is missing, because at() would throw on an unknown
            // title.
            ASSERT_TRUE(programmes.contains(row.Name)) << text.Text;
            EXPECT_EQ(programmes.at(row.Name).Start, row.Start);
            EXPECT_EQ(programmes.at(row.Name).Stop, row.Stop);
        }
        EXPECT_EQ(text.Counts.Programmes, std::size(MADRID_AUTUMN_2026));
        // Several rows overlap in time, but each has a channel to itself, so nothing is trimmed.
        EXPECT_EQ(text.Counts.Trimmed, 0u);
    }
}

// Sorted, the day reads First 10:00 to 11:30, Second 11:00 to 11:30, Same start 11:00 to 11:45,
// Last 11:30 to 15:30. First is cut back to 11:00; of the two that start at 11:00, the one added
// earlier stays.
TEST(XmltvWriter, OverlapsAreTrimmedAndSameStartsKeepTheFirst)
{
    TStoreBuilder guide("Canal Demo");
    const std::uint16_t channel = guide.Channel("Uno");
    // Added out of order: the writer follows the instants, not the list.
    guide.Programme(channel, At(2026, 11, 2, 11, 0), 30, "Second");
    guide.Programme(channel, At(2026, 11, 2, 10, 0), 90, "First");
    guide.Programme(channel, At(2026, 11, 2, 11, 0), 45, "Same start");
    guide.Programme(channel, At(2026, 11, 2, 11, 30), 240, "Last");
    const TXmltvText text = Compose(guide);
    const auto programmes = ProgrammesByTitle(text.Text);
    ASSERT_EQ(programmes.size(), 3u) << text.Text;
    EXPECT_EQ(programmes.at("First").Stop, "20261102110000 +0100");
    // Second ends exactly where Last begins. Touching is no overlap, so this stop does not add to
    // the trimmed count.
    EXPECT_EQ(programmes.at("Second").Stop, "20261102113000 +0100");
    // Nothing follows on the channel, so the full 240 minutes stand.
    EXPECT_EQ(programmes.at("Last").Stop, "20261102153000 +0100");
    EXPECT_FALSE(programmes.contains("Same start"));
    EXPECT_LT(text.Text.find("First"), text.Text.find("Second"));
    EXPECT_EQ(text.Counts.Trimmed, 1u);
    EXPECT_EQ(text.Counts.SameStart, 1u);
    EXPECT_NE(XmltvLeftOutNotice(text.Counts, "f.xmltv").find("1 starting with another programme"), std::string::npos);
    EXPECT_EQ(XmltvAdjustedNotice(text.Counts, "f.xmltv"),
              "In f.xmltv: 1 stop moved back to the start of the channel's next programme");
}

TEST(XmltvWriter, EmptyTitlesTakeTheThemeOrAreLeftOut)
{
    TStoreBuilder guide("Canal Demo");
    const std::uint16_t channel = guide.Channel("Uno");
    // A title of blanks and tabs counts as empty. The theme takes its place and is still written
    // as the category too.
    guide.Programme(channel, At(2026, 11, 2, 8, 0), 30, " \t ", "Noticias");
    guide.Programme(channel, At(2026, 11, 2, 9, 0), 30, "", "");
    // The opposite case: a title without a theme is kept and simply gets no category.
    guide.Programme(channel, At(2026, 11, 2, 10, 0), 30, "Titled", "");
    const std::uint16_t empty = guide.Channel("Nothing to show");
    // A title that is only a control character and a theme that is only a blank are both empty
    // once cleaned. This was the channel's one programme, so the channel disappears from the
    // document with it.
    guide.Programme(empty, At(2026, 11, 2, 9, 0), 30, "\x01", " ");
    const TXmltvText text = Compose(guide);
    EXPECT_NE(text.Text.find("<title lang=\"es\">Noticias</title>\n    <category lang=\"es\">Noticias</category>"),
              std::string::npos)
        << text.Text;
    // No empty category, title or description element, and no channel without programmes.
    EXPECT_EQ(text.Text.find("<category lang=\"es\"></category>"), std::string::npos);
    // Searched without the closing bracket, so that it also catches an element with a lang
    // attribute.
    EXPECT_EQ(text.Text.find("<desc"), std::string::npos);
    EXPECT_EQ(text.Text.find("Nothing to show"), std::string::npos);
    EXPECT_EQ(text.Counts.Programmes, 2u);
    EXPECT_EQ(text.Counts.TitleFromTheme, 1u);
    // The programme with two empty texts on the first channel and the one on the second channel.
    EXPECT_EQ(text.Counts.Untitled, 2u);
    EXPECT_EQ(text.Counts.Channels, 1u);
    EXPECT_EQ(XmltvLeftOutNotice(text.Counts, "f.xmltv"),
              "Programmes were left out of f.xmltv: 2 without a title or theme");
    EXPECT_EQ(XmltvAdjustedNotice(text.Counts, "f.xmltv"), "In f.xmltv: 1 empty title replaced by the theme");
}

TEST(XmltvWriter, TextsAreEscapedAndConvertedFromTheProviderCharset)
{
    struct TCase
    {
        const char* Name;
        TBroadcastCharset Charset;
        std::string Title;
        std::string Summary;
        // Both expected texts are in document form: UTF-8 with the escapes already applied.
        std::string WrittenTitle;
        std::string WrittenDescription;
    };
    // Byte 0x80 under Latin-1 is expected as the euro sign, not as a control character. Under
    // UTF-8 a stray 0xE9 is expected as the letter it has in Latin-1. A line break becomes a space
    // in a title but stays a single \n in a description, and trailing breaks go.
    const TCase cases[] = {
        {"markup", TBroadcastCharset::Latin1, "Cocina & Hogar <\"'>", "a & b < c", "Cocina &amp; Hogar &lt;&quot;'&gt;",
         "a &amp; b &lt; c"},
        {"latin-1", TBroadcastCharset::Latin1, "\xBFQu\xE9?", "Ni\xF1os\x80", "\xC2\xBFQu\xC3\xA9?",
         "Ni\xC3\xB1os\xE2\x82\xAC"},
        {"latin-9", TBroadcastCharset::Latin9, "5 \xA4", "\xBD", "5 \xE2\x82\xAC", "\xC5\x93"},
        {"utf-8", TBroadcastCharset::Utf8, "\xC2\xBFQu\xC3\xA9?", "mixed \xE9", "\xC2\xBFQu\xC3\xA9?",
         "mixed \xC3\xA9"},
        {"controls and breaks", TBroadcastCharset::Latin1, "One\x01\nline\x1B", "Two\r\nlines\x7F\r", "One line",
         "Two\nlines"},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TStoreBuilder guide("Canal Demo");
        Tprogram& programme = guide.Programme(guide.Channel("Uno"), At(2026, 11, 2, 8, 0), 30, row.Title, "Cine");
        guide.Summary(programme, row.Summary);
        TXmltvOptions options = Options();
        options.Output.Charset = row.Charset;
        const TXmltvText text = Compose(guide, options);
        EXPECT_NE(text.Text.find("<title lang=\"es\">" + row.WrittenTitle + "</title>"), std::string::npos)
            << text.Text;
        EXPECT_NE(text.Text.find("<desc lang=\"es\">" + row.WrittenDescription + "</desc>"), std::string::npos)
            << text.Text;
        // Searches the whole document: a CR LF pair must shrink to \n and a lone CR must not
        // survive.
        EXPECT_EQ(text.Text.find('\r'), std::string::npos);
    }
}

TEST(XmltvWriter, TheBroadcastTextIsWrittenNotTheCleanedOne)
{
    TStoreBuilder guide("Canal Demo");
    Tprogram& programme = guide.Programme(guide.Channel("Uno"), At(2026, 11, 2, 8, 0), 30, "Rock   Roll", "Cine");
    // Replaces just the broadcast form, leaving the title with its three blanks where the
    // ampersand was. The document must show the ampersand, so the writer has to read this field
    // first.
    programme.BroadcastTitle = "Rock & Roll";
    const TXmltvText text = Compose(guide);
    EXPECT_NE(text.Text.find(">Rock &amp; Roll</title>"), std::string::npos) << text.Text;
}

TEST(XmltvWriter, TheHeaderNamesGeneratorSourceAndDoctype)
{
    TStoreBuilder guide("Canal Demo");
    guide.Programme(guide.Channel("Uno"), At(2026, 11, 2, 8, 0), 30, "T");
    const TXmltvText text = Compose(guide);
    // rfind with position 0 can match only at the very start, so this checks that the document
    // begins with the header and not merely that it contains it.
    EXPECT_EQ(text.Text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                              "<tv generator-info-name=\"orbilista/9.9\" source-info-name=\"Canal Demo\">\n",
                              0),
              0u)
        << text.Text;
    // The second display name is the channel's number, 1 for the first channel in the store.
    EXPECT_NE(text.Text.find("<display-name>Uno</display-name>\n    <display-name>1</display-name>"),
              std::string::npos);
}

TEST(XmltvWriter, ChannelIdsComeFromServiceIdsOrTheNumberAndAreUnique)
{
    TStoreBuilder guide("Digital+ (Spain)");
    // Gives the channel its three ids through the index that Channel returned, and one programme,
    // because a channel without programmes is not listed. The name doubles as the title for the
    // lookup at the end.
    const auto add = [&guide](const char* name, std::uint16_t sid, std::uint16_t tsid, std::uint16_t nid) {
        const std::uint16_t channel = guide.Channel(name);
        TChannel& record = guide.Store().Channels[channel];
        record.ServiceId = sid;
        record.TransportStreamId = tsid;
        record.NetworkId = nid;
        guide.Programme(channel, At(2026, 11, 2, 8, 0), 30, name);
        return channel;
    };
    // A, C and D share all three ids, so the second and third gain ".2" and ".3" in store order. B
    // has only zeros and falls back to its channel number, 2. E shows that one id other than zero
    // is enough to use the triple.
    add("A", 30465, 1056, 1);
    add("B", 0, 0, 0);
    add("C", 30465, 1056, 1);
    add("D", 30465, 1056, 1);
    add("E", 0, 0, 7);
    TXmltvOptions options = Options();
    options.ProviderName = "Digital+ (Spain)";
    const TXmltvText text = Compose(guide, options);
    const std::vector<std::string> expected = {"30465-1056-1.digital-spain", "2.digital-spain",
                                               "30465-1056-1.digital-spain.2", "30465-1056-1.digital-spain.3",
                                               "0-0-7.digital-spain"};
    EXPECT_EQ(ChannelIds(text.Text), expected);
    for (const std::string& id : expected)
        EXPECT_TRUE(IsDottedId(id)) << id;
    const auto programmes = ProgrammesByTitle(text.Text);
    // Programmes must refer to the id after it was made unique; with the plain triple, C's
    // programme would land on channel A.
    EXPECT_EQ(programmes.at("C").Channel, "30465-1056-1.digital-spain.2");
}

TEST(XmltvWriter, SlugsAndLanguageTags)
{
    // Anything but letters and digits separates words: a run of such characters gives one hyphen,
    // none at either end, and a name with nothing left becomes "provider". The byte 0xF1 separates
    // as well, which gives "ca-al".
    const std::pair<const char*, const char*> slugs[] = {{"Canal Demo", "canal-demo"},
                                                         {"Digital+", "digital"},
                                                         {"  TV  3 ", "tv-3"},
                                                         {"***", "provider"},
                                                         {"", "provider"},
                                                         {"Ca\xF1"
                                                          "al",
                                                          "ca-al"}};
    for (const auto& [name, slug] : slugs)
        EXPECT_EQ(ProviderSlug(name), slug) << name;
    // Values that are not shaped like a tag fall back to "es": a first part of one letter or of
    // nine, a digit in front, a blank or quote inside, or a hyphen at the end.
    const std::pair<const char*, const char*> languages[] = {
        {"es", "es"},       {"en-GB", "en-GB"}, {"ca-valencia", "ca-valencia"},
        {"", "es"},         {"e", "es"},        {"e s", "es"},
        {"es-", "es"},      {"1a", "es"},       {"fr\"", "es"},
        {"abcdefghi", "es"}};
    for (const auto& [configured, written] : languages)
        EXPECT_EQ(XmltvLanguage(configured), written) << configured;
}

TEST(XmltvWriter, AnUnknownZoneFailsTheWriteAndKeepsTheOldFile)
{
    TTempFolder folder;
    // The earlier guide must be in place before the failed write, so that the last check can tell
    // an untouched file from a missing or emptied one.
    folder.Write("Canal Demo.xmltv", "old");
    TStoreBuilder guide("Canal Demo");
    guide.Programme(guide.Channel("Uno"), At(2026, 11, 2, 8, 0), 30, "T");
    const std::vector<TSelectedChannel> channels = AllStoreChannels(guide.Store());
    const TXmltvText text = ComposeXmltv(guide.Store(), channels, Options("Europe/Atlantis"));
    // Failure leaves the text empty and puts the reason in Problem, naming the key and section the
    // user has to correct.
    EXPECT_EQ(text.Text, "");
    EXPECT_EQ(text.Problem, "Unknown time zone \"Europe/Atlantis\" (key \"TimeZone\" of the section [Canal Demo])");
    const TXmltvWriteResult written =
        WriteXmltv(guide.Store(), channels, Options("Europe/Atlantis"), folder / "Canal Demo.xmltv");
    EXPECT_FALSE(written.Ok);
    EXPECT_NE(written.Message.find("Canal Demo.xmltv"), std::string::npos) << written.Message;
    EXPECT_EQ(folder.Read("Canal Demo.xmltv"), "old");
}

TEST(XmltvWriter, ARefusedWriteFailsNamingTheFile)
{
    TTempFolder folder;
    // A directory already holds the target's name, so no file can be put there, though the guide
    // itself composes without a problem.
    std::filesystem::create_directory(folder / "taken.xmltv");
    TStoreBuilder guide("Canal Demo");
    guide.Programme(guide.Channel("Uno"), At(2026, 11, 2, 8, 0), 30, "T");
    const TXmltvWriteResult written =
        WriteXmltv(guide.Store(), AllStoreChannels(guide.Store()), Options(), folder / "taken.xmltv");
    EXPECT_FALSE(written.Ok);
    EXPECT_NE(written.Message.find("taken.xmltv"), std::string::npos) << written.Message;
}

TEST(XmltvWriter, ADocumentOfManyPiecesIsWrittenWholeOrNotAtAll)
{
    // Far more than one piece of the sink, with texts converted and escaped across the pieces' ends.
    TStoreBuilder guide("Canal Demo");
    const std::uint16_t channel = guide.Channel("Uno & \xD1");
    // Half-hour programmes at half-hour steps fill 62.5 days without overlap, so all 3000 are
    // written and none is trimmed.
    for (int i = 0; i < 3000; ++i) {
        Tprogram& programme = guide.Programme(channel, At(2026, 11, 2, 0, 0) + i / 48.0, 30,
                                              "Pel\xED"
                                              "cula <" +
                                                  std::to_string(i) + ">",
                                              "Cine \x93negro\x94");
        // The two runs of 200 characters alone bring 3000 summaries past a million characters, and
        // the 0xE9 bytes and the quote have to be converted or escaped along the way.
        guide.Summary(programme, std::string(200, 'x') + " \"\r\n " + std::string(200, static_cast<char>(0xE9)));
    }
    const std::vector<TSelectedChannel> channels = AllStoreChannels(guide.Store());
    const TXmltvText expected = Compose(guide);
    // Secures the premise of the test: with a smaller document, writing in pieces would hardly be
    // exercised.
    ASSERT_GT(expected.Text.size(), 1'000'000u);
    TTempFolder folder;
    const std::filesystem::path target = folder / "guide.xmltv";

    const TXmltvWriteResult written = WriteXmltv(guide.Store(), channels, Options(), target);
    ASSERT_TRUE(written.Ok) << written.Message;
    // Count is the number of bytes in the file, so it must equal the length of the text composed
    // in memory.
    EXPECT_EQ(written.Count, expected.Text.size());
    EXPECT_EQ(written.Counts.Programmes, 3000u);
    EXPECT_TRUE(folder.Read("guide.xmltv") == expected.Text);

    // Cut short by the file size limit half-way: the file written before stays, with the one-shot write's message.
    folder.Write("guide.xmltv", "old");
    // Both results are declared outside the block so that they can be checked after the limit has
    // been lifted.
    TXmltvWriteResult cut;
    TFileResult whole;
    {
        // Holds for the two writes in this block only. Half the document's size lets the write
        // begin and makes it fail on the way.
        const TFileSizeLimit limit(expected.Text.size() / 2);
        cut = WriteXmltv(guide.Store(), channels, Options(), target);
        // The same text written in one go under the same limit supplies the message to expect, so
        // no system error text is spelled out in the test.
        whole = WriteFileAtomically(target, expected.Text);
    }
    EXPECT_FALSE(cut.Ok);
    EXPECT_EQ(cut.Message, whole.Message);
    // The counts describe the whole guide even though the file was cut short.
    EXPECT_EQ(cut.Counts.Programmes, 3000u);
    EXPECT_EQ(folder.Read("guide.xmltv"), "old");
    // The temporary file next to the target must be gone after the failure as well.
    EXPECT_FALSE(std::filesystem::exists(folder / ".guide.xmltv.tmp"));
}

TEST(XmltvWriter, DatesOutsideTheYearsAreLeftOutAndCounted)
{
    TStoreBuilder guide("Canal Demo");
    const std::uint16_t channel = guide.Channel("Uno");
    // The start still lies in the year 9999, but 120 minutes later it is 01:00 in the year 10000.
    // A stop out of range is enough to leave the programme out.
    guide.Programme(channel, At(9999, 12, 31, 23, 0), 120, "Past the year 9999");
    // Given as a raw day number, some 1,900 years back, far enough to fall before the year 1.
    guide.Programme(channel, -700000.0, 30, "Before the year 1");
    guide.Programme(channel, At(2026, 11, 2, 8, 0), 30, "Kept");
    const TXmltvText text = Compose(guide);
    EXPECT_EQ(text.Counts.Programmes, 1u);
    EXPECT_EQ(text.Counts.BadTime, 2u);
    EXPECT_NE(XmltvLeftOutNotice(text.Counts, "f").find("2 with a start or stop outside"), std::string::npos);
}
