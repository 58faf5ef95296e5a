// The guide file reader: a round trip through the writer, the line layout and its edge cases, the favourites
// merge, the capacity limits and the failures with what they leave in the store.
#include "UXmlGuideReader.h"

#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UXmlGuideReaderText.h"
#include "UXmlGuideWriter.h"

#include "../support/UProcessFaults.h"
#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One millisecond as a fraction of a day, the unit of the stored start times. Clock times are
// seldom exact binary fractions of a day, so starts that went through text and the hour bias are
// compared within this tolerance.
constexpr double MS = 1.0 / 86'400'000.0;
const std::string HEADER = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                           "\r\n"
                           "<tv generator-info-name=\"ORBIlista - kelvo mod \">\r\n";
// The truncation rows cut this line by bytes: 2 off the end remove only the CR LF, 4 leave "</t".
// A change to its text or line end changes what those rows test.
const std::string FOOTER = "</tv>\r\n";

// Gives three lines, which the expected line numbers rely on. Id and name go in unescaped, so a
// row can place markup inside a name to see where the reader cuts it.
std::string Channel(const std::string& id, const std::string& name)
{
    return "<channel id=\"" + id + "\">\r\n<display-name>" + name + "</display-name>\r\n</channel>\r\n";
}

/// A programme element: its line with the given attributes, then the body lines as given.
std::string Programme(const std::string& attributes, const std::string& body = "<title>T</title>\r\n")
{
    // The body must bring its own line ends. With the default title the element takes three lines,
    // with an empty body two, and the expected error line numbers depend on which one is used.
    return "<programme " + attributes + ">\r\n" + body + "</programme>\r\n";
}

// Copies the channel's list in the store's order, so that one comparison checks both which
// programmes it holds and how they are sorted. The values are programme numbers, which start at 1.
std::vector<std::uint16_t> EventsOf(const TEpgStore& store, std::size_t channel)
{
    const auto events = store.Events(channel);
    return {events.begin(), events.end()};
}

// GoogleTest builds a new fixture for each test, so every test starts with its own store and
// folder. Within a test nothing is reset unless the test does it, and the merge test depends on
// that.
class XmlGuideReader : public ::testing::Test
{
protected:
    // The reference is bound to the object m_storage owns, so m_storage has to stay declared
    // before store: members are initialised in declaration order, whatever the order in this list.
    XmlGuideReader() : m_storage(std::make_unique<TEpgStore>()), store(*m_storage) {}

    // Passes the store's current channel count as the offset, the only value the reader accepts. A
    // second call without a reset in between therefore merges: after a file with three channels
    // the next one starts at slot 4.
    TFileResult Load(const std::string& bytes, int hourBias = 0, const std::string& name = "guide.xml")
    {
        folder.Write(name, bytes);
        return LoadXmlGuide(store, folder / name, store.ChannelCount, hourBias, names);
    }

    // Builds the path the same way Load does, so the expected messages can be compared whole
    // instead of searched for a part.
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }

private:
    std::unique_ptr<TEpgStore> m_storage;

protected:
    TEpgStore& store;
    TTempFolder folder;
    // Starts with a stale entry so that a call which fails early can be seen to empty the list; an
    // initially empty vector would hide a missing clear.
    std::vector<std::string> names{"left from an earlier call"};
};

// Writes a small guide with the real writer and reads it back with the same hour bias. The values
// are picked so that each loss on the way shows: seconds, lengths over a day, text after a "<",
// the theme index and absent summaries.
TEST_F(XmlGuideReader, ReadsBackWhatTheWriterWroteWithTheKnownDifferences)
{
    auto sourceStorage = std::make_unique<TEpgStore>();
    TEpgStore& source = *sourceStorage;
    source.Reset(EncodeDateTime(2005, 3, 12, 8, 0, 0, 0));
    // The first name carries trailing padding, which has to be gone after the round trip.
    for (const char* name : {"Canal Uno       ", "Dos", "Tres"})
        source.Channels[source.AppendChannel()].ChannelName = name;
    // Appends one programme and files it under its channel. The slots are numbered 1, 2, 3 in call
    // order, and the expected values further down are indexed by the same numbers.
    const auto add = [&](std::uint8_t channel, double start, std::uint16_t duration, const char* title,
                         std::uint32_t key, std::uint32_t id, const char* summary) {
        const std::uint16_t k = source.AppendProgram();
        Tprogram& p = source.Programs[k];
        p = Tprogram{};
        p.ChannelIndex = channel;
        // A value other than 0, because the index does not survive the file: the theme text comes
        // back but the index is expected to be 0.
        p.ThemeIndex = 7;
        p.StartTime = start;
        p.Duration = duration;
        p.Title = title;
        p.ThemeText = "cine";
        p.EventKey = key;
        p.ProgramId = id;
        // Only programmes with a text take a summary slot, so the source ends up with two
        // summaries for three programmes, while the loaded store has three.
        if (summary) {
            p.SummaryFlag = true;
            p.SummaryIndex = source.AppendSummary();
            // The summary refers to the programme by its id here, 123 for the first one. After
            // loading, the same field holds the programme's number instead, 1.
            source.Summaries[p.SummaryIndex] = {id, summary, {}};
        }
        source.AddEvent(channel, k);
    };
    // The key is 2^32 - 1, the largest 32-bit value, and would come back wrong if it were read as
    // a signed 32-bit number. The 15 seconds and the tag in the title are both expected to be
    // lost.
    add(1, EncodeDateTime(2005, 3, 12, 20, 30, 15, 0), 90, "Cine <b>", 4'294'967'295u, 123, "Line one\r\nLine two");
    // 1500 minutes are 25 hours, so the written stop is one clock hour after the start on the next
    // day, and the length comes back as 1500 - 1440 = 60. The missing summary is written out as a
    // text of its own.
    add(1, EncodeDateTime(2005, 3, 12, 22, 0, 0, 0), 1500, "Late", 5, 124, nullptr);
    // Key 0 is a real value and must come back as 0. It must not be replaced by the programme's
    // number, which is what a missing key gets.
    add(2, EncodeDateTime(2005, 3, 12, 19, 0, 0, 0), 45, "Noticias", 0, 200, "Hoy <b>x</b>");
    const auto file = folder / "Demo.xml";
    // The bias of 2 given here is taken off each start, 20:30 becoming 18:30 in the file. The load
    // below needs the same bias to arrive at the original times.
    ASSERT_TRUE(WriteXmlGuide(source, AllStoreChannels(source), 2, " +0100", file).Ok);

    const TFileResult result = LoadXmlGuide(store, file, 0, 2, names);

    ASSERT_TRUE(result.Ok) << result.Message;
    EXPECT_EQ(result.Count, 3u);
    // The ids are the ones the writer made up, the channel numbers padded to eight digits, and not
    // the channel names.
    EXPECT_EQ(names, (std::vector<std::string>{"00000001", "00000002", "00000003"}));
    ASSERT_EQ(store.ChannelCount, 3);
    EXPECT_EQ(store.Channels[1].ChannelName, "Canal Uno"); // cleaned by the writer
    EXPECT_EQ(store.Channels[3].ChannelName, "Tres");
    ASSERT_EQ(store.ProgramCount, 3);
    // One summary per programme, although the source held only two: the reader adds one for the
    // programme that had none.
    EXPECT_EQ(store.SummaryCount, 3);
    EXPECT_EQ(EventsOf(store, 1), (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(EventsOf(store, 2), (std::vector<std::uint16_t>{3}));
    EXPECT_TRUE(EventsOf(store, 3).empty());
    // The id list follows the order of reading and counts from 0, whereas programme numbers count
    // from 1.
    EXPECT_EQ(std::vector<std::uint32_t>(store.ProgramIdList.Ids().begin(), store.ProgramIdList.Ids().end()),
              (std::vector<std::uint32_t>{123, 124, 200}));

    struct TExpected
    {
        std::uint8_t channel;
        double start; // seconds dropped, the hour bias added back
        std::uint8_t hour, minute, day;
        std::uint16_t duration;
        const char* title;
        std::uint32_t key, id;
        const char* text;
    };
    // Start and hour differ on purpose: the first row starts at 20:30 with the bias added but
    // keeps hour 18 from the file. Day 6 is Saturday, 12 March 2005. "No description" comes from
    // the writer; a programme read without a description gets an empty text.
    const TExpected expected[] = {
        {1, EncodeDateTime(2005, 3, 12, 20, 30, 0, 0), 18, 30, 6, 90, "Cine ", 4'294'967'295u, 123,
         "Line one\r\nLine two"},
        {1, EncodeDateTime(2005, 3, 12, 22, 0, 0, 0), 20, 0, 6, 60, "Late", 5, 124, "No description"},
        {2, EncodeDateTime(2005, 3, 12, 19, 0, 0, 0), 17, 0, 6, 45, "Noticias", 0, 200, "Hoy "},
    };
    for (std::uint16_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE("programme " + std::to_string(k));
        const TExpected& e = expected[k - 1];
        const Tprogram& p = store.Programs[k];
        EXPECT_EQ(p.ChannelIndex, e.channel);
        EXPECT_NEAR(p.StartTime, e.start, MS);
        EXPECT_EQ(p.Hour, e.hour); // as written, without the bias
        EXPECT_EQ(p.Minute, e.minute);
        EXPECT_EQ(p.Day, e.day);
        EXPECT_EQ(p.Duration, e.duration); // 1500 minutes come back modulo 24 hours
        EXPECT_EQ(p.Title, e.title);       // cut before a "<"
        EXPECT_EQ(p.ThemeText, "cine");
        EXPECT_EQ(p.ThemeIndex, 0);
        EXPECT_EQ(p.EventKey, e.key);
        EXPECT_EQ(p.ProgramId, e.id);
        EXPECT_TRUE(p.SummaryFlag);
        // Programme and summary numbers run in step, because every stored programme also takes one
        // summary slot.
        ASSERT_EQ(p.SummaryIndex, k);
        EXPECT_EQ(store.Summaries[k].ProgramId, k); // its own number, not the programme's id
        EXPECT_EQ(store.Summaries[k].Text, e.text);
    }
}

// Each row is one small file, loaded into a reset store and judged by its own check. Most files
// are spelled out with the helpers above, since the writer would never produce these layouts.
TEST_F(XmlGuideReader, ReadsTheLineLayoutAndItsEdgeCases)
{
    using TCheck = std::function<void(const TEpgStore&, const std::vector<std::string>&)>;
    struct TRow
    {
        const char* name;
        std::string file;
        int hourBias;
        TCheck check;
        // Runs after the reset and before the load, to leave old values in the slots. It is empty
        // by default, and the loop tests for that because calling an empty std::function throws.
        std::function<void(TEpgStore&)> prepare = {};
    };
    // Declared before the table because rows capture it by reference; it has to outlive the loop
    // that runs their checks.
    const auto start = [](const TEpgStore& s, std::uint16_t k) { return s.Programs[k].StartTime; };
    const std::vector<TRow> rows = {
        {"an empty file leaves the store empty", "", 0,
         [](const TEpgStore& s, const std::vector<std::string>& ids) {
             // An empty file still counts as a successful load; that it is incomplete shows only
             // in the warning, which another test covers.
             EXPECT_EQ(s.ChannelCount, 0);
             EXPECT_EQ(s.ProgramCount, 0);
             EXPECT_TRUE(ids.empty());
             EXPECT_EQ(LoadTotalsTexts(s), (std::array<std::string, 2>{"  Channels : 0", "  Events : 0"}));
         }},
        {"only the declaration and the end", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n</tv>\r\n", 0,
         [](const TEpgStore& s, const std::vector<std::string>&) {
             EXPECT_EQ(LoadTotalsTexts(s), (std::array<std::string, 2>{"  Channels : 0", "  Events : 0"}));
         }},
        {"missing stops take the gap to the next programme read, whatever its channel",
         HEADER + Channel("1", "A") + Channel("2", "B") + Programme("channel=\"1\" start=\"200503121000\"") +
             Programme("channel=\"1\" start=\"200503121030\"") + Programme("channel=\"2\" start=\"200503121115\"") +
             FOOTER,
         0,
         [](const TEpgStore& s, const std::vector<std::string>&) {
             // From 10:00 to 10:30 is 30 minutes, and from 10:30 on channel 1 to 11:15 on channel
             // 2 is 45. The gap is taken in reading order, not along each channel's sorted list.
             EXPECT_EQ(s.Programs[1].Duration, 30);
             EXPECT_EQ(s.Programs[2].Duration, 45);
             EXPECT_EQ(s.Programs[3].Duration, 0); // the last one of the file keeps 0
         }},
        {"a title is cut to its first 1000 bytes; category and description are not",
         HEADER + Channel("1", "A") +
             Programme("channel=\"1\" start=\"200503121000\"", "<title>" + std::string(1000, 'a') + "</title>\r\n") +
             Programme("channel=\"1\" start=\"200503121100\"",
                       "<title>" + std::string(1000, 'b') + std::string(9000, 'B') + "</title>\r\n<category>" +
                           std::string(5000, 'c') + "</category>\r\n<desc>" + std::string(5000, 'd') + "</desc>\r\n") +
             FOOTER,
         0,
         [](const TEpgStore& s, const std::vector<std::string>&) {
             // Exactly 1000 bytes are kept whole. In the second title the bytes past the limit are
             // capitals, so keeping the wrong end or one byte too many would show.
             EXPECT_EQ(s.Programs[1].Title, std::string(1000, 'a'));
             EXPECT_EQ(s.Programs[2].Title, std::string(1000, 'b'));
             EXPECT_EQ(s.Programs[2].ThemeText, std::string(5000, 'c'));
             // The summary is found by the programme's number, as both are numbered together.
             EXPECT_EQ(s.Summaries[2].Text, std::string(5000, 'd'));
         }},
        {"the duration is the distance modulo 24 hours",
         HEADER + Channel("1", "A") +
             Programme("channel=\"1\" start=\"20050312230000 +0100\" stop=\"20050313010000 +0100\"") +
             Programme("channel=\"1\" start=\"20050312230000 +0100\" stop=\"20050312220000 +0100\"") +
             Programme("channel=\"1\" start=\"20050312230000 +0100\" stop=\"20050312230059 +0100\"") + FOOTER,
         0,
         [](const TEpgStore& s, const std::vector<std::string>&) {
             // 23:00 to 01:00 crosses midnight and gives 120. The next one stops at 22:00, an hour
             // before its start, and gives 60 and not 1380: the distance has no sign.
             EXPECT_EQ(s.Programs[1].Duration, 120);
             EXPECT_EQ(s.Programs[2].Duration, 60); // stop before start
             EXPECT_EQ(s.Programs[3].Duration, 0);  // seconds are not read
         }},
        {"the hour bias moves a start across the year end",
         HEADER + Channel("1", "A") + Programme("channel=\"1\" start=\"200412312330\" stop=\"200501010030\"") + FOOTER,
         1,
         [&](const TEpgStore& s, const std::vector<std::string>&) {
             // 23:30 on 31 December 2004 plus one hour is 00:30 on 1 January 2005.
             EXPECT_NEAR(start(s, 1), EncodeDateTime(2005, 1, 1, 0, 30, 0, 0), MS);
             // The weekday follows the start with the bias, Saturday 1 January. The day written in
             // the file was a Friday, which would be 5. Hour and minute below stay as written, so
             // the two sides of midnight mix in one record.
             EXPECT_EQ(s.Programs[1].Day, 6);
             EXPECT_EQ(s.Programs[1].Hour, 23);
             EXPECT_EQ(s.Programs[1].Minute, 30);
             // Both ends are taken as written, 23:30 to 00:30, so the bias has no part in the
             // length.
             EXPECT_EQ(s.Programs[1].Duration, 60);
         }},
        {"each channel's list is sorted by start",
         HEADER + Channel("1", "A") + Channel("2", "B") + Programme("channel=\"1\" start=\"200503121200\"") +
             Programme("channel=\"2\" start=\"200503120900\"") + Programme("channel=\"1\" start=\"200503121000\"") +
             Programme("channel=\"1\" start=\"200503121100\"") + FOOTER,
         0,
         [](const TEpgStore& s, const std::vector<std::string>&) {
             // Programmes 3, 4 and 1 start at 10:00, 11:00 and 12:00. Only the channel's list is
             // sorted; the programmes keep the numbers they got when read.
             EXPECT_EQ(EventsOf(s, 1), (std::vector<std::uint16_t>{3, 4, 1}));
             EXPECT_EQ(EventsOf(s, 2), std::vector<std::uint16_t>{2});
         }},
        {"a channel declared after its programme is not its channel",
         HEADER + Programme("channel=\"A\" start=\"200503121000\"") + Channel("A", "Late") + FOOTER, 0,
         [](const TEpgStore& s, const std::vector<std::string>& ids) {
             // The channel is added although it comes late, and the programme is stored although
             // its id was unknown. Ids are resolved when the programme is read and not looked up
             // again afterwards.
             EXPECT_EQ(s.ChannelCount, 1);
             EXPECT_EQ(ids, std::vector<std::string>{"A"});
             ASSERT_EQ(s.ProgramCount, 1);
             EXPECT_EQ(s.Programs[1].ChannelIndex, 0);
             EXPECT_TRUE(EventsOf(s, 1).empty());
         }},
        {"channel ids ignore letter case and a repeated id stays with its first channel",
         HEADER + Channel("abc", "One") + Channel("ABC", "Two") + Channel("\xC9TE", "Three") +
             Programme("channel=\"aBc\"") + Programme("channel=\"\xE9te\"") + Programme("channel=\"abcd\"") + FOOTER,
         0,
         [](const TEpgStore& s, const std::vector<std::string>& ids) {
             // The ids are handed back in their original spelling, repeats included, one for each
             // channel line.
             EXPECT_EQ(ids, (std::vector<std::string>{"abc", "ABC", "\xC9TE"}));
             EXPECT_EQ(s.Channels[2].ChannelName, "Two");
             // "aBc" matches both "abc" and "ABC" and goes to the first.
             EXPECT_EQ(EventsOf(s, 1), std::vector<std::uint16_t>{1});
             EXPECT_TRUE(EventsOf(s, 2).empty());
             // The bytes C9 and E9 are a capital and a small e with acute accent in ISO-8859-1, so
             // case is ignored beyond the ASCII letters.
             EXPECT_EQ(EventsOf(s, 3), std::vector<std::uint16_t>{2});
             EXPECT_EQ(s.Programs[3].ChannelIndex, 0); // an undeclared id
         }},
        {"missing attributes take their defaults; names ignore case; a blank before = hides one",
         HEADER + "<programme >\r\n</programme>\r\n" +
             Programme("START=\"200001010130\" ppv =\"7\" Id=\"-1\" stop=\"200001010200\"") +
             Programme("start=\"200001010300\" ppv=\"+12\" id=\"4294967297\"") + FOOTER,
         0,
         [&](const TEpgStore& s, const std::vector<std::string>&) {
             // Without a start attribute the programme begins at midnight on 1 January 2000.
             EXPECT_NEAR(start(s, 1), EncodeDateTime(2000, 1, 1, 0, 0, 0, 0), MS);
             // The next start is 01:30, hence 90 minutes: a defaulted start takes part in the gap
             // like a written one.
             EXPECT_EQ(s.Programs[1].Duration, 90); // filled from the next start
             EXPECT_EQ(s.Programs[1].EventKey, 1);  // the programme's own number
             EXPECT_EQ(s.Programs[1].ProgramId, 1);
             EXPECT_EQ(s.Programs[1].ChannelIndex, 0);
             EXPECT_EQ(s.Programs[1].Title, "");
             EXPECT_NEAR(start(s, 2), EncodeDateTime(2000, 1, 1, 1, 30, 0, 0), MS);
             EXPECT_EQ(s.Programs[2].Duration, 30);
             // The blank in "ppv =" splits name and sign into two tokens, so "ppv=" is never found
             // and the key falls back to the programme's number 2, not the 7 that was written.
             EXPECT_EQ(s.Programs[2].EventKey, 2);
             EXPECT_EQ(s.Programs[2].ProgramId, 4'294'967'295u); // low 32 bits of -1
             // A leading plus sign is accepted.
             EXPECT_EQ(s.Programs[3].EventKey, 12);
             EXPECT_EQ(s.Programs[3].ProgramId, 1); // low 32 bits of 2^32 + 1
             // Position 1 is the second programme, as this list counts from 0. It holds the same
             // 32-bit value as the programme itself.
             EXPECT_EQ(s.ProgramIdList.At(1), 4'294'967'295u);
         }},
        {"title, category and description are known by their line endings",
         HEADER +
             Programme("start=\"200503121000\"", "<category>cine</category>\r\n<title>Moby</title>\r\n"
                                                 "<other>ignored</other>\r\n<desc>One line</desc>\r\n") +
             Programme("start=\"200503121100\"", "<desc>Call me Ishmael, said the whale>\r\n"
                                                 "second line ends in me>\r\nlast</desc>\r\n<title>Dick</title>\r\n") +
             Programme("start=\"200503121200\"", "  <desc>Indented\r\n  two</desc>\r\n") + FOOTER,
         0,
         [](const TEpgStore& s, const std::vector<std::string>&) {
             // The category stands before the title here, and an unknown element lies between
             // title and description: neither the order nor extra lines matter.
             EXPECT_EQ(s.Programs[1].Title, "Moby");
             EXPECT_EQ(s.Programs[1].ThemeText, "cine");
             EXPECT_EQ(s.Summaries[1].Text, "One line");
             // A first description line ending in "le>" stays part of the description.
             EXPECT_EQ(s.Programs[2].Title, "Dick");
             // The second line ends in "me>", as the closing programme line does. Inside an open
             // description that must not end the programme, or the last line and the title "Dick"
             // would be lost.
             EXPECT_EQ(s.Summaries[2].Text, "Call me Ishmael, said the whale>\r\nsecond line ends in me>\r\nlast");
             // Leading blanks before the opening tag do not eat into the text.
             EXPECT_EQ(s.Summaries[3].Text, "Indented\r\n  two");
         }},
        {"LF alone ends a line, CR is dropped everywhere, Ctrl-Z ends the file",
         "<tv>\n<channel id=\"1\">\n<display-name>Ca\rnal</display-name>\r\r\n</channel>\n"
         "<programme channel=\"1\"\r start=\"200503121000\">\n<title>Ti\rtle</title>\r\n</programme>\n\x1a" +
             Programme("channel=\"1\" start=\"200503121100\"") + FOOTER,
         0,
         [](const TEpgStore& s, const std::vector<std::string>&) {
             // The CR in the middle of the name disappears without splitting the line.
             EXPECT_EQ(s.Channels[1].ChannelName, "Canal");
             // The second programme stands after the Ctrl-Z and is not read.
             ASSERT_EQ(s.ProgramCount, 1);
             EXPECT_EQ(s.Programs[1].ChannelIndex, 1);
             EXPECT_EQ(s.Programs[1].Title, "Title");
         }},
        {"a file that ends inside a programme leaves its last line unread",
         HEADER + "<programme start=\"200503121000\">\r\n<category>cine</category>\r\n<title>Cut</title>", 0,
         [](const TEpgStore& s, const std::vector<std::string>&) {
             // The programme is stored even though its closing line never came. Its title line has
             // no line end and is the last of the file, so the title stays empty.
             ASSERT_EQ(s.ProgramCount, 1);
             EXPECT_EQ(s.Programs[1].ThemeText, "cine");
             EXPECT_EQ(s.Programs[1].Title, "");
         }},
        {"a description that never closes takes the rest of the file",
         HEADER + "<programme start=\"200503121000\">\r\n<desc>open\r\n</programme>\r\n" +
             Programme("start=\"200503121100\"") + FOOTER,
         0,
         [](const TEpgStore& s, const std::vector<std::string>&) {
             // The second programme was swallowed as description text and does not count.
             ASSERT_EQ(s.ProgramCount, 1);
             // The text takes in the closing line of its own programme and the whole next one, but
             // stops before the file's last line, "</tv>".
             EXPECT_EQ(s.Summaries[1].Text, "open\r\n</programme>\r\n<programme start=\"200503121100\">\r\n"
                                            "<title>T</title>\r\n</programme>\r\n");
         }},
        {"a channel line takes whatever follows as its display-name line",
         HEADER + "<channel id=\"1\">\r\nNo tags here\r\n" + Channel("2", "Two <b>bold</b>") + FOOTER, 0,
         [](const TEpgStore& s, const std::vector<std::string>&) {
             // The first channel has no closing line either; the reader still recognises the
             // channel line that comes next.
             EXPECT_EQ(s.ChannelCount, 2);
             EXPECT_EQ(s.Channels[1].ChannelName, "No tags here");
             EXPECT_EQ(s.Channels[2].ChannelName, "Two ");
         }},
        {"fields left in reused slots are all replaced",
         HEADER + Channel("1", "A") + Programme("channel=\"1\" start=\"200503121000\"", "") + FOOTER, 0,
         [](const TEpgStore& s, const std::vector<std::string>&) {
             // The slot was filled with other values before the load. A field the reader forgot to
             // set would show its old 9 or "old" text here.
             const Tprogram& p = s.Programs[1];
             EXPECT_EQ(p.ThemeIndex, 0);
             EXPECT_EQ(p.Title, "");
             EXPECT_EQ(p.ThemeText, "");
             EXPECT_EQ(p.Duration, 0);
             EXPECT_EQ(s.Summaries[1].Text, "");
             EXPECT_EQ(s.Summaries[1].ProgramId, 1);
             EXPECT_EQ(s.Channels[1].ServiceId, 0);
             // No broadcast text of an earlier scan shows through the loaded guide's texts.
             EXPECT_EQ(p.BroadcastTitle, "");
             EXPECT_EQ(p.BroadcastTheme, "");
             EXPECT_EQ(s.Summaries[1].BroadcastText, "");
         },
         [](TEpgStore& s) {
             // What a rejected record of an earlier writer leaves behind in the slots past the counts.
             s.Programs[1] = {9,
                              9,
                              9,
                              9,
                              9,
                              false,
                              99,
                              "old",
                              9,
                              9,
                              9,
                              1.0,
                              "old theme",
                              "old broadcast title",
                              "old broadcast theme"};
             // The slots are written directly, without an append, so the counts stay at 0 and the
             // load takes these same slots as its first ones.
             s.Summaries[1] = {77, "old text", "old broadcast text"};
             s.Channels[1].ServiceId = 1234;
         }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Also brings the channel count back to 0, which Load passes on as the offset; without it
        // each row would merge into the one before.
        store.Reset(0);
        if (row.prepare) row.prepare(store);
        const TFileResult result = Load(row.file, row.hourBias);
        // An ASSERT in the test body ends the whole test, so the remaining rows do not run. One
        // inside a check only leaves that check, and the loop goes on.
        ASSERT_TRUE(result.Ok) << result.Message;
        EXPECT_EQ(result.Count, store.ProgramCount);
        // Holds for every row, also for programmes without a description: they get a summary with
        // an empty text.
        EXPECT_EQ(store.SummaryCount, store.ProgramCount);
        row.check(store, names);
    }
}

// Loads two files without a reset between them. Both use the ids 00000001 and 00000002, so a
// lookup that reached back into the first file would put the second file's programmes on the wrong
// channels.
TEST_F(XmlGuideReader, MergesFavouritesFilesAfterTheChannelsAlreadyLoaded)
{
    const std::string first = HEADER + Channel("00000001", "A1") + Channel("00000002", "A2") +
                              Channel("00000003", "A3") + Programme("channel=\"00000003\" start=\"200503121000\"") +
                              Programme("channel=\"00000001\" start=\"200503121100\"") + FOOTER;
    // Ids need only be unique within one file.
    const std::string second = HEADER + Channel("00000001", "B1") + Channel("00000002", "B2") +
                               Programme("channel=\"00000002\" start=\"200503122100\" stop=\"200503122200\"") +
                               Programme("channel=\"00000001\" start=\"200503122000\" stop=\"200503122030\"") + FOOTER;
    // This load starts at channel 0 and leaves three channels; the next one gets the offset 3, so
    // its channels take slots 4 and 5.
    ASSERT_TRUE(Load(first, 0, "a.xml.fav").Ok);
    const TFileResult result = Load(second, 0, "b.xml.fav");

    ASSERT_TRUE(result.Ok) << result.Message;
    EXPECT_EQ(result.Count, 2u);
    // Only the ids of the last file: each load replaces the list and does not append to it.
    EXPECT_EQ(names, (std::vector<std::string>{"00000001", "00000002"}));
    ASSERT_EQ(store.ChannelCount, 5);
    EXPECT_EQ(store.Channels[4].ChannelName, "B1");
    EXPECT_EQ(store.Channels[5].ChannelName, "B2");
    // Programme numbers run on across the files. The first file lists channel 3 before channel 1,
    // so channel 1 holds programme 2.
    EXPECT_EQ(EventsOf(store, 1), std::vector<std::uint16_t>{2});
    EXPECT_EQ(EventsOf(store, 3), std::vector<std::uint16_t>{1});
    EXPECT_EQ(EventsOf(store, 4), std::vector<std::uint16_t>{4});
    EXPECT_EQ(EventsOf(store, 5), std::vector<std::uint16_t>{3});
    // The second file's first programme names its id 00000002, which is slot 3 + 2 = 5.
    EXPECT_EQ(store.Programs[3].ChannelIndex, 5);
    // Programme 2 starts at 11:00 and the next one read at 22:00. Filling the gap across files
    // would give 660.
    EXPECT_EQ(store.Programs[2].Duration, 0); // the other file's next programme does not lengthen it
    EXPECT_EQ(store.ProgramIdList.Size(), 4u);
    EXPECT_EQ(store.SummaryCount, 4);
    EXPECT_EQ(LoadTotalsTexts(store), (std::array<std::string, 2>{"  Channels : 5", "  Events : 4"}));
}

// Slots 1 to 255 can hold channels. A programme of a channel that found no slot is dropped, while
// one whose id was never declared is stored without a channel; the three programmes in the file
// tell these cases apart.
TEST_F(XmlGuideReader, IgnoresChannelsPastTheLastSlotAndTheirProgrammes)
{
    struct TRow
    {
        const char* name;
        int channelsBefore; // already in the store, as after earlier files of a merge
        int channelsInFile;
    };
    const TRow rows[] = {{"256 channels in one file", 0, 256}, {"a merge reaching the limit", 254, 3}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        store.Reset(0);
        for (int c = 0; c < row.channelsBefore; ++c)
            store.AppendChannel();
        std::string file = HEADER;
        for (int c = 1; c <= row.channelsInFile; ++c)
            file += Channel("c" + std::to_string(c), "Channel " + std::to_string(c));
        // With 0 channels before, c255 is the last one kept and c256 the first ignored. With 254
        // before, one slot is left, so these are c1 and c2.
        const std::string lastKept = "c" + std::to_string(255 - row.channelsBefore);
        const std::string firstIgnored = "c" + std::to_string(256 - row.channelsBefore);
        // The ignored programme comes first on purpose: the kept one must still get number 1,
        // which shows that the dropped one used up no number.
        file += Programme("channel=\"" + firstIgnored + "\" start=\"200503121000\"", "<title>Ignored</title>\r\n");
        file += Programme("channel=\"" + lastKept + "\" start=\"200503121100\"", "<title>Kept</title>\r\n");
        file += Programme("channel=\"nowhere\" start=\"200503121200\"", "<title>No channel</title>\r\n");
        file += FOOTER;

        const TFileResult result = Load(file);

        ASSERT_TRUE(result.Ok) << result.Message;
        EXPECT_EQ(store.ChannelCount, 255);
        // Number 256 cut to eight bits would be 0, so a surplus channel could end up in slot 0,
        // which stands for "no channel". It has to stay empty.
        EXPECT_EQ(store.Channels[0].ChannelName, "");
        // Ignored channels are listed here too, so this count can exceed the number of channels
        // the file added.
        EXPECT_EQ(names.size(), static_cast<std::size_t>(row.channelsInFile));
        // Slot 255 must keep the last channel that fitted, "Channel 255" or "Channel 1", and not
        // be overwritten by the ones after it.
        EXPECT_EQ(store.Channels[255].ChannelName, "Channel " + std::to_string(255 - row.channelsBefore));
        ASSERT_EQ(result.Count, 2u);
        ASSERT_EQ(store.ProgramCount, 2);
        EXPECT_EQ(store.Programs[1].Title, "Kept");
        EXPECT_EQ(store.Programs[1].ChannelIndex, 255);
        EXPECT_EQ(EventsOf(store, 255), std::vector<std::uint16_t>{1});
        EXPECT_EQ(store.Programs[2].Title, "No channel");
        EXPECT_EQ(store.Programs[2].ChannelIndex, 0);
    }
}

// Programme numbers are 16 bits wide and start at 1, so 65535 is the last. The file holds one more
// than that, and the surplus is no error.
TEST_F(XmlGuideReader, StoresProgrammesUpToTheLastNumberAndIgnoresTheRest)
{
    std::string file = HEADER + Channel("1", "A");
    // Each id equals the programme's position, so the last slot shows whether it kept its own
    // programme or was overwritten by the surplus one.
    for (int k = 1; k <= 65'536; ++k)
        file += "<programme channel=\"1\" start=\"200503121000\" id=\"" + std::to_string(k) + "\">\n</programme>\n";
    file += FOOTER;

    const TFileResult result = Load(file);

    ASSERT_TRUE(result.Ok) << result.Message;
    EXPECT_EQ(result.Count, 65'535u);
    EXPECT_EQ(store.ProgramCount, 65'535);
    EXPECT_EQ(store.SummaryCount, 65'535);
    // Slot 0 is not used for a programme, so number 65535 needs an array of at least 65536 slots.
    EXPECT_GT(store.Programs.size(), 65'535u);
    EXPECT_EQ(store.ProgramIdList.Size(), 65'535u);
    EXPECT_EQ(store.Programs[65'535].ProgramId, 65'535u);
    EXPECT_EQ(store.Summaries[65'535].ProgramId, 65'535u);
    EXPECT_EQ(store.EventCount(1), 65'535u);
}

TEST_F(XmlGuideReader, StopsAtTheFirstMalformedLineAndKeepsWhatWasRead)
{
    struct TRow
    {
        const char* name;
        std::string line; // line 11 of the file
        std::string error;
    };
    // A date or time that cannot exist gets the extra words, a text of the wrong form does not.
    // Starts are quoted without "+0100", which is a token of its own. 9223372036854775808 is 2^63,
    // one more than a signed 64-bit number holds. An empty value is an error, unlike a missing
    // attribute, and a quoted text of 100 bytes is cut to 60 and marked with dots.
    const std::vector<TRow> rows = {
        {"malformed start", "<programme channel=\"1\" start=\"2025x3\">", "'2025x3' is not a valid start"},
        {"start of 11 digits", "<programme start=\"20050312110\">", "'20050312110' is not a valid start"},
        {"month 13", "<programme start=\"20051312110000 +0100\">",
         "'20051312110000' is not a valid start: no such date or time"},
        {"hour 25 in the stop", "<programme start=\"200503121100\" stop=\"200503122500\">",
         "'200503122500' is not a valid stop: no such date or time"},
        {"non-numeric id", "<programme start=\"200503121100\" id=\"12a\">", "'12a' is not a valid id"},
        {"ppv past 64 bits", "<programme start=\"200503121100\" ppv=\"9223372036854775808\">",
         "'9223372036854775808' is not a valid ppv"},
        {"empty ppv", "<programme start=\"200503121100\" ppv=\"\">", "'' is not a valid ppv"},
        {"attribute name as the last token",
         "<programme channel=\"1\" start=\"200503121100\" id=", "'id=' ends the line, its value is missing"},
        {"channel line without id", "<channel id=", "the channel line '<channel id=' has no id"},
        {"long offending text is cut", "<programme start=\"" + std::string(100, 'x') + "\">",
         "'" + std::string(60, 'x') + "...' is not a valid start"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        store.Reset(0);
        // The empty bodies keep the first two programmes at two lines each, which puts the row's
        // line at 6 + 2 + 2 + 1 = 11.
        const std::string file = HEADER + Channel("1", "A") +                            // lines 1 to 6
                                 Programme("channel=\"1\" start=\"200503121300\"", "") + // lines 7 and 8
                                 Programme("channel=\"1\" start=\"200503121000\"", "") + // lines 9 and 10
                                 row.line + "\r\n" + "<title>Bad</title>\r\n</programme>\r\n" +
                                 Programme("channel=\"1\" start=\"200503121200\"") + FOOTER;

        const TFileResult result = Load(file);

        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Message, "Unable to read the guide file " + PathOf("guide.xml") + ", line 11: " + row.error);
        // Everything before the line stays, complete and sorted; nothing of the failing programme is stored, so
        // the programme before it keeps its open length.
        EXPECT_EQ(result.Count, 2u);
        EXPECT_EQ(store.ChannelCount, 1);
        EXPECT_EQ(store.ProgramCount, 2);
        EXPECT_EQ(store.SummaryCount, 2);
        EXPECT_EQ(store.ProgramIdList.Size(), 2u);
        // The 10:00 programme was read second and stands first, so the lists are sorted even when
        // the load fails.
        EXPECT_EQ(EventsOf(store, 1), (std::vector<std::uint16_t>{2, 1}));
        // From 13:00 back to 10:00 is 180 minutes: a gap filled from the next programme has no
        // sign either.
        EXPECT_EQ(store.Programs[1].Duration, 180);
        EXPECT_EQ(store.Programs[2].Duration, 0);
    }
}

// A missing end is a warning and not an error: Ok stays true and the programmes read so far
// remain. Only the closing line decides, so a file can hold every programme and still be reported.
TEST_F(XmlGuideReader, AFileCutShortLoadsWhatItHoldsAndSaysItIsIncomplete)
{
    const std::string programmes =
        Programme("channel=\"1\" start=\"200503121000\"") + Programme("channel=\"1\" start=\"200503121100\"");
    const std::string whole = HEADER + Channel("1", "A") + programmes + FOOTER;
    struct TRow
    {
        const char* name;
        std::string file;
        std::uint16_t programmes;
        bool incomplete;
    };
    // Cutting 30 bytes leaves "<t" of the second title, so that programme's opening line is intact
    // and it still counts. Cutting 4 leaves "</t", which is no closing line, while the loss of its
    // line end alone does no harm.
    const std::vector<TRow> rows = {
        {"whole file", whole, 2, false},
        {"closing line without its line end", whole.substr(0, whole.size() - 2), 2, false},
        {"blank lines after the closing line", whole + "\r\n  \r\n", 2, false},
        {"ends after the last programme", HEADER + Channel("1", "A") + programmes, 2, true},
        {"ends inside a programme", HEADER + Channel("1", "A") + programmes.substr(0, programmes.size() - 30), 2, true},
        {"ends inside the closing line", whole.substr(0, whole.size() - 4), 2, true},
        {"ends after the channels", HEADER + Channel("1", "A"), 0, true},
        {"empty file", "", 0, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        store.Reset(0);
        const TFileResult result = Load(row.file);
        EXPECT_TRUE(result.Ok) << result.Message;
        EXPECT_EQ(store.ProgramCount, row.programmes);
        // Whole files must give an empty warning, so the comparison also catches a false alarm.
        EXPECT_EQ(result.Warning,
                  row.incomplete ? "The guide file " + PathOf("guide.xml") + " is incomplete" : std::string());
    }
}

// These refusals come before any content is read and leave store and list empty. They carry no
// line number, as no line is at fault.
TEST_F(XmlGuideReader, RefusesAFileItCannotOpenOrAnOffsetThatIsNotTheChannelCount)
{
    const TFileResult missing = LoadXmlGuide(store, folder / "missing.xml", 0, 0, names);
    EXPECT_FALSE(missing.Ok);
    EXPECT_EQ(missing.Message,
              "Unable to read the guide file " + PathOf("missing.xml") + ": the file cannot be opened");
    EXPECT_TRUE(names.empty());

    // The path exists but is a folder, which gives a different reason from a missing file.
    const TFileResult directory = LoadXmlGuide(store, folder.Path(), 0, 0, names);
    EXPECT_FALSE(directory.Ok);
    EXPECT_EQ(directory.Message, "Unable to read the guide file " + folder.Path().string() + ": not a regular file");

    folder.Write("guide.xml", HEADER + Channel("1", "A") + FOOTER);
    // The store has no channels yet, so the only offset it takes is 0. An offset of 2 would leave
    // slots 1 and 2 unfilled below the file's channels.
    const TFileResult offset = LoadXmlGuide(store, folder / "guide.xml", 2, 0, names);
    EXPECT_FALSE(offset.Ok);
    EXPECT_EQ(offset.Message, "Unable to read the guide file " + PathOf("guide.xml") +
                                  ": the channel offset 2 is not the store's channel count 0");
    EXPECT_EQ(store.ChannelCount, 0);
    EXPECT_EQ(store.ProgramCount, 0);
}

// Same parsing without a file: the name passed in appears only in the messages and need not exist
// on disk.
TEST_F(XmlGuideReader, ReadsTextInMemoryAsItReadsTheFile)
{
    const std::string text = HEADER + Channel("1", "A") + Programme("channel=\"1\" start=\"200503052300\" ppv=\"7\"") +
                             Programme("channel=\"1\" start=\"2005030x\"") + FOOTER;
    const TFileResult result = LoadXmlGuideText(store, text, "memory.xml", 0, 1, names);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Count, 1u);
    EXPECT_EQ(result.Message, "Unable to read the guide file memory.xml, line 10: '2005030x' is not a valid start");
    ASSERT_EQ(EventsOf(store, 1), (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(store.Programs[1].EventKey, 7u);
    // 23:00 as written. The bias of 1 moves the start to the next day but leaves the hour alone.
    EXPECT_EQ(store.Programs[1].Hour, 23);
    EXPECT_EQ(names, (std::vector<std::string>{"1"}));

    // The failed load kept its channel, so offset 0 no longer fits the store. The id "1" it left
    // in the list must be gone after this refusal as well.
    const TFileResult offset = LoadXmlGuideText(store, text, "memory.xml", 0, 0, names);
    EXPECT_EQ(offset.Message, "Unable to read the guide file memory.xml: the channel offset 0 is not the store's "
                              "channel count 1");
    EXPECT_TRUE(names.empty());
}

TEST(XmlGuideTokens, SplitsAtBlanksAndDoubleQuotes)
{
    struct TRow
    {
        const char* name;
        std::string line;
        std::vector<std::string> tokens;
    };
    // A double quote always ends a token, even an empty one, while a run of blanks or control
    // characters separates without making empty tokens. That is why a closing quote before ">"
    // leaves ">" alone, and why a quote at the end adds an empty token. The row with the NUL
    // passes its length of 8, since a string built from the literal alone would stop at the NUL.
    const std::vector<TRow> rows = {
        {"a written programme line",
         "<programme channel=\"00000001\" start=\"20050312143000 +0100\" stop=\"20050312160000 +0100\" "
         "ppv=\"4294967295\" id=\"123\">",
         {"<programme", "channel=", "00000001", "start=", "20050312143000", "+0100", "stop=", "20050312160000", "+0100",
          "ppv=", "4294967295", "id=", "123", ">"}},
        {"a written channel line", "<channel id=\"00000001\">", {"<channel", "id=", "00000001", ">"}},
        {"two double quotes give an empty token", "a=\"\" b", {"a=", "", "b"}},
        {"a double quote at the end gives an empty last token", "x=\"", {"x=", ""}},
        {"a blank before = splits the name off", "start =\"1\"", {"start", "=", "1", ""}},
        {"control characters separate, NUL does not",
         std::string("\x01 a\0b\x1f\tc", 8),
         {std::string("a\0b", 3), "c"}},
        {"a line opening with a double quote", "\"lead", {"", "lead"}},
        {"bytes above 127 belong to tokens", "\xE9t\xE9 \xFF", {"\xE9t\xE9", "\xFF"}},
        {"blanks only", " \t ", {}},
        {"empty", "", {}},
    };
    // Shared by all rows, so SplitTokens has to empty it first. The views need their line to stay
    // alive, which the table sees to.
    std::vector<std::string_view> tokens;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        SplitTokens(row.line, tokens);
        EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.end()), row.tokens);
        // An empty result has two meanings: a line without tokens, and one that opens with a
        // double quote.
        EXPECT_EQ(FirstToken(row.line), row.tokens.empty() ? std::string() : row.tokens.front());
    }
}

// Opening a fifo that has no writer can block, and /dev/zero never ends, so both have to be turned
// away by their file type before any reading starts.
TEST_F(XmlGuideReader, RefusesASpecialOrOversizedFileAtOnceAndLoadsNothing)
{
    namespace fs = std::filesystem;
    const std::string guide = HEADER + Channel("1", "A") + Programme("channel=\"1\"") + FOOTER;
    struct TRow
    {
        const char* Name;
        std::function<void(const fs::path&)> Arrange;
        std::string Reason;
    };
    const TRow rows[] = {
        {"fifo.xml", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
        {"zero.xml", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }, "not a regular file"},
        // A sparse file over the 512 MiB cap: refused by its size, before a byte is read.
        {"huge.xml",
         [&](const fs::path& path) {
             // The temporary stream is closed at the end of this statement, so the guide is on
             // disk before the file is extended. With a valid guide at its front, the counts of 0
             // below show that the reader did not start on it.
             std::ofstream(path, std::ios::binary) << guide;
             // 512 shifted by 20 bits is 536870912 bytes; one more byte is the smallest size past
             // the cap.
             fs::resize_file(path, (std::uintmax_t{512} << 20) + 1);
         },
         "too large (more than 536870912 bytes)"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        row.Arrange(folder / row.Name);
        // Set up after the file is arranged and alive to the end of the loop body, so each row has
        // its own deadline around the load.
        const TDeadline deadline(10);
        const TFileResult result = LoadXmlGuide(store, folder / row.Name, 0, 0, names);
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Message, "Unable to read the guide file " + PathOf(row.Name) + ": " + row.Reason);
        // The store is not reset between rows, so something loaded by an earlier row would show up
        // here too.
        EXPECT_EQ(store.ChannelCount, 0);
        EXPECT_EQ(store.ProgramCount, 0);
        EXPECT_TRUE(names.empty());
    }
}

} // namespace
