// tsgen: the guide description (reading, rules, printing), the day and hour codes, the table layouts, the packing
// into TS packets (checked by standard TS reassembly and by a model of the receiver's section assembler fed in
// every grouping of payloads the capture library makes), the whole recording and the command line.
#include "UDemoGuide.h"
#include "UGuideDescription.h"
#include "UMHWCarousel.h"
#include "UMHWRecording.h"
#include "UTsPacketizer.h"
#include "UTsgenCommand.h"

#include "../support/UTempFolder.h"
#include "../support/UTsgenTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace TsgenTest;

// ORBILISTA_TEST_SOURCE_DIR has to be defined as a macro when the tests are compiled, since the
// path is built from it.
std::filesystem::path FixturePath()
{
    return std::filesystem::path(ORBILISTA_TEST_SOURCE_DIR) / "fixtures" / "mhw-small.guide";
}

constexpr TDateParts FIXTURE_SCAN_DATE{2025, 3, 5}; // a Wednesday

// Reads the description anew on each call, so a test may change its copy without disturbing
// another.
TGuideDescription FixtureGuide()
{
    return ReadFixtureGuide(FixturePath());
}

// ---------------------------------------------------------------------------------------------------------------
// Models of the receiving side, written from the wire rules, not from any decoder code.

/// Reassembles sections by the standard TS rules, strictly: a pointer field must end the section in progress
/// exactly and point at a section's first byte, a packet without a unit start must continue a section or hold
/// stuffing only, and only stuffing may follow the last section.
struct TReassembly
{
    // Complete sections by PID, in the order in which their last byte arrived.
    std::map<std::uint16_t, std::vector<TSection>> Sections;
    std::string Fault; ///< the first breach, naming the packet
};

// Walks the packets once with a separate state for each PID, so interleaved streams do not disturb
// one another. A breach is recorded and the walk goes on; an empty Fault at the end means that the
// stream kept the rules checked here.
TReassembly Reassemble(std::span<const TTsPacket> packets)
{
    struct TState
    {
        // Empty until the PID's first packet, so a stream may start at any counter value.
        std::optional<std::uint8_t> Continuity;
        TSection Partial;
        bool InSection = false;
    };
    TReassembly result;
    std::map<std::uint16_t, TState> states;
    const auto fail = [&](std::size_t n, const std::string& what) {
        // Only the first breach is kept, because later ones are often mere consequences of it.
        if (result.Fault.empty()) result.Fault = "packet " + std::to_string(n) + ": " + what;
    };
    for (std::size_t n = 0; n < packets.size(); ++n) {
        const TTsPacket& packet = packets[n];
        if (packet[0] != TTsFormat::SYNC_BYTE) fail(n, "no sync byte");
        // Bits 4 and 5 of the fourth header byte tell what follows the header. The value 01 means
        // payload only, so the payload can be taken from a fixed offset below.
        if ((packet[3] & 0x30) != 0x10) fail(n, "not a payload-only packet");
        const std::uint16_t pid = TsPacketPid(packet);
        // Null packets are left out before the counter check, as their continuity counter has no
        // meaning.
        if (pid == TTsFormat::PID_NULL) continue;
        TState& s = states[pid];
        const std::uint8_t continuity = TsPacketContinuity(packet);
        // The counter has four bits, so 15 is followed by 0. A repeated value counts as a jump
        // here.
        if (s.Continuity && continuity != ((*s.Continuity + 1) & 0x0F)) fail(n, "the continuity counter jumps");
        s.Continuity = continuity;

        const std::span<const std::uint8_t> payload(packet.data() + TTsFormat::HEADER_SIZE, TTsFormat::PAYLOAD_SIZE);
        std::size_t pos = 0;
        // Section bytes from pos up to limit; true once the section is complete.
        const auto take = [&](std::size_t limit) {
            while (pos < limit) {
                s.Partial.push_back(payload[pos++]);
                // The low four bits of the second byte and the whole third byte give the number of
                // bytes after the three header bytes. With 70 2B that is 43, so the section is
                // complete at 46 bytes. The size test comes first because the length cannot be
                // read earlier.
                if (s.Partial.size() >= 3 && s.Partial.size() == ((s.Partial[1] & 0x0Fu) << 8 | s.Partial[2]) + 3u) {
                    result.Sections[pid].push_back(std::move(s.Partial));
                    s.Partial.clear();
                    s.InSection = false;
                    return true;
                }
            }
            return false;
        };
        if (TsPacketStartsUnit(packet)) {
            // The pointer field counts the bytes between itself and the first section start.
            // Pointer 0 gives target 1, the byte right after it. Pointer 183 gives 184, which
            // passes this test but is caught below as a start with no section.
            const std::size_t target = 1u + payload[0];
            if (target > TTsFormat::PAYLOAD_SIZE) {
                fail(n, "the pointer field points beyond the payload");
                continue;
            }
            pos = 1;
            // Two breaches meet here: take returns false if the section is still unfinished at the
            // target, and pos falls short of the target if the section ended before it.
            if (s.InSection && (!take(target) || pos != target))
                fail(n, "the pointer field does not end the section in progress");
            pos = target; // with no section in progress, the bytes before the target are skipped
            if (pos == TTsFormat::PAYLOAD_SIZE || payload[pos] == TTsFormat::STUFFING)
                fail(n, "a unit start where no section starts");
            // Several sections may follow one another after the pointer. A stuffing byte ends the
            // run, as 0xFF is no table id, and a section that does not fit stays in Partial for
            // the PID's next packet.
            while (pos < TTsFormat::PAYLOAD_SIZE && payload[pos] != TTsFormat::STUFFING) {
                s.InSection = true;
                if (!take(TTsFormat::PAYLOAD_SIZE)) break;
            }
        } else if (s.InSection) {
            // Without a unit start only the rest of the open section may come. A new section
            // beginning behind it would fail the stuffing check below.
            take(TTsFormat::PAYLOAD_SIZE);
        } // else no section goes on and none starts: the packet must hold stuffing only
        for (; !s.InSection && pos < TTsFormat::PAYLOAD_SIZE; ++pos)
            if (payload[pos] != TTsFormat::STUFFING) fail(n, "bytes after the last section are not stuffing");
    }
    // A section still open after the last packet is a fault too, otherwise a truncated stream
    // would look complete.
    for (const auto& [pid, s] : states)
        if (s.InSection) fail(packets.size(), "PID " + std::to_string(pid) + " ends inside a section");
    return result;
}

/// The receiver's section assembler as the wire rules describe it (titles wanted all along): it sees only the
/// payload bytes of a call, skips the first byte of a call as a pointer field on its own guess, and collects
/// sections from table-id bytes with the 0x7 flag nibble. It returns every complete section.
class TAssemblerModel
{
public:
    // The titles flag is fixed for the model's life. It makes the model skip a byte whenever a
    // section goes on into a new call, and accept only sections of length 43.
    explicit TAssemblerModel(bool titles) : m_titles(titles) {}

    void Deliver(std::span<const std::uint8_t> data)
    {
        // 920 bytes are five payloads of 184, the largest call the model takes. A longer one is
        // dropped whole.
        if (data.empty() || data.size() > 920) return;
        std::size_t p = 0;
        if (m_active) {
            // With a 500-byte section, length 497, whose first byte follows the pointer field,
            // m_seen is 181 after a first call of one payload. The second call makes it 365, so no
            // byte is skipped. The third makes it 549, more than 497, and the first byte is then
            // skipped as a pointer field unless the call ends in 0xFF. A packet that ends in
            // stuffing must therefore carry no pointer field while a section goes on.
            m_seen = static_cast<std::uint16_t>(m_seen + data.size());
            const bool endsHere = m_seen > m_length && data.back() != 0xFF;
            if (endsHere || m_titles) p = 1;
        }
        for (std::size_t i = p; i < data.size(); ++i) {
            const std::uint8_t b = data[i];
            // While idle, the model looks at each byte for a table id and does not skip the
            // pointer field. A pointer of 0 and stuffing of 0xFF pass unnoticed, but a pointer
            // from 0x90 to 0x92 would be taken for a section start.
            if (!m_active && b >= 0x90 && b <= 0x92) {
                m_active = true;
                m_buffer.clear();
                m_length = 0;
                m_seen = 0;
            }
            if (!m_active) continue;
            m_buffer.push_back(b);
            if (m_buffer.size() == 3) {
                m_length = static_cast<std::uint16_t>((m_buffer[1] & 0x0F) << 8 | m_buffer[2]);
                // Counts from the third header byte to the end of the call, one more than the body
                // bytes in it. If the header were split over two calls, m_length would still be 0
                // at the second call and a header byte could be skipped as a pointer.
                m_seen = static_cast<std::uint16_t>(data.size() - i);
                // A false start, such as a table id value among other bytes, is given up here. The
                // search resumes with the next byte; the bytes already collected are not looked at
                // again.
                if ((m_buffer[1] & 0xF0) != 0x70 || (m_titles && m_length != 43)) {
                    m_active = false;
                    continue;
                }
            }
            // A section of length 0 is complete as soon as its third byte is in. After a complete
            // section the model is idle again, so the next one may start in the same call.
            if (m_buffer.size() == m_length + 3u) {
                Sections.push_back(m_buffer);
                m_active = false;
            }
        }
    }

    std::vector<TSection> Sections;

private:
    bool m_titles;
    bool m_active = false;
    std::uint16_t m_length = 0;
    std::uint16_t m_seen = 0;
    std::vector<std::uint8_t> m_buffer;
};

/// A PID's payloads, delivered in calls of `batch` payloads, or of 1 to 5 at random for batch 0.
std::vector<TSection> AssembleLikeReceiver(std::span<const TTsPacket> packets, std::uint16_t pid, bool titles,
                                           std::size_t batch)
{
    std::vector<std::uint8_t> payloads;
    // The four header bytes are cut off, so the model sees neither the unit start flag nor the PID
    // and must find the sections from the payload bytes alone.
    for (const TTsPacket& packet : packets)
        if (TsPacketPid(packet) == pid) payloads.insert(payloads.end(), packet.begin() + 4, packet.end());
    TAssemblerModel model(titles);
    // A fixed seed gives the same groupings on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::size_t at = 0; at < payloads.size();) {
        // Calls hold whole payloads, at most 5 * 184 = 920 bytes, which is just what Deliver still
        // accepts. The min keeps the last call within the data.
        const std::size_t count = std::min(payloads.size() - at, (batch ? batch : 1 + random() % 5) * 184);
        model.Deliver(std::span(payloads).subspan(at, count));
        at += count;
    }
    return model.Sections;
}

/// Where the program's finalisation puts a title's codes for a scan on scanDate: the forward direction of
/// EncodeStartCode, from the rules of how day and hour codes become dates.
std::pair<TDateParts, int> PlaceLikeFinalisation(const TDateParts& scanDate, TStartCode code, bool keepDay)
{
    // Hour codes have two gaps: 8 to 13 mean 06:00 to 11:00, and 16 to 27 mean 12:00 to 23:00.
    // Codes 0 to 5 are the hours themselves but carry the weekday before, unless keepDay is set.
    // So day 3 with hour 2 means Thursday 02:00.
    int day = code.Day, hour = code.Hour;
    if (hour <= 5)
        day += keepDay ? 0 : 1;
    else if (hour >= 8 && hour <= 13)
        hour -= 2;
    else if (hour >= 16 && hour <= 27)
        hour -= 4;
    // Runs after the shift above. Sunday may come as 0 or 7, and Sunday's small hours shifted on
    // from 7 give 8, which is Monday.
    if (day == 0)
        day = 7;
    else if (day > 7)
        day = 1;
    const double scan = EncodeDate(scanDate.Year, scanDate.Month, scanDate.Day);
    // Takes the first such weekday on or after the scan. For a scan on Wednesday, 3, a Tuesday
    // code gives 2 - 3 = -1, and adding 7 places it six days later.
    int d = day - IsoDayOfWeek(scan);
    if (d < 0) d += 7;
    return {DecodeDate(IncDay(scan, d)), hour};
}

// ---------------------------------------------------------------------------------------------------------------
// The guide description

const std::string BASE = "provider \"P\"\nchannel 1 1 1 1 \"C\"\ntheme 0 0 \"T\"\n"; // lines 1-3

TEST(Description, ReadsEveryRecordAndTextForm)
{
    // The programme stands before the channel and theme it names, so references are resolved only
    // after reading. Line ends are mixed, and the last line has none. The literal is broken after
    // \\xE9 because the f that follows would be read as one more hexadecimal digit.
    const std::string text = "# a comment with \"an unclosed quote\r\n"
                             "  \t\r\n"
                             "programme 1 2025-03-05 20:30 95 17 0x00910001 42 \"Rock & Roll\" "
                             "\"Un d\xE9"
                             "fil\xE9 <en direct>\\n\\t\\\\ \\\"x\\\" \\x91\"\r\n"
                             "provider \"Canal Demo\"\n"
                             "channel\t1 1 0x0401 37121 \"Cin\xE9  \"\n"
                             "   theme 1 1 \"F\xFAtbol\"\n"
                             "programme 1 2025-03-06 01:00 0 17 7 0xFFFFFFFF \"\" \"\"";
    const TDescriptionResult result = ParseGuideDescription(text);
    ASSERT_TRUE(result.Ok) << result.Message;
    const TGuideDescription& g = result.Guide;
    EXPECT_EQ(g.Provider, "Canal Demo");
    ASSERT_EQ(g.Channels.size(), 1u);
    EXPECT_EQ(g.Channels[0], (TGuideChannel{1, 1, 0x0401, 37121, "Cin\xE9  ", 0}));
    // The comment and the blank line count too, which is what makes a reported line match the one
    // an editor shows.
    EXPECT_EQ(g.Channels[0].Line, 5);
    ASSERT_EQ(g.Themes.size(), 1u);
    // The theme number is group * 16 + position, here 1 * 16 + 1.
    EXPECT_EQ(g.Themes[0].Number(), 17);
    EXPECT_EQ(g.Themes[0].Name, "F\xFAtbol");
    ASSERT_EQ(g.Programmes.size(), 2u);
    const TGuideProgramme& first = g.Programmes[0];
    EXPECT_EQ(first.Date, (TDateParts{2025, 3, 5}));
    EXPECT_EQ(first.Hour, 20);
    EXPECT_EQ(first.Minute, 30);
    EXPECT_EQ(first.Duration, 95);
    EXPECT_EQ(first.ProgramId, 0x00910001u);
    EXPECT_EQ(first.EventKey, 42u);
    EXPECT_EQ(first.Title, "Rock & Roll");
    EXPECT_EQ(first.Summary, "Un d\xE9"
                             "fil\xE9 <en direct>\n\t\\ \"x\" \x91");
    EXPECT_EQ(first.Line, 3);
    EXPECT_DOUBLE_EQ(first.StartTime(), EncodeDateTime(2025, 3, 5, 20, 30, 0, 0));
    const TGuideProgramme& second = g.Programmes[1];
    EXPECT_EQ(second.ProgramId, 7u);
    EXPECT_EQ(second.EventKey, 0xFFFFFFFFu);
    EXPECT_TRUE(second.Title.empty());
    EXPECT_FALSE(second.HasSummary());
}

TEST(Description, ReportsEachFaultWithItsLine)
{
    const std::string programme = "programme 1 2025-03-05 20:00 30 0 0x10 0x20 \"T\" \"S\"\n";
    struct TRow
    {
        const char* Name;
        std::string Text;
        int Line;
        const char* Says;
    };
    const TRow rows[] = {
        {"unknown record", BASE + "show 1\n", 4, "unknown record 'show'"},
        {"a field missing", BASE + "channel 2 1 1 \"D\"\n", 4, "channel needs 5 fields, found 4"},
        {"text not closed", BASE + "channel 2 1 1 1 \"D\n", 4, "closing quote is missing"},
        {"unknown escape", BASE + "channel 2 1 1 1 \"D\\q\"\n", 4, "unknown escape \\q"},
        {"short hex escape", BASE + "channel 2 1 1 1 \"D\\x9\"\n", 4, "two hexadecimal digits"},
        {"text glued to what follows", BASE + "channel 2 1 1 1 \"D\"x\n", 4, "a blank must follow"},
        {"quote inside a field", BASE + "channel 2 1 1 1 D\"x\"\n", 4, "a quote inside a field"},
        {"a word for a number", BASE + "channel two 1 1 1 \"D\"\n", 4, "channel number 'two' is not a number"},
        {"id above 16 bits", BASE + "channel 2 65536 1 1 \"D\"\n", 4,
         "network id '65536' is not a number from 0 to 65535"},
        {"name without quotes", BASE + "channel 2 1 1 1 D\n", 4, "must stand between double quotes"},
        {"date that does not exist", BASE + "programme 1 2025-02-29 20:00 30 0 1 2 \"T\" \"S\"\n", 4,
         "date '2025-02-29'"},
        {"time 24:00", BASE + "programme 1 2025-03-05 24:00 30 0 1 2 \"T\" \"S\"\n", 4, "time '24:00'"},
        {"second provider", BASE + "provider \"Q\"\n", 4, "second provider"},
        {"no provider", "channel 1 1 1 1 \"C\"\n", 0, "no provider line"},
        {"channel numbers with a gap", BASE + "channel 3 1 1 1 \"D\"\n", 4, "expected 2"},
        {"channel name of 17 bytes", BASE + "channel 2 1 1 1 \"12345678901234567\"\n", 4,
         "channel name is 17 bytes long; at most 16"},
        {"theme group 16", BASE + "theme 16 0 \"X\"\n", 4, "group 16 is not 0 to 15"},
        {"theme position 16", BASE + "theme 1 16 \"X\"\n", 4, "position 16 is not 0 to 15"},
        {"theme described twice", BASE + "theme 0 0 \"X\"\n", 4, "described twice"},
        {"second name in group 15", BASE + "theme 15 0 \"X\"\ntheme 15 1 \"Y\"\n", 5, "group 15 can hold only"},
        {"theme name of 16 bytes", BASE + "theme 2 0 \"1234567890123456\"\n", 4, "theme name is 16 bytes"},
        {"channel not described", BASE + "programme 2 2025-03-05 20:00 30 0 1 2 \"T\" \"S\"\n", 4,
         "channel 2, which is not described"},
        {"theme not described", BASE + "programme 1 2025-03-05 20:00 30 1 1 2 \"T\" \"S\"\n", 4,
         "theme 1, which is not described"},
        {"programme id used twice", BASE + programme + programme, 5, "0x00000010 is already used on line 4"},
        {"title of 24 bytes", BASE + "programme 1 2025-03-05 20:00 30 0 1 2 \"123456789012345678901234\" \"\"\n", 4,
         "title is 24 bytes long; at most 23"},
        {"summary of 4088 bytes",
         BASE + "programme 1 2025-03-05 20:00 30 0 1 2 \"T\" \"" + std::string(4088, 's') + "\"\n", 4,
         "summary is 4088 bytes long; at most 4087"},
        {"duration above 16 bits", BASE + "programme 1 2025-03-05 20:00 70000 0 1 2 \"T\" \"S\"\n", 4,
         "duration 70000 is not 0 to 65535"},
        {"programme id above 32 bits", BASE + "programme 1 2025-03-05 20:00 30 0 0x100000000 2 \"T\" \"S\"\n", 4,
         "programme id '0x100000000' is not a number"},
        {"the earliest line is reported",
         BASE + "programme 9 2025-03-05 20:00 30 0 1 2 \"T\" \"S\"\nchannel 5 1 1 1 \"E\"\n", 4, "channel 9"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TDescriptionResult result = ParseGuideDescription(row.Text);
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Line, row.Line);
        // A fault without a line has no prefix. starts_with is true for the empty text, so the
        // same check serves both cases.
        const std::string prefix = row.Line ? "line " + std::to_string(row.Line) + ": " : "";
        EXPECT_TRUE(result.Message.starts_with(prefix)) << result.Message;
        EXPECT_NE(result.Message.find(row.Says), std::string::npos) << result.Message;
    }
}

TEST(Description, TheFixtureAndTheDemoReadBackFromTheirPrintedForm)
{
    const TGuideDescription fixture = FixtureGuide();
    EXPECT_EQ(fixture.Channels.size(), 4u);
    EXPECT_EQ(fixture.Themes.size(), 6u);
    ASSERT_EQ(fixture.Programmes.size(), 12u);
    // One name fills its field to the last byte, so the fixture also covers a name without
    // padding.
    EXPECT_EQ(fixture.Channels[3].Name.size(), TGuideLimits::CHANNEL_NAME_SIZE);
    EXPECT_EQ(fixture.Programmes[2].Title, "L\x92"
                                           "amour & la guerre");
    EXPECT_NE(fixture.Programmes[2].Summary.find("\x91on rit.\nDeuxi\xE8me"), std::string::npos);
    EXPECT_FALSE(fixture.Programmes[1].HasSummary());
    // Longer than eight payloads, so the recording tests carry at least one real text that spans
    // many packets.
    EXPECT_GT(fixture.Programmes[6].Summary.size(), 1500u);

    // Printing and parsing must cancel out. The demo guide adds many more records and texts than
    // the small fixture has.
    for (const TGuideDescription& guide : {fixture, BuildDemoGuide(FIXTURE_SCAN_DATE)}) {
        SCOPED_TRACE(guide.Programmes.size());
        const TDescriptionResult again = ParseGuideDescription(FormatGuideDescription(guide));
        ASSERT_TRUE(again.Ok) << again.Message;
        EXPECT_TRUE(again.Guide == guide);
    }
}

TEST(Description, AFileThatCannotBeReadIsNamed)
{
    TTempFolder folder;
    // Joined to the folder, the dot names the folder itself: something that exists but cannot be
    // read as a file.
    for (const char* name : {"missing.guide", "."}) {
        SCOPED_TRACE(name);
        const TDescriptionResult result = ReadGuideDescription(folder / name);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find(folder.Path().string()), std::string::npos) << result.Message;
    }
    folder.Write("bad.guide", BASE + "oops\n");
    const TDescriptionResult bad = ReadGuideDescription(folder / "bad.guide");
    EXPECT_NE(bad.Message.find("bad.guide: line 4: unknown record"), std::string::npos) << bad.Message;
}

// ---------------------------------------------------------------------------------------------------------------
// Day and hour codes

TEST(StartCodes, EachHourBandAndDayGetsItsCodes)
{
    struct TRow
    {
        const char* Name;
        TDateParts Date;
        int Hour;
        bool KeepDay;
        TSundayCode Sunday;
        TStartCode Code;
    };
    using S = TSundayCode;
    // The scan day is a Wednesday, day 3. Thursday at 02:00 belongs to the broadcast day before
    // and so gets day 3 and hour 2, while 20:00 becomes hour 24. The Sunday choice matters only
    // where the day code to send is Sunday's, so Monday's small hours change with it and Sunday's
    // do not.
    const TRow rows[] = {
        {"06:00 opens the morning band", {2025, 3, 5}, 6, false, S::Seven, {3, 8}},
        {"11:00 closes it", {2025, 3, 6}, 11, false, S::Seven, {4, 13}},
        {"12:00 opens the afternoon band", {2025, 3, 7}, 12, false, S::Seven, {5, 16}},
        {"23:00 closes it", {2025, 3, 8}, 23, false, S::Seven, {6, 27}},
        {"small hours carry the weekday before", {2025, 3, 6}, 2, false, S::Seven, {3, 2}},
        {"small hours of the scan day", {2025, 3, 5}, 0, false, S::Seven, {2, 0}},
        {"05:00 is still small hours", {2025, 3, 7}, 5, false, S::Seven, {4, 5}},
        {"Sunday as 7", {2025, 3, 9}, 20, false, S::Seven, {7, 24}},
        {"Sunday as 0", {2025, 3, 9}, 20, false, S::Zero, {0, 24}},
        {"Sunday small hours carry Saturday", {2025, 3, 9}, 3, false, S::Zero, {6, 3}},
        {"Monday small hours carry Sunday as 7", {2025, 3, 10}, 1, false, S::Seven, {7, 1}},
        {"Monday small hours carry Sunday as 0", {2025, 3, 10}, 1, false, S::Zero, {0, 1}},
        {"last day of the week", {2025, 3, 11}, 23, false, S::Seven, {2, 27}},
        {"small hours that keep their day", {2025, 3, 6}, 2, true, S::Seven, {4, 2}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const auto code = EncodeStartCode(FIXTURE_SCAN_DATE, row.Date, row.Hour, row.KeepDay, row.Sunday);
        ASSERT_TRUE(code);
        EXPECT_EQ(code->Day, row.Code.Day);
        EXPECT_EQ(code->Hour, row.Code.Hour);
    }
    // The provider's name must match exactly, capitals included; otherwise the small hours get the
    // usual shift.
    EXPECT_TRUE(SmallHoursKeepTheirDay("SkyItalia"));
    EXPECT_FALSE(SmallHoursKeepTheirDay("skyitalia"));
    EXPECT_FALSE(SmallHoursKeepTheirDay("Canal Demo"));
}

TEST(StartCodes, EveryHourOfTheWeekLandsWhereIntendedFromEveryScanWeekday)
{
    for (int scanDay = 0; scanDay < 7; ++scanDay) {
        // 30 December 2024 is a Monday, so the seven scan days cover each weekday, and the weeks
        // also cross the end of a year.
        const TDateParts scan = DecodeDate(IncDay(EncodeDate(2024, 12, 30), scanDay)); // Monday to Sunday
        for (int offset = 0; offset < 7; ++offset) {
            const TDateParts date = DecodeDate(IncDay(EncodeDate(scan.Year, scan.Month, scan.Day), offset));
            for (int hour = 0; hour < 24; ++hour) {
                for (const bool keepDay : {false, true}) {
                    for (const TSundayCode sunday : {TSundayCode::Seven, TSundayCode::Zero}) {
                        const auto code = EncodeStartCode(scan, date, hour, keepDay, sunday);
                        ASSERT_TRUE(code);
                        // The title keeps the day code in the top three bits of a byte, so 8 would
                        // not fit.
                        EXPECT_LT(code->Day, 8);
                        // Encoding and placing are written separately, so the round trip finds a
                        // mistake in either. It covers 7 scan days, 7 offsets, 24 hours and both
                        // settings of each option.
                        const auto [placedDate, placedHour] = PlaceLikeFinalisation(scan, *code, keepDay);
                        EXPECT_EQ(placedDate, date) << FormatIsoDate(scan) << " +" << offset << " " << hour << ":00";
                        EXPECT_EQ(placedHour, hour);
                    }
                }
            }
        }
    }
}

TEST(StartCodes, DatesOutsideTheWeekOfTheScanAreRefused)
{
    EXPECT_FALSE(EncodeStartCode(FIXTURE_SCAN_DATE, {2025, 3, 4}, 20, false));
    // Seven days after the scan it is Wednesday again. The codes would be those of 02:00 on the
    // scan day, so the programme would land a week early if it were accepted.
    EXPECT_FALSE(EncodeStartCode(FIXTURE_SCAN_DATE, {2025, 3, 12}, 2, false));
    EXPECT_FALSE(EncodeStartCode(FIXTURE_SCAN_DATE, {2025, 3, 5}, 24, false));

    // The fixture's week runs from 5 to 11 March: a scan two days later leaves its first programmes behind.
    const TCarouselResult late = BuildCarouselPass(FixtureGuide(), {2025, 3, 7});
    EXPECT_FALSE(late.Ok);
    EXPECT_NE(late.Message.find("line 22: programme 0x00910001 starts on 2025-03-05, outside the week of the scan "
                                "(2025-03-07 to 2025-03-13)"),
              std::string::npos)
        << late.Message;
}

// ---------------------------------------------------------------------------------------------------------------
// Table layouts

TEST(Sections, TitleLayout)
{
    // The first two bytes go behind the minute byte and the other four to the end of the section.
    // Table id values among them show that they are copied as given.
    const std::uint8_t unused[6] = {0x91, 0x00, 0x90, 0x92, 0x91, 0x00};
    const TSection title =
        TitleSection(7, 0x21, {5, 24}, 45, true, 0x0123, "Rock & Roll", 0x92000001, 0x00910002, unused);
    // The section has 46 bytes: three of header and the 43 that the length states. Day 5 and hour
    // 24 pack to 184, and minute 45 with the summary bit to 181.
    const TSection expected = {
        0x90,        0x70, 0x2B, // table id, flags 0x7 and length 43
        7,                       // channel
        0x21,                    // theme
        5 << 5 | 24,             // day code, hour code
        45 << 2 | 1,             // minute, summary bit
        0x91,        0x00,       // not used
        0x01,        0x23,       // duration, big-endian
        'R',         'o',  'c',  'k',  ' ', '&', ' ', 'R', 'o', 'l', 'l',
        ' ',         ' ',  ' ',  ' ',  ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ',                           // title, 23 bytes padded with blanks
        0x92,        0x00, 0x00, 0x01, // event key
        0x00,        0x91, 0x00, 0x02, // programme id
        0x90,        0x92, 0x91, 0x00, // not used
    };
    EXPECT_EQ(title, expected) << HexDump(title, 0, 46);
}

TEST(Sections, SummaryTextFollowsItsEntries)
{
    // Fourteen bytes make two entries of seven, hence the 2 in byte 10. The text starts at 11 + 14
    // = 25, and the four bytes of the name bring the length to 29 - 3 = 26.
    const std::vector<std::uint8_t> entries(14, 0x91);
    const TSection summary = SummarySection(0x00910003, entries, "Caf\xE9", 0x92);
    ASSERT_EQ(summary.size(), 25u + 4u);
    EXPECT_EQ(HexDump(summary, 0, 11), "90 70 1A 00 91 00 03 FF FF 92 02 "); // length 26, id, marker, unused, n
    EXPECT_EQ(std::string(summary.begin() + 25, summary.end()), "Caf\xE9");

    // Without entries the text starts at byte 11, and 11 + 4087 = 4098 bytes give length 4095, the
    // most that twelve bits can hold. That is where the summary limit comes from.
    const TSection largest = SummarySection(1, {}, std::string(TGuideLimits::MAX_SUMMARY_SIZE, 'x'));
    EXPECT_EQ(largest.size(), TMHWTables::MAX_SECTION_SIZE);
    EXPECT_EQ(largest[1], 0x7F);
    EXPECT_EQ(largest[2], 0xFF);
}

TEST(Sections, ChannelTableHoldsEveryChannelAt22Bytes)
{
    std::vector<TGuideChannel> channels;
    for (int i = 1; i <= 40; ++i)
        channels.push_back({i, 0x0001, static_cast<std::uint16_t>(0x0400 + i), static_cast<std::uint16_t>(0x9100 + i),
                            i == 40 ? "Sixteen Bytes TV" : "Canal " + std::to_string(i), 0});
    const TSection section = ChannelSection(channels);
    // Four bytes come first, then 22 for each channel: three ids of two bytes and a name of 16.
    // 884 - 3 = 881 is 0x371, which gives 73 71 after the flags are added.
    ASSERT_EQ(section.size(), 4u + 22u * 40u);
    EXPECT_EQ(HexDump(section, 0, 4), "91 73 71 FF ");                // length 881, marker
    EXPECT_EQ(HexDump(section, 4 + 22 * 2, 6), "00 01 04 03 91 03 "); // channel 3: network, TS and service ids
    EXPECT_EQ(std::string(section.begin() + 10 + 22 * 2, section.begin() + 26 + 22 * 2), "Canal 3         ");
    EXPECT_EQ(std::string(section.end() - 16, section.end()), "Sixteen Bytes TV");
    // The division drops the four leading bytes, so the count comes out right for this table.
    EXPECT_EQ(section.size() / 22, 40u); // how a receiver counts the entries
}

/// Reads a theme table the way the receiver walks it: groups in turn from group 0, each group's names up to the
/// start of the next group, the walk ending when the next group is absent.
std::map<int, std::string> WalkThemeTable(const TSection& section)
{
    std::map<int, std::string> themes;
    std::size_t g = 0;
    int t = 0;
    // The 16 group starts take bytes 3 to 18 and the names follow at 19, 15 bytes each. The loop
    // stops before a name that would not fit whole.
    for (std::size_t j = 0; 19 + 15 * (j + 1) <= section.size(); ++j) {
        // The test looks at the group after the current one. If Deportes and Motor are the last
        // two names and no group follows, the walk ends before Motor, so the table needs a further
        // group start behind them. After group 15 g is 16 and the walk stops, which is why that
        // group can hold only one name.
        if (g == 16 || section[3 + g] == 0xFF) break;
        // At most one group is entered for each name. Two groups with the same start would
        // therefore leave the second one unreached, so an empty group needs a name slot of its
        // own.
        if (j == section[3 + g]) t = static_cast<int>(g++) * 16;
        themes[t++] = std::string(section.begin() + static_cast<std::ptrdiff_t>(19 + 15 * j),
                                  section.begin() + static_cast<std::ptrdiff_t>(34 + 15 * j));
    }
    return themes;
}

TEST(Sections, ThemeTableReadsBackAsDescribed)
{
    struct TRow
    {
        const char* Name;
        std::vector<TGuideTheme> Themes;
    };
    // The rows cover the places where the walk could stop early or give a wrong number: names
    // missing inside a group, a whole group missing, several names in the last group, and input
    // that is not sorted.
    const TRow rows[] = {
        {"no themes", {}},
        {"one name", {{0, 0, "Cine", 0}}},
        {"last group of several names",
         {{0, 0, "Cine", 0}, {0, 1, "Drama", 0}, {1, 0, "Deportes", 0}, {1, 1, "Motor", 0}}},
        {"a position left empty", {{0, 0, "Cine", 0}, {0, 3, "Suspense", 0}}},
        {"a group left empty", {{0, 0, "Cine", 0}, {2, 0, "Infantil", 0}, {2, 1, "Dibujos", 0}}},
        {"described out of order", {{3, 1, "Documental", 0}, {0, 0, "Cine", 0}, {3, 0, "Noticias", 0}}},
        {"group 15 present", {{14, 0, "A", 0}, {14, 15, "B", 0}, {15, 0, "C", 0}}},
        {"full group",
         [] {
             std::vector<TGuideTheme> full;
             for (int p = 0; p < 16; ++p)
                 full.push_back({5, p, "Name " + std::to_string(p), 0});
             return full;
         }()},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TSection section = ThemeSection(row.Themes);
        ASSERT_GE(section.size(), 19u);
        // The length field must agree with the real size, since a receiver has nothing else to
        // find the end by.
        EXPECT_EQ(section.size(), ((section[1] & 0x0Fu) << 8 | section[2]) + 3u);
        const std::map<int, std::string> walked = WalkThemeTable(section);
        for (const TGuideTheme& theme : row.Themes) {
            ASSERT_TRUE(walked.contains(theme.Number())) << theme.Number();
            EXPECT_EQ(walked.at(theme.Number()), theme.Name + std::string(15 - theme.Name.size(), ' '));
        }
        // Whatever else the walk writes is blank, so it hides no stale name of an earlier scan behind a theme.
        for (const auto& [number, name] : walked) {
            // The number is copied into the lambda: clang 14 cannot capture a structured binding.
            const bool described =
                std::any_of(row.Themes.begin(), row.Themes.end(),
                            [wanted = number](const TGuideTheme& t) { return t.Number() == wanted; });
            if (!described) {
                EXPECT_EQ(name, std::string(15, ' ')) << number;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// One carousel pass

void ExpectPassCarriesTheGuide(const TGuideDescription& guide, bool keepDay)
{
    const TCarouselResult result = BuildCarouselPass(guide, FIXTURE_SCAN_DATE);
    ASSERT_TRUE(result.Ok) << result.Message;
    const TCarouselPass& pass = result.Pass;

    // The map points into guide, which the caller keeps alive and unchanged for the whole check.
    std::map<std::uint32_t, const TGuideProgramme*> byId;
    for (const TGuideProgramme& p : guide.Programmes)
        byId[p.ProgramId] = &p;
    std::set<std::uint32_t> seen;
    std::vector<std::uint32_t> summaryOrder;
    int empty = 0;
    for (const TSection& title : pass.Titles) {
        ASSERT_EQ(title.size(), TMHWTables::TITLE_SECTION_SIZE);
        EXPECT_EQ(HexDump(title, 0, 3), "90 70 2B ");
        // The programme id is read big-endian from bytes 38 to 41. It must not be sought near the
        // event key, which stands just before it in bytes 34 to 37.
        const std::uint32_t id =
            static_cast<std::uint32_t>(title[38] << 24 | title[39] << 16 | title[40] << 8 | title[41]);
        // Empty entries are titles without a programme. Their id must match none in the guide, or
        // a receiver could attach a summary to the wrong entry.
        if (title[3] == TMHWTables::EMPTY_TITLE_CHANNEL) {
            ++empty;
            EXPECT_FALSE(byId.contains(id)) << "an empty entry takes a programme's id";
            continue;
        }
        ASSERT_TRUE(byId.contains(id));
        EXPECT_TRUE(seen.insert(id).second) << "programme sent twice in one pass";
        const TGuideProgramme& p = *byId.at(id);
        SCOPED_TRACE(p.Line);
        EXPECT_EQ(title[3], p.Channel);
        EXPECT_EQ(title[4], p.Theme);
        // The codes are decoded by the model, not compared with EncodeStartCode, so the check
        // rests on where the programme would land.
        const auto [date, hour] = PlaceLikeFinalisation(
            FIXTURE_SCAN_DATE, {static_cast<std::uint8_t>(title[5] >> 5), static_cast<std::uint8_t>(title[5] & 0x1F)},
            keepDay);
        EXPECT_EQ(date, p.Date);
        EXPECT_EQ(hour, p.Hour);
        EXPECT_EQ(title[6] >> 2, p.Minute);
        EXPECT_EQ((title[6] & 1) != 0, p.HasSummary());
        EXPECT_EQ(title[9] << 8 | title[10], p.Duration);
        EXPECT_EQ(std::string(title.begin() + 11, title.begin() + 34),
                  p.Title + std::string(TGuideLimits::TITLE_SIZE - p.Title.size(), ' '));
        EXPECT_EQ(static_cast<std::uint32_t>(title[34] << 24 | title[35] << 16 | title[36] << 8 | title[37]),
                  p.EventKey);
        if (p.HasSummary()) summaryOrder.push_back(id);
    }
    // Each insertion above was new, so equal sizes mean that no programme is missing.
    EXPECT_EQ(seen.size(), guide.Programmes.size());
    EXPECT_GE(empty, 1);
    EXPECT_NE(pass.Titles.front()[3], TMHWTables::EMPTY_TITLE_CHANNEL) << "the first title ends the carousel";

    // The two extra sections are the channel and theme tables, which must come first. The
    // summaries then follow in the order of the titles that announced them.
    ASSERT_EQ(pass.Summaries.size(), summaryOrder.size() + 2);
    EXPECT_EQ(pass.Summaries[0], ChannelSection(guide.Channels));
    EXPECT_EQ(pass.Summaries[1], ThemeSection(guide.Themes));
    for (std::size_t i = 0; i < summaryOrder.size(); ++i) {
        const TSection& s = pass.Summaries[i + 2];
        const TGuideProgramme& p = *byId.at(summaryOrder[i]);
        SCOPED_TRACE(p.Line);
        ASSERT_GE(s.size(), 11u);
        EXPECT_EQ(static_cast<std::uint32_t>(s[3] << 24 | s[4] << 16 | s[5] << 8 | s[6]), p.ProgramId);
        EXPECT_EQ(HexDump(s, 7, 2), "FF FF ");
        // The text has no offset of its own. It follows the entries, seven bytes each, so it must
        // be found from their count; the bound is checked before the text is built from it.
        const std::size_t text = 11 + 7 * std::size_t{s[10]};
        ASSERT_LE(text, s.size());
        EXPECT_EQ(std::string(s.begin() + static_cast<std::ptrdiff_t>(text), s.end()), p.Summary);
    }
}

TEST(CarouselPass, CarriesEveryProgrammeOnceWithItsCodesAndSummary)
{
    // The provider whose small hours keep their day gets other codes for them.
    for (const auto& [provider, keepDay] : {std::pair("Canal Demo", false), std::pair("SkyItalia", true)}) {
        SCOPED_TRACE(provider);
        TGuideDescription guide = FixtureGuide();
        // Only the name changes, yet it decides how the small hours are coded, so the whole pass
        // is checked again.
        guide.Provider = provider;
        ExpectPassCarriesTheGuide(guide, keepDay);
    }
}

TEST(CarouselPass, RefusesAGuideAScanCouldNotFinishOrThatBreaksTheRules)
{
    TGuideDescription guide = FixtureGuide();
    struct TRow
    {
        const char* Name;
        TGuideDescription Guide;
        const char* Says;
    };
    // Each copy is broken in a single way, so that the message can be tied to that fault.
    TGuideDescription noProgrammes = guide, noSummaries = guide, longTitle = guide;
    noProgrammes.Programmes.clear();
    for (TGuideProgramme& p : noSummaries.Programmes)
        p.Summary.clear();
    longTitle.Programmes[3].Title = std::string(24, 'x');
    const TRow rows[] = {
        {"no programme", noProgrammes, "no programme"},
        {"no summary", noSummaries, "no summary"},
        {"a title too long", longTitle, "line 25: title is 24 bytes long"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TCarouselResult result = BuildCarouselPass(row.Guide, FIXTURE_SCAN_DATE);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find(row.Says), std::string::npos) << result.Message;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Packing into TS packets

TSection MakeSection(std::size_t size, std::uint32_t seed, std::optional<std::uint8_t> last = {})
{
    // About a third of the body bytes come from this list of table ids, stuffing, the sync byte
    // and the flag nibble. They would upset code that looks for sections by their bytes instead of
    // by their length.
    static constexpr std::uint8_t TRICKY[] = {0x90, 0x91, 0x92, 0xFF, 0x00, 0x47, 0x70};
    std::mt19937 random(seed);
    TSection s(size);
    // The seed also picks the table id: multiples of 3 give 0x90, the others 0x91 or 0x92.
    s[0] = static_cast<std::uint8_t>(0x90 + seed % 3);
    // The shift binds before the or, so the top bits of the length fall under the flags. The size
    // must lie between 3 and 4098, whose length 4095 fills the twelve bits.
    s[1] = static_cast<std::uint8_t>(0x70 | (size - 3) >> 8);
    s[2] = static_cast<std::uint8_t>((size - 3) & 0xFF);
    for (std::size_t i = 3; i < size; ++i)
        s[i] = random() % 3 == 0 ? TRICKY[random() % std::size(TRICKY)] : static_cast<std::uint8_t>(random());
    // A section of three bytes has no body, and setting its last byte would spoil the length.
    if (last && size > 3) s.back() = *last;
    return s;
}

struct TSectionSet
{
    const char* Name;
    std::vector<TSection> Sections;
    // False means that no section may cross a packet boundary. The packing test also takes it as
    // the sign to run the receiver model in its titles mode.
    bool MaySpan = true;
};

std::vector<TSectionSet> SectionSets()
{
    std::vector<TSectionSet> sets;
    // Sizes at the packet edges: a section ending at payload byte 183 or 184, starting near the end, spanning
    // exactly n packets from offset 1 (183, 367, 551, 919 bytes), with and without stuffing as its last byte.
    TSectionSet edges{"edge sizes", {}};
    // One counter runs through the sets, so the sections get different contents from one to the
    // next while each run builds the same ones.
    std::uint32_t seed = 1;
    for (const std::size_t size : {3,   12,  46,  178, 179, 180, 181, 182, 183, 184, 185, 186,  187,
                                   363, 366, 367, 368, 369, 550, 551, 552, 735, 919, 920, 1500, 4098})
        for (const std::optional<std::uint8_t> last :
             {std::optional<std::uint8_t>{0x41}, std::optional<std::uint8_t>{0xFF}})
            edges.Sections.push_back(MakeSection(size, seed++, last));
    sets.push_back(std::move(edges));

    // Sections that end 3, 2 and 1 bytes before the end of a payload, each followed by a long one whose three
    // header bytes must not be split across payloads; four one-packet sections after each long one let the
    // next long one start right after a short one again.
    TSectionSet headers{"header near a payload end", {}};
    // Started right after a pointer field, these sizes leave 183 - 180 = 3, then 2, then 1 byte
    // free. If a header were split there, the receiver model would start the next call with length
    // 0 and might drop a header byte.
    for (const std::size_t size : {180, 181, 182}) {
        headers.Sections.push_back(MakeSection(size, seed++, 0x41));
        headers.Sections.push_back(MakeSection(1000, seed++, 0x41));
        for (int i = 0; i < 4; ++i)
            headers.Sections.push_back(MakeSection(182, seed++, 0x41));
    }
    sets.push_back(std::move(headers));

    // Long sections with runs of short ones between them: the short ones fill the packets that must end in
    // stuffing after a long one.
    TSectionSet runs{"long and short", {}};
    // The short sections have 12 to 165 bytes, each less than a payload. The sizes 183 + 184 *
    // round fill whole packets when they start at offset 1, leaving no room for stuffing.
    for (int round = 0; round < 6; ++round) {
        runs.Sections.push_back(MakeSection(1500 + 61 * round, seed++, 0x20));
        for (int i = 0; i < 3 + round * 4; ++i)
            runs.Sections.push_back(MakeSection(12 + 17 * i % 160, seed++));
        runs.Sections.push_back(MakeSection(183 + 184 * round, seed++, 0x20));
    }
    sets.push_back(std::move(runs));

    TSectionSet random{"random sizes", {}};
    std::mt19937 sizes(11);
    // A quarter of the sizes range up to 4098, the largest possible section, and the rest stay at
    // 402 or below, so long and short ones alternate irregularly.
    for (int i = 0; i < 400; ++i)
        random.Sections.push_back(MakeSection(sizes() % 4 == 0 ? 3 + sizes() % 4096 : 3 + sizes() % 400, seed++));
    sets.push_back(std::move(random));

    TSectionSet titles{"titles, no spanning", {}, false};
    for (int i = 0; i < 60; ++i)
        titles.Sections.push_back(MakeSection(46, seed++ * 3)); // table id 0x90
    sets.push_back(std::move(titles));
    return sets;
}

TEST(Packetizer, EveryPackingReassemblesAndSuitsTheReceiverInEveryGroupingOfPayloads)
{
    constexpr std::uint16_t PID = 211;
    // Each set is packed in each of the three ways and judged twice: by the strict standard
    // reassembly, and by the receiver model for each call size. The packer must satisfy both, as
    // the model guesses where the standard has a flag.
    for (const TSectionSet& set : SectionSets()) {
        for (const TPacking packing : {TPacking::Tight, TPacking::Loose, TPacking::Mixed}) {
            SCOPED_TRACE(std::string(set.Name) + ", packing " + std::to_string(static_cast<int>(packing)));
            TTsPacketizer packetizer(PID, {packing, set.MaySpan, 5});
            for (const TSection& section : set.Sections)
                ASSERT_TRUE(packetizer.Add(section));
            const std::vector<TTsPacket> packets = packetizer.TakePackets();

            std::uint8_t continuity = 0;
            for (const TTsPacket& packet : packets) {
                ASSERT_EQ(packet[0], TTsFormat::SYNC_BYTE);
                ASSERT_EQ(TsPacketPid(packet), PID);
                // The counter must start at 0 and grow by one with each packet, wrapping after 15.
                ASSERT_EQ(TsPacketContinuity(packet), continuity);
                continuity = (continuity + 1) & 0x0F;
                if (!set.MaySpan) {
                    ASSERT_TRUE(TsPacketStartsUnit(packet)) << "a title crossed a packet boundary";
                }
            }
            // Not const, because looking up the PID with square brackets may insert an entry.
            TReassembly standard = Reassemble(packets);
            EXPECT_EQ(standard.Fault, "");
            EXPECT_EQ(FirstDifference(standard.Sections[PID], set.Sections), "");
            // The grouping is the capture library's choice, not the packer's, so the same packets
            // must give the same sections for each size. Batch 0 mixes the sizes.
            for (const std::size_t batch : {1, 2, 3, 4, 5, 0}) {
                SCOPED_TRACE("payloads per call " + (batch ? std::to_string(batch) : std::string("1-5 at random")));
                EXPECT_EQ(FirstDifference(AssembleLikeReceiver(packets, PID, !set.MaySpan, batch), set.Sections), "");
            }
        }
    }
}

TEST(Packetizer, TightPackingPutsSeveralSectionsInAPacketAndSpansWhereAllowed)
{
    TTsPacketizer tight(210, {TPacking::Tight, false, 1}), loose(210, {TPacking::Loose, false, 1});
    TTsPacketizer spanning(211, {TPacking::Tight, true, 1});
    for (std::uint32_t i = 0; i < 12; ++i) {
        ASSERT_TRUE(tight.Add(MakeSection(40, i)));
        ASSERT_TRUE(loose.Add(MakeSection(40, i)));
        ASSERT_TRUE(spanning.Add(MakeSection(40, i)));
    }
    const std::vector<TTsPacket> packets = tight.TakePackets();
    // Of 184 payload bytes the pointer field takes one. 183 / 40 gives four whole sections, so
    // twelve need three packets, while loose packing uses one packet for each.
    EXPECT_EQ(packets.size(), 3u); // four 40-byte sections after each pointer field
    EXPECT_EQ(loose.TakePackets().size(), 12u);
    EXPECT_EQ(packets[0][4], 0x00) << "pointer field";
    EXPECT_EQ(packets[0][5], MakeSection(40, 0)[0]);
    const std::vector<TTsPacket> spanned = spanning.TakePackets();
    // One packet without a unit start is taken as the sign that a section went on across a
    // boundary.
    EXPECT_TRUE(std::any_of(spanned.begin(), spanned.end(), [](const auto& p) { return !TsPacketStartsUnit(p); }));
}

TEST(Packetizer, RefusesWhatIsNoSection)
{
    TSection wrongLength = MakeSection(100, 1);
    // The size stays 100 while the length now says 16, which would make a section of 19 bytes.
    wrongLength[2] = 0x10;
    TTsPacketizer packetizer(211, {});
    EXPECT_FALSE(packetizer.Add(TSection{0x90, 0x70}));
    EXPECT_FALSE(packetizer.Add(wrongLength));
    TTsPacketizer titles(210, {TPacking::Tight, false, 1});
    // With spanning off a section must fit behind the pointer field, so 183 bytes is the most and
    // 184 is refused.
    EXPECT_FALSE(titles.Add(MakeSection(184, 1))) << "spanning off: a section longer than a payload";
    EXPECT_TRUE(titles.Add(MakeSection(183, 1)));
    // The refused sections must leave nothing behind in the packer, not even a started packet.
    EXPECT_TRUE(packetizer.TakePackets().empty());
}

TEST(Multiplex, KeepsEachStreamInOrderAndSpreadsTheSmallerOne)
{
    TTsPacketizer a(210, {TPacking::Loose, false, 1}), b(211, {TPacking::Loose, true, 1});
    for (std::uint32_t i = 0; i < 100; ++i)
        ASSERT_TRUE(a.Add(MakeSection(46, i)));
    for (std::uint32_t i = 0; i < 8; ++i)
        ASSERT_TRUE(b.Add(MakeSection(20, i)));
    const std::vector<TTsPacket> streams[] = {a.TakePackets(), b.TakePackets()};

    const std::vector<TTsPacket> bare = SplitPackets(Multiplex(streams, {0, 0, 0, 1}));
    // 100 and 8 packets make 108, so with these options nothing else is mixed in and the runs
    // below are those of the two streams alone.
    ASSERT_EQ(bare.size(), 108u);
    std::size_t run = 0, longest = 0;
    for (const TTsPacket& packet : bare) {
        run = TsPacketPid(packet) == 210 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // Eight packets among 100 leave 12.5 on average between them, so a longest run of 13 means
    // that they are spread about evenly.
    EXPECT_LE(longest, 13u);

    // The default options add null packets and another PID between the two streams. Both streams
    // must still come out whole and in their own order.
    const std::vector<TTsPacket> mixed = SplitPackets(Multiplex(streams));
    std::map<std::uint16_t, std::vector<TTsPacket>> byPid;
    for (const TTsPacket& packet : mixed)
        byPid[TsPacketPid(packet)].push_back(packet);
    EXPECT_EQ(byPid[210], streams[0]);
    EXPECT_EQ(byPid[211], streams[1]);
    EXPECT_GT(byPid[TTsFormat::PID_NULL].size(), 0u);
    EXPECT_GT(byPid[0x0100].size(), 0u);
    EXPECT_EQ(Reassemble(mixed).Fault, "");
}

// ---------------------------------------------------------------------------------------------------------------
// Whole recordings and the command line

TEST(Recording, EachPidCarriesThePassesInOrderWhateverThePacking)
{
    const TGuideDescription guide = FixtureGuide();
    for (const TPacking packing : {TPacking::Tight, TPacking::Loose, TPacking::Mixed}) {
        SCOPED_TRACE(static_cast<int>(packing));
        TRecordingOptions options;
        options.Packing = packing;
        options.Seed = 3;
        const TRecordingResult recording = BuildMHWRecording(guide, FIXTURE_SCAN_DATE, options);
        ASSERT_TRUE(recording.Ok) << recording.Message;
        TCarouselOptions carousel;
        // The seed must equal the recording's, as the pass built here is the expected content.
        // Otherwise the filler in the sections could differ.
        carousel.Seed = 3;
        const TCarouselPass pass = BuildCarouselPass(guide, FIXTURE_SCAN_DATE, carousel).Pass;

        const std::vector<TTsPacket> packets = SplitPackets(recording.Bytes);
        TReassembly standard = Reassemble(packets);
        EXPECT_EQ(standard.Fault, "");
        // The options leave the number of passes at its default, and the recording is expected to
        // hold three of them, one after the other without a break.
        EXPECT_EQ(FirstDifference(standard.Sections[210], Repeated(pass.Titles, 3)), "");
        EXPECT_EQ(FirstDifference(standard.Sections[211], Repeated(pass.Summaries, 3)), "");
        // The model is given the finished recording as well, titles and summaries each in the mode
        // that suits their PID.
        EXPECT_EQ(FirstDifference(AssembleLikeReceiver(packets, 210, true, 0), Repeated(pass.Titles, 3)), "");
        EXPECT_EQ(FirstDifference(AssembleLikeReceiver(packets, 211, false, 0), Repeated(pass.Summaries, 3)), "");
    }
    TRecordingOptions none;
    // A recording of no passes is refused instead of giving an empty file.
    none.Passes = 0;
    EXPECT_FALSE(BuildMHWRecording(guide, FIXTURE_SCAN_DATE, none).Ok);
}

TEST(DemoGuide, CoversAWeekOfEveryChannelWithTheTextsAScanMustCarry)
{
    const TGuideDescription demo = BuildDemoGuide(FIXTURE_SCAN_DATE);
    EXPECT_EQ(demo.Provider, "Canal Demo");
    EXPECT_EQ(FindGuideFault(demo), std::nullopt);
    ASSERT_TRUE(BuildCarouselPass(demo, FIXTURE_SCAN_DATE).Ok);
    EXPECT_EQ(demo.Channels.size(), 36u);
    EXPECT_EQ(demo.Themes.size(), 12u);

    const double first = EncodeDate(2025, 3, 5);
    std::map<std::pair<int, int>, std::pair<double, double>> spans; // (channel, day) -> first start, last end
    std::size_t summaries = 0, accented = 0, long_ = 0, markup = 0;
    for (const TGuideProgramme& p : demo.Programmes) {
        EXPECT_GE(p.Duration, 20);
        EXPECT_LE(p.Duration, 120);
        const double start = p.StartTime();
        // The broadcast day starts at 06:00, hence the 0.25. Adding 1 before the cast and taking
        // it off after makes a start at 05:00 on the first day fall on day -1; a plain cast would
        // cut -0.04 to 0 and hide it.
        const int day = static_cast<int>(start - first - 0.25 + 1) - 1; // a broadcast day runs from 06:00
        // A pair already present keeps its span, and the two lines below widen it. The duration is
        // in minutes, 1440 to a day.
        auto [it, added] = spans.try_emplace({p.Channel, day}, start, start + p.Duration / 1440.0);
        it->second.first = std::min(it->second.first, start);
        it->second.second = std::max(it->second.second, start + p.Duration / 1440.0);
        summaries += p.HasSummary();
        // Latin-1 has its accented letters from 0xC0 up. The cast is needed because char may be
        // signed, which would make these bytes negative.
        accented += std::any_of(p.Summary.begin(), p.Summary.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0xC0; });
        long_ += p.Summary.size() >= 1500;
        markup += p.Title.find_first_of("&<") != std::string::npos;
    }
    // 36 channels times 7 days. A programme that falls into a broadcast day before or after the
    // week would add a key and break the count.
    EXPECT_EQ(spans.size(), 36u * 7u);
    for (const auto& [key, span] : spans) {
        // Each channel must start its day by 06:30 and go on at least until the following
        // midnight.
        EXPECT_LE(span.first, first + key.second + 6.5 / 24) << "channel " << key.first << " day " << key.second;
        EXPECT_GE(span.second, first + key.second + 1) << "channel " << key.first << " day " << key.second;
    }
    // Written with products to stay in whole numbers: more than eight programmes in ten have a
    // summary, and more than half of the summaries have an accented letter.
    EXPECT_GT(summaries * 10, demo.Programmes.size() * 8);
    EXPECT_GT(accented * 2, summaries);
    EXPECT_GE(long_, 3u);
    EXPECT_GE(markup, 3u);
}

TEST(Command, WritesTheDemoAndItsDescriptionForToday)
{
    TTempFolder folder;
    const std::string ts = (folder / "demo.ts").string(), guide = (folder / "demo.guide").string();
    // No date is given, so the command takes today's. The checks below need that to be 5 March
    // 2025, the date of FIXTURE_SCAN_DATE.
    const TRun run = Tsgen({"--demo", "-o", ts, "--describe", guide});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(run.Out.find("for a scan on 2025-03-05"), std::string::npos) << run.Out;
    const std::string bytes = folder.Read("demo.ts");
    EXPECT_GT(bytes.size(), 0u);
    EXPECT_EQ(Reassemble(SplitPackets(bytes)).Fault, "");
    const TDescriptionResult described = ReadGuideDescription(guide);
    ASSERT_TRUE(described.Ok) << described.Message;
    // The written description must give back the guide the recording was made from, so it can
    // serve as input for a later run.
    EXPECT_TRUE(described.Guide == BuildDemoGuide(FIXTURE_SCAN_DATE));
}

TEST(Command, TheSameArgumentsMakeTheSameRecording)
{
    TTempFolder folder;
    const std::string fixture = FixturePath().string();
    const auto make = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> arguments = {"--mhw", fixture, "--date", "2025-03-05", "-o", (folder / name).string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const TRun run = Tsgen(arguments);
        // An ASSERT cannot stand here, as it returns without a value and the lambda returns the
        // file's content.
        EXPECT_EQ(run.Code, 0) << run.Err;
        return folder.Read(name);
    };
    const std::string first = make("a.ts", {"--seed", "9", "--packing", "mixed", "--passes", "4"});
    EXPECT_EQ(make("b.ts", {"--seed", "9", "--packing", "mixed", "--passes", "4"}), first);
    // Only the seed differs from the first run, so the seed alone must change the bytes.
    EXPECT_NE(make("c.ts", {"--seed", "10", "--packing", "mixed", "--passes", "4"}), first);
    EXPECT_NE(make("d.ts", {}), first);
}

TEST(Command, BadArgumentsAreUsageErrorsAndWriteNothing)
{
    TTempFolder folder;
    const std::string out = (folder / "o.ts").string();
    struct TRow
    {
        const char* Name;
        std::vector<std::string> Arguments;
        const char* Says;
    };
    // Each row breaks one rule of the command line. The seed 4294967296 is two to the power of 32,
    // the first value that no longer fits.
    const TRow rows[] = {
        {"nothing", {}, "give either --mhw <file> or --demo"},
        {"both sources", {"--demo", "--mhw", "x.guide", "-o", out}, "give either"},
        {"no output", {"--demo"}, "-o <out.ts> is missing"},
        {"unknown argument", {"--demo", "--fast", "-o", out}, "unknown argument '--fast'"},
        {"value missing", {"--demo", "-o"}, "-o needs a value"},
        {"date that does not exist", {"--demo", "--date", "2025-02-29", "-o", out}, "--date '2025-02-29'"},
        {"no passes", {"--demo", "--passes", "0", "-o", out}, "--passes '0' is not 1 to 100"},
        {"too many passes", {"--demo", "--passes", "101", "-o", out}, "--passes '101'"},
        {"unknown packing", {"--demo", "--packing", "dense", "-o", out}, "tight, loose or mixed"},
        {"seed above 32 bits", {"--demo", "--seed", "4294967296", "-o", out}, "--seed '4294967296'"},
        {"option twice", {"--demo", "--seed", "1", "--seed", "2", "-o", out}, "--seed is given twice"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TRun run = Tsgen(row.Arguments);
        EXPECT_EQ(run.Code, TTsgenExit::USAGE);
        // One line break means that the message is a single line, without the usage text behind
        // it.
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        EXPECT_NE(run.Err.find(row.Says), std::string::npos) << run.Err;
        // Arguments are checked before any output is opened, so even a fault in a late option
        // leaves no file.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Help counts as success and goes to the normal output, not to the error output.
    const TRun help = Tsgen({"--help"});
    EXPECT_EQ(help.Code, 0);
    EXPECT_NE(help.Out.find("usage: tsgen --mhw"), std::string::npos);
}

TEST(Command, ABadDescriptionOrARefusedWriteFailsWithOneLine)
{
    TTempFolder folder;
    folder.Write("bad.guide", BASE + "programme 1 2025-03-05 20:00 30 0 1 2 \"T\" \"S\" extra\n");
    // An earlier recording is in place, so the rows that write to this name can show that a failed
    // run leaves it as it was.
    folder.Write("old.ts", "old recording");
    const std::string fixture = FixturePath().string();
    struct TRow
    {
        const char* Name;
        std::vector<std::string> Arguments;
        const char* Says;
    };
    // The faults come at different stages: reading the description, building the pass, and
    // writing. In the last row the description's path is the folder itself, which cannot be
    // replaced by a file.
    const TRow rows[] = {
        {"a fault in the description",
         {"--mhw", (folder / "bad.guide").string(), "-o", (folder / "old.ts").string()},
         "bad.guide: line 4: programme needs 9 fields, found 10"},
        {"a missing description",
         {"--mhw", (folder / "none.guide").string(), "-o", (folder / "old.ts").string()},
         "none.guide"},
        {"a week that misses the programmes",
         {"--mhw", fixture, "--date", "2025-03-10", "-o", (folder / "old.ts").string()},
         "outside the week"},
        {"a folder that does not exist", {"--demo", "-o", (folder / "nowhere" / "x.ts").string()}, "Unable to write"},
        {"an unwritable description",
         {"--demo", "-o", (folder / "d.ts").string(), "--describe", folder.Path().string()},
         "Unable to write"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TRun run = Tsgen(row.Arguments);
        EXPECT_EQ(run.Code, TTsgenExit::FAILED);
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        EXPECT_NE(run.Err.find(row.Says), std::string::npos) << run.Err;
        // Checked after each row, so a run that emptied the target before failing would be noticed
        // at once.
        EXPECT_EQ(folder.Read("old.ts"), "old recording");
    }
}

} // namespace
