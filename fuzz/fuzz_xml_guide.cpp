// The guide file reader and writer under libFuzzer: a round trip. The input after its first byte (which picks
// the hour bias, -3 to +4) is read as a guide file into a fresh store A, whatever the outcome (a failed load
// keeps what it read, and that is written too); A is written, the written text is read into a fresh store B,
// and then:
// - the second read succeeds and stores every written programme, and the writer left out only programmes whose
//   start or stop is no date the file can hold;
// - B has A's channels, in order, with the written (cleaned) display names;
// - B's programmes are A's listed, writable ones in writing order, each in its channel's list in that order, with A's
//   start, hour, minute, weekday, ppv, id, title, category and description, and a summary of its own;
// - a duration carries over, except that a programme of length 0 is written with its stop at its start and is
//   then read, as every programme without length, as lasting until the next programme read;
// - written again, B gives the first writing byte for byte; when a length-0 programme came back with a length,
//   the second writing read and written once more gives itself.
// A broken property prints what differs and aborts, so libFuzzer keeps the input.
#include "UEpgStore.h"
#include "UFuzzCoverage.h"
#include "UFuzzStore.h"
#include "UTextCleaning.h"
#include "UXmlGuideReader.h"
#include "UXmlGuideWriter.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view ZONE = " +0100";

/// Where a check looks: a channel and a programme of its list, 1-based (the message is made only on failure).
struct TWhere
{
    std::size_t Channel = 0;
    std::size_t Programme = 0;
};

NOT_COVERED void Require(bool holds, TWhere where, const std::string_view what)
{
    if (holds) return;
    std::fprintf(stderr, "round trip broken: channel %zu, programme %zu: %.*s\n", where.Channel, where.Programme,
                 static_cast<int>(what.size()), what.data());
    std::abort();
}

/// The reader's length of the time between two starts: whole minutes of the distance, modulo 24 hours.
NOT_COVERED std::uint16_t MinutesApart(double a, double b)
{
    const auto ms = std::llround(std::fabs(a - b) * 86'400'000.0);
    return static_cast<std::uint16_t>(ms / 60'000 % 1440);
}

TXmlGuideText Written(const TEpgStore& store, int hourBias)
{
    return ComposeXmlGuide(store, AllStoreChannels(store), hourBias, ZONE);
}

/// Reads text into store and requires a complete read.
void ReadBack(TEpgStore& store, const std::string& text, int hourBias, std::size_t expected)
{
    std::vector<std::string> names;
    const TFileResult result = LoadXmlGuideText(store, text, "written.xml", 0, hourBias, names);
    if (!result.Ok) Require(false, {}, "the written guide is refused: " + result.Message);
    Require(result.Count == expected, {}, "the written guide gives another number of programmes");
}

/// A's listed programmes of channel c that the writer writes, in list order.
NOT_COVERED std::vector<std::uint16_t> WrittenEvents(const TEpgStore& a, std::size_t c, int hourBias)
{
    std::vector<std::uint16_t> written;
    for (const std::uint16_t number : a.Events(c))
        if (IsWritableProgramme(a.Programs[number], hourBias)) written.push_back(number);
    return written;
}

/// Compares B with A (see the header comment); true when every duration carried over unchanged.
NOT_COVERED bool CompareStores(const TEpgStore& a, const TEpgStore& b, int hourBias)
{
    Require(b.ChannelCount == a.ChannelCount, {}, "channel count");
    std::uint16_t j = 0; // B's programme number: programmes are read back in writing order
    bool sameDurations = true;
    for (std::size_t c = 1; c <= a.ChannelCount; ++c) {
        Require(b.Channels[c].ChannelName == CleanText(a.Channels[c].ChannelName), {c}, "display name");
        const auto eventsA = WrittenEvents(a, c, hourBias);
        const auto eventsB = b.Events(c);
        Require(eventsB.size() == eventsA.size(), {c}, "number of programmes");
        for (std::size_t n = 0; n < eventsA.size(); ++n) {
            ++j;
            const TWhere what{c, n + 1};
            Require(eventsB[n] == j, what, "out of writing order");
            const Tprogram& pa = a.Programs[eventsA[n]];
            const Tprogram& pb = b.Programs[j];
            Require(pb.ChannelIndex == c, what, "channel");
            Require(pb.StartTime == pa.StartTime, what, "start");
            Require(pb.Hour == pa.Hour && pb.Minute == pa.Minute, what, "hour and minute");
            Require(pb.Day == pa.Day, what, "weekday");
            Require(pb.EventKey == pa.EventKey && pb.ProgramId == pa.ProgramId, what, "ppv or id");
            Require(pb.Title == pa.Title, what, "title");
            Require(pb.ThemeText == pa.ThemeText, what, "category");
            Require(pb.SummaryFlag && pb.SummaryIndex == j && b.Summaries[j].ProgramId == j, what, "summary");
            Require(b.Summaries[j].Text == a.Summaries[pa.SummaryIndex].Text, what, "description");
            if (pa.Duration != 0) {
                Require(pb.Duration == pa.Duration, what, "duration");
            } else {
                const std::uint16_t next =
                    j < b.ProgramCount ? MinutesApart(b.Programs[j + 1].StartTime, pb.StartTime) : 0;
                Require(pb.Duration == next, what, "a length-0 programme is not filled from the next one");
                sameDurations = sameDurations && pb.Duration == 0;
            }
            Require(b.ProgramIdList.At(j - 1) == pb.ProgramId, what, "programme id list");
        }
    }
    Require(b.ProgramCount == j, {}, "programme count");
    return sameDurations;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const int hourBias = data[0] % 8 - 3;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    static TFuzzStore first, second, third;

    TEpgStore& a = first.Fresh();
    std::vector<std::string> names;
    (void)LoadXmlGuideText(a, input, "input.xml", 0, hourBias, names);
    const TXmlGuideText written = Written(a, hourBias);
    std::size_t listed = 0;
    for (std::size_t c = 1; c <= a.ChannelCount; ++c)
        listed += a.EventCount(c);
    Require(written.Programmes + written.LeftOut == listed, {}, "the writer lost programmes it did not count");

    TEpgStore& b = second.Fresh();
    ReadBack(b, written.Text, hourBias, written.Programmes);
    const bool sameDurations = CompareStores(a, b, hourBias);
    const TXmlGuideText rewritten = Written(b, hourBias);
    if (sameDurations) {
        Require(rewritten.Text == written.Text, {}, "the second writing differs from the first");
    } else {
        TEpgStore& c = third.Fresh();
        ReadBack(c, rewritten.Text, hourBias, rewritten.Programmes);
        Require(Written(c, hourBias).Text == rewritten.Text, {}, "the third writing differs from the second");
    }
    return 0;
}
