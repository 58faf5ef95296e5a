// The data file reader and the letter-coded export under libFuzzer: a round trip. The input after its first byte
// (which picks the hour bias, -3 to +4) is read as a data file into a fresh store A, whatever the outcome (a failed
// load keeps what it read, and that is written too); then:
// - A holds what every view relies on: SummaryCount equals ProgramCount, every programme is on the list of its
//   channel exactly once, each list sorted by start, every start a date of the years 1 to 9999;
// - A written in the VDR variant and read back without bias gives B, A written in the MV variant gives C; both
//   reads succeed and store every programme;
// - B and C have A's channels and names, and A's programmes in writing order with A's start, length, title and
//   theme; their summaries are the theme, an empty line and A's summary with its line breaks made blanks;
// - B and C are alike in every field.
// A broken property prints what differs and aborts, so libFuzzer keeps the input.
#include "UEpgDates.h"
#include "UEpgStore.h"
#include "UFuzzCoverage.h"
#include "UFuzzStore.h"
#include "UVdrDataExport.h"
#include "UVdrDataReader.h"
#include "UXmlGuideWriter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

NOT_COVERED void Require(bool holds, std::size_t channel, std::size_t programme, std::string_view what)
{
    if (holds) return;
    std::fprintf(stderr, "round trip broken: channel %zu, programme %zu: %.*s\n", channel, programme,
                 static_cast<int>(what.size()), what.data());
    std::abort();
}

NOT_COVERED void CheckStore(const TEpgStore& a)
{
    Require(a.SummaryCount == a.ProgramCount, 0, 0, "summary count");
    std::vector<int> listed(static_cast<std::size_t>(a.ProgramCount) + 1, 0);
    for (std::size_t c = 1; c <= a.ChannelCount; ++c) {
        const auto events = a.Events(c);
        for (std::size_t n = 0; n < events.size(); ++n) {
            const std::uint16_t k = events[n];
            Require(k >= 1 && k <= a.ProgramCount, c, n + 1, "a listed number past the count");
            Require(a.Programs[k].ChannelIndex == c, c, n + 1, "channel");
            Require(++listed[k] == 1, c, n + 1, "listed twice");
            Require(DecodeDate(a.Programs[k].StartTime).Year != 0, c, n + 1, "start out of range");
            if (n > 0) Require(a.CompareStartTimes(events[n - 1], k) <= 0, c, n + 1, "list out of order");
        }
    }
    for (std::size_t k = 1; k <= a.ProgramCount; ++k)
        Require(listed[k] == 1, 0, k, "a programme on no list");
}

NOT_COVERED std::string Blanked(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

/// Reads text into store without bias and requires a complete read.
void ReadBack(TEpgStore& store, const std::string& text, std::size_t expected)
{
    std::vector<std::string> names;
    const TFileResult result = LoadVdrDataText(store, text, "written.data", 0, names);
    if (!result.Ok) Require(false, 0, 0, "the written file is refused: " + result.Message);
    Require(result.Count == expected, 0, 0, "the written file gives another number of programmes");
}

/// Compares a read-back store R with A (see the header comment).
NOT_COVERED void CompareWithSource(const TEpgStore& a, const TEpgStore& r)
{
    Require(r.ChannelCount == a.ChannelCount, 0, 0, "channel count");
    std::uint16_t j = 0;
    for (std::size_t c = 1; c <= a.ChannelCount; ++c) {
        Require(r.Channels[c].ChannelName == a.Channels[c].ChannelName, c, 0, "channel name");
        const auto eventsA = a.Events(c);
        const auto eventsR = r.Events(c);
        Require(eventsR.size() == eventsA.size(), c, 0, "number of programmes");
        for (std::size_t n = 0; n < eventsA.size(); ++n) {
            ++j;
            Require(eventsR[n] == j, c, n + 1, "out of writing order");
            const Tprogram& pa = a.Programs[eventsA[n]];
            const Tprogram& pr = r.Programs[j];
            Require(std::fabs(pr.StartTime - pa.StartTime) < TEpgStore::SAME_START, c, n + 1, "start");
            Require(pr.Duration == pa.Duration, c, n + 1, "length");
            Require(pr.Title == pa.Title, c, n + 1, "title");
            Require(pr.ThemeText == pa.ThemeText, c, n + 1, "theme");
            const std::string& textA = a.Summaries[pa.SummaryIndex].Text;
            const std::string expected = textA.empty() ? std::string() : pa.ThemeText + "\r\n\r\n" + Blanked(textA);
            Require(r.Summaries[pr.SummaryIndex].Text == expected, c, n + 1, "summary");
        }
    }
    Require(r.ProgramCount == j, 0, 0, "programme count");
}

NOT_COVERED void CompareAlike(const TEpgStore& b, const TEpgStore& c)
{
    for (std::size_t k = 1; k <= b.ProgramCount; ++k) {
        const Tprogram& pb = b.Programs[k];
        const Tprogram& pc = c.Programs[k];
        Require(pb.ChannelIndex == pc.ChannelIndex && pb.StartTime == pc.StartTime && pb.Duration == pc.Duration &&
                    pb.Day == pc.Day && pb.Hour == pc.Hour && pb.Minute == pc.Minute && pb.Title == pc.Title &&
                    pb.ThemeText == pc.ThemeText && pb.ProgramId == pc.ProgramId && pb.EventKey == pc.EventKey &&
                    pb.SummaryIndex == pc.SummaryIndex &&
                    b.Summaries[pb.SummaryIndex].Text == c.Summaries[pc.SummaryIndex].Text,
                0, k, "the VDR and MV variants read back differently");
    }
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
    (void)LoadVdrDataText(a, input, "input.data", hourBias, names);
    CheckStore(a);
    Require(names.size() == a.ChannelCount, 0, 0, "channel name list");

    const auto channels = AllStoreChannels(a);
    const std::string vdr = ComposeVdrData(a, channels, TVdrVariant::Vdr);
    TEpgStore& b = second.Fresh();
    ReadBack(b, vdr, a.ProgramCount);
    CompareWithSource(a, b);
    TEpgStore& c = third.Fresh();
    ReadBack(c, ComposeVdrData(a, channels, TVdrVariant::Mv), a.ProgramCount);
    CompareWithSource(a, c);
    CompareAlike(b, c);
    return 0;
}
